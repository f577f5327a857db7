//===- PointerAbstractionTest.cpp - Integer and heap-depth shadows --------===//

#include "FrontEndFixture.h"

#include "frontend/LLVMXConnector.h"
#include "frontend/LLVMXControlLocationCreator.h"
#include "frontend/Pointers2HeapDepth.h"

#include "library/program/XProgram.h"

#include "gtest/gtest.h"

#include <list>

using namespace mirzel;
using namespace mirzel::library;
using mirzel::LLVMInterface::LLVMXProgramCreator2;
using Connector = LLVMXProgramCreator2::LLVMXConnector;

namespace {

// These tests rewrite pointer terms into two integer views, one standing for the pointer's value
// and one for its heap depth. Terms are built over variables of the loop header of a small module
// and handed to the header's connector, and the result is compared with a hand-built term. The
// pointer-to-shadow pairs land in the creator's shadow environment, which the tests also inspect.
// A shadow is made on first request and then reused, so the order of requests matters. Equality of
// handles means the same term object, while a compare() result of 0 means equal structure.
char const *const LoopModule = R"(
define void @f(i32* %a, i32 %n) {
entry:
  br label %header
header:
  %i = phi i32 [ 0, %entry ], [ %inc, %body ]
  %c = icmp slt i32 %i, %n
  br i1 %c, label %body, label %exit
body:
  %inc = add i32 %i, 1
  br label %header
exit:
  ret void
}
)";

class PointerAbstractionTest : public fetest::HeaderConnectorTest {
protected:
  // The types are built from the inside out: each pointer type needs its pointee, so integer must
  // be set before pointer, and pointer before pointerToPointer.
  PointerAbstractionTest() : HeaderConnectorTest(LoopModule) {
    XTypeManager &Types = creator.typeManager;
    integer = Types.getIntegerType();
    pointer = Types.getPointerType(integer, creator.memoryManager);
    pointerToPointer = Types.getPointerType(pointer, creator.memoryManager);
  }

  /// The term that reads the memory behind P at index 0.
  Handle<XTerm const> load(Handle<XTerm const> P) {
    // P must have a pointer type, since llvm::cast does not accept a mismatch. The dereference
    // function is chosen by that type, so each level of a nested load asks for its own.
    auto const *Type = llvm::cast<XPointerType>(P->getType());
    Handle<XTerm const> Deref(creator.memoryManager->getDerefFunction(Type));
    // The result has the pointee's type, which lets loads nest: for pp of type pointerToPointer,
    // load(pp) is a pointer and load(load(pp)) an integer.
    return XArrayAccess::create(Type->getPointee(),
                                XFunctionApp::create(Deref, P),
                                XIntConstant::create(0));
  }

  XShadowEnvironment &shadows() { return *creator.shadowEnvironment; }

  XType const *integer;
  XType const *pointer;
  XType const *pointerToPointer;
};

// One prettyPrinted level with the integer-shadow names it should give for a pointer with a
// location and for one without. Heap-depth names are the same at both tested levels, so they are
// not parameters.
struct NamingCase {
  int prettyPrinted;
  char const *locatedInteger;
  char const *unlocatedInteger;
};

// googletest builds a new fixture object for each parameter, so a shadow named at one level cannot
// be picked up by the run for the other.
class ShadowNamingTest : public PointerAbstractionTest,
                         public ::testing::WithParamInterface<NamingCase> {};

