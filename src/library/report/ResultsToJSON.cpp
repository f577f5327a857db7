//===- ResultsToJSON.cpp - JSON records of one analysis -------------------===//
//
// After an analysis, when JSON saving is on: one record with an entry per
// loop to the loop file (when one is named), then one record for the
// function to the function file.
//
//===----------------------------------------------------------------------===//

#include "library/report/ComputeResult.h"

#include "common/MirzelConfig.h"
#include "common/MirzelResult.h"
#include "library/analysis/ComputationEnvironment.h"
#include "library/report/ResultRecords.h"
#include "library/results/VariableDegreeDeterminer.h"
#include "library/results/XTermInfixWriter.h"
#include "library/solver/XTermSimplifier.h"
#include "library/solver/Z3Simplifier.h"

#include <vector>

namespace mirzel {
namespace library {

namespace {

/// Text, degree and variable count of Bound as the records give them; the
/// degree and the count are those of Bound itself, the text that of Shown.
JSONBound recordBound(ComputationEnvironment &Environment,
                      Handle<XTerm const> Bound, Handle<XTerm const> Shown) {
  VariableDegreeDeterminer Degree(&Environment);
  JSONBound Result;
  Result.degree = static_cast<int>(Degree.apply(Bound));
  Result.variableCount = static_cast<unsigned>(Degree.getVariables().size());
  Result.text =
      XTermInfixWriter(&Environment.artificialXTerms).apply(Shown, true);
  return Result;
}

/// How many loops enclose Entry.
unsigned enclosingLoops(MirzelResult::LoopResult const *Entry) {
  unsigned Count = 0;
  for (MirzelResult::LoopResult const *P = Entry->parent; P; P = P->parent)
    ++Count;
  return Count;
}

} // namespace

std::string ComputeResult::getLoopId(XControlLocation const *Location) const {
  return loopIdText(environment->result, Location, Location->getName());
}

void ComputeResult::saveResultsToJSON(Handle<XTerm const> FunctionBound) {
  MirzelConfig const *Config = getMirzelConfig();
  MirzelResult *Record = environment->result;
  std::string Source = Record ? Record->fileName : std::string();
  std::string Function = Record ? Record->function : std::string();

  if (!Config->fileToSaveLoopResults.empty()) {
    std::vector<std::string> Entries;
    for (auto const &Item : bounds) {
      XControlLocation const *Location = Item.first;
      MirzelResult::LoopResult *Entry =
          Record ? Record->getLoopResult(Location) : nullptr;
      if (!Item.second) {
        Entries.push_back(loopResultEntry(
            Record, Location, Location->getName(), LoopOutcome::Bounded,
            nullptr, analysisTime(environment->startClock), false));
        continue;
      }
      JSONBound Bound = recordBound(*environment, Item.second, Item.second);
      // A loop inside other loops whose bound has a lower degree than its
      // depth runs less often than the loops around it would suggest.
      bool Amortized =
          Entry && Entry->parent &&
          enclosingLoops(Entry) > static_cast<unsigned>(Bound.degree);
      if (Amortized)
        Entry->amortized = true;
      Entries.push_back(loopResultEntry(
          Record, Location, Location->getName(), LoopOutcome::Bounded, &Bound,
          analysisTime(environment->startClock), Amortized));
    }
    for (XControlLocation const *Location : locationsWithoutBound)
      Entries.push_back(loopResultEntry(
          Record, Location, Location->getName(), LoopOutcome::WithoutBound,
          nullptr, analysisTime(environment->startClock), false));
    for (XControlLocation const *Location : locationsWithoutRankingFunction)
      Entries.push_back(
          loopResultEntry(Record, Location, Location->getName(),
                          LoopOutcome::WithoutRankingFunction, nullptr,
                          analysisTime(environment->startClock), false));
    appendToResultFile(Config->fileToSaveLoopResults,
                       loopResultRecord(Source, Function, Entries));
  }

  if (Config->fileToSaveFunctionResults.empty())
    return;
  FunctionOutcome Outcome = FunctionOutcome::Bounded;
  JSONBound Bound;
  if (!locationsWithoutRankingFunction.empty()) {
    Outcome = FunctionOutcome::SomeLoopWithoutRankingFunction;
  } else if (!locationsWithoutBound.empty()) {
    Outcome = FunctionOutcome::SomeLoopWithoutBound;
  } else if (!FunctionBound) {
    Outcome = FunctionOutcome::NoFunctionBound;
  } else {
    XTermSimplifier Simplifier(environment->initialMemoryState,
                               *environment->typeManager);
    Handle<XTerm const> Simplified =
        Config->enableZ3Simplify
            ? simplifyZ3(FunctionBound)
            : Simplifier.apply(Simplifier.apply(FunctionBound, 0), 0);
    Bound = recordBound(*environment, FunctionBound, Simplified);
  }
  appendToResultFile(Config->fileToSaveFunctionResults,
                     functionResultRecord(Source, Function, Outcome, Bound,
                                          analysisTime(environment->startClock),
                                          Record));
}

} // namespace library
} // namespace mirzel
