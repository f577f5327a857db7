//===- mirzel.h - Analysis of one function -------------------------------===//
//
// main hands every function it does not report itself to analyzeFunction,
// which decides whether the function is analysed as a whole or loop nest by
// loop nest, and files a result record for each analysis.
//
//===----------------------------------------------------------------------===//

#ifndef MIRZEL_DRIVER_MIRZEL_H
#define MIRZEL_DRIVER_MIRZEL_H

#include "common/MirzelResult.h"

#include "llvm/ADT/StringRef.h"
#include "llvm/Analysis/AliasAnalysis.h"
#include "llvm/Support/GenericDomTree.h"

#include <string>

namespace llvm {
class BasicBlock;
class Function;
class Module;
} // namespace llvm

namespace mirzel {
namespace LLVMPreprocessing {
class CollectAllLoops;
class CollectMetadata;
struct MyLoopInfo;
} // namespace LLVMPreprocessing

/// Analyses Function and prints its report. HeaderLine and LatchLine select
/// a loop by the source line of its header or latch (empty: none). Loops and
/// Metadata are the preparation passes of the module; AliasAnalysis is the
/// basic alias analysis of Function; FileName is the input file as the
/// entry names it. Every result record made is appended to Results. Module
/// is not used.
void analyzeFunction(llvm::Module *Module, llvm::Function *Function,
                     std::string HeaderLine, std::string LatchLine,
                     LLVMPreprocessing::CollectAllLoops *Loops,
                     LLVMPreprocessing::CollectMetadata *Metadata,
                     llvm::AliasAnalysis *AliasAnalysis, std::string FileName,
                     ResultList &Results);

/// Prints the verdict on a function or nest whose control-flow graph is
/// irreducible, in the output style of the configuration in force.
void printIrreducibleVerdict();

/// The configuration fields that one function's analysis may change, saved
/// when the object is made and put back when it goes, however the analysis
/// ends. A function named "qsortx" is analysed without push and pop on the
/// shared solver.
class FunctionSettings {
public:
  explicit FunctionSettings(llvm::StringRef FunctionName);
  ~FunctionSettings();
  FunctionSettings(FunctionSettings const &) = delete;
  FunctionSettings &operator=(FunctionSettings const &) = delete;

private:
  bool disablePushAndPop;
  bool useOldBoundMethod;
};

/// Paths counts stop growing once they pass this limit: the counts only
/// feed a histogram whose last bucket starts at 5000.
constexpr unsigned PathCountLimit = 5000;

/// The number of acyclic paths through Loop and the loops nested in it,
/// counted before slicing; prints "bb: " and the count of Loop itself. An
/// irreducible region counts 0.
unsigned countNumberOfPaths(llvm::Function *Function,
                            LLVMPreprocessing::MyLoopInfo const *Loop);

/// The number of paths from Header to Block that take no back edge. The
/// sum over a block's predecessors stops once it exceeds PathCountLimit, so
/// a count may pass the limit by the last predecessor's share.
unsigned
recPathCount(llvm::BasicBlock const *Block, llvm::BasicBlock const *Header,
             llvm::DominatorTreeBase<llvm::BasicBlock, false> &Dominators);

} // namespace mirzel

#endif // MIRZEL_DRIVER_MIRZEL_H
