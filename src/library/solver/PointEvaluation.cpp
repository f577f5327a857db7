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
constexpr long None = PointEvaluation::None;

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
  if (A == None || C == 0 || C == None || (A == LONG_MIN && C == -1))
    return None;
  long Q = A / C;
  long Rest = A % C;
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

/// F applied point by point to A and B, both of the same length.
template <typename Op> Values pointwise(Values const &A, Values const &B, Op F) {
  Values R(A.size());
  for (std::size_t K = 0; K < A.size(); ++K)
    R[K] = F(A[K], B[K]);
  return R;
}

template <typename Op> Values pointwise(Values const &A, Op F) {
  Values R(A.size());
  for (std::size_t K = 0; K < A.size(); ++K)
    R[K] = F(A[K]);
  return R;
}

/// F applied point by point to A and B, into A.
template <typename Op> void into(Values &A, Values const &B, Op F) {
  for (std::size_t K = 0; K < A.size(); ++K)
    A[K] = F(A[K], B[K]);
}

} // namespace

PointEvaluation::Values const &PointEvaluation::valuesOf(XTerm const *T) {
  auto Known = known.find(T);
  if (Known != known.end())
    return Known->second;
  Values V = compute(T);
  return known.emplace(T, std::move(V)).first->second;
}

PointEvaluation::Values PointEvaluation::compute(XTerm const *T) {
  // Conditions of a term's own would be part of its reading.
  if (!T->getConditions().empty())
    return {};
  // The solver's sums and differences take their sort from their operands,
  // whatever type a rewrite gave the term.
  bool Arithmetic = T->getSubClassId() == XTerm::XACExprId ||
                    (T->getSubClassId() == XTerm::XBinaryOpExprId &&
                     llvm::cast<XBinaryOpExpr>(T)->getOpCode() ==
                         XBinaryOpExpr::DIFF);
  if (!isInteger(T->getType()) && !isTruth(T->getType()) &&
      !(Arithmetic && T->getType()->getSubClassId() == XType::OpaqueTypeId))
    return {};
  switch (T->getSubClassId()) {
  case XTerm::XIntConstantId:
    return Values(points, llvm::cast<XIntConstant>(T)->getValue());
  case XTerm::XBoolConstantId:
    return Values(points, llvm::cast<XBoolConstant>(T)->getValue() ? 1 : 0);
  case XTerm::XVariableId: {
    auto Found = unknowns.find(llvm::cast<XVariable>(T));
    if (Found == unknowns.end())
      return {};
    return Values(Found->second.begin(), Found->second.end());
  }
  case XTerm::XNegateId: {
    Values const &Operand = valuesOf(llvm::cast<XNegate>(T)->getOperand().get());
    return pointwise(Operand, [](long A) { return difference(0, A); });
  }
  case XTerm::XNotId: {
    Values const &Operand = valuesOf(llvm::cast<XNot>(T)->getOperand().get());
    return pointwise(Operand,
                     [](long A) { return A == None ? None : long(A == 0); });
  }
  case XTerm::XACExprId: {
    auto *E = llvm::cast<XACExpr>(T);
    bool Sum = E->getOpCode() == XACExpr::SUM;
    Values R(points, Sum ? 0L : 1L);
    for (Handle<XTerm const> const &Operand : E->getOperands()) {
      Values const &V = valuesOf(Operand.get());
      if (V.empty())
        return {};
      into(R, V, Sum ? sum : product);
    }
    return R;
  }
  case XTerm::XACIExprId: {
    auto *E = llvm::cast<XACIExpr>(T);
    bool Lowest =
        E->getOpCode() == XACIExpr::AND || E->getOpCode() == XACIExpr::MIN;
    Values R;
    for (Handle<XTerm const> const &Operand : E->getOperands()) {
      Values const &V = valuesOf(Operand.get());
      if (V.empty())
        return {};
      if (R.empty()) {
        R = V;
        continue;
      }
      into(R, V, [Lowest](long A, long B) {
        if (A == None || B == None)
          return None;
        return Lowest ? std::min(A, B) : std::max(A, B);
      });
    }
    return R;
  }
  case XTerm::XCmpExprId: {
    auto *E = llvm::cast<XCmpExpr>(T);
    if (isTruth(E->getLeft()->getType()) || isTruth(E->getRight()->getType()))
      return {};
    Values const &L = valuesOf(E->getLeft().get());
    Values const &R = valuesOf(E->getRight().get());
    if (L.empty() || R.empty())
      return {};
    XCmpExpr::OpCodes Op = E->getOpCode();
    return pointwise(L, R, [Op](long A, long B) -> long {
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
    return {};
  }
  auto *E = llvm::cast<XBinaryOpExpr>(T);
  Values const &L = valuesOf(E->getLeft().get());
  if (L.empty())
    return {};
  if (E->getOpCode() == XBinaryOpExpr::DIFF) {
    Values const &R = valuesOf(E->getRight().get());
    if (R.empty())
      return {};
    return pointwise(L, R, difference);
  }
  // The solver reads the other operations exactly by constants alone.
  auto *C = llvm::dyn_cast<XIntConstant>(E->getRight().get());
  if (!C || !isInteger(T->getType()))
    return {};
  long K = C->getValue();
  switch (E->getOpCode()) {
  case XBinaryOpExpr::DIV: {
    XBinaryOpExpr::Rounding Rounding = E->getRounding();
    return pointwise(L, [K, Rounding](long A) { return quotient(A, K, Rounding); });
  }
  case XBinaryOpExpr::REM:
    // Compared on both sides: the magnitude of the least long has no value.
    if (K > getMirzelConfig()->RemLimit || K < -getMirzelConfig()->RemLimit)
      return {};
    return pointwise(L, [K](long A) { return remainder(A, K); });
  case XBinaryOpExpr::SHR:
    // A shift rounds down.
    if (K < 0 || K > 5)
      return {};
    return pointwise(
        L, [K](long A) { return quotient(A, 1L << K, XBinaryOpExpr::FLOOR); });
  case XBinaryOpExpr::SHL:
    if (K < 0 || K > 62)
      return {};
    return pointwise(L, [K](long A) { return product(A, 1L << K); });
  default:
    return {};
  }
}

} // namespace library
} // namespace mirzel
