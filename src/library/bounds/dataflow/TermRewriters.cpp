//===- TermRewriters.cpp - Rewriting of bound terms -----------------------===//

#include "library/bounds/dataflow/TermRewriters.h"

#include "common/MirzelConfig.h"

#include "llvm/Support/Casting.h"

#include <vector>

namespace mirzel {
namespace library {

//===----------------------------------------------------------------------===//
// Rewriters
//===----------------------------------------------------------------------===//

UnmapShadowVariables::~UnmapShadowVariables() = default;

// Rewrites bound terms by replacing variables, simplifying, building differences and dropping
// constant summands. The visitor classes override only the kinds of term they treat specially and
// leave the rest of the walk to their base visitor. simplify runs the ordinary simplifier first
// and hands its result to the aggressive one only if the configuration asks for it. In
// eliminateConstantsFromAddSub an empty handle means that nothing is left, and each recursive step
// has to pass that on.
Handle<XTerm const>
UnmapShadowVariables::visitXConstant(Handle<XConstant const> T) {
  return T;
}

Handle<XTerm const>
UnmapShadowVariables::visitXVariable(Handle<XVariable const> T) {
  // Integer shadows are looked up before heap depth shadows, so a variable in both maps is
  // resolved by the first. An entry with an empty origin counts as no entry.
  if (shadowEnvironment) {
    auto Integer = shadowEnvironment->shadowedVariables.find(T);
    if (Integer != shadowEnvironment->shadowedVariables.end() &&
        Integer->second) {
      foundIntegerShadow = true;
      return Integer->second;
    }
    auto Depth = shadowEnvironment->heapDepthShadowOrigins.find(T);
    if (Depth != shadowEnvironment->heapDepthShadowOrigins.end() &&
        Depth->second) {
      foundHeapDepthShadow = true;
      return Depth->second;
    }
  }
  // Also reached for every variable when there is no shadow environment. The flags are only ever
  // set here, so they add up over several walks until the caller clears them.
  foundOtherVariable = true;
  return T;
}

XVariableSubstitutor::~XVariableSubstitutor() = default;

Handle<XTerm const>
XVariableSubstitutor::visitXConstant(Handle<XConstant const> T) {
  return T;
}

// The replacement is returned as it stands and not searched again: with x mapped to y and y to z,
// x becomes y. This also lets a replacement mention its own variable without endless recursion.
Handle<XTerm const>
XVariableSubstitutor::visitXVariable(Handle<XVariable const> T) {
  auto It = replacements.find(T);
  if (It == replacements.end())
    return T;
  return It->second;
}

AggressiveXTermSimplifier::~AggressiveXTermSimplifier() = default;

Handle<XTerm const>
AggressiveXTermSimplifier::visitXConstant(Handle<XConstant const> T) {
  return T;
}

Handle<XTerm const>
AggressiveXTermSimplifier::visitXVariable(Handle<XVariable const> T) {
  return T;
}

Handle<XTerm const>
AggressiveXTermSimplifier::visitXACIExpr(Handle<XACIExpr const> T) {
  // Only maxima and minima go on from here; for AND and OR a 0 operand is not neutral in general,
  // so they stay untouched.
  if (T->getOpCode() == XACIExpr::AND || T->getOpCode() == XACIExpr::OR)
    return T;
  std::vector<Handle<XTerm const>> Kept;
  bool Changed = false;
  for (Handle<XTerm const> const &Op : T->getOperands()) {
    if (dataflowmethod::isIntConstant(Op, 0)) {
      Changed = true;
      continue;
    }
    Handle<XTerm const> New = visitXTerm(Op);
    if (!New) {
      Changed = true;
      continue;
    }
    if (New != Op)
      Changed = true;
    Kept.push_back(New);
  }
  // A single remaining operand needs no operator around it: max(0, x) becomes x.
  if (Kept.size() == 1)
    return Kept.front();
  // Only zeros: the maximum (or minimum) of zeros.
  if (Kept.empty())
    return XIntConstant::create(0);
  if (!Changed)
    return T;
  return XACIExpr::create(T->getType(), T->getOpCode(), Kept.begin(),
                          Kept.end());
}

Handle<XTerm const>
AggressiveXTermSimplifier::visitXCastExpr(Handle<XCastExpr const> T) {
  return visitXTerm(T->getOperand());
}

Handle<XTerm const> simplify(Handle<XTerm const> T,
                             Handle<XMemoryState> MemoryState,
                             XTypeManager &Types) {
  XTermSimplifier Simplifier(MemoryState, Types);
  Handle<XTerm const> Result = Simplifier.apply(T, 0);
  // The simplifier may return an empty term, which must not reach the second walk.
  if (Result && getMirzelConfig()->aggressiveTermSimplification) {
    AggressiveXTermSimplifier Aggressive(MemoryState, Types);
    Result = Aggressive.visitXTerm(Result);
  }
  return Result;
}

// For A = 7 and B = 3 the result stands for 4 with Swap and -4 without. The type comes from B in
// both cases, so the order of the arguments matters even where the types differ.
Handle<XTerm const> getDiff(bool Swap, Handle<XTerm const> A,
                            Handle<XTerm const> B) {
  if (Swap)
    return XBinaryOpExpr::create(B->getType(), XBinaryOpExpr::DIFF, A, B,
                                 XBinaryOpExpr::NONE);
  return XBinaryOpExpr::create(B->getType(), XBinaryOpExpr::DIFF, B, A,
                               XBinaryOpExpr::NONE);
}

Handle<XTerm const> eliminateConstantsFromAddSub(Handle<XTerm const> T,
                                                 TermChecker &Checker) {
  // The checker is asked about the whole term first, so a sum it accepts vanishes at once without
  // being taken apart.
  if (!T || llvm::isa<XConstant>(T.get()) || Checker.check(T))
    return Handle<XTerm const>();
  if (auto *Negation = llvm::dyn_cast<XNegate>(T.get())) {
    if (!eliminateConstantsFromAddSub(Negation->getOperand(), Checker))
      return Handle<XTerm const>();
    return T;
  }
  if (auto *Binary = llvm::dyn_cast<XBinaryOpExpr>(T.get())) {
    if (Binary->getOpCode() != XBinaryOpExpr::DIFF)
      return T;
    Handle<XTerm const> Left =
        eliminateConstantsFromAddSub(Binary->getLeft(), Checker);
    Handle<XTerm const> Right =
        eliminateConstantsFromAddSub(Binary->getRight(), Checker);
    // If both sides are gone, Left is empty too, and returning it reports that nothing is left.
    // For x - 5 this returns x.
    if (!Right)
      return Left;
    // Only the subtracted side is left, so its sign has to be kept: 5 - x becomes -x, and 5 - (x +
    // 2) does as well.
    if (!Left)
      return XNegate::create(Right);
    return T;
  }
  if (auto *Sum = llvm::dyn_cast<XACExpr>(T.get())) {
    // Other operators of this kind, like binary ones other than DIFF above, count as one summand
    // and are kept whole, constants included.
    if (Sum->getOpCode() != XACExpr::SUM)
      return T;
    std::vector<Handle<XTerm const>> Kept;
    bool Changed = false;
    // For x + 3 + y the 3 comes back empty and is left out, so the sum is rebuilt as x + y; x + 3
    // shrinks to x alone, and 3 + 4 to the empty term.
    for (Handle<XTerm const> const &Op : Sum->getOperands()) {
      Handle<XTerm const> New = eliminateConstantsFromAddSub(Op, Checker);
      if (New != Op)
        Changed = true;
      if (New)
        Kept.push_back(New);
    }
    if (Kept.empty())
      return Handle<XTerm const>();
    if (Kept.size() == 1)
      return Kept.front();
    // Returning T itself avoids building an equal sum and lets an enclosing sum see that this
    // operand did not change.
    if (!Changed)
      return T;
    return XACExpr::create(T->getType(), XACExpr::SUM, Kept.begin(),
                           Kept.end());
  }
  return T;
}

} // namespace library
} // namespace mirzel
