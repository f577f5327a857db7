//===- CollectMemoryConstraints1.h - Index limits by memory -----*- C++ -*-===//
//
// A loop that advances an index while a[i] differs from x stops where memory
// holds x: its bound comes from the heap, not from a variable. This visitor
// finds such comparisons in a path condition and records, for the moving
// variable (in its integer view), a limit term Heap(A, B) over the two
// sides with the variable replaced by the placeholder "?".
//
//===----------------------------------------------------------------------===//

#ifndef MIRZEL_FRONTEND_COLLECTMEMORYCONSTRAINTS1_H
#define MIRZEL_FRONTEND_COLLECTMEMORYCONSTRAINTS1_H

#include "frontend/LLVMXConnector.h"
#include "library/program/XConditionSet.h"
#include "library/terms/XTermVisitorBases.h"

#include <map>

namespace mirzel {
namespace LLVMInterface {

/// Walks a condition into every comparison that does not sit inside a
/// function application; keys the records by the integer view of the
/// moving variable, found in array indices and under dereferences.
class LLVMXProgramCreator2::LLVMXConnector::CollectMemoryConstraints1
    : public library::XTermBooleanVisitor {
public:
  /// Finds the moving variable of one side of a comparison. A side is
  /// usable when every variable outside a memory position is settled
  /// (defined before the start location, or not local) and at most one
  /// unsettled variable stands in memory positions.
  class GetPointer : public library::XTermBooleanVisitor {
  public:
    explicit GetPointer(LLVMXConnector *Connector) : connector(Connector) {}
    ~GetPointer() override;

    bool visitXConstant(Handle<library::XConstant const> T) override;
    bool visitXVariable(Handle<library::XVariable const> T) override;
    bool visitXArrayAccess(Handle<library::XArrayAccess const> T) override;
    bool visitXFunctionApp(Handle<library::XFunctionApp const> T) override;

    /// Not owned.
    LLVMXConnector *connector;
    /// The moving variable; empty while none was found.
    Handle<library::XVariable const> pointer;
    /// Set while an index or a dereferenced pointer is visited.
    bool inMemoryPosition = false;
  };

  CollectMemoryConstraints1(LLVMXProgramCreator2 *Creator,
                            LLVMXConnector *Connector)
      : creator(Creator), connector(Connector) {}
  ~CollectMemoryConstraints1() override;

  bool visitXConstant(Handle<library::XConstant const> T) override;
  bool visitXVariable(Handle<library::XVariable const> T) override;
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

#endif // MIRZEL_FRONTEND_COLLECTMEMORYCONSTRAINTS1_H
