//===- GlobalFunctions.h - Utilities shared by every stage ----------------===//
//
// The fresh-number counter for generated names, number-to-text conversion,
// the source-file text of the result records, and the process-wide counters
// of irreducible control flow and path counts. Free of LLVM's IR: the helpers
// that read blocks live in preprocessing/BlockInfo.h.
//
//===----------------------------------------------------------------------===//

#ifndef MIRZEL_COMMON_GLOBALFUNCTIONS_H
#define MIRZEL_COMMON_GLOBALFUNCTIONS_H

#include <string>
#include <vector>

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

/// The "sourcefile" text of the result records for a module file name: a
/// trailing '.' or 'o' becomes 'c' (prog.o -> prog.c), a leading "./" goes,
/// and slashes become underscores.
std::string getSourceFileStr(std::string const &FileName);

void addToIrreducibleSCCs(std::string Text);
void IncIrreducibleLoopCount();
void IncIrreducibleMSCCCount();

/// Counts a component's path count N in its bucket of SCCPathCount:
/// 1 -> 1, 2 -> 2, 3..9 -> 3, 10..99 -> 4, 100..299 -> 5, 300..1999 -> 6,
/// 2000..4999 -> 7, 5000 and more -> 8; 0 is not counted.
void registerSCCPathCount(unsigned N);

} // namespace mirzel

#endif // MIRZEL_COMMON_GLOBALFUNCTIONS_H
