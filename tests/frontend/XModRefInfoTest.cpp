//===- XModRefInfoTest.cpp - Summaries of what code reads and writes ------===//

#include "FrontEndFixture.h"

#include "frontend/XModRefInfo.h"

#include "llvm/IR/Constants.h"
#include "llvm/IR/Function.h"
#include "llvm/IR/InstIterator.h"
#include "llvm/IR/Instructions.h"

#include "gtest/gtest.h"

#include <memory>
#include <string>
#include <vector>

using namespace llvm;
using mirzel::LLVMInterface::LLVMXProgramCreator2;
typedef LLVMXProgramCreator2::XModRefInfo XModRefInfo;

namespace {

char const *const Functions = R"IR(
@g = global i32 0
@h = global i32 0
@bytes = global i32 0
@table = global [4 x i32] zeroinitializer

define void @writes(i32* %p, i32** %pp, i32* %r, i32 %n) {
  store i32 1, i32* %p
  store i32 2, i32* @g
  %q = load i32*, i32** %pp
  store i32 3, i32* %q
  %v = load i32, i32* %r
  ret void
}

define void @callsOnly(i32* %p) {
  call void @writes(i32* %p, i32** null, i32* %p, i32 0)
  ret void
}

define void @local(i32 %x) {
  %slot = alloca i32
  store i32 %x, i32* %slot
  ret void
}

define void @element(i32* %a, i64 %i, i32* %base) {
  %idx = ptrtoint i32* %base to i64
  %e = getelementptr i32, i32* %a, i64 %i
  store i32 0, i32* %e
  %f = getelementptr i32, i32* %a, i64 %idx
  store i32 0, i32* %f
  %t = getelementptr [4 x i32], [4 x i32]* @table, i64 0, i64 %i
  %tv = load i32, i32* %t
  ret void
}

define void @cycle(i32* %a, i32* %b, i1 %c) {
entry:
  br label %loop
loop:
  %p = phi i32* [ %a, %entry ], [ %next, %loop ]
  %s = select i1 %c, i32* %p, i32* %b
  %next = getelementptr i32, i32* %s, i64 1
  store i32 0, i32* %p
  br i1 %c, label %loop, label %exit
exit:
  ret void
}

define void @throughCast() {
  store i8 0, i8* bitcast (i32* @bytes to i8*)
  %v = load i8, i8* bitcast (i32* @h to i8*)
  ret void
}

define void @chosenConstant() {
  store i32 1, i32* select (i1 icmp ult (i64 ptrtoint (i32* @g to i64), i64 ptrtoint (i32* @h to i64)), i32* @g, i32* @h)
  %v = load i32, i32* getelementptr (i32, i32* select (i1 icmp ult (i64 ptrtoint (i32* @bytes to i64), i64 ptrtoint (i32* @h to i64)), i32* @bytes, i32* @h), i64 1)
  ret void
}
)IR";

struct Expected {
  char const *Function;
  std::vector<std::string> ArgumentsWritten, GlobalsWritten, ArgumentsRead,
      GlobalsRead;
};

template <typename Set> std::vector<std::string> names(Set const &Values) {
  std::vector<std::string> Names;
  for (auto const *V : Values)
    Names.push_back(V->getName().str());
  return Names;
}

class XModRefInfoTest : public mirzel::fetest::ModuleTest {
protected:
  XModRefInfoTest() : ModuleTest(Functions) {}

  std::unique_ptr<XModRefInfo> summarise(char const *Name) {
    Function *F = module->getFunction(Name);
    auto Info = std::make_unique<XModRefInfo>(F->getName().str());
    Info->addBlocks(F->begin(), F->end());
    return Info;
  }

  Value *value(char const *FunctionName, char const *ValueName) {
    Function *F = module->getFunction(FunctionName);
    for (Argument &A : F->args())
      if (A.getName() == ValueName)
        return &A;
    for (Instruction &I : instructions(F))
      if (I.getName() == ValueName)
        return &I;
    return nullptr;
  }
};

