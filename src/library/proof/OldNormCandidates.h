//===- OldNormCandidates.h - Candidates of the older analysis --*- C++ -*-===//
//
// The older termination analysis asks the solver how terms change over a
// counter transition; the terms it asks about come from the guards and the
// memory-constrained variables of each transition. With counters as norms it
// normalises each guard comparison on its own into a candidate and the bound
// that the guard sets it on that transition.
//
// The older analysis alone uses this; the names live in a namespace of its
// own because the current analysis has a candidate store of the same name.
//
//===----------------------------------------------------------------------===//

#ifndef MIRZEL_LIBRARY_PROOF_OLDNORMCANDIDATES_H
#define MIRZEL_LIBRARY_PROOF_OLDNORMCANDIDATES_H

#include "library/counters/CounterSystem.h"
#include "library/terms/Handle.h"
#include "library/terms/XTerm.h"

#include <map>
#include <set>

namespace mirzel {

class MirzelResult;

namespace library {

class XTermSimplifier;

namespace olderanalysis {

/// The candidate store of one run of the older analysis. Built on the stack
/// by the analysis, which then reads (and may once clear) `candidates` and
/// reads `constantParts`.
class NormCandidatesClass {
public:
  typedef std::map<Handle<CounterSystem::CounterTransition const>,
                   Handle<XTerm const>>
      ConstantPartsOfTransitions;

  /// Neither is owned.
  NormCandidatesClass(TermChecker *checker, XTermSimplifier *simplifier)
      : checker(checker), simplifier(simplifier) {}

  /// Adds the candidates that one guard term or one variable of Transition
  /// yields. Conjunctions and disjunctions give the candidates of their
  /// operands (none when the front end merged paths of the analysis);
  /// maxima and minima give none.
  void
  addToNormCandidates(Handle<XTerm const> term,
                      Handle<CounterSystem::CounterTransition const> transition,
                      MirzelResult *result);

  /// Decides which terms count as symbolic constants.
  TermChecker *checker;
  XTermSimplifier *simplifier;
  /// Of two structurally equal candidates the first inserted object stays.
  std::set<Handle<XTerm const>, XTerm::cmpXTerm> candidates;
  /// Candidate object -> counter transition -> the bound its guard sets on
  /// the candidate there. Keyed by the object made for that transition, so a
  /// candidate kept from an earlier transition finds only its own entries.
  /// Filled only with counters as norms.
  std::map<Handle<XTerm const>, ConstantPartsOfTransitions> constantParts;
};

} // namespace olderanalysis
} // namespace library
} // namespace mirzel

#endif // MIRZEL_LIBRARY_PROOF_OLDNORMCANDIDATES_H
