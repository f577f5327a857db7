//===- SizeChangeAbstractor.h - Counter transitions as relations -*- C++
//-*-===//
//
// Turns the counter system of one loop nest into one size-change relation
// per counter transition over a common set of norms. A candidate of one
// transition becomes a norm when it changes strictly there towards a bound;
// it then enters the relation of every transition with the kind by which it
// changes there. Transitions left without such a norm try the candidates'
// values after one step, and terms built from the candidates' change over
// two steps.
//
//===----------------------------------------------------------------------===//

#ifndef MIRZEL_LIBRARY_PROOF_SIZECHANGEABSTRACTOR_H
#define MIRZEL_LIBRARY_PROOF_SIZECHANGEABSTRACTOR_H

#include "library/counters/CounterSystem.h"
#include "library/proof/NormCandidates.h"
#include "library/termination/SizeChangeSystem.h"
#include "library/terms/Handle.h"

#include <map>
#include <set>

namespace mirzel {
namespace library {

class ComputationEnvironment;
class XTermSimplifier;

namespace sizechangeabstraction {

/// All of the work happens in the constructor; afterwards `relations` and
/// `norms` are read.
class SizeChangeAbstractor {
public:
  typedef Handle<CounterSystem::CounterTransition const> CounterTransitionRef;

  typedef std::map<CounterTransitionRef, XControlLocation const *>
      TransitionLocations;

  /// Locations gives the loop of each transition, where known.
  SizeChangeAbstractor(Handle<CounterSystem const> CounterSystem,
                       TermChecker &InitialValueChecker,
                       TermChecker &DefinedChecker, XTermSimplifier &Simplifier,
                       ComputationEnvironment &Environment,
                       TransitionLocations const *Locations = nullptr);
  ~SizeChangeAbstractor();
  SizeChangeAbstractor(SizeChangeAbstractor const &) = delete;
  SizeChangeAbstractor &operator=(SizeChangeAbstractor const &) = delete;

  /// Offers the candidate t of n's transition as a norm; true when it
  /// became one.
  bool addNormCandidateToSizeChangeRelations(Handle<XTerm const> t,
                                             Handle<NormCandidatesClass> n);

  /// One relation per counter transition, in creation order of the
  /// transitions.
  std::map<CounterTransitionRef, Handle<SizeChangeSystem::SizeChangeRelation>>
      relations;
  /// Structurally equal norms count once.
  std::set<Handle<XTerm const>, XTerm::cmpXTerm> norms;
  AssumptionsClass assumptions;
  std::map<CounterTransitionRef, Handle<NormCandidatesClass>> normCandidates;
  Handle<CounterSystem const> counterSystem;
  bool primedCandidatesComputed;

private:
  /// Asks every transition how the candidates of all transitions that it
  /// will be offered change over it, one transition after the other, before
  /// the offers read the memoised answers candidate by candidate: asked in
  /// the offers' order, each question would take the last transition's
  /// guard off the shared solver and put the next one's on.
  void askInTransitionOrder(long startTime);
  /// The values of all candidates after one step, where the step replaces
  /// every loop-varying part of the candidate.
  void computePrimedCandidates();
  /// Where t changes by a constant over two steps of n's transition
  /// towards its bound, offers a term that changes so over every step.
  void tryUnrolledStep(Handle<XTerm const> const &t,
                       Handle<NormCandidatesClass> const &n);
  /// Whether a transition of another loop than n's gives a variable of t a
  /// new value.
  bool writtenElsewhere(Handle<XTerm const> const &t, NormCandidatesClass &n);
  /// The memoised kind of t's change over two steps (5: none shown).
  sizeChange twoStepChange(Handle<XTerm const> const &t,
                           NormCandidatesClass &n);
  /// Whether every loop-varying variable of t is one that the counter
  /// transitions carry from step to step.
  bool isStateTerm(Handle<XTerm const> const &t, NormCandidatesClass &n);

  /// The variables bound by some counter transition's substitution; filled
  /// at the first use.
  CounterSystem::VariableSet stateVariables;
  TransitionLocations const *locations;
};

} // namespace sizechangeabstraction
} // namespace library
} // namespace mirzel

#endif // MIRZEL_LIBRARY_PROOF_SIZECHANGEABSTRACTOR_H
