//===- RankingFunctionOfSCC.h - Termination proof of a loop nest -*- C++
//-*-===//
//
// The proof of one loop nest: every counter transition is abstracted into a
// size-change relation, the relations become self-loops of one location,
// and a lexicographic ranking function is searched over them. When none is
// found, the proof contextualises: one location per counter transition and
// an edge a -> b wherever the solver cannot rule out that b follows a.
//
// The result printer builds the proof; result kinds and bound methods read
// its ranking function and its maps between relations, counter transitions
// and loop locations.
//
//===----------------------------------------------------------------------===//

#ifndef MIRZEL_LIBRARY_PROOF_RANKINGFUNCTIONOFSCC_H
#define MIRZEL_LIBRARY_PROOF_RANKINGFUNCTIONOFSCC_H

#include "library/counters/CounterSystem.h"
#include "library/counters/TransitionMaps.h"
#include "library/termination/SizeChangeSystem.h"
#include "library/terms/Handle.h"

#include <map>
#include <set>

namespace mirzel {
namespace library {

class ComputationEnvironment;

class RankingFunctionOfSCC {
public:
  typedef Handle<CounterSystem::CounterTransition const> CounterTransitionRef;
  /// Per pair (a, b) of counter transitions, whether b's guard may hold
  /// right after a. Proofs of one counter system may share it: the answers
  /// depend on the transitions alone.
  typedef std::map<std::pair<CounterTransitionRef, CounterTransitionRef>, bool>
      Successions;

  /// Runs the whole proof. `locationMap` (loop location -> its counter
  /// transitions, as the builder filed them) is read, never changed.
  /// `useOldAnalysis` selects the older analysis, `addExtraNorms` is its
  /// option. `Choice` is how the ranking function's levels pick their norms.
  /// `Known`, when given, holds the successions of earlier proofs of the
  /// same counter system and gets this proof's.
  RankingFunctionOfSCC(
      ComputationEnvironment &Environment,
      Handle<CounterSystem const> CounterSystem,
      CounterTransitionsOfLocation const *LocationMap,
      TermChecker *InitialValueChecker, TermChecker *DefinedChecker,
      bool UseOldAnalysis, bool AddExtraNorms,
      SizeChangeSystem::RankingFunction::NormChoice Choice =
          SizeChangeSystem::RankingFunction::configuredNormChoice(),
      Successions *Known = nullptr);
  ~RankingFunctionOfSCC();
  RankingFunctionOfSCC(RankingFunctionOfSCC const &) = delete;
  RankingFunctionOfSCC &operator=(RankingFunctionOfSCC const &) = delete;

  /// Not owned.
  ComputationEnvironment *environment;
  /// For each relation stored in the size-change system, the counter
  /// transitions it abstracts, in the order they were added.
  RelationTransitions relationTransitions;
  /// The loop location under which the caller's map lists a transition;
  /// null for a transition it does not list.
  std::map<CounterTransitionRef, XControlLocation const *> transitionLocation;
  /// The abstracted counter transitions per location (null included).
  CounterTransitionsOfLocation locationTransitions;
  /// Failed when `failed` is set or `_computationFailedOverAll()` answers
  /// true.
  Handle<SizeChangeSystem::RankingFunction> rankingFunction;

private:
  typedef std::map<CounterTransitionRef,
                   Handle<SizeChangeSystem::SizeChangeRelation const>>
      TransitionRelationMap;
  typedef std::set<Handle<XTerm const>, XTerm::cmpXTerm> NormSet;

  /// The older analysis in place of the constructor's own steps: norms from
  /// the guard comparisons of the counter transitions, each norm's change
  /// asked of the solver, and assumptions that the analysis hands on in the
  /// working guards of new counter transitions, which the relations are
  /// filed with. With AddExtraNorms the relations of transitions that
  /// bound a norm also carry two local norms.
  void initOld(ComputationEnvironment &Environment,
               Handle<CounterSystem const> CounterSystem,
               CounterTransitionsOfLocation const *LocationMap,
               TermChecker *Checker, bool AddExtraNorms,
               SizeChangeSystem::RankingFunction::NormChoice Choice,
               Successions *Known);

  /// The system of contextualisation: one location per counter transition,
  /// and an edge a -> b labelled with a's relation unless the solver shows
  /// that b's guard cannot hold right after a. TransitionLocation gives the
  /// loop of each transition; the variables of a loop entered between a and
  /// b are not carried over. Known, when given, answers the pairs asked
  /// before and keeps the new answers.
  static Handle<StandardSizeChangeSystem>
  contextualize(ComputationEnvironment &Environment,
                CounterSystem const &CounterSystem, NormSet const &Norms,
                TransitionRelationMap const &TransitionRelation,
                std::map<CounterTransitionRef, XControlLocation const *> const
                    &TransitionLocation,
                Successions *Known);
};

} // namespace library
} // namespace mirzel

#endif // MIRZEL_LIBRARY_PROOF_RANKINGFUNCTIONOFSCC_H
