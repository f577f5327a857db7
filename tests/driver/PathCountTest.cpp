//===- PathCountTest.cpp - Counting the paths of a loop before slicing ----===//

#include "driver/mirzel.h"

#include "common/MirzelConfig.h"
#include "preprocessing/CollectAllLoops.h"

#include "support/TestSupport.h"

#include "llvm/AsmParser/Parser.h"
#include "llvm/IR/Dominators.h"
#include "llvm/IR/LLVMContext.h"
#include "llvm/IR/Module.h"
#include "llvm/Support/SourceMgr.h"
#include "llvm/Support/raw_ostream.h"

#include <gtest/gtest.h>

#include <string>

using namespace llvm;

namespace mirzel {
namespace {

using LLVMPreprocessing::MyLoopInfo;

/// A loop with header "h" whose body is a chain of Diamonds two-way
/// branches (2^Diamonds paths), then a fan of Fanout blocks into the latch
/// "x", optionally with an inner loop "ih" (latch "il") before the fan.
std::string loopModule(int Diamonds, int Fanout, bool InnerLoop) {
  std::string IR = "define void @f(i1 %c, i32 %s) {\nentry:\n  br label %h\n"
                   "h:\n  br label %d0\n";
  for (int I = 0; I < Diamonds; ++I) {
    std::string N = std::to_string(I), Next = std::to_string(I + 1);
    IR += "d" + N + ":\n  br i1 %c, label %a" + N + ", label %b" + N + "\n";
    IR += "a" + N + ":\n  br label %d" + Next + "\n";
    IR += "b" + N + ":\n  br label %d" + Next + "\n";
  }
  IR += "d" + std::to_string(Diamonds) + ":\n";
  if (InnerLoop)
    IR += "  br label %ih\nih:\n  br label %il\nil:\n"
          "  br i1 %c, label %ih, label %fan\nfan:\n";
  IR += "  switch i32 %s, label %p0 [";
  for (int I = 1; I < Fanout; ++I)
    IR += " i32 " + std::to_string(I) + ", label %p" + std::to_string(I);
  IR += " ]\n";
  for (int I = 0; I < Fanout; ++I)
    IR += "p" + std::to_string(I) + ":\n  br label %x\n";
  IR += "x:\n  br i1 %c, label %h, label %exit\nexit:\n  ret void\n}\n";
  return IR;
}

BasicBlock *block(Function &F, StringRef Name) {
  for (BasicBlock &B : F)
    if (B.getName() == Name)
      return &B;
  return nullptr;
}

TEST(PathCountTest, SumsStopOncePastTheLimit) {
  struct {
    char const *Name;
    int Diamonds, Fanout;
    bool InnerLoop;
    unsigned Expected;
  } const Cases[] = {
      {"one path", 0, 1, false, 1},
      {"two diamonds", 2, 1, false, 4},
      {"fan of three", 2, 3, false, 12},
      {"an inner loop's back edge is not followed", 1, 2, true, 4},
      // 4096 paths per predecessor: the second passes the limit, the third
      // is never visited.
      {"two big predecessors", 12, 2, false, 8192},
      {"three big predecessors", 12, 3, false, 8192},
      {"passing the limit within the chain", 13, 1, false, 8192},
  };
  for (auto const &Case : Cases) {
    SCOPED_TRACE(Case.Name);
    LLVMContext Context;
    SMDiagnostic Error;
    std::unique_ptr<Module> M = parseAssemblyString(
        loopModule(Case.Diamonds, Case.Fanout, Case.InnerLoop), Error, Context);
    ASSERT_TRUE(M) << Error.getMessage().str();
    Function &F = *M->getFunction("f");
    DominatorTreeBase<BasicBlock, false> Dominators;
    Dominators.recalculate(F);
    BasicBlock *Header = block(F, "h");
    EXPECT_EQ(Case.Expected, recPathCount(block(F, "x"), Header, Dominators));
    EXPECT_EQ(1u, recPathCount(Header, Header, Dominators));

    // The loop's count: its latch's paths, printed, plus an inner loop's.
    MyLoopInfo Loop(Header, block(F, "x"), nullptr, 1);
    unsigned Inner = 0;
    if (Case.InnerLoop) {
      Loop.subLoops.push_back(
          new MyLoopInfo(block(F, "ih"), block(F, "il"), &Loop, 2));
      Inner = 1;
    }
    unsigned Count = 0;
    std::string Printed =
        test::captureOutput([&] { Count = countNumberOfPaths(&F, &Loop); });
    EXPECT_EQ(Case.Expected + Inner, Count);
    std::string Expected = "bb: " + std::to_string(Case.Expected) + "\n";
    if (Case.InnerLoop)
      Expected += "bb: 1\n";
    EXPECT_EQ(Expected, Printed);
  }
}

TEST(PathCountTest, IrreducibleRegionCountsNothing) {
  LLVMContext Context;
  SMDiagnostic Error;
  // A cycle between l1 and l2 entered at both.
  std::unique_ptr<Module> M = parseAssemblyString(R"IR(
define void @f(i1 %c) {
entry:
  br i1 %c, label %l1, label %l2
l1:
  br label %l2
l2:
  br i1 %c, label %l1, label %exit
exit:
  ret void
}
)IR",
                                                  Error, Context);
  ASSERT_TRUE(M);
  Function &F = *M->getFunction("f");
  MyLoopInfo Loop(block(F, "l1"), block(F, "l2"), nullptr, 1);
  unsigned Count = 1;
  EXPECT_EQ(
      "", test::captureOutput([&] { Count = countNumberOfPaths(&F, &Loop); }));
  EXPECT_EQ(0u, Count);
}

} // namespace
} // namespace mirzel
