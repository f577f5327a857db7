//===- LoopPathTransition.cpp - The transitions of one loop path ----------===//
//
// A loop path becomes a guarded update: the guard is the path's conditions
// with the summaries of the inner loops it passes; the guard terms that
// termination analysis reads are the conditions readable at the loop, and
// those over inner values that the path turns into readable ones implied by
// the guard. A guard the solver refutes marks the transition inconsistent.
//
//===----------------------------------------------------------------------===//

#include "library/counters/CounterSystemCreator.h"

#include "common/GlobalFunctions.h"
#include "common/MirzelConfig.h"
#include "library/counters/PathSubstitutors.h"
#include "library/solver/SMTContext.h"
#include "library/terms/XTerms.h"

#include "llvm/Support/Casting.h"

#include <iterator>
#include <list>
#include <utility>
#include <vector>

using namespace mirzel;
using namespace mirzel::library;

namespace {

/// Shadows of the pointers the path updates lie between 0 and a bound.
std::vector<Handle<XTerm const>> shadowGuards(XSubstitution const &Update,
                                              XShadowEnvironment &Shadows,
                                              XTypeManager &Types) {
  std::vector<Handle<XTerm const>> Guards;
  if (!getMirzelConfig()->shadowLimitsForPointers)
    return Guards;
  Handle<XTerm const> Zero = XIntConstant::create(0);
  for (auto const &Binding : Update) {
    Handle<XVariable const> const &V = Binding.first;
    if (!V->getType() || V->getType()->getSubClassId() != XType::PointerTypeId)
      continue;
    auto Shadow = Shadows.integerShadows.find(V);
    if (Shadow != Shadows.integerShadows.end() && Shadow->second) {
      Handle<XTerm const> S = Shadow->second;
      Guards.push_back(XCmpExpr::createGE(S, Zero));
      if (llvm::isa<XVariable>(S.get())) {
        Handle<XVariable const> SV(S);
        Handle<XVariable const> &Bound = Shadows.shadowBoundVariables[SV];
        if (!Bound) {
          Bound = XVariable::create(Types.getIntegerType(), true,
                                    S->getName(false, true) + "_bound");
          Shadows.boundVariableShadows[Bound] = SV;
        }
        Guards.push_back(XCmpExpr::createLE(S, Bound));
      }
    }
    auto Depth = Shadows.heapDepthShadows.find(V);
    if (Depth != Shadows.heapDepthShadows.end() && Depth->second)
      Guards.push_back(XCmpExpr::createGE(Depth->second, Zero));
  }
  return Guards;
}

} // namespace

