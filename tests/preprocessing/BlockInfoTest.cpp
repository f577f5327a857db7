//===- BlockInfoTest.cpp - Source lines, zero values and CFG drawings -----===//

#include "preprocessing/BlockInfo.h"

#include "llvm/Analysis/LoopInfo.h"
#include "llvm/AsmParser/Parser.h"
#include "llvm/IR/Constants.h"
#include "llvm/IR/Dominators.h"
#include "llvm/IR/LLVMContext.h"
#include "llvm/IR/Module.h"
#include "llvm/IR/PassManager.h"
#include "llvm/IR/Verifier.h"
#include "llvm/IRReader/IRReader.h"
#include "llvm/Passes/PassBuilder.h"
#include "llvm/Support/FileSystem.h"
#include "llvm/Support/MemoryBuffer.h"
#include "llvm/Support/Path.h"
#include "llvm/Support/Program.h"
#include "llvm/Support/SourceMgr.h"
#include "llvm/Support/raw_ostream.h"
#include "llvm/Transforms/Utils/LoopSimplify.h"
#include "llvm/Transforms/Utils/Mem2Reg.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>
#include <memory>
#include <string>

using namespace mirzel;

namespace {

//===----------------------------------------------------------------------===//
// Source lines of blocks
//===----------------------------------------------------------------------===//

// Block names say what the tests expect of them. Metadata !2x are lines x of
// function f, !3x of function loop.
const char *const LinesModule = R"IR(
declare void @llvm.dbg.value(metadata, metadata, metadata)

define void @f(i32 %n) !dbg !10 {
nolines:
  br label %line12
line12:
  %a = add i32 %n, 1, !dbg !212
  br label %chain0
chain0:
  br label %chain1
chain1:
  br label %chain2
chain2:
  br label %first18last20
first18last20:
  %b = add i32 %a, 1, !dbg !218
  %c = add i32 %b, 1, !dbg !219
  br label %pred0, !dbg !220
pred0:
  br label %pred1
pred1:
  br label %pred2
pred2:
  br label %fork
fork:
  %p = icmp slt i32 %c, 0
  br i1 %p, label %then, label %spin
then:
  %d = add i32 %c, 1, !dbg !230
  ret void, !dbg !231
spin:
  br label %spin
}

define void @loop(i32 %n) !dbg !11 {
entry:
  call void @llvm.dbg.value(metadata i32 0, metadata !40, metadata !DIExpression()), !dbg !303
  br label %header, !dbg !302
header:
  %i = phi i32 [ 0, %entry ], [ %i.next, %header ], !dbg !300
  call void @llvm.dbg.value(metadata i32 %i, metadata !40, metadata !DIExpression()), !dbg !300
  call void @llvm.dbg.value(metadata i32 %i, metadata !40, metadata !DIExpression()), !dbg !303
  %i.next = add i32 %i, 1, !dbg !305
  %c = icmp slt i32 %i.next, %n, !dbg !305
  call void @llvm.dbg.value(metadata i32 %i.next, metadata !40, metadata !DIExpression()), !dbg !303
  br i1 %c, label %header, label %exit, !dbg !306
exit:
  call void @llvm.dbg.value(metadata i32 %i.next, metadata !40, metadata !DIExpression()), !dbg !303
  ret void, !dbg !300
}

!llvm.dbg.cu = !{!0}
!llvm.module.flags = !{!2, !3}
!0 = distinct !DICompileUnit(language: DW_LANG_C99, file: !1, producer: "test", isOptimized: false, runtimeVersion: 0, emissionKind: FullDebug)
!1 = !DIFile(filename: "t.c", directory: "/tmp")
!2 = !{i32 7, !"Dwarf Version", i32 4}
!3 = !{i32 2, !"Debug Info Version", i32 3}
!4 = !DISubroutineType(types: !{null})
!5 = !DIBasicType(name: "int", size: 32, encoding: DW_ATE_signed)
!10 = distinct !DISubprogram(name: "f", scope: !1, file: !1, line: 1, type: !4, scopeLine: 1, spFlags: DISPFlagDefinition, unit: !0)
!11 = distinct !DISubprogram(name: "loop", scope: !1, file: !1, line: 1, type: !4, scopeLine: 1, spFlags: DISPFlagDefinition, unit: !0)
!40 = !DILocalVariable(name: "i", scope: !11, file: !1, line: 3, type: !5)
!212 = !DILocation(line: 12, column: 3, scope: !10)
!218 = !DILocation(line: 18, column: 3, scope: !10)
!219 = !DILocation(line: 19, column: 3, scope: !10)
!220 = !DILocation(line: 20, column: 3, scope: !10)
!230 = !DILocation(line: 30, column: 3, scope: !10)
!231 = !DILocation(line: 31, column: 3, scope: !10)
!300 = !DILocation(line: 0, scope: !11)
!302 = !DILocation(line: 2, column: 3, scope: !11)
!303 = !DILocation(line: 3, column: 12, scope: !11)
!305 = !DILocation(line: 5, column: 7, scope: !11)
!306 = !DILocation(line: 6, column: 1, scope: !11)
)IR";

