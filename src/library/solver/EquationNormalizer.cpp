//===- EquationNormalizer.cpp - Normal form of (in)equations -----------===//

#include "library/solver/EquationNormalizer.h"

#include "library/terms/UnsupportedComputationException.h"

#include "llvm/Support/Casting.h"
#include "llvm/Support/raw_ostream.h"

#include <vector>

using namespace mirzel::library;

namespace {

/// Raises the negation count for the duration of one visit, also when the
/// visit throws, so that the count is balanced again afterwards.
class NegationScope {
public:
  explicit NegationScope(int &count) : count(count) { ++count; }
  ~NegationScope() { --count; }
  // A copy would lower the same counter a second time when destroyed, leaving the parity wrong for
  // the terms visited next.
  NegationScope(NegationScope const &) = delete;
  NegationScope &operator=(NegationScope const &) = delete;

private:
  int &count;
};

} // namespace

EquationNormalizer::~EquationNormalizer() = default;

// Only one XNot is peeled off, and its operand must then be a comparison: !(a < b) is normalised
// as a >= b, while !!(a < b) still has an XNot under the first one and ends as failed.
void EquationNormalizer::apply(Handle<XTerm const> t, bool useCommonFactor) {
  bool negated = false;
  if (auto *n = llvm::dyn_cast<XNot>(t.get())) {
    t = n->getOperand();
    negated = true;
  }
  if (auto *c = llvm::dyn_cast<XCmpExpr>(t.get())) {
    Handle<XCmpExpr const> cmp(t);
    if (negated)
      cmp = XCmpExpr::create(XCmpExpr::complement(c->getOpCode()), c->getLeft(),
                             c->getRight());
    normalizeEquation(cmp);
    return;
  }
  // Only a comparison has a complement the normal form can express.
  if (negated) {
    failed = true;
    return;
  }
  normalizeTerm(t, useCommonFactor);
}

void EquationNormalizer::normalizeEquation(Handle<XCmpExpr const> cmp) {
  // Taken from the comparison passed in, so a negated input already arrives with its complemented
  // operator.
  op = cmp->getOpCode();

  // Each side gets its own normaliser, so its negation count starts at 0 and its constants stay
  // apart. The default policy keepSigns matters: turning the sign of one side alone would change
  // what the comparison says. This object's own policy is not applied to comparisons.
  EquationNormalizer L(checker);
  L.apply(cmp->getLeft(), false);
  if (L.failed) {
    failed = true;
    return;
  }
  EquationNormalizer R(checker);
  R.apply(cmp->getRight(), false);
  if (R.failed) {
    failed = true;
    return;
  }

  // Each side is its variable part minus its constant part, so a op b reads
  // (Lv - Rv) op (Lc - Rc).
  Handle<XTerm const> const &Lv = L.variablePart, &Rv = R.variablePart;
  // An empty part counts as 0, and an explicit 0 is built when both are empty, so both parts are
  // set after a successful comparison. For x + 3 < y + 5 the sides give Lc = -3 and Rc = -5, hence
  // x - y < 2.
  if (!Lv && !Rv)
    variablePart = XIntConstant::create(0);
  else if (!Lv)
    variablePart = XNegate::create(Rv);
  else if (!Rv)
    variablePart = Lv;
  else
    variablePart = XBinaryOpExpr::create(Lv->getType(), XBinaryOpExpr::DIFF, Lv,
                                         Rv, XBinaryOpExpr::NONE);

  Handle<XTerm const> const &Lc = L.constantPart, &Rc = R.constantPart;
  if (!Lc && !Rc)
    constantPart = XIntConstant::create(0);
  else if (!Rc)
    constantPart = Lc;
  else if (!Lc)
    constantPart = XNegate::create(Rc);
  else
    constantPart = XACExpr::createSum(Rc->getType(), XNegate::create(Rc), Lc);
}

void EquationNormalizer::normalizeTerm(Handle<XTerm const> t,
                                       bool useCommonFactor) {
  // op starts as EQ, so a fresh normaliser passes this test. Under an ordering operator the
  // product stays whole, since taking out a factor of unknown sign could reverse the order.
  if ((op == XCmpExpr::EQ || op == XCmpExpr::NEQ) && useCommonFactor) {
    if (auto *prod = llvm::dyn_cast<XACExpr>(t.get())) {
      if (prod->getOpCode() == XACExpr::PROD) {
        std::vector<Handle<XTerm const>> rest;
        for (Handle<XTerm const> const &factor : *prod) {
          // With n and m accepted, n * m * x leaves x in rest and n * m in commonFactor.
          if (!checker->check(factor))
            rest.push_back(factor);
          else if (!commonFactor)
            commonFactor = factor;
          else
            commonFactor = XACExpr::createProd(commonFactor->getType(),
                                               commonFactor, factor);
        }
        // A lone remaining factor is unwrapped so that it is visited as its own kind; a product
        // would be kept whole.
        if (rest.size() == 1)
          t = rest.front();
        else
          t = XACExpr::create(t->getType(), XACExpr::PROD, rest.begin(),
                              rest.end());
      }
    }
  }

  // A visit may throw after some constants were already moved, so the parts can be half filled
  // when failed is set.
  try {
    variablePart = _visitXTerm(t);
  } catch (UnsupportedComputationException &e) {
    // Printed whatever the levels: the caller only sees the flag.
    llvm::outs() << "TB2:  EquationNormalizer: " << e.what() << "\n";
    failed = true;
    return;
  }

  if (commonFactor && constantPart)
    constantPart =
        XBinaryOpExpr::create(constantPart->getType(), XBinaryOpExpr::DIV,
                              constantPart, commonFactor, XBinaryOpExpr::NONE);

  if (policy != positiveVariablePart)
    return;
  // Only a negation at the root is turned; a difference such as y - x stays as it is. For 3 - x
  // the visit leaves -x and -3, which become x and 3, the parts of x - 3. The variable part may be
  // empty here, hence the null-tolerant cast.
  auto *negated = llvm::dyn_cast_or_null<XNegate>(variablePart.get());
  if (!negated)
    return;
  variablePart = negated->getOperand();
  if (!constantPart)
    return;
  if (auto *negatedConstant = llvm::dyn_cast<XNegate>(constantPart.get()))
    constantPart = negatedConstant->getOperand();
  else
    constantPart = XNegate::create(constantPart->getType(), constantPart);
}

