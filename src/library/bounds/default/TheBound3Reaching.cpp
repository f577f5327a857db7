//===- TheBound3Reaching.cpp - Variables that flow into a variable --------===//
//
// The variables whose values reach a variable through the substitutions
// that the transitions record at its defining location, and a report of a
// variable that a norm depends on in a cycle.
//
//===----------------------------------------------------------------------===//

#include "library/bounds/default/TheBound3.h"

#include "library/bounds/default/BoundTermVisitors.h"

#include "llvm/Support/raw_ostream.h"

#include <vector>

namespace mirzel {
namespace library {

using defaultmethod::getVariablesIn;

typedef TheBound3::Term Term;
typedef TheBound3::TermSet TermSet;
typedef TheBound3::VariableSet VariableSet;

void TheBound3::computeReachingVariables(Handle<XVariable const> const &V) {
  XControlLocation const *Defined = nullptr;
  auto Found = program->variableLocations.find(V);
  if (Found != program->variableLocations.end())
    Defined = Found->second;

  std::set<Handle<XSubstitution const>, XSubstitution::cmpXSubstitution>
      Substitutions;
  for (Transition const &T : getTransitionsUpdating(Defined)) {
    auto const &AtLocations = T->associatedTransition->substitutions;
    auto At = AtLocations.find(Defined);
    if (At != AtLocations.end() && At->second)
      Substitutions.insert(At->second);
  }
  TermSet Values;
  for (Handle<XSubstitution const> const &S : Substitutions) {
    Term Value = S->map(V);
    if (Value && Value.get() != V.get())
      Values.insert(Value);
  }

  // Entered before the recursion: a variable that reaches back to V finds
  // this partial entry, and the recursion ends.
  VariableSet &Reaching = reachingVariables[V];
  Reaching.clear();
  Reaching.insert(V);
  for (Term const &Value : Values)
    for (Handle<XVariable const> const &W : getVariablesIn(Value, program)) {
      if (reachingVariables[V].count(W))
        continue;
      // A copy: computing W's entry may add to V's.
      VariableSet const Further = getReachingVariables(W);
      reachingVariables[V].insert(Further.begin(), Further.end());
    }
}

VariableSet &TheBound3::getReachingVariables(Handle<XVariable const> const &V) {
  auto Known = reachingVariables.find(V);
  if (Known != reachingVariables.end())
    return Known->second;
  computeReachingVariables(V);
  return reachingVariables[V];
}

bool TheBound3::isReaching(Handle<XVariable const> const &A,
                           Handle<XVariable const> const &B) {
  return getReachingVariables(B).count(A) != 0;
}

void TheBound3::checkOnCyclicDependencies(Term const &T,
                                          Handle<XVariable const> const &V) {
  for (Handle<XVariable const> const &W : getVariablesIn(T, program))
    if (isReaching(V, W)) {
      llvm::outs() << "THERE IS A CYCLIC VAR: " << Term(W) << "\n";
      return;
    }
}

} // namespace library
} // namespace mirzel