TEST_P(ShadowNamingTest, ShadowsAreNamedPlacedAndRecordedOnce) {
  // Set before the first replacement, because a shadow is named when it is made and later requests
  // return that same variable.
  getMirzelConfig()->prettyPrinted = GetParam().prettyPrinted;
  XControlLocation const *Header = header->location;
  // P comes from the header's creator and so has a location. Q is created directly, with the
  // defined-everywhere flag set and no location.
  Handle<XVariable const> P = header->getFreshVariable(pointer, "p");
  Handle<XVariable const> Q = XVariable::create(pointer, true, "q");

  Handle<XTerm const> PInt = connector->replacePointersByIntegers(P);
  Handle<XTerm const> QInt = connector->replacePointersByIntegers(Q);
  Handle<XTerm const> PHeap = connector->replacePointersByHeapDepth(P);
  Handle<XTerm const> QHeap = connector->replacePointersByHeapDepth(Q);
  // dyn_cast gives null when the term is not a variable, so the assertion below has to come before
  // the names are read. The raw pointers stay valid because the handles above still hold the
  // terms.
  auto const *PIntVar = llvm::dyn_cast<XVariable>(PInt.get());
  auto const *QIntVar = llvm::dyn_cast<XVariable>(QInt.get());
  auto const *PHeapVar = llvm::dyn_cast<XVariable>(PHeap.get());
  auto const *QHeapVar = llvm::dyn_cast<XVariable>(QHeap.get());
  ASSERT_TRUE(PIntVar && QIntVar && PHeapVar && QHeapVar);

  EXPECT_EQ(GetParam().locatedInteger, PIntVar->getVarName());
  EXPECT_EQ(GetParam().unlocatedInteger, QIntVar->getVarName());
  EXPECT_EQ("p_heap", PHeapVar->getVarName());
  EXPECT_EQ("q_depthAtUnkownLocation", QHeapVar->getVarName());
  for (Handle<XTerm const> Shadow : {PInt, QInt, PHeap, QHeap})
    EXPECT_EQ(integer, Shadow->getType());

  // A located pointer's shadows are variables of its location; the others
  // belong nowhere and keep the pointer's defined-everywhere flag.
  XProgram const &Program = *creator.program;
  // at() throws if the shadow was never registered, so this checks the entry's presence as well as
  // its location.
  EXPECT_EQ(Header,
            Program.variableLocations.at(Handle<XVariable const>(PInt)));
  EXPECT_EQ(Header,
            Program.variableLocations.at(Handle<XVariable const>(PHeap)));
  EXPECT_TRUE(Header->variables.count(Handle<XVariable const>(PInt)));
  EXPECT_FALSE(Program.variableLocations.count(Handle<XVariable const>(QInt)));
  EXPECT_TRUE(QInt->isDefinedEverywhere());
  EXPECT_TRUE(QHeap->isDefinedEverywhere());
  EXPECT_FALSE(PInt->isDefinedEverywhere());

  // Recorded in the environment, both ways; only integer shadows enter the
  // shadow substitution.
  EXPECT_EQ(PInt, shadows().integerShadows.at(P));
  EXPECT_EQ(P, shadows().shadowedVariables.at(PInt));
  EXPECT_EQ(PHeap, shadows().heapDepthShadows.at(P));
  EXPECT_EQ(P, shadows().heapDepthShadowOrigins.at(PHeap));
  EXPECT_EQ(Handle<XTerm const>(P), shadows().unmap(PInt));
  ASSERT_TRUE(shadows().shadowSubstitution);
  EXPECT_EQ(PInt, shadows().shadowSubstitution->map(P));
  EXPECT_EQ(QInt, shadows().shadowSubstitution->map(Q));
  // The two entries are the integer shadows of P and Q. If the heap-depth shadows entered too,
  // there would be four.
  EXPECT_EQ(2u, shadows().shadowSubstitution->size());

  // Made once per analysis: another connector finds the same shadows.
  Connector Other(&creator, creator.startLocationCreator);
  // The second connector sits at the start location and P belongs to the header, so the lookup
  // does not depend on which location asks.
  EXPECT_EQ(PInt, Other.replacePointersByIntegers(P));
  EXPECT_EQ(PHeap, Other.replacePointersByHeapDepth(P));
  EXPECT_EQ(PHeap, creator.getPointer2HeapDepthProjection(P));
}

INSTANTIATE_TEST_SUITE_P(PrettyPrinted, ShadowNamingTest,
                         ::testing::Values(NamingCase{1, "p_int",
                                                      "q_intAtUnkownLocation"},
                                           NamingCase{2, "p", "q"}),
                         [](::testing::TestParamInfo<NamingCase> const &Info) {
                           // Gives the test names Level1 and Level2. googletest requires these
                           // suffixes to be unique and alphanumeric.
                           return "Level" +
                                  std::to_string(Info.param.prettyPrinted);
                         });

