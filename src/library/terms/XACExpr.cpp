// XACExpr.cpp - Building, order, constant removal and texts of AC terms.
#include "library/terms/XACExpr.h"

#include "library/terms/XConstants.h"

#include "llvm/Support/Casting.h"

#include <cassert>
#include <cstdint>
#include <iterator>
#include <list>

using namespace mirzel::library;

namespace {

/// The flag of a composite term: defined everywhere when all operands are
/// (true for none). Taken over the operands as given, before splicing.
bool allDefinedEverywhere(std::vector<Handle<XTerm const>> const &given) {
  // With no operands the loop is skipped and the answer is true. The first operand that is not
  // defined everywhere settles the answer, so the ones after it are not looked at.
  for (Handle<XTerm const> const &t : given) {
    assert(t && "an empty handle is no operand");
    if (!t->isDefinedEverywhere())
      return false;
  }
  return true;
}

/// Hash contribution: the operator plus the operands' hashes, wrapping.
unsigned int hashContribution(unsigned int op,
                              std::vector<Handle<XTerm const>> const &given) {
  // Plain addition makes the result independent of operand order: SUM (0) over operand hashes 5
  // and 7 gives 12 either way. Repeated operands count each time they occur.
  std::uint32_t h = op;
  for (Handle<XTerm const> const &t : given)
    h += static_cast<std::uint32_t>(t->getHashValue());
  return h;
}

/// Walks two operand collections of equal size in step; the first pair that
/// is not equal decides. compare() answers 0 for the same object and orders
/// different kinds by their number before asking the class itself.
template <typename Set> int compareOperands(Set const &a, Set const &b) {
  // Size decides first, so a shorter collection precedes a longer one whatever it holds. It also
  // lets the loop below test the end of `a` alone.
  if (a.size() != b.size())
    return a.size() < b.size() ? -1 : 1;
  // Both collections are sorted by the same comparator, so equal contents meet at equal positions
  // even if the operands were given in another order.
  for (auto i = a.begin(), j = b.begin(); i != a.end(); ++i, ++j) {
    int c = (*i)->compare(j->get());
    if (c != 0)
      return c;
  }
  return 0;
}

// Tests for XConstant, whereas flatten folds just XIntConstant operands.
bool isConstantKind(XTerm const *t) { return llvm::isa<XConstant>(t); }

/// Drops the constant operands and strips the others; returns false when
/// nothing changed, so that the caller can hand back the very same term.
template <typename Set>
bool stripConstants(Set const &operands, std::list<Handle<XTerm const>> &kept) {
  bool changed = false;
  for (Handle<XTerm const> const &u : operands) {
    if (isConstantKind(u.get())) {
      changed = true;
      continue;
    }
    // Passing `u` as its own `self` lets an unchanged operand come back as the very same object.
    // The test below relies on that, since handles compare by object identity and not by
    // structure.
    Handle<XTerm const> r = u->_removeAllConstants(u);
    if (r != u)
      changed = true;
    kept.push_back(r);
  }
  return changed;
}

/// "(op a b )": every operand, the last included, is followed by a blank.
template <typename Set, typename TextOf>
std::string prefixText(std::string const &op, Set const &operands,
                       TextOf textOf) {
  // An empty operand set gives "(op )", because the blank after the operator does not depend on
  // the operands.
  std::string s = "(" + op + " ";
  for (Handle<XTerm const> const &u : operands)
    s += textOf(u) + " ";
  s += ")";
  return s;
}

} // namespace

//===----------------------------------------------------------------------===//
// XACExpr
//===----------------------------------------------------------------------===//

XACExpr::XACExpr(XType const *type,
                 std::vector<Handle<XTerm const>> const &given, OpCodes op)
    : XExpression(XTerm::XACExprId, type, allDefinedEverywhere(given),
                  hashContribution(static_cast<unsigned int>(op), given)),
      opCode(op) {
  // Must run after `opCode` is set, since flatten chooses its folding rule by it. The flag and the
  // hash are already fixed from `given` and are not touched here.
  flatten(given);
}

