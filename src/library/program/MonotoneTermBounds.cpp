//===- MonotoneTermBounds.cpp - Bounds of terms over changing values ------===//

#include "library/program/MonotoneTermBounds.h"

#include "library/terms/XTerms.h"

#include "llvm/Support/Casting.h"

#include <climits>
#include <optional>
#include <vector>

namespace mirzel {
namespace library {

// Builds symbolic upper and lower bounds by walking down a term until it meets unchanging
// subterms, which stand for themselves, or tracked terms, whose bounds come from the caller's
// operandBound callback. On the way back up each operation combines the bounds of its operands,
// asking for the opposite one where it decreases in an operand. An empty handle means "no bound"
// and usually spreads to the enclosing term. Sign tests run the same walk for a lower bound and
// then judge the result by its form. A separate static query tells whether a term changes
// linearly, without building anything.
typedef MonotoneTermBounds::Term Term;

namespace {

// The value of an integer constant, nothing for other terms; an empty handle is accepted and gives
// nothing.
std::optional<long> constantOf(Term const &T) {
  if (auto *C = llvm::dyn_cast_or_null<XIntConstant>(T.get()))
    return C->getValue();
  return std::nullopt;
}

/// 2^C for a shift by C, when it fits.
std::optional<long> powerOfTwo(Term const &T) {
  std::optional<long> C = constantOf(T);
  // 62 is the largest shift whose power of two fits a signed 64-bit long: a count of 3 gives 8,
  // while -1 or 63 gives nothing.
  if (!C || *C < 0 || *C > 62)
    return std::nullopt;
  return 1L << *C;
}

Term scaled(Term const &T, long Factor) {
  if (Factor == 1)
    return T;
  return XACExpr::createProd(T->getType(), XIntConstant::create(Factor), T);
}

bool isBoolean(Term const &T) {
  return llvm::isa<XBooleanType>(T->getType());
}

} // namespace

// These kinds end the walk: bound hands them to operandBound and hasNonLinearChange does not look
// inside, so the index of an array access is not examined.
bool MonotoneTermBounds::isTrackedWhole(XTerm const *T) {
  return llvm::isa<XVariable>(T) || llvm::isa<XVariableLoaded>(T) ||
         llvm::isa<XArrayAccess>(T) || llvm::isa<XArrayAccessLoaded>(T) ||
         llvm::isa<XTupleAccess>(T) || llvm::isa<XTupleAccessLoaded>(T) ||
         llvm::isa<XArrayAccessIndex>(T) || llvm::isa<XDSAccessDS>(T) ||
         llvm::isa<XGetElementPtr>(T) || llvm::isa<XFunctionApp>(T) ||
         llvm::isa<XInitialValue>(T) || llvm::isa<XConstant>(T);
}

namespace {

// Serves sums and products alike, since both keep non-negative operands non-negative. T must be an
// XACExpr.
bool allNonNegative(XTerm const *T) {
  for (Term const &Operand : llvm::cast<XACExpr>(T)->getOperands())
    if (!MonotoneTermBounds::isNonNegative(Operand))
      return false;
  return true;
}

} // namespace

// A plain variable answers false, so false means "not known", not "negative". The empty handle
// also answers false, which lets knownNonNegative pass in a missing bound.
bool MonotoneTermBounds::isNonNegative(Term const &T) {
  if (!T)
    return false;
  if (std::optional<long> C = constantOf(T))
    return *C >= 0;
  if (llvm::isa<XACExpr>(T.get()))
    return allNonNegative(T.get());
  if (auto *E = llvm::dyn_cast<XACIExpr>(T.get())) {
    // A logical and/or yields a truth value, so the numeric sign rules do not apply.
    if (isBoolean(T))
      return false;
    // One non-negative operand suffices for max(x, 0), but min(x, 0) needs x to be non-negative
    // too.
    bool Any = false, All = true;
    for (Term const &Operand : E->getOperands()) {
      bool Yes = isNonNegative(Operand);
      Any |= Yes;
      All &= Yes;
    }
    // a & b clears bits of a non-negative operand; a | b keeps a sign bit.
    if (E->getOpCode() == XACIExpr::MAX || E->getOpCode() == XACIExpr::AND)
      return Any;
    // Any also turns away an empty operand list, for which All stays true.
    return All && Any;
  }
  if (auto *E = llvm::dyn_cast<XBinaryOpExpr>(T.get())) {
    switch (E->getOpCode()) {
    case XBinaryOpExpr::DIV: {
      // A symbolic divisor may be negative or zero, so only a positive constant keeps the sign.
      std::optional<long> C = constantOf(E->getRight());
      return C && *C > 0 && isNonNegative(E->getLeft());
    }
    case XBinaryOpExpr::SHL:
    case XBinaryOpExpr::SHR:
      return powerOfTwo(E->getRight()) && isNonNegative(E->getLeft());
    case XBinaryOpExpr::REM:
    case XBinaryOpExpr::XOR:
      return isNonNegative(E->getLeft()) && isNonNegative(E->getRight());
    default:
      return false;
    }
  }
  if (auto *E = llvm::dyn_cast<XITEExpr>(T.get()))
    return isNonNegative(E->getThen()) && isNonNegative(E->getElse());
  return false;
}

// With a changing x whose lower bound is 2, x + 3 has the lower bound 2 + 3, whose form is
// non-negative. An unchanging term is its own lower bound, so only its form counts.
bool MonotoneTermBounds::knownNonNegative(Term const &T) {
  return isNonNegative(lower(T));
}

bool MonotoneTermBounds::hasNonLinearChange(Term const &T,
                                            ChangeCheck const &Changes) {
  // An unchanging subterm is linear whatever it holds: n / 2 with a fixed n answers false.
  if (!T || !Changes(T) || isTrackedWhole(T.get()))
    return false;
  auto anyOf = [&](auto const &Operands) {
    for (Term const &Operand : Operands)
      if (hasNonLinearChange(Operand, Changes))
        return true;
    return false;
  };
  // The operations below are linear, or piecewise linear and monotone, in
  // their changing operands; any other operation over a changing value,
  // one added later included, is not.
  if (auto *E = llvm::dyn_cast<XACExpr>(T.get())) {
    if (anyOf(E->getOperands()))
      return true;
    // With n fixed, n × x counts one changing operand and stays linear; x × y with both changing
    // counts two and does not.
    int Changing = 0;
    for (Term const &Operand : E->getOperands())
      Changing += Changes(Operand);
    return E->getOpCode() == XACExpr::PROD && Changing > 1;
  }
  if (auto *E = llvm::dyn_cast<XBinaryOpExpr>(T.get()))
    return E->getOpCode() != XBinaryOpExpr::DIFF ||
           hasNonLinearChange(E->getLeft(), Changes) ||
           hasNonLinearChange(E->getRight(), Changes);
  if (auto *E = llvm::dyn_cast<XACIExpr>(T.get()))
    return (E->getOpCode() != XACIExpr::MAX &&
            E->getOpCode() != XACIExpr::MIN) ||
           anyOf(E->getOperands());
  if (auto *E = llvm::dyn_cast<XNegate>(T.get()))
    return hasNonLinearChange(E->getOperand(), Changes);
  // A truth value read as a number is 0 or 1 whatever its operands do.
  if (auto *E = llvm::dyn_cast<XCastExpr>(T.get()))
    return isBoolean(E->getOperand()) ||
           hasNonLinearChange(E->getOperand(), Changes);
  if (auto *E = llvm::dyn_cast<XITEExpr>(T.get()))
    return hasNonLinearChange(E->getThen(), Changes) ||
           hasNonLinearChange(E->getElse(), Changes);
  return true;
}

Term MonotoneTermBounds::bound(Term const &T, bool Upper) {
  // Comes before the case analysis, so unchanging operands of an unsupported operation do not cost
  // the term its bound.
  if (!T || !changes(T))
    return T;
  XType const *Type = T->getType();

  if (auto *E = llvm::dyn_cast<XNegate>(T.get())) {
    // Negation reverses order: for a in [2, 5], the upper bound of -a is -2, from the lower bound
    // of a.
    Term B = bound(E->getOperand(), !Upper);
    return B ? Term(XNegate::create(Type, B)) : Term();
  }

  if (auto *E = llvm::dyn_cast<XACExpr>(T.get())) {
    if (E->getOpCode() == XACExpr::SUM) {
      std::vector<Term> Parts;
      for (Term const &Operand : E->getOperands()) {
        // A single operand without a bound leaves the whole sum without one.
        Parts.push_back(bound(Operand, Upper));
        if (!Parts.back())
          return Term();
      }
      return XACExpr::create(Type, XACExpr::SUM, Parts.begin(), Parts.end());
    }
    // A product: its constant factor, then the rest.
    ExactInteger Factor(1);
    std::vector<Term> Rest;
    for (Term const &Operand : E->getOperands()) {
      if (std::optional<long> C = constantOf(Operand))
        Factor.multiply(*C);
      else
        Rest.push_back(Operand);
    }
    // Constant factors are gathered first so that one sign decides the direction for the rest;
    // without a usable long the product gets no bound.
    std::optional<long> C = Factor.get();
    if (!C)
      return Term();
    if (*C == 0)
      return XIntConstant::create(0);
    // A negative factor swaps the bounds: for -2 × x with x in [1, 5], the upper bound takes x's
    // lower bound 1 and gives -2.
    bool Direction = *C > 0 ? Upper : !Upper;
    Term Inner;
    if (Rest.empty()) {
      return XIntConstant::create(*C);
    } else if (Rest.size() == 1) {
      Inner = bound(Rest.front(), Direction);
    } else {
      // Over non-negative factors the product grows with each of them.
      std::vector<Term> Bounds;
      for (Term const &Operand : Rest) {
        // Needed because with mixed signs the extreme may lie at another corner: for x and y in
        // [-3, 2] the largest product is 9, not 2 × 2.
        if (!knownNonNegative(Operand))
          return Term();
        Bounds.push_back(bound(Operand, Direction));
        if (!Bounds.back())
          return Term();
      }
      Inner = XACExpr::create(Type, XACExpr::PROD, Bounds.begin(), Bounds.end());
    }
    return Inner ? scaled(Inner, *C) : Term();
  }

  if (auto *E = llvm::dyn_cast<XBinaryOpExpr>(T.get())) {
    Term const &Left = E->getLeft();
    Term const &Right = E->getRight();
    switch (E->getOpCode()) {
    case XBinaryOpExpr::DIFF: {
      // The subtrahend is bounded the other way: a in [2, 5] and b in [1, 3] give an upper bound
      // of 5 - 1 = 4 and a lower bound of 2 - 3 = -1.
      Term L = bound(Left, Upper), R = bound(Right, !Upper);
      if (!L || !R)
        return Term();
      return XBinaryOpExpr::createDiff(Type, L, R);
    }
    case XBinaryOpExpr::SHL: {
      // The shift becomes a product with its power of two, which is positive, so the direction
      // stays.
      std::optional<long> Power = powerOfTwo(Right);
      Term L = Power ? bound(Left, Upper) : Term();
      return L ? scaled(L, *Power) : Term();
    }
    case XBinaryOpExpr::SHR: {
      // A logical shift of a negative value is large: only a non-negative
      // operand shifts like a division.
      if (!powerOfTwo(Right) || !knownNonNegative(Left))
        return Term();
      Term L = bound(Left, Upper);
      return L ? Term(XBinaryOpExpr::create(Type, XBinaryOpExpr::SHR, L, Right,
                                            E->getRounding()))
               : Term();
    }
    case XBinaryOpExpr::DIV: {
      std::optional<long> C = constantOf(Right);
      if (!C || *C == 0)
        return Term();
      // A negative divisor reverses order: a in [4, 10] divided by -2 has the upper bound 4 / -2 =
      // -2 and the lower bound 10 / -2 = -5.
      Term L = bound(Left, *C > 0 ? Upper : !Upper);
      return L ? Term(XBinaryOpExpr::create(Type, XBinaryOpExpr::DIV, L, Right,
                                            E->getRounding()))
               : Term();
    }
    case XBinaryOpExpr::REM:
    case XBinaryOpExpr::MOD: {
      std::optional<long> C = constantOf(Right);
      // LONG_MIN is excluded because negating it below would overflow.
      if (!C || *C == 0 || *C == LONG_MIN)
        return Term();
      // For c = 5 or c = -5 this is 4, so the limits are 4 and -4.
      long Largest = (*C < 0 ? -*C : *C) - 1;
      Term Limit = XIntConstant::create(Upper ? Largest : -Largest);
      if (!Upper && knownNonNegative(Left))
        return XIntConstant::create(0);
      if (E->getOpCode() == XBinaryOpExpr::MOD)
        return Limit;
      // C's remainder takes the dividend's sign and is no farther from 0
      // than the dividend: a % c lies between min(a, 0) and max(a, 0).
      Term L = bound(Left, Upper);
      // The divisor alone still limits the remainder, so a dividend without a bound does not make
      // this fail.
      if (!L)
        return Limit;
      Term Zero = XIntConstant::create(0);
      // For a in [-3, 2] and c = 5 the upper bound is min(max(2, 0), 4) = 2 and the lower bound is
      // max(min(-3, 0), -4) = -3.
      return Upper ? Term(XACIExpr::createMin(
                         Type, XACIExpr::createMax(Type, L, Zero), Limit))
                   : Term(XACIExpr::createMax(
                         Type, XACIExpr::createMin(Type, L, Zero), Limit));
    }
    case XBinaryOpExpr::XOR: {
      if (!knownNonNegative(Left) || !knownNonNegative(Right))
        return Term();
      // Non-negative operands have a clear sign bit, and so has their xor; the upper bound holds
      // because xor is a sum without carries.
      if (!Upper)
        return XIntConstant::create(0);
      Term L = bound(Left, true), R = bound(Right, true);
      if (!L || !R)
        return Term();
      return XACExpr::createSum(Type, L, R);
    }
    }
    return Term();
  }

  if (auto *E = llvm::dyn_cast<XACIExpr>(T.get())) {
    if (isBoolean(T))
      return Term();
    if (E->getOpCode() == XACIExpr::AND || E->getOpCode() == XACIExpr::OR)
      return bitwiseBound(E, Upper);
    std::vector<Term> Parts;
    for (Term const &Operand : E->getOperands()) {
      Parts.push_back(bound(Operand, Upper));
      if (!Parts.back())
        return Term();
    }
    return XACIExpr::create(Type, E->getOpCode(), Parts.begin(), Parts.end());
  }

  if (auto *E = llvm::dyn_cast<XITEExpr>(T.get())) {
    // The condition is not consulted, so both branches need a bound and the wider one wins.
    Term Then = bound(E->getThen(), Upper), Else = bound(E->getElse(), Upper);
    if (!Then || !Else)
      return Term();
    return Upper ? Term(XACIExpr::createMax(Type, Then, Else))
                 : Term(XACIExpr::createMin(Type, Then, Else));
  }

  if (auto *E = llvm::dyn_cast<XCastExpr>(T.get())) {
    // Only a truth value turned into a number is bounded here; other casts may change the value
    // and get no bound.
    if (isBoolean(E->getOperand()) && !isBoolean(T))
      return XIntConstant::create(Upper ? 1 : 0);
    return Term();
  }
  if (!isTrackedWhole(T.get()))
    return Term();
  return operandBound(T, Upper);
}

// Operands are split by sign first, because the rules for and/or hold only for those known to be
// non-negative.
Term MonotoneTermBounds::bitwiseBound(XACIExpr const *E, bool Upper) {
  XType const *Type = E->getType();
  std::vector<Term> NonNegative, Others;
  for (Term const &Operand : E->getOperands())
    (knownNonNegative(Operand) ? NonNegative : Others).push_back(Operand);
  // The upper bounds of the non-negative operands; false where one has none.
  std::vector<Term> Bounds;
  auto boundNonNegative = [&] {
    for (Term const &Operand : NonNegative) {
      Bounds.push_back(bound(Operand, true));
      if (!Bounds.back())
        return false;
    }
    return true;
  };
  if (E->getOpCode() == XACIExpr::AND) {
    // Clearing bits of a non-negative value: 0 <= a & b <= a.
    if (NonNegative.empty())
      return Term();
    // Needs no bound of the operands, so it succeeds even where the upper bound fails.
    if (!Upper)
      return XIntConstant::create(0);
    if (!boundNonNegative())
      return Term();
    // Several non-negative operands each cap the result: with upper bounds 12 and 7 the and is at
    // most min(12, 7) = 7. Operands of unknown sign are ignored.
    if (Bounds.size() == 1)
      return Bounds.front();
    return XACIExpr::create(Type, XACIExpr::MIN, Bounds.begin(), Bounds.end());
  }
  // Over non-negative operands a | b = a + b - (a & b) lies in [0, a + b];
  // a negative operand makes the whole negative.
  if (!Others.empty())
    return Term();
  if (!Upper)
    return XIntConstant::create(0);
  if (!boundNonNegative())
    return Term();
  // For upper bounds 5 and 3 this gives 8, while 5 | 3 is 7: a valid bound, though not always
  // reached.
  return XACExpr::create(Type, XACExpr::SUM, Bounds.begin(), Bounds.end());
}

} // namespace library
} // namespace mirzel
