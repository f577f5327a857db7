//===- TheBound2VariableBounds.cpp - Bounds of variables ------------------===//
//
// The values that flow into a counter are terms over program variables. A
// variable is bounded by what flows into it: the largest (smallest) of its
// resets, plus, per ranking function that increments it, how often that
// ranking function can run since the variable was last reset times the
// largest (smallest) increment. The values of resets and increments are
// bounded the same way, back to the values on entry; the bounds are cached
// per variable and direction.
//
//===----------------------------------------------------------------------===//

#include "library/bounds/dataflow/TheBound2.h"

#include "common/MirzelConfig.h"
#include "common/TimeOutException.h"
#include "library/analysis/ComputationEnvironment.h"

#include "llvm/Support/Casting.h"
#include "llvm/Support/raw_ostream.h"

namespace mirzel {
namespace library {

namespace {

// Bounds variables by recursion over the data flows into them. computeVariableBound finds the
// variables of a term, has their flows computed, bounds each variable in the directions needed and
// then substitutes the results. Bounding a variable calls computeVariableBound again for the
// values that flow in, so shared maps of cached, failed and running computations stop repeated
// work and cycles. For each variable and direction a MetaVariableBound collects resets and
// increments by ranking function; its run counts must be filled in before get() combines them.
bool warning() { return getMirzelConfig()->warningLevel > 0; }
bool debug() { return getMirzelConfig()->debugLevel > 1; }

// Marks an update that cannot be bounded. It ends the computation for the whole variable, since a
// bound that ignores one flow would not hold.
TheBound2::Update failedUpdate() {
  TheBound2::Update U;
  U.status = TheBound2::FAILED;
  return U;
}

// An update without a value. The caller then keeps the update it already has, unlike after a
// failed one.
TheBound2::Update noUpdate() { return TheBound2::Update(); }

} // namespace

//===----------------------------------------------------------------------===//
// Records
//===----------------------------------------------------------------------===//

Handle<TheBound2::VariableBoundComputation>
TheBound2::VariableBoundComputation::create(Handle<XVariable const> Variable,
                                            BoundModus Modus,
                                            ComputationStatus Status) {
  return Handle<VariableBoundComputation>(
      new VariableBoundComputation(Variable, Modus, Status));
}

// Combines the records: the extreme of all resets plus, per ranking function, its run count times
// its folded increment. A reset to n and an increment by 2 on a ranking function that runs m times
// give n + m * 2.
Handle<XTerm const> TheBound2::MetaVariableBound::get() {
  if (updates.empty())
    return Handle<XTerm const>();
  TermSet Resets;
  std::vector<Handle<XTerm const>> Increments;
  for (Handle<VBUpdatesOverRF> const &U : updates) {
    for (auto const &Reset : U->resets)
      Resets.insert(Reset.first);
    Handle<XTerm const> Folded = U->foldIncrements(TransitionHandle());
    if (!Folded)
      continue;
    // An increment that may happen an unknown number of times leaves no bound at all.
    // computeModuloRFBoundsForIncrementingRFs must therefore run before this method.
    if (!U->moduloRFBound)
      return Handle<XTerm const>();
    Increments.push_back(
        XACExpr::createProd(Folded->getType(), U->moduloRFBound, Folded));
  }
  Handle<XTerm const> R = foldTermSetToMaxMin(modus, Resets);
  // Without a reset there is no starting value to add the increments to, so they alone give no
  // bound.
  if (!R)
    return R;
  if (Handle<XTerm const> S = foldTermVectorToSum(Increments))
    R = XACExpr::createSum(R->getType(), R, S);
  return simplifyy(addAdditionalIncrements(R));
}

// The starting value alone: the extreme of the resets with the additional increments, but without
// the increments counted by ranking functions.
Handle<XTerm const> TheBound2::MetaVariableBound::getResetTerm() {
  TermSet Resets;
  for (Handle<VBUpdatesOverRF> const &U : updates)
    for (auto const &Reset : U->resets)
      Resets.insert(Reset.first);
  Handle<XTerm const> R = foldTermSetToMaxMin(modus, Resets);
  if (!R)
    return R;
  return simplifyy(addAdditionalIncrements(R));
}

Handle<XTerm const>
TheBound2::MetaVariableBound::addAdditionalIncrements(Handle<XTerm const> T) {
  if (additionalIncrements.empty())
    return T;
  // The addition need not take place on every path, so 0 competes with it. From the set -2 and 3
  // the upper direction adds 3 and the lower one -2; with 3 alone the lower direction adds 0.
  additionalIncrements.insert(XIntConstant::create(0));
  return XACExpr::createSum(T->getType(), T,
                            foldTermSetToMaxMin(modus, additionalIncrements));
}

// Fills in how often each incrementing ranking function can run between two resets of the
// variable. Records without increments are skipped, as get() does not ask for their count.
void TheBound2::MetaVariableBound::computeModuloRFBoundsForIncrementingRFs(
    TheBound2 const &Method) {
  // The transitions of all resets are gathered before any count is computed, because a reset under
  // one ranking function also limits what increments under another can add up to.
  if (resettingTransitions.empty())
    for (Handle<VBUpdatesOverRF> const &U : updates)
      for (auto const &Reset : U->resets)
        resettingTransitions.insert(Reset.second.begin(), Reset.second.end());
  for (Handle<VBUpdatesOverRF> const &U : updates) {
    if (U->increments.empty())
      continue;
    // A reset of this variable takes back nothing of what another term
    // gathers before a copy carries it here.
    if (U->carried) {
      U->moduloRFBound = U->bound;
      continue;
    }
    // Increments filed under -1 count once. For ranking functions from 0 on, the count takes the
    // resetting transitions into account, which can be smaller than the total number of runs.
    if (U->rf == -1)
      U->moduloRFBound = XIntConstant::create(1);
    else if (U->rf < 0)
      U->moduloRFBound = U->bound; // the entries into a loop
    else
      U->moduloRFBound =
          Method.getRFBound(static_cast<unsigned>(U->rf), resettingTransitions);
  }
}

//===----------------------------------------------------------------------===//
// Bounds of terms and variables
//===----------------------------------------------------------------------===//

Handle<XTerm const> TheBound2::computeVariableBound(BoundModus Modus,
                                                    Handle<XTerm const> Term) {
  // Bounds any term, and is called again for the values that flow into its variables. A term
  // without variables to bound is returned unchanged.
  if (!Term)
    return Term;
  dataflowmethod::TermInfo Info(*initialValueChecker, *environment, Modus);
  Info.apply(Term);
  // A walk that stopped early may have missed variables: only a term the
  // checker accepts as a whole is its own bound then.
  if (!Info.hasVariable && (!Info.failed || initialValueChecker->check(Term)))
    return Term;
  if (Info.failed)
    return Handle<XTerm const>();

  // The flows of all variables must be computed before any of them is bounded, since
  // doVariableBoundComputation only reads the flow stores. The result 2 ends the attempt without a
  // bound.
  TermModusMap Wanted;
  for (auto const &Entry : Info.variables)
    Wanted[Entry.first] = Entry.second;
  if (computeDataflow(Wanted, Handle<DataflowComputation>(), -1) == 2)
    return Handle<XTerm const>();

  for (auto const &Entry : Info.variables) {
    if (!getMirzelConfig()->noStats)
      variableBoundDependencies[Term].insert(Entry.first);
    // A variable used in both directions passes this test and the next one, so both of its bounds
    // are computed. The results are not used here: they reach getBound through the caches.
    if (Entry.second != modusLower &&
        performVariableBoundComputation(modusUpper, Entry.first)->status ==
            FAILED)
      return Handle<XTerm const>();
    if (Entry.second != modusUpper &&
        performVariableBoundComputation(modusLower, Entry.first)->status ==
            FAILED)
      return Handle<XTerm const>();
  }
  // Success above does not promise a value. A cached bound may be empty, and the substitution then
  // returns an empty handle for the term.
  return getBound(Modus, Term);
}

// Runs a computation unless the start found a cached bound, a known failure or a cycle, and then
// removes its mark and records a failure. The returned record carries the status, not the bound.
Handle<TheBound2::VariableBoundComputation>
TheBound2::performVariableBoundComputation(BoundModus Modus,
                                           Handle<XVariable const> V) {
  auto Started = startVariableBoundComputation(Modus, V);
  Handle<VariableBoundComputation> C = Started.second;
  if (Started.first) {
    doVariableBoundComputation(C, -2);
    auto InProgress = boundComputationsInProgress.find(V);
    if (InProgress != boundComputationsInProgress.end()) {
      // If both directions of V were running, only this one has ended. After a lower bound
      // computed inside the upper one, the mark goes back to upper, which keeps cycles of the
      // outer computation detectable.
      if (InProgress->second == modusUpperLower && Modus != modusUpperLower)
        InProgress->second = oppositeModus(Modus);
      else
        boundComputationsInProgress.erase(InProgress);
    }
    if (C->status == FAILED) {
      auto Inserted = failedBoundComputations.insert(
          std::make_pair(Handle<XTerm const>(V), C->modus));
      // An entry already here belongs to the other direction, because a known failure in this one
      // would have stopped the start. Both directions have now failed.
      if (!Inserted.second)
        Inserted.first->second = modusUpperLower;
    }
  }
  if (C->status == FAILED && debug())
    llvm::outs() << "computation of variable bound of "
                 << Handle<XTerm const>(V) << " " << getModusName(Modus)
                 << " failed\n";
  return C;
}

// Decides whether a bound has to be computed. The first part of the pair is true only if the
// caller must do it and later remove the mark set here; otherwise the record already holds the
// final status.
std::pair<bool, Handle<TheBound2::VariableBoundComputation>>
TheBound2::startVariableBoundComputation(BoundModus Modus,
                                         Handle<XVariable const> V) {
  Handle<XTerm const> Term = V;
  auto Failed = failedBoundComputations.find(Term);
  if (Failed != failedBoundComputations.end() &&
      (Failed->second == modusUpperLower || Failed->second == Modus))
    return std::make_pair(false,
                          VariableBoundComputation::create(V, Modus, FAILED));

  if (Modus != modusUpperLower) {
    VariableBoundMap const &Cache =
        Modus == modusUpper ? upperVariableBounds : lowerVariableBounds;
    auto Cached = Cache.find(V);
    // An entry with an empty handle is no hit, so the bound is computed again.
    if (Cached != Cache.end() && Cached->second)
      return std::make_pair(false,
                            VariableBoundComputation::create(V, Modus, NORMAL));
    if (debug())
      llvm::outs() << strintendBound(0) << "compute "
                   << (Modus == modusUpper ? "upper" : "lower") << " bound of "
                   << Term << "\n";
  }

  // The same variable in the same direction is already being bounded further up the call chain, so
  // going on would never end. The opposite direction is a separate question and may start.
  auto InProgress = boundComputationsInProgress.find(Term);
  if (InProgress == boundComputationsInProgress.end()) {
    boundComputationsInProgress[Term] = Modus;
  } else if (InProgress->second == modusUpperLower ||
             InProgress->second == Modus) {
    if (warning())
      llvm::outs() << "TB2:  Unexpected: cyclic data-flow elimination failed\n";
    return std::make_pair(false,
                          VariableBoundComputation::create(V, Modus, FAILED));
  } else {
    InProgress->second = modusUpperLower;
  }

  // Every computation that is really started passes here, so the time limit is checked throughout
  // a long chain of dependent variables.
  checkTimeLimit(environment->startTime,
                 timeLimitStage("Compute Dataflow").c_str());
  return std::make_pair(true,
                        VariableBoundComputation::create(V, Modus, NORMAL));
}

void TheBound2::doVariableBoundComputation(Handle<VariableBoundComputation> C,
                                           int RF) {
  MirzelConfig const &Config = *getMirzelConfig();
  // Both directions are done one after the other with one record. If the lower one fails, the
  // whole request fails, but the upper bound already stored stays in the cache.
  if (C->modus == modusUpperLower) {
    Handle<VariableBoundComputation> D =
        VariableBoundComputation::create(C->variable, modusUpper, NORMAL);
    doVariableBoundComputation(D, RF);
    if (D->status == FAILED) {
      C->status = FAILED;
      return;
    }
    D->modus = modusLower;
    doVariableBoundComputation(D, RF);
    if (D->status == FAILED)
      C->status = FAILED;
    return;
  }

  Handle<XTerm const> V = C->variable;
  BoundModus Modus = C->modus;
  DataflowStore &Store =
      Modus == modusUpper ? increasingDataflows : decreasingDataflows;
  auto Flows = Store.find(V);
  // Without recorded flows nothing is known about the values of the variable, so this is a failure
  // and not an empty sum.
  if (Flows == Store.end()) {
    if (debug())
      llvm::outs() << strintendBound(0) << "no "
                   << (Modus == modusUpper ? "increasing" : "decreasing")
                   << " dataflows for " << V << "\n";
    C->status = FAILED;
    return;
  }

  // Built up locally and stored only at the end, so a failure on the way leaves no partial bound
  // of this variable in the caches.
  Handle<MetaVariableBound> Meta(new MetaVariableBound(Modus, environment));
  // A copy: bounding the values below computes data flows of other terms.
  std::map<int, std::vector<Handle<Dataflow const>>> ByRF = Flows->second;
  // Increments of another term that copies carry into this one, by their
  // own ranking function.
  std::map<int, Handle<VBUpdatesOverRF>> Carried;
  for (auto const &Entry : ByRF) {
    int R = Entry.first;
    bool SavedContext = firstRFContext;
    // Holds only while the flows of ranking function 0 are handled with backward substitution
    // enabled. The recursive calls can change it too, so each way out of this pass restores the
    // saved value.
    firstRFContext = Config.enableBackwardSubstitution && R == 0;
    Handle<VBUpdatesOverRF> U(new VBUpdatesOverRF());
    U->rf = R;
    U->modus = Modus;
    bool NonConstant = false;

    auto fail = [&]() {
      firstRFContext = SavedContext;
      C->status = FAILED;
    };
    for (Handle<Dataflow const> const &F : Entry.second) {
      // Filed under the ranking function of the copy that carries it, an
      // increment made on an inner loop's runs would count once per run of
      // the copy (once per outer pass): it counts as often as its own
      // ranking function runs.
      bool IsCarried = F->isIncrement && !F->chainedFlows.empty() && F->rf >= 0;
      // Increments made by the ranking function RF itself are left out. For a carried increment
      // its own ranking function is compared, not the one of the copy it is filed under.
      if (F->isIncrement && (IsCarried ? F->rf : R) == RF)
        continue;
      Handle<VBUpdatesOverRF> Into = U;
      if (IsCarried) {
        // Copies under different ranking functions may carry increments of the same one; they
        // share a record, so its run count is computed once.
        Handle<VBUpdatesOverRF> &Own = Carried[F->rf];
        if (!Own) {
          Own = Handle<VBUpdatesOverRF>(new VBUpdatesOverRF());
          Own->rf = F->rf;
          Own->modus = Modus;
          Own->carried = true;
        }
        Into = Own;
      }
      Update Upd = computeUpdate(Modus, F, false);
      if (Upd.status == FAILED)
        return fail();
      if (!Upd.value)
        continue;
      // What other terms add on the way through the copies is bounded separately and combined
      // later by addAdditionalIncrements of the record.
      if (!F->chainedFlows.empty()) {
        Handle<XTerm const> A = addAdditionalIncrements(Upd, Modus, F, false);
        if (!A)
          return fail();
        Meta->additionalIncrements.insert(A);
      }
      if (dataflowmethod::isPointerType(V->getType())) {
        Update P = computeMultiPointerUpdate(Upd, F, R, RF);
        if (P.status == FAILED)
          return fail();
        // The update multiplied by the number of runs replaces the plain one; without a value the
        // plain one is kept.
        if (P.value)
          Upd = P;
      }
      (Upd.isIncrement ? Into->increments : Into->resets)[Upd.value].insert(
          F->transition);
      log(Modus, Upd, Into->rf);
      if (!Config.noStats && !initialValueChecker->check(F->value)) {
        if (Handle<XTerm const> T =
                eliminateConstantsFromAddSub(F->value, *initialValueChecker))
          variableBoundDependencies[V].insert(T);
        NonConstant = true;
      }
    }
    // Only increments need a run count. A ranking function that merely resets the variable may be
    // unbounded without harm to the result.
    if (!U->increments.empty()) {
      Handle<XTerm const> B = computeRFBound(R);
      if (!B)
        return fail();
      U->bound = B;
      if (!Config.noStats && R >= 0)
        variableBoundRFs[V].insert(static_cast<unsigned>(R));
    }
    // The record is blank when all its flows were skipped or filed with the carried increments.
    if (!U->isBlank())
      Meta->updates.push_back(U);
    firstRFContext = SavedContext;
    if (!rfStack.empty())
      collectUpdateStatistics(rfStack.back(), R, NonConstant, !SavedContext,
                              !U->increments.empty());
  }
  // Handled after the main loop, when each record holds the increments from all copies. A missing
  // run count fails the variable here as well.
  for (auto const &Entry : Carried) {
    Handle<VBUpdatesOverRF> const &U = Entry.second;
    U->bound = computeRFBound(U->rf);
    if (!U->bound) {
      C->status = FAILED;
      return;
    }
    if (!Config.noStats && U->rf >= 0)
      variableBoundRFs[V].insert(static_cast<unsigned>(U->rf));
    Meta->updates.push_back(U);
  }

  // Needs the complete list of updates, including the carried ones, and has to come before get(),
  // which reads the counts.
  Meta->computeModuloRFBoundsForIncrementingRFs(*this);
  Handle<XTerm const> B = Meta->get();
  if (Modus == modusUpper) {
    // The record is kept beside the bound because pointers are bounded from its resets and
    // increments. The bound may be empty here while the status stays normal.
    upperMetaVariableBounds[C->variable] = Meta;
    upperVariableBounds[C->variable] = B;
  } else {
    lowerMetaVariableBounds[C->variable] = Meta;
    lowerVariableBounds[C->variable] = B;
  }
  if (debug()) {
    llvm::outs() << strintendBound(1) << "computed "
                 << (Modus == modusUpper ? "upper" : "lower") << " bound of "
                 << V << ": ";
    if (B)
      llvm::outs() << B;
    else
      llvm::outs() << "none";
    llvm::outs() << "\n";
  }
}

//===----------------------------------------------------------------------===//
// Updates
//===----------------------------------------------------------------------===//

TheBound2::Update TheBound2::computeUpdate(BoundModus Modus,
                                           Handle<Dataflow const> F,
                                           bool Negate) {
  Update Result;
  Result.isIncrement = F->isIncrement;
  if (!F->isIncrement) {
    Handle<XTerm const> B = computeVariableBound(Modus, F->value);
    if (!B)
      return failedUpdate();
    // A bound that is an initial value is replaced by the term it wraps, so the reset is recorded
    // as that plain term.
    if (auto *Initial = llvm::dyn_cast<XInitialValue>(B.get()))
      B = Initial->getOperand();
    Result.value = B;
    return Result;
  }
  // Increments are bounded from above, which bounds how far they lower a
  // term only when the increment cannot change: for one that can, the
  // upper bound says nothing about its smallest value.
  if (Modus == modusLower && !initialValueChecker->check(F->value)) {
    if (debug())
      llvm::outs() << strintendBound(0) << "no lower bound of increment "
                   << F->value << "\n";
    return failedUpdate();
  }
  Handle<XTerm const> B = computeVariableBound(modusUpper, F->value);
  if (!B)
    return failedUpdate();
  // With Negate set, the bound is taken as the amount of a decrease, so 3 is recorded as -3;
  // otherwise its sign is kept.
  if (Modus == modusLower && Negate)
    B = XNegate::create(B);
  Result.value = B;
  return Result;
}

Handle<XTerm const> TheBound2::addAdditionalIncrements(Update const &,
                                                       BoundModus Modus,
                                                       Handle<Dataflow const> F,
                                                       bool Negate) {
  // Adds up the bounds of all flows chained to F: two that add 2 and 3 give 5. If one has no bound
  // the sum has none, and the caller then fails.
  std::vector<Handle<XTerm const>> Bounds;
  for (Handle<Dataflow> const &G : F->chainedFlows) {
    Handle<XTerm const> B = computeVariableBound(Modus, G->value);
    if (!B)
      return B;
    Bounds.push_back(B);
  }
  Handle<XTerm const> S = foldTermVectorToSum(Bounds);
  if (!S)
    return S;
  S = simplifier.apply(S, 0);
  if (Modus == modusLower && Negate)
    S = XNegate::create(S);
  if (debug())
    llvm::outs() << strintendBound(0) << " with additional update " << S;
  return S;
}

TheBound2::Update TheBound2::computeMultiPointerUpdate(Update const &U,
                                                       Handle<Dataflow const> F,
                                                       int RF, int CurrentRF) {
  // Applies only to resets, since increments are multiplied by their run counts later. Nothing is
  // multiplied for -1 or for the ranking function being bounded either.
  if (F->isIncrement || RF == -1 || RF == CurrentRF)
    return noUpdate();
  if (!F->transition) {
    if (warning())
      llvm::outs() << "TB2: transition is null of RF " << F->rf << "\n";
    return noUpdate();
  }
  // Multiplying by the number of runs makes sense only for a value that stays the same over the
  // transition.
  if (!IsConstantOverTransition(F->transition).check(F->value))
    return noUpdate();
  XTerm const *Value = F->value.get();
  if (llvm::isa<XArrayAccess>(Value) || llvm::isa<XTupleAccess>(Value) ||
      llvm::isa<XCastExpr>(Value)) {
    VariableExtractor::VariableSet Variables;
    VariableExtractor Extractor(Variables);
    Extractor.visitXTerm(F->value);
    for (Handle<XVariable const> const &Variable : Variables)
      if (Variable->getName(false, true) == "_")
        return noUpdate();
  }
  // The value is taken once per run: 4 on a ranking function that runs n times gives 4 * n.
  // Without a run count the update fails.
  Handle<XTerm const> B = computeRFBound(F->rf);
  if (!B)
    return failedUpdate();
  Update Result;
  Result.value = XACExpr::createProd(U.value->getType(), U.value, B);
  return Result;
}

// Returns whether the transition resets or increments V, in this order. The first flow found on
// the transition decides, and both parts are false when there is none.
std::pair<bool, bool> TheBound2::isResetOrIncrementOnTransition(
    Handle<XVariable const> V, BoundModus Modus, TransitionHandle Transition) {
  DataflowStore const &Store =
      Modus == modusUpper ? increasingDataflows : decreasingDataflows;
  auto Flows = Store.find(V);
  if (Flows == Store.end())
    return std::make_pair(false, false);
  for (auto const &Entry : Flows->second)
    for (Handle<Dataflow const> const &F : Entry.second)
      if (F->transition.get() == Transition.get())
        return std::make_pair(!F->isIncrement, F->isIncrement);
  return std::make_pair(false, false);
}

void TheBound2::log(BoundModus Modus, Update const &U, int RF) const {
  if (!debug())
    return;
  llvm::outs() << std::string(4 * boundComputationsInProgress.size(), ' ')
               << (Modus == modusUpper ? "increasing" : "decreasing")
               << (U.isIncrement ? " INCREMENT" : " RESET") << " on RF " << RF
               << " by " << U.value << "\n";
}

std::string TheBound2::strintendBound(int A) const {
  // Four spaces for each variable being bounded, less A levels and never below zero: three
  // variables and A = 1 give eight spaces.
  int N = static_cast<int>(boundComputationsInProgress.size()) - A;
  return std::string(4 * static_cast<size_t>(N > 0 ? N : 0), ' ');
}

bool TheBound2::registerUpdate(BoundModus Modus, Update &U, TermSet &Increments,
                               TermSet &Resets, int RF) {
  // Simplified before the insertion, so that forms of one value such as n + 0 and n can meet in
  // the set. The result tells whether the value was new.
  U.value = simplifier.apply(U.value, 0);
  bool New = (U.isIncrement ? Increments : Resets).insert(U.value).second;
  if (New)
    log(Modus, U, RF);
  return New;
}

Handle<XTerm const> TheBound2::getAdditionalIncrement(BoundModus Modus,
                                                      TermSet const &Terms) {
  // Works on a copy with 0 added, so the set of the caller stays as it was. The 0 stands for the
  // case that no addition takes place.
  TermSet WithZero = Terms;
  WithZero.insert(XIntConstant::create(0));
  return foldTermSetToMaxMin(Modus, WithZero);
}

} // namespace library
} // namespace mirzel
