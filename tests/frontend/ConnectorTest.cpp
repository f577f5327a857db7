//===- ConnectorTest.cpp - Slicing and path prefixes of a connector -------===//
//
// A connector is built by hand over a small function, connected to chosen
// targets, sliced and enumerated; the tests read the slicing state, the
// sliced graph and the prefixes per block.
//
//===----------------------------------------------------------------------===//

#include "FrontEndFixture.h"

#include "common/TimeOutException.h"

#include "frontend/LLVMXConnectionManager.h"
#include "frontend/LLVMXConnector.h"
#include "frontend/LLVMXControlLocationCreator.h"
#include "frontend/LLVMXPathConnectionManager.h"
#include "frontend/LLVMXPathTranslator.h"

#include "llvm/IR/Instructions.h"

#include <cstring>
#include <functional>
#include <string>
#include <vector>

using namespace llvm;
using namespace mirzel;
using namespace mirzel::library;
using mirzel::LLVMInterface::LLVMXProgramCreator2;

typedef LLVMXProgramCreator2::LLVMXConnector Connector;
typedef LLVMXProgramCreator2::LLVMXPathTranslator Translator;
typedef Connector::LLVMXPathConnectionManager PathManager;
typedef Connector::RelevantPathInstructions RelevantPathInstructions;

namespace {

char const *const Module = R"IR(
define i32 @diamond(i32 %n, i32 %m) {
entry:
  br label %h
h:
  %i = phi i32 [ 0, %entry ], [ %i2, %join ]
  %c = icmp slt i32 %i, %n
  br i1 %c, label %body, label %exit
body:
  %d = icmp sgt i32 %i, %m
  br i1 %d, label %then, label %else
then:
  %e = icmp sgt i32 %i, 7
  br i1 %e, label %deep, label %join
deep:
  %a = add i32 %i, 3
  br label %join
else:
  %b = add i32 %i, 1
  br label %join
join:
  %i2 = phi i32 [ %a, %deep ], [ %i, %then ], [ %b, %else ]
  br label %h
exit:
  ret i32 %i
}

define i32 @merge(i32 %n, i32 %m) {
entry:
  br label %h
h:
  %i = phi i32 [ 0, %entry ], [ %i2, %latch ]
  %c = icmp slt i32 %i, %n
  br i1 %c, label %body, label %exit
body:
  %d = icmp sgt i32 %m, 0
  br i1 %d, label %then, label %else
then:
  br label %latch
else:
  br label %latch
latch:
  %i2 = add i32 %i, 1
  br label %h
exit:
  ret i32 %i
}

define i32 @cases(i32 %n) {
entry:
  br label %h
h:
  %i = phi i32 [ 0, %entry ], [ %i2, %join ]
  %c = icmp slt i32 %i, %n
  br i1 %c, label %body, label %exit
body:
  %s = srem i32 %i, 4
  switch i32 %s, label %def [ i32 1, label %one
                              i32 2, label %one
                              i32 3, label %three ]
one:
  %x1 = add nsw i32 %i, 1
  br label %join
three:
  %x3 = add nsw i32 %i, 3
  br label %join
def:
  %x0 = add nsw i32 %i, 5
  br label %join
join:
  %i2 = phi i32 [ %x1, %one ], [ %x3, %three ], [ %x0, %def ]
  br label %h
exit:
  ret i32 %i
}

define i32 @constant(i32 %n, i32 %m) {
entry:
  br label %h
h:
  %i = phi i32 [ 0, %entry ], [ %i2, %join ]
  %c = icmp slt i32 %i, %n
  br i1 %c, label %body, label %exit
body:
  %d = icmp sgt i32 %i, %m
  br i1 %d, label %left, label %right
left:
  br label %second
right:
  br label %second
second:
  %f = phi i1 [ true, %left ], [ false, %right ]
  br i1 %f, label %x, label %y
x:
  %a = add i32 %i, 2
  br label %join
y:
  %b = add i32 %i, 1
  br label %join
join:
  %i2 = phi i32 [ %a, %x ], [ %b, %y ]
  br label %h
exit:
  ret i32 %i
}

define i32 @never(i32 %n) {
entry:
  br label %h
h:
  %i = phi i32 [ 0, %entry ], [ %i2, %join ]
  %c = icmp slt i32 %i, %n
  br i1 %c, label %body, label %exit
body:
  br i1 true, label %x, label %y
x:
  %a = add i32 %i, 2
  br label %join
y:
  %b = add i32 %i, 1
  br label %join
join:
  %i2 = phi i32 [ %a, %x ], [ %b, %y ]
  br label %h
exit:
  ret i32 %i
}
; Two decisions in a row whose ways leave the same value (twice) or
; different ones (apart).

define i32 @twice(i32 %n, i32 %m) {
entry:
  br label %h
h:
  %i = phi i32 [ 0, %entry ], [ %p2, %j2 ]
  %c = icmp slt i32 %i, %n
  br i1 %c, label %b1, label %exit
b1:
  %d1 = icmp sgt i32 %m, 3
  br i1 %d1, label %t1, label %e1
t1:
  %x1 = add i32 %i, 1
  br label %j1
e1:
  %y1 = add i32 %i, 1
  br label %j1
j1:
  %p1 = phi i32 [ %x1, %t1 ], [ %y1, %e1 ]
  %d2 = icmp sgt i32 %m, 5
  br i1 %d2, label %t2, label %e2
t2:
  %x2 = add i32 %p1, 1
  br label %j2
e2:
  %y2 = add i32 %p1, 1
  br label %j2
j2:
  %p2 = phi i32 [ %x2, %t2 ], [ %y2, %e2 ]
  br label %h
exit:
  ret i32 %i
}

define i32 @apart(i32 %n, i32 %m) {
entry:
  br label %h
h:
  %i = phi i32 [ 0, %entry ], [ %p2, %j2 ]
  %c = icmp slt i32 %i, %n
  br i1 %c, label %b1, label %exit
b1:
  %d1 = icmp sgt i32 %m, 3
  br i1 %d1, label %t1, label %e1
t1:
  %x1 = add i32 %i, 1
  br label %j1
e1:
  %y1 = mul i32 %i, 3
  br label %j1
j1:
  %p1 = phi i32 [ %x1, %t1 ], [ %y1, %e1 ]
  %d2 = icmp sgt i32 %m, 5
  br i1 %d2, label %t2, label %e2
t2:
  %x2 = add i32 %p1, 1
  br label %j2
e2:
  %y2 = mul i32 %p1, 3
  br label %j2
j2:
  %p2 = phi i32 [ %x2, %t2 ], [ %y2, %e2 ]
  br label %h
exit:
  ret i32 %i
}

)IR";

