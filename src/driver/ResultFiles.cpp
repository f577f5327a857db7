//===- ResultFiles.cpp - Machine-readable result records -----------------===//

#include "driver/ResultFiles.h"

#include "common/GlobalFunctions.h"
#include "common/MirzelConfig.h"
#include "common/MirzelResult.h"
#include "preprocessing/BlockInfo.h"

#include "llvm/Analysis/LoopInfo.h"
#include "llvm/IR/Function.h"
#include "llvm/Support/FileSystem.h"
#include "llvm/Support/JSON.h"
#include "llvm/Support/raw_ostream.h"

#include <cctype>
#include <ctime>
#include <system_error>

using namespace llvm;

namespace mirzel {

// Builds one record text and completes it separately for each file. Text is kept without its
// closing brace so that further fields can be appended for the loop file after the function file
// has its record.
void storeIrreducibleResult(Function *F, std::string const &FileName, Loop *L) {
  MirzelConfig const *Config = getMirzelConfig();
  std::string Text =
      jsonRecordHead(FileName, F->getName().str()) + ", \"irreducible\": true";
  if (!Config->fileToSaveFunctionResults.empty())
    appendToResultFile(Config->fileToSaveFunctionResults, Text + "}");
  if (!Config->fileToSaveLoopResults.empty()) {
    // False only when backward substitution is on and useBoundMethod3Local is off. In that case,
    // or when L is null, the loop record carries no "scc" fields.
    bool PerLoopNest =
        !Config->enableBackwardSubstitution || Config->useBoundMethod3Local;
    if (PerLoopNest && L) {
      // Without a unique latch there is no back edge to name: line 0.
      BasicBlock *Latch = L->getLoopLatch();
      Text += ", \"scc\": " + int2string(getLoopLineNumber(L)) +
              ", \"scc-backjump\": " +
              int2string(Latch ? getLineNumberPred(Latch) : 0);
    }
    appendToResultFile(Config->fileToSaveLoopResults,
                       Text + ", \"resultforallloops\": true}");
  }
}

// Writes the timeout records first and then the result list. The two parts depend on different
// file names, so a timed-out result can go to both.
void storeResult(MirzelResult const *Result) {
  MirzelConfig const *Config = getMirzelConfig();
  if (Result->timeout) {
    std::string Text = jsonRecordHead(Result->fileName, Result->function);
    if (!Config->fileToSaveFunctionResults.empty())
      appendToResultFile(Config->fileToSaveFunctionResults,
                         Text + ", \"timeout\": true}");
    if (!Config->fileToSaveLoopResults.empty()) {
      // In whole-function mode the root stands for the function's entry,
      // which is no loop.
      bool SkipRoot = Config->enableBackwardSubstitution;
      std::string Entries;
      // Joins the entries as a JSON array. Two kept loops give "{...}, {...}"; with none kept the
      // array stays empty and the record is still written.
      for (MirzelResult::LoopResult const *Entry : Result->loopList) {
        if (SkipRoot && !Entry->parent)
          continue;
        // Tests the text built so far and not the position in the list, so a skipped root leaves
        // no leading comma.
        if (!Entries.empty())
          Entries += ", ";
        Entries += "{\"loop\": " + int2string(Entry->loop) +
                   ", \"backjump\": " + int2string(Entry->backjump) +
                   ", \"timeout\": true}";
      }
      appendToResultFile(Config->fileToSaveLoopResults,
                         Text + ", \"loopresults\":[" + Entries + "]}");
    }
  }
  // This return comes after the timeout records, which therefore do not need a result list. The
  // amortized list below does: without fileToSaveResults it is not written either.
  if (Config->fileToSaveResults.empty())
    return;
  // The lines are gathered and appended in a single call, while each amortized entry is also
  // appended at once to its own file.
  std::string Lines;
  for (MirzelResult::LoopResult const *Entry : Result->loopList) {
    std::string Line = Entry->toString2() + "\n";
    Lines += Line;
    if (Entry->amortized && !Config->fileToSaveAmortizedResults.empty())
      appendToResultFile(Config->fileToSaveAmortizedResults, Line);
  }
  appendToResultFile(Config->fileToSaveResults, Lines);
}

// Touches the function file alone; the loop file gets no record from here.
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
