//===- UpdateChainTest.cpp - Chain terms, waiting updates, update terms ---===//

#include "UpdateChainFixture.h"

#include "common/MirzelStat.h"
#include "common/TimeOutException.h"

#include <vector>

using namespace mirzel;
using namespace mirzel::library;

namespace {

typedef Handle<XVariable const> Var;
typedef TheBound::Update Update;

class UpdateChainMethodTest : public UpdateChainTest {
protected:
  Term lt(Term A, Term B) { return XCmpExpr::createLT(A, B); }
  Term gt(Term A, Term B) { return XCmpExpr::createGT(A, B); }
  Term inc(Var const &V, long By = 1) { return plus(V, num(By)); }
  Term dec(Var const &V) { return minus(V, num(1)); }
  /// The loop entry of L in the result record.
  MirzelResult::LoopResult *registerLoop(XControlLocation const *L) {
    if (!Record.topLevelLoop)
      Record.setTopLevelLoop(Entry, 1);
    return Record.addSubLoop(Record.topLevelLoop, L, 2, 3);
  }
  static bool holdsPlaceHolder(std::string const &Text) {
    return Text.find('?') != std::string::npos;
  }

  XControlLocation *LA = loop("la"), *LB = loop("lb"), *LC = loop("lc"),
                   *LD = loop("ld");
  Var i = local("i", Header), j = local("j", Header), k = local("k", Header),
      q = local("q", Header), z = local("z", Header);
  Term outerNorm = minus(n, i);
};

//===----------------------------------------------------------------------===//
// Chain terms and bounds
//===----------------------------------------------------------------------===//

// i counts up to n; j is reset to 0 by every outer step and counts up to i.
TEST_F(UpdateChainMethodTest, NestedLoopIsBoundedByTheSumOfItsChainTerms) {
  Term InnerNorm = minus(i, j);
  CT Outer = step({{i, inc(i)}, {j, num(0)}}, {lt(i, n)});
  CT Inner = step({{j, inc(j)}}, {lt(j, i)});
  Handle<StandardSizeChangeSystem> S = system({outerNorm, InnerNorm});
  std::vector<Rel> Rs =
      selfLoops(S, {R().down(outerNorm, num(0)),
                    R().down(InnerNorm, num(0)).change(outerNorm, SCS::eq)});
  file(Header, Rs[0], Outer);
  file(Header, Rs[1], Inner);

  auto Bound = bound(SCS::RankingFunction::create(S, Manager),
                     {{i, num(0)}, {j, num(0)}});
  ASSERT_EQ(2u, Bound->rankingFunctions.size());
  // The reset of j makes i - j at most n - 1 + 1 under the guard i < n.
  Update const &U = Bound->updates[1][0];
  ASSERT_TRUE(U.isValid());
  EXPECT_EQ("n", show(U.term));
  EXPECT_TRUE(Record.substitutedSymbolicVariables);
  EXPECT_EQ("n", show(Bound->getChainTerm2(0)));
  // Chain terms enter products and sums only where they are at least 0: a
  // loop that does not run takes nothing away from the others.
  EXPECT_EQ("max(n, 0) × max(n, 0)", show(Bound->getChainTerm2(1)));
  EXPECT_EQ("max(n, 0) + max(0, max(n, 0) × max(n, 0))",
            Bound->toString(Header, 0));
  EXPECT_EQ("max(n, 0) + max(0, max(n, 0) × max(n, 0))",
            Bound->toString(nullptr, 0));
  EXPECT_EQ(0u, Bound->getLengthOfUpdateChain(0));
  EXPECT_EQ(1u, Bound->getLengthOfUpdateChain(1));
  EXPECT_EQ(0, Bound->maxConstantIncrementRF);
  EXPECT_FALSE(Bound->computationFailed);
  EXPECT_EQ(TheResult::TheBoundKind, Bound->subClass);
  // Bounds are cached: asked again, the same term.
  EXPECT_EQ(Bound->getBound(Header).get(), Bound->getBound(Header).get());
}

// Four loops after each other, each counting its own variable down; no loop
// changes another's, so the rows stay empty and are filled by hand.
class ChainTermTableTest : public UpdateChainMethodTest {
protected:
  ChainTermTableTest() {
    std::vector<Loop> Loops;
    XControlLocation *Ls[] = {LA, LB, LC, LD};
    for (int K = 0; K < 4; ++K) {
      X.push_back(local("x" + std::to_string(K), Header));
      Start.push_back(local("N" + std::to_string(K), Entry));
      Loops.push_back({Ls[K],
                       R().down(X[K], num(0)),
                       {step({{X[K], dec(X[K])}}, {gt(X[K], num(0))})}});
    }
    Proof = sequence(Loops, {X[0], X[1], X[2], X[3]});
  }
  Bindings initial() const {
    Bindings B;
    for (int K = 0; K < 4; ++K)
      B.push_back({X[K], Start[K]});
    return B;
  }
  Term init(int K) { return minus(Start[K], num(0)); }

