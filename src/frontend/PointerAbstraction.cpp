//===- PointerAbstraction.cpp - Integer and heap-depth shadows ------------===//

#include "frontend/DereferenceCheck.h"
#include "frontend/LLVMXConnector.h"
#include "frontend/LLVMXControlLocationCreator.h"
#include "frontend/Pointers2HeapDepth.h"
#include "frontend/Pointers2Integers.h"

#include "common/MirzelConfig.h"
#include "library/program/XProgram.h"
#include "library/program/XTermRewriters.h"
#include "library/terms/XTerms.h"

using namespace mirzel::library;

namespace mirzel {
namespace LLVMInterface {

namespace {

/// The two kinds of shadows and the one direct request of a heap depth.
enum class ShadowKind { Integer, HeapDepth, HeapDepthProjection };

/// The shadow of pointer variable P, made on first request. A shadow of a
/// variable with a defining location becomes a variable of that location,
/// so that it is defined exactly where its pointer is.
Handle<XTerm const> getShadow(LLVMXProgramCreator2 &Creator,
                              Handle<XVariable const> P, ShadowKind Kind) {
  // All shadows live in one environment reached through the creator, so a shadow made here is
  // found again by each later request that goes through the same environment.
  XShadowEnvironment &Shadows = *Creator.shadowEnvironment;
  bool IsInteger = Kind == ShadowKind::Integer;
  // Integer and heap-depth shadows have separate maps, but both heap-depth kinds share one. For a
  // pointer asked for in both ways, the first request therefore settles the name and the
  // definedness of the shadow, and the second gets that same term.
  XShadowEnvironment::VariableToTerm &Map =
      IsInteger ? Shadows.integerShadows : Shadows.heapDepthShadows;
  XShadowEnvironment::TermToVariable &Reverse =
      IsInteger ? Shadows.shadowedVariables : Shadows.heapDepthShadowOrigins;

  auto Known = Map.find(P);
  // An entry with an empty handle counts as unknown and is filled in below. Without this lookup a
  // second request would make another variable, and terms about the same pointer would no longer
  // agree.
  if (Known != Map.end() && Known->second)
    return Known->second;

  XType const *IntegerType = Creator.typeManager.getIntegerType();
  bool Pretty = getMirzelConfig()->prettyPrinted > 1;
  Handle<XTerm const> Shadow;
  XProgram::VariableLocationMap const &Locations =
      Creator.program->variableLocations;
  auto Defining = Locations.find(P);
  XControlLocation const *D =
      Defining != Locations.end() ? Defining->second : nullptr;
  Handle<LLVMXProgramCreator2::LLVMXControlLocationCreator> DefiningCreator;
  // A location without a creator is treated like no location at all: DefiningCreator stays empty
  // and the last branch below makes the variable.
  if (D) {
    auto Found = Creator.creatorsByLocation.find(D);
    if (Found != Creator.creatorsByLocation.end())
      DefiningCreator = Found->second;
  }
  std::string PlainName = P->getName(false, false);

  // The null pointer has the constant 0 as its address and as its depth, so no variable is made
  // for it. A projection skips this test and gets a variable, unless the map already holds the
  // constant from an earlier heap-depth request.
  if (Kind != ShadowKind::HeapDepthProjection &&
      P->isNullPointer()) {
    Shadow = XIntConstant::create(0);
  } else if (DefiningCreator) {
    std::string Suffix = IsInteger ? (Pretty ? "" : "_int") : "_heap";
    // For a pointer named p this asks for p_heap, or for p_int, which shrinks to p when
    // prettyPrinted is above 1.
    Shadow = DefiningCreator->getFreshVariable(IntegerType, PlainName + Suffix,
                                               P->keepsWholeName());
  } else {
    std::string Suffix = IsInteger ? (Pretty ? "" : "_intAtUnkownLocation")
                                   : "_depthAtUnkownLocation";
    // A projection is never marked as defined everywhere, whatever its pointer says; the other
    // kinds take over the pointer's own flag.
    bool Defined = Kind == ShadowKind::HeapDepthProjection
                       ? false
                       : P->isDefinedEverywhere();
    Shadow = XVariable::create(IntegerType, Defined, PlainName + Suffix,
                               P->keepsWholeName());
  }

  // Both directions are recorded together, so that a shadow can be traced back to its pointer.
  Map[P] = Shadow;
  Reverse[Shadow] = P;
  // Only integer shadows enter the substitution, which is created with the first of them. A heap
  // depth is not the pointer's value and must not be put in its place there.
  if (IsInteger) {
    if (!Shadows.shadowSubstitution)
      Shadows.shadowSubstitution = XSubstitution::create();
    Shadows.shadowSubstitution->insert(P, Shadow);
  }
  return Shadow;
}

} // namespace

//===----------------------------------------------------------------------===//
// Shared part
//===----------------------------------------------------------------------===//

PointerShadowRewriter::~PointerShadowRewriter() = default;

Handle<XTerm const>
PointerShadowRewriter::visitXConstant(Handle<XConstant const> T) {
  return T;
}

//===----------------------------------------------------------------------===//
// Integer shadows
//===----------------------------------------------------------------------===//

LLVMXProgramCreator2::LLVMXConnector::Pointers2Integers::~Pointers2Integers() =
    default;

Handle<XTerm const>
LLVMXProgramCreator2::LLVMXConnector::Pointers2Integers::visitXVariable(
    Handle<XVariable const> T) {
  if (!isPointerType(T->getType()))
    return T;
  return getShadow(*creator, T, ShadowKind::Integer);
}

Handle<XTerm const>
LLVMXProgramCreator2::LLVMXConnector::Pointers2Integers::visitXCmpExpr(
    Handle<XCmpExpr const> T) {
  // An empty result from either operand ends the rewrite and is handed up in place of a
  // comparison.
  Handle<XTerm const> Left = visitXTerm(T->getLeft());
  if (!Left)
    return Left;
  Handle<XTerm const> Right = visitXTerm(T->getRight());
  if (!Right)
    return Right;
  // The types are read after the visits, because a visit can turn a pointer into an integer. In p
  // == f(x), with f returning a pointer, p becomes its shadow while f(x) stays a pointer, so the
  // right side gets the cast. Two operands of the same kind get none.
  bool LeftInteger = isIntegerType(Left->getType());
  bool RightInteger = isIntegerType(Right->getType());
  XType const *IntegerType = creator->typeManager.getIntegerType();
  if (LeftInteger && !RightInteger)
    Right = XCastExpr::create(IntegerType, Right);
  else if (RightInteger && !LeftInteger)
    Left = XCastExpr::create(IntegerType, Left);
  return XCmpExpr::create(T->getOpCode(), Left, Right);
}

Handle<XTerm const>
LLVMXProgramCreator2::LLVMXConnector::Pointers2Integers::visitXGetElementPtr(
    Handle<XGetElementPtr const> T) {
  if (!isIntegerType(T->getOffset()->getType()))
    return T;
  XType const *IntegerType = creator->typeManager.getIntegerType();
  // A getelementptr over null has no base: its address is the null
  // pointer's, 0.
  Handle<XTerm const> Base =
      T->getBase() ? visitXTerm(T->getBase()) : XIntConstant::create(0);
  if (!Base)
    return Base;
  Handle<XTerm const> Offset = visitXTerm(T->getOffset());
  if (!Offset)
    return Offset;
  for (Handle<XTerm const> const &Index : T->getIndices()) {
    // Giving up here returns the untouched term, but shadows already made for the base or for
    // earlier indices stay in the environment.
    if (!isIntegerType(Index->getType()))
      return T;
    Handle<XTerm const> Visited = visitXTerm(Index);
    if (!Visited)
      return Visited;
    Offset = XACExpr::createSum(IntegerType, Offset, Visited);
  }
  // With base p of shadow S, offset 4 and indices i and j, the loop adds up 4 + i + j and the
  // result is S + 4 + i + j. Over null with offset 8 and no indices it is 0 + 8.
  return XACExpr::createSum(IntegerType, Base, Offset);
}

Handle<XTerm const>
LLVMXProgramCreator2::LLVMXConnector::Pointers2Integers::visitXFunctionApp(
    Handle<XFunctionApp const> T) {
  return T;
}

//===----------------------------------------------------------------------===//
// Heap-depth shadows
//===----------------------------------------------------------------------===//

LLVMXProgramCreator2::LLVMXConnector::Pointers2HeapDepth::
    ~Pointers2HeapDepth() = default;

Handle<XTerm const>
LLVMXProgramCreator2::LLVMXConnector::Pointers2HeapDepth::visitXVariable(
    Handle<XVariable const> T) {
  if (!isPointerType(T->getType()))
    return T;
  Handle<XTerm const> Shadow = getShadow(*creator, T, ShadowKind::HeapDepth);
  // Outside any dereference the bare shadow is returned, so no sum with 0 is built.
  if (depthOffset == 0)
    return Shadow;
  return XACExpr::createSum(creator->typeManager.getIntegerType(), Shadow,
                            XIntConstant::create(depthOffset));
}

Handle<XTerm const>
LLVMXProgramCreator2::LLVMXConnector::Pointers2HeapDepth::visitXArrayAccess(
    Handle<XArrayAccess const> T) {
  // An index that changes along the path says nothing about the depth.
  if (!connector->isDefinedBeforeStartLocation(T->getIndex()))
    return T;
  // When the base is rewritten, its depth stands for the whole access and the index is dropped;
  // otherwise the access stays as it was.
  Handle<XTerm const> Base = visitXTerm(T->getBase());
  return Base != T->getBase() ? Base : Handle<XTerm const>(T);
}

Handle<XTerm const>
LLVMXProgramCreator2::LLVMXConnector::Pointers2HeapDepth::visitXTupleAccess(
    Handle<XTupleAccess const> T) {
  // Fields are not told apart: accesses to different fields of one rewritten base all get the
  // base's depth.
  Handle<XTerm const> Base = visitXTerm(T->getBase());
  return Base != T->getBase() ? Base : Handle<XTerm const>(T);
}

// The operands are not visited, so a pointer inside a sum keeps its form and no shadow is made for
// it.
Handle<XTerm const>
LLVMXProgramCreator2::LLVMXConnector::Pointers2HeapDepth::visitXAssocExpr(
    Handle<XACExpr const> T) {
  return T;
}

Handle<XTerm const>
LLVMXProgramCreator2::LLVMXConnector::Pointers2HeapDepth::visitXACIExpr(
    Handle<XACIExpr const> T) {
  return T;
}

Handle<XTerm const>
LLVMXProgramCreator2::LLVMXConnector::Pointers2HeapDepth::visitXBinaryOpExpr(
    Handle<XBinaryOpExpr const> T) {
  return T;
}

// Unlike in the integer view, the operands stay pointers and need no cast to match each other.
Handle<XTerm const>
LLVMXProgramCreator2::LLVMXConnector::Pointers2HeapDepth::visitXCmpExpr(
    Handle<XCmpExpr const> T) {
  return T;
}

Handle<XTerm const>
LLVMXProgramCreator2::LLVMXConnector::Pointers2HeapDepth::visitXGetElementPtr(
    Handle<XGetElementPtr const> T) {
  return T;
}

Handle<XTerm const>
LLVMXProgramCreator2::LLVMXConnector::Pointers2HeapDepth::visitXCastExpr(
    Handle<XCastExpr const> T) {
  Handle<XTerm const> Operand = visitXTerm(T->getOperand());
  if (!Operand)
    return Operand;
  if (Operand == T->getOperand())
    return T;
  // The operand is now an integer depth, so a cast to a pointer type is dropped. A cast to another
  // type is rebuilt around the depth.
  if (isPointerType(T->getType()))
    return Operand;
  return XCastExpr::create(T->getType(), Operand);
}

Handle<XTerm const>
LLVMXProgramCreator2::LLVMXConnector::Pointers2HeapDepth::visitXFunctionApp(
    Handle<XFunctionApp const> T) {
  Handle<XTerm const> Argument = getDereferencedPointer(*creator, *T);
  if (!Argument)
    return T;
  // The count goes up before the argument is visited, because visitXVariable adds it at the
  // innermost pointer. For a dereference of a dereference of p it is 1, then 2 when p is reached,
  // which gives S + 2. It must come down again on the way out, or terms visited later would seem
  // deeper.
  ++depthOffset;
  Handle<XTerm const> Result = visitXTerm(Argument);
  --depthOffset;
  return Result;
}

//===----------------------------------------------------------------------===//
// Entry points
//===----------------------------------------------------------------------===//

Handle<XTerm const>
LLVMXProgramCreator2::LLVMXConnector::replacePointersByIntegers(
    Handle<XTerm const> T) {
  Handle<XTerm const> Result = pointers2Integers->visitXTerm(T);
  if (!Result)
    return Result;
  // This runs on the finished term, since visitXCmpExpr may have put new casts into it.
  XCastOptimizer Optimizer;
  return Optimizer.visitXTerm(Result);
}

Handle<XTerm const>
LLVMXProgramCreator2::LLVMXConnector::replacePointersByHeapDepth(
    Handle<XTerm const> T) {
  // Each walk has to start at 0, as a leftover count would be added to every shadow in the term.
  pointers2HeapDepth->depthOffset = 0;
  return pointers2HeapDepth->visitXTerm(T);
}

// This goes straight to the shadow, without the visitor, so no dereference count is added. There
// is no type check either: the caller has to pass a pointer variable.
Handle<XTerm const> LLVMXProgramCreator2::getPointer2HeapDepthProjection(
    Handle<XVariable const> Pointer) {
  return getShadow(*this, Pointer, ShadowKind::HeapDepthProjection);
}

} // namespace LLVMInterface
} // namespace mirzel
