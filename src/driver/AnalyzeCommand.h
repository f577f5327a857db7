//===- AnalyzeCommand.h - One input entry of the command line ------------===//
//
// An input entry names a module file, and optionally a function and the
// source line of a loop header: "file", or "file:function:line" (either of
// the last two may be empty; the line is everything after the second colon).
//
//===----------------------------------------------------------------------===//

#ifndef MIRZEL_DRIVER_ANALYZECOMMAND_H
#define MIRZEL_DRIVER_ANALYZECOMMAND_H

#include <stdexcept>
#include <string>

namespace mirzel {

/// One parsed input entry.
struct AnalyzeCommand {
  /// The module file name.
  std::string file;
  /// The function name; empty when the entry names none.
  std::string function;
  /// The text of a loop header's source line; empty when none is named.
  std::string line;
};

/// An entry with a file and a function but no second colon. main reports the
/// message and ends the run with status 1.
class WrongInputFormat : public std::runtime_error {
public:
  WrongInputFormat()
      : std::runtime_error(
            "Warning: Wrong input format. No method name found") {}
};

/// Splits Entry into its three parts, each without surrounding white space;
/// Entry itself is trimmed in place. Throws WrongInputFormat when the entry
/// has exactly one colon.
AnalyzeCommand parse(std::string &Entry);

} // namespace mirzel

#endif // MIRZEL_DRIVER_ANALYZECOMMAND_H