void EquationNormalizer::addToConstantTerm(Handle<XTerm const> k) {
  // In x - (y - 3) the 3 is visited at count 2, so -3 is added: x - y - (-3) equals the input.
  if (negationCount % 2 == 0)
    k = XNegate::create(k);
  if (!constantPart)
    constantPart = k;
  else
    constantPart = XACExpr::createSum(constantPart->getType(), constantPart, k);
}

bool EquationNormalizer::moveIfAccepted(Handle<XTerm const> const &t) {
  // The term moves over as one piece under the current negation count. Callers must not visit its
  // operands afterwards, or its constants would be counted twice.
  if (!checker->check(t))
    return false;
  addToConstantTerm(t);
  return true;
}

//===----------------------------------------------------------------------===//
// Visits
//===----------------------------------------------------------------------===//

Handle<XTerm const>
EquationNormalizer::visitXTermDefault(Handle<XTerm const> T) {
  if (moveIfAccepted(T))
    return Handle<XTerm const>();
  return T;
}

Handle<XTerm const>
EquationNormalizer::visitXConstant(Handle<XConstant const> T) {
  // Constants move over without asking the checker.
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
  // The whole term is offered first, so an accepted product still moves over although it is never
  // split.
  if (moveIfAccepted(T))
    return Handle<XTerm const>();
  // A product is never split: its factors cannot move over on their own.
  if (T->getOpCode() != XACExpr::SUM)
    return T;

  std::vector<Handle<XTerm const>> kept;
  for (Handle<XTerm const> const &operand : *T) {
    // Adding keeps the sign, so operands are visited at the unchanged negation count.
    Handle<XTerm const> r = _visitXTerm(operand);
    if (r)
      kept.push_back(r);
  }
  if (kept.size() == 1)
    return kept.front();
  return XACExpr::create(T->getType(), XACExpr::SUM, kept.begin(), kept.end());
}

Handle<XTerm const>
EquationNormalizer::visitXBinaryOpExpr(Handle<XBinaryOpExpr const> T) {
  if (moveIfAccepted(T))
    return Handle<XTerm const>();
  if (T->getOpCode() != XBinaryOpExpr::DIFF)
    return T;

  Handle<XTerm const> left = T->getLeft(), right = T->getRight();
  Handle<XTerm const> l = _visitXTerm(left);
  Handle<XTerm const> r;
  {
    // The right operand is subtracted: its constants change sign.
    NegationScope scope(negationCount);
    r = _visitXTerm(right);
  }

  if (!l && !r)
    return Handle<XTerm const>();
  if (!l)
    return XNegate::create(r->getType(), r);
  // Nothing was moved out of either operand, so the existing node is reused.
  if (l->compare(left) == 0 && r && r->compare(right) == 0)
    return T;
  if (!r)
    return l;
  return XBinaryOpExpr::create(T->getType(), XBinaryOpExpr::DIFF, l, r,
                               XBinaryOpExpr::NONE);
}

Handle<XTerm const>
EquationNormalizer::visitXCmpExpr(Handle<XCmpExpr const> T) {
  // Reached for a comparison inside a term, as apply handles one at the root; normalizeTerm turns
  // the exception into failed.
  throw UnsupportedComputationException("not implemented visitXCmpExpr", T);
}

Handle<XTerm const> EquationNormalizer::visitXNot(Handle<XNot const> T) {
  throw UnsupportedComputationException("not implemented visitXNot", T);
}

Handle<XTerm const>
EquationNormalizer::visitXArrayAccessIndex(Handle<XArrayAccessIndex const> T) {
  throw UnsupportedComputationException(
      "not implemented visitXArrayAccessIndex", T);
}

Handle<XTerm const>
EquationNormalizer::visitXDSAccessDS(Handle<XDSAccessDS const> T) {
  throw UnsupportedComputationException("not implemented visitXDSAccessDS", T);
}

Handle<XTerm const> EquationNormalizer::visitXNegate(Handle<XNegate const> T) {
  if (moveIfAccepted(T))
    return Handle<XTerm const>();

  Handle<XTerm const> operand = T->getOperand();
  Handle<XTerm const> r;
  {
    NegationScope scope(negationCount);
    r = _visitXTerm(operand);
  }
  // The operand moved over entirely: for -(3), if the checker refuses the negation, 3 is added
  // unchanged at count 1, and 0 - 3 gives the value back.
  if (!r)
    return Handle<XTerm const>();
  if (r->compare(operand) == 0)
    return T;
  return XNegate::create(T->getType(), r);
}
