//===- StatisticsReports.cpp - Reports over statistics and results -------===//

#include "driver/StatisticsReports.h"

#include "driver/CollectStatistics.h"
#include "common/MirzelConfig.h"

#include "llvm/Support/Format.h"
#include "llvm/Support/raw_ostream.h"

#include <algorithm>
#include <cassert>
#include <limits>

namespace mirzel {

namespace {

// These constants carry their own line breaks, so callers append text directly after them. Some
// also begin with a line break, which gives a blank line when the preceding output has already
// ended its line.
char const *const Dashes20 = "--------------------\n";
char const *const ListSeparator = "\n--------------------------------------\n";
char const *const Separator = "----------------------------------\n";
char const *const Dashes54 =
    "------------------------------------------------------\n";
char const *const Spaced = "\n ----------------------------------- \n";

/// Rates are single-precision quotients, printed in C's "%e" form; the
/// precision shows in the last digit (6/11 prints 5.454546e-01).
void writeRate(llvm::raw_ostream &OS, float Quotient) {
  // The quotient is widened to double after it was rounded to single precision, so the printed
  // digits reflect the float. A ratio of 3 to 4 prints as 7.500000e-01.
  OS << llvm::format("%e", static_cast<double>(Quotient));
}

/// "<Label><Ok / Divisor>\n", left out when the divisor is not positive.
template <class T>
void writeRateLine(llvm::raw_ostream &OS, char const *Label, T Ok, T Divisor) {
  // Leaving out the whole line, label included, is how an empty group shows. Written as a negated
  // comparison, the test would also reject a NaN divisor.
  if (!(Divisor > 0))
    return;
  OS << Label;
  writeRate(OS, static_cast<float>(Ok) / static_cast<float>(Divisor));
  OS << "\n";
}

void writeList(llvm::raw_ostream &OS, char const *Heading,
               std::vector<std::string> const &Lines) {
  // The heading appears even when no lines follow. Each heading passed in ends with its own line
  // break.
  OS << ListSeparator << Heading;
  for (std::string const &Line : Lines)
    OS << Line << "\n";
}

void writeList(llvm::raw_ostream &OS, char const *Heading,
               std::set<std::string> const &Lines) {
  // The iterator range makes an explicit vector, so the call resolves to the overload above and
  // not to this one. Set order makes the output sorted.
  writeList(OS, Heading, std::vector<std::string>(Lines.begin(), Lines.end()));
}

/// The percentage of a success ratio, truncated toward zero.
int successPercentage(int Failed, int Of) {
  // This must come before the division: with Of at zero the ratio is undefined, and an empty group
  // is reported as 100 percent.
  if (Of == 0)
    return 100;
  // Truncation never rounds a partial success up to 100: 1 failure of 200 gives 99.5 and prints
  // 99.
  return static_cast<int>((1.0 - static_cast<double>(Failed) / Of) * 100);
}

/// One record's report; S is a copy, so the stages' record stays untouched
/// whatever happens while printing.
void writeStatisticsRecord(llvm::raw_ostream &OS, MirzelStat const S) {
  // The mode and the bound switch are read from this one configuration, while the figures come
  // from S.
  MirzelConfig const *Config = getMirzelConfig();

  OS << "\n";
  OS << "Loops Total: " << S.loopsTotal << "\n";
  OS << "Termination proven: " << S.terminationProven << "\n";
  OS << "Termination failed to be proven: " << S.terminationFailed << "\n";
  OS << "Timed Out: " << S.timedOut << "\n";
  OS << "Loops In Irreducible CFGs: " << S.loopsInIrreducibleCFGs << "\n";
  // Loops that timed out or lie in irreducible CFGs are left out of the divisor, so this rate can
  // be higher than the share of proven loops in the total.
  writeRateLine(OS, "Termination: Overall Success Rate (ok / (ok + failed)): ",
                S.terminationProven,
                S.terminationProven + S.terminationFailed);
  OS << "\n" << Dashes20;

  OS << "Total Number of Paths: " << S.totalNumberOfPaths << "\n";
  OS << "Total Number of Transitions: " << S.totalNumberOfTransitions << "\n";
  OS << "Number of Loop Constructs: " << S.loopConstructs << "\n";
  // Guards both divisions below; a record without loop constructs prints the totals but no
  // averages.
  if (S.loopConstructs != 0) {
    OS << "Average Number of Paths: "
       << S.totalNumberOfPaths / S.loopConstructs << "\n";
    OS << "Average Number of Transitions: "
       << S.totalNumberOfTransitions / S.loopConstructs << "\n";
  }
  OS << Dashes20;

  // The same flag is tested again for the bound figures further down. The two tests must stay in
  // step, or the report would give termination for one grouping and bounds for another.
  if (Config->terminationMode) {
    OS << "\n";
    OS << "Non Trivial Loop Constructs: " << S.nonTrivialLoopConstructs
       << "\n";
    OS << "Termination proven: " << S.nonTrivialConstructsTerminationProven
       << "\n";
    OS << "Termination not proven: "
       << S.nonTrivialConstructsTerminationNotProven << "\n";
    writeRateLine(OS, "Success Rate (ok / (ok + failed)): ",
                  S.nonTrivialConstructsTerminationProven,
                  S.nonTrivialConstructsTerminationProven +
                      S.nonTrivialConstructsTerminationNotProven);
  } else {
    OS << "\n";
    OS << "Inner Loops: " << S.innerLoops << "\n";
    OS << "Inner Loops Termination proven: " << S.innerLoopsTerminationProven
       << "\n";
    OS << "Inner Loops Proof failed: " << S.innerLoopsProofFailed << "\n";
    OS << "Inner Loops Timed Out: " << S.innerLoopsTimedOut << "\n";
    // Divides by proven plus failed; the timed-out inner loops printed just above are not
    // included.
    writeRateLine(OS, "Inner Loops Success Rate (ok / (ok + failed)): ",
                  S.innerLoopsTerminationProven,
                  S.innerLoopsTerminationProven + S.innerLoopsProofFailed);
    OS << Dashes20;

    OS << "\n";
    OS << "Loops depending on inner Loops: " << S.loopsDependingOnInnerLoops
       << "\n";
    OS << "Loops depending on inner Loops Termination proven: "
       << S.dependingLoopsTerminationProven << "\n";
    OS << "Termination not proven: " << S.dependingLoopsTerminationNotProven
       << "\n";
    writeRateLine(
        OS, "Loops depending on inner Loops Success Rate (ok / (ok + failed)): ",
        S.dependingLoopsTerminationProven,
        S.dependingLoopsTerminationProven +
            S.dependingLoopsTerminationNotProven);
    OS << Dashes20;

    OS << "\n";
    OS << "Non Trivial Loops: " << S.nonTrivialLoops << "\n";
    OS << "Termination proven: " << S.nonTrivialLoopsTerminationProven << "\n";
    OS << "Termination not proven: " << S.nonTrivialLoopsTerminationNotProven
       << "\n";
    writeRateLine(OS, "Success Rate (ok / (ok + failed)): ",
                  S.nonTrivialLoopsTerminationProven,
                  S.nonTrivialLoopsTerminationProven +
                      S.nonTrivialLoopsTerminationNotProven);
    OS << Dashes20;
  }

  // From here on the termination lists are written in both modes, with empty ones showing their
  // heading alone.
  writeList(OS, "contextualization applied successfully:\n",
            S.contextualizedLoops);
  writeList(OS, "loops that timed out:\n", S.timedOutLoops);
  writeList(OS, "loops for which we could not prove termination:\n",
            S.terminationNotProvenLoops);
  writeList(OS,
            "loop constructs with amortized rf (same local rf on different "
            "transitions of different loops):\n",
            S.amortizedRFLoops);
  writeList(OS, "loops depending on inner loops OK:\n", S.dependingLoopsOK);
  writeList(OS, "loops depending on inner loops FAILED:\n",
            S.dependingLoopsFailed);
  writeList(OS, "Irreducible Loop Constructs:\n", S.irreducibleLoops);

  // Everything after this point is about bounds, so the return has to stay behind the termination
  // lists.
  if (!Config->printBound)
    return;

  OS << "\n------------------- BEGIN BOUND STATS -------------------\n";
  OS << "\n\n------------------------ SUMMARY ------------------------\n\n";
  int Proven = S.terminationProven;
  // A loop misses the overall ratio if termination failed, its bound failed, it lies in an
  // irreducible CFG or it timed out. The sum is right as long as these four groups do not overlap.
  int Failed = S.terminationFailed + S.boundFailed + S.loopsInIrreducibleCFGs +
               S.timedOut;
  int Total = S.loopsTotal;
  // The two ratios differ in their base. With 8 loops, 4 proven, 1 of those without a bound and 4
  // failed proofs, the first is 3 of 4 (75%) and the second 3 of 8 (37%).
  OS << "\nSuccess ratio over preprocessed loops: " << Proven - S.boundFailed
     << " of " << Proven << " (" << successPercentage(S.boundFailed, Proven)
     << "%)\n";
  OS << "Success ratio over all loops: " << Total - Failed << " of " << Total
     << " (" << successPercentage(Failed, Total) << "%)\n";
  OS << "\n------------------- END BOUND STATS -------------------\n\n";

  if (Config->terminationMode) {
    // Unsigned locals keep the arguments of writeRateLine in one type; int plus unsigned in the
    // second divisor also yields unsigned.
    unsigned ConstructsProven = S.nonTrivialConstructsTerminationProven;
    unsigned ConstructsBounded =
        ConstructsProven - S.nonTrivialConstructsBoundFailed;
    OS << "\n";
    OS << "Non Trivial Loop Constructs: " << S.nonTrivialLoopConstructs
       << "\n";
    OS << "Termination proven: " << ConstructsProven << "\n";
    OS << "BOUNDED: " << ConstructsBounded << "\n";
    writeRateLine(OS, "BOUND Success Rate 1 (bounded / ok ): ",
                  ConstructsBounded, ConstructsProven);
    writeRateLine(OS, "TOTAL BOUND Success Rate (bounded / (ok + failed)): ",
                  ConstructsBounded,
                  ConstructsProven +
                      S.nonTrivialConstructsTerminationNotProven);
  } else {
    // Bounded loops are derived by subtraction in all three groups of this branch, which presumes
    // that a bound failure is recorded only for a loop whose termination was proven.
    int InnerBounded = S.innerLoopsTerminationProven - S.innerLoopsBoundFailed;
    OS << "\n";
    OS << "Inner Loops: " << S.innerLoops << "\n";
    OS << "Inner Loops Termination proven: " << S.innerLoopsTerminationProven
       << "\n";
    OS << "Inner Loops Bounded: " << InnerBounded << "\n";
    writeRateLine(OS,
                  "Inner Loops BOUND Success Rate 1 (termination proven - "
                  "bound failed / termination proven): ",
                  InnerBounded, S.innerLoopsTerminationProven);
    // The second rate uses the proven and failed proofs as its base, so it cannot exceed the first
    // one. With 2 bounded, 4 proven and 4 failed they are 2/4 and 2/8.
    writeRateLine(OS,
                  "Inner Loops TOTAL Success Rate (termination proven - bound "
                  "failed / #innerloops): ",
                  InnerBounded,
                  S.innerLoopsTerminationProven + S.innerLoopsProofFailed);
    OS << Dashes20;

    int DependingBounded =
        S.dependingLoopsTerminationProven - S.dependingLoopsBoundFailed;
    OS << "\n";
    OS << "Loops depending on inner Loops: " << S.loopsDependingOnInnerLoops
       << "\n";
    OS << "Termination proven: " << S.dependingLoopsTerminationProven << "\n";
    OS << "Bounded: " << DependingBounded << "\n";
    writeRateLine(OS,
                  "Loops depending on inner Loops BOUND Success Rate 1 "
                  "(bounded / ok): ",
                  DependingBounded, S.dependingLoopsTerminationProven);
    writeRateLine(OS,
                  "Loops depending on inner Loops TOTAL BOUND Success Rate "
                  "(bounded / (ok + failed)): ",
                  DependingBounded,
                  S.dependingLoopsTerminationProven +
                      S.dependingLoopsTerminationNotProven);
    OS << Dashes20;

    int NonTrivialBounded =
        S.nonTrivialLoopsTerminationProven - S.nonTrivialLoopsBoundFailed;
    OS << "\n";
    OS << "Non Trivial Loops: " << S.nonTrivialLoops << "\n";
    OS << "Termination proven: " << S.nonTrivialLoopsTerminationProven << "\n";
    OS << "Bounded: " << NonTrivialBounded << "\n";
    writeRateLine(OS, "BOUND Success Rate 1 (bounded / ok ): ",
                  NonTrivialBounded, S.nonTrivialLoopsTerminationProven);
    writeRateLine(OS, "TOTAL BOUND Success Rate (bounded / (ok + failed)): ",
                  NonTrivialBounded,
                  S.nonTrivialLoopsTerminationProven +
                      S.nonTrivialLoopsTerminationNotProven);
    OS << Dashes20;
  }

  // The closing lists name the loops behind the figures above and are written for both groupings.
  writeList(OS, "loops which we were not able to bound:\n", S.notBoundedLoops);
  writeList(OS,
            "loop constructs with amortized complexity (constant "
            "increments):\n",
            S.amortizedComplexityLoops);
  writeList(OS, "loops depending on inner loops BOUNDED:\n",
            S.dependingLoopsBounded);
}

} // namespace

void writeStatistics(llvm::ArrayRef<int> Configurations,
                     MirzelStat const *Stats) {
  // Same report, sent to standard output.
  writeStatistics(Configurations, Stats, llvm::outs());
}

void writeStatistics(llvm::ArrayRef<int> Configurations,
                     MirzelStat const *Stats, llvm::raw_ostream &OS) {
  // The order of the indices decides the order of the reports; nothing removes duplicates.
  for (int Index : Configurations) {
    assert(Index >= 0 && Index < NumStatisticsRecords &&
           "configuration index without statistics record");
    // Repeats the asserted range for builds in which assertions are disabled, where a bad index is
    // passed over instead of reading outside the array.
    if (Index < 0 || Index >= NumStatisticsRecords)
      continue;
    // The configuration in force decides, not the reported one.
    if (getMirzelConfig()->noStats || Stats[Index].loopsTotal <= 1)
      continue;
    writeStatisticsRecord(OS, Stats[Index]);
  }
}

namespace LLVMInterface {

namespace {

/// The line of a record: its root entry's, or the analysis' name when the
/// record has no entries.
std::string recordLine(MirzelResult const *Record) {
  // Used where a whole record has to be named, as for time-outs, since such a record may have no
  // entry to print.
  if (Record->topLevelLoop)
    return Record->topLevelLoop->toString();
  return Record->fileName + " -F " + Record->function;
}

// Follows the parent links up to the root. A root has 0 ancestors, its child 1 and that child's
// child 2; collect compares this depth with the degree and the update chain of an entry.
unsigned numberOfAncestors(MirzelResult::LoopResult const *Entry) {
  unsigned N = 0;
  for (auto const *P = Entry->parent; P; P = P->parent)
    ++N;
  return N;
}

void updateMinMax(unsigned Value, unsigned &Minimum, unsigned &Maximum,
                  bool &Seen) {
  // Zero stands for "no figure" and must not pull the minimum down. For the values 5, 0, 3 the
  // minimum goes 5, 5, 3 and the maximum stays 5.
  if (Value == 0)
    return;
  Maximum = std::max(Maximum, Value);
  // The first figure replaces the start value 1 even when it is larger.
  Minimum = Seen ? std::min(Minimum, Value) : Value;
  // Set only after a nonzero value, so leading zeros do not use up the special treatment of the
  // first figure. If no figure arrives, minimum and maximum keep their start values.
  Seen = true;
}

} // namespace

void CollectStatistics::warnNotWritten(std::string const &FileName,
                                       std::error_code EC) {
  // The warning goes to standard error, apart from the report, so it does not end up among the
  // statistics.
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

// Total is printed as given and does not enter the rate, which is Ok over Ok plus Failed. An empty
// group prints its three counts but no rate, which avoids a division by zero.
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

// Adds a second rate with a different base to the block above. For 5 analysed entries, of which 4
// terminate and 3 are bounded, Rate is 3/5 and Rate2, with Ok2 as the terminating entries, is 3/4.
void CollectStatistics::print(std::string Label, unsigned Total, unsigned Ok,
                              unsigned Failed, unsigned Ok2) {
  // Label was taken by value and is not used again here, so it can be moved on to the other
  // overload.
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

// Twice asks for a second blank line after the block and changes nothing else. The count is the
// size of the list, so an entry stored twice would be counted twice.
void CollectStatistics::printCountedList(char const *Heading,
                                         EntryList const &List, bool Twice) {
  OS << Heading;
  printLines(List);
  OS << "Count: " << List.size() << "\n";
  OS << "\n";
  if (Twice)
    OS << "\n";
}

// Makes one pass over the results and adds to the members that report reads later. Nothing is
// reset here, so a second call on the same object adds to the first. Pointers to records and
// entries are stored, so the results must outlive the collector's use of them.
void CollectStatistics::collect(ResultList const &Results) {
  // With backward substitution, entries without a parent are left out of every per-entry figure
  // and list below.
  bool SkipRoots = getMirzelConfig()->enableBackwardSubstitution;
  for (MirzelResult const *R : Results) {
    // Null results are passed over before the record counter, so they do not show up in any
    // figure.
    if (!R)
      continue;
    ++records;
    // A timed-out record adds its entries to both counters, so the difference entries -
    // timedOutEntries in report is the number of entries visited below. It adds nothing to paths,
    // invariants or functions.
    if (R->timeout) {
      ++timedOutRecords;
      timedOutList.push_back(R);
      entries += R->loopResults.size();
      timedOutEntries += R->loopResults.size();
      continue;
    }

    // These totals come from whole records, unlike the step cases, which are summed entry by entry
    // further down.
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
    // A failure overwrites the stored value, while emplace leaves an existing one alone. For the
    // outcomes true, false, true the value goes true, false and stays false, so the order of the
    // results does not matter.
    if (!R->terminates)
      functionTerminated[Key] = false;
    else
      functionTerminated.emplace(Key, true);
    // The degree is stored only when the key is new, so the first bounded analysis fixes it and
    // later ones with another degree are not added. A key that turns false afterwards stays in
    // functionsByDegree; report filters it out there.
    if (!(R->terminates && R->bounded))
      functionBounded[Key] = false;
    else if (functionBounded.emplace(Key, true).second)
      functionsByDegree[R->degree].insert(Key);

    // The six lists filled from here on are printed in the section on update-chain flags. The
    // flags are independent, so one record may appear in several of them.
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

    // Entries are visited in the order of loopList, and the lists below keep that order in the
    // output.
    for (Entry E : R->loopList) {
      if (SkipRoots && !E->parent)
        continue;
      // Counted after the root test, so skipped roots affect neither the totals nor the averages
      // built on them.
      ++entries;
      if (E->terminates)
        ++terminatingEntries;
      if (E->bounded)
        ++boundedEntries;
      stepCaseTotal += E->numberOfStepCases;

      // An entry goes into at most one of the two lists. An entry that does not terminate is
      // missing from notBounded even though it has no bound, because the bound failures are meant
      // relative to proven termination.
      if (!E->terminates)
        notTerminated.push_back(E);
      else if (!E->bounded)
        notBounded.push_back(E);

      // The first test wins, so an entry cannot be in both lists. A bounded entry with 1 ancestor
      // and an update chain of 2 is in the bigger list; one with 2 ancestors, a chain of 2 and
      // degree 2 goes to the smaller list, while degree 3 would put it in neither.
      unsigned Ancestors = numberOfAncestors(E);
      if (E->bounded && Ancestors < E->lengthOfMaximalUpdateChain)
        biggerComplexity.push_back(E);
      else if (E->terminates && E->degree > 0 && E->parent &&
               Ancestors >= static_cast<unsigned>(E->degree))
        smallerComplexity.push_back(E);

      // The outer loop is the first argument and the inner one the second. Roots have no outer
      // loop, so the parent is tested before the call.
      if (E->parent &&
          MirzelResult::LoopResult::hasDataFlowToOuterLoop(E->parent, E)) {
        dataFlowToOuter.push_back(E);
        // Insertion into a set counts a record once, however many of its entries qualify.
        dataFlowToOuterRecords.insert(R);
      }
      // The reverse view of the test above: here E is the outer loop and D a loop it depends on.
      // One D with data flow is enough, and the break keeps E from being listed once per such D.
      for (Entry D : E->dependsOn)
        if (MirzelResult::LoopResult::hasDataFlowToOuterLoop(E, D)) {
          dependent2.push_back(E);
          dependent2Records.insert(R);
          break;
        }

      // The tests from here on are independent of each other, so one entry can be in several lists
      // and the sizes do not add up to the number of entries.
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
      // This group and the next are kept in sets that preserve insertion order. That allows the
      // membership test in report and still gives the same output order on every run.
      if (E->boundIsDepthOfDataStructure)
        boundIsDepthOfDataStructure.insert(E);
      if (E->boundDependsOnConditions)
        boundDependsOnConditions.insert(E);
      // The limit itself is not listed: 4 chained computations stay out, 5 are the first to count.
      // The same holds for the invariant computations.
      if (E->chainedBoundComputations > 4)
        moreThan4ChainedBoundComputations.push_back(E);
      if (E->invariantComputations > 4)
        moreThan4InvariantComputations.push_back(E);
      // Slicing and merging are properties of the record, so all of its visited entries are
      // listed, whether or not the change touched them individually.
      if (R->aggressiveSlicingApplied)
        aggressiveSlicingEntries.push_back(E);
      if (R->pathMergingApplied)
        pathMergingEntries.push_back(E);

      // The two figures track their first value separately, since an entry may have a figure for
      // one and zero for the other.
      updateMinMax(E->dataflowSCCVariables, dataflowSCCVariablesMinimum,
                   dataflowSCCVariablesMaximum, dataflowSCCVariablesSeen);
      updateMinMax(E->dataflowSCCEdges, dataflowSCCEdgesMinimum,
                   dataflowSCCEdgesMaximum, dataflowSCCEdgesSeen);
    }
  }
}

// Writes what collect has gathered, so collect has to run first. The order of the numbered
// sections is the layout of the report; the configuration decides which of them appear.
void CollectStatistics::report() {
  MirzelConfig const *Config = getMirzelConfig();
  // Both counters include the entries of timed-out records, so the difference is what was actually
  // examined, with skipped roots already left out.
  unsigned Analysed = entries - timedOutEntries;
  // Returns a new list in the original order and leaves the collected one unchanged, so the same
  // list can be filtered several ways.
  auto Filter = [](EntryList const &List, auto Keep) {
    EntryList Out;
    std::copy_if(List.begin(), List.end(), std::back_inserter(Out), Keep);
    return Out;
  };
  auto EntryBlock = [&](char const *Heading, EntryList const &List) {
    OS << Separator << Heading;
    printLines(List);
    OS << Separator << "\n";
  };
  // Generic in the container because it is applied to record lists as well as to the record sets
  // filled in collect.
  auto CountRecords = [](auto const &Records, auto Has) {
    return static_cast<unsigned>(
        std::count_if(Records.begin(), Records.end(), Has));
  };
  auto IsTerminating = [](Record R) { return R->terminates; };
  auto IsBounded = [](Record R) { return R->bounded; };

  // 1. Entry lists of bound failures.
  if (Config->printBound) {
    // The predicate returns the parent pointer, which counts as true when there is a parent. The
    // three blocks drawn from notBounded may overlap: an inner loop with dependencies and 2 paths
    // is listed in all of them.
    EntryBlock("inner loops we were not able to bound:\n",
               Filter(notBounded, [](Entry E) { return E->parent; }));
    EntryBlock("dependent loops we were not able to bound:\n",
               Filter(notBounded,
                      [](Entry E) { return !E->dependsOn.empty(); }));
    EntryBlock("loops with more than 1 path we were not able to bound:\n",
               Filter(notBounded,
                      [](Entry E) { return E->numberOfPaths >= 2; }));
    EntryBlock(
        "loops we which have a complexity bigger than the nesting depth:\n",
        biggerComplexity);
    EntryBlock("loops which have a complexity smaller than the nesting "
               "depth:\n",
               smallerComplexity);
    if (Config->enableBackwardSubstitution)
      EntryBlock("loops which have a bound that is not defined at the "
                 "function header:\n",
                 boundNotDefinedAtHeader);
  }

  // 2-3. Time-outs and totals.
  OS << Separator << "loops that timed out:\n";
  // Whole records are listed here, one line each, whereas the "Loops Timed Out" figure below
  // counts their entries.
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
  // Nothing is analysed if the input is empty or every record timed out, and the averages are then
  // left out. The divisor is the number of entries: 6 paths over 4 entries print as 1.500000e+00.
  if (Analysed != 0) {
    OS << "Average Number of Paths: ";
    writeRate(OS, static_cast<float>(pathTotal) / static_cast<float>(Analysed));
    OS << "\n";
    OS << "Average Number of Transitions: ";
    writeRate(OS, static_cast<float>(transitionTotal) /
                      static_cast<float>(Analysed));
    OS << "\n";
    OS << "Average Number of Step Cases: ";
    writeRate(OS,
              static_cast<float>(stepCaseTotal) / static_cast<float>(Analysed));
    OS << "\n";
  }
  OS << "\n\n";

  // 4. Termination.
  OS << Dashes54 << "Termination Statistics:\n" << Dashes54 << "LOOPS:\n\n";
  // Whatever is not proven to terminate counts as failed, so Ok plus Failed equals the total and
  // the rate covers all analysed entries.
  print("Loops Analyzed", Analysed, terminatingEntries,
        Analysed - terminatingEntries);
  OS << "\n";
  // The configured name is a prefix to which each list adds its own suffix. An empty prefix turns
  // saving off, and neither save depends on whether bounds are printed.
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
  // Ok is reused from the block before, so it has to be recomputed before this print.
  Ok = countTerminating(dataFlowToOuter);
  print("Inner Loops with Dataflow to outer Loop", dataFlowToOuter.size(), Ok,
        dataFlowToOuter.size() - Ok);
  OS << "\n";
  OS << "\n\n\n";

  auto BoundedBlock = [&](char const *Label, EntryList const &List) {
    // Entries without a bound are the failures here, including those whose termination was not
    // proven.
    unsigned Bounded = countBounded(List);
    print(Label, List.size(), Bounded, List.size() - Bounded);
  };
  auto BoundedSetBlock = [&](char const *Label,
                             llvm::SetVector<Entry> const &Set) {
    // countBounded and the size are taken from a list, so the set is copied in its insertion order
    // first.
    BoundedBlock(Label, EntryList(Set.begin(), Set.end()));
  };

  if (Config->printBound) {
    // 5. Bounds of loops.
    OS << "\n" << Dashes54 << "Bound Statistics:\n" << Dashes54 << "\n";
    OS << "LOOPS:\n\n";
    // The fifth argument selects the overload with two rates: bounded over analysed entries and
    // bounded over terminating ones. The second shows how well the bound computation does once
    // termination is settled.
    print("Loops Analyzed", Analysed, boundedEntries, Analysed - boundedEntries,
          terminatingEntries);
    OS << "\n";
    BoundedBlock("Loops Depending on Inner Loops 2", dependent2);
    OS << "\n";
    BoundedBlock("Inner Loops with Dataflow to outer Loop", dataFlowToOuter);
    OS << "\n";
    OS << "\n\n";
    // These groups are written for the newer method alone; the update-chain flags in section 9 are
    // their counterpart for the old one.
    if (!Config->useOldBoundMethod) {
      OS << "---------\n\n";
      BoundedBlock("Loops which bound contains an update that is part of a "
                   "stratifiable Dataflow-SCC",
                   updateInStratifiableSCC);
      OS << "\n";
      BoundedBlock("Loops which bound contains an update that is part of a "
                   "not-stratifiable Dataflow-SCC",
                   updateInNonStratifiableSCC);
      OS << "\n";
      // The extremes come from updateMinMax, so entries whose figure is zero have no influence on
      // the minimum.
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
      // The groups about data structure depth and conditions are stored as sets, which is why they
      // go through BoundedSetBlock.
      BoundedSetBlock("Loops which bound is the depth of a data structure",
                      boundIsDepthOfDataStructure);
      OS << "\n\n";
      BoundedSetBlock(
          "Loops which bound depends on conditions (e.g. while(*p < 0)",
          boundDependsOnConditions);
      OS << "\n";
      // The four lines below give plain list sizes without a rate, and an entry can be counted in
      // more than one of them.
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
    if (Config->enableBackwardSubstitution) {
      BoundedBlock("Loops influenced by other SCC", influencedByOtherSCC);
      OS << "\n";
      BoundedBlock("Loops with a non-constant update within its SCC",
                   nonConstantUpdateInSCC);
      OS << "\n";
      // The base is the bounded entries, not the analysed ones. A substitution counts as failed
      // when the bound is not defined at the header: 8 bounded entries with 2 of that kind give 6
      // OK and 2 failed.
      print("Bound Backward Substitutions", boundedEntries,
            boundedEntries - boundNotDefinedAtHeader.size(),
            boundNotDefinedAtHeader.size());
    }

    // 6. Bounds of analyses.
    OS << "\n\nSCCS:\n\n";
    // Timed-out records were counted in collect but have no outcome, so they are taken out before
    // the success figures.
    unsigned Total = records - timedOutRecords;
    print("SCCs Analyzed", Total, boundedRecords, Total - boundedRecords,
          terminatingRecords);
    OS << "\n";
    // Sizes are those of the record sets, so a record with several dependent loops counts once.
    // The outcome used is that of the record, not of the single entries.
    print("SCCs with Dependent Loops 2", dependent2Records.size(),
          CountRecords(dependent2Records, IsBounded),
          dependent2Records.size() -
              CountRecords(dependent2Records, IsBounded));
    OS << "\n";
    print("SCCs with Loops with inner Loops that have data flow to outer loop",
          dataFlowToOuterRecords.size(),
          CountRecords(dataFlowToOuterRecords, IsBounded),
          dataFlowToOuterRecords.size() -
              CountRecords(dataFlowToOuterRecords, IsBounded));
  }

  // 7. Slicing and merging.
  auto RecordBlock = [&](char const *Label, RecordList const &List) {
    // Measures termination, unlike BoundedBlock. It needs no bound results and therefore also runs
    // when bounds are not printed.
    unsigned N = CountRecords(List, IsTerminating);
    print(Label, List.size(), N, List.size() - N);
  };
  auto EntryTerminatingBlock = [&](char const *Label, EntryList const &List) {
    unsigned N = countTerminating(List);
    print(Label, List.size(), N, List.size() - N);
  };
  OS << Spaced;
  RecordBlock("Aggressive Slicing Applied on SCCs", aggressiveSlicingRecords);
  OS << Spaced;
  EntryTerminatingBlock("Aggressive Slicing Applied on Loops",
                        aggressiveSlicingEntries);
  OS << Spaced;
  RecordBlock("Path Merging Applied on SCCs", pathMergingRecords);
  OS << Spaced << Spaced;
  EntryTerminatingBlock("Path Merging Applied on Loops", pathMergingEntries);
  OS << Spaced << Spaced;

  // 8. Functions.
  auto CountTrue = [](std::map<std::string, bool> const &Map) {
    // The maps hold one value per function, and that value is true only if no analysis of the
    // function cleared it.
    return std::count_if(Map.begin(), Map.end(),
                         [](auto const &KV) { return KV.second; });
  };
  // A function whose later analysis failed no longer counts as bounded, so
  // neither does it count under the degree of its first bounded analysis.
  auto BoundedWithDegree = [&](auto InRange) {
    // Every key in functionsByDegree was first entered into functionBounded, so the lookup finds
    // an existing value and does not add one. A function stored under degree 1 whose later
    // analysis failed adds 0.
    unsigned N = 0;
    for (auto const &DegreeKeys : functionsByDegree)
      if (InRange(DegreeKeys.first))
        for (std::string const &Key : DegreeKeys.second)
          N += functionBounded[Key] ? 1 : 0;
    return N;
  };
  OS << "Function Statistics:\n" << Dashes54;
  // Functions are the distinct keys seen in collect. One whose analyses all timed out was not
  // entered and is missing from this number.
  OS << "Number of Functions: " << functionTerminated.size() << "\n";
  OS << "Number of Functions Terminated: " << CountTrue(functionTerminated)
     << "\n";
  OS << "Number of Functions Bounded: " << CountTrue(functionBounded) << "\n";
  // The position in the array is the degree, so the labels must stay in the order 0 to 3 that the
  // loop below uses as index.
  char const *DegreeLabels[] = {"Number of Functions Bounded Constant: ",
                                "Number of Functions Bounded Linear: ",
                                "Number of Functions Bounded Quadratic: ",
                                "Number of Functions Bounded Cubic: "};
  for (int Degree = 0; Degree <= 3; ++Degree)
    OS << DegreeLabels[Degree]
       << BoundedWithDegree([Degree](int D) { return D == Degree; }) << "\n";
  // Collects the degrees from 4 upwards, so the sum of the five lines covers the bounded functions
  // whose degree is not negative.
  OS << "Number of Functions Bounded More Than Cubic: "
     << BoundedWithDegree([](int D) { return D > 3; }) << "\n";
  OS << Dashes54;

  // 9. Update-chain flags.
  if (Config->useOldBoundMethod) {
    // The table refers to the collected lists instead of copying them, which is fine because it
    // does not outlive this block.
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
    // Flag must be a reference: the test at the end of the loop compares its address with that of
    // the last element, and a copy would never match.
    for (auto const &Flag : Flags) {
      OS << Flag.Label << Flag.List.size() << "\n";
      for (Record R : Flag.List)
        OS << recordLine(R) << "\n";
      // Index 5 is the last of the six rows and gets no blank line after it. Adding or removing a
      // row means adapting this index.
      if (&Flag != &Flags[5])
        OS << "\n";
    }
  }

  // 10. Invariants.
  OS << "\n\n";
  // Total and maximum cover the records that did not time out, because collect leaves a timed-out
  // record before it reads the invariants.
  OS << "Number of Invariants (upper/lower bounds) computed: " << invariantTotal
     << "\n";
  // The maximum is taken per record; the wording follows the configuration because a record is
  // called a function under backward substitution and an SCC otherwise.
  OS << "Maximal number of invariants computed per "
     << (Config->enableBackwardSubstitution ? "function " : "SCC ")
     << invariantMaximum << "\n";
  // Without entries the average is not a number; a fixed quiet NaN keeps
  // its text the same on every platform.
  double Average = entries == 0 ? std::numeric_limits<double>::quiet_NaN()
                                 : static_cast<double>(invariantTotal) /
                                       static_cast<double>(entries);
  // Average is already a double and is formatted directly. Sending it through writeRate would
  // round it to single precision and change the last digits.
  OS << "Average number of invariants computed per loop: "
     << llvm::format("%e", Average) << "\n";

  // 11. Entry lists of the bound methods.
  OS << "\n";
  // These two lists are printed with either bound method and do not depend on printBound, unlike
  // the figures in section 5.
  printCountedList("Loops influenced by other SCC:\n", influencedByOtherSCC,
                   false);
  printCountedList("Loops with a non-constant update within its SCC:\n",
                   nonConstantUpdateInSCC, false);
  if (!Config->useOldBoundMethod) {
    printCountedList("Loops with bounds incremented by other SCC:\n",
                     incrementedByOtherSCC, false);
    printCountedList("Loops with bounds incremented within own SCC:\n",
                     incrementedWithinOwnSCC, false);
    // The intersection of two collected lists, in the order of the first. Each test searches
    // nonConstantUpdateInSCC from the start, so the cost grows with the product of the two sizes.
    printCountedList(
        "Loops with bounds containing non-const update incremented within "
        "own SCC:\n",
        Filter(incrementedWithinOwnSCC,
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
    printCountedList(
        "Loops which bound depends on conditions (e.g. while(*p < 0):\n",
        EntryList(boundDependsOnConditions.begin(),
                  boundDependsOnConditions.end()),
        true);
    printCountedList("Loops which bound is the depth of a data structure:\n",
                     EntryList(boundIsDepthOfDataStructure.begin(),
                               boundIsDepthOfDataStructure.end()),
                     true);
    // The bounds containing a set, less those already listed as the depth of a data structure in
    // the block above, so that no entry is listed in both blocks.
    printCountedList(
        "Loops which bound contains an update of an recursive data "
        "structure:\n",
        Filter(boundContainsSet,
               [this](Entry E) {
                 return !boundIsDepthOfDataStructure.count(E);
               }),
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

  // 12. Failures, then the configuration the figures belong to.
  OS << Separator << "loops that we are not able to prove termination:\n";
  // The two lists are disjoint by the way collect fills them: the first holds entries without a
  // termination proof, the second entries that terminate but have no bound.
  printLines(notTerminated);
  OS << "Count: " << notTerminated.size() << "\n\n";
  OS << "loops that we are not able to compute a bound:\n";
  printLines(notBounded);
  OS << "Count: " << notBounded.size() << "\n";
  OS << Separator << "\n";
  // Printed last, so the settings stand next to the figures they produced.
  Config->print(OS);
}

void writeStatistics2(ResultList const &Results) {
  // Forwards to the overload below with standard output as the stream.
  writeStatistics2(Results, llvm::outs());
}

void writeStatistics2(ResultList const &Results, llvm::raw_ostream &OS) {
  // A new collector for each call starts with fresh totals, so reports do not influence each
  // other. The collecting step has to precede the report, which does no gathering of its own.
  CollectStatistics Collector(OS);
  Collector.collect(Results);
  Collector.report();
}

void writeStatisticsDiff(ResultList const &First, ResultList const &Second) {
  // Writes the comparison to standard output.
  writeStatisticsDiff(First, Second, llvm::outs());
}

void writeStatisticsDiff(ResultList const &First, ResultList const &Second,
                         llvm::raw_ostream &OS) {
  std::vector<std::string> OnlyFirst, OnlySecond, TimeOuts;
  // Records are paired by position, so both lists must come from the same input in the same order.
  // If one has 3 records and the other 2, the third is not compared.
  std::size_t Records = std::min(First.size(), Second.size());
  for (std::size_t I = 0; I < Records; ++I) {
    MirzelResult const *R = First[I];
    MirzelResult const *S = Second[I];
    // A gap in either list drops the pair but keeps the positions of the following ones aligned.
    if (!R || !S)
      continue;
    // A time-out on one side leaves nothing meaningful to compare, so the record is listed as a
    // whole and its entries are not examined. Records that agree on the flag continue below.
    if (R->timeout != S->timeout) {
      TimeOuts.push_back(recordLine(R));
      continue;
    }
    // Entries are paired by position too, up to the end of the shorter list.
    std::size_t Entries = std::min(R->loopList.size(), S->loopList.size());
    for (std::size_t J = 0; J < Entries; ++J) {
      MirzelResult::LoopResult const *A = R->loopList[J];
      MirzelResult::LoopResult const *B = S->loopList[J];
      // A pair is listed only if the outcomes differ; two proofs or two failures add nothing. Both
      // lists take their text from A, so loops are named as in the first configuration.
      if (A->terminates && !B->terminates)
        OnlyFirst.push_back(A->toString());
      else if (B->terminates && !A->terminates)
        OnlySecond.push_back(A->toString());
    }
  }

  // Output starts after all comparisons because each heading states the size of its list. The
  // three headings appear even when the list is empty.
  OS << "\n";
  OS << "The following loops can be proven to terminate with the first "
        "configuration but not with the second: "
     << OnlyFirst.size() << "\n";
  for (std::string const &Line : OnlyFirst)
    OS << Line << "\n";
  OS << "\n";
  OS << "The following loops were proven to terminate with the second "
        "configuration but not with the first: "
     << OnlySecond.size() << "\n";
  for (std::string const &Line : OnlySecond)
    OS << Line << "\n";
  OS << "\n";
  OS << "The following SCCs timed out with one configuration but not with "
        "the other: "
     << TimeOuts.size() << "\n";
  // The prefix marks these lines as whole records that timed out on one side, as opposed to the
  // single entries in the two lists above.
  for (std::string const &Line : TimeOuts)
    OS << "TO : " << Line << "\n";
}

} // namespace LLVMInterface
} // namespace mirzel
