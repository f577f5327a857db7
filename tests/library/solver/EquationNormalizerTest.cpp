// EquationNormalizerTest.cpp - Normal forms of (in)equations and refusals of
// unsupported terms.
#include "library/solver/EquationNormalizer.h"

#include "library/terms/UnsupportedComputationException.h"
#include "library/terms/XTermVisitorBases.h"
#include "library/terms/XTerms.h"

#include "support/TermBuilders.h"

#include "llvm/Support/Casting.h"
#include "llvm/Support/raw_ostream.h"

#include "gtest/gtest.h"

#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

using namespace mirzel::library;

namespace {

// Checks how EquationNormalizer splits a comparison or a plain term into a variable part V, a
// constant part K and an optional common factor, and how it refuses what it can't split. A checker
// that the fixture sets up decides which subterms may go to K, and a normalizer is built on it,
// given one input through `apply`, then read through its public fields. Results are compared by
// exact shape as well as by value, with small integers put in for the variables. The last test
// covers the text of the exception that carries a refusal.
typedef Handle<XTerm const> Term;

/// Accepts every constant and every variable outside `rejected`, composite
/// terms when all their parts are accepted; optionally rejects every sum.
class TestChecker : public XTermBooleanVisitor, public TermChecker {
public:
  // Matched by address, so only the very variable objects listed here are refused. The set does
  // not own them; the handles in the fixture keep them alive.
  std::set<XTerm const *> rejected;
  bool rejectSums = false;

  bool check(Handle<XTerm const> term) override { return visitXTerm(term); }
  bool visitXConstant(Handle<XConstant const>) override { return true; }
  bool visitXVariable(Handle<XVariable const> T) override {
    return rejected.count(T.get()) == 0;
  }
  bool visitXAssocExpr(Handle<XACExpr const> T) override {
    // Refuses a sum even when its operands are all fine, which forces the normalizer to take the
    // sum apart instead of moving it whole. Products still go on to the base visitor.
    if (rejectSums && T->getOpCode() == XACExpr::SUM)
      return false;
    return XTermBooleanVisitor::visitXAssocExpr(T);
  }
};

std::string text(Term const &t) {
  return mirzel::test::TermBuilder::text(t, 1);
}

/// Structural equality that also sees the rounding of binary operators
/// (which the term order ignores) through the text.
::testing::AssertionResult sameTerm(Term const &expected, Term const &actual) {
  // An absent part is a null handle and is a legitimate expected result, so two nulls match. A
  // null against a term falls through to the failure below, and must be caught before `compare` is
  // called.
  if (!expected && !actual)
    return ::testing::AssertionSuccess();
  if (!expected || !actual || expected->compare(actual) != 0 ||
      text(expected) != text(actual))
    return ::testing::AssertionFailure()
           << "expected " << text(expected) << ", got " << text(actual);
  return ::testing::AssertionSuccess();
}

class EquationNormalizerTest : public mirzel::test::TermTest {
protected:
  XType const *intTy = intType();
  XType const *boolTy = boolType();

  Term x = var("x"), y = var("y"), n = var("n"), m = var("m");
  TestChecker checker;

  // With x and y refused, any term holding one of them belongs at least partly to the variable
  // part, while n, m and numbers may move to the constant part. The expected values in the tests
  // below rest on this split.
  EquationNormalizerTest() { checker.rejected = {x.get(), y.get()}; }

  static Term neg(Term t) { return Term(XNegate::create(t)); }
  Term lnot(Term t) { return Term(XNot::create(boolTy, t)); }

