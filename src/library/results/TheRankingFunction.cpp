//===- TheRankingFunction.cpp - Ranking functions instead of bounds -------===//

#include "library/results/TheRankingFunction.h"

#include "common/MirzelConfig.h"
#include "common/MirzelResult.h"
#include "library/analysis/ComputationEnvironment.h"
#include "library/program/XTermRewriters.h"
#include "library/solver/SMTContext.h"
#include "library/terms/XTerms.h"

namespace mirzel {
namespace library {

// Builds the lexicographic ranking function of a loop location and turns it into text. toString is
// the entry: it has computeLexRF fill the location's list in lexRF on first request, then renders
// the cached levels. computeLexRF picks from the levels the base constructor numbered, using
// resetsExpression to pull in further ones. Failure leaves toString as an exception thrown by
// pointer, which the catcher has to delete. Asking for a text also writes the degree and the
// assumption kinds into the result record when there is one.
typedef SizeChangeSystem::RnkFnctForSCCSys Level;
typedef TheResult::ComputationFailedException Failure;

TheRankingFunction::TheRankingFunction(
    Handle<SizeChangeSystem::RankingFunction const> RF,
    ComputationEnvironment &Environment,
    RelationTransitions &RelationTransitionMap,
    CounterTransitionsOfLocation *LocationTransitions)
    : TheResult(TheRankingFunctionKind, Environment, RF, RelationTransitionMap,
                LocationTransitions) {
  // The base constructor has already walked RF by now, so the level numbers and counts exist even
  // for a failed proof.
  if (RF->failed)
    computationFailed = true;
}

TheRankingFunction::~TheRankingFunction() = default;

// Applies the step's substitution to Expression to get its value after the transition, then asks
// whether the guard implies before >= after. For the expression i, a step i - 1 gives i >= i - 1,
// which is implied, so the answer is false; a step i + 1 gives true. Whatever is not implied
// counts as possible growth.
bool TheRankingFunction::resetsExpression(CounterTransitionHandle Transition,
                                          Handle<XTerm const> Expression) {
  Handle<XSubstitution const> const &Step = Transition->substitution;
  Handle<XTerm const> After =
      XTermInstantiator(Step, initialMemoryState, false).apply(Expression);
  Handle<SMTContext> Context =
      contextManager->getSMTContext(Transition->associatedTransition->guard);
  return !Context->implies(XCmpExpr::create(XCmpExpr::GE, Expression, After));
}

// Adds to the list without clearing it, so the list must be empty on entry; toString calls this
// only then. If no level covers the location and some part of the proof failed, the list stays
// empty, which toString reports as a failure.
void TheRankingFunction::computeLexRF(XControlLocation const *Location) {
  LevelList &List = lexRF[Location];
  int Count;
  if (Location) {
    auto Found = levelCount.find(Location);
    Count = Found == levelCount.end() ? 0 : Found->second;
  } else {
    Count = static_cast<int>(rankingFunctions.size());
  }
  // A loop that no level covers, in a proof without failed parts, runs its
  // transitions at most once each time it is entered.
  if (Count == 0 && !rfFailed) {
    Handle<Level const> One(new Level(XIntConstant::create(1)));
    // The list holds plain pointers, so this vector has to keep the new level alive as long as the
    // object.
    constantLevels.push_back(One);
    List.push_back(One.get());
  }
  // Runs from the highest number down and adds at the front, so the list ends in ascending order:
  // taking 4, 2 and 0 yields 0, 2, 4. Each candidate is compared with all levels taken so far, so
  // the choice carries on: 2 may come in because of 4, and then 0 because of 2.
  for (std::size_t I = rankingFunctions.size(); I-- > 0;) {
    Level const *Candidate = rankingFunctions[I];
    bool Take = !Location || coveredLocations[I].count(Location);
    if (!Take) {
      // A level on which a level already taken may grow must be counted down
      // before that one.
      std::vector<CounterTransitionHandle> Covered =
          getCoveredTransitions(Candidate);
      for (CounterTransitionHandle const &T : Covered) {
        for (Level const *Taken : List)
          if (resetsExpression(T, Taken->getComponent(*typeManager))) {
            Take = true;
            break;
          }
        // The break above leaves only the loop over the taken levels; one possible growth settles
        // the candidate.
        if (Take)
          break;
      }
    }
    if (Take)
      List.push_front(Candidate);
  }
}

std::string TheRankingFunction::componentText(Level const *L) {
  MirzelConfig const *Config = getMirzelConfig();
  return L->getComponent(*typeManager)
      ->getStrExprFlattened(Config->prettyPrinted,
                            !Config->printPointerDereferences);
}

namespace {

// Ordered by CmpXAssumption, so an assumption that several levels share is printed once.
typedef std::set<Handle<XAssumption const>, XAssumption::CmpXAssumption>
    ShownAssumptions;

std::string assumptionTexts(ShownAssumptions const &Shown) {
  std::string Text;
  for (Handle<XAssumption const> const &A : Shown)
    Text += A->getTerm()->getStrExprFlattened(3, true) + " ";
  return Text;
}

} // namespace

void TheRankingFunction::collectAssumptions(Level const *L,
                                            XControlLocation const *Location,
                                            ShownAssumptions &Shown) {
  bool ShowHeap = getMirzelConfig()->printHeapAssumptions;
  MirzelResult *Record = environment->result;
  MirzelResult::LoopResult *Loop =
      Record && Location ? Record->getLoopResult(Location) : nullptr;
  for (Handle<XAssumption const> const &A : L->assumptions) {
    if (ShowHeap || !A->isHeapAssumption())
      Shown.insert(A);
    // The kind counts even where its assumption is not shown.
    if (Record)
      setAssumptionKindUsed(*Record, A->getAssType());
    if (Loop)
      setAssumptionKindUsed(*Loop, A->getAssType());
  }
}

std::string TheRankingFunction::toString(XControlLocation const *Location,
                                         int) {
  if (lexRF[Location].empty())
    computeLexRF(Location);
  LevelList const &List = lexRF[Location];
  // An empty list is not remembered as a failure; the next request computes it again.
  if (List.empty())
    throw new Failure(Failure::RFComputationFailed);

  MirzelResult *Record = environment->result;
  MirzelResult::LoopResult *Loop =
      Record && Location ? Record->getLoopResult(Location) : nullptr;
  ShownAssumptions Shown;

  if (List.size() == 1) {
    Level const *Only = List.front();
    if (Loop)
      Loop->degree = 1;
    if (Only->failed)
      throw new Failure(Failure::RFComputationFailed);
    std::string Text = "  " + componentText(Only);
    if (Only->assumptions.empty())
      return Text + "\n";
    collectAssumptions(Only, Location, Shown);
    // Each assumption text ends in a space, so a level i with the assumption n > 0 reads "  i
    // assuming { n > 0 }".
    return Text + " assuming { " + assumptionTexts(Shown) + "}\n";
  }

  // In whole-function mode the first level is the artificial counter of the
  // function's entry, which says nothing about the loop.
  bool SkipFirst = getMirzelConfig()->enableBackwardSubstitution;
  std::string Text;
  unsigned Number = 0;
  for (Level const *L : List) {
    // One failed level discards the whole text, even if it is the one that would be skipped. This
    // happens before the degree or an assumption kind is recorded for a list of several levels.
    if (L->failed)
      throw new Failure(Failure::RFComputationFailed);
    if (!(SkipFirst && Number == 0))
      Text += "  " + componentText(L) + "\n";
    ++Number;
  }
  // The degree counts the skipped first level too: with SkipFirst, three levels print two lines
  // and give degree 3.
  if (Loop)
    Loop->degree = static_cast<int>(List.size());
  for (Level const *L : List)
    collectAssumptions(L, Location, Shown);
  if (!Shown.empty())
    Text += "  assuming { " + assumptionTexts(Shown) + "}\n";
  return Text;
}

} // namespace library
} // namespace mirzel
