//===- MyPostDominanceFrontier.cpp - Control dependence of blocks --------===//

#include "preprocessing/MyPostDominanceFrontier.h"

#include "llvm/IR/BasicBlock.h"
#include "llvm/IR/CFG.h"
#include "llvm/IR/Function.h"

#include <cstdint>
#include <limits>
#include <utility>

using namespace llvm;

namespace mirzel {

// Computes which blocks each block under a post-dominator tree node is control dependent on. The
// build step empties the sets, copies the tree's roots and starts the calculation at the root
// node; that numbers the function's blocks, then fills one set per block from the leaves up, and
// lookups read the result. Map and sets compare through one shared numbering, so it must be in
// place before the first set is made and stay fixed while any exists.
bool BlockOrder::operator()(BasicBlock const *A, BasicBlock const *B) const {
  auto Key = [this](BasicBlock const *Block) -> std::pair<unsigned, uintptr_t> {
    if (!Block)
      return {0, 0};
    if (Numbers) {
      // The added one keeps the function's first block, numbered 0, at {1, 0}, behind the null
      // block's {0, 0}.
      auto Found = Numbers->find(Block);
      if (Found != Numbers->end())
        return {Found->second + 1, 0};
    }
    // The address separates unnumbered blocks; with equal keys a set would take two of them for
    // one and drop the second.
    return {std::numeric_limits<unsigned>::max(),
            reinterpret_cast<uintptr_t>(Block)};
  };
  return Key(A) < Key(B);
}

MyDominanceFrontierBase::MyDominanceFrontierBase(bool IsPostDominators)
    : frontiers(BlockOrder(&blockNumbers)), isPostDominators(IsPostDominators) {
}

void MyDominanceFrontierBase::releaseMemory() { frontiers.clear(); }

MyDominanceFrontierBase::DomSetType const *
MyDominanceFrontierBase::find(BasicBlock const *Block) const {
  auto Found = frontiers.find(const_cast<BasicBlock *>(Block));
  return Found == frontiers.end() ? nullptr : &Found->second;
}

void MyDominanceFrontierBase::numberBlocks(BasicBlock const *Block) {
  // Renumbering would reorder the keys of existing sets.
  if (!frontiers.empty() || !Block || !Block->getParent())
    return;
  blockNumbers.clear();
  unsigned Number = 0;
  for (BasicBlock const &B : *Block->getParent())
    blockNumbers[&B] = Number++;
}

void MyPostDominanceFrontier::build(TreeType const &Tree) {
  frontiers.clear();
  roots.assign(Tree.root_begin(), Tree.root_end());
  if (NodeType const *Root = Tree.getRootNode())
    calculate(Tree, Root);
}

MyPostDominanceFrontier::DomSetType const &
MyPostDominanceFrontier::calculate(TreeType const &Tree, NodeType const *Node) {
  BasicBlock *Block = Node->getBlock();
  // Must come before the first try_emplace, since numbering is skipped once a set exists. A
  // virtual root has no block, so the first root supplies the function.
  numberBlocks(Block ? Block : (roots.empty() ? nullptr : roots.front()));
  // Later insertions do not move map elements, so this reference stays valid until the return.
  DomSetType &Result = frontiers.try_emplace(Block, makeSet()).first->second;
  if (roots.empty())
    return Result;

  // Post-order over the subtree without recursion: a deep tree (a long chain
  // of blocks) must not exhaust the stack.
  std::vector<std::pair<NodeType const *, size_t>> Stack;
  Stack.push_back({Node, 0});
  while (!Stack.empty()) {
    NodeType const *Current = Stack.back().first;
    size_t &NextChild = Stack.back().second;
    if (NextChild < Current->getNumChildren()) {
      NodeType const *Child = *(Current->begin() + NextChild);
      // Advance before the push, which may reallocate the stack and leave NextChild dangling.
      ++NextChild;
      Stack.push_back({Child, 0});
      continue;
    }
    Stack.pop_back();

    BasicBlock *B = Current->getBlock();
    DomSetType &S = frontiers.try_emplace(B, makeSet()).first->second;
    if (B)
      for (BasicBlock *Pred : predecessors(B)) {
        NodeType const *PredNode = Tree.getNode(Pred);
        // If A branches to B and C and both go on to D, A's immediate post-dominator is D, not B,
        // so A enters B's set.
        if (PredNode && PredNode->getIDom() != Current)
          S.insert(Pred);
      }
    for (NodeType const *Child : Current->children()) {
      auto ChildSet = frontiers.find(Child->getBlock());
      if (ChildSet == frontiers.end())
        continue;
      for (BasicBlock *X : ChildSet->second) {
        NodeType const *XNode = Tree.getNode(X);
        // In that diamond D properly post-dominates A, so A stops here. A loop's test block does
        // not properly dominate itself and may so enter its own set.
        if (!XNode || !Tree.properlyDominates(Current, XNode))
          S.insert(X);
      }
    }
  }
  return Result;
}

} // namespace mirzel
