//===- TheBound2BoundsTest.cpp - Variable and transition bounds -----------===//

#include "TheBound2Fixture.h"

#include <vector>

using namespace mirzel;
using namespace mirzel::library;

namespace {

typedef TheBound2::TermModusMap Wanted;
typedef Handle<TheBound2::LocalRankingFunction> LRF;

class TheBound2BoundsTest : public TheBound2Test {
protected:
  Term bound(unsigned RF) {
    auto Found = M->rfBounds.find(RF);
    return Found == M->rfBounds.end() ? Term() : Found->second;
  }
  /// max(0, T), as the method builds it.
  Term pos(Term T) { return max(num(0), T); }

  std::unique_ptr<TheBound2> M;
};

//===----------------------------------------------------------------------===//
// Transition bounds
//===----------------------------------------------------------------------===//

TEST_F(TheBound2BoundsTest, ACountDownFromItsValueOnEntry) {
  CT Down = looped({{i, minus(i, num(1))}});
  M = makeWithEntry(proof({{i, num(0), {Down}}}), {{i, m}});
  M->compute();
  // Its own step is no flow; only the value on entry opens a distance.
  EXPECT_TRUE(same(simp(pos(times(num(1), pos(minus(m, num(0)))))), bound(0)))
      << text(bound(0));
  EXPECT_TRUE(M->failedRFs.empty());
  EXPECT_TRUE(M->rfStack.empty());
  EXPECT_TRUE(M->boundComputationsInProgress.empty());
  EXPECT_TRUE(same(bound(0), M->getBound(L)));
}

TEST_F(TheBound2BoundsTest, AnIncreasingCounterTowardsAVariableBound) {
  // i counts up to n from a value on entry.
  CT Up = looped({{i, plus(i, num(1))}}, 0, {lt(i, n)});
  M = makeWithEntry(proof({{i, n, {Up}, true}}), {{i, num(0)}});
  M->compute();
  EXPECT_TRUE(same(simp(pos(times(num(1), pos(minus(n, num(0)))))), bound(0)))
      << text(bound(0));
}

TEST_F(TheBound2BoundsTest, AnInnerLoopResetByItsOuterLoop) {
  CT Outer = looped({{i, minus(i, num(1))}, {j, n}});
  CT Inner = looped({{j, minus(j, num(1))}});
  M = makeWithEntry(proof({{i, num(0), {Outer}}, {j, num(0), {Inner}}}),
                    {{i, m}, {j, num(0)}});
  M->compute();
  Term OuterBound = bound(0);
  EXPECT_TRUE(
      same(simp(pos(times(num(1), pos(minus(m, num(0)))))), OuterBound));
  // The value on entry once, and n each time the outer loop runs.
  Term Expected = simp(pos(plus(times(num(1), pos(minus(num(0), num(0)))),
                                times(OuterBound, pos(minus(n, num(0)))))));
  EXPECT_TRUE(same(Expected, bound(1))) << text(bound(1));

  // Modulo the outer transition, its reset of j counts once.
  Term Modulo = M->getRFBound(1, {Outer->associatedTransition});
  EXPECT_TRUE(same(simp(pos(plus(times(num(1), pos(minus(num(0), num(0)))),
                                 minus(n, num(0))))),
                   Modulo))
      << text(Modulo);
  // The inner location is covered by both levels.
  EXPECT_TRUE(same(plus(bound(1), bound(0)), M->getBound(L)));
}

TEST_F(TheBound2BoundsTest, ModuloIncrementsStillCountAsOftenAsTheyRun) {
  // The outer loop adds 1 to the inner counter instead of resetting it: the
  // inner loop may save the additions of every outer run for after the
  // last one.
  CT Outer = looped({{i, minus(i, num(1))}, {j, plus(j, num(1))}});
  CT Inner = looped({{j, minus(j, num(1))}});
  M = makeWithEntry(proof({{i, num(0), {Outer}}, {j, num(0), {Inner}}}),
                    {{i, m}, {j, n}});
  M->compute();
  Term OnEntry = times(num(1), pos(minus(n, num(0))));
  Term Expected = simp(pos(plus(OnEntry, times(bound(0), pos(num(1))))));
  EXPECT_TRUE(same(Expected, bound(1))) << text(bound(1));
  Term Modulo = M->getRFBound(1, {Outer->associatedTransition});
  EXPECT_TRUE(same(Expected, Modulo)) << text(Modulo);
}

TEST_F(TheBound2BoundsTest, ResetsOnLaterLevelsFail) {
  // i is set to n on the transitions of the level below it: that reset
  // starts i's counter anew, and skipping it would bound i by 0.
  CT Down = looped({{i, minus(i, num(1))}});
  CT Below = looped({{i, n}, {j, minus(j, num(1))}});
  M = make(proof({{i, num(0), {Down}}, {j, num(0), {Below}}}));
  M->compute();
  EXPECT_FALSE(bound(0)) << text(bound(0));
  EXPECT_TRUE(M->failedRFs.count(0));
}

TEST_F(TheBound2BoundsTest, UpdatesOfAPartBesideFail) {
  // Below the level of i, a contextualised nest with two parts: j counts up
  // to n in the first and down in the second, which runs after it in a
  // round, so that the first climbs again in the next round.
  CT Round = looped({{i, minus(i, num(1))}});
  CT Up = looped({{j, plus(j, num(1))}}, 0, {lt(j, n)});
  CT Down = looped({{j, minus(j, num(1))}});
  auto part = [&](Term Norm, Rel Bounded, CT T, bool Negated) {
    Relations[Bounded].push_back(T);
    Handle<SCS::RnkFnctForSCCSys> Made(new SCS::RnkFnctForSCCSys(Norm));
    (Negated ? Made->negatedNorms : Made->norms).insert(Norm);
    Made->boundedRelations.insert(Bounded);
    return Made;
  };
  Handle<SCS::RnkFnctForSCCSys> Climb = part(j, R().up(j, n), Up, true);
  Handle<SCS::RnkFnctForSCCSys> Descend =
      part(j, R().down(j, num(0)), Down, false);
  Handle<StandardSizeChangeSystem> NoLocations = system({});
  SCS::TemporaryRootProgramLocation Root(NoLocations);
  NoLocations->root = &Root;
  Handle<SCS::RnkFnctForCommonSys> Parts =
      SCS::RnkFnctForCommonSys::create(NoLocations, Manager);
  NoLocations->root = nullptr;
  Parts->levels = {{Climb, Descend}};
  Handle<SCS::RnkFnctForSCCSys> Top =
      part(i, R().down(i, num(0)), Round, false);
  Top->subRankingFunction = Parts;
  Proofs.push_back(Top);

  M = makeWithEntry(Top, {{i, m}, {j, num(0)}});
  M->compute();
  ASSERT_EQ(3u, M->rankingFunctions.size());
  EXPECT_TRUE(bound(0));
  EXPECT_FALSE(bound(1)) << text(bound(1));
  EXPECT_TRUE(M->failedRFs.count(1));
}

TEST_F(TheBound2BoundsTest, TransitionsNoLevelCovers) {
  CT Down = looped({{i, minus(i, num(1))}});
  CT Aside = looped({{j, n}});
  M = makeWithEntry(proof({{i, num(0), {Down}}}), {{i, m}});
  M->compute();
  Term B = bound(0);
  ASSERT_TRUE(B);
  // Aside runs at most once more than the levels together.
  EXPECT_TRUE(same(plus(B, plus(num(1), B)), M->getBound(L)))
      << text(M->getBound(L));
  EXPECT_TRUE(same(plus(B, plus(num(1), B)), M->getBound(nullptr)));
  // A failed part of the proof may leave a cycle of such transitions.
  M->rfFailed = true;
  try {
    M->getBound(L);
    ADD_FAILURE() << "no failure";
  } catch (TheResult::ComputationFailedException *F) {
    EXPECT_EQ(TheResult::ComputationFailedException::RFComputationFailed,
              F->code);
    delete F;
  }

  // One that pushes a counter back: how often is not known.
  CT Back = looped({{i, plus(i, num(1))}});
  M = makeWithEntry(proof({{i, num(0), {Down}}}), {{i, m}});
  M->compute();
  EXPECT_FALSE(bound(0)) << text(bound(0));
  EXPECT_TRUE(M->failedRFs.count(0));
}

// A level over the heap depth of p counts how deep p walks into the data
// structure it starts in: bounded by the depth of p's value on entry.
TEST_F(TheBound2BoundsTest, AHeapDepthIsBoundedByTheDepthOfItsStart) {
  Handle<XVariable const> Depth = local("p_depth", L);
  Handle<XVariable const> Start = local("r", Entry, IntPtr);
  Shadows->heapDepthShadowOrigins[Depth] = p;
  Term Next = XGetElementPtr::create(IntPtr, p, num(1), {});
  CT Walk = looped({{p, Next}});
  M = makeWithEntry(proof({{Depth, num(0), {Walk}}}), {{p, Start}});
  M->compute();
  EXPECT_TRUE(same(Env->artificialXTerms.createDepth(Start), bound(0)))
      << text(bound(0));
  EXPECT_EQ(std::set<unsigned>{0}, M->depthBoundRFs);
  EXPECT_TRUE(M->failedRFs.empty());

  // Without a value on entry there is nothing to measure the depth of.
  getMirzelConfig()->debugLevel = 2;
  M = make(proof({{Depth, num(0), {Walk}}}));
  std::string Out = captured([&] { M->compute(); });
  EXPECT_NE(std::string::npos,
            Out.find("Failed Shadow Transition Bound " + text(p) + "\n"))
      << Out;
  EXPECT_FALSE(bound(0));
  EXPECT_EQ(1u, M->failedRFs.count(0));
}

// The flows of the depth's origin are all steps of its own level, which
// the variable bound leaves out: the bound it stores is empty, and so is
// the depth's.
TEST_F(TheBound2BoundsTest, AnEmptyBoundOfTheDepthFailsItsLevel) {
  Handle<XVariable const> Depth = local("k_depth", L);
  Shadows->heapDepthShadowOrigins[Depth] = k;
  CT Up = looped({{k, plus(k, num(1))}}),
     Down = looped({{k, minus(k, num(1))}});
  M = make(proof({{Depth, num(0), {Up, Down}}}));
  Wanted Both{{k, modusUpperLower}};
  ASSERT_EQ(0, M->computeDataflow(
                   Both, Handle<TheBound2::DataflowComputation>(), -1));
  M->compute();
  EXPECT_FALSE(bound(0));
  EXPECT_EQ(1u, M->failedRFs.count(0));
  EXPECT_EQ(std::set<unsigned>{0}, M->depthBoundRFs);
  ASSERT_TRUE(M->upperVariableBounds.count(k));
  EXPECT_FALSE(M->upperVariableBounds.at(k));
}

TEST_F(TheBound2BoundsTest, TheStepDividesAndMustNotBeNegative) {
  getMirzelConfig()->warningLevel = 1;
  CT Down = looped({{i, minus(i, num(1))}});
  M = makeWithEntry(proof({{i, num(0), {Down}}}), {{i, m}});
  M->compute();
  Term Distance = times(num(1), pos(minus(m, num(0))));
  struct Case {
    Term Step;
    Term Expected;
  } const Cases[] = {
      {num(1), simp(pos(Distance))},
      {num(2), simp(pos(XBinaryOpExpr::create(Int, XBinaryOpExpr::DIV, Distance,
                                              num(2), XBinaryOpExpr::CEIL)))},
      {n,
       simp(pos(XBinaryOpExpr::create(Int, XBinaryOpExpr::DIV, Distance,
                                      max(num(1), n), XBinaryOpExpr::CEIL)))},
  };
  for (Case const &C : Cases) {
    LRF F = TheBound2::LocalRankingFunction::create(0, num(0), i, C.Step, false,
                                                    false);
    EXPECT_EQ(TheBound2::NORMAL, M->computeRFBound(F)) << text(C.Step);
    EXPECT_TRUE(same(C.Expected, bound(0)))
        << text(C.Step) << ": " << text(bound(0));
  }

  LRF Backwards = TheBound2::LocalRankingFunction::create(0, num(0), i, num(-1),
                                                          false, false);
  std::string Out = captured(
      [&] { EXPECT_EQ(TheBound2::FAILED, M->computeRFBound(Backwards)); });
  EXPECT_NE(std::string::npos,
            Out.find("TB2: counter is increasing but decremented"))
      << Out;
  EXPECT_EQ(modusUpper, M->failedBoundComputations.at(i));
}

TEST_F(TheBound2BoundsTest, ARankingFunctionAskedForWhileComputedIsNotFailed) {
  getMirzelConfig()->warningLevel = 1;
  CT Down = looped({{i, minus(i, num(1))}});
  M = make(proof({{i, num(0), {Down}}}));
  M->rfStack.push_back(0);
  std::string Out = captured([&] { EXPECT_FALSE(M->computeRFBound(0)); });
  EXPECT_EQ("TB2: RF 0 DEPENDS ON ITSELF\n", Out);
  EXPECT_TRUE(M->failedRFs.empty());
  EXPECT_EQ(std::vector<unsigned>{0}, M->rfStack);
  // The initial value is no ranking function: it runs once.
  EXPECT_TRUE(same(num(1), M->computeRFBound(-1)));
}

TEST_F(TheBound2BoundsTest, TheArtificialEntryCounterRunsOnce) {
  Handle<XVariable const> Art = local(".artX", Entry);
  CT Once = looped({{Art, minus(Art, num(1))}});
  M = make(proof({{Art, num(0), {Once}}}));
  M->compute();
  EXPECT_TRUE(same(num(1), bound(0)));

  // Without backward substitution it is an ordinary counter, counting
  // down from its value on entry.
  getMirzelConfig()->enableBackwardSubstitution = false;
  M = make(proof({{Art, num(0), {Once}}}));
  M->compute();
  EXPECT_TRUE(same(simp(pos(times(num(1), pos(minus(Art, num(0)))))), bound(0)))
      << text(bound(0));
}

//===----------------------------------------------------------------------===//
// Bounds a run would exceed fail instead
//===----------------------------------------------------------------------===//

TEST_F(TheBound2BoundsTest, AnIncreasingCounterPushedBackByTwoAmountsFails) {
  // The outer level a runs i down by 1 or by 5; the inner one counts i up
  // to n. The pushes fold by minimum, which would count 1 for both.
  CT ByOne = looped({{a, minus(a, num(1))}, {i, minus(i, num(1))}});
  CT ByFive = looped({{a, minus(a, num(1))}, {i, minus(i, num(5))}});
  CT Up = looped({{i, plus(i, num(1))}}, 1, {lt(i, n)});
  M = makeWithEntry(proof({{a, num(0), {ByOne, ByFive}}, {i, n, {Up}, true}}),
                    {{a, m}, {i, num(0)}});
  M->compute();
  EXPECT_TRUE(bound(0));
  EXPECT_FALSE(bound(1));
  EXPECT_TRUE(M->failedRFs.count(1));

  // With one amount the push is counted as it is.
  Relations.clear();
  Locations.clear();
  ByOne = looped({{a, minus(a, num(1))}, {i, minus(i, num(1))}});
  Up = looped({{i, plus(i, num(1))}}, 1, {lt(i, n)});
  M = makeWithEntry(proof({{a, num(0), {ByOne}}, {i, n, {Up}, true}}),
                    {{a, m}, {i, num(0)}});
  M->compute();
  Term Expected = simp(pos(plus(times(num(1), pos(minus(n, num(0)))),
                                times(bound(0), pos(num(1))))));
  EXPECT_TRUE(same(Expected, bound(1))) << text(bound(1));
}

TEST_F(TheBound2BoundsTest, InheritedIncrementsOfTwoVariablesFail) {
  // The middle level counts v and w up; the outer one hands either to the
  // inner counter i and resets it. All that v and w gained reaches i, but
  // the fold keeps one inherited increment (here both are n * max(0, 1)).
  Handle<XVariable const> v = local("v", L), w = local("w", L);
  auto run = [&](bool BothVariables) {
    Relations.clear();
    Locations.clear();
    std::vector<CT> Outer{looped({{a, minus(a, num(1))}, {i, v}, {v, num(0)}})};
    if (BothVariables)
      Outer.push_back(looped({{a, minus(a, num(1))}, {i, w}, {w, num(0)}}));
    CT Count = looped(
        {{j, minus(j, num(1))}, {v, plus(v, num(1))}, {w, plus(w, num(1))}});
    CT Down = looped({{i, minus(i, num(1))}});
    M = makeWithEntry(
        proof({{a, num(0), Outer}, {j, num(0), {Count}}, {i, num(0), {Down}}}),
        {{a, m}, {j, n}, {v, num(0)}, {w, num(0)}, {i, num(0)}});
    M->compute();
    EXPECT_TRUE(bound(0) && bound(1));
    return bound(2);
  };
  EXPECT_FALSE(run(true)) << text(bound(2));
  // From one variable the rule holds: i gets what v gained, n in all.
  Term FromOne = run(false);
  EXPECT_TRUE(same(simp(max(n, num(0))), FromOne)) << text(FromOne);
}

TEST_F(TheBound2BoundsTest, AValueCarriedRoundACycleFails) {
  // The outer level swaps i and j, adding 1: j's value on entry reaches i
  // on its first run, after i ran down its own (10 + 10 + m inner runs in
  // all); filed with the values on entry, it would count once with i's.
  CT Swap = looped({{a, minus(a, num(1))}, {i, plus(j, num(1))}, {j, i}});
  CT Down = looped({{i, minus(i, num(1))}});
  M = makeWithEntry(proof({{a, num(0), {Swap}}, {i, num(0), {Down}}}),
                    {{a, m}, {i, num(10)}, {j, num(10)}});
  M->compute();
  EXPECT_TRUE(bound(0));
  EXPECT_FALSE(bound(1)) << text(bound(1));
}

TEST_F(TheBound2BoundsTest, LowerBoundsOfChangingIncrementsFail) {
  CT Any = looped({{k, plus(k, j)}});
  M = makeWithEntry(proof({{i, num(0), {looped({{i, minus(i, num(1))}})}}}),
                    {{i, m}, {j, n}, {k, num(0)}});
  auto flow = [&](Term Value) {
    return TheBound2::Dataflow::create(Value, Any->associatedTransition, 0,
                                       true);
  };
  // An increment by j, which changes in the loop: its upper bound tells
  // nothing of how far it can lower a term.
  EXPECT_EQ(TheBound2::FAILED,
            M->computeUpdate(modusLower, flow(j), false).status);
  EXPECT_EQ(TheBound2::FAILED,
            M->computeUpdate(modusLower, flow(j), true).status);
  // A fixed increment is its own bound, negated for a counter's push.
  TheBound2::Update Fixed = M->computeUpdate(modusLower, flow(n), true);
  EXPECT_EQ(TheBound2::NORMAL, Fixed.status);
  EXPECT_TRUE(same(neg(n), Fixed.value));
  EXPECT_TRUE(same(n, M->computeUpdate(modusLower, flow(n), false).value));
}

//===----------------------------------------------------------------------===//
// Variable bounds
//===----------------------------------------------------------------------===//

TEST_F(TheBound2BoundsTest, VariableBoundsFoldResetsAndIncrements) {
  CT Down = looped({{i, minus(i, num(1))}});
  CT ToN = looped({{k, n}}, 0);
  CT ByTwo = looped({{k, plus(k, num(2))}}, 0);
  M = makeWithEntry(proof({{i, num(0), {Down}}}), {{i, m}, {k, m}});
  M->rfBounds[0] = n;
  // Values over the entry need nothing.
  Term Fixed = plus(n, num(1));
  EXPECT_EQ(Fixed.get(), M->computeVariableBound(modusUpper, Fixed).get());
  // A comparison stops the walk before its variables: only one over the
  // entry is its own bound.
  Term OverEntry = lt(n, m);
  EXPECT_EQ(OverEntry.get(),
            M->computeVariableBound(modusUpper, OverEntry).get());
  EXPECT_FALSE(M->computeVariableBound(modusUpper, lt(k, n)));

  // Upward: the larger reset plus n runs of the increment; downward: the
  // smaller reset.
  Term Up = M->computeVariableBound(modusUpper, k);
  EXPECT_TRUE(same(simp(plus(max(m, n), times(n, max(num(2), num(0))))), Up))
      << text(Up);
  Term Low = M->computeVariableBound(modusLower, k);
  EXPECT_TRUE(same(simp(min(m, n)), Low)) << text(Low);
  // Under a negation the directions swap.
  EXPECT_TRUE(same(neg(Low), M->computeVariableBound(modusUpper, neg(k))));
  EXPECT_EQ(2u, M->upperMetaVariableBounds.size() +
                    M->lowerMetaVariableBounds.size());
  EXPECT_TRUE(M->boundComputationsInProgress.empty());
  (void)ToN, (void)ByTwo;
}

TEST_F(TheBound2BoundsTest, AVariableOnlyIncrementedHasNoBound) {
  looped({{k, plus(k, num(1))}}, 0);
  M = make(proof({{i, num(0), {looped({{i, minus(i, num(1))}})}}}));
  M->rfBounds[0] = n;
  EXPECT_FALSE(M->computeVariableBound(modusUpper, k));
  // Stored empty, not failed: asked again, it is computed again.
  ASSERT_TRUE(M->upperVariableBounds.count(k));
  EXPECT_FALSE(M->upperVariableBounds[k]);
  EXPECT_FALSE(M->failedBoundComputations.count(k));

  // No flow at all downward: a failure, remembered for that direction.
  EXPECT_FALSE(M->computeVariableBound(modusLower, k));
  EXPECT_EQ(modusLower, M->failedBoundComputations.at(k));
}

TEST_F(TheBound2BoundsTest, ACycleThroughOneDirectionFails) {
  getMirzelConfig()->warningLevel = 1;
  M = make(proof({{i, num(0), {looped({{i, minus(i, num(1))}})}}}));
  M->boundComputationsInProgress[k] = modusUpper;
  std::string Out = captured([&] {
    EXPECT_EQ(TheBound2::FAILED,
              M->performVariableBoundComputation(modusUpper, k)->status);
  });
  EXPECT_EQ("TB2:  Unexpected: cyclic data-flow elimination failed\n", Out);
  EXPECT_EQ(modusUpper, M->boundComputationsInProgress.at(k));
  // The other direction may start meanwhile; both are then under way.
  auto Lower = M->startVariableBoundComputation(modusLower, k);
  EXPECT_TRUE(Lower.first);
  EXPECT_EQ(modusUpperLower, M->boundComputationsInProgress.at(k));
}

TEST_F(TheBound2BoundsTest, FoldsOfVariableBounds) {
  TheBound2::MetaVariableBound Upper(modusUpper, Env.get()),
      Lower(modusLower, Env.get());
  for (TheBound2::MetaVariableBound *Meta : {&Upper, &Lower}) {
    Handle<TheBound2::VBUpdatesOverRF> U(new TheBound2::VBUpdatesOverRF());
    U->modus = Meta->modus;
    U->resets[m];
    U->resets[n];
    U->increments[k];
    U->moduloRFBound = j;
    U->bound = j;
    Meta->updates.push_back(U);
  }
  EXPECT_TRUE(
      same(simp(plus(max(m, n), times(j, max(k, num(0))))), Upper.get()));
  EXPECT_TRUE(
      same(simp(plus(min(m, n), times(j, min(k, num(0))))), Lower.get()));
  // Additional increments add their max (min) with 0, kept in the set.
  Upper.additionalIncrements.insert(a);
  EXPECT_TRUE(
      same(simp(plus(max(m, n), max(a, num(0)))), Upper.getResetTerm()));
  EXPECT_EQ(2u, Upper.additionalIncrements.size());
  EXPECT_TRUE(same(max(num(2), num(0)),
                   foldTermSetToMaxMin(modusUpper, {num(2), num(0)})));
  EXPECT_TRUE(same(min(num(2), num(0)),
                   foldTermSetToMaxMin(modusUpperLower, {num(2), num(0)})));
}

//===----------------------------------------------------------------------===//
// The r-rule
//===----------------------------------------------------------------------===//

TEST_F(TheBound2BoundsTest, TheRRuleAppliesToOneResetVariable) {
  // v is reset to 0 and counts up on the inner transitions; the outer
  // transition hands it to i and resets it.
  Handle<XVariable const> v = local("v", L);
  CT Hand = looped({{i, v}, {v, num(0)}}, 0);
  CT Count = looped({{v, plus(v, num(1))}}, 1);
  M = makeWithEntry(proof({{a, num(0), {Hand}}, {j, num(0), {Count}}}),
                    {{v, num(0)}});
  M->rfBounds[0] = m;
  M->rfBounds[1] = n;
  M->rfStack.push_back(0);
  ASSERT_TRUE(M->computeVariableBound(modusUpper, v));
  std::map<Handle<XVariable const>, bool, XTerm::cmpXTerm> Cache;
  auto flow = [&](Term Value, CT On) {
    return TheBound2::Dataflow::create(
        Value, On ? On->associatedTransition : TheBound2::TransitionHandle(), 0,
        false);
  };

  auto Rule = M->applyRrule(modusUpper, flow(plus(v, num(2)), Hand), Cache);
  EXPECT_TRUE(same(num(2), simp(Rule.first.value))) << text(Rule.first.value);
  EXPECT_TRUE(same(simp(times(n, max(num(1), num(0)))), Rule.second.value))
      << text(Rule.second.value);
  EXPECT_TRUE(Cache.at(v));

  // Not on a transition that leaves v alone, nor for the value on entry,
  // a product, or a value of two variables.
  for (auto const &Case :
       {std::make_pair(Term(v), Count), std::make_pair(Term(v), CT()),
        std::make_pair(times(num(2), v), Hand),
        std::make_pair(plus(v, k), Hand)}) {
    Cache.clear();
    auto None = M->applyRrule(modusUpper, flow(Case.first, Case.second), Cache);
    EXPECT_FALSE(None.first.value) << text(Case.first);
    EXPECT_FALSE(None.second.value) << text(Case.first);
  }
}

//===----------------------------------------------------------------------===//
// Statistics
//===----------------------------------------------------------------------===//

TEST_F(TheBound2BoundsTest, RecursionDepthsEndOnCycles) {
  std::map<unsigned, std::set<unsigned>> RFs{{0, {1}}, {1, {0}}, {3, {2}}};
  std::map<unsigned, TheBound2::TermSet> Updates{{2, {k}}};
  std::map<Handle<XTerm const>, std::set<unsigned>, XTerm::cmpXTerm> VarRFs{
      {k, {4}}};
  std::map<Handle<XTerm const>, TheBound2::TermSet, XTerm::cmpXTerm> VarDeps{
      {k, {j}}};
  TB2InvariantStatistics S(&RFs, &Updates, &VarRFs, &VarDeps);
  // The one asked first sees the other at depth 0 (its own -1 on the
  // cycle adds nothing).
  EXPECT_EQ(1, S.getRecursionDepth(0u));
  EXPECT_EQ(0, S.getRecursionDepth(1u));
  EXPECT_TRUE(S.getAllRecursiveUpdates(1u).empty());
  EXPECT_EQ(0, S.getRecursionDepth(4u));
  // RF 3 needs RF 2, whose update k needs j and RF 4.
  EXPECT_EQ(3, S.getRecursionDepth(3u));
  EXPECT_EQ((TheBound2::TermSet{j, k}), S.getAllRecursiveUpdates(3u));
}

TEST_F(TheBound2BoundsTest, UpdateChainsWithAndWithoutTheEntryLevel) {
  CT Outer = looped({{i, minus(i, num(1))}, {j, n}});
  CT Inner = looped({{j, minus(j, num(1))}});
  Handle<SCS::RankingFunction const> Nest =
      proof({{i, num(0), {Outer}}, {j, num(0), {Inner}}});
  getMirzelConfig()->enableBackwardSubstitution = false;
  M = make(Nest);
  M->rfDependencies = {{1, {0}}};
  EXPECT_EQ(1, M->getLengthOfMaximalUpdateChain(L));
  EXPECT_EQ(1, M->getLengthOfMaximalUpdateChain(nullptr));
  EXPECT_EQ((std::map<unsigned, unsigned>{{0, 0}, {1, 1}}),
            M->updateChainLengths);

  // With backward substitution the entry level is not counted: one
  // without dependencies has the length -1, and it wins the maximum.
  getMirzelConfig()->enableBackwardSubstitution = true;
  M = make(Nest);
  M->rfDependencies = {{1, {0}}};
  EXPECT_EQ(-1, M->getLengthOfMaximalUpdateChain(L));
}

TEST_F(TheBound2BoundsTest, StatisticsGoToTheCoveredLoops) {
  Record.setTopLevelLoop(Entry, 1);
  MirzelResult::LoopResult *Loop =
      Record.addSubLoop(Record.topLevelLoop, L, 2, 3);
  CT Down = looped({{i, minus(i, num(1))}});
  M = makeWithEntry(proof({{i, num(0), {Down}}}), {{i, m}});
  M->compute();
  M->depthBoundRFs.insert(0);
  M->nonConstantUpdates[0].insert(k);
  M->dataflowSCCVariableCounts[0] = 2;
  M->collectUpdateStatistics(0, 0, true, true, true);
  // Switched off: nothing is recorded.
  M->collectStatistics();
  EXPECT_FALSE(Loop->boundIsDepthOfDataStructure);
  EXPECT_EQ(-1, Loop->chainedBoundComputations);

  getMirzelConfig()->noStats = false;
  M->collectUpdateStatistics(0, 0, true, true, true);
  M->collectUpdateStatistics(0, -1, true, false, true);
  M->collectStatistics();
  EXPECT_TRUE(Loop->boundIsDepthOfDataStructure);
  // With backward substitution an update on the entry level comes from
  // another part of the function.
  EXPECT_TRUE(Loop->influencedByOtherSCC);
  EXPECT_FALSE(Loop->nonConstantUpdateInSCC);
  EXPECT_TRUE(Loop->incrementedWithinOwnSCC);
  EXPECT_FALSE(Loop->incrementedByOtherSCC);
  EXPECT_EQ(2u, Loop->dataflowSCCVariables);
  EXPECT_EQ(0u, Loop->dataflowSCCEdges);
  EXPECT_EQ(1, Loop->chainedBoundComputations);
  EXPECT_EQ(1u, Loop->invariantComputations);
  EXPECT_FALSE(Record.getLoopResult(Entry)->boundIsDepthOfDataStructure);
}

} // namespace
