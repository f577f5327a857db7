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

#include "frontend/MemoryConstraintCollector.h"

namespace mirzel {
namespace LLVMInterface {

/// Walks a condition into every comparison that does not sit inside a
/// function application; keys the records by the integer view of the
/// moving variable, found in array indices and under dereferences.
class LLVMXProgramCreator2::LLVMXConnector::CollectMemoryConstraints1
    : public MemoryConstraintCollector {
public:
  /// Finds the moving variable of one side of a comparison. A side is
  /// usable when every variable outside a memory position is settled
  /// (defined before the start location, or not local) and at most one
  /// unsettled variable stands in memory positions.
  class GetPointer : public MovingVariableFinder {
  public:
    explicit GetPointer(LLVMXConnector *Connector)
        : MovingVariableFinder(Connector) {}
    ~GetPointer() override;

    bool visitXVariable(Handle<library::XVariable const> T) override;
    bool visitXArrayAccess(Handle<library::XArrayAccess const> T) override;
    bool visitXFunctionApp(Handle<library::XFunctionApp const> T) override;

    /// Set while an index or a dereferenced pointer is visited.
    bool inMemoryPosition = false;
  };

  CollectMemoryConstraints1(LLVMXProgramCreator2 *Creator,
                            LLVMXConnector *Connector)
      : MemoryConstraintCollector(Creator, Connector) {}
  ~CollectMemoryConstraints1() override;

  bool visitXFunctionApp(Handle<library::XFunctionApp const> T) override;
  bool visitXCmpExpr(Handle<library::XCmpExpr const> T) override;
};

} // namespace LLVMInterface
} // namespace mirzel

#endif // MIRZEL_FRONTEND_COLLECTMEMORYCONSTRAINTS1_H