Handle<XACExpr> XACExpr::create(XType const *type, OpCodes op,
                                Handle<XTerm const> a, Handle<XTerm const> b) {
  // Two pointers select the range template; passing the handles `a` and `b` themselves would call
  // this overload again without end.
  Handle<XTerm const> range[] = {a, b};
  return create(type, op, range, range + 2);
}

Handle<XACExpr> XACExpr::createSum(XType const *type, Handle<XTerm const> a,
                                   Handle<XTerm const> b) {
  return create(type, SUM, a, b);
}

Handle<XACExpr> XACExpr::createProd(XType const *type, Handle<XTerm const> a,
                                    Handle<XTerm const> b) {
  return create(type, PROD, a, b);
}

void XACExpr::flatten(std::vector<Handle<XTerm const>> const &given) {
  operands.clear();
  // 1 leaves a product unchanged and 0 leaves a sum unchanged, so folding can start from it and
  // padding can add it without altering the value.
  long const neutral = opCode == PROD ? 1 : 0;
  ExactInteger folded(neutral);
  auto fold = [&](XIntConstant const *c) {
    if (opCode == PROD)
      folded.multiply(c->getValue());
    else
      folded.add(c->getValue());
  };

  // First pass: integer constants go into `folded`, everything else into the multiset. For the sum
  // of 2, x and (y + 3) it leaves the operands x and y and a folded value of 5, which is inserted
  // afterwards as one constant.
  for (Handle<XTerm const> const &t : given) {
    if (auto *inner = llvm::dyn_cast<XACExpr>(t.get())) {
      if (inner->opCode == opCode) {
        // Inner operands arrive in order: insert each next to the previous.
        const_iterator hint = operands.begin();
        for (Handle<XTerm const> const &u : inner->operands) {
          if (auto *c = llvm::dyn_cast<XIntConstant>(u.get()))
            fold(c);
          else
            hint = std::next(operands.insert(hint, u));
        }
        continue;
      }
    }
    if (auto *c = llvm::dyn_cast<XIntConstant>(t.get()))
      fold(c);
    else
      operands.insert(t);
  }

  // A neutral result is left out when two other operands remain: x + y + 0 holds x and y, while x
  // + 0 holds x and 0. A zero factor does not absorb the others, so x * 0 holds x and 0.
  if (std::optional<long> value = folded.get()) {
    if (*value != neutral || operands.size() <= 1)
      operands.insert(Handle<XTerm const>(XIntConstant::create(*value)));
  } else {
    // No 64-bit constant holds the value: the constants stay operands of
    // their own, so that the term keeps its value.
    auto keep = [&](Handle<XTerm const> const &t) {
      auto *c = llvm::dyn_cast<XIntConstant>(t.get());
      if (c && c->getValue() != neutral)
        operands.insert(t);
    };
    // Second pass, for constants alone: the other operands are already in the multiset from the
    // first pass, and `keep` must skip them or they would be stored twice.
    for (Handle<XTerm const> const &t : given) {
      auto *inner = llvm::dyn_cast<XACExpr>(t.get());
      if (inner && inner->opCode == opCode)
        for (Handle<XTerm const> const &u : inner->operands)
          keep(u);
      else
        keep(t);
    }
  }
  // Still too few when all operands were constants or none were given: 3 + 4 holds just 7 here and
  // gains a 0, and an empty sum ends up with two zeros.
  if (operands.size() <= 1)
    operands.insert(Handle<XTerm const>(XIntConstant::create(neutral)));
}

std::string XACExpr::opText() const {
  return opCode == PROD ? "\xC3\x97" : "+";
}

int XACExpr::_compare(XTerm const *other) const {
  // The cast relies on compare() having settled differing kinds first; calling this directly with
  // another kind breaks that precondition.
  auto const *o = llvm::cast<XACExpr>(other);
  if (opCode != o->opCode)
    return opCode < o->opCode ? -1 : 1;
  return compareOperands(operands, o->operands);
}