TEST_F(XModRefInfoTest, ArgumentsAndGlobalsBehindAddresses) {
  Expected const Cases[] = {
      // A store through a pointer loaded from %pp enters %pp.
      {"writes", {"p", "pp"}, {"g"}, {"pp", "r"}, {}},
      // Callees are not looked into.
      {"callsOnly", {}, {}, {}, {}},
      {"local", {}, {}, {}, {}},
      // Indices are never walked, even when computed from a pointer.
      {"element", {"a"}, {}, {}, {"table"}},
      // φ-nodes and selections meet themselves again through %next.
      {"cycle", {"a", "b"}, {}, {}, {}},
      // A global seen through a cast constant expression is still the one
      // written.
      {"throughCast", {}, {"bytes"}, {}, {"h"}},
      // A choice between globals folded into a constant, also under an
      // offset: both globals, and those its condition compares.
      {"chosenConstant", {}, {"g", "h"}, {}, {"bytes", "h"}},
  };
  for (Expected const &Case : Cases) {
    SCOPED_TRACE(Case.Function);
    std::unique_ptr<XModRefInfo> Info = summarise(Case.Function);
    EXPECT_EQ(Info->name, Case.Function);
    EXPECT_EQ(names(Info->argumentsWritten), Case.ArgumentsWritten);
    EXPECT_EQ(names(Info->globalsWritten), Case.GlobalsWritten);
    EXPECT_EQ(names(Info->argumentsRead), Case.ArgumentsRead);
    EXPECT_EQ(names(Info->globalsRead), Case.GlobalsRead);
  }
}

TEST_F(XModRefInfoTest, MightBeReadFollowsAddressComputations) {
  std::unique_ptr<XModRefInfo> Info = summarise("element");
  // The loaded-from address itself and the base it is computed from.
  EXPECT_TRUE(Info->mightBeRead(value("element", "t")));
  EXPECT_TRUE(Info->mightBeRead(module->getGlobalVariable("table")));
  // %tv is a load from %t: its operand was read from.
  EXPECT_TRUE(Info->mightBeRead(value("element", "tv")));
  // Written, never read; an index; a constant.
  EXPECT_FALSE(Info->mightBeRead(value("element", "a")));
  EXPECT_FALSE(Info->mightBeRead(value("element", "i")));
  EXPECT_FALSE(
      Info->mightBeRead(ConstantInt::get(Type::getInt64Ty(context), 0)));

  // A cycle of φ-nodes that never reaches a read address ends.
  std::unique_ptr<XModRefInfo> Cycle = summarise("cycle");
  EXPECT_FALSE(Cycle->mightBeRead(value("cycle", "p")));
  std::unique_ptr<XModRefInfo> Writes = summarise("writes");
  // %q is loaded through %pp, so it shares %pp's address computation.
  EXPECT_TRUE(Writes->mightBeRead(value("writes", "q")));
  EXPECT_FALSE(Writes->mightBeRead(value("writes", "p")));
}

// Each function writes and reads through one address; the name says where
// the address comes from.
char const *const Origins = R"IR(
@g = global i32 0
@slot = global i32* null
@cell = global i64 0
@unread = global i32 0

declare i32* @source()

define void @global() {
  store i32 1, i32* @g
  %v = load i32, i32* @g
  ret void
}

define void @argument(i32* %p) {
  store i32 1, i32* %p
  %v = load i32, i32* %p
  ret void
}

define void @local() {
  %a = alloca [2 x i32]
  %e = getelementptr [2 x i32], [2 x i32]* %a, i64 0, i64 1
  store i32 1, i32* %e
  %v = load i32, i32* %e
  ret void
}

define void @null() {
  store i32 1, i32* null
  %z = getelementptr i32, i32* null, i64 0
  store i32 1, i32* %z
  ret void
}

define void @offsetFromNull(i64 %k) {
  %p = getelementptr inbounds i32, i32* null, i64 %k
  store i32 1, i32* %p
  %u = getelementptr i32, i32* undef, i64 %k
  %v = load i32, i32* %u
  ret void
}

define void @constantOffsetFromNull() {
  store i32 1, i32* getelementptr inbounds (i32, i32* null, i64 67108864)
  %v = load i32, i32* bitcast (i8* getelementptr (i8, i8* null, i64 4) to i32*)
  ret void
}

