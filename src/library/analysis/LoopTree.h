//===- LoopTree.h - The loops of one analysis as a tree ---------*- C++ -*-===//
//
// The pipeline lays out the loops of an analysis as a tree of header
// locations; the root is the outermost location (the function's entry block
// in whole-function mode). The result printing walks it to print one report
// per loop, siblings in the byte order of their location names.
//
//===----------------------------------------------------------------------===//

#ifndef MIRZEL_LIBRARY_ANALYSIS_LOOPTREE_H
#define MIRZEL_LIBRARY_ANALYSIS_LOOPTREE_H

#include "library/program/XProgram.h"

#include <cstring>
#include <set>

namespace mirzel {
namespace library {

class LoopTree {
public:
  /// Orders sibling trees by strcmp of their locations' names, so that the
  /// report lists loops the same way in every run. Headers on one source
  /// line share a name; their locations' creation order separates them, so
  /// that no loop drops out of the tree. A tree without a location sorts
  /// first.
  struct cmpLoopTree {
    bool operator()(LoopTree const *A, LoopTree const *B) const {
      if (!A->location || !B->location)
        return !A->location && B->location;
      int Order = std::strcmp(A->location->getName().c_str(),
                              B->location->getName().c_str());
      if (Order != 0)
        return Order < 0;
      return A->location->getCreationNumber() <
             B->location->getCreationNumber();
    }
  };
  typedef std::set<LoopTree const *, cmpLoopTree> LoopTreeSet;

  explicit LoopTree(XControlLocation const *Location) : location(Location) {}
  /// Deletes the whole subtree.
  ~LoopTree() {
    for (LoopTree const *Child : subLoops)
      delete Child;
  }
  LoopTree(LoopTree const &) = delete;
  LoopTree &operator=(LoopTree const &) = delete;

  /// Adds Child (taking ownership). A sibling with Child's very location is
  /// already there: Child is deleted and false returned, so that no node is
  /// lost untracked.
  bool addSubLoop(LoopTree const *Child) {
    if (subLoops.insert(Child).second)
      return true;
    delete Child;
    return false;
  }

  /// Whether Location is this tree's location or that of a tree below it.
  bool isSubLoop(XControlLocation const *Location) const {
    if (location == Location)
      return true;
    for (LoopTree const *Child : subLoops)
      if (Child->isSubLoop(Location))
        return true;
    return false;
  }

  /// The tree of Location, this one or one below it; null for a location
  /// not in it.
  LoopTree const *find(XControlLocation const *Location) const {
    if (location == Location)
      return this;
    for (LoopTree const *Child : subLoops)
      if (LoopTree const *Found = Child->find(Location))
        return Found;
    return nullptr;
  }

  /// The tree right above the one of Location, somewhere below this one;
  /// null for this tree's own location and for a location not in it.
  LoopTree const *parentOf(XControlLocation const *Location) const {
    for (LoopTree const *Child : subLoops) {
      if (Child->location == Location)
        return this;
      if (LoopTree const *Found = Child->parentOf(Location))
        return Found;
    }
    return nullptr;
  }

  /// The header location; for the root, the outermost location.
  XControlLocation const *location;
  /// A pass through the loop's body may leave the loop instead of coming
  /// back to its header (a do-while, a break, a return): each entry into
  /// the loop may add such a pass, which no back edge counts, and the inner
  /// loops it enters.
  bool leftInBody = false;
  /// The directly nested loops; owned.
  LoopTreeSet subLoops;
};

} // namespace library
} // namespace mirzel

#endif // MIRZEL_LIBRARY_ANALYSIS_LOOPTREE_H
