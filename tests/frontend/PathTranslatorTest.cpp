//===- PathTranslatorTest.cpp - Memory updates and edges of path prefixes -===//
//
// Translators are chained by hand over a connector of the entry location,
// with the relevant instructions chosen by the test, so that memory
// updates, edge conditions and shadow conditions are seen without the
// slicing and enumeration around them.
//
//===----------------------------------------------------------------------===//

#include "FrontEndFixture.h"

#include "frontend/LLVMXConnector.h"
#include "frontend/LLVMXControlLocationCreator.h"
#include "frontend/LLVMXPathTranslator.h"
#include "frontend/XModRefInfo.h"
#include "library/program/XConditionSet.h"

#include "llvm/IR/InstIterator.h"
#include "llvm/Support/raw_ostream.h"

#include <memory>
#include <string>
#include <vector>

using namespace llvm;
using namespace mirzel;
using namespace mirzel::library;
using mirzel::fetest::FrontEnd;
using mirzel::LLVMInterface::LLVMXProgramCreator2;

typedef LLVMXProgramCreator2::LLVMXPathTranslator Translator;
typedef LLVMXProgramCreator2::LLVMXConnector Connector;

namespace {

char const *const Module = R"IR(
%struct.FILE = type opaque
@g = global i32 0

declare i32 @fgetc(%struct.FILE*)
declare i64 @freadx(i8*, i64, i64, %struct.FILE*)
declare void @llvm.lifetime.start.p0i8(i64, i8*)
declare void @opaque()

define void @writer(i32* %w) {
  store i32 7, i32* %w
  store i32 8, i32* @g
  ret void
}

define void @stores(i32* %p, i32* %q, i32 %x) {
entry:
  br label %body
body:
  store i32 1, i32* %p
  store i32 %x, i32* %q
  ret void
}

define void @calls(i32* %p, %struct.FILE* %f, i32 %n) {
entry:
  br label %loop
loop:
  %i = phi i32 [ 0, %entry ], [ %i1, %loop ]
  %v = load i32, i32* %p
  %gv = load i32, i32* @g
  call void @writer(i32* %p)
  %c1 = call i32 @fgetc(%struct.FILE* %f)
  %c2 = call i32 @fgetc(%struct.FILE* %f)
  %r = call i64 @freadx(i8* null, i64 1, i64 1, %struct.FILE* %f)
  %s = add i32 %v, %gv
  %i1 = add i32 %i, %s
  %c = icmp slt i32 %i1, %n
  br i1 %c, label %loop, label %exit
exit:
  ret void
}

define void @marker(i8* %m, i32 %n) {
entry:
  br label %loop
loop:
  %v = load i32, i32* @g
  call void @llvm.lifetime.start.p0i8(i64 4, i8* %m)
  %c = icmp slt i32 %v, %n
  br i1 %c, label %loop, label %exit
exit:
  ret void
}

define void @unknown(i32 %n) {
entry:
  br label %loop
loop:
  %v = load i32, i32* @g
  call void @opaque()
  %c = icmp slt i32 %v, %n
  br i1 %c, label %loop, label %exit
exit:
  ret void
}

define void @edges(i32 %x, i1 %b) {
entry:
  br i1 true, label %t, label %f
t:
  switch i32 %x, label %def [ i32 1, label %one
                              i32 2, label %two
                              i32 3, label %two
                              i32 4, label %def ]
one:
  br label %join
two:
  br label %join
def:
  br label %join
f:
  br label %join
join:
  br i1 %b, label %l, label %r
l:
  br label %l2
l2:
  br label %end
r:
  br label %end
end:
  %m = phi i32 [ 1, %l2 ], [ %x, %r ]
  %m1 = add i32 %m, 1
  ret void
}

define void @casts(i1 %b, i32* %p, i32 %k) {
entry:
  %z1 = zext i1 %b to i32
  %z2 = zext i1 %b to i32
  %pi = ptrtoint i32* %p to i64
  %d = sitofp i32 %k to double
  %tb = trunc i32 %k to i1
  ret void
}
)IR";

/// A front end over one function, its entry connector and hand-made
/// translators.
class Prefixes {
public:
  /// The connector starts at Start, the entry block by default.
  Prefixes(llvm::Module &M, char const *Function, char const *Start = nullptr)
      : fe(M, Function) {
    creator = fe.creator.get();
    connector = Handle<Connector>(new Connector(
        creator,
        Start ? creator->registerAndGetXControlLocationCreator(fe.block(Start))
              : creator->startLocationCreator));
    first = *connector->startTranslators.begin();
  }

