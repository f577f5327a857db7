//===- ResultSteps.h - The result stage of one loop nest --------*- C++ -*-===//
//
// The steps between the counter system of a loop nest and its printed
// result: the termination proof, the result of the chosen bound method over
// it, and the one retry with a proof that does not choose its norms
// greedily. The loop-nest pipeline calls them in order and hands the result
// to the printer (ComputeResult).
//
//===----------------------------------------------------------------------===//

#ifndef MIRZEL_DRIVER_RESULTSTEPS_H
#define MIRZEL_DRIVER_RESULTSTEPS_H

#include "library/counters/CounterSystem.h"
#include "library/counters/TransitionMaps.h"
#include "library/proof/RankingFunctionOfSCC.h"
#include "library/results/TheResult.h"
#include "library/terms/Handle.h"

#include <memory>
#include <vector>

namespace mirzel {

struct MirzelConfig;

namespace library {

class ComputationEnvironment;
class LoopTree;
class TermChecker;
class XProgram;
class XSubstitution;

/// What makes the result of a loop nest: one of the three bound methods, or
/// (with -zPrintRankingFunction) the ranking functions alone.
enum class ResultMethod {
  RankingFunctions,
  DefaultBound,
  DataFlowBound,
  UpdateChainBound
};

/// The method the configuration selects.
ResultMethod configuredResultMethod(MirzelConfig const &Config);

/// A result, and the one the update-chain method falls back to loop by
/// loop where its own fails (empty for the other methods).
struct NestResult {
  Handle<TheResult> result;
  Handle<TheResult> fallback;
};

/// The inputs of the steps and the proofs they made. The results read the
/// proofs' maps: a NestResult must not outlive the steps that made it.
class ResultSteps {
public:
  /// OverTSVarsChecker goes to the update-chain method only; the two
  /// definedness checkers (of modes 1 and 0) go to every bound method.
  /// ConstantChecker accepts the terms the loop nest never changes: the
  /// proof's symbolic constants and the default method's; in whole-function
  /// mode it answers as DefinedChecker does. Substitution holds the nest's
  /// initial values (empty in whole-function mode).
  ResultSteps(ComputationEnvironment &Environment,
              TermChecker *OverTSVarsChecker, TermChecker *InitialValueChecker,
              TermChecker *DefinedChecker, TermChecker *ConstantChecker,
              Handle<XProgram const> Program,
              Handle<CounterSystem const> Counters,
              Handle<XSubstitution const> Substitution,
              CounterTransitionsOfLocation *LocationTransitions,
              LoopTree const *Tree);
  ~ResultSteps();
  ResultSteps(ResultSteps const &) = delete;
  ResultSteps &operator=(ResultSteps const &) = delete;

  /// The termination proof of the nest, its norms picked by Choice; marks
  /// the analysis as terminating when it holds.
  RankingFunctionOfSCC &
  proveTermination(SizeChangeSystem::RankingFunction::NormChoice Choice);

  /// The result Method makes over Proof, computed. A bound method's result
  /// is computed (the update-chain method's fallback, built only
  /// WithFallback, is not); the ranking functions are only built, and a
  /// failed proof is analysed when so configured.
  NestResult computeResult(RankingFunctionOfSCC &Proof, ResultMethod Method,
                           bool WithFallback);

  /// Forces the whole-nest text of a bound. When it fails and the greedy norm
  /// choice passed over a candidate, one proof that does not choose
  /// greedily, bounded by the default method, replaces it. Not for the
  /// update-chain method: its loops keep their own bounds, falling back loop
  /// by loop. For the data-flow method only while the configuration's
  /// retryOtherMethodsWithDefault is on.
  void retryNotGreedy(NestResult &Result);

  LoopTree const *loopTree() const { return tree; }

private:
  /// The result Method makes over Proof, not yet computed.
  NestResult makeResult(RankingFunctionOfSCC &Proof, ResultMethod Method,
                        bool WithFallback);

  RankingFunctionOfSCC &
  makeProof(SizeChangeSystem::RankingFunction::NormChoice Choice);

  /// Records in the loops' result entries why First, the ranking-function
  /// result of a failed proof, failed: from a second proof with extra norms.
  void analyzeFailedProof(TheResult &First);

  ComputationEnvironment &environment;
  TermChecker *overTSVarsChecker;
  TermChecker *initialValueChecker;
  TermChecker *definedChecker;
  TermChecker *constantChecker;
  Handle<XProgram const> program;
  Handle<CounterSystem const> counters;
  Handle<XSubstitution const> substitution;
  CounterTransitionsOfLocation *locationTransitions;
  LoopTree const *tree;
  std::vector<std::unique_ptr<RankingFunctionOfSCC>> proofs;
  /// What the proofs' contextualisations found, shared by the retry.
  RankingFunctionOfSCC::Successions successions;
};

} // namespace library
} // namespace mirzel

#endif // MIRZEL_DRIVER_RESULTSTEPS_H