// Each test parses LinesModule afresh into its own context, so a test may change the module, as
// the one that adds an unterminated block does, without affecting the others.
class BlockLines : public testing::Test {
protected:
  // A fatal failure here makes gtest skip the test body, so the tests can use M without checking
  // it for null.
  void SetUp() override {
    llvm::SMDiagnostic Err;
    M = llvm::parseAssemblyString(LinesModule, Err, Ctx);
    if (!M) {
      std::string Msg;
      llvm::raw_string_ostream OS(Msg);
      Err.print("lines", OS);
      FAIL() << OS.str();
    }
    std::string Broken;
    llvm::raw_string_ostream OS(Broken);
    // verifyModule returns true when the module is broken, hence the negated assertion. Its
    // explanation is collected in Broken and shown on failure.
    ASSERT_FALSE(llvm::verifyModule(*M, &OS)) << OS.str();
  }

  // Looks a block up by its IR name. Function must exist, since the lookup result is dereferenced
  // unchecked. An unknown block name records a non-fatal failure and yields null, which the line
  // functions answer with 0, so the remaining cases of a table still run.
  llvm::BasicBlock const *block(const char *Function, const char *Name) {
    for (llvm::BasicBlock const &B : *M->getFunction(Function))
      if (B.getName() == Name)
        return &B;
    ADD_FAILURE() << "no block " << Name;
    return nullptr;
  }

  // The context is declared before the module because members are destroyed in reverse order, and
  // a module must not outlive its context.
  llvm::LLVMContext Ctx;
  std::unique_ptr<llvm::Module> M;
};

// One row of the table: a block and the lines expected when searching forward and backward from
// it. A line of 0 means that the search finds none.
struct LineCase {
  const char *Function;
  const char *Block;
  unsigned Line;     // getLineNumber
  unsigned PredLine; // getLineNumberPred
};

