//===- IrreducibilityCheck.cpp - Cycles entered at two blocks ------------===//

#include "preprocessing/IrreducibilityCheck.h"

#include "common/MirzelConfig.h"

#include "llvm/ADT/SCCIterator.h"
#include "llvm/IR/CFG.h"
#include "llvm/IR/Function.h"

#include <algorithm>

using namespace llvm;

namespace mirzel {
namespace LLVMPreprocessing {

namespace {

/// Removes every edge that enters Node; its own predecessor set is kept.
void cutEdgesInto(MyCFGNode *Node) {
  for (MyCFGNode *Pred : Node->predecessors)
    Pred->successors.erase(Node);
}

} // namespace

MyCFG::~MyCFG() {
  for (MyCFGNode *Node : allNodes)
    delete Node;
}

MyCFGNode *getMyCFGNode(BasicBlock const *Block, MyCFG &Graph,
                        std::map<BasicBlock const *, MyCFGNode *> &Nodes) {
  auto Found = Nodes.find(Block);
  if (Found != Nodes.end())
    return Found->second;
  auto *Node = new MyCFGNode(Block, Graph.allNodes.size() + 1);
  Graph.allNodes.push_back(Node);
  Nodes.insert({Block, Node});
  Graph.successors.insert(Node);
  return Node;
}

bool checkIrreducibility(MyCFG &Graph) {
  // Each round cuts the edges into at least one node, so the rounds end.
  while (true) {
    std::vector<MyCFGNode *> Headers;
    for (scc_iterator<MyCFG *> SCC = scc_begin(&Graph); !SCC.isAtEnd(); ++SCC) {
      std::vector<MyCFGNode *> const &Component = *SCC;
      // A block that loops to itself cannot be entered twice.
      if (Component.size() < 2)
        continue;
      std::set<MyCFGNode *> Members(Component.begin(), Component.end());
      MyCFGNode *Entry = nullptr;
      for (MyCFGNode *Node : Component) {
        bool EnteredFromOutside = false;
        for (MyCFGNode *Pred : Node->predecessors)
          if (!Members.count(Pred)) {
            EnteredFromOutside = true;
            break;
          }
        if (!EnteredFromOutside)
          continue;
        if (Entry)
          return true;
        Entry = Node;
      }
      // A cycle that nothing outside reaches has no header.
      if (Entry)
        Headers.push_back(Entry);
    }
    if (Headers.empty())
      return false;
    // Cutting back edges and entering edges of each header leaves the cycles
    // nested in its loop for the next round.
    for (MyCFGNode *Header : Headers)
      cutEdgesInto(Header);
  }
}

bool isIrreducible(Function *F, BasicBlock const *Header) {
  if (F->empty())
    return false;
  MyCFG Graph(&F->getEntryBlock());
  std::map<BasicBlock const *, MyCFGNode *> Nodes;
  for (BasicBlock const &Block : *F) {
    MyCFGNode *Node = getMyCFGNode(&Block, Graph, Nodes);
    if (Instruction const *Terminator = Block.getTerminator())
      for (BasicBlock const *Succ : successors(Terminator))
        if (Succ->getParent() == F)
          Node->successors.insert(getMyCFGNode(Succ, Graph, Nodes));
    for (BasicBlock const *Pred : predecessors(&Block))
      if (Pred->getParent() == F)
        Node->predecessors.insert(getMyCFGNode(Pred, Graph, Nodes));
  }

  MirzelConfig const *Config = getMirzelConfig();
  bool WholeFunction =
      Config->enableBackwardSubstitution && !Config->useBoundMethod3Local;
  if (!WholeFunction) {
    // Only the region of Header counts: cut every edge into a node of the
    // other components (all of them when no header is given).
    MyCFGNode *HeaderNode =
        Header ? getMyCFGNode(Header, Graph, Nodes) : nullptr;
    std::vector<MyCFGNode *> Outside;
    for (scc_iterator<MyCFG *> SCC = scc_begin(&Graph); !SCC.isAtEnd(); ++SCC) {
      std::vector<MyCFGNode *> const &Component = *SCC;
      bool HoldsHeader =
          HeaderNode && std::find(Component.begin(), Component.end(),
                                  HeaderNode) != Component.end();
      if (!HoldsHeader)
        Outside.insert(Outside.end(), Component.begin(), Component.end());
    }
    for (MyCFGNode *Node : Outside)
      cutEdgesInto(Node);
  }
  return checkIrreducibility(Graph);
}

} // namespace LLVMPreprocessing
} // namespace mirzel