char const *const MemoryModule = R"IR(
declare i32 @g(i32)

define i32 @memory(i32* %p, i32* %q, i32 %n, i32 %m) {
entry:
  %k = add i32 %n, 1
  br label %h
h:
  %i = phi i32 [ 0, %entry ], [ %i2, %latch ]
  %v = load i32, i32* %p
  %c = icmp slt i32 %v, %k
  br i1 %c, label %body, label %exit
body:
  %d = icmp sgt i32 %i, %m
  br i1 %d, label %write, label %latch
write:
  %w = add i32 %v, 1
  store i32 %w, i32* %p
  store i32 0, i32* %q
  br label %latch
latch:
  %i2 = add i32 %i, 1
  br label %h
exit:
  ret i32 %i
}

define i32 @kinds(i32* %p, i32 %n, <2 x i32> %vec) {
entry:
  br label %h
h:
  %i = phi i32 [ 0, %entry ], [ %i2, %latch ]
  %c = icmp slt i32 %i, %n
  br i1 %c, label %body, label %exit
body:
  %e = extractelement <2 x i32> %vec, i32 0
  %d = icmp sgt i32 %i, %e
  %old = atomicrmw add i32* %p, i32 1 seq_cst
  %o = icmp sgt i32 %old, %i
  %r = call i32 @g(i32 %i)
  %cr = icmp sgt i32 %r, 0
  %s = add i32 %i, 2
  %cs = icmp sgt i32 %s, 0
  br i1 %d, label %then, label %latch
then:
  br label %latch
latch:
  %i2 = phi i32 [ %s, %body ], [ %i, %then ]
  br label %h
exit:
  ret i32 %i
}

define i32 @side(i32 %n, i32 %m) {
entry:
  br label %h
h:
  %i = phi i32 [ 0, %entry ], [ %i2, %latch ]
  %c = icmp slt i32 %i, %n
  br i1 %c, label %body, label %exit
body:
  %d = icmp sgt i32 %i, %m
  br i1 %d, label %then, label %latch
then:
  %e = icmp sgt i32 %i, 7
  br i1 %e, label %latch, label %out
latch:
  %i2 = add i32 %i, 1
  br label %h
exit:
  ret i32 %i
out:
  ret i32 0
}

define void @nest(i32 %n) {
entry:
  br label %h
h:
  %i = phi i32 [ 0, %entry ], [ %i2, %olatch ]
  %c = icmp slt i32 %i, %n
  br i1 %c, label %pre, label %exit
pre:
  br label %inner
inner:
  %j = phi i32 [ 0, %pre ], [ %j2, %ibody ]
  %cj = icmp slt i32 %j, %i
  br i1 %cj, label %ibody, label %olatch
ibody:
  %j2 = add nsw i32 %j, 1
  br label %inner
olatch:
  %i2 = add nsw i32 %i, %j
  br label %h
exit:
  ret void
}
)IR";

/// A front end over one function and the connector of its loop header, with
/// path connections to the header itself and to the exit block.
class LoopConnector {
public:
  LoopConnector(llvm::Module &M, char const *Function) : fe(M, Function) {
    creator = fe.creator.get();
    Handle<LLVMXProgramCreator2::LLVMXControlLocationCreator> Header =
        creator->registerAndGetXControlLocationCreator(fe.block("h"));
    connector = Handle<Connector>(new Connector(creator, Header));
    creator->connectors[Header] = connector;
    toHeader = connector->connect(Header, true);
    toExit = connector->connect(
        creator->registerAndGetXControlLocationCreator(fe.block("exit")), true);
  }

  /// What the location creator does once the header's PHI node is a
  /// variable of its location: its slice follows the loop-carried value.
  void registerHeaderPhi() {
    Instruction const *Phi = &fe.block("h")->front();
    for (RelevantPathInstructions *State :
         {&pathManager(toHeader).relevant, &connector->relevant}) {
      State->preprocessInstruction(Phi, true);
      State->addInstruction(Phi);
    }
  }

  void slice() {
    registerHeaderPhi();
    connector->performSlicing();
  }

  void enumerate() {
    slice();
    connector->computeConnections();
  }

  static PathManager &
  pathManager(Handle<Connector::LLVMXConnectionManager> const &M) {
    return static_cast<PathManager &>(*M);
  }

  size_t prefixesAt(char const *Block) {
    auto Found = connector->translatorsByBlock.find(fe.block(Block));
    return Found == connector->translatorsByBlock.end() ? 0
                                                        : Found->second.size();
  }

  fetest::FrontEnd fe;
  LLVMXProgramCreator2 *creator;
  Handle<Connector> connector;
  Handle<Connector::LLVMXConnectionManager> toHeader;
  Handle<Connector::LLVMXConnectionManager> toExit;
};

std::string text(Handle<XTerm const> T) {
  return T ? T->getStrExprFlattened(2, true) : "<empty>";
}

/// The blocks of a prefix, oldest first.
std::string blocksOf(Handle<Translator> T) {
  std::vector<std::string> Names;
  for (; T; T = T->predecessor)
    Names.push_back(T->block->getName().str());
  std::string Text;
  for (auto It = Names.rbegin(); It != Names.rend(); ++It)
    Text += (Text.empty() ? "" : " ") + *It;
  return Text;
}

