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

bool isAt(llvm::Instruction const *I, llvm::DILocation const *Start) {
  llvm::DILocation const *At = I->getDebugLoc().get();
  return At && At->getLine() == Start->getLine() &&
         At->getColumn() == Start->getColumn();
}

/// The control flow of one loop as a pass through it sees it: which blocks
/// only test, and which a pass reaches from the header by testing alone.
class LoopPasses {
public:
  /// Start: the location of L's statement, or null.
  LoopPasses(llvm::Loop const *L, llvm::DILocation const *Start)
      : L(L), Start(Start) {}

  /// Whether B computes nothing but branch conditions of L before its
  /// terminator.
  bool onlyTests(llvm::BasicBlock const *B) {
    for (llvm::Instruction const &I : *B) {
      if (&I == B->getTerminator() || llvm::isa<llvm::DbgInfoIntrinsic>(I) ||
          (llvm::isa<llvm::PHINode>(I) && B == L->getHeader()))
        continue;
      if (!servesOnlyTests(&I))
        return false;
    }
    return true;
  }

  /// Whether every way from L's header to B, back edges aside, runs only
  /// test blocks before B and enters no loop inside L. The header itself
  /// counts as reached.
  bool reachedByTestsAlone(llvm::BasicBlock const *B) {
    if (B == L->getHeader())
      return true;
    auto Found = Reached.find(B);
    if (Found != Reached.end())
      return Found->second;
    // Without irreducible flow, blocks outside inner loops form no cycle
    // that avoids the header; the entry guards against one all the same.
    Reached[B] = false;
    if (inInnerLoop(B))
      return false;
    bool All = true;
    for (llvm::BasicBlock const *Pred : llvm::predecessors(B))
      if (!L->contains(Pred) || !reachedByTestsAlone(Pred) ||
          !(onlyTests(Pred) || testsAtHeader(Pred) ||
            feedsTheTest(Pred))) {
        All = false;
        break;
      }
    Reached[B] = All;
    return All;
  }

private:
  /// Whether B is the header of a loop statement that clang compiled: the
  /// header then holds the start of the loop's condition, which may do work
  /// itself (while (f() && i < n)); a do-while's header is its body, but
  /// such a loop is left at its latch.
  bool testsAtHeader(llvm::BasicBlock const *B) const {
    return B == L->getHeader() && Start;
  }

  /// Whether B is a later operand of the loop's condition (the right side
  /// of && or ||, an arm of ?:): a block that goes on only to the block
  /// whose branch clang marks as the loop statement's test. Its work, a
  /// call say, belongs to the test as the header's does.
  bool feedsTheTest(llvm::BasicBlock const *B) const {
    llvm::BasicBlock const *Next = B->getSingleSuccessor();
    return Start && Next && Next != L->getHeader() && L->contains(Next) &&
           isAt(Next->getTerminator(), Start);
  }

  bool inInnerLoop(llvm::BasicBlock const *B) const {
    for (llvm::Loop const *Inner : L->getSubLoops())
      if (Inner->contains(B))
        return true;
    return false;
  }

  /// Whether I only computes L's exit tests: it changes nothing, is no φ of
  /// L's header (a value carried into the next pass) and serves only branch
  /// conditions in L or other such instructions. A cycle of uses is no test.
  bool servesOnlyTests(llvm::Instruction const *I) {
    auto Found = Serves.find(I);
    if (Found != Serves.end())
      return Found->second;
    Serves[I] = false;
    if (I->mayHaveSideEffects() ||
        (llvm::isa<llvm::PHINode>(I) && I->getParent() == L->getHeader()))
      return false;
    for (llvm::User const *U : I->users()) {
      auto const *User = llvm::dyn_cast<llvm::Instruction>(U);
      if (!User || !L->contains(User))
        return false;
      if (llvm::isa<llvm::BranchInst>(User) ||
          llvm::isa<llvm::SwitchInst>(User))
        continue;
      if (!servesOnlyTests(User))
        return false;
    }
    Serves[I] = true;
    return true;
  }

  llvm::Loop const *L;
  llvm::DILocation const *Start;
  llvm::DenseMap<llvm::Instruction const *, bool> Serves;
  llvm::DenseMap<llvm::BasicBlock const *, bool> Reached;
};

} // namespace

bool isLeftInBody(llvm::Loop const *L) {
  llvm::DILocation const *Start = loopStart(L);
  LoopPasses Passes(L, Start);
  llvm::SmallVector<llvm::BasicBlock *, 4> Exiting;
  L->getExitingBlocks(Exiting);
  for (llvm::BasicBlock const *Exit : Exiting) {
    // A way out after the back edge's block ran (a do-while's test), from
    // an inner loop, or after work or an inner loop on the way from the
    // header: the pass ran (part of) the body.
    if (L->isLoopLatch(Exit) || !Passes.reachedByTestsAlone(Exit))
      return true;
    // The control flow allows the loop's own test here; clang's location
    // of the loop statement tells it from a break at the top of the body,
    // and lets the test step a variable (while (j++ < n)).
    if (Start) {
      if (!isAt(Exit->getTerminator(), Start))
        return true;
      continue;
    }
    if (!Passes.onlyTests(Exit))
      return true;
  }
  return false;
}

} // namespace mirzel
