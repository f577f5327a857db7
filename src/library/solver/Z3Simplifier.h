//===- Z3Simplifier.h - Simplification of terms by Z3 -----------*- C++ -*-===//
//
// Translates a term into Z3, lets Z3's rewriter simplify it and translates the
// result back. Used on a function's total bound when the configuration asks
// for it (enableZ3Simplify); the caller checks that switch.
//
//===----------------------------------------------------------------------===//

#ifndef MIRZEL_LIBRARY_SOLVER_Z3SIMPLIFIER_H
#define MIRZEL_LIBRARY_SOLVER_Z3SIMPLIFIER_H

#include "library/terms/Handle.h"
#include "library/terms/XTerm.h"

namespace mirzel {
namespace library {

/// The term simplified by Z3. Where a part of the result cannot be
/// translated back, the term is returned unchanged.
Handle<XTerm const> simplifyZ3(Handle<XTerm const> term);

} // namespace library
} // namespace mirzel

#endif // MIRZEL_LIBRARY_SOLVER_Z3SIMPLIFIER_H
