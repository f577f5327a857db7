//===- TheBound2LocalRFTest.cpp - Local ranking functions -----------------===//

#include "TheBound2Fixture.h"

#include <vector>

using namespace mirzel;
using namespace mirzel::library;

namespace {

typedef Handle<TheBound2::LocalRankingFunction> LRF;

class TheBound2LocalRFTest : public TheBound2Test {
protected:
  /// A level built by hand: norms used as they are, norms used negated, and
  /// its bounded relations.
  std::unique_ptr<SCS::RnkFnctForSCCSys> levelOf(std::vector<Term> Norms,
                                                 std::vector<Term> Negated,
                                                 std::vector<Rel> Bounded) {
    std::unique_ptr<SCS::RnkFnctForSCCSys> Level(
        new SCS::RnkFnctForSCCSys(num(0)));
    Level->norms.insert(Norms.begin(), Norms.end());
    Level->negatedNorms.insert(Negated.begin(), Negated.end());
    Level->boundedRelations.insert(Bounded.begin(), Bounded.end());
    return Level;
  }
  /// Lets RF 0 cover the given counter transitions (all run at l).
  void cover(std::vector<CT> Transitions) {
    for (CT const &T : Transitions) {
      method().coveredTransitions.rfTransitions[0].push_back(T);
      method().coveredTransitions.transitionLocations[T] = L;
    }
  }
  static std::string describe(LRF const &F) {
    return F ? F->toString() : "<empty>";
  }
  void expect(LRF const &F, Term Bound, Term Counter, Term Step,
              bool Increasing, bool Shadow = false) {
    ASSERT_TRUE(F);
    EXPECT_TRUE(same(Bound, F->bound)) << describe(F);
    EXPECT_TRUE(same(Counter, F->counter)) << describe(F);
    EXPECT_TRUE(same(Step, F->step)) << describe(F);
    EXPECT_EQ(Increasing, F->increasing) << describe(F);
    EXPECT_EQ(Shadow, F->isShadowBound) << describe(F);
  }
};

TEST_F(TheBound2LocalRFTest, TextOfALocalRankingFunction) {
  LRF Down = TheBound2::LocalRankingFunction::create(3, num(0), i, num(1),
                                                     false, false);
  EXPECT_EQ(
      "LocalRankingFunction: [bound: " + num(0)->getStrExprFlattened(1, true) +
          ", counter: " + i->getStrExprFlattened(1, true) +
          ", step: " + num(1)->getStrExprFlattened(1, true) + ", decreasing]",
      Down->toString());
  EXPECT_EQ("LocalRankingFunction: [bound: 0, counter: i, step: 1, decreasing]",
            Down->toString());
  LRF Up = TheBound2::LocalRankingFunction::create(0, n, p, num(2), true, true);
  EXPECT_EQ("LocalRankingFunction: [bound: n, counter: p, step: 2, "
            "increasing, isShadowBound]",
            Up->toString());
}

TEST_F(TheBound2LocalRFTest, WithdrawingTheVariableElimination) {
  TheBound2 &M = method();
  auto Nothing = M.withdrawVariableElimination(i, 0);
  EXPECT_FALSE(Nothing.first);
  EXPECT_FALSE(Nothing.second);

  XControlLocation *Inner = loop("inner", L);
  Program->dominatedLocations[L].insert(Inner);
  Handle<XVariable const> InnerI = local("i.inner", Inner);
  CT Same1 = transition({}), Same2 = transition({});
  CT ToInner = transition({}, {}, {}, {{i, InnerI}});
  cover({Same1, Same2});
  // Equal instantiations: the first transition stays.
  auto First = M.withdrawVariableElimination(plus(i, n), 0);
  EXPECT_TRUE(same(plus(i, n), First.first));
  EXPECT_EQ(Same1.get(), First.second.get());

  // A later candidate replaces the current one only when its defining
  // location equals or dominates the current one's.
  M.coveredTransitions.rfTransitions[0] = {ToInner, Same1};
  auto Outer = M.withdrawVariableElimination(i, 0);
  EXPECT_EQ(i.get(), Outer.first.get());
  EXPECT_EQ(Same1.get(), Outer.second.get());
  M.coveredTransitions.rfTransitions[0] = {Same1, ToInner};
  auto Kept = M.withdrawVariableElimination(i, 0);
  EXPECT_EQ(i.get(), Kept.first.get());
  EXPECT_EQ(Same1.get(), Kept.second.get());
}

TEST_F(TheBound2LocalRFTest, NewPathCountersBoundsAndDirections) {
  TheBound2 &M = method();
  cover({transition({{i, minus(i, num(1))}})});
  Rel ToN = R().down(i, n), ToM = R().down(i, m);

  // The norm used as is wins; the negated one is not looked at.
  auto Both = levelOf({i}, {j}, {ToN});
  expect(M.initLocalRankingFunction(Both.get(), 0), n, i, num(1), false);

  // Lower bounds of two relations: their minimum.
  auto TwoBounds = levelOf({i}, {}, {ToN, ToM});
  expect(M.initLocalRankingFunction(TwoBounds.get(), 0), simp(min(n, m)), i,
         num(1), false);

  // Only a negated norm: it increases towards its upper bound.
  auto Negated = levelOf({}, {j}, {R().up(j, m)});
  expect(M.initLocalRankingFunction(Negated.get(), 0), m, j, num(1), true);

  // Upper bounds of two relations: their maximum, as the counter runs on
  // either relation up to that relation's own bound.
  auto TwoUpper = levelOf({}, {j}, {R().up(j, n), R().up(j, m)});
  expect(M.initLocalRankingFunction(TwoUpper.get(), 0), simp(max(n, m)), j,
         num(1), true);

  // A counter -i: i increases towards the negated bound.
  Term NegI = neg(i);
  auto NegatedCounter = levelOf({NegI}, {}, {R().down(NegI, n)});
  expect(M.initLocalRankingFunction(NegatedCounter.get(), 0), simp(neg(n)), i,
         num(1), true);

  // A negated norm i - j: j - i decreases towards the negated bound.
  Term Diff = minus(i, j);
  auto NegatedDiff = levelOf({}, {Diff}, {R().up(Diff, n)});
  expect(M.initLocalRankingFunction(NegatedDiff.get(), 0), simp(neg(n)),
         simp(neg(Diff)), num(1), false);

  // A level without norms has none.
  auto Empty = levelOf({}, {}, {ToN});
  EXPECT_FALSE(M.initLocalRankingFunction(Empty.get(), 0));
}

TEST_F(TheBound2LocalRFTest, ARelationWithoutABoundMakesTheLevelsBoundUnknown) {
  getMirzelConfig()->neverIdentify = true;
  TheBound2 &M = method();
  cover({transition({{i, minus(i, num(1))}})});
  // Neither before nor after the relations with a bound may the one
  // without be passed over; the split-off fixed part does not stand in
  // for the unknown bound either.
  for (Term Norm : {Term(i), minus(i, n)}) {
    Rel Bare = R().change(Norm, SCS::lt);
    auto Level =
        levelOf({Norm}, {}, {R().down(Norm, n), Bare, R().down(Norm, m)});
    ASSERT_NE(Bare.get(), Level->boundedRelations.rbegin()->get());
    LRF F = M.initLocalRankingFunction(Level.get(), 0);
    ASSERT_TRUE(F);
    EXPECT_FALSE(F->bound) << describe(F);
    auto Alone = levelOf({Norm}, {}, {Bare});
    EXPECT_FALSE(M.initLocalRankingFunction(Alone.get(), 0)->bound);
  }
}

TEST_F(TheBound2LocalRFTest, NewPathSplitsOffWhatStaysFixed) {
  getMirzelConfig()->neverIdentify = true;
  TheBound2 &M = method();
  cover({transition({{i, minus(i, num(1))}})});
  // i - n with n fixed: i moves towards 0 + n.
  Term Norm = minus(i, n);
  auto Level = levelOf({Norm}, {}, {R().down(Norm, num(0))});
  expect(M.initLocalRankingFunction(Level.get(), 0), n, i, num(1), false);

  // Without backward substitution, fixed means accepted by the checker.
  getMirzelConfig()->enableBackwardSubstitution = false;
  expect(M.initLocalRankingFunction(Level.get(), 0), n, i, num(1), false);
}

TEST_F(TheBound2LocalRFTest, NewPathFollowsHeapDepthShadows) {
  Handle<XVariable const> Depth = local("p_depth", L);
  Shadows->heapDepthShadowOrigins[Depth] = p;
  auto Level = levelOf({Depth}, {}, {R().down(Depth, num(0))});
  expect(method().initLocalRankingFunction(Level.get(), 0), num(0), p, num(1),
         false, true);
}

TEST_F(TheBound2LocalRFTest, OldPathAsksTheGuardForTheDirection) {
  getMirzelConfig()->oldTermination = true;
  TheBound2 &M = method();
  // n - i under i < n with i := i + 2: i increases towards n.
  CT Step = transition({{i, plus(i, num(2))}}, {}, {lt(i, n)});
  cover({Step});
  Term Norm = minus(n, i);
  auto Level = levelOf({Norm}, {}, {R().down(Norm, num(0))});
  expect(M.initLocalRankingFunction(Level.get(), 0), n, i, num(2), true);

  // When the counter may reach its bound, the bound moves one further.
  M.coveredTransitions.rfTransitions[0] = {
      transition({{i, plus(i, num(2))}}, {}, {le(i, n)})};
  expect(M.initLocalRankingFunction(Level.get(), 0), simp(plus(n, num(1))), i,
         num(2), true);

  // Two covered transitions: step 1 without step extraction.
  M.coveredTransitions.rfTransitions[0] = {Step, Step};
  expect(M.initLocalRankingFunction(Level.get(), 0), n, i, num(1), true);
}

TEST_F(TheBound2LocalRFTest, OldPathRefusesCountersWithoutDirection) {
  getMirzelConfig()->oldTermination = true;
  getMirzelConfig()->warningLevel = 1;
  TheBound2 &M = method();
  auto Level = levelOf({i}, {}, {R().down(i, num(0))});

  // No guard and no change: the counter stays equal.
  cover({transition({{i, plus(i, num(0))}})});
  std::string Out;
  Out = captured(
      [&] { EXPECT_FALSE(M.initLocalRankingFunction(Level.get(), 0)); });
  EXPECT_NE(std::string::npos, Out.find("TB2:  COUNTER STAYS EQUAL\n")) << Out;

  // A counter set to anything: it can move either way.
  M.coveredTransitions.rfTransitions[0] = {transition({{i, k}})};
  Out = captured(
      [&] { EXPECT_FALSE(M.initLocalRankingFunction(Level.get(), 0)); });
  EXPECT_NE(std::string::npos,
            Out.find("TB2:  COUNTER CAN CHANGE SIZE IN ANY DIRECTION\n"))
      << Out;
}

} // namespace
