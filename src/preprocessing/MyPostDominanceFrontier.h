//===- MyPostDominanceFrontier.h - Control dependence of blocks ----------===//
//
// The post-dominance frontier of a block holds the blocks whose branch decides
// whether the block is reached; the slicing of the front end reads it as
// control dependence. A plain object built from a post-dominator tree, not a
// pass.
//
//===----------------------------------------------------------------------===//

#ifndef MIRZEL_PREPROCESSING_MYPOSTDOMINANCEFRONTIER_H
#define MIRZEL_PREPROCESSING_MYPOSTDOMINANCEFRONTIER_H

#include "llvm/ADT/DenseMap.h"
#include "llvm/Support/GenericDomTree.h"

#include <map>
#include <set>
#include <vector>

namespace llvm {
class BasicBlock;
} // namespace llvm

namespace mirzel {

/// Orders blocks by their position in the function (the null block of a
/// virtual root first), so that frontiers are walked alike in every run.
/// Blocks the numbering does not know come last, by address.
class BlockOrder {
public:
  using Numbering = llvm::DenseMap<llvm::BasicBlock const *, unsigned>;

  explicit BlockOrder(Numbering const *Numbers = nullptr) : Numbers(Numbers) {}
  bool operator()(llvm::BasicBlock const *A, llvm::BasicBlock const *B) const;

private:
  Numbering const *Numbers;
};

/// Frontier sets by block. Sets and maps order their blocks through the
/// numbering the object keeps, so the object is neither copied nor moved.
class MyDominanceFrontierBase {
public:
  using DomSetType = std::set<llvm::BasicBlock *, BlockOrder>;
  using DomSetMapType = std::map<llvm::BasicBlock *, DomSetType, BlockOrder>;

  explicit MyDominanceFrontierBase(bool IsPostDominators);
  virtual ~MyDominanceFrontierBase() = default;
  MyDominanceFrontierBase(MyDominanceFrontierBase const &) = delete;
  MyDominanceFrontierBase &operator=(MyDominanceFrontierBase const &) = delete;

  /// Empties the frontier sets; the roots stay.
  virtual void releaseMemory();

  /// The frontier of Block, or null for none (an empty frontier).
  DomSetType const *find(llvm::BasicBlock const *Block) const;

  /// Frontier sets; the key is null for the virtual root of a tree with
  /// several exits.
  DomSetMapType frontiers;
  /// Copy of the roots of the tree the frontier was computed from.
  std::vector<llvm::BasicBlock *> roots;
  bool isPostDominators;

protected:
  /// Numbers the blocks of the function of Block (in function order) when no
  /// frontier set exists yet.
  void numberBlocks(llvm::BasicBlock const *Block);
  DomSetType makeSet() const { return DomSetType(BlockOrder(&blockNumbers)); }

  BlockOrder::Numbering blockNumbers;
};

/// The reverse dominance frontier, computed on the post-dominator tree.
class MyPostDominanceFrontier : public MyDominanceFrontierBase {
public:
  using TreeType = llvm::DominatorTreeBase<llvm::BasicBlock, true>;
  using NodeType = llvm::DomTreeNodeBase<llvm::BasicBlock>;

  MyPostDominanceFrontier() : MyDominanceFrontierBase(true) {}

  /// Builds the frontier of the tree's function: empties the sets, copies
  /// the roots and, when the tree has a root node, calculates from it.
  void build(TreeType const &Tree);

  /// Computes the frontier sets of Node's block and of every block below it
  /// in Tree (Cytron et al.: the local part from the predecessors, the upward
  /// part from the children); returns the set of Node's block. The roots must
  /// have been copied first; without roots only Node's (empty) set is made.
  DomSetType const &calculate(TreeType const &Tree, NodeType const *Node);
};

} // namespace mirzel

#endif // MIRZEL_PREPROCESSING_MYPOSTDOMINANCEFRONTIER_H
