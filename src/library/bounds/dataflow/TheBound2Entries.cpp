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
  LoopEntries::Count const &Entries = loopEntries.of(Loop);
  if (!Entries.known())
    return Handle<XTerm const>();
  // The ranking functions that cover the entering transitions bound their
  // runs.
  std::set<unsigned> Keys;
  for (LoopEntries::Transition const &T : Entries.transitions)
    Keys.insert(T->associatedTransition->coveringRankingFunction);
  std::vector<Handle<XTerm const>> Parts;
  if (Entries.once)
    Parts.push_back(XIntConstant::create(1));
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
