//===- TransitionSteps.h - One transition of the loop nest ------*- C++ -*-===//
//
// A term after one transition of the loop nest, and how the transition
// changes it.
//
//===----------------------------------------------------------------------===//

#ifndef MIRZEL_LIBRARY_BOUNDS_DATAFLOW_TRANSITIONSTEPS_H
#define MIRZEL_LIBRARY_BOUNDS_DATAFLOW_TRANSITIONSTEPS_H

#include "library/bounds/dataflow/TermChecks.h"
#include "library/counters/TransitionSystem.h"
#include "library/terms/Handle.h"
#include "library/terms/XMemory.h"
#include "library/terms/XTermVisitorBases.h"
#include "library/terms/XTerms.h"

#include <map>

namespace mirzel {
namespace library {

class ComputationEnvironment;
class SMTContext;

namespace dataflowmethod {

/// Instantiates a term over the bindings of one step of the loop nest.
/// The array argument of an "Array" term is instantiated, its bounds are
/// kept (they are already over the loop's entry).
class StepInstantiator : public XTermXTermVisitorWithMemoryState {
public:
  typedef std::map<Handle<XVariable const>, Handle<XTerm const>> Bindings;

  StepInstantiator(Handle<XMemoryState> MemoryState,
                   ComputationEnvironment *Environment)
      : XTermXTermVisitorWithMemoryState(std::move(MemoryState)),
        environment(Environment) {}
  ~StepInstantiator() override;

  Handle<XTerm const> visitXConstant(Handle<XConstant const> T) override;
  Handle<XTerm const> visitXVariable(Handle<XVariable const> T) override;
  Handle<XTerm const> visitXFunctionApp(Handle<XFunctionApp const> T) override;
  Handle<XTerm const> visitXTerm(Handle<XTerm const> T) override;

  ComputationEnvironment *environment;
  Bindings bindings;
};

/// T after Transition. With a location the transition records a
/// substitution at, the substitutions of the path up to that location are
/// applied instead of the transition's update. Location may be null.
Handle<XTerm const>
performTransition(Handle<XTerm const> T,
                  Handle<TransitionSystem::Transition const> Transition,
                  ComputationEnvironment &Environment,
                  XControlLocation const *Location);

/// How a term changes from Term to NewValue under Context, as the method's
/// size-change code: 0 may increase, 1 may decrease, 2 both or undecided,
/// 3 unchanged. Modus upper asks only for an increase, lower only for a
/// decrease.
int getSizeChange(BoundModus Modus, Handle<XTerm const> Term,
                  Handle<XTerm const> NewValue, Handle<SMTContext> Context);

} // namespace dataflowmethod

} // namespace library
} // namespace mirzel

#endif // MIRZEL_LIBRARY_BOUNDS_DATAFLOW_TRANSITIONSTEPS_H
