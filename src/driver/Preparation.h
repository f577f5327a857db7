//===- Preparation.h - Reading and preparing a module for analysis -------===//
//
// The command-line run and the inspection tool must see the same IR: the
// module is read and verified, optnone is removed, and the same LLVM passes
// run in the same order, around the own passes that catalogue the loops and
// collect the source metadata.
//
//===----------------------------------------------------------------------===//

#ifndef MIRZEL_DRIVER_PREPARATION_H
#define MIRZEL_DRIVER_PREPARATION_H

#include "preprocessing/CollectAllLoops.h"
#include "preprocessing/CollectMetadata.h"

#include "llvm/ADT/StringRef.h"
#include "llvm/IR/LegacyPassManager.h"

#include <memory>

namespace llvm {
class Function;
class LLVMContext;
class Module;
} // namespace llvm

namespace mirzel {

/// Reads the module in FileName. A file that cannot be parsed, or a module
/// that is not valid IR, is reported on standard error under ProgramName
/// and gives null: LLVM's passes assume valid IR and its own verifier
/// aborts the process.
std::unique_ptr<llvm::Module> readVerifiedModule(llvm::StringRef FileName,
                                                 llvm::LLVMContext &Context,
                                                 char const *ProgramName);

/// The preparation of one module: removes optnone from every function and
/// runs the preparation passes. The own passes live as long as the object;
/// the module must outlive it. When the metadata pass finds debug
/// information of the wrong kind, no other pass runs and the module must
/// not be analysed (see reportMalformedDebugInfo).
class ModulePreparation {
public:
  /// OnlyFunction names the one function the own passes look at (empty:
  /// every function). The IPSCCP pass is left out unless RunIPSCCP.
  ModulePreparation(llvm::Module &M, llvm::StringRef OnlyFunction,
                    bool RunIPSCCP);
  ~ModulePreparation();
  ModulePreparation(ModulePreparation const &) = delete;
  ModulePreparation &operator=(ModulePreparation const &) = delete;

  /// When the debug information has an operand of the wrong kind, prints
  /// the error line under ProgramName and FileName and returns true.
  bool reportMalformedDebugInfo(llvm::StringRef FileName,
                                char const *ProgramName) const;

  LLVMPreprocessing::CollectMetadata *metadata() const { return Metadata; }
  /// The catalogue of the loops; null when the debug information is
  /// malformed.
  LLVMPreprocessing::CollectAllLoops *loops() const { return Loops; }

private:
  /// Carries the selected function's name to the own passes, which select
  /// by name. Argument promotion replaces a promoted function by a new one
  /// of the same name and deletes the old, so no function of the module may
  /// be handed to a pass that runs after it. Declared before the pass
  /// managers, which refer to it and go first.
  std::unique_ptr<llvm::Function> NameCarrier;
  /// The metadata pass alone, which runs first.
  llvm::legacy::PassManager MetadataPasses;
  llvm::legacy::PassManager Passes;
  /// Owned by MetadataPasses and Passes.
  LLVMPreprocessing::CollectMetadata *Metadata = nullptr;
  LLVMPreprocessing::CollectAllLoops *Loops = nullptr;
};

} // namespace mirzel

#endif // MIRZEL_DRIVER_PREPARATION_H
