//===- IrreducibilityCheck.h - Cycles entered at two blocks --------------===//
//
// The analysis handles only reducible control flow. The check decides, on a
// private copy of the control-flow graph, whether a function (or the region
// of one loop) holds a cycle that can be entered at two different blocks.
//
//===----------------------------------------------------------------------===//

#ifndef MIRZEL_PREPROCESSING_IRREDUCIBILITYCHECK_H
#define MIRZEL_PREPROCESSING_IRREDUCIBILITYCHECK_H

#include "llvm/ADT/GraphTraits.h"

#include <map>
#include <set>
#include <vector>

namespace llvm {
class BasicBlock;
class Function;
} // namespace llvm

namespace mirzel {
namespace LLVMPreprocessing {

struct MyCFGNode;

/// Orders nodes by creation, so that walks over the graph take the same
/// path in every run.
struct CompareMyCFGNode {
  bool operator()(MyCFGNode const *A, MyCFGNode const *B) const;
};

/// One basic block of the copied graph.
struct MyCFGNode {
  MyCFGNode(llvm::BasicBlock const *Block, unsigned Number)
      : block(Block), number(Number) {}
  MyCFGNode(MyCFGNode const &) = delete;
  MyCFGNode &operator=(MyCFGNode const &) = delete;

  llvm::BasicBlock const *block;
  /// Creation number within the graph; the graph object itself is 0.
  unsigned number;
  std::set<MyCFGNode *, CompareMyCFGNode> successors;
  std::set<MyCFGNode *, CompareMyCFGNode> predecessors;
};

inline bool CompareMyCFGNode::operator()(MyCFGNode const *A,
                                         MyCFGNode const *B) const {
  return A->number < B->number;
}

/// The copied graph. The graph object is the start node of every walk: its
/// successors are all nodes (so blocks unreachable from the entry are walked
/// too), and it is nobody's predecessor.
struct MyCFG : MyCFGNode {
  explicit MyCFG(llvm::BasicBlock const *Entry) : MyCFGNode(Entry, 0) {}
  ~MyCFG();

  /// Every node, in order of creation; owned.
  std::vector<MyCFGNode *> allNodes;
};

/// The node of Block, created (and entered into the map, allNodes and the
/// graph object's successors) on first use.
MyCFGNode *getMyCFGNode(llvm::BasicBlock const *Block, MyCFG &Graph,
                        std::map<llvm::BasicBlock const *, MyCFGNode *> &Nodes);

/// The test proper: whether a cycle of the graph has two entry nodes. Prunes
/// the graph as it goes (the edges into each cycle's header are cut, so the
/// cycles nested inside come up next).
bool checkIrreducibility(MyCFG &Graph);

/// Whether Function has irreducible control flow: all of it when Header is
/// null or the run is in whole-function mode, else only the strongly
/// connected region containing Header.
bool isIrreducible(llvm::Function *Function, llvm::BasicBlock const *Header);

} // namespace LLVMPreprocessing
} // namespace mirzel

namespace llvm {
template <> struct GraphTraits<mirzel::LLVMPreprocessing::MyCFG *> {
  using NodeRef = mirzel::LLVMPreprocessing::MyCFGNode *;
  using ChildIteratorType =
      std::set<NodeRef, mirzel::LLVMPreprocessing::CompareMyCFGNode>::iterator;

  static NodeRef getEntryNode(mirzel::LLVMPreprocessing::MyCFG *G) { return G; }
  static ChildIteratorType child_begin(NodeRef N) {
    return N->successors.begin();
  }
  static ChildIteratorType child_end(NodeRef N) { return N->successors.end(); }
};
} // namespace llvm

#endif // MIRZEL_PREPROCESSING_IRREDUCIBILITYCHECK_H
