//===- Unrolling.cpp - One iteration of an inner loop taken into a path ---===//
//
// A loop path that passes an inner loop is later given the inner loop's
// summary, which allows zero iterations. When the path's conditions say the
// inner loop cannot leave its variables as they were on entry, the inner
// loop runs at least once; the builder then takes its first iteration into
// the path.
//
//===----------------------------------------------------------------------===//

#include "library/counters/CounterSystemCreator.h"

#include "library/counters/PathSubstitutors.h"
#include "library/program/XConditionSetTools.h"
#include "library/terms/XTerms.h"

#include <map>
#include <utility>

using namespace mirzel;
using namespace mirzel::library;

namespace {

/// Adds v = t for every binding v -> t of S to C: the variables still hold
/// the values with which the path entered their loop.
void addEntryEqualities(XConditionSet &C, XSubstitution const &S) {
  for (auto const &Binding : S)
    if (Binding.second)
      C.insert(XCmpExpr::createEQ(Binding.first, Binding.second));
}

} // namespace

bool CounterSystemCreator::pathNeedsUnrolling(Handle<XPath const> P,
                                              XControlLocation const *L) {
  if (!P->substitution || P->substitution->substitutions.empty())
    return false;
  Handle<XConditionSet> C = XConditionSet::create(P->conditions);
  if (P->loopsOnPath)
    for (XControlLocation const *K : *P->loopsOnPath) {
      if (K == L)
        continue;
      if (Handle<XSubstitution const> S = P->substitution->getSubstitution(K))
        addEntryEqualities(*C, *S);
    }
  if (C->getOwnConditions().empty())
    return false;
  return isInconsistentOnce(C);
}

XControlLocation const *
CounterSystemCreator::findLoopToUnroll(Handle<XPath const> P,
                                       XControlLocation const *L) {
  if (!P->substitution || P->substitution->substitutions.empty())
    return nullptr;
  XPathSubstitution::SubstitutionMap const &Locations =
      P->substitution->substitutions;

  // Loops with fewer loop paths are tried first; of two with the same
  // count, the one met first, the other taking the next free number.
  std::map<unsigned,
           std::pair<XControlLocation const *, Handle<XSubstitution const>>>
      Numbered;
  if (P->loopsOnPath)
    for (XControlLocation const *K : *P->loopsOnPath) {
      Handle<XSubstitution const> Entry = P->substitution->getSubstitution(K);
      if (!Entry)
        continue;
      unsigned N = static_cast<unsigned>(K->getIncomingPaths(K).size());
      while (Numbered.count(N))
        ++N;
      Numbered[N] = std::make_pair(K, Entry);
    }

  for (auto const &Candidate : Numbered) {
    XControlLocation const *K = Candidate.second.first;
    if (K == L)
      continue;
    // A loop whose own paths pass other locations of P encloses another
    // loop of P: the innermost loop is the one to unroll.
    XControlLocationSet V;
    for (Handle<XPath const> const &LP : K->getIncomingPaths(K))
      if (LP->substitution)
        for (auto const &Entry : LP->substitution->substitutions)
          V.insert(Entry.first);
    unsigned Common = 0;
    for (auto const &Entry : Locations)
      Common += V.count(Entry.first);
    if (Common != 1)
      continue;
    Handle<XConditionSet> C = XConditionSet::create(P->conditions);
    addEntryEqualities(*C, *Candidate.second.second);
    if (isInconsistentOnce(C))
      return K;
  }
  return nullptr;
}

CounterSystemCreator::PathSet
CounterSystemCreator::unroll(Handle<XPath const> P, XControlLocation const *,
                             XControlLocation const *K) {
  XControlLocation::PathSet const &KPaths = K->getIncomingPaths(K);
  if (KPaths.empty())
    return PathSet{P};
  Handle<XSubstitution const> SK;
  if (P->substitution)
    SK = P->substitution->getSubstitution(K);
  if (!SK)
    SK = XSubstitution::create();

  PathSet All;
  ConditionSetConcatenator Concatenator;
  for (Handle<XPath const> const &LP : KPaths) {
    // LP moved into the state in which P reaches K.
    Handle<XTermInstantiator2> I =
        XTermInstantiator2::create(SK, memoryState, false);
    ConditionSetInstantiator2 Conditions(I);
    Handle<XConditionSet const> C1 = Conditions.instantiate(LP->conditions);
    Handle<XPathSubstitution> PS1 = XPathSubstitution::create();
    SubstitutionInstantiator2 Instantiate(false, I);
    if (LP->substitution)
      for (auto const &Entry : LP->substitution->substitutions)
        if (Entry.second)
          PS1->addSubstitution(Entry.first,
                               Instantiate.instantiate(Entry.second));
    // K's variables after one iteration; nothing is known of them when the
    // loop path records no values at K.
    Handle<XSubstitution const> S1 = PS1->getSubstitution(K);
    if (!S1)
      S1 = XSubstitution::create();

    Handle<XPathSubstitution> PS2 = XPathSubstitution::create();
    if (P->substitution)
      for (auto const &Entry : P->substitution->substitutions) {
        PS2->addSubstitution(Entry.first, Entry.first == K ? S1 : Entry.second);
        if (Handle<XMemoryState> M =
                P->substitution->getMemoryUpdate(Entry.first))
          PS2->addMemoryUpdate(Entry.first, M);
      }
    for (auto const &Entry : PS1->substitutions)
      if (Entry.first != K)
        PS2->addSubstitution(Entry.first, Entry.second);

    Handle<XConditionSet const> C2 =
        Concatenator.concatenate(P->conditions, C1);
    Handle<XPath> P2 = XPath::create(C2, PS2, P->localVariables,
                                     Handle<XPath::LocationVector>());
    P2->setLoopsOnPath(P->loopsOnPath);
    P2->setMemoryConstrainedVariables(P->memoryConstrainedVariables);

    All.insert(P2);
  }
  // Every iteration stays, also one after which K cannot stop yet: a pass
  // whose first iteration is that one runs on through K's summary, and
  // leaving it out would leave out that pass.
  return All;
}
