//===- DivisionNesting.h - How deep divisions nest in a term ----*- C++ -*-===//
//
// Integer divisions and remainders become case splits and auxiliary
// unknowns in the solver; nested ones multiply them. A query whose
// divisions nest deeply (the value of x / 3 after several passes of a loop
// written out) costs the solver its whole resource limit and still ends
// undecided, so it is not asked: the answer is the undecided one it would
// have given.
//
//===----------------------------------------------------------------------===//

#ifndef MIRZEL_LIBRARY_SOLVER_DIVISIONNESTING_H
#define MIRZEL_LIBRARY_SOLVER_DIVISIONNESTING_H

#include "library/terms/Handle.h"
#include "library/terms/XTerm.h"

namespace mirzel {
namespace library {

/// The most divisions and remainders on one path from the root of `t` to a
/// leaf: 0 for a term without them, 2 for (a / 2) % 5.
unsigned divisionNesting(Handle<XTerm const> const &t);

/// Whether a check of `query` should be skipped as undecided: its
/// divisions nest deeper than the solver decides within its limit.
bool divisionsTooDeep(Handle<XTerm const> const &query);

} // namespace library
} // namespace mirzel

#endif // MIRZEL_LIBRARY_SOLVER_DIVISIONNESTING_H
