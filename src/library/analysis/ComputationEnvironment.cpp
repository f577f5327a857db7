//===- ComputationEnvironment.cpp - The context of one loop-nest analysis -===//

#include "library/analysis/ComputationEnvironment.h"

#include <utility>

namespace mirzel {
namespace library {

// Gathers what the later stages of one analysis share. The two managers arrive as references but
// are kept as plain pointers, like the result and the tree, so all four must outlive this object.
// StartTime and StartClock are both long and sit at opposite ends of the parameter list.
ComputationEnvironment::ComputationEnvironment(
    long StartTime, XTypeManager &TypeManager,
    Handle<XMemoryState> InitialMemoryState, SMTContextManager &ContextManager,
    std::string Name, MirzelResult *Result,
    Handle<XShadowEnvironment> ShadowEnvironment, LoopTree const *Tree,
    Handle<XProgram const> Program, long StartClock)
    : startTime(StartTime), startClock(StartClock), typeManager(&TypeManager),
      initialMemoryState(std::move(InitialMemoryState)),
      contextManager(&ContextManager), name(std::move(Name)), result(Result),
      shadowEnvironment(std::move(ShadowEnvironment)), loopTree(Tree),
      program(std::move(Program)), artificialXTerms(TypeManager) {}

} // namespace library
} // namespace mirzel
