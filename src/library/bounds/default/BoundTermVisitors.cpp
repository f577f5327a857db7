//===- BoundTermVisitors.cpp - Term walks of the default bound method -----===//

#include "library/bounds/default/BoundTermVisitors.h"

#include "llvm/Support/Casting.h"

namespace mirzel {
namespace library {
namespace defaultmethod {

namespace {

Term zero() { return XIntConstant::create(0); }

} // namespace

//===----------------------------------------------------------------------===//
// XSubstitutionInstantiator
//===----------------------------------------------------------------------===//

Term XSubstitutionInstantiator::visitXConstant(Handle<XConstant const> T) {
  // A constant summand of a norm changes nothing: kept, it would be added to
  // the increment as well as to the reset value, twice in all.
  if (zeroMode && productDepth == 0 && llvm::isa<XIntConstant>(T.get()))
    return zero();
  return T;
}

Term XSubstitutionInstantiator::visitXVariable(Handle<XVariable const> T) {
  auto Found = substitution->bindings.find(T);
  if (Found != substitution->bindings.end())
    return Found->second;
  if (zeroMode && productDepth == 0)
    return zero();
  return T;
}

Term XSubstitutionInstantiator::visitXArrayAccess(
    Handle<XArrayAccess const> T) {
  return zeroMode ? zero() : XTermXTermVisitor::visitXArrayAccess(T);
}

Term XSubstitutionInstantiator::visitXTupleAccess(
    Handle<XTupleAccess const> T) {
  return zeroMode ? zero() : XTermXTermVisitor::visitXTupleAccess(T);
}

Term XSubstitutionInstantiator::visitXAssocExpr(Handle<XACExpr const> T) {
  bool Product = T->getOpCode() == XACExpr::PROD;
  productDepth += Product;
  // Strict: a sum without one of its summands would be too small a bound.
  Term New = XTermXTermVisitor::visitXAssocExpr(T);
  productDepth -= Product;
  return New;
}

Term XSubstitutionInstantiator::visitXBinaryOpExpr(
    Handle<XBinaryOpExpr const> T) {
  // A difference changes by the difference of its operands' changes; zeroed
  // whole, the increment of a norm such as i - j would be lost and its bound
  // too small.
  if (zeroMode && T->getOpCode() != XBinaryOpExpr::DIFF)
    return zero();
  return XTermXTermVisitor::visitXBinaryOpExpr(T);
}

Term XSubstitutionInstantiator::visitXACIExpr(Handle<XACIExpr const> T) {
  // Only a maximum and a minimum change with their operands' increments;
  // a bitwise and/or of unchanged operands does not change at all.
  if (zeroMode && T->getOpCode() != XACIExpr::MAX &&
      T->getOpCode() != XACIExpr::MIN)
    return zero();
  return XTermXTermVisitor::visitXACIExpr(T);
}

Term XSubstitutionInstantiator::visitXCastExpr(Handle<XCastExpr const> T) {
  if (zeroMode && llvm::isa<XBooleanType>(T->getOperand()->getType()))
    return zero();
  return XTermXTermVisitor::visitXCastExpr(T);
}

Term XSubstitutionInstantiator::visitXFunctionApp(
    Handle<XFunctionApp const> T) {
  return zeroMode ? zero() : XTermXTermVisitor::visitXFunctionApp(T);
}

Term XSubstitutionInstantiator::visitXArrayAccessIndex(
    Handle<XArrayAccessIndex const> T) {
  return zeroMode ? zero() : XTermXTermVisitor::visitXArrayAccessIndex(T);
}

Term XSubstitutionInstantiator::visitXDSAccessDS(Handle<XDSAccessDS const> T) {
  return zeroMode ? zero() : XTermXTermVisitor::visitXDSAccessDS(T);
}

//===----------------------------------------------------------------------===//
// Checks
//===----------------------------------------------------------------------===//

namespace {

/// Answers true when the term does not hold `variable`.
class VariableOccurrenceChecker : public XTermBooleanVisitor {
public:
  explicit VariableOccurrenceChecker(Handle<XVariable const> Variable)
      : variable(std::move(Variable)) {}
  bool visitXConstant(Handle<XConstant const>) override { return true; }
  bool visitXVariable(Handle<XVariable const> T) override {
    return T->compare(variable.get()) != 0;
  }

  Handle<XVariable const> variable;
};

} // namespace

bool VarInExpr(Term const &T, Handle<XVariable const> const &V) {
  return !VariableOccurrenceChecker(V).visitXTerm(T);
}

bool HasLocalVariableChecker::visitXConstant(Handle<XConstant const>) {
  return true;
}

bool HasLocalVariableChecker::visitXVariable(Handle<XVariable const> T) {
  std::string const &Name = T->getVarName();
  return Name.size() < 4 || Name.compare(Name.size() - 4, 4, ".loc") != 0;
}

bool HasLocalVariable::visitXConstant(Handle<XConstant const>) { return true; }

bool HasLocalVariable::visitXVariable(Handle<XVariable const> T) {
  Handle<XVariable const> V = T;
  if (shadows)
    if (Term Origin = shadows->unmap(T))
      if (llvm::isa<XVariable>(Origin.get()))
        V = Handle<XVariable const>(Origin);
  auto Defined = program->variableLocations.find(V);
  if (Defined == program->variableLocations.end() || !Defined->second)
    return false;
  return !Defined->second->localVariables.count(V);
}

bool HasVariableNameChecker::visitXConstant(Handle<XConstant const>) {
  return true;
}

bool HasVariableNameChecker::visitXVariable(Handle<XVariable const> T) {
  return T->getVarName() != name;
}

//===----------------------------------------------------------------------===//
// Nearest defined variables
//===----------------------------------------------------------------------===//

void GetNearestDefinedVariables::visitXConstant(Handle<XConstant const>) {}

void GetNearestDefinedVariables::visitXInitialValue(
    Handle<XInitialValue const>) {}

void GetNearestDefinedVariables::visitXVariable(Handle<XVariable const> T) {
  if (typeFilter &&
      (T->getType()->getSubClassId() != typeFilter->getSubClassId() ||
       T->getType()->compare(typeFilter) != 0))
    return;
  auto Found = program->variableLocations.find(T);
  if (Found == program->variableLocations.end() || !Found->second)
    return;
  XControlLocation const *L = Found->second;
  if (nearestLocation) {
    if (L == nearestLocation) {
      variables.insert(T);
      return;
    }
    auto Nested = program->dominatedLocations.find(nearestLocation);
    if (Nested == program->dominatedLocations.end() || !Nested->second.count(L))
      return;
  }
  if (L == program->startLocation)
    return;
  nearestLocation = L;
  variables.clear();
  variables.insert(T);
}

std::pair<XControlLocation const *, VariableSet>
getVarsIn(Term const &T, Handle<XProgram const> const &Program) {
  GetNearestDefinedVariables Walk(Program);
  if (T)
    Walk.visitXTerm(T);
  return std::make_pair(Walk.nearestLocation, Walk.variables);
}

VariableSet getVariablesIn(Term const &T,
                           Handle<XProgram const> const &Program) {
  return getVarsIn(T, Program).second;
}

} // namespace defaultmethod
} // namespace library
} // namespace mirzel
