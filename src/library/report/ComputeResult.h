//===- ComputeResult.h - The printed result of one analysis -----*- C++ -*-===//
//
// The last stage of an analysis: one pair of lines per loop, the function's
// total bound with its complexity, and the JSON records of the result that
// the pipeline's steps made.
//
//===----------------------------------------------------------------------===//

#ifndef MIRZEL_LIBRARY_REPORT_COMPUTERESULT_H
#define MIRZEL_LIBRARY_REPORT_COMPUTERESULT_H

#include "library/program/XControlLocationOrder.h"
#include "library/results/TheResult.h"
#include "library/termination/SizeChangeSystem.h"
#include "library/terms/Handle.h"

#include <string>

namespace mirzel {
namespace library {

class ComputationEnvironment;
class LoopTree;

/// Built by the pipeline on its stack for one analysis; one of the print
/// entries is called once.
class ComputeResult {
public:
  explicit ComputeResult(ComputationEnvironment &Environment);
  ~ComputeResult();
  ComputeResult(ComputeResult const &) = delete;
  ComputeResult &operator=(ComputeResult const &) = delete;

  /// Prints the lines of each loop of Tree at nesting Level (Level is the
  /// depth of the tree's root: 1 in whole-function mode), then the
  /// function's totals as configured, and saves the JSON records. Fallback,
  /// for the update-chain method, is asked where the result fails.
  void printResult(Handle<TheResult> Result, Handle<TheResult> Fallback,
                   LoopTree const *Tree, int Level);

  /// Prints every loop of Tree at nesting Level (as printResult does) as
  /// failed for E, a reason that holds for the whole analysis before any
  /// proof, then the failed totals, and saves the JSON records.
  void printFailure(TheResult::ComputationFailedException const &E,
                    LoopTree const *Tree, int Level);

  /// The termination-only mode without bounds: the proof's text alone.
  void printRankingFunction(SizeChangeSystem::RankingFunction const &RF);

  /// The termination-only mode with bounds: the lines of the loops alone.
  void printLoopBounds(Handle<TheResult> Result, LoopTree const *Tree);

  /// One pair of lines per loop of Tree, depth first; a loop whose bound
  /// fails gets a failure line and costs only its own bound. Fallback, for
  /// the update-chain method, is asked where the result fails.
  /// InsideUncounted: a loop around Tree has no bound.
  void printResults(Handle<TheResult> Result, LoopTree const *Tree, int Level,
                    Handle<TheResult> Fallback, bool InsideUncounted = false);

  /// The sum of the loop bounds, simplified once; empty without any.
  Handle<XTerm const> getFunctionBound();

  /// The big-O text of Bound after one simplification; empty for no bound.
  std::string getDegreeInBigO(Handle<XTerm const> Bound);

  /// Appends the records of this analysis to the JSON result files.
  void saveResultsToJSON(Handle<XTerm const> FunctionBound);

  /// How a loop is named in the loop records.
  std::string getLoopId(XControlLocation const *Location) const;

  ComputationEnvironment *environment;
  /// Per loop that was printed: its bound (empty where the result kind has
  /// none). The first entry of a location stays.
  XControlLocationMap<Handle<XTerm const>> bounds;
  /// Loops whose bound failed although the proof stands (JSON only).
  XControlLocationSet locationsWithoutBound;
  /// Loops without a ranking function (JSON only).
  XControlLocationSet locationsWithoutRankingFunction;

private:
  /// The lines of the function's total, FunctionBound (empty where it
  /// failed), with the assumptions of Result where it has them (Result may
  /// be null), then the JSON records.
  void printTotals(TheResult *Result, Handle<XTerm const> FunctionBound);

  /// The failure lines of printFailure, loop by loop.
  void printFailedLoops(TheResult::ComputationFailedException const &E,
                        LoopTree const *Tree, int Level);

  /// Writes the failure line of one loop at Level and records the failure.
  void reportLoopFailure(TheResult::ComputationFailedException const &E,
                         Handle<TheResult> const &Result, LoopTree const *Tree,
                         int Level, Handle<TheResult> const &Fallback);

  /// Some loop printed a failure: no sum of the other loops' bounds may
  /// stand for the function.
  bool someLoopFailed = false;
};

} // namespace library
} // namespace mirzel

#endif // MIRZEL_LIBRARY_REPORT_COMPUTERESULT_H