TEST_F(PointerAbstractionTest, NullPointerIsZeroInBothViews) {
  Handle<XVariable const> Null =
      XVariable::createNullPointer(pointer);
  Handle<XTerm const> AsInteger = connector->replacePointersByIntegers(Null);
  auto const *Zero = llvm::dyn_cast<XIntConstant>(AsInteger.get());
  ASSERT_TRUE(Zero);
  EXPECT_EQ(0, Zero->getValue());
  // The constant is recorded like a variable shadow, so the environment can hold shadows that are
  // not variables.
  EXPECT_EQ(AsInteger, shadows().integerShadows.at(Null));
  EXPECT_EQ(AsInteger, shadows().shadowSubstitution->map(Null));

  Handle<XTerm const> AsDepth = connector->replacePointersByHeapDepth(Null);
  auto const *DepthZero = llvm::dyn_cast<XIntConstant>(AsDepth.get());
  ASSERT_TRUE(DepthZero);
  EXPECT_EQ(0, DepthZero->getValue());

  // Asked directly first, a null pointer gets a variable shadow, never
  // defined everywhere.
  Handle<XVariable const> OtherNull =
      XVariable::createNullPointer(pointer);
  // This needs a second null variable, because the first has already been rewritten to the
  // constant 0. The direct request must also come before the replacement below.
  Handle<XTerm const> Projection =
      creator.getPointer2HeapDepthProjection(OtherNull);
  auto const *Variable = llvm::dyn_cast<XVariable>(Projection.get());
  ASSERT_TRUE(Variable);
  EXPECT_EQ("ConstantNullPointer_depthAtUnkownLocation",
            Variable->getVarName());
  EXPECT_FALSE(Variable->isDefinedEverywhere());
  // The replacement returns the variable made above instead of 0: whichever request comes first
  // decides the shadow.
  EXPECT_EQ(Projection, connector->replacePointersByHeapDepth(OtherNull));
}

TEST_F(PointerAbstractionTest, ComparisonsAndArithmeticBecomeInteger) {
  Handle<XVariable const> P = header->getFreshVariable(pointer, "p");
  Handle<XVariable const> Q = header->getFreshVariable(pointer, "q");
  Handle<XVariable const> Null =
      XVariable::createNullPointer(pointer);
  Handle<XVariable const> I = XVariable::create(integer, false, "i");
  Handle<XVariable const> N = XVariable::create(integer, false, "n");

  // Requested up front so that the operands of the rewritten comparisons can be checked for
  // identity with these same shadows.
  Handle<XTerm const> PInt = connector->replacePointersByIntegers(P);
  Handle<XTerm const> QInt = connector->replacePointersByIntegers(Q);

  Handle<XTerm const> PointersTerm =
      connector->replacePointersByIntegers(XCmpExpr::createEQ(P, Q));
  auto const *Pointers = llvm::dyn_cast<XCmpExpr>(PointersTerm.get());
  ASSERT_TRUE(Pointers);
  EXPECT_EQ(PInt, Pointers->getLeft());
  EXPECT_EQ(QInt, Pointers->getRight());

  Handle<XTerm const> WithNullTerm =
      connector->replacePointersByIntegers(XCmpExpr::createNEQ(P, Null));
  auto const *WithNull = llvm::dyn_cast<XCmpExpr>(WithNullTerm.get());
  ASSERT_TRUE(WithNull);
  EXPECT_EQ(XCmpExpr::NEQ, WithNull->getOpCode());
  EXPECT_EQ(PInt, WithNull->getLeft());
  // The null side turns into a constant while the operator stays NEQ, so p != null becomes a test
  // of p's integer shadow against a number.
  ASSERT_TRUE(llvm::isa<XIntConstant>(WithNull->getRight().get()));

  // Without pointers: a new comparison, structurally the same.
  Handle<XTerm const> Plain = XCmpExpr::createLT(I, N);
  Handle<XTerm const> Rewritten = connector->replacePointersByIntegers(Plain);
  EXPECT_NE(Plain, Rewritten);
  EXPECT_EQ(0, Plain->compare(Rewritten));

  // An integer compared with a pointer the view cannot turn into an
  // integer (a read of a pointer) is compared with its cast.
  Handle<XVariable const> PP = header->getFreshVariable(pointerToPointer, "pp");
  Handle<XTerm const> ReadPointer = load(PP);
  Handle<XTerm const> MixedTerm =
      connector->replacePointersByIntegers(XCmpExpr::createEQ(ReadPointer, I));
  auto const *Mixed = llvm::dyn_cast<XCmpExpr>(MixedTerm.get());
  ASSERT_TRUE(Mixed);
  // The cast wraps just the pointer side. The integer operand on the right is passed through as
  // the same object.
  auto const *Cast = llvm::dyn_cast<XCastExpr>(Mixed->getLeft().get());
  ASSERT_TRUE(Cast);
  EXPECT_EQ(integer, Cast->getType());
  EXPECT_EQ(Handle<XTerm const>(I), Mixed->getRight());

  // Pointer arithmetic is the sum of the base's shadow and the indices.
  std::list<Handle<XTerm const>> Indices{N};
  Handle<XTerm const> Gep = XGetElementPtr::create(pointer, P, I, Indices);
  Handle<XTerm const> Sum = connector->replacePointersByIntegers(Gep);
  // Indices are added without scaling by an element size: with a shadow of 100, i = 2 and n = 3
  // the sum is 105. The grouping follows the expected term, base + (i + n).
  EXPECT_EQ(0, Sum->compare(XACExpr::createSum(
                   integer, PInt, XACExpr::createSum(integer, I, N))));

  // A further index of another type leaves the term as it is.
  std::list<Handle<XTerm const>> RealIndex{XRealConstant::create(1.5)};
  Handle<XTerm const> Odd = XGetElementPtr::create(pointer, P, I, RealIndex);
  // The same handle comes back, so a caller can tell by identity that nothing was rewritten.
  EXPECT_EQ(Odd, connector->replacePointersByIntegers(Odd));
}

