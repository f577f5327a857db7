//===- PositionOrder.cpp - Blocks and instructions in program order -------===//

#include "frontend/PositionOrder.h"

#include "llvm/ADT/DenseMap.h"
#include "llvm/IR/BasicBlock.h"
#include "llvm/IR/Function.h"
#include "llvm/IR/Instruction.h"

namespace mirzel {
namespace LLVMInterface {

namespace {

/// The places of the blocks of the function last asked about. Sets ordered
/// by position compare blocks many times each; walking the block list for
/// every comparison made the order cost as much as the function is long.
struct BlockPositions {
  llvm::Function const *function = nullptr;
  llvm::DenseMap<llvm::BasicBlock const *, unsigned> index;

  void build(llvm::Function const *F) {
    function = F;
    index.clear();
    unsigned Place = 0;
    for (llvm::BasicBlock const &Block : *F)
      index[&Block] = Place++;
  }

  /// The place of Block in F, read again from F when the table does not
  /// know it or Block's neighbour says the table is out of date.
  unsigned placeOf(llvm::Function const *F, llvm::BasicBlock const *Block) {
    if (F != function)
      build(F);
    auto Found = index.find(Block);
    if (Found == index.end() || !fits(Block, Found->second)) {
      build(F);
      Found = index.find(Block);
    }
    return Found->second;
  }

  bool fits(llvm::BasicBlock const *Block, unsigned Place) const {
    llvm::BasicBlock const *Before = Block->getPrevNode();
    if (!Before)
      return Place == 0;
    auto Found = index.find(Before);
    return Found != index.end() && Found->second + 1 == Place;
  }
};

BlockPositions &positions() {
  static BlockPositions Positions;
  return Positions;
}

} // namespace

void forgetBlockPositions() { positions() = BlockPositions(); }

bool cmpBlockPosition::operator()(llvm::BasicBlock const *A,
                                  llvm::BasicBlock const *B) const {
  if (A == B)
    return false;
  if (!A || !B)
    return !A;
  llvm::Function const *F = A->getParent();
  if (!F || F != B->getParent())
    return std::less<llvm::BasicBlock const *>()(A, B);
  BlockPositions &Positions = positions();
  unsigned PlaceOfA = Positions.placeOf(F, A);
  return PlaceOfA < Positions.placeOf(F, B);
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
