//===- ResultSteps.cpp - The result stage of one loop nest ----------------===//

#include "driver/ResultSteps.h"

#include "common/MirzelConfig.h"
#include "common/MirzelResult.h"
#include "common/MirzelStat.h"
#include "library/analysis/ComputationEnvironment.h"
#include "library/bounds/dataflow/TheBound2.h"
#include "library/bounds/default/TheBound3.h"
#include "library/bounds/update-chain/TheBound.h"
#include "library/results/FailedProofAnalysis.h"
#include "library/results/TheRankingFunction.h"

#include "llvm/Support/raw_ostream.h"

using llvm::outs;

namespace mirzel {
namespace library {

typedef SizeChangeSystem::RankingFunction RankingFunction;

namespace {

/// The debug print of the proof and of the system it was made over.
void printProofForDebugging(RankingFunctionOfSCC const &Proof,
                            CounterSystem const &Counters) {
  outs() << "RF: " << Proof.rankingFunction->toString(0, true) << "\n";
  outs() << "TransitionSystem:\n";
  TransitionSystem const &TS = *Counters.transitionSystem;
  if (getMirzelConfig()->useOldBoundMethod) {
    unsigned Index = 0;
    for (Handle<TransitionSystem::Transition> const &T : TS.transitions) {
      outs() << "Transition " << Index++ << "(" << T.get() << "):\n";
      T->print();
    }
  } else {
    Counters.print();
  }
  unsigned Index = 0;
  for (Handle<TransitionSystem::Transition> const &T :
       TS.inconsistentTransitions) {
    outs() << "InConsTransition " << Index++ << "(" << T.get() << "):\n";
    T->print();
  }
  Proof.rankingFunction->printDebug();
}

} // namespace

ResultMethod configuredResultMethod(MirzelConfig const &Config) {
  if (!Config.printBound)
    return ResultMethod::RankingFunctions;
  if (Config.useOldBoundMethod)
    return ResultMethod::UpdateChainBound;
  if (Config.useBoundMethod3)
    return ResultMethod::DefaultBound;
  return ResultMethod::DataFlowBound;
}

ResultSteps::ResultSteps(
    ComputationEnvironment &Environment, TermChecker *OverTSVarsChecker,
    TermChecker *InitialValueChecker, TermChecker *DefinedChecker,
    TermChecker *ConstantChecker, Handle<XProgram const> Program,
    Handle<CounterSystem const> Counters,
    Handle<XSubstitution const> Substitution,
    CounterTransitionsOfLocation *LocationTransitions, LoopTree const *Tree)
    : environment(Environment), overTSVarsChecker(OverTSVarsChecker),
      initialValueChecker(InitialValueChecker), definedChecker(DefinedChecker),
      constantChecker(ConstantChecker), program(std::move(Program)),
      counters(std::move(Counters)), substitution(std::move(Substitution)),
      locationTransitions(LocationTransitions), tree(Tree) {}

ResultSteps::~ResultSteps() {
  // The later proofs first.
  while (!proofs.empty())
    proofs.pop_back();
}

RankingFunctionOfSCC &
ResultSteps::makeProof(RankingFunction::NormChoice Choice) {
  // The norm choice tells here whether a second choice would have been
  // possible.
  getMirzelStat()->nonGreedyRetry = false;
  proofs.emplace_back(new RankingFunctionOfSCC(
      environment, counters, locationTransitions, initialValueChecker,
      constantChecker, getMirzelConfig()->oldTermination, false, Choice,
      &successions));
  return *proofs.back();
}

RankingFunctionOfSCC &
ResultSteps::proveTermination(RankingFunction::NormChoice Choice) {
  RankingFunctionOfSCC &Proof = makeProof(Choice);
  Handle<RankingFunction> const &RF = Proof.rankingFunction;
  MirzelResult *Record = environment.result;
  if (!RF->failed && !RF->_computationFailedOverAll() && Record)
    Record->terminates = true;
  if (getMirzelConfig()->debugLevel > 0)
    printProofForDebugging(Proof, *counters);
  return Proof;
}

NestResult ResultSteps::makeResult(RankingFunctionOfSCC &Proof,
                                   ResultMethod Method, bool WithFallback) {
  Handle<RankingFunction> const &RF = Proof.rankingFunction;
  auto dataFlowBound = [&]() -> Handle<TheResult> {
    return Handle<TheResult>(
        new TheBound2(RF, Proof.relationTransitions, environment,
                      initialValueChecker, substitution, definedChecker, tree,
                      &Proof.locationTransitions, &counters->lastPassEntries));
  };

  NestResult Made;
  switch (Method) {
  case ResultMethod::RankingFunctions:
    Made.result = Handle<TheResult>(
        new TheRankingFunction(RF, environment, Proof.relationTransitions,
                               &Proof.locationTransitions));
    if (getMirzelConfig()->analzyeNeedForContextualization &&
        failedForSomeLoop(*Made.result, tree))
      analyzeFailedProof(*Made.result);
    break;
  case ResultMethod::UpdateChainBound:
    // What the nest never changes decides its symbolic variables and
    // constant resets; a bound may be over everything known at the header.
    Made.result = Handle<TheResult>(new TheBound(
        RF, Proof.relationTransitions, environment, overTSVarsChecker,
        /*DefinednessChecker=*/initialValueChecker, substitution,
        /*InitialValueChecker=*/definedChecker, tree,
        &Proof.locationTransitions, &counters->lastPassEntries));
    if (WithFallback)
      Made.fallback = dataFlowBound();
    break;
  case ResultMethod::DefaultBound:
    Made.result = Handle<TheResult>(new TheBound3(
        RF, Proof.relationTransitions, environment, initialValueChecker,
        constantChecker, definedChecker, substitution, tree,
        &Proof.locationTransitions, program, &counters->lastPassEntries));
    break;
  case ResultMethod::DataFlowBound:
    Made.result = dataFlowBound();
    break;
  }
  return Made;
}

NestResult ResultSteps::computeResult(RankingFunctionOfSCC &Proof,
                                      ResultMethod Method, bool WithFallback) {
  NestResult Made = makeResult(Proof, Method, WithFallback);
  if (Method != ResultMethod::RankingFunctions) {
    Made.result->compute();
    Made.result->collectStatistics();
  }
  return Made;
}

void ResultSteps::retryNotGreedy(NestResult &Result) {
  if (Result.result->subClass == TheResult::TheRankingFunctionKind)
    return;
  try {
    Result.result->toString(nullptr, 0);
    return;
  } catch (TheResult::ComputationFailedException *E) {
    delete E;
  }
  // The update-chain method's proof was made under its own configuration,
  // which the default method does not bound (it printed 0 for loops that
  // run).
  MirzelConfig const *Config = getMirzelConfig();
  if (Config->terminationNotGreedy || !getMirzelStat()->nonGreedyRetry ||
      Result.result->subClass == TheResult::TheBoundKind)
    return;
  // The retry is the default method's: for another method it replaces the
  // method's own failure, which a run of that method alone keeps.
  if (!Config->retryOtherMethodsWithDefault &&
      Result.result->subClass != TheResult::TheBound3Kind)
    return;
  RankingFunctionOfSCC &Second = makeProof(RankingFunction::notGreedyChoice);
  // Whichever method failed, the retry is the default method's.
  Result.result = makeResult(Second, ResultMethod::DefaultBound, false).result;
  Result.result->compute();
  Result.result->collectStatistics();
}

void ResultSteps::analyzeFailedProof(TheResult &First) {
  // A second proof with the local norms of the older analysis tells why the
  // first one failed; the answers go into the loops' result entries.
  RankingFunctionOfSCC SecondProof(environment, counters, locationTransitions,
                                   initialValueChecker, constantChecker,
                                   getMirzelConfig()->oldTermination, true);
  TheRankingFunction Second(SecondProof.rankingFunction, environment,
                            SecondProof.relationTransitions,
                            &SecondProof.locationTransitions);
  SecondProofLevels Levels;
  Levels.levelsOf = [&Second](XControlLocation const *Location)
      -> SecondProofLevels::LevelList const & {
    if (Second.lexRF[Location].empty())
      Second.computeLexRF(Location);
    return Second.lexRF[Location];
  };
  Levels.resetsExpression = [&Second](TheResult::CounterTransitionHandle T,
                                      Handle<XTerm const> Expression) {
    return Second.resetsExpression(T, Expression);
  };
  analyzeReasonForFailOfTerminationProof(First, Second, Levels, tree);
}

} // namespace library
} // namespace mirzel
