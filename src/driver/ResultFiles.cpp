//===- ResultFiles.cpp - Machine-readable result records -----------------===//

#include "driver/ResultFiles.h"

#include "driver/config/GlobalFunctions.h"
#include "driver/config/MirzelConfig.h"

#include "llvm/Analysis/LoopInfo.h"
#include "llvm/IR/Function.h"
#include "llvm/Support/FileSystem.h"
#include "llvm/Support/JSON.h"
#include "llvm/Support/raw_ostream.h"

#include <system_error>

using namespace llvm;

namespace mirzel {

std::string jsonString(StringRef Text) {
  std::string Valid = json::isUTF8(Text) ? Text.str() : json::fixUTF8(Text);
  std::string Quoted;
  raw_string_ostream OS(Quoted);
  OS << json::Value(std::move(Valid));
  return OS.str();
}

std::string jsonRecordHead(std::string const &FileName,
                           std::string const &Function) {
  return "\n{\"sourcefile\": " + jsonString(getSourceFileStr(FileName)) +
         ", \"function\": " + jsonString(Function);
}

void appendToResultFile(std::string const &Path, StringRef Text) {
  std::error_code EC;
  raw_fd_ostream File(Path, EC, sys::fs::OF_Append);
  if (!EC) {
    File << Text;
    File.close();
    if (!File.has_error())
      return;
    EC = File.error();
    File.clear_error();
  }
  errs() << "warning: cannot write the result file '" << Path
         << "': " << EC.message() << "; a record is lost\n";
}

void storeIrreducibleResult(Function *F, std::string const &FileName, Loop *L) {
  MirzelConfig const *Config = getMirzelConfig();
  std::string Text =
      jsonRecordHead(FileName, F->getName().str()) + ", \"irreducible\": true";
  if (!Config->fileToSaveFunctionResults.empty())
    appendToResultFile(Config->fileToSaveFunctionResults, Text + "}");
  if (!Config->fileToSaveLoopResults.empty()) {
    bool PerLoopNest =
        !Config->enableBackwardSubstitution || Config->useBoundMethod3Local;
    if (PerLoopNest && L) {
      // Without a unique latch there is no back edge to name: line 0.
      BasicBlock *Latch = L->getLoopLatch();
      Text += ", \"scc\": " + int2string(getLineNumber(L->getHeader())) +
              ", \"scc-backjump\": " +
              int2string(Latch ? getLineNumberPred(Latch) : 0);
    }
    appendToResultFile(Config->fileToSaveLoopResults,
                       Text + ", \"resultforallloops\": true}");
  }
}

void storeNoLoopsResult(std::string const &FileName,
                        std::string const &Function) {
  MirzelConfig const *Config = getMirzelConfig();
  if (Config->fileToSaveFunctionResults.empty())
    return;
  appendToResultFile(Config->fileToSaveFunctionResults,
                     jsonRecordHead(FileName, Function) +
                         ", \"noloops\": true}");
}

} // namespace mirzel
