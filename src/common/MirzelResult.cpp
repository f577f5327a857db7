//===- MirzelResult.cpp - Outcome and counters of one analysis -----------===//

#include "common/MirzelResult.h"

#include "common/GlobalFunctions.h"
#include "common/MirzelConfig.h"

#include <utility>

namespace mirzel {

namespace {
// Stores the outcome of one analysis as a tree of loop entries that can also be reached by key or
// in registration order. A root is made first, nested entries are then hung below a parent, and
// the counting methods find an entry by key and update it together with the record's totals.
// Ownership runs from a root down through subLoops; the map and the list only point at entries.
// The number each new entry draws from this process-wide counter orders the loop sets.
std::uint64_t NextLoopResultNumber = 0;
} // namespace

bool MirzelResult::CompareLoopResult::operator()(LoopResult const *A,
                                                 LoopResult const *B) const {
  // Numbers differ between entries, so a set never takes two of them for equal. The comparison
  // reads through the pointers, so the entries of a set must be alive when it is searched or
  // changed.
  return A->getCreationNumber() < B->getCreationNumber();
}

MirzelResult::LoopResult::LoopResult(void const *Location, MirzelResult *Owner,
                                     unsigned Line, LoopResult *Parent)
    : location(Location), parent(Parent), owner(Owner), loop(Line),
      creationNumber(NextLoopResultNumber++) {}

MirzelResult::LoopResult::~LoopResult() {
  for (LoopResult *Child : subLoops)
    delete Child;
}

bool MirzelResult::LoopResult::outerLoopDependsOn(LoopResult const *Loop,
                                                  LoopResult const *Inner) {
  for (LoopResult const *L = Loop; L; L = L->parent)
    if (L->dependsOn.count(Inner))
      return true;
  return false;
}

bool MirzelResult::LoopResult::hasDataFlowToOuterLoop(LoopResult const *Loop,
                                                      LoopResult const *Inner) {
  for (LoopResult const *L = Loop; L; L = L->parent)
    if (L->dataFlowFrom.count(Inner))
      return true;
  return false;
}

std::string MirzelResult::LoopResult::toString() const {
  return owner->fileName + " -F " + owner->function + " -L " +
         int2string(loop) + " -LL " + int2string(backjump);
}

std::string MirzelResult::LoopResult::toString2() const {
  return std::string(terminates ? "Y" : "N") + " " + (bounded ? "Y" : "N") +
         " " + int2string(loop) + " " + int2string(backjump) + " " +
         owner->function + " " + owner->fileName;
}

MirzelResult::MirzelResult(std::string FileName, std::string Function)
    : fileName(std::move(FileName)), function(std::move(Function)) {}

MirzelResult::~MirzelResult() { delete topLevelLoop; }

void MirzelResult::setTopLevelLoop(void const *Key, unsigned Line) {
  if (topLevelLoop)
    formerTopLevelLoops.emplace_back(topLevelLoop);
  topLevelLoop = new LoopResult(Key, this, Line);
  // A key that is already mapped keeps its old entry, so lookups by that key still find the former
  // entry while topLevelLoop points to the new one.
  loopResults.emplace(Key, topLevelLoop);
  loopList.push_back(topLevelLoop);
}

MirzelResult::LoopResult *MirzelResult::addSubLoop(LoopResult *Parent,
                                                   void const *Key,
                                                   unsigned Line,
                                                   unsigned Backjump) {
  auto *Entry = new LoopResult(Key, this, Line, Parent);
  Entry->backjump = Backjump;
  Parent->subLoops.insert(Entry);
  // Unlike emplace, this redirects a known key to the new entry; the older entry stays with its
  // owner, which still deletes it.
  loopResults[Key] = Entry;
  loopList.push_back(Entry);
  return Entry;
}

MirzelResult::LoopResult *MirzelResult::getLoopResult(void const *Key) const {
  auto It = loopResults.find(Key);
  return It == loopResults.end() ? nullptr : It->second;
}

void MirzelResult::setNumberOfPathsAfterSlicing(void const *Key, unsigned N) {
  LoopResult *Entry = getLoopResult(Key);
  if (!Entry)
    return;
  Entry->numberOfPathsAfterSlicing = N;
  // The total sums over calls while the field below keeps the largest value: calls with 3, 5 and 2
  // leave 10 and 5.
  totalNumberOfPathsAfterSlicing += N;
  if (N > numberOfPathsAfterSlicing)
    numberOfPathsAfterSlicing = N;
}

void MirzelResult::incrementNumberOfTransitions(void const *Key) {
  if (LoopResult *Entry = getLoopResult(Key)) {
    ++Entry->numberOfTransitions;
    ++numberOfTransitions;
  }
}

void MirzelResult::incrementNumberOfInConsTransitions(void const *Key) {
  if (LoopResult *Entry = getLoopResult(Key)) {
    ++Entry->numberOfInConsTransitions;
    ++numberOfInConsTransitions;
  }
}

void MirzelResult::setLoopToUnroll(void const *Key, void const *InnerKey) {
  LoopResult *Entry = getLoopResult(Key);
  LoopResult *Inner = getLoopResult(InnerKey);
  if (Entry && Inner)
    Entry->loopsToUnroll.insert(Inner);
}

namespace LLVMInterface {

void deleteStatistics(ResultList *Results) {
  for (int I = 0; I < NumConfigurations; ++I)
    for (MirzelResult *&Record : Results[I]) {
      delete Record;
      // Record is a reference, so the null lands in the list itself, which keeps its length.
      Record = nullptr;
    }
}

} // namespace LLVMInterface
} // namespace mirzel
