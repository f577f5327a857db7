//===- CollectStatistics.h - Aggregator of the summary report ------------===//
//
// The summary report over one result list first collects counts and lists of
// records and loop entries in one pass, then prints blocks of totals,
// successes and failures. Lists keep the order in which entries were met, so
// the report is the same in every run.
//
//===----------------------------------------------------------------------===//

#ifndef MIRZEL_DRIVER_COLLECTSTATISTICS_H
#define MIRZEL_DRIVER_COLLECTSTATISTICS_H

#include "common/MirzelResult.h"

#include "llvm/ADT/SetVector.h"
#include "llvm/Support/FileSystem.h"
#include "llvm/Support/raw_ostream.h"

#include <map>
#include <set>
#include <string>
#include <system_error>
#include <vector>

namespace mirzel {

struct MirzelConfig;

namespace LLVMInterface {

/// Collects the figures of writeStatistics2 and prints them to one stream.
/// Built for one report and dropped with it.
class CollectStatistics {
public:
  using Entry = MirzelResult::LoopResult const *;
  using Record = MirzelResult const *;
  using EntryList = std::vector<Entry>;
  using RecordList = std::vector<Record>;

  explicit CollectStatistics(llvm::raw_ostream &OS) : OS(OS) {}

  /// The one pass over the records of a result list (null elements, left by
  /// a released list, are passed over).
  void collect(ResultList const &Results);
  /// Prints the report of what collect() gathered, reading the
  /// configuration in force; saves entry lists when it names a result file.
  void report();

  /// One block: the total, the successes, the failures and, when there is
  /// anything to rate, the success rate.
  void print(std::string Label, unsigned Total, unsigned Ok, unsigned Failed);
  /// The block above, and the rate of Ok against Ok2 when Ok2 is not 0.
  void print(std::string Label, unsigned Total, unsigned Ok, unsigned Failed,
             unsigned Ok2);

  /// Writes the toString2 line of each entry in [First, Last) to FileName,
  /// replacing its content. A file that cannot be written is reported on
  /// standard error; the report goes on.
  template <class Iterator>
  static void save(std::string FileName, Iterator First, Iterator Last) {
    std::error_code EC;
    llvm::raw_fd_ostream File(FileName, EC, llvm::sys::fs::OF_Text);
    if (EC) {
      warnNotWritten(FileName, EC);
      return;
    }
    for (; First != Last; ++First)
      File << (*First)->toString2() << "\n";
    File.close();
    if (File.has_error()) {
      warnNotWritten(FileName, File.error());
      File.clear_error();
    }
  }

private:
  static void warnNotWritten(std::string const &FileName, std::error_code EC);

  // The blocks of the report, in the order report() prints them.
  /// Entry lists of bound failures (when bounds are printed).
  void writeBoundFailureLists(MirzelConfig const *Config);
  /// The analyses that timed out, then the totals without them.
  void writeTimeOutsAndTotals();
  /// Termination of loop entries; saves two entry lists beside a named
  /// result file.
  void writeTermination(MirzelConfig const *Config);
  /// Bounds of loop entries, with the figures of the bound method in force.
  void writeLoopBounds(MirzelConfig const *Config);
  /// Bounds of whole analyses.
  void writeAnalysisBounds();
  /// Analyses and entries on which slicing or path merging was applied.
  void writeSlicingAndMerging();
  /// Functions that terminate and are bounded, by degree.
  void writeFunctions();
  /// The flags of the update-chain method, when it is in force.
  void writeUpdateChainFlags(MirzelConfig const *Config);
  /// Invariants computed, in total, at most and on average.
  void writeInvariants(MirzelConfig const *Config);
  /// Entry lists of the bound methods.
  void writeBoundMethodLists(MirzelConfig const *Config);
  /// Entries whose termination or bound was not proven.
  void writeFailures();

