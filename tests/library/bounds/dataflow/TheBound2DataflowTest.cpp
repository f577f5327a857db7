//===- TheBound2DataflowTest.cpp - Data flows and their cycles ------------===//

#include "TheBound2Fixture.h"

#include "common/TimeOutException.h"
#include "library/bounds/dataflow/TermChecks.h"

#include <algorithm>
#include <vector>

using namespace mirzel;
using namespace mirzel::library;

namespace {

typedef Handle<TheBound2::Dataflow const> Flow;
typedef TheBound2::TermModusMap Wanted;

class TheBound2DataflowTest : public TheBound2Test {
protected:
  /// The stored flows of T in one direction, under ranking function RF.
  std::vector<Flow> const &stored(bool Increasing, Term T, int RF) {
    static std::vector<Flow> const None;
    TheBound2::DataflowStore &Store =
        Increasing ? M->increasingDataflows : M->decreasingDataflows;
    auto ByTerm = Store.find(T);
    if (ByTerm == Store.end())
      return None;
    auto ByRF = ByTerm->second.find(RF);
    return ByRF == ByTerm->second.end() ? None : ByRF->second;
  }
  /// "reset v" or "increment v" for each flow, in order.
  static std::vector<std::string> describe(std::vector<Flow> const &Flows) {
    std::vector<std::string> Texts;
    for (Flow const &F : Flows)
      Texts.push_back(std::string(F->isIncrement ? "increment " : "reset ") +
                      text(F->value));
    return Texts;
  }
  int run(Term T, BoundModus Modus, int RFIndex = -1) {
    Wanted W{{T, Modus}};
    return M->computeDataflow(W, Handle<TheBound2::DataflowComputation>(),
                              RFIndex);
  }

