//===- PathCreationTest.cpp - Guarded paths of whole-function programs ----===//
//
// The connections a whole-function analysis requests are computed by the
// front end; the tests look at the paths filed at the loop header and at
// what path creation reports to the result record.
//
//===----------------------------------------------------------------------===//

#include "FrontEndFixture.h"

#include "common/MirzelResult.h"
#include "frontend/LLVMXConnector.h"
#include "frontend/LLVMXControlLocationCreator.h"
#include "frontend/LLVMXPathConnectionManager.h"

#include <string>

using namespace mirzel;
using namespace mirzel::library;
using mirzel::fetest::FrontEnd;
using mirzel::LLVMInterface::LLVMXProgramCreator2;

namespace {

typedef LLVMXProgramCreator2::LLVMXConnector::LLVMXPathConnectionManager
    PathManager;

/// Two loops whose bodies branch on a: in @merge both branches add 1, in
/// @contradict one branch contradicts the loop guard.
char const *const Module = R"IR(
define void @merge(i32 %n, i32 %a) {
entry:
  br label %header
header:
  %i = phi i32 [ 0, %entry ], [ %next, %join ]
  %cmp = icmp slt i32 %i, %n
  br i1 %cmp, label %body, label %exit
body:
  %c = icmp sgt i32 %a, 0
  br i1 %c, label %then, label %else
then:
  %x = add nsw i32 %i, 1
  br label %join
else:
  %y = add nsw i32 %i, 1
  br label %join
join:
  %next = phi i32 [ %x, %then ], [ %y, %else ]
  br label %header
exit:
  ret void
}

define void @nested(i32 %n, i32 %m) {
entry:
  br label %outer
outer:
  %i = phi i32 [ 0, %entry ], [ %i1, %latch ]
  %c1 = icmp slt i32 %i, %n
  br i1 %c1, label %inner, label %exit
inner:
  %j = phi i32 [ 0, %outer ], [ %j1, %ibody ]
  %c2 = icmp slt i32 %j, %m
  br i1 %c2, label %ibody, label %latch
ibody:
  %j1 = add nsw i32 %j, 1
  br label %inner
latch:
  %i1 = add nsw i32 %i, 1
  br label %outer
exit:
  ret void
}

define void @dependent(i32 %n, i32 %m) {
entry:
  br label %outer
outer:
  %i = phi i32 [ 0, %entry ], [ %i2, %latch ]
  %c1 = icmp slt i32 %i, %n
  br i1 %c1, label %inner, label %exit
inner:
  %j = phi i32 [ 0, %outer ], [ %j1, %ibody ]
  %k = phi i32 [ %i, %outer ], [ %k1, %ibody ]
  %c2 = icmp slt i32 %j, %m
  br i1 %c2, label %ibody, label %latch
ibody:
  %j1 = add nsw i32 %j, 1
  %k1 = add nsw i32 %k, 1
  br label %inner
latch:
  %i2 = add nsw i32 %k, 1
  br label %outer
exit:
  ret void
}

define void @contradict(i32 %n) {
entry:
  br label %header
header:
  %i = phi i32 [ 0, %entry ], [ %next, %join ]
  %cmp = icmp slt i32 %i, %n
  br i1 %cmp, label %body, label %exit
body:
  %c = icmp sge i32 %i, %n
  br i1 %c, label %then, label %else
then:
  %x = add nsw i32 %i, -1
  br label %join
else:
  %y = add nsw i32 %i, 1
  br label %join
join:
  %next = phi i32 [ %x, %then ], [ %y, %else ]
  br label %header
exit:
  ret void
}
)IR";

/// A whole-function analysis of one function with a result record that
/// knows the loop, computed as the pipeline requests it.
class Analysis {
public:
  Analysis(llvm::Module &M, char const *Function)
      : fe(M, Function), result("test.c", Function) {
    LLVMXProgramCreator2 &Creator = *fe.creator;
    Creator.result = &result;
    llvm::BasicBlock const *Entry = fe.block("entry");
    llvm::BasicBlock const *Header = fe.block("header");
    top = Creator.getXControlLocation(Entry);
    header = Creator.registerAndGetXControlLocationCreator(Header)->location;
    result.setTopLevelLoop(top, 1);
    result.addSubLoop(result.topLevelLoop, header, 2, 3);
    Creator.addPaths(Entry, Header);
    Creator.addPaths(Header, Header);
  }

