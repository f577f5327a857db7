//===- TransitionSystem.cpp - The loop paths of a nest as transitions -----===//

#include "library/counters/TransitionSystem.h"

#include "common/MirzelConfig.h"

#include "llvm/Support/raw_ostream.h"

#include <utility>

using namespace mirzel;
using namespace mirzel::library;

// Sets only the three parts known when a transition is made. id stays 0 and the term set, the maps
// and the other handles start empty until they are filled through the setters or the public
// fields.
TransitionSystem::Transition::Transition(Handle<XConditionSet const> Guard,
                                         Handle<XSubstitution const> Update,
                                         Handle<XMemoryState> MemoryState)
    : guard(std::move(Guard)), update(std::move(Update)),
      memoryState(std::move(MemoryState)) {}

Handle<TransitionSystem::Transition>
TransitionSystem::Transition::create(Handle<XConditionSet const> Guard,
                                     Handle<XSubstitution const> Update,
                                     Handle<XMemoryState> MemoryState) {
  return Handle<Transition>(new Transition(std::move(Guard), std::move(Update),
                                           std::move(MemoryState)));
}

void TransitionSystem::Transition::addSubstitution(
    XControlLocation const *L, Handle<XSubstitution const> S) {
  // insert leaves an existing entry alone, so the first substitution recorded for L wins;
  // operator[] would replace it.
  substitutions.insert(std::make_pair(L, std::move(S)));
}

void TransitionSystem::Transition::setLocalVariables(
    Handle<VariableSet> Variables) {
  localVariables = std::move(Variables);
}

void TransitionSystem::Transition::setMemoryConstrainedVariables(
    Handle<XConstrainedVariables const> Variables) {
  memoryConstrainedVariables = std::move(Variables);
}

void TransitionSystem::Transition::print() const {
  MirzelConfig const *Config = getMirzelConfig();
  llvm::raw_ostream &Out = llvm::outs();
  Out << "ID: " << id << "\n";
  Out << "\nguards: --- \n";
  // The second argument is the negated option: it is true when printPointerDereferences is off.
  for (Handle<XTerm const> const &T : guardTerms)
    Out << T->getStrExprFlattened(Config->prettyPrinted,
                                  !Config->printPointerDereferences)
        << "\n";
  Out << "---\n";
  // Guard and update may each be an empty handle, so both are tested before they are dereferenced.
  if (guard)
    guard->print();
  if (update)
    update->print();
  // Paths that record no memory state at their end leave this empty.
  if (memoryState) {
    // The set starts empty on each call, so nothing carries over from an earlier print of a
    // transition that shares this memory state.
    std::set<Handle<XMemoryObject const>> Printed;
    memoryState->_print(Printed);
  }
}