define void @castAndOffset(i8* %p) {
  %c = bitcast i8* %p to i32*
  %e = getelementptr i32, i32* %c, i64 3
  %s = addrspacecast i32* %e to i32 addrspace(1)*
  store i32 1, i32 addrspace(1)* %s
  %v = load i32, i32* getelementptr (i32, i32* bitcast (i64* @cell to i32*), i64 1)
  ret void
}

define void @chosen(i32* %p, i1 %c) {
entry:
  br i1 %c, label %then, label %join
then:
  br label %join
join:
  %q = phi i32* [ %p, %entry ], [ @g, %then ]
  %s = select i1 %c, i32* %q, i32* %p
  store i32 1, i32* %s
  %v = load i32, i32* %s
  ret void
}

define void @loaded() {
  %p = load i32*, i32** @slot
  store i32 1, i32* %p
  %v = load i32, i32* %p
  ret void
}

define void @returned() {
  %p = call i32* @source()
  store i32 1, i32* %p
  %v = load i32, i32* %p
  ret void
}

define void @exchanged(i32* %p) {
  %old = atomicrmw xchg i64* @cell, i64 0 seq_cst
  %q = inttoptr i64 %old to i32*
  store i32 1, i32* %q
  %v = load i32, i32* %q
  ret void
}

define void @compareExchanged() {
  %pair = cmpxchg i64* @cell, i64 0, i64 1 seq_cst seq_cst
  %old = extractvalue { i64, i1 } %pair, 0
  %q = inttoptr i64 %old to i32*
  store i32 1, i32* %q
  %v = load i32, i32* %q
  ret void
}

define void @fromArgumentInteger(i32* %p) {
  %i = ptrtoint i32* %p to i64
  %j = add i64 %i, 4
  %q = inttoptr i64 %j to i32*
  store i32 1, i32* %q
  %v = load i32, i32* %q
  ret void
}

define void @fixedAddress() {
  store i32 1, i32* inttoptr (i64 268435456 to i32*)
  %v = load i32, i32* getelementptr (i32, i32* inttoptr (i64 268435456 to i32*), i64 1)
  ret void
}

define void @aggregate({ i32*, i32 } %agg) {
  %p = extractvalue { i32*, i32 } %agg, 0
  store i32 1, i32* %p
  %v = load i32, i32* %p
  ret void
}

define void @variadic(i8* %list) {
  %p = va_arg i8* %list, i32*
  store i32 1, i32* %p
  %v = load i32, i32* %p
  ret void
}

define void @frozen(i32* %p) {
  %q = freeze i32* %p
  store i32 1, i32* %q
  %v = load i32, i32* %q
  ret void
}

define void @chosenConstant() {
  store i32 1, i32* select (i1 icmp ult (i64 ptrtoint (i32* @g to i64), i64 ptrtoint (i32* @unread to i64)), i32* @g, i32* @unread)
  %v = load i32, i32* select (i1 icmp ult (i64 ptrtoint (i32* @g to i64), i64 ptrtoint (i64* @cell to i64)), i32* @g, i32* bitcast (i64* @cell to i32*))
  ret void
}

define void @choiceOfLoaded(i32* %p, i1 %c) {
entry:
  %l = load i32*, i32** @slot
  br i1 %c, label %then, label %join
then:
  br label %join
join:
  %q = phi i32* [ %p, %entry ], [ %l, %then ]
  %s = select i1 %c, i32* @g, i32* %q
  store i32 1, i32* %s
  %v = load i32, i32* %s
  ret void
}
)IR";

class OriginTest : public mirzel::fetest::ModuleTest {
protected:
  OriginTest() : ModuleTest(Origins) {}
};

