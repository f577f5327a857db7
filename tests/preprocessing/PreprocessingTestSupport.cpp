//===- PreprocessingTestSupport.cpp - C fixtures for the pass tests ------===//

#include "PreprocessingTestSupport.h"

#include "preprocessing/CollectAllLoops.h"
#include "preprocessing/CollectMetadata.h"

#include "llvm/Analysis/BasicAliasAnalysis.h"
#include "llvm/AsmParser/Parser.h"
#include "llvm/IR/Function.h"
#include "llvm/IRReader/IRReader.h"
#include "llvm/Support/FileSystem.h"
#include "llvm/Support/MemoryBuffer.h"
#include "llvm/Support/Path.h"
#include "llvm/Support/SourceMgr.h"
#include "llvm/Support/raw_ostream.h"
#include "llvm/Transforms/IPO.h"
#include "llvm/Transforms/Scalar.h"
#include "llvm/Transforms/Utils.h"

#include <cstdlib>
#include <fstream>

using namespace llvm;

namespace mirzel {
namespace testing_support {

// Turns C source or textual IR into LLVM modules and runs the preparation passes over them, so
// that tests can query the pass objects afterwards. compileC goes through files in a fresh
// temporary directory and an external clang, while parseIR works in memory; both record a test
// failure and return null on an error, so callers check the module before use. A module can then
// go to prepare, whose result owns the pass manager and through it the passes, and findBlock picks
// blocks by name. The context must outlive the module.
std::unique_ptr<Module> compileC(LLVMContext &Context,
                                 std::string const &Source) {
  SmallString<128> Dir;
  if (std::error_code EC =
          sys::fs::createUniqueDirectory("mirzel-preprocessing", Dir)) {
    ADD_FAILURE() << "cannot create a temporary directory: " << EC.message();
    return nullptr;
  }
  std::string Prefix = std::string(Dir.str()) + "/";
  {
    // The inner scope closes the file, so the whole source is on disk before clang reads it.
    std::ofstream Out(Prefix + "prog.c");
    Out << Source;
  }
  // Without -disable-O0-optnone each function would carry optnone and passes such as mem2reg would
  // skip it. Value names are kept so that blocks can be found by name.
  std::string Command = std::string(MIRZEL_TEST_CLANG) +
                        " -O0 -g -fno-discard-value-names -Xclang "
                        "-disable-O0-optnone -emit-llvm -c " +
                        Prefix + "prog.c -o " + Prefix + "prog.bc 2>" + Prefix +
                        "clang.err";
  std::unique_ptr<Module> M;
  if (std::system(Command.c_str()) != 0) {
    auto Errors = MemoryBuffer::getFile(Prefix + "clang.err");
    ADD_FAILURE() << "clang-14 failed:\n"
                  << (Errors ? (*Errors)->getBuffer().str() : "");
  } else {
    SMDiagnostic Error;
    M = parseIRFile(Prefix + "prog.bc", Error, Context);
    if (!M) {
      std::string Text;
      raw_string_ostream OS(Text);
      Error.print("prog.bc", OS);
      ADD_FAILURE() << OS.str();
    }
  }
  // Reached on success and failure alike; the module has been read completely by now and no longer
  // needs the bitcode file.
  sys::fs::remove_directories(Dir);
  return M;
}

std::unique_ptr<Module> parseIR(LLVMContext &Context, std::string const &Text) {
  SMDiagnostic Error;
  std::unique_ptr<Module> M = parseAssemblyString(Text, Error, Context);
  if (!M) {
    std::string Message;
    raw_string_ostream OS(Message);
    Error.print("fixture", OS);
    ADD_FAILURE() << OS.str();
  }
  return M;
}

std::unique_ptr<PreparedModule> prepare(Module &M, Preparation Kind,
                                        Function const *OnlyFunction) {
  auto Prepared = std::make_unique<PreparedModule>();
  // Both passes are plain pointers because the pass manager takes ownership of a pass when it is
  // added.
  Prepared->Metadata = new LLVMPreprocessing::CollectMetadata(OnlyFunction);
  Prepared->Loops = new LLVMPreprocessing::CollectAllLoops(OnlyFunction);
  legacy::PassManager &PM = Prepared->Passes;
  PM.add(Prepared->Metadata);
  if (Kind == Preparation::MetadataOnly) {
    // This pass was not added to the manager, so it has to be deleted here; the null tells callers
    // that there is no catalogue.
    delete Prepared->Loops;
    Prepared->Loops = nullptr;
    PM.run(M);
    return Prepared;
  }
  if (Kind == Preparation::Full) {
    PM.add(createBasicAAWrapperPass());
    PM.add(createArgumentPromotionPass(3));
    PM.add(createSROAPass());
    PM.add(createPromoteMemoryToRegisterPass());
    PM.add(createLoopSimplifyPass());
    PM.add(createLICMPass());
  } else {
    PM.add(createPromoteMemoryToRegisterPass());
  }
  // Added last, so the catalogue describes the loops as the earlier passes leave them.
  PM.add(Prepared->Loops);
  PM.run(M);
  return Prepared;
}

BasicBlock *findBlock(Function &F, StringRef Name) {
  for (BasicBlock &B : F)
    if (B.getName() == Name)
      return &B;
  return nullptr;
}

} // namespace testing_support
} // namespace mirzel
