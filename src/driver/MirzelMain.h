//===- MirzelMain.h - The command-line run -------------------------------===//
//
// The body of the mirzel program: options, start-up, the input entries one
// after the other (read, prepare, report or analyse every function), and the
// end of the run. The executable's main only calls mirzelMain.
//
//===----------------------------------------------------------------------===//

#ifndef MIRZEL_DRIVER_MIRZELMAIN_H
#define MIRZEL_DRIVER_MIRZELMAIN_H

#include <functional>
#include <string>
#include <vector>

namespace mirzel {

struct MirzelConfig;

/// Indexes of the configuration records to run, in order; main runs the
/// record in force alone when nothing else fills it.
extern std::vector<int> useConfigurations;

/// Changes a configuration record after the command line has filled it.
/// Returns an empty text, or the error that ends the run with status 1.
using ConfigurationAdjustment = std::function<std::string(MirzelConfig &)>;

/// Runs the analyser over the command line; returns the exit status: 0
/// after a run, 1 when an entry is malformed, a module cannot be read or is
/// broken, a named function does not exist, or an exception ended the run.
/// Adjust, when given, sees every configuration record once they are filled
/// and before the first entry is read; an error it returns is printed after
/// the program name on standard error, and no entry is handled.
int mirzelMain(int argc, char **argv,
               ConfigurationAdjustment const &Adjust = nullptr);

} // namespace mirzel

#endif // MIRZEL_DRIVER_MIRZELMAIN_H
