//===- TheBound2Entries.cpp - Passes that leave a loop --------------------===//
//
// A pass through a loop's body that leaves the loop (the last pass of a
// do-while, one that breaks or returns) comes back along no back edge, so no
// transition of the loop runs for it, yet it enters the loops inside on its
// way. The counter system records these entries apart from its transitions.
// They define the inner loops' values as transitions do, and run once per
// entry into their loop: each loop's entries get a key of their own, below
// the -1 of the initial value, whose bound is that number of entries.
//
//===----------------------------------------------------------------------===//

#include "library/bounds/dataflow/TheBound2.h"

#include <set>
#include <vector>

namespace mirzel {
namespace library {

void TheBound2::fileLastPassEntries() {
  lastPassLoops.clear();
  if (!lastPassEntries)
    return;
  int Key = -2;
  for (auto const &Entry : *lastPassEntries) {
    if (Entry.second.empty())
      continue;
    lastPassLoops[Key] = Entry.first;
    coveredTransitions.addLastPassEntries(Entry.first, Entry.second,
                                          static_cast<unsigned>(Key));
    --Key;
  }
}

Handle<XTerm const> TheBound2::computeEntryBound(XControlLocation const *Loop) {
  // The root of the loop tree (the nest's outermost loop, or a whole
  // function's start) is entered once.
  auto Around = controlFlowInfo.parentOf.find(Loop);
  if (Around == controlFlowInfo.parentOf.end() || !Around->second)
    return XIntConstant::create(1);
  XControlLocation const *Parent = Around->second;

  // The transitions of the loop around that pass Loop, its own and the
  // entries of its passes that leave it, by key.
  bool OwnTransitions = false;
  std::set<unsigned> Keys;
  auto At = coveredTransitions.locationTransitions.find(Parent);
  if (At != coveredTransitions.locationTransitions.end())
    for (TransitionHandle const &T : At->second) {
      OwnTransitions |= static_cast<int>(T->coveringRankingFunction) >= 0;
      if (T->substitutions.count(Loop))
        Keys.insert(T->coveringRankingFunction);
    }
  // A loop around that never comes back to its header runs its body at
  // most once per entry.
  if (!OwnTransitions)
    return computeEntryBound(Parent);
  // Then Loop is entered only on a way out of the loop around, which no
  // transition records.
  if (Keys.empty())
    return Handle<XTerm const>();
  std::vector<Handle<XTerm const>> Parts;
  for (unsigned Key : Keys) {
    Handle<XTerm const> B = computeRFBound(static_cast<int>(Key));
    if (!B)
      return B;
    Parts.push_back(B);
  }
  return foldTermVectorToSum(Parts);
}

} // namespace library
} // namespace mirzel
