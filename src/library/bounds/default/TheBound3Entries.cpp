//===- TheBound3Entries.cpp - Passes that leave a loop
//---------------------===//
//
// A pass through a loop's body that leaves the loop (the last pass of a
// do-while, one that breaks or returns) comes back along no back edge, so no
// transition of the loop counts it. There is at most one per entry into the
// loop, and on its way it enters the loops inside, as a loop path does.
// Which transitions count the entries into a loop is LoopEntries' rule; the
// keys here are their bound terms.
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
  LoopEntries::Count const &Entries = loopEntries.of(Loop);
  if (!Entries.known())
    throw new Failure(Failure::BoundDependsOnUnboundTransition);
  TermSet Keys;
  if (Entries.once)
    Keys.insert(XIntConstant::create(1));
  for (Transition const &T : Entries.transitions) {
    Term Key = getPotential(T);
    if (!Key)
      throw new Failure(Failure::BoundDependsOnUnboundTransition);
    Keys.insert(Key);
  }
  return entryKeys.insert(std::make_pair(Loop, Keys)).first->second;
}

Term TheBound3::LastPassBound(XControlLocation const *Loop) {
  LoopTree const *Node = loopTree ? loopTree->find(Loop) : nullptr;
  if (!Node || !Node->leftInBody)
    return Term();
  // A copy: bounding the keys may add entries of other loops.
  TermSet const Keys = getEntryKeys(Loop);
  std::vector<Term> Parts;
  for (Term const &Key : Keys)
    Parts.push_back(PotentialBound(Key, nullptr));
  if (Parts.size() == 1)
    return Parts.front();
  return XACExpr::create(typeManager->getIntegerType(), XACExpr::SUM,
                         Parts.begin(), Parts.end());
}

} // namespace library
} // namespace mirzel
