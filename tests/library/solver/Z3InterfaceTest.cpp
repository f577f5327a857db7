//===- Z3InterfaceTest.cpp - Queries through the Z3 back end -------------===//

#include "library/solver/Z3Interface.h"
#include "library/solver/SMTSolverInterface.h"
#include "library/solver/Z3CallTimeLimit.h"

#include "common/MirzelConfig.h"
#include "library/terms/XTerms.h"

#include "support/TermBuilders.h"

#include "llvm/Support/raw_ostream.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <ctime>
#include <functional>
#include <random>
#include <string>
#include <vector>

using namespace mirzel;
using namespace mirzel::library;

namespace {

using Term = Handle<XTerm const>;

/// Keeps the configuration fields the back end reads at known values.
class Z3InterfaceTest : public test::TermTest {
public:
  void SetUp() override {
    MirzelConfig *config = getMirzelConfig();
    config->RemLimit = 8;
    config->debugLevel = 0;
    config->SMTtimeOut = 0;
    config->solverCheckResourceLimit = 0;
    config->debugSMTContext = false;
    solver = createZ3ContextWrap();
  }
  void TearDown() override { solver = Handle<SMTSolverInterface>(); }

  Term boolVar(std::string const &name) { return var(name, boolType()); }
  Term eq(Term a, Term b) { return XCmpExpr::createEQ(a, b); }
  Term gt(Term a, Term b) { return XCmpExpr::createGT(a, b); }
  Term lt(Term a, Term b) { return XCmpExpr::createLT(a, b); }
  Term notOf(Term a) { return XNot::create(boolType(), a); }
  Term binary(XBinaryOpExpr::OpCodes op, Term a, Term b) {
    return XBinaryOpExpr::create(intType(), op, a, b, XBinaryOpExpr::NONE);
  }
  /// Pigeons: `count` distinct values in a range of one less; 12 are hard
  /// for the solver, 6 are not.
  std::vector<Term> pigeons(int count = 12) {
    std::vector<Term> facts;
    std::vector<Term> vars;
    for (int i = 0; i < count; ++i) {
      Term v = var("p" + std::to_string(i));
      facts.push_back(gt(v, num(-1)));
      facts.push_back(lt(v, num(count - 1)));
      for (Term const &w : vars)
        facts.push_back(XCmpExpr::createNEQ(v, w));
      vars.push_back(v);
    }
    return facts;
  }

protected:
  /// One query as the clients make it: push, assert, check, pop.
  int query(std::vector<Term> const &assertions) {
    unsigned before = solver->level;
    solver->push();
    for (Term const &t : assertions)
      solver->assertToContext(t);
    int answer = solver->check();
    solver->pop(1);
    EXPECT_EQ(before, solver->level);
    return answer;
  }

  /// Whether the facts imply the goal: 1 proves it, 0 refutes it.
  int implication(std::vector<Term> facts, Term goal) {
    facts.push_back(notOf(goal));
    return query(facts);
  }

