//===- BlockInfo.h - Source lines, names and drawings of IR blocks -*- C++
//-*-===//
//
// Helpers that read LLVM's IR for every stage from the own passes upwards:
// the source line and location name of a basic block, the line that names a
// loop, the zero value of a type, the marker intrinsics, and a DOT drawing of a
// function's control-flow graph.
//
//===----------------------------------------------------------------------===//

#ifndef MIRZEL_PREPROCESSING_BLOCKINFO_H
#define MIRZEL_PREPROCESSING_BLOCKINFO_H

#include <string>

namespace llvm {
class BasicBlock;
class Constant;
class Function;
class Instruction;
class LLVMContext;
class Loop;
class Type;
class Value;
} // namespace llvm

namespace mirzel {

/// Source line of a block: the first non-zero line in B or, while nothing is
/// found and the block has a single successor, in that successor (three
/// blocks at most). Debug intrinsics and line-0 locations are skipped, since
/// the preparation passes give PHIs and dbg calls line 0. 0 when none.
unsigned getLineNumber(llvm::BasicBlock const *B);

/// Like getLineNumber, but reads each block from its last instruction and
/// walks to the first predecessor; gives the line of a latch's back edge.
unsigned getLineNumberPred(llvm::BasicBlock const *B);

/// Location name of a block: "line " and its source line.
std::string getNameOfBB(llvm::BasicBlock const *B);

/// The name a read of the memory behind Pointer prints under: the pointer's
/// own up to its first dot, else (a constant address of a cell of a global)
/// the name of the object it points into; empty when neither has one. An
/// address that reads its memory in another type than the memory's own is
/// named after the memory it starts from.
std::string getNameOfMemory(llvm::Value const *Pointer);

/// Source line that names loop L: the line of its header. When that is the
/// line of a loop nested in L as well (the header holds no statement of its
/// own, and its line comes from the inner loop) and clang's loop metadata
/// records L's start on another line, that start line instead, so that the
/// two loops keep apart.
unsigned getLoopLineNumber(llvm::Loop const *L);

/// A zero constant of type T (floating, integer or null pointer), or null for
/// any other kind of type.
llvm::Constant *getDefaultValue(llvm::Type const *T, llvm::LLVMContext &Ctx);

/// Whether I is a debug-information or lifetime marker: an intrinsic that
/// carries no value, touches no memory and is no call of the program.
bool isMarkerIntrinsic(llvm::Instruction const *I);

/// Writes the control-flow graph of F as DOT to "cfg<name>.dot" in the
/// working directory; an empty Title becomes "CFG for '<name>' function".
/// Progress and a failure to open the file are reported on standard error.
void showGraph(llvm::Function const *F, std::string Title);

} // namespace mirzel

#endif // MIRZEL_PREPROCESSING_BLOCKINFO_H