TEST_F(BlockLines, LinesOfBlocks) {
  // Example of the limit of three: forward from chain1 the search sees chain1, chain2 and
  // first18last20 and gets 18, while from chain0 it ends at chain2 with 0. Backward from chain1 it
  // sees chain1, chain0 and line12 and gets 12, while from chain2 it ends at chain0 with 0. The
  // forward search takes a block's first line, the backward search its last, hence 18 and 20 for
  // first18last20.
  const LineCase Cases[] = {
      // The single successor supplies the line; the entry has no predecessor.
      {"f", "nolines", 12, 0},
      {"f", "line12", 12, 12},
      // Three blocks are examined at most: chain0's line would be the fourth.
      {"f", "chain0", 0, 12},
      {"f", "chain1", 18, 12},
      {"f", "chain2", 18, 0},
      // First and last located instruction of one block.
      {"f", "first18last20", 18, 20},
      {"f", "pred0", 0, 20},
      {"f", "pred1", 0, 20},
      {"f", "pred2", 0, 0},
      // Two successors: no look beyond the block.
      {"f", "fork", 0, 0},
      {"f", "then", 30, 31},
      // A block that branches to itself.
      {"f", "spin", 0, 0},
      // A dbg call comes first in the entry; the branch gives the line.
      {"loop", "entry", 2, 2},
      // Line-0 PHI and dbg calls (of line 0 or the declaration's line) are
      // passed over in both directions.
      {"loop", "header", 5, 6},
      {"loop", "exit", 0, 6},
  };
  // The expectations are non-fatal, and each failure prints the block name, so one run shows every
  // wrong row.
  for (LineCase const &Case : Cases) {
    llvm::BasicBlock const *B = block(Case.Function, Case.Block);
    EXPECT_EQ(Case.Line, getLineNumber(B)) << Case.Block;
    EXPECT_EQ(Case.PredLine, getLineNumberPred(B)) << Case.Block;
    EXPECT_EQ("line " + std::to_string(Case.Line), getNameOfBB(B))
        << Case.Block;
  }
}

TEST_F(BlockLines, NullBlockHasNoLine) {
  EXPECT_EQ(0u, getLineNumber(nullptr));
  EXPECT_EQ(0u, getLineNumberPred(nullptr));
  EXPECT_EQ("line 0", getNameOfBB(nullptr));
}

TEST_F(BlockLines, BlockWithoutTerminatorIsSafe) {
  // A block under construction; the search must stop, not crash.
  llvm::Function *F = M->getFunction("f");
  // Create appends the block to f without any instruction, so it has no terminator to ask for
  // successors, and no predecessors either. The verifier has already run in SetUp and never sees
  // this state.
  llvm::BasicBlock *Open = llvm::BasicBlock::Create(Ctx, "open", F);
  EXPECT_EQ(0u, getLineNumber(Open));
  EXPECT_EQ(0u, getLineNumberPred(Open));
  // Unlinks and deletes the block, which leaves f as it was parsed.
  Open->eraseFromParent();
}

