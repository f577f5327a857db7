//===- PointEvaluation.h - A term's value at a point, as the solver reads it -===//
//
// Sample points try a question with divisions at values of its unknowns
// before the solver searches for one. Instantiating the term and asking
// the solver over constants walks the whole written-out tree at every
// point; the value is computed here instead, once per shared subterm, with
// the integer reading the solver gives the term (C's truncating `/` and
// `%`, a flooring `>>`). A term this reading does not cover has no value:
// the caller asks the solver as before.
//
//===----------------------------------------------------------------------===//

#ifndef MIRZEL_LIBRARY_SOLVER_POINTEVALUATION_H
#define MIRZEL_LIBRARY_SOLVER_POINTEVALUATION_H

#include "library/terms/Handle.h"
#include "library/terms/XTerm.h"
#include "library/terms/XVariable.h"

#include <map>
#include <climits>
#include <unordered_map>
#include <vector>

namespace mirzel {
namespace library {

/// The values of terms at a batch of points at once: one walk of the
/// term's shared tree serves every point.
class PointEvaluation {
public:
  /// A term's value at each point (a truth value as 0 or 1); None at a
  /// point where it goes beyond 64 bits.
  using Values = std::vector<long>;
  static constexpr long None = LONG_MIN;

  /// The unknowns' values, Points of them each.
  PointEvaluation(std::map<XVariable const *, std::vector<long>> Unknowns,
                  unsigned Points)
      : unknowns(std::move(Unknowns)), points(Points) {}

  /// T's values at the points; empty for a term with a leaf other than
  /// the unknowns and constants or an operation the solver does not read
  /// exactly.
  Values const &valuesOf(XTerm const *T);

private:
  /// Where T's values start in store; NoValue for a term without them.
  long slotOf(XTerm const *T);
  long compute(XTerm const *T);
  /// The slot of the values of an operation, Signature: its kind, what
  /// else it reads (an opcode, a constant) and its operands' slots. Make
  /// computes them into a fresh slot where no term of that signature did.
  template <typename MakeT>
  long valuesBy(std::vector<long> Signature, MakeT Make);
  /// A slot for the values of one more term, at the end of store.
  long fresh();

  static constexpr long NoValue = -1;
  std::map<XVariable const *, std::vector<long>> unknowns;
  unsigned points;
  /// The values of the terms, one slot of points values after the other.
  std::vector<long> store;
  /// The slot of each subterm met.
  std::unordered_map<XTerm const *, long> slots;
  /// The slot of each signature met: questions over terms written out
  /// hold the same subterm as many objects (thousands of them, of a few
  /// dozen signatures), each of which would cost a computation per point.
  std::map<std::vector<long>, long> signatures;
  /// The values handed out by valuesOf.
  std::unordered_map<XTerm const *, Values> asked;
};

} // namespace library
} // namespace mirzel

#endif // MIRZEL_LIBRARY_SOLVER_POINTEVALUATION_H
