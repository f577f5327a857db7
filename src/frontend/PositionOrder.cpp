//===- PositionOrder.cpp - Blocks and instructions in program order -------===//

#include "frontend/PositionOrder.h"

#include "llvm/IR/BasicBlock.h"
#include "llvm/IR/Function.h"
#include "llvm/IR/Instruction.h"

namespace mirzel {
namespace LLVMInterface {

bool cmpBlockPosition::operator()(llvm::BasicBlock const *A,
                                  llvm::BasicBlock const *B) const {
  if (A == B)
    return false;
  if (!A || !B)
    return !A;
  llvm::Function const *F = A->getParent();
  if (!F || F != B->getParent())
    return std::less<llvm::BasicBlock const *>()(A, B);
  for (llvm::BasicBlock const &Block : *F) {
    if (&Block == A)
      return true;
    if (&Block == B)
      return false;
  }
  return std::less<llvm::BasicBlock const *>()(A, B);
}

bool cmpInstructionPosition::operator()(llvm::Instruction const *A,
                                        llvm::Instruction const *B) const {
  if (A == B)
    return false;
  if (!A || !B)
    return !A;
  llvm::BasicBlock const *BlockA = A->getParent();
  llvm::BasicBlock const *BlockB = B->getParent();
  if (BlockA != BlockB)
    return cmpBlockPosition()(BlockA, BlockB);
  if (!BlockA)
    return std::less<llvm::Instruction const *>()(A, B);
  return A->comesBefore(B);
}

} // namespace LLVMInterface
} // namespace mirzel
