//===- TheBound3Changes.cpp - Resets and increments of a norm -------------===//
//
// Which counter transitions may increase a norm (the only solver questions
// of the bound method), how each of them changes it, and the resets and
// increments that follow, filed under the bound terms of the transitions
// that perform them. A reset to a value that the same transition resets in
// turn is followed along the chain; values that are reset elsewhere pass
// their own resets on to the norm through resetting paths.
//
//===----------------------------------------------------------------------===//

#include "library/bounds/default/TheBound3.h"

#include "common/MirzelConfig.h"
#include "library/analysis/ComputationEnvironment.h"
#include "library/bounds/default/BoundTermVisitors.h"
#include "library/program/MonotoneTermBounds.h"
#include "library/program/XConditionSet.h"
#include "library/program/XTermRewriters.h"
#include "library/solver/SMTContext.h"
#include "library/terms/XTerms.h"

#include "llvm/Support/Casting.h"
#include "llvm/Support/raw_ostream.h"

#include <algorithm>
#include <tuple>
#include <vector>

namespace mirzel {
namespace library {

using defaultmethod::getVarsIn;
using defaultmethod::HasLocalVariableChecker;
using defaultmethod::instantiate;
using defaultmethod::isLargerThan;

typedef TheBound3::Term Term;
typedef TheBound3::TransitionSet TransitionSet;
typedef TheBound3::XUpdates::AnUpdate AnUpdate;
typedef TheResult::ComputationFailedException Failure;

namespace {

bool debugging() { return getMirzelConfig()->debugBoundMethod3; }

/// The most values a reset chain along one transition may pass through.
constexpr std::size_t MaxChainValues = 100;
/// The largest amount (in nodes of its term) added on top of a reset value.
constexpr std::size_t MaxOffsetNodes = 1000;

} // namespace

//===----------------------------------------------------------------------===//
// Transitions of a location
//===----------------------------------------------------------------------===//

Term TheBound3::getPotential(Transition const &T) const {
  auto Found = transitionBounds.find(T);
  return Found == transitionBounds.end() ? Term() : Found->second;
}

TransitionSet &
TheBound3::getTransitionsUpdating(XControlLocation const *Location) {
  auto Found = updatingTransitions.find(Location);
  if (Found != updatingTransitions.end())
    return Found->second;
  TransitionSet &Updating = updatingTransitions[Location];
  if (!locationTransitions)
    return Updating;
  for (auto const &Entry : *locationTransitions) {
    if (Entry.first == Location) {
      Updating.insert(Entry.second.begin(), Entry.second.end());
      continue;
    }
    // Transitions of outer loops that run through the location.
    for (Transition const &T : Entry.second)
      if (T->associatedTransition->substitutions.count(Location))
        Updating.insert(T);
  }
  return Updating;
}

XControlLocation const *TheBound3::getLocation(Transition const &T) const {
  if (locationTransitions)
    for (auto const &Entry : *locationTransitions)
      if (Entry.second.count(T))
        return Entry.first;
  return nullptr;
}

//===----------------------------------------------------------------------===//
// May-increase test
//===----------------------------------------------------------------------===//

void TheBound3::determineMayIncrease(Term const &Norm,
                                     XControlLocation const *Location) {
  if (mayIncreaseTransitions.count(Norm))
    return;
  if (debugging())
    llvm::outs() << "determineMayIncrease\n"
                 << "term: " << Norm << "\n";

  // Transitions of the nest, then the entries that passes leaving the loop
  // around Location make.
  std::vector<Transition> Candidates(getTransitionsUpdating(Location).begin(),
                                     getTransitionsUpdating(Location).end());
  TransitionSet const &LastPasses = getLastPassEntries(Location);
  Candidates.insert(Candidates.end(), LastPasses.begin(), LastPasses.end());
  // What the step to a new value says before the guard is asked; paths
  // through one loop make the same new values over and over.
  struct Outcome {
    bool Constant;
    bool ConstantIncrease;
    Term Simplified;
    SizeChangeKinds::sizeChange Change;
  };
  auto stepOutcome = [&](Term const &New) {
    Term Difference = simplifier.apply(
        XBinaryOpExpr::create(Norm->getType(), XBinaryOpExpr::DIFF, Norm, New,
                              XBinaryOpExpr::NONE),
        0);
    if (auto *Constant = llvm::dyn_cast<XIntConstant>(Difference.get()))
      return Outcome{true, Constant->getValue() < 0, Term(),
                     SizeChangeKinds::eq};
    Term Simplified = simplifier.apply(New, 0);
    Step Asked(Norm, Simplified);
    auto Known = assumedSizeChanges.find(Asked);
    if (Known == assumedSizeChanges.end())
      Known = assumedSizeChanges
                  .emplace(Asked, assumptionContext(Norm)->getSizeChange(
                                      Norm, Simplified, initialMemoryState,
                                      nullptr))
                  .first;
    return Outcome{false, false, Simplified, Known->second};
  };
  std::map<Term, Outcome, XTerm::cmpXTerm> Outcomes;
  for (Transition const &T : Candidates) {
    Term New = instantiate(Norm, T->associatedTransition->update);
    bool MayIncrease = true;
    // A norm the instantiation cannot express counts as changing anyhow.
    if (New) {
      if (New->compare(Norm) == 0)
        continue;
      auto Found = Outcomes.find(New);
      if (Found == Outcomes.end())
        Found = Outcomes.emplace(New, stepOutcome(New)).first;
      Outcome const &O = Found->second;
      if (O.Constant) {
        MayIncrease = O.ConstantIncrease;
      } else {
        SizeChangeKinds::sizeChange Change = O.Change;
        if (Change > SizeChangeKinds::eq && T->associatedTransition->guard)
          Change = contextManager->guardSizeChange(
              T->associatedTransition->guard,
              guardContext(T->associatedTransition->guard), Norm,
              O.Simplified);
        MayIncrease = Change != SizeChangeKinds::lt &&
                      Change != SizeChangeKinds::le &&
                      Change != SizeChangeKinds::eq;
      }
    }
    if (MayIncrease)
      mayIncreaseTransitions[Norm].insert(T);
  }
}

Handle<SMTContext> const &TheBound3::assumptionContext(Term const &Norm) {
  auto Known = assumptionContexts.find(Norm);
  if (Known != assumptionContexts.end())
    return Known->second;
  // One solver for every question of the test: a context made per question
  // costs a solver of its own, which is what takes the time.
  Handle<SMTContext> Context = contextManager->getRoot();
  auto Assumed = boundTermAssumptions.find(Norm);
  if (Assumed != boundTermAssumptions.end() && !Assumed->second.empty()) {
    std::vector<Term> Conditions;
    for (Handle<XAssumption const> const &A : Assumed->second)
      if (A->getTerm())
        Conditions.push_back(A->getTerm());
    Context = BasicContext::create(contextManager->getRoot(),
                                   Conditions.begin(), Conditions.end(), false);
  }
  return assumptionContexts.insert(std::make_pair(Norm, Context)).first->second;
}

Handle<SMTContext> const &
TheBound3::guardContext(Handle<XConditionSet const> const &Guard) {
  return guardContexts.get(Guard);
}

//===----------------------------------------------------------------------===//
// Classification
//===----------------------------------------------------------------------===//

template <typename It>
TheBound3::TermSet TheBound3::chainKeys(It First, It Last) {
  // As determineChangeOf files them.
  TermSet Keys;
  for (It T = First; T != Last; ++T) {
    auto LastPass = lastPassLoops.find(*T);
    if (LastPass != lastPassLoops.end()) {
      TermSet const &Entries = getEntryKeys(LastPass->second);
      Keys.insert(Entries.begin(), Entries.end());
    } else if (Term Potential = getPotential(*T)) {
      Keys.insert(Potential);
    }
  }
  return Keys;
}

template <typename It>
Term TheBound3::levelKey(Handle<XResets> const &Level, Term const &Key,
                         It First, It Last) {
  if (levelKeyTerms.count(Key) || chainKeys(First, Last).count(Key))
    return Key;
  Term &Own = levelKeys[Level.get()][Key];
  if (!Own) {
    Own = makeRunOnceTerm(Key);
    levelKeyTerms.insert(Own);
  }
  return Own;
}

TheBound3::EntrySnapshot TheBound3::snapshotEntries(Term const &Norm) const {
  EntrySnapshot Snapshot;
  auto R = resets.find(Norm);
  if (R != resets.end())
    for (auto const &Group : *R->second)
      for (Term const &Value : Group.second->resetValues)
        Snapshot.resetValues.emplace(Group.first, Value);
  auto I = increments.find(Norm);
  if (I != increments.end())
    for (auto const &Entry : *I->second)
      Snapshot.incrementKeys.insert(Entry.first);
  return Snapshot;
}

void TheBound3::noteRead(Term const &Norm) {
  auto Failed = failedNorms.find(Norm);
  if (Failed != failedNorms.end())
    throw new Failure(Failed->second);
  if (classifying.empty() || classifying.back()->compare(Norm) == 0)
    return;
  // Only a norm whose classification is under way can still grow; the
  // other reads tell who rests on whom.
  bool Unfinished =
      std::any_of(classifying.begin(), classifying.end(),
                  [&Norm](Term const &N) { return N->compare(Norm) == 0; });
  classificationReads.push_back(
      {classifying.back(), Norm, Unfinished,
       Unfinished ? snapshotEntries(Norm) : EntrySnapshot()});
}

Handle<TheBound3::XResets> TheBound3::getResets(Term const &Norm, Reach How) {
  auto Found = resets.find(Norm);
  if (Found == resets.end()) {
    determineChangeOf(Norm, How);
    Found = resets.find(Norm);
  }
  noteRead(Norm);
  return Found->second;
}

Handle<TheBound3::XIncrements> TheBound3::getIncrements(Term const &Norm,
                                                        Reach How) {
  auto Found = increments.find(Norm);
  if (Found == increments.end()) {
    determineChangeOf(Norm, How);
    Found = increments.find(Norm);
  }
  noteRead(Norm);
  return Found->second;
}

bool TheBound3::holdsReset(Term const &Reader, EntrySnapshot const &Own,
                           KeyedValue const &Reset) const {
  if (Own.resetValues.count(Reset))
    return true;
  // Handed on under a key of the chain's own, in place of one of Reader's.
  auto Level = resets.find(Reader);
  if (Level == resets.end())
    return false;
  auto Keys = levelKeys.find(Level->second.get());
  if (Keys == levelKeys.end())
    return false;
  for (auto const &Rekeyed : Keys->second)
    if (Rekeyed.second->compare(Reset.first) == 0 &&
        Own.resetValues.count(KeyedValue(Rekeyed.first, Reset.second)))
      return true;
  return false;
}

void TheBound3::settleClassification() {
  std::map<Term, int, XTerm::cmpXTerm> Failing;
  for (ClassificationRead const &Read : classificationReads) {
    auto Failed = failedNorms.find(Read.source);
    if (Failed != failedNorms.end()) {
      Failing.emplace(Read.reader, Failed->second);
      continue;
    }
    if (!Read.unfinished || Failing.count(Read.reader))
      continue;
    EntrySnapshot Now = snapshotEntries(Read.source);
    EntrySnapshot Own = snapshotEntries(Read.reader);
    bool Missed = std::any_of(
        Now.resetValues.begin(), Now.resetValues.end(),
        [&](KeyedValue const &Reset) {
          return !Read.then.resetValues.count(Reset) &&
                 !holdsReset(Read.reader, Own, Reset);
        });
    for (Term const &Key : Now.incrementKeys)
      if (!Read.then.incrementKeys.count(Key) && !Own.incrementKeys.count(Key))
        Missed = true;
    if (Missed)
      Failing.emplace(Read.reader, Failure::PotentialBoundLoops);
  }
  // Whatever read a failing norm's entries rests on them.
  for (bool Grew = !Failing.empty(); Grew;) {
    Grew = false;
    for (ClassificationRead const &Read : classificationReads) {
      auto Source = Failing.find(Read.source);
      if (Source != Failing.end() &&
          Failing.emplace(Read.reader, Source->second).second)
        Grew = true;
    }
  }
  classificationReads.clear();
  if (!Failing.empty()) {
    failedNorms.insert(Failing.begin(), Failing.end());
    // Bounds evaluated meanwhile may rest on a failing norm.
    for (Term const &T : unsettledPotentials)
      potentialBounds.erase(T);
    for (Term const &E : unsettledExpressions)
      expressionUpperBounds.erase(E);
  }
  unsettledPotentials.clear();
  unsettledExpressions.clear();
}

void TheBound3::determineChangeOf(Term const &Norm, Reach How) {
  OnValuePath Entered(*this, Norm, How, Failure::PotentialBoundLoops);
  // The outermost classification settles what the others read meanwhile.
  struct Classifying {
    TheBound3 &Owner;
    ~Classifying() {
      Owner.classifying.pop_back();
      if (Owner.classifying.empty())
        Owner.settleClassification();
    }
  };
  classifying.push_back(Norm);
  Classifying Guard{*this};
  try {
    determineChangeOfNorm(Norm);
  } catch (Failure *E) {
    // Entries stored before the failure are unfinished: the norm fails from
    // then on, as does whatever read them.
    if (resets.count(Norm))
      failedNorms.emplace(Norm, E->code);
    throw;
  }
}

void TheBound3::determineChangeOfNorm(Term const &Norm) {
  XControlLocation const *Location;
  VariableSet Variables;
  std::tie(Location, Variables) = getVarsIn(Norm, program);
  determineMayIncrease(Norm, Location);
  // A copy: classifying other norms below adds to the map.
  TransitionSet const MayIncrease = mayIncreaseTransitions[Norm];
  if (debugging()) {
    llvm::outs() << "determineChangeOf expr: " << Norm << "\n";
    llvm::outs() << "sizeeee: " << MayIncrease.size() << "\n";
  }

  Handle<XResets> R(new XResets());
  Handle<XIncrements> I(new XIncrements());
  // Intermediate values of reset chains, with the transitions that reset
  // the norm through them and the amounts the chain added on top of them:
  // whatever such a value is reset to elsewhere, the norm gets it plus
  // those amounts.
  std::map<Term, TransitionSet, XTerm::cmpXTerm> ResetSources;
  std::map<Term, TermSet, XTerm::cmpXTerm> SourceOffsets;
  auto NormIncoming = incomingTransitions.find(Norm);
  Term const SimplifiedNorm = simplifier.apply(Norm, 0);

  for (Transition const &T : MayIncrease) {
    auto const &InnerLocations = T->associatedTransition->substitutions;
    if (debugging())
      llvm::outs() << "t: " << T->associatedTransition->id << "\n";
    // How often T's changes happen: the runs of its bound term; for an
    // entry on a pass that leaves a loop, the entries into that loop.
    TermSet Keys;
    bool Incoming;
    auto LastPass = lastPassLoops.find(T);
    if (LastPass != lastPassLoops.end()) {
      Keys = getEntryKeys(LastPass->second);
      if (Keys.empty())
        continue;
      Incoming = true;
    } else {
      Incoming = NormIncoming == incomingTransitions.end() ||
                 NormIncoming->second.count(T);
      if (Term Potential = getPotential(T))
        Keys.insert(Potential);
      else if (Incoming)
        throw new Failure(Failure::BoundDependsOnUnboundTransition);
    }
    // Without a bound term there is no key to file under; leaving the
    // contribution out would make the bound too small.
    auto requirePotential = [&Keys] {
      if (Keys.empty())
        throw new Failure(Failure::BoundDependsOnUnboundTransition);
    };

    AnUpdate U = getUpdate(T, Norm, Variables.cbegin(), Variables.cend());
    if (U.kind == AnUpdate::unchanged)
      continue;
    if (U.kind == AnUpdate::increment) {
      auto *Constant = llvm::dyn_cast<XIntConstant>(U.incrementPart.get());
      if (Constant && Constant->getValue() < 1)
        continue;
      // A transition without bound term (one of a failed inner loop) may
      // add without end before a later transition carries the value on:
      // no other transition's count covers its increments.
      requirePotential();
      if (Incoming)
        for (Term const &Key : Keys)
          I->insert(Key, U.incrementPart);
      continue;
    }

    // A reset: follow the value along the same transition while it is
    // itself reset there.
    TermSet Seen{Norm, SimplifiedNorm};
    Term Current, Accumulated;
    bool AllConstant = true;
    ExactInteger ConstantSum(0);
    bool Cycle = false;
    while (true) {
      if (Current) {
        ResetSources[Current].insert(T);
        Term Offset = addOffset(Term(), Accumulated);
        SourceOffsets[Current].insert(Offset ? Offset
                                             : Term(XIntConstant::create(0)));
      }
      Current = U.resetPart;
      Accumulated = Accumulated
                        ? Term(XACExpr::createSum(Accumulated->getType(),
                                                  Accumulated, U.incrementPart))
                        : U.incrementPart;
      if (AllConstant) {
        if (auto *C = llvm::dyn_cast<XIntConstant>(U.incrementPart.get()))
          ConstantSum.add(C->getValue());
        else
          AllConstant = false;
      }
      // A value not linear in what the nest changes is bounded as a whole:
      // the resets of its parts say nothing of it.
      if (MonotoneTermBounds::hasNonLinearChange(Current, changesInNest())) {
        Current = boundChangingTerm(Current);
        if (!Current)
          throw new Failure(Failure::UpdateNotClassifiable);
        break;
      }
      XControlLocation const *ChainLocation;
      VariableSet ChainVariables;
      std::tie(ChainLocation, ChainVariables) = getVarsIn(Current, program);
      if (!InnerLocations.count(ChainLocation))
        break;
      Term SimplifiedCurrent = simplifier.apply(Current, 0);
      if (Seen.count(Current) || Seen.count(SimplifiedCurrent)) {
        Cycle = true;
        break;
      }
      Seen.insert(Current);
      Seen.insert(SimplifiedCurrent);
      U = getUpdate(T, Current, ChainVariables.cbegin(), ChainVariables.cend());
      if (Seen.size() > MaxChainValues)
        throw new Failure(Failure::AbstractionFailed1);
      if (U.kind != AnUpdate::reset)
        break;
    }

    // A chain that comes back to the norm, and whether it adds to it.
    auto backAtNorm = [&] {
      return Cycle &&
             (U.resetPart == Norm ||
              simplifier.apply(U.resetPart, 0)->compare(SimplifiedNorm) == 0);
    };
    bool AddsNothing =
        AllConstant && ConstantSum.get() && *ConstantSum.get() <= 0;
    if (!Incoming && !HasLocalVariableChecker().check(Current)) {
      // The value reaches the norm along the transitions that enter its
      // location, which count it; one without bound term (of a failed
      // loop) may leave a new value (a1 = n in a loop that may not end),
      // which then reaches the norm uncounted. Only a copy of the norm
      // that adds nothing is no new value.
      if (Keys.empty() && !(backAtNorm() && AddsNothing))
        throw new Failure(Failure::BoundDependsOnUnboundTransition);
      continue;
    }
    auto fileReset = [&](bool OrdinaryEnd) {
      requirePotential();
      for (Term const &Key : Keys)
        R->insert(Key, Current, Accumulated);
      if (getMirzelConfig()->useResetPaths)
        return;
      for (auto const &Source : ResetSources)
        if (Source.second.count(T))
          for (Term const &Key : Keys)
            for (Term const &Offset : SourceOffsets[Source.first])
              R->insert(Key, Source.first, Offset);
      if (OrdinaryEnd) {
        ResetSources.clear();
        SourceOffsets.clear();
      }
    };
    if (!Cycle) {
      fileReset(true);
    } else if (!backAtNorm()) {
      fileReset(false);
    } else if (!AddsNothing) {
      // Back at the norm: the transition adds what the chain accumulated.
      requirePotential();
      for (Term const &Key : Keys)
        I->insert(Key, Accumulated);
    }
  }

  // Entering the nest gives the norm its first value.
  if (Term Start = entryValue(Norm))
    R->insert(entryCounter, Start, XIntConstant::create(0));

  // A value whose classification reached back to this norm stored it
  // already; go on with what is stored.
  R = resets.insert(std::make_pair(Norm, R)).first->second;
  I = increments.insert(std::make_pair(Norm, I)).first->second;

  for (auto const &Source : ResetSources) {
    Handle<XResets> SourceResets = getResets(Source.first, Reach::Source);
    TermSet const &Offsets = SourceOffsets[Source.first];
    Term Offset =
        Offsets.size() == 1
            ? *Offsets.begin()
            : Term(XACIExpr::create(Source.first->getType(), XACIExpr::MAX,
                                    Offsets.begin(), Offsets.end()));
    if (getMirzelConfig()->useResetPaths) {
      computeResettingPaths(SourceResets, Source.second.cbegin(),
                            Source.second.cend(), R, I, Offset, Norm);
    } else {
      std::vector<std::pair<Term, Handle<XResets::AReset>>> Groups(
          SourceResets->begin(), SourceResets->end());
      for (auto const &Group : Groups) {
        Term Key = SourceResets == R
                       ? Group.first
                       : levelKey(SourceResets, Group.first,
                                  Source.second.cbegin(), Source.second.cend());
        for (Term const &V : TermSet(Group.second->resetValues))
          fileResetValue(R, Key, *Group.second, V, Offset);
      }
    }
    // A copy: I may be the source's own object where the chain comes back.
    XIncrements const Flows = *getIncrements(Source.first);
    I->addFlowsOf(Flows, Source.first, Norm,
                  chainKeys(Source.second.cbegin(), Source.second.cend()));
  }
}

Term TheBound3::entryValue(Term const &T) {
  auto constant = [this](Term const &V) {
    return (initialValueChecker && initialValueChecker->check(V)) ||
           (constantChecker && constantChecker->check(V));
  };
  if (!entryChecker || !entryChecker->check(T) || constant(T))
    return Term();
  Term Value = T;
  if (entryValues)
    Value = XSubstitutorWithMemory(environment->initialMemoryState, entryValues)
                .apply(T);
  if (!Value)
    return Term();
  Value = simplifier.apply(Value, 0);
  // A variable without a value on entry leaves the term one the nest
  // changes.
  return constant(Value) ? Value : Term();
}

//===----------------------------------------------------------------------===//
// Resetting paths
//===----------------------------------------------------------------------===//

Term TheBound3::addedToValue(XResets::AReset const &A, Term const &V) const {
  auto Found = A.valueIncrements.find(V);
  if (Found == A.valueIncrements.end() || Found->second.empty())
    return Term();
  TermSet const &W = Found->second;
  return W.size() == 1 ? *W.begin()
                       : Term(XACIExpr::create(V->getType(), XACIExpr::MAX,
                                               W.begin(), W.end()));
}

Term TheBound3::addOffset(Term const &A, Term const &B) {
  auto constant = [](Term const &T) {
    return T ? llvm::dyn_cast<XIntConstant>(T.get()) : nullptr;
  };
  if (!B || (constant(B) && constant(B)->getValue() == 0))
    return A;
  // Amounts that pile up level by level along resetting paths can grow
  // past any use, and the simplifier's work with them.
  if (isLargerThan(A, MaxOffsetNodes) || isLargerThan(B, MaxOffsetNodes))
    throw new Failure(Failure::AbstractionFailed1);
  // Simplified also alone: an amount summed up unsimplified on a chain
  // ((+ 0 0)) is then read as the constant it is.
  Term Sum = simplifier.apply(
      A ? Term(XACExpr::createSum(A->getType(), A, B)) : B, 0);
  // A constant sum below 0 counts as nothing added: that only raises the
  // bound, and keeps it as it was where the amounts cancel.
  if (constant(Sum) && constant(Sum)->getValue() <= 0)
    return Term();
  return Sum;
}

void TheBound3::fileResetValue(Handle<XResets> const &Target, Term const &Key,
                               XResets::AReset const &A, Term const &V,
                               Term const &Offset) {
  Term Added = addOffset(addedToValue(A, V), Offset);
  Target->insert(Key, V, Added ? Added : Term(XIntConstant::create(0)));
}

template <typename It>
void TheBound3::computeResettingPaths(Handle<XResets> Source, It First, It Last,
                                      Handle<XResets> Target,
                                      Handle<XIncrements> Increments,
                                      Term const &Offset, Term const &Norm) {
  // As many levels as the values a chain along one transition may have.
  if (resettingPathDepth >= MaxChainValues)
    throw new Failure(Failure::AbstractionFailed1);
  struct Deeper {
    unsigned &Depth;
    explicit Deeper(unsigned &D) : Depth(D) { ++Depth; }
    ~Deeper() { --Depth; }
  } Level(resettingPathDepth);
  // Snapshots: when Source is Target, filing adds to what is walked.
  std::vector<std::pair<Term, Handle<XResets::AReset>>> Groups(Source->begin(),
                                                               Source->end());
  for (auto const &Group : Groups) {
    Term const Key = Source == Target
                         ? Group.first
                         : levelKey(Source, Group.first, First, Last);
    XResets::AReset const &A = *Group.second;
    std::vector<Term> Values(A.resetValues.begin(), A.resetValues.end());
    for (Term const &V : Values) {
      // Known on entry: the path ends here.
      if ((initialValueChecker && initialValueChecker->check(V)) ||
          (constantChecker && constantChecker->check(V))) {
        fileResetValue(Target, Key, A, V, Offset);
        continue;
      }
      XControlLocation const *Location;
      VariableSet Variables;
      std::tie(Location, Variables) = getVarsIn(V, program);
      determineMayIncrease(V, Location);
      auto MayIncrease = mayIncreaseTransitions.find(V);
      bool ChangedEverywhere =
          MayIncrease != mayIncreaseTransitions.end() &&
          std::all_of(First, Last, [&MayIncrease](Transition const &T) {
            return MayIncrease->second.count(T) != 0;
          });
      if (!ChangedEverywhere) {
        fileResetValue(Target, Key, A, V, Offset);
        continue;
      }
      bool ResetEverywhere = true;
      for (It T = First; T != Last && ResetEverywhere; ++T)
        ResetEverywhere =
            getUpdate(*T, V, Variables.cbegin(), Variables.cend()).kind ==
            AnUpdate::reset;
      if (!ResetEverywhere) {
        fileResetValue(Target, Key, A, V, Offset);
        continue;
      }
      // Back at the norm with more than it left: the chain hands the norm
      // its own value plus what was added on the way, which raises it on
      // every run of the chain (a = i where i started at a + 1). Its own
      // resets, filed again, would take that for a value given once.
      // (Empty for a constant of at most 0: handed back no larger, a reset.
      // The outer sum simplifies the offset also where nothing is added to
      // it: a maximum of offsets comes unsimplified.)
      Term Raise = addOffset(Term(), addOffset(Offset, addedToValue(A, V)));
      if (Norm && Raise &&
          (V->compare(Norm) == 0 || valueUnderWay(V).value->compare(
                                        valueUnderWay(Norm).value.get()) == 0)) {
        TermSet const Keys = chainKeys(First, Last);
        if (Keys.empty())
          throw new Failure(Failure::BoundDependsOnUnboundTransition);
        for (Term const &K : Keys)
          Increments->insert(K, Raise);
        continue;
      }
      // A value expanded once for this norm, or one that comes round on the
      // path (a new value on every level), is filed, so that paths leading
      // back to themselves end. Its own upper bound follows it further.
      ValueUnderWay Entry = valueUnderWay(V);
      if (pathFull() || comesRound(Entry) ||
          !expandedResetValues[Target].insert(V).second) {
        fileResetValue(Target, Key, A, V, Offset);
        continue;
      }
      OnValuePath Expanding(*this, std::move(Entry));
      XIncrements const Flows = *getIncrements(V);
      Increments->addFlowsOf(Flows, V, Norm, chainKeys(First, Last));
      // The norm holds V's new value plus what was added on top of V.
      computeResettingPaths(getResets(V), First, Last, Target, Increments,
                            addOffset(Offset, addedToValue(A, V)), Norm);
    }
  }
}

template void TheBound3::computeResettingPaths<TransitionSet::const_iterator>(
    Handle<XResets>, TransitionSet::const_iterator,
    TransitionSet::const_iterator, Handle<XResets>, Handle<XIncrements>,
    Term const &, Term const &);

} // namespace library
} // namespace mirzel
