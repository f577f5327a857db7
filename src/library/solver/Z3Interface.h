//===- Z3Interface.h - The Z3 solver back end -------------------*- C++ -*-===//
//
// The analysis decides its queries with Z3. The back end itself is private to
// Z3Interface.cpp; everything else reaches it through SMTSolverInterface.
//
//===----------------------------------------------------------------------===//

#ifndef MIRZEL_LIBRARY_SOLVER_Z3INTERFACE_H
#define MIRZEL_LIBRARY_SOLVER_Z3INTERFACE_H

#include "library/solver/SMTSolverInterface.h"
#include "library/terms/Handle.h"

namespace mirzel {
namespace library {

/// A new Z3 back end with its own Z3 context and solver, held by a new
/// owning handle.
Handle<SMTSolverInterface> createZ3ContextWrap();

} // namespace library
} // namespace mirzel

#endif // MIRZEL_LIBRARY_SOLVER_Z3INTERFACE_H