// The loop header of a compiled C loop after promotion to registers, as the
// preparation passes leave it: PHIs and dbg calls ahead of the compare.
TEST(BlockLinesOfCompiledC, LoopHeaderIsNamedAfterItsCondition) {
  // Searches the PATH for the compiler. The result is an error value when it is not there, and the
  // test is then skipped rather than failed.
  auto Clang = llvm::sys::findProgramByName("clang-14");
  if (!Clang)
    GTEST_SKIP() << "clang-14 not found";

  llvm::SmallString<128> Dir;
  // The directory gets a unique name, so parallel runs cannot overwrite each other's sum.c and
  // sum.bc. The call returns an error code, which is false on success.
  ASSERT_FALSE(llvm::sys::fs::createUniqueDirectory("mirzel-lines", Dir));
  llvm::SmallString<128> Source(Dir), Bitcode(Dir);
  llvm::sys::path::append(Source, "sum.c");
  llvm::sys::path::append(Bitcode, "sum.bc");
  {
    // The stream lives in a block of its own: its destructor flushes and closes the file before
    // clang reads it.
    std::error_code EC;
    llvm::raw_fd_ostream Out(Source, EC);
    ASSERT_FALSE(EC);
    Out << "int sum(int n) {\n"              // 1
           "  int s = 0;\n"                  // 2
           "  for (int i = 0; i < n; i++)\n" // 3
           "    s += i;\n"                   // 4
           "  return s;\n"                   // 5
           "}\n";
  }
  // The first argument is the program name by convention. -g supplies the lines under test, and
  // -disable-O0-optnone keeps clang from marking sum as optnone, the attribute that asks passes to
  // leave a function alone. The strings are only referenced, so Source and Bitcode must outlive
  // the call.
  llvm::StringRef Args[] = {*Clang,       "-O0",
                            "-g",         "-fno-discard-value-names",
                            "-Xclang",    "-disable-O0-optnone",
                            "-emit-llvm", "-c",
                            Source.str(), "-o",
                            Bitcode.str()};
  // The result is the exit code of clang, or a negative number if it could not be run or crashed,
  // so 0 alone means that the bitcode was written.
  ASSERT_EQ(0, llvm::sys::ExecuteAndWait(*Clang, Args));

  llvm::LLVMContext Ctx;
  llvm::SMDiagnostic Err;
  std::unique_ptr<llvm::Module> M = llvm::parseIRFile(Bitcode, Err, Ctx);
  // The files go before their directory, because remove does not delete a directory that still has
  // entries. All this happens ahead of the check of M, so a failed parse leaves nothing behind.
  llvm::sys::fs::remove(Source);
  llvm::sys::fs::remove(Bitcode);
  llvm::sys::fs::remove(Dir);
  ASSERT_TRUE(M);
  llvm::Function &F = *M->getFunction("sum");

  llvm::PassBuilder PB;
  // The managers are declared from the innermost level outwards, so that they are destroyed from
  // the module level inwards, as their references to each other require.
  llvm::LoopAnalysisManager LAM;
  llvm::FunctionAnalysisManager FAM;
  llvm::CGSCCAnalysisManager CGAM;
  llvm::ModuleAnalysisManager MAM;
  PB.registerModuleAnalyses(MAM);
  PB.registerCGSCCAnalyses(CGAM);
  PB.registerFunctionAnalyses(FAM);
  PB.registerLoopAnalyses(LAM);
  // Links the four managers so that a pass at one level can reach the analyses of another. This
  // has to be done before any pass runs.
  PB.crossRegisterProxies(LAM, FAM, CGAM, MAM);
  llvm::FunctionPassManager FPM;
  // Promotion turns the stack slots of s and i into PHIs at the loop header and their declarations
  // into dbg.value calls. Loop simplification then guarantees a single latch, which getLoopLatch
  // below needs to return a block.
  FPM.addPass(llvm::PromotePass());
  FPM.addPass(llvm::LoopSimplifyPass());
  FPM.run(F, FAM);
  // Drops the cached analyses. The dominator tree and loop information below are built directly
  // from the changed function.
  FAM.clear();

  llvm::DominatorTree DT(F);
  llvm::LoopInfo LI(DT);
  ASSERT_EQ(1u, LI.getTopLevelLoops().size());
  llvm::Loop *L = LI.getTopLevelLoops().front();
  llvm::BasicBlock *Header = L->getHeader();
  // Makes sure that the header really starts with a PHI. Otherwise the next check would pass
  // without showing that PHIs are passed over.
  ASSERT_TRUE(llvm::isa<llvm::PHINode>(Header->front()));
  EXPECT_EQ("line 3", getNameOfBB(Header));
  EXPECT_EQ(3u, getLineNumberPred(L->getLoopLatch()));
}

//===----------------------------------------------------------------------===//
// Lines that name loops
//===----------------------------------------------------------------------===//

