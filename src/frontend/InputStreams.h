//===- InputStreams.h - What calls do to the input left in streams -*- C++ -*-//
//
// A read through fgetc, _IO_getc, fgets or fread lowers the input left in its
// stream by one unit where its result shows that it took input. These rules
// say where that model holds: which operand of a read is its stream, which
// reads take input unless they meet the end, which results show so, and
// which calls may put input back or move a stream's position, after which
// the input left is unknown.
//
//===----------------------------------------------------------------------===//

#ifndef MIRZEL_FRONTEND_INPUTSTREAMS_H
#define MIRZEL_FRONTEND_INPUTSTREAMS_H

#include "llvm/ADT/StringRef.h"
#include "llvm/Support/GenericDomTree.h"

#include <map>
#include <set>

namespace llvm {
class BasicBlock;
class CallBase;
class Function;
class Value;
} // namespace llvm

namespace mirzel {
namespace LLVMInterface {

/// The argument position of the stream in a call of the input function
/// named Callee ("fread", "fgetc", "_IO_getc", "fgets"), or -1 for any
/// other name.
int inputStreamArgument(llvm::StringRef Callee);

/// The stream operand of Call where it calls an input function, else null.
llvm::Value const *inputStreamOperand(llvm::CallBase const *Call);

/// Whether the read Read (a call of an input function) takes at least one
/// unit of input whenever it runs, or meets the end of the input: fgetc
/// always; fgets only with room for a character besides the terminating
/// null (a size of 2 or more), and fread only with a size and a count of at
/// least 1. A size or count counts where it is a constant, where LLVM's
/// range of it says so, or where a condition that must hold to reach the
/// read (a branch above it in Dominators) says so.
bool readTakesInput(llvm::CallBase const *Read,
                    llvm::DominatorTreeBase<llvm::BasicBlock, false> const
                        &Dominators);

/// Whether Condition, when it is Holds, shows that the read Read took
/// input: fgetc's result is no end of file (-1), fgets' is no null pointer,
/// fread's is no 0. Where it does not, the read may have met the end of the
/// input and taken nothing.
bool showsReadTookInput(llvm::Value const *Condition, bool Holds,
                        llvm::CallBase const *Read);

/// Which calls may put input back into a stream or move its position.
class StreamMoves {
public:
  /// Whether Call may: a library function known to leave positions alone
  /// (the reads, writes that only move forward, string, memory, character
  /// and arithmetic functions) or one that reads no memory may not; a
  /// callee with a body may where anything it calls may; every other
  /// callee, indirect calls among them, may, since it can reach every open
  /// stream.
  bool mayMove(llvm::CallBase const *Call);

private:
  bool bodyMayMove(llvm::Function const *F,
                   std::set<llvm::Function const *> &Visiting);
  /// Results of bodies searched from the top, where no call was cut off
  /// as a cycle.
  std::map<llvm::Function const *, bool> known;
};

} // namespace LLVMInterface
} // namespace mirzel

#endif // MIRZEL_FRONTEND_INPUTSTREAMS_H