  size_t paths(XControlLocation::PathMap const &Map,
               XControlLocation const *Source) const {
    auto Found = Map.find(Source);
    return Found == Map.end() ? 0 : Found->second.size();
  }

  FrontEnd fe;
  MirzelResult result;
  XControlLocation const *top;
  XControlLocation const *header;
};

struct MergeLimitCase {
  char const *Name;
  int Limit;
  bool Merged;
};

class MergeLimitTest : public ::testing::TestWithParam<MergeLimitCase> {};

// The loop of @merge has two paths with equal substitutions.
TEST_P(MergeLimitTest, MergesFromTheLimitOn) {
  MergeLimitCase const &Case = GetParam();
  fetest::ParsedModule Parsed(Module);
  getMirzelConfig()->pathMergingLimit = Case.Limit;
  Analysis A(*Parsed.module, "merge");
  A.fe.creator->computeXProgram();

  EXPECT_EQ(Case.Merged, A.result.pathMergingApplied);
  EXPECT_EQ(Case.Merged ? 1u : 2u, A.paths(A.header->incomingPaths, A.header));
  EXPECT_EQ(1u, A.paths(A.header->incomingPaths, A.top));
  // The connection around the loop reports its two paths, merged or not;
  // the one from the entry reports nothing.
  EXPECT_EQ(2u, A.result.getLoopResult(A.header)->numberOfPathsAfterSlicing);
  EXPECT_EQ(0u, A.result.topLevelLoop->numberOfPathsAfterSlicing);
  EXPECT_EQ(2u, A.result.totalNumberOfPathsAfterSlicing);

  if (Case.Merged) {
    // The disjunction of the two branch conditions, below the loop guard.
    Handle<XPath const> Path = *A.header->getIncomingPaths(A.header).begin();
    Handle<XTerm const> Guard = *Path->conditions->getOwnConditions().begin();
    EXPECT_EQ("(or (> a 0) not (> a 0) )", Guard->getStrExprFlattened(1, true));
    EXPECT_EQ(1u, Path->conditions->getOwnConditions().size());
    EXPECT_EQ(2u, Path->conditions->getAllConditions().size());
  }
}

INSTANTIATE_TEST_SUITE_P(
    Limits, MergeLimitTest,
    ::testing::Values(MergeLimitCase{"Off", 0, false},
                      MergeLimitCase{"AboveTheCount", 3, false},
                      MergeLimitCase{"AtTheCount", 2, true},
                      MergeLimitCase{"BelowTheCount", 1, true}),
    [](::testing::TestParamInfo<MergeLimitCase> const &Info) {
      return std::string(Info.param.Name);
    });

TEST(PathCreationTest, UnsatisfiablePathIsFiledAsInconsistent) {
  fetest::ParsedModule Parsed(Module);
  Analysis A(*Parsed.module, "contradict");
  A.fe.creator->computeXProgram();
  EXPECT_EQ(1u, A.paths(A.header->incomingPaths, A.header));
  EXPECT_EQ(1u, A.paths(A.header->inconsistentIncomingPaths, A.header));
}

TEST(PathCreationTest, EarlyCheckLeavesNothingInconsistent) {
  fetest::ParsedModule Parsed(Module);
  getMirzelConfig()->earlyPathConcistencyCheck = true;
  Analysis A(*Parsed.module, "contradict");
  A.fe.creator->computeXProgram();
  // The enumeration has dropped the unsatisfiable prefix already.
  EXPECT_EQ(1u, A.paths(A.header->incomingPaths, A.header));
  EXPECT_EQ(0u, A.paths(A.header->inconsistentIncomingPaths, A.header));
}

