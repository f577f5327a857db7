//===- CollectMemoryConstraints2.h - Pointer limits by memory ---*- C++ -*-===//
//
// The pointer counterpart of CollectMemoryConstraints1: a loop that moves a
// pointer until it meets a value (the end of a list, a sentinel) is bounded
// by the heap. Records are keyed by the heap-depth view of the moving
// pointer.
//
//===----------------------------------------------------------------------===//

#ifndef MIRZEL_FRONTEND_COLLECTMEMORYCONSTRAINTS2_H
#define MIRZEL_FRONTEND_COLLECTMEMORYCONSTRAINTS2_H

#include "frontend/MemoryConstraintCollector.h"

namespace mirzel {
namespace LLVMInterface {

/// Collects only from a comparison that is the condition itself or sits
/// under negations, selections, casts, accesses and dereferences: it does
/// not enter arithmetic, conjunctions or disjunctions, where a pointer's
/// depth says nothing about the whole condition.
class LLVMXProgramCreator2::LLVMXConnector::CollectMemoryConstraints2
    : public MemoryConstraintCollector {
public:
  /// Finds the moving pointer of one side: every non-pointer variable must
  /// be settled, and at most one unsettled pointer variable may occur.
  class GetPointer : public MovingVariableFinder {
  public:
    explicit GetPointer(LLVMXConnector *Connector)
        : MovingVariableFinder(Connector) {}
    ~GetPointer() override;

    bool visitXVariable(Handle<library::XVariable const> T) override;
  };

  CollectMemoryConstraints2(LLVMXProgramCreator2 *Creator,
                            LLVMXConnector *Connector)
      : MemoryConstraintCollector(Creator, Connector) {}
  ~CollectMemoryConstraints2() override;

  bool visitXAssocExpr(Handle<library::XACExpr const> T) override;
  bool visitXACIExpr(Handle<library::XACIExpr const> T) override;
  bool visitXBinaryOpExpr(Handle<library::XBinaryOpExpr const> T) override;
  bool visitXGetElementPtr(Handle<library::XGetElementPtr const> T) override;
  bool visitXFunctionApp(Handle<library::XFunctionApp const> T) override;
  bool visitXCmpExpr(Handle<library::XCmpExpr const> T) override;
};

} // namespace LLVMInterface
} // namespace mirzel

#endif // MIRZEL_FRONTEND_COLLECTMEMORYCONSTRAINTS2_H
