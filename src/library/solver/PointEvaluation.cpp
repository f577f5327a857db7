//===- PointEvaluation.cpp - Values of a term at points -------------------===//

#include "library/solver/PointEvaluation.h"

#include "common/MirzelConfig.h"
#include "library/terms/XACExpr.h"
#include "library/terms/XConstants.h"
#include "library/terms/XOperatorExprs.h"
#include "library/terms/XTypes.h"

#include "llvm/Support/Casting.h"

#include <algorithm>
#include <climits>

namespace mirzel {
namespace library {

namespace {

using Values = PointEvaluation::Values;
// LONG_MIN doubles as the marker, so a constant or result that is exactly LONG_MIN also counts as
// having no value.
constexpr long None = PointEvaluation::None;

// None is sticky: once an operand is None, so is the result. The same holds for product and
// difference, so an overflow deep in a term reaches each result computed from it, even a product
// with 0.
long sum(long A, long B) {
  long R;
  if (A == None || B == None || __builtin_add_overflow(A, B, &R))
    return None;
  return R;
}

long product(long A, long B) {
  long R;
  if (A == None || B == None || __builtin_mul_overflow(A, B, &R))
    return None;
  return R;
}

long difference(long A, long B) {
  long R;
  if (A == None || B == None || __builtin_sub_overflow(A, B, &R))
    return None;
  return R;
}

/// A / C rounded toward zero, down or up.
long quotient(long A, long C, XBinaryOpExpr::Rounding Rounding) {
  // These cases must go before the division: a zero divisor and LONG_MIN / -1 are undefined in
  // C++.
  if (A == None || C == 0 || C == None || (A == LONG_MIN && C == -1))
    return None;
  long Q = A / C;
  long Rest = A % C;
  // Above says that the exact quotient lies above the truncated Q. For 7 / 2, Q is 3 and Rest 1,
  // so CEIL gives 4 and FLOOR keeps 3; for -7 / 2, Q is -3 and Rest -1, so CEIL keeps -3 and FLOOR
  // gives -4.
  bool Above = Rest != 0 && ((Rest > 0) == (C > 0));
  if (Rounding == XBinaryOpExpr::CEIL && Above)
    ++Q;
  else if (Rounding == XBinaryOpExpr::FLOOR && Rest != 0 && !Above)
    --Q;
  return Q;
}

/// The C remainder: its sign is the dividend's.
long remainder(long A, long C) {
  if (A == None || C == 0 || C == None)
    return None;
  return A % C;
}

bool isInteger(XType const *Type) { return llvm::isa<XIntegerType>(Type); }

bool isTruth(XType const *Type) {
  return Type->getSubClassId() == XType::BooleanTypeId;
}

} // namespace

// Hands out a copy, not a view of store, which may move as later terms are computed; a reference
// to an element of asked survives later insertions. The caches are keyed by address, so the terms
// asked about must outlive this object.
PointEvaluation::Values const &PointEvaluation::valuesOf(XTerm const *T) {
  auto Known = asked.find(T);
  if (Known != asked.end())
    return Known->second;
  long Slot = slotOf(T);
  Values V;
  if (Slot != NoValue)
    V.assign(store.begin() + Slot, store.begin() + Slot + points);
  return asked.emplace(T, std::move(V)).first->second;
}

// Remembers NoValue too, so an uncovered subterm is walked once. The entry is added only after
// compute, which itself adds entries for the operands.
long PointEvaluation::slotOf(XTerm const *T) {
  auto Known = slots.find(T);
  if (Known != slots.end())
    return Known->second;
  long Slot = compute(T);
  slots.emplace(T, Slot);
  return Slot;
}

// Returns an offset rather than a pointer, because the resize may reallocate store and leave
// earlier pointers dangling.
long PointEvaluation::fresh() {
  long Slot = static_cast<long>(store.size());
  store.resize(store.size() + points);
  return Slot;
}

// Shares one slot among separate term objects that compute the same thing: two objects for x + 1
// give the same kind, opcode and operand slots, so the second finds the first's values. Whatever
// changes the result must therefore be in Signature.
template <typename MakeT>
long PointEvaluation::valuesBy(std::vector<long> Signature, MakeT Make) {
  auto Known = signatures.find(Signature);
  if (Known != signatures.end())
    return Known->second;
  long Slot = Make();
  signatures.emplace(std::move(Signature), Slot);
  return Slot;
}

// Works bottom-up: operands get their slots through slotOf, then the operation runs over all
// points at once. One operand with NoValue leaves the whole term without values, whereas None
// spoils just its own point.
long PointEvaluation::compute(XTerm const *T) {
  // Conditions of a term's own would be part of its reading.
  if (!T->getConditions().empty())
    return NoValue;
  // The solver's sums and differences take their sort from their operands,
  // whatever type a rewrite gave the term.
  bool Arithmetic = T->getSubClassId() == XTerm::XACExprId ||
                    (T->getSubClassId() == XTerm::XBinaryOpExprId &&
                     llvm::cast<XBinaryOpExpr>(T)->getOpCode() ==
                         XBinaryOpExpr::DIFF);
  if (!isInteger(T->getType()) && !isTruth(T->getType()) &&
      !(Arithmetic && T->getType()->getSubClassId() == XType::OpaqueTypeId))
    return NoValue;

  // Leads the signatures, so that equal opcode numbers of different term classes do not meet.
  long const Kind = T->getSubClassId();
  // Each computation takes its slot first (a fresh slot may move store),
  // then reads the operands' values.
  auto unary = [&](std::vector<long> Signature, long A, auto F) {
    return valuesBy(std::move(Signature), [&] {
      long Slot = fresh();
      long *R = &store[Slot];
      long const *X = &store[A];
      for (unsigned K = 0; K < points; ++K)
        R[K] = F(X[K]);
      return Slot;
    });
  };
  auto binary = [&](std::vector<long> Signature, long A, long B, auto F) {
    return valuesBy(std::move(Signature), [&] {
      long Slot = fresh();
      long *R = &store[Slot];
      long const *X = &store[A], *Y = &store[B];
      for (unsigned K = 0; K < points; ++K)
        R[K] = F(X[K], Y[K]);
      return Slot;
    });
  };
  // The operands, in their order, folded by F point by point.
  auto fold = [&](long Op, std::vector<long> const &Operands, auto F) {
    std::vector<long> Signature{Kind, Op};
    Signature.insert(Signature.end(), Operands.begin(), Operands.end());
    return valuesBy(std::move(Signature), [&] {
      long Slot = fresh();
      long *R = &store[Slot];
      long const *First = &store[Operands.front()];
      std::copy(First, First + points, R);
      for (std::size_t O = 1; O < Operands.size(); ++O) {
        long const *X = &store[Operands[O]];
        for (unsigned K = 0; K < points; ++K)
          R[K] = F(R[K], X[K]);
      }
      return Slot;
    });
  };
  // Truth constants and empty sums or products come here as well, so true and the integer 1 share
  // a slot.
  auto constant = [&](long Value) {
    return valuesBy({XTerm::XIntConstantId, Value}, [&] {
      long Slot = fresh();
      std::fill(store.begin() + Slot, store.begin() + Slot + points, Value);
      return Slot;
    });
  };
  // The slots of Terms, in their order; empty where one has no values.
  auto operandSlots = [&](auto const &Terms) {
    std::vector<long> Operands;
    for (Handle<XTerm const> const &Operand : Terms) {
      Operands.push_back(slotOf(Operand.get()));
      if (Operands.back() == NoValue)
        return std::vector<long>();
    }
    return Operands;
  };

  switch (T->getSubClassId()) {
  case XTerm::XIntConstantId:
    return constant(llvm::cast<XIntConstant>(T)->getValue());
  case XTerm::XBoolConstantId:
    return constant(llvm::cast<XBoolConstant>(T)->getValue() ? 1 : 0);
  case XTerm::XVariableId: {
    auto Found = unknowns.find(llvm::cast<XVariable>(T));
    if (Found == unknowns.end())
      return NoValue;
    // Points beyond the given values are filled with None, and surplus values are ignored.
    std::vector<long> const &Given = Found->second;
    long Slot = fresh();
    std::size_t Known = std::min<std::size_t>(Given.size(), points);
    std::copy(Given.begin(), Given.begin() + Known, store.begin() + Slot);
    std::fill(store.begin() + Slot + Known, store.begin() + Slot + points,
              None);
    return Slot;
  }
  case XTerm::XNegateId: {
    long A = slotOf(llvm::cast<XNegate>(T)->getOperand().get());
    if (A == NoValue)
      return NoValue;
    return unary({Kind, A}, A, [](long X) { return difference(0, X); });
  }
  // Maps 0 to 1 and anything else to 0, but None must stay None rather than read as a nonzero
  // truth value.
  case XTerm::XNotId: {
    long A = slotOf(llvm::cast<XNot>(T)->getOperand().get());
    if (A == NoValue)
      return NoValue;
    return unary({Kind, A}, A,
                 [](long X) { return X == None ? None : long(X == 0); });
  }
  case XTerm::XACExprId: {
    auto *E = llvm::cast<XACExpr>(T);
    bool Sum = E->getOpCode() == XACExpr::SUM;
    // An empty sum is 0 and an empty product 1, the neutral elements.
    if (E->getOperands().empty())
      return constant(Sum ? 0 : 1);
    std::vector<long> Operands = operandSlots(E->getOperands());
    if (Operands.empty())
      return NoValue;
    return Sum ? fold(XACExpr::SUM, Operands, sum)
               : fold(E->getOpCode(), Operands, product);
  }
  case XTerm::XACIExprId: {
    auto *E = llvm::cast<XACIExpr>(T);
    // Over truth values 0 and 1, AND is the minimum and the remaining case beside MIN the maximum,
    // so they run as MIN and MAX and share their signatures. A None operand gives None even where
    // another operand is 0.
    bool Lowest =
        E->getOpCode() == XACIExpr::AND || E->getOpCode() == XACIExpr::MIN;
    std::vector<long> Operands = operandSlots(E->getOperands());
    if (Operands.empty())
      return NoValue;
    return fold(Lowest ? XACIExpr::MIN : XACIExpr::MAX, Operands,
                [Lowest](long A, long B) {
                  if (A == None || B == None)
                    return None;
                  return Lowest ? std::min(A, B) : std::max(A, B);
                });
  }
  case XTerm::XCmpExprId: {
    auto *E = llvm::cast<XCmpExpr>(T);
    if (isTruth(E->getLeft()->getType()) || isTruth(E->getRight()->getType()))
      return NoValue;
    long L = slotOf(E->getLeft().get());
    long R = slotOf(E->getRight().get());
    if (L == NoValue || R == NoValue)
      return NoValue;
    XCmpExpr::OpCodes Op = E->getOpCode();
    // Op is part of the signature, so x < y and x <= y over the same slots stay apart.
    return binary({Kind, Op, L, R}, L, R, [Op](long A, long B) -> long {
      if (A == None || B == None)
        return None;
      switch (Op) {
      case XCmpExpr::GT:
        return A > B;
      case XCmpExpr::GE:
        return A >= B;
      case XCmpExpr::LT:
        return A < B;
      case XCmpExpr::LE:
        return A <= B;
      case XCmpExpr::EQ:
        return A == B;
      case XCmpExpr::NEQ:
        return A != B;
      }
      return None;
    });
  }
  case XTerm::XBinaryOpExprId:
    break;
  default:
    return NoValue;
  }
  auto *E = llvm::cast<XBinaryOpExpr>(T);
  long L = slotOf(E->getLeft().get());
  if (L == NoValue)
    return NoValue;
  long Op = E->getOpCode();
  // DIFF is handled before the constant check below because its right side may be any term with
  // values.
  if (Op == XBinaryOpExpr::DIFF) {
    long R = slotOf(E->getRight().get());
    if (R == NoValue)
      return NoValue;
    return binary({Kind, Op, L, R}, L, R, difference);
  }
  // The solver reads the other operations exactly by constants alone.
  auto *C = llvm::dyn_cast<XIntConstant>(E->getRight().get());
  if (!C || !isInteger(T->getType()))
    return NoValue;
  long K = C->getValue();
  switch (E->getOpCode()) {
  case XBinaryOpExpr::DIV: {
    XBinaryOpExpr::Rounding Rounding = E->getRounding();
    // The rounding belongs in the signature: -7 / 2 is -4 or -3 depending on it. A divisor of 0
    // yields None at each point, not NoValue.
    return unary({Kind, Op, Rounding, K, L}, L, [K, Rounding](long A) {
      return quotient(A, K, Rounding);
    });
  }
  case XBinaryOpExpr::REM:
    // Compared on both sides: the magnitude of the least long has no value.
    if (K > getMirzelConfig()->RemLimit || K < -getMirzelConfig()->RemLimit)
      return NoValue;
    return unary({Kind, Op, K, L}, L, [K](long A) { return remainder(A, K); });
  case XBinaryOpExpr::SHR:
    // A shift rounds down.
    if (K < 0 || K > 5)
      return NoValue;
    // Flooring matters for negative values: -5 >> 1 is computed as -5 / 2, truncated to -2 and
    // then lowered to -3.
    return unary({Kind, Op, K, L}, L, [K](long A) {
      return quotient(A, 1L << K, XBinaryOpExpr::FLOOR);
    });
  case XBinaryOpExpr::SHL:
    // 1L << 62 is the largest power of two a signed 64-bit long holds; a shifted value that no
    // longer fits becomes None through product.
    if (K < 0 || K > 62)
      return NoValue;
    return unary({Kind, Op, K, L}, L,
                 [K](long A) { return product(A, 1L << K); });
  default:
    return NoValue;
  }
}

} // namespace library
} // namespace mirzel
