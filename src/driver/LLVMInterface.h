//===- LLVMInterface.h - The pipeline of one analysis -----------*- C++ -*-===//
//
// One call of a pipeline is one analysis: it builds every object the
// analysis needs, lets the front end translate the loops into a program,
// runs the later stages under the analysis' time limit and files the result
// record. Time-outs and failures of one analysis are caught here, so that
// they never stop the run. Whole-function mode analyses all top-level loops
// of a function under its entry block; per-loop-nest mode one nest, entered
// from its preheader.
//
//===----------------------------------------------------------------------===//

#ifndef MIRZEL_DRIVER_LLVMINTERFACE_H
#define MIRZEL_DRIVER_LLVMINTERFACE_H

#include "library/program/XProgram.h"
#include "library/program/XSubstitution.h"
#include "library/terms/Handle.h"

#include "llvm/ADT/STLFunctionalExtras.h"
#include "llvm/Support/GenericDomTree.h"

#include <list>
#include <set>
#include <string>

namespace llvm {
class AliasSetTracker;
class BasicBlock;
class Function;
class Loop;
template <class BlockT, class LoopT> class LoopInfoBase;
} // namespace llvm

namespace mirzel {
class MirzelResult;
class MyPostDominanceFrontier;
namespace LLVMPreprocessing {
class CollectMetadata;
} // namespace LLVMPreprocessing

namespace LLVMInterface {
class LLVMXProgramCreator2;

typedef llvm::DominatorTreeBase<llvm::BasicBlock, false> DominatorTreeType;
typedef llvm::DominatorTreeBase<llvm::BasicBlock, true> PostDominatorTreeType;
typedef llvm::LoopInfoBase<llvm::BasicBlock, llvm::Loop> LoopInfoType;

/// Whole-function mode: analyses every loop of TopLevelLoopList together,
/// the function's entry block being the outermost location. Loop is read
/// only with useBoundMethod3Local, which restricts the analysis to the nest
/// of Loop entered from its preheader. Returns the new result record.
MirzelResult *computeAndPrintResultFH(
    llvm::Loop *Loop, std::string FileName, llvm::Function const *Function,
    DominatorTreeType &Dominators,
    MyPostDominanceFrontier &PostDominanceFrontier,
    PostDominatorTreeType &PostDominators, llvm::AliasSetTracker &AliasSets,
    LoopInfoType &LoopInformation, LLVMPreprocessing::CollectMetadata *Metadata,
    std::list<llvm::Loop *> TopLevelLoopList);

/// Per-loop-nest mode: analyses the nest of Loop (never null), whose
/// outermost header is the outermost location and whose preheader gives the
/// initial values. Returns the new result record.
MirzelResult *computeAndPrintResult(
    llvm::Loop *Loop, std::string FileName, llvm::Function const *Function,
    DominatorTreeType &Dominators,
    MyPostDominanceFrontier &PostDominanceFrontier,
    PostDominatorTreeType &PostDominators, llvm::AliasSetTracker &AliasSets,
    LoopInfoType &LoopInformation,
    LLVMPreprocessing::CollectMetadata *Metadata);

/// The path counts of whole-function mode for the nest of Loop: the paths
/// from Top into it, then per loop of the nest the paths around it, the
/// inconsistent ones, its variables and its distinct path substitutions.
void printPathsToLoop(LLVMXProgramCreator2 &Creator,
                      library::XControlLocation const *Top, llvm::Loop *Loop);

/// The configuration fields that the program computation lowers or raises
/// while it retries. They are saved when the object is made and put back
/// when it goes, however the computation ends, so that every analysis
/// starts from the configured values.
class SavedComputationSettings {
public:
  SavedComputationSettings();
  ~SavedComputationSettings();
  SavedComputationSettings(SavedComputationSettings const &) = delete;
  SavedComputationSettings &
  operator=(SavedComputationSettings const &) = delete;

private:
  bool disableDS;
  int decisionLevelLimit;
  bool disableFunctions;
  int maximalNumberOfPaths;
  bool disableSVA;
  /// The last retry step sets it and puts it back only when that step ends
  /// normally; a time-out in that step would leave it set for every later
  /// analysis.
  bool earlyPathConcistencyCheck;
};

/// The time-out line of an analysis.
extern char const TimeOutLine[];
/// The line of an analysis whose result computation failed.
extern char const ComputationFailedLine[];

/// Runs a stage after which the analysis cannot go on when it runs out of
/// time (the program computation, the counter system). On a
/// TimeOutException it prints the time-out line, marks Result as timed out
/// and returns false; any other exception passes through. Running out of
/// memory prints "OUT OF MEMORY" and passes on as a new std::bad_alloc.
bool runStageWithTimeLimit(MirzelResult *Result,
                           llvm::function_ref<void()> Stage);

/// Runs the result computation of an analysis. Whatever it printed stays. A
/// time-out prints the time-out line and marks Result as timed out; any
/// other exception is a failure of this analysis and prints the failure
/// line. Returns whether the computation completed.
bool runResultStage(MirzelResult *Result, llvm::function_ref<void()> Stage);

/// The substitution that binds every variable of [First, Last) to its
/// initial value: the values of a nest entered without a unique preheader.
template <class Iterator>
Handle<library::XSubstitution const> bindToInitialValues(Iterator First,
                                                         Iterator Last);

/// Initial plus the shadows: every integer shadow of a pointer variable
/// that Initial binds is bound to the pointer's value too (bindings of
/// Initial stay). An empty Initial counts as empty.
Handle<library::XSubstitution const>
addShadowInitialValues(Handle<library::XSubstitution const> Initial,
                       library::XShadowEnvironment const &Shadows);

/// The values of the variables when the nest is entered from the preheader:
/// the first (in creation order) of the substitutions that Header holds from
/// Preheader; the empty substitution when there is none.
Handle<library::XSubstitution const>
getPreheaderValues(library::XControlLocation const *Header,
                   library::XControlLocation const *Preheader);

} // namespace LLVMInterface
} // namespace mirzel

#include "library/terms/XAccessExprs.h"

namespace mirzel {
namespace LLVMInterface {

template <class Iterator>
Handle<library::XSubstitution const> bindToInitialValues(Iterator First,
                                                         Iterator Last) {
  Handle<library::XSubstitution> Values = library::XSubstitution::create();
  for (; First != Last; ++First)
    Values->insert(*First, library::XInitialValue::create(*First));
  return Values;
}

} // namespace LLVMInterface
} // namespace mirzel

#endif // MIRZEL_DRIVER_LLVMINTERFACE_H
