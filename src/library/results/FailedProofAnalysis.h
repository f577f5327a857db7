//===- FailedProofAnalysis.h - Why a termination proof failed ---*- C++ -*-===//
//
// When the termination proof of a loop nest fails for some loop, a second
// proof of the nest is built with the two local norms of the older analysis
// ("dummyLocalIntRF", "dummyLocalBoolRF"). Comparing the two ranking-function
// results classifies each loop whose first proof failed: did the second
// proof succeed, and does it rely on a local ranking function? The answer
// goes into the loop's entry of the result record (failureReason,
// onlyOuterLoopsReset); nothing is printed.
//
// The result printer builds the second proof and its ranking-function
// result and calls these functions; the second result's level lists and its
// reset test are handed in as SecondProofLevels, so that this code needs
// only the result base.
//
//===----------------------------------------------------------------------===//

#ifndef MIRZEL_LIBRARY_RESULTS_FAILEDPROOFANALYSIS_H
#define MIRZEL_LIBRARY_RESULTS_FAILEDPROOFANALYSIS_H

#include "library/results/TheResult.h"
#include "library/termination/SizeChangeSystem.h"

#include <functional>
#include <list>

namespace mirzel {
namespace library {

class LoopTree;

/// What the analysis reads of the second ranking-function result besides
/// the result base.
struct SecondProofLevels {
  typedef std::list<SizeChangeSystem::RnkFnctForSCCSys const *> LevelList;

  /// The levels of the ranking function of a location, front to back,
  /// computed on first request.
  std::function<LevelList const &(XControlLocation const *)> levelsOf;
  /// Whether an expression may grow over a counter transition.
  std::function<bool(TheResult::CounterTransitionHandle, Handle<XTerm const>)>
      resetsExpression;
};

/// Whether Result fails to give the text of some loop of Tree (depth first,
/// a location before its sub-loops). The texts are dropped; their side
/// effects on the loop entries stay.
bool failedForSomeLoop(TheResult &Result, LoopTree const *Tree);

/// Records, for each loop of Tree whose text First fails to give, the
/// reason code of the failure and whether the second proof's local levels
/// are reset only by enclosing loops. Second is the result of the proof
/// built with the local norms; Levels reads it further.
void analyzeReasonForFailOfTerminationProof(TheResult &First, TheResult &Second,
                                            SecondProofLevels const &Levels,
                                            LoopTree const *Tree);

} // namespace library
} // namespace mirzel

#endif // MIRZEL_LIBRARY_RESULTS_FAILEDPROOFANALYSIS_H