  /// Integer value of a term built from constants, variables, sums,
  /// products, differences and negations; comparisons give 0 or 1.
  long eval(Term const &t, std::map<XTerm const *, long> const &env) {
    if (auto *c = llvm::dyn_cast<XIntConstant>(t.get()))
      return c->getValue();
    // Looked up by object, and `at` throws for a variable without a value, so an environment must
    // cover each variable of the terms evaluated with it.
    if (llvm::isa<XVariable>(t.get()))
      return env.at(t.get());
    if (auto *e = llvm::dyn_cast<XNegate>(t.get()))
      return -eval(e->getOperand(), env);
    if (auto *e = llvm::dyn_cast<XACExpr>(t.get())) {
      // Starts from the neutral element, so a sum without operands evaluates to 0 and a product
      // without operands to 1.
      long r = e->getOpCode() == XACExpr::SUM ? 0 : 1;
      for (Term const &u : *e)
        r = e->getOpCode() == XACExpr::SUM ? r + eval(u, env)
                                           : r * eval(u, env);
      return r;
    }
    if (auto *e = llvm::dyn_cast<XBinaryOpExpr>(t.get())) {
      // Any other binary operator is recorded as a test failure, since the line below subtracts
      // regardless.
      EXPECT_EQ(XBinaryOpExpr::DIFF, e->getOpCode());
      return eval(e->getLeft(), env) - eval(e->getRight(), env);
    }
    if (auto *e = llvm::dyn_cast<XCmpExpr>(t.get()))
      return holds(e->getOpCode(), eval(e->getLeft(), env),
                   eval(e->getRight(), env));
    if (auto *e = llvm::dyn_cast<XNot>(t.get()))
      return !eval(e->getOperand(), env);
    ADD_FAILURE() << "cannot evaluate " << text(t);
    return 0;
  }
  // A plain term may leave either part null, which counts as 0 in V - K.
  long evalPart(Term const &t, std::map<XTerm const *, long> const &env) {
    return t ? eval(t, env) : 0;
  }
};

// One row of the table below. A null handle in the last three fields means that the normalizer
// must leave that part unset, which differs from a part that is the number 0.
struct Expected {
  char const *name;
  Term input;
  bool useCommonFactor;
  XCmpExpr::OpCodes op;
  Term variablePart;
  Term constantPart;
  Term commonFactor;
};

//===----------------------------------------------------------------------===//
// Results
//===----------------------------------------------------------------------===//

TEST_F(EquationNormalizerTest, ExactPartsOfComparisonsAndTerms) {
  Term five = num(5);
  Term cmpXY = cmp(XCmpExpr::LE, x, y);
  // For a comparison a missing part becomes the number 0, as in 5 = 5, whereas for a plain term it
  // stays null. A plain term reports EQ and, where no factor is taken out, equals V - K: 5 - x
  // gives V = -x and K = -5, and -x - (-5) is 5 - x again.
  Expected cases[] = {
      // Constants move over negated (a negation, not the constant -5).
      {"x + 5 > y", cmp(XCmpExpr::GT, sum(x, five), y), true, XCmpExpr::GT,
       diff(x, y), neg(five), Term()},
      {"not (x <= y)", lnot(cmpXY), true, XCmpExpr::GT, diff(x, y), num(0),
       Term()},
      // The right side's constant part is negated once more.
      {"x = n", cmp(XCmpExpr::EQ, x, n), true, XCmpExpr::EQ, x, neg(neg(n)),
       Term()},
      {"5 = 5", cmp(XCmpExpr::EQ, five, five), true, XCmpExpr::EQ, num(0),
       sum(neg(neg(five)), neg(five)), Term()},
      {"n < x", cmp(XCmpExpr::LT, n, x), true, XCmpExpr::LT, neg(x), neg(n),
       Term()},
      {"common factor 2 * x", prod(num(2), x), true, XCmpExpr::EQ, x, Term(),
       num(2)},
      {"common factor 2 * (x + 3)", prod(num(2), sum(x, num(3))), true,
       XCmpExpr::EQ, x,
       Term(XBinaryOpExpr::create(intTy, XBinaryOpExpr::DIV, neg(num(3)),
                                  num(2), XBinaryOpExpr::NONE)),
       num(2)},
      {"common factors n * 2 * x multiplied", prod(prod(n, num(2)), x), true,
       XCmpExpr::EQ, x, Term(), prod(n, num(2))},
      {"no common factor when not asked", prod(num(2), x), false, XCmpExpr::EQ,
       prod(num(2), x), Term(), Term()},
      {"5 - x", diff(five, x), true, XCmpExpr::EQ, neg(x), neg(five), Term()},
      {"x - (y + 3)", diff(x, sum(y, num(3))), true, XCmpExpr::EQ, diff(x, y),
       num(3), Term()},
      {"-(x + 3)", neg(sum(x, num(3))), true, XCmpExpr::EQ, neg(x), num(3),
       Term()},
      {"x + n + 4", sum(sum(x, n), num(4)), true, XCmpExpr::EQ, x,
       sum(neg(n), neg(num(4))), Term()},
      {"an accepted negation moves whole", neg(n), true, XCmpExpr::EQ, Term(),
       neg(neg(n)), Term()},
      {"max stays whole", Term(XACIExpr::createMax(intTy, x, n)), true,
       XCmpExpr::EQ, Term(XACIExpr::createMax(intTy, x, n)), Term(), Term()},
  };
  for (Expected const &c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh normalizer for each row, because `failed` would otherwise carry over from one row to
    // the next.
    EquationNormalizer N(&checker);
    N.apply(c.input, c.useCommonFactor);
    EXPECT_FALSE(N.failed);
    EXPECT_EQ(c.op, N.op);
    EXPECT_TRUE(sameTerm(c.variablePart, N.variablePart));
    EXPECT_TRUE(sameTerm(c.constantPart, N.constantPart));
    EXPECT_TRUE(sameTerm(c.commonFactor, N.commonFactor));
    // Back at zero once `apply` returns, however many negations and right-hand sides were entered
    // on the way.
    EXPECT_EQ(0, N.negationCount);
  }
}

TEST_F(EquationNormalizerTest, UnchangedSubtermsAreShared) {
  Term d = diff(x, y), negX = neg(x),
       mx = Term(XACIExpr::createMax(intTy, x, y));
  for (Term t : {d, negX, mx, x}) {
    SCOPED_TRACE(text(t));
    EquationNormalizer N(&checker);
    N.apply(t, true);
    // Stricter than `sameTerm`, which would also accept an equal term that had been rebuilt.
    EXPECT_EQ(t, N.variablePart) << "not the very same object";
    EXPECT_TRUE(N.constantPart.isNull());
  }
}

TEST_F(EquationNormalizerTest,
       SumOfAcceptedOperandsRejectedWholeLeavesZeroSum) {
  checker.rejectSums = true;
  EquationNormalizer N(&checker);
  N.apply(sum(n, m), true);
  EXPECT_FALSE(N.failed);
  // Gives the two equal pointers of an empty operand range; the element itself is never read. Both
  // n and m move over, so what stays behind is a sum with no operands rather than a null handle.
  Term none[1];
  EXPECT_TRUE(sameTerm(Term(XACExpr::create(intTy, XACExpr::SUM, none, none)),
                       N.variablePart));
  EXPECT_TRUE(sameTerm(sum(neg(n), neg(m)), N.constantPart));
}

// Every operator, plain and negated, over mixed sides: V op K must hold
// exactly when the input does, and a term equals V - K.
TEST_F(EquationNormalizerTest, PartsPreserveMeaningForEveryOperator) {
  Term sides[][2] = {
      {sum(x, num(5)), y},
      {diff(num(3), sum(x, n)), neg(diff(y, num(2)))},
      {sum(sum(x, y), n), sum(n, num(-7))},
      {neg(neg(x)), diff(n, x)},
      {num(4), sum(n, num(4))},
  };
  XCmpExpr::OpCodes ops[] = {XCmpExpr::GT, XCmpExpr::GE, XCmpExpr::LT,
                             XCmpExpr::LE, XCmpExpr::EQ, XCmpExpr::NEQ};
  // Parallel to `ops`: entry i is the operator that holds exactly when `ops[i]` does not, so the
  // two lists must be changed together.
  XCmpExpr::OpCodes complements[] = {XCmpExpr::LE, XCmpExpr::LT,  XCmpExpr::GE,
                                     XCmpExpr::GT, XCmpExpr::NEQ, XCmpExpr::EQ};
  // Three values of x, two of y and two of n give 12 environments, with negative values among them
  // so that a lost sign shows up.
  std::vector<std::map<XTerm const *, long>> envs;
  for (long vx : {-3, 0, 2})
    for (long vy : {-1, 5})
      for (long vn : {-4, 1})
        envs.push_back({{x.get(), vx}, {y.get(), vy}, {n.get(), vn}});

  for (auto &side : sides) {
    for (int i = 0; i < 6; ++i) {
      for (bool negated : {false, true}) {
        Term c = cmp(ops[i], side[0], side[1]);
        Term input = negated ? lnot(c) : c;
        SCOPED_TRACE(text(input));
        EquationNormalizer N(&checker);
        N.apply(input, true);
        ASSERT_FALSE(N.failed);
        EXPECT_EQ(negated ? complements[i] : ops[i], N.op);
        // Both parts must be present before `eval`, which does not accept null handles. This holds
        // even for 4 against n + 4, where neither side has anything refused by the checker.
        ASSERT_TRUE(N.variablePart && N.constantPart);
        // For x + 5 > y with x = 2 and y = 5, the input is 7 > 5. The parts are V = x - y = -3 and
        // K = -5, and -3 > -5 holds as well.
        for (auto const &env : envs)
          EXPECT_EQ(eval(input, env) != 0,
                    holds(N.op, eval(N.variablePart, env),
                          eval(N.constantPart, env)));
      }
    }
    for (Term t : side) {
      SCOPED_TRACE(text(t));
      EquationNormalizer N(&checker);
      N.apply(t, true);
      ASSERT_FALSE(N.failed);
      for (auto const &env : envs)
        EXPECT_EQ(eval(t, env), evalPart(N.variablePart, env) -
                                    evalPart(N.constantPart, env));
    }
  }
}

//===----------------------------------------------------------------------===//
// Failures
//===----------------------------------------------------------------------===//

TEST_F(EquationNormalizerTest, NegationOfANonComparisonFailsSilently) {
  EquationNormalizer N(&checker);
  // Captures the output to show that this refusal sets `failed` without printing, unlike the
  // unsupported kinds in the next test.
  std::string out =
      mirzel::test::captureOutput([&] { N.apply(lnot(sum(x, y)), true); });
  EXPECT_TRUE(N.failed);
  EXPECT_EQ("", out);
  EXPECT_TRUE(N.variablePart.isNull());
  EXPECT_TRUE(N.constantPart.isNull());
}

TEST_F(EquationNormalizerTest, UnsupportedKindsAreReportedAndFail) {
  Term a = Term(XVariable::create(Types.getArrayType(intTy), true, "a"));
  auto access = XArrayAccess::create(intTy, a, x);
  // Each of these contains x, so the checker refuses it whole and the normalizer has to look
  // inside. Built from n alone, such a term could be moved to the constant part without ever being
  // visited.
  Term inner[] = {
      cmp(XCmpExpr::LT, x, n),
      lnot(cmp(XCmpExpr::LT, x, n)),
      Term(XArrayAccessIndex::create(access)),
      Term(XDSAccessDS::create(access)),
  };
  // Same order as `inner`; the loop pairs them by index.
  char const *messages[] = {"not implemented visitXCmpExpr",
                            "not implemented visitXNot",
                            "not implemented visitXArrayAccessIndex",
                            "not implemented visitXDSAccessDS"};
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(messages[i]);
    // The report names the unsupported subterm itself, not the larger term passed to `apply`.
    std::string line = std::string("TB2:  EquationNormalizer: ") + messages[i] +
                       ": " + text(inner[i]) + "\n";
    // Inside one side of a comparison: that side fails, so does the whole.
    {
      EquationNormalizer N(&checker);
      std::string out = mirzel::test::captureOutput(
          [&] { N.apply(cmp(XCmpExpr::EQ, sum(x, inner[i]), y), true); });
      EXPECT_EQ(line, out);
      EXPECT_TRUE(N.failed);
      EXPECT_TRUE(N.variablePart.isNull());
      EXPECT_TRUE(N.constantPart.isNull());
      EXPECT_EQ(XCmpExpr::EQ, N.op);
    }
    // Under a negation in a single term: what was moved before the throw
    // stays, the variable part keeps its value, the count is balanced.
    {
      EquationNormalizer N(&checker);
      // The order of operands matters: 5 comes before the unsupported one, so it has already been
      // moved when the exception is thrown. It stands under one negation and is negated again on
      // moving over, which leaves plain 5, just as -(x + 3) gives 3 in the table above.
      std::string out = mirzel::test::captureOutput(
          [&] { N.apply(neg(sum(sum(x, num(5)), inner[i])), true); });
      EXPECT_EQ(line, out);
      EXPECT_TRUE(N.failed);
      EXPECT_TRUE(N.variablePart.isNull());
      EXPECT_TRUE(sameTerm(num(5), N.constantPart));
      EXPECT_EQ(0, N.negationCount);
    }
  }
}

