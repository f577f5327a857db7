//===- RelevantPathInstructions.cpp - The slice between two locations -----===//

#include "frontend/RelevantPathInstructions.h"

#include "common/MirzelConfig.h"
#include "common/TimeOutException.h"
#include "frontend/LLVMXControlLocationCreator.h"
#include "frontend/SimpleBackwardSubstitutor.h"
#include "preprocessing/BlockInfo.h"
#include "preprocessing/MyPostDominanceFrontier.h"

#include "llvm/Analysis/AliasSetTracker.h"
#include "llvm/Analysis/MemoryLocation.h"
#include "llvm/IR/DataLayout.h"
#include "llvm/IR/Dominators.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/LLVMContext.h"
#include "llvm/IR/Module.h"
#include "llvm/Support/raw_ostream.h"

using namespace mirzel::library;

namespace mirzel {
namespace LLVMInterface {

// Grows the slice of LLVM instructions and branch decisions that matter on the paths from a start
// block, over the blocks that block dominates. Preprocessing goes first: it decides whether an
// instruction can be sliced and, for a load, notes the stores it depends on. Adding an instruction
// then reads those results and spreads to operands, noted stores and the decisions that lead to
// stores and PHI inputs, which in turn add their own conditions. The walks are mutually recursive,
// and the containers they fill double as the visited marks that end them. Mutations renew a
// revision number by which copies of a state can be compared.
typedef LLVMXProgramCreator2::SimpleBackwardSubstitutor
    SimpleBackwardSubstitutor;

namespace {

/// How slicing treats an instruction.
enum class InstructionClass { Load, Operands, Store, Phi, Rejected, Other };

// Shared by addInstruction and preprocessInstruction, so both treat an opcode alike. Arithmetic
// and conversions are caught by the test before the switch, which therefore names only the
// remaining opcodes.
InstructionClass classify(llvm::Instruction const *I) {
  if (I->isBinaryOp() || I->isCast())
    return InstructionClass::Operands;
  switch (I->getOpcode()) {
  case llvm::Instruction::Load:
    return InstructionClass::Load;
  case llvm::Instruction::Store:
    return InstructionClass::Store;
  case llvm::Instruction::PHI:
    return InstructionClass::Phi;
  case llvm::Instruction::Alloca:
  case llvm::Instruction::ICmp:
  case llvm::Instruction::FCmp:
  case llvm::Instruction::GetElementPtr:
  case llvm::Instruction::Call:
  case llvm::Instruction::Select:
  case llvm::Instruction::VAArg:
  case llvm::Instruction::ExtractValue:
  // The value translation reads these two as a negation and as their
  // operand, so they depend on their operands like arithmetic does.
  case llvm::Instruction::FNeg:
  case llvm::Instruction::Freeze:
    return InstructionClass::Operands;
  case llvm::Instruction::Invoke:
  case llvm::Instruction::CallBr:
  case llvm::Instruction::ExtractElement:
  case llvm::Instruction::InsertElement:
  case llvm::Instruction::ShuffleVector:
  case llvm::Instruction::InsertValue:
    return InstructionClass::Rejected;
  // Whatever is not named above, such as a fence or a landing pad. It is refused like the rejected
  // group, but preprocessing also prints it to the error stream.
  default:
    return InstructionClass::Other;
  }
}

/// The condition of a conditional `br` or a `switch`, else null.
llvm::Value const *getDecisionCondition(llvm::Instruction const *Terminator) {
  // A conditional `br` has three operands, the condition first and then its two successors; an
  // unconditional one has only its target. The terminator must not be null here, since dyn_cast
  // does not accept null.
  if (auto const *Br = llvm::dyn_cast<llvm::BranchInst>(Terminator))
    return Br->getNumOperands() == 3 ? Br->getOperand(0) : nullptr;
  if (auto const *Switch = llvm::dyn_cast<llvm::SwitchInst>(Terminator))
    return Switch->getOperand(0);
  return nullptr;
}

bool debugSlicing() { return getMirzelConfig()->debugLevel > 2; }

} // namespace

// Dominance is reflexive, so the start block belongs to its own region.
bool RelevantPathInstructions::isInRegion(llvm::BasicBlock const *B) const {
  return creator->dominatorTree.dominates(startBlock, B);
}

//===----------------------------------------------------------------------===//
// Decisions
//===----------------------------------------------------------------------===//

void RelevantPathInstructions::addDecisionsLeadingTo(
    llvm::BasicBlock const *B) {
  MirzelConfig const *Config = getMirzelConfig();
  // All four tests must hold before the decisions are dropped, and the last one limits this to a
  // region starting at the first outermost loop header.
  if (Config->doNotUseConditionsOfArtLoop &&
      Config->enableBackwardSubstitution &&
      !creator->outermostHeaders.empty() &&
      creator->outermostHeaders.front() == startBlock)
    return;
  // The post-dominance frontier of B holds the blocks whose branching decides whether B is
  // reached. Without an entry nothing controls B, and there is nothing to add.
  MyPostDominanceFrontier::DomSetType const *Frontier =
      creator->postDominanceFrontier.find(B);
  if (!Frontier)
    return;
  // The walk may grow the frontier map; work on a copy.
  MyPostDominanceFrontier::DomSetType Copy = *Frontier;
  for (llvm::BasicBlock const *F : Copy)
    if (F)
      addDecisions(F);
}

unsigned RelevantPathInstructions::addDecisions(llvm::BasicBlock const *B) {
  // The set lives for one outermost call. A later call starts with an empty one and relies on the
  // levels recorded so far.
  BlockSet InProgress;
  return addDecisions(B, InProgress);
}

unsigned RelevantPathInstructions::addDecisions(llvm::BasicBlock const *B,
                                                BlockSet &InProgress) {
  // A level is recorded even when it exceeds the limit, so a decision once left out for its depth
  // is not tried again before the levels are cleared.
  auto Known = decisionLevels.find(B);
  if (Known != decisionLevels.end())
    return Known->second;
  // Zero marks a block outside the region or one already on the current recursion path. It is not
  // recorded, because the same block may get a real level when reached another way.
  if (!isInRegion(B) || !InProgress.insert(B).second)
    return 0;

  unsigned Level = 0;
  if (MyPostDominanceFrontier::DomSetType const *Frontier =
          creator->postDominanceFrontier.find(B)) {
    MyPostDominanceFrontier::DomSetType Copy = *Frontier;
    for (llvm::BasicBlock const *F : Copy) {
      // A block that B dominates is decided only after B, as with a loop latch leading back to
      // header B. Counting it would make B depend on its own successors; the test also drops B
      // itself.
      if (!F || creator->dominatorTree.dominates(B, F))
        continue;
      unsigned Controlling = addDecisions(F, InProgress);
      // The shortest chain of controlling decisions wins, and zero means none was seen yet. With
      // controlling levels 2 and then 0, Level becomes 3 and then min(3, 1) = 1.
      Level = Level == 0 ? Controlling + 1 : std::min(Level, Controlling + 1);
    }
  }
  if (Level == 0)
    Level = 1;
  InProgress.erase(B);

  int Limit = getMirzelConfig()->decisionLevelLimit;
  // A limit of zero or less means no limit. With a limit of 2, levels 1 and 2 are added and level
  // 3 is not. The controlling decisions were handled in the recursion above, so they enter before
  // this one.
  if (Limit <= 0 || Level <= static_cast<unsigned>(Limit))
    addTerminatorInstruction(B->getTerminator());
  changed();
  // Adding the condition can lead back to B through a PHI node or a store and record its level
  // first; insert then keeps that entry.
  decisionLevels.insert(std::make_pair(B, Level));
  return Level;
}

void RelevantPathInstructions::addAllDecisionsLeadingTo(
    llvm::BasicBlock const *B) {
  if (allDecisionsVisited.count(B) || !isInRegion(B))
    return;
  changed();
  // Marked before the recursion, so that a loop in the control flow ends the walk.
  allDecisionsVisited[B] = 1;
  // The predecessors of B are found as the terminators that use it as an operand. A `switch`
  // naming B in several cases turns up several times, and the marks make the repeats harmless.
  for (llvm::User const *U : B->users()) {
    auto const *Terminator = llvm::dyn_cast<llvm::Instruction>(U);
    if (!Terminator || !Terminator->isTerminator())
      continue;
    llvm::BasicBlock const *P = Terminator->getParent();
    addDecisions(P);
    addAllDecisionsLeadingTo(P);
  }
}

void RelevantPathInstructions::addTerminatorInstruction(
    llvm::Instruction const *Terminator) {
  if (!Terminator)
    return;
  llvm::BasicBlock const *B = Terminator->getParent();
  if (decisionBlocks.count(B) || !isInRegion(B))
    return;
  // A condition that is a constant or a function argument is no instruction, so such a decision is
  // not recorded.
  auto const *Condition = llvm::dyn_cast_or_null<llvm::Instruction>(
      getDecisionCondition(Terminator));
  // Preprocessing must come before addInstruction, which reads the unsliceable set and the memory
  // dependencies it fills. If the condition is refused, the block does not become a decision
  // block.
  if (!Condition || !preprocessInstruction(Condition, true))
    return;
  addInstruction(Condition);
  if (debugSlicing()) {
    llvm::outs() << "adding at block " << B->getName() << "\n";
    llvm::outs() << "adding terminator instruction: " << *Terminator << "\n";
  }
  changed();
  relevantBlocks.insert(B);
  decisionBlocks.insert(B);
}

bool RelevantPathInstructions::hasRelevantTerminatorInstruction(
    llvm::BasicBlock const *B) const {
  if (!decisionBlocks.count(B))
    return false;
  llvm::Instruction const *Terminator = B->getTerminator();
  return Terminator && getDecisionCondition(Terminator);
}

//===----------------------------------------------------------------------===//
// Relevant instructions
//===----------------------------------------------------------------------===//

void RelevantPathInstructions::addInstruction(llvm::Instruction const *I) {
  checkTimeLimit(creator->startTime, " slicing");
  if (relevantInstructions.count(I))
    return;
  llvm::BasicBlock const *B = I->getParent();
  if (!isInRegion(B)) {
    // A value from before the region is an input of the paths: it needs a
    // term, not a place in the slice.
    if (!llvm::isa<llvm::StoreInst>(I))
      creator->backwardSubstitutor->translate(I);
    return;
  }
  changed();
  relevantBlocks.insert(B);
  // The block is kept as a node, but the instruction stays out of the slice and relevance does not
  // spread from it.
  if (unsliceableInstructions.count(I))
    return;

  // Inserted before its operands are visited: a PHI node and the increment feeding it refer to
  // each other, and this entry stops the second visit.
  relevantInstructions.insert(I);
  if (debugSlicing()) {
    llvm::outs() << "adding at block " << B->getName() << "\n";
    llvm::outs() << "adding instruction: " << *I << "\n";
  }

  switch (classify(I)) {
  // Only the address is followed here. The stores that supply the loaded value come from the
  // memory dependencies at the end.
  case InstructionClass::Load:
    if (auto const *Pointer = llvm::dyn_cast<llvm::Instruction>(
            llvm::cast<llvm::LoadInst>(I)->getPointerOperand()))
      addInstruction(Pointer);
    break;
  case InstructionClass::Operands:
  case InstructionClass::Store:
    for (llvm::Value const *Operand : I->operands())
      if (auto const *OperandInstruction =
              llvm::dyn_cast<llvm::Instruction>(Operand))
        addInstruction(OperandInstruction);
    // A store matters only on paths that reach it, so the decisions controlling its block become
    // relevant too. Its value and address were added just above.
    if (auto const *Store = llvm::dyn_cast<llvm::StoreInst>(I)) {
      relevantStores[B].insert(Store);
      addDecisionsLeadingTo(B);
    }
    break;
  case InstructionClass::Phi: {
    auto const *Phi = llvm::cast<llvm::PHINode>(I);
    phiBlocks.insert(B);
    auto Loop = creator->loopsByHeader.find(B);
    if (Loop != creator->loopsByHeader.end() && Loop->second) {
      auto Creator = creator->creatorsByBlock.find(B);
      if (Creator != creator->creatorsByBlock.end() && Creator->second)
        // The header's PHI node is a variable of its location: every
        // connection ending there learns of it.
        Creator->second->registerVariable(Phi);
    }
    for (unsigned Index = 0, End = Phi->getNumIncomingValues(); Index != End;
         ++Index) {
      llvm::BasicBlock const *Incoming = Phi->getIncomingBlock(Index);
      // If a predecessor is listed more than once, as with several `switch` cases to one target,
      // LLVM requires equal values for it, so looking up by block loses nothing.
      llvm::Value const *Value = Phi->getIncomingValueForBlock(Incoming);
      relevantBlocks.insert(Incoming);
      addDecisionsLeadingTo(Incoming);
      if (auto const *ValueInstruction =
              llvm::dyn_cast<llvm::Instruction>(Value))
        addInstruction(ValueInstruction);
    }
    break;
  }
  case InstructionClass::Rejected:
  case InstructionClass::Other:
    break;
  }

  // addInstruction of a dependency may add entries to the map; walk a copy.
  InstructionSet Dependencies = memoryDependencies[I];
  // Filled for a load by preprocessLoad. For an instruction without recorded stores the lookup has
  // just created an empty set and nothing follows.
  for (llvm::Instruction const *D : Dependencies)
    addInstruction(D);
}

void RelevantPathInstructions::addStreamMoves() {
  if (getMirzelConfig()->disableFunctions ||
      creator->streamsLoweredInLoops().empty())
    return;
  // After such a call the input left in a stream is unknown on every path
  // on from it, into the loop it lies in or into a loop after it; a path
  // that passes it must not merge with one that does not.
  for (llvm::BasicBlock const &Block : *creator->function) {
    if (!isInRegion(&Block) || !creator->mayReachLoops(&Block) ||
        !creator->blockMovesStreams(&Block))
      continue;
    changed();
    // The block becomes a node of its own without any of its instructions entering the slice.
    relevantBlocks.insert(&Block);
    streamMoveBlocks.insert(&Block);
    addDecisionsLeadingTo(&Block);
  }
}

//===----------------------------------------------------------------------===//
// Preprocessing
//===----------------------------------------------------------------------===//

bool RelevantPathInstructions::preprocessInstruction(llvm::Instruction const *I,
                                                     bool PhiVerdict) {
  // With preprocessing off everything is accepted and no memory dependencies are recorded, so a
  // relevant load does not pull in stores.
  if (!getMirzelConfig()->preprocessingForSlicing)
    return true;
  if (unsliceableInstructions.count(I))
    return false;
  // An instruction still in progress counts as sliceable, so a cycle does not fail by itself. For
  // `x = x + 1` in memory, the load asks for the store, the store for the addition, and the
  // addition for the same load, which answers true here.
  if (preprocessedInstructions.count(I) || preprocessingInProgress.count(I))
    return true;
  llvm::BasicBlock const *B = I->getParent();
  // Values from before the region are turned into terms by addInstruction rather than sliced, so
  // they need no verdict.
  if (!isInRegion(B))
    return true;

  if (debugSlicing()) {
    llvm::outs() << "preprocessing at block " << B->getName() << "\n";
    llvm::outs() << "preprocessing instruction: " << *I << "\n";
  }
  changed();
  preprocessingInProgress.insert(I);

  bool Verdict = false;
  switch (classify(I)) {
  case InstructionClass::Operands:
    Verdict = preprocessOperands(I);
    // The operands have been preprocessed by now and keep their own verdicts; only the call itself
    // is refused.
    if (llvm::isa<llvm::CallInst>(I) && getMirzelConfig()->disableFunctions)
      Verdict = false;
    break;
  case InstructionClass::Store: {
    llvm::Value const *Stored =
        llvm::cast<llvm::StoreInst>(I)->getValueOperand();
    auto const *StoredInstruction = llvm::dyn_cast<llvm::Instruction>(Stored);
    // Only the stored value decides. A constant or an argument passes at once, and the address is
    // not examined here.
    Verdict =
        !StoredInstruction || preprocessInstruction(StoredInstruction, true);
    break;
  }
  case InstructionClass::Phi: {
    auto const *Phi = llvm::cast<llvm::PHINode>(I);
    // Starting from false, a PHI node outside loop headers needs at least one incoming value that
    // is sliceable or no instruction. The recursive calls pass true; the verdict then cannot fail,
    // and the loop below serves to preprocess the incoming values.
    Verdict = PhiVerdict;
    auto Loop = creator->loopsByHeader.find(B);
    if (Loop != creator->loopsByHeader.end() && Loop->second) {
      // A loop header's PHI node is a variable of its location; the cycle
      // through the loop body ends here.
      preprocessedInstructions.insert(I);
      Verdict = true;
    }
    for (unsigned Index = 0, End = Phi->getNumIncomingValues(); Index != End;
         ++Index) {
      llvm::Value const *Value =
          Phi->getIncomingValueForBlock(Phi->getIncomingBlock(Index));
      auto const *ValueInstruction = llvm::dyn_cast<llvm::Instruction>(Value);
      if (!ValueInstruction || preprocessInstruction(ValueInstruction, true))
        Verdict = true;
    }
    break;
  }
  case InstructionClass::Load:
    Verdict = preprocessLoad(I);
    break;
  case InstructionClass::Rejected:
    Verdict = false;
    break;
  case InstructionClass::Other:
    llvm::errs() << "unkown instruction1:\n" << *I << "\n";
    Verdict = false;
    break;
  }

  // The verdict is final until the sets are cleared, since later calls find the instruction in one
  // of them and return early.
  if (Verdict)
    preprocessedInstructions.insert(I);
  else
    unsliceableInstructions.insert(I);
  preprocessingInProgress.erase(I);
  return Verdict;
}

bool RelevantPathInstructions::preprocessOperands(llvm::Instruction const *I) {
  bool Verdict = true;
  // Every operand is preprocessed, also after a failure.
  for (llvm::Value const *Operand : I->operands())
    if (auto const *OperandInstruction =
            llvm::dyn_cast<llvm::Instruction>(Operand))
      if (!preprocessInstruction(OperandInstruction, true))
        Verdict = false;
  return Verdict;
}

bool RelevantPathInstructions::preprocessLoad(llvm::Instruction const *Load) {
  MirzelConfig const *Config = getMirzelConfig();
  llvm::Value const *Pointer =
      llvm::cast<llvm::LoadInst>(Load)->getPointerOperand();

  if (auto const *PointerInstruction =
          llvm::dyn_cast<llvm::Instruction>(Pointer)) {
    // An address that cannot be sliced settles the matter before any store is looked at. Globals
    // and arguments are not instructions and skip this whole block.
    if (!preprocessInstruction(PointerInstruction, true))
      return false;
    if (Config->disableDS) {
      // Without data-structure reasoning a load is sliceable only when its
      // address is expressible at the start location.
      SimpleBackwardSubstitutor Substitutor(creator, false);
      // The exception is thrown as a pointer, so the handler has to delete it. An undefined term
      // means the address cannot be expressed, which makes the load unsliceable.
      try {
        Handle<XTerm const> Term = Substitutor.translate(Pointer);
        IsDefined Checker(creator->startLocationCreator->location, nullptr,
                          false, creator->shadowEnvironment);
        if (!Term || !Checker.check(Term))
          return false;
      } catch (SimpleBackwardSubstitutor::UndefinedTermException *E) {
        delete E;
        return false;
      }
    }
  }

  // Stores are ignored in this mode: the load is accepted and no dependencies are recorded for it.
  if (Config->disableMemoryUpdate)
    return true;

  bool Verdict = true;
  StoreSet Stores;
  if (Config->disableAliasAnalysis) {
    // Without alias sets only stores through the very same pointer value are found. The operand
    // comparison excludes stores that write the pointer itself somewhere, and stores outside the
    // loop blocks are passed over.
    for (llvm::User const *U : Pointer->users()) {
      auto const *Store = llvm::dyn_cast<llvm::StoreInst>(U);
      if (!Store || Store->getPointerOperand() != Pointer ||
          !creator->loopBlocks.count(Store->getParent()))
        continue;
      if (!preprocessInstruction(Store, true))
        Verdict = false;
      Stores.insert(Store);
    }
  } else {
    collectAliasingStores(Load, Pointer, Stores, Verdict);
  }

  // One unsliceable store makes the load unsliceable, and then none of its stores is recorded, not
  // even the sliceable ones, as the loaded value could not be followed through all of them.
  if (Verdict)
    memoryDependencies[Load].insert(Stores.begin(), Stores.end());
  return Verdict;
}

void RelevantPathInstructions::collectAliasingStores(
    llvm::Instruction const *Load, llvm::Value const *Pointer, StoreSet &Stores,
    bool &Verdict) {
  MirzelConfig const *Config = getMirzelConfig();
  llvm::DataLayout const &Layout = Load->getModule()->getDataLayout();
  // The size in whole bytes that a store of this type may overwrite: 1 for i1, 3 for i17. A
  // scalable vector has no fixed size, so its location below covers anything around the pointer.
  llvm::TypeSize Size = Layout.getTypeStoreSize(Load->getType());
  // The load's type-based tag narrows the set.
  llvm::AAMDNodes Tags;
  Tags.TBAA = Load->getMetadata(llvm::LLVMContext::MD_tbaa);
  llvm::MemoryLocation Location(
      Pointer,
      Size.isScalable() ? llvm::LocationSize::beforeOrAfterPointer()
                        : llvm::LocationSize::precise(Size.getFixedSize()),
      Tags);
  // The query may add the location to the creator's tracker and merge sets there, so it is not a
  // pure lookup.
  llvm::AliasSet &Set = creator->aliasSetTracker.getAliasSetFor(Location);

  SimpleBackwardSubstitutor Substitutor(creator, true);
  Handle<XTerm const> LoadedPointer = Substitutor.translate(Pointer);
  for (auto It = Set.begin(), End = Set.end(); It != End; ++It) {
    llvm::Value const *W = It.getPointer();
    for (llvm::User const *U : W->users()) {
      auto const *Store = llvm::dyn_cast<llvm::StoreInst>(U);
      if (!Store || Store->getPointerOperand() != W ||
          !creator->loopBlocks.count(Store->getParent()))
        continue;
      Handle<XTerm const> Written = Substitutor.translate(W);
      // Two addresses whose terms differ are taken not to overlap, and the store is skipped. The
      // flag tells the creator that the result rests on this assumption. If either address has no
      // term, the store is kept.
      if (Config->makeOptimisticAliasAssumptions && LoadedPointer && Written &&
          LoadedPointer->compare(Written) != 0) {
        creator->optimisticAliasAssumption = true;
        continue;
      }
      if (!preprocessInstruction(Store, true))
        Verdict = false;
      Stores.insert(Store);
    }
  }
}

//===----------------------------------------------------------------------===//
// Merging and resetting
//===----------------------------------------------------------------------===//

void RelevantPathInstructions::addRelevantBlock(llvm::BasicBlock const *B) {
  changed();
  relevantBlocks.insert(B);
}

void RelevantPathInstructions::changed() {
  // Numbers never repeat, so that equal revisions mean equal contents even
  // between two states, one a copy of the other.
  static uint64_t LastRevision = 0;
  // The counter is shared by all states. If a state with revision 7 is copied and both then
  // change, they get 8 and 9, not 8 twice. Counting starts at 1, so the initial 0 does not outlast
  // the constructor.
  revision = ++LastRevision;
}

void RelevantPathInstructions::insert(RelevantPathInstructions const &Other) {
  changed();
  // An instruction may end up unsliceable from one state and preprocessed from the other. The
  // refusal wins, because preprocessInstruction looks at the unsliceable set first.
  unsliceableInstructions.insert(Other.unsliceableInstructions.begin(),
                                 Other.unsliceableInstructions.end());
  preprocessedInstructions.insert(Other.preprocessedInstructions.begin(),
                                  Other.preprocessedInstructions.end());
  relevantInstructions.insert(Other.relevantInstructions.begin(),
                              Other.relevantInstructions.end());
  relevantBlocks.insert(Other.relevantBlocks.begin(),
                        Other.relevantBlocks.end());
  phiBlocks.insert(Other.phiBlocks.begin(), Other.phiBlocks.end());
  streamMoveBlocks.insert(Other.streamMoveBlocks.begin(),
                          Other.streamMoveBlocks.end());
  decisionBlocks.insert(Other.decisionBlocks.begin(),
                        Other.decisionBlocks.end());
  // For a block known to both states the level already here stays: with 1 here and 2 in Other, it
  // remains 1.
  decisionLevels.insert(Other.decisionLevels.begin(),
                        Other.decisionLevels.end());
  // Merged key by key. Inserting the map as a range would drop Other's stores for a block that
  // already has an entry here.
  for (auto const &Entry : Other.relevantStores)
    relevantStores[Entry.first].insert(Entry.second.begin(),
                                       Entry.second.end());
  for (auto const &Entry : Other.memoryDependencies)
    memoryDependencies[Entry.first].insert(Entry.second.begin(),
                                           Entry.second.end());
}

void RelevantPathInstructions::clearForNewAttempt() {
  changed();
  unsliceableInstructions.clear();
  preprocessedInstructions.clear();
  relevantInstructions.clear();
  relevantStores.clear();
  phiBlocks.clear();
  streamMoveBlocks.clear();
  decisionBlocks.clear();
  relevantBlocks.clear();
  // Must be emptied together with the decision blocks: a remembered level makes addDecisions
  // return early, and the decision would not be added again.
  decisionLevels.clear();
  // Goes together with the preprocessed set. A load still marked as preprocessed would not collect
  // its stores again and would enter the next slice without them.
  memoryDependencies.clear();
  preprocessingInProgress.clear();
}

} // namespace LLVMInterface
} // namespace mirzel
