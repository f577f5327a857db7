//===- SizeChangeSystem.h - Size-change graph of a loop nest ----*- C++ -*-===//
//
// How a norm changes over one step of a transition. The solver contexts
// answer size-change queries in these terms.
//
//===----------------------------------------------------------------------===//

#ifndef MIRZEL_LIBRARY_TERMINATION_SIZECHANGESYSTEM_H
#define MIRZEL_LIBRARY_TERMINATION_SIZECHANGESYSTEM_H

namespace mirzel {
namespace library {

// Only the change kinds so far; the rest comes with the termination analysis.
class SizeChangeSystem {
public:
  /// The kind of change of a value v (before a step) to v' (after it):
  /// gt v' > v, ge v' >= v, lt v' < v, le v' <= v, eq v' = v. The solver's
  /// size-change query answers 5 when it proves none of them, so every user
  /// ignores values above 4.
  enum sizeChange { gt = 0, ge = 1, lt = 2, le = 3, eq = 4 };
};

} // namespace library
} // namespace mirzel

#endif // MIRZEL_LIBRARY_TERMINATION_SIZECHANGESYSTEM_H
