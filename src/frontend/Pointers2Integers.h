//===- Pointers2Integers.h - Pointers as their integer shadows --*- C++ -*-===//
//
// Bound and termination reasoning works on integers. This rewriter replaces
// every pointer variable of a term by its integer shadow (the address as a
// number), so pointer arithmetic and pointer comparisons become integer
// arithmetic and integer comparisons.
//
//===----------------------------------------------------------------------===//

#ifndef MIRZEL_FRONTEND_POINTERS2INTEGERS_H
#define MIRZEL_FRONTEND_POINTERS2INTEGERS_H

#include "frontend/PointerShadowRewriter.h"

namespace mirzel {
namespace LLVMInterface {

/// The integer view of a term. A pointer variable becomes its integer shadow,
/// made on first use and kept in the analysis' shadow environment, so every
/// connector sees the same shadow. Function applications are left alone: an
/// argument of one keeps its pointer meaning.
class LLVMXProgramCreator2::LLVMXConnector::Pointers2Integers
    : public PointerShadowRewriter {
public:
  Pointers2Integers(LLVMXProgramCreator2 *Creator, LLVMXConnector *Connector)
      : PointerShadowRewriter(Creator, Connector) {}
  ~Pointers2Integers() override;

  Handle<library::XTerm const>
  visitXVariable(Handle<library::XVariable const> T) override;
  /// Always a new comparison; an operand left as a pointer is cast to the
  /// signed integers when the other one is an integer.
  Handle<library::XTerm const>
  visitXCmpExpr(Handle<library::XCmpExpr const> T) override;
  /// The sum of base and indices; t itself when an index is no integer.
  Handle<library::XTerm const>
  visitXGetElementPtr(Handle<library::XGetElementPtr const> T) override;
  Handle<library::XTerm const>
  visitXFunctionApp(Handle<library::XFunctionApp const> T) override;
};

} // namespace LLVMInterface
} // namespace mirzel

#endif // MIRZEL_FRONTEND_POINTERS2INTEGERS_H
