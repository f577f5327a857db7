//===- LoopEntries.cpp - How often each loop of a nest is entered ---------===//

#include "library/counters/LoopEntries.h"

#include "library/analysis/LoopTree.h"

namespace mirzel {
namespace library {

LoopEntries::Count const &LoopEntries::of(XControlLocation const *Loop) {
  auto Known = counts.find(Loop);
  if (Known != counts.end())
    return Known->second;
  Count C;
  LoopTree const *Around = tree ? tree->parentOf(Loop) : nullptr;
  if (tree && Loop == tree->location) {
    C.once = true;
  } else if (Around) {
    bool OwnTransitions = false;
    if (locationTransitions) {
      auto Own = locationTransitions->find(Around->location);
      if (Own != locationTransitions->end()) {
        OwnTransitions = !Own->second.empty();
        for (Transition const &T : Own->second)
          if (T->associatedTransition->substitutions.count(Loop))
            C.transitions.insert(T);
      }
    }
    // Passes of the loop around that do not return to its header enter
    // Loop at most once per entry into that loop.
    if (Around->leftInBody || !OwnTransitions) {
      Count const &Outer = of(Around->location);
      C.transitions.insert(Outer.transitions.begin(), Outer.transitions.end());
      C.once |= Outer.once;
    }
  }
  return counts.insert(std::make_pair(Loop, C)).first->second;
}

} // namespace library
} // namespace mirzel