TEST_F(EquationNormalizerTest,
       AcceptedEnclosingTermOrComparisonSideIsNoFailure) {
  // Holds only n and 3, so the checker accepts it, unlike the comparisons with x in the previous
  // test.
  Term lessThan = cmp(XCmpExpr::LT, n, num(3));
  struct {
    char const *name;
    Term input;
  } cases[] = {
      // The checker accepts -(n < 3) before its operand is looked at.
      {"x - -(n < 3)", diff(x, neg(lessThan))},
      // A whole side that is a comparison is normalised as one.
      {"(x < y) = n", cmp(XCmpExpr::EQ, cmp(XCmpExpr::LT, x, y), n)},
  };
  for (auto const &c : cases) {
    SCOPED_TRACE(c.name);
    EquationNormalizer N(&checker);
    std::string out =
        mirzel::test::captureOutput([&] { N.apply(c.input, true); });
    EXPECT_FALSE(N.failed);
    EXPECT_EQ("", out);
  }
  EquationNormalizer N(&checker);
  N.apply(diff(x, neg(lessThan)), true);
  EXPECT_TRUE(sameTerm(x, N.variablePart));
  // The negation is already on the subtracted side, so it becomes K unchanged: x - K is the input
  // again.
  EXPECT_TRUE(sameTerm(neg(lessThan), N.constantPart));
}

