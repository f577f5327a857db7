//===- LoopEntries.h - How often each loop of a nest is entered -*- C++ -*-===//
//
// Every entry into a loop comes from a pass through the body of the loop
// around it. A pass that returns to that loop's header is one of its counter
// transitions, which names the inner loops it passes; a pass that leaves it
// (a do-while's last pass, a break, a return) comes at most once per entry
// into it, as does every pass of a loop that never returns to its header.
// The root of the loop tree is entered once. The bound methods bound the
// runs of the transitions each in their own way; which transitions count
// for a loop's entries is decided here, once, for all of them.
//
//===----------------------------------------------------------------------===//

#ifndef MIRZEL_LIBRARY_COUNTERS_LOOPENTRIES_H
#define MIRZEL_LIBRARY_COUNTERS_LOOPENTRIES_H

#include "library/counters/CounterSystem.h"
#include "library/counters/TransitionMaps.h"
#include "library/program/XControlLocationOrder.h"

#include <set>

namespace mirzel {
namespace library {

class LoopTree;

class LoopEntries {
public:
  typedef Handle<CounterSystem::CounterTransition const> Transition;
  typedef std::set<Transition> TransitionSet;

  /// The entries into one loop: at most one per run of each of
  /// `transitions`, plus one when `once`. A count with neither knows no
  /// way into the loop (a location outside the tree, or a loop that only
  /// unrecorded passes reach): the bound methods fail on it rather than
  /// count no entry.
  struct Count {
    TransitionSet transitions;
    bool once = false;

    bool known() const { return once || !transitions.empty(); }
  };

  /// Over the loop tree of an analysis and the counter transitions filed
  /// under each loop; both may be null and must outlive the object.
  LoopEntries(LoopTree const *Tree,
              CounterTransitionsOfLocation const *LocationTransitions)
      : tree(Tree), locationTransitions(LocationTransitions) {}

  /// The entries into Loop; memoised.
  Count const &of(XControlLocation const *Loop);

private:
  LoopTree const *tree;
  CounterTransitionsOfLocation const *locationTransitions;
  XControlLocationMap<Count> counts;
};

} // namespace library
} // namespace mirzel

#endif // MIRZEL_LIBRARY_COUNTERS_LOOPENTRIES_H