  std::vector<Var> X, Start;
  Handle<SCS::RankingFunction const> Proof;
};

TEST_F(ChainTermTableTest,
       ChainTermIsInitialValuePlusEarlierChainsTimesUpdates) {
  auto Bound = bound(Proof, initial());
  ASSERT_EQ(4u, Bound->rankingFunctions.size());
  for (auto const &Row : Bound->updates)
    for (Update const &U : Row)
      EXPECT_FALSE(U.set);

  Bound->updates[1][0] = Update{num(2), 0, true};
  Bound->updates[2][0] = Update{m, 0, true};
  Bound->updates[2][1] = Update{num(3), 0, true};
  auto atLeastZero = [](Term T) {
    return Term(XACIExpr::createMax(T->getType(), T, XIntConstant::create(0)));
  };
  // In a sum with updates an initial value counts only from 0 up: a reset
  // sets the component whatever it was.
  Term Chain0 = init(0);
  Term Chain1 = plus(atLeastZero(init(1)), times(atLeastZero(Chain0), num(2)));
  Term Chain2 =
      sumOf({atLeastZero(init(2)), times(atLeastZero(Chain0), atLeastZero(m)),
             times(atLeastZero(Chain1), num(3))});
  struct Case {
    int row;
    Term expected;
  } Cases[] = {{0, Chain0}, {1, Chain1}, {2, Chain2}, {3, init(3)}};
  for (Case const &C : Cases)
    EXPECT_EQ(show(C.expected), show(Bound->getChainTerm2(C.row))) << C.row;
  EXPECT_EQ("2 × max(N0, 0) + max(N1, 0)", show(Chain1));

  // A location's bound is the sum of the chain terms covering it.
  EXPECT_EQ(show(Chain2), Bound->toString(LC, 0));
  EXPECT_EQ(show(sumOf({atLeastZero(Chain0), atLeastZero(Chain1),
                        atLeastZero(Chain2), atLeastZero(init(3))})),
            Bound->toString(nullptr, 0));

  EXPECT_EQ(1u, Bound->getLengthOfUpdateChain(1));
  EXPECT_EQ(2u, Bound->getLengthOfUpdateChain(2));
  // Failed entries do not count, and using one fails with its code.
  Bound->updates[3][2] = Update{num(-1), 4, true};
  EXPECT_EQ(0u, Bound->getLengthOfUpdateChain(3));
  EXPECT_EQ(Failure::UpdateNotOverLoopVariables,
            failure([&] { Bound->getChainTerm2(3); }));
  EXPECT_EQ(Failure::UpdateNotOverLoopVariables,
            failure([&] { Bound->toString(LD, 0); }));
}

// The fifth argument decides which variables are symbolic, the seventh
// whether a chain term starts from its initial value.
TEST_F(ChainTermTableTest, EachStepAsksItsOwnChecker) {
  VariableSetChecker Fifth({n.get(), m.get()}), Seventh;
  for (Var const &V : Start) {
    Fifth.accept(V);
    Seventh.accept(V);
  }
  auto Bound = bound(Proof, initial(), &Fifth, &Seventh);
  Bound->updates[1][0] = Update{num(2), 0, true};

  Fifth.questions = Seventh.questions = 0;
  // x1 is no initial value, and no step sets it anew: the updates alone
  // would leave out the value it starts from, so its chain term fails (the
  // fifth finds x1 symbolic, the seventh refuses it)...
  EXPECT_EQ(Failure::UnboundLocalVariable,
            failure([&] { Bound->getChainTerm2(1); }));
  EXPECT_LT(0, Fifth.questions);
  EXPECT_EQ(2, Seventh.questions);
  // ...and without updates from the value on entry anyway.
  EXPECT_EQ("N3", show(Bound->getChainTerm2(3)));
  Seventh.accept(X[1]);
  EXPECT_EQ("2 × max(N0, 0) + max(N1, 0)", show(Bound->getChainTerm2(1)));

  Fifth.questions = Seventh.questions = 0;
  CT Guarded = step({{X[1], dec(X[1])}}, {lt(X[1], n)});
  EXPECT_TRUE(same(minus(n, num(1)),
                   Bound->substituteSymbolicVariables(X[1], Guarded)));
  EXPECT_LT(0, Fifth.questions);
  EXPECT_EQ(0, Seventh.questions);
  // n no longer counts as fixed on entry: no bound.
  Fifth.accepted.erase(n.get());
  EXPECT_FALSE(Bound->substituteSymbolicVariables(X[1], Guarded));
}

TEST_F(UpdateChainMethodTest, OneRankingFunctionHasItsInitialValueAsBound) {
  CT Down = step({{j, dec(j)}}, {gt(j, num(0))});
  Handle<StandardSizeChangeSystem> S = system({j});
  std::vector<Rel> Rs = selfLoops(S, {R().down(j, num(0))});
  file(LA, Rs[0], Down);
  Locations[LB]; // a location without transitions of its own
  VariableSetChecker EntryValuesOnly({m.get()});
  auto Bound = bound(SCS::RankingFunction::create(S, Manager), {{j, m}},
                     &Strict, &EntryValuesOnly);
  EXPECT_TRUE(Bound->updates[0].size() == 1 && !Bound->updates[0][0].set);
  // The initial value counts even when the checker refuses the component.
  EXPECT_EQ("m", Bound->toString(LA, 0));
  EXPECT_EQ("m", Bound->toString(nullptr, 0));
  // No ranking function covers lb.
  EXPECT_FALSE(Bound->getBound(LB));
  EXPECT_EQ("1", Bound->toString(LB, 0));
  Bound->rfFailed = true;
  EXPECT_EQ(Failure::RFComputationFailed,
            failure([&] { Bound->toString(LB, 0); }));
}

TEST_F(UpdateChainMethodTest, ProofWithoutLevelsFailsOnlyWhenAPartFailed) {
  Locations[LA];
  Handle<SCS::RnkFnctForEdgeFreeSys> Proof =
      SCS::RnkFnctForEdgeFreeSys::create(system({j}));
  EXPECT_EQ("1", bound(Proof, {})->toString(nullptr, 0));
  Proof->failed = true;
  auto Failed = bound(Proof, {});
  EXPECT_TRUE(Failed->computationFailed);
  EXPECT_EQ(Failure::RFComputationFailed,
            failure([&] { Failed->toString(nullptr, 0); }));
  EXPECT_EQ(Failure::RFComputationFailed,
            failure([&] { Failed->toString(LA, 0); }));
}

// A level that has a norm but no bound for it has no component: no bound
// of 1 may come out of it.
TEST_F(UpdateChainMethodTest, LevelWithoutComponentFailsInsteadOfBoundOne) {
  Handle<StandardSizeChangeSystem> S = system({j});
  std::vector<Rel> Rs = selfLoops(S, {R().change(j, SCS::eq).up(j, n)});
  file(LA, Rs[0], step({{j, j}}));
  auto Bound = bound(SCS::RankingFunction::create(S, Manager), {});
  ASSERT_EQ(1u, Bound->rankingFunctions.size());
  ASSERT_FALSE(Bound->rankingFunctions[0]->getComponent(Types));
  EXPECT_EQ(Failure::RFComputationFailed,
            failure([&] { Bound->toString(LA, 0); }));
  EXPECT_EQ(Failure::RFComputationFailed,
            failure([&] { Bound->toString(nullptr, 0); }));
}

// Loop A counts j down, then a step on no cycle (filed under lc) runs once
// before loop B counts z down. It adds its one run to the bounds of lc and of
// the whole nest, but no chain term counts its changes: a loop whose
// counter it can raise fails.
TEST_F(UpdateChainMethodTest, StepOnNoCycleRunsOnceAndFailsWhatItCanRaise) {
  struct Case {
    Bindings between;
    char const *boundA, *boundB, *whole;
  };
  Case const Cases[] = {
      {{{z, plus(z, num(5))}}, "n", nullptr, nullptr},
      {{{j, plus(j, num(5))}}, nullptr, "m", nullptr},
      {{{z, dec(z)}, {j, num(0)}}, "n", "m", "1 + max(n, 0) + max(m, 0)"},
  };
  for (Case const &C : Cases) {
    Relations.clear();
    Locations.clear();
    Handle<StandardSizeChangeSystem> S = system({j, z});
    SCS::ProgramLocation *A = S->createProgramLocation().first;
    SCS::ProgramLocation *B = S->createProgramLocation().first;
    file(LA, S->addTransition(A, A, R().down(j, num(0))),
         step({{j, dec(j)}}, {gt(j, num(0))}));
    file(LB, S->addTransition(B, B, R().down(z, num(0))),
         step({{z, dec(z)}}, {gt(z, num(0))}));
    file(LC, S->addTransition(A, B, R()), step(C.between));
    auto Bound =
        bound(SCS::RankingFunction::create(S, Manager), {{j, n}, {z, m}});
    ASSERT_EQ(2u, Bound->rankingFunctions.size());
    typedef std::pair<XControlLocation const *, char const *> Expected;
    for (auto [L, Text] : {Expected(LA, C.boundA), Expected(LB, C.boundB),
                           Expected(nullptr, C.whole)}) {
      if (Text)
        EXPECT_EQ(Text, Bound->toString(L, 0));
      else // C++17 lambdas cannot capture a structured binding itself.
        EXPECT_EQ(Failure::UpdateNotClassifiable,
                  failure([&, L = L] { Bound->toString(L, 0); }));
    }
    EXPECT_EQ("1", Bound->toString(LC, 0));
  }
}

// i counts up to n in an outer round through la and lb; the step from lb
// back to la lies on that round but bounds nothing itself, so it runs once
// per round, which no chain term counts: la and the whole nest fail.
TEST_F(UpdateChainMethodTest, StepBelowALevelWithoutOwnLevelFails) {
  Handle<StandardSizeChangeSystem> S = system({outerNorm});
  SCS::ProgramLocation *A = S->createProgramLocation().first;
  SCS::ProgramLocation *B = S->createProgramLocation().first;
  file(LB, S->addTransition(A, B, R().down(outerNorm, num(0))),
       step({{i, inc(i)}}, {lt(i, n)}));
  file(LA, S->addTransition(B, A, R().change(outerNorm, SCS::eq)),
       step({{k, inc(k)}}));
  auto Bound = bound(SCS::RankingFunction::create(S, Manager), {{i, num(0)}});
  ASSERT_EQ(1u, Bound->rankingFunctions.size());
  EXPECT_EQ("n", Bound->toString(LB, 0));
  EXPECT_EQ(Failure::RFComputationFailed,
            failure([&] { Bound->toString(LA, 0); }));
  EXPECT_EQ(Failure::RFComputationFailed,
            failure([&] { Bound->toString(nullptr, 0); }));
}

TEST_F(UpdateChainMethodTest, AssumptionsFollowTheBoundAndMarkTheRecord) {
  MirzelResult::LoopResult *Loop = registerLoop(LA);
  Handle<StandardSizeChangeSystem> S = system({j});
  std::vector<Rel> Rs = selfLoops(S, {R().down(j, num(0))});
  file(LA, Rs[0], step({{j, dec(j)}}, {gt(j, num(0))}));
  Handle<SCS::RankingFunction> Proof = SCS::RankingFunction::create(S, Manager);
  auto &Level = static_cast<SCS::RnkFnctForSCCSys &>(*Proof);
  Level.assumptions.insert(
      XAssumption::create(gt(m, num(0)), XAssumption::PositiveScaledVariable));
  Level.assumptions.insert(
      XAssumption::create(gt(n, num(0)), XAssumption::MemoryBound));

  auto Bound = bound(Proof, {{j, m}});
  // Heap assumptions are not shown, but they are recorded.
  EXPECT_EQ("m assuming { (> m 0) }\n", Bound->toString(LA, 0));
  EXPECT_TRUE(Loop->assumptionType0 && Loop->assumptionType3);
  EXPECT_TRUE(Record.assumptionType0 && Record.assumptionType3);
  EXPECT_FALSE(Loop->assumptionType1 || Record.assumptionType4);

  getMirzelConfig()->printHeapAssumptions = true;
  auto Shown = bound(Proof, {{j, m}});
  std::string Text = Shown->toString(nullptr, 0);
  EXPECT_NE(std::string::npos, Text.find("(> n 0)")) << Text;
  EXPECT_EQ("}\n", Text.substr(Text.size() - 2));
}

TEST_F(UpdateChainMethodTest, BoundNotDefinedAtTheHeaderIsRecorded) {
  MirzelResult::LoopResult *Loop = registerLoop(LA);
  Handle<StandardSizeChangeSystem> S = system({j});
  std::vector<Rel> Rs = selfLoops(S, {R().down(j, num(0))});
  file(LA, Rs[0], step({{j, dec(j)}}, {gt(j, num(0))}));
  getMirzelConfig()->enableBackwardSubstitution = true;
  // j has no value on entry and is defined in a loop, not at the entry.
  EXPECT_EQ(
      "j",
      bound(SCS::RankingFunction::create(S, Manager), {})->toString(LA, 0));
  EXPECT_TRUE(Loop->boundNotDefinedAtHeader);
}

// A chain term counts single steps of its level: the proof may have read a
// step in the light of the next one, and then one step need not take the
// component down, or a step of a level below may raise it.
TEST_F(UpdateChainMethodTest, EveryStepOfALevelMustTakeItDownFromAbove0) {
  Var f = local("f", Header), g = local("g", LB);
  struct Case {
    char const *what;
    Term norm;
    CT step;
    char const *bound; // nullptr: PotentialBoundLoops
  } const Cases[] = {
      {"one by one", j, step({{j, dec(j)}}, {gt(j, num(0))}), "m"},
      // Two steps together take q down by 2, one may raise it.
      {"two steps at once", q,
       step({{q, minus(plus(q, z), num(1))}, {z, times(num(-1), z)}},
            {gt(q, num(0))}),
       nullptr},
      // g takes over from f, which is above 0 only on the next visit.
      {"next visit", g, step({{f, g}, {g, num(0)}}, {gt(f, num(0))}), nullptr},
  };
  for (Case const &C : Cases) {
    Relations.clear();
    Locations.clear();
    Handle<StandardSizeChangeSystem> S = system({C.norm});
    file(LA, selfLoops(S, {R().down(C.norm, num(0))})[0], C.step);
    auto Bound = bound(SCS::RankingFunction::create(S, Manager),
                       {{j, m}, {q, m}, {f, m}});
    ASSERT_EQ(1u, Bound->rankingFunctions.size()) << C.what;
    if (C.bound)
      EXPECT_EQ(C.bound, Bound->toString(LA, 0)) << C.what;
    else
      EXPECT_EQ(Failure::PotentialBoundLoops,
                failure([&] { Bound->toString(LA, 0); }))
          << C.what;
  }

  // Loop B's step raises j, which the relation says it keeps.
  Relations.clear();
  Locations.clear();
  Handle<StandardSizeChangeSystem> S = system({j, z});
  std::vector<Rel> Rs = selfLoops(S, {R().down(j, num(0)).change(z, SCS::eq),
                                      R().down(z, num(0)).change(j, SCS::eq)});
  file(LA, Rs[0], step({{j, dec(j)}}, {gt(j, num(0))}));
  file(LB, Rs[1], step({{z, dec(z)}, {j, inc(j)}}, {gt(z, num(0))}));
  auto Bound =
      bound(SCS::RankingFunction::create(S, Manager), {{j, n}, {z, m}});
  ASSERT_EQ(2u, Bound->rankingFunctions.size());
  EXPECT_EQ(Failure::PotentialBoundLoops,
            failure([&] { Bound->toString(nullptr, 0); }));
}

// x counts down in the outer loop; the inner loop walks y from 0 up to x,
// and x shrinks only after it. The outer step sets y for the next inner run,
// when x is already one less; the first run, from the entry, walks the
// whole x, and the outer step pays for it.
TEST_F(UpdateChainMethodTest, FirstRunOfAnInnerLoopCountsFromTheEntry) {
  Var x = local("x", Header), y = local("y", LB);
  Term InnerNorm = minus(x, y);
  Handle<StandardSizeChangeSystem> S = system({x, InnerNorm});
  std::vector<Rel> Rs = selfLoops(
      S, {R().down(x, num(0)), R().down(InnerNorm, num(0)).change(x, SCS::eq)});
  file(LA, Rs[0], step({{x, dec(x)}, {y, num(0)}}, {gt(x, num(0))}));
  file(LB, Rs[1], step({{y, inc(y)}}, {lt(y, x)}));
  auto Bound = bound(SCS::RankingFunction::create(S, Manager), {{x, n}});
  ASSERT_EQ(2u, Bound->rankingFunctions.size());
  ASSERT_TRUE(Bound->updates[1][0].isValid());
  EXPECT_EQ("max(n, 0, (n + -1))", show(Bound->updates[1][0].term));
  EXPECT_EQ("max(n, 0) × max(n, 0, (n + -1))", Bound->toString(LB, 0));
}

// A bound names values on entry to the nest only: y, defined in loop B,
// has none.
TEST_F(UpdateChainMethodTest, BoundOverALoopsOwnVariableFails) {
  Var y = local("y", LB), w = local("w", LC);
  // Without updates the chain term is y's initial value, which is y.
  Handle<StandardSizeChangeSystem> S = system({y});
  file(LB, selfLoops(S, {R().down(y, num(0))})[0],
       step({{y, dec(y)}}, {gt(y, num(0))}));
  auto Alone = bound(SCS::RankingFunction::create(S, Manager), {});
  EXPECT_EQ(Failure::UnboundLocalVariable,
            failure([&] { Alone->toString(LB, 0); }));

  // Loop A resets j to w, a copy that no step sets: fixed throughout the
  // nest, yet not a value on entry.
  Relations.clear();
  Locations.clear();
  auto Bound = bound(
      sequence(
          {{LA,
            R().down(outerNorm, num(0)),
            {step({{i, inc(i)}, {j, w}}, {lt(i, n)})}},
           {LB, R().down(j, num(0)), {step({{j, dec(j)}}, {gt(j, num(0))})}}},
          {outerNorm, j}),
      {{i, num(0)}, {j, num(0)}});
  ASSERT_TRUE(Bound->updates[1][0].isValid());
  EXPECT_EQ("w", show(Bound->updates[1][0].term));
  EXPECT_EQ("n", Bound->toString(LA, 0));
  EXPECT_EQ(Failure::UnboundLocalVariable,
            failure([&] { Bound->toString(LB, 0); }));
  EXPECT_EQ(Failure::UnboundLocalVariable,
            failure([&] { Bound->toString(nullptr, 0); }));
}

//===----------------------------------------------------------------------===//
// Update terms
//===----------------------------------------------------------------------===//

// Loop A (ranking function 0) changes j, the counter of loop B (1).
TEST_F(UpdateChainMethodTest, FixedResetsAndIncrementsGiveTheirAmounts) {
  struct Case {
    char const *what;
    std::vector<Bindings> updatesOfA;
    char const *entry;
    int maxConstantIncrement;
  };
  Case Cases[] = {
      {"reset to a value fixed on entry", {{{i, inc(i)}, {j, m}}}, "m", 0},
      {"increment by 2", {{{i, inc(i)}, {j, inc(j, 2)}}}, "2", 1},
      {"one reset on two paths",
       {{{i, inc(i)}, {j, m}}, {{i, inc(i, 2)}, {j, m}}},
       "m",
       0},
      {"two resets",
       {{{i, inc(i)}, {j, m}}, {{i, inc(i, 2)}, {j, n}}},
       "max(n, m)",
       0},
      {"no change", {{{i, inc(i)}}}, "", 0},
  };
  for (Case const &C : Cases) {
    Relations.clear();
    Locations.clear();
    getMirzelStat()->amortizedComplexityLoops.clear();
    std::vector<CT> StepsOfA;
    for (Bindings const &U : C.updatesOfA)
      StepsOfA.push_back(step(U, {lt(i, n)}));
    auto Bound = bound(
        sequence(
            {{LA, R().down(outerNorm, num(0)), StepsOfA},
             {LB, R().down(j, num(0)), {step({{j, dec(j)}}, {gt(j, num(0))})}}},
            {outerNorm, j}),
        {{i, num(0)}, {j, num(0)}});
    Update const &U = Bound->updates[1][0];
    if (*C.entry) {
      ASSERT_TRUE(U.isValid()) << C.what;
      EXPECT_EQ(C.entry, show(U.term)) << C.what;
    } else {
      EXPECT_FALSE(U.set) << C.what;
    }
    EXPECT_EQ(C.maxConstantIncrement, Bound->maxConstantIncrementRF) << C.what;
    EXPECT_EQ(C.maxConstantIncrement > 0,
              getMirzelStat()->amortizedComplexityLoops.count("prog.bc -F f") ==
                  1)
        << C.what;
  }
}

// Loop A resets j to k; k is counted up by loop C, whose counter q loop A
// resets. Loop B's chain term waits for loop C's.
class WaitingUpdateTest : public UpdateChainMethodTest {
protected:
  Handle<SCS::RankingFunction const> nest(Term ResetOfQ,
                                          std::vector<Loop> Extra = {}) {
    std::vector<Loop> Loops = {
        {LA,
         R().down(outerNorm, num(0)),
         {step({{i, inc(i)}, {j, k}, {q, ResetOfQ}}, {lt(i, n)})}},
        {LB, R().down(j, num(0)), {step({{j, dec(j)}}, {gt(j, num(0))})}}};
    Loops.insert(Loops.end(), Extra.begin(), Extra.end());
    Loops.push_back({LD,
                     R().down(q, num(0)),
                     {step({{k, inc(k)}, {q, dec(q)}}, {gt(q, num(0))})}});
    return sequence(Loops, {outerNorm, j, q});
  }
  Bindings initial() {
    return {{i, num(0)}, {j, num(0)}, {k, num(0)}, {q, num(0)}};
  }
};

TEST_F(WaitingUpdateTest, PlaceHolderIsResolvedOnceItsChainTermIsKnown) {
  std::string Trace = captured([&] {
    getMirzelConfig()->debugLevel = 2;
    auto Bound = bound(nest(n), initial());
    getMirzelConfig()->debugLevel = 0;
    ASSERT_EQ(3u, Bound->rankingFunctions.size());
    // Loop C's chain term stands where the placeholder stood, inside the
    // maximum with 0 that keeps a loop that does not run from counting
    // below 0.
    EXPECT_EQ("max(0, max(n, 0) × max(n, 0))", show(Bound->updates[1][0].term));
    EXPECT_EQ("max(n, 0) × max(n, 0)", Bound->toString(LD, 0));
    EXPECT_EQ("max(n, 0) × max(0, max(n, 0) × max(n, 0))",
              Bound->toString(LB, 0));
    EXPECT_EQ(1u, Bound->dependencies.placeHolders.count(2));
    EXPECT_EQ("?2", Bound->dependencies.placeHolders[2]->getVarName());
    for (auto const &Waiting : Bound->dependencies.waiting)
      EXPECT_TRUE(Waiting.second.empty()) << Waiting.first;
    EXPECT_TRUE(Record.recursiveBoundComputation);
    EXPECT_TRUE(Record.substitutedInitialValues);
  });
  // Row 1 held the placeholder until row 2 was done.
  EXPECT_NE(std::string::npos, Trace.find("update: (max ?2 0 )\n")) << Trace;
}

TEST_F(WaitingUpdateTest, WaitingEntryFailsAsUnclassifiableWhenItsRowFails) {
  // Loop A doubles q: nothing classifies that, and with a checker that
  // finds the doubled value over no loop variable row 2 fails as not over loop
  // variables.
  VariableSetChecker OverNothing;
  auto Bound = std::unique_ptr<TheBound>(new TheBound(
      nest(times(num(2), q)), Relations, *Env, &OverNothing, &Strict,
      substitution(initial()), &Plain, Tree.get(), &Locations));
  EXPECT_EQ(Failure::UpdateNotOverLoopVariables,
            Bound->updates[2][0].errorCode);
  EXPECT_EQ(Failure::UpdateNotClassifiable, Bound->updates[1][0].errorCode);
  EXPECT_TRUE(Bound->computationFailed);
  EXPECT_EQ(Failure::UpdateNotOverLoopVariables,
            failure([&] { Bound->toString(LD, 0); }));
  EXPECT_EQ(Failure::UpdateNotClassifiable,
            failure([&] { Bound->toString(LB, 0); }));
  EXPECT_EQ("n", Bound->toString(LA, 0));
}

// A loop that nothing bounds (loop C) sits between loop B and the loop D
// whose chain term loop B waits for.
TEST_F(WaitingUpdateTest, RowsFromAFailedRankingFunctionOnFail) {
  Var w = local("w", Header);
  auto Bound = bound(nest(n, {{LC, R(), {step({{w, inc(w)}})}}}), initial());
  ASSERT_EQ(4u, Bound->rankingFunctions.size());
  ASSERT_TRUE(Bound->rankingFunctions[2]->failed);
  EXPECT_TRUE(Bound->computationFailed);
  // Neither the placeholder of loop D nor loop D's initial value alone is
  // a bound.
  EXPECT_EQ(Failure::UpdateNotClassifiable,
            failure([&] { Bound->toString(LB, 0); }));
  EXPECT_EQ(Failure::RFComputationFailed,
            failure([&] { Bound->toString(LC, 0); }));
  EXPECT_EQ(Failure::RFComputationFailed,
            failure([&] { Bound->toString(LD, 0); }));
  EXPECT_EQ(Failure::RFComputationFailed,
            failure([&] { Bound->toString(nullptr, 0); }));
  EXPECT_EQ("n", Bound->toString(LA, 0));
  for (auto const &Waiting : Bound->dependencies.waiting)
    EXPECT_TRUE(Waiting.second.empty()) << Waiting.first;
}

// The first loop has no ranking function; it resets the counter of the
// second, which no chain term counts: the second's row fails before it is
// filled. The third loop is on its own.
TEST_F(UpdateChainMethodTest, FailedFirstRankingFunctionCountsForNothing) {
  auto Bound = bound(
      sequence(
          {{LC, R(), {step({{j, m}})}},
           {LB, R().down(j, num(0)), {step({{j, dec(j)}}, {gt(j, num(0))})}},
           {LD, R().down(z, num(0)), {step({{z, dec(z)}}, {gt(z, num(0))})}}},
          {j, z}),
      {{j, num(0)}, {z, m}});
  ASSERT_EQ(3u, Bound->rankingFunctions.size());
  ASSERT_TRUE(Bound->rankingFunctions[0]->failed);
  EXPECT_FALSE(Bound->updates[1][0].isValid());
  EXPECT_EQ(Failure::RFComputationFailed,
            failure([&] { Bound->toString(LC, 0); }));
  EXPECT_EQ(Failure::UpdateNotClassifiable,
            failure([&] { Bound->toString(LB, 0); }));
  EXPECT_EQ("m", Bound->toString(LD, 0));
}

TEST_F(UpdateChainMethodTest, UnclassifiableUpdateFailsItsEntry) {
  for (bool OverLoopVariables : {true, false}) {
    Relations.clear();
    Locations.clear();
    VariableSetChecker Checker;
    TermChecker *Over =
        OverLoopVariables ? static_cast<TermChecker *>(&OverTSVars) : &Checker;
    auto Proof = sequence(
        {{LA,
          R().down(outerNorm, num(0)),
          {step({{i, inc(i)}, {j, times(num(2), j)}}, {lt(i, n)})}},
         {LB, R().down(j, num(0)), {step({{j, dec(j)}}, {gt(j, num(0))})}}},
        {outerNorm, j});
    getMirzelConfig()->debugLevel = 1;
    std::unique_ptr<TheBound> Bound;
    std::string Trace = captured([&] {
      Bound.reset(new TheBound(Proof, Relations, *Env, Over, &Strict,
                               substitution({{i, num(0)}, {j, num(0)}}), &Plain,
                               Tree.get(), &Locations));
    });
    getMirzelConfig()->debugLevel = 0;
    int Code = OverLoopVariables ? Failure::UpdateNotClassifiable
                                 : Failure::UpdateNotOverLoopVariables;
    EXPECT_EQ(Code, Bound->updates[1][0].errorCode);
    EXPECT_TRUE(Bound->computationFailed);
    EXPECT_EQ(Code, failure([&] { Bound->toString(LB, 0); }));
    EXPECT_NE(std::string::npos,
              Trace.find("\nERROR - could not classify update\nr: j\nt:\n"))
        << Trace;
    EXPECT_NE(std::string::npos,
              Trace.find(OverLoopVariables
                             ? "r' IS over induction variables\n\n"
                             : "r' is NOT over induction variables\n\n"))
        << Trace;
  }
}

// Loop A sets j to k and k to a value fixed on entry: the post-term k is
// filled again into row 1 only where that value is at most 0. A value
// above 0 is handed to j again on every pass, which k's own bound (its
// entry value and its raises) counts once.
TEST_F(UpdateChainMethodTest, PostTermThatStaysPutReplacesTheComponent) {
  struct Case {
    Term KTakes;
    size_t FilledRows;
    char const *Expected;
  };
  for (Case const &C : {Case{n, 1, "max(n, m, 0)"}, Case{num(0), 2, nullptr}})
    for (bool Disabled : {false, true}) {
      Relations.clear();
      Locations.clear();
      getMirzelConfig()->disableHalbidentifizierung = Disabled;
      auto Proof = sequence(
          {{LA,
            R().down(outerNorm, num(0)),
            {step({{i, inc(i)}, {j, k}, {k, C.KTakes}}, {lt(i, n)})}},
           {LB, R().down(j, num(0)), {step({{j, dec(j)}}, {gt(j, num(0))})}}},
          {outerNorm, j});
      getMirzelConfig()->debugLevel = 2;
      std::unique_ptr<TheBound> Bound;
      std::string Trace = captured([&] {
        Bound = bound(Proof, {{i, num(0)}, {j, num(0)}, {k, m}});
      });
      getMirzelConfig()->debugLevel = 0;
      SCOPED_TRACE(show(C.KTakes) + (Disabled ? ", disabled" : ""));
      size_t Rows = 0;
      for (size_t At = Trace.find("setting updateterm on 1");
           At != std::string::npos;
           At = Trace.find("setting updateterm on 1", At + 1))
        ++Rows;
      EXPECT_EQ(Disabled ? 1u : C.FilledRows, Rows);
      if (!C.Expected)
        continue;
      ASSERT_TRUE(Bound->updates[1][0].isValid());
      EXPECT_EQ(C.Expected, show(Bound->updates[1][0].term));
    }
}

// Loop A raises j by i; a path update that stops short of that increment
// (one that reads j before it, as a path through the loop's header can)
// bounds the value before the step, not after it. Only a bound that the
// guard keeps at or above the post-term j + i counts.
TEST_F(UpdateChainMethodTest, GuardBoundMustCoverTheWholeIncrement) {
  Term Guard[] = {lt(i, n), XCmpExpr::createLE(j, num(0))};
  for (bool PathDropsIt : {true, false}) {
    Relations.clear();
    Locations.clear();
    Handle<XSubstitution> Counter =
        substitution({{i, inc(i)}, {j, plus(j, i)}});
    Handle<XSubstitution> Path =
        PathDropsIt ? substitution({{i, inc(i)}}) : Counter;
    CT Raise(new CounterSystem::CounterTransition(
        Counter, XSubstitution::create(), XSubstitution::create(),
        pathTransition(Path, {Guard[0], Guard[1]})));
    auto Proof = sequence(
        {{LA, R().down(outerNorm, num(0)), {Raise}},
         {LB, R().down(j, num(0)), {step({{j, dec(j)}}, {gt(j, num(0))})}}},
        {outerNorm, j});
    auto Bound = bound(Proof, {{i, num(0)}, {j, num(0)}});
    ASSERT_TRUE(Bound->updates[1][0].isValid()) << PathDropsIt;
    EXPECT_EQ("n + -1", show(Bound->updates[1][0].term)) << PathDropsIt;
  }
}

//===----------------------------------------------------------------------===//
// Initial-value substitution
//===----------------------------------------------------------------------===//

// Loops A, B, C as ranking functions 0, 1, 2. v grows by 1 on loop A, w on
// loop C, z on loop B; loop C resets i, loop A resets j and q, so the
// components of all three change.
class InitialValueTest : public UpdateChainMethodTest {
protected:
  InitialValueTest() {
    Proof = sequence(
        {{LA,
          R().down(outerNorm, num(0)),
          {step({{i, inc(i)}, {v, inc(v)}, {q, n}, {j, m}}, {lt(i, n)})}},
         {LB,
          R().down(j, num(0)),
          {step({{j, dec(j)}, {z, inc(z)}}, {gt(j, num(0))})}},
         {LC,
          R().down(q, num(0)),
          {step({{q, dec(q)}, {w, inc(w)}, {i, num(0)}}, {gt(q, num(0))})}}},
        {outerNorm, j, q});
  }
  Term substitute(TheBound &Bound, Term R, int Row = 1) {
    TheBound::TermSet Visited;
    return Bound.substituteInitialValues(Row, R, 0, Visited, 0);
  }
  Bindings initial() {
    return {{i, num(0)}, {q, num(0)}, {v, m}, {u, m}, {w, num(0)}};
  }

