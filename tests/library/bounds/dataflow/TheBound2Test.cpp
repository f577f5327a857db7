//===- TheBound2Test.cpp - The data-flow method object and control flow ---===//

#include "TheBound2Fixture.h"

#include "common/TimeOutException.h"

#include <algorithm>
#include <list>
#include <vector>

using namespace mirzel;
using namespace mirzel::library;

namespace {

typedef TheResult::ComputationFailedException Failure;
/// What failureOf answers when nothing fails.
constexpr int NoFailure = -1;

/// Two levels over one location of the size-change system: i bounds r1 and
/// the level below it j bounds r2. r1's transitions run at l and l2, r2's
/// at l2 only.
class TheBound2ObjectTest : public TheBound2Test {
protected:
  TheBound2ObjectTest() {
    Tree->addSubLoop(new LoopTree(L2));
    Record.setTopLevelLoop(Entry, 1);
    Record.addSubLoop(Record.topLevelLoop, L, 2, 3);
    Record.addSubLoop(Record.topLevelLoop, L2, 4, 5);
    Handle<StandardSizeChangeSystem> S = system({i, j});
    Rs = selfLoops(S, {R().down(i, n).change(j, SCS::eq),
                       R().down(j, m).change(i, SCS::eq)});
    file(L, Rs[0], T1);
    file(L2, Rs[1], T2);
    file(L2, Rs[0], T3);
    Locations[Unlooped];
    Proof = SCS::RankingFunction::create(S, Manager);
  }
  /// The code of the failure getBound(Location) throws; NoFailure for
  /// none.
  int failureOf(TheBound2 &M, XControlLocation const *Location) {
    try {
      M.getBound(Location);
    } catch (Failure *F) {
      int Code = F->code;
      delete F;
      return Code;
    }
    return NoFailure;
  }
  /// Level RF of the proof, for adding assumptions.
  SCS::RnkFnctForSCCSys *level(unsigned RF) {
    SCS::RankingFunction const *At = Proof.get();
    for (unsigned I = 0; I < RF; ++I)
      At = static_cast<SCS::RnkFnctForSCCSys const *>(At)
               ->subRankingFunction.get();
    return const_cast<SCS::RnkFnctForSCCSys *>(
        static_cast<SCS::RnkFnctForSCCSys const *>(At));
  }