class ConnectorTest : public fetest::ModuleTest {
protected:
  ConnectorTest() : ModuleTest(Module) {}
};

//===----------------------------------------------------------------------===//
// Slicing
//===----------------------------------------------------------------------===//

TEST_F(ConnectorTest, DecisionLevelsFollowControlDependence) {
  struct Case {
    int limit;
    std::vector<char const *> decisions;
  };
  // h controls body (level 2), body controls then (level 3); the limit
  // keeps the shallower ones, 0 keeps all. h is the start's own decision
  // and stays at every limit.
  Case const Cases[] = {{0, {"h", "body", "then"}},
                        {3, {"h", "body", "then"}},
                        {2, {"h", "body"}},
                        {1, {"h"}}};
  for (Case const &C : Cases) {
    SCOPED_TRACE(C.limit);
    getMirzelConfig()->decisionLevelLimit = C.limit;
    LoopConnector L(*module, "diamond");
    L.slice();
    RelevantPathInstructions const &R = L.connector->relevant;
    std::vector<char const *> Decisions;
    for (BasicBlock const *B : R.decisionBlocks)
      Decisions.push_back(B->getName().data());
    std::vector<std::string> Got(Decisions.begin(), Decisions.end());
    std::vector<std::string> Want(C.decisions.begin(), C.decisions.end());
    EXPECT_EQ(Got, Want);
    // Levels are recorded whether or not the limit admits the decision.
    EXPECT_EQ(R.decisionLevels.at(L.fe.block("h")), 1u);
    EXPECT_EQ(R.decisionLevels.at(L.fe.block("body")), 2u);
    EXPECT_EQ(R.decisionLevels.at(L.fe.block("then")), 3u);
    // Incoming blocks of relevant PHI nodes stay nodes of the graph.
    for (char const *Block : {"deep", "then", "else", "join"})
      EXPECT_TRUE(R.relevantBlocks.count(L.fe.block(Block))) << Block;
    EXPECT_TRUE(R.phiBlocks.count(L.fe.block("join")));
    EXPECT_FALSE(R.relevantInstructions.count(&L.fe.block("exit")->front()));
  }
}

TEST_F(ConnectorTest, IrrelevantDecisionsMerge) {
  // Nothing the loop carries depends on body's branch: then and else are
  // no nodes, and one prefix runs from the header back to it.
  LoopConnector L(*module, "merge");
  L.enumerate();
  RelevantPathInstructions const &R = L.connector->relevant;
  EXPECT_FALSE(R.decisionBlocks.count(L.fe.block("body")));
  EXPECT_FALSE(R.relevantBlocks.count(L.fe.block("then")));
  EXPECT_EQ(L.prefixesAt("h"), 1u);
  EXPECT_EQ(L.prefixesAt("exit"), 1u);
  EXPECT_EQ(L.prefixesAt("then"), 0u);
  EXPECT_EQ(blocksOf(*L.connector->translatorsByBlock[L.fe.block("h")].begin()),
            "h latch h");
}

TEST_F(ConnectorTest, RevisionsTellChangedSlices) {
  LoopConnector L(*module, "merge");
  RelevantPathInstructions &R = L.connector->relevant;
  RelevantPathInstructions Copy = R;
  EXPECT_EQ(Copy.getRevision(), R.getRevision());
  // Two fresh states may come to differ by what is added to each.
  RelevantPathInstructions Other(L.creator, L.fe.block("h"));
  EXPECT_NE(Other.getRevision(), R.getRevision());

  Instruction const *A = L.fe.instruction("i2");
  R.addInstruction(A);
  uint64_t Added = R.getRevision();
  EXPECT_NE(Added, Copy.getRevision());
  // Adding what is there already changes nothing.
  R.addInstruction(A);
  EXPECT_EQ(R.getRevision(), Added);

  struct Step {
    char const *name;
    std::function<void()> change;
  };
  Step const Steps[] = {
      {"block", [&] { R.addRelevantBlock(L.fe.block("exit")); }},
      {"decision", [&] { R.addTerminatorInstruction(
                             L.fe.block("body")->getTerminator()); }},
      {"merge", [&] { R.insert(Other); }},
      {"clear", [&] { R.clearForNewAttempt(); }},
  };
  for (Step const &S : Steps) {
    SCOPED_TRACE(S.name);
    uint64_t Before = R.getRevision();
    S.change();
    EXPECT_NE(R.getRevision(), Before);
  }
}

TEST_F(ConnectorTest, ConditionSetsFollowTheConnectorsSlice) {
  LoopConnector L(*module, "merge");
  L.enumerate();
  PathManager &M = LoopConnector::pathManager(L.toHeader);
  Handle<Translator> T =
      *L.connector->translatorsByBlock[L.fe.block("h")].begin();
  M.getConditionSet(T);
  EXPECT_EQ(M.relevant.getRevision(), L.connector->relevant.getRevision());
  EXPECT_EQ(M.relevant.decisionBlocks, L.connector->relevant.decisionBlocks);

  // A slice that grows after the copy reaches the next set made.
  L.connector->relevant.addTerminatorInstruction(
      L.fe.block("body")->getTerminator());
  ASSERT_TRUE(L.connector->relevant.decisionBlocks.count(L.fe.block("body")));
  EXPECT_FALSE(M.relevant.decisionBlocks.count(L.fe.block("body")));
  M.conditionSets.clear();
  M.getConditionSet(T);
  EXPECT_TRUE(M.relevant.decisionBlocks.count(L.fe.block("body")));
}

