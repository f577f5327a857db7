//===- ResultSummaryReport.cpp - Summary over one result list -------------===//
//
// writeStatistics2: one pass collects counts and lists of records and loop
// entries, then the report prints them block by block, the configuration in
// force last.
//
//===----------------------------------------------------------------------===//

#include "driver/StatisticsReports.h"

#include "common/MirzelConfig.h"
#include "driver/CollectStatistics.h"
#include "driver/StatisticsText.h"

#include "llvm/Support/Format.h"
#include "llvm/Support/raw_ostream.h"

#include <algorithm>
#include <iterator>
#include <limits>

namespace mirzel {
namespace LLVMInterface {

using namespace statistics;

namespace {

// Counts the steps up the parent chain, so a root gives 0 and a child of the root gives 1. In
// whole-function mode the root is the function's entry and is counted as an ancestor too.
unsigned numberOfAncestors(MirzelResult::LoopResult const *Entry) {
  unsigned N = 0;
  for (auto const *P = Entry->parent; P; P = P->parent)
    ++N;
  return N;
}

// Feeds one figure into a running minimum and maximum. Zero is ignored and does not set Seen. For
// the figures 0, 5, 3 the first changes nothing, 5 sets both to 5, and 3 lowers the minimum to 3
// while the maximum stays 5.
void updateMinMax(unsigned Value, unsigned &Minimum, unsigned &Maximum,
                  bool &Seen) {
  if (Value == 0)
    return;
  Maximum = std::max(Maximum, Value);
  // The first figure replaces the start value 1 even when it is larger.
  Minimum = Seen ? std::min(Minimum, Value) : Value;
  Seen = true;
}

// Copies the entries for which Predicate holds, in their old order, so the derived lists print in
// the order in which collect met the loops.
template <typename Keep>
CollectStatistics::EntryList filtered(CollectStatistics::EntryList const &List,
                                      Keep Predicate) {
  CollectStatistics::EntryList Out;
  std::copy_if(List.begin(), List.end(), std::back_inserter(Out), Predicate);
  return Out;
}

// A template because it counts over the plain record lists as well as over the record sets that
// collect fills by insert.
template <typename Records, typename Has>
unsigned countRecords(Records const &List, Has Predicate) {
  return static_cast<unsigned>(
      std::count_if(List.begin(), List.end(), Predicate));
}

bool isTerminating(CollectStatistics::Record R) { return R->terminates; }
bool isBounded(CollectStatistics::Record R) { return R->bounded; }

} // namespace

// Goes to standard error, so the warning does not mix with the report on OS.
void CollectStatistics::warnNotWritten(std::string const &FileName,
                                       std::error_code EC) {
  llvm::errs() << "warning: cannot write statistics file '" << FileName
               << "': " << EC.message() << "\n";
}

unsigned CollectStatistics::countTerminating(EntryList const &List) {
  return std::count_if(List.begin(), List.end(),
                       [](Entry E) { return E->terminates; });
}

unsigned CollectStatistics::countBounded(EntryList const &List) {
  return std::count_if(List.begin(), List.end(),
                       [](Entry E) { return E->bounded; });
}

// Prints the figures as the caller computed them; nothing here checks that Ok and Failed add up to
// Total. The rate is taken over Ok + Failed, and is left out when that sum is 0 to avoid a
// division by zero. With Ok 3 and Failed 1 the rate is 0.75.
void CollectStatistics::print(std::string Label, unsigned Total, unsigned Ok,
                              unsigned Failed) {
  OS << Label << " Total: " << Total << "\n";
  OS << " OK: " << Ok << "\n";
  OS << " FAILED: " << Failed << "\n";
  if (Ok + Failed != 0) {
    OS << "Rate: ";
    writeRate(OS, static_cast<float>(Ok) / static_cast<float>(Ok + Failed));
    OS << " (ok / (ok + failed))\n";
  }
}

// Adds a second rate of Ok against another base. For 10 loops of which 6 are bounded and 8
// terminate, the first rate is 6 / 10 = 0.6 and the second 6 / 8 = 0.75. A base of 0 leaves the
// second rate out.
void CollectStatistics::print(std::string Label, unsigned Total, unsigned Ok,
                              unsigned Failed, unsigned Ok2) {
  print(std::move(Label), Total, Ok, Failed);
  if (Ok2 != 0) {
    OS << "Rate2: ";
    writeRate(OS, static_cast<float>(Ok) / static_cast<float>(Ok2));
    OS << " (ok / (ok2))\n";
  }
}

void CollectStatistics::printLines(EntryList const &List) {
  for (Entry E : List)
    OS << E->toString() << "\n";
}

// Heading must bring its own line end. Twice asks for a second blank line after the count, which
// affects the layout only.
void CollectStatistics::printCountedList(char const *Heading,
                                         EntryList const &List, bool Twice) {
  OS << Heading;
  printLines(List);
  OS << "Count: " << List.size() << "\n";
  OS << "\n";
  if (Twice)
    OS << "\n";
}

// Walks the results once and fills the counters and lists that report prints later. Nothing is
// reset here, so a second call on the same object would add to the first. Null slots are skipped
// before the record is counted.
void CollectStatistics::collect(ResultList const &Results) {
  // In whole-function mode an entry without a parent stands for the function's entry and not for a
  // loop, so it must stay out of the loop counts and lists.
  bool SkipRoots = getMirzelConfig()->enableBackwardSubstitution;
  for (MirzelResult const *R : Results) {
    if (!R)
      continue;
    ++records;
    // A timed-out record adds the same number to entries and to timedOutEntries, so the difference
    // of the two leaves its loops out. The continue keeps it away from everything below: totals,
    // function flags and loop lists.
    if (R->timeout) {
      ++timedOutRecords;
      timedOutList.push_back(R);
      entries += R->loopResults.size();
      timedOutEntries += R->loopResults.size();
      continue;
    }

    pathTotal += R->numberOfPaths;
    transitionTotal += R->numberOfTransitions;
    if (R->terminates)
      ++terminatingRecords;
    if (R->bounded)
      ++boundedRecords;
    if (R->aggressiveSlicingApplied)
      aggressiveSlicingRecords.push_back(R);
    if (R->pathMergingApplied)
      pathMergingRecords.push_back(R);
    invariantTotal += R->nrOfInvariants;
    invariantMaximum = std::max(invariantMaximum, R->nrOfInvariants);

    // A function counts as terminating (bounded) only while every analysis
    // of it does.
    std::string Key = R->fileName + R->function;
    // A failure overwrites the flag, whereas a success uses emplace, which does not touch an
    // existing value. The outcomes true, false, true therefore leave false, whatever their order.
    if (!R->terminates)
      functionTerminated[Key] = false;
    else
      functionTerminated.emplace(Key, true);
    // The key is filed under a degree only when emplace really inserts it, so a function has at
    // most one degree: that of its first record, provided that record was terminating and bounded.
    // A function whose first record failed is filed under none.
    if (!(R->terminates && R->bounded))
      functionBounded[Key] = false;
    else if (functionBounded.emplace(Key, true).second)
      functionsByDegree[R->degree].insert(Key);

    if (R->recursiveBoundComputation)
      recursiveBoundComputationRecords.push_back(R);
    if (R->recursivelySubstitutedInitialValues)
      recursivelySubstitutedInitialValuesRecords.push_back(R);
    if (R->substitutedInitialValues)
      substitutedInitialValuesRecords.push_back(R);
    if (R->substitutedSymbolicVariables)
      substitutedSymbolicVariablesRecords.push_back(R);
    if (R->cyclicBoundDependencies)
      cyclicBoundDependenciesRecords.push_back(R);
    if (R->boundDependsOnItself)
      boundDependsOnItselfRecords.push_back(R);

    for (Entry E : R->loopList) {
      if (SkipRoots && !E->parent)
        continue;
      ++entries;
      if (E->terminates)
        ++terminatingEntries;
      if (E->bounded)
        ++boundedEntries;
      stepCaseTotal += E->numberOfStepCases;

      // The two lists are disjoint: a loop without a termination proof goes to notTerminated only.
      // notBounded therefore holds just the loops that are proven to terminate but have no bound.
      if (!E->terminates)
        notTerminated.push_back(E);
      else if (!E->bounded)
        notBounded.push_back(E);

      // Compares the nesting with the cost found. A bounded loop with one ancestor and an update
      // chain of length 2 goes to biggerComplexity. A terminating loop with one ancestor and
      // degree 1 goes to smallerComplexity, if the first test did not take it. Degree 0 is
      // excluded by the test for a positive degree, which also makes the cast to unsigned keep the
      // value.
      unsigned Ancestors = numberOfAncestors(E);
      if (E->bounded && Ancestors < E->lengthOfMaximalUpdateChain)
        biggerComplexity.push_back(E);
      else if (E->terminates && E->degree > 0 && E->parent &&
               Ancestors >= static_cast<unsigned>(E->degree))
        smallerComplexity.push_back(E);

      // Looks at the direct parent only, not at further ancestors. The entry goes into a list, the
      // record into a set, so a record with several such loops is held once.
      if (E->parent &&
          MirzelResult::LoopResult::hasDataFlowToOuterLoop(E->parent, E)) {
        dataFlowToOuter.push_back(E);
        dataFlowToOuterRecords.insert(R);
      }
      // One inner loop with data flow to E is enough; the break keeps E from being listed again
      // for each further dependency.
      for (Entry D : E->dependsOn)
        if (MirzelResult::LoopResult::hasDataFlowToOuterLoop(E, D)) {
          dependent2.push_back(E);
          dependent2Records.insert(R);
          break;
        }

      if (E->boundNotDefinedAtHeader)
        boundNotDefinedAtHeader.push_back(E);
      if (E->influencedByOtherSCC)
        influencedByOtherSCC.push_back(E);
      if (E->nonConstantUpdateInSCC)
        nonConstantUpdateInSCC.push_back(E);
      if (E->boundContainsArray)
        boundContainsArray.push_back(E);
      if (E->boundContainsSet)
        boundContainsSet.push_back(E);
      if (E->boundContainsRange)
        boundContainsRange.push_back(E);
      if (E->boundContainsShadowVariables)
        boundContainsShadowVariables.push_back(E);
      if (E->updateInStratifiableSCC)
        updateInStratifiableSCC.push_back(E);
      if (E->updateInNonStratifiableSCC)
        updateInNonStratifiableSCC.push_back(E);
      if (E->usedConditionsToEstimateUpdate)
        usedConditionsToEstimateUpdate.push_back(E);
      if (E->incrementedWithinOwnSCC)
        incrementedWithinOwnSCC.push_back(E);
      if (E->incrementedByOtherSCC)
        incrementedByOtherSCC.push_back(E);
      // This property and the next are kept as sets in insertion order: writeBoundMethodLists asks
      // for membership when it separates the depth bounds from the other set bounds.
      if (E->boundIsDepthOfDataStructure)
        boundIsDepthOfDataStructure.insert(E);
      if (E->boundDependsOnConditions)
        boundDependsOnConditions.insert(E);
      // The limit of 4 here and in the next test is repeated in the headings that
      // writeBoundMethodLists prints; change them together.
      if (E->chainedBoundComputations > 4)
        moreThan4ChainedBoundComputations.push_back(E);
      if (E->invariantComputations > 4)
        moreThan4InvariantComputations.push_back(E);
      // These two flags belong to the record. Copying them to its entries lets
      // writeSlicingAndMerging report the same property per record and per loop.
      if (R->aggressiveSlicingApplied)
        aggressiveSlicingEntries.push_back(E);
      if (R->pathMergingApplied)
        pathMergingEntries.push_back(E);

      // A loop whose figure is 0 does not take part, so the minimum is the smallest figure above
      // zero.
      updateMinMax(E->dataflowSCCVariables, dataflowSCCVariablesMinimum,
                   dataflowSCCVariablesMaximum, dataflowSCCVariablesSeen);
      updateMinMax(E->dataflowSCCEdges, dataflowSCCEdgesMinimum,
                   dataflowSCCEdgesMaximum, dataflowSCCEdgesSeen);
    }
  }
}

//===----------------------------------------------------------------------===//
// The report, block by block
//===----------------------------------------------------------------------===//

void CollectStatistics::report() {
  // Prints what collect gathered and must run after it. The order of the calls is the layout of
  // the report. The two bound sections appear only with printBound; writeBoundFailureLists makes
  // the same test itself.
  MirzelConfig const *Config = getMirzelConfig();
  writeBoundFailureLists(Config);
  writeTimeOutsAndTotals();
  writeTermination(Config);
  if (Config->printBound) {
    writeLoopBounds(Config);
    writeAnalysisBounds();
  }
  writeSlicingAndMerging();
  writeFunctions();
  writeUpdateChainFlags(Config);
  writeInvariants(Config);
  writeBoundMethodLists(Config);
  writeFailures();
  Config->print(OS);
}

// Heading must end its own line. An empty list still prints its heading and both separators.
void CollectStatistics::entryBlock(char const *Heading, EntryList const &List) {
  OS << Separator << Heading;
  printLines(List);
  OS << Separator << "\n";
}

// What is not bounded counts as failed, including loops without a termination proof, so OK and
// FAILED add up to the total.
void CollectStatistics::boundedBlock(char const *Label, EntryList const &List) {
  unsigned Bounded = countBounded(List);
  print(Label, List.size(), Bounded, List.size() - Bounded);
}

// Copies the set into a list to reuse boundedBlock; a SetVector iterates in insertion order.
void CollectStatistics::boundedSetBlock(char const *Label,
                                        llvm::SetVector<Entry> const &Set) {
  boundedBlock(Label, EntryList(Set.begin(), Set.end()));
}

// For records, OK means that termination was proven; the bound plays no part.
void CollectStatistics::recordBlock(char const *Label, RecordList const &List) {
  unsigned N = countRecords(List, isTerminating);
  print(Label, List.size(), N, List.size() - N);
}

// The same split as recordBlock, over loop entries instead of records.
void CollectStatistics::entryTerminatingBlock(char const *Label,
                                              EntryList const &List) {
  unsigned N = countTerminating(List);
  print(Label, List.size(), N, List.size() - N);
}

// The first three blocks are filtered from notBounded, so they show only loops that are proven to
// terminate. The filters overlap: an inner loop with two paths and a dependency appears in all
// three.
void CollectStatistics::writeBoundFailureLists(MirzelConfig const *Config) {
  if (Config->printBound) {
    entryBlock("inner loops we were not able to bound:\n",
               filtered(notBounded, [](Entry E) { return E->parent; }));
    entryBlock(
        "dependent loops we were not able to bound:\n",
        filtered(notBounded, [](Entry E) { return !E->dependsOn.empty(); }));
    entryBlock(
        "loops with more than 1 path we were not able to bound:\n",
        filtered(notBounded, [](Entry E) { return E->numberOfPaths >= 2; }));
    entryBlock(
        "loops we which have a complexity bigger than the nesting depth:\n",
        biggerComplexity);
    entryBlock("loops which have a complexity smaller than the nesting "
               "depth:\n",
               smallerComplexity);
    if (Config->enableBackwardSubstitution)
      entryBlock("loops which have a bound that is not defined at the "
                 "function header:\n",
                 boundNotDefinedAtHeader);
  }
}

void CollectStatistics::writeTimeOutsAndTotals() {
  OS << Separator << "loops that timed out:\n";
  for (Record R : timedOutList)
    OS << recordLine(R) << "\n";
  OS << Separator << "\n";

  OS << "MSCCs Timed Out: " << timedOutRecords << "\n";
  OS << "Loops Timed Out: " << timedOutEntries << "\n";
  OS << "Total Number of Paths (without Time Outs): " << pathTotal << "\n";
  OS << "Total Number of Transitions (without Time Outs): " << transitionTotal
     << "\n";
  OS << "Total Number of Step Cases (without Time Outs): " << stepCaseTotal
     << "\n";
  // The averages are taken per analysed loop, not per record, and are left out when no loop was
  // analysed, since the divisor would be 0.
  if (analysed() != 0) {
    OS << "Average Number of Paths: ";
    writeRate(OS,
              static_cast<float>(pathTotal) / static_cast<float>(analysed()));
    OS << "\n";
    OS << "Average Number of Transitions: ";
    writeRate(OS, static_cast<float>(transitionTotal) /
                      static_cast<float>(analysed()));
    OS << "\n";
    OS << "Average Number of Step Cases: ";
    writeRate(OS, static_cast<float>(stepCaseTotal) /
                      static_cast<float>(analysed()));
    OS << "\n";
  }
  OS << "\n\n";
}

// Prints the termination figures and, as a side effect, saves two of the loop lists to files of
// their own.
void CollectStatistics::writeTermination(MirzelConfig const *Config) {
  OS << Dashes54 << "Termination Statistics:\n" << Dashes54 << "LOOPS:\n\n";
  print("Loops Analyzed", analysed(), terminatingEntries,
        analysed() - terminatingEntries);
  OS << "\n";
  // The list's file name is the result file's name with a suffix: "out" gives "out_dependent2".
  // Without a result file nothing is saved, but the figures are still printed.
  if (!Config->fileToSaveResults.empty())
    save(Config->fileToSaveResults + "_dependent2", dependent2.begin(),
         dependent2.end());
  unsigned Ok = countTerminating(dependent2);
  print("Loops Depending on Inner Loops 2", dependent2.size(), Ok,
        dependent2.size() - Ok);
  OS << "\n";
  if (!Config->fileToSaveResults.empty())
    save(Config->fileToSaveResults + "_dataFlowToOuter",
         dataFlowToOuter.begin(), dataFlowToOuter.end());
  // Ok is used again for the second list; it must be recomputed before the print, or the count of
  // dependent2 would be shown.
  Ok = countTerminating(dataFlowToOuter);
  print("Inner Loops with Dataflow to outer Loop", dataFlowToOuter.size(), Ok,
        dataFlowToOuter.size() - Ok);
  OS << "\n";
  OS << "\n\n\n";
}

void CollectStatistics::writeLoopBounds(MirzelConfig const *Config) {
  OS << "\n" << Dashes54 << "Bound Statistics:\n" << Dashes54 << "\n";
  OS << "LOOPS:\n\n";
  // The number of terminating loops goes in as the second base, so Rate2 tells how many of the
  // loops proven to terminate also have a bound.
  print("Loops Analyzed", analysed(), boundedEntries,
        analysed() - boundedEntries, terminatingEntries);
  OS << "\n";
  boundedBlock("Loops Depending on Inner Loops 2", dependent2);
  OS << "\n";
  boundedBlock("Inner Loops with Dataflow to outer Loop", dataFlowToOuter);
  OS << "\n";
  OS << "\n\n";
  // These properties are printed for the methods other than the old one, whose own flags come from
  // writeUpdateChainFlags.
  if (!Config->useOldBoundMethod) {
    OS << "---------\n\n";
    boundedBlock("Loops which bound contains an update that is part of a "
                 "stratifiable Dataflow-SCC",
                 updateInStratifiableSCC);
    OS << "\n";
    boundedBlock("Loops which bound contains an update that is part of a "
                 "not-stratifiable Dataflow-SCC",
                 updateInNonStratifiableSCC);
    OS << "\n";
    // The extremes range over all kept loops with a figure above zero. If there was none, the
    // minimum still shows its start value.
    OS << "Maximum number of variables involved in a Dataflow-SCC: "
       << dataflowSCCVariablesMaximum << "\n";
    OS << "Minimum number of variables involved in a Dataflow-SCC: "
       << dataflowSCCVariablesMinimum << "\n";
    OS << "\n";
    OS << "Maximum number of dataflow edges contained in one Dataflow-SCC: "
       << dataflowSCCEdgesMaximum << "\n";
    OS << "Minimum number of dataflow edges contained in one Dataflow-SCC: "
       << dataflowSCCEdgesMinimum << "\n";
    OS << "\n";
    boundedSetBlock("Loops which bound is the depth of a data structure",
                    boundIsDepthOfDataStructure);
    OS << "\n\n";
    boundedSetBlock(
        "Loops which bound depends on conditions (e.g. while(*p < 0)",
        boundDependsOnConditions);
    OS << "\n";
    OS << "Number of loops with a bound containing Array: "
       << boundContainsArray.size() << "\n";
    OS << "Number of loops with a bound containing Set: "
       << boundContainsSet.size() << "\n";
    OS << "Number of loops with a bound containing Range: "
       << boundContainsRange.size() << "\n";
    OS << "Number of loops with a bound containing shadow variables: "
       << boundContainsShadowVariables.size() << "\n";
    OS << "\n";
    OS << "Number of loops with a bound used conditions to estimate an "
          "update: "
       << usedConditionsToEstimateUpdate.size() << "\n";
    OS << "\n";
  }
  OS << "---------\n";
  // The loops' relation to the rest of the function is reported in whole-function mode only.
  if (Config->enableBackwardSubstitution) {
    boundedBlock("Loops influenced by other SCC", influencedByOtherSCC);
    OS << "\n";
    boundedBlock("Loops with a non-constant update within its SCC",
                 nonConstantUpdateInSCC);
    OS << "\n";
    // The base is the bounded loops, and those whose bound is not defined at the function header
    // count as failed. With 10 bounded loops and 3 such bounds this prints 7 OK and 3 FAILED.
    print("Bound Backward Substitutions", boundedEntries,
          boundedEntries - boundNotDefinedAtHeader.size(),
          boundNotDefinedAtHeader.size());
  }
}

void CollectStatistics::writeAnalysisBounds() {
  OS << "\n\nSCCS:\n\n";
  // Timed-out records were counted in records too, so they are taken off here. Null slots were
  // never counted.
  unsigned Total = records - timedOutRecords;
  print("SCCs Analyzed", Total, boundedRecords, Total - boundedRecords,
        terminatingRecords);
  OS << "\n";
  // The list is a set of records, so an analysis with several dependent loops counts once. OK asks
  // whether the whole record is bounded, not the single loop.
  print("SCCs with Dependent Loops 2", dependent2Records.size(),
        countRecords(dependent2Records, isBounded),
        dependent2Records.size() - countRecords(dependent2Records, isBounded));
  OS << "\n";
  print("SCCs with Loops with inner Loops that have data flow to outer loop",
        dataFlowToOuterRecords.size(),
        countRecords(dataFlowToOuterRecords, isBounded),
        dataFlowToOuterRecords.size() -
            countRecords(dataFlowToOuterRecords, isBounded));
}

// OK in these four blocks means proven to terminate, for records and for loops alike, also when
// bounds are printed.
void CollectStatistics::writeSlicingAndMerging() {
  OS << Spaced;
  recordBlock("Aggressive Slicing Applied on SCCs", aggressiveSlicingRecords);
  OS << Spaced;
  entryTerminatingBlock("Aggressive Slicing Applied on Loops",
                        aggressiveSlicingEntries);
  OS << Spaced;
  recordBlock("Path Merging Applied on SCCs", pathMergingRecords);
  OS << Spaced << Spaced;
  entryTerminatingBlock("Path Merging Applied on Loops", pathMergingEntries);
  OS << Spaced << Spaced;
}

void CollectStatistics::writeFunctions() {
  auto CountTrue = [](std::map<std::string, bool> const &Map) {
    return std::count_if(Map.begin(), Map.end(),
                         [](auto const &KV) { return KV.second; });
  };
  // A function whose later analysis failed no longer counts as bounded, so
  // neither does it count under the degree of its first bounded analysis.
  auto BoundedWithDegree = [&](auto InRange) {
    unsigned N = 0;
    // Each key is filed under one degree, so no function is counted twice. Its flag already
    // exists, because collect files a key only after inserting it, and the lookup by [] adds
    // nothing to the map. A function bounded with degree 1 whose later analysis failed adds 0.
    for (auto const &DegreeKeys : functionsByDegree)
      if (InRange(DegreeKeys.first))
        for (std::string const &Key : DegreeKeys.second)
          N += functionBounded[Key] ? 1 : 0;
    return N;
  };
  OS << "Function Statistics:\n" << Dashes54;
  // Every record that did not time out leaves a key in this map, so a function whose analyses all
  // timed out is not in the number. A timeout also does not clear the flag that another analysis
  // of the function has set.
  OS << "Number of Functions: " << functionTerminated.size() << "\n";
  OS << "Number of Functions Terminated: " << CountTrue(functionTerminated)
     << "\n";
  OS << "Number of Functions Bounded: " << CountTrue(functionBounded) << "\n";
  char const *DegreeLabels[] = {"Number of Functions Bounded Constant: ",
                                "Number of Functions Bounded Linear: ",
                                "Number of Functions Bounded Quadratic: ",
                                "Number of Functions Bounded Cubic: "};
  // The degree is the index into DegreeLabels, so the loop limit and the table must change
  // together; degrees above 3 are summed in the line after the loop.
  for (int Degree = 0; Degree <= 3; ++Degree)
    OS << DegreeLabels[Degree]
       << BoundedWithDegree([Degree](int D) { return D == Degree; }) << "\n";
  OS << "Number of Functions Bounded More Than Cubic: "
     << BoundedWithDegree([](int D) { return D > 3; }) << "\n";
  OS << Dashes54;
}

// The counterpart of the lists for the other methods: prints nothing unless the old bound method
// is in use.
void CollectStatistics::writeUpdateChainFlags(MirzelConfig const *Config) {
  if (Config->useOldBoundMethod) {
    // The rows refer to the collector's lists and do not copy them; the table lives only for this
    // call.
    struct {
      char const *Label;
      RecordList const &List;
    } const Flags[] = {
        {"Number of SCCs on which recursive bound computation was applied: ",
         recursiveBoundComputationRecords},
        {"Number of SCCs on which recursively substitute initial values was "
         "applied: ",
         recursivelySubstitutedInitialValuesRecords},
        {"Number of SCCs on which substitute initial values was applied: ",
         substitutedInitialValuesRecords},
        {"Number of SCCs on which substitute symbolic variables was applied: ",
         substitutedSymbolicVariablesRecords},
        {"Number of SCCs with cyclic Bound Dependencies: ",
         cyclicBoundDependenciesRecords},
        {"Number of SCCs with loops whose bound depends on itself: ",
         boundDependsOnItselfRecords},
    };
    for (auto const &Flag : Flags) {
      OS << Flag.Label << Flag.List.size() << "\n";
      for (Record R : Flag.List)
        OS << recordLine(R) << "\n";
      // Leaves out the blank line after the last row by comparing addresses. The index 5 is the
      // last of the six rows and must be adjusted when a row is added or removed.
      if (&Flag != &Flags[5])
        OS << "\n";
    }
  }
}

void CollectStatistics::writeInvariants(MirzelConfig const *Config) {
  OS << "\n\n";
  OS << "Number of Invariants (upper/lower bounds) computed: " << invariantTotal
     << "\n";
  // The maximum is taken per record, and a record covers a whole function or a single nest
  // depending on the mode, hence the choice of word.
  OS << "Maximal number of invariants computed per "
     << (Config->enableBackwardSubstitution ? "function " : "SCC ")
     << invariantMaximum << "\n";
  // Without entries the average is not a number; a fixed quiet NaN keeps
  // its text the same on every platform.
  double Average = entries == 0 ? std::numeric_limits<double>::quiet_NaN()
                                : static_cast<double>(invariantTotal) /
                                      static_cast<double>(entries);
  // Written in exponent form: 3 invariants over 2 loops print as 1.500000e+00.
  OS << "Average number of invariants computed per loop: "
     << llvm::format("%e", Average) << "\n";
}

// Prints the loops themselves where writeLoopBounds gives figures. The first two lists appear for
// every method, the others only without the old bound method.
void CollectStatistics::writeBoundMethodLists(MirzelConfig const *Config) {
  OS << "\n";
  printCountedList("Loops influenced by other SCC:\n", influencedByOtherSCC,
                   false);
  printCountedList("Loops with a non-constant update within its SCC:\n",
                   nonConstantUpdateInSCC, false);
  if (!Config->useOldBoundMethod) {
    printCountedList("Loops with bounds incremented by other SCC:\n",
                     incrementedByOtherSCC, false);
    printCountedList("Loops with bounds incremented within own SCC:\n",
                     incrementedWithinOwnSCC, false);
    // The intersection of two lists, in the order of the first. Membership is found by a linear
    // search, since nonConstantUpdateInSCC is a plain list.
    printCountedList(
        "Loops with bounds containing non-const update incremented within "
        "own SCC:\n",
        filtered(incrementedWithinOwnSCC,
                 [this](Entry E) {
                   return std::find(nonConstantUpdateInSCC.begin(),
                                    nonConstantUpdateInSCC.end(),
                                    E) != nonConstantUpdateInSCC.end();
                 }),
        false);
    printCountedList("Loops with bounds needing more than 4 recursively "
                     "chained bound (variable and loop) computations: \n",
                     moreThan4ChainedBoundComputations, false);
    printCountedList("Loops with bounds needing more than 4 invariant "
                     "computations (upper/lower variable bounds): \n",
                     moreThan4InvariantComputations, true);
    // printCountedList takes a list, so the set is copied; insertion order is kept.
    printCountedList(
        "Loops which bound depends on conditions (e.g. while(*p < 0):\n",
        EntryList(boundDependsOnConditions.begin(),
                  boundDependsOnConditions.end()),
        true);
    printCountedList("Loops which bound is the depth of a data structure:\n",
                     EntryList(boundIsDepthOfDataStructure.begin(),
                               boundIsDepthOfDataStructure.end()),
                     true);
    // Loops whose bound is the depth of a data structure were listed just above and are taken out
    // here, so no loop appears in both lists.
    printCountedList(
        "Loops which bound contains an update of an recursive data "
        "structure:\n",
        filtered(
            boundContainsSet,
            [this](Entry E) { return !boundIsDepthOfDataStructure.count(E); }),
        true);
    printCountedList("Loops which bound contains Array:\n", boundContainsArray,
                     false);
    OS << "--------\n\n";
    printCountedList("Loops which bound contains an update that is part of a "
                     "stratifiable Dataflow-SCC:\n",
                     updateInStratifiableSCC, true);
    printCountedList("Loops which bound contains an update that is part of a "
                     "not-stratifiable Dataflow-SCC:\n",
                     updateInNonStratifiableSCC, true);
    printCountedList(
        "Loops with a bound used conditions to estimate an update:\n",
        usedConditionsToEstimateUpdate, false);
  }
}

// Since collect keeps the two lists disjoint, a loop appears under one heading at most, and the
// two counts can be added without counting a loop twice. This block does not depend on printBound.
void CollectStatistics::writeFailures() {
  OS << Separator << "loops that we are not able to prove termination:\n";
  printLines(notTerminated);
  OS << "Count: " << notTerminated.size() << "\n\n";
  OS << "loops that we are not able to compute a bound:\n";
  printLines(notBounded);
  OS << "Count: " << notBounded.size() << "\n";
  OS << Separator << "\n";
}

// Convenience form: writes the summary to standard output.
void writeStatistics2(ResultList const &Results) {
  writeStatistics2(Results, llvm::outs());
}

// Uses a new collector for each call, so the counts of one result list do not carry over to the
// next. collect must come before report, which only reads what has been gathered.
void writeStatistics2(ResultList const &Results, llvm::raw_ostream &OS) {
  CollectStatistics Collector(OS);
  Collector.collect(Results);
  Collector.report();
}

} // namespace LLVMInterface
} // namespace mirzel
