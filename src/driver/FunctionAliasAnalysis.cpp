//===- FunctionAliasAnalysis.cpp - Basic alias analysis of one function --===//

#include "driver/FunctionAliasAnalysis.h"

#include "llvm/ADT/Triple.h"
#include "llvm/IR/Module.h"

using namespace llvm;

namespace mirzel {

// Builds basic alias analysis directly from the function and its module's target triple and data
// layout.
FunctionAliasAnalysis::FunctionAliasAnalysis(Function &F)
    : LibraryImpl(Triple(F.getParent()->getTargetTriple())),
      Library(LibraryImpl, &F), Assumptions(F), Dominators(F),
      Basic(F.getParent()->getDataLayout(), F, Library, Assumptions,
            &Dominators),
      Results(Library) {
  // Results keeps a reference to Basic; without this registration, alias queries would just answer
  // may-alias.
  Results.addAAResult(Basic);
}

} // namespace mirzel