TEST_F(ConnectorTest, ConstantBranchIsNoDecision) {
  LoopConnector L(*module, "never");
  L.enumerate();
  EXPECT_FALSE(L.connector->relevant.decisionBlocks.count(L.fe.block("body")));
  EXPECT_FALSE(L.connector->relevant.relevantBlocks.count(L.fe.block("body")));
  // x and y stay nodes (PHI incoming blocks) but body is none: both are
  // entered from the header's decision towards body, without a condition
  // of their own.
  EXPECT_EQ(L.prefixesAt("join"), 2u);
  EXPECT_EQ(L.prefixesAt("body"), 0u);
  for (char const *Side : {"x", "y"}) {
    ASSERT_EQ(L.prefixesAt(Side), 1u);
    Handle<Translator> T =
        *L.connector->translatorsByBlock[L.fe.block(Side)].begin();
    EXPECT_EQ(T->decisionSuccessor, L.fe.block("body")) << Side;
    EXPECT_EQ(T->predecessor->block, L.fe.block("h")) << Side;
  }
}

TEST_F(ConnectorTest, SlicedGraphOfSwitch) {
  LoopConnector L(*module, "cases");
  L.slice();
  Connector::SlicedBlockSet Nodes =
      L.connector->_computeSlicedBlocks(L.fe.block("one"), false);
  ASSERT_EQ(Nodes.size(), 1u);
  Handle<Connector::LLVMSlicedBlock> One = *Nodes.begin();
  EXPECT_EQ(One->block, L.fe.block("one"));
  EXPECT_EQ(One->successor, nullptr);
  // Two cases lead to one: one decision node for the one edge.
  ASSERT_EQ(One->predecessors.size(), 1u);
  for (Handle<Connector::LLVMSlicedBlock> const &D : One->predecessors) {
    EXPECT_EQ(D->block, L.fe.block("body"));
    EXPECT_EQ(D->successor, L.fe.block("one"));
  }
  // The start block's node is the slice root, without predecessors.
  Connector::SlicedBlockSet Root =
      L.connector->_computeSlicedBlocks(L.fe.block("h"), false);
  ASSERT_EQ(Root.size(), 1u);
  EXPECT_EQ(*Root.begin(), L.connector->sliceRoot);
  EXPECT_TRUE(L.connector->sliceRoot->predecessors.empty());
}

//===----------------------------------------------------------------------===//
// Path prefixes
//===----------------------------------------------------------------------===//

TEST_F(ConnectorTest, PrefixesPerTarget) {
  LoopConnector L(*module, "diamond");
  L.enumerate();
  // h -> body -> {then -> {deep, join}, else} -> join -> h.
  EXPECT_EQ(L.prefixesAt("h"), 3u);
  EXPECT_EQ(L.prefixesAt("exit"), 1u);
  EXPECT_EQ(L.prefixesAt("join"), 3u);
  EXPECT_EQ(L.prefixesAt("deep"), 1u);
  std::vector<std::string> Paths;
  for (Handle<Translator> const &T :
       L.connector->translatorsByBlock[L.fe.block("h")])
    Paths.push_back(blocksOf(T));
  std::sort(Paths.begin(), Paths.end());
  EXPECT_EQ(Paths, (std::vector<std::string>{"h body else join h",
                                             "h body then deep join h",
                                             "h body then join h"}));
  // The prefix into exit carries the start's decision towards exit.
  Handle<Translator> Out =
      *L.connector->translatorsByBlock[L.fe.block("exit")].begin();
  EXPECT_EQ(Out->decisionSuccessor, L.fe.block("exit"));
  EXPECT_EQ(Out->predecessor, *L.connector->startTranslators.begin());
  // Prefixes are shared: both ways through then extend one translator.
  Handle<Translator> ThroughDeep =
      *L.connector->translatorsByBlock[L.fe.block("deep")].begin();
  EXPECT_EQ(ThroughDeep->predecessor->block, L.fe.block("then"));
  EXPECT_EQ(L.prefixesAt("then"), 1u);
}

TEST_F(ConnectorTest, StartTargetDespiteAnEmptyEntry) {
  // The flat condition sets of the early check look the start block up in
  // translatorsByBlock, which leaves an empty entry there; the ways back to
  // the start are enumerated all the same.
  LoopConnector L(*module, "diamond");
  L.slice();
  L.connector->translatorsByBlock[L.fe.block("h")];
  L.connector->computeConnections();
  EXPECT_EQ(L.prefixesAt("h"), 3u);
}

TEST_F(ConnectorTest, SwitchEdgeConditions) {
  LoopConnector L(*module, "cases");
  L.enumerate();
  EXPECT_EQ(L.prefixesAt("one"), 1u);
  EXPECT_EQ(L.prefixesAt("h"), 3u);
  std::vector<std::string> Conditions;
  for (char const *Block : {"one", "three", "def"})
    for (Handle<Translator> const &T :
         L.connector->translatorsByBlock[L.fe.block(Block)])
      Conditions.push_back(std::string(Block) + ": " +
                           text(T->predecessor->getCondition(T.get())));
  // The edge into one holds for both cases that lead there.
  EXPECT_EQ(
      Conditions,
      (std::vector<std::string>{
          "one: (or (= (% i 4) 1) (= (% i 4) 2) )", "three: (= (% i 4) 3)",
          "def: (and (/= (% i 4) 1) (/= (% i 4) 2) (/= (% i 4) 3) )"}));
}

TEST_F(ConnectorTest, PathLimit) {
  struct Case {
    int limit;
    int thrown; // 0: no exception
  };
  // Three prefixes reach h; the running total at join (1 + 1 + 1 from its
  // three predecessors) crosses a limit of 2 before h is reached.
  Case const Cases[] = {{0, 0}, {-1, 0}, {3, 0}, {2, 3}, {1, 2}};
  for (Case const &C : Cases) {
    SCOPED_TRACE(C.limit);
    getMirzelConfig()->maximalNumberOfPaths = C.limit;
    LoopConnector L(*module, "cases");
    int Thrown = 0;
    try {
      L.enumerate();
    } catch (Connector::TooManyPathsException *E) {
      Thrown = E->numberOfPaths;
      delete E;
    }
    EXPECT_EQ(Thrown, C.thrown);
    if (!C.thrown) {
      EXPECT_EQ(L.prefixesAt("h"), 3u);
    }
  }
}

