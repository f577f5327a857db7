//===- XConditionSetTools.cpp - Working on chains of condition sets -------===//

#include "library/program/XConditionSetTools.h"

namespace mirzel {
namespace library {

//===----------------------------------------------------------------------===//
// AddConditionsOnVariables
//===----------------------------------------------------------------------===//

AddConditionsOnVariables::AddConditionsOnVariables(Handle<XConditionSet> Target)
    : conditionSet(std::move(Target)), zero(XIntConstant::create(0)) {}

AddConditionsOnVariables::~AddConditionsOnVariables() = default;

// Only the bound terms are walked, so a variable standing on the left of a binding gets a
// condition only if it also occurs in some bound term. Conditions from all locations of the path
// end up in the one target set.
void AddConditionsOnVariables::apply(Handle<XPathSubstitution const> PS) {
  for (auto const &LocationAndSubstitution : PS->substitutions) {
    Handle<XSubstitution const> const &S = LocationAndSubstitution.second;
    // A location may carry an empty substitution and a binding an empty term; both are skipped
    // before anything is dereferenced or visited.
    if (!S)
      continue;
    for (auto const &Binding : S->bindings)
      if (Binding.second)
        visitXTerm(Binding.second);
  }
}

// The target compares conditions by structure, so a variable met many times leaves one condition.
// For an unsigned n bound in two places, n >= 0 is built twice but kept once. Terms of other types
// add nothing.
void AddConditionsOnVariables::addNonNegativity(Handle<XTerm const> const &T) {
  if (T->getType()->getSubClassId() != XType::UnsignedIntegerTypeId)
    return;
  conditionSet->insert(XCmpExpr::create(XCmpExpr::GE, T, zero));
}

// A constant's value is already fixed, so it needs no bound, and it has no parts to visit.
void AddConditionsOnVariables::visitXConstant(Handle<XConstant const>) {}

void AddConditionsOnVariables::visitXVariable(Handle<XVariable const> T) {
  addNonNegativity(T);
}

// The element and its parts are bounded separately: for a[i] with unsigned elements and an
// unsigned i, both a[i] >= 0 and i >= 0 are recorded.
void AddConditionsOnVariables::visitXArrayAccess(Handle<XArrayAccess const> T) {
  addNonNegativity(T);
  visitXTerm(T->getBase());
  visitXTerm(T->getIndex());
}

void AddConditionsOnVariables::visitXTupleAccess(Handle<XTupleAccess const> T) {
  addNonNegativity(T);
  visitXTerm(T->getBase());
}

// The loaded term gets no condition of its own; any bound comes from visiting its address and the
// value read.
void AddConditionsOnVariables::visitXArrayAccessLoaded(
    Handle<XArrayAccessLoaded const> T) {
  visitXTerm(T->getAddress());
  visitXTerm(T->getLoadedValue());
}

void AddConditionsOnVariables::visitXTupleAccessLoaded(
    Handle<XTupleAccessLoaded const> T) {
  visitXTerm(T->getAddress());
  visitXTerm(T->getLoadedValue());
}

//===----------------------------------------------------------------------===//
// Condition-set instantiation
//===----------------------------------------------------------------------===//

namespace {

/// Instantiates CS's chain root first, memoised per node in Cache; Rewrite
/// instantiates one condition.
template <typename RewriteT>
Handle<XConditionSet const> instantiateChain(
    std::map<Handle<XConditionSet const>, Handle<XConditionSet const>> &Cache,
    Handle<XConditionSet const> const &CS, RewriteT Rewrite) {
  if (!CS)
    return CS;
  auto It = Cache.find(CS);
  if (It != Cache.end())
    return It->second;
  // The parent must be finished first because a node receives its parent at creation. For a chain
  // R, A, B with R as root, asking for B makes the new R, then A, then B; a sibling of B asked for
  // later reuses the new A.
  Handle<XConditionSet const> Parent;
  if (CS->getParent())
    Parent = instantiateChain(Cache, CS->getParent(), Rewrite);
  Handle<XConditionSet> Node = XConditionSet::create(Parent);
  for (Handle<XTerm const> const &Condition : CS->getOwnConditions()) {
    // A condition that cannot be instantiated is left out: the node then
    // says less about the step, which is safe, where an empty condition
    // would break every later reader.
    Handle<XTerm const> Instantiated = Rewrite(Condition);
    // A node is made even if none of its conditions survive, so the new chain keeps its length.
    // Conditions that become structurally equal collapse into one.
    if (Instantiated)
      Node->insert(Instantiated);
  }
  // The node is cached only after it is filled, and from here on it is handed out as const.
  Cache.insert(std::make_pair(CS, Handle<XConditionSet const>(Node)));
  return Node;
}

} // namespace

ConditionSetInstantiator2::~ConditionSetInstantiator2() = default;

Handle<XConditionSet const>
ConditionSetInstantiator2::instantiate(Handle<XConditionSet const> CS) {
  return instantiateChain(cache, CS, [this](Handle<XTerm const> const &T) {
    return instantiator->visitXTerm(T);
  });
}

ConditionSetInstantiator::~ConditionSetInstantiator() = default;

Handle<XConditionSet const>
ConditionSetInstantiator::instantiate(Handle<XConditionSet const> CS) {
  return instantiateChain(cache, CS, [this](Handle<XTerm const> const &T) {
    return instantiator.visitXTerm(T);
  });
}

ConditionSetInstantiatorManager::~ConditionSetInstantiatorManager() = default;

Handle<ConditionSetInstantiator>
ConditionSetInstantiatorManager::getInstantiator(
    Handle<XSubstitution const> S) {
  auto It = cache.find(S);
  if (It != cache.end())
    return It->second;
  // The bindings are read from S here, at the first request, so S must not be empty. All
  // instantiators of this manager work on the same memory state.
  Handle<ConditionSetInstantiator> Instantiator(new ConditionSetInstantiator(
      S->bindings.begin(), S->bindings.end(), memoryState));
  cache.insert(std::make_pair(S, Instantiator));
  return Instantiator;
}

//===----------------------------------------------------------------------===//
// ConditionSetConcatenator
//===----------------------------------------------------------------------===//

ConditionSetConcatenator::~ConditionSetConcatenator() = default;

Handle<XConditionSet const>
ConditionSetConcatenator::concatenate(Handle<XConditionSet const> First,
                                      Handle<XConditionSet const> Second) {
  if (!Second)
    return First;
  auto &Row = cache[First];
  auto It = Row.find(Second);
  if (It != Row.end())
    return It->second;
  // Recursing on Second's parent puts its root directly on First. With Second's chain R, S, the
  // call for (First, S) first makes a copy of R above First, then a copy of S above that. Every
  // intermediate pair is cached too, so another child of R shares the copied R.
  Handle<XConditionSet const> Base =
      Second->getParent() ? concatenate(First, Second->getParent()) : First;
  // The new node holds handles to the same condition objects as the original; only the nodes are
  // made anew.
  Handle<XConditionSet const> Node =
      XConditionSet::create(Base, Second->getOwnConditions().begin(),
                            Second->getOwnConditions().end());
  // The recursion may have added rows: look the row up again.
  cache[First].insert(std::make_pair(Second, Node));
  return Node;
}

} // namespace library
} // namespace mirzel
