//===- FixedVariables.cpp - Terms fixed while a loop runs -----------------===//

#include "library/bounds/dataflow/FixedVariables.h"

#include "llvm/Support/Casting.h"

namespace mirzel {
namespace library {

namespace dataflowmethod {

//===----------------------------------------------------------------------===//
// Fixedness while a loop runs
//===----------------------------------------------------------------------===//

IsVariableFixed::~IsVariableFixed() = default;

// Adds no test of its own: whatever the checker rejects counts as changing. The checker is a
// borrowed pointer, so it must be set and outlive this object.
bool IsFixedIsVariableFixed::isFixed(Handle<XVariable const> V) {
  return checker->check(V);
}

// A variable with no recorded location, or a null one, counts as fixed, since nothing places its
// definition in the loop. If header L dominates M, a variable defined at L or M is not fixed,
// while one defined at a location L does not dominate is.
bool DominationIsVariableFixed::isFixed(Handle<XVariable const> V) {
  auto Defined = program->variableLocations.find(V);
  if (Defined == program->variableLocations.end() || !Defined->second)
    return true;
  XControlLocation const *D = Defined->second;
  // The header is tested on its own, so the answer does not depend on whether its dominated set
  // lists the header itself.
  if (D == header)
    return false;
  auto Dominated = program->dominatedLocations.find(header);
  if (Dominated == program->dominatedLocations.end())
    return true;
  return Dominated->second.count(D) == 0;
}

IsConstantOverTransitions::~IsConstantOverTransitions() = default;

bool IsConstantOverTransitions::visitXTerm(Handle<XTerm const> T) {
  return XTermBooleanVisitor::visitXTerm(T);
}

// The old flag value is put back, not cleared, so nesting works: in a[b[i] + j], leaving b[i] must
// keep insideAccess true for j.
bool IsConstantOverTransitions::inside(bool &Flag, Handle<XTerm const> T) {
  bool Saved = Flag;
  Flag = true;
  bool Answer = visitXTerm(T);
  Flag = Saved;
  return Answer;
}

bool IsConstantOverTransitions::visitXConstant(Handle<XConstant const>) {
  return true;
}

// Below an access or division the strategy is not asked, so a changing i does not make a[i] count
// as changing.
bool IsConstantOverTransitions::visitXVariable(Handle<XVariable const> T) {
  if (insideAccess || insideDivision)
    return true;
  return strategy->isFixed(T);
}

bool IsConstantOverTransitions::visitXVariableLoaded(
    Handle<XVariableLoaded const> T) {
  return visitXVariable(T);
}

bool IsConstantOverTransitions::visitXArrayAccess(
    Handle<XArrayAccess const> T) {
  return inside(insideAccess, T->getBase()) &&
         inside(insideAccess, T->getIndex());
}

bool IsConstantOverTransitions::visitXArrayAccessLoaded(
    Handle<XArrayAccessLoaded const> T) {
  return visitXArrayAccess(T);
}

bool IsConstantOverTransitions::visitXTupleAccess(
    Handle<XTupleAccess const> T) {
  return inside(insideAccess, T->getBase());
}

bool IsConstantOverTransitions::visitXTupleAccessLoaded(
    Handle<XTupleAccessLoaded const> T) {
  return visitXTupleAccess(T);
}

bool IsConstantOverTransitions::visitXGetElementPtr(
    Handle<XGetElementPtr const> T) {
  if (T->getBase() && !inside(insideAccess, T->getBase()))
    return false;
  if (!inside(insideAccess, T->getOffset()))
    return false;
  for (Handle<XTerm const> const &Index : T->getIndices())
    if (!inside(insideAccess, Index))
      return false;
  return true;
}

bool IsConstantOverTransitions::visitXFunctionApp(
    Handle<XFunctionApp const> T) {
  if (!inside(insideAccess, T->getFunction()))
    return false;
  for (Handle<XTerm const> const &Arg : T->getArguments())
    if (!inside(insideAccess, Arg))
      return false;
  return true;
}

// n / i passes even if i changes, as both operands are walked with insideDivision set. Other
// operators go to the base visitor with the flags as they stand.
bool IsConstantOverTransitions::visitXBinaryOpExpr(
    Handle<XBinaryOpExpr const> T) {
  if (T->getOpCode() == XBinaryOpExpr::DIV ||
      T->getOpCode() == XBinaryOpExpr::SHR)
    return inside(insideDivision, T->getLeft()) &&
           inside(insideDivision, T->getRight());
  return XTermBooleanVisitor::visitXBinaryOpExpr(T);
}

} // namespace dataflowmethod

} // namespace library
} // namespace mirzel