class ConditionSetShapeTest : public ::testing::TestWithParam<bool> {};

// The path header -> body -> then/else -> join -> header: the guard on the
// edge into body, the branch condition on the edge into then or else, no
// condition after that.
TEST_P(ConditionSetShapeTest, FollowsThePrefixTree) {
  bool Flat = GetParam();
  fetest::ParsedModule Parsed(Module);
  getMirzelConfig()->keepCondSetsFlat = Flat;
  Analysis A(*Parsed.module, "merge");
  A.fe.creator->computeXProgram();
  LLVMXProgramCreator2 &Creator = *A.fe.creator;
  auto HeaderCreator = Creator.getXControlLocationCreator(A.fe.block("header"));
  PathManager &Manager = static_cast<PathManager &>(
      *Creator.connectors[HeaderCreator]->managers[HeaderCreator]);
  ASSERT_EQ(2u, Manager.translators.size());
  for (auto const &T : Manager.translators) {
    auto Join = T->predecessor;
    auto Branch = Join->predecessor;
    auto Body = Branch->predecessor;
    auto First = Body->predecessor;
    ASSERT_TRUE(First);
    ASSERT_FALSE(First->predecessor);
    EXPECT_EQ("join", Join->block->getName());
    Handle<XConditionSet const> Guard = Manager.getConditionSet(Body);
    Handle<XConditionSet const> Decided = Manager.getConditionSet(Branch);
    // The first translator's set is a root without conditions.
    EXPECT_EQ(Manager.getConditionSet(First).get(), Guard->getParent().get());
    EXPECT_FALSE(Guard->getParent()->getParent());
    EXPECT_EQ(Guard.get(), Decided->getParent().get());
    EXPECT_EQ(1u, Decided->getOwnConditions().size());
    if (Flat) {
      // Body's block has one prefix only, so the branch condition is folded
      // into a new sibling set holding the same condition objects.
      Handle<XConditionSet const> AtJoin = Manager.getConditionSet(Join);
      EXPECT_NE(Decided.get(), AtJoin.get());
      EXPECT_EQ(Guard.get(), AtJoin->getParent().get());
      XConditionSet::cmpXConditionSet Less;
      EXPECT_FALSE(Less(Decided, AtJoin) || Less(AtJoin, Decided));
    } else {
      // Edges without conditions share the set of the prefix before them.
      EXPECT_EQ(Decided.get(), Manager.getConditionSet(Join).get());
      EXPECT_EQ(Decided.get(), Manager.getConditionSet(T).get());
    }
    // Asking again gives the cached objects.
    EXPECT_EQ(Manager.getConditionSet(T).get(),
              Manager.getConditionSet(T).get());
    EXPECT_EQ(Manager.getMemoryConstrainedVariables(T).get(),
              Manager.getMemoryConstrainedVariables(T).get());
  }
}

INSTANTIATE_TEST_SUITE_P(KeepCondSetsFlat, ConditionSetShapeTest,
                         ::testing::Bool(),
                         ::testing::PrintToStringParamName());

struct LoopsCase {
  char const *Function;
  /// Whether the outer loop's paths pass the inner loop.
  bool InnerOnOuterPath;
};

class LoopsOnPathTest : public ::testing::TestWithParam<LoopsCase> {};

