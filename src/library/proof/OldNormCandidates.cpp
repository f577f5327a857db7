//===- OldNormCandidates.cpp - Norm candidates of the older analysis ------===//

#include "library/proof/OldNormCandidates.h"

#include "common/MirzelConfig.h"
#include "common/MirzelResult.h"
#include "library/program/XTermRewriters.h"
#include "library/solver/XTermSimplifier.h"
#include "library/terms/XTermVisitor.h"
#include "library/terms/XTerms.h"

#include "llvm/Support/Casting.h"
#include "llvm/Support/raw_ostream.h"

#include <exception>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace mirzel {
namespace library {
namespace oldtermination {

namespace {

/// The normaliser's refusal of a term. Unlike the solver's exception of the
/// same name it is thrown as a pointer to a new object; the catcher deletes
/// it.
class UnsupportedComputationException : public std::exception {
public:
  /// The term may be empty.
  UnsupportedComputationException(std::string message, Handle<XTerm const> term)
      : message(std::move(message)), term(std::move(term)) {
    // Composed once, so that what() stays valid as long as the object.
    text = this->message;
    if (this->term)
      text += ": " + this->term->getStrExprFlattened(1, true);
  }
  ~UnsupportedComputationException() override = default;

  char const *what() const noexcept override { return text.c_str(); }

  std::string message;
  Handle<XTerm const> term;

private:
  std::string text;
};

/// Splits one side of a guard comparison into the part over non-constant
/// terms (the visit's result) and the accepted summands, moved over to the
/// other side (`constantPart`). The candidate store does the work of the
/// entry operations itself, for every comparison operator alike.
class EquationNormalizer : public XTermVisitor<Handle<XTerm const>> {
public:
  explicit EquationNormalizer(TermChecker *checker) : checker(checker) {}
  ~EquationNormalizer() override = default;

  Handle<XTerm const> visitXTermDefault(Handle<XTerm const> T) override;
  Handle<XTerm const> visitXConstant(Handle<XConstant const> T) override;
  Handle<XTerm const> visitXVariable(Handle<XVariable const> T) override;
  Handle<XTerm const> visitXAssocExpr(Handle<XACExpr const> T) override;
  Handle<XTerm const>
  visitXBinaryOpExpr(Handle<XBinaryOpExpr const> T) override;
  Handle<XTerm const> visitXCmpExpr(Handle<XCmpExpr const> T) override;
  Handle<XTerm const> visitXNot(Handle<XNot const> T) override;
  Handle<XTerm const>
  visitXArrayAccessIndex(Handle<XArrayAccessIndex const> T) override;
  Handle<XTerm const> visitXDSAccessDS(Handle<XDSAccessDS const> T) override;
  Handle<XTerm const> visitXNegate(Handle<XNegate const> T) override;

