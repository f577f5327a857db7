//===- CounterSystemCreator.cpp - Builder of a nest's counter system ------===//

#include "library/counters/CounterSystemCreator.h"

#include <utility>

using namespace mirzel;
using namespace mirzel::library;

CounterSystemCreator::CounterSystemCreator(
    XControlLocation const *Location, XTypeManager &TypeManager,
    Handle<XMemoryState> MemoryState, SMTContextManager &ContextManager,
    long StartTime, std::string Name,
    CounterTransitionsOfLocation &CounterTransitionsOfLocation,
    LLVMInterface::LLVMXProgramCreator2 &Creator, MirzelResult *Result,
    Handle<XShadowEnvironment> ShadowEnvironment,
    ComputationEnvironment &Environment, XControlLocation const *EntryLocation)
    : location(Location), typeManager(TypeManager),
      memoryState(std::move(MemoryState)), contextManager(ContextManager),
      startTime(StartTime), name(std::move(Name)),
      counterTransitionsOfLocation(CounterTransitionsOfLocation),
      creator(Creator), result(Result),
      shadowEnvironment(std::move(ShadowEnvironment)), environment(Environment),
      entryLocation(EntryLocation) {}
