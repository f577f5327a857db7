//===- Bound3TermsTest.cpp - Bound terms made from a ranking function -----===//

#include "Bound3Fixture.h"

using namespace mirzel;
using namespace mirzel::library;

namespace {

class Bound3TermsTest : public Bound3Test {
protected:
  Bound3TermsTest() {
    x = local("x", L);
    y = local("y", L);
  }
  static TheBound3::TermSet terms(std::initializer_list<Term> Ts) {
    return TheBound3::TermSet(Ts);
  }

  Handle<XVariable const> x, y;
};

// Level 1 bounds r1 by x, level 2 below it r2 by y. t1 comes from an inner
// loop whose x1 is identified with x; t3 is abstracted by both relations.
TEST_F(Bound3TermsTest, EachBoundedTransitionGetsItsLevelsComponent) {
  XControlLocation *Inner = loop("inner", L);
  Handle<XVariable const> x1 = local("x1", Inner);
  Term Zero = num(0);
  R R1;
  R1.down(x, Zero).change(y, SCS::gt);
  // Cross facts are keyed by the partner object.
  R1.r->addSizeChangeAssumption(
      x, Zero, SCS::ge,
      XAssumption::create(XCmpExpr::createGE(x, num(0)),
                          XAssumption::StepSign));
  Handle<StandardSizeChangeSystem> S = system({x, y});
  std::vector<Rel> Rs =
      selfLoops(S, {R1, R().down(y, num(0)).change(x, SCS::eq)});
  CT T1 = transition({}, {}, {}, {{x, x1}});
  CT T2 = transition({}), T3 = transition({});
  file(L, Rs[0], T1);
  file(L, Rs[1], T2);
  file(L, Rs[0], T3);
  Relations[Rs[1]].push_back(T3);

  auto B = bound(SCS::RankingFunction::create(S, Manager));
  EXPECT_EQ(TheResult::TheBound3Kind, B->subClass);
  EXPECT_FALSE(B->computationFailed);
  EXPECT_FALSE(B->rfFailed);

  Term BoundOfT1 = B->transitionBounds.at(T1);
  EXPECT_EQ(x1.get(), BoundOfT1.get());
  EXPECT_EQ(y.get(), B->transitionBounds.at(T2).get());
  // The level visited last wins.
  EXPECT_EQ(y.get(), B->transitionBounds.at(T3).get());

  EXPECT_EQ(terms({x1, x, y}), B->boundTerms);
  EXPECT_EQ((XControlLocationMap<TheBound3::TermSet>{{L, terms({x1, y})}}),
            B->locationBoundTerms);
  EXPECT_TRUE(B->unboundedLocations.empty());
  EXPECT_EQ("0", text(B->constantParts.at(x1)));

  // The level's assumption, over the variables of the transition.
  ASSERT_EQ(1u, B->boundTermAssumptions.at(x1).size());
  Handle<XAssumption const> A = *B->boundTermAssumptions.at(x1).begin();
  EXPECT_EQ(XAssumption::StepSign, A->getAssType());
  EXPECT_EQ("(>= x1 0)", text(A->getTerm()));
  EXPECT_EQ(0u, B->boundTermAssumptions.count(y));

  // Level 2 runs inside level 1: level 1's transitions come in to it.
  EXPECT_TRUE(B->incomingTransitions.at(BoundOfT1).empty());
  EXPECT_EQ((TheBound3::TransitionSet{T1, T3}),
            B->incomingTransitions.at(B->transitionBounds.at(T2)));
}

TEST_F(Bound3TermsTest, TransitionsOfAFailedLevelStayUnbounded) {
  XControlLocation *Other = loop("other");
  Handle<StandardSizeChangeSystem> S = system({x, y});
  // x bounds r1; nothing bounds r2, on which x stays and y grows.
  std::vector<Rel> Rs =
      selfLoops(S, {R().down(x, num(0)).change(y, SCS::eq),
                    R().change(x, SCS::eq).change(y, SCS::gt)});
  CT T1 = transition({}), T2 = transition({});
  file(L, Rs[0], T1);
  file(Other, Rs[1], T2);
  Locations[loop("quiet")];

  auto B = bound(SCS::RankingFunction::create(S, Manager));
  EXPECT_TRUE(B->computationFailed);
  EXPECT_EQ(XControlLocationSet{Other}, B->unboundedLocations);
  EXPECT_FALSE(B->transitionBounds.at(T2));
  EXPECT_EQ(x.get(), B->transitionBounds.at(T1).get());
  // A location without transitions is neither bounded nor unbounded.
  EXPECT_EQ(1u, B->locationBoundTerms.size());

  // A proof without relations: every location with transitions unbounded.
  auto Bare = bare();
  EXPECT_TRUE(Bare->boundTerms.empty());
  EXPECT_EQ((XControlLocationSet{L, Other}), Bare->unboundedLocations);
  EXPECT_FALSE(Bare->computationFailed);
}

// Location a leads into location b, which loops. a's part has no edge of
// its own: its transition into b runs once, under a term of its own whose
// potential is 1, which the totals count; b's level counts that transition
// as coming in.
TEST_F(Bound3TermsTest, AnEdgeFreePartAtTheTopRunsOnce) {
  XControlLocation *LA = loop("la");
  Handle<StandardSizeChangeSystem> S = system({x, y});
  SCS::ProgramLocation *A = S->createProgramLocation().first;
  SCS::ProgramLocation *PB = S->createProgramLocation().first;
  Rel AB = S->addTransition(A, PB, R().change(x, SCS::eq).change(y, SCS::eq));
  Rel BB = S->addTransition(PB, PB, R().down(y, num(0)).change(x, SCS::eq));
  CT TAB = transition({}), TBB = transition({});
  file(LA, AB, TAB);
  file(L, BB, TBB);

  auto B = bound(SCS::RankingFunction::create(S, Manager));
  Term Once = B->transitionBounds.at(TAB);
  ASSERT_TRUE(Once);
  EXPECT_EQ("1", text(B->PotentialBound(Once, nullptr)));
  EXPECT_EQ(y.get(), B->transitionBounds.at(TBB).get());
  EXPECT_EQ(TheBound3::TransitionSet{TAB}, B->incomingTransitions.at(y));
  EXPECT_EQ(terms({y, Once}), B->boundTerms);
  EXPECT_TRUE(B->unboundedLocations.empty());
  EXPECT_EQ("1", text(B->ReachabilityBound(LA)));
}

// Two edge-free parts a and c lead into b with equal relations, so both
// transitions are filed under one relation. Each runs once: the two runs
// add up at their location, where one term shared by both would count one.
TEST_F(Bound3TermsTest, EdgeFreePartsRunOnceEach) {
  XControlLocation *LA = loop("la");
  Handle<StandardSizeChangeSystem> S = system({x, y});
  SCS::ProgramLocation *A = S->createProgramLocation().first;
  SCS::ProgramLocation *C = S->createProgramLocation().first;
  SCS::ProgramLocation *PB = S->createProgramLocation().first;
  R Into = R().change(x, SCS::eq).change(y, SCS::eq);
  Rel AB = S->addTransition(A, PB, Into);
  Rel CB = S->addTransition(C, PB, Into);
  ASSERT_EQ(AB.get(), CB.get());
  Rel BB = S->addTransition(PB, PB, R().down(y, num(0)).change(x, SCS::eq));
  CT TA = transition({}), TC = transition({}), TBB = transition({});
  file(LA, AB, TA);
  file(LA, AB, TC);
  file(L, BB, TBB);

  auto B = bound(SCS::RankingFunction::create(S, Manager));
  Term OnceA = B->transitionBounds.at(TA), OnceC = B->transitionBounds.at(TC);
  ASSERT_TRUE(OnceA && OnceC);
  EXPECT_NE(0, OnceA->compare(OnceC.get()));
  EXPECT_EQ("2", text(simplify(B->ReachabilityBound(LA))));
  EXPECT_EQ(terms({y, OnceA, OnceC}), B->boundTerms);
}

// Location a loops; b, without an edge of its own, leads into a with a
// relation equal to a's, so both transitions are filed under that one
// relation. Whether a's level fails or bounds it, the edge-free part of b
// cannot tell its transition from a's: neither gets a bound term (1 would
// bound a's loop by one run), and the loop fails.
TEST_F(Bound3TermsTest, AnEdgeFreePartSharingALevelsRelation) {
  struct Case {
    char const *What;
    R Shared;
  } Cases[] = {{"a failed level", R().change(x, SCS::gt).change(y, SCS::eq)},
               {"a bounding level", R().down(x, num(0)).change(y, SCS::eq)}};
  for (Case const &C : Cases) {
    SCOPED_TRACE(C.What);
    Locations.clear();
    Relations.clear();
    Handle<StandardSizeChangeSystem> S = system({x, y});
    SCS::ProgramLocation *A = S->createProgramLocation().first;
    SCS::ProgramLocation *PB = S->createProgramLocation().first;
    Rel AA = S->addTransition(A, A, C.Shared);
    Rel BA = S->addTransition(PB, A, C.Shared);
    ASSERT_EQ(AA.get(), BA.get());
    CT TA = transition({}), TB = transition({});
    file(L, AA, TA);
    file(L, AA, TB);

    auto B = bound(SCS::RankingFunction::create(S, Manager));
    EXPECT_FALSE(B->transitionBounds.at(TA));
    EXPECT_FALSE(B->transitionBounds.at(TB));
    EXPECT_EQ(XControlLocationSet{L}, B->unboundedLocations);
    EXPECT_EQ(Failure::RFComputationFailed,
              failureOf([&] { B->ReachabilityBound(L); }));
  }
}

// A proof over one location per transition and no edge at all: no
// transition can follow another, so one of them runs at most once, and the
// total counts that run. A proof without locations says nothing of the
// transitions.
TEST_F(Bound3TermsTest, AProofWithoutEdgesRunsOneTransitionOnce) {
  Rel Grows = selfLoops(system({x}), {R().change(x, SCS::gt)})[0];
  CT T1 = transition({{x, plus(x, num(1))}}), T2 = transition({});
  file(L, Grows, T1);
  file(L, Grows, T2);
  Handle<StandardSizeChangeSystem> S = system({x});
  S->createProgramLocation();
  S->createProgramLocation();

  auto B = bound(SCS::RankingFunction::create(S, Manager));
  EXPECT_EQ("1", text(B->transitionBounds.at(T1)));
  EXPECT_EQ("1", text(B->transitionBounds.at(T2)));
  EXPECT_TRUE(B->unboundedLocations.empty());
  EXPECT_EQ("1", text(B->ReachabilityBound(L)));
  EXPECT_EQ("1", text(B->OverAllBound()));
  EXPECT_EQ(XControlLocationSet{L}, bare()->unboundedLocations);
}

// a and b form one cycle. The norm bounds the edge from a to b; the edge
// back runs about once per run of that edge. Sharing the edge's bound term
// would count both edges as one, so the edge back stays without one, unless
// the norm is the entry counter's: then it runs once per entry, under a
// term of its own, and the total counts the entry and that run.
TEST_F(Bound3TermsTest, AnEdgeFreePartBelowALevel) {
  struct Case {
    char const *What;
    Handle<XVariable const> Norm;
    bool RunsOnce;
  } Cases[] = {{"a loop's level", x, false}, {"the entry level", art, true}};
  for (Case const &C : Cases) {
    SCOPED_TRACE(C.What);
    Locations.clear();
    Relations.clear();
    XControlLocation *LA = loop("la");
    Handle<StandardSizeChangeSystem> S = system({C.Norm, y});
    SCS::ProgramLocation *A = S->createProgramLocation().first;
    SCS::ProgramLocation *PB = S->createProgramLocation().first;
    Rel AB =
        S->addTransition(A, PB, R().down(C.Norm, num(0)).change(y, SCS::eq));
    Rel BA =
        S->addTransition(PB, A, R().change(C.Norm, SCS::eq).down(y, num(0)));
    CT TAB = transition({}), TBA = transition({});
    file(LA, AB, TAB);
    file(L, BA, TBA);

    auto B = bound(SCS::RankingFunction::create(S, Manager));
    ASSERT_TRUE(B->transitionBounds.at(TAB));
    EXPECT_EQ(C.Norm.get(), B->transitionBounds.at(TAB).get());
    Term Back = B->transitionBounds.at(TBA);
    EXPECT_EQ(C.RunsOnce, static_cast<bool>(Back));
    EXPECT_EQ(!C.RunsOnce, B->unboundedLocations.count(L) == 1);
    if (!C.RunsOnce) {
      EXPECT_EQ(terms({C.Norm}), B->boundTerms);
      EXPECT_EQ(Failure::RFComputationFailed,
                failureOf([&] { B->OverAllBound(); }));
      continue;
    }
    EXPECT_NE(C.Norm.get(), Back.get());
    EXPECT_EQ(terms({C.Norm, Back}), B->boundTerms);
    EXPECT_EQ("1", text(B->PotentialBound(Back, nullptr)));
    EXPECT_EQ("2", text(simplify(B->OverAllBound())));
  }
}

} // namespace