  TermChecker *checker;
  /// Negations around the subterm being visited: a summand moved over under
  /// an even number changes its sign.
  int negationCount = 0;
  bool failureFlag = false;
  Handle<XTerm const> variablePart;
  Handle<XTerm const> constantPart;
  Handle<XTerm const> commonFactor;

private:
  void addToConstantTerm(Handle<XTerm const> u);
  /// Moves T over when the checker accepts it.
  bool moveIfAccepted(Handle<XTerm const> const &T);
  /// The visit of T under one more negation.
  Handle<XTerm const> visitNegated(Handle<XTerm const> const &T);
};

void EquationNormalizer::addToConstantTerm(Handle<XTerm const> u) {
  if (negationCount % 2 == 0)
    u = XNegate::create(u->getType(), u);
  if (!constantPart)
    constantPart = u;
  else
    constantPart = XACExpr::createSum(constantPart->getType(), constantPart, u);
}

bool EquationNormalizer::moveIfAccepted(Handle<XTerm const> const &T) {
  if (!checker->check(T))
    return false;
  addToConstantTerm(T);
  return true;
}

Handle<XTerm const>
EquationNormalizer::visitNegated(Handle<XTerm const> const &T) {
  ++negationCount;
  Handle<XTerm const> Result = _visitXTerm(T);
  --negationCount;
  return Result;
}

Handle<XTerm const>
EquationNormalizer::visitXTermDefault(Handle<XTerm const> T) {
  if (moveIfAccepted(T))
    return Handle<XTerm const>();
  return T;
}

Handle<XTerm const>
EquationNormalizer::visitXConstant(Handle<XConstant const> T) {
  addToConstantTerm(T);
  return Handle<XTerm const>();
}

Handle<XTerm const>
EquationNormalizer::visitXVariable(Handle<XVariable const> T) {
  if (moveIfAccepted(T))
    return Handle<XTerm const>();
  return T;
}

Handle<XTerm const>
EquationNormalizer::visitXAssocExpr(Handle<XACExpr const> T) {
  if (moveIfAccepted(T))
    return Handle<XTerm const>();
  // The factors of a product cannot move over one by one.
  if (T->getOpCode() != XACExpr::SUM)
    return T;
  std::vector<Handle<XTerm const>> Kept;
  for (Handle<XTerm const> const &Operand : *T)
    if (Handle<XTerm const> R = _visitXTerm(Operand))
      Kept.push_back(R);
  if (Kept.size() == 1)
    return Kept.front();
  return XACExpr::create(T->getType(), XACExpr::SUM, Kept.begin(), Kept.end());
}

Handle<XTerm const>
EquationNormalizer::visitXBinaryOpExpr(Handle<XBinaryOpExpr const> T) {
  if (moveIfAccepted(T))
    return Handle<XTerm const>();
  if (T->getOpCode() != XBinaryOpExpr::DIFF)
    return T;
  Handle<XTerm const> Left = T->getLeft(), Right = T->getRight();
  Handle<XTerm const> L = _visitXTerm(Left);
  // The right operand is subtracted.
  Handle<XTerm const> R = visitNegated(Right);
  if (L.get() == Left.get() && R.get() == Right.get())
    return T;
  if (L && R)
    return XBinaryOpExpr::create(T->getType(), XBinaryOpExpr::DIFF, L, R,
                                 XBinaryOpExpr::NONE);
  if (L)
    return L;
  if (R)
    return XNegate::create(R->getType(), R);
  return Handle<XTerm const>();
}

Handle<XTerm const>
EquationNormalizer::visitXCmpExpr(Handle<XCmpExpr const> T) {
  throw new UnsupportedComputationException("not implemented visitXCmpExpr", T);
}

Handle<XTerm const> EquationNormalizer::visitXNot(Handle<XNot const> T) {
  throw new UnsupportedComputationException("not implemented visitXNot", T);
}

Handle<XTerm const>
EquationNormalizer::visitXArrayAccessIndex(Handle<XArrayAccessIndex const> T) {
  throw new UnsupportedComputationException(
      "not implemented visitXArrayAccessIndex", T);
}

Handle<XTerm const>
EquationNormalizer::visitXDSAccessDS(Handle<XDSAccessDS const> T) {
  throw new UnsupportedComputationException("not implemented visitXDSAccessDS",
                                            T);
}

Handle<XTerm const> EquationNormalizer::visitXNegate(Handle<XNegate const> T) {
  if (moveIfAccepted(T))
    return Handle<XTerm const>();
  Handle<XTerm const> Operand = T->getOperand();
  Handle<XTerm const> W = visitNegated(Operand);
  if (!W)
    return W;
  if (W.get() == Operand.get())
    return T;
  return XNegate::create(T->getType(), W);
}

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

  EquationNormalizer N(checker);
  if (auto *Product = llvm::dyn_cast<XACExpr>(D.get())) {
    if (Product->getOpCode() == XACExpr::PROD) {
      std::vector<Handle<XTerm const>> Remaining;
      for (Handle<XTerm const> const &Factor : *Product) {
        if (!checker->check(Factor))
          Remaining.push_back(Factor);
        else if (!N.commonFactor)
          N.commonFactor = Factor;
        else
          N.commonFactor = XACExpr::createProd(N.commonFactor->getType(),
                                               N.commonFactor, Factor);
      }
      if (Remaining.size() == 1)
        D = Remaining.front();
      else
        D = XACExpr::create(D->getType(), XACExpr::PROD, Remaining.begin(),
                            Remaining.end());
    }
  }

  try {
    N.variablePart = N._visitXTerm(D);
  } catch (UnsupportedComputationException *E) {
    std::unique_ptr<UnsupportedComputationException> Owned(E);
    llvm::outs() << "TB2:  EquationNormalizer: " << E->what() << "\n";
    N.failureFlag = true;
  }

  if (N.commonFactor && N.constantPart)
    N.constantPart = XBinaryOpExpr::create(N.constantPart->getType(),
                                           XBinaryOpExpr::DIV, N.constantPart,
                                           N.commonFactor, XBinaryOpExpr::NONE);

  // -v op -k bounds v by k as well.
  if (auto *Negated = llvm::dyn_cast_or_null<XNegate>(N.variablePart.get())) {
    N.variablePart = Negated->getOperand();
    if (N.constantPart) {
      if (auto *NegatedBound = llvm::dyn_cast<XNegate>(N.constantPart.get()))
        N.constantPart = NegatedBound->getOperand();
      else
        N.constantPart =
            XNegate::create(N.constantPart->getType(), N.constantPart);
    }
  }

  if (N.failureFlag || !N.variablePart)
    return;
  Handle<XTerm const> K =
      N.constantPart ? N.constantPart : XIntConstant::create(0);
  Handle<XTerm const> V = eliminateInnerVariables(N.variablePart, *transition);
  if (!V)
    return;
  candidates.insert(V);
  constantParts[V][transition] = K;
}

} // namespace oldtermination
} // namespace library
} // namespace mirzel
