//===- VariableDegreeDeterminer.cpp - Degree of bounds --------------------===//

#include "library/results/VariableDegreeDeterminer.h"

#include "common/GlobalFunctions.h"
#include "library/analysis/ComputationEnvironment.h"
#include "library/solver/XTermSimplifier.h"
#include "library/terms/XTerms.h"

#include "llvm/Support/Casting.h"

#include <algorithm>

using namespace mirzel;
using namespace mirzel::library;

// Computes the degree of a bound in one recursive walk: a visit method derives the degree of its
// term from the parts it visits. The walk also fills `variables`, so a part that is skipped adds
// neither degree nor variables. outsideSet and setApplications carry the state of "Set"
// applications through the recursion and are back at true and 0 once the outermost one is done.
VariableDegreeDeterminer::VariableDegreeDeterminer(
    ComputationEnvironment *Environment)
    : environment(Environment), degree(0), outsideSet(true),
      setApplications(0) {}

VariableDegreeDeterminer::~VariableDegreeDeterminer() {}

unsigned int VariableDegreeDeterminer::apply(Handle<XTerm const> Bound) {
  // Visits only ever add to `variables`, so what an earlier term left must go first.
  variables.clear();
  outsideSet = true;
  setApplications = 0;
  degree = _visitXTerm(Bound);
  return degree;
}

std::string VariableDegreeDeterminer::getDegree() const {
  if (degree == 0)
    return "O(1)";
  // Degree 1 keeps its exponent, so every text has the same shape.
  return "O(n^" + int2string(degree) + ")";
}

template <typename Range>
unsigned int VariableDegreeDeterminer::largest(Range const &Operands) {
  // Starting at 0 gives a term without operands the degree of a constant.
  unsigned int D = 0;
  for (Handle<XTerm const> const &Operand : Operands)
    D = std::max(D, _visitXTerm(Operand));
  return D;
}

unsigned int VariableDegreeDeterminer::visitXTermDefault(Handle<XTerm const>) {
  // Array indices and data-structure bases as terms of their own.
  return 0;
}

unsigned int VariableDegreeDeterminer::visitXConstant(Handle<XConstant const>) {
  return 0;
}

unsigned int
VariableDegreeDeterminer::visitXVariable(Handle<XVariable const> T) {
  variables.insert(T);
  return 1;
}

// The index is not visited, so a[i] puts a into `variables` but not i.
unsigned int
VariableDegreeDeterminer::visitXArrayAccess(Handle<XArrayAccess const> T) {
  // The size of the array, not the position read, is what grows.
  return _visitXTerm(T->getBase());
}

unsigned int
VariableDegreeDeterminer::visitXTupleAccess(Handle<XTupleAccess const> T) {
  // Inside a "Set" the field is one of the set's elements, not a value of
  // its own.
  if (setApplications == 0)
    variables.insert(T);
  // The base is walked even when the field itself was recorded: p.f over a variable p puts both
  // into `variables`, yet its degree is 1.
  return _visitXTerm(T->getBase());
}

unsigned int
VariableDegreeDeterminer::visitXAssocExpr(Handle<XACExpr const> T) {
  // Degrees add up only in a product: n * m * 4 gives 1 + 1 + 0 = 2, while n * m + k gives max(2,
  // 1) = 2.
  if (T->getOpCode() != XACExpr::PROD)
    return largest(T->getOperands());
  unsigned int D = 0;
  for (Handle<XTerm const> const &Operand : T->getOperands())
    D += _visitXTerm(Operand);
  return D;
}

unsigned int VariableDegreeDeterminer::visitXACIExpr(Handle<XACIExpr const> T) {
  if (T->getOpCode() != XACIExpr::MIN)
    return largest(T->getOperands());
  unsigned int D = 0;
  // Without First the initial 0 would win every comparison. min(n * m, n) gives 1, and min(n, 5)
  // gives 0 because the constant caps it.
  bool First = true;
  for (Handle<XTerm const> const &Operand : T->getOperands()) {
    unsigned int E = _visitXTerm(Operand);
    D = First ? E : std::min(D, E);
    First = false;
  }
  return D;
}

