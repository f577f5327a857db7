//===- ResultRecords.h - JSON records of the result files -------*- C++ -*-===//
//
// The result files hold JSON records, one per line, each starting with a
// line end. The records are built here, for the result printer of an
// analysis and for the driver's own records. Texts are escaped as JSON
// strings, so a file, function or loop name or a bound text can neither
// break a record nor add fields to it.
//
//===----------------------------------------------------------------------===//

#ifndef MIRZEL_LIBRARY_REPORT_RESULTRECORDS_H
#define MIRZEL_LIBRARY_REPORT_RESULTRECORDS_H

#include "llvm/ADT/StringRef.h"

#include <cstdint>
#include <string>
#include <vector>

namespace mirzel {

class MirzelResult;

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

/// Processor milliseconds since StartClock (a clock() value): the "time"
/// members of the records.
std::uint32_t analysisTime(long StartClock);

/// A bound as the records give it.
struct JSONBound {
  /// The bound's infix text.
  std::string text;
  int degree = 0;
  /// The number of variables in the bound.
  unsigned variableCount = 0;
};

/// What the function record of an analysis says, the first that applies.
enum class FunctionOutcome {
  SomeLoopWithoutRankingFunction,
  SomeLoopWithoutBound,
  NoFunctionBound,
  Bounded,
};

/// The function-file record of an analysis whose result was computed.
/// Bound is read only for a bounded outcome; the "statistics" member is
/// empty without a result record.
std::string functionResultRecord(std::string const &FileName,
                                 std::string const &Function,
                                 FunctionOutcome Outcome,
                                 JSONBound const &Bound, std::uint32_t Time,
                                 MirzelResult const *Result);

/// The three groups of the loop record, in the order they are written.
enum class LoopOutcome { Bounded, WithoutBound, WithoutRankingFunction };

/// How a loop is named in the loop record: its entry's "loop" and
/// "backjump" when Result has an entry for Location; else the number in
/// the location's name (after "line ", before "-" and " / "), written as a
/// JSON string when it is not a number.
std::string loopIdText(MirzelResult const *Result, void const *Location,
                       std::string const &LocationName);

/// One entry of the loop record. In the bounded group a null Bound stands
/// for a location whose bound term is empty; Amortized is read only there.
/// The statistics of a loop that the analysis of failed proofs classified
/// carry its "failureReason" and "onlyOuterLoopsReset".
std::string loopResultEntry(MirzelResult const *Result, void const *Location,
                            std::string const &LocationName,
                            LoopOutcome Outcome, JSONBound const *Bound,
                            std::uint32_t Time, bool Amortized);

/// The loop-file record of an analysis with the given entries.
std::string loopResultRecord(std::string const &FileName,
                             std::string const &Function,
                             std::vector<std::string> const &Entries);

} // namespace mirzel

#endif // MIRZEL_LIBRARY_REPORT_RESULTRECORDS_H
