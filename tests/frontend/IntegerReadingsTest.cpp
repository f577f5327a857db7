//===- IntegerReadingsTest.cpp - Which readings the terms are exact for ---===//

#include "FrontEndFixture.h"

#include "frontend/IntegerReadings.h"
#include "frontend/LLVMXControlLocationCreator.h"
#include "frontend/SimpleBackwardSubstitutor.h"

#include "llvm/IR/Instructions.h"

#include <set>
#include <string>

using namespace mirzel;
using namespace mirzel::library;
using mirzel::LLVMInterface::IntegerReadings;

namespace {

// %u and %w are taken as declared unsigned, %n as int.
char const *const Module = R"(
define void @f(i32 %n, i32 %u, i32 %w) {
entry:
  %zn = zext i32 %n to i64
  %zu = zext i32 %u to i64
  %sn = sext i32 %n to i64
  %su = sext i32 %u to i64
  %tn = trunc i32 %n to i16
  %tz = trunc i64 %zu to i32
  %dn = udiv i32 %n, 2
  %du = udiv i32 %u, 2
  %diff = sub i32 %u, %w
  %ddiff = lshr i32 %diff, 4
  %cn = icmp ult i32 %n, 10
  %cmax = icmp ult i32 %u, -1
  %eqn = icmp eq i32 %n, -1
  %equ = icmp eq i32 %u, -1
  %sltu = icmp slt i32 %u, 5
  %fc = fcmp ogt float 1.0, 0.0
  %fi = fptosi float 2.5 to i32
  %xn = xor i32 %n, 6
  %cxn = icmp slt i32 %n, %xn
  %xu = xor i32 %u, 6
  %cxu = icmp slt i32 %n, %xu
  br label %up

up:
  %i = phi i32 [ 0, %entry ], [ %i.next, %up.body ]
  %ci = icmp ult i32 %i, %u
  br i1 %ci, label %up.body, label %down

up.body:
  %i.next = add i32 %i, 1
  br label %up

down:
  %j = phi i32 [ %u, %up ], [ %j.next, %down.body ]
  %cj = icmp ugt i32 %j, 0
  br i1 %cj, label %down.body, label %step

down.body:
  %j.next = add i32 %j, -1
  br label %down

step:
  %a = phi i32 [ 0, %down ], [ %a.next, %step.body ]
  %ca = icmp ult i32 %a, %u
  br i1 %ca, label %step.body, label %below

step.body:
  %a.next = add i32 %a, 100
  br label %step

below:
  %k = phi i32 [ %u, %step ], [ %k.next, %below.body ]
  %ck = icmp ult i32 %k, 100
  br i1 %ck, label %below.body, label %exit

below.body:
  %k.next = add i32 %k, -1
  br label %below

exit:
  ret void
}
)";

/// The readings of one function of a module, with the values of the given
/// names taken as declared unsigned.
class ReadingsOf : public fetest::ModuleTest {
protected:
  ReadingsOf(char const *Text, char const *Function,
             std::set<std::string> Unsigned)
      : ModuleTest(Text), functionName(Function),
        unsignedNames(std::move(Unsigned)) {}
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(ModuleTest::SetUp());
    FE.reset(new fetest::FrontEnd(*module, functionName));
    readings.reset(
        new IntegerReadings(FE->function, [this](llvm::Value const *V) {
          return unsignedNames.count(V->getName().str()) > 0;
        }));
  }
  void TearDown() override {
    readings.reset();
    FE.reset();
    module.reset();
  }

  char const *functionName;
  std::set<std::string> unsignedNames;
  std::unique_ptr<fetest::FrontEnd> FE;
  std::unique_ptr<IntegerReadings> readings;
};

class Readings : public ReadingsOf {
protected:
  Readings() : ReadingsOf(Module, "f", {"u", "w"}) {}
};

TEST_F(Readings, ExactWhereTheTermIsTheValueRead) {
  using R = IntegerReadings::Reading;
  struct Case {
    char const *Name;
    R Expected;
  } const Cases[] = {
      // An int may be negative: its unsigned reading is another value.
      {"zn", R::None},
      {"dn", R::None},
      {"cn", R::None},
      {"zu", R::Unsigned},
      {"du", R::Unsigned},
      {"sn", R::Signed},
      // An unsigned value may exceed the int range.
      {"su", R::None},
      {"sltu", R::None},
      // Narrowing keeps the low bits; a zero extension undone is exact.
      {"tn", R::None},
      {"tz", R::Signed},
      // u - w is negative where u < w.
      {"ddiff", R::None},
      // -1 read as 2^32 - 1 against an unsigned value.
      {"cmax", R::Unsigned},
      {"eqn", R::Signed},
      {"equ", R::Unsigned},
      {"fc", R::None},
      {"fi", R::None},
      // The bits of two ints make an int; those of an unsigned value may
      // not.
      {"cxn", R::Signed},
      {"cxu", R::None},
      // Counting up to u, and down to 0 under the guard j > 0.
      {"ci", R::Unsigned},
      {"cj", R::Unsigned},
      // A step of 100 may pass 2^32 - 1; a count-down without a guard
      // passes below 0.
      {"ca", R::None},
      {"ck", R::None},
  };
  for (Case const &C : Cases)
    EXPECT_EQ(C.Expected, readings->exactReading(FE->instruction(C.Name)))
        << C.Name;
}

