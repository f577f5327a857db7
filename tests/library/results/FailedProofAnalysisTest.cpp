//===- FailedProofAnalysisTest.cpp - Why a termination proof failed -------===//

#include "ResultBaseFixture.h"

#include "library/results/FailedProofAnalysis.h"

#include <map>
#include <set>
#include <string>

namespace mirzel {
namespace library {
namespace {

typedef SizeChangeSystem::RnkFnctForSCCSys Level;

/// A result that fails for the locations it is told to.
class ScriptedResult : public TheResult {
public:
  ScriptedResult(ComputationEnvironment &Env, RelationTransitions &Relations,
                 CounterTransitionsOfLocation *Locations,
                 std::set<XControlLocation const *> Failing)
      : TheResult(TheRankingFunctionKind, Env, edgeFree(), Relations,
                  Locations),
        failing(std::move(Failing)) {}

  std::string toString(XControlLocation const *Location, int) override {
    ++calls;
    if (failing.count(Location))
      throw new ComputationFailedException(
          ComputationFailedException::RFComputationFailed);
    return "ok";
  }

  std::set<XControlLocation const *> failing;
  int calls = 0;

private:
  static Handle<SizeChangeSystem::RankingFunction const> edgeFree() {
    std::set<Handle<XVariable const>> None;
    std::set<Term> NoNorms;
    return SizeChangeSystem::RnkFnctForEdgeFreeSys::create(
        StandardSizeChangeSystem::create(None.begin(), None.end(),
                                         NoNorms.begin(), NoNorms.end()));
  }
};

/// The entry -> L -> M, with N beside L.
class FailedProofTest : public ResultBaseTest {
protected:
  FailedProofTest() {
    Record.setTopLevelLoop(Entry, 1);
    MirzelResult::LoopResult *EL =
        Record.addSubLoop(Record.topLevelLoop, L, 2, 9);
    Record.addSubLoop(EL, M, 3, 8);
    Record.addSubLoop(Record.topLevelLoop, N, 10, 12);
    auto *TL = new LoopTree(L);
    TL->addSubLoop(new LoopTree(M));
    Tree->addSubLoop(TL);
    Tree->addSubLoop(new LoopTree(N));
    Levels.levelsOf = [this](XControlLocation const *Location)
        -> SecondProofLevels::LevelList const & { return Lists[Location]; };
    Levels.resetsExpression = [this](CT const &T, Term const &E) {
      return Resets.count(std::make_pair(T, text(E))) > 0;
    };
  }

  /// A level whose component is T, bounding the relations Rs.
  Level const *level(Term const &T, std::vector<Rel> const &Rs = {},
                     bool Failed = false) {
    Handle<Level> L(new Level(T));
    L->boundedRelations.insert(Rs.begin(), Rs.end());
    L->failed = Failed;
    Made.push_back(L);
    return L.get();
  }
  /// Runs the analysis with the first result failing for FirstFails and the
  /// second for SecondFails.
  void analyse(std::set<XControlLocation const *> FirstFails,
               std::set<XControlLocation const *> SecondFails) {
    ScriptedResult First(*Env, Relations, &Locations, FirstFails);
    ScriptedResult Second(*Env, Relations, &Locations, SecondFails);
    analyzeReasonForFailOfTerminationProof(First, Second, Levels, Tree.get());
  }
  int reason(XControlLocation const *Location) {
    return Record.getLoopResult(Location)->failureReason;
  }
  bool outerOnly(XControlLocation const *Location) {
    return Record.getLoopResult(Location)->onlyOuterLoopsReset;
  }

