//===- ComputeResult.h - The printed result of one analysis -----*- C++ -*-===//
//
// The last stage of an analysis: the termination proof of the loop nest's
// counter system, the result kind the configuration selects (a bound method,
// or the ranking functions with -zPrintRankingFunction), one pair of lines
// per loop, the function's total bound with its complexity, and the JSON
// records.
//
//===----------------------------------------------------------------------===//

#ifndef MIRZEL_LIBRARY_REPORT_COMPUTERESULT_H
#define MIRZEL_LIBRARY_REPORT_COMPUTERESULT_H

#include "library/counters/CounterSystem.h"
#include "library/counters/TransitionMaps.h"
#include "library/program/XControlLocationOrder.h"
#include "library/results/TheResult.h"
#include "library/terms/Handle.h"

#include <string>

namespace mirzel {
namespace library {

class ComputationEnvironment;
class LoopTree;
class TermChecker;
class XProgram;
class XSubstitution;

/// Built by the pipeline on its stack for one analysis; printResult is
/// called once. The checkers belong to the pipeline.
class ComputeResult {
public:
  /// OverTSVarsChecker goes to the update-chain method only; the two
  /// definedness checkers (of modes 1 and 0) go to the proof and to every
  /// bound method. ConstantChecker accepts the terms the loop nest never
  /// changes: the proof's symbolic constants and the default method's; in
  /// whole-function mode it answers as DefinedChecker does.
  ComputeResult(ComputationEnvironment &Environment,
                TermChecker *OverTSVarsChecker,
                TermChecker *InitialValueChecker, TermChecker *DefinedChecker,
                TermChecker *ConstantChecker, Handle<XProgram const> Program);
  ~ComputeResult();
  ComputeResult(ComputeResult const &) = delete;
  ComputeResult &operator=(ComputeResult const &) = delete;

  /// Proves termination, computes the selected result and prints it.
  /// Substitution holds the nest's initial values (empty in whole-function
  /// mode); Level is the depth of the tree's root (1 in whole-function mode).
  void printResult(Handle<CounterSystem const> Counters,
                   Handle<XSubstitution const> Substitution,
                   CounterTransitionsOfLocation *LocationTransitions,
                   LoopTree const *Tree, int Level);

  /// One pair of lines per loop of Tree, depth first; a loop whose bound
  /// fails gets a failure line and costs only its own bound. Fallback, for
  /// the update-chain method, is asked where the result fails.
  void printResults(Handle<TheResult> Result, LoopTree const *Tree, int Level,
                    Handle<TheResult> Fallback);

  /// The sum of the loop bounds, simplified once; empty without any.
  Handle<XTerm const> getFunctionBound();

  /// The big-O text of Bound after one simplification; empty for no bound.
  std::string getDegreeInBigO(Handle<XTerm const> Bound);

  /// Appends the records of this analysis to the JSON result files.
  void saveResultsToJSON(Handle<XTerm const> FunctionBound);

  /// How a loop is named in the loop records.
  std::string getLoopId(XControlLocation const *Location) const;

  ComputationEnvironment *environment;
  TermChecker *overTSVarsChecker;
  TermChecker *initialValueChecker;
  TermChecker *definedChecker;
  TermChecker *constantChecker;
  Handle<XProgram const> program;
  /// Per loop that was printed: its bound (empty where the result kind has
  /// none). The first entry of a location stays.
  XControlLocationMap<Handle<XTerm const>> bounds;
  /// Loops whose bound failed although the proof stands (JSON only).
  XControlLocationSet locationsWithoutBound;
  /// Loops without a ranking function (JSON only).
  XControlLocationSet locationsWithoutRankingFunction;

private:
  /// Records in the loops' result entries why First, the ranking-function
  /// result of a failed proof, failed: from a second proof with extra norms.
  void analyzeFailedProof(TheResult &First,
                          Handle<CounterSystem const> Counters,
                          CounterTransitionsOfLocation *LocationTransitions,
                          LoopTree const *Tree);

  /// Writes the failure line of one loop and records the failure.
  void reportLoopFailure(TheResult::ComputationFailedException const &E,
                         Handle<TheResult> const &Result, LoopTree const *Tree,
                         Handle<TheResult> const &Fallback);

  /// Some loop printed a failure: no sum of the other loops' bounds may
  /// stand for the function.
  bool someLoopFailed = false;
};

} // namespace library
} // namespace mirzel

#endif // MIRZEL_LIBRARY_REPORT_COMPUTERESULT_H
