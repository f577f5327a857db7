//===- TheBound3Entries.cpp - Passes that leave a loop
//---------------------===//
//
// A pass through a loop's body that leaves the loop (the last pass of a
// do-while, one that breaks or returns) comes back along no back edge, so no
// transition of the loop counts it. There is at most one per entry into the
// loop, and on its way it enters the loops inside, as a loop path does. The
// entries into a loop are those the enclosing loop's transitions make, and
// those of the enclosing loop's passes that leave it in turn.
//
//===----------------------------------------------------------------------===//

#include "library/bounds/default/TheBound3.h"

#include "library/analysis/LoopTree.h"
#include "library/terms/XTerms.h"

#include <vector>

namespace mirzel {
namespace library {

typedef TheBound3::Term Term;
typedef TheBound3::TermSet TermSet;
typedef TheBound3::TransitionSet TransitionSet;
typedef TheResult::ComputationFailedException Failure;

namespace {

/// The node of Location below Tree, and the node it hangs from (null for
/// Tree itself). False when Location is not in the tree.
bool findNode(LoopTree const *Tree, LoopTree const *Above,
              XControlLocation const *Location, LoopTree const *&Node,
              LoopTree const *&Parent) {
  if (!Tree)
    return false;
  if (Tree->location == Location) {
    Node = Tree;
    Parent = Above;
    return true;
  }
  for (LoopTree const *Child : Tree->subLoops)
    if (findNode(Child, Tree, Location, Node, Parent))
      return true;
  return false;
}

} // namespace

TransitionSet &TheBound3::getLastPassEntries(XControlLocation const *Location) {
  auto Known = lastPassEntriesOf.find(Location);
  if (Known != lastPassEntriesOf.end())
    return Known->second;
  TransitionSet &Entries = lastPassEntriesOf[Location];
  if (!lastPassEntries || !Location)
    return Entries;
  for (auto const &OfLoop : *lastPassEntries)
    for (Transition const &T : OfLoop.second)
      if (T->associatedTransition->substitutions.count(Location)) {
        Entries.insert(T);
        lastPassLoops[T] = OfLoop.first;
      }
  return Entries;
}

TermSet const &TheBound3::getEntryKeys(XControlLocation const *Loop) {
  auto Known = entryKeys.find(Loop);
  if (Known != entryKeys.end())
    return Known->second;
  LoopTree const *Node = nullptr;
  LoopTree const *Parent = nullptr;
  findNode(loopTree, nullptr, Loop, Node, Parent);
  // The transitions of the loop around; none around the nest's outermost
  // loop, which is entered once.
  TransitionSet const *Around = nullptr;
  if (Parent && locationTransitions) {
    auto Found = locationTransitions->find(Parent->location);
    if (Found != locationTransitions->end() && !Found->second.empty())
      Around = &Found->second;
  }
  TermSet Keys;
  if (!Around) {
    Keys.insert(XIntConstant::create(1));
  } else {
    for (Transition const &T : *Around) {
      if (!T->associatedTransition->substitutions.count(Loop))
        continue;
      Term Key = getPotential(T);
      if (!Key)
        throw new Failure(Failure::BoundDependsOnUnboundTransition);
      Keys.insert(Key);
    }
    if (Parent->leftInBody) {
      TermSet const &Outer = getEntryKeys(Parent->location);
      Keys.insert(Outer.begin(), Outer.end());
    }
  }
  return entryKeys.insert(std::make_pair(Loop, Keys)).first->second;
}

Term TheBound3::LastPassBound(XControlLocation const *Loop) {
  LoopTree const *Node = nullptr;
  LoopTree const *Parent = nullptr;
  if (!findNode(loopTree, nullptr, Loop, Node, Parent) || !Node->leftInBody)
    return Term();
  // The entry transitions of a whole function's loop are its own: they
  // count the pass that leaves it already.
  if (locationTransitions) {
    auto Own = locationTransitions->find(Loop);
    if (Own != locationTransitions->end())
      for (Transition const &T : Own->second)
        for (auto const &Binding : *T->associatedTransition->update)
          if (Binding.first->getVarName() ==
              CounterSystem::artificialCounterName)
            return Term();
  }
  // A copy: bounding the keys may add entries of other loops.
  TermSet const Keys = getEntryKeys(Loop);
  std::vector<Term> Parts;
  for (Term const &Key : Keys)
    Parts.push_back(PotentialBound(Key, nullptr));
  if (Parts.empty())
    return Term();
  if (Parts.size() == 1)
    return Parts.front();
  return XACExpr::create(typeManager->getIntegerType(), XACExpr::SUM,
                         Parts.begin(), Parts.end());
}

} // namespace library
} // namespace mirzel