TEST_F(ConnectorTest, TimeLimit) {
  struct Case {
    bool sliceInTime;
    char const *stage;
  };
  Case const Cases[] = {{false, " slicing"},
                        {true, " computing connection for XProgram"}};
  for (Case const &C : Cases) {
    SCOPED_TRACE(C.stage);
    getMirzelConfig()->timeOut = 0;
    LoopConnector L(*module, "diamond");
    if (C.sliceInTime)
      L.slice();
    getMirzelConfig()->timeOut = 5;
    L.creator->startTime -= 100;
    TimeOutException *E = nullptr;
    try {
      if (!C.sliceInTime)
        L.slice();
      L.connector->computeConnections();
    } catch (TimeOutException *Caught) {
      E = Caught;
    }
    ASSERT_NE(E, nullptr);
    EXPECT_EQ(E->message, C.stage);
    EXPECT_GE(E->seconds, 100);
    delete E;
  }
}

TEST_F(ConnectorTest, ResetAllowsAHarsherAttempt) {
  getMirzelConfig()->maximalNumberOfPaths = 2;
  LoopConnector L(*module, "diamond");
  Connector::TooManyPathsException *E = nullptr;
  try {
    L.enumerate();
  } catch (Connector::TooManyPathsException *Caught) {
    E = Caught;
  }
  ASSERT_NE(E, nullptr);
  EXPECT_EQ(E->numberOfPaths, 3);
  delete E;
  EXPECT_TRUE(L.connector->relevant.decisionBlocks.count(L.fe.block("then")));

  // Another attempt under a lower decision level and without a limit:
  // nothing of the first attempt survives the reset.
  getMirzelConfig()->decisionLevelLimit = 2;
  getMirzelConfig()->maximalNumberOfPaths = 0;
  L.connector->reset();
  EXPECT_TRUE(L.connector->relevant.decisionBlocks.empty());
  EXPECT_TRUE(L.connector->relevant.decisionLevels.empty());
  EXPECT_TRUE(L.connector->translatorsByBlock.empty());
  EXPECT_TRUE(L.connector->slicedBlocks.empty());
  EXPECT_TRUE(
      LoopConnector::pathManager(L.toHeader).relevant.decisionBlocks.empty());
  L.enumerate();
  EXPECT_FALSE(L.connector->relevant.decisionBlocks.count(L.fe.block("then")));
  EXPECT_TRUE(L.connector->relevant.decisionBlocks.count(L.fe.block("body")));
  // then and deep stay nodes (incoming blocks of join's PHI node); the way
  // from then to deep no longer carries then's decision.
  EXPECT_EQ(L.prefixesAt("h"), 3u);
  Handle<Translator> Deep =
      *L.connector->translatorsByBlock[L.fe.block("deep")].begin();
  EXPECT_EQ(Deep->decisionSuccessor, nullptr);
}

TEST_F(ConnectorTest, EarlyCheckDropsInfeasiblePrefixes) {
  struct Case {
    bool earlyCheck;
    size_t atX, atJoin;
  };
  // second's branch on a PHI of constants: left forces x, right forces y.
  Case const Cases[] = {{false, 2, 4}, {true, 1, 2}};
  for (Case const &C : Cases) {
    SCOPED_TRACE(C.earlyCheck);
    getMirzelConfig()->earlyPathConcistencyCheck = C.earlyCheck;
    LoopConnector L(*module, "constant");
    L.enumerate();
    EXPECT_TRUE(
        L.connector->relevant.decisionBlocks.count(L.fe.block("second")));
    EXPECT_EQ(L.prefixesAt("x"), C.atX);
    EXPECT_EQ(L.prefixesAt("join"), C.atJoin);
    EXPECT_EQ(L.prefixesAt("h"), C.atJoin);
    if (C.earlyCheck) {
      std::vector<std::string> Paths;
      for (Handle<Translator> const &T :
           L.connector->translatorsByBlock[L.fe.block("h")])
        Paths.push_back(blocksOf(T));
      std::sort(Paths.begin(), Paths.end());
      EXPECT_EQ(Paths,
                (std::vector<std::string>{"h body left second x join h",
                                          "h body right second y join h"}));
    }
  }
}

TEST_F(ConnectorTest, PrefixesWithTheSameEffectJoin) {
  struct Case {
    char const *function;
    bool join;
    int mergingLimit;
    size_t atJ1, atH;
  };
  // Four ways reach h through two decisions. Joining starts where the
  // prefixes at a block are as many as path merging takes, and joins those
  // that leave the same values; h is a location and keeps its prefixes.
  Case const Cases[] = {
      {"twice", true, 2, 1, 1}, {"twice", false, 2, 2, 4},
      {"twice", true, 0, 2, 4}, {"twice", true, 3, 2, 1},
      {"twice", true, 5, 2, 4}, {"apart", true, 2, 2, 4},
  };
  for (Case const &C : Cases) {
    SCOPED_TRACE(std::string(C.function) + " " + std::to_string(C.join) +
                 " " + std::to_string(C.mergingLimit));
    getMirzelConfig()->joinEquivalentPrefixes = C.join;
    getMirzelConfig()->pathMergingLimit = C.mergingLimit;
    LoopConnector L(*module, C.function);
    L.enumerate();
    EXPECT_EQ(L.prefixesAt("j1"), C.atJ1);
    EXPECT_EQ(L.prefixesAt("h"), C.atH);
    // Joined or not, the prefixes stand for the four ways.
    EXPECT_EQ(Connector::pathCount(
                  L.connector->translatorsByBlock[L.fe.block("h")]),
              4u);
  }
}