  XControlLocation *L2 = loop("l2");
  XControlLocation *Unlooped = loop("unlooped");
  std::vector<Rel> Rs;
  CT T1 = transition({{i, minus(i, num(1))}}),
     T2 = transition({{j, minus(j, num(1))}}),
     T3 = transition({{i, minus(i, num(1))}, {j, n}});
  Handle<SCS::RankingFunction> Proof;
};

TEST_F(TheBound2ObjectTest, BoundsOfLocationsAreSumsOfTheirLevels) {
  auto M = make(Proof);
  ASSERT_EQ(2u, M->rankingFunctions.size());
  EXPECT_FALSE(M->computationFailed);
  // Nothing computed yet: every covered location lacks a level's bound.
  EXPECT_EQ(Failure::UpdateNotClassifiable, failureOf(*M, L));
  EXPECT_TRUE(M->computationFailed);

  M->rfBounds[0] = n;
  M->rfBounds[1] = m;
  // One level: its bound itself, not a sum of one term.
  EXPECT_EQ(n.get(), M->getBound(L).get());
  Term Both = M->getBound(L2);
  auto *Sum = llvm::dyn_cast<XACExpr>(Both.get());
  ASSERT_TRUE(Sum);
  EXPECT_EQ(XACExpr::SUM, Sum->getOpCode());
  EXPECT_TRUE(same(plus(m, n), Both));
  EXPECT_TRUE(same(plus(m, n), M->getBound(nullptr)));
  // A location no level covers runs once.
  EXPECT_TRUE(same(num(1), M->getBound(Unlooped)));

  M->rfBounds.erase(1);
  EXPECT_EQ(Failure::UpdateNotClassifiable, failureOf(*M, L2));
  EXPECT_EQ(n.get(), M->getBound(L).get());
}

TEST_F(TheBound2ObjectTest, AFailedProofFailsUncoveredAndFailedLevels) {
  Handle<SCS::RnkFnctForEdgeFreeSys> Failed =
      SCS::RnkFnctForEdgeFreeSys::create(system({}));
  Failed->failed = true;
  auto Broken = make(Failed);
  EXPECT_TRUE(Broken->computationFailed);
  EXPECT_EQ(Failure::RFComputationFailed, failureOf(*Broken, Unlooped));

  level(1)->failed = true;
  auto M = make(Proof);
  M->rfBounds[0] = n;
  M->rfBounds[1] = m;
  EXPECT_EQ(n.get(), M->getBound(L).get());
  EXPECT_EQ(Failure::RFComputationFailed, failureOf(*M, L2));
}

TEST_F(TheBound2ObjectTest, TextsCarryTheAssumptionsOfTheirLevels) {
  Term Positive = gt(n, num(0)), Heap = gt(m, num(0));
  level(0)->assumptions.insert(
      XAssumption::create(Positive, XAssumption::StepSign));
  level(1)->assumptions.insert(
      XAssumption::create(Heap, XAssumption::HeapBound));
  auto M = make(Proof);
  M->rfBounds[0] = n;
  M->rfBounds[1] = m;

  std::string Plain = M->toString(L, 0);
  EXPECT_EQ("n assuming { " + Positive->getStrExprFlattened(3, true) + " }\n",
            Plain);
  EXPECT_EQ(Plain, M->toString(L, 7));
  // The heap assumption is not printed, but its kind is recorded.
  std::string Both = M->toString(L2, 0);
  EXPECT_EQ(std::string::npos, Both.find(Heap->getStrExprFlattened(3, true)));
  MirzelResult::LoopResult *AtL2 = Record.getLoopResult(L2);
  EXPECT_TRUE(AtL2->assumptionType2 && AtL2->assumptionType4);
  EXPECT_FALSE(AtL2->assumptionType0);
  EXPECT_TRUE(Record.assumptionType4);
  EXPECT_FALSE(Record.getLoopResult(L)->assumptionType4);

  getMirzelConfig()->printHeapAssumptions = true;
  auto Printing = make(Proof);
  Printing->rfBounds[0] = n;
  Printing->rfBounds[1] = m;
  Both = Printing->toString(L2, 0);
  EXPECT_NE(std::string::npos, Both.find(Heap->getStrExprFlattened(3, true)));
  EXPECT_EQ('\n', Both.back());

  // Without assumptions: the bound alone, no line end.
  auto Bare = make(SCS::RnkFnctForEdgeFreeSys::create(system({})));
  EXPECT_EQ("1", Bare->toString(Unlooped, 0));
}

TEST_F(TheBound2ObjectTest, ABoundNotDefinedAtTheEntryFails) {
  auto M = make(Proof);
  M->rfBounds[0] = n;
  M->rfBounds[1] = k;
  EXPECT_EQ(NoFailure, failureOf(*M, L));
  // k changes in the loop: no value on entry stands for it.
  EXPECT_EQ(Failure::UnboundLocalVariable, failureOf(*M, L2));
  EXPECT_EQ(Failure::UnboundLocalVariable, failureOf(*M, nullptr));
}

TEST_F(TheBound2ObjectTest, ComputeRecordsCoveredTransitionsFirst) {
  file(L2, Rs[0], T2);
  auto M = make(Proof);
  getMirzelConfig()->timeOut = 1;
  try {
    M->compute();
    ADD_FAILURE() << "no time-out";
  } catch (TimeOutException *E) {
    EXPECT_EQ(" computing bounds", E->message);
    delete E;
  }
  EXPECT_FALSE(M->computed);
  // T2 is abstracted by the relation of each level; its transition keeps
  // the number of the last one.
  auto const &Covered = M->coveredTransitions.rfTransitions;
  EXPECT_EQ((std::list<CT>{T1, T3, T2}), Covered.at(0));
  EXPECT_EQ((std::list<CT>{T2}), Covered.at(1));
  EXPECT_EQ(0u, T1->associatedTransition->coveringRankingFunction);
  EXPECT_EQ(1u, T2->associatedTransition->coveringRankingFunction);

  getMirzelConfig()->timeOut = 0;
  M->compute();
  EXPECT_TRUE(M->computed);
}

TEST_F(TheBound2ObjectTest, CoveredTransitionsKeepDuplicates) {
  CoveredTransitions Covered(Relations, Locations);
  EXPECT_EQ(L, Covered.transitionLocations.at(T1));
  EXPECT_EQ(L2, Covered.transitionLocations.at(T3));
  EXPECT_EQ((CoveredTransitions::TransitionSet{T2->associatedTransition,
                                               T3->associatedTransition}),
            Covered.locationTransitions.at(L2));
  // A transition two bounded relations abstract is listed twice.
  SCS::RnkFnctForSCCSys Level(n);
  Level.boundedRelations.insert(Rs[0]);
  Level.boundedRelations.insert(Rs[1]);
  Relations[Rs[1]].push_back(T1);
  Covered.computeCoveredTransitions(&Level, 4);
  auto const &Listed = Covered.rfTransitions.at(4);
  EXPECT_EQ(2, std::count(Listed.begin(), Listed.end(), T1));
  EXPECT_EQ(4u, T1->associatedTransition->coveringRankingFunction);
}

//===----------------------------------------------------------------------===//
// Control-flow information
//===----------------------------------------------------------------------===//

/// Entry, then outer, middle and inner nested in each other.
class ControlFlowInfoTest : public TheBound2Test {
protected:
  ControlFlowInfoTest() : Nest(Entry) {
    Program->dominatedLocations[Outer].insert(Inner);
    LoopTree *O = new LoopTree(Outer), *Mid = new LoopTree(Middle);
    Mid->addSubLoop(new LoopTree(Inner));
    O->addSubLoop(Mid);
    Nest.addSubLoop(O);
  }
  /// A transition covered by RF, listed at At, whose path records
  /// substitutions at Passes.
  Handle<TransitionSystem::Transition const>
  at(XControlLocation const *At, std::vector<XControlLocation const *> Passes,
     unsigned RF) {
    CT T = transition({}, Passes);
    Locations[At].insert(T);
    T->associatedTransition->coveringRankingFunction = RF;
    return T->associatedTransition;
  }
  ControlFlowInfo info(CoveredTransitions &Covered) {
    ControlFlowInfo Info(Program, &Nest, &Covered);
    Info.mapLocationToParentAndTree(&Nest);
    return Info;
  }

