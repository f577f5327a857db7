//===- ProgramCreatorTest.cpp - Registration, locations and retries -------===//

#include "FrontEndFixture.h"

#include "common/MirzelResult.h"
#include "frontend/LLVMXConnector.h"
#include "frontend/LLVMXControlLocationCreator.h"

#include "llvm/IR/Instructions.h"

using namespace mirzel;
using namespace mirzel::library;
using mirzel::LLVMInterface::LLVMXProgramCreator2;

namespace {

/// Two nested loops after a first loop; the blocks carry no debug lines.
char const *const Nest = R"(
declare i32 @next(i32)

define i32 @nest(i32 %n) {
entry:
  br label %first

first:
  %a = phi i32 [ 0, %entry ], [ %a.next, %first ]
  %a.next = add i32 %a, 1
  %a.go = icmp slt i32 %a.next, %n
  br i1 %a.go, label %first, label %outer

outer:
  %i = phi i32 [ 0, %first ], [ %i.next, %outer.latch ]
  br label %inner

inner:
  %j = phi i32 [ 0, %outer ], [ %j.next, %inner ]
  %j.next = call i32 @next(i32 %j)
  %0 = call i32 @next(i32 %i)
  %j.go = icmp slt i32 %j.next, %i
  br i1 %j.go, label %inner, label %outer.latch

outer.latch:
  %i.next = add i32 %i, 1
  %i.go = icmp slt i32 %i.next, %n
  br i1 %i.go, label %outer, label %exit

exit:
  ret i32 %i
}
)";

TEST(ProgramCreator, RegistersWholeNestsWithNamesAndDominance) {
  fetest::ParsedModule Parsed(Nest);
  fetest::FrontEnd FE(*Parsed.module, "nest");
  LLVMXProgramCreator2 &C = *FE.creator;

  // The fixture registered both top-level loops; registering the inner loop
  // again registers its outermost loop once more and nothing else.
  std::size_t Locations = C.program->locations.size();
  llvm::Loop const *Inner = FE.loops.getLoopFor(FE.block("inner"));
  C.registerLoop(Inner);
  EXPECT_EQ(Locations, C.program->locations.size());
  EXPECT_EQ(FE.block("outer"), C.outermostHeaders.back());
  EXPECT_EQ(3u, C.outermostHeaders.size());
  EXPECT_EQ(3u, C.loopsByHeader.size());
  EXPECT_EQ(Inner, C.loopsByHeader.at(FE.block("inner")));
  EXPECT_TRUE(C.loopBlocks.count(FE.block("outer.latch")));
  EXPECT_FALSE(C.loopBlocks.count(FE.block("exit")));

  // The entry keeps the plain name; headers add their latch's line.
  XControlLocation const *Start = C.program->startLocation;
  ASSERT_TRUE(Start);
  EXPECT_EQ("line 0", Start->getName());
  XControlLocation const *Outer = C.getXControlLocation(FE.block("outer"));
  XControlLocation const *InnerLocation =
      C.getXControlLocation(FE.block("inner"));
  ASSERT_TRUE(Outer && InnerLocation);
  EXPECT_EQ("line 0 / 0", Outer->getName());
  EXPECT_EQ(nullptr, C.getXControlLocation(FE.block("exit")));
  EXPECT_FALSE(C.getXControlLocationCreator(FE.block("exit")));

  // The entry dominates every header, the outer header the inner one; the
  // first loop's header dominates the second nest.
  EXPECT_EQ(3u, C.dominatedLocations[Start].size());
  EXPECT_EQ(XControlLocationSet{InnerLocation}, C.dominatedLocations[Outer]);
  EXPECT_EQ(C.dominatedLocations[Outer], C.program->dominatedLocations[Outer]);
  EXPECT_TRUE(C.dominatedLocations[InnerLocation].empty());

  // A creator is made once per block.
  EXPECT_EQ(C.getXControlLocationCreator(FE.block("inner")),
            C.registerAndGetXControlLocationCreator(FE.block("inner")));
  EXPECT_EQ(Locations, C.program->locations.size());
}

