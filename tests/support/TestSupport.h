//===- TestSupport.h - What the unit tests share ----------------*- C++ -*-===//
//
// The configuration guard and the capture of standard output. Only the
// bottom library is needed, so every test may include it; the term builders
// are in TermBuilders.h.
//
//===----------------------------------------------------------------------===//

#ifndef MIRZEL_TESTS_SUPPORT_TESTSUPPORT_H
#define MIRZEL_TESTS_SUPPORT_TESTSUPPORT_H

#include "common/MirzelConfig.h"

#include "llvm/Support/raw_ostream.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

namespace mirzel {
namespace test {

/// Saves the configuration record in force and puts it back when the guard
/// goes, so a test may change fields freely.
class ConfigGuard {
public:
  ConfigGuard() : Record(getMirzelConfig()), Saved(*Record) {}
  ~ConfigGuard() { *Record = Saved; }
  ConfigGuard(ConfigGuard const &) = delete;
  ConfigGuard &operator=(ConfigGuard const &) = delete;

  /// Sets the printing fields to the values of a run: terms written at
  /// pretty-print level 2, loaded terms as the values they read.
  static void printLikeARun() {
    getMirzelConfig()->prettyPrinted = 2;
    getMirzelConfig()->printPointerDereferences = false;
  }

private:
  MirzelConfig *Record;
  MirzelConfig Saved;
};

/// What `Run` writes to standard output, llvm::outs() included.
template <typename F> std::string captureOutput(F &&Run) {
  llvm::outs().flush();
  ::testing::internal::CaptureStdout();
  std::forward<F>(Run)();
  llvm::outs().flush();
  return ::testing::internal::GetCapturedStdout();
}

} // namespace test
} // namespace mirzel

#endif // MIRZEL_TESTS_SUPPORT_TESTSUPPORT_H