/// A loop nested in another, as the preparation leaves it: the outer header
/// holds only PHIs and its branch into the inner loop. Each line of 0 leaves
/// out that location or loop metadata.
std::string nestModule(unsigned OuterHeader, unsigned InnerHeader,
                       unsigned OuterStart, unsigned InnerStart) {
  // Yields the debug location to append to an instruction: loc(5) gives ", !dbg !DILocation(line:
  // 5, scope: !10)" and loc(0) the empty string.
  auto loc = [](unsigned Line) {
    return Line ? ", !dbg !DILocation(line: " + std::to_string(Line) +
                      ", scope: !10)"
                : std::string();
  };
  // Yields the reference from a loop's closing branch to its metadata node. It is left out exactly
  // when loopNode leaves out the node, so that no reference lacks a definition.
  auto loop = [](unsigned Start, char const *Id) {
    return Start ? std::string(", !llvm.loop !") + Id : std::string();
  };
  // Defines the node that loop refers to. Its first operand is the node itself, the form LLVM
  // requires of a loop identifier, and the second is the start of the loop. For 3 and "51" the
  // text is "!51 = distinct !{!51, !DILocation(line: 3, scope: !10)}".
  auto loopNode = [](unsigned Start, char const *Id) {
    return Start ? std::string("!") + Id + " = distinct !{!" + Id +
                       ", !DILocation(line: " + std::to_string(Start) +
                       ", scope: !10)}\n"
                 : std::string();
  };
  return R"IR(
define void @f(i32 %n) !dbg !10 {
entry:
  br label %outer
outer:
  %i = phi i32 [ 0, %entry ], [ %i.next, %latch ]
  br label %inner)IR" +
         loc(OuterHeader) + R"IR(
inner:
  %j = phi i32 [ 0, %outer ], [ %j.next, %inner ]
  %j.next = add i32 %j, 1)IR" +
         loc(InnerHeader) + R"IR(
  %c = icmp slt i32 %j.next, %n
  br i1 %c, label %inner, label %latch)IR" +
         loop(InnerStart, "50") + R"IR(
latch:
  %i.next = add i32 %i, 1, !dbg !90
  %d = icmp slt i32 %i.next, %n, !dbg !90
  br i1 %d, label %outer, label %exit, !dbg !90)IR" +
         loop(OuterStart, "51") + R"IR(
exit:
  ret void
}

!llvm.dbg.cu = !{!0}
!llvm.module.flags = !{!2}
!0 = distinct !DICompileUnit(language: DW_LANG_C99, file: !1, producer: "test", isOptimized: false, runtimeVersion: 0, emissionKind: FullDebug)
!1 = !DIFile(filename: "t.c", directory: "/tmp")
!2 = !{i32 2, !"Debug Info Version", i32 3}
!4 = !DISubroutineType(types: !{null})
!10 = distinct !DISubprogram(name: "f", scope: !1, file: !1, line: 1, type: !4, scopeLine: 1, spFlags: DISPFlagDefinition, unit: !0)
!90 = !DILocation(line: 90, scope: !10)
)IR" + loopNode(InnerStart, "50") +
         loopNode(OuterStart, "51");
}

TEST(LoopLines, AnOuterLoopDoesNotTakeTheLineOfItsInnerLoop) {
  struct Case {
    char const *What;
    // The lines passed to nestModule, in the order of its parameters; 0 leaves one out.
    unsigned OuterHeader, InnerHeader, OuterStart, InnerStart;
    unsigned Outer, Inner;
  } const Cases[] = {
      {"header line from the inner loop's header", 5, 5, 3, 5, 3, 5},
      {"header line of the inner loop's start", 23, 24, 12, 23, 12, 24},
      {"a header line of its own", 4, 5, 3, 5, 4, 5},
      {"both loops start on one line", 7, 7, 7, 7, 7, 7},
      {"without loop metadata, as built", 5, 5, 0, 0, 5, 5},
  };
  for (Case const &C : Cases) {
    SCOPED_TRACE(C.What);
    llvm::LLVMContext Ctx;
    llvm::SMDiagnostic Err;
    std::unique_ptr<llvm::Module> M = llvm::parseAssemblyString(
        nestModule(C.OuterHeader, C.InnerHeader, C.OuterStart, C.InnerStart),
        Err, Ctx);
    // FAIL returns from the whole test, so a module that does not parse also ends the remaining
    // cases. The trace names the case that was running.
    if (!M) {
      std::string Msg;
      llvm::raw_string_ostream OS(Msg);
      Err.print("nest", OS);
      FAIL() << OS.str();
    }
    ASSERT_FALSE(llvm::verifyModule(*M, &llvm::errs()));
    llvm::DominatorTree DT(*M->getFunction("f"));
    llvm::LoopInfo LI(DT);
    ASSERT_EQ(1u, LI.getTopLevelLoops().size());
    llvm::Loop const *Outer = LI.getTopLevelLoops().front();
    // front() on an empty list is undefined, so the nesting is asserted before the inner loop is
    // taken.
    ASSERT_EQ(1u, Outer->getSubLoops().size());
    EXPECT_EQ(C.Outer, getLoopLineNumber(Outer));
    EXPECT_EQ(C.Inner, getLoopLineNumber(Outer->getSubLoops().front()));
  }
}

