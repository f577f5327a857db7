//===- XModRefInfo.h - What a piece of code may read and write --*- C++ -*-===//
//
// A syntactic summary of the pointer arguments and globals from which the
// loaded-from and stored-to addresses of a function body, or of the blocks
// of the analysed loops, are computed. Calls forget the memory such a
// summary says may change.
//
//===----------------------------------------------------------------------===//

#ifndef MIRZEL_FRONTEND_XMODREFINFO_H
#define MIRZEL_FRONTEND_XMODREFINFO_H

#include "frontend/LLVMXProgramCreator2.h"

#include <set>
#include <string>

namespace llvm {
class Argument;
class CallBase;
class Function;
class GlobalValue;
} // namespace llvm

namespace mirzel {
namespace LLVMInterface {

/// Whether a summary cannot tell where Address points, so that it may point
/// to any memory but a local whose address never escapes. An address whose
/// origin is understood is a global, a pointer argument, a local (alloca) or
/// no object at all (null, undef), or is computed from such addresses by
/// getelementptr (from its base), casts between pointers, φ-nodes and
/// selections, instructions and constant expressions alike. Every other
/// value is of unknown origin: a pointer loaded from memory, returned by a
/// call or an atomic operation, made from an integer (even a constant one,
/// an integer argument passed where a pointer is taken, or a nonzero offset
/// from no object), taken out of an aggregate or from a variable argument
/// list, and any kind not named here.
bool hasUnknownOrigin(llvm::Value const *Address);
/// Whether Call leaves memory as it was: a debug or lifetime marker, or a
/// callee declared not to write.
bool writesNoMemory(llvm::CallBase const *Call);
/// The callee of Call when its body is the one that runs, else null.
llvm::Function const *getKnownBody(llvm::CallBase const *Call);

/// Walks back from each address of a load or store through arithmetic,
/// casts, comparisons, selections, loads, φ-nodes and the bases of
/// getelementptrs, never into indices but those of an offset from no object,
/// by one rule for instructions and constant expressions, which takes in
/// every step the test of unknown origin understands; it records the pointer
/// arguments and globals met, and addresses of unknown origin set
/// writesUnknown or readsUnknown. A function's summary takes in what its
/// calls may write (addCallWrites).
class LLVMXProgramCreator2::XModRefInfo {
public:
  /// Arguments by position; globals by name. Memory updates iterate these
  /// sets and make variables in that order, so it must not be the address.
  class cmpArgument {
  public:
    bool operator()(llvm::Argument const *Left,
                    llvm::Argument const *Right) const;
  };
  class cmpGlobalValue {
  public:
    bool operator()(llvm::GlobalValue const *Left,
                    llvm::GlobalValue const *Right) const;
  };
  typedef std::set<llvm::GlobalValue const *, cmpGlobalValue> GlobalSet;
  typedef std::set<llvm::Argument const *, cmpArgument> ArgumentSet;

  explicit XModRefInfo(std::string Name) : name(std::move(Name)) {}

  /// Summarises the loads and stores of the blocks [First, Last).
  template <typename BlockIt> void addBlocks(BlockIt First, BlockIt Last) {
    for (; First != Last; ++First)
      addBlock(&*First);
  }
  void addBlock(llvm::BasicBlock const *Block);

  /// Adds what Call may write. Callee is the summary of the called body, or
  /// null where the callee is not known (a declaration, a pointer).
  void addCallWrites(llvm::CallBase const *Call, XModRefInfo const *Callee);

  void collectArgumentsAndGlobalsWritten(llvm::Value const *V);
  void collectArgumentsAndGlobalsRead(llvm::Value const *V);

  /// Whether V shares an address computation with a loaded-from address;
  /// always where a read's address is of unknown origin, and for a pointer
  /// V of unknown origin where the code reads any memory.
  bool mightBeRead(llvm::Value const *V) const;
  bool mightBeRead(llvm::Value const *V,
                   std::set<llvm::Value const *> &Seen) const;

  GlobalSet globalsWritten;
  ArgumentSet argumentsWritten;
  GlobalSet globalsRead;
  ArgumentSet argumentsRead;
  /// Lookup only.
  std::set<llvm::Value const *> visitedWritten;
  std::set<llvm::Value const *> visitedRead;
  /// The function's name, or "unkown" for the loops' summary.
  std::string name;
  /// Set where a write may reach memory that the sets above do not name:
  /// through an address whose origin is unknown (see hasUnknownOrigin), or
  /// in a callee that is unknown or recursive. Such a write may reach any
  /// memory but a local whose address never escapes.
  bool writesUnknown = false;
  /// Set where a read may reach memory that the sets above do not name,
  /// through an address whose origin is unknown.
  bool readsUnknown = false;

private:
  void collect(llvm::Value const *V, std::set<llvm::Value const *> &Visited,
               GlobalSet &Globals, ArgumentSet &Arguments);
};

} // namespace LLVMInterface
} // namespace mirzel

#endif // MIRZEL_FRONTEND_XMODREFINFO_H
