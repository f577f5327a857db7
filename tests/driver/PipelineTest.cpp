//===- PipelineTest.cpp - Per-function driver over compiled fixtures ------===//
//
// Functions compiled from C go through the preparation passes and the
// per-function driver as main hands them on; the tests read what the
// driver prints and files: result records with their loop entries,
// statistics entries and result-file records.
//
//===----------------------------------------------------------------------===//

#include "driver/mirzel.h"

#include "../preprocessing/PreprocessingTestSupport.h"

#include "common/GlobalFunctions.h"
#include "common/MirzelConfig.h"
#include "common/MirzelResult.h"
#include "common/MirzelStat.h"
#include "driver/FunctionAliasAnalysis.h"
#include "preprocessing/CollectAllLoops.h"

#include "support/TestSupport.h"

#include "llvm/IR/LLVMContext.h"
#include "llvm/IR/Module.h"
#include "llvm/Support/FileSystem.h"
#include "llvm/Support/MemoryBuffer.h"
#include "llvm/Support/raw_ostream.h"

#include <gtest/gtest.h>

using namespace llvm;

namespace mirzel {
namespace {

using testing_support::ConfiguredTest;

// Line numbers matter: headers of `two` at 3 and 6, of `nest` at 12, 13
// and 14.
char const Fixture[] = R"C(int two(int n) {
  int c = 0;
  for (int i = 0; i < n; i++)
    c++;
  int k = 0;
  while (k < n)
    k++;
  return c + k;
}
int nest(int n) {
  int c = 0;
  for (int i = 0; i < n; i++)
    for (int j = 0; j < i; j++)
      for (int k = 0; k < j; k++)
        c++;
  return c;
}
int mixed(int n, int c) {
  int i = 0;
  int k = 0;
  while (k < n)
    k++;
  if (c) goto L2;
L1: i++;
L2: i++;
  if (i < n) goto L1;
  return i + k;
}
int qsortx(int n) {
  int k = 0;
  while (k < n)
    k++;
  return k;
}
int flat(int a) { return a + 1; }
)C";

class PipelineTest : public ConfiguredTest {
protected:
  void SetUp() override {
    ConfiguredTest::SetUp();
    // The command line's fixed values that the driver reads.
    fillConfiguration(*getMirzelConfig(), CommandLineValues(), configIndex);
    M = testing_support::compileC(Context, Fixture);
    ASSERT_TRUE(M);
    Prepared = testing_support::prepare(*M);
    ASSERT_TRUE(Prepared);
    BoundStatsBefore = getMirzelStat()->boundStats.size();
  }
  void TearDown() override {
    for (MirzelResult *Record : Results)
      delete Record;
    ConfiguredTest::TearDown();
  }

  /// Runs the driver over the function Name as main does; returns what it
  /// printed.
  std::string analyze(char const *Name, std::string HeaderLine = "") {
    Function *F = M->getFunction(Name);
    EXPECT_TRUE(F);
    if (!F)
      return "";
    FunctionAliasAnalysis AliasAnalysis(*F);
    return test::captureOutput([&] {
      analyzeFunction(M.get(), F, HeaderLine, "", Prepared->Loops,
                      Prepared->Metadata, &AliasAnalysis.get(), "prog.bc",
                      Results);
    });
  }

  /// The header lines of the per-loop report in Out, with their
  /// indentation; the bound lines between them are left out.
  static std::string headerLines(std::string const &Out) {
    std::string Lines;
    StringRef Rest = Out;
    while (!Rest.empty()) {
      StringRef Line;
      std::tie(Line, Rest) = Rest.split('\n');
      if (Line.ltrim(' ').startswith("line "))
        Lines += Line.str() + "\n";
    }
    return Lines;
  }

  /// The loop entries of a record: "loop/backjump" in registration order,
  /// nested entries after a '>' per level.
  static std::string entries(MirzelResult const *Record) {
    std::string Text;
    for (MirzelResult::LoopResult const *Entry : Record->loopList) {
      if (!Text.empty())
        Text += " ";
      for (auto *P = Entry->parent; P; P = P->parent)
        Text += ">";
      Text +=
          std::to_string(Entry->loop) + "/" + std::to_string(Entry->backjump);
    }
    return Text;
  }