  /// Recomputes the first translator's states, as a new enumeration does,
  /// once the test has chosen the relevant instructions.
  void refresh() { first->_updateMemoryState(); }

  /// The translator of Block after Before, its memory states computed.
  Handle<Translator> extend(Handle<Translator> Before, char const *Block,
                            char const *Successor = nullptr) {
    BasicBlock const *B = fe.block(Block);
    Handle<Translator> T(new Translator(
        creator, B, Before, Before->getMemoryState(), connector.get(),
        Successor ? fe.block(Successor) : nullptr,
        !creator->loopsByHeader.count(B)));
    T->_updateMemoryState();
    return T;
  }

  void makeRelevant(char const *Name) {
    connector->relevant.relevantInstructions.insert(fe.instruction(Name));
  }
  void makeStoresRelevant() {
    for (Instruction &I : instructions(fe.function))
      if (isa<StoreInst>(I))
        connector->relevant.relevantInstructions.insert(&I);
  }
  Value const *argument(char const *Name) {
    for (Argument &A : fe.function.args())
      if (A.getName() == Name)
        return &A;
    return nullptr;
  }
  /// The value T's end state holds behind the pointer V.
  Handle<XTerm const> valueBehind(Handle<Translator> T, Value const *V) {
    Handle<XTerm const> Pointer = T->translate(V);
    return T->memoryState->load(T->memoryState->dereference(Pointer));
  }

  FrontEnd fe;
  LLVMXProgramCreator2 *creator;
  Handle<Connector> connector;
  Handle<Translator> first;
};

std::string text(Handle<XTerm const> T) {
  return T ? T->getStrExprFlattened(2, true) : "<empty>";
}

class PathTranslatorTest : public fetest::ModuleTest {
protected:
  PathTranslatorTest() : ModuleTest(Module) {}
};

TEST_F(PathTranslatorTest, StoresUpdateEveryPossibleAlias) {
  struct Case {
    bool Optimistic;
    int PrettyPrinted;
  };
  for (Case C : {Case{false, 2}, Case{false, 1}, Case{true, 2}}) {
    SCOPED_TRACE(::testing::Message() << "optimistic " << C.Optimistic
                                      << ", prettyPrinted " << C.PrettyPrinted);
    getMirzelConfig()->makeOptimisticAliasAssumptions = C.Optimistic;
    getMirzelConfig()->prettyPrinted = C.PrettyPrinted;
    Prefixes P(*module, "stores");
    P.makeStoresRelevant();
    Handle<Translator> Body = P.extend(P.first, "body");

    // %q holds the stored value in every case.
    EXPECT_EQ(text(P.valueBehind(Body, P.argument("q"))), "x");
    Handle<XTerm const> AtP = P.valueBehind(Body, P.argument("p"));
    if (C.Optimistic) {
      EXPECT_EQ(text(AtP), "1");
      continue;
    }
    // %p may be %q: it holds an unknown value named after what was stored.
    auto const *Weak = dyn_cast<XVariable>(AtP.get());
    ASSERT_TRUE(Weak) << text(AtP);
    EXPECT_FALSE(Weak->isDefinedEverywhere());
    std::string Name = Weak->getVarName();
    if (C.PrettyPrinted <= 1) {
      EXPECT_EQ(Name.rfind("x_", 0), 0u) << Name;
      EXPECT_GT(Name.size(), 2u);
    } else {
      EXPECT_EQ(Name, "x");
    }
    // Just before the second store, %p still holds the first one.
    Instruction const *Second = P.fe.block("body")->front().getNextNode();
    Handle<XMemoryState> Before = Body->getMemoryState(Second);
    Handle<XTerm const> PointerP = Body->translate(P.argument("p"));
    EXPECT_EQ(text(Before->load(Before->dereference(PointerP))), "1");
  }
}

TEST_F(PathTranslatorTest, IrrelevantStoresAndDefaultCallsChangeNothing) {
  Prefixes P(*module, "calls");
  P.makeRelevant("v");
  Handle<Translator> Loop = P.extend(P.first, "loop");
  // Functions are disabled by default: the calls clobber nothing, and
  // nothing else of the block writes memory.
  EXPECT_EQ(Loop->memoryState,
            Loop->getMemoryState(&*P.fe.block("loop")->begin()));
}

TEST_F(PathTranslatorTest, MarkersAreNoCalls) {
  getMirzelConfig()->disableFunctions = false;
  // A declared callee may change every global the loop reads; a lifetime
  // marker changes nothing, although it takes a pointer.
  for (auto Case :
       {std::make_pair("marker", false), std::make_pair("unknown", true)}) {
    SCOPED_TRACE(Case.first);
    Prefixes P(*module, Case.first, "loop");
    P.makeRelevant("v");
    P.refresh();
    Instruction const *Call = P.fe.instruction("v")->getNextNode();
    EXPECT_EQ(P.first->getMemoryState(Call) !=
                  P.first->getMemoryState(Call->getNextNode()),
              Case.second);
  }
}

