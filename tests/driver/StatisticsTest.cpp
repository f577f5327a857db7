//===- StatisticsTest.cpp - Statistics records and their reports ---------===//

#include "driver/StatisticsReports.h"

#include "common/MirzelConfig.h"
#include "common/MirzelResult.h"
#include "common/MirzelStat.h"
#include "driver/CollectStatistics.h"

#include "llvm/Support/FileSystem.h"
#include "llvm/Support/MemoryBuffer.h"
#include "llvm/Support/Path.h"
#include "llvm/Support/raw_ostream.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace mirzel {
namespace {

using LoopResult = MirzelResult::LoopResult;
using LLVMInterface::CollectStatistics;

// The separators differ in length and in the blanks and newlines around the dashes, and the
// reports are compared character by character, so one cannot stand in for another. This one brings
// its own leading newline.
char const *const ListSep = "\n--------------------------------------\n";
char const *const Sep = "----------------------------------\n";
char const *const Dashes54 =
    "------------------------------------------------------\n";
char const *const Spaced = "\n ----------------------------------- \n";

/// Every test works on the first configuration and statistics record and
/// puts both back, so tests do not leak settings into each other.
class StatisticsTest : public ::testing::Test {
protected:
  // The saves must come before the reset, or TearDown would put back the defaults instead of the
  // earlier state. Setting the index to 0 makes the accessors return the records changed here.
  // Only record 0 is saved, and stat[0] keeps its content while config[0] starts from the
  // defaults.
  void SetUp() override {
    SavedIndex = configIndex;
    configIndex = 0;
    SavedConfig = config[0];
    SavedStat = stat[0];
    config[0] = MirzelConfig();
  }
  // A derived fixture that overrides this has to call it, as PopulatedResults does after freeing
  // its own objects.
  void TearDown() override {
    config[0] = SavedConfig;
    stat[0] = SavedStat;
    configIndex = SavedIndex;
  }

  // Takes the text from the configuration's own print, so the expected end of a report follows the
  // settings of the running test and needs no literal copy of every field.
  static std::string configText() {
    std::string Text;
    llvm::raw_string_ostream OS(Text);
    getMirzelConfig()->print(OS);
    return OS.str();
  }

