//===- PathSubstitutors.cpp - Carrying terms and substitutions along paths ===//

#include "library/counters/PathSubstitutors.h"

#include "llvm/Support/Casting.h"

#include <algorithm>
#include <utility>

using namespace mirzel;
using namespace mirzel::library;

//===----------------------------------------------------------------------===//
// BindingChain
//===----------------------------------------------------------------------===//

constexpr std::size_t BindingChain::NoCycle;

// A repeated variable is not pushed, so only a call that returned true may be paired with leave().
// The minimum keeps the outermost target when several bindings lead back: with a, b, c on the
// chain, meeting b and then a moves cycleStart from 1 to 0.
bool BindingChain::enter(XVariable const *V) {
  auto Found = std::find(chain.begin(), chain.end(), V);
  if (Found != chain.end()) {
    cycleStart =
        std::min(cycleStart, static_cast<std::size_t>(Found - chain.begin()));
    return false;
  }
  chain.push_back(V);
  return true;
}

// Needs a non-empty chain. With a, b, c on the chain and b met again below c, cycleStart is 1:
// leaving c (position 2) and b (position 1) gives true, and leaving a (position 0) gives false.
bool BindingChain::leave() {
  std::size_t Position = chain.size() - 1;
  chain.pop_back();
  if (cycleStart > Position)
    return false;
  // The mark is cleared only at the variable the cycle led back to; cleared earlier, the variables
  // between would be replaced by values that run in a circle.
  if (cycleStart == Position)
    cycleStart = NoCycle;
  return true;
}

namespace {

/// The defining location of V, null when it has none.
XControlLocation const *definingLocation(XProgram const &Program,
                                         Handle<XVariable const> const &V) {
  auto Found = Program.variableLocations.find(V);
  return Found == Program.variableLocations.end() ? nullptr : Found->second;
}

/// Whether Outer's block dominates Inner's, that is Outer encloses Inner.
bool encloses(XProgram const &Program, XControlLocation const *Outer,
              XControlLocation const *Inner) {
  auto Nested = Program.dominatedLocations.find(Outer);
  return Nested != Program.dominatedLocations.end() &&
         Nested->second.count(Inner);
}

bool isLoopLocation(XControlLocation const *L) {
  return L->path_begin(L) != L->path_end(L);
}

/// The term the path binds V to at D, or the empty handle.
Handle<XTerm const> boundAt(XPathSubstitution const &PS,
                            XControlLocation const *D,
                            Handle<XVariable const> const &V) {
  // A location without a substitution and a variable without a binding both give the empty handle;
  // the visitors leave the variable as it is in either case.
  Handle<XSubstitution const> S = PS.getSubstitution(D);
  return S ? S->map(V) : Handle<XTerm const>();
}

} // namespace

//===----------------------------------------------------------------------===//
// XPathSubstitutor
//===----------------------------------------------------------------------===//

XPathSubstitutor::XPathSubstitutor(
    Handle<XPathSubstitution const> PathSubstitution,
    XControlLocation const *Location, Handle<XProgram const> Program,
    Handle<XMemoryState> MemoryState, bool KeepOuterVariables)
    : XTermXTermVisitorWithMemoryState(std::move(MemoryState)),
      pathSubstitution(std::move(PathSubstitution)), location(Location),
      program(std::move(Program)), keepOuterVariables(KeepOuterVariables) {}

XPathSubstitutor::~XPathSubstitutor() = default;

Handle<XTerm const> XPathSubstitutor::visitXTerm(Handle<XTerm const> T) {
  return _visitXTerm(T);
}

Handle<XTerm const>
XPathSubstitutor::visitXConstant(Handle<XConstant const> T) {
  return T;
}

// Follows bindings until it reaches variables that may stay. If x is bound to y + 1 at one inner
// location and y to w at another, with w defined at the start location, x becomes w + 1.
Handle<XTerm const>
XPathSubstitutor::visitXVariable(Handle<XVariable const> V) {
  XControlLocation const *D = definingLocation(*program, V);
  if (!D || D == location)
    return V;
  if (keepOuterVariables && encloses(*program, D, location))
    return V;
  Handle<XTerm const> Bound = boundAt(*pathSubstitution, D, V);
  // The binding is tested first so that an unbound variable never gets onto the chain, where no
  // leave() would take it off again.
  if (!Bound || !following.enter(V.get()))
    return V;
  Handle<XTerm const> Rewritten = visitXTerm(Bound);
  // leave() has to come first in this test, since it must pop V even when the rewriting failed. On
  // a cycle the rewritten term is dropped: with x bound to y and y to x, the inner x stops the
  // descent, y stays y, and the outer x stays x.
  if (following.leave() || !Rewritten)
    return V;
  return Rewritten;
}