Handle<XTerm const>
XACExpr::_removeAllConstants(Handle<XTerm const> self) const {
  std::list<Handle<XTerm const>> kept;
  if (!stripConstants(operands, kept))
    return self;
  // All operands were constants. The result is 0 for a product as well as for a sum, not the
  // neutral element.
  if (kept.empty())
    return Handle<XTerm const>(XIntConstant::create(0));
  // Returned bare, because create would pad it with a neutral constant again: x + 3 becomes x, not
  // x + 0.
  if (kept.size() == 1)
    return kept.front();
  // Going through create normalises anew, which stripping can make necessary: in 3 * (a + b) + c
  // the product shrinks to the sum a + b, and create splices it to give a + b + c.
  return Handle<XTerm const>(
      create(getType(), opCode, kept.begin(), kept.end()));
}

std::string XACExpr::getStrExpr(bool withTypes, bool plainLoads) const {
  return prefixText(opText(), operands, [&](Handle<XTerm const> const &u) {
    return u->getName(withTypes, plainLoads);
  });
}

std::string XACExpr::getStrExprFlattened(int level, bool plainLoads) const {
  // The level is handed to the operands unchanged; this term does not count as a step of its own.
  return prefixText(opText(), operands, [&](Handle<XTerm const> const &u) {
    return u->getStrExprFlattened(level, plainLoads);
  });
}

//===----------------------------------------------------------------------===//
// XACIExpr
//===----------------------------------------------------------------------===//

XACIExpr::XACIExpr(XType const *type,
                   std::vector<Handle<XTerm const>> const &given, OpCodes op)
    : XExpression(XTerm::XACIExprId, type, allDefinedEverywhere(given),
                  hashContribution(static_cast<unsigned int>(op), given)),
      opCode(op) {
  flatten(given);
}

Handle<XACIExpr> XACIExpr::create(XType const *type, OpCodes op,
                                  Handle<XTerm const> a,
                                  Handle<XTerm const> b) {
  Handle<XTerm const> range[] = {a, b};
  return create(type, op, range, range + 2);
}

Handle<XACIExpr> XACIExpr::createMax(XType const *type, Handle<XTerm const> a,
                                     Handle<XTerm const> b) {
  return create(type, MAX, a, b);
}

Handle<XACIExpr> XACIExpr::createMin(XType const *type, Handle<XTerm const> a,
                                     Handle<XTerm const> b) {
  return create(type, MIN, a, b);
}

void XACIExpr::flatten(std::vector<Handle<XTerm const>> const &given) {
  operands.clear();
  // The set drops repeats across nesting: max(a, max(b, a)) holds a and b. A min inside a max has
  // another operator and stays one operand, and constants are stored like any other operand.
  for (Handle<XTerm const> const &t : given) {
    auto *inner = llvm::dyn_cast<XACIExpr>(t.get());
    if (inner && inner->opCode == opCode)
      operands.insert(inner->operands.begin(), inner->operands.end());
    else
      operands.insert(t);
  }
}

std::string XACIExpr::getOpCodeAsString() const {
  switch (opCode) {
  case AND:
    return "and";
  case OR:
    return "or";
  case MAX:
    return "max";
  case MIN:
    return "min";
  }
  return "";
}

int XACIExpr::_compare(XTerm const *other) const {
  auto const *o = llvm::cast<XACIExpr>(other);
  if (opCode != o->opCode)
    return opCode < o->opCode ? -1 : 1;
  return compareOperands(operands, o->operands);
}

Handle<XTerm const>
XACIExpr::_removeAllConstants(Handle<XTerm const> self) const {
  std::list<Handle<XTerm const>> kept;
  if (!stripConstants(operands, kept))
    return self;
  if (kept.empty())
    return Handle<XTerm const>(XIntConstant::create(0));
  if (kept.size() == 1)
    return kept.front();
  // Stripping can make operands equal: for a variable x that strips to itself, max(x + 1, x, y)
  // keeps x twice, and the new set stores it once.
  return Handle<XTerm const>(
      create(getType(), opCode, kept.begin(), kept.end()));
}

std::string XACIExpr::getStrExpr(bool withTypes, bool plainLoads) const {
  return prefixText(getOpCodeAsString(), operands,
                    [&](Handle<XTerm const> const &u) {
                      return u->getName(withTypes, plainLoads);
                    });
}

std::string XACIExpr::getStrExprFlattened(int level, bool plainLoads) const {
  return prefixText(getOpCodeAsString(), operands,
                    [&](Handle<XTerm const> const &u) {
                      return u->getStrExprFlattened(level, plainLoads);
                    });
}