TEST_F(ConnectorTest, JoinedPrefixIsGuardedByTheDisjunction) {
  getMirzelConfig()->pathMergingLimit = 2;
  LoopConnector L(*module, "twice");
  L.enumerate();
  PathManager &M = L.pathManager(L.toHeader);
  Handle<Translator> J =
      *L.connector->translatorsByBlock[L.fe.block("j1")].begin();
  ASSERT_EQ(J->joinedPrefixes.size(), 2u);
  EXPECT_EQ(J->pathCount, 2u);
  // J follows the chain of its first prefix.
  EXPECT_EQ(J->predecessor, J->joinedPrefixes.front()->predecessor);
  // Below the set the two ways share (the loop guard at b1), one condition:
  // either way of the decision at b1.
  Handle<XConditionSet const> CS = M.getConditionSet(J);
  Handle<Translator> B1 =
      *L.connector->translatorsByBlock[L.fe.block("b1")].begin();
  EXPECT_EQ(CS->getParent(), M.getConditionSet(B1));
  std::vector<std::string> Own;
  for (Handle<XTerm const> const &T : CS->getOwnConditions())
    Own.push_back(text(T));
  EXPECT_EQ(Own, (std::vector<std::string>{"(or (> m 3) not (> m 3) )"}));
  EXPECT_FALSE(J->infeasible);
  // At j2 the four ways join below the same set: the disjunction of their
  // conditions, with the part every way holds taken out in front, as path
  // merging factors it; each conjunct is a condition of its own. The
  // prefix at h extends that one.
  Handle<Translator> AtH =
      *L.connector->translatorsByBlock[L.fe.block("h")].begin();
  ASSERT_EQ(AtH->predecessor->joinedPrefixes.size(), 2u);
  EXPECT_EQ(AtH->predecessor->pathCount, 4u);
  Handle<XConditionSet const> AtHSet = M.getConditionSet(AtH);
  EXPECT_EQ(AtHSet->getParent(), M.getConditionSet(B1));
  Own.clear();
  for (Handle<XTerm const> const &T : AtHSet->getOwnConditions())
    Own.push_back(text(T));
  EXPECT_EQ(Own, (std::vector<std::string>{"(or (> m 3) not (> m 3) )",
                                           "(or (> m 5) not (> m 5) )"}));
}

TEST_F(ConnectorTest, JoiningKeepsThePathLimit) {
  struct Case {
    int limit;
    int thrown; // 0: no exception
  };
  // The limit counts every way a joined prefix stands for: the totals are
  // those of the enumeration without joining (two at j1, four at j2).
  Case const Cases[] = {{1, 2}, {2, 4}, {3, 4}, {4, 0}};
  for (Case const &C : Cases)
    for (bool Join : {false, true}) {
      SCOPED_TRACE(std::to_string(C.limit) + " " + std::to_string(Join));
      getMirzelConfig()->joinEquivalentPrefixes = Join;
      getMirzelConfig()->pathMergingLimit = 2;
      getMirzelConfig()->maximalNumberOfPaths = C.limit;
      LoopConnector L(*module, "twice");
      int Thrown = 0;
      try {
        L.enumerate();
      } catch (Connector::TooManyPathsException *E) {
        Thrown = E->numberOfPaths;
        delete E;
      }
      EXPECT_EQ(Thrown, C.thrown);
    }
}

TEST_F(ConnectorTest, PathDataOfPrefixes) {
  LoopConnector L(*module, "diamond");
  L.enumerate();
  Handle<Translator> First = *L.connector->startTranslators.begin();
  Connector::PathData Start = L.connector->_getPathData(First);
  EXPECT_TRUE(Start.substitution->substitutions.empty());
  EXPECT_TRUE(Start.localVariables->empty());
  EXPECT_TRUE(Start.locations->empty());

  // A prefix that passes no target location shares its predecessor's data.
  Handle<Translator> Deep =
      *L.connector->translatorsByBlock[L.fe.block("deep")].begin();
  Connector::PathData AtDeep = L.connector->_getPathData(Deep);
  EXPECT_EQ(AtDeep.substitution,
            L.connector->_getPathData(Deep->predecessor).substitution);
  EXPECT_EQ(AtDeep.locations,
            L.connector->_getPathData(Deep->predecessor).locations);
  // A second request returns the recorded data.
  EXPECT_EQ(L.connector->_getPathData(Deep).substitution, AtDeep.substitution);
  EXPECT_EQ(L.connector->getPathSubstitution(Deep), AtDeep.substitution);
  EXPECT_EQ(L.connector->getLocalVariables(Deep), AtDeep.localVariables);
}

TEST_F(ConnectorTest, RegionAndCheckers) {
  LoopConnector L(*module, "diamond");
  // The region of a header's connector is its loop.
  std::vector<std::string> Region;
  for (BasicBlock const *B : L.connector->regionBlocks)
    Region.push_back(B->getName().str());
  EXPECT_EQ(Region, (std::vector<std::string>{"h", "body", "then", "deep",
                                              "else", "join"}));
  Handle<Connector> AtEntry(
      new Connector(L.creator, L.creator->startLocationCreator));
  EXPECT_EQ(AtEntry->regionBlocks.size(), L.fe.function.size());

  // Variables of the start location, and values defined everywhere, are
  // settled; a location's variable elsewhere is settled only when not
  // "unkown".
  XControlLocation *Start = L.connector->start->location;
  XControlLocation const *Exit = L.toExit->target->location;
  XType const *Int = L.fe.types.getIntegerType();
  Handle<XVariable const> AtStart = XVariable::create(Int, false, "v");
  Handle<XVariable const> Unkown = XVariable::create(Int, false, "unkown");
  Handle<XVariable const> UnkownAtExit =
      XVariable::create(Int, false, "unkown");
  Handle<XVariable const> Free = XVariable::create(Int, false, "free");
  Handle<XVariable const> Global = XVariable::create(Int, true, "g");
  L.creator->program->addVariable(Start, AtStart);
  L.creator->program->addVariable(Start, Unkown);
  L.creator->program->addVariable(Exit, UnkownAtExit);
  library::IsDefinedBeforeOrNotLocal &Check =
      L.connector->isDefinedBeforeOrNotLocal;
  EXPECT_TRUE(Check.check(AtStart));
  EXPECT_FALSE(Check.check(Unkown));
  EXPECT_FALSE(Check.check(UnkownAtExit));
  EXPECT_FALSE(Check.check(Free));
  EXPECT_TRUE(Check.check(Global));
  EXPECT_TRUE(Check.check(XIntConstant::create(5)));
  EXPECT_FALSE(Check.check(XACExpr::createSum(Int, AtStart, Free)));
}

