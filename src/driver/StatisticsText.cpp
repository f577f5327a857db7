//===- StatisticsText.cpp - What the statistics reports print alike -------===//

#include "driver/StatisticsText.h"

#include "llvm/Support/Format.h"
#include "llvm/Support/raw_ostream.h"

namespace mirzel {
namespace statistics {

// Supplies the separator strings the reports share and two helpers that put a rate or a result
// record into text.
char const *const Dashes20 = "--------------------\n";
char const *const ListSeparator = "\n--------------------------------------\n";
char const *const Separator = "----------------------------------\n";
char const *const Dashes54 =
    "------------------------------------------------------\n";
char const *const Spaced = "\n ----------------------------------- \n";

void writeRate(llvm::raw_ostream &OS, float Quotient) {
  // The quotient arrives already rounded to float, so widening it cannot bring back lost digits.
  OS << llvm::format("%e", static_cast<double>(Quotient));
}

std::string recordLine(MirzelResult const *Record) {
  if (Record->topLevelLoop)
    return Record->topLevelLoop->toString();
  // For fileName prog.o and function main this gives "prog.o -F main".
  return Record->fileName + " -F " + Record->function;
}

} // namespace statistics
} // namespace mirzel
