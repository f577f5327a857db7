//===- CoveredTransitions.cpp - Transitions of RFs ------------------------===//

#include "library/bounds/dataflow/CoveredTransitions.h"

namespace mirzel {
namespace library {

// Indexes the transitions of a nest by location and by ranking function. The covering number is
// written into the shared transition objects themselves, so markUncovered has to run before
// computeCoveredTransitions, or it would wipe out the numbers recorded.
CoveredTransitions::CoveredTransitions(
    RelationTransitions const &RelationTransitionMap,
    CounterTransitionsOfLocation const &LocationTransitions)
    : relationTransitions(&RelationTransitionMap) {
  for (auto const &Entry : LocationTransitions)
    for (CounterTransitionHandle const &T : Entry.second) {
      transitionLocations.emplace(T, Entry.first);
      locationTransitions[Entry.first].insert(T->associatedTransition);
    }
}

void CoveredTransitions::computeCoveredTransitions(
    SizeChangeSystem::RnkFnctForSCCSys const *RF, unsigned Index) {
  // Creates the entry even if no relation is found, so Index then maps to an empty list.
  std::list<CounterTransitionHandle> &Covered = rfTransitions[Index];
  for (auto const &Relation : RF->boundedRelations) {
    auto Found = relationTransitions->find(Relation);
    if (Found == relationTransitions->end())
      continue;
    for (CounterTransitionHandle const &T : Found->second) {
      // When several ranking functions cover one transition, the last call decides the number
      // here, while the list of each keeps it.
      T->associatedTransition->coveringRankingFunction = Index;
      Covered.push_back(T);
    }
  }
}

void CoveredTransitions::markUncovered(unsigned NoRF) const {
  for (auto const &Entry : transitionLocations)
    Entry.first->associatedTransition->coveringRankingFunction = NoRF;
  // The second walk reaches transitions that are filed under a relation but under no location.
  for (auto const &Entry : *relationTransitions)
    for (CounterTransitionHandle const &T : Entry.second)
      T->associatedTransition->coveringRankingFunction = NoRF;
}

void CoveredTransitions::addLastPassEntries(
    XControlLocation const *Loop,
    std::set<CounterTransitionHandle> const &Entries, unsigned Key) {
  // These entries go into neither transitionLocations nor rfTransitions; only the lookup by
  // location finds them.
  for (CounterTransitionHandle const &T : Entries) {
    T->associatedTransition->coveringRankingFunction = Key;
    locationTransitions[Loop].insert(T->associatedTransition);
  }
}

} // namespace library
} // namespace mirzel
