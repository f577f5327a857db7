//===- ComputeResult.cpp - The printed result of one analysis -------------===//

#include "library/report/ComputeResult.h"

#include "common/MirzelConfig.h"
#include "common/MirzelResult.h"
#include "common/MirzelStat.h"
#include "library/analysis/ComputationEnvironment.h"
#include "library/analysis/LoopTree.h"
#include "library/bounds/dataflow/TheBound2.h"
#include "library/bounds/default/TheBound3.h"
#include "library/bounds/update-chain/TheBound.h"
#include "library/proof/RankingFunctionOfSCC.h"
#include "library/results/FailedProofAnalysis.h"
#include "library/results/TheRankingFunction.h"
#include "library/results/VariableDegreeDeterminer.h"
#include "library/results/XTermInfixWriter.h"
#include "library/solver/XTermSimplifier.h"
#include "library/solver/Z3Simplifier.h"
#include "library/terms/XTerms.h"

#include "llvm/Support/raw_ostream.h"

#include <algorithm>
#include <memory>

using llvm::outs;

namespace mirzel {
namespace library {

typedef TheResult::ComputationFailedException Failure;

namespace {

char const FailedText[] = "\033[37;31mFAILED\033[0m";

/// Selects the default bound method for as long as it lives: the levels of
/// a proof give the default method their components with the bounds of
/// their norms only under its selection.
class DefaultBoundMethod {
public:
  explicit DefaultBoundMethod(MirzelConfig &Config)
      : config(Config), saved(Config.useBoundMethod3) {
    config.useBoundMethod3 = true;
  }
  ~DefaultBoundMethod() { config.useBoundMethod3 = saved; }
  DefaultBoundMethod(DefaultBoundMethod const &) = delete;
  DefaultBoundMethod &operator=(DefaultBoundMethod const &) = delete;

private:
  MirzelConfig &config;
  bool saved;
};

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

/// The text of the function's total bound: simplified by the solver when
/// that is configured, else twice by the term simplifier.
std::string simplifiedBoundText(ComputationEnvironment &Environment,
                                Handle<XTerm const> Bound) {
  XTermSimplifier Simplifier(Environment.initialMemoryState,
                             *Environment.typeManager);
  Handle<XTerm const> Simplified =
      getMirzelConfig()->enableZ3Simplify
          ? simplifyZ3(Bound, Environment)
          : Simplifier.apply(Simplifier.apply(Bound, 0), 0);
  return XTermInfixWriter(&Environment.artificialXTerms)
      .apply(Simplified, true);
}

/// Whether T is a constant of at least 0, a maximum with such a term, or a
/// sum, product or minimum of such terms only.
bool knownAtLeastZero(Handle<XTerm const> const &T) {
  if (auto const *C = llvm::dyn_cast<XIntConstant>(T.get()))
    return C->getValue() >= 0;
  if (auto const *E = llvm::dyn_cast<XACIExpr>(T.get())) {
    auto const &Operands = E->getOperands();
    if (E->getOpCode() == XACIExpr::MAX)
      return std::any_of(Operands.begin(), Operands.end(), knownAtLeastZero);
    if (E->getOpCode() == XACIExpr::MIN)
      return std::all_of(Operands.begin(), Operands.end(), knownAtLeastZero);
    return false;
  }
  if (auto const *E = llvm::dyn_cast<XACExpr>(T.get()))
    return (E->getOpCode() == XACExpr::SUM ||
            E->getOpCode() == XACExpr::PROD) &&
           std::all_of(E->getOperands().begin(), E->getOperands().end(),
                       knownAtLeastZero);
  return false;
}

} // namespace

void ComputeResult::analyzeFailedProof(
    TheResult &First, Handle<CounterSystem const> Counters,
    CounterTransitionsOfLocation *LocationTransitions, LoopTree const *Tree) {
  // A second proof with the local norms of the older analysis tells why the
  // first one failed; the answers go into the loops' result entries.
  RankingFunctionOfSCC SecondProof(*environment, Counters, LocationTransitions,
                                   initialValueChecker, constantChecker,
                                   getMirzelConfig()->oldTermination, true);
  TheRankingFunction Second(SecondProof.rankingFunction, *environment,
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
  analyzeReasonForFailOfTerminationProof(First, Second, Levels, Tree);
}

ComputeResult::ComputeResult(ComputationEnvironment &Environment,
                             TermChecker *OverTSVarsChecker,
                             TermChecker *InitialValueChecker,
                             TermChecker *DefinedChecker,
                             TermChecker *ConstantChecker,
                             Handle<XProgram const> Program)
    : environment(&Environment), overTSVarsChecker(OverTSVarsChecker),
      initialValueChecker(InitialValueChecker), definedChecker(DefinedChecker),
      constantChecker(ConstantChecker), program(std::move(Program)) {}

ComputeResult::~ComputeResult() = default;

void ComputeResult::printResult(
    Handle<CounterSystem const> Counters,
    Handle<XSubstitution const> Substitution,
    CounterTransitionsOfLocation *LocationTransitions, LoopTree const *Tree,
    int Level) {
  MirzelConfig *Config = getMirzelConfig();
  MirzelStat *Stat = getMirzelStat();
  MirzelResult *Record = environment->result;
  Stat->nonGreedyRetry = false;

  RankingFunctionOfSCC Proof(*environment, Counters, LocationTransitions,
                             initialValueChecker, constantChecker,
                             Config->oldTermination, false);
  Handle<SizeChangeSystem::RankingFunction> RF = Proof.rankingFunction;
  if (!RF->failed && !RF->_computationFailedOverAll() && Record)
    Record->terminates = true;
  if (Config->debugLevel > 0)
    printProofForDebugging(Proof, *Counters);

  // The objects below read the proofs' maps: they go first.
  std::unique_ptr<RankingFunctionOfSCC> SecondProof;
  Handle<TheResult> Result;
  Handle<TheResult> Fallback;

  auto makeBound = [&]() -> Handle<TheResult> {
    return Handle<TheResult>(new TheBound(
        RF, Proof.relationTransitions, *environment, overTSVarsChecker,
        initialValueChecker, Substitution, definedChecker, Tree,
        &Proof.locationTransitions, &Counters->lastPassEntries));
  };
  auto makeBound2 = [&]() -> Handle<TheResult> {
    return Handle<TheResult>(
        new TheBound2(RF, Proof.relationTransitions, *environment,
                      initialValueChecker, Substitution, definedChecker, Tree,
                      &Proof.locationTransitions, &Counters->lastPassEntries));
  };

  if (Config->terminationMode) {
    if (!Config->printBound) {
      outs() << RF->toString(0, true) << "\n";
      ++Stat->loopsTotal;
      return;
    }
    Result = Config->useOldBoundMethod ? makeBound() : makeBound2();
    Result->compute();
    Result->collectStatistics();
    if (!Result->computationFailed && Record)
      Record->bounded = true;
    printResults(Result, Tree, 0, Handle<TheResult>());
    return;
  }

  if (!Config->printBound) {
    Result = Handle<TheResult>(
        new TheRankingFunction(RF, *environment, Proof.relationTransitions,
                               &Proof.locationTransitions));
    if (Config->analzyeNeedForContextualization &&
        failedForSomeLoop(*Result, Tree))
      analyzeFailedProof(*Result, Counters, LocationTransitions, Tree);
  } else {
    if (Config->useOldBoundMethod) {
      Result = makeBound();
      Fallback = makeBound2();
    } else if (Config->useBoundMethod3) {
      Result = Handle<TheResult>(new TheBound3(
          RF, Proof.relationTransitions, *environment, initialValueChecker,
          constantChecker, definedChecker, Substitution, Tree,
          &Proof.locationTransitions, program, &Counters->lastPassEntries));
    } else {
      Result = makeBound2();
    }

    Result->compute();
    Result->collectStatistics();
    try {
      Result->toString(nullptr, 0);
    } catch (Failure *E) {
      delete E;
      // The greedy norm choice passed over a candidate: one more proof that
      // does not choose greedily, bounded by the default method. Not for
      // the update-chain method: its proof was made under its own
      // configuration, which the default method does not bound (it printed
      // 0 for loops that run), and its loops keep their own bounds, falling
      // back loop by loop.
      if (!Config->terminationNotGreedy && Stat->nonGreedyRetry &&
          Result->subClass != TheResult::TheBoundKind) {
        Stat->nonGreedyRetry = false;
        Config->terminationNotGreedy = true;
        try {
          SecondProof.reset(new RankingFunctionOfSCC(
              *environment, Counters, LocationTransitions, initialValueChecker,
              constantChecker, Config->oldTermination, false));
        } catch (...) {
          Config->terminationNotGreedy = false;
          throw;
        }
        Config->terminationNotGreedy = false;
        // Whichever method failed, the retry is the default method's.
        DefaultBoundMethod Default(*Config);
        Result = Handle<TheResult>(new TheBound3(
            SecondProof->rankingFunction, SecondProof->relationTransitions,
            *environment, initialValueChecker, constantChecker, definedChecker,
            Substitution, Tree, &SecondProof->locationTransitions, program,
            &Counters->lastPassEntries));
        Result->compute();
        Result->collectStatistics();
      }
    }
  }

  if (Config->newApproach)
    printResults(Result, nullptr, Level, Handle<TheResult>());
  else
    printResults(Result, Tree, Level, Fallback);

  Handle<XTerm const> FunctionBound;
  if (Result->subClass == TheResult::TheBound3Kind) {
    try {
      FunctionBound = static_cast<TheBound3 *>(Result.get())->OverAllBound();
    } catch (Failure *E) {
      delete E;
      FunctionBound = Handle<XTerm const>();
    }
  } else if (!Result->computationFailed) {
    FunctionBound = getFunctionBound();
  }

  if (Config->printBound) {
    if (FunctionBound) {
      VariableDegreeDeterminer Degree(environment);
      int Value = static_cast<int>(Degree.apply(FunctionBound));
      if (Record) {
        Record->degree = Value;
        Record->bounded = true;
      }
      if (Config->printFunctionBound) {
        outs() << "\nTotal Bound: "
               << simplifiedBoundText(*environment, FunctionBound) << "\n";
        if (Result->subClass == TheResult::TheBound3Kind) {
          auto *Bound3 = static_cast<TheBound3 *>(Result.get());
          TheBound3::AssumptionSet const &Assumptions =
              Bound3->getAssumptions(nullptr);
          if (!Assumptions.empty()) {
            outs() << "Assumptions: ";
            for (Handle<XAssumption const> const &A : Assumptions) {
              if (Config->proveInvariants &&
                  Bound3->proveInvariant(A->getTerm()))
                continue;
              if (!Config->printHeapAssumptions && A->isHeapAssumption())
                continue;
              outs() << A->getTerm()->getStrExprFlattened(3, true) << " ";
            }
            outs() << "\n";
          }
        }
      }
      if (Config->printComplexity)
        outs() << "\nTotal Complexity: " << Degree.getDegree() << "\n";
      if (Config->competitionMode)
        outs() << "WORST_CASE(?," << Degree.getDegree() << ")\n";
    } else {
      if (Config->printFunctionBound)
        outs() << "\nTotal Bound: " << FailedText << "\n";
      if (Config->printComplexity)
        outs() << "\nTotal Complexity: " << FailedText << "\n";
      if (Config->competitionMode)
        outs() << "WORST_CASE(?,?)\n";
    }
  }

  if (Config->saveResultsInJSON)
    saveResultsToJSON(FunctionBound);
}

Handle<XTerm const> ComputeResult::getFunctionBound() {
  Handle<XTerm const> Sum;
  if (someLoopFailed)
    return Sum;
  for (auto const &Entry : bounds) {
    // A loop without a bound leaves the sum without a bound too: a sum that
    // skipped it would claim too little.
    if (!Entry.second)
      return Handle<XTerm const>();
    // A loop's bound below 0 stands for no iteration (the update-chain
    // method prints its chain term as it is); in a sum with other loops it
    // would take away from theirs.
    Handle<XTerm const> Summand =
        bounds.size() > 1 && !knownAtLeastZero(Entry.second)
            ? TheBound::atLeastZero(Entry.second)
            : Entry.second;
    Sum = Sum ? Handle<XTerm const>(
                    XACExpr::createSum(Sum->getType(), Sum, Summand))
              : Summand;
  }
  if (!Sum)
    return Sum;
  XTermSimplifier Simplifier(environment->initialMemoryState,
                             *environment->typeManager);
  return Simplifier.apply(Sum, 0);
}

std::string ComputeResult::getDegreeInBigO(Handle<XTerm const> Bound) {
  if (!Bound)
    return std::string();
  return library::getDegreeInBigO(*environment, Bound);
}

} // namespace library
} // namespace mirzel
