//===- RelevantPathInstructions.h - The slice between locations -*- C++ -*-===//
//
// The slicing state of a connector or of one path connection: which
// instructions and which branch decisions between the start block and the
// targets matter. Relevance spreads from decisions to their conditions, from
// instructions to their operands, from PHI nodes to their incoming values
// and the decisions choosing them, from stores to the decisions guarding
// them, and (with preprocessing) from loads to the stores that may write the
// loaded memory. Decisions deeper than decisionLevelLimit control-dependence
// steps below the region entry are left out, so their successors merge.
//
//===----------------------------------------------------------------------===//

#ifndef MIRZEL_FRONTEND_RELEVANTPATHINSTRUCTIONS_H
#define MIRZEL_FRONTEND_RELEVANTPATHINSTRUCTIONS_H

#include "frontend/LLVMXProgramCreator2.h"
#include "frontend/PositionOrder.h"

#include <cstdint>
#include <map>
#include <set>

namespace llvm {
class StoreInst;
} // namespace llvm

namespace mirzel {
namespace LLVMInterface {

/// Known as LLVMXProgramCreator2::LLVMXConnector::RelevantPathInstructions.
/// Every dominance test is relative to `startBlock`: the region is the set
/// of blocks it dominates.
class RelevantPathInstructions {
public:
  typedef std::set<llvm::Instruction const *, cmpInstructionPosition>
      InstructionSet;
  typedef std::set<llvm::StoreInst const *, cmpInstructionPosition> StoreSet;
  typedef std::set<llvm::BasicBlock const *, cmpBlockPosition> BlockSet;
  typedef std::map<llvm::BasicBlock const *, unsigned, cmpBlockPosition>
      BlockLevelMap;

  RelevantPathInstructions(LLVMXProgramCreator2 *Creator,
                           llvm::BasicBlock const *StartBlock)
      : creator(Creator), startBlock(StartBlock) {
    changed();
  }

  /// Makes I relevant and propagates.
  void addInstruction(llvm::Instruction const *I);
  /// Makes the decision of the terminator's block relevant: a conditional
  /// `br` or a `switch` whose condition is a sliceable instruction.
  void addTerminatorInstruction(llvm::Instruction const *Terminator);
  /// The decision level of B (1 for a decision no other decision of the
  /// region controls); adds B's decision when within decisionLevelLimit.
  unsigned addDecisions(llvm::BasicBlock const *B);
  /// addDecisions of every block of B's post-dominance frontier.
  void addDecisionsLeadingTo(llvm::BasicBlock const *B);
  /// Where the loops read streams: keeps on the paths every call of the
  /// region that may put input back into a stream or move its position on
  /// the way into a loop, with the decisions leading to it.
  void addStreamMoves();
  /// addDecisions of every block on the ways into B (useAllConditions).
  void addAllDecisionsLeadingTo(llvm::BasicBlock const *B);
  /// Whether I may enter the slice; PhiVerdict is where a PHI node's
  /// verdict starts.
  bool preprocessInstruction(llvm::Instruction const *I, bool PhiVerdict);
  bool hasRelevantTerminatorInstruction(llvm::BasicBlock const *B) const;
  /// Merges another state into this one (not its creator, start block,
  /// visit marks or work in progress).
  void insert(RelevantPathInstructions const &Other);
  /// Empties every container but `allDecisionsVisited`, for a new attempt.
  void clearForNewAttempt();
  /// Makes B a node of the sliced graph.
  void addRelevantBlock(llvm::BasicBlock const *B);

  /// A number that every change of the state renews and a copy takes over:
  /// two states of equal revision hold the same, so a copy can be skipped.
  /// The containers below change only through the methods above.
  uint64_t getRevision() const { return revision; }

  /// Whether B lies in the region of `startBlock`.
  bool isInRegion(llvm::BasicBlock const *B) const;

  /// Not owned.
  LLVMXProgramCreator2 *creator;
  llvm::BasicBlock const *startBlock;
  /// Preprocessing failed: the path translator represents their values by
  /// variables.
  InstructionSet unsliceableInstructions;
  InstructionSet preprocessedInstructions;
  /// The slice.
  InstructionSet relevantInstructions;
  std::map<llvm::BasicBlock const *, StoreSet, cmpBlockPosition> relevantStores;
  /// Blocks holding a relevant PHI node.
  BlockSet phiBlocks;
  /// Blocks kept for a call that may move a stream (addStreamMoves).
  BlockSet streamMoveBlocks;
  /// Blocks whose decision is relevant.
  BlockSet decisionBlocks;
  /// The nodes of the sliced graph.
  BlockSet relevantBlocks;
  /// Memo of addDecisions.
  BlockLevelMap decisionLevels;
  /// Blocks visited by addAllDecisionsLeadingTo (value 1).
  BlockLevelMap allDecisionsVisited;
  /// Instructions made relevant together with the key (a load's stores);
  /// addInstruction makes an empty entry for everything it adds.
  std::map<llvm::Instruction const *, InstructionSet, cmpInstructionPosition>
      memoryDependencies;
  /// Cuts cycles of preprocessing.
  InstructionSet preprocessingInProgress;

private:
  uint64_t revision = 0;

  /// Gives the state a revision no state had before.
  void changed();
  /// addDecisions with the blocks whose level is being computed; a block met
  /// again on a control-dependence cycle counts like one outside the region.
  unsigned addDecisions(llvm::BasicBlock const *B, BlockSet &InProgress);
  bool preprocessOperands(llvm::Instruction const *I);
  bool preprocessLoad(llvm::Instruction const *Load);
  /// The stores of the loop nest that may write what Load reads, through
  /// the alias sets; And-s their verdicts into Verdict.
  void collectAliasingStores(llvm::Instruction const *Load,
                             llvm::Value const *Pointer, StoreSet &Stores,
                             bool &Verdict);
};

} // namespace LLVMInterface
} // namespace mirzel

#endif // MIRZEL_FRONTEND_RELEVANTPATHINSTRUCTIONS_H