TEST_F(EquationNormalizerTest, FailedIsNeverCleared) {
  EquationNormalizer N(&checker);
  N.apply(lnot(x), true);
  ASSERT_TRUE(N.failed);
  // A comparison that succeeds on a fresh normalizer. The flag still tells of the earlier failure,
  // so a normalizer that has failed once can't give a verdict on later input.
  N.apply(cmp(XCmpExpr::GT, x, y), true);
  EXPECT_TRUE(N.failed);
}

//===----------------------------------------------------------------------===//
// The exception
//===----------------------------------------------------------------------===//

TEST_F(EquationNormalizerTest, ExceptionTextWithAndWithoutTerm) {
  struct {
    std::string message;
    Term term;
    std::string what;
  } cases[] = {
      {"m", Term(), "m"},
      {"not implemented visitXNot", x, "not implemented visitXNot: x"},
      {"not implemented visitXCmpExpr", cmp(XCmpExpr::GE, sum(x, num(5)), n),
       "not implemented visitXCmpExpr: (>= (+ x 5 ) n)"},
      {"", num(7), ": 7"},
  };
  // The term is appended after a colon and a space whenever there is one, even behind an empty
  // message, while `getMessage` returns the message alone.
  for (auto const &c : cases) {
    SCOPED_TRACE(c.what);
    std::string caught;
    try {
      throw UnsupportedComputationException(c.message, c.term);
    } catch (UnsupportedComputationException const &e) {
      // Copied out because the exception object is gone after the handler, and the full text is
      // compared below it.
      caught = e.what();
      EXPECT_EQ(c.message, e.getMessage());
      // Read through the standard base class as well, as a general handler would see it.
      std::exception const &base = e;
      EXPECT_STREQ(caught.c_str(), base.what());
    }
    EXPECT_EQ(c.what, caught);
  }
}

} // namespace
