// ArtificialTermsTest.cpp - Symbols, makers and recognisers of the artificial
// function terms.

#include "library/program/ArtificialXTerms.h"

#include "common/MirzelConfig.h"
#include "library/terms/XAccessExprs.h"
#include "library/terms/XConstants.h"
#include "library/terms/XMemory.h"
#include "library/terms/XTypes.h"
#include "library/terms/XVariable.h"

#include "support/TermBuilders.h"

#include "llvm/Support/Casting.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace mirzel;
using namespace mirzel::library;

namespace {

typedef ArtificialXTerms::TermSet TermSet;

// Fixture for terms made through one ArtificialXTerms object. GoogleTest builds a new fixture for
// each TEST_F, so the symbol caches of Artificial start afresh and the expected cache sizes count
// just the symbols that the test itself asks for. Types comes from the base class, which is
// constructed before the members below that are initialised from it.
class ArtificialTermsTest : public test::TermTest {
protected:
  // T must hold a function application: llvm::cast asserts on other terms instead of returning
  // null. The result is a raw pointer and does not keep the term alive, so T's owner has to
  // outlive its use.
  static XFunctionApp const *app(Handle<XTerm const> const &T) {
    return llvm::cast<XFunctionApp>(T.get());
  }
  // Returns a handle by value, so while the result lives it adds one to the symbol's use count.
  // TermsOutliveTheirMaker counts on that.
  static Handle<XTerm const> symbolOf(Handle<XTerm const> const &T) {
    return app(T)->getFunction();
  }
  static std::string symbolType(Handle<XTerm const> const &T) {
    return symbolOf(T)->getType()->toString();
  }

  /// An application of a fresh symbol Name over Count integer arguments.
  Handle<XTerm const> apply(std::string const &Name, unsigned Count) {
    // The symbol is created directly and not taken from the caches of Artificial. A recogniser
    // that accepts such a term must therefore go by name and argument count, not by identity with
    // a cached symbol. Count may be 0, which gives a symbol without parameters and an application
    // without arguments.
    std::vector<XType const *> Params(Count, Int);
    XType const *FunType =
        Types.getFunctionType(Params.begin(), Params.end(), Int, false);
    Handle<XTerm const> Symbol = XVariable::create(FunType, true, Name);
    std::vector<Handle<XTerm const>> Args;
    // The arguments are the constants 0 to Count - 1, so Count = 3 applies the symbol to 0, 1 and
    // 2.
    for (unsigned I = 0; I < Count; ++I)
      Args.push_back(XIntConstant::create(I));
    return XFunctionApp::create(Symbol, Args.begin(), Args.end(),
                                Handle<XMemoryState>());
  }