TEST(ProgramCreator, ConnectorOrderPutsDominatedLocationsFirst) {
  fetest::ParsedModule Parsed(Nest);
  fetest::FrontEnd FE(*Parsed.module, "nest");
  LLVMXProgramCreator2 &C = *FE.creator;
  auto Creator = [&](char const *Block) {
    return Handle<LLVMXProgramCreator2::LLVMXControlLocationCreator const>(
        C.registerAndGetXControlLocationCreator(FE.block(Block)));
  };
  // The exit is dominated by no header but lies deeper than the entry.
  std::vector<char const *> Blocks{"entry", "first",       "outer",
                                   "inner", "outer.latch", "exit"};
  LLVMXProgramCreator2::cmpXControlLocationCreator Less;
  for (char const *A : Blocks) {
    EXPECT_FALSE(Less(Creator(A), Creator(A))) << A;
    for (char const *B : Blocks) {
      if (A == B)
        continue;
      // Exactly one direction holds: a strict total order over creators.
      EXPECT_NE(Less(Creator(A), Creator(B)), Less(Creator(B), Creator(A)))
          << A << " " << B;
      for (char const *D : Blocks) {
        if (Less(Creator(A), Creator(B)) && Less(Creator(B), Creator(D))) {
          EXPECT_TRUE(Less(Creator(A), Creator(D))) << A << B << D;
        }
      }
    }
  }
  EXPECT_TRUE(Less(Creator("inner"), Creator("outer")));
  EXPECT_TRUE(Less(Creator("outer"), Creator("entry")));
  EXPECT_TRUE(Less(Creator("first"), Creator("entry")));
}

TEST(ControlLocationCreator, VariablesAndTheirNames) {
  fetest::ParsedModule Parsed(Nest);
  fetest::FrontEnd FE(*Parsed.module, "nest");
  LLVMXProgramCreator2 &C = *FE.creator;
  auto InnerCreator =
      C.registerAndGetXControlLocationCreator(FE.block("inner"));
  XControlLocation *Inner = InnerCreator->location;
  auto instruction = [&](char const *Block, unsigned Index) {
    auto It = FE.block(Block)->begin();
    std::advance(It, Index);
    return &*It;
  };
  llvm::Instruction const *J = instruction("inner", 0);
  llvm::Instruction const *Next = instruction("inner", 1);
  llvm::Instruction const *Unnamed = instruction("inner", 2);

  // A φ-node asked for as a location variable is one (Vars), with its name.
  Handle<XVariable const> V = InnerCreator->registerAndGetVariable(J, false);
  EXPECT_EQ("j", V->getVarName());
  EXPECT_TRUE(Inner->variables.count(V));
  EXPECT_EQ(Inner, C.program->variableLocations.at(V));
  // Asked for again with any flag: the same variable.
  EXPECT_EQ(V, InnerCreator->registerAndGetVariable(J, true));

  // Other instructions are local variables named with "_" and their line;
  // an unnamed call is named after the function. A label that an earlier
  // instruction of the function has (the φ-node j's, "j_0") takes a rank.
  Handle<XVariable const> L = InnerCreator->registerAndGetVariable(Next, false);
  EXPECT_EQ("j_0_2", L->getVarName());
  EXPECT_TRUE(Inner->localVariables.count(L));
  EXPECT_EQ("next_0",
            InnerCreator->registerAndGetVariable(Unnamed, true)->getVarName());

  // With prettyPrinted at most 1 an unnamed non-call instruction gets a
  // number unique to it (labels are fixed per front end: a new one reads
  // the renamed function).
  getMirzelConfig()->prettyPrinted = 1;
  llvm::Instruction const *Add = instruction("first", 1);
  const_cast<llvm::Instruction *>(Add)->setName("");
  fetest::FrontEnd Renamed(*Parsed.module, "nest");
  auto FirstCreator = Renamed.creator->registerAndGetXControlLocationCreator(
      Renamed.block("first"));
  std::string Name =
      FirstCreator->registerAndGetVariable(Add, true)->getVarName();
  EXPECT_NE("_0", Name);
  EXPECT_EQ("_0", Name.substr(Name.size() - 2));

  // Fresh variables are distinct even under one name.
  Handle<XVariable const> F1 =
      InnerCreator->getFreshVariable(FE.types.getIntegerType(), "fresh");
  Handle<XVariable const> F2 =
      InnerCreator->getFreshVariable(FE.types.getIntegerType(), "fresh");
  EXPECT_NE(F1, F2);
  EXPECT_TRUE(Inner->variables.count(F1) && Inner->variables.count(F2));
}

TEST(ControlLocationCreator, MemoryLocationVariablesComeFromTheRootState) {
  fetest::ParsedModule Parsed(Nest);
  fetest::FrontEnd FE(*Parsed.module, "nest");
  auto Creator =
      FE.creator->registerAndGetXControlLocationCreator(FE.block("outer"));
  Creator->registerMemoryLocationVariables();
  EXPECT_TRUE(Creator->location->variables.empty());

  Handle<XVariable const> Object =
      XVariable::create(FE.types.getIntegerType(), false, "cell");
  ASSERT_TRUE(Creator->memoryState->createFreshVariable(Object));
  Creator->registerMemoryLocationVariables();
  ASSERT_EQ(1u, Creator->memoryLocationVariables.size());
  Handle<XVariable const> V = Creator->memoryLocationVariables.begin()->second;
  EXPECT_TRUE(Creator->location->variables.count(V));
  EXPECT_TRUE(Creator->location->memoryLocationVariables.count(V));
  EXPECT_EQ(Creator->location, FE.creator->program->variableLocations.at(V));
}