  int SavedIndex = 0;
  MirzelConfig SavedConfig;
  MirzelStat SavedStat;
};

//===----------------------------------------------------------------------===//
// Statistics records
//===----------------------------------------------------------------------===//

TEST_F(StatisticsTest, RecordFollowsConfigurationIndexAndCopiesDeeply) {
  // Addresses are compared, not contents: the accessor must follow configIndex at each call and
  // must not keep a record from an earlier one.
  EXPECT_EQ(&stat[0], getMirzelStat());
  configIndex = 1;
  EXPECT_EQ(&stat[1], getMirzelStat());
  configIndex = 0;

  MirzelStat Fresh;
  EXPECT_EQ(0, Fresh.loopsTotal);
  EXPECT_FALSE(Fresh.nonGreedyRetry);
  MirzelBoundStat Entry;
  // The extra parentheses around the type keep its comma from splitting the macro's arguments.
  // Both numbers start at -1, not 0.
  EXPECT_EQ((std::array<int, 2>{{-1, -1}}), Entry.numbers);
  EXPECT_EQ((std::array<bool, 5>{}), Entry.flags);

  Fresh.contextualizedLoops.push_back("a.bc -F f");
  Fresh.amortizedComplexityLoops.insert("x");
  Entry.command = " -F f a.bc";
  Fresh.boundStats.push_back(Entry);
  // The copy is taken before Fresh changes again. A copy that shared its lists would then show two
  // contextualized loops and an empty command. The fixture relies on this too, since it saves
  // stat[0] by plain assignment.
  MirzelStat Copy = Fresh;
  Fresh.contextualizedLoops.push_back("a.bc -F g");
  Fresh.boundStats[0].command.clear();
  ASSERT_EQ(1u, Copy.contextualizedLoops.size());
  EXPECT_EQ(" -F f a.bc", Copy.boundStats[0].command);
  EXPECT_EQ(1u, Copy.amortizedComplexityLoops.count("x"));
}

//===----------------------------------------------------------------------===//
// writeStatistics
//===----------------------------------------------------------------------===//

std::string runWriteStatistics(std::vector<int> const &Indexes,
                               MirzelStat const *Stats) {
  // Stats is the whole array of records and Indexes selects from it, so the array must reach up to
  // the largest index. The result is taken through OS.str() because the stream may still hold
  // buffered output that Text lacks.
  std::string Text;
  llvm::raw_string_ostream OS(Text);
  writeStatistics(Indexes, Stats, OS);
  return OS.str();
}

/// The lists that close every termination report, with the lines of the
/// contextualised and of the irreducible loops; the others stay empty.
std::string terminationLists(std::string const &Contextualized,
                             std::string const &Irreducible) {
  // Each heading is printed even when its list is empty, and the order is fixed. An entry takes
  // one line with its own newline, so the arguments must end in a newline unless they are empty.
  return std::string(ListSep) + "contextualization applied successfully:\n" +
         Contextualized + ListSep + "loops that timed out:\n" + ListSep +
         "loops for which we could not prove termination:\n" + ListSep +
         "loop constructs with amortized rf (same local rf on different "
         "transitions of different loops):\n" +
         ListSep + "loops depending on inner loops OK:\n" + ListSep +
         "loops depending on inner loops FAILED:\n" + ListSep +
         "Irreducible Loop Constructs:\n" + Irreducible;
}

TEST_F(StatisticsTest, WriteStatisticsGates) {
  // A report needs at least two loops: totals of 0, 1 and -3 print nothing and 2 prints. With
  // noStats set, even 5 loops stay silent.
  struct Case {
    int LoopsTotal;
    bool NoStats;
    bool Printed;
  } const Cases[] = {
      {0, false, false},  {1, false, false}, {2, false, true},
      {-3, false, false}, {5, true, false},
  };
  for (Case const &C : Cases) {
    SCOPED_TRACE(testing::Message() << C.LoopsTotal << " " << C.NoStats);
    // Fresh records for each case, so that no count carries over from the case before.
    MirzelStat Stats[NumStatisticsRecords];
    Stats[1].loopsTotal = C.LoopsTotal;
    // The configuration in force (record 0) decides about noStats, even
    // for the report of record 1.
    config[0].noStats = C.NoStats;
    // Record 1 would allow the report. If its setting were consulted instead of record 0's, the
    // case with 5 loops would print and fail.
    config[1].noStats = false;
    std::string Text = runWriteStatistics({1}, Stats);
    EXPECT_EQ(C.Printed, !Text.empty());
    if (C.Printed) {
      // Position 0 is required, not just presence: the report has to open with this line.
      EXPECT_EQ(0u, Text.find("\nLoops Total: 2\n"));
    }
  }
}

TEST_F(StatisticsTest, WriteStatisticsTerminationReport) {
  MirzelStat Stats[NumStatisticsRecords];
  MirzelStat &S = Stats[2];
  // The rates follow from these figures: 3 / (3 + 1) gives 0.75 for all loops and 1 / (1 + 1)
  // gives 0.5 for the inner ones. The averages are whole-number divisions by the 3 loop
  // constructs, so 10 paths give 3 and 7 transitions give 2.
  S.loopsTotal = 4;
  S.terminationProven = 3;
  S.terminationFailed = 1;
  S.totalNumberOfPaths = 10;
  S.totalNumberOfTransitions = 7;
  S.loopConstructs = 3;
  S.innerLoops = 2;
  S.innerLoopsTerminationProven = 1;
  S.innerLoopsProofFailed = 1;
  S.contextualizedLoops = {"a.bc -F f", "a.bc -F g"};
  S.irreducibleLoops = {"b.bc -F h"};
  // Must not appear in the expected text: the list of loops without a bound belongs to the bound
  // report, and printBound is not set in this test.
  S.notBoundedLoops = {"only with bounds"};

  // Sections whose counts are all zero keep their count lines but lose the rate line, as the loops
  // depending on inner loops and the non-trivial loops show.
  std::string Expected =
      std::string("\n") + "Loops Total: 4\n" + "Termination proven: 3\n" +
      "Termination failed to be proven: 1\n" + "Timed Out: 0\n" +
      "Loops In Irreducible CFGs: 0\n" +
      "Termination: Overall Success Rate (ok / (ok + failed)): "
      "7.500000e-01\n" +
      "\n" + "--------------------\n" + "Total Number of Paths: 10\n" +
      "Total Number of Transitions: 7\n" + "Number of Loop Constructs: 3\n" +
      "Average Number of Paths: 3\n" + "Average Number of Transitions: 2\n" +
      "--------------------\n" + "\n" + "Inner Loops: 2\n" +
      "Inner Loops Termination proven: 1\n" + "Inner Loops Proof failed: 1\n" +
      "Inner Loops Timed Out: 0\n" +
      "Inner Loops Success Rate (ok / (ok + failed)): 5.000000e-01\n" +
      "--------------------\n" + "\n" + "Loops depending on inner Loops: 0\n" +
      "Loops depending on inner Loops Termination proven: 0\n" +
      "Termination not proven: 0\n" + "--------------------\n" + "\n" +
      "Non Trivial Loops: 0\n" + "Termination proven: 0\n" +
      "Termination not proven: 0\n" + "--------------------\n" +
      terminationLists("a.bc -F f\na.bc -F g\n", "b.bc -F h\n");
  EXPECT_EQ(Expected, runWriteStatistics({2}, Stats));
  // Each listed index gets its own report, in list order.
  EXPECT_EQ(Expected + Expected, runWriteStatistics({2, 0, 2}, Stats));
}

TEST_F(StatisticsTest, WriteStatisticsBoundReportInTerminationMode) {
  config[0].printBound = true;
  // In this mode a single block on non-trivial loop constructs takes the place of the separate
  // blocks on inner, dependent and non-trivial loops.
  config[0].terminationMode = true;
  MirzelStat Stats[NumStatisticsRecords];
  MirzelStat &S = Stats[0];
  // Of 3 proven loops 1 has no bound, which leaves 2 of 3, or 66 percent. Over all loops, 6 less 1
  // bound failure and 1 time-out leaves 4 of 6. For the constructs, 4 proven less 1 bound failure
  // gives 3 bounded: 3 / 4 is 0.75, and 3 / (4 + 1) is 0.6. The number of loop constructs stays 0,
  // so the lines with averages are left out.
  S.loopsTotal = 6;
  S.terminationProven = 3;
  S.boundFailed = 1;
  S.timedOut = 1;
  S.nonTrivialLoopConstructs = 5;
  S.nonTrivialConstructsTerminationProven = 4;
  S.nonTrivialConstructsTerminationNotProven = 1;
  S.nonTrivialConstructsBoundFailed = 1;
  // Given out of order on purpose: the container is sorted, so the report lists a before b.
  S.amortizedComplexityLoops = {"b", "a"};

  std::string Expected =
      std::string("\n") + "Loops Total: 6\n" + "Termination proven: 3\n" +
      "Termination failed to be proven: 0\n" + "Timed Out: 1\n" +
      "Loops In Irreducible CFGs: 0\n" +
      "Termination: Overall Success Rate (ok / (ok + failed)): "
      "1.000000e+00\n" +
      "\n" + "--------------------\n" + "Total Number of Paths: 0\n" +
      "Total Number of Transitions: 0\n" + "Number of Loop Constructs: 0\n" +
      "--------------------\n" + "\n" + "Non Trivial Loop Constructs: 5\n" +
      "Termination proven: 4\n" + "Termination not proven: 1\n" +
      "Success Rate (ok / (ok + failed)): 8.000000e-01\n" +
      terminationLists("", "") +
      "\n------------------- BEGIN BOUND STATS -------------------\n" +
      "\n\n------------------------ SUMMARY ------------------------\n\n" +
      "\nSuccess ratio over preprocessed loops: 2 of 3 (66%)\n" +
      "Success ratio over all loops: 4 of 6 (66%)\n" +
      "\n------------------- END BOUND STATS -------------------\n\n" + "\n" +
      "Non Trivial Loop Constructs: 5\n" + "Termination proven: 4\n" +
      "BOUNDED: 3\n" + "BOUND Success Rate 1 (bounded / ok ): 7.500000e-01\n" +
      "TOTAL BOUND Success Rate (bounded / (ok + failed)): 6.000000e-01\n" +
      ListSep + "loops which we were not able to bound:\n" + ListSep +
      "loop constructs with amortized complexity (constant increments):\n" +
      "a\n" + "b\n" + ListSep + "loops depending on inner loops BOUNDED:\n";
  EXPECT_EQ(Expected, runWriteStatistics({0}, Stats));
}

TEST_F(StatisticsTest, WriteStatisticsBoundLines) {
  config[0].printBound = true;
  // Each case gives five counts, then the pieces the report must contain and the pieces it must
  // not. Only these are checked, so the rest of the report may change without touching the table.
  // In the second case 3 proven less 1 bound failure gives 2 of 3, printed as 66 percent, and the
  // same figures for inner loops give the rate 6.666667e-01.
  struct Case {
    int Proven, Failed, BoundFailed, InnerProven, InnerBoundFailed;
    std::vector<char const *> Present;
    std::vector<char const *> Absent;
  } const Cases[] = {
      // Nothing proven: 0 of 0 at 100 percent, and no rates.
      {0,
       0,
       0,
       0,
       0,
       {"\nSuccess ratio over preprocessed loops: 0 of 0 (100%)\n",
        "Success ratio over all loops: 2 of 2 (100%)\n",
        "\nInner Loops: 0\nInner Loops Termination proven: 0\n"
        "Inner Loops Bounded: 0\n--------------------\n"},
       {"Overall Success Rate", "BOUND Success Rate 1"}},
      // Percentages are truncated, not rounded.
      {3,
       0,
       1,
       3,
       1,
       {"\nSuccess ratio over preprocessed loops: 2 of 3 (66%)\n",
        "Success ratio over all loops: 1 of 2 (50%)\n",
        "Inner Loops Bounded: 2\n"
        "Inner Loops BOUND Success Rate 1 (termination proven - bound failed "
        "/ termination proven): 6.666667e-01\n"
        "Inner Loops TOTAL Success Rate (termination proven - bound failed / "
        "#innerloops): 6.666667e-01\n"},
       {}},
      // Rates are single-precision quotients: 6/11 reads 5.454546e-01
      // where double precision gives 5.454545e-01.
      {6,
       5,
       0,
       0,
       0,
       {"Termination: Overall Success Rate (ok / (ok + failed)): "
        "5.454546e-01\n"},
       {}},
  };
  for (Case const &C : Cases) {
    SCOPED_TRACE(testing::Message() << C.Proven << "/" << C.BoundFailed);
    MirzelStat Stats[NumStatisticsRecords];
    // Two loops are the smallest total for which a report is printed at all. The proven and failed
    // counts are set independently of it, so they need not add up to 2.
    Stats[0].loopsTotal = 2;
    Stats[0].terminationProven = C.Proven;
    Stats[0].terminationFailed = C.Failed;
    Stats[0].boundFailed = C.BoundFailed;
    Stats[0].innerLoopsTerminationProven = C.InnerProven;
    Stats[0].innerLoopsBoundFailed = C.InnerBoundFailed;
    std::string Text = runWriteStatistics({0}, Stats);
    for (char const *Line : C.Present)
      EXPECT_NE(std::string::npos, Text.find(Line)) << Line << "\n" << Text;
    for (char const *Line : C.Absent)
      EXPECT_EQ(std::string::npos, Text.find(Line)) << Line;
  }
}

//===----------------------------------------------------------------------===//
// CollectStatistics blocks and files
//===----------------------------------------------------------------------===//

TEST_F(StatisticsTest, BlockFormat) {
  // Rate is ok / (ok + failed) and is dropped when that sum is 0; 0 of 3 still prints, as
  // 0.000000e+00. Rate2 is ok / ok2 and is dropped when ok2 is 0. The two are decided separately:
  // the last case has no Rate but prints Rate2 as 0 / 2.
  struct Case {
    unsigned Total, Ok, Failed;
    int Ok2; // -1: the four-argument form
    char const *Expected;
  } const Cases[] = {
      {4, 3, 1, -1,
       "X Total: 4\n OK: 3\n FAILED: 1\n"
       "Rate: 7.500000e-01 (ok / (ok + failed))\n"},
      {0, 0, 0, -1, "X Total: 0\n OK: 0\n FAILED: 0\n"},
      {11, 6, 5, -1,
       "X Total: 11\n OK: 6\n FAILED: 5\n"
       "Rate: 5.454546e-01 (ok / (ok + failed))\n"},
      {3, 0, 3, -1,
       "X Total: 3\n OK: 0\n FAILED: 3\n"
       "Rate: 0.000000e+00 (ok / (ok + failed))\n"},
      {4, 1, 3, 0,
       "X Total: 4\n OK: 1\n FAILED: 3\n"
       "Rate: 2.500000e-01 (ok / (ok + failed))\n"},
      {4, 1, 3, 4,
       "X Total: 4\n OK: 1\n FAILED: 3\n"
       "Rate: 2.500000e-01 (ok / (ok + failed))\n"
       "Rate2: 2.500000e-01 (ok / (ok2))\n"},
      {0, 0, 0, 2,
       "X Total: 0\n OK: 0\n FAILED: 0\nRate2: 0.000000e+00 (ok / (ok2))\n"},
  };
  for (Case const &C : Cases) {
    std::string Text;
    llvm::raw_string_ostream OS(Text);
    CollectStatistics Collector(OS);
    // A negative Ok2 only selects the overload and is never passed on. An Ok2 of 0 does go to the
    // five-argument form, which must then print the same text as the shorter one.
    if (C.Ok2 < 0)
      Collector.print("X", C.Total, C.Ok, C.Failed);
    else
      Collector.print("X", C.Total, C.Ok, C.Failed, C.Ok2);
    EXPECT_EQ(C.Expected, OS.str());
  }
}

/// A scratch directory, removed with its files.
class TempDir {
public:
  // Uses EXPECT because the fatal ASSERT macros return from the function and cannot be used in a
  // constructor. A true error code means failure, hence the check for false.
  TempDir() {
    EXPECT_FALSE(
        llvm::sys::fs::createUniqueDirectory("mirzel-statistics", Path));
  }
  // Runs on every way out of a test, also when an ASSERT returns early, and removes the directory
  // with whatever was written into it.
  ~TempDir() { llvm::sys::fs::remove_directories(Path); }
  // Appends to a copy, since path::append changes its argument and Path must keep naming the
  // directory. Nothing is created, so a name below a directory that does not exist serves to
  // provoke write errors.
  std::string file(llvm::StringRef Name) const {
    llvm::SmallString<128> P(Path);
    llvm::sys::path::append(P, Name);
    return std::string(P.str());
  }

private:
  llvm::SmallString<128> Path;
};

// The marker keeps a file that was never written apart from one that was written empty, which the
// checks for emptied files depend on.
std::string readFile(std::string const &Path) {
  auto Buffer = llvm::MemoryBuffer::getFile(Path);
  if (!Buffer)
    return "<missing>";
  return (*Buffer)->getBuffer().str();
}

// Returns void because ASSERT_FALSE needs that. The stream is flushed and closed when it goes out
// of scope, so the text is in the file by the time the caller goes on.
void writeFile(std::string const &Path, llvm::StringRef Text) {
  std::error_code EC;
  llvm::raw_fd_ostream OS(Path, EC);
  ASSERT_FALSE(EC);
  OS << Text;
}

TEST_F(StatisticsTest, SaveOverwritesFile) {
  TempDir Dir;
  MirzelResult R("in.bc", "main");
  // Left uninitialised because only the addresses are used, to identify the two entries; the
  // values are never read.
  int Root, Inner;
  R.setTopLevelLoop(&Root, 2);
  LoopResult *L = R.addSubLoop(R.topLevelLoop, &Inner, 12, 15);
  L->terminates = true;
  std::vector<LoopResult const *> List = {R.topLevelLoop, L};

  std::string File = Dir.file("list");
  writeFile(File, "old content that must go\n");
  CollectStatistics::save(File, List.begin(), List.end());
  // A line holds the terminates and bounded flags, header line, back-jump line, function and file.
  // The root's back jump was never set and reads 0. The lines follow the order of the range, and
  // the old content is gone.
  EXPECT_EQ("N N 2 0 main in.bc\nY N 12 15 main in.bc\n", readFile(File));

  // An empty range empties the file.
  CollectStatistics::save(File, List.end(), List.end());
  EXPECT_EQ("", readFile(File));

  // Capturing has to start before the call that warns. The directory "missing" does not exist, so
  // save cannot open the file; it has to report that and return normally.
  testing::internal::CaptureStderr();
  CollectStatistics::save(Dir.file("missing/list"), List.begin(), List.end());
  std::string Errors = testing::internal::GetCapturedStderr();
  EXPECT_NE(std::string::npos,
            Errors.find("warning: cannot write statistics file '" +
                        Dir.file("missing/list") + "'"))
      << Errors;
}

//===----------------------------------------------------------------------===//
// writeStatistics2
//===----------------------------------------------------------------------===//

std::string runWriteStatistics2(ResultList const &Results) {
  // Takes no configuration argument: the report reads the settings in force, so a test must change
  // config[0] before calling this.
  std::string Text;
  llvm::raw_string_ostream OS(Text);
  LLVMInterface::writeStatistics2(Results, OS);
  return OS.str();
}

// The shape of a block with nothing to count. Both divisors are 0, so neither Rate nor Rate2
// follows.
std::string zeroBlock(std::string const &Label) {
  return Label + " Total: 0\n OK: 0\n FAILED: 0\n";
}

TEST_F(StatisticsTest, EmptyResultListFullReport) {
  // These two settings together give the long form of the report, with the bound lists, the bound
  // blocks and the SCCS section. The test pins the complete text, including its blank lines, for a
  // list without results.
  config[0].printBound = true;
  config[0].enableBackwardSubstitution = true;

  std::string Expected;
  for (char const *Heading :
       {"inner loops we were not able to bound:\n",
        "dependent loops we were not able to bound:\n",
        "loops with more than 1 path we were not able to bound:\n",
        "loops we which have a complexity bigger than the nesting depth:\n",
        "loops which have a complexity smaller than the nesting depth:\n",
        "loops which have a bound that is not defined at the function "
        "header:\n"})
    Expected += std::string(Sep) + Heading + Sep + "\n";
  // Kept apart from the headings above because this list does not depend on printBound; without
  // bounds it is the first thing in the report.
  Expected += std::string(Sep) + "loops that timed out:\n" + Sep + "\n";
  // The three totals are printed without their averages, because no analysis was completed that
  // they could be divided by.
  Expected += "MSCCs Timed Out: 0\n"
              "Loops Timed Out: 0\n"
              "Total Number of Paths (without Time Outs): 0\n"
              "Total Number of Transitions (without Time Outs): 0\n"
              "Total Number of Step Cases (without Time Outs): 0\n"
              "\n\n";
  Expected += std::string(Dashes54) + "Termination Statistics:\n" + Dashes54 +
              "LOOPS:\n\n" + zeroBlock("Loops Analyzed") + "\n" +
              zeroBlock("Loops Depending on Inner Loops 2") + "\n" +
              zeroBlock("Inner Loops with Dataflow to outer Loop") + "\n" +
              "\n\n\n";
  // With no loop to look at, the data-flow figures keep their starting values, so the maximum
  // reads 0 and the minimum 1. Entries with a figure replace them, as the populated report shows.
  Expected +=
      std::string("\n") + Dashes54 + "Bound Statistics:\n" + Dashes54 + "\n" +
      "LOOPS:\n\n" + zeroBlock("Loops Analyzed") + "\n" +
      zeroBlock("Loops Depending on Inner Loops 2") + "\n" +
      zeroBlock("Inner Loops with Dataflow to outer Loop") + "\n" + "\n\n" +
      "---------\n\n" +
      zeroBlock("Loops which bound contains an update that is part of a "
                "stratifiable Dataflow-SCC") +
      "\n" +
      zeroBlock("Loops which bound contains an update that is part of a "
                "not-stratifiable Dataflow-SCC") +
      "\n" + "Maximum number of variables involved in a Dataflow-SCC: 0\n" +
      "Minimum number of variables involved in a Dataflow-SCC: 1\n" + "\n" +
      "Maximum number of dataflow edges contained in one Dataflow-SCC: 0\n" +
      "Minimum number of dataflow edges contained in one Dataflow-SCC: 1\n" +
      "\n" + zeroBlock("Loops which bound is the depth of a data structure") +
      "\n\n" +
      zeroBlock("Loops which bound depends on conditions (e.g. while(*p < 0)") +
      "\n" + "Number of loops with a bound containing Array: 0\n" +
      "Number of loops with a bound containing Set: 0\n" +
      "Number of loops with a bound containing Range: 0\n" +
      "Number of loops with a bound containing shadow variables: 0\n" + "\n" +
      "Number of loops with a bound used conditions to estimate an update: "
      "0\n" +
      "\n" + "---------\n" + zeroBlock("Loops influenced by other SCC") + "\n" +
      zeroBlock("Loops with a non-constant update within its SCC") + "\n" +
      zeroBlock("Bound Backward Substitutions");
  Expected += std::string("\n\nSCCS:\n\n") + zeroBlock("SCCs Analyzed") + "\n" +
              zeroBlock("SCCs with Dependent Loops 2") + "\n" +
              zeroBlock("SCCs with Loops with inner Loops that have data flow "
                        "to outer loop");
  Expected += std::string(Spaced) +
              zeroBlock("Aggressive Slicing Applied on SCCs") + Spaced +
              zeroBlock("Aggressive Slicing Applied on Loops") + Spaced +
              zeroBlock("Path Merging Applied on SCCs") + Spaced + Spaced +
              zeroBlock("Path Merging Applied on Loops") + Spaced + Spaced;
  // The function section counts functions, not analyses, and sorts the bounded ones by degree from
  // constant to more than cubic.
  Expected += std::string("Function Statistics:\n") + Dashes54 +
              "Number of Functions: 0\n"
              "Number of Functions Terminated: 0\n"
              "Number of Functions Bounded: 0\n"
              "Number of Functions Bounded Constant: 0\n"
              "Number of Functions Bounded Linear: 0\n"
              "Number of Functions Bounded Quadratic: 0\n"
              "Number of Functions Bounded Cubic: 0\n"
              "Number of Functions Bounded More Than Cubic: 0\n" +
              Dashes54;
  // The average is a floating-point 0 / 0, which prints as nan. Unlike the rates in the blocks,
  // this line is printed even when nothing was analysed.
  Expected += "\n\n"
              "Number of Invariants (upper/lower bounds) computed: 0\n"
              "Maximal number of invariants computed per function 0\n"
              "Average number of invariants computed per loop: nan\n";
  Expected += "\n";
  // The lists in the order of the report. Twice marks those followed by a second blank line, and
  // the entry with a null heading stands for the dashed line in the middle.
  struct {
    char const *Heading;
    bool Twice;
  } const Lists[] = {
      {"Loops influenced by other SCC:\n", false},
      {"Loops with a non-constant update within its SCC:\n", false},
      {"Loops with bounds incremented by other SCC:\n", false},
      {"Loops with bounds incremented within own SCC:\n", false},
      {"Loops with bounds containing non-const update incremented within own "
       "SCC:\n",
       false},
      {"Loops with bounds needing more than 4 recursively chained bound "
       "(variable and loop) computations: \n",
       false},
      {"Loops with bounds needing more than 4 invariant computations "
       "(upper/lower variable bounds): \n",
       true},
      {"Loops which bound depends on conditions (e.g. while(*p < 0):\n", true},
      {"Loops which bound is the depth of a data structure:\n", true},
      {"Loops which bound contains an update of an recursive data "
       "structure:\n",
       true},
      {"Loops which bound contains Array:\n", false},
      {nullptr, false},
      {"Loops which bound contains an update that is part of a stratifiable "
       "Dataflow-SCC:\n",
       true},
      {"Loops which bound contains an update that is part of a "
       "not-stratifiable Dataflow-SCC:\n",
       true},
      {"Loops with a bound used conditions to estimate an update:\n", false},
  };
  for (auto const &L : Lists) {
    // Has to come before the heading is used, because a std::string must not be built from a null
    // pointer.
    if (!L.Heading) {
      Expected += "--------\n\n";
      continue;
    }
    Expected += std::string(L.Heading) + "Count: 0\n\n" + (L.Twice ? "\n" : "");
  }
  // These two lists share one pair of separators, and the second count is followed directly by the
  // closing dashes, without a blank line.
  Expected += std::string(Sep) +
              "loops that we are not able to prove termination:\n"
              "Count: 0\n\n"
              "loops that we are not able to compute a bound:\n"
              "Count: 0\n" +
              Sep + "\n";
  // The report ends with the settings it was made under, taken from the same configuration.
  Expected += configText();

  EXPECT_EQ(Expected, runWriteStatistics2({}));
}

TEST_F(StatisticsTest, EmptyResultListWithoutBoundsOrNewMethods) {
  // printBound clear: neither the bound lists, nor the bound blocks, nor
  // SCCS; useOldBoundMethod set: no data-flow lists, but the update-chain
  // flags.
  config[0].useOldBoundMethod = true;
  // enableBackwardSubstitution is not touched here, so the report runs with its default value.
  std::string Text = runWriteStatistics2({});
  EXPECT_EQ(
      0u, Text.find(std::string(Sep) + "loops that timed out:\n" + Sep + "\n"));
  // The averages are missing because no analysis was completed, not because of the two settings;
  // the other pieces depend on the settings.
  for (char const *Absent :
       {"Bound Statistics", "SCCS:", "inner loops we were not able",
        "Average Number of Paths", "Loops with bounds incremented by other"})
    EXPECT_EQ(std::string::npos, Text.find(Absent)) << Absent;
  EXPECT_NE(std::string::npos,
            Text.find("Number of SCCs with cyclic Bound Dependencies: 0\n\n"
                      "Number of SCCs with loops whose bound depends on "
                      "itself: 0\n\n\n"
                      "Number of Invariants"));
  // The wording says per SCC here, where the full report above says per function.
  EXPECT_NE(std::string::npos,
            Text.find("Maximal number of invariants computed per SCC 0\n"));
  EXPECT_NE(std::string::npos,
            Text.find("\nLoops influenced by other SCC:\nCount: 0\n\n"
                      "Loops with a non-constant update within its SCC:\n"
                      "Count: 0\n\n" +
                      std::string(Sep) + "loops that we are not able"));
}

/// Keys stand for control locations; only their addresses matter.
int KeyA, KeyL1, KeyL2, KeyL3, KeyB, KeyB1, KeyC;

/// Four analyses:
///   A  a.bc f: root 1 { L1 3/8 { L2 4/6 }, L3 10/12 }, terminates, bounded
///      with degree 2, aggressively sliced;
///   B  a.bc g: timed out, root 30 { loop 31/33 };
///   C  a.bc f: a second analysis of f (root 20/22) that failed;
///   D  b.bc h: a function without loops (no entries), bounded, degree 0.
class PopulatedResults : public StatisticsTest {
protected:
  // The base goes first, so the settings are already reset when a test changes them. The results
  // are built with new and handed to Results, which TearDown empties. The field values are chosen
  // so that each figure in the reports can be traced to particular entries.
  void SetUp() override {
    StatisticsTest::SetUp();
    auto *A = new MirzelResult("a.bc", "f");
    A->setTopLevelLoop(&KeyA, 1);
    L1 = A->addSubLoop(A->topLevelLoop, &KeyL1, 3, 8);
    L2 = A->addSubLoop(L1, &KeyL2, 4, 6);
    L3 = A->addSubLoop(A->topLevelLoop, &KeyL3, 10, 12);
    // These flags belong to the analysis as a whole and are separate from those of its entries.
    // The root gets its own flag below, and L3 gets none, which makes it the one loop of A that
    // fails.
    A->terminates = A->bounded = true;
    A->degree = 2;
    A->numberOfPaths = 5;
    A->numberOfTransitions = 4;
    A->nrOfInvariants = 3;
    A->aggressiveSlicingApplied = true;
    A->topLevelLoop->terminates = true;
    // L1 needs values of L2: both the dependent-2 and the data-flow lists.
    L1->terminates = true;
    // L1 terminates but has no bound. Its 2 paths put it on the list of unbounded loops with more
    // than 1 path. The step cases of L1, L2 and L3 add up to 2 + 1 + 1 = 4.
    L1->numberOfPaths = 2;
    L1->numberOfStepCases = 2;
    L1->dependsOn.insert(L2);
    L1->dataFlowFrom.insert(L2);
    L2->terminates = L2->bounded = true;
    // L2 lies inside L1, so a degree of 1 is less than its nesting depth and puts it on the list
    // of loops with a smaller complexity.
    L2->degree = 1;
    L2->numberOfStepCases = 1;
    // L2 has 1 variable and L3 has 5, hence minimum 1 and maximum 5. Only L2 has edges set, and
    // the unset figures of the others do not count as a minimum, so both edge figures read 3.
    L2->dataflowSCCVariables = 1;
    L2->dataflowSCCEdges = 3;
    L2->boundContainsSet = true;
    L3->numberOfStepCases = 1;
    L3->dataflowSCCVariables = 5;
    // Five is the first value that the lists for more than 4 computations include.
    L3->invariantComputations = 5;
    L3->chainedBoundComputations = 5;
    L3->boundIsDepthOfDataStructure = true;
    L3->boundContainsSet = true;

    auto *B = new MirzelResult("a.bc", "g");
    B->setTopLevelLoop(&KeyB, 30);
    B->addSubLoop(B->topLevelLoop, &KeyB1, 31, 33);
    B->timeout = true;
    // Large enough to stand out: the report has to show 5 paths in total, and any leak from the
    // timed-out analysis would make it 105.
    B->numberOfPaths = 100;

    // Same file and function as A, but this analysis fails. A function counts as terminated or
    // bounded only when all its analyses agree, so f drops out of both counts despite A's success.
    auto *C = new MirzelResult("a.bc", "f");
    C->setTopLevelLoop(&KeyC, 20);
    C->topLevelLoop->backjump = 22;
    C->nrOfInvariants = 1;

    // Has no entries and therefore adds nothing to the loop figures, but still counts as one
    // analysis and one function. It supplies the one function with a constant bound.
    auto *D = new MirzelResult("b.bc", "h");
    D->terminates = D->bounded = true;
    D->degree = 0;

    // The null element checks that the reports skip it. Tests address the results by position: A
    // is 0, B is 1, C is 3 and D is 4.
    Results = {A, B, nullptr, C, D};
  }
  // Deleting the null element has no effect. The entry pointers L1 to L3 are not deleted here and
  // must not be used after this loop.
  void TearDown() override {
    for (MirzelResult *R : Results)
      delete R;
    StatisticsTest::TearDown();
  }