  std::size_t newBoundStats() const {
    return getMirzelStat()->boundStats.size() - BoundStatsBefore;
  }

  LLVMContext Context;
  std::unique_ptr<Module> M;
  std::unique_ptr<testing_support::PreparedModule> Prepared;
  ResultList Results;
  std::size_t BoundStatsBefore = 0;
};

TEST_F(PipelineTest, WholeFunctionModeAnalysesAllLoopsAtOnce) {
  // Below the function's entry, which prints nothing: outermost loops at
  // four blanks.
  EXPECT_EQ("    line 3 / 3\n    line 6 / 6\n", headerLines(analyze("two")));
  ASSERT_EQ(1u, Results.size());
  MirzelResult const *Record = Results[0];
  EXPECT_EQ("two", Record->function);
  EXPECT_EQ("prog.bc", Record->fileName);
  EXPECT_FALSE(Record->timeout);
  // The root is the entry block (its first line is the for statement's);
  // both loops hang below it, in the order of LLVM's loop information.
  EXPECT_EQ("3/0 >6/6 >3/3", entries(Record));
  ASSERT_EQ(1u, newBoundStats());
  EXPECT_EQ(" -F two prog.bc", getMirzelStat()->boundStats.back().command);

  EXPECT_EQ("    line 12 / 12\n      line 13 / 13\n        line 14 / 14\n",
            headerLines(analyze("nest")));
  ASSERT_EQ(2u, Results.size());
  EXPECT_EQ("12/0 >12/12 >>13/13 >>>14/14", entries(Results[1]));
}

TEST_F(PipelineTest, PerLoopNestModeAnalysesEachNest) {
  MirzelConfig *Config = getMirzelConfig();
  Config->enableBackwardSubstitution = false;
  EXPECT_EQ("  line 6 / 6\n  line 3 / 3\n", headerLines(analyze("two")));
  ASSERT_EQ(2u, Results.size());
  EXPECT_EQ(2u, newBoundStats());
  // In the order of the loop catalogue (LLVM's, here the later loop
  // first); the root is the nest's header.
  EXPECT_EQ("6/6", entries(Results[0]));
  EXPECT_EQ("3/3", entries(Results[1]));

  // The competition format names each nest before its report, which
  // leaves out the per-loop lines.
  Config->antiVerbose = true;
  Config->printFunctionBoundOnly = true;
  EXPECT_EQ("Function two, Loop while.cond Function two, Loop for.cond ",
            analyze("two"));

  // A selected inner loop is analysed with its whole nest.
  Config->antiVerbose = false;
  Config->printFunctionBoundOnly = false;
  EXPECT_EQ("  line 12 / 12\n    line 13 / 13\n      line 14 / 14\n",
            headerLines(analyze("nest", "14")));
  ASSERT_EQ(5u, Results.size());
  EXPECT_EQ("12/12 >13/13 >>14/14", entries(Results[4]));

  EXPECT_EQ("loop with header block 99 does not exist\n",
            analyze("nest", "99"));
  EXPECT_EQ(5u, Results.size());
  // In whole-function mode the selection is not consulted.
  Config->enableBackwardSubstitution = true;
  EXPECT_EQ("    line 12 / 12\n      line 13 / 13\n        line 14 / 14\n",
            headerLines(analyze("nest", "99")));
  EXPECT_EQ(6u, Results.size());
}