//===----------------------------------------------------------------------===//
// Preprocessing and memory
//===----------------------------------------------------------------------===//

class SlicingMemoryTest : public fetest::ModuleTest {
protected:
  SlicingMemoryTest() : ModuleTest(MemoryModule) {}
};

TEST_F(SlicingMemoryTest, LoadsDependOnTheStoresThatMayWriteThem) {
  struct Case {
    char const *name;
    bool preprocessing, disableAliasAnalysis, optimistic;
    std::vector<std::string> stores; // stored values of the load's stores
    bool assumption;
    size_t prefixes;
  };
  // The loop guard reads *p; the store to *p sits behind body's branch,
  // so that branch becomes a decision exactly when the store is relevant.
  Case const Cases[] = {
      {"no preprocessing", false, false, false, {}, false, 1},
      {"alias sets", true, false, false, {"w", "0"}, false, 2},
      {"users of the pointer", true, true, false, {"w"}, false, 2},
      {"optimistic", true, false, true, {"w"}, true, 2},
  };
  for (Case const &C : Cases) {
    SCOPED_TRACE(C.name);
    MirzelConfig *Config = getMirzelConfig();
    Config->preprocessingForSlicing = C.preprocessing;
    Config->disableAliasAnalysis = C.disableAliasAnalysis;
    Config->makeOptimisticAliasAssumptions = C.optimistic;
    LoopConnector L(*module, "memory");
    L.enumerate();
    RelevantPathInstructions const &R = L.connector->relevant;
    Instruction const *Load = L.fe.instruction("v");
    std::vector<std::string> Stored;
    for (Instruction const *S : R.memoryDependencies.at(Load)) {
      Value const *V = cast<StoreInst>(S)->getValueOperand();
      Stored.push_back(
          V->hasName() ? V->getName().str()
                       : std::to_string(cast<ConstantInt>(V)->getSExtValue()));
    }
    EXPECT_EQ(Stored, C.stores);
    EXPECT_EQ(L.creator->optimisticAliasAssumption, C.assumption);
    BasicBlock const *Write = L.fe.block("write");
    EXPECT_EQ(R.relevantStores.count(Write) != 0, !C.stores.empty());
    EXPECT_EQ(R.decisionBlocks.count(L.fe.block("body")) != 0,
              !C.stores.empty());
    EXPECT_EQ(L.prefixesAt("h"), C.prefixes);
    // A value from before the loop is an input, never part of the slice.
    EXPECT_FALSE(R.relevantInstructions.count(L.fe.instruction("k")));
  }
}

TEST_F(SlicingMemoryTest, PreprocessingVerdicts) {
  struct Case {
    char const *instruction;
    bool disableFunctions, verdict;
    char const *message; // on standard error
  };
  Case const Cases[] = {
      {"d", false, false, ""}, // an extractelement operand
      {"o", false, false, "unkown instruction1:\n"},
      {"cr", false, true, ""},
      {"cr", true, false, ""},
      {"cs", false, true, ""},
      {"i2", false, true, ""},
  };
  getMirzelConfig()->preprocessingForSlicing = true;
  for (Case const &C : Cases) {
    SCOPED_TRACE(std::string(C.instruction) +
                 (C.disableFunctions ? " off" : ""));
    getMirzelConfig()->disableFunctions = C.disableFunctions;
    LoopConnector L(*module, "kinds");
    RelevantPathInstructions &R = L.connector->relevant;
    Instruction const *I = L.fe.instruction(C.instruction);
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(R.preprocessInstruction(I, true), C.verdict);
    std::string Err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(Err.substr(0, std::strlen(C.message)), C.message);
    // Memoised either way.
    EXPECT_EQ(R.unsliceableInstructions.count(I) != 0, !C.verdict);
    EXPECT_EQ(R.preprocessedInstructions.count(I) != 0, C.verdict);
    EXPECT_TRUE(R.preprocessingInProgress.empty());
  }
}

TEST_F(SlicingMemoryTest, UnsliceableDecisionsAndInstructions) {
  getMirzelConfig()->preprocessingForSlicing = true;
  LoopConnector L(*module, "kinds");
  L.enumerate();
  RelevantPathInstructions const &R = L.connector->relevant;
  // then is an incoming block of latch's PHI node, so body's decision is
  // wanted, but its condition reads an extractelement: no decision.
  EXPECT_TRUE(R.unsliceableInstructions.count(L.fe.instruction("d")));
  EXPECT_FALSE(R.decisionBlocks.count(L.fe.block("body")));
  EXPECT_TRUE(R.relevantBlocks.count(L.fe.block("then")));
  EXPECT_EQ(L.prefixesAt("h"), 2u);

  // Reaching an unsliceable instruction still makes its block a node.
  RelevantPathInstructions Fresh(L.creator, L.fe.block("h"));
  Instruction const *E = L.fe.instruction("e");
  EXPECT_FALSE(Fresh.preprocessInstruction(E, true));
  Fresh.addInstruction(E);
  EXPECT_FALSE(Fresh.relevantInstructions.count(E));
  EXPECT_TRUE(Fresh.relevantBlocks.count(L.fe.block("body")));
}

