//===- MirzelMain.h - The command-line run -------------------------------===//
//
// The body of the mirzel program: options, start-up, the input entries one
// after the other (read, prepare, report or analyse every function), and the
// end of the run. The executable's main only calls mirzelMain.
//
//===----------------------------------------------------------------------===//

#ifndef MIRZEL_DRIVER_MIRZELMAIN_H
#define MIRZEL_DRIVER_MIRZELMAIN_H

#include <vector>

namespace mirzel {

/// Indexes of the configuration records to run, in order; main runs the
/// record in force alone when nothing else fills it.
extern std::vector<int> useConfigurations;

/// Runs the analyser over the command line; returns the exit status: 0
/// after a run, 1 when an entry is malformed, a module cannot be read or is
/// broken, a named function does not exist, or an exception ended the run.
int mirzelMain(int argc, char **argv);

} // namespace mirzel

#endif // MIRZEL_DRIVER_MIRZELMAIN_H