//===----------------------------------------------------------------------===//
// Default values
//===----------------------------------------------------------------------===//

TEST(DefaultValue, ZeroOfTheTypeOrNull) {
  llvm::LLVMContext Ctx;
  llvm::Type *Zeroable[] = {
      llvm::Type::getInt1Ty(Ctx),      llvm::Type::getInt32Ty(Ctx),
      llvm::Type::getInt64Ty(Ctx),     llvm::Type::getHalfTy(Ctx),
      llvm::Type::getFloatTy(Ctx),     llvm::Type::getDoubleTy(Ctx),
      llvm::Type::getX86_FP80Ty(Ctx),  llvm::Type::getFP128Ty(Ctx),
      llvm::Type::getPPC_FP128Ty(Ctx), llvm::Type::getInt8PtrTy(Ctx),
  };
  for (llvm::Type *T : Zeroable) {
    // Types are unique within a context, so comparing the pointers below is enough to show that
    // the constant has exactly the requested type.
    llvm::Constant *C = getDefaultValue(T, Ctx);
    ASSERT_NE(nullptr, C);
    EXPECT_EQ(T, C->getType());
    EXPECT_TRUE(C->isNullValue());
  }
  // Void and label have no zero at all. Arrays and structures do have one in LLVM, yet
  // getDefaultValue answers null for them too, so a caller has to check the result.
  llvm::Type *Others[] = {
      llvm::Type::getVoidTy(Ctx),
      llvm::Type::getLabelTy(Ctx),
      llvm::ArrayType::get(llvm::Type::getInt32Ty(Ctx), 4),
      llvm::StructType::get(
          Ctx, llvm::ArrayRef<llvm::Type *>(llvm::Type::getInt32Ty(Ctx))),
  };
  for (llvm::Type *T : Others)
    EXPECT_EQ(nullptr, getDefaultValue(T, Ctx));
}

//===----------------------------------------------------------------------===//
// Control-flow graph files
//===----------------------------------------------------------------------===//

const char *const GraphModule = R"IR(
define i32 @f(i1 %p) {
entry:
  br i1 %p, label %yes, label %no
yes:
  ret i32 1
no:
  ret i32 0
}

define void @"no/such"() {
  ret void
}
)IR";

/// Runs each test in a fresh working directory, removed afterwards.
class ShowGraph : public testing::Test {
protected:
  // showGraph writes into the current directory, so the old one is saved before the process moves
  // to a new one. The working directory belongs to the whole process, not to one test.
  void SetUp() override {
    llvm::SMDiagnostic Err;
    M = llvm::parseAssemblyString(GraphModule, Err, Ctx);
    ASSERT_TRUE(M);
    ASSERT_FALSE(llvm::sys::fs::current_path(OldDir));
    ASSERT_FALSE(llvm::sys::fs::createUniqueDirectory("mirzel-cfg", Dir));
    ASSERT_FALSE(llvm::sys::fs::set_current_path(Dir));
    // The directory as the process names it (a temporary directory may be
    // reached through a symbolic link).
    ASSERT_FALSE(llvm::sys::fs::current_path(Dir));
  }
  // Leaves the directory before deleting it with everything in it, so the process is never left in
  // a directory that no longer exists.
  void TearDown() override {
    llvm::sys::fs::set_current_path(OldDir);
    llvm::sys::fs::remove_directories(Dir);
  }

