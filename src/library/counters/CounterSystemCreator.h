//===- CounterSystemCreator.h - Builder of a counter system -*- C++ -*-===//
//
// The builder turns the program model of one loop nest into its transition
// system and counter system. It lives on the stack of one build. Its steps
// are spread over several source files: the data flow between loops
// (DataFlowBetweenLoops.cpp) and the split of path conditions into guards
// and potential guards (GuardManager.cpp) so far.
//
//===----------------------------------------------------------------------===//

#ifndef MIRZEL_LIBRARY_COUNTERS_COUNTERSYSTEMCREATOR_H
#define MIRZEL_LIBRARY_COUNTERS_COUNTERSYSTEMCREATOR_H

#include "library/counters/CounterSystem.h"
#include "library/counters/TransitionMaps.h"
#include "library/program/XConditionSet.h"
#include "library/program/XControlLocationOrder.h"
#include "library/program/XProgram.h"
#include "library/terms/Handle.h"
#include "library/terms/XMemory.h"
#include "library/terms/XTerm.h"

#include <map>
#include <set>
#include <string>

namespace mirzel {

class MirzelResult;

namespace LLVMInterface {
class LLVMXProgramCreator2;
} // namespace LLVMInterface

namespace library {

class ComputationEnvironment;
class SMTContextManager;
class XTypeManager;

class CounterSystemCreator {
public:
  /// Splits the conditions of condition sets into those readable at one
  /// loop location (guards) and those over values of inner locations of the
  /// path (potential guards). Each set is split once, its ancestors first.
  class GuardManager {
  public:
    typedef std::set<Handle<XTerm const>> TermSet;
    typedef TermSet::const_iterator const_iterator;

    GuardManager(XControlLocation const *Location,
                 CounterSystemCreator *Creator);
    GuardManager(GuardManager const &) = delete;
    GuardManager &operator=(GuardManager const &) = delete;

    /// The guards of CS (with those of its ancestors).
    const_iterator begin(Handle<XConditionSet const> CS);
    const_iterator end(Handle<XConditionSet const> CS);
    /// The potential guards of CS (with those of its ancestors).
    const_iterator pguard_begin(Handle<XConditionSet const> CS);
    const_iterator pguard_end(Handle<XConditionSet const> CS);

    /// Splits CS unless it is split already, its ancestors first.
    void _compute(Handle<XConditionSet const> CS);

    std::map<Handle<XConditionSet const>, TermSet> guards;
    std::map<Handle<XConditionSet const>, TermSet> pguards;
    /// The condition sets whose entries are complete.
    std::set<Handle<XConditionSet const>> computed;
    XControlLocation const *location;
    /// Supplies the shadow environment of the nest.
    CounterSystemCreator *creator;
  };

  CounterSystemCreator(
      XControlLocation const *Location, XTypeManager &TypeManager,
      Handle<XMemoryState> MemoryState, SMTContextManager &ContextManager,
      long StartTime, std::string Name,
      CounterTransitionsOfLocation &CounterTransitionsOfLocation,
      LLVMInterface::LLVMXProgramCreator2 &Creator, MirzelResult *Result,
      Handle<XShadowEnvironment> ShadowEnvironment,
      ComputationEnvironment &Environment,
      XControlLocation const *EntryLocation);
  CounterSystemCreator(CounterSystemCreator const &) = delete;
  CounterSystemCreator &operator=(CounterSystemCreator const &) = delete;

  /// Fills dataFlowInto over the environment's loop tree, and the loops'
  /// dataFlowFrom entries in the result record.
  void computeDataFlowBetweenLoops();

  /// The root of the nest: the function entry's location in whole-function
  /// mode, the loop header's otherwise.
  XControlLocation const *location;
  XTypeManager &typeManager;
  Handle<XMemoryState> memoryState;
  SMTContextManager &contextManager;
  /// Wall-clock seconds at the start of the analysis.
  long startTime;
  std::string name;
  /// The caller's output map.
  CounterTransitionsOfLocation &counterTransitionsOfLocation;
  /// The front end; supplies the program of the nest.
  LLVMInterface::LLVMXProgramCreator2 &creator;
  MirzelResult *result;
  Handle<XShadowEnvironment> shadowEnvironment;
  /// Supplies the loop tree.
  ComputationEnvironment &environment;
  int numberOfPaths = 0;
  /// Where the entry paths of the top-level loops start; null in
  /// per-loop-nest mode.
  XControlLocation const *entryLocation;
  /// Loop location -> the inner loops whose values flow into its paths.
  XControlLocationMap<XControlLocationSet> dataFlowInto;
};

} // namespace library
} // namespace mirzel

#endif // MIRZEL_LIBRARY_COUNTERS_COUNTERSYSTEMCREATOR_H
