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

#include "frontend/LLVMXConnector.h"
#include "library/program/XConditionSet.h"
#include "library/terms/XTermVisitorBases.h"

#include <map>

namespace mirzel {
namespace LLVMInterface {

/// Collects only from a comparison that is the condition itself or sits
/// under negations, selections, casts, accesses and dereferences: it does
/// not enter arithmetic, conjunctions or disjunctions, where a pointer's
/// depth says nothing about the whole condition.
class LLVMXProgramCreator2::LLVMXConnector::CollectMemoryConstraints2
    : public library::XTermBooleanVisitor {
public:
  /// Finds the moving pointer of one side: every non-pointer variable must
  /// be settled, and at most one unsettled pointer variable may occur.
  class GetPointer : public library::XTermBooleanVisitor {
  public:
    explicit GetPointer(LLVMXConnector *Connector) : connector(Connector) {}
    ~GetPointer() override;

    bool visitXConstant(Handle<library::XConstant const> T) override;
    bool visitXVariable(Handle<library::XVariable const> T) override;

    /// Not owned.
    LLVMXConnector *connector;
    /// The moving pointer; empty while none was found.
    Handle<library::XVariable const> pointer;
  };

  CollectMemoryConstraints2(LLVMXProgramCreator2 *Creator,
                            LLVMXConnector *Connector)
      : creator(Creator), connector(Connector) {}
  ~CollectMemoryConstraints2() override;

  bool visitXConstant(Handle<library::XConstant const> T) override;
  bool visitXVariable(Handle<library::XVariable const> T) override;
  bool visitXAssocExpr(Handle<library::XACExpr const> T) override;
  bool visitXACIExpr(Handle<library::XACIExpr const> T) override;
  bool visitXBinaryOpExpr(Handle<library::XBinaryOpExpr const> T) override;
  bool visitXGetElementPtr(Handle<library::XGetElementPtr const> T) override;
  bool visitXFunctionApp(Handle<library::XFunctionApp const> T) override;
  bool visitXCmpExpr(Handle<library::XCmpExpr const> T) override;
  bool visitXTerm(Handle<library::XTerm const> T) override;

  /// The "Heap" symbol of (First, Second) to the signed integers; one per
  /// pair of types and visitor.
  Handle<library::XVariable const> getFunction(library::XType const *First,
                                               library::XType const *Second);
  /// The placeholder "?" of a type; one per type and visitor.
  Handle<library::XVariable const> getVariable(library::XType const *T);

  /// Not owned.
  LLVMXProgramCreator2 *creator;
  /// Not owned.
  LLVMXConnector *connector;
  /// The result of the visits.
  library::XConstrainedVariables constraints;
  std::map<library::XType const *,
           std::map<library::XType const *, Handle<library::XVariable const>>>
      heapFunctions;
  std::map<library::XType const *, Handle<library::XVariable const>>
      placeholders;
};

} // namespace LLVMInterface
} // namespace mirzel

#endif // MIRZEL_FRONTEND_COLLECTMEMORYCONSTRAINTS2_H
