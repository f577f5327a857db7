//===- LLVMXPathTranslator.h - One block of a path prefix -------*- C++ -*-===//
//
// A path prefix is a chain of translators, one per block of the sliced
// path, each linked to the translator of the block before it. A translator
// reads the values of its block as they are on this prefix, keeps the
// memory state before each instruction and after the block, and gives the
// condition of the edge from its block to the next translator's block.
// Chains share their prefixes, so a translator may precede several others.
//
//===----------------------------------------------------------------------===//

#ifndef MIRZEL_FRONTEND_LLVMXPATHTRANSLATOR_H
#define MIRZEL_FRONTEND_LLVMXPATHTRANSLATOR_H

#include "frontend/LLVMToXTermTranslator.h"

#include "library/program/XConditionSet.h"

#include <cstdint>
#include <map>
#include <set>
#include <vector>

namespace llvm {
class CallBase;
class PHINode;
} // namespace llvm

namespace mirzel {
namespace LLVMInterface {

class LLVMXProgramCreator2::LLVMXPathTranslator
    : public LLVMXProgramCreator2::LLVMToXTermTranslator {
public:
  /// Shadow conditions, ordered by the terms' creation numbers.
  typedef std::set<Handle<library::XTerm const>> ShadowConditions;

  /// Block's translator after Predecessor (empty for the start block of a
  /// connector), inheriting MemoryState (Predecessor's end state, or the
  /// initial state for the first translator). DecisionSuccessor is the
  /// successor the decision of Predecessor's block takes on this prefix
  /// (null for a block node). SubstitutePhis is clear for the first
  /// translator and for loop headers. The creator of a translator calls
  /// _updateMemoryState once it is linked.
  LLVMXPathTranslator(LLVMXProgramCreator2 *Creator,
                      llvm::BasicBlock const *Block,
                      Handle<LLVMXPathTranslator> Predecessor,
                      Handle<library::XMemoryState> MemoryState,
                      LLVMXConnector *Connector,
                      llvm::BasicBlock const *DecisionSuccessor,
                      bool SubstitutePhis);

  bool addToCache(llvm::Value const *V,
                  Handle<library::XTerm const> T) override;
  Handle<library::XMemoryState> getMemoryState() override;
  Handle<library::XMemoryState>
  getMemoryState(llvm::Instruction const *I) const override;
  bool isInMemory(Handle<library::XTerm const> T) override;
  /// V as it is on this prefix: instructions of earlier blocks through the
  /// predecessors, φ-nodes of this block by their incoming value.
  Handle<library::XTerm const> translate(llvm::Value const *V) override;

  /// Recomputes statesBeforeInstructions and memoryState over the block,
  /// starting again from the state the translator was made with, so that
  /// refreshing the first translator of a connector is a plain second call.
  void _updateMemoryState();

  /// The condition of the edge from this block to Next's block, or an empty
  /// handle when there is none or it cannot be determined. Marks Next
  /// infeasible when the condition is a constant that excludes the edge.
  Handle<library::XTerm const> getCondition(LLVMXPathTranslator const *Next);

  /// The facts that hold whenever T is evaluated but that T does not
  /// express: casts keep values, booleans read as 0 or 1, input streams
  /// never run below empty. Only T's top level is inspected.
  ShadowConditions getShadowConditions(Handle<library::XTerm const> T);
  /// Adds the shadow conditions of every term this translator has made.
  void registerShadowConditionSet(Handle<library::XConditionSet> Conditions);

  llvm::BasicBlock const *block;
  Handle<LLVMXPathTranslator> predecessor;
  /// After construction: the state at the end of the block.
  Handle<library::XMemoryState> memoryState;
  /// After construction: the state with which the path enters the block,
  /// the predecessor's end state with what the edge shows applied.
  Handle<library::XMemoryState> enteringState;
  /// The reads that the edge into this block showed to have taken input.
  std::set<llvm::CallBase const *> readsTakingInput;
  /// Lookup only; never iterated.
  std::map<llvm::Instruction const *, Handle<library::XMemoryState>>
      statesBeforeInstructions;
  /// Set when the edge into this block has a constant condition that
  /// excludes it.
  mutable bool infeasible = false;
  /// Clear for a loop header or the start block: its φ-nodes then stand for
  /// the location's variables.
  bool substitutePhis;
  /// Side blocks that optimized slicing merged into this step.
  std::set<llvm::BasicBlock const *> mergedBlocks;
  /// The incoming values of this block's φ-nodes on this prefix. Lookup
  /// only; never iterated.
  std::map<llvm::PHINode const *, Handle<library::XTerm const>> phiValues;
  /// Not owned.
  LLVMXConnector *connector;
  llvm::BasicBlock const *decisionSuccessor = nullptr;
  /// How many prefixes of the enumeration this translator stands for: one,
  /// or the sum over the prefixes it joins.
  uint64_t pathCount = 1;
  /// For a translator that joins prefixes reaching its block with the same
  /// effect: those prefixes, each still a translator of this block on its
  /// own chain. This translator follows the first one's chain; its
  /// conditions are the disjunction of theirs.
  std::vector<Handle<LLVMXPathTranslator>> joinedPrefixes;

private:
  /// The predecessor's end state, or the state given to the first
  /// translator; where every run of _updateMemoryState starts.
  Handle<library::XMemoryState> inheritedState;

  /// Whether slicing kept I (loads and stores are followed only then).
  bool isRelevant(llvm::Instruction const *I) const;
  void updateForLoad(llvm::Instruction const *I);
  void updateForStore(llvm::Instruction const *I);
  /// Gives the memory a call may change new values.
  void updateForCall(llvm::Instruction const *I);
  /// Gives the memory an atomic operation, or any other write of an unknown
  /// value, may change new values.
  void updateForUnknownWrite(llvm::Instruction const *I);
  /// Whether the loops may read through Pointer, and it is no value that
  /// slicing dropped from the region after the start.
  bool mayBeReadInLoops(llvm::Value const *Pointer);
  /// Lowers the remaining input of the stream of every read on this prefix
  /// that the edge into this block shows to have taken input, and that no
  /// edge before it did; the read must take input from one stream unless it
  /// meets the end (LLVMXProgramCreator2::readLowersStream).
  void updateForReadsTakingInput();
  /// Lowers the input left in the stream Read reads by one unit.
  void lowerInputLeft(llvm::CallBase const *Read);
  /// Which side of its branch the decision of this block takes towards
  /// Next: 1 true, 0 false, -1 none or unknown.
  int getBranchSide(LLVMXPathTranslator const *Next) const;
  /// For the first translator of a chain: its location gets a variable for
  /// the input left in every stream the loops read that is defined there.
  void keepInputLeft();
  /// Gives the input left in every stream the loops read a new value where
  /// a call may put input back or move a position.
  void updateForStreamMoves(llvm::Instruction const *I);
  /// Binds O to a fresh variable at the root when its value before the
  /// start location is what a load or store through A needs.
  void freshValueIfDefinedBefore(llvm::Instruction const *I,
                                 Handle<library::XTerm const> A,
                                 Handle<library::XMemoryObject const> O);
  Handle<library::XTerm const>
  getBranchCondition(LLVMXPathTranslator const *Next);
  Handle<library::XTerm const>
  getSwitchCondition(LLVMXPathTranslator const *Next);
};

} // namespace LLVMInterface
} // namespace mirzel

#endif // MIRZEL_FRONTEND_LLVMXPATHTRANSLATOR_H
