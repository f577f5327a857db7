//===- UpdateChainRewriters.h - Shadow and array-index rewriting -*- C++
//-*-===//
//
// Two rewriters prepare the terms whose updates the update-chain method
// classifies. The first turns array elements read at positions that move
// with the loop into elements at some fixed, unknown position; the second
// reads pointers through their integer shadows. Both give back the very same
// term object when they rewrite nothing.
//
//===----------------------------------------------------------------------===//

#ifndef MIRZEL_LIBRARY_BOUNDS_UPDATECHAINREWRITERS_H
#define MIRZEL_LIBRARY_BOUNDS_UPDATECHAINREWRITERS_H

#include "library/program/XProgram.h"
#include "library/terms/XTermVisitorBases.h"
#include "library/terms/XTerms.h"

namespace mirzel {
namespace library {

/// Replaces, inside array indices and address computations, every integer
/// variable that the checker rejects (one not defined on entry to the loop
/// nest) by a new undefined variable named "?", one per occurrence. Rebuilt
/// loads are read again through the given memory state.
class ReplaceNonFixedArrayAccessIndecesByUndefined
    : public XTermXTermVisitorWithMemoryState {
public:
  /// Checker must outlive the rewriter.
  ReplaceNonFixedArrayAccessIndecesByUndefined(TermChecker *Checker,
                                               Handle<XMemoryState> MemoryState)
      : XTermXTermVisitorWithMemoryState(std::move(MemoryState)),
        checker(Checker) {}
  ~ReplaceNonFixedArrayAccessIndecesByUndefined() override;

  Handle<XTerm const> visitXConstant(Handle<XConstant const> T) override;
  Handle<XTerm const> visitXVariable(Handle<XVariable const> T) override;
  Handle<XTerm const> visitXArrayAccess(Handle<XArrayAccess const> T) override;
  Handle<XTerm const>
  visitXArrayAccessLoaded(Handle<XArrayAccessLoaded const> T) override;
  Handle<XTerm const>
  visitXGetElementPtr(Handle<XGetElementPtr const> T) override;

private:
  TermChecker *checker;
  /// Set while an index, an address computation or a loaded array access
  /// is visited.
  bool insideIndex = false;
};

/// Replaces pointer variables, and the dereferences, accesses, casts and
/// address computations built on them, by their integer shadows; under
/// "TotalDeref" and "array_length" by the shadow's bound variable.
class ReplacePointersByTheirShadow : public XTermXTermVisitor {
public:
  explicit ReplacePointersByTheirShadow(
      Handle<XShadowEnvironment> ShadowEnvironment)
      : shadowEnvironment(std::move(ShadowEnvironment)) {}
  ~ReplacePointersByTheirShadow() override;

  Handle<XTerm const> visitXConstant(Handle<XConstant const> T) override;
  Handle<XTerm const> visitXVariable(Handle<XVariable const> T) override;
  Handle<XTerm const> visitXArrayAccess(Handle<XArrayAccess const> T) override;
  Handle<XTerm const> visitXTupleAccess(Handle<XTupleAccess const> T) override;
  Handle<XTerm const>
  visitXGetElementPtr(Handle<XGetElementPtr const> T) override;
  Handle<XTerm const> visitXCastExpr(Handle<XCastExpr const> T) override;
  Handle<XTerm const> visitXFunctionApp(Handle<XFunctionApp const> T) override;

  /// The bound variable of shadow S ("<name>_bound"), made at the first
  /// request and shared through the shadow environment; empty for a shadow
  /// that is no variable (the null pointer's 0).
  Handle<XVariable const> getBoundVariable(Handle<XTerm const> S);

private:
  /// R when the visit below replaced a pointer, else T itself.
  Handle<XTerm const> replacedOr(Handle<XTerm const> R, Handle<XTerm const> T);

  Handle<XShadowEnvironment> shadowEnvironment;
  /// Set when a pointer variable was replaced during the current sub-visit.
  bool replaced = false;
  /// Set while the argument of "TotalDeref" or "array_length" is visited.
  bool boundMode = false;
};

} // namespace library
} // namespace mirzel

#endif // MIRZEL_LIBRARY_BOUNDS_UPDATECHAINREWRITERS_H
