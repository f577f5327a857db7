//===- TheBound2RFBounds.cpp - Transition bounds of ranking functions -----===//
//
// A ranking function's counter moves by at least its step towards its bound
// on every transition the ranking function covers. Everything else that
// moves the counter away from the bound comes from the values flowing into
// it: resets and increments on the transitions of earlier ranking functions,
// and the value on entry. The transition bound is the distance these open,
// each times the bound of the ranking function it happens on, divided by the
// step.
//
//===----------------------------------------------------------------------===//

#include "library/bounds/dataflow/TheBound2.h"

#include "common/MirzelConfig.h"
#include "library/analysis/ComputationEnvironment.h"
#include "library/program/ArtificialXTerms.h"

#include "llvm/Support/Casting.h"
#include "llvm/Support/raw_ostream.h"

#include <algorithm>

namespace mirzel {
namespace library {

namespace {

bool warning() { return getMirzelConfig()->warningLevel > 0; }
bool debug() { return getMirzelConfig()->debugLevel > 1; }

Handle<XTerm const> sum(Handle<XTerm const> const &A,
                        Handle<XTerm const> const &B) {
  return XACExpr::createSum(A->getType(), A, B);
}

Handle<XTerm const> maxOf(Handle<XTerm const> const &A,
                          Handle<XTerm const> const &B) {
  return XACIExpr::createMax(A->getType(), A, B);
}

/// Whether the fold of U bounds every update it holds. For a counter that
/// increases (modus lower) the increments and additional increments are
/// already distances pushed away from the bound, yet they fold by minimum:
/// one increment value and additional increments of 0 are all that fold
/// without losing a larger distance. A pointer counter (modus upper/lower)
/// folds its resets by minimum too, and its increments unnegated, so only
/// a single reset folds soundly. The increments inherited by the r-rule
/// from two variables add up, and the fold keeps only one of them (equal
/// terms even merge in the set); RRuleVariables tells which variables the
/// rule found reset.
bool foldsSoundly(TheBound2::TBUpdatesOverRF const &U,
                  std::map<Handle<XVariable const>, bool, XTerm::cmpXTerm> const
                      &RRuleVariables) {
  auto Reset = [](auto const &Entry) { return Entry.second; };
  if (!U.rRuleResets.empty() &&
      std::count_if(RRuleVariables.begin(), RRuleVariables.end(), Reset) > 1)
    return false;
  if (U.modus == modusUpper)
    return true;
  if (U.increments.size() > 1)
    return false;
  if (U.modus == modusUpperLower &&
      (U.resets.size() > 1 || !U.increments.empty()))
    return false;
  for (Handle<XTerm const> const &A : U.additionalIncrements)
    if (!dataflowmethod::isIntConstant(A, 0))
      return false;
  return true;
}

/// Whether Lower lies below Upper in the proof: on Upper's sub ranking
/// function, directly or through the parts of a common system. Upper's norm
/// does not grow on any relation of its system, and the systems below it
/// hold only relations of that one.
bool liesBelow(SizeChangeSystem::RankingFunction const *Lower,
               SizeChangeSystem::RnkFnctForSCCSys const *Upper) {
  typedef SizeChangeSystem::RankingFunction RankingFunction;
  std::vector<RankingFunction const *> Open{Upper->subRankingFunction.get()};
  while (!Open.empty()) {
    RankingFunction const *At = Open.back();
    Open.pop_back();
    if (!At)
      continue;
    if (At == Lower)
      return true;
    if (At->kind == RankingFunction::scc)
      Open.push_back(static_cast<SizeChangeSystem::RnkFnctForSCCSys const *>(At)
                         ->subRankingFunction.get());
    else if (At->kind == RankingFunction::common)
      for (auto const &Level :
           static_cast<SizeChangeSystem::RnkFnctForCommonSys const *>(At)
               ->levels)
        for (auto const &Part : Level)
          Open.push_back(Part.get());
  }
  return false;
}

/// Whether T is a variable (plain or loaded) named exactly Name.
bool isVariableNamed(Handle<XTerm const> const &T, char const *Name) {
  return T && llvm::isa<XVariable>(T.get()) && T->getName(false, true) == Name;
}

} // namespace

//===----------------------------------------------------------------------===//
// Records
//===----------------------------------------------------------------------===//

Handle<TheBound2::RFBoundComputation>
TheBound2::RFBoundComputation::create(Handle<LocalRankingFunction> LRF,
                                      BoundModus Modus,
                                      ComputationStatus Status) {
  return Handle<RFBoundComputation>(new RFBoundComputation(LRF, Modus, Status));
}

void TheBound2::TBUpdatesOverRF::getUpdatesModulo(
    UpdateMap const &Updates, TermSet &Outside, TermSet &Inside,
    TransitionSet const &Modulo) const {
  for (auto const &Entry : Updates) {
    bool AllInside = !Modulo.empty() &&
                     std::includes(Modulo.begin(), Modulo.end(),
                                   Entry.second.begin(), Entry.second.end());
    if (AllInside)
      Inside.insert(Entry.first);
    else
      Outside.insert(Entry.first);
  }
}

Handle<XTerm const> TheBound2::TBUpdatesOverRF::foldUpdates(
    bool Increasing, Handle<XTerm const> Bound, TransitionSet const &Modulo) {
  auto fold = [&](TermSet const &Terms) {
    return foldTermSetToMaxMin(modus, Terms);
  };
  TermSet R, RModulo, I;
  getUpdatesModulo(resets, R, RModulo, Modulo);
  // An increment made only on transitions of Modulo adds to whatever the
  // counter held before them, which counting it once would lose: it counts
  // as often as its ranking function runs, like every other increment.
  for (auto const &Entry : increments)
    I.insert(Entry.first);

  Handle<XTerm const> F;
  if (!R.empty())
    F = getDiff(Increasing, Bound, fold(R));
  if (!I.empty())
    F = F ? maxOf(F, fold(I)) : fold(I);

  Handle<XTerm const> A;
  if (!additionalIncrements.empty()) {
    additionalIncrements.insert(XIntConstant::create(0));
    A = fold(additionalIncrements);
  }
  if (F) {
    F = maxOf(XIntConstant::create(0), F);
    if (A)
      F = sum(F, A);
    F = XACExpr::createProd(F->getType(), bound, F);
  }
  if (!rRuleResets.empty()) {
    Handle<XTerm const> Inherited = fold(rRuleResets);
    F = F ? sum(F, Inherited) : Inherited;
  }
  // A reset made only on transitions of Modulo counts once.
  if (!RModulo.empty()) {
    Handle<XTerm const> D = getDiff(Increasing, Bound, fold(RModulo));
    if (A)
      D = sum(D, A);
    F = F ? sum(F, D) : D;
  }
  return F;
}

Handle<XTerm const>
TheBound2::MetaRFBound::get(TransitionSet const &Modulo) const {
  if (updates.empty())
    return XIntConstant::create(0);
  std::vector<Handle<XTerm const>> Parts;
  for (Handle<TBUpdatesOverRF> const &U : updates)
    if (Handle<XTerm const> F =
            U->foldUpdates(lrf->increasing, lrf->bound, Modulo))
      Parts.push_back(F);
  // Updates that leave the distance alone count nothing.
  Handle<XTerm const> S = foldTermVectorToSum(Parts);
  if (!S)
    S = XIntConstant::create(0);
  if (!dataflowmethod::isIntConstant(lrf->step, 1))
    S = XBinaryOpExpr::create(S->getType(), XBinaryOpExpr::DIV, S, lrf->step,
                              XBinaryOpExpr::CEIL);
  S = maxOf(XIntConstant::create(0), S);
  return simplify(S, environment->initialMemoryState,
                  *environment->typeManager);
}

//===----------------------------------------------------------------------===//
// The bound of one ranking function
//===----------------------------------------------------------------------===//

Handle<XTerm const> TheBound2::computeRFBound(int RF) {
  return computeRFBound(RF, TransitionSet());
}

Handle<XTerm const> TheBound2::computeRFBound(int RF,
                                              TransitionSet const &Modulo) {
  MirzelConfig const &Config = *getMirzelConfig();
  if (RF == -1)
    return XIntConstant::create(1);
  if (RF < 0) {
    auto Loop = lastPassLoops.find(RF);
    if (Loop == lastPassLoops.end())
      return Handle<XTerm const>();
    return computeEntryBound(Loop->second);
  }
  unsigned Index = static_cast<unsigned>(RF);
  if (Index >= rankingFunctions.size())
    return Handle<XTerm const>();
  SizeChangeSystem::RnkFnctForSCCSys const *Level = rankingFunctions[Index];
  if (Level->failed)
    return Handle<XTerm const>();
  if (std::find(rfStack.rbegin(), rfStack.rend(), Index) != rfStack.rend()) {
    if (warning())
      llvm::outs() << "TB2: RF " << RF << " DEPENDS ON ITSELF\n";
    return Handle<XTerm const>();
  }
  if (failedRFs.count(Index)) {
    if (debug())
      llvm::outs() << "Bound for RF " << RF << " failed already\n";
    return Handle<XTerm const>();
  }
  if (Handle<XTerm const> Cached = getRFBound(Index, Modulo))
    return Cached;

  rfStack.push_back(Index);
  if (debug())
    llvm::outs() << "\ncompute bound of RF " << RF << " (" << RF + 1 << "/"
                 << rankingFunctions.size() << ") "
                 << Level->getComponent(*typeManager) << "\n";

  Handle<LocalRankingFunction> LRF = initLocalRankingFunction(Level, Index);
  if (!LRF) {
    if (debug())
      llvm::outs() << "could not compute local ranking function\n";
    setFailedRF(Index);
    return Handle<XTerm const>();
  }
  if (debug())
    llvm::outs() << LRF->toString() << "\n";
  if (!Config.neverIdentify && identificationMissesEntry(Index, LRF->counter)) {
    setFailedRF(Index);
    return Handle<XTerm const>();
  }

  Handle<XTerm const> Bound;
  if (Config.enableBackwardSubstitution &&
      isVariableNamed(LRF->counter, CounterSystem::artificialCounterName)) {
    // The artificial counter of the function's entry runs once.
    Bound = XIntConstant::create(1);
    rfBounds[Index] = Bound;
  } else if (computeRFBound(LRF) == NORMAL) {
    Bound = getRFBound(Index, Modulo);
  }

  if (Bound) {
    auto Top = std::find(rfStack.rbegin(), rfStack.rend(), Index);
    rfStack.erase(std::next(Top).base());
    if (debug())
      llvm::outs() << "computed " << (Modulo.empty() ? "" : "modulo ")
                   << "bound of RF " << RF << ": " << Bound << "\n";
    return Bound;
  }
  if (debug())
    llvm::outs() << "could not compute bound for RF " << RF << "\n";
  setFailedRF(Index);
  return Handle<XTerm const>();
}

void TheBound2::setFailedRF(unsigned RF) {
  auto Top = std::find(rfStack.rbegin(), rfStack.rend(), RF);
  if (Top != rfStack.rend())
    rfStack.erase(std::next(Top).base());
  failedRFs.insert(RF);
}

Handle<XTerm const> TheBound2::getRFBound(unsigned RF,
                                          TransitionSet const &Modulo) const {
  if (!Modulo.empty()) {
    auto Meta = metaRFBounds.find(RF);
    if (Meta != metaRFBounds.end() && Meta->second)
      if (Handle<XTerm const> B = Meta->second->get(Modulo))
        return B;
  }
  auto Found = rfBounds.find(RF);
  if (Found != rfBounds.end())
    return Found->second;
  return Handle<XTerm const>();
}

TheBound2::ComputationStatus
TheBound2::computeRFBound(Handle<LocalRankingFunction> LRF) {
  Handle<XTerm const> Counter = LRF->counter;
  bool Increasing = LRF->increasing;
  // The value the counter moves to, from the side it can be crossed.
  Handle<XTerm const> Target =
      computeVariableBound(Increasing ? modusUpper : modusLower, LRF->bound);
  if (debug())
    llvm::outs() << strintendBound(0) << "compute transition bound of "
                 << (Increasing ? "increasing " : "decreasing ") << Counter
                 << "\n";
  if (!Target)
    return FAILED;
  LRF->bound = Target;

  BoundModus Modus = Increasing ? modusLower : modusUpper;
  auto Started = startRFBoundComputation(LRF, Modus);
  Handle<RFBoundComputation> Computation = Started.second;
  if (!Started.first)
    return Computation->status;
  doRFBoundComputation(Computation);

  auto InProgress = boundComputationsInProgress.find(Counter);
  if (InProgress != boundComputationsInProgress.end()) {
    if (InProgress->second == modusUpperLower)
      InProgress->second = Increasing ? modusUpper : modusLower;
    else
      boundComputationsInProgress.erase(InProgress);
  }
  if (Computation->status == FAILED) {
    auto Inserted =
        failedBoundComputations.insert(std::make_pair(Counter, Modus));
    if (!Inserted.second)
      Inserted.first->second = modusUpperLower;
  }
  return Computation->status;
}

std::pair<bool, Handle<TheBound2::RFBoundComputation>>
TheBound2::startRFBoundComputation(Handle<LocalRankingFunction> LRF,
                                   BoundModus Modus) {
  Handle<XTerm const> Counter = LRF->counter;
  auto Failed = failedBoundComputations.find(Counter);
  if (Failed != failedBoundComputations.end() &&
      (Failed->second == modusUpperLower || Failed->second == Modus))
    return std::make_pair(false,
                          RFBoundComputation::create(LRF, Modus, FAILED));

  auto InProgress = boundComputationsInProgress.find(Counter);
  if (InProgress != boundComputationsInProgress.end()) {
    if (InProgress->second == modusUpperLower || InProgress->second == Modus) {
      if (warning())
        llvm::outs() << "TB2:  Cycle detected during computing transition "
                        "bound\n";
      return std::make_pair(false,
                            RFBoundComputation::create(LRF, Modus, FAILED));
    }
    InProgress->second = modusUpperLower;
  } else {
    boundComputationsInProgress[Counter] = Modus;
  }
  return std::make_pair(true, RFBoundComputation::create(LRF, Modus, NORMAL));
}

void TheBound2::doRFBoundComputation(Handle<RFBoundComputation> Computation) {
  MirzelConfig const &Config = *getMirzelConfig();
  Handle<LocalRankingFunction> LRF = Computation->lrf;
  Handle<XTerm const> Counter = LRF->counter;
  int OwnRF = static_cast<int>(Computation->rf);

  BoundModus M0 = dataflowmethod::isPointerType(Counter->getType())
                      ? modusUpperLower
                      : Computation->modus;
  TermModusMap Wanted;
  Wanted[Counter] = M0;
  if (computeDataflow(Wanted, Handle<DataflowComputation>(), OwnRF) == 2) {
    Computation->status = FAILED;
    return;
  }
  if (LRF->isShadowBound) {
    doShadowRFBoundComputation(Computation);
    return;
  }

  // What can push the counter away from its bound.
  DataflowStore &Store =
      LRF->increasing ? decreasingDataflows : increasingDataflows;
  auto Flows = Store.find(Counter);
  if (Flows == Store.end()) {
    if (debug())
      llvm::outs() << strintendBound(0) << "No Dataflows for " << Counter
                   << "\n";
    Computation->status = FAILED;
    return;
  }

  Handle<MetaRFBound> Meta(new MetaRFBound());
  Meta->lrf = LRF;
  Meta->environment = environment;
  // A copy: bounding the values below computes data flows of other terms.
  std::map<int, std::vector<Handle<Dataflow const>>> ByRF = Flows->second;
  // The chain steps of each value carried round a cycle into the counter,
  // by the updates of the ranking function it is filed under: what the
  // members of the cycle gather before the copy is added to them below.
  std::vector<std::pair<Handle<TBUpdatesOverRF>, Handle<XTerm const>>>
      CarriedResets;
  // Only on the transitions of this ranking function and of those below it
  // does its norm not grow.
  auto cannotPushBack = [&](int RF) {
    return RF == OwnRF ||
           (RF > OwnRF && RF < static_cast<int>(rankingFunctions.size()) &&
            liesBelow(rankingFunctions[RF], rankingFunctions[OwnRF]));
  };
  for (auto const &Entry : ByRF) {
    int M = Entry.first;
    if (M >= static_cast<int>(rankingFunctions.size())) {
      // Transitions no ranking function covers: nothing tells how often
      // they push the counter back.
      if (debug())
        llvm::outs() << strintendBound(0)
                     << "TB2: updates on transitions no RF covers\n";
      Computation->status = FAILED;
      return;
    }
    if (M >= 0 && M >= OwnRF) {
      // Nothing bounds how often the transitions of a failed ranking
      // function run, nor so the increments they make.
      if (rankingFunctions[M]->failed &&
          std::any_of(Entry.second.begin(), Entry.second.end(),
                      [](Handle<Dataflow const> const &DF) {
                        return DF->isIncrement;
                      })) {
        if (debug())
          llvm::outs() << strintendBound(0) << "TB2: updates on failed RF " << M
                       << "\n";
        Computation->status = FAILED;
        return;
      }
      if (!cannotPushBack(M)) {
        // Another part of a contextualised nest: it runs after this one in
        // a round, and what it leaves counts again in the next round.
        if (debug())
          llvm::outs() << strintendBound(0) << "TB2: updates on RF " << M
                       << " beside RF " << OwnRF << "\n";
        Computation->status = FAILED;
        return;
      }
      // Such a transition does not raise the norm over its value before it,
      // but a reset there to another term may give the counter its first
      // value (an inner norm entered from the outer loop), which the flows
      // do not bound then. An increment there pushes the counter away all
      // the same: the outer pass carries it out of the inner loop, where a
      // component above this one is what decreased (a0 += 1 in a loop over
      // a2 inside a loop over a0, with a2 not reset).
      for (Handle<Dataflow const> const &DF : Entry.second) {
        if (DF->isIncrement) {
          if (debug())
            llvm::outs() << strintendBound(0) << "TB2: increment on RF " << M
                         << " below RF " << OwnRF << "\n";
          Computation->status = FAILED;
          return;
        }
        if (DF->value && DF->value->compare(Counter) != 0) {
          if (debug())
            llvm::outs() << strintendBound(0) << "TB2: reset on RF " << M
                         << " gives the counter of RF " << OwnRF
                         << " a value\n";
          Computation->status = FAILED;
          return;
        }
      }
      if (debug())
        llvm::outs() << strintendBound(0) << "TB2: skipped updates on RF " << M
                     << "\n";
      continue;
    }
    if (!Config.noStats && M >= 0)
      rfDependencies[Computation->rf].insert(static_cast<unsigned>(M));

    bool SavedContext = firstRFContext;
    firstRFContext = Config.enableBackwardSubstitution && M == 0;
    Handle<TBUpdatesOverRF> U(new TBUpdatesOverRF());
    U->rf = M;
    U->modus = M0;
    bool UndefinedSeen = false;
    std::map<Handle<XVariable const>, bool, XTerm::cmpXTerm> RRuleVariables;

    auto fail = [&]() {
      firstRFContext = SavedContext;
      Computation->status = FAILED;
    };
    for (Handle<Dataflow const> const &DF : Entry.second) {
      Update Upd = computeUpdate(M0, DF, true);
      if (Upd.status == FAILED)
        return fail();
      if (!Upd.value)
        continue;
      if (!DF->chainedFlows.empty()) {
        // A flow carried round a cycle resets the counter where its last
        // edge runs. Filed under another ranking function (its own, being
        // on a closed cycle), it would count as often as that one runs,
        // though it can come again on every run of the edge's; only an
        // edge of this ranking function or one below it cannot lengthen it.
        int Edge = DF->chainedFlows.back()->rf;
        // An edge on a failed ranking function may run without bound for
        // each run of the others: one that changes the value it carries (an
        // increment inside a loop not proven to end) adds without bound.
        // Copies and constants carry nothing more.
        bool OverFailedRF = std::any_of(
            DF->chainedFlows.begin(), DF->chainedFlows.end(),
            [&](Handle<Dataflow> const &Chained) {
              bool Failed =
                  Chained->rf >= 0 &&
                  Chained->rf < static_cast<int>(rankingFunctions.size()) &&
                  rankingFunctions[Chained->rf]->failed;
              return Failed && Chained->changesCarriedValue();
            });
        if (OverFailedRF) {
          if (debug())
            llvm::outs() << strintendBound(0)
                         << "TB2: value carried over a failed RF\n";
          return fail();
        }
        // An increment carried along a chain is made as often as its own
        // ranking function runs, and what it adds piles up until the last
        // edge carries it: counted per run of that edge, it is counted too
        // rarely where its own runs more often.
        if (Upd.isIncrement && DF->rf != Edge) {
          if (debug())
            llvm::outs() << strintendBound(0) << "TB2: increment on RF "
                         << DF->rf << " carried to RF " << Edge << "\n";
          return fail();
        }
        if (Edge != M && !cannotPushBack(Edge)) {
          if (debug())
            llvm::outs() << strintendBound(0)
                         << "TB2: value carried round a cycle on RF " << Edge
                         << "\n";
          return fail();
        }
        Handle<XTerm const> Add = addAdditionalIncrements(Upd, M0, DF, true);
        if (!Add)
          return fail();
        if (!Upd.isIncrement && DF->chainedFlows.back()->rf == OwnRF)
          Add = sum(Add, XIntConstant::create(1));
        if (Upd.isIncrement)
          U->additionalIncrements.insert(simplifier.apply(Add, 0));
        else
          CarriedResets.emplace_back(U, Add);
      } else if (!Upd.isIncrement && !Config.disableHalbidentifizierung) {
        std::pair<Update, Update> R = applyRrule(M0, DF, RRuleVariables);
        if (R.first.value || R.first.status == FAILED)
          Upd = R.first;
        if (R.second.value)
          U->rRuleResets.insert(R.second.value);
      }
      if (Upd.status == FAILED)
        return fail();
      Upd.value = simplifier.apply(Upd.value, 0);
      (Upd.isIncrement ? U->increments : U->resets)[Upd.value].insert(
          DF->transition);
      log(M0, Upd, M);
      if (!Config.noStats && !initialValueChecker->check(DF->value)) {
        UndefinedSeen = true;
        if (Handle<XTerm const> NonConstant =
                eliminateConstantsFromAddSub(DF->value, *initialValueChecker))
          nonConstantUpdates[Computation->rf].insert(NonConstant);
      }
    }
    firstRFContext = SavedContext;
    if (!foldsSoundly(*U, RRuleVariables)) {
      if (debug())
        llvm::outs() << strintendBound(0) << "TB2: updates on RF " << M
                     << " do not fold into a bound\n";
      Computation->status = FAILED;
      return;
    }
    collectUpdateStatistics(Computation->rf, M, UndefinedSeen, true,
                            !U->increments.empty() &&
                                (!Config.enableBackwardSubstitution || M != 0));

    if (!U->increments.empty() || !U->resets.empty()) {
      U->bound = computeRFBound(M);
      if (!U->bound) {
        Computation->status = FAILED;
        return;
      }
    }
    if (!U->isBlank())
      Meta->updates.push_back(U);
  }
  if (!addGatheredIncrements(*Meta, CarriedResets, M0)) {
    Computation->status = FAILED;
    return;
  }

  Handle<XTerm const> Step = computeVariableBound(modusLower, LRF->step);
  if (!Step) {
    if (warning())
      llvm::outs() << "TB2: computation of lower bound of step failed\n";
    Step = XIntConstant::create(1);
  } else if (auto *Constant = llvm::dyn_cast<XIntConstant>(Step.get())) {
    if (dataflowmethod::intValue(Constant) < 0) {
      if (warning())
        llvm::outs() << "TB2: counter is increasing but decremented (maybe "
                        "wrong bound)";
      Computation->status = FAILED;
      return;
    }
  } else {
    Step = maxOf(XIntConstant::create(1), Step);
  }
  LRF->step = Step;

  metaRFBounds[Computation->rf] = Meta;
  rfBounds[Computation->rf] = Meta->get(TransitionSet());
}

bool TheBound2::addGatheredIncrements(
    MetaRFBound &Meta,
    std::vector<std::pair<Handle<TBUpdatesOverRF>, Handle<XTerm const>>> const
        &CarriedResets,
    BoundModus Modus) {
  if (CarriedResets.empty())
    return true;
  // A value handed back round a cycle (a = i, where i started from a + 1)
  // is no reset to what it started from: every increment a member of the
  // cycle gathered since is carried along with it. Each such increment
  // counts as often as its ranking function runs in all.
  std::vector<Handle<XTerm const>> Gathered;
  for (Handle<TBUpdatesOverRF> const &U : Meta.updates) {
    if (U->increments.empty())
      continue;
    TermSet Distances{XIntConstant::create(0)};
    for (auto const &Increment : U->increments)
      Distances.insert(Increment.first);
    Handle<XTerm const> Most = foldTermSetToMaxMin(modusUpper, Distances);
    Gathered.push_back(XACExpr::createProd(Most->getType(), U->bound, Most));
  }
  Handle<XTerm const> Raise = foldTermVectorToSum(Gathered);
  if (Raise && debug())
    llvm::outs() << strintendBound(0)
                 << "values handed back round a cycle raised by " << Raise
                 << "\n";
  for (auto const &Entry : CarriedResets) {
    Handle<XTerm const> Add =
        simplifier.apply(Raise ? sum(Entry.second, Raise) : Entry.second, 0);
    // The chain steps of a counter that increases fold by minimum: only
    // steps of 0 fold without dropping a larger one (see foldsSoundly).
    if (Modus != modusUpper && !dataflowmethod::isIntConstant(Add, 0)) {
      if (debug())
        llvm::outs() << strintendBound(0) << "TB2: value handed back by " << Add
                     << " does not fold into a bound\n";
      return false;
    }
    Entry.first->additionalIncrements.insert(Add);
  }
  return true;
}

void TheBound2::doShadowRFBoundComputation(
    Handle<RFBoundComputation> Computation) {
  MirzelConfig const &Config = *getMirzelConfig();
  Handle<XTerm const> Counter = Computation->lrf->counter;
  depthBoundRFs.insert(Computation->rf);

  Handle<XVariable const> Variable;
  if (llvm::isa<XVariable>(Counter.get()))
    Variable = Handle<XVariable const>(Counter);
  Handle<VariableBoundComputation> Depth;
  if (Variable) {
    Depth = VariableBoundComputation::create(Variable, modusUpperLower, NORMAL);
    doVariableBoundComputation(Depth, static_cast<int>(Computation->rf));
  }
  if (!Depth || Depth->status == FAILED) {
    if (debug())
      llvm::outs() << strintendBound(0) << "Failed Shadow Transition Bound "
                   << Counter << "\n";
    Computation->status = FAILED;
    return;
  }

  Handle<XTerm const> B = getBound(modusUpper, Counter);
  if (!B) {
    Computation->status = FAILED;
    return;
  }
  if (Config.aggressiveTermSimplification) {
    AggressiveXTermSimplifier Aggressive(environment->initialMemoryState,
                                         *environment->typeManager);
    B = Aggressive.visitXTerm(B);
  } else {
    B = simplifier.apply(B, 0);
  }
  B = environment->artificialXTerms.createDepth(B);
  rfBounds[Computation->rf] = B;
  if (debug())
    llvm::outs() << strintendBound(0) << "computed shadow transition bound of "
                 << Counter << ": " << B << "\n";
}

} // namespace library
} // namespace mirzel