  Var v = local("v", Header), w = local("w", Header), u = local("u", Header);
  Handle<SCS::RankingFunction const> Proof;
};

TEST_F(InitialValueTest, ValuesNoTransitionChangesAreTheirInitialValues) {
  auto Bound = bound(Proof, initial());
  // The walk counts values above 0 only: a lift below 0 raises nothing.
  EXPECT_EQ("max(m, 0)", show(substitute(*Bound, u)));
  // Without a value on entry, and set by no transition, u is never known.
  VariableSetChecker Refusing;
  auto Refused = bound(Proof, initial(), &Strict, &Refusing);
  EXPECT_EQ("<empty>", show(substitute(*Refused, u)));
}

TEST_F(InitialValueTest, IncrementsCountAsOftenAsTheirTransitionsRun) {
  auto Bound = bound(Proof, initial());
  ASSERT_EQ(3u, Bound->rankingFunctions.size());
  // Loop A runs chain(0) = n times, none when n is below 0.
  EXPECT_EQ("max(n, 0) + max(m, 0)", show(substitute(*Bound, v)));
  EXPECT_TRUE(Bound->dependencies.waitsFor[1].empty());

  // Loop C's chain term is not known yet while row 1 is filled.
  Term W = substitute(*Bound, w);
  auto &PlaceHolders = Bound->dependencies.placeHolders;
  ASSERT_EQ(1u, PlaceHolders.count(2));
  EXPECT_EQ("max(" + show(PlaceHolders[2]) + ", 0)", show(W));
  EXPECT_EQ(std::set<int>{2}, Bound->dependencies.waitsFor[1][0]);
  EXPECT_EQ(1u, Bound->dependencies.waiting[2].count({1, 0}));
}

TEST_F(InitialValueTest, BoundThatDependsOnItselfFails) {
  auto Bound = bound(Proof, initial());
  getMirzelConfig()->debugLevel = 1;
  Term Z;
  std::string Trace = captured([&] { Z = substitute(*Bound, z); });
  EXPECT_FALSE(Z);
  EXPECT_EQ("Bound depends on itself!\n", Trace);
  EXPECT_TRUE(Record.boundDependsOnItself);
  EXPECT_EQ(
      1u, getMirzelStat()->initialValueSubstitutionLoops.count("prog.bc -F f"));
}

TEST_F(InitialValueTest, AtMostFiveNestedValuesAreFollowed) {
  // a0 is reset to a1, a1 to a2, ... on loop A's path.
  std::vector<Var> As;
  Bindings Resets;
  for (int K = 0; K < 7; ++K)
    As.push_back(local("a" + std::to_string(K), Header));
  for (int K = 0; K + 1 < 7; ++K)
    Resets.push_back({As[K], As[K + 1]});
  Relations.clear();
  Locations.clear();
  auto Proof = sequence(
      {{LA, R().down(j, num(0)), {step(Resets, {gt(j, num(0))})}}}, {j});
  auto Bound = bound(Proof, {});
  getMirzelConfig()->debugLevel = 1;
  Term Result;
  std::string Trace = captured([&] { Result = substitute(*Bound, As[0], 0); });
  EXPECT_FALSE(Result);
  EXPECT_NE(std::string::npos,
            Trace.find(std::string(40, ' ') +
                       "More Than 4 times recursively called "
                       "substituteInitialValues\n"))
      << Trace;
  EXPECT_TRUE(Record.cyclicBoundDependencies);
}

TEST_F(InitialValueTest, LongWalksCheckTheTimeLimit) {
  auto Bound = bound(Proof, initial());
  getMirzelConfig()->timeOut = 1;
  try {
    substitute(*Bound, v);
    ADD_FAILURE() << "no time-out";
  } catch (TimeOutException *E) {
    EXPECT_EQ(" Substitute initial values over 3 transitions", E->message);
    delete E;
  }
}

//===----------------------------------------------------------------------===//
// Waiting entries by hand
//===----------------------------------------------------------------------===//

class DependencyTest : public ChainTermTableTest {
protected:
  DependencyTest() : Bound(bound(Proof, initial())), D(Bound->dependencies) {}
  /// Entry (Row, Column) as it would be written while it waits for K.
  void waitFor(int Row, int Column, int K) {
    ASSERT_TRUE(D.setRecursiveUpdateDependency(Row, Column, K));
    Bound->updates[Row][Column] =
        Update{times(num(Row + 1), D.setAndGetPlaceHolder(K)), 0, true};
  }

