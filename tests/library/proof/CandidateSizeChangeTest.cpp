//===- CandidateSizeChangeTest.cpp - Size change over one step -----------===//

#include "ProofFixture.h"

#include "library/proof/NormCandidates.h"

#include <climits>
#include <string>
#include <vector>

using namespace mirzel;
using namespace mirzel::prooftest;
using namespace mirzel::library::sizechangeabstraction;

namespace {

typedef SizeChangeSystem SCS;

// Each test describes one loop step as a transition, builds the candidates over it and asks how a
// term's value after the step compares with the value before: gt for a rise, lt for a fall, eq for
// no change, and NoSizeChange when undecided. The variables, constants and transition builders
// come from ProofTest.
class CandidateSizeChangeTest : public ProofTest {
protected:
  // Every call makes a new object, so memoised kinds and recorded assumptions of one transition do
  // not show up in the next one within the same test.
  Handle<NormCandidatesClass> candidatesOf(Handle<Transition const> t) {
    return Handle<NormCandidatesClass>(new NormCandidatesClass(
        Assumptions, constants, constants, Simplifier, counter(t), Env));
  }
  // Rounds down, which decides when halving is a strict fall: 3 becomes 1 and 1 becomes 0, but 0
  // stays 0, -1 stays -1 and -3 rises to -2. Hence x / 2 needs x > 0 to count as lt.
  Term div(Term a, long k) {
    return XBinaryOpExpr::create(Int, XBinaryOpExpr::DIV, a, num(k),
                                 XBinaryOpExpr::FLOOR);
  }
  Term shr(Term a, Term b) {
    return XBinaryOpExpr::create(Int, XBinaryOpExpr::SHR, a, b,
                                 XBinaryOpExpr::NONE);
  }

