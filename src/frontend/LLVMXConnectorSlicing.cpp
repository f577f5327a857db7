//===- LLVMXConnectorSlicing.cpp - The sliced graph of a connector --------===//
//
// Seeding the slice of every path connection, and the sliced control-flow
// graph over which the path prefixes are enumerated: relevant blocks become
// block nodes, relevant decisions become one decision node per outgoing
// edge, and irrelevant blocks are stood for by their predecessors' nodes.
//
//===----------------------------------------------------------------------===//

#include "frontend/LLVMXConnector.h"

#include "common/MirzelConfig.h"
#include "frontend/LLVMXConnectionManager.h"
#include "frontend/LLVMXControlLocationCreator.h"
#include "frontend/LLVMXPathConnectionManager.h"
#include "frontend/LLVMXPathTranslator.h"

#include "llvm/IR/BasicBlock.h"
#include "llvm/IR/Dominators.h"
#include "llvm/IR/Instruction.h"

#include <set>

namespace mirzel {
namespace LLVMInterface {

typedef LLVMXProgramCreator2::LLVMXConnector LLVMXConnector;

void LLVMXConnector::performSlicing() {
  MirzelConfig const *Config = getMirzelConfig();
  llvm::BasicBlock const *StartBlock = start->block;
  for (auto const &Entry : managers) {
    llvm::BasicBlock const *Target = Entry.first->block;
    if (Entry.second->kind == 1) {
      RelevantPathInstructions &State =
          static_cast<LLVMXPathConnectionManager &>(*Entry.second).relevant;
      if (llvm::Instruction const *Terminator = StartBlock->getTerminator())
        State.addTerminatorInstruction(Terminator);
      if (Config->useAllConditions)
        State.addAllDecisionsLeadingTo(Target);
      State.addDecisionsLeadingTo(Target);
      relevant.insert(State);
    }
    relevant.addRelevantBlock(Target);
  }
  // Such a call changes the input left wherever the paths go on from it,
  // whether or not this connector's paths read the stream themselves.
  relevant.addStreamMoves();
}

LLVMXConnector::SlicedBlockSet
LLVMXConnector::_computeSlicedBlocks(llvm::BasicBlock const *B, bool First) {
  llvm::BasicBlock const *StartBlock = start->block;
  if (!First && B == StartBlock)
    return SlicedBlockSet{sliceRoot};
  auto Known = slicedBlocks.find(B);
  if (Known != slicedBlocks.end())
    return Known->second;

  SlicedBlockSet Nodes;
  // One step per edge. A block reaching B by several successor slots (a
  // switch with two cases to B) has one edge to it, whose condition holds
  // for every value taken there.
  std::set<llvm::BasicBlock const *> Seen;
  for (llvm::User const *U : B->users()) {
    auto const *Terminator = llvm::dyn_cast<llvm::Instruction>(U);
    if (!Terminator || !Terminator->isTerminator())
      continue;
    llvm::BasicBlock const *P = Terminator->getParent();
    if (!Seen.insert(P).second)
      continue;
    bool Dominated = creator->dominatorTree.dominates(B, P);
    // Into the start only its back edges lead; into any other block only
    // the edges that are not back edges.
    if (B == StartBlock ? !Dominated : Dominated)
      continue;
    SlicedBlockSet Before = _computeSlicedBlocks(P, false);
    if (relevant.relevantBlocks.count(P) &&
        relevant.hasRelevantTerminatorInstruction(P) && !Before.empty()) {
      Nodes.insert(Handle<LLVMSlicedBlock>(
          new LLVMSlicedBlock(P, (*Before.begin())->predecessors, B)));
    } else {
      Nodes.insert(Before.begin(), Before.end());
    }
  }

  SlicedBlockSet &Entry = slicedBlocks[B];
  if (relevant.relevantBlocks.count(B))
    Entry.insert(
        Handle<LLVMSlicedBlock>(new LLVMSlicedBlock(B, Nodes, nullptr)));
  else
    Entry.insert(Nodes.begin(), Nodes.end());
  return Entry;
}

void LLVMXConnector::reset() {
  relevant.clearForNewAttempt();
  slicedBlocks.clear();
  translatorsByBlock.clear();
  loopHeaderStartSets.clear();
  flatMemories.clear();
  aliasOrigins.clear();
  for (auto const &Entry : managers)
    Entry.second->reset();
}

} // namespace LLVMInterface
} // namespace mirzel
