//===- SizeChangeKinds.h - How a value changes over one step ----*- C++ -*-===//
//
// The kinds in which the solver contexts answer size-change queries. The
// size-change system of the termination analysis derives from this class,
// so the kinds read SizeChangeSystem::gt ... SizeChangeSystem::eq there.
//
//===----------------------------------------------------------------------===//

#ifndef MIRZEL_LIBRARY_SOLVER_SIZECHANGEKINDS_H
#define MIRZEL_LIBRARY_SOLVER_SIZECHANGEKINDS_H

namespace mirzel {
namespace library {

class SizeChangeKinds {
public:
  /// The kind of change of a value v (before a step) to v' (after it):
  /// gt v' > v, ge v' >= v, lt v' < v, le v' <= v, eq v' = v. The solver's
  /// size-change query answers 5 when it proves none of them, so every user
  /// ignores values above 4.
  enum sizeChange { gt = 0, ge = 1, lt = 2, le = 3, eq = 4 };
};

} // namespace library
} // namespace mirzel

#endif // MIRZEL_LIBRARY_SOLVER_SIZECHANGEKINDS_H
