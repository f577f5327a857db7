//===- MirzelStat.h - Run-wide statistics records ------------------------===//
//
// Besides the result record of each analysis, the run keeps one statistics
// record per configuration record. Stages of every library add to the record
// of the configuration in force, so the record lives beside the
// configuration: the analysis libraries reach it without depending on the
// driver. The reports over it are in driver/StatisticsReports.h.
//
//===----------------------------------------------------------------------===//

#ifndef MIRZEL_COMMON_MIRZELSTAT_H
#define MIRZEL_COMMON_MIRZELSTAT_H

#include <array>
#include <set>
#include <string>
#include <vector>

namespace mirzel {

/// The statistics entry the per-function driver leaves for each analysis.
/// Only `command` is ever filled; the other members keep their initial
/// values and nothing reads them.
struct MirzelBoundStat {
  /// " -F <function> <file>".
  std::string command;
  std::array<bool, 5> flags{};
  std::array<int, 2> numbers{{-1, -1}};
  std::string note;
};

/// Run-wide counters and lists of one configuration. Many counters are
/// written by no stage of this system; the report prints them all the same.
/// Copying copies every member deeply.
struct MirzelStat {
  int terminationProven = 0;
  int terminationFailed = 0;
  int timedOut = 0;
  /// Analyses whose ranking function alone was printed (termination mode).
  int loopsTotal = 0;
  int loopsInIrreducibleCFGs = 0;
  int loopsDependingOnInnerLoops = 0;
  int nonTrivialLoops = 0;
  int dependingLoopsTerminationProven = 0;
  int dependingLoopsTerminationNotProven = 0;
  int dependingLoopsBoundFailed = 0;
  int innerLoops = 0;
  int innerLoopsTerminationProven = 0;
  int nonTrivialLoopsTerminationProven = 0;
  int nonTrivialLoopsBoundFailed = 0;
  int innerLoopsProofFailed = 0;
  int nonTrivialLoopsTerminationNotProven = 0;
  int innerLoopsTimedOut = 0;
  int innerLoopsBoundFailed = 0;
  int boundFailed = 0;
  /// One entry per analysis of the per-function driver.
  std::vector<MirzelBoundStat> boundStats;
  std::set<std::string> initialValueSubstitutionLoops;
  std::set<std::string> amortizedComplexityLoops;
  /// Analyses in which a loop got more than one identification substitution.
  std::set<std::string> multipleIdentificationAnalyses;
  std::vector<std::string> timedOutLoops;
  /// Analyses whose termination proof succeeded only after contextualisation.
  std::vector<std::string> contextualizedLoops;
  std::vector<std::string> terminationNotProvenLoops;
  std::vector<std::string> notBoundedLoops;
  std::vector<std::string> dependingLoopsOK;
  std::vector<std::string> dependingLoopsBounded;
  std::vector<std::string> dependingLoopsFailed;
  /// Analyses in which one local ranking function covers several loops.
  std::vector<std::string> amortizedRFLoops;
  std::vector<std::string> irreducibleLoops;
  unsigned loopConstructs = 0;
  unsigned totalNumberOfTransitions = 0;
  unsigned totalNumberOfPaths = 0;
  unsigned nonTrivialLoopConstructs = 0;
  unsigned nonTrivialConstructsTerminationProven = 0;
  unsigned nonTrivialConstructsTerminationNotProven = 0;
  unsigned nonTrivialConstructsBoundFailed = 0;
  /// Set by the termination proof when a second useful norm candidate was
  /// met, so that a non-greedy retry may succeed where the greedy choice
  /// failed; cleared per analysis by the result computation.
  bool nonGreedyRetry = false;
};

/// Number of statistics records; only the first NumConfigurations are used.
constexpr int NumStatisticsRecords = 4;

/// The statistics records, selected by configIndex like the configuration.
extern MirzelStat stat[NumStatisticsRecords];

/// The statistics record of the configuration in force (stat[configIndex]).
MirzelStat *getMirzelStat();

} // namespace mirzel

#endif // MIRZEL_COMMON_MIRZELSTAT_H
