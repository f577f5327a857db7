//===- GuardBoundSubstitutor.cpp - Bounds of variables from comparisons ===//

#include "library/bounds/update-chain/GuardBoundSubstitutor.h"

#include "llvm/Support/Casting.h"

namespace mirzel {
namespace library {

namespace {

// Replaces variables in a term by bounds read off a list of comparisons, from above or below as
// upperMode says. A visited variable goes to getVariableBound, which looks in the cache of the
// current mode and otherwise tries the conditions in turn. For each comparison, getBound uses
// HasVariableChecker to find the side that holds the variable and moveTermsToOtherSide to solve
// for it. A variable without an accepted bound stays in place, so the result may still contain
// variables.
typedef GuardBoundSubstitutor::Term Term;

/// The same variable: the same object, or one of its kind that compares
/// equal (a loaded variable reading the same value).
bool isVariable(Term const &E, Handle<XVariable const> const &V) {
  return E.get() == V.get() || (E->getSubClassId() == V->getSubClassId() &&
                                E->_compare(V.get()) == 0);
}

} // namespace

GuardBoundSubstitutor::~GuardBoundSubstitutor() = default;

Term GuardBoundSubstitutor::visitXConstant(Handle<XConstant const> T) {
  return T;
}

Term GuardBoundSubstitutor::visitXVariable(Handle<XVariable const> T) {
  // One variable has different answers per mode, hence two caches. The cache passed must match
  // upperMode, which getBound reads for itself.
  return getVariableBound(upperMode ? upperBoundCache : lowerBoundCache, T);
}

Term GuardBoundSubstitutor::visitXACIExpr(Handle<XACIExpr const> T) {
  return T;
}

Term GuardBoundSubstitutor::visitXBinaryOpExpr(Handle<XBinaryOpExpr const> T) {
  Term Left = visitXTerm(T->getLeft());
  Term Right;
  // A larger divisor or subtrahend makes the whole smaller.
  if (T->getOpCode() == XBinaryOpExpr::DIV ||
      T->getOpCode() == XBinaryOpExpr::DIFF) {
    // With x < 10 and y > 2, bounding x - y from above takes 10 for x and 2 for y. Flipping back
    // restores the mode for the caller; in x - (y - z) two flips bound z from above again.
    upperMode = !upperMode;
    Right = visitXTerm(T->getRight());
    upperMode = !upperMode;
  } else {
    Right = visitXTerm(T->getRight());
  }
  if (Left == T->getLeft() && Right == T->getRight())
    return T;
  if (!Left)
    return Right;
  if (!Right)
    return Left;
  return XBinaryOpExpr::create(T->getType(), T->getOpCode(), Left, Right,
                               XBinaryOpExpr::NONE);
}

Term GuardBoundSubstitutor::visitXCmpExpr(Handle<XCmpExpr const> T) {
  return T;
}

Term GuardBoundSubstitutor::visitXGetElementPtr(
    Handle<XGetElementPtr const> T) {
  return T;
}

Term GuardBoundSubstitutor::visitXITEExpr(Handle<XITEExpr const> T) {
  return T;
}

Term GuardBoundSubstitutor::visitXNot(Handle<XNot const> T) { return T; }

// A bound on x gives none on f(x), which may fall as x grows, so the call is kept whole.
Term GuardBoundSubstitutor::visitXFunctionApp(Handle<XFunctionApp const> T) {
  return T;
}

Term GuardBoundSubstitutor::visitXArrayAccessIndex(
    Handle<XArrayAccessIndex const> T) {
  return T;
}

Term GuardBoundSubstitutor::visitXDSAccessDS(Handle<XDSAccessDS const> T) {
  return T;
}

Term GuardBoundSubstitutor::getVariableBound(BoundCache &Cache, Variable V) {
  // The stored answer may be V itself, meaning that no bound was found. A later change to
  // conditions goes unnoticed for V.
  auto Known = Cache.find(V);
  if (Known != Cache.end())
    return Known->second;

  Term Found;
  for (Term const &C : conditions) {
    Term B;
    if (llvm::isa<XCmpExpr>(C.get())) {
      B = getBound(Handle<XCmpExpr const>(C), V);
    } else if (auto *Not = llvm::dyn_cast<XNot>(C.get())) {
      // A negated comparison is read as its complement: not (x >= 10) counts as x < 10.
      if (auto *Inner = llvm::dyn_cast<XCmpExpr>(Not->getOperand().get()))
        B = getBound(XCmpExpr::create(XCmpExpr::complement(Inner->getOpCode()),
                                      Inner->getLeft(), Inner->getRight()),
                     V);
    }
    // The first accepted bound wins, not the tightest: x < 20 listed before x < 10 gives 20.
    if (B && boundChecker->check(B)) {
      Found = B;
      break;
    }
  }
  Term Answer = Found ? Found : Term(V);
  Cache[V] = Answer;
  return Answer;
}

Term GuardBoundSubstitutor::getBound(Handle<XCmpExpr const> C,
                                     Variable V) const {
  XCmpExpr::OpCodes Op = C->getOpCode();
  if (Op == XCmpExpr::EQ || Op == XCmpExpr::NEQ)
    return Term();
  bool InLeft = HasVariableChecker(V).check(C->getLeft());
  bool InRight = HasVariableChecker(V).check(C->getRight());
  // With V on both sides, as in x < n - x, moving terms across would not isolate it.
  if (InLeft == InRight)
    return Term();

  // The comparison solved: V op M when V was on the left, M op V else.
  Term M = InLeft ? moveTermsToOtherSide(V, C->getLeft(), C->getRight())
                  : moveTermsToOtherSide(V, C->getRight(), C->getLeft());
  if (!M)
    return Term();
  // Strictness is dropped, so x < 10 gives 10 just as x <= 10 does. For n > x + 2, V is on the
  // right and M is n - 2; the operator is not a less-than, so M bounds x from above.
  bool Less = Op == XCmpExpr::LT || Op == XCmpExpr::LE;
  // V < M and M > V bound V from above; V > M and M < V from below.
  bool GivesUpper = InLeft ? Less : !Less;
  return GivesUpper == upperMode ? M : Term();
}

Term GuardBoundSubstitutor::moveTermsToOtherSide(Variable V, Term Side,
                                                 Term Other) const {
  HasVariableChecker Contains(V);
  // The caller has found V in Side, so a bare variable here is V itself and nothing has to be
  // moved.
  if (llvm::isa<XVariable>(Side.get()))
    return Other;

  if (auto *AC = llvm::dyn_cast<XACExpr>(Side.get())) {
    Term M = Other;
    if (AC->getOpCode() == XACExpr::SUM) {
      // x + 2 + k against n gives n - 2 - k. An operand with V inside it, as in x + a[x], leaves
      // no solution.
      for (Term const &E : AC->getOperands()) {
        if (isVariable(E, V))
          continue;
        if (Contains.check(E))
          return Term();
        M = XBinaryOpExpr::createDiff(M->getType(), M, E);
      }
      return M;
    }
    for (Term const &E : AC->getOperands()) {
      if (E->compare(V.get()) == 0)
        continue;
      if (Contains.check(E))
        return Term();
      Term Quotient = XBinaryOpExpr::create(M->getType(), XBinaryOpExpr::DIV, M,
                                            E, XBinaryOpExpr::NONE);
      M = XACExpr::createSum(M->getType(), Quotient, XIntConstant::create(1));
    }
    return M;
  }

  if (auto *BO = llvm::dyn_cast<XBinaryOpExpr>(Side.get())) {
    Term L = BO->getLeft(), R = BO->getRight();
    if (BO->getOpCode() == XBinaryOpExpr::DIFF) {
      if (L->compare(V.get()) == 0)
        return XACExpr::createSum(Other->getType(), Other, R);
      // L - V compared with Other bounds V the other way round; no bound
      // is read off such a side.
      if (Contains.check(L) || R->compare(V.get()) == 0 || Contains.check(R))
        return Term();
      return Other;
    }
    if (BO->getOpCode() == XBinaryOpExpr::DIV) {
      if (L->compare(V.get()) == 0)
        return XACExpr::create(Other->getType(), XACExpr::PROD, Other, R);
      if (Contains.check(L) || R->compare(V.get()) == 0 || Contains.check(R))
        return Term();
      return Other;
    }
  }
  return Other;
}

//===----------------------------------------------------------------------===//
// HasVariableChecker
//===----------------------------------------------------------------------===//

HasVariableChecker::~HasVariableChecker() = default;

bool HasVariableChecker::visitXConstant(Handle<XConstant const>) {
  return true;
}

bool HasVariableChecker::visitXVariable(Handle<XVariable const> T) {
  return !isVariable(T, variable);
}

bool HasVariableChecker::visitXVariableLoaded(Handle<XVariableLoaded const> T) {
  return visitXVariable(T);
}

bool HasVariableChecker::visitXTerm(Handle<XTerm const> T) {
  return _visitXTerm(T);
}

// Visits answer false once V is met, so the negation makes true mean that V occurs.
bool HasVariableChecker::check(Handle<XTerm const> T) { return !visitXTerm(T); }

} // namespace library
} // namespace mirzel