  XControlLocation *Outer = loop("outer");
  XControlLocation *Middle = loop("middle", Outer);
  XControlLocation *Inner = loop("inner", Middle);
  Handle<XVariable const> AtOuter = local("x", Outer),
                          AtInner = local("y", Inner);
  LoopTree Nest;
};

TEST_F(ControlFlowInfoTest, EnclosingLoopsAndDefiningLocations) {
  CoveredTransitions Covered(Relations, Locations);
  ControlFlowInfo Info = info(Covered);
  XControlLocationSet Parents;
  Info.getAllParents(Inner, Parents);
  EXPECT_EQ((XControlLocationSet{Entry, Outer, Middle}), Parents);
  Parents.clear();
  Info.getAllParents(Entry, Parents);
  EXPECT_TRUE(Parents.empty());

  LoopTree Alone(Entry);
  ControlFlowInfo Flat(Program, &Alone, &Covered);
  Flat.mapLocationToParentAndTree(&Alone);
  EXPECT_TRUE(Flat.parentOf.empty());
  Flat.getAllParents(Inner, Parents);
  EXPECT_TRUE(Parents.empty());

  EXPECT_EQ(nullptr, Info.computeDefinedAt(plus(num(1), num(2))));
  EXPECT_EQ(Inner, Info.computeDefinedAt(plus(AtOuter, AtInner)));
  EXPECT_EQ(Inner, Info.computeDefinedAt(minus(AtInner, AtOuter)));
  EXPECT_EQ(Outer, Info.computeDefinedAt(plus(AtOuter, n)));
}

TEST_F(ControlFlowInfoTest, DefiningTransitionsByCoveringRankingFunction) {
  auto InInner = at(Inner, {Inner}, 2);
  auto FromOuter = at(Outer, {Outer, Inner}, 0);
  auto SkipsInner = at(Outer, {Outer}, 0);
  auto Elsewhere = at(Middle, {Middle}, 1);
  CoveredTransitions Covered(Relations, Locations);
  ControlFlowInfo Info = info(Covered);

  ControlFlowInfo::TransitionsByRankingFunction Found;
  EXPECT_EQ(nullptr, Info.computeDefiningTransitions(num(3), Found));
  EXPECT_TRUE(Found.empty());

  EXPECT_EQ(Inner, Info.computeDefiningTransitions(AtInner, Found));
  EXPECT_EQ((ControlFlowInfo::TransitionsByRankingFunction{{0, {FromOuter}},
                                                           {2, {InInner}}}),
            Found);

  // x is defined at outer, an enclosing loop of y's inner: a transition
  // listed there counts only when its path also records inner.
  Found.clear();
  EXPECT_EQ(Inner,
            Info.computeDefiningTransitions(plus(AtOuter, AtInner), Found));
  EXPECT_EQ((ControlFlowInfo::TransitionsByRankingFunction{{0, {FromOuter}},
                                                           {2, {InInner}}}),
            Found);
  EXPECT_EQ(0u, Found[0].count(SkipsInner));
  EXPECT_EQ(0u, Found[1].count(Elsewhere));

  Found.clear();
  EXPECT_EQ(Outer, Info.computeDefiningTransitions(AtOuter, Found));
  EXPECT_EQ((ControlFlowInfo::TransitionsByRankingFunction{
                {0, {FromOuter, SkipsInner}}}),
            Found);
}

} // namespace
