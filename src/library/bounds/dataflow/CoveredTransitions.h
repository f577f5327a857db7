//===- CoveredTransitions.h - Transitions of RFs ----------------*- C++ -*-===//
//
// The data-flow bound method bounds each ranking function by how often the
// transitions it covers can run, and follows values back along the
// transitions that define them. This record tells, for the loop nest of one
// analysis, where each counter transition runs, which transitions run at a
// location, and which counter transitions each ranking function covers.
//
//===----------------------------------------------------------------------===//

#ifndef MIRZEL_LIBRARY_BOUNDS_TB2COVEREDTRANSITIONS_H
#define MIRZEL_LIBRARY_BOUNDS_TB2COVEREDTRANSITIONS_H

#include "library/counters/CounterSystem.h"
#include "library/counters/TransitionMaps.h"
#include "library/counters/TransitionSystem.h"
#include "library/program/XControlLocationOrder.h"
#include "library/termination/SizeChangeSystem.h"
#include "library/terms/Handle.h"

#include <list>
#include <map>
#include <set>

namespace mirzel {
namespace library {

class CoveredTransitions {
public:
  typedef Handle<CounterSystem::CounterTransition const>
      CounterTransitionHandle;
  typedef Handle<TransitionSystem::Transition const> TransitionHandle;
  typedef std::set<TransitionHandle> TransitionSet;

  /// Files every counter transition of LocationTransitions under its
  /// location (the first location met keeps it) and its transition under
  /// the location. Both maps belong to the termination proof.
  CoveredTransitions(RelationTransitions const &RelationTransitionMap,
                     CounterTransitionsOfLocation const &LocationTransitions);

  /// Records the counter transitions of every bounded relation of RF as
  /// covered by ranking function Index (a transition abstracted by two
  /// relations twice), and writes Index into their transitions.
  void computeCoveredTransitions(SizeChangeSystem::RnkFnctForSCCSys const *RF,
                                 unsigned Index);

  /// Writes NoRF into every transition of both maps, so that one that no
  /// ranking function covers keeps that number after the covering ones are
  /// recorded.
  void markUncovered(unsigned NoRF) const;

  /// Files the transitions of Entries, the inner-loop entries that passes
  /// leaving Loop make, under Loop, and writes Key into them: they are no
  /// transitions of the system, and run once per entry into Loop.
  void addLastPassEntries(XControlLocation const *Loop,
                          std::set<CounterTransitionHandle> const &Entries,
                          unsigned Key);

  /// Not owned.
  RelationTransitions const *relationTransitions;
  std::map<CounterTransitionHandle, XControlLocation const *>
      transitionLocations;
  XControlLocationMap<TransitionSet> locationTransitions;
  std::map<unsigned, std::list<CounterTransitionHandle>> rfTransitions;
};

} // namespace library
} // namespace mirzel

#endif // MIRZEL_LIBRARY_BOUNDS_TB2COVEREDTRANSITIONS_H
