//===- PrintResults.cpp - One pair of lines per loop ----------------------===//
//
// Per loop of the tree, depth first: its header's name and the text of its
// bound (or ranking function), indented by two blanks per level. A failure
// of one loop becomes its failure line; the other loops are still printed.
//
//===----------------------------------------------------------------------===//

#include "library/report/ComputeResult.h"

#include "common/MirzelConfig.h"
#include "common/MirzelResult.h"
#include "library/analysis/ComputationEnvironment.h"
#include "library/analysis/LoopTree.h"
#include "library/bounds/dataflow/TheBound2.h"
#include "library/bounds/update-chain/TheBound.h"
#include "library/results/VariableDegreeDeterminer.h"

#include "llvm/Support/raw_ostream.h"

#include <memory>
#include <string>

using llvm::outs;

namespace mirzel {
namespace library {

typedef TheResult::ComputationFailedException Failure;

namespace {

void indent(int Level) {
  for (int I = 0; I < Level; ++I)
    outs() << "  ";
}

/// One line at Level. Its text is complete before the indentation goes out:
/// working it out may ask the solver, whose reason lines must not split it.
void printLine(int Level, std::string const &Text) {
  indent(Level);
  outs() << Text << "\n";
}

/// The update-chain method falls back to the data-flow method, loop by
/// loop, only where a loop nest is analysed on its own.
bool fallsBack(Handle<TheResult> const &Result,
               Handle<TheResult> const &Fallback) {
  MirzelConfig const *Config = getMirzelConfig();
  return Fallback && Result->subClass == TheResult::TheBoundKind &&
         Config->useOldBoundMethod && !Config->enableBackwardSubstitution;
}

/// Whether Result's method counts an inner loop's runs over the passes of
/// the loops around it (the data-flow and update-chain methods).
bool countsOuterPasses(TheResult const &Result) {
  return Result.subClass == TheResult::TheBoundKind ||
         Result.subClass == TheResult::TheBound2Kind;
}

/// The longest update chain that ends in a level covering Location.
unsigned longestUpdateChain(TheBound &Bound, XControlLocation const *Location) {
  unsigned Longest = 0;
  for (std::size_t I = Bound.rankingFunctions.size(); I-- > 0;) {
    if (I < Longest)
      break;
    if (!Bound.coveredLocations[I].count(Location) ||
        Bound.rankingFunctions[I]->failed)
      continue;
    unsigned Length = Bound.getLengthOfUpdateChain(static_cast<unsigned>(I));
    if (Length > Longest)
      Longest = Length;
  }
  return Longest;
}

void setLoopFlags(MirzelResult::LoopResult *Entry, TheResult const &Result) {
  if (!Entry)
    return;
  Entry->terminates = true;
  if (Result.subClass == TheResult::TheBoundKind ||
      Result.subClass == TheResult::TheBound2Kind)
    Entry->bounded = true;
}

} // namespace

void ComputeResult::printResults(Handle<TheResult> Result, LoopTree const *Tree,
                                 int Level, Handle<TheResult> Fallback,
                                 bool InsideUncounted) {
  MirzelConfig const *Config = getMirzelConfig();
  bool OnlyTotals = Config->printFunctionBoundOnly;
  XControlLocation const *Location = Tree ? Tree->location : nullptr;
  MirzelResult *Record = environment->result;
  MirzelResult::LoopResult *Entry =
      Record && Location ? Record->getLoopResult(Location) : nullptr;

  bool Uncounted = InsideUncounted;
  // In whole-function mode the root is the function's entry, which has no
  // bound of its own.
  if (!(Config->enableBackwardSubstitution && Level <= 1)) {
    if (Entry && Result->subClass == TheResult::TheBoundKind) {
      auto &Bound = static_cast<TheBound &>(*Result);
      auto Count = Bound.levelCount.find(Location);
      if (Bound.maxConstantIncrementRF > 0 && Count != Bound.levelCount.end() &&
          Count->second > Bound.maxConstantIncrementRF)
        Entry->amortized = true;
      Entry->lengthOfMaximalUpdateChain = longestUpdateChain(Bound, Location);
    } else if (Entry && Result->subClass == TheResult::TheBound2Kind) {
      Entry->lengthOfMaximalUpdateChain = static_cast<unsigned>(
          static_cast<TheBound2 &>(*Result).getLengthOfMaximalUpdateChain(
              Location));
    }

    try {
      if (Level > 0 && Tree) {
        if (!OnlyTotals)
          printLine(Level, Location->getName());
        Handle<XTerm const> Bound;
        try {
          // The data-flow and update-chain methods count an inner loop's
          // runs over the passes of the loops around it, and a loop without
          // a bound (or without a ranking function) gives no count of its
          // passes: the raises and entries of the inner loop's values that
          // its passes bring are missed. A failure of the loop's own stays
          // its failure.
          if (InsideUncounted && countsOuterPasses(*Result)) {
            Result->getBound(Location);
            throw new Failure(Failure::BoundDependsOnUnboundTransition);
          }
          if (!OnlyTotals)
            printLine(Level, Result->toString(Location, Level));
          Bound = Result->getBound(Location);
        } catch (Failure *E) {
          std::unique_ptr<Failure> Owned(E);
          if (E->code == Failure::RFComputationFailed ||
              !fallsBack(Result, Fallback) ||
              (InsideUncounted && countsOuterPasses(*Fallback)))
            throw Owned.release();
          if (!Fallback->computed) {
            Fallback->compute();
            Fallback->collectStatistics();
          }
          if (!OnlyTotals)
            printLine(Level, Fallback->toString(Location, 0));
          Bound = Fallback->getBound(Location);
        }
        bounds.insert(std::make_pair(Location, Bound));
        if (Bound) {
          VariableDegreeDeterminer Degree(environment);
          Degree.apply(Bound);
          if (Entry)
            Entry->degree = static_cast<int>(Degree.getDegreeValue());
          if (Config->printComplexity && !OnlyTotals)
            printLine(Level, getDegreeInBigO(Bound));
        }
        setLoopFlags(Entry, *Result);
      } else {
        if (!OnlyTotals)
          printLine(Level, Result->toString(nullptr, 0));
        if (Level < 0)
          return;
        setLoopFlags(Entry, *Result);
      }
    } catch (Failure *E) {
      std::unique_ptr<Failure> Owned(E);
      Uncounted = true;
      reportLoopFailure(*E, Result, Tree, Level, Fallback);
    }
  }

  if (Tree && Level >= 0)
    for (LoopTree const *Inner : Tree->subLoops)
      printResults(Result, Inner, Level + 1, Fallback, Uncounted);
}

void ComputeResult::printFailedLoops(Failure const &E, LoopTree const *Tree,
                                     int Level) {
  MirzelConfig const *Config = getMirzelConfig();
  // The loops printResults prints, each with the one failure line.
  if (!(Config->enableBackwardSubstitution && Level <= 1)) {
    if (Level > 0 && Tree && !Config->printFunctionBoundOnly)
      printLine(Level, Tree->location->getName());
    reportLoopFailure(E, Handle<TheResult>(), Tree, Level, Handle<TheResult>());
  }
  if (Tree && Level >= 0)
    for (LoopTree const *Inner : Tree->subLoops)
      printFailedLoops(E, Inner, Level + 1);
}

void ComputeResult::reportLoopFailure(Failure const &E,
                                      Handle<TheResult> const &Result,
                                      LoopTree const *Tree, int Level,
                                      Handle<TheResult> const &Fallback) {
  MirzelConfig const *Config = getMirzelConfig();
  XControlLocation const *Location = Tree ? Tree->location : nullptr;
  MirzelResult *Record = environment->result;
  someLoopFailed = true;
  // No proof stands: none was found, or none can hold.
  if (E.code == Failure::RFComputationFailed ||
      E.code == Failure::CallReturnsTwice) {
    if (Config->saveResultsInJSON && Location)
      locationsWithoutRankingFunction.insert(Location);
    if (!Config->printFunctionBoundOnly)
      printLine(Level, "\033[37;31mFAILED\033[0m to compute RF  ( " +
                           E.getMessage() + ")");
    return;
  }
  // The proof stands; only the bound failed.
  if (MirzelResult::LoopResult *Entry =
          Record && Location ? Record->getLoopResult(Location) : nullptr)
    Entry->terminates = true;
  if (fallsBack(Result, Fallback) && !Fallback->computed)
    Fallback->compute();
  if (Config->saveResultsInJSON && Location)
    locationsWithoutBound.insert(Location);
  if (!Config->printFunctionBoundOnly)
    printLine(Level, "\033[37;31mFAILED\033[0m to compute Bound ( " +
                         E.getMessage() + ")");
}

} // namespace library
} // namespace mirzel
