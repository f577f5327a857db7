//===- PreprocessingTestSupport.h - C fixtures for the pass tests --------===//
//
// Compiles C snippets with clang-14 into modules and runs the preparation
// passes over them, as the driver does, keeping the passes for queries.
//
//===----------------------------------------------------------------------===//

#ifndef MIRZEL_TESTS_PREPROCESSING_PREPROCESSINGTESTSUPPORT_H
#define MIRZEL_TESTS_PREPROCESSING_PREPROCESSINGTESTSUPPORT_H

#include "common/MirzelConfig.h"

#include "support/TestSupport.h"

#include "llvm/IR/LegacyPassManager.h"
#include "llvm/IR/Module.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace llvm {
class BasicBlock;
class Function;
class LLVMContext;
} // namespace llvm

namespace mirzel {
namespace LLVMPreprocessing {
class CollectAllLoops;
class CollectMetadata;
} // namespace LLVMPreprocessing

namespace testing_support {

/// Compiles Source (C) with clang-14 at -O0 with debug information, value
/// names and without optnone, and reads the bitcode. Fails the current test
/// and returns null when clang or the reader fails.
std::unique_ptr<llvm::Module> compileC(llvm::LLVMContext &Context,
                                       std::string const &Source);

/// Reads textual IR; fails the current test and returns null on an error.
std::unique_ptr<llvm::Module> parseIR(llvm::LLVMContext &Context,
                                      std::string const &Text);

/// Which preparation passes run before the catalogue.
enum class Preparation {
  /// The driver's list: metadata, basic AA, argument promotion, SROA,
  /// mem2reg, loop simplification, LICM, then the catalogue.
  Full,
  /// Metadata, mem2reg and the catalogue only: loops keep their shape
  /// (several latches stay several latches).
  NoLoopSimplify,
  /// The metadata pass alone: the stack slots stay.
  MetadataOnly,
};

/// The preparation passes of one module; the passes live as long as this.
struct PreparedModule {
  llvm::legacy::PassManager Passes;
  LLVMPreprocessing::CollectMetadata *Metadata = nullptr;
  LLVMPreprocessing::CollectAllLoops *Loops = nullptr;
};

/// Runs the preparation passes over M; OnlyFunction (may be null) is handed
/// to both own passes.
std::unique_ptr<PreparedModule>
prepare(llvm::Module &M, Preparation Kind = Preparation::Full,
        llvm::Function const *OnlyFunction = nullptr);

/// The block of F with this name, or null.
llvm::BasicBlock *findBlock(llvm::Function &F, llvm::StringRef Name);

/// Saves the configuration in force and restores it after each test, so
/// tests may set fields freely.
class ConfiguredTest : public ::testing::Test {
private:
  test::ConfigGuard Guard;
};

} // namespace testing_support
} // namespace mirzel

#endif // MIRZEL_TESTS_PREPROCESSING_PREPROCESSINGTESTSUPPORT_H
