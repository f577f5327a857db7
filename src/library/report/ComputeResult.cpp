//===- ComputeResult.cpp - The printed result of one analysis -------------===//

#include "library/report/ComputeResult.h"

#include "common/MirzelConfig.h"
#include "common/MirzelResult.h"
#include "common/MirzelStat.h"
#include "library/analysis/ComputationEnvironment.h"
#include "library/analysis/LoopTree.h"
#include "library/bounds/default/TheBound3.h"
#include "library/bounds/update-chain/TheBound.h"
#include "library/results/VariableDegreeDeterminer.h"
#include "library/results/XTermInfixWriter.h"
#include "library/solver/XTermSimplifier.h"
#include "library/solver/Z3Simplifier.h"
#include "library/termination/SizeChangeSystem.h"
#include "library/terms/XTerms.h"

#include "llvm/Support/raw_ostream.h"

#include <algorithm>
#include <string>

using llvm::outs;

namespace mirzel {
namespace library {

// Turns a finished or failed analysis into text on standard output and saved result records.
// printResult first lets printResults walk the loop tree, which fills bounds and someLoopFailed;
// only after that can getFunctionBound add up the loops' bounds. printTotals takes the sum, or an
// empty handle that stands for failure, writes the lines the configuration asks for and ends with
// the JSON records. The two termination-only entries stop after the proof's or the loops' lines
// and write neither totals nor JSON.
typedef TheResult::ComputationFailedException Failure;

namespace {

char const FailedText[] = "\033[37;31mFAILED\033[0m";

/// The text of the function's total bound: simplified by the solver when
/// that is configured, else twice by the term simplifier.
std::string simplifiedBoundText(ComputationEnvironment &Environment,
                                Handle<XTerm const> Bound) {
  XTermSimplifier Simplifier(Environment.initialMemoryState,
                             *Environment.typeManager);
  Handle<XTerm const> Simplified =
      getMirzelConfig()->enableZ3Simplify
          ? simplifyZ3(Bound)
          : Simplifier.apply(Simplifier.apply(Bound, 0), 0);
  return XTermInfixWriter(&Environment.artificialXTerms)
      .apply(Simplified, true);
}

/// Whether T is a constant of at least 0, a maximum with such a term, or a
/// sum, product or minimum of such terms only.
bool knownAtLeastZero(Handle<XTerm const> const &T) {
  // False means only that the sign is not evident from the term's shape: a plain variable n gives
  // false, while max(0, n) gives true through its constant. A wrong true would let a negative
  // bound into the sum; a needless false costs no more than an extra clamp.
  if (auto const *C = llvm::dyn_cast<XIntConstant>(T.get()))
    return C->getValue() >= 0;
  if (auto const *E = llvm::dyn_cast<XACIExpr>(T.get())) {
    auto const &Operands = E->getOperands();
    // One operand of at least 0 lifts the whole maximum, but a minimum is as low as its lowest
    // operand, so there every operand has to qualify.
    if (E->getOpCode() == XACIExpr::MAX)
      return std::any_of(Operands.begin(), Operands.end(), knownAtLeastZero);
    if (E->getOpCode() == XACIExpr::MIN)
      return std::all_of(Operands.begin(), Operands.end(), knownAtLeastZero);
    return false;
  }
  // Factors are judged one by one, so a product of two negative factors gives false although its
  // value is positive.
  if (auto const *E = llvm::dyn_cast<XACExpr>(T.get()))
    return (E->getOpCode() == XACExpr::SUM ||
            E->getOpCode() == XACExpr::PROD) &&
           std::all_of(E->getOperands().begin(), E->getOperands().end(),
                       knownAtLeastZero);
  return false;
}

} // namespace

ComputeResult::ComputeResult(ComputationEnvironment &Environment)
    : environment(&Environment) {}

ComputeResult::~ComputeResult() = default;

void ComputeResult::printRankingFunction(
    SizeChangeSystem::RankingFunction const &RF) {
  outs() << RF.toString(0, true) << "\n";
  ++getMirzelStat()->loopsTotal;
}

void ComputeResult::printLoopBounds(Handle<TheResult> Result,
                                    LoopTree const *Tree) {
  // Without a Fallback, a loop whose bound fails gets its failure line at once. The record is
  // optional and may be null.
  MirzelResult *Record = environment->result;
  if (!Result->computationFailed && Record)
    Record->bounded = true;
  printResults(Result, Tree, 0, Handle<TheResult>());
}

void ComputeResult::printResult(Handle<TheResult> Result,
                                Handle<TheResult> Fallback,
                                LoopTree const *Tree, int Level) {
  MirzelConfig const *Config = getMirzelConfig();
  // Without a tree, printResults writes one text for the whole result and adds nothing to bounds,
  // so a total can then come only from OverAllBound.
  if (Config->newApproach)
    printResults(Result, nullptr, Level, Handle<TheResult>());
  else
    printResults(Result, Tree, Level, Fallback);

  Handle<XTerm const> FunctionBound;
  if (Result->subClass == TheResult::TheBound3Kind) {
    // Failures are thrown as pointers, so the handler owns E and must delete it. The empty bound
    // lets the failed totals and the JSON records still go out.
    try {
      FunctionBound = static_cast<TheBound3 *>(Result.get())->OverAllBound();
    } catch (Failure *E) {
      delete E;
      FunctionBound = Handle<XTerm const>();
    }
  } else if (!Result->computationFailed) {
    // Has to follow printResults, which collects the bounds and notes the failures that this sum
    // depends on.
    FunctionBound = getFunctionBound();
  }
  printTotals(Result.get(), FunctionBound);
}

void ComputeResult::printFailure(Failure const &E, LoopTree const *Tree,
                                 int Level) {
  // The null result and empty bound select the failure texts in printTotals.
  printFailedLoops(E, Tree, Level);
  printTotals(nullptr, Handle<XTerm const>());
}

void ComputeResult::printTotals(TheResult *Result,
                                Handle<XTerm const> FunctionBound) {
  MirzelConfig const *Config = getMirzelConfig();
  MirzelResult *Record = environment->result;
  if (Config->printBound) {
    if (FunctionBound) {
      VariableDegreeDeterminer Degree(environment);
      // Runs before any text is chosen, because the getDegree calls below read what apply leaves
      // in Degree, and the record gets its degree even when no bound is printed.
      int Value = static_cast<int>(Degree.apply(FunctionBound));
      if (Record) {
        Record->degree = Value;
        Record->bounded = true;
      }
      if (Config->printFunctionBound) {
        // Each line is complete before it goes out: working it out may ask
        // the solver, whose reason lines must not split it.
        std::string Text = simplifiedBoundText(*environment, FunctionBound);
        outs() << "\nTotal Bound: " << Text << "\n";
        if (Result && Result->subClass == TheResult::TheBound3Kind) {
          auto *Bound3 = static_cast<TheBound3 *>(Result);
          TheBound3::AssumptionSet const &Assumptions =
              Bound3->getAssumptions(nullptr);
          if (!Assumptions.empty()) {
            std::string Line = "Assumptions: ";
            for (Handle<XAssumption const> const &A : Assumptions) {
              // With proveInvariants set, an assumption that can be proved is no longer a
              // condition of the bound and is left off the line.
              if (Config->proveInvariants &&
                  Bound3->proveInvariant(A->getTerm()))
                continue;
              if (!Config->printHeapAssumptions && A->isHeapAssumption())
                continue;
              Line += A->getTerm()->getStrExprFlattened(3, true) + " ";
            }
            outs() << Line << "\n";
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

  // Outside the printBound block, so the records are saved even when no totals are printed.
  if (Config->saveResultsInJSON)
    saveResultsToJSON(FunctionBound);
}

Handle<XTerm const> ComputeResult::getFunctionBound() {
  Handle<XTerm const> Sum;
  // A loop that fails before its bound is known has no entry in bounds, so the loop below could
  // not notice that it is absent.
  if (someLoopFailed)
    return Sum;
  // For example, with bounds n - 5 and 10 the constant stays as it is and n - 5 goes through
  // atLeastZero. At n = 2 the plain sum would give 7, less than the 10 of the second loop alone. A
  // single bound is kept unchanged.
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
  // With no entry in bounds the result is empty, which printTotals reports as a failed total, not
  // as 0.
  if (!Sum)
    return Sum;
  XTermSimplifier Simplifier(environment->initialMemoryState,
                             *environment->typeManager);
  return Simplifier.apply(Sum, 0);
}

std::string ComputeResult::getDegreeInBigO(Handle<XTerm const> Bound) {
  if (!Bound)
    return std::string();
  // The qualifier is needed because this member hides the free function of the same name.
  return library::getDegreeInBigO(*environment, Bound);
}

} // namespace library
} // namespace mirzel
