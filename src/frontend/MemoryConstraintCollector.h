//===- MemoryConstraintCollector.h - Memory-limit visitors ------*- C++ -*-===//
//
// The index view (CollectMemoryConstraints1) and the heap-depth view
// (CollectMemoryConstraints2) walk conditions differently but record their
// limits the same way; what they share lives here.
//
//===----------------------------------------------------------------------===//

#ifndef MIRZEL_FRONTEND_MEMORYCONSTRAINTCOLLECTOR_H
#define MIRZEL_FRONTEND_MEMORYCONSTRAINTCOLLECTOR_H

#include "frontend/LLVMXConnector.h"
#include "library/program/XConditionSet.h"
#include "library/terms/XTermVisitorBases.h"

#include <map>

namespace mirzel {
namespace LLVMInterface {

/// The records of a memory-constraint visitor and the symbols its limits are
/// made of. Constants and variables hold no comparison: their visits say
/// only that the walk may go on.
class MemoryConstraintCollector : public library::XTermBooleanVisitor {
public:
  ~MemoryConstraintCollector() override;

  bool visitXConstant(Handle<library::XConstant const> T) override;
  bool visitXVariable(Handle<library::XVariable const> T) override;

  /// The "Heap" symbol of (First, Second) to the signed integers; one per
  /// pair of types and visitor.
  Handle<library::XVariable const> getFunction(library::XType const *First,
                                               library::XType const *Second);
  /// The placeholder "?" of a type; one per type and visitor.
  Handle<library::XVariable const> getVariable(library::XType const *T);

  /// Not owned.
  LLVMXProgramCreator2 *creator;
  /// Not owned.
  LLVMXProgramCreator2::LLVMXConnector *connector;
  /// The result of the visits.
  library::XConstrainedVariables constraints;
  std::map<library::XType const *,
           std::map<library::XType const *, Handle<library::XVariable const>>>
      heapFunctions;
  std::map<library::XType const *, Handle<library::XVariable const>>
      placeholders;

protected:
  MemoryConstraintCollector(LLVMXProgramCreator2 *Creator,
                            LLVMXProgramCreator2::LLVMXConnector *Connector)
      : creator(Creator), connector(Connector) {}
};

/// What the two finders of a side's moving variable share: the connector
/// that says which variables are settled, and the variable found.
class MovingVariableFinder : public library::XTermBooleanVisitor {
public:
  ~MovingVariableFinder() override;

  bool visitXConstant(Handle<library::XConstant const> T) override;

  /// Not owned.
  LLVMXProgramCreator2::LLVMXConnector *connector;
  /// The moving variable; empty while none was found.
  Handle<library::XVariable const> pointer;

protected:
  explicit MovingVariableFinder(LLVMXProgramCreator2::LLVMXConnector *Connector)
      : connector(Connector) {}
};

} // namespace LLVMInterface
} // namespace mirzel

#endif // MIRZEL_FRONTEND_MEMORYCONSTRAINTCOLLECTOR_H