  XControlLocation *L = loop("L"), *M = loop("M", L), *N = loop("N");
  Handle<XVariable const> LocalInt = local("dummyLocalIntRF", M);
  Handle<XVariable const> LocalBool = local("dummyLocalBoolRF", M);
  Handle<XVariable const> i = local("i", M);
  SecondProofLevels Levels;
  std::map<XControlLocation const *, SecondProofLevels::LevelList> Lists;
  std::set<std::pair<CT, std::string>> Resets;
  std::vector<Handle<Level>> Made;
};

TEST_F(FailedProofTest, FailedForSomeLoopWalksTheWholeTree) {
  struct Case {
    std::set<XControlLocation const *> Failing;
    bool Expected;
    int Calls;
  } Cases[] = {
      {{}, false, 4},
      {{M}, true, 3}, // entry, L, M
      {{N}, true, 4},
      {{Entry}, true, 1},
  };
  for (Case const &C : Cases) {
    ScriptedResult Result(*Env, Relations, &Locations, C.Failing);
    EXPECT_EQ(C.Expected, failedForSomeLoop(Result, Tree.get()));
    EXPECT_EQ(C.Calls, Result.calls);
  }
}

TEST_F(FailedProofTest, ReasonCodesByOutcomeAndLocalLevels) {
  // The inner loop M fails first; its levels in the second proof decide
  // whether a local integer ranking function stands behind it.
  struct Case {
    char const *Name;
    std::vector<Term> Components;
    bool SecondFails;
    int Expected;
  } Cases[] = {
      {"no local level, both fail", {x}, true, 1},
      {"integer, both fail", {LocalInt}, true, 0},
      {"boolean only, both fail", {LocalBool}, true, 1},
      {"boolean then integer, both fail", {LocalBool, LocalInt, x}, true, 0},
      {"no local level, second succeeds", {x}, false, 3},
      {"integer, second succeeds", {LocalInt}, false, 2},
      {"boolean only, second succeeds", {LocalBool}, false, 3},
  };
  for (Case const &C : Cases) {
    SCOPED_TRACE(C.Name);
    Record.getLoopResult(M)->failureReason = 4;
    Lists[M].clear();
    for (Term const &T : C.Components)
      Lists[M].push_back(level(T));
    analyse({M}, C.SecondFails ? std::set<XControlLocation const *>{M}
                               : std::set<XControlLocation const *>{});
    EXPECT_EQ(C.Expected, reason(M));
    // Loops whose first proof holds are not analysed.
    EXPECT_EQ(4, reason(L));
    EXPECT_EQ(4, reason(N));
  }
  // Both results give the text: nothing is recorded.
  Record.getLoopResult(M)->failureReason = 4;
  analyse({}, {M});
  EXPECT_EQ(4, reason(M));
}

TEST_F(FailedProofTest, LocalLevelsResetOnlyByEnclosingLoops) {
  // M's local level bounds the relation of T; the other level is x.
  Rel Bounded = R().change(LocalInt, SCS::lt);
  CT T = transition({});
  Relations[Bounded].push_back(T);
  struct Case {
    char const *Name;
    XControlLocation const *At; // where T is filed; null: nowhere
    bool Resets;
    std::vector<char const *> Levels;
    bool Expected;
  } Cases[] = {
      {"reset by the enclosing loop", L, true, {"int", "x"}, true},
      {"reset by the loop itself", M, true, {"int", "x"}, false},
      {"reset by a loop beside it", N, true, {"int", "x"}, false},
      {"reset by an unfiled transition", nullptr, true, {"int", "x"}, false},
      {"never reset", M, false, {"int", "x"}, true},
      {"no local levels", M, true, {"x", "x"}, true},
      {"a single level", L, true, {"int"}, false},
  };
  for (Case const &C : Cases) {
    SCOPED_TRACE(C.Name);
    Record.getLoopResult(M)->onlyOuterLoopsReset = false;
    Locations.clear();
    if (C.At)
      Locations[C.At].insert(T);
    Resets.clear();
    if (C.Resets)
      Resets.insert(std::make_pair(T, std::string("x")));
    Lists[M].clear();
    for (char const *Which : C.Levels)
      Lists[M].push_back(
          std::string(Which) == "int" ? level(LocalInt, {Bounded}) : level(x));
    analyse({M}, {});
    EXPECT_EQ(C.Expected, outerOnly(M));
  }
}

TEST_F(FailedProofTest, FailedLevelsFollowTheTermsTheirTransitionsRaise) {
  // M's own transition falls on i >= 0; a transition of L may raise i and
  // is bounded by the local integer norm, when it does raise i.
  Rel OfM = R().change(i, SCS::lt).guard(XCmpExpr::createGE(i, num(0)));
  Rel OfL =
      R().change(LocalInt, SCS::lt).guard(XCmpExpr::createGE(LocalInt, num(0)));
  CT AtM = transition({{i, minus(i, num(1))}});
  struct Case {
    char const *Name;
    Term IAfterL;
    int Expected;
  } Cases[] = {
      {"L raises i", plus(i, num(1)), 0},
      {"L keeps i", i, 1},
  };
  for (Case const &C : Cases) {
    SCOPED_TRACE(C.Name);
    CT AtL = transition({});
    // The counter transition's own step, which the analysis instantiates.
    AtL = CT(new CounterSystem::CounterTransition(
        substitution({{i, C.IAfterL}}), XSubstitution::create(),
        XSubstitution::create(), AtL->associatedTransition));
    Relations.clear();
    Locations.clear();
    Relations[OfM].push_back(AtM);
    Relations[OfL].push_back(AtL);
    Locations[M].insert(AtM);
    Locations[L].insert(AtL);
    Lists[M] = {level(x, {OfM, OfL}, true)};
    analyse({M}, {M});
    EXPECT_EQ(C.Expected, reason(M));
  }
}

TEST_F(FailedProofTest, ARelationWithoutBoundingTermLeavesNothingToFollow) {
  // i falls, but nothing says it stays at least 0: the text of the missing
  // term is empty, and the transition of L, which would be followed from
  // a term found at M, is never taken.
  Rel OfM = R().change(i, SCS::lt);
  Rel OfL =
      R().change(LocalInt, SCS::lt).guard(XCmpExpr::createGE(LocalInt, num(0)));
  CT AtM = transition({{i, minus(i, num(1))}});
  CT AtL = transition({{i, plus(i, num(1))}});
  Relations[OfM].push_back(AtM);
  Relations[OfL].push_back(AtL);
  Locations[M].insert(AtM);
  Locations[L].insert(AtL);
  Lists[M] = {level(x, {OfM, OfL}, true)};
  analyse({M}, {M});
  EXPECT_EQ(1, reason(M));
}

} // namespace
} // namespace library
} // namespace mirzel