  // Shares the fixture's type manager, so that the types of the terms made here can be compared by
  // pointer with Int, Real and the function types the tests request.
  ArtificialXTerms Artificial{Types};
  XType const *Int = Types.getIntegerType();
  XType const *Real = Types.getRealType();
};

TEST_F(ArtificialTermsTest, DepthSymbolsAreSharedPerFunctionType) {
  Handle<XTerm const> X = var("x");
  // The constant's integer type is its own object, but the function type
  // over it is the manager's one.
  Handle<XTerm const> Seven = XIntConstant::create(7);
  Handle<XTerm const> R = var("r", Real);

  Handle<XTerm const> DX = Artificial.createDepth(X);
  Handle<XTerm const> DSeven = Artificial.createDepth(Seven);
  Handle<XTerm const> DR = Artificial.createDepth(R);

  // The symbol depends on the argument's type, not on the argument: x and 7 are both integers and
  // share one symbol, while the real r needs a second one.
  EXPECT_EQ(symbolOf(DX), symbolOf(DSeven));
  EXPECT_NE(symbolOf(DX), symbolOf(DR));
  EXPECT_EQ(symbolOf(DR)->getName(false, false), "Depth");
  EXPECT_EQ(symbolType(DX), "(integer -> integer)");
  EXPECT_EQ(symbolType(DR), "(real -> integer)");
  // A depth is an integer even when its argument is real.
  EXPECT_EQ(DR->getType(), Int);
  EXPECT_EQ(text(DX), "(Depth x )");
  EXPECT_TRUE(DX->isDefinedEverywhere());
  EXPECT_TRUE(app(DX)->getMemoryState().isNull());
  // Three applications were made, but over two function types, integer to integer and real to
  // integer, hence two cached symbols.
  EXPECT_EQ(Artificial.getDepthFunctions().size(), 2u);
  EXPECT_TRUE(Artificial.isDepth(DX));

  // Applications are defined everywhere only when their arguments are.
  EXPECT_FALSE(Artificial.createDepth(XVariable::create(Int, false, "u"))
                   ->isDefinedEverywhere());
}

TEST_F(ArtificialTermsTest, RangeAndArrayTypesAndArguments) {
  Handle<XTerm const> R = var("r", Real), X = var("x"), Y = var("y");

  // The first argument gives the range its result type. The parameters in the symbol's type are
  // integers regardless: r is real here, and the type still reads (integer integer -> real).
  Handle<XTerm const> RealRange = Artificial.createRange(R, X);
  EXPECT_EQ(RealRange->getType(), Real);
  EXPECT_EQ(symbolType(RealRange), "(integer integer -> real)");
  EXPECT_EQ(text(RealRange), "(Range r x )");
  // With the arguments swapped, the integer x comes first and the result is an integer, so another
  // symbol is needed. The real second argument leaves no trace in the symbol's type, which is why
  // the range over y and x below shares this symbol.
  Handle<XTerm const> IntRange = Artificial.createRange(X, R);
  EXPECT_EQ(IntRange->getType(), Int);
  EXPECT_NE(symbolOf(IntRange), symbolOf(RealRange));
  EXPECT_EQ(symbolOf(Artificial.createRange(Y, X)), symbolOf(IntRange));
  EXPECT_TRUE(Artificial.isRange(RealRange));

  Handle<XMemoryManager> Memory = XMemoryManager::create();
  Handle<XTerm const> P = var("p", Types.getPointerType(Int, Memory));
  // Unlike a range, an array term gets its result type as an argument of its own: p points to
  // integers, yet the term is real as asked.
  Handle<XTerm const> Array = Artificial.createArray(P, Real, X, Y);
  EXPECT_EQ(Array->getType(), Real);
  EXPECT_EQ(symbolType(Array), "([-> integer] integer integer -> real)");
  EXPECT_EQ(text(Array), "(Array p x y )");
  ASSERT_EQ(app(Array)->getNumArguments(), 3u);
  EXPECT_EQ(app(Array)->getArguments()[1], X);
  EXPECT_EQ(app(Array)->getArguments()[2], Y);
  EXPECT_TRUE(Artificial.isArray(Array));
  EXPECT_EQ(Artificial.getArrayFunctions().size(), 1u);
  // One symbol with a real result and one with an integer result; the third range reused the
  // latter.
  EXPECT_EQ(Artificial.getRangeFunctions().size(), 2u);
}

TEST_F(ArtificialTermsTest, GetFunctionVariableCachesPerType) {
  XType const *FunType = Types.getFunctionType(Int, Int, false);
  Handle<XVariable const> Max = Artificial.getFunctionVariable(
      Artificial.getMaxFunctions(), FunType, "Max");
  EXPECT_EQ(Max->getName(false, false), "Max");
  EXPECT_TRUE(Max->isDefinedEverywhere());
  EXPECT_EQ(Max->getType(), FunType);
  // The cached symbol wins over a later name.
  EXPECT_EQ(Artificial.getFunctionVariable(Artificial.getMaxFunctions(),
                                           FunType, "Other"),
            Max);
  // Each cache is separate.
  Handle<XVariable const> Min = Artificial.getFunctionVariable(
      Artificial.getMinFunctions(), FunType, "Min");
  // Both symbols have the same function type, so a cache shared by Max and Min would have returned
  // Max here.
  EXPECT_NE(Min, Max);
  // No name gives the generated one.
  Handle<XVariable const> Unnamed = Artificial.getFunctionVariable(
      Artificial.getPointerSubstitutionVariables(), Int, "");
  EXPECT_EQ(Unnamed->getName(false, false),
            "x" + std::to_string(Unnamed->getCreationNumber()));

  // One argument is enough for isMinMax, and it is the only count accepted: the table in
  // RecognisersCountArgumentsExactly rejects Max with 2 and Min with 0.
  Handle<XTerm const> MaxApp = XFunctionApp::create(Max, var("v"));
  Handle<XTerm const> MinApp = XFunctionApp::create(Min, var("v"));
  EXPECT_TRUE(Artificial.isMinMax(MaxApp));
  EXPECT_TRUE(Artificial.isMinMax(MinApp));
}

TEST_F(ArtificialTermsTest, CreateSetOverTheElementsInTermOrder) {
  Handle<XTerm const> X = var("x"), Y = var("y"), Z = var("z");
  Handle<XTerm const> Three = XIntConstant::create(3);

  // Listed as 3, z, x but printed as x, z, 3 below: the arguments follow the order of the set, not
  // the order of insertion.
  TermSet Mixed{Three, Z, X};
  Handle<XTerm const> Set = Artificial.createSet(Mixed, Real);
  EXPECT_EQ(text(Set), "(Set x z 3 )");
  EXPECT_EQ(Set->getType(), Real);
  // One parameter per element, all of the elements' type.
  EXPECT_EQ(symbolType(Set), "(integer integer integer -> real)");

  TermSet XY{X, Y}, YZ{Y, Z};
  Handle<XTerm const> SetXY = Artificial.createSet(XY, Int);
  Handle<XTerm const> SetYZ = Artificial.createSet(YZ, Int);
  // Two integers to an integer in both cases, so the symbol is shared although the elements
  // differ. The set above has three parameters and a real result, hence its own symbol.
  EXPECT_EQ(symbolOf(SetXY), symbolOf(SetYZ));
  EXPECT_NE(symbolOf(SetXY), symbolOf(Set));
  EXPECT_NE(SetXY, SetYZ);

  TermSet Empty;
  Handle<XTerm const> EmptySet = Artificial.createSet(Empty, Int);
  EXPECT_EQ(app(EmptySet)->getNumArguments(), 0u);
  EXPECT_EQ(symbolType(EmptySet), "(-> integer)");
  EXPECT_EQ(text(EmptySet), "(Set )");
  EXPECT_TRUE(Artificial.isSet(EmptySet));
  // The three types are three integers to real, two integers to integer, and no parameters to
  // integer.
  EXPECT_EQ(Artificial.getSetFunctions().size(), 3u);
}

TEST_F(ArtificialTermsTest, CreateSetReusesASetHoldingTheSameExploration) {
  Handle<XTerm const> Placeholder = var("_");
  // Builds a new object on each call, so a match between two calls with the same N rests on
  // comparing terms, not on pointer identity.
  auto field = [&](unsigned N) -> Handle<XTerm const> {
    return XTupleAccess::create(Int, Placeholder, N);
  };
  TermSet Seed{field(2)};
  Handle<XTerm const> Existing = Artificial.createSet(Seed, Int);
  ASSERT_EQ(text(Existing), "(Set (select _ 2) )");

  // Reuse needs a set and an exploration that this set already holds, with nothing else beside
  // them. Each case that is not reused breaks one part of this, and the repeated field shows that
  // a second, separately built copy does no harm.
  struct Case {
    char const *Name;
    TermSet Elements;
    bool Reused;
  } Cases[] = {
      {"same field", {Existing, field(2)}, true},
      {"same field twice", {field(2), Existing, field(2)}, true},
      {"other field", {Existing, field(3)}, false},
      {"set without exploration", {Existing}, false},
      {"exploration without set", {field(2)}, false},
      {"a further plain term", {Existing, field(2), var("x")}, false},
  };
  for (Case &K : Cases) {
    SCOPED_TRACE(K.Name);
    // The search gives the existing set or an empty handle. It is tested apart from createSet,
    // which must then come to the same decision for the same elements.
    Handle<XTerm const> Found = Artificial.findCoincidingArgSet(K.Elements);
    EXPECT_EQ(Found == Existing, K.Reused);
    EXPECT_EQ(Found.isNull(), !K.Reused);
    Handle<XTerm const> Made = Artificial.createSet(K.Elements, Int);
    EXPECT_EQ(Made == Existing, K.Reused);
    if (!K.Reused) {
      // Without reuse no element may be dropped or unpacked: the existing set and field 3 give an
      // application with 2 arguments.
      EXPECT_EQ(app(Made)->getNumArguments(), K.Elements.size());
    }
  }

  // The old set becomes an element of the new one as a whole; its own elements are not merged into
  // the new argument list.
  TermSet Grow{Existing, field(3)};
  EXPECT_EQ(text(Artificial.createSet(Grow, Int)),
            "(Set (select _ 3) (Set (select _ 2) ) )");
}

TEST_F(ArtificialTermsTest, RecognisersCountArgumentsExactly) {
  // Deref, Max, Min and Depth need exactly one argument and Array exactly three, whereas Set and
  // Range are accepted with each count tried, 0 included. All flags are checked in each row, so a
  // term accepted by a second recogniser fails as well.
  struct Case {
    char const *Name;
    unsigned Args;
    bool Deref, MinMax, Depth, Set, Range, Array;
  } Cases[] = {
      {"Deref", 1, true, false, false, false, false, false},
      {"Deref", 0, false, false, false, false, false, false},
      {"Deref", 2, false, false, false, false, false, false},
      {"Max", 1, false, true, false, false, false, false},
      {"Min", 1, false, true, false, false, false, false},
      {"Max", 2, false, false, false, false, false, false},
      {"Min", 0, false, false, false, false, false, false},
      {"Depth", 1, false, false, true, false, false, false},
      {"Depth", 2, false, false, false, false, false, false},
      {"Set", 0, false, false, false, true, false, false},
      {"Set", 1, false, false, false, true, false, false},
      {"Set", 4, false, false, false, true, false, false},
      {"Range", 0, false, false, false, false, true, false},
      {"Range", 2, false, false, false, false, true, false},
      {"Range", 3, false, false, false, false, true, false},
      {"Array", 3, false, false, false, false, false, true},
      {"Array", 2, false, false, false, false, false, false},
      {"Array", 4, false, false, false, false, false, false},
      // Names are compared whole and exactly.
      {"Deref2", 1, false, false, false, false, false, false},
      {"max", 1, false, false, false, false, false, false},
      {"Sets", 1, false, false, false, false, false, false},
  };
  for (Case const &K : Cases) {
    SCOPED_TRACE(std::string(K.Name) + "/" + std::to_string(K.Args));
    Handle<XTerm const> T = apply(K.Name, K.Args);
    EXPECT_EQ(Artificial.isDeref(T), K.Deref);
    EXPECT_EQ(Artificial.isMinMax(T), K.MinMax);
    EXPECT_EQ(Artificial.isDepth(T), K.Depth);
    EXPECT_EQ(Artificial.isSet(T), K.Set);
    EXPECT_EQ(Artificial.isRange(T), K.Range);
    EXPECT_EQ(Artificial.isArray(T), K.Array);
  }

  // Only applications count: not the symbol itself, nor an empty handle.
  Handle<XTerm const> Symbol = symbolOf(apply("Deref", 1));
  Handle<XTerm const> Nothing;
  // A bare symbol has the right name but is no application, and the empty handle must be answered
  // with false instead of being dereferenced.
  for (Handle<XTerm const> const &T : {Symbol, Nothing}) {
    EXPECT_FALSE(Artificial.isDeref(T));
    EXPECT_FALSE(Artificial.isSet(T));
    EXPECT_FALSE(Artificial.isRange(T));
    EXPECT_FALSE(Artificial.isPointerSubstitution(T));
    EXPECT_FALSE(Artificial.isRecursiveDataStructureExploration(T));
  }
}

TEST_F(ArtificialTermsTest, PointerSubstitutionAndExplorations) {
  Handle<XMemoryManager> Memory = XMemoryManager::create();
  Handle<XMemoryState> State = XMemoryState::create(Memory);
  XType const *IntPtr = Types.getPointerType(Int, Memory);
  Handle<XTerm const> Placeholder = var("_", IntPtr);
  Handle<XTerm const> P = var("p", IntPtr);

  // The whole name has to be a single underscore; the names tried next merely contain one, double
  // it or are empty.
  EXPECT_TRUE(Artificial.isPointerSubstitution(Placeholder));
  for (char const *Name : {"_x", "x_", "__", ""})
    EXPECT_FALSE(Artificial.isPointerSubstitution(var(Name, IntPtr))) << Name;
  EXPECT_FALSE(Artificial.isPointerSubstitution(XIntConstant::create(0)));

  // The memory model's own "Deref" symbol is recognised by its name.
  Handle<XMemoryObject const> ElementOfPlaceholder =
      State->dereference(Placeholder);
  Handle<XMemoryObject const> ElementOfP = State->dereference(P);
  // The cast below relies on this shape: dereferencing gives an element access whose base is the
  // application of Deref.
  ASSERT_TRUE(llvm::isa<XArrayAccess>(ElementOfPlaceholder.get()));
  Handle<XTerm const> MemoryDeref =
      llvm::cast<XArrayAccess>(ElementOfPlaceholder.get())->getBase();
  EXPECT_TRUE(Artificial.isDeref(MemoryDeref));

  // "Deref" made here, element 3 of "_", and one with a second argument.
  XType const *DerefType =
      Types.getFunctionType(IntPtr, Types.getArrayType(Int), false);
  Handle<XTerm const> OwnDeref = XFunctionApp::create(
      Artificial.getFunctionVariable(Artificial.getDerefFunctions(), DerefType,
                                     "Deref"),
      Placeholder);
  Handle<XTerm const> ThirdOfPlaceholder =
      XArrayAccess::create(Int, OwnDeref, XIntConstant::create(3));
  // The name is right but there is one argument too many, so isDeref rejects it, and a field of
  // one of its elements must not count as an exploration either.
  Handle<XTerm const> BadDeref = apply("Deref", 2);

  // A field recorded for a pointer and read through a load keeps the access's
  // base, so loaded explorations are recognised too.
  Handle<XTerm const> Q = var("q", IntPtr);
  Handle<XMemoryObject const> FieldOfPlaceholder =
      XTupleAccess::create(Int, ElementOfPlaceholder, 1);
  // Makes the field of *_ the content recorded for q in State. The load below goes through q,
  // whose name says nothing about the placeholder, so the link to _ can come only from the
  // recorded field.
  State->insert(Q, FieldOfPlaceholder);
  Handle<XTerm const> LoadedField = XTupleAccessLoaded::create(Int, Q, State);

  // An exploration is one field access whose base is _ itself or an element of a one-argument
  // Deref of _, whatever the element's index. The rejected cases change the variable, the Deref,
  // the depth of the access or its kind: a second field access on top of the first is already too
  // deep, and an element access is no field access.
  struct Case {
    char const *Name;
    Handle<XTerm const> Term;
    bool Expected;
  } Cases[] = {
      {"field of _", XTupleAccess::create(Int, Placeholder, 0), true},
      {"field of *_", XTupleAccess::create(Int, ElementOfPlaceholder, 1), true},
      {"field of element 3 of Deref(_)",
       XTupleAccess::create(Int, ThirdOfPlaceholder, 2), true},
      {"loaded field of *_", LoadedField, true},
      {"field of *p", XTupleAccess::create(Int, ElementOfP, 1), false},
      {"field of a plain variable", XTupleAccess::create(Int, P, 1), false},
      {"field of an element of a two-argument Deref",
       XTupleAccess::create(
           Int, XArrayAccess::create(Int, BadDeref, XIntConstant::create(0)),
           1),
       false},
      {"field of a field of _",
       XTupleAccess::create(Int, XTupleAccess::create(Int, Placeholder, 0), 1),
       false},
      {"element of _",
       XArrayAccess::create(Int, Placeholder, XIntConstant::create(0)), false},
      {"_ itself", Placeholder, false},
      {"*_ itself", ElementOfPlaceholder, false},
  };
  for (Case const &K : Cases) {
    SCOPED_TRACE(K.Name);
    EXPECT_EQ(Artificial.isRecursiveDataStructureExploration(K.Term),
              K.Expected);
  }
}

TEST_F(ArtificialTermsTest, TermsOutliveTheirMaker) {
  // Declared outside the block so that the application survives Local, whose caches are destroyed
  // at the closing brace.
  Handle<XTerm const> Depth;
  {
    ArtificialXTerms Local(Types);
    Depth = Local.createDepth(var("x"));
    // The cache, the application and the copy returned here.
    EXPECT_EQ(symbolOf(Depth).useCount(), 3);
  }
  // The application now holds the only lasting handle to its symbol.
  EXPECT_EQ(symbolOf(Depth).useCount(), 2);
  // Printing reads both the symbol's name and the argument, so it also shows that the application
  // keeps x alive, whose only other handle was a temporary.
  EXPECT_EQ(text(Depth), "(Depth x )");
}

} // namespace
