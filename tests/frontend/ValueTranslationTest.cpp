//===- ValueTranslationTest.cpp - Values outside the golden table ---------===//

#include "FrontEndFixture.h"

#include "frontend/LLVMXControlLocationCreator.h"
#include "frontend/SimpleBackwardSubstitutor.h"

#include "llvm/IR/Instructions.h"

using namespace mirzel;
using namespace mirzel::library;
using mirzel::LLVMInterface::LLVMXProgramCreator2;

namespace {

char const *const Module = R"(
@a.b.c = global i32 0

; Writes no memory, so the loop's loads keep their addresses' rules.
declare i32 @next(i32) readnone

define i32 @f(i32, i32* %p) {
entry:
  br label %header

header:
  %i = phi i32 [ 0, %entry ], [ %i.next, %merge ]
  %q = phi i32* [ %p, %entry ], [ %q, %merge ]
  %g = load i32, i32* @a.b.c
  %l = load i32, i32* %q
  %c = icmp slt i32 %i, %0
  br i1 %c, label %left, label %merge

left:
  %call = call i32 @next(i32 %i)
  br label %merge

merge:
  %m = phi i32 [ %i, %header ], [ %call, %left ]
  %i.next = add i32 %m, 1
  %go = icmp slt i32 %i.next, %g
  br i1 %go, label %header, label %exit

exit:
  ret i32 %l
}
)";

class ValueTranslation : public fetest::ModuleTest {
protected:
  ValueTranslation() : ModuleTest(Module) {}
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(ModuleTest::SetUp());
    fetest::declareSignedMemory(*module);
    FE.reset(new fetest::FrontEnd(*module, "f"));
  }
  void TearDown() override {
    FE.reset();
    module.reset();
  }

  Handle<XTerm const> translate(llvm::Value const *V) {
    return FE->creator->backwardSubstitutor->translate(V);
  }

  std::unique_ptr<fetest::FrontEnd> FE;
};

TEST_F(ValueTranslation, GlobalsAndArguments) {
  // An unnamed non-pointer argument; a pointer global under its whole name
  // (a function's statics are "f.lo", "f.hi"), pointing to element 0 of
  // the array behind it.
  Handle<XTerm const> Argument = translate(FE->function.getArg(0));
  auto const *V = llvm::dyn_cast<XVariable>(Argument.get());
  ASSERT_TRUE(V);
  EXPECT_EQ("_fnctargumentOrGlbValue_", V->getVarName());
  EXPECT_EQ(FE->creator->program->startLocation,
            FE->creator->program->variableLocations.at(
                Handle<XVariable const>(Argument)));

  Handle<XTerm const> Global = translate(module->getNamedValue("a.b.c"));
  ASSERT_TRUE(llvm::isa<XVariable>(Global.get()));
  EXPECT_EQ("a.b.c", llvm::cast<XVariable>(Global.get())->getVarName());
  EXPECT_EQ("a.b.c", Global->getStrExprFlattened(2, true));
  EXPECT_TRUE(FE->initial->isInMemory(Global));
  // Cached: the same term again.
  EXPECT_EQ(Global, translate(module->getNamedValue("a.b.c")));
}

TEST_F(ValueTranslation, LoadsAreScreenedByDefinedness) {
  // The global's address is known on entry: the load reads its element.
  Handle<XTerm const> G = translate(FE->instruction("g"));
  ASSERT_TRUE(G);
  EXPECT_EQ(XTerm::XArrayAccessLoadedId, G->getSubClassId());
  // The address in %q is a location variable of the header, not defined on
  // entry: the load is the header's local variable.
  Handle<XTerm const> L = translate(FE->instruction("l"));
  ASSERT_TRUE(L && llvm::isa<XVariable>(L.get()));
  EXPECT_EQ("l_0", llvm::cast<XVariable>(L.get())->getVarName());
  EXPECT_TRUE(FE->creator->getXControlLocation(FE->block("header"))
                  ->localVariables.count(Handle<XVariable const>(L)));
}

TEST_F(ValueTranslation, PhiNodesOutsideLocations) {
  llvm::Instruction const *Merge = FE->instruction("m");
  LLVMXProgramCreator2::SimpleBackwardSubstitutor Strict(FE->creator.get(),
                                                         false);
  LLVMXProgramCreator2::SimpleBackwardSubstitutor::UndefinedTermException
      *Thrown = nullptr;
  try {
    Strict.translate(Merge);
  } catch (
      LLVMXProgramCreator2::SimpleBackwardSubstitutor::UndefinedTermException
          *E) {
    Thrown = E;
  }
  EXPECT_TRUE(Thrown);
  delete Thrown;
  EXPECT_EQ(nullptr, FE->creator->getXControlLocation(FE->block("merge")));

  // The front end's own substitutor makes the block a location whose
  // variable the φ-node is.
  Handle<XTerm const> M = translate(Merge);
  XControlLocation const *Location =
      FE->creator->getXControlLocation(FE->block("merge"));
  ASSERT_TRUE(Location);
  EXPECT_TRUE(Location->variables.count(Handle<XVariable const>(M)));
}

