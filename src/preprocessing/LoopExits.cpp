//===- LoopExits.cpp - Where a loop is left -------------------------------===//

#include "preprocessing/LoopExits.h"

#include "llvm/ADT/DenseMap.h"
#include "llvm/Analysis/LoopInfo.h"
#include "llvm/IR/CFG.h"
#include "llvm/IR/DebugInfoMetadata.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/IntrinsicInst.h"

namespace mirzel {

namespace {

/// The source location of L's statement, which clang records first in the
/// loop's metadata and gives the branch of the loop's own test as well;
/// null without one.
llvm::DILocation const *loopStart(llvm::Loop const *L) {
  llvm::MDNode const *Loop = L->getLoopID();
  if (!Loop)
    return nullptr;
  for (unsigned I = 1, E = Loop->getNumOperands(); I < E; ++I)
    if (auto const *At = llvm::dyn_cast<llvm::DILocation>(Loop->getOperand(I)))
      return At;
  return nullptr;
}

/// Whether I only computes L's exit tests: it changes nothing, is no φ of
/// L's header (a value carried into the next pass) and serves only branch
/// conditions in L or other such instructions. A cycle of uses is no test.
bool servesOnlyTests(llvm::Instruction const *I, llvm::Loop const *L,
                     llvm::DenseMap<llvm::Instruction const *, bool> &Known) {
  auto Found = Known.find(I);
  if (Found != Known.end())
    return Found->second;
  Known[I] = false;
  if (I->mayHaveSideEffects() ||
      (llvm::isa<llvm::PHINode>(I) && I->getParent() == L->getHeader()))
    return false;
  for (llvm::User const *U : I->users()) {
    auto const *User = llvm::dyn_cast<llvm::Instruction>(U);
    if (!User || !L->contains(User))
      return false;
    if (llvm::isa<llvm::BranchInst>(User) || llvm::isa<llvm::SwitchInst>(User))
      continue;
    if (!servesOnlyTests(User, L, Known))
      return false;
  }
  Known[I] = true;
  return true;
}

} // namespace

bool isLeftInBody(llvm::Loop const *L) {
  llvm::BasicBlock const *Header = L->getHeader();
  llvm::DILocation const *Start = loopStart(L);
  llvm::DenseMap<llvm::Instruction const *, bool> Known;
  for (llvm::BasicBlock const *Exiting : L->blocks()) {
    bool Leaves = false;
    for (llvm::BasicBlock const *Successor : llvm::successors(Exiting))
      Leaves |= !L->contains(Successor);
    if (!Leaves)
      continue;
    llvm::Instruction const *Exit = Exiting->getTerminator();
    if (Start) {
      llvm::DILocation const *At = Exit->getDebugLoc().get();
      if (!At || At->getLine() != Start->getLine() ||
          At->getColumn() != Start->getColumn())
        return true;
      continue;
    }
    // Without locations: the loop's own test stands at its header, where
    // nothing but testing happens before it.
    if (Exiting != Header || L->isLoopLatch(Header))
      return true;
    for (llvm::Instruction const &I : *Header) {
      if (llvm::isa<llvm::PHINode>(I) || llvm::isa<llvm::DbgInfoIntrinsic>(I) ||
          &I == Exit)
        continue;
      if (!servesOnlyTests(&I, L, Known))
        return true;
    }
  }
  return false;
}

} // namespace mirzel
