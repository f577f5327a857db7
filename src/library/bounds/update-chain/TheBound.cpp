//===- TheBound.cpp - Update-chain bound method: object and chain terms ---===//

#include "library/bounds/update-chain/TheBound.h"

#include "common/GlobalFunctions.h"
#include "common/MirzelConfig.h"
#include "common/TimeOutException.h"
#include "library/analysis/ComputationEnvironment.h"
#include "library/analysis/LoopTree.h"
#include "library/bounds/update-chain/UpdateChainRewriters.h"
#include "library/solver/SMTContext.h"

#include "llvm/Support/raw_ostream.h"

#include <algorithm>

namespace mirzel {
namespace library {

typedef TheResult::ComputationFailedException Failure;

TheBound::TheBound(Handle<SizeChangeSystem::RankingFunction const> RF,
                   RelationTransitions &RelationTransitionMap,
                   ComputationEnvironment &Environment,
                   TermChecker *OverLoopVariablesChecker,
                   TermChecker *DefinednessChecker,
                   Handle<XSubstitution const> InitialSubstitution,
                   TermChecker *InitialValueChecker, LoopTree const *Tree,
                   CounterTransitionsOfLocation *LocationTransitions,
                   CounterTransitionsOfLocation const *LastPassEntries)
    : TheResult(TheBoundKind, Environment, RF, RelationTransitionMap,
                LocationTransitions),
      overLoopVariablesChecker(OverLoopVariablesChecker),
      definednessChecker(DefinednessChecker),
      simplifier(Environment.initialMemoryState, *Environment.typeManager),
      infixWriter(&Environment.artificialXTerms),
      symbolicVariableExtractor(*DefinednessChecker),
      initialSubstitution(InitialSubstitution ? InitialSubstitution
                                              : Handle<XSubstitution const>(
                                                    XSubstitution::create())),
      initialValueChecker(InitialValueChecker), maxConstantIncrementRF(0),
      topLevelDefinedness(
          Tree ? Tree->location : nullptr, nullptr, false,
          Handle<XShadowEnvironment const>(Environment.shadowEnvironment)),
      dependencies(Environment.typeManager), loopTree(Tree),
      recordedRFLoop(nullptr), recordedUpdateLoop(nullptr), proof(RF),
      loopEntries(Tree, LocationTransitions) {
  if (RF->failed || RF->_computationFailedOverAll())
    computationFailed = true;

  if (LastPassEntries)
    for (auto const &Entry : *LastPassEntries)
      if (!Entry.second.empty())
        lastPasses.emplace_back(Entry.first,
                                std::vector<CounterTransitionHandle>(
                                    Entry.second.begin(), Entry.second.end()));

  size_t N = rankingFunctions.size();
  updates.assign(N, std::vector<Update>(N + lastPasses.size()));
  dependencies.waitsFor.resize(N);
  rowErrorCodes.assign(N, 0);
  rebasedStarts.assign(N, {});

  if (locationTransitions)
    for (auto const &Entry : *locationTransitions)
      for (CounterTransitionHandle const &T : Entry.second)
        transitionLocations.insert(std::make_pair(T, Entry.first));

  startArtificialCounter();

  // A failed ranking function has no chain term; its component is no
  // count of anything.
  for (size_t I = 0; I < N; ++I)
    if (rankingFunctions[I]->failed)
      rowErrorCodes[I] = Failure::RFComputationFailed;

  // Row 0 has no columns, but an uncovered transition may still raise its
  // component.
  findUncoveredTransitions();
  if (N > 0 && !rowErrorCodes[0]) {
    try {
      checkUncoveredIncreases(rankingFunctions[0]);
    } catch (Failure *E) {
      rowErrorCodes[0] = E->code;
      delete E;
    }
  }
  for (size_t K = 0; K < N; ++K) {
    if (rowErrorCodes[K])
      continue;
    try {
      checkOwnSteps(static_cast<unsigned>(K));
    } catch (Failure *E) {
      rowErrorCodes[K] = E->code;
      delete E;
    }
  }

  // Rows are filled up to the first failed ranking function; ranking
  // function 0 has no earlier one to be updated by, only the passes that
  // leave a loop.
  if (N > 0 && !rowErrorCodes[0])
    setLastPassUpdates(0, rankingFunctions[0]);
  size_t I = 1;
  for (; I < N && !rankingFunctions[I]->failed; ++I) {
    checkTime(" computing Updates");
    setUpdateTerm(I, rankingFunctions[I]);
  }

  // The rows from there on never got their updates: their chain terms
  // would be the initial values alone. And entries still waiting for such
  // rows would keep their placeholders. Neither may show as a bound.
  for (; I < N; ++I)
    rowErrorCodes[I] = Failure::RFComputationFailed;
  std::vector<int> Pending;
  for (auto const &Waiting : dependencies.waiting)
    if (!Waiting.second.empty())
      Pending.push_back(Waiting.first);
  for (int K : Pending)
    propagateFailureToUpdatesDependingOnGivenRF(K);
}

TheBound::~TheBound() = default;

void TheBound::checkTime(char const *Stage) {
  checkTimeLimit(environment->startTime, Stage);
}

std::vector<TheResult::CounterTransitionHandle>
TheBound::allCounterTransitions() const {
  std::vector<CounterTransitionHandle> All;
  for (auto const &Entry : *relationTransitions)
    All.insert(All.end(), Entry.second.begin(), Entry.second.end());
  return All;
}

MirzelResult::LoopResult *
TheBound::loopResultOf(XControlLocation const *Location) {
  if (!environment->result || !Location)
    return nullptr;
  return environment->result->getLoopResult(Location);
}

void TheBound::markAssumptionKind(XControlLocation const *Location, int Kind) {
  MirzelResult *Record = environment->result;
  if (!Record)
    return;
  MirzelResult::LoopResult *Loop = loopResultOf(Location);
  switch (Kind) {
  case 0:
    Record->assumptionType0 = true;
    if (Loop)
      Loop->assumptionType0 = true;
    break;
  case 1:
    Record->assumptionType1 = true;
    if (Loop)
      Loop->assumptionType1 = true;
    break;
  case 2:
    Record->assumptionType2 = true;
    if (Loop)
      Loop->assumptionType2 = true;
    break;
  case 3:
    Record->assumptionType3 = true;
    if (Loop)
      Loop->assumptionType3 = true;
    break;
  case 4:
    Record->assumptionType4 = true;
    if (Loop)
      Loop->assumptionType4 = true;
    break;
  default:
    break;
  }
}

//===----------------------------------------------------------------------===//
// Rows of the update matrix and chain terms
//===----------------------------------------------------------------------===//

bool TheBound::setUpdateTerm(unsigned I, Level const *RF) {
  MirzelConfig const *Config = getMirzelConfig();
  llvm::raw_ostream &Out = llvm::outs();
  if (Config->debugLevel > 1)
    Out << "setting updateterm on " << I << " ("
        << RF->getComponent(*typeManager) << ")\n";
  clearRowWalks();
  if (rowErrorCodes[I]) {
    propagateFailureToUpdatesDependingOnGivenRF(I);
    return false;
  }

  try {
    checkUncoveredIncreases(RF);
  } catch (Failure *E) {
    rowErrorCodes[I] = E->code;
    delete E;
    propagateFailureToUpdatesDependingOnGivenRF(I);
    return false;
  }

  // Once a post-term has filled the row (and resolved what waits for it),
  // the updates of this component must not overwrite its entries.
  unsigned const Rebasings = rebasedRows;
  for (int J = static_cast<int>(I) - 1; J >= 0; --J) {
    if (Rebasings != rebasedRows)
      return true;
    if (Config->debugLevel > 1)
      Out << "checking transitions " << J << "\n";
    std::vector<CounterTransitionHandle> Covered =
        getCoveredTransitions(rankingFunctions[J]);
    try {
      if (Covered.empty())
        continue;
      if (Covered.size() == 1) {
        Handle<XTerm const> U =
            getUpdateTerm(I, RF, J, Covered.front(), nullptr);
        if (!U) {
          if (Config->debugLevel > 1)
            Out << "noupdate\n";
          continue;
        }
        if (Config->debugLevel > 1)
          Out << "update: " << simplifier.apply(U) << "\n";
        updates[I][J] = Update{U, 0, true};
        continue;
      }

      // Several transitions: the largest of their updates. Each transition
      // counts, even where its post-term reads like an earlier one's: the
      // same name can stand for the value left by another loop, and the
      // guard that bounds it is the transition's own.
      TermSet Results;
      for (CounterTransitionHandle const &T : Covered) {
        checkTime(" Computing Updates for all Covered Transitions");
        Handle<XTerm const> U = getUpdateTerm(I, RF, J, T, nullptr);
        if (Rebasings != rebasedRows)
          return true;
        if (!U) {
          if (Config->debugLevel > 1)
            Out << "noupdate\n";
          continue;
        }
        if (Config->debugLevel > 1)
          Out << "update: " << U << "\n";
        Results.insert(U);
      }
      if (Results.size() == 1)
        updates[I][J] = Update{*Results.begin(), 0, true};
      else if (Results.size() > 1)
        updates[I][J] = Update{XACIExpr::create((*Results.begin())->getType(),
                                                XACIExpr::MAX, Results.begin(),
                                                Results.end()),
                               0, true};
    } catch (Failure *E) {
      int Code = E->code;
      delete E;
      updates[I][J] = Update{XIntConstant::create(-1), Code, true};
      propagateFailureToUpdatesDependingOnGivenRF(I);
      return false;
    }
  }
  if (Rebasings != rebasedRows)
    return true;
  if (!setLastPassUpdates(I, RF))
    return false;
  if (Rebasings != rebasedRows)
    return true;

  Handle<XTerm const> Chain;
  try {
    Chain = getChainTerm2(I);
  } catch (Failure *E) {
    delete E;
    propagateFailureToUpdatesDependingOnGivenRF(I);
    return false;
  }
  resolveUpdatesDependingOnGivenRF(I, Chain);
  return true;
}

Handle<XTerm const> TheBound::atLeastZero(Handle<XTerm const> const &T) {
  if (auto const *C = llvm::dyn_cast<XIntConstant>(T.get()))
    if (C->getValue() >= 0)
      return T;
  if (auto const *Max = llvm::dyn_cast<XACIExpr>(T.get()))
    if (Max->getOpCode() == XACIExpr::MAX)
      for (Handle<XTerm const> const &Operand : Max->getOperands())
        if (auto const *C = llvm::dyn_cast<XIntConstant>(Operand.get()))
          if (C->getValue() >= 0)
            return T;
  return XACIExpr::createMax(T->getType(), T, XIntConstant::create(0));
}

Handle<XTerm const> TheBound::getChainTerm2(int I) {
  MirzelConfig const *Config = getMirzelConfig();
  llvm::raw_ostream &Out = llvm::outs();
  if (Config->debugLevel > 1)
    Out << "relevantRF: " << I << "\n";
  if (rowErrorCodes[I])
    throw new Failure(rowErrorCodes[I]);

  Handle<XTerm const> Component =
      rankingFunctions[I]->getComponent(*typeManager);
  // A level without a component has nothing to start a chain from.
  if (!Component)
    throw new Failure(Failure::RFComputationFailed);
  Handle<XTerm const> Init =
      XSubstitutorWithMemory(initialMemoryState, initialSubstitution)
          .apply(Component);
  auto initialValue = [&Init]() {
    if (!Init)
      throw new Failure(Failure::RFComputationFailed);
    return Init;
  };
  std::vector<Handle<XTerm const>> LastPasses;
  addLastPassSummands(I, LastPasses);
  if (I == 0 && LastPasses.empty())
    return initialValue();

  XType const *Int = typeManager->getIntegerType();
  std::vector<Handle<XTerm const>> Summands;
  bool WithInitialValue = initialValueChecker->check(Component);
  if (WithInitialValue)
    Summands.push_back(initialValue());
  for (size_t J = 0; J < rankingFunctions.size(); ++J) {
    Update const &Entry = updates[I][J];
    if (!Entry.set)
      continue;
    if (Config->debugLevel > 1)
      Out << " " << I << " is updated on " << J << " by " << Entry.term << "\n";
    if (Entry.errorCode != 0)
      throw new Failure(Entry.errorCode);
    // Valid entries lie below the diagonal; the recursion only descends.
    if (static_cast<int>(J) >= I)
      continue;
    Handle<XTerm const> Earlier = getChainTerm2(J);
    Summands.push_back(XACExpr::create(Int, XACExpr::PROD, atLeastZero(Earlier),
                                       atLeastZero(Entry.term)));
  }
  Summands.insert(Summands.end(), LastPasses.begin(), LastPasses.end());
  for (Handle<XTerm const> const &Start : rebasedStarts[I]) {
    Handle<XTerm const> Entry =
        XSubstitutorWithMemory(initialMemoryState, initialSubstitution)
            .apply(Start);
    if (!Entry)
      throw new Failure(Failure::RFComputationFailed);
    Summands.push_back(atLeastZero(Entry));
  }
  if (Summands.empty())
    return initialValue();
  // Without its value on entry the chain term counts only what transitions
  // set: a value read inside the nest, which none sets, is never counted.
  if (!WithInitialValue)
    for (Handle<XVariable const> const &V :
         symbolicVariableExtractor.apply(Component))
      if (!initialValueChecker->check(V) && !setInTheNest(V))
        throw new Failure(Failure::UnboundLocalVariable);
  if (Summands.size() == 1)
    return Summands.front();
  // A reset sets the component whatever it was before: an initial value
  // below 0 takes nothing away from the runs that follow it.
  if (WithInitialValue)
    Summands.front() = atLeastZero(Summands.front());
  return XACExpr::create(Int, XACExpr::SUM, Summands.begin(), Summands.end());
}

unsigned TheBound::getLengthOfUpdateChain(unsigned I) {
  if (I == 0 || I >= updates.size())
    return 0;
  unsigned Longest = 0;
  for (unsigned J = 0; J < I; ++J)
    if (updates[I][J].isValid())
      Longest = std::max(Longest, 1 + getLengthOfUpdateChain(J));
  return Longest;
}

//===----------------------------------------------------------------------===//
// Bounds
//===----------------------------------------------------------------------===//

Handle<XTerm const> TheBound::computeBound(XControlLocation const *Location) {
  MirzelConfig const *Config = getMirzelConfig();
  // Visits through an uncovered transition below a level are in no chain
  // term; one outside every level adds its single run.
  if (uncountedLocations.count(Location))
    throw new Failure(Failure::RFComputationFailed);
  auto Once = runsOnce.find(Location);
  unsigned RunsOnce = Once == runsOnce.end() ? 0 : Once->second;
  int N = static_cast<int>(rankingFunctions.size());
  int Count = N;
  if (Location) {
    auto Found = levelCount.find(Location);
    Count = Found == levelCount.end() ? 0 : Found->second;
  }
  if (Count == 0) {
    if (rfFailed)
      throw new Failure(Failure::RFComputationFailed);
    // Without a level the bound prints as 1 already.
    if (RunsOnce <= 1)
      return Handle<XTerm const>();
    Handle<XTerm const> Bound = XIntConstant::create(RunsOnce);
    if (Location)
      boundCache[Location] = Bound;
    else
      wholeBound = Bound;
    return Bound;
  }

  std::vector<Handle<XTerm const>> Summands;
  for (int K = N - 1; K >= 0; --K) {
    if (Location && !coveredLocations[K].count(Location))
      continue;
    for (Handle<XAssumption const> const &A :
         rankingFunctions[K]->assumptions) {
      bool Shown = Config->printHeapAssumptions || !A->isHeapAssumption();
      if (Location) {
        if (Shown)
          locationAssumptions[Location].insert(A);
        markAssumptionKind(Location, A->getAssType());
      } else if (Shown) {
        assumptions.insert(A);
      }
    }
    if (rankingFunctions[K]->failed)
      throw new Failure(Failure::RFComputationFailed);
    Handle<XTerm const> Chain = namedByEntryValues(getChainTerm2(K));
    // A bound is read over the values on entry to the nest: a loop's own
    // variable (a copy no transition sets, an initial value that is none)
    // or a placeholder left in it names nothing there.
    if (Chain && !initialValueChecker->check(Chain)) {
      if (Config->debugLevel > 0)
        llvm::outs() << "\nERROR - the bound of " << K
                     << " is not over values on entry: " << termString(Chain)
                     << "\n";
      throw new Failure(Failure::UnboundLocalVariable);
    }
    if (Chain)
      Summands.push_back(Chain);
  }
  // Ranking functions cover the location, yet nothing bounds it: that is no
  // bound of 1.
  if (Summands.empty())
    throw new Failure(Failure::RFComputationFailed);
  if (RunsOnce)
    Summands.push_back(XIntConstant::create(RunsOnce));
  if (Summands.size() > 1)
    for (Handle<XTerm const> &Summand : Summands)
      Summand = atLeastZero(Summand);

  Handle<XTerm const> Bound =
      Summands.size() == 1
          ? Summands.front()
          : Handle<XTerm const>(XACExpr::create(Summands.front()->getType(),
                                                XACExpr::SUM, Summands.begin(),
                                                Summands.end()));
  if (Location)
    boundCache[Location] = Bound;
  else
    wholeBound = Bound;
  return Bound;
}

Handle<XTerm const>
TheBound::namedByEntryValues(Handle<XTerm const> const &Chain) {
  if (!Chain || !initialSubstitution)
    return Chain;
  // Memory that the loops write has a variable of its own at the header,
  // without a name; where a chain keeps it as a value that does not change,
  // it is the memory on entry, which has one.
  Handle<XSubstitution> Unnamed = XSubstitution::create();
  for (Handle<XVariable const> const &V : symbolicVariableExtractor.apply(Chain))
    if (!V->hasOwnName())
      if (Handle<XTerm const> Entry = initialSubstitution->map(V))
        Unnamed->insert(V, Entry);
  if (Unnamed->empty())
    return Chain;
  return XSubstitutor(Unnamed).apply(Chain);
}

Handle<XTerm const> TheBound::getBound(XControlLocation const *Location) {
  if (!Location) {
    if (!wholeBound)
      computeBound(nullptr);
    return wholeBound;
  }
  auto Found = boundCache.find(Location);
  if (Found == boundCache.end() || !Found->second)
    computeBound(Location);
  Found = boundCache.find(Location);
  return Found == boundCache.end() ? Handle<XTerm const>() : Found->second;
}

std::string TheBound::toString(XControlLocation const *Location, int) {
  MirzelConfig const *Config = getMirzelConfig();
  Handle<XTerm const> Bound = getBound(Location);
  std::string Text;
  if (!Bound) {
    Text = "1";
  } else {
    if (Config->prettyPrintLevelBound > 1)
      Bound = simplifier.apply(Bound);
    if (Location && Config->enableBackwardSubstitution &&
        !topLevelDefinedness.check(Bound))
      if (MirzelResult::LoopResult *Loop = loopResultOf(Location))
        Loop->boundNotDefinedAtHeader = true;
    Text = Config->prettyPrintLevelBound != 0
               ? infixWriter.apply(Bound, true)
               : Bound->getStrExprFlattened(Config->prettyPrinted,
                                            !Config->printPointerDereferences);
  }

  if (Location) {
    auto Found = locationAssumptions.find(Location);
    assumptions =
        Found == locationAssumptions.end() ? AssumptionSet() : Found->second;
  }
  if (assumptions.empty())
    return Text;
  Text += " assuming { ";
  for (Handle<XAssumption const> const &A : assumptions) {
    if (A->getTerm())
      Text += A->getTerm()->getStrExprFlattened(3, true);
    Text += " ";
  }
  Text += "}\n";
  return Text;
}

void TheBound::startArtificialCounter() {
  // The counter of the artificial loop around a whole function's nests:
  // its entry steps raise it from 0 to 1, so the level it bounds runs once.
  // It is no variable of the program and has no value on entry of its own.
  Handle<XVariable const> Counter;
  auto Look = [&Counter](CounterTransitionHandle const &T) {
    if (!Counter && T->substitution)
      for (auto const &Binding : *T->substitution)
        if (Binding.first->getName(false, false) ==
            CounterSystem::artificialCounterName)
          Counter = Binding.first;
  };
  for (CounterTransitionHandle const &T : allCounterTransitions())
    Look(T);
  if (locationTransitions)
    for (auto const &Entry : *locationTransitions)
      for (CounterTransitionHandle const &T : Entry.second)
        Look(T);
  artificialCounter = Counter;
  if (!Counter || initialSubstitution->map(Counter))
    return;
  Handle<XSubstitution> Start = XSubstitution::create();
  for (auto const &Binding : *initialSubstitution)
    Start->insert(Binding.first, Binding.second);
  Start->insert(Counter, XIntConstant::create(0));
  initialSubstitution = Start;
}

bool TheBound::readsCarriedValue(CounterTransitionHandle const &T,
                                 Handle<XTerm const> const &Term) {
  if (!artificialCounter || !loopTree || !T->substitution ||
      !T->substitution->map(artificialCounter))
    return false;
  // The header values of the top-level loops are last set on their last
  // returns to the headers, by the transitions of their nests, which the
  // walks count; those of the nest that T enters are set by T and that
  // nest. Any other value read on the way into the nest was set after
  // that, on the pass that left an earlier loop, or is an inner loop's of
  // an earlier nest, which the transitions leave stale once they carry its
  // changes on the outer loop's variable.
  XControlLocation const *Entered = getXControlLocation(T);
  auto isKnown = [&](Handle<XVariable const> const &V) {
    for (LoopTree const *Top : loopTree->subLoops) {
      if (!Top->location)
        continue;
      if (Top->location->variables.count(V))
        return true;
      if (Top->location != Entered)
        continue;
      std::vector<LoopTree const *> Nest(1, Top);
      while (!Nest.empty()) {
        LoopTree const *Loop = Nest.back();
        Nest.pop_back();
        if (Loop->location && Loop->location->variables.count(V))
          return true;
        Nest.insert(Nest.end(), Loop->subLoops.begin(), Loop->subLoops.end());
      }
    }
    return false;
  };
  SymbolicVariableExtractor WithoutEntryValue(*initialValueChecker);
  for (Handle<XVariable const> const &V : WithoutEntryValue.apply(Term))
    if (!isKnown(V))
      return true;
  return false;
}

void TheBound::findUncoveredTransitions() {
  // Per transition that no level covers: whether one of its relations lies
  // in the system of some level. Then it runs within that level's round, as
  // often as the round goes; otherwise it is on no cycle of the nest and
  // runs at most once per entry.
  std::map<CounterTransitionHandle, bool> BelowLevel;
  // A failed level's transitions are counted by no chain term either.
  auto Note = [&](CounterTransitionHandle const &T, bool Below) {
    unsigned Level = getRankingFunction(T);
    if (Level < updates.size() && !rankingFunctions[Level]->failed)
      return;
    auto Found = BelowLevel.insert(std::make_pair(T, Below));
    if (Found.second)
      uncoveredTransitions.push_back(T);
    else if (Below)
      Found.first->second = true;
  };
  // Where the proof failed, its parts need not be the nest's cycles (a
  // guard that the failed part's own values refute can cut a cycle that
  // runs): a transition outside every level may then run any number of
  // times.
  bool ProofFailed =
      rfFailed || std::any_of(rankingFunctions.begin(), rankingFunctions.end(),
                              [](Level const *L) { return L->failed; });
  for (auto const &Entry : *relationTransitions) {
    bool Below =
        ProofFailed ||
        std::any_of(rankingFunctions.begin(), rankingFunctions.end(),
                    [&Entry](Level const *L) {
                      return L->system &&
                             L->system->relations.count(Entry.first) != 0;
                    });
    for (CounterTransitionHandle const &T : Entry.second)
      Note(T, Below);
  }
  // A transition that no relation abstracts was never seen by the proof:
  // nothing says how often it runs.
  if (locationTransitions)
    for (auto const &Entry : *locationTransitions)
      for (CounterTransitionHandle const &T : Entry.second)
        if (!BelowLevel.count(T))
          Note(T, true);

  auto File = [&](XControlLocation const *Location,
                  CounterTransitionHandle const &T) {
    if (BelowLevel[T])
      uncountedLocations.insert(Location);
    else
      ++runsOnce[Location];
  };
  for (CounterTransitionHandle const &T : uncoveredTransitions)
    File(nullptr, T);
  if (locationTransitions)
    for (auto const &Entry : *locationTransitions)
      for (CounterTransitionHandle const &T : Entry.second)
        if (BelowLevel.count(T))
          File(Entry.first, T);
}

void TheBound::checkUncoveredIncreases(Level const *RF) {
  if (uncoveredTransitions.empty())
    return;
  Handle<XTerm const> Component = RF->getComponent(*typeManager);
  if (!Component)
    return; // the chain term fails on its own
  Handle<XTerm const> C = ReplaceNonFixedArrayAccessIndecesByUndefined(
                              definednessChecker, initialMemoryState)
                              .visitXTerm(Component);
  if (!C)
    return;
  for (CounterTransitionHandle const &T : uncoveredTransitions) {
    Handle<XTerm const> After = performCounterTransition(C, T);
    if (rfIsUpdated(C, T, After))
      storeError(C, T, After);
    // Nor may it raise the values a run of the loop starts from.
    for (Handle<XTerm const> const &First : firstPassValues(RF, C, T))
      if (rfIsUpdated(C, T, First))
        storeError(C, T, First);
  }
}

void TheBound::checkOwnSteps(unsigned I) {
  Level const *RF = rankingFunctions[I];
  Handle<XTerm const> C = RF->getComponent(*typeManager);
  if (!C)
    return; // the chain term fails on its own
  auto Kind = C->getType()->getSubClassId();
  if (Kind != XType::IntegerTypeId && Kind != XType::UnsignedIntegerTypeId)
    return;
  // The proof may have read a step in the light of the next one (the next
  // visit of the same transition, the value a variable takes over, two
  // steps at once); the chain term counts single steps.
  std::vector<Handle<XTerm const>> Assumed;
  for (Handle<XAssumption const> const &A : RF->assumptions)
    if (A->getTerm())
      Assumed.push_back(A->getTerm());
  // Paths through one loop often hold the same guard and the same step.
  std::set<std::vector<Handle<XTerm const>>, XTerm::cmpXTermSequence> Proven;
  for (CounterTransitionHandle const &T : getCoveredTransitions(RF)) {
    Handle<XTerm const> Before = localize(C, T);
    Handle<XTerm const> After = localize(performCounterTransition(C, T), T);
    std::vector<Handle<XTerm const>> Asked;
    if (Before && After) {
      XConditionSet::TermSet const &All =
          T->associatedTransition->guard->getAllConditions();
      Asked.assign(All.begin(), All.end());
      Asked.push_back(Before);
      Asked.push_back(After);
      if (Proven.count(Asked))
        continue;
    }
    // The assumptions join the guard in a pooled context of their own: a
    // level over the guard's would be pushed and asserted anew for every
    // transition.
    Handle<SMTContext> Context;
    if (Assumed.empty()) {
      Context = guardContexts.get(T->associatedTransition->guard);
    } else {
      XConditionSet::TermSet const &All =
          T->associatedTransition->guard->getAllConditions();
      std::vector<Handle<XTerm const>> Conditions(All.begin(), All.end());
      Conditions.insert(Conditions.end(), Assumed.begin(), Assumed.end());
      Context = guardContexts.get(Conditions);
    }
    if (!Before || !After ||
        !Context->implies(XCmpExpr::create(XCmpExpr::LT, After, Before)) ||
        !Context->implies(
            XCmpExpr::create(XCmpExpr::GT, Before, XIntConstant::create(0)))) {
      if (getMirzelConfig()->debugLevel > 0)
        llvm::outs() << "\nERROR - a step of " << I
                     << " does not take it down from above 0: " << termString(C)
                     << "\n";
      throw new Failure(Failure::PotentialBoundLoops);
    }
    Proven.insert(std::move(Asked));
  }
  Handle<XTerm const> Fixed = ReplaceNonFixedArrayAccessIndecesByUndefined(
                                  definednessChecker, initialMemoryState)
                                  .visitXTerm(C);
  if (!Fixed)
    return;
  // The other relations of the level's system are those of the levels
  // below it, which may run between its own steps.
  if (!RF->system)
    return;
  for (auto const &Entry : *relationTransitions) {
    if (!RF->system->relations.count(Entry.first))
      continue;
    for (CounterTransitionHandle const &T : Entry.second)
      if (getRankingFunction(T) != I &&
          rfIsUpdated(Fixed, T, performCounterTransition(Fixed, T))) {
        if (getMirzelConfig()->debugLevel > 0)
          llvm::outs() << "\nERROR - a step below " << I
                       << " can raise it: " << termString(C) << "\n";
        throw new Failure(Failure::PotentialBoundLoops);
      }
  }
}

//===----------------------------------------------------------------------===//
// Failures, locations and traces
//===----------------------------------------------------------------------===//

void TheBound::storeError(Handle<XTerm const> R, CounterTransitionHandle T,
                          Handle<XTerm const> RAfter) {
  MirzelConfig const *Config = getMirzelConfig();
  llvm::raw_ostream &Out = llvm::outs();
  if (Config->debugLevel > 0) {
    Out << "\nERROR - could not classify update\n";
    Out << "r: " << termString(R) << "\n";
    Out << "t:\n";
    Out << T->associatedTransition->guard->toString();
    for (auto const &Binding : *T->associatedTransition->update)
      Out << Binding.first->getStrExprFlattened(
                 1, Config->printPointerDereferences)
          << " -> "
          << Binding.second->getStrExprFlattened(
                 1, Config->printPointerDereferences)
          << "\n";
    Out << "r': " << termString(RAfter) << "\n";
  }
  computationFailed = true;
  if (overLoopVariablesChecker->check(RAfter)) {
    if (Config->debugLevel > 0)
      Out << "r' IS over induction variables"
          << "\n\n";
    throw new Failure(Failure::UpdateNotClassifiable);
  }
  if (Config->debugLevel > 0)
    Out << "r' is NOT over induction variables"
        << "\n\n";
  throw new Failure(Failure::UpdateNotOverLoopVariables);
}

XControlLocation const *
TheBound::getXControlLocation(CounterTransitionHandle T) const {
  auto Found = transitionLocations.find(T);
  return Found == transitionLocations.end() ? nullptr : Found->second;
}

XControlLocation const *
TheBound::getTopLevelParent(XControlLocation const *Location) {
  if (!loopTree)
    return nullptr;
  if (!getMirzelConfig()->enableBackwardSubstitution)
    return loopTree->location;
  for (LoopTree const *Child : loopTree->subLoops)
    if (Child->isSubLoop(Location))
      return Child->location;
  return nullptr;
}

std::string TheBound::termString(Handle<XTerm const> T) {
  if (!T)
    return "";
  return infixWriter.apply(simplifier.apply(T), true);
}

} // namespace library
} // namespace mirzel