TEST_F(PathTranslatorTest, CallsForgetWhatTheCalleeWritesAndStreamsShrink) {
  getMirzelConfig()->disableFunctions = false;
  // Within the loop: the paths of the loop header's connector. Pointers
  // defined at the entry, before the loop, are the ones a call may change.
  Prefixes P(*module, "calls", "loop");
  for (char const *Name : {"v", "gv", "c1", "c2", "r"})
    P.makeRelevant(Name);
  P.refresh();
  Handle<Translator> Loop = P.first;
  Instruction const *Call = P.fe.instruction("v")->getNextNode()->getNextNode();
  ASSERT_TRUE(isa<CallInst>(Call));

  // The callee's summary: it writes through its parameter and into @g.
  Function const *Writer = module->getFunction("writer");
  Handle<LLVMXProgramCreator2::XModRefInfo const> Summary =
      P.creator->getModRefInfo(Writer);
  ASSERT_EQ(Summary->argumentsWritten.size(), 1u);
  ASSERT_EQ(Summary->globalsWritten.size(), 1u);
  EXPECT_EQ(P.creator->getModRefInfo()->name, "unkown");

  // After the call, *p and g hold the call's new values, keyed by the
  // callee's parameter and by the global.
  Handle<XTerm const> PointerP = Loop->translate(P.argument("p"));
  Handle<XTerm const> PointerG =
      Loop->translate(module->getGlobalVariable("g"));
  auto valueIn = [](Handle<XMemoryState> State, Handle<XTerm const> Pointer) {
    return State->load(State->dereference(Pointer));
  };
  Handle<XMemoryState> After = Loop->getMemoryState(P.fe.instruction("c1"));
  EXPECT_EQ(valueIn(After, PointerP),
            P.creator->getNewValue(Call, Writer->getArg(0)));
  EXPECT_EQ(valueIn(After, PointerG),
            P.creator->getNewValue(Call, module->getGlobalVariable("g")));
  // Before it, *p holds its value at the loop header.
  Handle<XMemoryState> Before = Loop->getMemoryState(Call);
  EXPECT_NE(valueIn(Before, PointerP), valueIn(After, PointerP));
  // A declared callee such as fgetc may change every global the loop reads.
  EXPECT_EQ(valueIn(Loop->memoryState, PointerG),
            P.creator->getNewValue(P.fe.instruction("r"),
                                   module->getGlobalVariable("g")));

  // An fgetc whose result no branch of the path tests may have met the end
  // of the input and taken nothing: the reads leave the input left as it
  // was at the header. freadx, an unknown callee given the stream, may put
  // input back: after it the input left is a new value.
  Handle<XTerm const> Stream =
      P.creator->getInputStreamPointer(Loop->translate(P.argument("f")));
  Instruction const *Unknown = P.fe.instruction("r");
  EXPECT_EQ(Loop->memoryState->load(Loop->memoryState->dereference(Stream)),
            P.creator->getInputLeftAfter(Unknown, P.argument("f")));
  auto inputLeft = [&](Handle<XMemoryState> State) {
    return State->load(State->dereference(Stream));
  };
  Handle<XTerm const> Remaining = inputLeft(Loop->getMemoryState(Unknown));
  EXPECT_FALSE(isa<XACExpr>(Remaining.get())) << text(Remaining);
  EXPECT_EQ(text(Remaining),
            text(inputLeft(Loop->getMemoryState(P.fe.instruction("c1")))));

  // Each read also promises that input remained: inputStream(f) >= 0 in
  // the state before the call. A name that only begins with "fread" is no
  // input function.
  Translator::ShadowConditions Conditions =
      Loop->getShadowConditions(Loop->translate(P.fe.instruction("c1")));
  ASSERT_EQ(Conditions.size(), 1u);
  auto const *AtLeastZero = dyn_cast<XCmpExpr>(Conditions.begin()->get());
  ASSERT_TRUE(AtLeastZero);
  EXPECT_EQ(AtLeastZero->getOpCode(), XCmpExpr::GE);
  EXPECT_TRUE(Loop->getShadowConditions(Loop->translate(P.fe.instruction("r")))
                  .empty());
  // One symbol per stream type, shared by every read.
  EXPECT_EQ(P.creator->inputStreamFunctions.size(), 1u);
}

