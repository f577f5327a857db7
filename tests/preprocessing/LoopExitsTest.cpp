//===- LoopExitsTest.cpp - Tests of where a loop is left ------------------===//

#include "PreprocessingTestSupport.h"

#include "preprocessing/LoopExits.h"

#include "llvm/Analysis/LoopInfo.h"
#include "llvm/IR/Dominators.h"
#include "llvm/IR/LLVMContext.h"

using namespace llvm;
using namespace mirzel;
using namespace mirzel::testing_support;

namespace {

/// Whether the innermost loop of each function of M is left in its body,
/// by function name.
std::map<std::string, bool> innermostLeftInBody(Module &M) {
  std::map<std::string, bool> Answers;
  for (Function &F : M) {
    if (F.isDeclaration())
      continue;
    DominatorTree DT(F);
    LoopInfo LI(DT);
    Loop const *Innermost = nullptr;
    for (Loop const *L : LI.getLoopsInPreorder())
      Innermost = L;
    if (Innermost)
      Answers[F.getName().str()] = isLeftInBody(Innermost);
  }
  return Answers;
}

// Loops left at their own test, however complex, and loops left from
// their body: after the body ran, or at a test inside the body.
char const *const ShapesSource = R"C(int x;
void plain(int n) { int j = 0; while (j < n) j++; }
void counted(int n) { for (int j = 0; j < n; j++) x++; }
void two_tests(int n, int m) { int j = 0; while (j < n && j < m) j++; }
void step_in_test(int n) { int j = 0; while (j++ < n) x++; }
void do_while(int n) { int j = 0; do j++; while (j < n); }
void forever(int n) { int j = 0; while (1) { j++; if (j >= n) break; } }
void test_first(int n) { int j = 0; while (j < n) { if (x) break; j++; } }
void returns(int n) { for (int j = 0; j < n; j++) if (x) return; }
void inner_break(int n) {
  for (int i = 0; i < n; i++)
    for (int j = 0; ; j++)
      if (j >= i)
        break;
}
)C";

TEST(LoopExitsTest, TellsTheLoopTestFromExitsInTheBody) {
  LLVMContext Context;
  std::unique_ptr<Module> M = compileC(Context, ShapesSource);
  ASSERT_TRUE(M);
  std::unique_ptr<PreparedModule> Prepared = prepare(*M);
  std::map<std::string, bool> const Expected = {
      {"plain", false},        {"counted", false}, {"two_tests", false},
      {"step_in_test", false}, {"do_while", true}, {"forever", true},
      {"test_first", true},    {"returns", true},  {"inner_break", true}};
  EXPECT_EQ(Expected, innermostLeftInBody(*M));
}

// Without debug locations only the shape speaks: a test at the header
// that computes nothing else, or anything more.
char const *const WithoutLocations = R"IR(
define void @test_only(i32 %n) {
entry:
  br label %header
header:
  %j = phi i32 [ 0, %entry ], [ %next, %body ]
  %limit = sub i32 %n, 1
  %c = icmp slt i32 %j, %limit
  br i1 %c, label %body, label %exit
body:
  %next = add i32 %j, 1
  br label %header
exit:
  ret void
}

define void @work_then_test(i32 %n) {
entry:
  br label %header
header:
  %j = phi i32 [ 0, %entry ], [ %next, %latch ]
  %next = add i32 %j, 1
  %c = icmp slt i32 %next, %n
  br i1 %c, label %latch, label %exit
latch:
  br label %header
exit:
  ret void
}

define void @left_from_body(i32 %n, i1 %b) {
entry:
  br label %header
header:
  %j = phi i32 [ 0, %entry ], [ %next, %body ]
  %c = icmp slt i32 %j, %n
  br i1 %c, label %body, label %exit
body:
  %next = add i32 %j, 1
  br i1 %b, label %header, label %exit
exit:
  ret void
}
)IR";

TEST(LoopExitsTest, WithoutLocationsTheHeaderMustOnlyTest) {
  LLVMContext Context;
  std::unique_ptr<Module> M = parseIR(Context, WithoutLocations);
  ASSERT_TRUE(M);
  std::map<std::string, bool> const Expected = {
      {"test_only", false}, {"work_then_test", true}, {"left_from_body", true}};
  EXPECT_EQ(Expected, innermostLeftInBody(*M));
}

} // namespace