unsigned int
VariableDegreeDeterminer::visitXBinaryOpExpr(Handle<XBinaryOpExpr const> T) {
  // The operator is not looked at, so a division does not lower the degree: n * m / k gives max(2,
  // 1) = 2.
  unsigned int L = _visitXTerm(T->getLeft());
  unsigned int R = _visitXTerm(T->getRight());
  return std::max(L, R);
}

unsigned int VariableDegreeDeterminer::visitXCmpExpr(Handle<XCmpExpr const> T) {
  unsigned int L = _visitXTerm(T->getLeft());
  unsigned int R = _visitXTerm(T->getRight());
  return std::max(L, R);
}

unsigned int
VariableDegreeDeterminer::visitXGetElementPtr(Handle<XGetElementPtr const> T) {
  // The address counts as one value; its base and indices are not visited.
  variables.insert(T);
  return 1;
}

unsigned int
VariableDegreeDeterminer::visitXCastExpr(Handle<XCastExpr const> T) {
  return _visitXTerm(T->getOperand());
}

unsigned int VariableDegreeDeterminer::visitXITEExpr(Handle<XITEExpr const> T) {
  // The condition only selects; its variables do not grow the bound.
  unsigned int Else = _visitXTerm(T->getElse());
  unsigned int Then = _visitXTerm(T->getThen());
  return std::max(Else, Then);
}

unsigned int VariableDegreeDeterminer::visitXNot(Handle<XNot const> T) {
  return _visitXTerm(T->getOperand());
}

unsigned int
VariableDegreeDeterminer::visitXFunctionApp(Handle<XFunctionApp const> T) {
  // "Set" is recognised by the name of the applied symbol, and only a variable is asked for its
  // name.
  XTerm const *Function = T->getFunction().get();
  if (llvm::isa<XVariable>(Function) &&
      Function->getName(false, false) == "Set") {
    // Each nesting of "Set" inside the outermost one adds a dimension.
    bool WasOutside = outsideSet;
    // For Set(Set(x)) the outer application counts 1 and the inner one 2. The inner returns the
    // degree 1 of x, and the outer returns max(1, 2) = 2.
    ++setApplications;
    outsideSet = false;
    unsigned int D = largest(T->getArguments());
    outsideSet = WasOutside;
    if (!WasOutside)
      return D;
    // The count is taken and cleared here so that the next outermost "Set" starts afresh: Set(x) *
    // Set(y) gives 1 + 1 = 2.
    unsigned int Nesting = setApplications;
    setApplications = 0;
    return std::max(D, Nesting);
  }
  ArtificialXTerms const &Artificial = environment->artificialXTerms;
  if (Artificial.isDeref(T) || Artificial.isMinMax(T) || Artificial.isDepth(T))
    return largest(T->getArguments());
  // An uninterpreted function of its arguments: one unknown quantity.
  return 1;
}

unsigned int
VariableDegreeDeterminer::visitXInitialValue(Handle<XInitialValue const> T) {
  return _visitXTerm(T->getOperand());
}

unsigned int VariableDegreeDeterminer::visitXNegate(Handle<XNegate const> T) {
  return _visitXTerm(T->getOperand());
}

// The determiner lives for this call only, so the variables it collects are dropped and just the
// text of the simplified term's degree remains.
std::string
mirzel::library::getDegreeInBigO(ComputationEnvironment &Environment,
                                 Handle<XTerm const> Bound) {
  XTermSimplifier Simplifier(Environment.initialMemoryState,
                             *Environment.typeManager);
  Handle<XTerm const> Simplified = Simplifier.apply(Bound, 0);
  VariableDegreeDeterminer Determiner(&Environment);
  Determiner.apply(Simplified);
  return Determiner.getDegree();
}
