//===- ComputationEnvironment.h - The context of one loop-nest analysis -*- C++
//-*-===//
//
// The loop-nest pipeline builds one environment after the front end has made
// the program of the nest, and hands it by reference to every later stage:
// the counter-system builder, the termination proof, the result printer and
// the bound methods. They take the start time of the time limit, the type
// manager, the solver context manager, the result record and the artificial
// terms from it.
//
//===----------------------------------------------------------------------===//

#ifndef MIRZEL_LIBRARY_ANALYSIS_COMPUTATIONENVIRONMENT_H
#define MIRZEL_LIBRARY_ANALYSIS_COMPUTATIONENVIRONMENT_H

#include "library/program/ArtificialXTerms.h"
#include "library/program/XProgram.h"
#include "library/terms/Handle.h"
#include "library/terms/XMemory.h"

#include <string>

namespace mirzel {

class MirzelResult;

namespace library {

class LoopTree;
class SMTContextManager;
class XTypeManager;

/// Built on the pipeline's stack and destroyed when the pipeline returns;
/// nothing changes its fields after construction except the caches inside
/// artificialXTerms.
class ComputationEnvironment {
public:
  ComputationEnvironment(long StartTime, XTypeManager &TypeManager,
                         Handle<XMemoryState> InitialMemoryState,
                         SMTContextManager &ContextManager, std::string Name,
                         MirzelResult *Result,
                         Handle<XShadowEnvironment> ShadowEnvironment,
                         LoopTree const *Tree, Handle<XProgram const> Program,
                         long StartClock);
  ComputationEnvironment(ComputationEnvironment const &) = delete;
  ComputationEnvironment &operator=(ComputationEnvironment const &) = delete;

  /// Wall-clock seconds at which the analysis of this nest began; every
  /// time-limit check compares against it.
  long startTime;
  /// Processor clock at the start; the JSON records measure time from it.
  long startClock;
  /// Not owned.
  XTypeManager *typeManager;
  /// The memory state at the entry of the loop nest.
  Handle<XMemoryState> initialMemoryState;
  /// Not owned.
  SMTContextManager *contextManager;
  /// The input file name, " -F " and the function's name.
  std::string name;
  /// The record the printer writes per-loop entries and flags into; not owned.
  MirzelResult *result;
  Handle<XShadowEnvironment> shadowEnvironment;
  /// Not owned.
  LoopTree const *loopTree;
  /// The control locations and paths of the nest.
  Handle<XProgram const> program;
  /// Maker and recogniser of the artificial function terms over typeManager;
  /// the infix writer of bounds keeps a pointer to it.
  ArtificialXTerms artificialXTerms;
};

} // namespace library
} // namespace mirzel

#endif // MIRZEL_LIBRARY_ANALYSIS_COMPUTATIONENVIRONMENT_H