TEST_F(SlicingMemoryTest, WithoutPreprocessingEverythingPasses) {
  LoopConnector L(*module, "kinds");
  RelevantPathInstructions &R = L.connector->relevant;
  for (char const *Name : {"d", "o", "e", "old"})
    EXPECT_TRUE(R.preprocessInstruction(L.fe.instruction(Name), true)) << Name;
  EXPECT_TRUE(R.preprocessedInstructions.empty());
  L.enumerate();
  EXPECT_TRUE(R.decisionBlocks.count(L.fe.block("body")));
  for (auto const &Entry : R.memoryDependencies)
    EXPECT_TRUE(Entry.second.empty());
}

TEST_F(SlicingMemoryTest, AllConditionsOnTheWaysIn) {
  struct Case {
    bool useAllConditions;
    size_t decisions;
  };
  // The exit is control dependent on the loop guard only; with all
  // conditions also body, whose branch leads into latch on the way round.
  Case const Cases[] = {{false, 1}, {true, 2}};
  for (Case const &C : Cases) {
    SCOPED_TRACE(C.useAllConditions);
    getMirzelConfig()->useAllConditions = C.useAllConditions;
    LoopConnector L(*module, "memory");
    L.connector->performSlicing();
    RelevantPathInstructions &Exit =
        LoopConnector::pathManager(L.toExit).relevant;
    EXPECT_EQ(Exit.decisionBlocks.size(), C.decisions);
    EXPECT_EQ(Exit.allDecisionsVisited.count(L.fe.block("body")) != 0,
              C.useAllConditions);
  }
}

TEST_F(SlicingMemoryTest, VariantCutsPrefixesAtLoopHeaders) {
  struct Case {
    bool variant;
    char const *prefix;
  };
  Case const Cases[] = {{false, "h pre inner olatch h"},
                        {true, "inner olatch h"}};
  for (Case const &C : Cases) {
    SCOPED_TRACE(C.variant);
    LoopConnector L(*module, "nest");
    L.slice();
    if (C.variant)
      L.connector->computeConnections2();
    else
      L.connector->computeConnections();
    ASSERT_EQ(L.prefixesAt("h"), 1u);
    Handle<Translator> T =
        *L.connector->translatorsByBlock[L.fe.block("h")].begin();
    EXPECT_EQ(blocksOf(T), C.prefix);
    // Not recorded per block: the start at the inner header is fresh.
    EXPECT_EQ(L.connector->translatorsByBlock.count(L.fe.block("inner")) != 0,
              !C.variant);
  }
}

TEST_F(SlicingMemoryTest, OptimizedSlicingFollowsTheDominatingWay) {
  struct Case {
    bool optimized;
    size_t atLatch;
    std::vector<std::string> merged;
  };
  // latch is entered from body's and from then's decision; then changes
  // nothing the paths see, so only the way from body is followed, with
  // then merged into it.
  Case const Cases[] = {{false, 2, {}}, {true, 1, {"then"}}};
  for (Case const &C : Cases) {
    SCOPED_TRACE(C.optimized);
    getMirzelConfig()->optimizedSlicing = C.optimized;
    LoopConnector L(*module, "side");
    L.enumerate();
    EXPECT_TRUE(L.connector->relevant.decisionBlocks.count(L.fe.block("then")));
    ASSERT_EQ(L.prefixesAt("latch"), C.atLatch);
    Handle<Translator> T =
        *L.connector->translatorsByBlock[L.fe.block("latch")].begin();
    std::vector<std::string> Merged;
    for (BasicBlock const *B : T->mergedBlocks)
      Merged.push_back(B->getName().str());
    EXPECT_EQ(Merged, C.merged);
    if (C.optimized) {
      EXPECT_EQ(T->decisionSuccessor, nullptr);
      EXPECT_EQ(T->predecessor->block, L.fe.block("body"));
    }
  }
}

TEST_F(SlicingMemoryTest, PathDataAcrossLocations) {
  LoopConnector L(*module, "nest");
  L.enumerate();
  L.connector->computeSubstitutions();
  // The inner header is a location, but no target of this connector.
  XControlLocation *Inner =
      L.creator->getXControlLocationCreator(L.fe.block("inner"))->location;
  ASSERT_NE(Inner, nullptr);
  Handle<XVariable const> Local =
      XVariable::create(L.fe.types.getIntegerType(), false, "local");
  Inner->localVariables.insert(Local);

  Handle<Translator> AtH =
      *L.connector->translatorsByBlock[L.fe.block("h")].begin();
  Handle<Translator> AtOlatch = AtH->predecessor;
  Handle<Translator> AtInner = AtOlatch->predecessor;
  ASSERT_EQ(AtInner->block, L.fe.block("inner"));
  Connector::PathData BeforeInner =
      L.connector->_getPathData(AtInner->predecessor);
  Connector::PathData AfterInner = L.connector->_getPathData(AtOlatch);
  // Passing inner adds nothing to the substitution or the locations, but
  // leaving it brings its local variables along.
  EXPECT_EQ(AfterInner.substitution, BeforeInner.substitution);
  EXPECT_EQ(AfterInner.locations, BeforeInner.locations);
  EXPECT_TRUE(BeforeInner.localVariables->empty());
  EXPECT_EQ(AfterInner.localVariables->count(Local), 1u);

  // Leaving a location whose variables the prefix holds already (the
  // start's, which has none) keeps the prefix's set itself.
  Handle<Translator> First = AtInner;
  while (First->predecessor->predecessor)
    First = First->predecessor;
  EXPECT_TRUE(L.connector->start->location->localVariables.empty());
  EXPECT_EQ(L.connector->_getPathData(First).localVariables,
            L.connector->_getPathData(First->predecessor).localVariables);

  // Reaching the target records its location, newest first.
  Connector::PathData AtTarget = L.connector->_getPathData(AtH);
  EXPECT_NE(AtTarget.substitution, AfterInner.substitution);
  ASSERT_EQ(AtTarget.locations->size(), 1u);
  EXPECT_EQ(AtTarget.locations->front(), L.connector->start->location);
  EXPECT_TRUE(
      AtTarget.substitution->memoryUpdates.count(L.connector->start->location));
}

} // namespace
