//===- CounterSystem.h - Counter transitions of a loop nest -----*- C++ -*-===//
//
// What termination analysis and bound computation work on: per transition,
// one counter transition for every identification of inner-loop variables
// with outer ones under which the transition is repeated. The counter
// system keeps them in a structural order, so that equal counter
// transitions are kept once.
//
//===----------------------------------------------------------------------===//

#ifndef MIRZEL_LIBRARY_COUNTERS_COUNTERSYSTEM_H
#define MIRZEL_LIBRARY_COUNTERS_COUNTERSYSTEM_H

#include "library/counters/TransitionSystem.h"
#include "library/program/XProgram.h"
#include "library/program/XSubstitution.h"
#include "library/terms/Handle.h"
#include "library/terms/XVariable.h"

#include <set>

namespace mirzel {
namespace library {

class CounterSystem {
public:
  typedef std::set<Handle<XVariable const>> VariableSet;

  /// Name of the counter of the artificial loop that the builder puts
  /// around a whole function's nests; no variable of the program.
  static constexpr char const *artificialCounterName = ".artX";

  /// A substitution over the outer loop's variables, with the transition it
  /// stands for and the identification of inner variables with outer ones.
  /// Complete when made; every member holds a substitution.
  class CounterTransition {
  public:
    typedef TransitionSystem::Transition Transition;

    /// Without identification: the elimination and its inverse are new
    /// empty substitutions.
    CounterTransition(Handle<XSubstitution const> Substitution,
                      Handle<Transition const> AssociatedTransition);
    /// All four members as given; no inverse is computed.
    CounterTransition(Handle<XSubstitution const> Substitution,
                      Handle<XSubstitution const> VariableElimination,
                      Handle<XSubstitution const> InverseVariableElimination,
                      Handle<Transition const> AssociatedTransition);

    /// The inverse of VariableElimination is computed over Program's
    /// defining locations and nesting; Program is not kept.
    static Handle<CounterTransition>
    create(Handle<XSubstitution const> Substitution,
           Handle<XSubstitution const> VariableElimination,
           Handle<Transition const> AssociatedTransition,
           Handle<XProgram const> Program);

    /// Sets inverseVariableElimination: outer variable -> the inner variable
    /// identified with it that is defined most deeply nested (of those
    /// defined at one location, the last in variable order).
    void _computeInvers(Handle<XProgram const> Program);

    /// Orders by the associated transitions' guards, then their update
    /// bindings by identity, then the counter transitions' own substitution
    /// and elimination objects. Counter transitions made from the same
    /// objects are equivalent.
    struct cmpXCounterTransition {
      bool operator()(Handle<CounterTransition const> A,
                      Handle<CounterTransition const> B) const;
    };

    /// Variable -> new value, over the outer variables once inner variables
    /// are identified with outer ones.
    Handle<XSubstitution const> substitution;
    /// Inner-loop variable -> the outer variable it is identified with.
    Handle<XSubstitution const> variableElimination;
    /// Outer variable -> one inner variable identified with it.
    Handle<XSubstitution const> inverseVariableElimination;
    Handle<Transition const> associatedTransition;
  };

  typedef std::set<Handle<CounterTransition const>,
                   CounterTransition::cmpXCounterTransition>
      CounterTransitionSet;

  /// A system over the variables [First, Last) and TS without counter
  /// transitions.
  template <typename It>
  static Handle<CounterSystem> create(It First, It Last,
                                      Handle<TransitionSystem const> TS) {
    Handle<CounterSystem> CS(new CounterSystem());
    for (; First != Last; ++First)
      CS->variables.insert(Handle<XVariable const>(*First));
    CS->transitionSystem = TS;
    return CS;
  }

  /// Debug print of every counter transition with its transition. Objects
  /// are named by their creation numbers, so that traces agree between runs.
  void print() const;

  VariableSet variables;
  Handle<TransitionSystem const> transitionSystem;
  /// Of two counter transitions the order finds equal, only the first
  /// inserted is here.
  CounterTransitionSet counterTransitions;
  /// Per loop that a pass of its body may leave, the entries into its inner
  /// loops that such a last pass makes: for each of its loop paths,
  /// consistent or not, a counter transition under no guard that gives the
  /// inner loops' variables their entry values on the path. A last pass
  /// reaches an inner loop as some loop path does; it may leave where the
  /// rest of that path contradicts its start. They are no transitions of
  /// the system: termination never sees them, and a bound counts them once
  /// per entry into their loop.
  XControlLocationMap<std::set<Handle<CounterTransition const>>>
      lastPassEntries;

private:
  CounterSystem() = default;
};

} // namespace library
} // namespace mirzel

#endif // MIRZEL_LIBRARY_COUNTERS_COUNTERSYSTEM_H
