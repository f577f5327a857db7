//===- BoundTermVisitors.cpp - Term walks of the default bound method -----===//

#include "library/bounds/default/BoundTermVisitors.h"

#include "llvm/Support/Casting.h"

#include <list>
#include <vector>

namespace mirzel {
namespace library {
namespace defaultmethod {

namespace {

Term zero() { return XIntConstant::create(0); }

} // namespace

//===----------------------------------------------------------------------===//
// XSubstitutionInstantiator
//===----------------------------------------------------------------------===//

Term XSubstitutionInstantiator::visitXTermDefault(Term) { return Term(); }

Term XSubstitutionInstantiator::visitXConstant(Handle<XConstant const> T) {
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
  if (zeroMode)
    return zero();
  Term Base = visitXTerm(T->getBase());
  if (!Base)
    return Base;
  Term Index = visitXTerm(T->getIndex());
  if (!Index)
    return Index;
  if (Base == T->getBase() && Index == T->getIndex())
    return T;
  return XArrayAccess::create(T->getType(), Base, Index);
}

Term XSubstitutionInstantiator::visitXTupleAccess(
    Handle<XTupleAccess const> T) {
  if (zeroMode)
    return zero();
  Term Base = visitXTerm(T->getBase());
  if (!Base)
    return Base;
  if (Base == T->getBase())
    return T;
  return XTupleAccess::create(T->getType(), Base, T->getFieldNumber());
}

namespace {

/// Sums, products, maxima and minima: operands without a result are
/// dropped; one operand left stands for the term.
template <typename ExprT, typename VisitOperand>
Term instantiateOperandSet(Handle<ExprT const> const &T, VisitOperand Visit) {
  std::vector<Term> Kept;
  bool Changed = false;
  for (Term const &Operand : T->getOperands()) {
    Term New = Visit(Operand);
    if (New != Operand)
      Changed = true;
    if (New)
      Kept.push_back(New);
  }
  if (!Changed)
    return T;
  if (Kept.empty())
    return Term();
  if (Kept.size() == 1)
    return Kept.front();
  return ExprT::create(T->getType(), T->getOpCode(), Kept.begin(), Kept.end());
}

} // namespace

Term XSubstitutionInstantiator::visitXAssocExpr(Handle<XACExpr const> T) {
  bool Product = T->getOpCode() == XACExpr::PROD;
  return instantiateOperandSet(T, [this, Product](Term const &Operand) {
    productDepth += Product;
    Term New = visitXTerm(Operand);
    productDepth -= Product;
    return New;
  });
}

Term XSubstitutionInstantiator::visitXACIExpr(Handle<XACIExpr const> T) {
  return instantiateOperandSet(
      T, [this](Term const &Operand) { return visitXTerm(Operand); });
}

Term XSubstitutionInstantiator::visitXBinaryOpExpr(
    Handle<XBinaryOpExpr const> T) {
  // A difference changes by the difference of its operands' changes; zeroed
  // whole, the increment of a norm such as i - j would be lost and its bound
  // too small.
  if (zeroMode && T->getOpCode() != XBinaryOpExpr::DIFF)
    return zero();
  Term Left = visitXTerm(T->getLeft());
  if (!Left)
    return Left;
  Term Right = visitXTerm(T->getRight());
  if (!Right)
    return Right;
  if (Left == T->getLeft() && Right == T->getRight())
    return T;
  return XBinaryOpExpr::create(T->getType(), T->getOpCode(), Left, Right,
                               T->getRounding());
}

Term XSubstitutionInstantiator::visitXCmpExpr(Handle<XCmpExpr const> T) {
  Term Left = visitXTerm(T->getLeft());
  if (!Left)
    return Left;
  Term Right = visitXTerm(T->getRight());
  if (!Right)
    return Right;
  if (Left == T->getLeft() && Right == T->getRight())
    return T;
  return XCmpExpr::create(T->getOpCode(), Left, Right);
}

Term XSubstitutionInstantiator::visitXGetElementPtr(
    Handle<XGetElementPtr const> T) {
  // An empty base is the null pointer, not a failure.
  Term Base;
  if (T->getBase()) {
    Base = visitXTerm(T->getBase());
    if (!Base)
      return Base;
  }
  Term Offset = visitXTerm(T->getOffset());
  if (!Offset)
    return Offset;
  bool Changed = Base != T->getBase() || Offset != T->getOffset();
  std::list<Term> Indices;
  for (Term const &Index : T->getIndices()) {
    Term New = visitXTerm(Index);
    if (!New)
      return New;
    Changed |= New != Index;
    Indices.push_back(New);
  }
  if (!Changed)
    return T;
  return XGetElementPtr::create(T->getType(), Base, Offset, Indices);
}

Term XSubstitutionInstantiator::visitXCastExpr(Handle<XCastExpr const> T) {
  Term Operand = visitXTerm(T->getOperand());
  if (!Operand || Operand == T->getOperand())
    return Operand ? Term(T) : Operand;
  return XCastExpr::create(T->getType(), Operand);
}

Term XSubstitutionInstantiator::visitXITEExpr(Handle<XITEExpr const> T) {
  Term Condition = visitXTerm(T->getCondition());
  if (!Condition)
    return Condition;
  Term Then = visitXTerm(T->getThen());
  if (!Then)
    return Then;
  Term Else = visitXTerm(T->getElse());
  if (!Else)
    return Else;
  if (Condition == T->getCondition() && Then == T->getThen() &&
      Else == T->getElse())
    return T;
  return XITEExpr::create(T->getType(), Condition, Then, Else);
}

Term XSubstitutionInstantiator::visitXNot(Handle<XNot const> T) {
  Term Operand = visitXTerm(T->getOperand());
  if (!Operand || Operand == T->getOperand())
    return Operand ? Term(T) : Operand;
  return XNot::create(T->getType(), Operand);
}

Term XSubstitutionInstantiator::visitXFunctionApp(
    Handle<XFunctionApp const> T) {
  if (zeroMode)
    return zero();
  Term Function = visitXTerm(T->getFunction());
  if (!Function)
    return Function;
  bool Changed = Function != T->getFunction();
  std::vector<Term> Arguments;
  for (Term const &Argument : T->getArguments()) {
    Term New = visitXTerm(Argument);
    if (!New)
      return New;
    Changed |= New != Argument;
    Arguments.push_back(New);
  }
  if (!Changed)
    return T;
  return XFunctionApp::create(Function, Arguments.begin(), Arguments.end(),
                              T->getMemoryState());
}

Term XSubstitutionInstantiator::visitXArrayAccessIndex(
    Handle<XArrayAccessIndex const> T) {
  if (zeroMode)
    return zero();
  Term Access = visitXTerm(T->getAccess());
  if (!Access || Access == T->getAccess())
    return Access ? Term(T) : Access;
  // An index term stands on an array access; anything else has no index.
  if (!llvm::isa<XArrayAccess>(Access.get()))
    return Term();
  return XArrayAccessIndex::create(Handle<XArrayAccess const>(Access));
}

Term XSubstitutionInstantiator::visitXDSAccessDS(Handle<XDSAccessDS const> T) {
  if (zeroMode)
    return zero();
  Term Access = visitXTerm(T->getAccess());
  if (!Access || Access == T->getAccess())
    return Access ? Term(T) : Access;
  if (!llvm::isa<XDataStructureAccess>(Access.get()))
    return Term();
  return XDSAccessDS::create(Handle<XDataStructureAccess const>(Access));
}

Term XSubstitutionInstantiator::visitXInitialValue(
    Handle<XInitialValue const> T) {
  Term Operand = visitXTerm(T->getOperand());
  if (!Operand || Operand == T->getOperand())
    return Operand ? Term(T) : Operand;
  return XInitialValue::create(T->getType(), Operand);
}

Term XSubstitutionInstantiator::visitXNegate(Handle<XNegate const> T) {
  Term Operand = visitXTerm(T->getOperand());
  if (!Operand || Operand == T->getOperand())
    return Operand ? Term(T) : Operand;
  return XNegate::create(T->getType(), Operand);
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
