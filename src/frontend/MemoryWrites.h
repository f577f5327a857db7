//===- MemoryWrites.h - The writes that may reach each load -----*- C++ -*-===//
//
// Which instructions of one function may change the memory a load reads,
// and which of them can run before it. The front end asks this for every
// load it translates, from several places (the stores before the loops, the
// reads before a nest, the calls and other writes of unknown values), so
// the answers, and the reachability between blocks behind them, are kept.
//
// The rule of what writes memory is written here once:
// - a store writes its value to what its pointer may point to;
// - a call writes what the callee may write (the caller's rule decides);
// - a load writes nothing, whatever its ordering; a fence writes nothing;
// - every other instruction that may write memory (atomicrmw, cmpxchg, an
//   instruction kind not named here) writes an unknown value to what it may
//   point to, or, where it names no memory, to any memory.
//
//===----------------------------------------------------------------------===//

#ifndef MIRZEL_FRONTEND_MEMORYWRITES_H
#define MIRZEL_FRONTEND_MEMORYWRITES_H

#include "llvm/ADT/BitVector.h"
#include "llvm/ADT/DenseMap.h"
#include "llvm/Analysis/MemoryLocation.h"

#include <functional>
#include <set>
#include <vector>

namespace llvm {
class AAResults;
class BasicBlock;
class CallBase;
class Function;
class Instruction;
class LoadInst;
} // namespace llvm

namespace mirzel {
namespace LLVMInterface {

class MemoryWrites {
public:
  /// Whether a call may write memory at a location.
  typedef std::function<bool(llvm::CallBase const *,
                             llvm::MemoryLocation const &)>
      CallWrites;
  typedef std::set<llvm::Instruction const *> WriteSet;

  MemoryWrites(llvm::Function const &F, llvm::AAResults &AA,
               CallWrites CallMayWrite);

  /// Whether I may write memory at all (the rule above).
  static bool isWrite(llvm::Instruction const *I);
  /// Whether a write of I gives the memory a value no term names: every
  /// write but a store.
  static bool writesUnknownValue(llvm::Instruction const *I);

  /// The instructions of the function that may write what Load reads.
  WriteSet const &writesTo(llvm::LoadInst const *Load);
  /// The instructions of the function that may write at Location.
  WriteSet const &writesTo(llvm::MemoryLocation const &Location);
  /// Whether the function writes any memory at all.
  bool hasWrites() const { return !writes.empty(); }
  /// Whether Load reads a value that no memory state holds: it is volatile
  /// or atomic, or a write of an unknown value to its memory can run before
  /// it.
  bool readsUnknownValue(llvm::LoadInst const *Load);
  /// Whether To can run after From on some run of the function (through at
  /// least one edge where both are the same instruction).
  bool canReach(llvm::Instruction const *From, llvm::Instruction const *To);

private:
  bool mayWrite(llvm::Instruction const *Write,
                llvm::MemoryLocation const &Location);
  llvm::BitVector const &blocksAfter(llvm::BasicBlock const *Block);

  llvm::AAResults &aliases;
  CallWrites callMayWrite;
  /// Every write of the function, in program order.
  std::vector<llvm::Instruction const *> writes;
  llvm::DenseMap<llvm::BasicBlock const *, unsigned> blockNumbers;
  std::vector<llvm::BasicBlock const *> blocks;
  /// Per block, the blocks reachable from it through at least one edge.
  llvm::DenseMap<llvm::BasicBlock const *, llvm::BitVector> reachable;
  /// Loads of one location share their writes.
  llvm::DenseMap<llvm::MemoryLocation, WriteSet> writesByLocation;
  llvm::DenseMap<llvm::LoadInst const *, bool> unknownReads;
};

} // namespace LLVMInterface
} // namespace mirzel

#endif // MIRZEL_FRONTEND_MEMORYWRITES_H