TEST_F(OriginTest, AddressesOfUnknownOriginMayReachAnyMemory) {
  struct Case {
    char const *Function;
    bool Unknown;
  } const Cases[] = {
      {"global", false},
      {"argument", false},
      {"local", false},
      {"null", false},
      // Pointer casts and offsets, instructions and constant expressions.
      {"castAndOffset", false},
      // φ-nodes and selections of understood origins.
      {"chosen", false},
      {"chosenConstant", false},
      {"loaded", true},
      {"returned", true},
      // What an atomic operation gives back is memory's old value.
      {"exchanged", true},
      {"compareExchanged", true},
      // An address made from an integer may be any address, even where the
      // integer was a pointer, and even a constant one.
      {"fromArgumentInteger", true},
      {"fixedAddress", true},
      // An offset from null is counted from address zero, so it is made
      // from an integer as well.
      {"offsetFromNull", true},
      {"constantOffsetFromNull", true},
      {"aggregate", true},
      {"variadic", true},
      // A kind that is not understood counts as unknown.
      {"frozen", true},
      // One unknown origin among understood ones is enough.
      {"choiceOfLoaded", true},
  };
  for (Case const &C : Cases) {
    SCOPED_TRACE(C.Function);
    Function *F = module->getFunction(C.Function);
    XModRefInfo Info(C.Function);
    Info.addBlocks(F->begin(), F->end());
    EXPECT_EQ(Info.writesUnknown, C.Unknown);
    EXPECT_EQ(Info.readsUnknown, C.Unknown);
    // A read of unknown origin may read any global.
    EXPECT_EQ(Info.mightBeRead(module->getGlobalVariable("unread")), C.Unknown);
  }
}

TEST_F(OriginTest, PointersOfUnknownOriginMightBeRead) {
  Function *F = module->getFunction("argument");
  XModRefInfo Info("argument");
  Info.addBlocks(F->begin(), F->end());
  ASSERT_FALSE(Info.readsUnknown);
  Constant *Fixed = ConstantExpr::getIntToPtr(
      ConstantInt::get(Type::getInt64Ty(context), 268435456),
      Type::getInt32PtrTy(context));
  // It may be the address the code reads through.
  EXPECT_TRUE(Info.mightBeRead(Fixed));
  // Memory the code never reads through.
  EXPECT_FALSE(Info.mightBeRead(module->getGlobalVariable("g")));
  EXPECT_FALSE(
      Info.mightBeRead(ConstantPointerNull::get(Type::getInt32PtrTy(context))));
  // Code that reads no memory reads none of it.
  XModRefInfo Nothing("nothing");
  EXPECT_FALSE(Nothing.mightBeRead(Fixed));
}

char const *const Calls = R"IR(
@g = global i32 0
@h = global i32 0
@slot = global i32* null
@passed = global i32 0
@counted = global i32 0

declare void @opaque()
declare void @fill(i32*)
declare i32 @pure(i32) readnone
declare void @llvm.memset.p0i8.i64(i8*, i8, i64, i1)
declare void @llvm.lifetime.start.p0i8(i64, i8*)

define void @writer(i32* %w) {
  store i32 7, i32* %w
  store i32 8, i32* @g
  ret void
}

define void @relay(i32* %r) {
  call void @writer(i32* %r)
  ret void
}

define void @writeThrough(i32* %w) {
  store i32 7, i32* %w
  ret void
}

define void @touchH() {
  store i32 1, i32* @h
  ret void
}

define void @callsOpaque() {
  call void @opaque()
  ret void
}

define void @relayFixed() {
  call void @writer(i32* inttoptr (i64 4096 to i32*))
  ret void
}

define void @recursive(i32 %n) {
  call void @recursive(i32 %n)
  ret void
}

define void @throughMemory() {
  %p = load i32*, i32** @slot
  store i32 1, i32* %p
  ret void
}

define void @atomics(i32* %a, i32* %c) {
  %old = atomicrmw add i32* @g, i32 1 seq_cst
  %pair = cmpxchg i32* %c, i32 0, i32 1 seq_cst seq_cst
  %v = load atomic i32, i32* %a seq_cst, align 4
  fence seq_cst
  ret void
}

define void @clears(i8* %d, i8* %m) {
  call void @llvm.memset.p0i8.i64(i8* %d, i8 0, i64 4, i1 false)
  call void @llvm.lifetime.start.p0i8(i64 4, i8* %m)
  %x = call i32 @pure(i32 1)
  ret void
}