TEST_F(Readings, RangesOfCounters) {
  using L = IntegerReadings::Lower;
  using U = IntegerReadings::Upper;
  struct Case {
    char const *Name;
    L Low;
    U High;
  } const Cases[] = {
      {"i", L::NonNegative, U::UnsignedLimit},
      {"j", L::NonNegative, U::UnsignedLimit},
      {"a", L::NonNegative, U::None},
      {"k", L::None, U::UnsignedLimit},
      {"diff", L::None, U::UnsignedLimit},
      {"zu", L::NonNegative, U::SignedLimit},
  };
  for (Case const &C : Cases) {
    IntegerReadings::Range Found = readings->rangeOf(FE->instruction(C.Name));
    EXPECT_EQ(C.Low, Found.Low) << C.Name;
    EXPECT_EQ(C.High, Found.High) << C.Name;
  }
}

// A guard holds in the blocks its own block dominates, however deep: %i is
// incremented two blocks below its guard; %k's guard lies on one side of a
// branch only, and its increment below the join is not guarded.
char const *const Branches = R"(
define void @g(i32 %u) {
entry:
  br label %head

head:
  %i = phi i32 [ 0, %entry ], [ %i.next, %join ]
  %ci = icmp ult i32 %i, %u
  br i1 %ci, label %body, label %second

body:
  %small = icmp ult i32 %i, 7
  br i1 %small, label %left, label %right

left:
  br label %join

right:
  br label %join

join:
  %i.next = add i32 %i, 1
  br label %head

second:
  %k = phi i32 [ 0, %head ], [ %k.next, %latch ]
  %ck = icmp ult i32 %k, %u
  br i1 %ck, label %guarded, label %unguarded

guarded:
  br label %latch

unguarded:
  br label %latch

latch:
  %k.next = add i32 %k, 1
  %stop = icmp eq i32 %k.next, 1000
  br i1 %stop, label %end, label %second

end:
  ret void
}
)";

class GuardedReadings : public ReadingsOf {
protected:
  GuardedReadings() : ReadingsOf(Branches, "g", {"u"}) {}
};

TEST_F(GuardedReadings, GuardsHoldWhereTheirBlockDominates) {
  using U = IntegerReadings::Upper;
  EXPECT_EQ(readings->rangeOf(FE->instruction("i")).High, U::UnsignedLimit);
  EXPECT_EQ(readings->rangeOf(FE->instruction("k")).High, U::None);
}

// A switch compares its value with every case value, as an equality does;
// each block names the switch that ends it.
char const *const Switches = R"(
define void @s(i32 %n, i32 %u, i32 %w, i64 %ul) {
int:
  %diff = sub i32 %u, %w
  switch i32 %n, label %unsigned [ i32 -1, label %unsigned ]
unsigned:
  switch i32 %u, label %difference [ i32 3, label %difference
                                     i32 -1, label %difference ]
difference:
  switch i32 %diff, label %wide [ i32 0, label %wide ]
wide:
  switch i64 %ul, label %exit [ i64 -1, label %exit ]
exit:
  ret void
}
)";

class SwitchReadings : public ReadingsOf {
protected:
  SwitchReadings() : ReadingsOf(Switches, "s", {"u", "w", "ul"}) {}
};

TEST_F(SwitchReadings, EveryCaseValueReadAlike) {
  using R = IntegerReadings::Reading;
  struct Case {
    char const *Block;
    R Expected;
  } const Cases[] = {
      {"int", R::Signed},
      // -1 as 2^32 - 1 against an unsigned value.
      {"unsigned", R::Unsigned},
      // u - w may be negative.
      {"difference", R::None},
      // 2^64 - 1 is beyond what a term holds.
      {"wide", R::None},
  };
  for (Case const &C : Cases)
    EXPECT_EQ(C.Expected,
              readings->exactReading(FE->block(C.Block)->getTerminator()))
        << C.Block;
}

} // namespace
