//===- StatisticsRecordReport.cpp - Report over a statistics record -------===//
//
// The report over the run-wide statistics records: termination figures,
// then, when bounds are printed, the bound figures, each with its lists.
//
//===----------------------------------------------------------------------===//

#include "driver/StatisticsReports.h"

#include "common/MirzelConfig.h"
#include "driver/StatisticsText.h"

#include "llvm/Support/raw_ostream.h"

#include <cassert>
#include <set>
#include <string>
#include <vector>

namespace mirzel {

using namespace statistics;

namespace {

/// "<Label><Ok / Divisor>\n", left out when the divisor is not positive.
template <class T>
void writeRateLine(llvm::raw_ostream &OS, char const *Label, T Ok, T Divisor) {
  // Ok and Divisor both deduce T, so a caller must pass two values of the same type or the call
  // does not compile. The test runs before the label is written, so a group without any proven or
  // failed loop leaves no half-finished line behind.
  if (!(Divisor > 0))
    return;
  OS << Label;
  // Both counts become floats before the division; dividing them as integers would turn a ratio
  // such as 3 of 4 into 0 instead of 7.500000e-01.
  writeRate(OS, static_cast<float>(Ok) / static_cast<float>(Divisor));
  OS << "\n";
}

void writeList(llvm::raw_ostream &OS, char const *Heading,
               std::vector<std::string> const &Lines) {
  // The separator and heading are written even for an empty list, so a reader can tell "no such
  // loops" from a list that was not reported. The heading brings its own line break. Lines keep
  // the vector's order, duplicates included.
  OS << ListSeparator << Heading;
  for (std::string const &Line : Lines)
    OS << Line << "\n";
}

void writeList(llvm::raw_ostream &OS, char const *Heading,
               std::set<std::string> const &Lines) {
  // Copying into a vector selects the other overload, which does the writing. Lines from a set
  // come out sorted and without duplicates, unlike those of a vector.
  writeList(OS, Heading, std::vector<std::string>(Lines.begin(), Lines.end()));
}

/// The percentage of a success ratio, truncated toward zero.
int successPercentage(int Failed, int Of) {
  // An empty group counts as full success. The early return also keeps 0/0 from producing a NaN,
  // whose conversion to int would be undefined.
  if (Of == 0)
    return 100;
  // One failure of 3 gives (1 - 0.333...) * 100 = 66.67 and thus 66. The cast to double is what
  // keeps Failed / Of from being an integer division.
  return static_cast<int>((1.0 - static_cast<double>(Failed) / Of) * 100);
}

/// Loops, outcomes, paths and transitions.
void writeTerminationTotals(llvm::raw_ostream &OS, MirzelStat const &S) {
  OS << "\n";
  OS << "Loops Total: " << S.loopsTotal << "\n";
  OS << "Termination proven: " << S.terminationProven << "\n";
  OS << "Termination failed to be proven: " << S.terminationFailed << "\n";
  OS << "Timed Out: " << S.timedOut << "\n";
  OS << "Loops In Irreducible CFGs: " << S.loopsInIrreducibleCFGs << "\n";
  // The divisor holds proven and failed loops; timed-out loops and loops in irreducible CFGs are
  // printed above but do not lower the rate. With 6 proven, 2 failed and 2 timed out the rate is
  // 6/8, printed as 7.500000e-01.
  writeRateLine(OS, "Termination: Overall Success Rate (ok / (ok + failed)): ",
                S.terminationProven, S.terminationProven + S.terminationFailed);
  OS << "\n" << Dashes20;

  OS << "Total Number of Paths: " << S.totalNumberOfPaths << "\n";
  OS << "Total Number of Transitions: " << S.totalNumberOfTransitions << "\n";
  OS << "Number of Loop Constructs: " << S.loopConstructs << "\n";
  // The averages divide directly by the number of constructs, so both lines are left out when
  // there are none. They are streamed in the type of the division, not through writeRate.
  if (S.loopConstructs != 0) {
    OS << "Average Number of Paths: " << S.totalNumberOfPaths / S.loopConstructs
       << "\n";
    OS << "Average Number of Transitions: "
       << S.totalNumberOfTransitions / S.loopConstructs << "\n";
  }
  OS << Dashes20;
}

/// Termination by kind of loop: loop constructs in termination mode, else
/// inner loops, loops depending on them and non-trivial loops.
void writeTerminationByKind(llvm::raw_ostream &OS, MirzelStat const &S,
                            MirzelConfig const *Config) {
  // The two branches report different groupings and exclude each other. writeBoundsByKind chooses
  // by the same flag, so the termination and bound figures of one report describe the same groups.
  if (Config->terminationMode) {
    OS << "\n";
    OS << "Non Trivial Loop Constructs: " << S.nonTrivialLoopConstructs << "\n";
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
    // As in the overall rate, timed-out inner loops have their own line and stay out of the
    // divisor.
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
        OS,
        "Loops depending on inner Loops Success Rate (ok / (ok + failed)): ",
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
}

void writeTerminationLists(llvm::raw_ostream &OS, MirzelStat const &S) {
  // The sequence of headings is fixed and does not depend on the mode or on which lists have
  // content, which keeps two reports comparable line by line.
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
}

/// The success ratios of the bound computation.
void writeBoundSummary(llvm::raw_ostream &OS, MirzelStat const &S) {
  OS << "\n------------------- BEGIN BOUND STATS -------------------\n";
  OS << "\n\n------------------------ SUMMARY ------------------------\n\n";
  int Proven = S.terminationProven;
  // Failed gathers the four ways a loop can miss a bound. Adding boundFailed to the others assumes
  // that those loops are among the proven ones, as the subtraction from Proven below does too, so
  // no loop is counted twice.
  int Failed = S.terminationFailed + S.boundFailed + S.loopsInIrreducibleCFGs +
               S.timedOut;
  int Total = S.loopsTotal;
  // With 10 loops, 6 proven, 2 failed, 1 irreducible, 1 timed out and 1 bound failure, this line
  // reads "5 of 6 (83%)". Failed is then 2 + 1 + 1 + 1 = 5, so the next line reads "5 of 10
  // (50%)".
  OS << "\nSuccess ratio over preprocessed loops: " << Proven - S.boundFailed
     << " of " << Proven << " (" << successPercentage(S.boundFailed, Proven)
     << "%)\n";
  OS << "Success ratio over all loops: " << Total - Failed << " of " << Total
     << " (" << successPercentage(Failed, Total) << "%)\n";
  // This marker closes the summary alone; the caller writes the bound figures by kind and the
  // bound lists after it.
  OS << "\n------------------- END BOUND STATS -------------------\n\n";
}

/// Bounds by kind of loop, as the termination figures are.
void writeBoundsByKind(llvm::raw_ostream &OS, MirzelStat const &S,
                       MirzelConfig const *Config) {
  if (Config->terminationMode) {
    // The counts are unsigned here and int in the other branch. Each pair handed to writeRateLine
    // has to agree in type, so changing one of these declarations means checking its divisors as
    // well.
    unsigned ConstructsProven = S.nonTrivialConstructsTerminationProven;
    // Bounded constructs are not counted on their own but derived from the proven ones, so the
    // failed count must not exceed the proven count.
    unsigned ConstructsBounded =
        ConstructsProven - S.nonTrivialConstructsBoundFailed;
    OS << "\n";
    OS << "Non Trivial Loop Constructs: " << S.nonTrivialLoopConstructs << "\n";
    OS << "Termination proven: " << ConstructsProven << "\n";
    OS << "BOUNDED: " << ConstructsBounded << "\n";
    writeRateLine(OS,
                  "BOUND Success Rate 1 (bounded / ok ): ", ConstructsBounded,
                  ConstructsProven);
    // The first rate relates bounded constructs to proven ones, this one to proven plus not
    // proven. With 3 bounded, 4 proven and 2 not proven they are 3/4 and 3/6.
    writeRateLine(OS, "TOTAL BOUND Success Rate (bounded / (ok + failed)): ",
                  ConstructsBounded,
                  ConstructsProven +
                      S.nonTrivialConstructsTerminationNotProven);
  } else {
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
    // The divisor is the sum of proven and failed inner loops, not the innerLoops counter printed
    // above, so inner loops that timed out are not part of it.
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

    // Same derivation as for the two groups before: 5 proven loops with 2 bound failures give 3
    // bounded loops, which then serve as the numerator of both rates.
    int NonTrivialBounded =
        S.nonTrivialLoopsTerminationProven - S.nonTrivialLoopsBoundFailed;
    OS << "\n";
    OS << "Non Trivial Loops: " << S.nonTrivialLoops << "\n";
    OS << "Termination proven: " << S.nonTrivialLoopsTerminationProven << "\n";
    OS << "Bounded: " << NonTrivialBounded << "\n";
    writeRateLine(OS,
                  "BOUND Success Rate 1 (bounded / ok ): ", NonTrivialBounded,
                  S.nonTrivialLoopsTerminationProven);
    writeRateLine(OS, "TOTAL BOUND Success Rate (bounded / (ok + failed)): ",
                  NonTrivialBounded,
                  S.nonTrivialLoopsTerminationProven +
                      S.nonTrivialLoopsTerminationNotProven);
    OS << Dashes20;
  }
}

void writeBoundLists(llvm::raw_ostream &OS, MirzelStat const &S) {
  // These lists follow the same rule as the termination lists: an empty one still prints its
  // heading.
  writeList(OS, "loops which we were not able to bound:\n", S.notBoundedLoops);
  writeList(OS,
            "loop constructs with amortized complexity (constant "
            "increments):\n",
            S.amortizedComplexityLoops);
  writeList(OS, "loops depending on inner loops BOUNDED:\n",
            S.dependingLoopsBounded);
}

/// One record's report; S is a copy, so the stages' record stays untouched
/// whatever happens while printing.
void writeStatisticsRecord(llvm::raw_ostream &OS, MirzelStat const S) {
  // The configuration is fetched once and handed down, so the choice of groups is made from the
  // same object in the termination and the bound part.
  MirzelConfig const *Config = getMirzelConfig();
  writeTerminationTotals(OS, S);
  writeTerminationByKind(OS, S, Config);
  writeTerminationLists(OS, S);
  // Without bound printing the report ends after the termination lists; everything below concerns
  // bounds.
  if (!Config->printBound)
    return;
  writeBoundSummary(OS, S);
  writeBoundsByKind(OS, S, Config);
  writeBoundLists(OS, S);
}

} // namespace

void writeStatistics(llvm::ArrayRef<int> Configurations,
                     MirzelStat const *Stats) {
  // Reports go to standard output unless the caller supplies a stream.
  writeStatistics(Configurations, Stats, llvm::outs());
}

void writeStatistics(llvm::ArrayRef<int> Configurations,
                     MirzelStat const *Stats, llvm::raw_ostream &OS) {
  // Reports appear in the order of the given indices, and an index listed twice is reported twice.
  // Stats must point to an array that covers the indices accepted below.
  for (int Index : Configurations) {
    assert(Index >= 0 && Index < NumStatisticsRecords &&
           "configuration index without statistics record");
    // The assertion vanishes in builds with NDEBUG, so the range is tested again before Stats is
    // indexed. The loop test further down also passes over records with a single loop or none.
    if (Index < 0 || Index >= NumStatisticsRecords)
      continue;
    // The configuration in force decides, not the reported one.
    if (getMirzelConfig()->noStats || Stats[Index].loopsTotal <= 1)
      continue;
    writeStatisticsRecord(OS, Stats[Index]);
  }
}

} // namespace mirzel
