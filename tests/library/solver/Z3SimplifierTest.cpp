//===- Z3SimplifierTest.cpp - Round trips through Z3's simplifier ---------===//

#include "library/solver/Z3Simplifier.h"

#include "common/MirzelConfig.h"
#include "library/terms/XTerms.h"

#include "support/TermBuilders.h"

#include "llvm/Support/raw_ostream.h"

#include <gtest/gtest.h>

#include <string>

using namespace mirzel;
using namespace mirzel::library;

namespace {

using Term = Handle<XTerm const>;

// Each test builds a term, sends it through simplifyZ3 and inspects what returns. A check with ==
// on handles asks for a term already at hand, while compare() giving 0 asks for equal structure,
// so a rebuilt term passes too.
class Z3SimplifierTest : public test::TermTest {
protected:
  void SetUp() override {
    // The settings go through the config pointer and not into the fixture. gtest runs SetUp before
    // each test, so these three fields start from the same values whatever an earlier test wrote.
    MirzelConfig *config = getMirzelConfig();
    config->debugLevel = 0;
    config->RemLimit = 8;
    config->enableZ3Simplify = true;
  }

  // Goes into failure messages alone; no expectation compares this text.
  static std::string text(Term const &t) { return TermBuilder::text(t, 1); }

  /// The simplification of `t` and what it printed.
  Term simplifyCapturing(Term t, std::string &printed) {
    Term result;
    // captureOutput hands back the printed text, so the simplified term has to leave the lambda
    // through the captured reference. The old content of printed is overwritten, which lets one
    // string serve several calls.
    printed = test::captureOutput([&] { result = simplifyZ3(t); });
    return result;
  }
};

TEST_F(Z3SimplifierTest, VariablesAndCancellingSumsComeBackAsTheVariable) {
  Term x = var("x"), y = var("y");
  EXPECT_TRUE(simplifyZ3(x) == x);
  EXPECT_TRUE(simplifyZ3(diff(sum(x, y), y)) == x);

  Term zero = simplifyZ3(diff(x, x));
  auto *constant = llvm::dyn_cast<XIntConstant>(zero.get());
  ASSERT_NE(constant, nullptr) << text(zero);
  EXPECT_EQ(constant->getValue(), 0);

  // (x + 2) + 3 must fold to x + 5, with the two constants gathered into one.
  Term folded = simplifyZ3(sum(sum(x, num(2)), num(3)));
  EXPECT_EQ(folded->compare(sum(x, num(5))), 0) << text(folded);
}

TEST_F(Z3SimplifierTest, RealConstantsGoThroughTheirFraction) {
  // 2.5, 3.0 and -0.5 are exact fractions and return unchanged. 0.1 returns as
  // 195225785/1952257859, about 4.6e-10 below 0.1. EXPECT_DOUBLE_EQ tolerates only 4 units in the
  // last place, so expecting plain 0.1 would fail.
  struct Case {
    double value;
    double expected;
  } cases[] = {
      {2.5, 2.5},
      {3.0, 3.0},
      {-0.5, -0.5},
      {0.1, 195225785.0 / 1952257859.0},
  };
  for (Case const &c : cases) {
    Term result = simplifyZ3(XRealConstant::create(c.value));
    auto *real = llvm::dyn_cast<XRealConstant>(result.get());
    ASSERT_NE(real, nullptr) << c.value;
    EXPECT_DOUBLE_EQ(real->getValue(), c.expected) << c.value;
  }
  // Beyond the fraction's reach a constant stays itself rather than zero.
  Term huge = XRealConstant::create(1e12);
  EXPECT_TRUE(simplifyZ3(huge) == huge);
}

TEST_F(Z3SimplifierTest, OpaqueTermsComeBackWhole) {
  Term x = var("x"), y = var("y");
  // Integer divisions come back with their rounding, by a constant too:
  // Z3's div rounds down, C's / toward zero.
  for (Term divisor : {y, num(2), num(-3)})
    for (XBinaryOpExpr::Rounding rounding :
         {XBinaryOpExpr::FLOOR, XBinaryOpExpr::CEIL, XBinaryOpExpr::NONE}) {
      // Three divisors times three roundings give nine divisions. For x = -7 and divisor 2, Z3's
      // div yields -4 and C's / yields -3; for divisor -3 they yield 3 and 2. Mixing them up would
      // change values, not just spelling.
      Term division = XBinaryOpExpr::create(intType(), XBinaryOpExpr::DIV, x,
                                            divisor, rounding);
      Term result = simplifyZ3(division);
      auto *back = llvm::dyn_cast<XBinaryOpExpr>(result.get());
      ASSERT_NE(back, nullptr) << text(result);
      EXPECT_EQ(back->getRounding(), rounding) << text(result);
      EXPECT_EQ(result->compare(division), 0) << text(result);
    }
  // The same trap exists for remainders: for -7 and -3, Z3's mod leaves 2, while C's % leaves -1.
  Term remainder = XBinaryOpExpr::createRem(intType(), x, num(-3));
  EXPECT_EQ(simplifyZ3(remainder)->compare(remainder), 0);

  // A term kind without a translation stands for itself.
  Term initial = XInitialValue::create(x);
  EXPECT_TRUE(simplifyZ3(initial) == initial);
  // The unknown kind must also survive as part of a larger term: Z3 cancels y around it, and the
  // original handle is what remains.
  Term around = simplifyZ3(diff(sum(initial, y), y));
  EXPECT_TRUE(around == initial) << text(around);

  // A cast of an integer to a real disappears.
  Term widened = XCastExpr::create(Types.getRealType(), x);
  EXPECT_TRUE(simplifyZ3(widened) == x);
}

TEST_F(Z3SimplifierTest, NestedTermsAreSimplifiedInside) {
  Term x = var("x"), y = var("y"), z = var("z");
  // A single pointer serves as an array of one: the range from &argument to &argument + 1 gives f
  // exactly one parameter type.
  XType const *argument = intType();
  Term f = XVariable::create(
      Types.getFunctionType(&argument, &argument + 1, intType(), false), true,
      "f");
  // f((x + y) - y) must become f(x), so the simplifier has to work inside the argument while
  // leaving the application in place.
  Term app = XFunctionApp::create(f, diff(sum(x, y), y));
  Term result = simplifyZ3(app);
  auto *call = llvm::dyn_cast<XFunctionApp>(result.get());
  ASSERT_NE(call, nullptr) << text(result);
  EXPECT_TRUE(call->getFunction() == f);
  ASSERT_EQ(call->getNumArguments(), 1u);
  EXPECT_TRUE(call->getArguments()[0] == x);

  // A boolean seen as an integer keeps its cast and its integer sort.
  Term flag = XVariable::create(Types.getBooleanType(), true, "flag");
  Term asInt = XCastExpr::create(intType(), flag);
  Term back = simplifyZ3(diff(sum(asInt, num(1)), num(1)));
  EXPECT_EQ(back->compare(asInt), 0) << text(back);

  // An integer condition is compared with zero.
  Term choice = XITEExpr::create(intType(), x, y, z);
  Term chosen = simplifyZ3(choice);
  auto *ite = llvm::dyn_cast<XITEExpr>(chosen.get());
  ASSERT_NE(ite, nullptr) << text(chosen);
  EXPECT_TRUE(llvm::isa<XCmpExpr>(ite->getCondition().get())) << text(chosen);
}

TEST_F(Z3SimplifierTest, ShiftsAndProductsBecomeArithmetic) {
  Term x = var("x"), y = var("y");
  // Shifting left by 2 multiplies by 4, so x = 3 gives 12 either way.
  Term shl = XBinaryOpExpr::create(intType(), XBinaryOpExpr::SHL, x, num(2),
                                   XBinaryOpExpr::NONE);
  Term times4 = XACExpr::createProd(intType(), num(4), x);
  Term r1 = simplifyZ3(shl);
  EXPECT_EQ(r1->compare(times4), 0) << text(r1);

  // A right shift rounds down: it comes back as the shift, not as C's /.
  Term shr = XBinaryOpExpr::create(intType(), XBinaryOpExpr::SHR, x, num(1),
                                   XBinaryOpExpr::NONE);
  Term r2 = simplifyZ3(shr);
  EXPECT_EQ(r2->compare(shr), 0) << text(r2);
  auto *half = llvm::dyn_cast<XBinaryOpExpr>(r2.get());
  ASSERT_NE(half, nullptr) << text(r2);
  EXPECT_EQ(half->getOpCode(), XBinaryOpExpr::SHR);

  // So does an amount whose low 32 bits alone are small.
  Term wide = XBinaryOpExpr::create(intType(), XBinaryOpExpr::SHR, x,
                                    num((1L << 32) + 1), XBinaryOpExpr::NONE);
  Term r4 = simplifyZ3(wide);
  EXPECT_EQ(r4->compare(wide), 0) << text(r4);

  // Non-linear products stay products.
  Term xy = XACExpr::createProd(intType(), x, y);
  // xy + (xy - xy) must reduce to xy, with the product treated as one unit.
  Term r3 = simplifyZ3(sum(xy, diff(xy, xy)));
  EXPECT_EQ(r3->compare(xy), 0) << text(r3);
}

TEST_F(Z3SimplifierTest, NegationsKeepTheSortOfTheirOperand) {
  XType const *realType = Types.getRealType();
  Term r = XVariable::create(realType, true, "r");
  // -r + r is zero only when the negation's zero is a real too.
  Term cancelled =
      simplifyZ3(XACExpr::createSum(realType, XNegate::create(r), r));
  // An integer zero would already fail this cast, so the sort is checked as well as the value.
  auto *zero = llvm::dyn_cast<XRealConstant>(cancelled.get());
  ASSERT_NE(zero, nullptr) << text(cancelled);
  EXPECT_EQ(zero->getValue(), 0.0);
}

TEST_F(Z3SimplifierTest, MaximaAndMinimaRoundTrip) {
  Term a = var("a"), b = var("b");
  struct Case {
    Term term;
    XACIExpr::OpCodes op;
  } cases[] = {
      {XACIExpr::createMax(intType(), a, b), XACIExpr::MAX},
      {XACIExpr::createMin(intType(), a, b), XACIExpr::MIN},
  };
  for (Case const &c : cases) {
    Term result = simplifyZ3(c.term);
    auto *aci = llvm::dyn_cast<XACIExpr>(result.get());
    ASSERT_NE(aci, nullptr) << text(result);
    EXPECT_EQ(aci->getOpCode(), c.op) << text(result);
    EXPECT_EQ(result->compare(c.term), 0) << text(result);
  }
}

TEST_F(Z3SimplifierTest, NotEqualPrintsItsOperandsAndComesBack) {
  Term x = var("x"), y = var("y");
  std::string printed;
  Term result = simplifyCapturing(XCmpExpr::createNEQ(x, y), printed);
  // The two labels are searched for separately, which leaves the printed form of the operands
  // open.
  EXPECT_NE(printed.find("eq left: "), std::string::npos) << printed;
  EXPECT_NE(printed.find(", right: "), std::string::npos) << printed;
  auto *cmp = llvm::dyn_cast<XCmpExpr>(result.get());
  ASSERT_NE(cmp, nullptr) << text(result);
  EXPECT_EQ(cmp->getOpCode(), XCmpExpr::NEQ);
}

TEST_F(Z3SimplifierTest, UntranslatableResultsLeaveTheTermAsItWas) {
  Term x = var("x");
  // x = x simplifies to true, which has no way back.
  Term trivial = XCmpExpr::createEQ(x, x);
  std::string printed;
  Term result = simplifyCapturing(trivial, printed);
  EXPECT_TRUE(result == trivial);
  EXPECT_NE(printed.find("unsupported declaration kind 256 (true)"),
            std::string::npos)
      << printed;

  // An ill-sorted term neither crashes nor ends the run.
  Term flag = XVariable::create(Types.getBooleanType(), true, "flag");
  // This adds a boolean to an integer without the cast that asInt has in
  // NestedTermsAreSimplifiedInside. The input must come back unchanged.
  Term bad = XACExpr::createSum(intType(), x, flag);
  Term kept = simplifyCapturing(bad, printed);
  EXPECT_TRUE(kept == bad);
}

} // namespace
