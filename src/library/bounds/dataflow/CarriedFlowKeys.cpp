//===- CarriedFlowKeys.cpp - Telling carried data flows apart -------------===//

#include "library/bounds/dataflow/CarriedFlowKeys.h"

#include <algorithm>
#include <cassert>

namespace mirzel {
namespace library {

// Gives equal member sets, edges and chains equal small numbers, so that a carried flow is a key
// of three integers and comparing flows is cheap. Each number is an index into the vector that
// holds the thing itself, with a map beside it to find equals. Steps from one number to the next
// are remembered, so a repeated carry copies no set or chain.
CarriedFlowKeys::CarriedFlowKeys(unsigned Members)
    : wordsPerSet((Members + 63) / 64) {
  // Number 0 of each: no member, no edge.
  visitedNumber(MemberSet(wordsPerSet, 0));
  // A fresh Key has chain 0, so the empty chain has to be numbered before any other.
  chainNumber(ChainView());
}

unsigned CarriedFlowKeys::addEdge(Handle<XTerm const> const &Value, int RF,
                                  bool OnCycle, bool Watched) {
  assert(Value && "a cyclic edge without a step");
  unsigned ValueNumber =
      valueNumbers.emplace(Value, valueNumbers.size()).first->second;
  EdgeView View{ValueNumber, RF, OnCycle, Watched};
  // The number offered is the index push_back is about to fill; an equal edge already there keeps
  // its old number.
  auto Added = edgeNumbers.emplace(View, static_cast<unsigned>(edges.size()));
  if (Added.second)
    edges.push_back(View);
  return Added.first->second;
}

CarriedFlowKeys::Key CarriedFlowKeys::start(unsigned Origin, unsigned Member) {
  Key Started;
  Started.origin = Origin;
  Started.visited = enter(0, Member);
  return Started;
}

bool CarriedFlowKeys::hasVisited(Key const &Carried, unsigned Member) const {
  // Member 70 is bit 6 of word 1. Member must be below the count given to the constructor; nothing
  // checks it here.
  return visitedSets[Carried.visited][Member / 64] >> (Member % 64) & 1;
}

CarriedFlowKeys::Key CarriedFlowKeys::carry(Key const &Carried, unsigned Edge,
                                            unsigned Into) {
  Key Result = Carried;
  Result.visited = enter(Carried.visited, Into);
  Result.chain = pass(Carried.chain, Edge);
  return Result;
}

unsigned CarriedFlowKeys::enter(unsigned Visited, unsigned Member) {
  // The 0 only holds the place until the new set has its number.
  auto Step = visitedSteps.emplace(std::make_pair(Visited, Member), 0);
  if (Step.second) {
    MemberSet Members = visitedSets[Visited];
    Members[Member / 64] |= uint64_t(1) << (Member % 64);
    Step.first->second = visitedNumber(std::move(Members));
  }
  return Step.first->second;
}

unsigned CarriedFlowKeys::pass(unsigned Chain, unsigned Edge) {
  auto Step = chainSteps.emplace(std::make_pair(Chain, Edge), 0);
  if (Step.second) {
    EdgeView const &E = edges.at(Edge);
    ChainView Passed = chains[Chain];
    // Sorted insertion makes the order of edges irrelevant: values 2 then 1 and 1 then 2 both give
    // {1, 2}, while 1 passed twice gives {1, 1}.
    Passed.values.insert(
        std::upper_bound(Passed.values.begin(), Passed.values.end(), E.value),
        E.value);
    std::vector<int> &Watched = Passed.watchedRFs;
    auto At = std::lower_bound(Watched.begin(), Watched.end(), E.rf);
    if (E.watched && (At == Watched.end() || *At != E.rf))
      Watched.insert(At, E.rf);
    // Overwritten at each edge, so two chains with the same values still differ if they end on
    // different ranking functions.
    Passed.lastRF = E.rf;
    Passed.onCycle = E.onCycle;
    Step.first->second = chainNumber(std::move(Passed));
  }
  return Step.first->second;
}

unsigned CarriedFlowKeys::visitedNumber(MemberSet Members) {
  // Members is copied into the map here, which leaves it whole for the move below.
  auto Added = visitedNumbers.emplace(
      Members, static_cast<unsigned>(visitedSets.size()));
  if (Added.second)
    visitedSets.push_back(std::move(Members));
  return Added.first->second;
}

unsigned CarriedFlowKeys::chainNumber(ChainView Chain) {
  auto Added =
      chainNumbers.emplace(Chain, static_cast<unsigned>(chains.size()));
  if (Added.second)
    chains.push_back(std::move(Chain));
  return Added.first->second;
}

} // namespace library
} // namespace mirzel
