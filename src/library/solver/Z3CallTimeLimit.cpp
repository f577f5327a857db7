//===- Z3CallTimeLimit.cpp - A clock limit on one Z3 call -----------------===//
//
// The watchdog and the state it shares with the bounded calls, guarded by
// one mutex that the calling thread takes twice per call, uncontended but
// for the rare moment the watchdog looks.
//
//===----------------------------------------------------------------------===//

#include "library/solver/Z3CallTimeLimit.h"

#include <chrono>
#include <condition_variable>
#include <ctime>
#include <mutex>
#include <optional>
#include <thread>

namespace mirzel {
namespace library {

namespace {

using Clock = std::chrono::steady_clock;

/// An interrupt that reaches the context before Z3 has entered the call is
/// lost; while the call is still bounded, the watchdog interrupts it again
/// this much later.
constexpr std::chrono::milliseconds RetryInterval(10);

/// The deadline of the analysis in progress; read and written only by the
/// thread that runs the analysis.
std::optional<Clock::time_point> &analysisDeadline() {
  static std::optional<Clock::time_point> deadline;
  return deadline;
}

/// The one watchdog thread of the run, started with the first bounded call.
class Watchdog {
public:
  static Watchdog &get() {
    static Watchdog watchdog;
    return watchdog;
  }

  ~Watchdog() {
    {
      std::lock_guard<std::mutex> lock(mutex);
      stopping = true;
    }
    wake.notify_one();
    if (thread.joinable())
      thread.join();
  }

  /// Bounds the coming call on `context` until `due`.
  void arm(Z3_context context, Clock::time_point due) {
    bool earlier;
    {
      std::lock_guard<std::mutex> lock(mutex);
      if (!thread.joinable())
        thread = std::thread([this] { run(); });
      bounded = context;
      deadline = due;
      interrupted = false;
      // The watchdog, asleep until a later deadline (or none), is woken
      // only then; with one limit in use the deadlines come in order and
      // it never is while it waits for one.
      earlier = due < sleepsUntil;
    }
    if (earlier)
      wake.notify_one();
  }

  /// Ends the bound of the call; true when the watchdog interrupted it.
  bool disarm() {
    std::lock_guard<std::mutex> lock(mutex);
    bounded = nullptr;
    bool was = interrupted;
    interrupted = false;
    return was;
  }

private:
  Watchdog() = default;

  void run() {
    std::unique_lock<std::mutex> lock(mutex);
    while (!stopping) {
      if (!bounded) {
        sleepsUntil = Clock::time_point::max();
        wake.wait(lock);
        continue;
      }
      Clock::time_point now = Clock::now();
      if (now < deadline) {
        // A deadline that has passed its call by then only costs a look.
        sleepsUntil = deadline;
        wake.wait_until(lock, deadline);
        continue;
      }
      // Under the mutex, so that the call cannot have been disarmed in
      // between: the interrupt is for this call and no other.
      Z3_interrupt(bounded);
      interrupted = true;
      deadline = now + RetryInterval;
    }
  }

  std::mutex mutex;
  std::condition_variable wake;
  std::thread thread;
  /// The context of the bounded call; null while there is none.
  Z3_context bounded = nullptr;
  Clock::time_point deadline;
  /// Whether the bounded call has been interrupted.
  bool interrupted = false;
  /// When the watchdog looks next by itself; the largest time point while it
  /// waits for a bounded call.
  Clock::time_point sleepsUntil = Clock::time_point::max();
  bool stopping = false;
};

} // namespace

Z3CallTimeLimit::Z3CallTimeLimit(Z3_context context, unsigned milliseconds)
    : context(context), bounded(false) {
  std::optional<Clock::time_point> due = analysisDeadline();
  if (milliseconds > 0) {
    Clock::time_point own =
        Clock::now() + std::chrono::milliseconds(milliseconds);
    if (!due || own < *due)
      due = own;
  }
  if (!due)
    return;
  bounded = true;
  Watchdog::get().arm(context, *due);
}

bool Z3CallTimeLimit::analysisTimeIsUp() {
  std::optional<Clock::time_point> const &due = analysisDeadline();
  return due && Clock::now() >= *due;
}

bool Z3CallTimeLimit::finish() {
  if (!bounded)
    return false;
  bounded = false;
  if (!Watchdog::get().disarm())
    return false;
  // The interrupt may have come just after the call returned. Z3 then keeps
  // it for the context's next call, which would go wrong in silence (a push
  // fails, an assertion is lost); a check of an empty solver consumes it.
  Z3_solver empty = Z3_mk_simple_solver(context);
  Z3_solver_inc_ref(context, empty);
  Z3_solver_check(context, empty);
  Z3_solver_dec_ref(context, empty);
  return true;
}

Z3AnalysisDeadline::Z3AnalysisDeadline(long startTime, int limitSeconds) {
  if (limitSeconds <= 0) {
    analysisDeadline().reset();
    return;
  }
  // The checks of the analysis throw once more than the limit has passed,
  // counted in whole seconds of time(): from the next second on. The wall
  // clock's distance to that moment, set off on the steady clock.
  std::chrono::system_clock::time_point end =
      std::chrono::system_clock::from_time_t(
          static_cast<std::time_t>(startTime + limitSeconds + 1));
  analysisDeadline() =
      Clock::now() + std::chrono::duration_cast<Clock::duration>(
                         end - std::chrono::system_clock::now());
}

Z3AnalysisDeadline::~Z3AnalysisDeadline() { analysisDeadline().reset(); }

} // namespace library
} // namespace mirzel
