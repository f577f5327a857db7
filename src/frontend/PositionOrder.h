//===- PositionOrder.h - Blocks and instructions in order ---*- C++ -*-===//
//
// Slicing sets of blocks and instructions are walked while the slice grows,
// and other stages iterate them; ordering them by their place in the
// function keeps every run alike, where addresses would not.
//
//===----------------------------------------------------------------------===//

#ifndef MIRZEL_FRONTEND_POSITIONORDER_H
#define MIRZEL_FRONTEND_POSITIONORDER_H

#include <functional>

namespace llvm {
class BasicBlock;
class Instruction;
} // namespace llvm

namespace mirzel {
namespace LLVMInterface {

/// Blocks of one function by their place in its block list (null first).
/// Blocks of different functions, or without one, fall back to addresses.
struct cmpBlockPosition {
  bool operator()(llvm::BasicBlock const *A, llvm::BasicBlock const *B) const;
};

/// Drops the remembered places of blocks; an analysis starts with it, as
/// the passes before it may have moved blocks.
void forgetBlockPositions();

/// Instructions by the position of their block, then by their place in the
/// block (null first).
struct cmpInstructionPosition {
  bool operator()(llvm::Instruction const *A, llvm::Instruction const *B) const;
};

} // namespace LLVMInterface
} // namespace mirzel

#endif // MIRZEL_FRONTEND_POSITIONORDER_H
