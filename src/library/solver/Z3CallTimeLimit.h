//===- Z3CallTimeLimit.h - A clock limit on one Z3 call ---------*- C++ -*-===//
//
// A Z3 call given a time limit through the context's "timeout" parameter
// makes Z3 wake a timer thread when the call starts and wait, yielding, for
// it to notice the end: a few context switches per call, which the thousands
// of short checks of one analysis pay over and over. Instead, one watchdog
// thread serves the whole run. A call writes its deadline into the state
// the two share and clears it when it returns; the watchdog sleeps until the
// earliest deadline it knows and interrupts the context only when a call is
// still running then. Calls that end in time never wake it.
//
// The time limit of a whole analysis ends a bounded call too: while a
// Z3AnalysisDeadline lives, no bounded call runs past it.
//
//===----------------------------------------------------------------------===//

#ifndef MIRZEL_LIBRARY_SOLVER_Z3CALLTIMELIMIT_H
#define MIRZEL_LIBRARY_SOLVER_Z3CALLTIMELIMIT_H

#include <z3.h>

namespace mirzel {
namespace library {

/// Bounds the Z3 calls on `context` made while the object lives by
/// `milliseconds` on the clock, counted from its construction, and by the
/// deadline of the analysis, if one is set; 0 milliseconds sets no bound of
/// its own. A call that overruns it is interrupted and returns undecided
/// (or with an error). Made right before the call and finished right after
/// it; one at a time, from the thread that runs the analysis.
class Z3CallTimeLimit {
public:
  Z3CallTimeLimit(Z3_context context, unsigned milliseconds);
  ~Z3CallTimeLimit() { finish(); }
  Z3CallTimeLimit(Z3CallTimeLimit const &) = delete;
  Z3CallTimeLimit &operator=(Z3CallTimeLimit const &) = delete;

  /// Ends the bound; true when the call was interrupted because its time
  /// was up. Afterwards the context is as usable as before the call.
  bool finish();

  /// Whether the deadline of the analysis has passed: a call made now
  /// would be interrupted at once.
  static bool analysisTimeIsUp();

private:
  Z3_context context;
  bool bounded;
};

/// The deadline of one analysis for the Z3 calls made while the object
/// lives: the moment its time-limit checks first find the limit exceeded.
/// One at a time; the analysis makes it when its clock starts.
class Z3AnalysisDeadline {
public:
  /// For an analysis started at `startTime` (wall-clock seconds, as time()
  /// gives them) that may run `limitSeconds`; 0 or less sets no deadline.
  Z3AnalysisDeadline(long startTime, int limitSeconds);
  ~Z3AnalysisDeadline();
  Z3AnalysisDeadline(Z3AnalysisDeadline const &) = delete;
  Z3AnalysisDeadline &operator=(Z3AnalysisDeadline const &) = delete;
};

} // namespace library
} // namespace mirzel

#endif // MIRZEL_LIBRARY_SOLVER_Z3CALLTIMELIMIT_H
