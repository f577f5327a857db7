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

#include "llvm/ADT/StringRef.h"

#include <string>

namespace llvm {
class Function;
class Loop;
} // namespace llvm

namespace mirzel {

/// Text as a quoted JSON string; invalid UTF-8 is repaired first.
std::string jsonString(llvm::StringRef Text);

/// The opening of every record: "\n{" and the members "sourcefile" (the
/// source text of FileName, see getSourceFileStr) and "function".
std::string jsonRecordHead(std::string const &FileName,
                           std::string const &Function);

/// Appends Text to the file Path, creating it when needed. A file that
/// cannot be opened or written gets a warning on standard error; the run
/// goes on.
void appendToResultFile(std::string const &Path, llvm::StringRef Text);

/// Writes the records of a function (or, with Loop, a loop nest) whose
/// control flow is irreducible: an "irreducible" record to the function file
/// and, when the loop file is named, one with "resultforallloops" to it.
void storeIrreducibleResult(llvm::Function *Function,
                            std::string const &FileName, llvm::Loop *Loop);

/// Writes the "noloops" record of a function without loops to the function
/// file, when one is named.
void storeNoLoopsResult(std::string const &FileName,
                        std::string const &Function);

} // namespace mirzel

#endif // MIRZEL_DRIVER_RESULTFILES_H
