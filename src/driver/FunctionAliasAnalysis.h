//===- FunctionAliasAnalysis.h - Basic alias analysis of one function ----===//
//
// LLVM's alias analysis is a per-function result that the legacy pass
// manager releases as soon as it moves on to the next function, so none
// survives the preparation pipeline. The driver builds the same basic alias
// analysis for each function it hands on, after the pipeline has run.
//
//===----------------------------------------------------------------------===//

#ifndef MIRZEL_DRIVER_FUNCTIONALIASANALYSIS_H
#define MIRZEL_DRIVER_FUNCTIONALIASANALYSIS_H

#include "llvm/Analysis/AliasAnalysis.h"
#include "llvm/Analysis/AssumptionCache.h"
#include "llvm/Analysis/BasicAliasAnalysis.h"
#include "llvm/Analysis/TargetLibraryInfo.h"
#include "llvm/IR/Dominators.h"

namespace mirzel {

/// The basic alias analysis of one function and what it rests on. The
/// function must not change while the object lives.
class FunctionAliasAnalysis {
public:
  explicit FunctionAliasAnalysis(llvm::Function &F);
  FunctionAliasAnalysis(FunctionAliasAnalysis const &) = delete;
  FunctionAliasAnalysis &operator=(FunctionAliasAnalysis const &) = delete;

  llvm::AliasAnalysis &get() { return Results; }

private:
  // Declaration order is construction order: each member refers to the
  // ones above it.
  llvm::TargetLibraryInfoImpl LibraryImpl;
  llvm::TargetLibraryInfo Library;
  llvm::AssumptionCache Assumptions;
  llvm::DominatorTree Dominators;
  llvm::BasicAAResult Basic;
  llvm::AAResults Results;
};

} // namespace mirzel

#endif // MIRZEL_DRIVER_FUNCTIONALIASANALYSIS_H
