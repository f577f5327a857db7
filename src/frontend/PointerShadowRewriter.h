//===- PointerShadowRewriter.h - Pointer views ------------------*- C++ -*-===//
//
// The integer view (Pointers2Integers) and the heap-depth view
// (Pointers2HeapDepth) of a term rewrite pointers differently; what they
// share lives here.
//
//===----------------------------------------------------------------------===//

#ifndef MIRZEL_FRONTEND_POINTERSHADOWREWRITER_H
#define MIRZEL_FRONTEND_POINTERSHADOWREWRITER_H

#include "frontend/LLVMXConnector.h"
#include "library/terms/XTermVisitorBases.h"

namespace mirzel {
namespace LLVMInterface {

/// A rewriter that replaces pointers by one of their shadows, kept in the
/// analysis' shadow environment. A constant has no shadow and stays.
class PointerShadowRewriter : public library::XTermXTermVisitor {
public:
  ~PointerShadowRewriter() override;

  Handle<library::XTerm const>
  visitXConstant(Handle<library::XConstant const> T) override;

  /// Not owned.
  LLVMXProgramCreator2 *creator;
  /// The owning connector; not owned.
  LLVMXProgramCreator2::LLVMXConnector *connector;

protected:
  PointerShadowRewriter(LLVMXProgramCreator2 *Creator,
                        LLVMXProgramCreator2::LLVMXConnector *Connector)
      : creator(Creator), connector(Connector) {}
};

} // namespace LLVMInterface
} // namespace mirzel

#endif // MIRZEL_FRONTEND_POINTERSHADOWREWRITER_H