TEST_F(PipelineTest, IrreducibleControlFlowIsReportedNotAnalysed) {
  SmallString<128> Dir;
  ASSERT_FALSE(sys::fs::createUniqueDirectory("mirzel-pipeline", Dir));
  std::string Functions = std::string(Dir.str()) + "/f.json";
  std::string Loops = std::string(Dir.str()) + "/l.json";
  MirzelConfig *Config = getMirzelConfig();
  Config->fileToSaveFunctionResults = Functions;
  Config->fileToSaveLoopResults = Loops;
  int MSCCsBefore = irreducibleMSCCs;

  struct {
    char const *Name;
    bool Competition;
    bool Console;
    char const *Printed;
  } const Cases[] = {
      {"plain", false, false, "CFG is irreducible\n"},
      {"competition", true, false, "WORST_CASE(?,?)\n"},
      {"console", false, true, "\033[37;35mCFG is irreducible\033[0m\n"},
  };
  for (auto const &Case : Cases) {
    SCOPED_TRACE(Case.Name);
    Config->competitionMode = Case.Competition;
    Config->consoleMode = Case.Console;
    EXPECT_EQ(Case.Printed, analyze("mixed"));
  }
  EXPECT_TRUE(Results.empty());
  EXPECT_EQ(0u, newBoundStats());
  EXPECT_EQ(MSCCsBefore + 3, irreducibleMSCCs);
  ASSERT_FALSE(irreducibleSCCs.empty());
  EXPECT_EQ(" -F mixed prog.bc", irreducibleSCCs.back());
  auto Text = [](std::string const &Path) {
    auto Buffer = MemoryBuffer::getFile(Path);
    return Buffer ? (*Buffer)->getBuffer().str() : "<missing>";
  };
  std::string Record =
      "\n{\"sourcefile\": \"prog.bc\", \"function\": \"mixed\", "
      "\"irreducible\": true";
  EXPECT_EQ(Record + "}" + Record + "}" + Record + "}", Text(Functions));
  // Whole-function mode: no "scc" members.
  std::string LoopRecord = Record + ", \"resultforallloops\": true}";
  EXPECT_EQ(LoopRecord + LoopRecord + LoopRecord, Text(Loops));

  // The loop beside the irreducible region is analysed on its own.
  Config->enableBackwardSubstitution = false;
  Config->competitionMode = false;
  Config->consoleMode = false;
  EXPECT_EQ("  line 21 / 21\n", headerLines(analyze("mixed")));
  ASSERT_EQ(1u, Results.size());
  EXPECT_EQ("21/21", entries(Results[0]));
  sys::fs::remove_directories(Dir);
}

TEST_F(PipelineTest, ReportVariantsDescribeTheLoops) {
  struct {
    char const *Name;
    bool MirzelConfig::*Field;
    char const *Function;
    char const *Printed;
  } const Cases[] = {
      {"number", &MirzelConfig::printNumOfLoops, "two", "2\n"},
      {"number without loops", &MirzelConfig::printNumOfLoops, "flat", "0\n"},
      {"list", &MirzelConfig::listLoops, "nest",
       "12 / 12\n  13 / 13\n    14 / 14\n"},
      {"list without loops", &MirzelConfig::listLoops, "flat",
       "no loops in function flat\n"},
      {"statistics", &MirzelConfig::printLoopStat, "nest",
       "# loops total : 3\n# top level loops: 1\n# zero depth loops: 0\n"},
      {"statistics of two", &MirzelConfig::printLoopStat, "two",
       "# loops total : 2\n# top level loops: 2\n# zero depth loops: 2\n"},
      {"statistics without loops", &MirzelConfig::printLoopStat, "flat",
       "# loops total : 0\n# top level loops: 0\n# zero depth loops: 0\n"},
  };
  for (auto const &Case : Cases) {
    SCOPED_TRACE(Case.Name);
    MirzelConfig *Config = getMirzelConfig();
    bool Before = Config->*Case.Field;
    Config->*Case.Field = true;
    EXPECT_EQ(Case.Printed, analyze(Case.Function));
    Config->*Case.Field = Before;
  }
  EXPECT_TRUE(Results.empty());
  EXPECT_EQ(0u, newBoundStats());
}

TEST_F(PipelineTest, QsortxLeavesTheConfigurationAsItFoundIt) {
  MirzelConfig *Config = getMirzelConfig();
  Config->disablePushAndPop = false;
  Config->useOldBoundMethod = false;
  Config->decisionLevelLimit = 8;
  Config->earlyPathConcistencyCheck = false;
  EXPECT_EQ("    line 31 / 31\n", headerLines(analyze("qsortx")));
  EXPECT_EQ(1u, Results.size());
  EXPECT_FALSE(Config->disablePushAndPop);
  EXPECT_FALSE(Config->useOldBoundMethod);
  EXPECT_EQ(8, Config->decisionLevelLimit);
  EXPECT_FALSE(Config->earlyPathConcistencyCheck);
}

