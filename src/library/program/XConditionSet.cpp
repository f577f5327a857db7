//===- XConditionSet.cpp - Path conditions and memory-constrained variables
//===//

#include "library/program/XConditionSet.h"

#include "common/MirzelConfig.h"
#include "library/terms/XACExpr.h"

#include "llvm/Support/raw_ostream.h"

#include <algorithm>
#include <cassert>
#include <vector>

using namespace mirzel;
using namespace mirzel::library;

namespace {

/// Condition sets are not terms, so they count their own creations.
uint64_t NextConditionSetNumber = 0;

/// The text every term is written with in messages and printouts.
std::string termText(Handle<XTerm const> const &T) {
  MirzelConfig const *Config = getMirzelConfig();
  // The second argument is the negated setting: true when pointer dereferences are not to be
  // printed.
  return T->getStrExprFlattened(Config->prettyPrinted,
                                !Config->printPointerDereferences);
}

/// The proper ancestors of Node, from the root down to its parent.
std::vector<XConditionSet const *> ancestorChain(XConditionSet const *Node) {
  // The raw pointers stay valid while Node lives, since each node holds a handle to its parent. A
  // root yields an empty chain.
  std::vector<XConditionSet const *> Chain;
  for (XConditionSet const *P = Node->getParent().get(); P;
       P = P->getParent().get())
    Chain.push_back(P);
  std::reverse(Chain.begin(), Chain.end());
  return Chain;
}

} // namespace

// Numbers grow in order of construction, which gives compare2 an order that does not depend on
// addresses.
XConditionSet::XConditionSet() : creationNumber(NextConditionSetNumber++) {}

XConditionSet::XConditionSet(Handle<XConditionSet const> Parent)
    : creationNumber(NextConditionSetNumber++), parent(Parent) {}

// Gathers the conditions of this node and its ancestors on the first call and keeps them. The
// recursion fills the caches of the ancestors as well. The parent's set is copied just once, so a
// parent should have its conditions before a descendant is asked for all of its own.
XConditionSet::TermSet const &XConditionSet::getAllConditions() const {
  if (!allConditionsGathered) {
    if (parent)
      allConditions = parent->getAllConditions();
    allConditions.insert(ownConditions.begin(), ownConditions.end());
    allConditionsGathered = true;
  }
  return allConditions;
}

Handle<XConditionSet> XConditionSet::create() {
  return Handle<XConditionSet>(new XConditionSet());
}

Handle<XConditionSet>
XConditionSet::create(Handle<XConditionSet const> Parent) {
  return Handle<XConditionSet>(new XConditionSet(Parent));
}

Handle<XConditionSet> XConditionSet::create(Handle<XConditionSet const> Parent,
                                            Handle<XTerm const> T) {
  Handle<XConditionSet> Node = create(Parent);
  Node->insert(T);
  return Node;
}

// The result tells whether T is new among this node's own conditions; it is true even if an
// ancestor already holds T.
bool XConditionSet::insert(Handle<XTerm const> T) {
  // Once gathered, the cache is not rebuilt, so it must be kept in step here.
  if (allConditionsGathered)
    allConditions.insert(T);
  return ownConditions.insert(T).second;
}

// Orders nodes by their place in the tree, returning 0 only for the same node. Descendants come
// before their ancestors: with root r and child a, a has the chain {r} and r an empty one, so
// a.compare2(r) is -1.
int XConditionSet::compare2(Handle<XConditionSet const> Other) const {
  assert(Other && "compare2 needs a condition set");
  XConditionSet const *B = Other.get();
  if (B == this)
    return 0;
  std::vector<XConditionSet const *> ChainA = ancestorChain(this);
  std::vector<XConditionSet const *> ChainB = ancestorChain(B);
  std::size_t I = 0;
  while (I < ChainA.size() && I < ChainB.size() && ChainA[I] == ChainB[I])
    ++I;
  bool RestA = I < ChainA.size(), RestB = I < ChainB.size();
  // Below different branches, the older branch decides: chains {r, x} and {r, y} compare x with y,
  // whatever the numbers of the two nodes themselves.
  if (RestA && RestB)
    return ChainA[I]->creationNumber < ChainB[I]->creationNumber ? -1 : 1;
  // The node whose ancestors extend the other's chain comes first.
  if (RestA)
    return -1;
  if (RestB)
    return 1;
  // Equal chains mean siblings or two roots, so the one created first comes first.
  return creationNumber < B->creationNumber ? -1 : 1;
}