TEST_F(PointerAbstractionTest, HeapDepthCountsDereferences) {
  Handle<XVariable const> PP = header->getFreshVariable(pointerToPointer, "pp");
  // The depth of pp itself is the base that the cases below add their offsets to.
  Handle<XTerm const> Shadow = connector->replacePointersByHeapDepth(PP);
  ASSERT_TRUE(llvm::isa<XVariable>(Shadow.get()));

  // Each offset is the number of reads in the term: load(PP) should give pp's shadow + 1, and
  // load(load(PP)) the shadow + 2.
  struct {
    Handle<XTerm const> term;
    long offset;
  } const Cases[] = {
      {load(PP), 1},
      {load(load(PP)), 2},
      // A cast keeps the depth of its operand.
      {XCastExpr::create(integer, load(load(PP))), 2},
  };
  for (auto const &Case : Cases) {
    Handle<XTerm const> Depth =
        connector->replacePointersByHeapDepth(Case.term);
    Handle<XTerm const> Expected =
        XACExpr::createSum(integer, Shadow, XIntConstant::create(Case.offset));
    Handle<XTerm const> Inner = Depth;
    // The depth of a cast term may come back inside a cast, so that layer is peeled off before
    // comparing. Depth still owns the cast while its operand is taken.
    if (auto const *Cast = llvm::dyn_cast<XCastExpr>(Depth.get()))
      Inner = Cast->getOperand();
    EXPECT_EQ(0, Inner->compare(Expected))
        << Depth->getStrExprFlattened(1, true);
    // The connector keeps this converter between calls, so the counter must be back at 0 after
    // each rewrite. A leftover 2 from one term would otherwise carry into the depth of the next.
    EXPECT_EQ(0, connector->pointers2HeapDepth->depthOffset);
  }

  // An index that changes along the path gives no depth; nor do
  // arithmetic and comparisons.
  Handle<XVariable const> I = XVariable::create(integer, false, "i");
  auto const *Type = llvm::cast<XPointerType>(pointerToPointer);
  // Built like load(), except that the index is the variable i instead of the constant 0. That
  // difference alone makes the term come back unchanged.
  Handle<XTerm const> Moving = XArrayAccess::create(
      pointer,
      XFunctionApp::create(
          Handle<XTerm const>(creator.memoryManager->getDerefFunction(Type)),
          PP),
      I);
  EXPECT_EQ(Moving, connector->replacePointersByHeapDepth(Moving));
  // Both operands have a depth of their own, yet the comparison is returned as the same object,
  // with neither side replaced.
  Handle<XTerm const> Comparison = XCmpExpr::createEQ(PP, PP);
  EXPECT_EQ(Comparison, connector->replacePointersByHeapDepth(Comparison));
}

} // namespace
