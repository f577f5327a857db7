//===- ResultDirectoryTest.h - Fixture for tests that write result files -===//

#ifndef MIRZEL_TESTS_DRIVER_RESULTDIRECTORYTEST_H
#define MIRZEL_TESTS_DRIVER_RESULTDIRECTORYTEST_H

#include "common/MirzelConfig.h"

#include "support/TestSupport.h"

#include "llvm/ADT/SmallString.h"
#include "llvm/Support/FileSystem.h"
#include "llvm/Support/MemoryBuffer.h"

#include <gtest/gtest.h>

#include <string>

namespace mirzel {
namespace testing_support {

/// Runs each test in a fresh directory, so that result files of one test
/// never meet another's, and puts the configuration back afterwards.
class ResultDirectoryTest : public ::testing::Test {
protected:
  /// Prefix names the directory.
  explicit ResultDirectoryTest(char const *Prefix) : Prefix(Prefix) {}

  void SetUp() override {
    ASSERT_FALSE(llvm::sys::fs::createUniqueDirectory(Prefix, Dir));
  }
  void TearDown() override { llvm::sys::fs::remove_directories(Dir); }

  std::string path(char const *Name) const {
    return std::string(Dir.str()) + "/" + Name;
  }
  /// The content of the file at Path; "<missing>" when there is none.
  static std::string read(std::string const &Path) {
    auto Buffer = llvm::MemoryBuffer::getFile(Path);
    return Buffer ? (*Buffer)->getBuffer().str() : "<missing>";
  }

  char const *Prefix;
  llvm::SmallString<128> Dir;
  test::ConfigGuard Guard;
};

} // namespace testing_support
} // namespace mirzel

#endif // MIRZEL_TESTS_DRIVER_RESULTDIRECTORYTEST_H
