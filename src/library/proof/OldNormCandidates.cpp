//===- OldNormCandidates.cpp - Norm candidates of the older analysis ------===//

#include "library/proof/OldNormCandidates.h"

#include "common/MirzelConfig.h"
#include "common/MirzelResult.h"
#include "library/program/XTermRewriters.h"
#include "library/solver/EquationNormalizer.h"
#include "library/solver/XTermSimplifier.h"
#include "library/terms/XTerms.h"

#include "llvm/Support/Casting.h"

namespace mirzel {
namespace library {
namespace olderanalysis {

namespace {

/// Term with the inner-loop variables replaced by the outer ones they are
/// identified with on Transition.
Handle<XTerm const>
eliminateInnerVariables(Handle<XTerm const> const &Term,
                        CounterSystem::CounterTransition const &Transition) {
  XSubstitutor Substitutor(Transition.variableElimination);
  return Substitutor.apply(Term);
}

} // namespace

void NormCandidatesClass::addToNormCandidates(
    Handle<XTerm const> term,
    Handle<CounterSystem::CounterTransition const> transition,
    MirzelResult *result) {
  if (auto *Composite = llvm::dyn_cast<XACIExpr>(term.get())) {
    // Merged paths join guards of different paths by and/or.
    if (result->pathMergingApplied)
      return;
    if (Composite->getOpCode() == XACIExpr::AND ||
        Composite->getOpCode() == XACIExpr::OR)
      for (Handle<XTerm const> const &Operand : *Composite)
        addToNormCandidates(Operand, transition, result);
    return;
  }

  MirzelConfig const *Config = getMirzelConfig();
  if (!Config->useCountersAsNormsForTermination) {
    if (auto *Negation = llvm::dyn_cast<XNot>(term.get()))
      term = Negation->getOperand();
    Handle<XTerm const> C = eliminateInnerVariables(term, *transition);
    // A term the substitutor cannot rebuild is no candidate.
    if (!C)
      return;
    if (Config->removeConstantsFromRFExpr)
      candidates.insert(C->_removeAllConstants(C));
    candidates.insert(C);
    return;
  }

  if (auto *Negation = llvm::dyn_cast<XNot>(term.get())) {
    addToNormCandidates(Negation->getOperand(), transition, result);
    return;
  }
  auto *Comparison = llvm::dyn_cast<XCmpExpr>(term.get());
  if (!Comparison)
    return;

  // Whatever the operator, the guard bounds left - right by 0.
  Handle<XTerm const> Left = Comparison->getLeft();
  Handle<XTerm const> D = simplifier->apply(
      XBinaryOpExpr::createDiff(Left->getType(), Left, Comparison->getRight()),
      0);

  // A negated variable part is turned around: -v op -k bounds v by k too.
  EquationNormalizer N(checker, EquationNormalizer::positiveVariablePart);
  N.normalizeTerm(D, true);
  if (N.failed || !N.variablePart)
    return;
  Handle<XTerm const> K =
      N.constantPart ? N.constantPart : XIntConstant::create(0);
  Handle<XTerm const> V = eliminateInnerVariables(N.variablePart, *transition);
  if (!V)
    return;
  candidates.insert(V);
  constantParts[V][transition] = K;
}

} // namespace olderanalysis
} // namespace library
} // namespace mirzel
