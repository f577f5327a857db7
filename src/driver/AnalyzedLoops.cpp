//===- AnalyzedLoops.cpp - Loop nests already analysed in this run -------===//

#include "driver/AnalyzedLoops.h"

#include "preprocessing/CollectAllLoops.h"

namespace mirzel {

// Copies loop nests into trees that keep just header lines, so the record stays usable without the
// source loops. Lookup creates the per-file maps and per-function lists on demand, and destruction
// frees everything from the outer map down to the innermost loop.
AnalyzedLoops::MinimalLoopInfo::MinimalLoopInfo(
    unsigned Line, std::vector<LLVMPreprocessing::MyLoopInfo *> const &Loops)
    : line(Line) {
  subLoops.reserve(Loops.size());
  for (LLVMPreprocessing::MyLoopInfo const *Loop : Loops)
    subLoops.push_back(new MinimalLoopInfo(Loop->line, Loop->subLoops));
}

AnalyzedLoops::MinimalLoopInfo::~MinimalLoopInfo() {
  for (MinimalLoopInfo *Child : subLoops)
    delete Child;
}

bool AnalyzedLoops::MinimalLoopInfo::contains(unsigned Line) const {
  if (Line == line)
    return true;
  // Depth first: if header 10 holds 12 and 12 holds 15, a query for 15 visits 10, 12, 15.
  for (MinimalLoopInfo const *Child : subLoops)
    if (Child->contains(Line))
      return true;
  return false;
}

AnalyzedLoops::MethodLoopInfo::~MethodLoopInfo() {
  for (MinimalLoopInfo *Loop : loops)
    delete Loop;
}

AnalyzedLoops::~AnalyzedLoops() {
  for (auto &File : files) {
    for (auto &Function : *File.second)
      delete Function.second;
    delete File.second;
  }
}

AnalyzedLoops::MethodLoopInfo &AnalyzedLoops::get(std::string const &File,
                                                  std::string const &Function) {
  // A new key starts as a null pointer; the reference makes the assignment below store into the
  // map itself.
  auto *&Functions = files[File];
  if (!Functions)
    Functions = new std::map<std::string, MethodLoopInfo *>();
  MethodLoopInfo *&Info = (*Functions)[Function];
  if (!Info)
    Info = new MethodLoopInfo();
  return *Info;
}

} // namespace mirzel