//===----------------------------------------------------------------------===//
// Retry ladder
//===----------------------------------------------------------------------===//

struct LadderCase {
  /// How many attempts throw TooManyPathsException.
  int Throws;
  int DecisionLevelLimit;
  bool DisableDS;
  bool AggressiveSlicing;
};

LadderCase const LadderCases[] = {
    {0, 9, false, false}, {1, 5, false, true}, {2, 3, false, true},
    {3, 2, false, true},  {4, 1, false, true}, {5, 1, true, true},
    {6, 1, true, true},
};

class RetryLadderTest : public ::testing::TestWithParam<LadderCase> {};

TEST_P(RetryLadderTest, ChangesTheConfigurationStepByStep) {
  fetest::ParsedModule Parsed(Nest);
  LadderCase const &Case = GetParam();
  MirzelConfig *Config = getMirzelConfig();
  Config->decisionLevelLimit = 9;
  Config->disableDS = false;
  Config->maximalNumberOfPaths = 40;
  Config->earlyPathConcistencyCheck = false;
  fetest::FrontEnd FE(*Parsed.module, "nest");
  MirzelResult Result("file.c", "nest");
  FE.creator->result = &Result;

  int Attempts = 0;
  int LimitInLastAttempt = -1;
  bool EarlyCheckInLastAttempt = false;
  auto Attempt = [&] {
    ++Attempts;
    LimitInLastAttempt = getMirzelConfig()->maximalNumberOfPaths;
    EarlyCheckInLastAttempt = getMirzelConfig()->earlyPathConcistencyCheck;
    if (Attempts <= Case.Throws)
      throw new LLVMXProgramCreator2::LLVMXConnector::TooManyPathsException(
          Attempts);
  };
  FE.creator->runWithRetryLadder(Attempt, Attempt, false);
  EXPECT_EQ(Case.Throws + 1, Attempts);
  EXPECT_EQ(Case.DecisionLevelLimit, Config->decisionLevelLimit);
  EXPECT_EQ(Case.DisableDS, Config->disableDS);
  EXPECT_EQ(Case.AggressiveSlicing, Result.aggressiveSlicingApplied);
  // Only the last step lifts the path limit and checks prefixes early, and
  // puts both back when it ends.
  EXPECT_EQ(Case.Throws == 6 ? 0 : 40, LimitInLastAttempt);
  EXPECT_EQ(Case.Throws == 6, EarlyCheckInLastAttempt);
  EXPECT_EQ(40, Config->maximalNumberOfPaths);
  EXPECT_FALSE(Config->earlyPathConcistencyCheck);
}

INSTANTIATE_TEST_SUITE_P(Attempts, RetryLadderTest,
                         ::testing::ValuesIn(LadderCases),
                         [](::testing::TestParamInfo<LadderCase> const &Info) {
                           return "Failures" +
                                  std::to_string(Info.param.Throws);
                         });

TEST(RetryLadder, AnExceptionFromTheLastStepPropagates) {
  fetest::ParsedModule Parsed(Nest);
  getMirzelConfig()->maximalNumberOfPaths = 40;
  fetest::FrontEnd FE(*Parsed.module, "nest");
  int Attempts = 0;
  auto Throw = [&] {
    ++Attempts;
    throw new LLVMXProgramCreator2::LLVMXConnector::TooManyPathsException(
        Attempts);
  };
  LLVMXProgramCreator2::LLVMXConnector::TooManyPathsException *Caught = nullptr;
  try {
    FE.creator->runWithRetryLadder(Throw, Throw, false);
  } catch (LLVMXProgramCreator2::LLVMXConnector::TooManyPathsException *E) {
    Caught = E;
  }
  ASSERT_TRUE(Caught);
  EXPECT_EQ(7, Caught->numberOfPaths);
  delete Caught;
  // Not restored: the pipeline restores what it saved.
  EXPECT_EQ(0, getMirzelConfig()->maximalNumberOfPaths);

  // Any other exception leaves the first attempt unchanged.
  auto Other = [] { throw 42; };
  EXPECT_THROW(FE.creator->runWithRetryLadder(Other, Other, false), int);
}

} // namespace