  /// Separator, heading, lines, separator.
  void entryBlock(char const *Heading, EntryList const &List);
  /// The block of print() over the bounded members of a list or set.
  void boundedBlock(char const *Label, EntryList const &List);
  void boundedSetBlock(char const *Label, llvm::SetVector<Entry> const &Set);
  /// The block of print() over the terminating members of a list.
  void recordBlock(char const *Label, RecordList const &List);
  void entryTerminatingBlock(char const *Label, EntryList const &List);
  /// Loop entries outside the analyses that timed out.
  unsigned analysed() const { return entries - timedOutEntries; }

  /// Per entry of a list: its toString line.
  void printLines(EntryList const &List);
  /// Heading, lines, "Count: ", then one or two blank lines.
  void printCountedList(char const *Heading, EntryList const &List, bool Twice);
  /// The entries of List that terminate (or are bounded).
  static unsigned countTerminating(EntryList const &List);
  static unsigned countBounded(EntryList const &List);

  llvm::raw_ostream &OS;

  unsigned entries = 0;
  unsigned timedOutEntries = 0;
  unsigned terminatingEntries = 0;
  unsigned boundedEntries = 0;
  unsigned records = 0;
  unsigned timedOutRecords = 0;
  unsigned terminatingRecords = 0;
  unsigned boundedRecords = 0;
  unsigned pathTotal = 0;
  unsigned transitionTotal = 0;
  unsigned stepCaseTotal = 0;
  unsigned invariantTotal = 0;
  unsigned invariantMaximum = 0;
  // A minimum is printed as 1 when no entry carries the figure.
  unsigned dataflowSCCVariablesMaximum = 0;
  unsigned dataflowSCCVariablesMinimum = 1;
  bool dataflowSCCVariablesSeen = false;
  unsigned dataflowSCCEdgesMaximum = 0;
  unsigned dataflowSCCEdgesMinimum = 1;
  bool dataflowSCCEdgesSeen = false;

  RecordList timedOutList;
  RecordList aggressiveSlicingRecords;
  RecordList pathMergingRecords;
  RecordList recursiveBoundComputationRecords;
  RecordList recursivelySubstitutedInitialValuesRecords;
  RecordList substitutedInitialValuesRecords;
  RecordList substitutedSymbolicVariablesRecords;
  RecordList cyclicBoundDependenciesRecords;
  RecordList boundDependsOnItselfRecords;

  EntryList notTerminated;
  EntryList notBounded;
  EntryList biggerComplexity;
  EntryList smallerComplexity;
  EntryList dataFlowToOuter;
  EntryList dependent2;
  EntryList boundNotDefinedAtHeader;
  EntryList influencedByOtherSCC;
  EntryList nonConstantUpdateInSCC;
  EntryList boundContainsArray;
  EntryList boundContainsSet;
  EntryList boundContainsRange;
  EntryList boundContainsShadowVariables;
  EntryList updateInStratifiableSCC;
  EntryList updateInNonStratifiableSCC;
  EntryList usedConditionsToEstimateUpdate;
  EntryList incrementedWithinOwnSCC;
  EntryList incrementedByOtherSCC;
  EntryList moreThan4ChainedBoundComputations;
  EntryList moreThan4InvariantComputations;
  EntryList aggressiveSlicingEntries;
  EntryList pathMergingEntries;

  // Sets in the order members were first met.
  llvm::SetVector<Entry> boundIsDepthOfDataStructure;
  llvm::SetVector<Entry> boundDependsOnConditions;
  llvm::SetVector<Record> dataFlowToOuterRecords;
  llvm::SetVector<Record> dependent2Records;

  /// Function key (file name directly followed by function name) to whether
  /// every analysis of the function terminated / was bounded.
  std::map<std::string, bool> functionTerminated;
  std::map<std::string, bool> functionBounded;
  /// Degree to the function keys that became bounded with it.
  std::map<int, std::set<std::string>> functionsByDegree;
};

} // namespace LLVMInterface
} // namespace mirzel

#endif // MIRZEL_DRIVER_COLLECTSTATISTICS_H
