//===- MemoryConstraints.cpp - Limits given by the contents of memory -----===//

#include "frontend/CollectMemoryConstraints1.h"
#include "frontend/CollectMemoryConstraints2.h"
#include "frontend/DereferenceCheck.h"

#include "library/program/XSubstitution.h"
#include "library/program/XTermRewriters.h"
#include "library/terms/XTerms.h"

#include <vector>

using namespace mirzel::library;

namespace mirzel {
namespace LLVMInterface {

// Turns the comparisons of a condition into limits on a moving variable. A collector walks the
// condition and hands each comparison it reaches to one shared step, which runs that view's finder
// over both sides, swaps the variable found for a placeholder and stores a Heap term in the
// collector's constraints. The views differ in which unsettled variables a finder accepts and in
// whether the limit is filed under the integer or the heap-depth form. The path connection manager
// runs both over the same edge condition and adds their results together.
typedef LLVMXProgramCreator2::LLVMXConnector LLVMXConnector;

namespace {

/// Whether V keeps its value along the paths of the connector: defined
/// before its start location, or not local at all.
bool isSettled(LLVMXConnector &Connector, Handle<XTerm const> V) {
  return Connector.isDefinedBeforeOrNotLocal.check(V);
}

/// The answer for an unsettled variable met where memory is read: the first
/// one becomes the moving variable, the same one again is fine, a second
/// one makes the side unusable.
bool takeMovingVariable(Handle<XVariable const> &Pointer,
                        Handle<XVariable const> V) {
  if (!Pointer) {
    Pointer = V;
    return true;
  }
  return Pointer->compare(V) == 0;
}

/// The recording step both collectors share: finds the moving variable of
/// each side of the comparison and, when exactly one is moving (or both
/// sides move the same one), records Heap(A, B) under its view K.
template <typename PointerFinder>
void collectFromComparison(MemoryConstraintCollector &C,
                           Handle<XCmpExpr const> T, bool HeapDepthView) {
  Handle<XTerm const> Left = T->getLeft();
  Handle<XTerm const> Right = T->getRight();
  PointerFinder LeftFinder(C.connector);
  Handle<XVariable const> P1;
  // The finder's variable counts only if the whole side was accepted: a visit can fail after one
  // was stored, as when a second unsettled variable turns up.
  if (LeftFinder.visitXTerm(Left))
    P1 = LeftFinder.pointer;
  PointerFinder RightFinder(C.connector);
  Handle<XVariable const> P2;
  if (RightFinder.visitXTerm(Right))
    P2 = RightFinder.pointer;

  if (!P1 && !P2)
    return;
  if (P1 && P2 && P1->compare(P2) != 0)
    return;

  Handle<XVariable const> P = P1 ? P1 : P2;
  Handle<XTerm const> K = HeapDepthView
                              ? C.connector->replacePointersByHeapDepth(P)
                              : C.connector->replacePointersByIntegers(P);
  // Within one collector, sides that differ only in the name of a moving variable of the same type
  // become equal terms through the shared placeholder.
  Handle<XSubstitution> Sigma = XSubstitution::create();
  Sigma->insert(P, C.getVariable(P->getType()));
  Handle<XTermInstantiator2> I =
      XTermInstantiator2::create(Sigma, C.creator->initialMemoryState, false);

  Handle<XTerm const> A, B;
  // B comes from a moving side and so holds the placeholder; A is the side it is compared with,
  // rewritten only if it moves too. In the index view, with i moving and n settled, a[i] < n and n
  // < a[i] both give Heap(n, a[?]), while a[i] < b[i] gives Heap(b[?], a[?]). The comparison
  // operator is not part of the limit.
  if (P1 && P2) {
    A = I->apply(Right);
    B = I->apply(Left);
  } else if (P1) {
    A = Right;
    B = I->apply(Left);
  } else {
    A = Left;
    B = I->apply(Right);
  }

  // Only a variable can carry limits: a pointer whose integer view is a
  // constant (the null pointer's 0) has nothing to bound.
  if (!K || !llvm::isa<XVariable>(K.get()) || !A || !B)
    return;
  // This relies on the order of the type ids: a view whose id lies above PointerTypeId gets no
  // limit.
  if (!K->getType() || K->getType()->getSubClassId() > XType::PointerTypeId)
    return;

  std::vector<Handle<XTerm const>> Arguments{A, B};
  Handle<XTerm const> Limit = XFunctionApp::create(
      C.getFunction(A->getType(), B->getType()), Arguments.begin(),
      Arguments.end(), C.creator->initialMemoryState);
  C.constraints.addLimit(Handle<XVariable const>(K), Limit);
}

} // namespace

//===----------------------------------------------------------------------===//
// Shared parts
//===----------------------------------------------------------------------===//

MemoryConstraintCollector::~MemoryConstraintCollector() = default;

bool MemoryConstraintCollector::visitXConstant(Handle<XConstant const>) {
  return true;
}

bool MemoryConstraintCollector::visitXVariable(Handle<XVariable const>) {
  return true;
}

Handle<XVariable const>
MemoryConstraintCollector::getFunction(XType const *First,
                                       XType const *Second) {
  // The reference points into the nested map, so assigning to it fills the cache. The key is
  // ordered: (First, Second) and (Second, First) have separate symbols when the types differ.
  Handle<XVariable const> &Symbol = heapFunctions[First][Second];
  if (!Symbol) {
    std::vector<XType const *> Parameters{First, Second};
    Symbol =
        XVariable::create(creator->typeManager.getFunctionType(
                              Parameters.begin(), Parameters.end(),
                              creator->typeManager.getIntegerType(), false),
                          true, "Heap");
  }
  return Symbol;
}

Handle<XVariable const> MemoryConstraintCollector::getVariable(XType const *T) {
  Handle<XVariable const> &Placeholder = placeholders[T];
  if (!Placeholder)
    Placeholder = XVariable::create(T, true, "?");
  return Placeholder;
}

MovingVariableFinder::~MovingVariableFinder() = default;

bool MovingVariableFinder::visitXConstant(Handle<XConstant const>) {
  return true;
}

//===----------------------------------------------------------------------===//
// Index view
//===----------------------------------------------------------------------===//

LLVMXConnector::CollectMemoryConstraints1::GetPointer::~GetPointer() = default;

// A bare unsettled i fails the side, while the i in a[i] becomes the moving variable.
bool LLVMXConnector::CollectMemoryConstraints1::GetPointer::visitXVariable(
    Handle<XVariable const> T) {
  bool Settled = isSettled(*connector, T);
  if (!inMemoryPosition || Settled)
    return Settled;
  return takeMovingVariable(pointer, T);
}

bool LLVMXConnector::CollectMemoryConstraints1::GetPointer::visitXArrayAccess(
    Handle<XArrayAccess const> T) {
  // The base is visited under the flag as it stands; only the index switches it on. An unsettled
  // array variable outside any memory position therefore fails the side.
  if (!visitXTerm(T->getBase()))
    return false;
  // Accesses nest: in a[b[i]] the inner one finds the flag already true and must leave it so,
  // while the outer one resets it for the rest of the side.
  bool Outer = inMemoryPosition;
  inMemoryPosition = true;
  bool Result = visitXTerm(T->getIndex());
  inMemoryPosition = Outer;
  return Result;
}

bool LLVMXConnector::CollectMemoryConstraints1::GetPointer::visitXFunctionApp(
    Handle<XFunctionApp const> T) {
  // An application that dereferences nothing is accepted without a look at its arguments, so an
  // unsettled variable there neither fails the side nor becomes the moving one.
  Handle<XTerm const> Pointer = getDereferencedPointer(*connector->creator, *T);
  if (!Pointer)
    return true;
  bool Outer = inMemoryPosition;
  inMemoryPosition = true;
  bool Result = visitXTerm(Pointer);
  inMemoryPosition = Outer;
  return Result;
}

LLVMXConnector::CollectMemoryConstraints1::~CollectMemoryConstraints1() =
    default;

bool LLVMXConnector::CollectMemoryConstraints1::visitXFunctionApp(
    Handle<XFunctionApp const>) {
  return true;
}

// The result is true even when no limit was recorded, so an unusable comparison does not stop the
// walk.
bool LLVMXConnector::CollectMemoryConstraints1::visitXCmpExpr(
    Handle<XCmpExpr const> T) {
  collectFromComparison<GetPointer>(*this, T, false);
  return true;
}

//===----------------------------------------------------------------------===//
// Heap-depth view
//===----------------------------------------------------------------------===//

LLVMXConnector::CollectMemoryConstraints2::GetPointer::~GetPointer() = default;

// No position is tracked here: with p an unsettled pointer and q settled, p != q already gives
// Heap(q, ?). An unsettled variable of another type fails the side.
bool LLVMXConnector::CollectMemoryConstraints2::GetPointer::visitXVariable(
    Handle<XVariable const> T) {
  bool Settled = isSettled(*connector, T);
  if (!isPointerType(T->getType()) || Settled)
    return Settled;
  return takeMovingVariable(pointer, T);
}

LLVMXConnector::CollectMemoryConstraints2::~CollectMemoryConstraints2() =
    default;

// Like the next three visits, this one succeeds without visiting the operands, so no comparison
// below them is reached from here.
bool LLVMXConnector::CollectMemoryConstraints2::visitXAssocExpr(
    Handle<XACExpr const>) {
  return true;
}

bool LLVMXConnector::CollectMemoryConstraints2::visitXACIExpr(
    Handle<XACIExpr const>) {
  return true;
}

bool LLVMXConnector::CollectMemoryConstraints2::visitXBinaryOpExpr(
    Handle<XBinaryOpExpr const>) {
  return true;
}

bool LLVMXConnector::CollectMemoryConstraints2::visitXGetElementPtr(
    Handle<XGetElementPtr const>) {
  return true;
}

// Unlike the index view's collector, this one goes on into the pointer of a dereference.
bool LLVMXConnector::CollectMemoryConstraints2::visitXFunctionApp(
    Handle<XFunctionApp const> T) {
  Handle<XTerm const> Pointer = getDereferencedPointer(*creator, *T);
  if (!Pointer)
    return true;
  return visitXTerm(Pointer);
}

bool LLVMXConnector::CollectMemoryConstraints2::visitXCmpExpr(
    Handle<XCmpExpr const> T) {
  collectFromComparison<GetPointer>(*this, T, true);
  return true;
}

} // namespace LLVMInterface
} // namespace mirzel
