//===- TimeOutException.h - The time limit of one analysis ----------------===//
//
// Every analysis has one wall-clock limit, "timeOut" seconds from the moment
// the front end was built. Long-running stages poll it at points of their
// own and throw a TimeOutException by pointer; the loop-nest pipeline catches
// it, reports the time-out and goes on with the next analysis. Header-only,
// so that every stage below the driver can throw it.
//
//===----------------------------------------------------------------------===//

#ifndef MIRZEL_COMMON_TIMEOUTEXCEPTION_H
#define MIRZEL_COMMON_TIMEOUTEXCEPTION_H

#include "common/MirzelConfig.h"

#include <cstdint>
#include <ctime>
#include <string>
#include <utility>

namespace mirzel {

/// Thrown as a pointer (`throw new TimeOutException(...)`); the handler that
/// catches it deletes it.
class TimeOutException {
public:
  TimeOutException(std::int32_t Seconds, std::string Message)
      : message(std::move(Message)), seconds(Seconds) {}

  /// The stage that ran out of time; every text begins with a blank.
  std::string message;
  /// Wall-clock seconds since the analysis started when it was thrown.
  std::int32_t seconds;
};

/// Whether the limit in force is positive and more than that many seconds
/// have passed since StartTime (wall-clock seconds, as time() gives them).
inline bool isTimeLimitExceeded(long StartTime) {
  int Limit = getMirzelConfig()->timeOut;
  return Limit > 0 && static_cast<long>(std::time(nullptr)) - StartTime > Limit;
}

/// The check every long-running stage makes: throws a new TimeOutException
/// carrying Stage when the limit of the analysis started at StartTime is
/// exceeded.
inline void checkTimeLimit(long StartTime, char const *Stage) {
  if (isTimeLimitExceeded(StartTime))
    throw new TimeOutException(
        static_cast<std::int32_t>(static_cast<long>(std::time(nullptr)) -
                                  StartTime),
        Stage);
}

} // namespace mirzel

#endif // MIRZEL_COMMON_TIMEOUTEXCEPTION_H