// A loop counts when the source dominates its header and one of its blocks
// is in the connection's slice: the inner loop is on the outer loop's paths
// only when it changes what the outer loop depends on; the outer loop is
// never on the inner one's.
TEST_P(LoopsOnPathTest, LoopsOfTheSlice) {
  LoopsCase const &Case = GetParam();
  fetest::ParsedModule Parsed(Module);
  FrontEnd FE(*Parsed.module, Case.Function);
  LLVMXProgramCreator2 &Creator = *FE.creator;
  llvm::BasicBlock const *Outer = FE.block("outer");
  llvm::BasicBlock const *Inner = FE.block("inner");
  Creator.addPaths(FE.block("entry"), Outer);
  Creator.addPaths(Outer, Outer);
  Creator.addPaths(Inner, Inner);
  Creator._connect(Outer, Inner, false);
  Creator.computeXProgram();

  XControlLocation const *OuterLocation = Creator.getXControlLocation(Outer);
  XControlLocation const *InnerLocation = Creator.getXControlLocation(Inner);
  auto Loops = [&](XControlLocation const *Source,
                   XControlLocation const *Target) {
    XControlLocation::PathSet const &Paths = Target->getIncomingPaths(Source);
    EXPECT_EQ(1u, Paths.size());
    XControlLocationSet Result;
    if (!Paths.empty())
      Result = *(*Paths.begin())->loopsOnPath;
    return Result;
  };
  XControlLocationSet OuterPath{OuterLocation};
  if (Case.InnerOnOuterPath)
    OuterPath.insert(InnerLocation);
  EXPECT_EQ(OuterPath, Loops(OuterLocation, OuterLocation));
  EXPECT_EQ(XControlLocationSet{InnerLocation},
            Loops(InnerLocation, InnerLocation));
}

INSTANTIATE_TEST_SUITE_P(Nests, LoopsOnPathTest,
                         ::testing::Values(LoopsCase{"nested", false},
                                           LoopsCase{"dependent", true}),
                         [](::testing::TestParamInfo<LoopsCase> const &Info) {
                           return std::string(Info.param.Function);
                         });

// Without loop-path enumeration prefixes are cut at loop headers and every
// path is filed under the location its own chain starts at.
TEST(PathCreationTest, PathsCutAtLoopHeaders) {
  fetest::ParsedModule Parsed(Module);
  getMirzelConfig()->enumerateLoopPaths = false;
  Analysis A(*Parsed.module, "contradict");
  A.fe.creator->computeXProgram2();
  EXPECT_EQ(1u, A.paths(A.header->incomingPaths, A.top));
  EXPECT_EQ(1u, A.paths(A.header->incomingPaths, A.header));
  EXPECT_EQ(1u, A.paths(A.header->inconsistentIncomingPaths, A.header));
  Handle<XPath const> Path = *A.header->getIncomingPaths(A.header).begin();
  EXPECT_TRUE(Path->loopsOnPath->empty());
  EXPECT_EQ(2u, A.result.getLoopResult(A.header)->numberOfPathsAfterSlicing);
}

/// The guard of a merged path over hand-made condition sets below the
/// root K: each path contributes the conjunction of what lies below K.
TEST(PathCreationTest, GuardOfMergedPath) {
  fetest::ParsedModule Parsed(Module);
  Analysis A(*Parsed.module, "merge");
  LLVMXProgramCreator2 &Creator = *A.fe.creator;
  PathManager &Manager = static_cast<PathManager &>(
      *Creator._connect(A.fe.block("header"), A.fe.block("header"), true));

  XType const *Boolean = Creator.typeManager.getBooleanType();
  auto Var = [Boolean](char const *Name) -> Handle<XTerm const> {
    return XVariable::create(Boolean, true, Name);
  };
  Handle<XConditionSet const> Root = XConditionSet::create();
  Handle<XConditionSet const> K = XConditionSet::create(Root, Var("k"));
  Handle<XConditionSet> Both = XConditionSet::create(K);
  Both->insert(Var("p"));
  Both->insert(Var("q"));
  Handle<XConditionSet const> Other = XConditionSet::create(K, Var("r"));

  PathManager::CreatePaths Merger(1, &Manager);
  Merger.add(PathManager::TranslatorHandle(), Both);
  Merger.add(PathManager::TranslatorHandle(), Other);
  ASSERT_EQ(1u, Merger.termSets.size());
  EXPECT_EQ("(or r (and p q ) )",
            Merger.getTerm(K)->getStrExprFlattened(1, true));

  // A path guarded by K alone: the merged guard is K itself, which keeps
  // that path's executions.
  Merger.add(PathManager::TranslatorHandle(), K);
  EXPECT_FALSE(Merger.getTerm(K));
}

} // namespace