define void @user(i32* %arg, i32 %n) {
entry:
  %local = alloca i32
  %kept = alloca i32
  %first = load i32, i32* @g
  call void @touchH()
  br label %loop
loop:
  %vg = load i32, i32* @g
  %vh = load i32, i32* @h
  %va = load i32, i32* %arg
  %vl = load i32, i32* %local
  %vk = load i32, i32* %kept
  %vp = load i32, i32* @passed
  %vc = load i32, i32* @counted
  %c = icmp slt i32 %vg, %n
  br i1 %c, label %body, label %exit
body:
  call void @relay(i32* %local)
  call i32 @pure(i32 %n)
  call void bitcast (void (i32*)* @writeThrough to void (i64)*)(i64 ptrtoint (i32* @passed to i64))
  %cell = getelementptr inbounds i32, i32* null, i64 ptrtoint (i32* @counted to i64)
  call void @writeThrough(i32* %cell)
  br label %loop
exit:
  ret void
}
)IR";

class CallSummaryTest : public mirzel::fetest::ModuleTest {
protected:
  CallSummaryTest() : ModuleTest(Calls), fe(*module, "user") {}
  mirzel::fetest::FrontEnd fe;
};

TEST_F(CallSummaryTest, SummariesFollowTheCalls) {
  struct Case {
    char const *Function;
    std::vector<std::string> ArgumentsWritten, GlobalsWritten;
    bool Unknown;
  } const Cases[] = {
      {"writer", {"w"}, {"g"}, false},
      // What the callee writes through its parameter is written through
      // the caller's actual argument.
      {"relay", {"r"}, {"g"}, false},
      {"callsOpaque", {}, {}, true},
      // The callee writes through a fixed address.
      {"relayFixed", {}, {"g"}, true},
      {"recursive", {}, {}, true},
      // The pointer written through was read from @slot: where it points
      // is not known.
      {"throughMemory", {}, {"slot"}, true},
      // Atomic operations write where they point; an ordered load and a
      // fence write nothing.
      {"atomics", {"c"}, {"g"}, false},
      // memset writes its destination only; a marker and a callee that
      // reads no memory write nothing.
      {"clears", {"d"}, {}, false},
  };
  for (Case const &C : Cases) {
    SCOPED_TRACE(C.Function);
    Handle<XModRefInfo const> Info =
        fe.creator->getModRefInfo(module->getFunction(C.Function));
    EXPECT_EQ(names(Info->argumentsWritten), C.ArgumentsWritten);
    EXPECT_EQ(names(Info->globalsWritten), C.GlobalsWritten);
    EXPECT_EQ(Info->writesUnknown, C.Unknown);
  }
}

TEST_F(CallSummaryTest, LoadsAfterCallsThatMayWriteThem) {
  struct Case {
    char const *Load;
    bool Written;
  } const Cases[] = {
      // @relay writes @g inside the loop, before the next pass's load.
      {"vg", true},
      // Before every call.
      {"first", false},
      // Only @touchH writes @h, before the loop.
      {"vh", true},
      // The argument may point to @g.
      {"va", true},
      // Passed to @relay, which writes through it.
      {"vl", true},
      // A local whose address no call sees.
      {"vk", false},
      // Its address passed as an integer, through a call of another
      // function type, to a callee that writes through its parameter.
      {"vp", true},
  };
  for (Case const &C : Cases) {
    SCOPED_TRACE(C.Load);
    auto const *Load = cast<LoadInst>(fe.instruction(C.Load));
    EXPECT_EQ(fe.creator->readsUnknownValue(Load), C.Written);
  }
}

TEST_F(CallSummaryTest, ActualsCountedFromNullMayReachAnyMemory) {
  // LLVM's alias analysis takes an offset from null for no memory at all;
  // the address of @counted counted so is passed to a callee that writes
  // through its parameter.
  auto const *Cell = fe.instruction("cell");
  auto const *Call = cast<CallBase>(*Cell->user_begin());
  auto const *Counted = cast<LoadInst>(fe.instruction("vc"));
  EXPECT_TRUE(fe.creator->callMayWrite(Call, MemoryLocation::get(Counted)));
  // A local whose address never escapes stays out of its reach.
  auto const *Kept = cast<LoadInst>(fe.instruction("vk"));
  EXPECT_FALSE(fe.creator->callMayWrite(Call, MemoryLocation::get(Kept)));
}

} // namespace