TEST_F(ValueTranslation, UnknownValuesWithoutSoundHandling) {
  getMirzelConfig()->soundHandlingOfUnkownValues = false;
  llvm::Instruction const *Call = FE->instruction("call");
  Handle<XVariable const> A =
      FE->creator->getUnkownValue(FE->types.getIntegerType(), Call);
  Handle<XVariable const> B =
      FE->creator->getUnkownValue(FE->types.getIntegerType(), Call);
  EXPECT_EQ("unkown", A->getVarName());
  EXPECT_NE(A, B);
  EXPECT_TRUE(A->isDefinedEverywhere());
  EXPECT_EQ(nullptr, FE->creator->getXControlLocation(FE->block("left")));
}

TEST_F(ValueTranslation, NewValuesAndSymbolsAreMadeOnce) {
  llvm::Instruction const *Call = FE->instruction("call");
  llvm::Value const *P = FE->function.getArg(1);
  Handle<XTerm const> N = FE->creator->getNewValue(Call, P);
  EXPECT_EQ(N, FE->creator->getNewValue(Call, P));
  auto const *V = llvm::cast<XVariable>(N.get());
  EXPECT_EQ("x" + std::to_string(V->getCreationNumber()), V->getVarName());
  EXPECT_EQ(XType::IntegerTypeId, V->getType()->getSubClassId());
  XControlLocation const *Left =
      FE->creator->getXControlLocation(FE->block("left"));
  ASSERT_TRUE(Left);
  EXPECT_TRUE(Left->localVariables.count(Handle<XVariable const>(N)));

  XType const *Int = FE->types.getIntegerType();
  XType const *Real = FE->types.getRealType();
  auto Symbol = FE->creator->getAdditionalArgumentFunction(Int, Real);
  EXPECT_EQ("AdditionalArgument", Symbol->getVarName());
  EXPECT_EQ(Symbol, FE->creator->getAdditionalArgumentFunction(Int, Real));
  EXPECT_NE(Symbol, FE->creator->getAdditionalArgumentFunction(Real, Int));
  EXPECT_EQ("(integer real -> integer)", Symbol->getType()->toString());
  auto Update = FE->creator->getLVarUpdateFunction(Int);
  EXPECT_EQ("LVarUpdate", Update->getVarName());
  EXPECT_EQ(Update, FE->creator->getLVarUpdateFunction(Int));
  EXPECT_EQ("(integer -> integer)", Update->getType()->toString());
}

// Reads of @g after stores: in the entry block after one store, after a
// store on one branch only, before any store, after a call, and in a loop
// after a store before it.
char const *const StoredModule = R"(
@g = global i32 0
@h = global i32 0

declare void @touch()

define void @f(i32 %n, i1 %b) {
entry:
  store i32 %n, i32* @g
  %after = load i32, i32* @g
  %first = load i32, i32* @h
  br i1 %b, label %then, label %join
then:
  store i32 0, i32* @h
  br label %join
join:
  %branch = load i32, i32* @h
  store i32 %n, i32* @h
  call void @touch()
  %called = load i32, i32* @h
  br label %header
header:
  %i = phi i32 [ 0, %join ], [ %inc, %header ]
  %looped = load i32, i32* @g
  %inc = add i32 %i, 1
  %c = icmp slt i32 %inc, %looped
  br i1 %c, label %header, label %exit
exit:
  ret void
}
)";

/// Over whole functions a load reads the memory on entry only when no store
/// (or call that may write) comes first; after one it reads the stored
/// value when a single store to the same address must be the last write,
/// and is unknown otherwise. Per loop nest a load reads the memory at the
/// nest's entry, so each of these is unknown: a store or the call may come
/// between a load before the loop and the loop's entry, and the call comes
/// before the load in the loop.
TEST(StoredValues, LoadsAfterStores) {
  struct Case {
    char const *Load;
    char const *WholeFunction;
  };
  Case const Cases[] = {
      {"after", "n"},
      {"first", "*h"},
      {"branch", "unknown"},
      {"called", "unknown"},
      {"looped", "unknown"},
  };
  for (bool WholeFunction : {true, false}) {
    fetest::ParsedModule Parsed(StoredModule);
    fetest::declareSignedMemory(*Parsed.module);
    getMirzelConfig()->prettyPrinted = 2;
    getMirzelConfig()->enableBackwardSubstitution = WholeFunction;
    fetest::FrontEnd FE(*Parsed.module, "f");
    for (Case const &C : Cases) {
      SCOPED_TRACE(std::string(C.Load) +
                   (WholeFunction ? " over the function" : " per nest"));
      Handle<XTerm const> T =
          FE.creator->backwardSubstitutor->translate(FE.instruction(C.Load));
      ASSERT_TRUE(T);
      std::string Text = T->getStrExprFlattened(2, true);
      if (!WholeFunction || std::string(C.WholeFunction) == "unknown") {
        // A variable of the load's own block, not a read of memory.
        ASSERT_TRUE(llvm::isa<XVariable>(T.get())) << Text;
        EXPECT_NE('*', Text[0]) << Text;
      } else {
        EXPECT_EQ(C.WholeFunction, Text);
      }
    }
  }
}

} // namespace