  std::unique_ptr<TheBound> Bound;
  TheBound::RecursiveUpdateDependencies &D;
};

TEST_F(DependencyTest, EntriesWaitingForOneRowShareItsPlaceHolder) {
  waitFor(1, 0, 3);
  waitFor(2, 1, 3);
  EXPECT_EQ(D.setAndGetPlaceHolder(3).get(), D.placeHolders.at(3).get());
  EXPECT_FALSE(D.setAndGetPlaceHolder(3)->isDefinedEverywhere());
  Bound->resolveUpdatesDependingOnGivenRF(3, m);
  EXPECT_EQ("m × 2", show(Bound->updates[1][0].term));
  EXPECT_EQ("m × 3", show(Bound->updates[2][1].term));
  EXPECT_TRUE(D.waiting[3].empty());
  EXPECT_TRUE(D.waitsFor[1][0].empty());
  // Nobody waits any more: resolving again changes nothing.
  Bound->resolveUpdatesDependingOnGivenRF(3, n);
  EXPECT_EQ("m × 2", show(Bound->updates[1][0].term));
}

TEST_F(DependencyTest, WaitsAreHandedOnToTheChainTermsThatAreStillOpen) {
  // Row 2's chain term waits for 3; entry (1, 0) waits for 2.
  waitFor(2, 0, 3);
  waitFor(1, 0, 2);
  Bound->resolveUpdatesDependingOnGivenRF(2, plus(n, D.placeHolders.at(3)));
  EXPECT_EQ(1u, D.waiting[3].count({1, 0}));
  EXPECT_FALSE(D.waiting[2].count({1, 0}));
  EXPECT_EQ(std::set<int>{3}, D.waitsFor[1][0]);
  Bound->resolveUpdatesDependingOnGivenRF(3, m);
  EXPECT_EQ("n × 2 + m × 2", show(Bound->updates[1][0].term));
  EXPECT_TRUE(D.waitsFor[1][0].empty());

  // An entry that uses a chain term whose entries still wait, waits too.
  ASSERT_TRUE(D.setRecursiveUpdateDependency(2, 1, 3));
  D.copyUpdateDependencies(2, 1, 1);
  EXPECT_EQ(std::set<int>{3}, D.waitsFor[1][1]);
  EXPECT_EQ(1u, D.waiting[3].count({1, 1}));
}

TEST_F(DependencyTest, FailuresOfARowReachItsWaitingEntriesAsUnclassifiable) {
  waitFor(1, 0, 3);
  waitFor(2, 0, 3);
  Bound->updates[2][0] = Update{num(-1), 4, true};
  // A failed waiting entry keeps its code when the row resolves.
  Bound->resolveUpdatesDependingOnGivenRF(3, m);
  EXPECT_EQ(Failure::UpdateNotOverLoopVariables,
            Bound->updates[2][0].errorCode);
  EXPECT_EQ("m × 2", show(Bound->updates[1][0].term));

  waitFor(1, 0, 2);
  Bound->updates[2][1] = Update{num(-1), 4, true};
  Bound->propagateFailureToUpdatesDependingOnGivenRF(2);
  EXPECT_EQ(Failure::UpdateNotClassifiable, Bound->updates[1][0].errorCode);
  EXPECT_EQ(
      -1,
      llvm::cast<XIntConstant>(Bound->updates[1][0].term.get())->getValue());
  EXPECT_TRUE(D.waiting[2].empty());
  EXPECT_EQ(Failure::UpdateNotClassifiable,
            failure([&] { Bound->getChainTerm2(1); }));
}

TEST_F(DependencyTest, WaitThatWouldCloseACycleIsRefusedOrFailsTheRow) {
  // An entry of 3 waits for 1: no entry of 1 may wait for 3.
  ASSERT_TRUE(D.setRecursiveUpdateDependency(3, 0, 1));
  EXPECT_FALSE(D.setRecursiveUpdateDependency(1, 0, 3));
  EXPECT_TRUE(D.waiting[3].empty());

  // Passing waits on closes one: entry (1, 0) takes the chain term of 2,
  // which waits for 3, whose entries wait for 1.
  ASSERT_TRUE(D.setRecursiveUpdateDependency(1, 0, 2));
  ASSERT_TRUE(D.setRecursiveUpdateDependency(2, 0, 3));
  Bound->updates[1][0] = Update{D.setAndGetPlaceHolder(2), 0, true};
  std::string Trace = captured([&] {
    Bound->resolveUpdatesDependingOnGivenRF(2, D.setAndGetPlaceHolder(3));
  });
  EXPECT_EQ(
      "REACHED INCOMPLETE IMPLEMENTATION OF CYCLIC DEPENDENCY DETECTION\n",
      Trace);
  // The marker lies above the diagonal; row 1's chain term fails on it.
  EXPECT_EQ(Failure::UpdateNotClassifiable, Bound->updates[1][2].errorCode);
  EXPECT_EQ(Failure::UpdateNotClassifiable,
            failure([&] { Bound->getChainTerm2(1); }));
}

TEST_F(DependencyTest, CoveredTransitionsOfAColumnCheckTheTimeLimit) {
  Relations.begin()->second.push_back(Relations.begin()->second.front());
  getMirzelConfig()->timeOut = 1;
  try {
    Bound->setUpdateTerm(1, Bound->rankingFunctions[1]);
    ADD_FAILURE() << "no time-out";
  } catch (TimeOutException *E) {
    EXPECT_EQ(" Computing Updates for all Covered Transitions", E->message);
    delete E;
  }
}

} // namespace