  // A file that cannot be read gives a marker text instead of an error, so the checks on its
  // content fail and print that marker.
  std::string readFile(llvm::StringRef Path) {
    auto Buffer = llvm::MemoryBuffer::getFile(Path);
    if (!Buffer)
      return "<missing>";
    return (*Buffer)->getBuffer().str();
  }

  llvm::LLVMContext Ctx;
  std::unique_ptr<llvm::Module> M;
  llvm::SmallString<256> OldDir, Dir;
};

TEST_F(ShowGraph, WritesDotFileNamedAfterTheFunction) {
  llvm::SmallString<256> Expected(Dir);
  // The file name is "cfg", the function name and ".dot" put together: f gives cfgf.dot.
  llvm::sys::path::append(Expected, "cfgf.dot");

  // Only one capture of stderr may be active at a time, so each start is paired with the
  // GetCapturedStderr that ends it.
  testing::internal::CaptureStderr();
  showGraph(M->getFunction("f"), "");
  std::string Log = testing::internal::GetCapturedStderr();
  // The whole message is compared, including its two spaces before "done" and the absolute path.
  // This is why Dir was read back from the process in SetUp.
  EXPECT_EQ("Writing '" + Expected.str().str() + "'...  done. \n", Log);

  std::string Dot = readFile(Expected);
  // A position of 0 means that the file begins with this text. With no title given, the graph is
  // named after the function.
  EXPECT_EQ(0u, Dot.find("digraph \"CFG for 'f' function\" {\n")) << Dot;
  EXPECT_NE(std::string::npos, Dot.find("label=\"CFG for 'f' function\";"))
      << Dot;
  // One node per block, with the full text of the block.
  for (const char *Text : {"entry:", "yes:", "no:", "ret i32 1", "ret i32 0"})
    EXPECT_NE(std::string::npos, Dot.find(Text)) << Text;
  // Each node of the drawing carries one shape attribute, so counting them counts the nodes:
  // entry, yes and no give 3.
  std::size_t Nodes = 0;
  for (std::size_t At = Dot.find("shape=record"); At != std::string::npos;
       At = Dot.find("shape=record", At + 1))
    ++Nodes;
  EXPECT_EQ(3u, Nodes);
  // On a shorter text the subtraction below would wrap around to a huge position and substr would
  // throw.
  ASSERT_GE(Dot.size(), 2u);
  EXPECT_EQ("}\n", Dot.substr(Dot.size() - 2));
}

TEST_F(ShowGraph, GivenTitleIsUsed) {
  testing::internal::CaptureStderr();
  showGraph(M->getFunction("f"), "my title");
  // The text is not needed, but the call ends the capture and restores stderr.
  testing::internal::GetCapturedStderr();
  // The title changes only the heading, not the file name, which still comes from the function.
  // The relative path resolves to the test's own directory.
  std::string Dot = readFile("cfgf.dot");
  EXPECT_EQ(0u, Dot.find("digraph \"my title\" {\n")) << Dot;
}

TEST_F(ShowGraph, UnwritableFileIsReportedNotFatal) {
  // "cfgno" is no directory, so the file cannot be created.
  llvm::SmallString<256> Expected(Dir);
  llvm::sys::path::append(Expected, "cfgno/such.dot");
  testing::internal::CaptureStderr();
  // The slash in the function name turns into a path separator, so the file would be such.dot in a
  // directory cfgno. That the test goes on after this call shows that showGraph returns on
  // failure.
  showGraph(M->getFunction("no/such"), "");
  std::string Log = testing::internal::GetCapturedStderr();
  EXPECT_EQ("Writing '" + Expected.str().str() + "'... error opening file '" +
                Expected.str().str() + "' for writing!\n",
            Log);
}

} // namespace
