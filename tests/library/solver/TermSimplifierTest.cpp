// TermSimplifierTest.cpp - Normal forms of the term simplifier and the
// resolution of loaded terms.

#include "library/solver/XTermSimplifier.h"

#include "common/MirzelConfig.h"
#include "library/terms/XTerms.h"

#include "support/TermBuilders.h"

#include "llvm/Support/Casting.h"
#include "llvm/Support/raw_ostream.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <initializer_list>
#include <list>
#include <string>
#include <vector>

using namespace mirzel;
using namespace mirzel::library;

namespace {

// Builds terms by hand, runs them through `XTermSimplifier::apply` and checks the text, type or
// identity of what comes back. Most tests are tables given to `expectAll`, which applies the
// simplifier to each term, plain or negated, and compares the flattened text; where text cannot
// show the difference, the result is cast and its parts are inspected. The fixture supplies one
// memory manager, one root state and a simplifier bound to that state. The last test builds a
// richer state, tries `XLoadedResolver` on its own and then a second simplifier bound to the same
// state.
typedef Handle<XTerm const> Term;

Term neg(Term T) { return XNegate::create(T); }

class TermSimplifierTest : public test::TermTest {
protected:
  // The configuration outlives a single test, and DivisionByZeroWarning leaves the level at 1.
  // Resetting it here keeps the tests independent of the order they run in.
  void SetUp() override { getMirzelConfig()->warningLevel = 0; }

  // The node is typed integer whatever its operands are, so a maximum over a real constant is
  // still built as an integer term.
  Term aci(XACIExpr::OpCodes Op, std::initializer_list<Term> Ops) {
    return XACIExpr::create(Types.getIntegerType(), Op, Ops.begin(), Ops.end());
  }
  // The result takes the left operand's type. A test that needs another type has to call
  // `XBinaryOpExpr::create` itself, as TypesOfResults does for a real difference.
  Term binary(XBinaryOpExpr::OpCodes Op, Term L, Term R,
              XBinaryOpExpr::Rounding Rounding = XBinaryOpExpr::NONE) {
    return XBinaryOpExpr::create(L->getType(), Op, L, R, Rounding);
  }
  Term diff(Term L, Term R) { return binary(XBinaryOpExpr::DIFF, L, R); }
  // The rounding has no default here, because the same quotient folds differently under each: 7 /
  // -2 is -3 under CEIL and -4 under FLOOR.
  Term div(Term L, Term R, XBinaryOpExpr::Rounding Rounding) {
    return binary(XBinaryOpExpr::DIV, L, R, Rounding);
  }
  Term shr(Term L, Term R) { return binary(XBinaryOpExpr::SHR, L, R); }
  // Pointer types are made for the fixture's memory manager, the same one that `Root` and the
  // states derived from it use.
  XPointerType const *ptrTo(XType const *T) {
    return Types.getPointerType(T, Memory);
  }

