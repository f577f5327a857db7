//===- GlobalFunctions.h - Utilities shared by every stage ----------------===//
//
// The fresh-number counter for generated names, number-to-text conversion,
// source lines and location names of basic blocks, the source-file text of
// the result records, a DOT writer for control-flow graphs, and the
// process-wide counters of irreducible control flow and path counts.
//
//===----------------------------------------------------------------------===//

#ifndef MIRZEL_DRIVER_CONFIG_GLOBALFUNCTIONS_H
#define MIRZEL_DRIVER_CONFIG_GLOBALFUNCTIONS_H

#include <string>
#include <vector>

namespace llvm {
class BasicBlock;
class Constant;
class Function;
class LLVMContext;
class Type;
} // namespace llvm

namespace mirzel {

/// Next fresh number for generated names; 0 at start, never reset.
extern int symbolNumber;
/// Irreducible components reported by the per-function driver, in order.
extern std::vector<std::string> irreducibleSCCs;
/// Count of irreducible loops; main sets it to 0 at start.
extern int irreducibleLoops;
/// Count of irreducible components; main sets it to 0 at start.
extern int irreducibleMSCCs;
/// Histogram of path counts (see registerSCCPathCount); element 0 is unused.
constexpr unsigned NumSCCPathCountBuckets = 9;
extern unsigned SCCPathCount[NumSCCPathCountBuckets];

/// Returns the current fresh number and advances it, so every generated name
/// of a run is unique (the first call gives 0).
int getSymbolNumber();

/// Decimal text of N: "-" before a negative value, no padding or grouping.
std::string int2string(long N);

/// Text of D as a default-formatted stream writes it (general notation,
/// six significant digits): 0.5, 1e+06, 0.333333.
std::string double2string(double D);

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

/// The "sourcefile" text of the result records for a module file name: a
/// trailing '.' or 'o' becomes 'c' (prog.o -> prog.c), a leading "./" goes,
/// and slashes become underscores.
std::string getSourceFileStr(std::string const &FileName);

/// A zero constant of type T (floating, integer or null pointer), or null for
/// any other kind of type.
llvm::Constant *getDefaultValue(llvm::Type const *T, llvm::LLVMContext &Ctx);

/// Writes the control-flow graph of F as DOT to "cfg<name>.dot" in the
/// working directory; an empty Title becomes "CFG for '<name>' function".
/// Progress and a failure to open the file are reported on standard error.
void showGraph(llvm::Function const *F, std::string Title);

void addToIrreducibleSCCs(std::string Text);
void IncIrreducibleLoopCount();
void IncIrreducibleMSCCCount();

/// Counts a component's path count N in its bucket of SCCPathCount:
/// 1 -> 1, 2 -> 2, 3..9 -> 3, 10..99 -> 4, 100..299 -> 5, 300..1999 -> 6,
/// 2000..4999 -> 7, 5000 and more -> 8; 0 is not counted.
void registerSCCPathCount(unsigned N);

} // namespace mirzel

#endif // MIRZEL_DRIVER_CONFIG_GLOBALFUNCTIONS_H