  std::unique_ptr<TheBound2> M;
};

TEST_F(TheBound2DataflowTest, FlowsByDirectionAndRankingFunction) {
  CT Up = looped({{i, plus(i, num(1))}}, 1), ToN = looped({{i, n}}, 0),
     Down = looped({{i, minus(i, num(2))}}, 1), Other = looped({{j, k}}, 0);
  M = makeWithEntry(SCS::RnkFnctForEdgeFreeSys::create(system({})), {{i, m}});
  EXPECT_EQ(0, run(i, modusUpperLower));
  EXPECT_TRUE(M->dataflowStack.empty());
  EXPECT_EQ(modusUpperLower, M->computedDataflowTerms.at(i));

  // The value on entry flows in both directions, without a transition.
  for (bool Increasing : {true, false}) {
    std::vector<Flow> const &Entry = stored(Increasing, i, -1);
    ASSERT_EQ(1u, Entry.size());
    EXPECT_EQ(std::vector<std::string>{"reset m"}, describe(Entry));
    EXPECT_FALSE(Entry.front()->transition);
  }
  // A reset to n can move i either way; each increment only one way; the
  // transition that leaves i alone gives nothing.
  EXPECT_EQ(std::vector<std::string>{"reset n"}, describe(stored(true, i, 0)));
  EXPECT_EQ(std::vector<std::string>{"reset n"}, describe(stored(false, i, 0)));
  EXPECT_EQ(std::vector<std::string>{"increment 1"},
            describe(stored(true, i, 1)));
  EXPECT_EQ(std::vector<std::string>{"increment -2"},
            describe(stored(false, i, 1)));
  EXPECT_EQ(Down->associatedTransition, stored(false, i, 1)[0]->transition);
  (void)Up, (void)ToN, (void)Other;
}

TEST_F(TheBound2DataflowTest, OwnCounterIncrementsAreSkippedForItsRFOnly) {
  looped({{i, plus(i, num(1))}}, 0);
  looped({{j, plus(j, num(1))}}, 0);
  M = make(SCS::RnkFnctForEdgeFreeSys::create(system({})));
  // Bounding ranking function 0's counter: its own step is no flow.
  EXPECT_EQ(0, run(i, modusUpper, 0));
  EXPECT_TRUE(stored(true, i, 0).empty());
  // Any other term (or the same one for a variable bound) keeps it.
  EXPECT_EQ(0, run(j, modusUpper));
  EXPECT_EQ(std::vector<std::string>{"increment 1"},
            describe(stored(true, j, 0)));
}

TEST_F(TheBound2DataflowTest, RequestsMeetStoredAndFailedComputations) {
  looped({{i, plus(i, num(1))}}, 0);
  M = make(SCS::RnkFnctForEdgeFreeSys::create(system({})));
  EXPECT_EQ(0, run(i, modusUpper));
  ASSERT_EQ(1u, stored(true, i, 0).size());

  // Stored upward: an upper request runs nothing.
  auto Again = M->startDataflowComputation(i, modusUpper);
  EXPECT_FALSE(Again.first);
  EXPECT_EQ(TheBound2::NORMAL, Again.second->status);
  // Stored downward only: upper/lower computes both again.
  M->computedDataflowTerms[j] = modusLower;
  auto Both = M->startDataflowComputation(j, modusUpperLower);
  EXPECT_TRUE(Both.first);
  EXPECT_EQ(modusUpperLower, Both.second->modus);
  M->dataflowStack.clear();

  // Failed upward: upper fails at once, lower is computed.
  M->failedDataflowComputations[k] = modusUpper;
  EXPECT_EQ(2, run(k, modusUpper));
  EXPECT_EQ(0, run(k, modusLower));
  M->failedDataflowComputations[k] = modusUpperLower;
  EXPECT_EQ(2, run(k, modusLower));
}

TEST_F(TheBound2DataflowTest, FlowingValuesNeedTheirOwnFlows) {
  looped({{i, plus(j, num(1))}, {k, div(j, a)}}, 0);
  looped({{j, n}}, 0);
  M = make(SCS::RnkFnctForEdgeFreeSys::create(system({})));
  // j + 1 is followed as the one term j; j / a variable by variable, a in
  // the other direction.
  EXPECT_EQ(0, run(i, modusUpper));
  EXPECT_EQ(modusUpper, M->computedDataflowTerms.at(j));
  EXPECT_FALSE(M->computedDataflowTerms.count(a));
  EXPECT_EQ(0, run(k, modusUpper));
  EXPECT_EQ(modusLower, M->computedDataflowTerms.at(a));
  EXPECT_TRUE(M->dataflowStack.empty());
  // Nothing flows into a: computed, but no entry in the stores.
  EXPECT_FALSE(M->decreasingDataflows.count(a));
}

TEST_F(TheBound2DataflowTest,
       ASumReshapedFromTheVariablesOfOneUnderWayIsSplit) {
  Handle<XVariable const> c = local("c", L), d = local("d", L);
  // i takes j + k, which becomes c + d, which becomes j + k + k: followed
  // as a whole, every round would bring a longer sum over j and k.
  looped({{i, plus(j, k)}}, 0);
  looped({{j, c}, {k, d}}, 0);
  looped({{c, plus(j, k)}, {d, k}}, 0);
  M = make(SCS::RnkFnctForEdgeFreeSys::create(system({})));
  EXPECT_EQ(0, run(i, modusUpper));
  EXPECT_TRUE(M->dataflowStack.empty());
  // The longer sum is followed through j and k, each on its own.
  Term Longer = simp(plus(plus(j, k), k));
  EXPECT_FALSE(M->computedDataflowTerms.count(Longer)) << text(Longer);
  for (Term T : {Term(j), Term(k), plus(j, k), plus(c, d)})
    EXPECT_TRUE(M->computedDataflowTerms.count(T)) << text(T);
}

TEST_F(TheBound2DataflowTest, AStepThatCannotBeTakenApartNeedsAGuard) {
  getMirzelConfig()->warningLevel = 1;
  looped({{i, times(num(2), i)}}, 0, {lt(i, n)});
  looped({{j, times(num(2), j)}}, 0);
  M = make(SCS::RnkFnctForEdgeFreeSys::create(system({})));
  // Under i < n the doubled i is at most 2 * (n - 1): a reset to that.
  EXPECT_EQ(0, run(i, modusUpper));
  std::vector<Flow> const &Doubled = stored(true, i, 0);
  ASSERT_EQ(1u, Doubled.size());
  EXPECT_FALSE(Doubled[0]->isIncrement);
  EXPECT_TRUE(
      same(simp(times(num(2), minus(n, num(1)))), simp(Doubled[0]->value)))
      << text(Doubled[0]->value);
  // Nothing bounds the doubled j.
  std::string Out = captured([&] { EXPECT_EQ(2, run(j, modusUpper)); });
  EXPECT_NE(std::string::npos,
            Out.find("TB2: initial step extraction failed and was not "
                     "compensated by condition substitution\n"))
      << Out;
}

TEST_F(TheBound2DataflowTest, PointerStepsKeepTheirSign) {
  Term Back = XGetElementPtr::create(IntPtr, p, num(-1), {});
  looped({{p, Back}}, 0);
  M = make(SCS::RnkFnctForEdgeFreeSys::create(system({})));
  EXPECT_EQ(0, run(p, modusUpperLower));
  EXPECT_TRUE(stored(true, p, 0).empty());
  EXPECT_EQ(std::vector<std::string>{"increment -1"},
            describe(stored(false, p, 0)));
}

//===----------------------------------------------------------------------===//
// Cycles
//===----------------------------------------------------------------------===//

TEST_F(TheBound2DataflowTest, SwappedVariablesFormOneCycle) {
  getMirzelConfig()->warningLevel = 1;
  CT Swap = looped({{i, j}, {j, plus(i, num(1))}}, 0);
  M = makeWithEntry(SCS::RnkFnctForEdgeFreeSys::create(system({})),
                    {{i, m}, {j, n}});
  std::string Out = captured([&] { EXPECT_EQ(0, run(i, modusUpper)); });
  EXPECT_TRUE(M->dataflowStack.empty());
  // Both are defined at l: the part cannot be stratified, yet resolved.
  EXPECT_NE(std::string::npos, Out.find("TB2: NOT STRATIFIABLE\n")) << Out;

  // Going round once adds 1: an increment of each member on the swap.
  for (Term T : {Term(i), Term(j)}) {
    std::vector<Flow> const &OnSwap = stored(true, T, 0);
    ASSERT_EQ(1u, OnSwap.size()) << text(T);
    EXPECT_TRUE(OnSwap[0]->isIncrement);
    EXPECT_TRUE(same(num(1), OnSwap[0]->value));
    EXPECT_EQ(Swap->associatedTransition, OnSwap[0]->transition);
  }
  // Each member also gets the value the other had on entry, carried along
  // the edge of the cycle (filed under the flow's own ranking function).
  std::vector<Flow> const &IntoI = stored(true, i, -1);
  ASSERT_EQ(2u, IntoI.size());
  EXPECT_TRUE(same(m, IntoI[0]->value));
  EXPECT_TRUE(IntoI[0]->chainedFlows.empty());
  EXPECT_TRUE(same(n, IntoI[1]->value));
  ASSERT_EQ(1u, IntoI[1]->chainedFlows.size());
  EXPECT_TRUE(IntoI[1]->chainedFlows[0]->onCycle);
  EXPECT_TRUE(same(num(0), IntoI[1]->chainedFlows[0]->value));
  std::vector<Flow> const &IntoJ = stored(true, j, -1);
  ASSERT_EQ(2u, IntoJ.size());
  EXPECT_TRUE(same(num(1), IntoJ[1]->chainedFlows.at(0)->value));
}

TEST_F(TheBound2DataflowTest, ACycleOverTwoTransitions) {
  getMirzelConfig()->warningLevel = 1;
  CT Copy = looped({{i, j}}, 0), Next = looped({{j, plus(i, num(1))}}, 1);
  M = makeWithEntry(SCS::RnkFnctForEdgeFreeSys::create(system({})),
                    {{i, m}, {j, n}});
  std::string Out = captured([&] { EXPECT_EQ(0, run(i, modusUpper)); });
  // Neither transition resets the other variable.
  EXPECT_NE(std::string::npos, Out.find("TB2: NOT STRATIFIABLE\n")) << Out;
  // The step 1 of Next goes round as an increment; the step 0 of Copy
  // moves nothing.
  for (Term T : {Term(i), Term(j)}) {
    EXPECT_TRUE(stored(true, T, 0).empty() ||
                !stored(true, T, 0).back()->isIncrement)
        << text(T);
    ASSERT_FALSE(stored(true, T, 1).empty()) << text(T);
    EXPECT_EQ(std::vector<std::string>{"increment 1"},
              describe({stored(true, T, 1).back()}));
  }
  // Off a closed cycle, a carried value is filed under the ranking
  // function of the edge that carried it last.
  std::vector<Flow> const &IntoI = stored(true, i, 0);
  ASSERT_EQ(1u, IntoI.size());
  EXPECT_TRUE(same(n, IntoI[0]->value));
  EXPECT_EQ(Copy->associatedTransition,
            IntoI[0]->chainedFlows.at(0)->transition);
  std::vector<Flow> const &IntoJ = stored(true, j, 1);
  ASSERT_EQ(2u, IntoJ.size());
  EXPECT_TRUE(same(m, IntoJ[0]->value));
  EXPECT_EQ(Next->associatedTransition,
            IntoJ[0]->chainedFlows.at(0)->transition);
}

TEST_F(TheBound2DataflowTest, AnIncrementOfACyclicVariableFails) {
  getMirzelConfig()->warningLevel = 1;
  looped({{i, plus(i, j)}, {j, i}}, 0);
  M = make(SCS::RnkFnctForEdgeFreeSys::create(system({})));
  std::string Out = captured([&] { EXPECT_EQ(2, run(i, modusUpper)); });
  EXPECT_NE(std::string::npos,
            Out.find("TB2:  EXPONENTIAL! INCREMENT OF CYCLIC VAR\n"))
      << Out;
  // The member left waiting for the cycle goes with it.
  EXPECT_TRUE(M->dataflowStack.empty());
  EXPECT_EQ(modusUpper, M->failedDataflowComputations.at(i));
  EXPECT_EQ(modusUpper, M->failedDataflowComputations.at(j));
}

TEST_F(TheBound2DataflowTest, AFailedResolutionLeavesNoMemberBehind) {
  CT T = looped({}, 0);
  M = make(SCS::RnkFnctForEdgeFreeSys::create(system({})));
  typedef TheBound2::DataflowComputation DC;
  Handle<DC> Root = DC::create(i, modusUpper, TheBound2::CYCLIC),
             Member = DC::create(j, modusUpper, TheBound2::CYCLIC);
  Root->index = Root->lowlink = Member->lowlink = 0;
  Member->index = 1;
  M->dataflowStack = {Root, Member};
  auto edge = [&](long Step) {
    return TheBound2::Dataflow::create(num(Step), T->associatedTransition, 0,
                                       false);
  };
  // Two different steps of one member on one transition: no single cycle.
  Root->cyclicFlows[Member] = {edge(1), edge(2)};
  Member->cyclicFlows[Root] = {edge(0)};
  M->resolveDataflowCycles(Root);
  EXPECT_EQ(TheBound2::FAILED, Root->status);
  EXPECT_TRUE(M->dataflowStack.empty());
  EXPECT_TRUE(M->failedDataflowComputations.count(i));
  EXPECT_TRUE(M->failedDataflowComputations.count(j));
  // A later request fails at once instead of meeting a stale member.
  EXPECT_EQ(2, run(j, modusUpper));
  EXPECT_TRUE(M->dataflowStack.empty());
}

TEST_F(TheBound2DataflowTest, MixedDirectionsOnTheStackAreNotSupported) {
  M = make(SCS::RnkFnctForEdgeFreeSys::create(system({})));
  typedef TheBound2::DataflowComputation DC;
  Handle<DC> Up = DC::create(i, modusUpper, TheBound2::NORMAL);
  M->dataflowStack = {Up};
  // The other single direction passes it by; upper/lower cannot use it.
  EXPECT_FALSE(M->getCyclicDFComputation(i, modusLower));
  EXPECT_EQ(TheBound2::FAILED,
            M->getCyclicDFComputation(i, modusUpperLower)->status);
  EXPECT_EQ(TheBound2::NORMAL, Up->status);
  EXPECT_EQ(Up, M->getCyclicDFComputation(i, modusUpper));
  EXPECT_EQ(TheBound2::CYCLIC, Up->status);
}

TEST_F(TheBound2DataflowTest, OpenPathsAreFineOnlyWhenTheTransitionResets) {
  M = make(SCS::RnkFnctForEdgeFreeSys::create(system({})));
  typedef TheBound2::DataflowComputation DC;
  Handle<DC> I = DC::create(i, modusUpper, TheBound2::CYCLIC),
             J = DC::create(j, modusUpper, TheBound2::CYCLIC);
  auto run = [&](CT T, long Step) {
    TheBound2::EdgeMap Edges;
    Edges[I] = TheBound2::DataflowWithSource{
        TheBound2::Dataflow::create(num(Step), T->associatedTransition, 0,
                                    false),
        J};
    std::vector<Handle<TheBound2::Dataflow>> Up, Down;
    bool Fine = M->computeCycles(Edges, Up, Down);
    EXPECT_TRUE(Edges.empty());
    return std::make_pair(Fine, Up.size() * 10 + Down.size());
  };
  // i gets j + 1 on a path; whether j is reset there decides.
  EXPECT_EQ(std::make_pair(false, size_t(10)), run(looped({{i, j}}), 1));
  EXPECT_EQ(std::make_pair(true, size_t(10)), run(looped({{j, n}}), 1));
  // A step of 0 moves nothing: no summary.
  EXPECT_EQ(std::make_pair(true, size_t(0)), run(looped({{j, n}}), 0));
}

TEST_F(TheBound2DataflowTest, EveryEdgeOfAWalkCountsOnItsOwn) {
  M = make(SCS::RnkFnctForEdgeFreeSys::create(system({})));
  CT T = looped({{i, j}, {j, k}, {k, j}});
  typedef TheBound2::DataflowComputation DC;
  // Created in this order, the walks start at i.
  Handle<DC> Members[] = {DC::create(i, modusUpper, TheBound2::CYCLIC),
                          DC::create(j, modusUpper, TheBound2::CYCLIC),
                          DC::create(k, modusUpper, TheBound2::CYCLIC)};
  struct Edge {
    int into, from;
    long step;
    bool onCycle;
  };
  struct Case {
    char const *name;
    std::vector<Edge> edges;
    std::vector<long> up, down;
  } const Cases[] = {
      // i takes j less 1, and j and k go round, raised by 1: the walk from
      // i sums to 0, yet each pass raises the round by 1.
      {"tail into a raised cycle",
       {{0, 1, -1, false}, {1, 2, 1, true}, {2, 1, 0, true}},
       {1},
       {-1}},
      // A swap that raises one way and lowers the other: round trips
      // cancel, a single pass does not.
      {"swap raised one way",
       {{0, 1, 1, true}, {1, 0, -1, true}},
       {1},
       {-1}},
      // Two edges with the same step raise no value twice on one pass.
      {"equal steps", {{0, 1, 2, true}, {1, 0, 2, true}}, {2}, {}},
      // A path out of the part: each of its edges counts as well.
      {"open path", {{0, 1, 3, false}, {1, 2, -2, false}}, {3}, {-2}},
  };
  for (Case const &C : Cases) {
    TheBound2::EdgeMap Edges;
    std::vector<Handle<TheBound2::Dataflow>> Made;
    for (Edge const &E : C.edges) {
      Made.push_back(TheBound2::Dataflow::create(
          num(E.step), T->associatedTransition, 0, false));
      Edges[Members[E.into]] =
          TheBound2::DataflowWithSource{Made.back(), Members[E.from]};
    }
    std::vector<Handle<TheBound2::Dataflow>> Up, Down;
    EXPECT_TRUE(M->computeCycles(Edges, Up, Down)) << C.name;
    EXPECT_TRUE(Edges.empty()) << C.name;
    auto steps = [](std::vector<Handle<TheBound2::Dataflow>> const &Flows) {
      std::vector<long> Values;
      for (Handle<TheBound2::Dataflow> const &F : Flows) {
        EXPECT_TRUE(F->isIncrement);
        Values.push_back(dataflowmethod::intValue(
            llvm::cast<XIntConstant>(F->value.get())));
      }
      return Values;
    };
    EXPECT_EQ(C.up, steps(Up)) << C.name;
    EXPECT_EQ(C.down, steps(Down)) << C.name;
    for (size_t K = 0; K < Made.size(); ++K)
      EXPECT_EQ(C.edges[K].onCycle, Made[K]->onCycle) << C.name << " " << K;
  }
}

TEST_F(TheBound2DataflowTest, OnlyARoundThatGainsRaisesThePart) {
  // i takes j + 1 where j takes i - 2: every round loses 1, and no raise
  // is filed. k and a do the same, but another transition also copies k to
  // a: the round through it gains 1 on every pass of the first.
  looped({{i, plus(j, num(1))}, {j, minus(i, num(2))}}, 0);
  looped({{k, plus(a, num(1))}, {a, minus(k, num(2))}}, 0);
  looped({{a, k}}, 1);
  M = make(SCS::RnkFnctForEdgeFreeSys::create(system({})));
  auto raises = [&](Term T) {
    std::vector<std::string> Texts;
    for (int RF : {0, 1})
      for (std::string const &Text : describe(stored(true, T, RF)))
        if (Text.rfind("increment", 0) == 0)
          Texts.push_back(Text);
    return Texts;
  };
  for (Term T : {Term(i), Term(k)})
    EXPECT_EQ(0, run(T, modusUpper)) << text(T);
  EXPECT_EQ(std::vector<std::string>{}, raises(i));
  EXPECT_EQ(std::vector<std::string>{}, raises(j));
  EXPECT_EQ(std::vector<std::string>{"increment 1"}, raises(k));
  EXPECT_EQ(std::vector<std::string>{"increment 1"}, raises(a));
}

TEST_F(TheBound2DataflowTest, LargeStepsMayCloseARound) {
  // i takes j + 2^41 on one transition, j takes i - 2^41 + 1 on another:
  // the round gains 1 on every two passes, with steps too large to sum.
  long const Large = 1L << 41;
  looped({{i, plus(j, num(Large))}}, 0);
  looped({{j, minus(i, num(Large - 1))}}, 1);
  M = make(SCS::RnkFnctForEdgeFreeSys::create(system({})));
  std::vector<std::string> Raises;
  EXPECT_EQ(0, run(i, modusUpper));
  for (Term T : {Term(i), Term(j)})
    for (int RF : {0, 1})
      for (std::string const &Text : describe(stored(true, T, RF)))
        if (Text.rfind("increment", 0) == 0)
          Raises.push_back(Text);
  EXPECT_FALSE(Raises.empty());
}

//===----------------------------------------------------------------------===//
// Time limit
//===----------------------------------------------------------------------===//

// The analysis started at time 0, so a limit of one second has passed:
// each step stops at its first check and says where, with the number of
// relations the method was built over.
TEST_F(TheBound2DataflowTest, StepsThatRunOutOfTimeSayWhere) {
  CT Down = looped({{i, minus(i, num(1))}, {j, i}});
  M = make(proof({{i, num(0), {Down}}}));
  ASSERT_EQ(1u, Relations.size());
  getMirzelConfig()->timeOut = 1;
  auto stoppedAt = [](auto Step) {
    try {
      Step();
    } catch (TimeOutException *E) {
      std::unique_ptr<TimeOutException> Owned(E);
      EXPECT_GT(E->seconds, 0);
      return E->message;
    }
    return std::string("<no time-out>");
  };
  EXPECT_EQ(" Compute DataFlow 1 transitions",
            stoppedAt([&] { run(j, modusUpper); }));
  M->dataflowStack.clear();
  EXPECT_EQ(" Compute Dataflow 1 transitions", stoppedAt([&] {
              M->performVariableBoundComputation(modusUpper, j);
            }));

  // A part resolved with two members carries their flows along first; one
  // member alone is finished at once.
  typedef TheBound2::DataflowComputation DC;
  auto edge = [&](long Step) {
    return TheBound2::Dataflow::create(num(Step), Down->associatedTransition, 0,
                                       false);
  };
  Handle<DC> Root = DC::create(i, modusUpper, TheBound2::CYCLIC),
             Member = DC::create(j, modusUpper, TheBound2::CYCLIC);
  Root->index = Root->lowlink = Member->lowlink = 0;
  Member->index = 1;
  Root->cyclicFlows[Member] = {edge(1)};
  Member->cyclicFlows[Root] = {edge(0)};
  M->dataflowStack = {Root, Member};
  EXPECT_EQ(" Compute DataFlow-SCC 1 transitions",
            stoppedAt([&] { M->resolveDataflowCycles(Root); }));
  Handle<DC> Alone = DC::create(k, modusUpper, TheBound2::CYCLIC);
  Alone->index = Alone->lowlink = 0;
  Alone->cyclicFlows[Alone] = {edge(1)};
  M->dataflowStack = {Alone};
  EXPECT_EQ(" Compute Dataflow-SCC 1 transitions",
            stoppedAt([&] { M->resolveDataflowCycles(Alone); }));
  // The parts above hold each other; the stopped steps left them so.
  Root->cyclicFlows.clear();
  Member->cyclicFlows.clear();
  Alone->cyclicFlows.clear();
}

} // namespace