  AssumptionsClass Assumptions;
};

TEST_F(CandidateSizeChangeTest, KindOfOneStep) {
  Var y = var("y"), z = var("z"), w = var("w");
  struct Case {
    char const *name;
    Term term;
    std::vector<Term> guard;
    Bindings update;
    // Kind of the term, not of the updated variable: n - i falls by 1 when i rises by 1. With
    // guard j < i and i := j, the new value is below the old one. The step i - (-2^32) adds 2^32,
    // which would be 0 and read as eq if cut to 32 bits.
    SCS::sizeChange expected;
  } cases[] = {
      {"unchanged", i, {}, {{j, inc(j, 1)}}, SCS::eq},
      {"i + 1", i, {}, {{i, inc(i, 1)}}, SCS::gt},
      {"i - 2", i, {}, {{i, inc(i, -2)}}, SCS::lt},
      {"i := i", i, {}, {{i, i}}, SCS::eq},
      {"n - i with i + 1", diff(n, i), {}, {{i, inc(i, 1)}}, SCS::lt},
      {"step -2^31 is a decrease, not a wrapped increase",
       i,
       {},
       {{i, inc(i, -2147483648L)}},
       SCS::lt},
      {"step 2^32 is a change, not a wrapped zero",
       i,
       {},
       {{i, diff(i, num(-4294967296L))}},
       SCS::gt},
      {"decided under the guard", i, {lt(j, i)}, {{i, j}}, SCS::lt},
      {"undecided", i, {}, {{i, j}}, NoSizeChange},
      // z falls only where the next visit takes this path again, but the
      // run may take another path next, or leave the loop.
      {"not decided by the guard of a next visit",
       z,
       {gt(y, num(0)), gt(z, num(0))},
       {{y, diff(z, w)}, {z, w}},
       NoSizeChange},
      {"scaling without the positivity assumption",
       x,
       {gt(x, num(0))},
       {{x, div(x, 2)}},
       SCS::lt},
  };
  for (Case const &c : cases) {
    SCOPED_TRACE(c.name);
    Handle<NormCandidatesClass> nc =
        candidatesOf(transition({}, c.update, c.guard));
    EXPECT_EQ(c.expected, nc->getSizeChange(c.term, true));
  }
}

TEST_F(CandidateSizeChangeTest, AnswersAreMemoisedPerTerm) {
  Handle<NormCandidatesClass> nc = candidatesOf(transition({}, {{i, j}}));
  EXPECT_EQ(NoSizeChange, nc->getSizeChange(i, true));
  // Checks that the first answer was stored, even though it was NoSizeChange; the next lines
  // overwrite it with a kind that this step does not yield, to tell a lookup from a new
  // computation.
  ASSERT_EQ(1u, nc->sizeChanges.count(i));
  // A structurally equal term answers from the memo, whatever is stored.
  nc->sizeChanges[i] = SCS::le;
  EXPECT_EQ(SCS::le, nc->getSizeChange(i, true));
  // Without the solver only the syntactic steps answer.
  EXPECT_EQ(NoSizeChange, nc->_getSizeChange(i, false));
  EXPECT_EQ(SCS::eq, nc->_getSizeChange(j, false));
}

TEST_F(CandidateSizeChangeTest, ScaledVariablesArePositiveByAssumption) {
  // False permits the assumptions. The setting belongs to the shared configuration and holds for
  // the queries below until it is set to true again near the end.
  getMirzelConfig()->disableAssumptionsOnMultAndDiv = false;
  // x := x / 2 falls only for positive x: assumed (kind 0).
  Handle<NormCandidatesClass> halved =
      candidatesOf(transition({}, {{x, div(x, 2)}}));
  EXPECT_EQ(SCS::lt, halved->getSizeChange(x, true));
  // ASSERT and not EXPECT, because the following lines index the map by x and use the entry found
  // there.
  ASSERT_EQ(1u, halved->sizeChangeAssumptions.count(x));
  EXPECT_EQ(XAssumption::PositiveScaledVariable,
            halved->sizeChangeAssumptions[x]->getAssType());
  EXPECT_EQ("(> x 0)", text(halved->sizeChangeAssumptions[x]->getTerm()));

  // Implied by the guard: no assumption is recorded.
  Handle<NormCandidatesClass> guarded =
      candidatesOf(transition({}, {{x, div(x, 2)}}, {gt(x, num(3))}));
  // x > 3 already gives x > 0, so the fall is proved from the guard and the result holds without a
  // side condition.
  EXPECT_EQ(SCS::lt, guarded->getSizeChange(x, true));
  EXPECT_TRUE(guarded->sizeChangeAssumptions.empty());

  // x := n * 2 does not scale x: no assumption, and no kind.
  Handle<NormCandidatesClass> reset =
      candidatesOf(transition({}, {{x, prod(n, num(2))}}));
  EXPECT_EQ(NoSizeChange, reset->getSizeChange(x, true));
  EXPECT_TRUE(reset->sizeChangeAssumptions.empty());

  // With the driver's configuration nothing is assumed.
  getMirzelConfig()->disableAssumptionsOnMultAndDiv = true;
  Handle<NormCandidatesClass> plain =
      candidatesOf(transition({}, {{x, div(x, 2)}}));
  // Without guard or assumption, x may be 0 and then stays 0, so no strict fall can be claimed.
  EXPECT_EQ(NoSizeChange, plain->getSizeChange(x, true));
}

TEST_F(CandidateSizeChangeTest, SymbolicStepsTowardsTheOneBound) {
  getMirzelConfig()->enableAssumptionsOnSymbolicIncrements = true;
  // i := i - n with the lower bound 0: i falls when n > 0 (kind 2).
  Handle<NormCandidatesClass> down =
      candidatesOf(transition({gt(i, num(0))}, {{i, diff(i, n)}}));
  // Of the two possible signs of n, the one that moves i towards its bound is assumed: with n = 2,
  // i goes from 5 to 3, nearer to 0. The answer lt holds only together with the assumption
  // recorded for i.
  EXPECT_EQ(SCS::lt, down->getSizeChange(i, true));
  ASSERT_EQ(1u, down->sizeChangeAssumptions.count(i));
  EXPECT_EQ(XAssumption::StepSign,
            down->sizeChangeAssumptions[i]->getAssType());
  EXPECT_EQ("(> n 0)", text(down->sizeChangeAssumptions[i]->getTerm()));

  // Implied by the guard: no assumption.
  Handle<NormCandidatesClass> implied = candidatesOf(
      transition({gt(i, num(0))}, {{i, diff(i, n)}}, {gt(n, num(1))}));
  EXPECT_EQ(SCS::lt, implied->getSizeChange(i, true));
  EXPECT_TRUE(implied->sizeChangeAssumptions.empty());

  // Off by default: the solver alone cannot tell the sign of n.
  getMirzelConfig()->enableAssumptionsOnSymbolicIncrements = false;
  Handle<NormCandidatesClass> off =
      candidatesOf(transition({gt(i, num(0))}, {{i, diff(i, n)}}));
  EXPECT_EQ(NoSizeChange, off->getSizeChange(i, true));
}

TEST_F(CandidateSizeChangeTest, OperationsOnAVariable) {
  Var y = var("y");
  struct Case {
    char const *name;
    Term term;
    // Expected return values of the three visitors, where false means that the operation was found
    // on x. In a shift x must be on the left: x >> (y - 1) gives false, while x as the shift
    // amount gives true. For x / 2 only the division visitor gives false.
    bool divides, shifts, multiplies;
  } cases[] = {
      {"x / 2", div(x, 2), false, true, true},
      {"y / 2", div(y, 2), true, true, true},
      {"x >> (y - 1)", shr(x, diff(y, num(1))), true, false, true},
      {"(y - 1) >> x: leaving y - 1 clears the flag", shr(diff(y, num(1)), x),
       true, true, true},
      {"x * y", prod(x, y), true, true, false},
      {"y * 2", prod(y, num(2)), true, true, true},
      {"x + y", sum(x, y), true, true, true},
  };
  for (Case const &c : cases) {
    SCOPED_TRACE(c.name);
    TermAppliesBinaryOperationOnVar divides(x, XBinaryOpExpr::DIV);
    TermAppliesBinaryOperationOnVar shifts(x, XBinaryOpExpr::SHR);
    TermAppliesAssocOperationOnVar multiplies(x, XACExpr::PROD);
    EXPECT_EQ(c.divides, divides._visitXTerm(c.term));
    EXPECT_EQ(c.shifts, shifts._visitXTerm(c.term));
    EXPECT_EQ(c.multiplies, multiplies._visitXTerm(c.term));
  }
}

TEST_F(CandidateSizeChangeTest, CollectsTheLoopVaryingVariables) {
  // Variables in the given constants are skipped, so n is left out of i * n + (j - 3). The return
  // value says whether a varying variable was found, which is why n + m gives false and an empty
  // set.
  CollectVariablesInTerm collect(&constants);
  EXPECT_TRUE(collect.apply(sum(prod(i, n), diff(j, num(3)))));
  EXPECT_EQ((std::set<Var>{i, j}), collect.variables);
  CollectVariablesInTerm constantsOnly(&constants);
  EXPECT_FALSE(constantsOnly.apply(sum(n, m)));
  EXPECT_TRUE(constantsOnly.variables.empty());
}

TEST_F(CandidateSizeChangeTest, ExactConstantDifferences) {
  struct Case {
    Term a, b;
    // The value of a - b when it is the same for all variable values: (i + n) - (n + i - 3) is 3,
    // and 2i - 2(i + 1) is -2. In the last case the difference is LONG_MIN - LONG_MAX, or -(2^64 -
    // 1) with a 64-bit long, which would wrap to 1 and turn a fall into a rise.
    std::optional<long> expected;
  } cases[] = {
      {i, inc(i, 1), -1},
      {sum(i, n), sum(n, inc(i, -3)), 3},
      {prod(num(2), i), prod(num(2), inc(i, 1)), -2},
      {prod(num(2), i), sum(prod(num(2), i), num(4)), -4},
      {diff(n, i), diff(n, inc(i, 1)), 1},
      {i, j, std::nullopt},
      {prod(i, j), prod(i, j), 0},
      // Beyond 64 bits: no answer rather than a wrapped one.
      {diff(i, num(LONG_MAX)), diff(i, num(LONG_MIN)), std::nullopt},
  };
  for (Case const &c : cases)
    EXPECT_EQ(c.expected, exactConstantDifference(c.a, c.b))
        << text(c.a) << " vs " << text(c.b);
}

} // namespace
