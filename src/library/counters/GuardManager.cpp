//===- GuardManager.cpp - Guards and potential guards of condition sets ---===//

#include "library/counters/CounterSystemCreator.h"

#include <utility>

using namespace mirzel;
using namespace mirzel::library;

// Splits the conditions of a condition set into guards, which are defined everywhere or at the
// manager's location, and potential guards, which are the rest. The split is made on first
// request: each accessor calls _compute before it hands out an iterator, and later requests for
// the same set reuse the stored result. A set also takes over both groups of its parent, so a
// chain of sets is worked through from its root down.
typedef CounterSystemCreator::GuardManager GuardManager;

GuardManager::GuardManager(XControlLocation const *Location,
                           CounterSystemCreator *Creator)
    : location(Location), creator(Creator) {}

GuardManager::const_iterator
GuardManager::begin(Handle<XConditionSet const> CS) {
  _compute(CS);
  return guards[CS].begin();
}

GuardManager::const_iterator GuardManager::end(Handle<XConditionSet const> CS) {
  _compute(CS);
  return guards[CS].end();
}

GuardManager::const_iterator
GuardManager::pguard_begin(Handle<XConditionSet const> CS) {
  _compute(CS);
  return pguards[CS].begin();
}

GuardManager::const_iterator
GuardManager::pguard_end(Handle<XConditionSet const> CS) {
  _compute(CS);
  return pguards[CS].end();
}

void GuardManager::_compute(Handle<XConditionSet const> CS) {
  if (computed.count(CS))
    return;
  // These references stay in use while the recursion below adds entries for the ancestors, so both
  // maps must keep references valid across insertion.
  TermSet &Guards = guards[CS];
  TermSet &PotentialGuards = pguards[CS];
  if (Handle<XConditionSet const> Parent = CS->getParent()) {
    _compute(Parent);
    TermSet const &ParentGuards = guards[Parent];
    TermSet const &ParentPotentialGuards = pguards[Parent];
    Guards.insert(ParentGuards.begin(), ParentGuards.end());
    PotentialGuards.insert(ParentPotentialGuards.begin(),
                           ParentPotentialGuards.end());
  }
  IsDefined Defined(location, nullptr, false, creator->shadowEnvironment);
  for (Handle<XTerm const> const &T : CS->getOwnConditions()) {
    if (T->isDefinedEverywhere() || Defined.check(T))
      Guards.insert(T);
    else
      PotentialGuards.insert(T);
  }
  computed.insert(CS);
}