// Each loop of the nest has one path around it; the whole-function report
// adds the paths from the entry into the outermost loop.
TEST_F(PipelineTest, PathCountsOfTheProgram) {
  std::string Loops;
  for (char const *Name : {"line 12 / 12", "line 13 / 13", "line 14 / 14"})
    Loops += std::string("paths of loop ") + Name + ": 1\n" +
             "incons paths of loop " + Name + ": 0\n" + "variables of loop " +
             Name + ": 1\n" + "pathsubstitutions of loop " + Name + ": 1\n";
  MirzelConfig *Config = getMirzelConfig();
  Config->printNumberOfPaths = true;
  // Without the per-loop lines, which follow the counts.
  Config->printFunctionBoundOnly = true;
  // Then the transitions of the counter system: one per loop path, and in
  // whole-function mode the entry into the nest.
  EXPECT_EQ("\npaths to loop line 12 / 12: 1\n"
            "incons paths to loop line 12 / 12: 0\n" +
                Loops +
                "\nnumber of transitions: 4\n"
                "number of incons transitions: 0\n",
            analyze("nest"));
  Config->enableBackwardSubstitution = false;
  EXPECT_EQ(Loops + "number of transitions: 3\n"
                    "number of incons transitions: 0\n",
            analyze("nest"));
}

// The nest is entered from its preheader, whose step gives the initial
// values; the trace shows them before the path counts and the program.
TEST_F(PipelineTest, DebugTraceOfANest) {
  MirzelConfig *Config = getMirzelConfig();
  Config->debugLevel = 1;
  Config->enableBackwardSubstitution = false;
  std::string Trace = analyze("qsortx");
  std::size_t Values = Trace.find("initial values:\nk -> 0\n"
                                  "paths of loop line 31 / 31: 1\n");
  EXPECT_NE(std::string::npos, Values) << Trace;
  std::size_t Program = Trace.find("PROGRAM:");
  EXPECT_NE(std::string::npos, Program) << Trace;
  EXPECT_LT(Values, Program);
  EXPECT_EQ(std::string::npos, Trace.find("no unique preheader"));
  // The counter system comes between the program's computation and its
  // print, with its transitions counted.
  std::size_t Builder = Trace.find("created transition system creator!\n");
  std::size_t Counted = Trace.find("number of transitions: 1\n"
                                   "number of incons transitions: 0\n");
  EXPECT_LT(Values, Builder) << Trace;
  EXPECT_LT(Builder, Counted) << Trace;
  EXPECT_LT(Counted, Program) << Trace;
}

// The end-to-end time-out fixture: the paths of f's loop depend on eighteen
// branches, so the front end goes down its whole retry ladder and runs out
// of time in the last step, which changes the most fields.
TEST_F(PipelineTest, TimeOutLeavesTheConfigurationAsConfigured) {
  auto Source = MemoryBuffer::getFile(MIRZEL_E2E_DRIVER_DIR "/timeout.c");
  ASSERT_TRUE(Source);
  // The passes refer to the module they ran over: they go first.
  Prepared.reset();
  M = testing_support::compileC(Context, (*Source)->getBuffer().str());
  ASSERT_TRUE(M);
  Prepared = testing_support::prepare(*M);
  ASSERT_TRUE(Prepared);
  MirzelConfig *Config = getMirzelConfig();
  Config->timeOut = 1;
  // A small path limit makes the limited attempts give up at once, so the
  // time runs out in the last, unlimited step however slow the machine is.
  Config->maximalNumberOfPaths = 64;
  MirzelConfig const Before = *Config;
  ASSERT_FALSE(Before.earlyPathConcistencyCheck);
  EXPECT_EQ("\033[37;36mTIMEOUT \033[0m\n", analyze("f"));
  ASSERT_EQ(1u, Results.size());
  EXPECT_TRUE(Results[0]->timeout);
  EXPECT_TRUE(Results[0]->aggressiveSlicingApplied);
  EXPECT_EQ(1u, newBoundStats());
  EXPECT_EQ(Before.disableDS, Config->disableDS);
  EXPECT_EQ(Before.decisionLevelLimit, Config->decisionLevelLimit);
  EXPECT_EQ(Before.disableFunctions, Config->disableFunctions);
  EXPECT_EQ(Before.maximalNumberOfPaths, Config->maximalNumberOfPaths);
  EXPECT_EQ(Before.disableSVA, Config->disableSVA);
  EXPECT_FALSE(Config->earlyPathConcistencyCheck);
}

} // namespace
} // namespace mirzel
