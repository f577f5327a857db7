//===- VariablePolarity.cpp - Variables of a term by polarity -------------===//

#include "library/bounds/dataflow/VariablePolarity.h"

#include "library/analysis/ComputationEnvironment.h"
#include "common/MirzelConfig.h"
#include "library/terms/UnsupportedComputationException.h"
#include "library/terms/XConstants.h"

#include "llvm/Support/Casting.h"
#include "llvm/Support/raw_ostream.h"

#include <vector>

namespace mirzel {
namespace library {

namespace dataflowmethod {

//===----------------------------------------------------------------------===//
// TermInfo
//===----------------------------------------------------------------------===//

TermInfo::~TermInfo() = default;

// An object walks one term. A second call only sets failed, keeping what was collected; a null
// term sets failed without using up the walk. After a failure the sets may be partial, so failed
// has to be read before them.
void TermInfo::apply(Handle<XTerm const> T) {
  if (applied || !T) {
    failed = true;
    return;
  }
  applied = true;
  // A throw skips the resets of modus and of the depth counters in the methods below. That stays
  // harmless because applied already bars another walk.
  try {
    visitXTerm(T);
  } catch (UnsupportedComputationException &E) {
    if (getMirzelConfig()->warningLevel > 0)
      llvm::outs() << "TB2:  TermInfo: " << E.what() << "\n";
    failed = true;
  }
}

void TermInfo::visitXTerm(Handle<XTerm const> T) {
  XTermVoidVisitor::visitXTerm(T);
}

// Restoring modus afterwards lets each sibling operand start from its parent's direction, not from
// the one left by the operand before it.
void TermInfo::walk(Handle<XTerm const> T, BoundModus M) {
  BoundModus Saved = modus;
  modus = M;
  visitXTerm(T);
  modus = Saved;
}

// Depth is a counter, not a flag, because contexts nest: in a[b[i]] the inner access must not end
// the index context of the outer one. There b is collected both as a base and as an index
// variable.
void TermInfo::walkIn(int &Depth, Handle<XTerm const> T, BoundModus M) {
  ++Depth;
  walk(T, M);
  --Depth;
}

void TermInfo::visitXConstant(Handle<XConstant const>) {}
void TermInfo::visitXInitialValue(Handle<XInitialValue const>) {}

void TermInfo::visitXVariable(Handle<XVariable const> T) {
  // Variables the checker accepts are left out of every set and do not set hasVariable.
  if (checker->check(T))
    return;
  hasVariable = true;
  BoundModus M = modus;
  if (isPointerType(T->getType())) {
    pointerVariables.insert(T);
    M = modusUpperLower;
  }
  // Occurrences in different directions merge to both: in x - x under modus upper, the left x is
  // entered as upper and the right one as lower, giving modusUpperLower. A pointer variable is
  // entered with both from the start.
  auto It = variables.find(T);
  if (It == variables.end())
    variables.emplace(T, M);
  else if (It->second != M)
    It->second = modusUpperLower;
  if (binaryOpDepth > 0)
    binaryOpVariables.insert(T);
  if (productDepth > 0)
    productVariables.insert(T);
  if (bitDepth > 0)
    bitVariables.insert(T);
  if (minMaxDepth > 0)
    minMaxVariables.insert(T);
  if (indexDepth > 0)
    indexVariables.insert(T);
  if (baseDepth > 0)
    baseVariables.insert(T);
  if (functionArgumentDepth > 0)
    functionArgumentVariables.insert(T);
}

void TermInfo::visitXVariableLoaded(Handle<XVariableLoaded const> T) {
  visitXVariable(T);
}

// Negation reverses the order, so for -(a - b) under upper, a is walked as lower and b, flipped
// twice, as upper.
void TermInfo::visitXNegate(Handle<XNegate const> T) {
  walk(T->getOperand(), oppositeModus(modus));
}

void TermInfo::visitXBinaryOpExpr(Handle<XBinaryOpExpr const> T) {
  XBinaryOpExpr::OpCodes Op = T->getOpCode();
  // A difference flips its right side but does not count as a binary operation, so n in n - 1
  // stays out of binaryOpVariables unless an enclosing operation puts it there.
  bool Counted = Op != XBinaryOpExpr::DIFF;
  if (Counted)
    ++binaryOpDepth;
  // A quotient falls as its dividend rises where the divisor is negative.
  auto const *Divisor = llvm::dyn_cast<XIntConstant>(T->getRight().get());
  // With the constant divisor -2, a dividend going from 4 to 6 takes the quotient from -2 to -3.
  // Only a constant divisor is recognized as negative.
  bool NegativeDivisor =
      Op == XBinaryOpExpr::DIV && Divisor && Divisor->getValue() < 0;
  walk(T->getLeft(), NegativeDivisor ? oppositeModus(modus) : modus);
  // A larger right operand makes these results smaller for a non-negative left one: 12 / 3 is 4,
  // 12 / 4 is 3.
  bool Flips = Op == XBinaryOpExpr::DIV || Op == XBinaryOpExpr::DIFF ||
               Op == XBinaryOpExpr::SHR;
  walk(T->getRight(), Flips ? oppositeModus(modus) : modus);
  if (Counted)
    --binaryOpDepth;
}

// The product context reaches everything below the operands, so in (n + 1) * m both n and m become
// product variables.
void TermInfo::visitXAssocExpr(Handle<XACExpr const> T) {
  bool Product = T->getOpCode() == XACExpr::PROD;
  if (Product)
    ++productDepth;
  for (Handle<XTerm const> const &Op : T->getOperands())
    walk(Op, modus);
  if (Product)
    --productDepth;
}

void TermInfo::visitXACIExpr(Handle<XACIExpr const> T) {
  switch (T->getOpCode()) {
  case XACIExpr::AND:
  case XACIExpr::OR:
    // Bitwise results do not follow the order of their operands: 4 & 4 is 4 but 8 & 4 is 0, hence
    // both directions.
    for (Handle<XTerm const> const &Op : T->getOperands())
      walkIn(bitDepth, Op, modusUpperLower);
    return;
  case XACIExpr::MAX:
  case XACIExpr::MIN:
    // Minimum and maximum never fall when an operand rises, so the direction carries over.
    for (Handle<XTerm const> const &Op : T->getOperands())
      walkIn(minMaxDepth, Op, modus);
    return;
  }
}

// The condition is not walked, so a variable occurring only there is not collected. A comparison
// in it would otherwise end in visitXCmpExpr, which throws.
void TermInfo::visitXITEExpr(Handle<XITEExpr const> T) {
  walk(T->getThen(), modus);
  walk(T->getElse(), modus);
}

// Another base means another place to read from, which says nothing about whether the value grows
// or shrinks.
void TermInfo::visitXTupleAccess(Handle<XTupleAccess const> T) {
  walkIn(baseDepth, T->getBase(), modusUpperLower);
}

void TermInfo::visitXTupleAccessLoaded(Handle<XTupleAccessLoaded const> T) {
  visitXTupleAccess(T);
}

void TermInfo::visitXArrayAccess(Handle<XArrayAccess const> T) {
  walkIn(baseDepth, T->getBase(), modusUpperLower);
  walkIn(indexDepth, T->getIndex(), modusUpperLower);
}

void TermInfo::visitXArrayAccessLoaded(Handle<XArrayAccessLoaded const> T) {
  visitXArrayAccess(T);
}

void TermInfo::visitXGetElementPtr(Handle<XGetElementPtr const> T) {
  // The base may be null; the offset and indices are walked either way.
  if (T->getBase())
    walkIn(baseDepth, T->getBase(), modusUpperLower);
  walkIn(indexDepth, T->getOffset(), modusUpperLower);
  for (Handle<XTerm const> const &Index : T->getIndices())
    walkIn(indexDepth, Index, modusUpperLower);
}

void TermInfo::visitXFunctionApp(Handle<XFunctionApp const> T) {
  // One function the checker rejects fails the whole term, since apply catches the exception and
  // sets failed.
  if (!checker->check(T->getFunction()))
    throw UnsupportedComputationException(
        "not implemented visitXFunctionApp (not fixed function)", T);
  ArtificialXTerms &Artificial = environment->artificialXTerms;
  std::vector<Handle<XTerm const>> const &Args = T->getArguments();
  if (Artificial.isArray(T)) {
    walkIn(baseDepth, Args[0], modusUpperLower);
    // The bounds get fixed directions whatever the current modus is, because the range widens when
    // its lower bound falls or its upper bound rises.
    walkIn(indexDepth, Args[1], modusLower);
    walkIn(indexDepth, Args[2], modusUpper);
  } else if (Artificial.isMinMax(T)) {
    // The function name alone sets the direction here, replacing the current modus; any name but
    // Max counts as the minimum.
    bool IsMax = T->getFunction()->getName(false, false) == "Max";
    walk(Args[0], IsMax ? modusUpper : modusLower);
  } else if (Artificial.isDeref(T)) {
    walkIn(baseDepth, Args[0], modusUpperLower);
  } else if (Artificial.isSet(T)) {
    for (Handle<XTerm const> const &Arg : Args)
      walkIn(baseDepth, Arg, modus);
  } else {
    // Nothing is known about how other functions react to their arguments, so both directions are
    // taken.
    for (Handle<XTerm const> const &Arg : Args)
      walkIn(functionArgumentDepth, Arg, modusUpperLower);
  }
}

// Reaching a comparison, or one of the node kinds below, abandons the walk; variables met before
// it remain in the sets.
void TermInfo::visitXCmpExpr(Handle<XCmpExpr const> T) {
  throw UnsupportedComputationException("not implemented visitXCmpExpr", T);
}

void TermInfo::visitXNot(Handle<XNot const> T) {
  throw UnsupportedComputationException("not implemented visitXNot", T);
}

void TermInfo::visitXArrayAccessIndex(Handle<XArrayAccessIndex const> T) {
  throw UnsupportedComputationException(
      "not implemented visitXArrayAccessIndex", T);
}

void TermInfo::visitXDSAccessDS(Handle<XDSAccessDS const> T) {
  throw UnsupportedComputationException("not implemented visitXDSAccessDS", T);
}

} // namespace dataflowmethod

} // namespace library
} // namespace mirzel
