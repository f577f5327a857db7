//===- UpdateChainDependencies.cpp - Updates waiting for chain terms ------===//
//
// Rows of the update matrix are filled in the order of the ranking
// functions. An update may depend on how often a transition of a later
// ranking function runs: it then holds the placeholder of that function's
// chain term and waits until the row is finished (or fails).
//
//===----------------------------------------------------------------------===//

#include "library/bounds/update-chain/TheBound.h"

#include "common/GlobalFunctions.h"

#include "llvm/Support/raw_ostream.h"

namespace mirzel {
namespace library {

typedef TheResult::ComputationFailedException Failure;

bool TheBound::RecursiveUpdateDependencies::someEntryWaitsFor(int K,
                                                              int I) const {
  if (K < 0 || static_cast<size_t>(K) >= waitsFor.size())
    return false;
  for (auto const &Column : waitsFor[K])
    if (Column.second.count(I))
      return true;
  return false;
}

bool TheBound::RecursiveUpdateDependencies::hasWaitingEntries(int K) const {
  if (K < 0 || static_cast<size_t>(K) >= waitsFor.size())
    return false;
  for (auto const &Column : waitsFor[K])
    if (!Column.second.empty())
      return true;
  return false;
}

bool TheBound::RecursiveUpdateDependencies::setRecursiveUpdateDependency(
    int I, int C, int K) {
  // K waiting for I and I for K could never be resolved.
  if (someEntryWaitsFor(K, I))
    return false;
  waitsFor[I][C].insert(K);
  waiting[K].insert(UpdateInfo{I, C});
  return true;
}

void TheBound::RecursiveUpdateDependencies::copyUpdateDependencies(int K, int I,
                                                                   int C) {
  for (auto const &Column : waitsFor[K])
    for (int P : Column.second) {
      waitsFor[I][C].insert(P);
      waiting[P].insert(UpdateInfo{I, C});
    }
}

Handle<XVariable const>
TheBound::RecursiveUpdateDependencies::setAndGetPlaceHolder(int K) {
  Handle<XVariable const> &PlaceHolder = placeHolders[K];
  if (!PlaceHolder)
    PlaceHolder = XVariable::create(typeManager->getIntegerType(), false,
                                    "?" + int2string(K));
  return PlaceHolder;
}

void TheBound::RecursiveUpdateDependencies::setResolved(int K) {
  auto Found = waiting.find(K);
  if (Found == waiting.end())
    return;
  for (UpdateInfo const &Entry : Found->second)
    waitsFor[Entry.row][Entry.column].erase(K);
  Found->second.clear();
}

void TheBound::RecursiveUpdateDependencies::updateRecursiveUpdateDependency(
    int A, int C, int K, std::set<int> const &Deps, TheBound *Bound) {
  for (int P : Deps) {
    if (someEntryWaitsFor(P, A)) {
      llvm::outs() << "REACHED INCOMPLETE IMPLEMENTATION OF CYCLIC DEPENDENCY "
                      "DETECTION\n";
      // Above the diagonal: the next chain term of row A fails on it.
      Bound->updates[A][K] = Update{XIntConstant::create(-1),
                                    Failure::UpdateNotClassifiable, true};
    }
    waitsFor[A][C].insert(P);
    waitsFor[A][C].erase(K);
    waiting[P].insert(UpdateInfo{A, C});
    waiting[K].erase(UpdateInfo{A, C});
  }
}

void TheBound::clearRowWalks() {
  rowWalkBounds.clear();
  ++rowWalksCleared;
}

void TheBound::propagateFailureToUpdatesDependingOnGivenRF(int K) {
  clearRowWalks();
  auto Found = dependencies.waiting.find(K);
  if (Found != dependencies.waiting.end())
    for (UpdateInfo const &Entry : Found->second)
      updates[Entry.row][Entry.column] = Update{
          XIntConstant::create(-1), Failure::UpdateNotClassifiable, true};
  dependencies.setResolved(K);
}

void TheBound::resolveUpdatesDependingOnGivenRF(int K,
                                                Handle<XTerm const> Chain) {
  clearRowWalks();
  auto Found = dependencies.waiting.find(K);
  if (Found == dependencies.waiting.end() || Found->second.empty())
    return;

  // What K's own entries still wait for, the entries now holding K's chain
  // term wait for too.
  std::set<int> Deps;
  for (auto const &Column : dependencies.waitsFor[K])
    Deps.insert(Column.second.begin(), Column.second.end());
  Handle<XVariable const> PlaceHolder;
  auto Known = dependencies.placeHolders.find(K);
  if (Known != dependencies.placeHolders.end())
    PlaceHolder = Known->second;

  std::set<UpdateInfo> Entries = Found->second;
  for (UpdateInfo const &Entry : Entries) {
    Update &U = updates[Entry.row][Entry.column];
    if (U.errorCode != 0)
      continue;
    if (U.term && PlaceHolder) {
      XTermVariableSubstitutor::Replacements Map;
      Map[PlaceHolder] = Chain;
      Handle<XTerm const> Resolved = variableSubstitutor.apply(U.term, Map);
      if (Resolved)
        U.term = Resolved;
      else
        U = Update{XIntConstant::create(-1), Failure::UpdateNotClassifiable,
                   true};
    }
    dependencies.updateRecursiveUpdateDependency(Entry.row, Entry.column, K,
                                                 Deps, this);
  }
  dependencies.setResolved(K);
}

} // namespace library
} // namespace mirzel
