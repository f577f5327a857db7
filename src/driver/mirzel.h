//===- mirzel.h - Analysis of one function -------------------------------===//
//
// main hands every function it does not report itself to analyzeFunction,
// which decides whether the function is analysed as a whole or loop nest by
// loop nest, and files a result record for each analysis.
//
//===----------------------------------------------------------------------===//

#ifndef MIRZEL_DRIVER_MIRZEL_H
#define MIRZEL_DRIVER_MIRZEL_H

#include "driver/MirzelResult.h"

#include "llvm/Analysis/AliasAnalysis.h"

#include <string>

namespace llvm {
class Function;
class Module;
} // namespace llvm

namespace mirzel {
namespace LLVMPreprocessing {
class CollectAllLoops;
class CollectMetadata;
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

} // namespace mirzel

#endif // MIRZEL_DRIVER_MIRZEL_H
