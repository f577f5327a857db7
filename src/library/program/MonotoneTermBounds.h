//===- MonotoneTermBounds.h - Bounds of terms over changing values -*- C++ -*-===//
//
// An upper (or lower) bound of a term some of whose operands change, built
// from bounds of those operands. An operand's bound stands in for it only
// where the operation is monotone in it and the signs it depends on are
// known; where that fails the term has no bound (the empty handle):
//
//   a + b, a - b, -a      by the bounds of the operands (lower ones negated)
//   c × a, a << c         scaled by the constant (2^c), flipped when c < 0
//   a × b                 both operands known non-negative
//   a / c                 monotone for a constant c != 0
//   a >> c                a known non-negative
//   a % c                 |a % c| < |c|, and a % c >= 0 when a >= 0
//   a xor b               both known non-negative: 0 <= a xor b <= a + b
//   a and b               one known non-negative: 0 <= a and b <= it
//   a or b                all known non-negative: 0 <= a or b <= a + b
//   a truth value as int  0 and 1
//   max, min, if-then-else by the bounds of their operands
//
// Everything else over a changing operand (other casts, symbolic divisors,
// shifts and remainders, products of unknown sign) has no bound.
//
//===----------------------------------------------------------------------===//

#ifndef MIRZEL_LIBRARY_PROGRAM_MONOTONETERMBOUNDS_H
#define MIRZEL_LIBRARY_PROGRAM_MONOTONETERMBOUNDS_H

#include "library/terms/Handle.h"
#include "library/terms/XTerm.h"

#include <functional>

namespace mirzel {
namespace library {

class XACIExpr;

class MonotoneTermBounds {
public:
  typedef Handle<XTerm const> Term;
  /// Whether T's value may change (false: T bounds itself).
  typedef std::function<bool(Term const &T)> ChangeCheck;
  /// The upper (Upper) or lower bound of a changing term that is none of
  /// the operations above (a variable, say); empty when there is none.
  typedef std::function<Term(Term const &T, bool Upper)> OperandBound;

  MonotoneTermBounds(ChangeCheck Changes, OperandBound Bound)
      : changes(std::move(Changes)), operandBound(std::move(Bound)) {}

  /// The largest value T can take; empty when it cannot be bounded.
  Term upper(Term const &T) { return bound(T, true); }
  /// The smallest value T can take; empty when it cannot be bounded.
  Term lower(Term const &T) { return bound(T, false); }
  Term bound(Term const &T, bool Upper);

  /// Whether T >= 0 by its form alone (constants, max with a non-negative
  /// operand, sums and products of non-negative terms, ...).
  static bool isNonNegative(Term const &T);

  /// Whether T holds an operation whose value is not linear in an operand
  /// that Changes accepts. Linear are sums, differences, negations,
  /// products with at most one such operand, and (piecewise) max, min,
  /// if-then-else and casts of numbers; every other operation over such an
  /// operand (a division, remainder, shift, bitwise operation, a product of
  /// two) is not. Variables and memory cells count as changed as a whole.
  static bool hasNonLinearChange(Term const &T, ChangeCheck const &Changes);

  /// Whether the bound methods follow T as a whole (a variable, a memory
  /// cell, a call, a constant): its updates, not the operations inside it,
  /// say how it changes.
  static bool isTrackedWhole(XTerm const *T);

private:
  /// The bound of a bitwise and/or of integers, from the signs of its
  /// operands.
  Term bitwiseBound(XACIExpr const *E, bool Upper);
  /// Whether the lower bound of T is known non-negative.
  bool knownNonNegative(Term const &T);

  ChangeCheck changes;
  OperandBound operandBound;
};

} // namespace library
} // namespace mirzel

#endif // MIRZEL_LIBRARY_PROGRAM_MONOTONETERMBOUNDS_H