  Handle<SMTSolverInterface> solver;
};

struct QueryCase {
  char const *name;
  /// Builds the assertions of the query.
  std::function<std::vector<Term>(Z3InterfaceTest &)> build;
  int expected;
};

// Each case is asserted as is; 1 means the conjunction is unsatisfiable.
// Implications are written as facts plus the negated goal.
std::vector<QueryCase> const queryCases = {
    {"ShiftRightOfSixteenByThreeIsTwo",
     [](Z3InterfaceTest &t) -> std::vector<Term> {
       Term x = t.var("x");
       return {
           t.eq(x, t.num(16)),
           t.notOf(t.eq(t.binary(XBinaryOpExpr::SHR, x, t.num(3)), t.num(2)))};
     },
     1},
    {"ShiftRightOfSixteenByThreeIsNotThree",
     [](Z3InterfaceTest &t) -> std::vector<Term> {
       Term x = t.var("x");
       return {
           t.eq(x, t.num(16)),
           t.notOf(t.eq(t.binary(XBinaryOpExpr::SHR, x, t.num(3)), t.num(3)))};
     },
     0},
    {"InconsistentConditionsImplyAnything",
     [](Z3InterfaceTest &t) -> std::vector<Term> {
       Term x = t.var("x");
       Term y = t.var("y");
       return {t.gt(x, t.num(5)), t.lt(x, t.num(3)),
               t.notOf(t.eq(y, t.num(7)))};
     },
     1},
    {"MaximumOfNegativesIsNotTheirSum",
     [](Z3InterfaceTest &t) -> std::vector<Term> {
       Term x = t.var("a");
       Term y = t.var("b");
       Term max = XACIExpr::createMax(t.intType(), x, y);
       return {t.eq(x, t.num(-3)), t.eq(y, t.num(-5)), t.eq(max, t.sum(x, y))};
     },
     1},
    {"MaximumOfNegativesIsTheLarger",
     [](Z3InterfaceTest &t) -> std::vector<Term> {
       Term x = t.var("a");
       Term y = t.var("b");
       Term max = XACIExpr::createMax(t.intType(), x, y);
       return {t.eq(x, t.num(-3)), t.eq(y, t.num(-5)),
               t.notOf(t.eq(max, t.num(-3)))};
     },
     1},
    {"MinimumOfThreeIsTheSmallest",
     [](Z3InterfaceTest &t) -> std::vector<Term> {
       Term x = t.var("a");
       Term y = t.var("b");
       Term z = t.var("c");
       std::vector<Term> ops = {x, y, z};
       Term min =
           XACIExpr::create(t.intType(), XACIExpr::MIN, ops.begin(), ops.end());
       return {t.eq(x, t.num(4)), t.eq(y, t.num(-5)), t.eq(z, t.num(-1)),
               t.notOf(t.eq(min, t.num(-5)))};
     },
     1},
    {"MaximumIsAtLeastEachOperand",
     [](Z3InterfaceTest &t) -> std::vector<Term> {
       // max(a, b) >= a must hold: its negation is unsatisfiable.
       Term x = t.var("a");
       Term y = t.var("b");
       Term max = XACIExpr::createMax(t.intType(), x, y);
       return {t.lt(max, x)};
     },
     1},
    {"RemainderWithinLimitIsExact",
     [](Z3InterfaceTest &t) -> std::vector<Term> {
       Term x = t.var("x");
       return {
           t.eq(x, t.num(13)),
           t.notOf(t.eq(t.binary(XBinaryOpExpr::REM, x, t.num(8)), t.num(5)))};
     },
     1},
    {"RemainderAboveLimitIsUnknown",
     [](Z3InterfaceTest &t) -> std::vector<Term> {
       Term x = t.var("x");
       return {
           t.eq(x, t.num(13)),
           t.notOf(t.eq(t.binary(XBinaryOpExpr::REM, x, t.num(9)), t.num(4)))};
     },
     0},
    {"ShiftLeftByZeroIsIdentity",
     [](Z3InterfaceTest &t) -> std::vector<Term> {
       Term x = t.var("x");
       return {t.notOf(t.eq(t.binary(XBinaryOpExpr::SHL, x, t.num(0)), x))};
     },
     1},
    {"ShiftRightBySixIsUnknown",
     [](Z3InterfaceTest &t) -> std::vector<Term> {
       Term x = t.var("x");
       return {
           t.eq(x, t.num(64)),
           t.notOf(t.eq(t.binary(XBinaryOpExpr::SHR, x, t.num(6)), t.num(1)))};
     },
     0},
    {"ShiftRightReadsTheWholeAmount",
     [](Z3InterfaceTest &t) -> std::vector<Term> {
       // The low 32 bits of 2^32 + 3 are 3, but the amount is no small
       // shift: the result is unknown, not x / 8.
       Term x = t.var("x");
       return {t.eq(x, t.num(16)), t.notOf(t.eq(t.binary(XBinaryOpExpr::SHR, x,
                                                         t.num((1L << 32) + 3)),
                                                t.num(2)))};
     },
     0},
    {"NonLinearProductIsUnknown",
     [](Z3InterfaceTest &t) -> std::vector<Term> {
       Term x = t.var("x");
       Term y = t.var("y");
       return {t.eq(x, t.num(2)), t.eq(y, t.num(3)),
               t.notOf(t.eq(t.prod({x, y}), t.num(6)))};
     },
     0},
    {"LinearProductIsExact",
     [](Z3InterfaceTest &t) -> std::vector<Term> {
       Term x = t.var("x");
       return {t.eq(x, t.num(1)),
               t.notOf(t.eq(t.prod({t.num(2), x, t.num(3)}), t.num(6)))};
     },
     1},
    {"RealConstantsTruncateTowardZero",
     [](Z3InterfaceTest &t) -> std::vector<Term> {
       return {t.notOf(t.eq(XRealConstant::create(-2.7), t.num(-2)))};
     },
     1},
    {"IntegerConstantsKeepAllTheirBits",
     [](Z3InterfaceTest &t) -> std::vector<Term> {
       return {t.eq(t.num((1L << 32) + 5), XIntConstant::create(5))};
     },
     1},
    {"AStepOf2To31Increases",
     [](Z3InterfaceTest &t) -> std::vector<Term> {
       Term x = t.var("x");
       return {t.notOf(t.gt(t.sum({x, t.num(1L << 31)}), x))};
     },
     1},
    {"SumsBeyond64BitsAreExact",
     [](Z3InterfaceTest &t) -> std::vector<Term> {
       // LONG_MAX + LONG_MAX - LONG_MAX is LONG_MAX.
       long const max = 9223372036854775807L;
       return {
           t.notOf(t.eq(t.binary(XBinaryOpExpr::DIFF,
                                 t.sum({t.num(max), t.num(max)}), t.num(max)),
                        t.num(max)))};
     },
     1},
    {"RemainderLimitReadsTheWholeDivisor",
     [](Z3InterfaceTest &t) -> std::vector<Term> {
       // The low 32 bits of 2^32 + 3 are 3, but the divisor is large: the
       // remainder is unknown, not 13 % 3.
       Term x = t.var("x");
       return {t.eq(x, t.num(13)), t.notOf(t.eq(t.binary(XBinaryOpExpr::REM, x,
                                                         t.num((1L << 32) + 3)),
                                                t.num(1)))};
     },
     0},
    {"ShiftLeftBeyond32Bits",
     [](Z3InterfaceTest &t)
         -> std::
             vector<Term> {
               Term x = t.var("x");
               return {t.eq(x, t.num(3)),
                       t.notOf(t.eq(t.binary(XBinaryOpExpr::SHL, x, t.num(40)),
                                    t.num(3L << 40)))};
             },
     1},
    {"ShiftLeftBeyond62BitsIsUnknown",
     [](Z3InterfaceTest &t) -> std::vector<Term> {
       Term x = t.var("x");
       return {
           t.eq(x, t.num(0)),
           t.notOf(t.eq(t.binary(XBinaryOpExpr::SHL, x, t.num(63)), t.num(0)))};
     },
     0},
    {"RealConstantsKeepTheirIntegerPartBeyond32Bits",
     [](Z3InterfaceTest &t) -> std::vector<Term> {
       return {t.notOf(t.eq(XRealConstant::create(5e9), t.num(5000000000L)))};
     },
     1},
    {"DifferenceAndNegation",
     [](Z3InterfaceTest &t) -> std::
                                vector<Term> {
                                  // x - y = -(y - x)
                                  Term x = t.var("x");
                                  Term y = t.var("y");
                                  return {t.notOf(
                                      t.eq(t.binary(XBinaryOpExpr::DIFF, x, y),
                                           XNegate::create(t.binary(
                                               XBinaryOpExpr::DIFF, y, x))))};
                                },
     1},
};

void PrintTo(QueryCase const &c, std::ostream *os) { *os << c.name; }

class QueryTable : public Z3InterfaceTest,
                   public ::testing::WithParamInterface<QueryCase> {};

TEST_P(QueryTable, Answers) {
  QueryCase const &c = GetParam();
  EXPECT_EQ(c.expected, query(c.build(*this))) << c.name;
}

INSTANTIATE_TEST_SUITE_P(Z3, QueryTable, ::testing::ValuesIn(queryCases),
                         [](::testing::TestParamInfo<QueryCase> const &info) {
                           return std::string(info.param.name);
                         });

/// A dividend and a constant divisor.
struct SignCase {
  long a, b;
};

std::vector<SignCase> signCases() {
  std::vector<SignCase> cases;
  for (long a : {-7L, -6L, -1L, 0L, 1L, 6L, 7L, -2147483647L, 2147483647L})
    for (long b : {-3L, -2L, 2L, 3L, 8L})
      cases.push_back({a, b});
  return cases;
}

TEST_F(Z3InterfaceTest, DivisionsAndRemaindersFollowC) {
  XBinaryOpExpr::Rounding const roundings[] = {
      XBinaryOpExpr::NONE, XBinaryOpExpr::FLOOR, XBinaryOpExpr::CEIL};
  Term x = var("x");
  // Once x is a, t has the expected value and no other.
  auto onlyValue = [&](Term t, long a, long expected) {
    EXPECT_EQ(1, query({eq(x, num(a)), notOf(eq(t, num(expected)))}));
    EXPECT_EQ(0, query({eq(x, num(a)), eq(t, num(expected))}));
  };
  for (SignCase const &c : signCases()) {
    SCOPED_TRACE(std::to_string(c.a) + " by " + std::to_string(c.b));
    double exact = static_cast<double>(c.a) / static_cast<double>(c.b);
    long const expected[] = {c.a / c.b, static_cast<long>(std::floor(exact)),
                             static_cast<long>(std::ceil(exact))};
    for (int i = 0; i < 3; ++i)
      onlyValue(XBinaryOpExpr::create(intType(), XBinaryOpExpr::DIV, x,
                                      num(c.b), roundings[i]),
                c.a, expected[i]);
    onlyValue(binary(XBinaryOpExpr::REM, x, num(c.b)), c.a, c.a % c.b);
  }
  // A right shift rounds down.
  for (long a : {-7L, -1L, 0L, 7L})
    for (long k : {0L, 1L, 2L}) {
      SCOPED_TRACE(std::to_string(a) + " >> " + std::to_string(k));
      onlyValue(binary(XBinaryOpExpr::SHR, x, num(k)), a, a >> k);
    }
}

TEST_F(Z3InterfaceTest, IllSortedQueryIsUndecidedAndTheRunGoesOn) {
  Term x = var("x");
  Term flag = boolVar("flag");
  std::string out = test::captureOutput([&] {
    // An integer plus a boolean: Z3 refuses the sum.
    EXPECT_EQ(2, query({gt(sum(x, flag), num(0))}));
    // An integer asserted as a condition.
    EXPECT_EQ(2, query({x}));
  });
  EXPECT_NE(std::string::npos, out.find("z3 error: "));
  // The solver is usable afterwards and the failure did not stick.
  EXPECT_EQ(1, query({eq(x, num(1)), eq(x, num(2))}));
  EXPECT_EQ(0, query({eq(x, num(1))}));
  EXPECT_EQ(0, solver->check());
}

TEST_F(Z3InterfaceTest, FailedAssertionKeepsItsLevelUndecidedUntilPopped) {
  Term x = var("x");
  Term bad = gt(sum(x, boolVar("flag")), num(0));
  solver->push();
  test::captureOutput([&] { solver->assertToContext(bad); });
  solver->push();
  solver->assertToContext(eq(x, num(3)));
  test::captureOutput([&] { EXPECT_EQ(2, solver->check()); });
  solver->pop(1);
  test::captureOutput([&] { EXPECT_EQ(2, solver->check()); });
  solver->pop(1);
  EXPECT_EQ(0, solver->check());
}

TEST_F(Z3InterfaceTest, UntranslatableKindBecomesACachedFreshConstant) {
  Term x = var("x");
  Term initial = XInitialValue::create(x);
  void *first = nullptr;
  std::string out =
      test::captureOutput([&] { first = solver->visitXTerm(initial); });
  ASSERT_NE(nullptr, first);
  EXPECT_EQ(std::string::npos, out.find("xterm: "));
  EXPECT_EQ(first, solver->visitXTerm(initial));
  // One unknown value: consistent alone, not two values at once.
  EXPECT_EQ(0, query({gt(initial, num(5))}));
  EXPECT_EQ(1, query({gt(initial, num(5)), lt(initial, num(3))}));
  // Unrelated to the variable it is the initial value of.
  EXPECT_EQ(0, query({eq(x, num(1)), eq(initial, num(2))}));
}

TEST_F(Z3InterfaceTest, DistinctTermObjectsAreTranslatedSeparately) {
  Term x = var("x");
  Term y = var("y");
  Term div1 = binary(XBinaryOpExpr::DIV, x, y);
  Term div2 = binary(XBinaryOpExpr::DIV, x, y);
  std::size_t before = solver->termCache.size();
  void *e1 = solver->visitXTerm(div1);
  void *again = solver->visitXTerm(div1);
  void *e2 = solver->visitXTerm(div2);
  EXPECT_EQ(e1, again);
  EXPECT_NE(e1, e2);
  // div1, div2; x and y are not needed for a fresh constant.
  EXPECT_EQ(before + 2, solver->termCache.size());
  // Two fresh constants: nothing ties them together.
  EXPECT_EQ(0, query({notOf(eq(div1, div2))}));
}

TEST_F(Z3InterfaceTest, PopUndoesTheCacheEntriesOfItsLevels) {
  Term base = var("base");
  Term mid = var("mid");
  Term top = var("top");
  XType const *opaque = Types.getOpaqueType();

  solver->visitXTerm(base);
  solver->push();
  solver->visitXTerm(mid);
  solver->push();
  solver->visitXTerm(top);
  solver->getSMTSort(opaque);
  EXPECT_EQ(2u, solver->level);
  EXPECT_EQ(1u, solver->termCache.count(top));
  EXPECT_EQ(1u, solver->sortCache.count(opaque));

  solver->pop(0);
  EXPECT_EQ(2u, solver->level);
  EXPECT_EQ(1u, solver->termCache.count(top));

  solver->pop(1);
  EXPECT_EQ(1u, solver->level);
  EXPECT_EQ(0u, solver->termCache.count(top));
  EXPECT_EQ(0u, solver->sortCache.count(opaque));
  EXPECT_EQ(1u, solver->termCache.count(mid));

  solver->pop(1);
  EXPECT_EQ(0u, solver->termCache.count(mid));
  EXPECT_EQ(1u, solver->termCache.count(base));
  EXPECT_TRUE(solver->termUndo.empty());
  EXPECT_TRUE(solver->sortUndo.empty());

  // Level-0 entries survive any number of pushes and pops.
  solver->push();
  solver->push();
  solver->pop(2);
  EXPECT_EQ(1u, solver->termCache.count(base));

  // A popped translation comes back to the same Z3 symbol.
  solver->push();
  solver->assertToContext(eq(top, num(4)));
  EXPECT_EQ(1, query({eq(top, num(5))}));
  solver->pop(1);
  EXPECT_EQ(0, query({eq(top, num(5))}));
}

TEST_F(Z3InterfaceTest, AssertionsOnlyModeHoldsAssertionsBack) {
  Term x = var("x");
  getMirzelConfig()->debugSMTContext = true;
  solver->push();
  solver->assertToContext(lt(x, num(3)));
  solver->pushAssertionsOnlyStart();
  solver->assertToContext(gt(x, num(5)));
  EXPECT_EQ(1u, solver->deferredAssertions.size());
  EXPECT_EQ(1u, solver->assertedTerms[1].size());
  // Not on the solver yet.
  EXPECT_EQ(0, solver->check());

  solver->push();
  for (void *e : solver->deferredAssertions)
    solver->_assert_cnstr(e);
  solver->deferredAssertions.clear();
  solver->assertionsOnly = false;
  EXPECT_EQ(1, solver->check());

  solver->pop(1);
  EXPECT_EQ(0, solver->check());
  solver->pop(1);
}

TEST_F(Z3InterfaceTest, DebugSetsAreKeptOnlyWhenAsked) {
  Term x = var("x");
  solver->push();
  solver->push();
  solver->push();
  solver->assertToContext(gt(x, num(0)));
  EXPECT_EQ(2u, solver->assertedTerms.size());
  EXPECT_TRUE(solver->assertedTerms[0].empty());
  EXPECT_TRUE(solver->assertedTerms[1].empty());
  solver->pop(3);
}

TEST_F(Z3InterfaceTest, CastsAndAccessesTranslate) {
  Term x = var("x");
  // Integer to real and back is the value itself.
  Term real = XCastExpr::create(Types.getRealType(), x);
  EXPECT_EQ(1, query({notOf(eq(XCastExpr::create(intType(), real), x))}));
  // Integer to unsigned is an uninterpreted function: one per type pair, so
  // equal arguments give equal results, but nothing else is known.
  Term u1 = XCastExpr::create(Types.getUnsignedIntegerType(), x);
  Term u2 = XCastExpr::create(Types.getUnsignedIntegerType(), x);
  EXPECT_EQ(1, query({notOf(eq(u1, u2))}));
  EXPECT_EQ(0, query({notOf(eq(u1, x))}));

  // An array read at equal indices reads equal values.
  XType const *arrayType = Types.getArrayType(intType());
  Term a = XVariable::create(arrayType, true, "a");
  Term i = var("i");
  Term j = var("j");
  Term ai = XArrayAccess::create(intType(), a, i);
  Term aj = XArrayAccess::create(intType(), a, j);
  EXPECT_EQ(1, query({eq(i, j), notOf(eq(ai, aj))}));
  EXPECT_EQ(0, query({notOf(eq(ai, aj))}));

  // An uninterpreted function applied to equal arguments.
  XType const *fType = Types.getFunctionType(intType(), intType(), false);
  Term f = XVariable::create(fType, true, "f");
  Term fi = XFunctionApp::create(f, i);
  Term fj = XFunctionApp::create(f, j);
  EXPECT_EQ(1, query({eq(i, j), notOf(eq(fi, fj))}));

  // Tuple fields go through one projection per tuple type and field.
  XTupleType *open = Types.beginGetTupleType();
  Types.addSubType(open, intType());
  Types.addSubType(open, intType());
  XType const *pairType = Types.endGetTupleType();
  Term pair = XVariable::create(pairType, true, "pair");
  Term first1 = XTupleAccess::create(intType(), pair, 0);
  Term first2 = XTupleAccess::create(intType(), pair, 0);
  Term second = XTupleAccess::create(intType(), pair, 1);
  EXPECT_EQ(1, query({notOf(eq(first1, first2))}));
  EXPECT_EQ(0, query({notOf(eq(first1, second))}));

  // Address arithmetic is one uninterpreted step function.
  Term p = var("p");
  Term gep1 = XGetElementPtr::create(intType(), p, i, {j});
  Term gep2 = XGetElementPtr::create(intType(), p, i, {j});
  Term gep3 = XGetElementPtr::create(intType(), p, j, {i});
  EXPECT_EQ(1, query({notOf(eq(gep1, gep2))}));
  EXPECT_EQ(0, query({notOf(eq(gep1, gep3))}));

  // If-then-else.
  Term ite = XITEExpr::create(intType(), gt(x, num(0)), x, num(0));
  EXPECT_EQ(1, query({lt(ite, num(0))}));
}

TEST_F(Z3InterfaceTest, WatchdogLetsQuickChecksFinish) {
  getMirzelConfig()->SMTtimeOut = 60000;
  Term x = var("x");
  auto start = std::chrono::steady_clock::now();
  std::string out = test::captureOutput([&] {
    EXPECT_EQ(1, query({gt(x, num(5)), lt(x, num(3))}));
    EXPECT_EQ(0, query({gt(x, num(5))}));
  });
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
  EXPECT_NE(std::string::npos, out.find("going to kill\n"));
  EXPECT_EQ(std::string::npos, out.find("killed\n"));
}

TEST_F(Z3InterfaceTest, WatchdogCancelsALongCheck) {
  std::vector<Term> facts = pigeons();
  getMirzelConfig()->SMTtimeOut = 50;
  getMirzelConfig()->debugSMTContext = true;
  int answer = -1;
  std::string out = test::captureOutput([&] { answer = query(facts); });
  if (answer == 1) {
    GTEST_SKIP() << "the solver proved the query within the limit";
  }
  EXPECT_EQ(2, answer);
  EXPECT_NE(std::string::npos, out.find("z3 canceled\n"));
  EXPECT_NE(std::string::npos, out.find("killed\n"));
  EXPECT_NE(std::string::npos, out.find("(declare-const"));
  EXPECT_NE(std::string::npos, out.find("(assert"));
  // The cancellation does not stick to later checks.
  getMirzelConfig()->debugSMTContext = false;
  Term x = var("x");
  test::captureOutput([&] {
    EXPECT_EQ(1, query({gt(x, num(5)), lt(x, num(3))}));
  });
}

TEST_F(Z3InterfaceTest, CheckTimeLimitMakesALongCheckUndecided) {
  // The pigeons of the watchdog test, without a watchdog.
  Term x = var("x"), y = var("y"), z = var("z");
  std::vector<Term> facts = pigeons();
  solver->setCheckTimeLimit(50);
  int answer = -1;
  auto start = std::chrono::steady_clock::now();
  std::string out = test::captureOutput([&] { answer = query(facts); });
  if (answer == 1)
    GTEST_SKIP() << "the solver proved the query within the limit";
  EXPECT_EQ(2, answer);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
  EXPECT_NE(std::string::npos, out.find("z3 timeout reached\n"));
  // No thread of the check's own was involved.
  EXPECT_EQ(std::string::npos, out.find("going to kill"));
  // Quick checks still decide, and lifting the bound keeps them deciding.
  test::captureOutput([&] {
    EXPECT_EQ(1, query({gt(x, num(5)), lt(x, num(3))}));
  });
  solver->setCheckTimeLimit(0);
  test::captureOutput([&] {
    EXPECT_EQ(0, query({gt(y, num(5)), lt(z, num(3))}));
  });
}

TEST_F(Z3InterfaceTest, BackEndsOnTheSharedContextStayApart) {
  Term x = var("x");
  Handle<SMTSolverInterface> other = createZ3ContextWrap();
  solver->push();
  solver->assertToContext(gt(x, num(5)));
  other->push();
  other->assertToContext(lt(x, num(3)));
  // Each solver holds only its own conditions.
  EXPECT_EQ(0, solver->check());
  EXPECT_EQ(0, other->check());
  // An error on one back end leaves the other's checks decided.
  other->push();
  test::captureOutput([&] {
    other->assertToContext(gt(sum(x, boolVar("flag")), num(0)));
    EXPECT_EQ(2, other->check());
  });
  EXPECT_EQ(0, solver->check());
  EXPECT_EQ(1, query({lt(x, num(5))}));
  // The context outlives the back end that goes first.
  other = Handle<SMTSolverInterface>();
  EXPECT_EQ(0, solver->check());
  EXPECT_EQ(0, query({eq(x, num(6))}));
  solver->pop(1);
}

TEST_F(Z3InterfaceTest, CheckTimeLimitIsEachBackEndsOwn) {
  std::vector<Term> facts = pigeons();
  solver->setCheckTimeLimit(50);
  // Another back end bounds its checks and lifts the bound again.
  Handle<SMTSolverInterface> other = createZ3ContextWrap();
  other->setCheckTimeLimit(1000);
  other->setCheckTimeLimit(0);
  EXPECT_EQ(0, other->check());
  int answer = -1;
  auto start = std::chrono::steady_clock::now();
  test::captureOutput([&] { answer = query(facts); });
  if (answer == 1)
    GTEST_SKIP() << "the solver proved the query within the limit";
  EXPECT_EQ(2, answer);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
}

TEST_F(Z3InterfaceTest, ResourceLimitBoundsEachCheckOnItsOwn) {
  // Set after the back end was made: the next check takes it up.
  getMirzelConfig()->solverCheckResourceLimit = 200000;
  int answer = -1;
  std::string out = test::captureOutput([&] { answer = query(pigeons()); });
  EXPECT_EQ(2, answer);
  EXPECT_NE(std::string::npos, out.find("z3 timeout reached\n"));
  EXPECT_EQ(std::string::npos, out.find("z3 canceled"));
  // Six pigeons take a fraction of the limit, twenty times over far more
  // than it: the count starts anew with every check.
  std::vector<Term> few = pigeons(6);
  out = test::captureOutput([&] {
    for (int i = 0; i < 20; ++i)
      EXPECT_EQ(1, query(few));
  });
  EXPECT_EQ("", out);
  getMirzelConfig()->solverCheckResourceLimit = 0;
  EXPECT_EQ(0, query({gt(var("x"), num(5))}));
}

/// Drives the back end as the solver contexts do (levels with assertions,
/// conditions under literals that later checks assume, pops of several
/// levels) with queries that all hold at one point, so that each is
/// satisfiable, under resource limits small enough to cut checks off at
/// every stage.
class CutOffChecks : public Z3InterfaceTest {
protected:
  std::mt19937 random{20240611};
  std::vector<Term> vars;
  std::vector<long> witness;