//===----------------------------------------------------------------------===//
// XPathSubstitutor2
//===----------------------------------------------------------------------===//

XPathSubstitutor2::XPathSubstitutor2(
    Handle<XPathSubstitution const> PathSubstitution,
    XControlLocation const *Location, Handle<XProgram const> Program,
    Handle<XMemoryState> MemoryState, bool SubstituteThroughLoops,
    int LoopLimit, bool KeepOuterVariables)
    : XTermXTermVisitorWithMemoryState(std::move(MemoryState)),
      pathSubstitution(std::move(PathSubstitution)), location(Location),
      program(std::move(Program)),
      substituteThroughLoops(SubstituteThroughLoops), loopLimit(LoopLimit),
      keepOuterVariables(KeepOuterVariables) {}

XPathSubstitutor2::~XPathSubstitutor2() = default;

Handle<XTerm const> XPathSubstitutor2::visitXTerm(Handle<XTerm const> T) {
  return _visitXTerm(T);
}

Handle<XTerm const>
XPathSubstitutor2::visitXConstant(Handle<XConstant const> T) {
  return T;
}

Handle<XTerm const>
XPathSubstitutor2::visitXVariable(Handle<XVariable const> V) {
  XControlLocation const *D = definingLocation(*program, V);
  if (!D || D == location)
    return V;
  if (keepOuterVariables && encloses(*program, D, location))
    return V;
  // Only bindings at loop locations count against the limit. With a limit of 1 the first is
  // followed at depth 0, and one met inside it, at depth 1, leaves its variable in place.
  bool AtLoop = isLoopLocation(D);
  if (AtLoop &&
      (!substituteThroughLoops || (loopLimit != 0 && loopDepth >= loopLimit)))
    return V;
  Handle<XTerm const> Bound = boundAt(*pathSubstitution, D, V);
  if (!Bound || !following.enter(V.get()))
    return V;
  // The depth measures nesting, not a total, so two loop variables side by side in a term can both
  // be followed under a limit of 1. It is lowered again before the returns below, which keeps it
  // balanced on failure and on cycles too.
  if (AtLoop)
    ++loopDepth;
  Handle<XTerm const> Rewritten = visitXTerm(Bound);
  if (AtLoop)
    --loopDepth;
  if (following.leave() || !Rewritten)
    return V;
  return Rewritten;
}

//===----------------------------------------------------------------------===//
// SubstitutionJoin
//===----------------------------------------------------------------------===//

Handle<XSubstitution const>
SubstitutionJoin::apply(Handle<XSubstitution const> Second) {
  // With `first` binding x to a + 1 and Second binding x to x * 2 and y to x, the result binds x
  // to (a + 1) * 2 and y to a + 1.
  Handle<XSubstitution> Result = XSubstitution::create();
  for (auto const &Binding : *first) {
    // Where Second has no term for the variable, the value from `first` is still current after
    // both steps and is kept unchanged.
    Handle<XTerm const> Then = Second->map(Binding.first);
    Result->insert(Binding.first,
                   Then ? instantiator->visitXTerm(Then) : Binding.second);
  }
  // Adds the variables that only Second binds; those that already have a term were composed in the
  // loop above.
  for (auto const &Binding : *Second) {
    if (Result->map(Binding.first))
      continue;
    Result->insert(Binding.first, Binding.second
                                      ? instantiator->apply(Binding.second)
                                      : Binding.second);
  }
  return Result;
}

//===----------------------------------------------------------------------===//
// SubstitutionInstantiator2
//===----------------------------------------------------------------------===//

Handle<XSubstitution const>
SubstitutionInstantiator2::instantiate(Handle<XSubstitution const> S) {
  Handle<XSubstitution> Result = XSubstitution::create();
  for (auto const &Binding : *S) {
    // An empty term is passed on as it is, so the variable stays listed without a value.
    Handle<XTerm const> Value =
        Binding.second ? instantiator->apply(Binding.second) : Binding.second;
    if (!instantiateVariables) {
      Result->insert(Binding.first, Value);
      continue;
    }
    // A substitution can bind only variables. If the instantiator maps x to y and z to 3, a
    // binding of x moves to y, while a binding of z stays under z with its term instantiated.
    Handle<XTerm const> Key = instantiator->apply(Binding.first);
    if (Key && llvm::isa<XVariable>(Key.get()))
      Result->insert(Handle<XVariable const>(Key), Value);
    else
      Result->insert(Binding.first, Value);
  }
  return Result;
}
