// MonotoneTermBoundsTest.cpp - Bounds of terms over operands that change,
// checked by evaluating every term over a grid of operand values.

#include "library/program/MonotoneTermBounds.h"

#include "library/terms/XTerms.h"

#include "support/TermBuilders.h"

#include "llvm/Support/Casting.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <optional>
#include <regex>
#include <string>
#include <vector>

using namespace mirzel;
using namespace mirzel::library;

namespace {

// Evaluates a term and its computed bounds at the points of a small grid of operand values and
// checks that the bounds enclose the term. The fixture turns a table of ranges into a
// MonotoneTermBounds through two callbacks: one tells which terms change, the other gives the ends
// of a changing variable's range. A table row builds its term from the fixture, states whether
// each bound must exist, and is then compared point by point using eval, which does its own
// arithmetic. Further tests pin exact remainder bounds, bounds of unchanging terms, the detection
// of non-linear change, and non-negativity judged from a term's form.
typedef Handle<XTerm const> Term;
typedef Handle<XVariable const> Var;
typedef std::map<std::string, long> Values;

/// The value of T at Vs, in C's arithmetic; none for what it cannot
/// evaluate (a division by zero, say).
std::optional<long> eval(Term const &T, Values const &Vs) {
  if (auto *C = llvm::dyn_cast<XIntConstant>(T.get()))
    return C->getValue();
  // Vs must name each variable the term can reach, because at throws for a missing key.
  if (auto *V = llvm::dyn_cast<XVariable>(T.get()))
    return Vs.at(V->getVarName());
  if (auto *E = llvm::dyn_cast<XNegate>(T.get())) {
    auto A = eval(E->getOperand(), Vs);
    return A ? std::optional<long>(-*A) : std::nullopt;
  }
  if (auto *E = llvm::dyn_cast<XACExpr>(T.get())) {
    // Start from the neutral element, 0 for a sum and 1 for a product, so that the first operand
    // comes through unchanged.
    long R = E->getOpCode() == XACExpr::SUM ? 0 : 1;
    for (Term const &O : E->getOperands()) {
      auto A = eval(O, Vs);
      if (!A)
        return std::nullopt;
      R = E->getOpCode() == XACExpr::SUM ? R + *A : R * *A;
    }
    return R;
  }
  if (auto *E = llvm::dyn_cast<XACIExpr>(T.get())) {
    // These operators get no neutral start value: R stays empty until the first operand is taken
    // as it is. A maximum over 3, 8, 5 goes 3, 8, 8.
    std::optional<long> R;
    for (Term const &O : E->getOperands()) {
      auto A = eval(O, Vs);
      if (!A)
        return std::nullopt;
      if (E->getOpCode() == XACIExpr::AND || E->getOpCode() == XACIExpr::OR) {
        R = !R ? *A : E->getOpCode() == XACIExpr::AND ? *R & *A : *R | *A;
        continue;
      }
      bool Take = !R || (E->getOpCode() == XACIExpr::MAX ? *A > *R : *A < *R);
      if (Take)
        R = A;
    }
    return R;
  }
  if (auto *E = llvm::dyn_cast<XBinaryOpExpr>(T.get())) {
    // A missing value on either side makes the whole term missing, so a division by zero deep
    // inside a term reaches the caller as nullopt.
    auto L = eval(E->getLeft(), Vs), R = eval(E->getRight(), Vs);
    if (!L || !R)
      return std::nullopt;
    switch (E->getOpCode()) {
    case XBinaryOpExpr::DIFF:
      return *L - *R;
    case XBinaryOpExpr::DIV:
      // C division truncates toward zero, so -10 / 3 gives -3 and 11 / -3 gives -3 as well. The
      // bounds have to agree with this rounding, not with rounding down.
      return *R ? std::optional<long>(*L / *R) : std::nullopt;
    case XBinaryOpExpr::REM:
      return *R ? std::optional<long>(*L % *R) : std::nullopt;
    case XBinaryOpExpr::SHL:
      // Multiplying by a power of two gives a negative left side a defined result, which shifting
      // it directly lacks in older C++ standards: -7 << 2 becomes -7 * 4 = -28. The right side
      // must lie within the width of long.
      return *L * (1L << *R);
    case XBinaryOpExpr::SHR:
      // The one table row that shifts a negative x to the right expects no bounds, so that result
      // is compared with nothing.
      return *L >> *R;
    case XBinaryOpExpr::XOR:
      return *L ^ *R;
    default:
      return std::nullopt;
    }
  }
  // Other forms, such as a cast, have no value here; the grid loop skips such points.
  return std::nullopt;
}

class MonotoneTermBoundsTest : public test::TermTest {
public:
  // These have to be public: the Case lambdas reach them through a plain MonotoneTermBoundsTest
  // reference, which would not open protected members to a derived test. x and y take ranges,
  // while n stands for a value that is unknown but fixed.
  Var x = var("x"), y = var("y"), n = var("n");
  Term bin(XBinaryOpExpr::OpCodes Op, Term A, Term B) {
    return XBinaryOpExpr::create(intType(), Op, A, B, XBinaryOpExpr::NONE);
  }
  Term bits(XACIExpr::OpCodes Op, Term A, Term B) {
    std::vector<Term> Operands{A, B};
    return XACIExpr::create(intType(), Op, Operands.begin(), Operands.end());
  }
  /// x and y change within Ranges; n keeps its value.
  MonotoneTermBounds bounds(std::map<std::string, std::pair<long, long>> R) {
    // R is captured by value because the returned object asks for ranges later, when this
    // function's parameter is gone.
    return MonotoneTermBounds(
        [](Term const &T) { return changes(T); },
        [R](Term const &T, bool Upper) -> Term {
          // A null Term says that no range is known. It is returned for anything but a variable
          // listed in R, so the bounds of composite terms must be derived from those of their
          // operands.
          auto *V = llvm::dyn_cast<XVariable>(T.get());
          if (!V || !R.count(V->getVarName()))
            return Term();
          auto const &Range = R.at(V->getVarName());
          return num(Upper ? Range.second : Range.first);
        });
  }
  /// Whether T holds x or y.
  static bool changes(Term const &T) {
    // A variable counts as changing by its name alone, even where its range is a single point,
    // like y in the rows that give it {0, 0}.
    if (auto *V = llvm::dyn_cast<XVariable>(T.get()))
      return V->getVarName() != "n";
    if (llvm::isa<XConstant>(T.get()))
      return false;
    // Composite terms are judged by their printed text. The word boundaries keep the x inside a
    // longer word, such as max, from counting as the variable x.
    static std::regex const Changing("\\b[xy]\\b");
    return std::regex_search(text(T), Changing);
  }
};

// One row of the table. The term is a function rather than a finished Term because it is built
// from the fixture of the running test.
struct Case {
  std::string name;
  std::function<Term(MonotoneTermBoundsTest &)> term;
  std::pair<long, long> x, y;
  bool upper, lower; // whether each bound exists
};

// A bound that exists must hold at each grid point, but it need not be tight: one that is too wide
// passes here. Whether a bound exists must match the table exactly, so a term that newly gains or
// loses a bound also fails.
TEST_F(MonotoneTermBoundsTest, BoundsHoldOverTheWholeRangeOrAreMissing) {
  typedef MonotoneTermBoundsTest F;
  // Rows that expect no bounds show where the ends of the range are not enough. For x × x with x
  // in -3..9 the ends give 9 and 81, yet the value at 0 is 0. For -2 × x × y with x in 0..4 and y
  // in 3..5 the values run from -40 to 0, so the negative factor swaps the roles of the ends.
  std::vector<Case> Cases = {
      {"x % 5, any sign", [](F &f) { return f.bin(XBinaryOpExpr::REM, f.x, num(5)); }, {-23, 23}, {0, 0}, true, true},
      {"x % -3, x >= 0", [](F &f) { return f.bin(XBinaryOpExpr::REM, f.x, num(-3)); }, {0, 23}, {0, 0}, true, true},
      {"x % 5, x <= 3", [](F &f) { return f.bin(XBinaryOpExpr::REM, f.x, num(5)); }, {-23, 3}, {0, 0}, true, true},
      {"x % 7 of a negative x", [](F &f) { return f.bin(XBinaryOpExpr::REM, f.x, num(7)); }, {-20, -1}, {0, 0}, true, true},
      {"x % y: symbolic divisor", [](F &f) { return f.bin(XBinaryOpExpr::REM, f.x, f.y); }, {0, 9}, {1, 4}, false, false},
      {"x << 2, any sign", [](F &f) { return f.bin(XBinaryOpExpr::SHL, f.x, num(2)); }, {-7, 9}, {0, 0}, true, true},
      {"x << y: symbolic shift", [](F &f) { return f.bin(XBinaryOpExpr::SHL, f.x, f.y); }, {0, 9}, {0, 3}, false, false},
      {"x >> 1, x >= 0", [](F &f) { return f.bin(XBinaryOpExpr::SHR, f.x, num(1)); }, {0, 9}, {0, 0}, true, true},
      {"x >> 1, x may be negative", [](F &f) { return f.bin(XBinaryOpExpr::SHR, f.x, num(1)); }, {-3, 9}, {0, 0}, false, false},
      {"x / 3, any sign", [](F &f) { return f.bin(XBinaryOpExpr::DIV, f.x, num(3)); }, {-10, 10}, {0, 0}, true, true},
      {"x / -3, any sign", [](F &f) { return f.bin(XBinaryOpExpr::DIV, f.x, num(-3)); }, {-10, 11}, {0, 0}, true, true},
      {"x × x, x >= 0", [](F &f) { return f.prod(f.x, f.x); }, {0, 9}, {0, 0}, true, true},
      {"x × x, x may be negative", [](F &f) { return f.prod(f.x, f.x); }, {-3, 9}, {0, 0}, false, false},
      {"x × y, both positive", [](F &f) { return f.prod(f.x, f.y); }, {1, 5}, {2, 7}, true, true},
      {"-3 × x", [](F &f) { return f.prod(num(-3), f.x); }, {-4, 6}, {0, 0}, true, true},
      {"-2 × x × y, both >= 0", [](F &f) { return f.prod({num(-2), f.x, f.y}); }, {0, 4}, {3, 5}, true, true},
      {"n × x: n of unknown sign", [](F &f) { return f.prod(f.n, f.x); }, {0, 9}, {0, 0}, false, false},
      {"x ^ 6, x >= 0", [](F &f) { return f.bin(XBinaryOpExpr::XOR, f.x, num(6)); }, {0, 40}, {0, 0}, true, true},
      {"x ^ y, both >= 0", [](F &f) { return f.bin(XBinaryOpExpr::XOR, f.x, f.y); }, {0, 20}, {0, 9}, true, true},
      {"x ^ 6, x may be negative", [](F &f) { return f.bin(XBinaryOpExpr::XOR, f.x, num(6)); }, {-1, 40}, {0, 0}, false, false},
      {"5 - (x << 1) + y", [](F &f) { return f.sum(f.diff(num(5), f.bin(XBinaryOpExpr::SHL, f.x, num(1))), f.y); }, {-4, 6}, {-2, 2}, true, true},
      {"-(x % 4)", [](F &f) { return Term(XNegate::create(f.bin(XBinaryOpExpr::REM, f.x, num(4)))); }, {0, 30}, {0, 0}, true, true},
      {"max(x, y) - min(x, y)", [](F &f) { return f.diff(XACIExpr::createMax(f.intType(), f.x, f.y), XACIExpr::createMin(f.intType(), f.x, f.y)); }, {-4, 6}, {-2, 9}, true, true},
      {"x & 6, any sign", [](F &f) { return f.bits(XACIExpr::AND, f.x, num(6)); }, {-20, 20}, {0, 0}, true, true},
      {"x & -4, x >= 0", [](F &f) { return f.bits(XACIExpr::AND, f.x, num(-4)); }, {0, 30}, {0, 0}, true, true},
      {"x & y, y >= 0", [](F &f) { return f.bits(XACIExpr::AND, f.x, f.y); }, {-9, 9}, {0, 12}, true, true},
      {"x & -4, x may be negative", [](F &f) { return f.bits(XACIExpr::AND, f.x, num(-4)); }, {-9, 9}, {0, 0}, false, false},
      {"x | y, both >= 0", [](F &f) { return f.bits(XACIExpr::OR, f.x, f.y); }, {0, 20}, {0, 9}, true, true},
      {"x | 1, x may be negative", [](F &f) { return f.bits(XACIExpr::OR, f.x, num(1)); }, {-9, 9}, {0, 0}, false, false},
      {"a cast of x", [](F &f) { return Term(XCastExpr::create(f.Types.getUnsignedIntegerType(), f.x)); }, {0, 9}, {0, 0}, false, false},
  };
  for (Case const &C : Cases) {
    SCOPED_TRACE(C.name);
    Term T = C.term(*this);
    MonotoneTermBounds B = bounds({{"x", C.x}, {"y", C.y}});
    Term Upper = B.upper(T), Lower = B.lower(T);
    ASSERT_EQ(bool(Upper), C.upper) << text(Upper);
    ASSERT_EQ(bool(Lower), C.lower) << text(Lower);
    // Both ends are included, so a row whose y range is {0, 0} runs the inner loop once.
    for (long X = C.x.first; X <= C.x.second; ++X)
      for (long Y = C.y.first; Y <= C.y.second; ++Y) {
        // n gets one arbitrary value; it must be present because terms and bounds may mention it.
        Values At{{"x", X}, {"y", Y}, {"n", 7}};
        std::optional<long> V = eval(T, At);
        if (!V)
          continue;
        if (Upper) {
          // The bound is a term too, so it is evaluated at the same point as T before the two are
          // compared.
          EXPECT_LE(*V, *eval(Upper, At)) << "x=" << X << " y=" << Y;
        }
        if (Lower) {
          EXPECT_GE(*V, *eval(Lower, At)) << "x=" << X << " y=" << Y;
        }
      }
  }
}

// C's remainder takes the sign of the dividend and is no farther from 0:
// its bounds follow the dividend's where they are nearer 0 than the
// divisor's.
TEST_F(MonotoneTermBoundsTest, RemainderBoundsFollowTheDividend) {
  Term R = bin(XBinaryOpExpr::REM, x, num(5));
  Values At{{"x", 0}, {"y", 0}, {"n", 7}};
  // With x in 0..2 the dividend's 2 is nearer 0 than the divisor's 5 - 1 = 4 and wins. A negative
  // dividend caps the remainder at 0, reached at x = -5, and with x up to 40 the divisor's 4 takes
  // over.
  EXPECT_EQ(*eval(bounds({{"x", {0, 2}}}).upper(R), At), 2);
  EXPECT_EQ(*eval(bounds({{"x", {-9, -1}}}).upper(R), At), 0);
  EXPECT_EQ(*eval(bounds({{"x", {-9, 40}}}).upper(R), At), 4);
  // The lower side mirrors this: -2 comes from the dividend, -4 from the divisor once x reaches
  // down to -40, and 0 holds for a positive dividend, reached at x = 5.
  EXPECT_EQ(*eval(bounds({{"x", {-2, 9}}}).lower(R), At), -2);
  EXPECT_EQ(*eval(bounds({{"x", {-40, 9}}}).lower(R), At), -4);
  EXPECT_EQ(*eval(bounds({{"x", {3, 9}}}).lower(R), At), 0);
}

TEST_F(MonotoneTermBoundsTest, TermsThatDoNotChangeBoundThemselves) {
  // No ranges are given, so a request for one would yield a null Term. The bounds must come from
  // noticing that n does not change, even for forms that get no bounds when their operands do.
  MonotoneTermBounds B = bounds({});
  for (Term T : {Term(bin(XBinaryOpExpr::REM, n, num(5))),
                 Term(bin(XBinaryOpExpr::XOR, n, num(6))), Term(prod(n, n))}) {
    EXPECT_EQ(text(B.upper(T)), text(T));
    EXPECT_EQ(text(B.lower(T)), text(T));
  }
}

TEST_F(MonotoneTermBoundsTest, NonLinearChangesAreFound) {
  auto Changes = [](Term const &T) { return changes(T); };
  struct Row {
    Term term;
    bool nonLinear;
  };
  // Sums, maxima and products with an unchanging factor stay linear. Two changing factors, or a
  // changing operand under a remainder, shift, division, xor, bit operation or cast, do not, even
  // when buried in a sum or difference. The same operators over n alone are harmless, because
  // nothing below them changes.
  std::vector<Row> Rows = {
      {sum(x, prod(num(3), y)), false},
      {prod(n, x), false},
      {XACIExpr::createMax(intType(), x, n), false},
      {bin(XBinaryOpExpr::REM, n, num(5)), false},
      {prod(x, y), true},
      {prod(x, x), true},
      {bin(XBinaryOpExpr::REM, x, num(5)), true},
      {diff(n, bin(XBinaryOpExpr::SHL, x, num(1))), true},
      {bin(XBinaryOpExpr::XOR, y, num(6)), true},
      {bin(XBinaryOpExpr::DIV, sum(x, n), num(2)), true},
      {bits(XACIExpr::AND, x, num(6)), true},
      {sum(n, bits(XACIExpr::OR, x, num(1))), true},
      {bits(XACIExpr::AND, n, num(6)), false},
      {XCastExpr::create(intType(), XCmpExpr::createLT(x, n)), true},
  };
  for (Row const &R : Rows)
    EXPECT_EQ(MonotoneTermBounds::hasNonLinearChange(R.term, Changes),
              R.nonLinear)
        << text(R.term);
}

TEST_F(MonotoneTermBoundsTest, NonNegativeByForm) {
  // The answer rests on the form of the term, without any ranges: max(n, 0) + 3 qualifies because
  // each summand does.
  EXPECT_TRUE(MonotoneTermBounds::isNonNegative(num(0)));
  EXPECT_TRUE(MonotoneTermBounds::isNonNegative(
      sum(XACIExpr::createMax(intType(), n, num(0)), num(3))));
  EXPECT_FALSE(MonotoneTermBounds::isNonNegative(n));
  EXPECT_FALSE(MonotoneTermBounds::isNonNegative(num(-1)));
  EXPECT_FALSE(MonotoneTermBounds::isNonNegative(
      XACIExpr::createMin(intType(), n, num(0))));
  // The difference 3 - 1 equals 2, yet the expected answer is false: a false result means not
  // provable from the form, not that the value is negative.
  EXPECT_FALSE(MonotoneTermBounds::isNonNegative(diff(num(3), num(1))));
  // Masking with a non-negative operand clears the sign bit whatever n is, whereas an or keeps the
  // sign bit of a negative n.
  EXPECT_TRUE(MonotoneTermBounds::isNonNegative(bits(XACIExpr::AND, n, num(6))));
  EXPECT_FALSE(MonotoneTermBounds::isNonNegative(bits(XACIExpr::OR, n, num(6))));
}

} // namespace
