//===- RankingFunctionResultTest.cpp - Ranking functions of loops ---------===//

#include "library/results/TheRankingFunction.h"

#include "ResultBaseFixture.h"

#include "library/program/XAssumption.h"

using namespace mirzel;
using namespace mirzel::library;

namespace {

typedef TheResult::ComputationFailedException Failure;

class RankingFunctionResultTest : public ResultBaseTest {
protected:
  RankingFunctionResultTest() { Record.setTopLevelLoop(Entry, 1); }

  /// A loop location with its entry in the result record.
  XControlLocation *registeredLoop(std::string const &Name, unsigned Line) {
    XControlLocation *L = loop(Name);
    Record.addSubLoop(Record.getLoopResult(Entry), L, Line, Line);
    return L;
  }
  /// A counter transition whose own substitution is Update, without guard.
  CT step(Bindings const &Update) {
    Handle<TransitionSystem::Transition> T =
        TransitionSystem::Transition::create(XConditionSet::create(),
                                             substitution(Update), Root);
    return CT(new CounterSystem::CounterTransition(substitution(Update), T));
  }
  /// The result keeps pointers into RF, which the caller keeps.
  std::unique_ptr<TheRankingFunction>
  result(Handle<SCS::RankingFunction const> const &RF) {
    return std::unique_ptr<TheRankingFunction>(
        new TheRankingFunction(RF, *Env, Relations, &Locations));
  }
  /// The failure code of Result's text for L; -1 when there is a text.
  static int failureOf(TheRankingFunction &Result, XControlLocation *L) {
    try {
      Result.toString(L, 2);
    } catch (Failure *E) {
      int Code = E->code;
      delete E;
      return Code;
    }
    return -1;
  }
};

// A loop that no level covers, in a proof that did not fail, runs its
// transitions at most once per entry: its ranking function is 1.
TEST_F(RankingFunctionResultTest, UncoveredLoopCountsOnce) {
  XControlLocation *L = registeredLoop("l", 3);
  Locations[L].insert(transition({}));
  Handle<StandardSizeChangeSystem> S = system({x});
  S->createProgramLocation();
  Handle<SCS::RankingFunction const> RF =
      SCS::RankingFunction::create(S, Manager);
  auto Result = result(RF);
  ASSERT_TRUE(Result->rankingFunctions.empty());
  EXPECT_EQ("  1\n", Result->toString(L, 2));
  EXPECT_EQ(1, Record.getLoopResult(L)->degree);
}

// Level 0 (x down to z) bounds the outer loop's transition, which moves y
// up; level 1 (y down to z) bounds the inner loop's. The inner loop's
// function is therefore x, then y; the outer loop's x alone.
TEST_F(RankingFunctionResultTest, LevelThatMovesAChosenComponentIsIncluded) {
  XControlLocation *Outer = registeredLoop("outer", 3);
  XControlLocation *Inner = registeredLoop("inner", 4);
  Handle<StandardSizeChangeSystem> S = system({x, y});
  std::vector<Rel> Rs = selfLoops(S, {R().down(x, z).change(y, SCS::gt),
                                      R().down(y, z).change(x, SCS::eq)});
  file(Outer, Rs[0], step({{x, minus(x, num(1))}, {y, plus(y, num(1))}}));
  file(Inner, Rs[1], step({{y, minus(y, num(1))}}));
  Handle<SCS::RankingFunction const> RF =
      SCS::RankingFunction::create(S, Manager);
  auto Result = result(RF);
  ASSERT_EQ(2u, Result->rankingFunctions.size());

  struct {
    bool WholeFunction;
    char const *Inner;
  } const Cases[] = {
      // The first component is the counter of the function's entry there.
      {true, "  (- y z)\n"},
      {false, "  (- x z)\n  (- y z)\n"},
  };
  for (auto const &Case : Cases) {
    SCOPED_TRACE(Case.WholeFunction);
    getMirzelConfig()->enableBackwardSubstitution = Case.WholeFunction;
    EXPECT_EQ(Case.Inner, Result->toString(Inner, 3));
    EXPECT_EQ(2, Record.getLoopResult(Inner)->degree);
    EXPECT_EQ("  (- x z)\n", Result->toString(Outer, 2));
    EXPECT_EQ(1, Record.getLoopResult(Outer)->degree);
  }
  ASSERT_EQ(2u, Result->lexRF[Inner].size());
}

// The assumptions of a level follow its component; those on heap data only
// on request, though their kinds are recorded in any case.
TEST_F(RankingFunctionResultTest, AssumptionsAreShownAndTheirKindsRecorded) {
  Term Positive = XCmpExpr::createGT(x, num(0));
  Term Limit = XCmpExpr::createLE(y, num(5));
  std::string PositiveText = Positive->getStrExprFlattened(3, true);
  std::string LimitText = Limit->getStrExprFlattened(3, true);
  struct {
    char const *Name;
    bool WithPositive;
    bool ShowHeap;
    std::string Text;
  } const Cases[] = {
      {"both, heap hidden", true, false,
       " assuming { " + PositiveText + " }\n"},
      {"both, heap shown", true, true,
       " assuming { " + PositiveText + " " + LimitText + " }\n"},
      {"heap only, hidden", false, false, " assuming { }\n"},
  };
  for (auto const &Case : Cases) {
    SCOPED_TRACE(Case.Name);
    Record.assumptionType0 = Record.assumptionType3 = false;
    getMirzelConfig()->printHeapAssumptions = Case.ShowHeap;
    XControlLocation *L = registeredLoop(Case.Name, 3);
    Rel Bounded = R().down(x, z);
    file(L, Bounded, transition({{x, minus(x, num(1))}}));
    Handle<SCS::RnkFnctForSCCSys> Level(new SCS::RnkFnctForSCCSys(Term(x)));
    Level->boundedRelations.insert(Bounded);
    Level->assumptions.insert(
        XAssumption::create(Limit, XAssumption::MemoryBound));
    if (Case.WithPositive)
      Level->assumptions.insert(
          XAssumption::create(Positive, XAssumption::PositiveScaledVariable));

    auto Result = result(Level);
    EXPECT_EQ("  x" + Case.Text, Result->toString(L, 2));
    EXPECT_EQ(Case.WithPositive, Record.assumptionType0);
    EXPECT_EQ(Case.WithPositive, Record.getLoopResult(L)->assumptionType0);
    EXPECT_TRUE(Record.assumptionType3);
    EXPECT_TRUE(Record.getLoopResult(L)->assumptionType3);
    Locations.clear();
    Relations.clear();
  }
}

// Without a ranking function a loop has no text: code 1, which the
// per-loop lines turn into the failure line.
TEST_F(RankingFunctionResultTest, FailedProofGivesNoRankingFunction) {
  XControlLocation *L = registeredLoop("l", 3);
  Handle<StandardSizeChangeSystem> S = system({x});
  std::vector<Rel> Rs = selfLoops(S, {R().change(x, SCS::gt)});
  file(L, Rs[0], transition({{x, plus(x, num(1))}}));
  Handle<SCS::RankingFunction const> RF =
      SCS::RankingFunction::create(S, Manager);
  auto Result = result(RF);
  EXPECT_TRUE(Result->computationFailed);
  EXPECT_EQ(Failure::RFComputationFailed, failureOf(*Result, L));
  EXPECT_EQ(Failure::RFComputationFailed, failureOf(*Result, nullptr));
}

} // namespace
