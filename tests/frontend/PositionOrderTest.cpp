//===- PositionOrderTest.cpp - Blocks in their order in the function ------===//

#include "frontend/PositionOrder.h"

#include "FrontEndFixture.h"

#include "gtest/gtest.h"

#include <set>
#include <string>

using namespace mirzel::LLVMInterface;
using mirzel::fetest::parseModule;

namespace {

char const *const FourBlocks = R"(
define void @f() {
a:
  br label %b
b:
  br label %c
c:
  br label %d
d:
  ret void
}
define void @g() {
e:
  ret void
}
)";

/// The names of F's blocks in the order a position-ordered set holds them.
std::string ordered(llvm::Function &F) {
  std::set<llvm::BasicBlock const *, cmpBlockPosition> Blocks;
  for (llvm::BasicBlock const &B : F)
    Blocks.insert(&B);
  std::string Names;
  for (llvm::BasicBlock const *B : Blocks)
    Names += B->getName().str();
  return Names;
}

llvm::BasicBlock *block(llvm::Function &F, llvm::StringRef Name) {
  for (llvm::BasicBlock &B : F)
    if (B.getName() == Name)
      return &B;
  return nullptr;
}

TEST(PositionOrderTest, BlocksFollowTheFunctionEvenAfterAMove) {
  llvm::LLVMContext Context;
  std::unique_ptr<llvm::Module> M = parseModule(Context, FourBlocks);
  llvm::Function &F = *M->getFunction("f");
  cmpBlockPosition Less;
  EXPECT_EQ("abcd", ordered(F));
  EXPECT_TRUE(Less(nullptr, block(F, "a")));
  EXPECT_FALSE(Less(block(F, "c"), block(F, "c")));

  // A block moved after the places were taken is found at its new place.
  block(F, "b")->moveAfter(block(F, "d"));
  EXPECT_EQ("acdb", ordered(F));
  EXPECT_TRUE(Less(block(F, "d"), block(F, "b")));

  // Another function's blocks, and the same function after forgetting.
  llvm::Function &G = *M->getFunction("g");
  EXPECT_EQ("e", ordered(G));
  forgetBlockPositions();
  EXPECT_EQ("acdb", ordered(F));
}

} // namespace