  ResultList Results;
  LoopResult *L1 = nullptr, *L2 = nullptr, *L3 = nullptr;
};

TEST_F(PopulatedResults, SummaryFigures) {
  config[0].printBound = true;
  config[0].enableBackwardSubstitution = true;
  std::string Text = runWriteStatistics2(Results);
  // Derivation of the main figures: L1, L2 and L3 are the loops counted, two terminate and only L2
  // is bounded, so the bound rates are 1 / 3 and 1 / 2. A, C and D finished, which gives 5 / 3
  // paths on average. The 4 invariants are divided by 3 counted loops plus 2 timed-out entries,
  // which gives 0.8.
  std::string const Present[] = {
      // Bound failures.
      std::string(Sep) + "inner loops we were not able to bound:\n" +
          "a.bc -F f -L 3 -LL 8\n" + Sep,
      std::string(Sep) +
          "loops with more than 1 path we were not able to bound:\n" +
          "a.bc -F f -L 3 -LL 8\n" + Sep,
      std::string(Sep) +
          "loops which have a complexity smaller than the nesting depth:\n" +
          "a.bc -F f -L 4 -LL 6\n" + Sep,
      // A timed-out analysis counts its two entries, nothing else.
      std::string(Sep) + "loops that timed out:\na.bc -F g -L 30 -LL 0\n" +
          Sep +
          "\nMSCCs Timed Out: 1\nLoops Timed Out: 2\n"
          "Total Number of Paths (without Time Outs): 5\n"
          "Total Number of Transitions (without Time Outs): 4\n"
          "Total Number of Step Cases (without Time Outs): 4\n"
          "Average Number of Paths: 1.666667e+00\n"
          "Average Number of Transitions: 1.333333e+00\n"
          "Average Number of Step Cases: 1.333333e+00\n\n\n",
      // Roots are not counted with backward substitution.
      "LOOPS:\n\nLoops Analyzed Total: 3\n OK: 2\n FAILED: 1\n"
      "Rate: 6.666667e-01 (ok / (ok + failed))\n\n"
      "Loops Depending on Inner Loops 2 Total: 1\n OK: 1\n FAILED: 0\n"
      "Rate: 1.000000e+00 (ok / (ok + failed))\n\n"
      "Inner Loops with Dataflow to outer Loop Total: 1\n OK: 1\n FAILED: 0\n",
      "LOOPS:\n\nLoops Analyzed Total: 3\n OK: 1\n FAILED: 2\n"
      "Rate: 3.333333e-01 (ok / (ok + failed))\n"
      "Rate2: 5.000000e-01 (ok / (ok2))\n\n"
      "Loops Depending on Inner Loops 2 Total: 1\n OK: 0\n FAILED: 1\n",
      // The minimum is the smallest figure met, here the first one.
      "Maximum number of variables involved in a Dataflow-SCC: 5\n"
      "Minimum number of variables involved in a Dataflow-SCC: 1\n\n"
      "Maximum number of dataflow edges contained in one Dataflow-SCC: 3\n"
      "Minimum number of dataflow edges contained in one Dataflow-SCC: 3\n",
      "Loops which bound is the depth of a data structure Total: 1\n OK: 0\n",
      "Number of loops with a bound containing Set: 2\n",
      "\n\nSCCS:\n\nSCCs Analyzed Total: 3\n OK: 2\n FAILED: 1\n"
      "Rate: 6.666667e-01 (ok / (ok + failed))\n"
      "Rate2: 1.000000e+00 (ok / (ok2))\n\n"
      "SCCs with Dependent Loops 2 Total: 1\n OK: 1\n FAILED: 0\n",
      std::string(Spaced) +
          "Aggressive Slicing Applied on SCCs Total: 1\n OK: 1\n FAILED: 0\n" +
          "Rate: 1.000000e+00 (ok / (ok + failed))\n" + Spaced +
          "Aggressive Slicing Applied on Loops Total: 3\n OK: 2\n FAILED: 1\n",
      // f failed in its second analysis: neither terminated nor bounded,
      // nor counted under the degree of its first analysis.
      std::string("Function Statistics:\n") + Dashes54 +
          "Number of Functions: 2\n"
          "Number of Functions Terminated: 1\n"
          "Number of Functions Bounded: 1\n"
          "Number of Functions Bounded Constant: 1\n"
          "Number of Functions Bounded Linear: 0\n"
          "Number of Functions Bounded Quadratic: 0\n"
          "Number of Functions Bounded Cubic: 0\n"
          "Number of Functions Bounded More Than Cubic: 0\n" +
          Dashes54,
      // Timed-out entries count in the average.
      "Number of Invariants (upper/lower bounds) computed: 4\n"
      "Maximal number of invariants computed per function 3\n"
      "Average number of invariants computed per loop: 8.000000e-01\n",
      "Loops with bounds needing more than 4 recursively chained bound "
      "(variable and loop) computations: \na.bc -F f -L 10 -LL 12\nCount: 1\n\n"
      "Loops with bounds needing more than 4 invariant computations "
      "(upper/lower variable bounds): \na.bc -F f -L 10 -LL 12\nCount: 1\n\n\n",
      "Loops which bound contains an update of an recursive data structure:\n"
      "a.bc -F f -L 4 -LL 6\nCount: 1\n\n\n",
      std::string(Sep) +
          "loops that we are not able to prove termination:\n"
          "a.bc -F f -L 10 -LL 12\nCount: 1\n\n"
          "loops that we are not able to compute a bound:\n"
          "a.bc -F f -L 3 -LL 8\nCount: 1\n" +
          Sep + "\n",
  };
  // Every block is searched on its own, so their order is not checked; a failure names the block
  // that was not found.
  for (std::string const &Block : Present)
    EXPECT_NE(std::string::npos, Text.find(Block)) << Block;
}

TEST_F(PopulatedResults, RootsCountWithoutBackwardSubstitution) {
  // Without backward substitution the roots of A and C count as loops too. The total goes from 3
  // to 5, A's root adds a success and C's root a failure, which also appears in the list as 20 /
  // 22. The root of B stays out because its analysis timed out.
  struct Case {
    bool BackwardSubstitution;
    char const *Analysed;
    char const *NotTerminated;
  } const Cases[] = {
      {true, "Loops Analyzed Total: 3\n OK: 2\n FAILED: 1\n",
       "a.bc -F f -L 10 -LL 12\nCount: 1\n"},
      {false, "Loops Analyzed Total: 5\n OK: 3\n FAILED: 2\n",
       "a.bc -F f -L 10 -LL 12\na.bc -F f -L 20 -LL 22\nCount: 2\n"},
  };
  for (Case const &C : Cases) {
    config[0].enableBackwardSubstitution = C.BackwardSubstitution;
    std::string Text = runWriteStatistics2(Results);
    EXPECT_NE(std::string::npos, Text.find(C.Analysed)) << C.Analysed;
    EXPECT_NE(std::string::npos,
              Text.find(std::string("prove termination:\n") + C.NotTerminated))
        << C.NotTerminated;
  }
}

TEST_F(PopulatedResults, SavesEntryListsBesideResultFile) {
  TempDir Dir;
  // The setting serves as a prefix: the two lists go into files named by it plus _dependent2 and
  // _dataFlowToOuter.
  config[0].fileToSaveResults = Dir.file("results");
  // Earlier content has to be replaced, not extended.
  writeFile(Dir.file("results_dependent2"), "stale\nstale\n");
  runWriteStatistics2(Results);
  // The first file holds the loop that depends on another, L1; the second holds the loop the data
  // comes from, L2.
  EXPECT_EQ("Y N 3 8 f a.bc\n", readFile(Dir.file("results_dependent2")));
  EXPECT_EQ("Y Y 4 6 f a.bc\n", readFile(Dir.file("results_dataFlowToOuter")));

  // Without such entries the files are emptied.
  L1->dependsOn.clear();
  L1->dataFlowFrom.clear();
  // The files of the first run still exist, so the empty contents below show that a run without
  // matching entries writes them anew instead of leaving them alone.
  runWriteStatistics2(Results);
  EXPECT_EQ("", readFile(Dir.file("results_dependent2")));
  EXPECT_EQ("", readFile(Dir.file("results_dataFlowToOuter")));

  // A file that cannot be written is reported; the report is complete.
  config[0].fileToSaveResults = Dir.file("no/such/dir/results");
  testing::internal::CaptureStderr();
  std::string Text = runWriteStatistics2(Results);
  std::string Errors = testing::internal::GetCapturedStderr();
  // Both names have to be reported: failing on the first file must not keep the second from being
  // tried.
  EXPECT_NE(std::string::npos, Errors.find("results_dependent2")) << Errors;
  EXPECT_NE(std::string::npos, Errors.find("results_dataFlowToOuter"))
      << Errors;
  // The configuration is the last part of the report, so finding it shows that the failed files
  // did not cut the report short.
  EXPECT_NE(std::string::npos, Text.find(configText()));
}

TEST_F(PopulatedResults, UpdateChainFlagsWithOldBoundMethod) {
  config[0].useOldBoundMethod = true;
  // A and C get the first flag, C and B the second. The first count is therefore 2, with the roots
  // 1 / 0 and 20 / 22 listed, and the second is 1, because B is passed over.
  Results[0]->cyclicBoundDependencies = true;
  Results[3]->cyclicBoundDependencies = true;
  Results[3]->boundDependsOnItself = true;
  Results[1]->boundDependsOnItself = true; // timed out: not inspected
  std::string Text = runWriteStatistics2(Results);
  EXPECT_NE(std::string::npos,
            Text.find("Number of SCCs on which substitute symbolic variables "
                      "was applied: 0\n\n"
                      "Number of SCCs with cyclic Bound Dependencies: 2\n"
                      "a.bc -F f -L 1 -LL 0\na.bc -F f -L 20 -LL 22\n\n"
                      "Number of SCCs with loops whose bound depends on "
                      "itself: 1\na.bc -F f -L 20 -LL 22\n\n\n"))
      << Text;
}

//===----------------------------------------------------------------------===//
// writeStatisticsDiff
//===----------------------------------------------------------------------===//

std::string runDiff(ResultList const &First, ResultList const &Second) {
  // First and Second are not interchangeable: they decide under which heading a difference goes,
  // and the printed lines name entries of First.
  std::string Text;
  llvm::raw_string_ostream OS(Text);
  LLVMInterface::writeStatisticsDiff(First, Second, OS);
  return OS.str();
}

/// One analysis of function F with a root and two loops; Terminates gives
/// the entries' flags in registration order.
std::unique_ptr<MirzelResult> makeAnalysis(std::string F, bool Timeout,
                                           std::vector<bool> Terminates) {
  // Shared by all calls, so entries at the same place in two analyses carry the same key, while
  // the three keys within one analysis differ.
  static int Keys[3];
  auto R = std::make_unique<MirzelResult>("p.bc", F);
  R->setTopLevelLoop(&Keys[0], 1);
  LoopResult *Outer = R->addSubLoop(R->topLevelLoop, &Keys[1], 5, 9);
  LoopResult *Inner = R->addSubLoop(Outer, &Keys[2], 6, 8);
  R->timeout = Timeout;
  LoopResult *Entries[] = {R->topLevelLoop, Outer, Inner};
  // A short list leaves the remaining flags at their default, as with the empty lists of the
  // timed-out analyses. The second condition keeps a longer list from running past the three
  // entries.
  for (unsigned I = 0; I < Terminates.size() && I < 3; ++I)
    Entries[I]->terminates = Terminates[I];
  return R;
}

TEST_F(StatisticsTest, DiffOfTwoLists) {
  std::string const Head1 = "\nThe following loops can be proven to terminate "
                            "with the first configuration but not with the "
                            "second: ";
  std::string const Head2 = "\nThe following loops were proven to terminate "
                            "with the second configuration but not with the "
                            "first: ";
  std::string const Head3 = "\nThe following SCCs timed out with one "
                            "configuration but not with the other: ";

  // Owned by the unique pointers; the result lists further down only borrow them through get().
  // Analyses are compared with the one at the same position of the other list, so the order f, g,
  // h, k has to match in both sets.
  auto F1 = makeAnalysis("f", false, {true, true, false});
  auto G1 = makeAnalysis("g", false, {false, false, false});
  auto H1 = makeAnalysis("h", true, {});
  auto K1 = makeAnalysis("k", false, {true, true, true});

  // The same results: three counts 0.
  ResultList First = {F1.get(), G1.get(), H1.get(), K1.get()};
  // Includes an analysis that timed out on both sides, which is no difference and is not counted.
  EXPECT_EQ(Head1 + "0\n" + Head2 + "0\n" + Head3 + "0\n",
            runDiff(First, First));

  auto F2 = makeAnalysis("f", false, {true, false, true});
  auto G2 = makeAnalysis("g", false, {true, false, false});
  auto H2 = makeAnalysis("h", false, {true, true, true});
  auto K2 = makeAnalysis("k", true, {});
  // Has no partner in the first list, so its terminating loops must not be counted as gains of the
  // second configuration.
  auto Extra = makeAnalysis("x", false, {true, true, true});
  // Lines name the first list's entries; the second list may be longer.
  ResultList Second = {F2.get(), G2.get(), H2.get(), K2.get(), Extra.get()};
  // For f, loop 5 / 9 terminates only in the first list and 6 / 8 only in the second, and g gains
  // its root. For h and k one side timed out, in opposite directions. They appear only under the
  // time-outs; otherwise k's three proven entries would count as losses.
  EXPECT_EQ(Head1 + "1\n" + "p.bc -F f -L 5 -LL 9\n" + Head2 + "2\n" +
                "p.bc -F f -L 6 -LL 8\n" + "p.bc -F g -L 1 -LL 0\n" + Head3 +
                "2\n" + "TO : p.bc -F h -L 1 -LL 0\n" +
                "TO : p.bc -F k -L 1 -LL 0\n",
            runDiff(First, Second));

  // A shorter second list or loop list does not read beyond its end.
  auto Short = std::make_unique<MirzelResult>("p.bc", "f");
  // Has only a root, which is not marked as terminating.
  Short->setTopLevelLoop(&KeyA, 1);
  ResultList Third = {Short.get()};
  // Only the root of f has a partner and is reported as lost. Loop 5 / 9 of F1 terminates too, but
  // the shorter analysis has no entry at its place, so it is not counted. Neither are g, h and k,
  // for which the second list has no analysis.
  EXPECT_EQ(Head1 + "1\n" + "p.bc -F f -L 1 -LL 0\n" + Head2 + "0\n" + Head3 +
                "0\n",
            runDiff(First, Third));
}

} // namespace
} // namespace mirzel
