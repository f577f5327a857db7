//===- TransitionSteps.cpp - One transition of the loop nest --------------===//

#include "library/bounds/dataflow/TransitionSteps.h"

#include "library/analysis/ComputationEnvironment.h"
#include "library/solver/SMTContext.h"

#include "llvm/Support/Casting.h"

#include <algorithm>
#include <vector>

namespace mirzel {
namespace library {

namespace dataflowmethod {

//===----------------------------------------------------------------------===//
// One transition of the loop nest
//===----------------------------------------------------------------------===//

StepInstantiator::~StepInstantiator() = default;

Handle<XTerm const> StepInstantiator::visitXTerm(Handle<XTerm const> T) {
  return XTermXTermVisitorWithMemoryState::visitXTerm(T);
}

Handle<XTerm const>
StepInstantiator::visitXConstant(Handle<XConstant const> T) {
  return T;
}

// The bound value is returned without being visited again, so all bindings act at once: with x
// bound to y and y bound to x, a term over both has them swapped. An unbound variable comes back
// as the same handle.
Handle<XTerm const>
StepInstantiator::visitXVariable(Handle<XVariable const> T) {
  auto It = bindings.find(T);
  if (It == bindings.end())
    return T;
  return It->second;
}

Handle<XTerm const>
StepInstantiator::visitXFunctionApp(Handle<XFunctionApp const> T) {
  if (!environment->artificialXTerms.isArray(T))
    return XTermXTermVisitorWithMemoryState::visitXFunctionApp(T);
  std::vector<Handle<XTerm const>> const &Args = T->getArguments();
  // Only the array argument goes through the bindings; a null result is handed on to the caller.
  Handle<XTerm const> Array = visitXTerm(Args[0]);
  if (!Array)
    return Array;
  // An unchanged handle means no binding touched the array, so T itself can be kept instead of
  // building an equal term.
  if (Array == Args[0])
    return T;
  std::vector<Handle<XTerm const>> NewArgs{Array, Args[1], Args[2]};
  return XFunctionApp::create(T->getFunction(), NewArgs.begin(), NewArgs.end(),
                              T->getMemoryState());
}

namespace {

// A null From adds nothing, so a location recorded with a null substitution is tolerated.
void addBindings(Handle<XSubstitution> const &Into,
                 Handle<XSubstitution const> const &From) {
  if (!From)
    return;
  for (auto const &Binding : *From)
    Into->insert(Binding.first, Binding.second);
}

/// Whether K is Location or dominates it in K's program.
bool isOrDominates(XControlLocation const *K,
                   XControlLocation const *Location) {
  if (K == Location)
    return true;
  // Without a program there is no dominance information, and only the identity test above can
  // succeed.
  XProgram const *Program = K->getProgram();
  if (!Program)
    return false;
  auto Dominated = Program->dominatedLocations.find(K);
  return Dominated != Program->dominatedLocations.end() &&
         Dominated->second.count(Location) != 0;
}

} // namespace

Handle<XTerm const>
performTransition(Handle<XTerm const> T,
                  Handle<TransitionSystem::Transition const> Transition,
                  ComputationEnvironment &Environment,
                  XControlLocation const *Location) {
  if (!T)
    return T;
  auto const &Recorded = Transition->substitutions;
  Handle<XSubstitution const> S;
  // The transition's update, which may be null, serves when no location is given or nothing is
  // recorded at it.
  if (!Location || Recorded.find(Location) == Recorded.end()) {
    S = Transition->update;
  } else if (!Transition->locations) {
    // The loop whose pass the transition is dominates every location of
    // the pass; it records the values at the end of the pass, after
    // Location, which are no values at Location.
    auto OwnLoop = std::find_if(
        Recorded.begin(), Recorded.end(), [&Recorded](auto const &Entry) {
          return std::all_of(Recorded.begin(), Recorded.end(),
                             [&Entry](auto const &Other) {
                               return isOrDominates(Entry.first, Other.first);
                             });
        });
    Handle<XSubstitution> Union = XSubstitution::create();
    for (auto const &Entry : Recorded)
      if (isOrDominates(Entry.first, Location) &&
          (Entry.first == Location || OwnLoop == Recorded.end() ||
           Entry.first != OwnLoop->first))
        addBindings(Union, Entry.second);
    S = Union;
  } else {
    Handle<XSubstitution> Union = XSubstitution::create();
    auto const &Sequence = *Transition->locations;
    // Collects from the first occurrence of Location to the end of the sequence, skipping entries
    // with nothing recorded. If Location is not in the sequence, Union stays empty and T is
    // returned unchanged below.
    for (auto It = std::find(Sequence.begin(), Sequence.end(), Location);
         It != Sequence.end(); ++It) {
      auto Found = Recorded.find(*It);
      if (Found != Recorded.end())
        addBindings(Union, Found->second);
    }
    S = Union;
  }
  if (!S || S->empty())
    return T;
  StepInstantiator Instantiator(Environment.initialMemoryState, &Environment);
  Instantiator.bindings.insert(S->begin(), S->end());
  return Instantiator.visitXTerm(T);
}

int getSizeChange(BoundModus Modus, Handle<XTerm const> Term,
                  Handle<XTerm const> NewValue, Handle<SMTContext> Context) {
  // This test must stay ahead of the null checks: equal terms count as unchanged even without a
  // context, and so do two null terms.
  if (Term == NewValue || (Term && NewValue && Term->compare(NewValue) == 0))
    return 3;
  // Without conditions or without a new value the direction stays
  // undecided.
  if (!Context || !Term || !NewValue)
    return 2;
  // A direction is ruled out only when the solver refutes it; an undecided
  // check keeps it.
  bool Up = false;
  // For x becoming x - 1, the solver can refute x - 1 > x, so modus upper yields 3 although the
  // term falls; modus lower and the combined modus yield 1.
  if (Modus == modusUpper || Modus == modusUpperLower) {
    Up = Context->admits(XCmpExpr::createGT(NewValue, Term));
    if (Modus == modusUpper)
      return Up ? 0 : 3;
  }
  if (Modus == modusLower || Modus == modusUpperLower) {
    bool Down = Context->admits(XCmpExpr::createLT(NewValue, Term));
    // Up is set only under the combined modus here, so 2 means that neither direction was refuted.
    if (Modus == modusUpperLower && Up)
      return Down ? 2 : 0;
    return Down ? 1 : 3;
  }
  return 3;
}

} // namespace dataflowmethod

} // namespace library
} // namespace mirzel