CounterSystemCreator::TransitionSets CounterSystemCreator::makeTransitions(
    XControlLocation const *L, Handle<XPath const> P, PathStep const &Step,
    bool StillNeedsUnrolling, TermChecker &DefinedAtL) {
  MirzelConfig const *Config = getMirzelConfig();
  Handle<XProgram const> Program = program();
  Handle<XPathSubstitution const> PS = P->substitution;
  if (!PS)
    PS = XPathSubstitution::create();

  Handle<XConditionSet const> ShadowGuardSet = P->conditions;
  if (!Config->disableSVA) {
    std::vector<Handle<XTerm const>> Guards;
    if (shadowEnvironment)
      Guards = shadowGuards(*Step.update, *shadowEnvironment, typeManager);
    ShadowGuardSet =
        XConditionSet::create(P->conditions, Guards.begin(), Guards.end());
  }

  TransitionSets Made;
  // The guard terms of T: the guards of the path's conditions, and the
  // potential guards that the path turns into terms readable at L which
  // Context implies.
  auto SelectGuardTerms = [&](Transition &T, GuardManager &Manager,
                              Handle<SMTContext> const &Context) {
    for (auto It = Manager.begin(ShadowGuardSet),
              End = Manager.end(ShadowGuardSet);
         It != End; ++It)
      T.guardTerms.insert(*It);
    XPathSubstitutor ToStart(PS, L, Program, memoryState, false);
    for (auto It = Manager.pguard_begin(ShadowGuardSet),
              End = Manager.pguard_end(ShadowGuardSet);
         It != End; ++It) {
      Handle<XTerm const> Rewritten = ToStart.apply(*It);
      if (Rewritten && DefinedAtL.check(Rewritten) &&
          Context->implies(Rewritten))
        T.guardTerms.insert(Rewritten);
    }
  };
  // Sorts T by the consistency of its guard and counts it.
  auto Sort = [&](Handle<Transition> const &T) {
    if (contextManager.getSMTContext(T->guard)->isConsistent()) {
      if (result)
        result->incrementNumberOfTransitions(L);
      Made.first.insert(T);
      return true;
    }
    contextManager.removeSMTContext(T->guard);
    if (result)
      result->incrementNumberOfInConsTransitions(L);
    Made.second.insert(T);
    return false;
  };

  bool ClosureRoute =
      Config->forceTCSummary ||
      (Config->useTCSummary && !Step.transitiveClosureSummaries.empty() &&
       StillNeedsUnrolling);
  if (!ClosureRoute) {
    Handle<XConditionSet const> G = XConditionSet::create(
        ShadowGuardSet, Step.summaryTerms.begin(), Step.summaryTerms.end());
    Handle<Transition> T =
        Transition::create(G, Step.update, PS->getMemoryUpdate(L));
    T->setLocalVariables(P->localVariables);
    T->locations = P->locations;
    // The first recorded substitution of a location stays: the carried
    // iteration's loop is recorded with its values before that iteration.
    if (Step.unrolled.loop && Step.unrolled.entryValues)
      T->addSubstitution(Step.unrolled.loop, Step.unrolled.entryValues);
    for (auto const &Entry : PS->substitutions)
      T->addSubstitution(Entry.first, Entry.second);
    T->setMemoryConstrainedVariables(P->memoryConstrainedVariables);
    GuardManager Manager(L, this);
    SelectGuardTerms(*T, Manager, contextManager.getSMTContext(G));
    T->id = static_cast<unsigned>(getSymbolNumber());
    Sort(T);
    return Made;
  }

  // One transition per combination of closure relations, one relation of
  // each inner loop's closure.
  typedef std::pair<Handle<XConditionSet>, Handle<Transition>> Combination;
  Handle<XConditionSet> C0 = XConditionSet::create(ShadowGuardSet);
  std::list<Combination> Combinations(
      1, Combination(C0, Transition::create(C0, Step.update, memoryState)));
  XPathSubstitutor2 EntryValues(PS, L, Program, memoryState, true, 1, false);
  for (Handle<SizeChangeSystem const> const &Z :
       Step.transitiveClosureSummaries) {
    // A closure holds at least its identity relation; an empty one would
    // leave no combination.
    if (Z->relations.empty())
      continue;
    for (auto Current = Combinations.begin(); Current != Combinations.end();) {
      for (auto R = Z->relations.begin(); R != Z->relations.end(); ++R) {
        checkTime(" computing TC");
        Handle<XConditionSet> C = XConditionSet::create(Current->first);
        Combination Next(C, Transition::create(C, Step.update, memoryState));
        if (std::next(R) != Z->relations.end()) {
          Combinations.insert(Current, Next);
        } else {
          *Current = Next;
          ++Current;
        }
        addSizeChangeRelationToConditionSet(C, *R, EntryValues);
      }
    }
  }
  for (Combination const &Each : Combinations) {
    Handle<Transition> const &T = Each.second;
    T->setLocalVariables(P->localVariables);
    GuardManager Manager(L, this);
    SelectGuardTerms(*T, Manager, contextManager.getSMTContext(T->guard));
    if (Sort(T))
      T->setMemoryConstrainedVariables(P->memoryConstrainedVariables);
  }
  return Made;
}
