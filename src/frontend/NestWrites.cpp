//===- NestWrites.cpp - Reads that a write of their own loop nest changes -===//
//
// Slicing follows a load's memory to the stores that may write it only
// while it preprocesses the slice; otherwise the stores of a loop are not on
// its paths, and its header holds the memory as if nothing in the loop wrote
// it. A load that a write of its own nest may reach then reads an unknown
// value. The writes before the nest and the calls have their own rules.
//
//===----------------------------------------------------------------------===//

#include "frontend/LLVMXProgramCreator2.h"

#include "common/MirzelConfig.h"

#include "frontend/MemoryWrites.h"
#include "llvm/Analysis/LoopInfo.h"
#include "llvm/IR/Instructions.h"

using namespace mirzel::LLVMInterface;

namespace {

/// Whether the slice brings in every store that may write a load's memory
/// (by alias sets) and the paths update the memory by them.
bool sliceFollowsStores() {
  mirzel::MirzelConfig const *Config = mirzel::getMirzelConfig();
  return Config->preprocessingForSlicing && !Config->disableMemoryUpdate &&
         !Config->disableAliasAnalysis;
}

} // namespace

bool LLVMXProgramCreator2::isWrittenInOwnNest(llvm::LoadInst const *Load) {
  auto Known = loadsWrittenInNest.find(Load);
  if (Known != loadsWrittenInNest.end())
    return Known->second;
  bool Written = false;
  llvm::Loop const *Nest = nullptr;
  if (!sliceFollowsStores())
    for (llvm::BasicBlock const *Header : outermostHeaders) {
      llvm::Loop const *L = loopsByHeader[Header];
      if (L && L->contains(Load->getParent()))
        Nest = L;
    }
  if (Nest) {
    // Two addresses name different memory only where LLVM's alias analysis
    // proves it: cells a[k] and a[j], or a pointer chosen between two
    // objects, may be the memory read. Calls have their own rule.
    for (llvm::Instruction const *Write : memoryWrites().writesTo(Load))
      if (!llvm::isa<llvm::CallBase>(Write) &&
          Nest->contains(Write->getParent())) {
        Written = true;
        break;
      }
  }
  loadsWrittenInNest.emplace(Load, Written);
  return Written;
}
