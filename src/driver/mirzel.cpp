//===- mirzel.cpp - Analysis of one function -----------------------------===//

#include "driver/mirzel.h"

namespace mirzel {

void analyzeFunction(llvm::Module *Module, llvm::Function *Function,
                     std::string HeaderLine, std::string LatchLine,
                     LLVMPreprocessing::CollectAllLoops *Loops,
                     LLVMPreprocessing::CollectMetadata *Metadata,
                     llvm::AliasAnalysis *AliasAnalysis, std::string FileName,
                     ResultList &Results) {
  // The per-function analysis is not available yet: a function with loops
  // gets no report and no result record.
}

} // namespace mirzel
