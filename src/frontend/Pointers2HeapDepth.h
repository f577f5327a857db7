//===- Pointers2HeapDepth.h - Pointers as their heap depth ------*- C++ -*-===//
//
// A loop that follows links through a recursive structure is bounded by the
// depth of the structure. This rewriter replaces a pointer by its heap-depth
// shadow, and a read through a pointer by the shadow plus the number of
// dereferences that lead to it.
//
//===----------------------------------------------------------------------===//

#ifndef MIRZEL_FRONTEND_POINTERS2HEAPDEPTH_H
#define MIRZEL_FRONTEND_POINTERS2HEAPDEPTH_H

#include "frontend/PointerShadowRewriter.h"

namespace mirzel {
namespace LLVMInterface {

/// The heap-depth view of a term: p gives p's shadow S, the memory p points
/// to gives S + 1, a pointer read from there S + 2, and so on. Arithmetic
/// and comparisons are left as they are: only the pointer terms themselves
/// have a depth.
class LLVMXProgramCreator2::LLVMXConnector::Pointers2HeapDepth
    : public PointerShadowRewriter {
public:
  Pointers2HeapDepth(LLVMXProgramCreator2 *Creator, LLVMXConnector *Connector)
      : PointerShadowRewriter(Creator, Connector) {}
  ~Pointers2HeapDepth() override;

  Handle<library::XTerm const>
  visitXVariable(Handle<library::XVariable const> T) override;
  Handle<library::XTerm const>
  visitXArrayAccess(Handle<library::XArrayAccess const> T) override;
  Handle<library::XTerm const>
  visitXTupleAccess(Handle<library::XTupleAccess const> T) override;
  Handle<library::XTerm const>
  visitXAssocExpr(Handle<library::XACExpr const> T) override;
  Handle<library::XTerm const>
  visitXACIExpr(Handle<library::XACIExpr const> T) override;
  Handle<library::XTerm const>
  visitXBinaryOpExpr(Handle<library::XBinaryOpExpr const> T) override;
  Handle<library::XTerm const>
  visitXCmpExpr(Handle<library::XCmpExpr const> T) override;
  Handle<library::XTerm const>
  visitXGetElementPtr(Handle<library::XGetElementPtr const> T) override;
  Handle<library::XTerm const>
  visitXCastExpr(Handle<library::XCastExpr const> T) override;
  /// A dereference of a pointer a is one level deeper than a.
  Handle<library::XTerm const>
  visitXFunctionApp(Handle<library::XFunctionApp const> T) override;
  /// The dereferences around the term being visited; 0 between calls.
  int depthOffset = 0;
};

} // namespace LLVMInterface
} // namespace mirzel

#endif // MIRZEL_FRONTEND_POINTERS2HEAPDEPTH_H
