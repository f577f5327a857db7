//===- ResultFilesTest.cpp - JSON records of the result files ------------===//

#include "driver/ResultFiles.h"

#include "ResultDirectoryTest.h"

#include "common/MirzelConfig.h"

#include "llvm/Analysis/LoopInfo.h"
#include "llvm/AsmParser/Parser.h"
#include "llvm/IR/Dominators.h"
#include "llvm/IR/LLVMContext.h"
#include "llvm/IR/Module.h"
#include "llvm/Support/FileSystem.h"
#include "llvm/Support/MemoryBuffer.h"
#include "llvm/Support/SourceMgr.h"

#include <gtest/gtest.h>

using namespace llvm;

namespace mirzel {
namespace {

// A loop whose header's first line is 3 and whose back edge is at line 7.
char const LoopModule[] = R"IR(
define void @f(i32 %n) !dbg !6 {
entry:
  br label %loop, !dbg !10
loop:
  %i = phi i32 [ 0, %entry ], [ %next, %loop ]
  %next = add i32 %i, 1, !dbg !11
  %again = icmp slt i32 %next, %n, !dbg !11
  br i1 %again, label %loop, label %exit, !dbg !12
exit:
  ret void, !dbg !13
}

!llvm.dbg.cu = !{!0}
!llvm.module.flags = !{!3}
!0 = distinct !DICompileUnit(language: DW_LANG_C99, file: !1, producer: "test", isOptimized: false, runtimeVersion: 0, emissionKind: FullDebug)
!1 = !DIFile(filename: "prog.c", directory: "/tmp")
!3 = !{i32 2, !"Debug Info Version", i32 3}
!6 = distinct !DISubprogram(name: "f", scope: !1, file: !1, line: 1, type: !7, scopeLine: 1, spFlags: DISPFlagDefinition, unit: !0)
!7 = !DISubroutineType(types: !8)
!8 = !{null}
!10 = !DILocation(line: 2, column: 1, scope: !6)
!11 = !DILocation(line: 3, column: 1, scope: !6)
!12 = !DILocation(line: 7, column: 1, scope: !6)
!13 = !DILocation(line: 8, column: 1, scope: !6)
)IR";

// Passes the directory prefix to the base, whose constructor requires one. Each test still has to
// point the configuration at path(...) itself, because nothing is written while the result file
// names are empty.
class ResultFilesTest : public testing_support::ResultDirectoryTest {
protected:
  ResultFilesTest() : ResultDirectoryTest("mirzel-result-files") {}
};

TEST_F(ResultFilesTest, NoLoopsRecordsAreAppended) {
  MirzelConfig *Config = getMirzelConfig();
  Config->fileToSaveFunctionResults.clear();
  storeNoLoopsResult("prog.o", "f"); // no file named: nothing written
  Config->fileToSaveFunctionResults = path("functions.json");
  // The expected text shows how the name is mapped: the leading "./" goes, the remaining slash
  // becomes an underscore and the final o becomes c, so ./dir/prog.o reads dir_prog.c. The .bc
  // name below passes unchanged.
  storeNoLoopsResult("./dir/prog.o", "f");
  storeNoLoopsResult("prog.bc", "g");
  // A record begins with a newline and ends without one, so two calls give two consecutive lines
  // after an empty first line, and the second call must not truncate the first.
  EXPECT_EQ("\n{\"sourcefile\": \"dir_prog.c\", \"function\": \"f\", "
            "\"noloops\": true}"
            "\n{\"sourcefile\": \"prog.bc\", \"function\": \"g\", "
            "\"noloops\": true}",
            read(Config->fileToSaveFunctionResults));
}

TEST_F(ResultFilesTest, TextsAreEscaped) {
  EXPECT_EQ("\"plain\"", jsonString("plain"));
  EXPECT_EQ("\"a\\\"b\\\\c\\n\\u0001\"", jsonString("a\"b\\c\n\x01"));
  // Invalid UTF-8 is repaired instead of producing an unreadable record.
  EXPECT_EQ("\"x\xEF\xBF\xBDy\"", jsonString("x\xFFy"));
  // The head leaves its object open so that callers can append members. Only the last letter
  // decides the renaming: q"o has no dot and still becomes q"c, with the quote escaped.
  EXPECT_EQ("\n{\"sourcefile\": \"q\\\"c\", \"function\": \"\"",
            jsonRecordHead("q\"o", ""));
}

TEST_F(ResultFilesTest, IrreducibleRecords) {
  LLVMContext Context;
  SMDiagnostic Error;
  std::unique_ptr<Module> M = parseAssemblyString(LoopModule, Error, Context);
  ASSERT_TRUE(M);
  Function *F = M->getFunction("f");
  // The loop information is computed from the dominator tree, so the tree comes first. L below
  // points into Loops and is valid only as long as Loops is.
  DominatorTree Dominators(*F);
  LoopInfo Loops(Dominators);
  ASSERT_EQ(1u, Loops.getTopLevelLoops().size());
  Loop *L = Loops.getTopLevelLoops().front();

  MirzelConfig *Config = getMirzelConfig();
  Config->fileToSaveFunctionResults = path("functions.json");
  Config->fileToSaveLoopResults = path("loops.json");
  Config->useBoundMethod3Local = false;

  // Whole-function mode: no scc members, even with a loop.
  Config->enableBackwardSubstitution = true;
  storeIrreducibleResult(F, "prog.bc", L);
  // Per-loop-nest mode: the loop's header and back-edge lines.
  Config->enableBackwardSubstitution = false;
  storeIrreducibleResult(F, "prog.bc", L);
  // A null loop is accepted in per-loop-nest mode too; the record then has no scc members.
  storeIrreducibleResult(F, "prog.bc", nullptr);

  std::string Head = "\n{\"sourcefile\": \"prog.bc\", \"function\": \"f\", "
                     "\"irreducible\": true";
  // The function file never mentions the loop, so the three calls give three identical records.
  EXPECT_EQ(Head + "}" + Head + "}" + Head + "}",
            read(Config->fileToSaveFunctionResults));
  EXPECT_EQ(Head + ", \"resultforallloops\": true}" + Head +
                ", \"scc\": 3, \"scc-backjump\": 7, \"resultforallloops\": "
                "true}" +
                Head + ", \"resultforallloops\": true}",
            read(Config->fileToSaveLoopResults));
}

TEST_F(ResultFilesTest, UnopenableFileLosesOnlyTheRecord) {
  // The parent directory is never created, so opening the file fails.
  getMirzelConfig()->fileToSaveFunctionResults = path("no-such-dir/r.json");
  ::testing::internal::CaptureStderr();
  storeNoLoopsResult("prog.bc", "f");
  std::string Warning = ::testing::internal::GetCapturedStderr();
  // Searches for the message instead of comparing all of stderr, so text around it, such as a
  // reason, does not matter.
  EXPECT_NE(std::string::npos,
            Warning.find("warning: cannot write the result file '" +
                         path("no-such-dir/r.json") + "'"))
      << Warning;
}

} // namespace
} // namespace mirzel
