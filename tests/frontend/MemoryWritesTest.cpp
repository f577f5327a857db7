//===- MemoryWritesTest.cpp - The writes that may reach each load ---------===//

#include "FrontEndFixture.h"

#include "frontend/MemoryWrites.h"

#include "llvm/IR/Instructions.h"

#include "gtest/gtest.h"

#include <set>
#include <string>

using namespace llvm;
using mirzel::LLVMInterface::MemoryWrites;

namespace {

char const *const Writes = R"IR(
@g = global i32 0
@h = global i32 0
@v = global i32 0

declare void @opaque()
declare i32 @pure(i32) readnone

define void @setsH() {
  store i32 1, i32* @h
  ret void
}

define void @user(i32 %n) {
entry:
  %local = alloca i32
  %before = load i32, i32* @g
  %old = atomicrmw add i32* @g, i32 %n seq_cst
  %afterAdd = load i32, i32* @g
  %onH = atomicrmw xchg i32* @h, i32 %n seq_cst
  store i32 %n, i32* %local
  %pair = cmpxchg i32* %local, i32 0, i32 %n seq_cst seq_cst
  fence seq_cst
  %ordered = load atomic i32, i32* @h seq_cst, align 4
  call void @setsH()
  %p = call i32 @pure(i32 %n)
  %vol = load volatile i32, i32* @v
  %plainV = load i32, i32* @v
  %l = load i32, i32* %local
  br label %loop
loop:
  %inLoop = load i32, i32* @v
  %c = icmp slt i32 %inLoop, %n
  br i1 %c, label %body, label %exit
body:
  %b = atomicrmw sub i32* @v, i32 1 monotonic
  br label %loop
exit:
  ret void
}
)IR";

class MemoryWritesTest : public mirzel::fetest::ModuleTest {
protected:
  MemoryWritesTest() : ModuleTest(Writes), fe(*module, "user") {}

  LoadInst const *load(char const *Name) {
    return cast<LoadInst>(fe.instruction(Name));
  }

  mirzel::fetest::FrontEnd fe;
};

std::set<std::string> names(MemoryWrites::WriteSet const &Writes) {
  std::set<std::string> Names;
  for (Instruction const *I : Writes)
    Names.insert(I->hasName() ? I->getName().str()
                              : std::string(I->getOpcodeName()));
  return Names;
}

TEST_F(MemoryWritesTest, WritesOfEachLocation) {
  MemoryWrites &Memory = fe.creator->memoryWrites();
  struct Case {
    char const *Load;
    std::set<std::string> Writes;
  } const Cases[] = {
      // Atomic operations write where they point, whatever their ordering;
      // loads, fences and a callee that reads nothing write nothing.
      {"before", {"old"}},
      {"ordered", {"onH", "call"}},
      // The store and the exchange of the local, which no call sees.
      {"l", {"store", "pair"}},
      {"inLoop", {"b"}},
  };
  for (Case const &C : Cases) {
    SCOPED_TRACE(C.Load);
    EXPECT_EQ(names(Memory.writesTo(load(C.Load))), C.Writes);
  }
}

TEST_F(MemoryWritesTest, ReadsOfUnknownValues) {
  struct Case {
    char const *Load;
    bool Unknown;
  } const Cases[] = {
      {"before", false},
      {"afterAdd", true},
      // The call writes @h after the exchange; both give unknown values.
      {"ordered", true},
      // Volatile memory changes without a write here.
      {"vol", true},
      {"plainV", false},
      // The exchange of the local writes a value no term names.
      {"l", true},
      // The subtraction in the loop runs before the next pass's read.
      {"inLoop", true},
  };
  for (Case const &C : Cases) {
    SCOPED_TRACE(C.Load);
    EXPECT_EQ(fe.creator->readsUnknownValue(load(C.Load)), C.Unknown);
  }
}

TEST_F(MemoryWritesTest, Reachability) {
  MemoryWrites &Memory = fe.creator->memoryWrites();
  Instruction const *Before = fe.instruction("before");
  Instruction const *Old = fe.instruction("old");
  Instruction const *InLoop = fe.instruction("inLoop");
  Instruction const *Sub = fe.instruction("b");
  EXPECT_TRUE(Memory.canReach(Before, Old));
  // The entry block runs once.
  EXPECT_FALSE(Memory.canReach(Old, Before));
  EXPECT_TRUE(Memory.canReach(Old, InLoop));
  EXPECT_FALSE(Memory.canReach(InLoop, Old));
  // Around the loop, in both directions and to itself.
  EXPECT_TRUE(Memory.canReach(Sub, InLoop));
  EXPECT_TRUE(Memory.canReach(InLoop, Sub));
  EXPECT_TRUE(Memory.canReach(InLoop->getNextNode(), InLoop));
  EXPECT_FALSE(Memory.canReach(&fe.block("exit")->front(), InLoop));
}

} // namespace
