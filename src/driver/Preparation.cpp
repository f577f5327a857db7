//===- Preparation.cpp - Reading and preparing a module for analysis -----===//

#include "driver/Preparation.h"

#include "llvm/Analysis/BasicAliasAnalysis.h"
#include "llvm/IR/DerivedTypes.h"
#include "llvm/IR/Function.h"
#include "llvm/IR/LLVMContext.h"
#include "llvm/IR/Module.h"
#include "llvm/IR/Verifier.h"
#include "llvm/IRReader/IRReader.h"
#include "llvm/Support/SourceMgr.h"
#include "llvm/Support/raw_ostream.h"
#include "llvm/Transforms/IPO.h"
#include "llvm/Transforms/Scalar.h"
#include "llvm/Transforms/Utils.h"

#include <string>

using namespace llvm;

namespace mirzel {

std::unique_ptr<Module> readVerifiedModule(StringRef FileName,
                                           LLVMContext &Context,
                                           char const *ProgramName) {
  SMDiagnostic Error;
  std::unique_ptr<Module> M = parseIRFile(FileName, Error, Context);
  if (!M) {
    Error.print(ProgramName, errs(), /*ShowColors=*/true);
    return nullptr;
  }
  // A message instead of the stack dump of LLVM's own verifier.
  std::string Problems;
  raw_string_ostream ProblemStream(Problems);
  if (verifyModule(*M, &ProblemStream)) {
    errs() << ProgramName << ": " << FileName
           << ": error: the module is not valid LLVM IR:\n"
           << ProblemStream.str();
    return nullptr;
  }
  return M;
}

ModulePreparation::ModulePreparation(Module &M, StringRef OnlyFunction,
                                     bool RunIPSCCP) {
  // clang -O0 marks every function optnone, and the legacy passes then
  // leave it alone.
  for (Function &F : M)
    F.removeFnAttr(Attribute::OptimizeNone);

  if (!OnlyFunction.empty()) {
    NameCarrier.reset(Function::Create(
        FunctionType::get(Type::getVoidTy(M.getContext()), false),
        GlobalValue::ExternalLinkage, OnlyFunction));
  }
  Function const *Only = NameCarrier.get();

  Metadata = new LLVMPreprocessing::CollectMetadata(Only);
  // The metadata pass runs alone first: the passes after it read the debug
  // information too, and must not see a module whose operands are of the
  // wrong kind.
  MetadataPasses.add(Metadata);
  MetadataPasses.run(M);
  if (!Metadata->malformed.empty())
    return;
  Loops = new LLVMPreprocessing::CollectAllLoops(Only);
  Passes.add(createBasicAAWrapperPass());
  Passes.add(createArgumentPromotionPass(3));
  Passes.add(createSROAPass());
  Passes.add(createPromoteMemoryToRegisterPass());
  if (RunIPSCCP)
    Passes.add(createIPSCCPPass());
  Passes.add(createLoopSimplifyPass());
  Passes.add(createLICMPass());
  Passes.add(Loops);
  Passes.add(createVerifierPass(/*FatalErrors=*/true));
  Passes.run(M);
}

ModulePreparation::~ModulePreparation() = default;

bool ModulePreparation::reportMalformedDebugInfo(StringRef FileName,
                                                 char const *ProgramName) const {
  if (Metadata->malformed.empty())
    return false;
  errs() << ProgramName << ": " << FileName
         << ": error: malformed debug information: " << Metadata->malformed
         << "\n";
  return true;
}

} // namespace mirzel
