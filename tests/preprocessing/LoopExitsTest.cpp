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

/// Whether each loop of each function of M is left in its body, in
/// preorder (outer loops first), by function name.
std::map<std::string, std::vector<bool>> leftInBodyByLoop(Module &M) {
  std::map<std::string, std::vector<bool>> Answers;
  for (Function &F : M) {
    if (F.isDeclaration())
      continue;
    DominatorTree DT(F);
    LoopInfo LI(DT);
    for (Loop const *L : LI.getLoopsInPreorder())
      Answers[F.getName().str()].push_back(isLeftInBody(L));
  }
  return Answers;
}

// Loops left at their own test, however complex, and loops left from
// their body: after the body ran, or at a test inside the body. In a
// macro every instruction has the location of the macro's use, so only
// the control flow can tell a pass that ran the body.
char const *const ShapesSource = R"C(int x;
int f(void);
#define UNTIL_DONE(i, n, m) for (;;) { int j = 0; while (j < m) j++; i++; if (i >= n) break; }
#define REPEAT(i, n) do { i++; } while (i < n)
#define COUNT(n) for (int j = 0; j < n; j++) x++
#define SCAN(j, n) while (j < n) { if (x) break; j++; }
#define CALL_IN_TEST(j, n) while (j < n && f() > 0) { j++; }
void plain(int n) { int j = 0; while (j < n) j++; }
void counted(int n) { for (int j = 0; j < n; j++) x++; }
void two_tests(int n, int m) { int j = 0; while (j < n && j < m) j++; }
void step_in_test(int n) { int j = 0; while (j++ < n) x++; }
void do_while(int n) { int j = 0; do j++; while (j < n); }
void forever(int n) { int j = 0; while (1) { j++; if (j >= n) break; } }
void test_first(int n) { int j = 0; while (j < n) { if (x) break; j++; } }
void call_second(int n) { int j = 0; while (j < n && f() > 0) j++; }
void call_in_choice(int n) { int j = 0; while (j < n ? f() : 0) j++; }
void call_then_break(int n) { int j = 0; while (j < n) { if (f() > 0) break; j++; } }
void returns(int n) { for (int j = 0; j < n; j++) if (x) return; }
void inner_break(int n) {
  for (int i = 0; i < n; i++)
    for (int j = 0; ; j++)
      if (j >= i)
        break;
}
void macro_until_done(int n, int m) { int i = 0; UNTIL_DONE(i, n, m); }
void macro_do_while(int n) { int i = 0; REPEAT(i, n); }
void macro_for(int n) { COUNT(n); }
void macro_break_first(int n) { int j = 0; SCAN(j, n); }
void macro_call_in_test(int n) { int j = 0; CALL_IN_TEST(j, n); }
)C";

TEST(LoopExitsTest, TellsTheLoopTestFromExitsInTheBody) {
  LLVMContext Context;
  std::unique_ptr<Module> M = compileC(Context, ShapesSource);
  ASSERT_TRUE(M);
  std::unique_ptr<PreparedModule> Prepared = prepare(*M);
  // A break before any work in a macro leaves a pass that ran nothing but
  // tests: the control flow allows it to count as the loop's test.
  std::map<std::string, std::vector<bool>> const Expected = {
      {"plain", {false}},
      {"counted", {false}},
      {"two_tests", {false}},
      {"step_in_test", {false}},
      {"do_while", {true}},
      {"forever", {true}},
      {"test_first", {true}},
      {"call_second", {false}},
      {"call_in_choice", {false}},
      {"call_then_break", {true}},
      {"returns", {true}},
      {"inner_break", {false, true}},
      {"macro_until_done", {true, false}},
      {"macro_do_while", {true}},
      {"macro_for", {false}},
      {"macro_break_first", {false}},
      {"macro_call_in_test", {false}}};
  EXPECT_EQ(Expected, leftInBodyByLoop(*M));
}

// Without debug locations only the shape speaks: tests reached from the
// header by testing alone, or a way out after work or an inner loop.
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

define void @second_test(i32 %n, i32 %m) {
entry:
  br label %header
header:
  %j = phi i32 [ 0, %entry ], [ %next, %body ]
  %c = icmp slt i32 %j, %n
  br i1 %c, label %also, label %exit
also:
  %d = icmp slt i32 %j, %m
  br i1 %d, label %body, label %exit
body:
  %next = add i32 %j, 1
  br label %header
exit:
  ret void
}

define void @test_after_work(i32 %n) {
entry:
  br label %header
header:
  %j = phi i32 [ 0, %entry ], [ %next, %latch ]
  %next = add i32 %j, 1
  br label %test
test:
  %c = icmp slt i32 %next, %n
  br i1 %c, label %latch, label %exit
latch:
  br label %header
exit:
  ret void
}

define void @test_after_inner_loop(i32 %n, i32 %m) {
entry:
  br label %header
header:
  %i = phi i32 [ 0, %entry ], [ %i.next, %test ]
  br label %inner
inner:
  %j = phi i32 [ 0, %header ], [ %j.next, %inner ]
  %j.next = add i32 %j, 1
  %more = icmp slt i32 %j.next, %m
  br i1 %more, label %inner, label %after
after:
  %i.next = add i32 %i, 1
  br label %test
test:
  %c = icmp slt i32 %i.next, %n
  br i1 %c, label %back, label %exit
back:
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
  std::map<std::string, std::vector<bool>> const Expected = {
      {"test_only", {false}},
      {"work_then_test", {true}},
      {"second_test", {false}},
      {"test_after_work", {true}},
      {"test_after_inner_loop", {true, true}},
      {"left_from_body", {true}}};
  EXPECT_EQ(Expected, leftInBodyByLoop(*M));
}

} // namespace