// Compares by content, not by place in the tree: nodes with the same terms in all their conditions
// are equivalent, so a set ordered by this keeps just one of them. A sequence that is a prefix of
// another comes first.
bool XConditionSet::cmpXConditionSet::operator()(
    Handle<XConditionSet const> A, Handle<XConditionSet const> B) const {
  TermSet const &CA = A->getAllConditions(), &CB = B->getAllConditions();
  return std::lexicographical_compare(
      CA.begin(), CA.end(), CB.begin(), CB.end(),
      [](Handle<XTerm const> const &X, Handle<XTerm const> const &Y) {
        return X->getCreationNumber() < Y->getCreationNumber();
      });
}

void XConditionSet::print() const {
  // Goes from this node up to the root, so a condition held at several levels is printed once for
  // each.
  for (XConditionSet const *Node = this; Node; Node = Node->parent.get())
    for (Handle<XTerm const> const &C : Node->ownConditions)
      llvm::outs() << termText(C) << "\n";
}

std::string XConditionSet::toString() const {
  // Takes the level from the configuration but, unlike termText, always passes true as the second
  // argument.
  int Level = getMirzelConfig()->prettyPrinted;
  std::string Text;
  for (XConditionSet const *Node = this; Node; Node = Node->parent.get())
    for (Handle<XTerm const> const &C : Node->ownConditions)
      Text += C->getStrExprFlattened(Level, true) + "\n";
  return Text;
}

//===----------------------------------------------------------------------===//
// XConstrainedVariables
//===----------------------------------------------------------------------===//

Handle<XConstrainedVariables> XConstrainedVariables::create() {
  return Handle<XConstrainedVariables>(new XConstrainedVariables());
}

void XConstrainedVariables::add(XConstrainedVariables const &Other) {
  // Merging with itself would insert a set's own range into it, which std::set does not allow.
  if (&Other == this)
    return;
  for (auto const &Entry : Other.limits)
    limits[Entry.first].insert(Entry.second.begin(), Entry.second.end());
}

bool XConstrainedVariables::addLimit(Handle<XVariable const> V,
                                     Handle<XTerm const> Limit) {
  // The first limit of V creates its entry; a limit already present leaves the set as it is and
  // returns false.
  return limits[V].insert(Limit).second;
}

XConstrainedVariables::LimitSet const &
XConstrainedVariables::getLimits(Handle<XVariable const> V) const {
  // A shared empty set lets a reference be returned for an unknown V without adding an entry to
  // the map.
  static LimitSet const NoLimits;
  auto It = limits.find(V);
  return It == limits.end() ? NoLimits : It->second;
}

Handle<XTerm const>
XConstrainedVariables::getLimitTerm(Handle<XVariable const> V) const {
  LimitSet const &Limits = getLimits(V);
  if (Limits.empty())
    return Handle<XTerm const>();
  if (Limits.size() == 1)
    return *Limits.begin();
  // Several limits are joined by their maximum, so limits n and m give max(n, m), which is at
  // least as large as either one.
  return XACIExpr::create(V->getType(), XACIExpr::MAX, Limits.begin(),
                          Limits.end());
}

void XConstrainedVariables::print() const {
  llvm::outs() << "Constraints on Variables:\n";
  for (auto const &Entry : limits) {
    llvm::outs() << termText(Entry.first) << ": {";
    for (Handle<XTerm const> const &Limit : Entry.second)
      llvm::outs() << termText(Limit) << ",";
    llvm::outs() << "}\n";
  }
}
