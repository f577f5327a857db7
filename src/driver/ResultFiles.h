//===- ResultFiles.h - Machine-readable result records -------------------===//
//
// Besides its report on standard output, the analyser appends JSON records
// (one per line, each starting with a line end) to the files that the
// configuration names. Files are opened for each record and never truncated.
// Texts are escaped as JSON strings, so a file or function name can neither
// break a record nor add fields to it.
//
//===----------------------------------------------------------------------===//

#ifndef MIRZEL_DRIVER_RESULTFILES_H
#define MIRZEL_DRIVER_RESULTFILES_H

#include "library/report/ResultRecords.h"
#include "llvm/ADT/StringRef.h"

#include <cstdint>
#include <string>
#include <vector>

namespace llvm {
class Function;
class Loop;
} // namespace llvm

namespace mirzel {

class MirzelResult;

/// Writes the records of a function (or, with Loop, a loop nest) whose
/// control flow is irreducible: an "irreducible" record to the function file
/// and, when the loop file is named, one with "resultforallloops" to it.
void storeIrreducibleResult(llvm::Function *Function,
                            std::string const &FileName, llvm::Loop *Loop);

/// Files the outcome of one analysis that ran: for a timed-out record the
/// "timeout" records of the function file and of the loop file, and for
/// every record one line per loop entry in the result list (and, for
/// amortized loops, in the list of amortized results). Files whose names are
/// empty are skipped.
void storeResult(MirzelResult const *Result);

/// Writes the "noloops" record of a function without loops to the function
/// file, when one is named.
void storeNoLoopsResult(std::string const &FileName,
                        std::string const &Function);

} // namespace mirzel

#endif // MIRZEL_DRIVER_RESULTFILES_H
