//===- ResultComparisonReport.cpp - Two result lists side by side ---------===//
//
// writeStatisticsDiff: the loops one configuration proves terminating and the
// other does not, and the analyses that timed out under one only.
//
//===----------------------------------------------------------------------===//

#include "driver/StatisticsReports.h"

#include "driver/StatisticsText.h"

#include "llvm/Support/raw_ostream.h"

#include <algorithm>
#include <string>
#include <vector>

namespace mirzel {
namespace LLVMInterface {

using statistics::recordLine;

// Convenience form: runs the comparison below with standard output as the stream.
void writeStatisticsDiff(ResultList const &First, ResultList const &Second) {
  writeStatisticsDiff(First, Second, llvm::outs());
}

// Pairs the records of the two lists by position, and the loop entries of each pair likewise, so
// both runs must list the same analyses in the same order. Differences are gathered first because
// each heading carries the size of its list. Where one list is longer, its tail has no partner and
// is not compared.
void writeStatisticsDiff(ResultList const &First, ResultList const &Second,
                         llvm::raw_ostream &OS) {
  std::vector<std::string> OnlyFirst, OnlySecond, TimeOuts;
  std::size_t Records = std::min(First.size(), Second.size());
  for (std::size_t I = 0; I < Records; ++I) {
    MirzelResult const *R = First[I];
    MirzelResult const *S = Second[I];
    // A null slot on either side leaves nothing to compare, but the index still advances, so the
    // later pairs stay aligned.
    if (!R || !S)
      continue;
    // A pair that differs in its timeout is listed once and its loops are not compared. If both
    // sides timed out, the flags are equal and the loop entries are compared as usual.
    if (R->timeout != S->timeout) {
      TimeOuts.push_back(recordLine(R));
      continue;
    }
    std::size_t Entries = std::min(R->loopList.size(), S->loopList.size());
    for (std::size_t J = 0; J < Entries; ++J) {
      MirzelResult::LoopResult const *A = R->loopList[J];
      MirzelResult::LoopResult const *B = S->loopList[J];
      // Loops with the same outcome under both configurations appear in neither list.
      if (A->terminates && !B->terminates)
        OnlyFirst.push_back(A->toString());
      else if (B->terminates && !A->terminates)
        OnlySecond.push_back(A->toString());
    }
  }

  OS << "\n";
  OS << "The following loops can be proven to terminate with the first "
        "configuration but not with the second: "
     << OnlyFirst.size() << "\n";
  for (std::string const &Line : OnlyFirst)
    OS << Line << "\n";
  OS << "\n";
  OS << "The following loops were proven to terminate with the second "
        "configuration but not with the first: "
     << OnlySecond.size() << "\n";
  for (std::string const &Line : OnlySecond)
    OS << Line << "\n";
  OS << "\n";
  OS << "The following SCCs timed out with one configuration but not with "
        "the other: "
     << TimeOuts.size() << "\n";
  for (std::string const &Line : TimeOuts)
    OS << "TO : " << Line << "\n";
}

} // namespace LLVMInterface
} // namespace mirzel
