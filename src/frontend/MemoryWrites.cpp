//===- MemoryWrites.cpp - The writes that may reach each load -------------===//

#include "frontend/MemoryWrites.h"

#include "preprocessing/BlockInfo.h"
#include "llvm/Analysis/AliasAnalysis.h"
#include "llvm/IR/BasicBlock.h"
#include "llvm/IR/CFG.h"
#include "llvm/IR/Function.h"
#include "llvm/IR/InstIterator.h"
#include "llvm/IR/Instructions.h"

using namespace mirzel::LLVMInterface;

MemoryWrites::MemoryWrites(llvm::Function const &F, llvm::AAResults &AA,
                           CallWrites CallMayWrite)
    : aliases(AA), callMayWrite(std::move(CallMayWrite)) {
  for (llvm::BasicBlock const &Block : F) {
    blockNumbers[&Block] = blocks.size();
    blocks.push_back(&Block);
  }
  for (llvm::Instruction const &I : llvm::instructions(F))
    if (isWrite(&I))
      writes.push_back(&I);
}

bool MemoryWrites::isWrite(llvm::Instruction const *I) {
  if (!I->mayWriteToMemory())
    return false;
  // An ordered or volatile load only reads; a fence orders the writes of
  // other threads and writes nothing itself.
  if (llvm::isa<llvm::LoadInst>(I) || llvm::isa<llvm::FenceInst>(I))
    return false;
  return !isMarkerIntrinsic(I);
}

bool MemoryWrites::writesUnknownValue(llvm::Instruction const *I) {
  return !llvm::isa<llvm::StoreInst>(I);
}

bool MemoryWrites::mayWrite(llvm::Instruction const *Write,
                            llvm::MemoryLocation const &Location) {
  if (auto const *Call = llvm::dyn_cast<llvm::CallBase>(Write))
    return callMayWrite(Call, Location);
  // A store, an atomic operation and any other write of one location write
  // only there: LLVM's answer for an ordered atomic (it may write anything)
  // speaks of other threads.
  llvm::Optional<llvm::MemoryLocation> Own =
      llvm::MemoryLocation::getOrNone(Write);
  if (!Own)
    return true;
  return aliases.alias(*Own, Location) != llvm::AliasResult::NoAlias;
}

MemoryWrites::WriteSet const &
MemoryWrites::writesTo(llvm::LoadInst const *Load) {
  return writesTo(llvm::MemoryLocation::get(Load));
}

MemoryWrites::WriteSet const &
MemoryWrites::writesTo(llvm::MemoryLocation const &Location) {
  auto Known = writesByLocation.find(Location);
  if (Known != writesByLocation.end())
    return Known->second;
  WriteSet Writes;
  for (llvm::Instruction const *Write : writes)
    if (mayWrite(Write, Location))
      Writes.insert(Write);
  return writesByLocation.try_emplace(Location, std::move(Writes))
      .first->second;
}

bool MemoryWrites::readsUnknownValue(llvm::LoadInst const *Load) {
  auto Known = unknownReads.find(Load);
  if (Known != unknownReads.end())
    return Known->second;
  // A volatile object may change between two reads without a write here,
  // and so may atomic memory, which another thread or a signal handler
  // writes: whatever its ordering, an atomic load reads such memory.
  bool Unknown = Load->isVolatile() || Load->isAtomic();
  for (llvm::Instruction const *Write : writesTo(Load)) {
    if (Unknown)
      break;
    Unknown = writesUnknownValue(Write) && canReach(Write, Load);
  }
  unknownReads[Load] = Unknown;
  return Unknown;
}

llvm::BitVector const &
MemoryWrites::blocksAfter(llvm::BasicBlock const *Block) {
  auto Known = reachable.find(Block);
  if (Known != reachable.end())
    return Known->second;
  llvm::BitVector Seen(blocks.size());
  std::vector<llvm::BasicBlock const *> Work(llvm::succ_begin(Block),
                                             llvm::succ_end(Block));
  while (!Work.empty()) {
    llvm::BasicBlock const *Next = Work.back();
    Work.pop_back();
    unsigned Number = blockNumbers.lookup(Next);
    if (Seen.test(Number))
      continue;
    Seen.set(Number);
    Work.insert(Work.end(), llvm::succ_begin(Next), llvm::succ_end(Next));
  }
  return reachable.try_emplace(Block, std::move(Seen)).first->second;
}

bool MemoryWrites::canReach(llvm::Instruction const *From,
                            llvm::Instruction const *To) {
  if (From->getParent() == To->getParent() &&
      (From == To || From->comesBefore(To)))
    return true;
  return blocksAfter(From->getParent())
      .test(blockNumbers.lookup(To->getParent()));
}