  // Members are initialized in the order they are declared: `Root` needs `Memory`, and
  // `Simplifier` needs `Root`. Reordering them would pass handles that are not yet constructed.
  Handle<XMemoryManager> Memory = XMemoryManager::create();
  Handle<XMemoryState> Root = XMemoryState::create(Memory);
  XTermSimplifier Simplifier{Root, Types};
  // Created once per test and reused in its terms, so a result can be compared with the very
  // handle that went in, not only by its text.
  Term X = var("x"), Y = var("y"), Z = var("z");
  Term A = var("a"), B = var("b"), C = var("c");
};

// One row of a table: a label for failure messages, the term, how to apply the simplifier, and the
// expected text.
struct Case {
  char const *What;
  Term Input;
  // 0 asks for the term itself, 1 for its negation: a - b gives "(- a b)" under 0 and "(- b a)"
  // under 1.
  int Mode;
  // Compared character for character. Sums, products and maxima print a blank before the closing
  // parenthesis, as in "(+ x y )", while two-operand nodes do not, as in "(- a b)".
  char const *Expected;
};

// A failed text comparison lets the remaining rows run. An empty result ends this function, but
// not the test that called it.
void expectAll(XTermSimplifier &S, std::vector<Case> const &Cases) {
  for (Case const &C : Cases) {
    // All rows fail at the same source line, so the label is what tells them apart.
    SCOPED_TRACE(C.What);
    Term Result = S.apply(C.Input, C.Mode);
    // Must come before the text is taken, since the next line dereferences the handle.
    ASSERT_TRUE(Result);
    EXPECT_EQ(Result->getStrExprFlattened(2, true), C.Expected);
  }
}

// Signs are pushed down to the summands and the constants are gathered. Two summands of which one
// is negative print as a difference, three negative ones as a chain of differences, and x + y + -z
// stays a sum with -z inside.
TEST_F(TermSimplifierTest, SumsDifferencesAndNegations) {
  XBinaryOpExpr::Rounding const Ceil = XBinaryOpExpr::CEIL;
  // Constants fold in 64 bits: (x + 2147483647) - (x - 1) is 2147483648. Two LONG_MAX summands do
  // not fit and stay separate, yet subtracting one LONG_MAX cancels one of them. LONG_MIN has no
  // positive counterpart, so its negation stays a node. 4294967303 / 2 rounded up is 2147483652;
  // cut to 32 bits, the dividend would be 7 and the result 4.
  expectAll(
      Simplifier,
      {
          {"variable", X, 0, "x"},
          {"negated variable", X, 1, "-x"},
          {"double negation", neg(neg(X)), 0, "x"},
          {"triple negation", neg(neg(neg(X))), 0, "-x"},
          {"negated negation", neg(X), 1, "x"},
          {"x - x", diff(X, X), 0, "0"},
          {"(x + 3) - 3", diff(sum({X, num(3)}), num(3)), 0, "x"},
          {"0 - 0", diff(num(0), num(0)), 0, "0"},
          {"-(a - b)", diff(A, B), 1, "(- b a)"},
          {"a - b", diff(A, B), 0, "(- a b)"},
          {"x + y + -z", sum({X, Y, neg(Z)}), 0, "(+ x y -z )"},
          {"-a + -b + -c", sum({neg(A), neg(B), neg(C)}), 0, "(- (- -b a) c)"},
          {"x + y", sum({X, Y}), 0, "(+ x y )"},
          {"x + y + 1", sum({X, Y, num(1)}), 0, "(+ x y 1 )"},
          {"-(x + 1)", sum({X, num(1)}), 1, "(- -1 x)"},
          {"beyond 32 bits", diff(sum({X, num(2147483647)}), diff(X, num(1))),
           0, "2147483648"},
          {"negated INT_MIN", num(-2147483648L), 1, "2147483648"},
          {"negated LONG_MIN stays a negation", num(LONG_MIN), 1,
           "--9223372036854775808"},
          {"a sum beyond 64 bits keeps its constants",
           sum({X, num(LONG_MAX), num(LONG_MAX)}), 0,
           "(+ x 9223372036854775807 9223372036854775807 )"},
          {"a sum back within 64 bits",
           diff(sum({X, num(LONG_MAX), num(LONG_MAX)}), num(LONG_MAX)), 0,
           "(+ x 9223372036854775807 )"},
          {"high bits count", div(num(4294967303L), num(2), Ceil), 0,
           "2147483652"},
          {"zero operands skipped", sum({X, real(0.0)}), 0, "x"},
          {"sum of reals", sum({X, real(1.5), real(2.0)}), 0, "(+ x 3.5 )"},
          {"a sum inside a ceiling is its own part",
           div(sum({X, num(2)}), num(3), Ceil), 0, "\u2308/ (+ x 2 ) 3\u2309"},
      });
}

// Equal summands are counted with their signs and constant factors: 2x + x counts 3, and x - 2x
// counts -1, which prints as a negation and not as a factor. A count of 0 removes the summand.
// LONG_MAX * x + x would need the factor 2^63, so both summands stay.
TEST_F(TermSimplifierTest, RepeatedSummandsAddUpToAFactor) {
  Term TwoX = prod({num(2), X});
  // The table adds this to the product of y and x, so the two must be recognized as equal although
  // their factors are in a different order.
  Term XY = prod({X, Y});
  expectAll(
      Simplifier,
      {
          {"x + x", sum({X, X}), 0, "(\u00d7 x 2 )"},
          {"x + x + x", sum({X, X, X}), 0, "(\u00d7 x 3 )"},
          {"y + x + x", sum({Y, X, X}), 0, "(+ y (\u00d7 x 2 ) )"},
          {"x + x - x", diff(sum({X, X}), X), 0, "x"},
          {"x + x - x - x", diff(diff(sum({X, X}), X), X), 0, "0"},
          {"2x + x", sum({TwoX, X}), 0, "(\u00d7 x 3 )"},
          {"2x - x", diff(TwoX, X), 0, "x"},
          {"x - 2x", diff(X, TwoX), 0, "-x"},
          {"-(x + x)", sum({X, X}), 1, "(\u00d7 x -2 )"},
          {"x + x + 3 + 4", sum({X, X, num(3), num(4)}), 0,
           "(+ 7 (\u00d7 x 2 ) )"},
          {"a product twice", sum({XY, prod({Y, X})}), 0,
           "(\u00d7 x y 2 )"},
          {"a factor that does not fit 64 bits",
           sum({prod({X, num(LONG_MAX)}), X}), 0,
           "(+ x (\u00d7 x 9223372036854775807 ) )"},
          // A constant factor is spread over a sum, so that its summands
          // meet the others.
          {"2(x + 1) - 2x", diff(prod({num(2), sum({X, num(1)})}), TwoX), 0,
           "2"},
          {"2(x - y) + 2y", sum({prod({num(2), diff(X, Y)}), prod({Y, num(2)})}),
           0, "(\u00d7 x 2 )"},
          // Products and maxima keep equal operands as they are: x × x is a
          // square, max(x, x) is x.
          {"x * x", prod({X, X}), 0, "(\u00d7 x x )"},
          {"max(x, x) + max(x, x)",
           sum({aci(XACIExpr::MAX, {X, X}), aci(XACIExpr::MAX, {X, X})}), 0,
           "(\u00d7 x 2 )"},
      });
}

TEST_F(TermSimplifierTest, TypesOfResults) {
  // Without a constant the sum is given the opaque type; the same sum with an integer constant
  // added is typed integer.
  Term XY = Simplifier.apply(sum({X, Y}));
  ASSERT_TRUE(llvm::isa<XACExpr>(XY.get()));
  EXPECT_EQ(XY->getType(), Types.getOpaqueType());
  Term XY1 = Simplifier.apply(sum({X, Y, num(1)}));
  EXPECT_EQ(XY1->getType(), Types.getIntegerType());

  // A difference that comes out of negative summands is unrounded.
  Term BA = Simplifier.apply(diff(A, B), 1);
  auto const *D = llvm::dyn_cast<XBinaryOpExpr>(BA.get());
  // `dyn_cast` gives null for any other kind of node, so the test has to stop here before `D` is
  // used.
  ASSERT_NE(D, nullptr);
  EXPECT_EQ(D->getOpCode(), XBinaryOpExpr::DIFF);
  EXPECT_EQ(D->getRounding(), XBinaryOpExpr::NONE);
  // Negating a - b swaps the operands, so b is now on the left, and both are the original handles.
  EXPECT_EQ(D->getLeft(), B);
  EXPECT_EQ(D->getRight(), A);

  // The negation of a variable is a new negation of that very variable.
  Term NX = Simplifier.apply(X, 1);
  ASSERT_TRUE(llvm::isa<XNegate>(NX.get()));
  EXPECT_EQ(llvm::cast<XNegate>(NX.get())->getOperand(), X);

  // Zero of the left operand's type: real zero only for the manager's real
  // type.
  Term R = var("r", Types.getRealType());
  // The variable r has the manager's real type, and the zero left by r - r follows it.
  Term RealZero = Simplifier.apply(diff(R, R));
  EXPECT_TRUE(llvm::isa<XRealConstant>(RealZero.get()));
  Term RZ = XRealConstant::create(0.0);
  // Built directly so that the difference has the manager's real type whatever type its left
  // operand has. Both zeros vanish and only r is left.
  Term ZeroDiff = Simplifier.apply(
      XBinaryOpExpr::create(Types.getRealType(), XBinaryOpExpr::DIFF,
                            sum({R, num(0)}), num(0), XBinaryOpExpr::NONE));
  EXPECT_EQ(text(ZeroDiff), "r");
  // This difference is typed by its left operand, the real constant. That type is not the
  // manager's real type, so the zero comes out as an integer.
  Term Zero = Simplifier.apply(diff(RZ, num(0)));
  EXPECT_TRUE(llvm::isa<XIntConstant>(Zero.get()));

  // Unchanged leaves come back as themselves; an empty handle stays empty.
  EXPECT_EQ(Simplifier.apply(X), X);
  EXPECT_FALSE(Simplifier.apply(Term()));
  EXPECT_FALSE(Simplifier.apply(Term(), 1));
}

// Real constants next to a non-zero integer sum are kept (and make the sum
// real) instead of being lost.
TEST_F(TermSimplifierTest, FlattenKeepsRealConstantsBesideIntegers) {
  // Integer and real constants are gathered separately and printed integers first. In x + 3 + 1.5
  // - 3 the integers cancel and 1.5 remains; in 3 + 1.5 - 1.5 the reals cancel and 3 remains. 2 +
  // 0.5 is not merged into 2.5.
  expectAll(
      Simplifier,
      {
          {"x + 1 + 1.5", sum({X, num(1), real(1.5)}), 0, "(+ x 1 1.5 )"},
          {"2 + 0.5", sum({num(2), real(0.5)}), 0, "(+ 2 0.5 )"},
          {"-(2 + 0.5)", sum({num(2), real(0.5)}), 1, "(+ -2 -0.5 )"},
          {"cancelled reals", sum({num(3), real(1.5), real(-1.5)}), 0, "3"},
          {"integers folding to zero", sum({X, num(3), real(1.5), num(-3)}), 0,
           "(+ x 1.5 )"},
          {"sum of differences", diff(sum({X, num(2)}), diff(real(0.5), Y)), 0,
           "(+ x y 2 -0.5 )"},
      });
  Term Mixed = Simplifier.apply(sum({X, num(1), real(1.5)}));
  EXPECT_EQ(Mixed->getType(), Types.getRealType());
}

// Folding happens only when both operands are constants of one kind and the result fits. Otherwise
// the node is rebuilt from simplified parts with its rounding kept. A zero divisor gives back the
// dividend, and a shift by 0 gives back its left operand.
TEST_F(TermSimplifierTest, DivisionsAndShifts) {
  XBinaryOpExpr::Rounding const Ceil = XBinaryOpExpr::CEIL,
                                Floor = XBinaryOpExpr::FLOOR,
                                None = XBinaryOpExpr::NONE;
  // The dividend of the overflow rows: divided by -1 it would be 2^63, one more than a long can
  // hold. Divided by 1 it folds, so it is the result that decides, not the operand.
  Term Quotient = XIntConstant::create(LONG_MIN);
  // Negation applies after rounding: 7 / 2 rounded up is 4, then -4, whereas rounding -3.5 up
  // would give -3. Shift counts fold up to 62, while 63, 100 and -1 leave the shift standing. A
  // rounded real quotient becomes an integer only if it fits 64 bits: 1e10 does, 1e19 does not.
  expectAll(
      Simplifier,
      {
          {"7 / 2 ceil", div(num(7), num(2), Ceil), 0, "4"},
          {"7 / 2 floor", div(num(7), num(2), Floor), 0, "3"},
          {"7 / 2 none", div(num(7), num(2), None), 0, "3"},
          {"-7 / 2 floor", div(num(-7), num(2), Floor), 0, "-4"},
          {"-7 / 2 ceil", div(num(-7), num(2), Ceil), 0, "-3"},
          {"8 / 2 ceil", div(num(8), num(2), Ceil), 0, "4"},
          {"7 / -2 ceil", div(num(7), num(-2), Ceil), 0, "-3"},
          {"-7 / -2 ceil", div(num(-7), num(-2), Ceil), 0, "4"},
          {"-(7 / 2) ceil", div(num(7), num(2), Ceil), 1, "-4"},
          {"20 >> 2", shr(num(20), num(2)), 0, "5"},
          {"2147483647 >> 30", shr(num(2147483647), num(30)), 0, "1"},
          {"5.0 / 2.0 none", div(real(5.0), real(2.0), None), 0, "2.5"},
          {"5.0 / 2.0 ceil", div(real(5.0), real(2.0), Ceil), 0, "3"},
          {"5.0 / 2.0 floor", div(real(5.0), real(2.0), Floor), 0, "2"},
          {"x >> 0", shr(X, num(0)), 0, "x"},
          {"9 >> 0", shr(num(9), num(0)), 0, "9"},
          {"x / 0", div(X, num(0), Ceil), 0, "x"},
          {"9 / 0", div(num(9), num(0), Ceil), 0, "9"},
          {"x / 2^32", div(X, num(4294967296L), None), 0, "(/ x 4294967296)"},
          {"INT_MIN / -1", div(num(-2147483648L), num(-1), None), 0,
           "2147483648"},
          {"2^40 >> 35", shr(num(1L << 40), num(35)), 0, "32"},
          {"shift by 62", shr(num(5), num(62)), 0, "0"},
          {"x / 0.0", div(X, real(-0.0), None), 0, "x"},
          {"0 / x", div(num(0), X, Ceil), 0, "0"},
          {"parts simplified",
           div(diff(sum({X, num(3)}), num(3)), sum({Y, num(0)}), None), 0,
           "(/ x y)"},
          {"rounding kept", div(X, num(2), Floor), 0, "\u230A/ x 2\u230B"},
          // Operations whose result 64 bits cannot hold stay.
          {"LONG_MIN / -1", div(Quotient, num(-1), None), 0,
           "(/ -9223372036854775808 -1)"},
          {"LONG_MIN / -1 ceil", div(Quotient, num(-1), Ceil), 0,
           "\u2308/ -9223372036854775808 -1\u2309"},
          {"shift by -1", shr(num(5), num(-1)), 0, "(>> 5 -1)"},
          {"shift by 63", shr(num(5), num(63)), 0, "(>> 5 63)"},
          {"shift by 100", shr(num(5), num(100)), 0, "(>> 5 100)"},
          {"real ceiling within 64 bits", div(real(1e10), real(1.0), Ceil), 0,
           "10000000000"},
          {"real ceiling out of range", div(real(1e19), real(1.0), Ceil), 0,
           "\u2308/ 1e+19 1\u2309"},
          {"real floor out of range", div(real(-1e300), real(1e-300), Floor), 0,
           "\u230A/ -1e+300 1e-300\u230B"},
          {"real shift stays", shr(real(8.0), real(1.0)), 0, "(>> 8 1)"},
          {"mixed kinds stay", div(num(8), real(2.0), None), 0, "(/ 8 2)"},
          {"LONG_MIN / 1", div(Quotient, num(1), Ceil), 0,
           "-9223372036854775808"},
      });
  // The undefined division is kept whole, with its own type.
  Term Kept = Simplifier.apply(div(Quotient, num(-1), Ceil));
  // The text already shows the brackets; the cast checks that the node is still a division with
  // its ceiling, not a replacement that prints alike.
  auto const *D = llvm::dyn_cast<XBinaryOpExpr>(Kept.get());
  ASSERT_NE(D, nullptr);
  EXPECT_EQ(D->getRounding(), XBinaryOpExpr::CEIL);
  EXPECT_EQ(D->getOpCode(), XBinaryOpExpr::DIV);
}

// Folded constants over every sign: C's `/` rounds toward zero, the
// rounding brackets and a right shift as they say.
TEST_F(TermSimplifierTest, FoldedDivisionsOverSigns) {
  // The order must match that of `Expected` below, since one index walks both arrays.
  XBinaryOpExpr::Rounding const Roundings[] = {
      XBinaryOpExpr::NONE, XBinaryOpExpr::FLOOR, XBinaryOpExpr::CEIL};
  auto folded = [&](Term T) -> std::string {
    return Simplifier.apply(T)->getStrExprFlattened(2, true);
  };
  // These loop variables hide the fixture's terms `A` and `B`. The dividends cover exact and
  // inexact quotients on both sides of zero, and one near the 32-bit limit.
  for (long A : {-7L, -6L, -1L, 0L, 1L, 6L, 7L, -2147483647L})
    for (long B : {-3L, -2L, 2L, 3L}) {
      SCOPED_TRACE(std::to_string(A) + " by " + std::to_string(B));
      // Every operand here is small enough for a double to hold exactly, so `floor` and `ceil`
      // start from a reliable quotient.
      double Exact = static_cast<double>(A) / static_cast<double>(B);
      // For -7 by 2 the three entries are -3, -4 and -3; for 7 by 2 they are 3, 3 and 4. Only with
      // both signs are all three roundings told apart.
      long const Expected[] = {A / B, static_cast<long>(std::floor(Exact)),
                               static_cast<long>(std::ceil(Exact))};
      for (int I = 0; I < 3; ++I)
        EXPECT_EQ(folded(div(num(A), num(B), Roundings[I])),
                  std::to_string(Expected[I]));
    }
  // The expected value is the compiler's own shift of a negative number, which rounds down: -7 >>
  // 1 is -4, where -7 / 2 would be -3.
  for (long A : {-7L, -1L, 0L, 7L})
    for (long K : {0L, 1L, 2L})
      EXPECT_EQ(folded(shr(num(A), num(K))), std::to_string(A >> K))
          << A << " >> " << K;
}

TEST_F(TermSimplifierTest, DivisionByZeroWarning) {
  // The divisor y - y is zero only once simplified, so the warning depends on the divisor being
  // simplified before it is tested.
  Term Division = div(sum({X, num(1)}), diff(Y, Y), XBinaryOpExpr::NONE);
  EXPECT_EQ(test::captureOutput([&] { Simplifier.apply(Division); }), "");
  // Left raised at the end of the test; the next `SetUp` lowers it again.
  getMirzelConfig()->warningLevel = 1;
  std::string Out;
  Term Result;
  // The same term is applied again, so only the level can account for the difference in output.
  // The result is assigned to an outer variable because it is checked after the capture ends.
  Out = test::captureOutput([&] { Result = Simplifier.apply(Division); });
  EXPECT_EQ(Out, "Division by 0 0 / (+ x 1 )\n");
  EXPECT_EQ(text(Result), "(+ x 1 )");
}

// Negating a maximum gives the minimum of the negated operands, and the reverse: -max(x, 3) is
// min(-3, -x). That lets a negated minimum be spliced into an outer maximum. Integer and real
// constants are again reduced separately, so min(2, 7, 2.5, 0.5) keeps both 2 and 0.5.
TEST_F(TermSimplifierTest, ProductsMaximaAndMinima) {
  Term Real = var("r", Types.getRealType());
  // Pairs of negated factors cancel; a single sign left over goes into the constant if there is
  // one, so (-x) * 3 holds -3, and otherwise onto a factor. 65536 * 65536 folds to 4294967296, but
  // 2^32 * 2^32 is 2^64 and both factors stay. LONG_MIN cannot be negated, so there the sign stays
  // outside the product.
  expectAll(
      Simplifier,
      {
          {"x * 0", prod({X, num(0)}), 0, "0"},
          {"x * 0.0", prod({X, real(0.0)}), 0, "0"},
          {"(-x) * (-y)", prod({neg(X), neg(Y)}), 0, "(\u00D7 x y )"},
          {"(-x) * y", prod({neg(X), Y}), 0, "(\u00D7 y -x )"},
          {"x * -1", prod({X, num(-1)}), 0, "-x"},
          {"-(x * -1)", prod({X, num(-1)}), 1, "--x"},
          {"x * y * -1", prod({X, Y, num(-1)}), 0, "(\u00D7 x -y )"},
          {"(-x) * 3", prod({neg(X), num(3)}), 0, "(\u00D7 x -3 )"},
          {"(-x) * 1.5", prod({neg(X), real(1.5)}), 0, "(\u00D7 x -1.5 )"},
          {"x * 2 * -1.0", prod({X, num(2), real(-1.0)}), 0, "(\u00D7 x -2 )"},
          {"-(x * y)", prod({X, Y}), 1, "-(\u00D7 x y )"},
          {"(-1) * (-1)", prod({neg(num(1)), num(-1)}), 0, "1"},
          {"factors simplified", prod({diff(sum({X, num(2)}), num(2)), Y}), 0,
           "(\u00D7 x y )"},
          {"factors beyond 32 bits",
           prod({diff(num(65536), num(0)), diff(num(65536), num(0)), X}), 0,
           "(\u00D7 x 4294967296 )"},
          {"factors beyond 64 bits stay",
           prod({num(1L << 32), diff(num(1L << 32), num(0)), X}), 0,
           "(\u00D7 x 4294967296 4294967296 )"},
          {"-(LONG_MIN * x) keeps its factors", prod({num(LONG_MIN), X}), 1,
           "-(\u00D7 x -9223372036854775808 )"},
          {"max(2^32, 1, x)", aci(XACIExpr::MAX, {num(1L << 32), num(1), X}), 0,
           "(max x 4294967296 )"},
          {"max(3, x, 5)", aci(XACIExpr::MAX, {num(3), X, num(5)}), 0,
           "(max x 5 )"},
          {"-max(x, 3)", aci(XACIExpr::MAX, {X, num(3)}), 1, "(min -3 -x )"},
          {"-min(x, 3)", aci(XACIExpr::MIN, {X, num(3)}), 1, "(max -3 -x )"},
          {"max(x, -1.5)", aci(XACIExpr::MAX, {X, real(-1.5)}), 0,
           "(max x -1.5 )"},
          {"max(2, 7)", aci(XACIExpr::MAX, {num(2), num(7)}), 0, "7"},
          {"min(2, 7, 2.5, 0.5)",
           aci(XACIExpr::MIN, {num(2), num(7), real(2.5), real(0.5)}), 0,
           "(min 2 0.5 )"},
          {"max with nested max",
           aci(XACIExpr::MAX, {X, aci(XACIExpr::MIN, {Y, Z})}), 0,
           "(max x (min y z ) )"},
          {"max splices a negated min",
           aci(XACIExpr::MAX, {X, neg(aci(XACIExpr::MIN, {Y, Z}))}), 0,
           "(max x -y -z )"},
          {"max over simplified parts",
           aci(XACIExpr::MAX, {diff(sum({X, num(1)}), num(1)), Real}), 0,
           "(max x r )"},
          {"max in a sum", sum({aci(XACIExpr::MAX, {X, num(1)}), num(2)}), 1,
           "(+ -2 (min -1 -x ) )"},
      });
  // Factors that fold away leave the one of the first factor's type, which
  // is real only for the manager's real type (a constant's type is not).
  Term One = Simplifier.apply(prod({real(2.0), real(0.5)}));
  // 2.0 * 0.5 cancels to one, and the kind of that constant is the point here, as the text "1"
  // alone would not prove it.
  EXPECT_TRUE(llvm::isa<XIntConstant>(One.get()));
  EXPECT_EQ(text(One), "1");
}

TEST_F(TermSimplifierTest, OtherKinds) {
  Term XPlus = diff(sum({X, num(3)}), num(3)); // simplifies to x
  XType const *Int = Types.getIntegerType();
  // Decided when it is the condition of an if, but left as a comparison when simplified by itself.
  Term Cond = XCmpExpr::create(XCmpExpr::LT, num(1), num(2));
  // Contains x, so it cannot be decided; its left side still has to shrink from x + 3 - 3 to x.
  Term Open = XCmpExpr::create(XCmpExpr::LT, XPlus, num(2));
  // A decided if is replaced by its simplified branch, and a requested negation passes on to that
  // branch, giving -a. The row with 2^32 < 1 guards against narrowing: cut to 32 bits the left
  // side would be 0 and the wrong branch would be chosen. A remainder drops the rounding it was
  // built with.
  expectAll(
      Simplifier,
      {
          {"if (1 < 2)", XITEExpr::create(Int, Cond, sum({A, num(0)}), B), 0,
           "a"},
          {"if (2 < 1)",
           XITEExpr::create(Int, XCmpExpr::createLT(num(2), num(1)), A,
                            diff(sum({B, num(1)}), num(1))),
           0, "b"},
          {"if (2^32 < 1)",
           XITEExpr::create(Int, XCmpExpr::createLT(num(1L << 32), num(1)), A,
                            B),
           0, "b"},
          {"if (3 /= 3)",
           XITEExpr::create(Int, XCmpExpr::createNEQ(num(3), num(3)), A, B), 0,
           "b"},
          {"if (-1 >= -1) negated",
           XITEExpr::create(Int, XCmpExpr::createGE(num(-1), num(-1)), A, B), 1,
           "-a"},
          {"open condition", XITEExpr::create(Int, Open, XPlus, B), 0,
           "(if (< x 2) x b)"},
          {"comparison is not decided", Cond, 0, "(< 1 2)"},
          {"not", XNot::create(Int, Open), 0, "not (< x 2)"},
          {"initial value", XInitialValue::create(XPlus), 0, "i_x"},
          {"xor rebuilt", binary(XBinaryOpExpr::XOR, XPlus, num(3)), 0,
           "(xor x 3)"},
          {"remainder rebuilt unrounded",
           binary(XBinaryOpExpr::REM, XPlus, num(3), XBinaryOpExpr::CEIL), 0,
           "(% x 3)"},
          {"and",
           XACIExpr::create(Types.getBooleanType(), XACIExpr::AND, Open, Cond),
           0, "(and (< x 2) (< 1 2) )"},
      });

  // Casts: one to the operand's own type disappears, another stays.
  Term Same = Simplifier.apply(XCastExpr::create(Int, XPlus));
  EXPECT_EQ(text(Same), "x");
  // The text check does not settle whether a cast node is still wrapped around x, so the kind is
  // checked as well.
  EXPECT_FALSE(llvm::isa<XCastExpr>(Same.get()));
  Term Other = Simplifier.apply(XCastExpr::create(Types.getRealType(), XPlus));
  ASSERT_TRUE(llvm::isa<XCastExpr>(Other.get()));
  EXPECT_EQ(llvm::cast<XCastExpr>(Other.get())->getOperand(), X);
  EXPECT_EQ(Other->getType(), Types.getRealType());

  // Applications: arguments simplified; an application without a state is
  // bound to the simplifier's, one with a state keeps it.
  XType const *FunType = Types.getFunctionType(Int, Int, false);
  Term F = XVariable::create(FunType, true, "f");
  Term App = Simplifier.apply(XFunctionApp::create(F, XPlus));
  EXPECT_EQ(text(App), "(f x )");
  auto const *Applied = llvm::cast<XFunctionApp>(App.get());
  EXPECT_EQ(Applied->getMemoryState(), Root);
  EXPECT_EQ(Applied->getFunction(), F);
  // A state other than `Root`, so that keeping the application's own state can be told from
  // rebinding it.
  Handle<XMemoryState> Child = XMemoryState::create(Root, X, num(1));
  Term Bound = Simplifier.apply(XFunctionApp::create(F, XPlus, Child));
  EXPECT_EQ(llvm::cast<XFunctionApp>(Bound.get())->getMemoryState(), Child);

  // Tuple accesses and getelementptr terms: their parts are simplified.
  XTupleType *Tuple = Types.beginGetTupleType();
  // Element types are added between the begin and end calls, and the finished type is the one
  // returned by the end call, so later code uses `Pair` and not `Tuple`.
  Types.addSubType(Tuple, Int);
  Types.addSubType(Tuple, Int);
  XTupleType const *Pair = Types.endGetTupleType();
  Term S = var("s", Pair);
  // The accessed operand is a cast of s to its own type, which disappears only if the operand
  // itself is simplified.
  Term Field = Simplifier.apply(
      XTupleAccess::create(Int, XCastExpr::create(Pair, S), 1));
  EXPECT_EQ(text(Field), "(select s 1)");
  XPointerType const *IntPtr = ptrTo(Int);
  Term P = var("p", IntPtr);
  // Offset and index are both reducible, x + 3 - 3 and y - y, so each shows that its part was
  // visited, while the base must come back as the same handle.
  Term Gep = Simplifier.apply(
      XGetElementPtr::create(IntPtr, P, XPlus, std::list<Term>{diff(Y, Y)}));
  auto const *G = llvm::cast<XGetElementPtr>(Gep.get());
  EXPECT_EQ(G->getBase(), P);
  EXPECT_EQ(G->getOffset(), X);
  EXPECT_EQ(text(G->getIndices().front()), "0");
  // An empty base is accepted and stays empty in the rebuilt term.
  Term NullGep = Simplifier.apply(
      XGetElementPtr::create(IntPtr, Term(), XPlus, std::list<Term>{}));
  EXPECT_FALSE(llvm::cast<XGetElementPtr>(NullGep.get())->getBase());
}

// The simplifier reads loaded terms as the memory objects they read, never
// as the values recorded when the load was made.
TEST_F(TermSimplifierTest, LoadedTermsResolveToMemoryObjects) {
  XType const *Int = Types.getIntegerType();
  XPointerType const *IntPtr = ptrTo(Int);
  XPointerType const *IntPtrPtr = ptrTo(IntPtr);
  Term G = var("g");
  Term PG = var("pg", IntPtr);
  Term P = var("p", IntPtr);
  Term PP = var("pp", IntPtrPtr);
  // Records g as the object behind pg. Nothing is recorded for p, so a load through p can only
  // resolve to the access *p.
  Memory->insert(PG, G);
  // The state gives *p the value 4 and then g the value 7. Were recorded values used in place of
  // objects, these numbers would turn up in the results.
  Handle<XMemoryState> State =
      XMemoryState::create(Root, Memory->dereference(P), num(4));
  State = XMemoryState::create(State, G, num(7));

  Term LoadG = XVariableLoaded::create(Int, PG, State);
  Term LoadP = XArrayAccessLoaded::create(Int, P, State);
  // Confirms that the load does carry the recorded 4, so that the later "*p" shows the value was
  // really passed over.
  ASSERT_EQ(text(LoadP), "4");
  Term Inner = XArrayAccessLoaded::create(IntPtr, PP, State);
  // Its pointer is itself a loaded term, so reaching "**pp" takes resolving the inner load as well
  // as the outer one.
  Term LoadPP = XArrayAccessLoaded::create(Int, Inner, State);

  // The resolver alone.
  XLoadedResolver Resolver(State);
  EXPECT_EQ(Resolver.visitXTerm(LoadG), G);
  Term Star = Resolver.visitXTerm(LoadP);
  ASSERT_TRUE(llvm::isa<XArrayAccess>(Star.get()));
  EXPECT_FALSE(llvm::isa<XArrayAccessLoaded>(Star.get()));
  EXPECT_EQ(text(Star), "*p");
  EXPECT_EQ(text(Resolver.visitXTerm(LoadPP)), "**pp");
  Term Untouched = sum({X, num(2)});
  // Terms without loads come back as the same handle, not as an equal copy; a sum that contains a
  // load, like `Mixed` below, is rebuilt.
  EXPECT_EQ(Resolver.visitXTerm(Untouched), Untouched);
  Term Three = num(3);
  EXPECT_EQ(Resolver.visitXTerm(Three), Three);
  EXPECT_EQ(Resolver.visitXTerm(X), X);
  Term Mixed = sum({X, LoadG});
  Term ResolvedMixed = Resolver.visitXTerm(Mixed);
  EXPECT_NE(ResolvedMixed, Mixed);
  EXPECT_EQ(text(ResolvedMixed), "(+ x g )");

  // Through the simplifier.
  XTermSimplifier S(State, Types);
  // Since loads become objects, g - load g is 0 and not g - 7. Two loads of p made in different
  // states also cancel, because both read as *p.
  expectAll(S,
            {
                {"loaded g", LoadG, 0, "g"},
                {"g - load g", diff(G, LoadG), 0, "0"},
                {"load p + 1", sum({LoadP, num(1)}), 0, "(+ *p 1 )"},
                {"max(load g, 3)", aci(XACIExpr::MAX, {LoadG, num(3)}), 0,
                 "(max g 3 )"},
                {"load p - load p",
                 diff(LoadP, XArrayAccessLoaded::create(Int, P, Root)), 0, "0"},
                {"load through load", LoadPP, 1, "-**pp"},
            });
}

} // namespace