  long pick(long low, long high) {
    return std::uniform_int_distribution<long>(low, high)(random);
  }

  /// A linear condition over three of the variables that the witness
  /// satisfies.
  Term fact() {
    std::vector<Term> summands;
    long value = 0;
    for (int k = 0; k < 3; ++k) {
      std::size_t i = pick(0, vars.size() - 1);
      long c = pick(-3, 3);
      summands.push_back(prod(num(c), vars[i]));
      value += c * witness[i];
    }
    Term lhs = XACExpr::create(intType(), XACExpr::SUM, summands.begin(),
                               summands.end());
    switch (pick(0, 3)) {
    case 0:
      return cmp(XCmpExpr::LE, lhs, num(value + pick(0, 2)));
    case 1:
      return cmp(XCmpExpr::GE, lhs, num(value - pick(0, 2)));
    case 2:
      return eq(lhs, num(value));
    default:
      return cmp(XCmpExpr::NEQ, lhs, num(value + 1 + pick(0, 2)));
    }
  }

  /// One round: up to four levels, each with conditions held under
  /// literals, asserted before the level above is opened, that several
  /// checks on that level then assume (and drop again by a pop), facts
  /// asserted on each level, and a check after each step; then a pop of
  /// some of the levels. Returns the answers.
  std::vector<int> round() {
    std::vector<int> answers;
    unsigned base = solver->level;
    for (int d = pick(1, 4); d > 0; --d) {
      std::vector<void *> held;
      for (int k = pick(0, 2); k > 0; --k) {
        held.push_back(solver->newLiteral());
        for (int f = pick(1, 3); f > 0; --f)
          solver->assertUnder(held.back(), fact());
      }
      for (int tries = pick(1, 3); tries > 0; --tries) {
        solver->push();
        for (void *literal : held)
          if (pick(0, 2))
            solver->assume(literal);
        for (int k = pick(0, 3); k > 0; --k)
          solver->assertToContext(fact());
        answers.push_back(solver->check());
        if (tries > 1)
          solver->pop(1);
      }
    }
    solver->pop(pick(0, solver->level - base));
    return answers;
  }
};

TEST_F(CutOffChecks, LaterAnswersAreUndecidedOrRightNeverAWrongUnsat) {
  for (int i = 0; i < 6; ++i) {
    vars.push_back(var("v" + std::to_string(i)));
    witness.push_back(pick(-5, 5));
  }
  Term first = vars[0];
  long at = witness[0];
  // A contradiction on top of whatever stands: unsat or undecided.
  auto refuted = [&] {
    solver->push();
    solver->assertToContext(gt(first, num(at + 3)));
    solver->assertToContext(lt(first, num(at - 3)));
    int answer = solver->check();
    solver->pop(1);
    return answer;
  };
  unsigned undecided = 0, decided = 0;
  for (unsigned limit : {1u, 3u, 8u, 15u, 18u, 20u, 24u, 28u, 40u, 70u, 150u,
                         400u, 1000u}) {
    SCOPED_TRACE("resource limit " + std::to_string(limit));
    getMirzelConfig()->solverCheckResourceLimit = limit;
    test::captureOutput([&] {
      for (int r = 0; r < 60; ++r) {
        for (int answer : round()) {
          EXPECT_NE(1, answer);
          (answer == 2 ? undecided : decided) += 1;
        }
        EXPECT_NE(0, refuted());
      }
    });
    // Without the limit, on the very levels the cut-off calls left.
    getMirzelConfig()->solverCheckResourceLimit = 0;
    EXPECT_EQ(0, solver->check());
    EXPECT_EQ(1, refuted());
    solver->pop(solver->level);
  }
  // The limits did cut checks off, and let others through.
  EXPECT_GT(undecided, 0u);
  EXPECT_GT(decided, 0u);
}

TEST_F(Z3InterfaceTest, ChecksPastTheAnalysisDeadlineAreUndecided) {
  Term x = var("x");
  std::vector<Term> contradiction{gt(x, num(5)), lt(x, num(3))};
  {
    // A limit of one second, two seconds after the start: up already.
    Z3AnalysisDeadline deadline(static_cast<long>(std::time(nullptr)) - 2, 1);
    std::string out =
        test::captureOutput([&] { EXPECT_EQ(2, query(contradiction)); });
    // The analysis reports its own time-out; the check says nothing.
    EXPECT_EQ("", out);
  }
  EXPECT_EQ(1, query(contradiction));
}

TEST_F(Z3InterfaceTest, TracesFollowTheDebugLevel) {
  Term x = var("x");
  getMirzelConfig()->debugLevel = 4;
  std::string out = test::captureOutput([&] { query({gt(x, num(0))}); });
  EXPECT_NE(std::string::npos, out.find("push\n"));
  EXPECT_NE(std::string::npos, out.find("pop 1\n"));
  EXPECT_NE(std::string::npos, out.find("computing z3ast for '"));
  EXPECT_NE(std::string::npos, out.find("z3 check start..\n0\ncheck end z3\n"));
  getMirzelConfig()->debugLevel = 0;
  out = test::captureOutput([&] { query({gt(x, num(0))}); });
  EXPECT_EQ("", out);
}

} // namespace
