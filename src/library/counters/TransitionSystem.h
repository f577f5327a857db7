//===- TransitionSystem.h - Loop paths as transitions -------*- C++ -*-===//
//
// One transition per loop path of a loop nest: the guard under which the
// path is taken, the new values of the variables, and the memory state at
// its end. The counter-system builder fills a transition right after making
// it; afterwards it is only read (apart from coveringRankingFunction).
//
//===----------------------------------------------------------------------===//

#ifndef MIRZEL_LIBRARY_COUNTERS_TRANSITIONSYSTEM_H
#define MIRZEL_LIBRARY_COUNTERS_TRANSITIONSYSTEM_H

#include "library/program/XConditionSet.h"
#include "library/program/XControlLocationOrder.h"
#include "library/program/XSubstitution.h"
#include "library/terms/Handle.h"
#include "library/terms/XMemory.h"
#include "library/terms/XTerm.h"
#include "library/terms/XVariable.h"

#include <list>
#include <set>
#include <vector>

namespace mirzel {
namespace library {

/// The transitions of one loop nest.
class TransitionSystem {
public:
  typedef std::set<Handle<XVariable const>> VariableSet;

  /// One loop path as a guarded update.
  class Transition {
  public:
    typedef std::set<Handle<XTerm const>, XTerm::cmpXTerm> GuardTermSet;
    typedef std::vector<XControlLocation const *> LocationVector;

    static Handle<Transition> create(Handle<XConditionSet const> Guard,
                                     Handle<XSubstitution const> Update,
                                     Handle<XMemoryState> MemoryState);

    /// Records S as the substitution at L; a location that has one already
    /// keeps it.
    void addSubstitution(XControlLocation const *L,
                         Handle<XSubstitution const> S);
    void setLocalVariables(Handle<VariableSet> Variables);
    void setMemoryConstrainedVariables(
        Handle<XConstrainedVariables const> Variables);

    /// Debug print: the id, the guard terms, the guard, the update and the
    /// memory state.
    void print() const;

    /// Set by the builder from the fresh-number counter once the transition
    /// is complete; 0 for transitions that never get one.
    unsigned int id = 0;
    Handle<XConditionSet const> guard;
    Handle<XSubstitution const> update;
    /// May be empty when the path recorded no memory state at its end.
    Handle<XMemoryState> memoryState;
    /// The guard conditions selected for termination and bounds.
    GuardTermSet guardTerms;
    Handle<VariableSet> localVariables;
    Handle<XConstrainedVariables const> memoryConstrainedVariables;
    /// The locations the path passes, in path order; shared with the path.
    Handle<LocationVector> locations;
    /// The substitution in force at each location of the path.
    XControlLocationMap<Handle<XSubstitution const>> substitutions;
    /// Written by the data-flow bound method even through const handles.
    mutable unsigned int coveringRankingFunction = 0;

  private:
    Transition(Handle<XConditionSet const> Guard,
               Handle<XSubstitution const> Update,
               Handle<XMemoryState> MemoryState);
  };

  /// A system over the variables [First, Last) without transitions.
  template <typename It>
  static Handle<TransitionSystem> create(It First, It Last) {
    Handle<TransitionSystem> TS(new TransitionSystem());
    for (; First != Last; ++First)
      TS->variables.insert(Handle<XVariable const>(*First));
    return TS;
  }

  VariableSet variables;
  /// In the order the builder appends them.
  std::list<Handle<Transition>> transitions;
  /// The transitions whose guard the solver found inconsistent.
  std::list<Handle<Transition>> inconsistentTransitions;
  /// The loop paths the builder processed.
  int numberOfPaths = 0;

private:
  TransitionSystem() = default;
};

} // namespace library
} // namespace mirzel

#endif // MIRZEL_LIBRARY_COUNTERS_TRANSITIONSYSTEM_H
