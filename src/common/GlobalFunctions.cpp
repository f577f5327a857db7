//===- GlobalFunctions.cpp - Utilities shared by every stage --------------===//

#include "common/GlobalFunctions.h"

#include <algorithm>
#include <locale>
#include <sstream>

namespace mirzel {

// Keeps the process-wide counters and the list of irreducible components, and turns numbers and
// file names into text. The counting helpers only add to their globals and none resets one, so
// values build up over the run.
int symbolNumber = 0;
std::vector<std::string> irreducibleSCCs;
int irreducibleLoops = 0;
int irreducibleMSCCs = 0;
unsigned SCCPathCount[NumSCCPathCountBuckets] = {};

int getSymbolNumber() { return symbolNumber++; }

std::string int2string(long N) { return std::to_string(N); }

std::string double2string(double D) {
  // The classic locale keeps the text free of grouping and of a decimal comma
  // whatever the process' global locale is.
  std::ostringstream OS;
  OS.imbue(std::locale::classic());
  OS << D;
  return OS.str();
}

std::string getSourceFileStr(std::string const &FileName) {
  std::string Result = FileName;
  std::size_t Last = Result.find_last_of(".o");
  if (Last != std::string::npos && Last + 1 == Result.size()) {
    Result.pop_back();
    Result += 'c';
  }
  // An empty or one-character name just compares unequal here. The prefix has to go before the
  // slashes are replaced, or "./a.c" would end as "._a.c" instead of "a.c".
  if (Result.compare(0, 2, "./") == 0)
    Result.erase(0, 2);
  std::replace(Result.begin(), Result.end(), '/', '_');
  return Result;
}

void addToIrreducibleSCCs(std::string Text) {
  irreducibleSCCs.push_back(std::move(Text));
}

void IncIrreducibleLoopCount() { ++irreducibleLoops; }

void IncIrreducibleMSCCCount() { ++irreducibleMSCCs; }

void registerSCCPathCount(unsigned N) {
  if (N == 0)
    return;
  unsigned Bucket;
  // Each test relies on the earlier ones having failed, so the limits are exclusive: N = 10 fails
  // N < 10 and lands in bucket 4.
  if (N == 1)
    Bucket = 1;
  else if (N == 2)
    Bucket = 2;
  else if (N < 10)
    Bucket = 3;
  else if (N < 100)
    Bucket = 4;
  else if (N < 300)
    Bucket = 5;
  else if (N < 2000)
    Bucket = 6;
  else if (N < 5000)
    Bucket = 7;
  else
    Bucket = 8;
  ++SCCPathCount[Bucket];
}

} // namespace mirzel