TEST_F(PathTranslatorTest, EdgeConditions) {
  Prefixes P(*module, "edges");
  Handle<Translator> True = P.extend(P.first, "t", "t");
  Handle<Translator> False = P.extend(P.first, "f", "f");
  struct Case {
    Handle<Translator> From;
    char const *To, *Successor, *Expected;
    bool Infeasible;
  };
  Handle<Translator> Join = P.extend(False, "join");
  Case const Cases[] = {
      {P.first, "t", "t", "true", false},
      // A constant branch excludes its other side.
      {P.first, "f", "f", "not true", true},
      // Every value leading to a block; 4 leads to the default block too.
      {True, "def", "def", "(and (/= x 1) (/= x 2) (/= x 3) )", false},
      {True, "two", "two", "(or (= x 2) (= x 3) )", false},
      {True, "one", "one", "(= x 1)", false},
      // Not a successor of the switch.
      {True, "f", "f", "<empty>", false},
      {Join, "l", "l", "b", false},
      // Merged successors decide by the side they post-dominate.
      {Join, "l2", "l2", "b", false},
      {Join, "end", "end", "<empty>", false},
      // Unconditional.
      {False, "join", nullptr, "<empty>", false},
  };
  for (Case const &C : Cases) {
    SCOPED_TRACE(C.To);
    Handle<Translator> Next = P.extend(C.From, C.To, C.Successor);
    Handle<XTerm const> Condition = C.From->getCondition(Next.get());
    EXPECT_EQ(text(Condition), C.Expected);
    EXPECT_EQ(Next->infeasible, C.Infeasible);
  }
}

TEST_F(PathTranslatorTest, ValuesOnThePrefix) {
  Prefixes P(*module, "edges");
  Handle<Translator> Join = P.extend(P.extend(P.first, "f", "f"), "join");
  Handle<Translator> Left = P.extend(P.extend(Join, "l", "l"), "l2");
  Handle<Translator> Right = P.extend(Join, "r", "r");
  Instruction const *Phi = P.fe.instruction("m");
  Instruction const *Sum = P.fe.instruction("m1");
  // A φ-node stands for its incoming value on the prefix, also inside the
  // values computed from it.
  EXPECT_EQ(text(P.extend(Left, "end")->translate(Sum)), "(+ 0 2 )");
  Handle<Translator> FromRight = P.extend(Right, "end");
  EXPECT_EQ(text(FromRight->translate(Phi)), "x");
  EXPECT_EQ(FromRight->phiValues.size(), 1u);
  // Arriving from a block that is no incoming block of the φ-node (a merged
  // side block lies between), its value is unknown.
  Handle<XTerm const> Unknown = P.extend(Join, "end")->translate(Phi);
  ASSERT_TRUE(Unknown);
  EXPECT_TRUE(isa<XVariable>(Unknown.get()));
  EXPECT_NE(text(Unknown), "x");
  // Instructions slicing could not handle are local variables.
  P.connector->relevant.unsliceableInstructions.insert(Sum);
  EXPECT_EQ(P.extend(Left, "end")->translate(Sum),
            P.creator->getLocalVariable(Sum));
}

TEST_F(PathTranslatorTest, ShadowConditionsOfCasts) {
  Prefixes P(*module, "casts");
  struct Case {
    char const *Value;
    std::vector<std::string> Expected;
  };
  Case const Cases[] = {
      {"z1",
       {"(if b (= (cast b from Boolean to Integer) 1) "
        "(= (cast b from Boolean to Integer) 0))"}},
      {"pi", {"(= (cast p from Pointer to Integer) p)"}},
      {"tb",
       {"(if (/= k 0) (cast k from Integer to Boolean) "
        "not (cast k from Integer to Boolean))"}},
      {"d", {}},
  };
  for (Case const &C : Cases) {
    SCOPED_TRACE(C.Value);
    std::vector<std::string> Texts;
    for (Handle<XTerm const> const &S : P.first->getShadowConditions(
             P.first->translate(P.fe.instruction(C.Value))))
      Texts.push_back(S->getStrExprFlattened(1, true));
    EXPECT_EQ(Texts, C.Expected);
  }
  // %z1 and %z2 have equal conditions and give one; a cache entry without
  // a term gives none: three conditions in all.
  P.first->addToCache(P.argument("k"), Handle<XTerm const>());
  Handle<XConditionSet> Set = XConditionSet::create();
  P.first->registerShadowConditionSet(Set);
  EXPECT_EQ(Set->getOwnConditions().size(), 3u);
  EXPECT_EQ(Set->getAllConditions().size(), 3u);
}

} // namespace
