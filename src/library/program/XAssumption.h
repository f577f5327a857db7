//===- XAssumption.h - Assumptions a bound rests on -------------*- C++ -*-===//
//
// Termination proofs and bounds may hold only under conditions the analysis
// cannot prove; each such condition travels with its kind, which decides
// whether it is printed and which result flag it sets.
//
//===----------------------------------------------------------------------===//

#ifndef MIRZEL_LIBRARY_PROGRAM_XASSUMPTION_H
#define MIRZEL_LIBRARY_PROGRAM_XASSUMPTION_H

#include "library/terms/Handle.h"
#include "library/terms/XTerm.h"

namespace mirzel {
namespace library {

/// An assumed condition and its kind. Immutable once made; shared through
/// Handle<XAssumption const>.
class XAssumption {
public:
  /// The kinds, by the reason the assumption was made. The numbers are
  /// stored and tested by the result records; kinds 3 and 4 concern heap
  /// data and are printed only on request.
  enum assType : int {
    /// v > 0 for a variable whose update multiplies, divides or shifts it.
    PositiveScaledVariable = 0,
    /// An arithmetic bound that a disequality guard needs.
    DisequalityBound = 1,
    /// The sign of a symbolic step difference.
    StepSign = 2,
    /// The limit of a memory-constrained variable used as its bound.
    MemoryBound = 3,
    /// The same for a variable of a heap structure.
    HeapBound = 4
  };

  /// `Term` may be empty when an instantiation of an assumption failed; such
  /// an assumption orders as if its text were empty.
  static Handle<XAssumption> create(Handle<XTerm const> Term, assType Kind);

  Handle<XTerm const> const &getTerm() const { return term; }
  assType getAssType() const { return kind; }
  /// Whether the assumption concerns heap data (kinds 3 and 4).
  bool isHeapAssumption() const {
    return kind == MemoryBound || kind == HeapBound;
  }

  /// The order in which assumptions are stored and printed: by kind, then by
  /// the text of the term. Assumptions of one kind with the same text are
  /// equivalent, so a set keeps only the first of them.
  struct CmpXAssumption {
    bool operator()(Handle<XAssumption const> const &A,
                    Handle<XAssumption const> const &B) const;
  };

private:
  XAssumption(Handle<XTerm const> Term, assType Kind)
      : term(std::move(Term)), kind(Kind) {}

  Handle<XTerm const> term;
  assType kind;
};

} // namespace library
} // namespace mirzel

#endif // MIRZEL_LIBRARY_PROGRAM_XASSUMPTION_H
