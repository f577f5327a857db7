//===- XConstants.cpp - Integer, real and boolean constants ---------------===//

#include "library/terms/XConstants.h"

#include "common/GlobalFunctions.h"

#include <cmath>
#include <cstdint>
#include <limits>

using namespace mirzel;
using namespace mirzel::library;

//===----------------------------------------------------------------------===//
// XIntConstant
//===----------------------------------------------------------------------===//

XIntConstant::XIntConstant(long value)
    : XConstant(XIntConstantId, getUnmanagedIntegerType(), true,
                static_cast<unsigned>(value)),
      value(value) {}

// The value passed to the base as hash contribution is cut to `unsigned`, so with 32-bit
// `unsigned` 1 and 4294967297 both contribute 1. Equality must therefore rest on `_compare`, which
// looks at all 64 bits.
Handle<XIntConstant> XIntConstant::create(long value) {
  return Handle<XIntConstant>(new XIntConstant(value));
}

// The cast is unchecked, so the caller must pass another XIntConstant. Two comparisons are used
// instead of a subtraction because a difference such as LONG_MIN - 1 would overflow.
int XIntConstant::_compare(XTerm const *other) const {
  long o = static_cast<XIntConstant const *>(other)->value;
  return value < o ? -1 : (value > o ? 1 : 0);
}

std::string XIntConstant::getStrExpr(bool, bool) const {
  return int2string(value);
}

std::string XIntConstant::getStrExprFlattened(int, bool) const {
  return int2string(value);
}

//===----------------------------------------------------------------------===//
// ExactInteger
//===----------------------------------------------------------------------===//

void ExactInteger::add(long v) {
  // The builtin stores the wrapped result and reports overflow. `|=` keeps the flag set for good,
  // so a later step that lands in range again cannot make a wrapped value look exact.
  overflowed |= __builtin_add_overflow(value, static_cast<__int128>(v), &value);
}

void ExactInteger::subtract(long v) {
  overflowed |= __builtin_sub_overflow(value, static_cast<__int128>(v), &value);
}

void ExactInteger::multiply(long v) {
  // A factor 0 decides the product even after an overflow: the magnitude
  // of a product of non-zero integers never shrinks.
  if (v == 0)
    zero = true;
  // A factor 0 after an overflow leaves `value` at 0 but `overflowed` still set, which is why
  // `zero` is a flag of its own.
  overflowed |= __builtin_mul_overflow(value, static_cast<__int128>(v), &value);
}

std::optional<long> ExactInteger::get() const {
  // This test must precede the overflow test, or a product with a factor 0 could be reported as
  // unknown.
  if (zero)
    return 0L;
  // Only the final value has to fit: starting at LONG_MAX, add(1) then subtract(1) gives LONG_MAX,
  // while add(1) alone gives none.
  if (overflowed || value < std::numeric_limits<long>::min() ||
      value > std::numeric_limits<long>::max())
    return std::nullopt;
  return static_cast<long>(value);
}

//===----------------------------------------------------------------------===//
// XRealConstant
//===----------------------------------------------------------------------===//

namespace {
/// Truncation toward zero, saturated: a plain conversion of NaN, infinities
/// or values beyond 64 bits is undefined.
unsigned realHashContribution(double value) {
  // The upper test is `>=` because 2^63 is the first double too large for int64_t; the lower one
  // is `<` because -2^63 itself still converts. Values that compare equal contribute equally: 0.0
  // and -0.0 both give 0, as does every NaN.
  int64_t truncated;
  if (std::isnan(value))
    truncated = 0;
  else if (value >= 9223372036854775808.0)
    truncated = std::numeric_limits<int64_t>::max();
  else if (value < -9223372036854775808.0)
    truncated = std::numeric_limits<int64_t>::min();
  else
    truncated = static_cast<int64_t>(value);
  // Keeps the low bits, so -1.5 becomes -1 and then, with 32 bits, 4294967295. Different values
  // may collide: 2.25 and 2.75 both give 2.
  return static_cast<unsigned>(static_cast<uint64_t>(truncated));
}
} // namespace

XRealConstant::XRealConstant(double value)
    : XConstant(XRealConstantId, getUnmanagedRealType(), true,
                realHashContribution(value)),
      value(value) {}

Handle<XRealConstant> XRealConstant::create(double value, llvm::Value const *) {
  return Handle<XRealConstant>(new XRealConstant(value));
}

int XRealConstant::_compare(XTerm const *other) const {
  double o = static_cast<XRealConstant const *>(other)->value;
  bool thisNaN = std::isnan(value), otherNaN = std::isnan(o);
  // NaN sorts after every number and equals every other NaN, which keeps the
  // order a strict weak ordering.
  if (thisNaN || otherNaN)
    return thisNaN == otherNaN ? 0 : (thisNaN ? 1 : -1);
  // Both operands are numbers here, so a result of 0 really means equal.
  return value < o ? -1 : (value > o ? 1 : 0);
}

std::string XRealConstant::getStrExpr(bool, bool) const {
  return double2string(value);
}

std::string XRealConstant::getStrExprFlattened(int, bool) const {
  return double2string(value);
}

//===----------------------------------------------------------------------===//
// XBoolConstant
//===----------------------------------------------------------------------===//

XBoolConstant::XBoolConstant(bool value)
    : XConstant(XBoolConstantId, getUnmanagedBooleanType(), true,
                value ? 1u : 0u),
      value(value) {}

Handle<XBoolConstant> XBoolConstant::create(bool value) {
  return Handle<XBoolConstant>(new XBoolConstant(value));
}

int XBoolConstant::_compare(XTerm const *other) const {
  bool o = static_cast<XBoolConstant const *>(other)->value;
  // Orders false before true.
  return value == o ? 0 : (value ? 1 : -1);
}

std::string XBoolConstant::getStrExpr(bool, bool) const {
  return value ? "true" : "false";
}

std::string XBoolConstant::getStrExprFlattened(int, bool) const {
  return value ? "true" : "false";
}
