//===- CarriedFlowKeys.h - Telling carried data flows apart -----*- C++ -*-===//
//
// A strongly connected part of data flows hands each member the flows of the
// others, carried along the part's cyclic edges on every path that enters no
// member twice. The paths multiply with each edge, but the readers of a
// carried flow see little of its path: the flow it started as, its last edge
// (ranking function, closed cycle or not), the values of its edges, which
// they add up, and the ranking functions of the edges that change what they
// carry. Carried flows that agree in those and in the members they went
// through are the same to their readers, and so are all the copies carried
// on from them: one can stand for all. The keys here tell them apart by
// three numbers.
//
//===----------------------------------------------------------------------===//

#ifndef MIRZEL_LIBRARY_BOUNDS_CARRIEDFLOWKEYS_H
#define MIRZEL_LIBRARY_BOUNDS_CARRIEDFLOWKEYS_H

#include "library/terms/Handle.h"
#include "library/terms/XTerm.h"

#include <cstdint>
#include <map>
#include <tuple>
#include <utility>
#include <vector>

namespace mirzel {
namespace library {

class CarriedFlowKeys {
public:
  /// Equal keys: flows the same to their readers, now and carried on.
  struct Key {
    /// The caller's number of the flow it started as.
    unsigned origin = 0;
    /// The number of the set of members it went through.
    unsigned visited = 0;
    /// The number of what its readers see of its edges.
    unsigned chain = 0;

    bool operator<(Key const &Other) const {
      return std::tie(origin, visited, chain) <
             std::tie(Other.origin, Other.visited, Other.chain);
    }
    bool operator==(Key const &Other) const {
      return origin == Other.origin && visited == Other.visited &&
             chain == Other.chain;
    }
  };

  /// Keys for a part of Members members, numbered from 0.
  explicit CarriedFlowKeys(unsigned Members);

  /// The number of a cyclic edge with step Value on ranking function RF;
  /// Watched: readers ask for the ranking function of the edge (it changes
  /// the value it carries). Edges that look alike get the same number.
  unsigned addEdge(Handle<XTerm const> const &Value, int RF, bool OnCycle,
                   bool Watched);
  /// Flow Origin of member Member, not carried yet.
  Key start(unsigned Origin, unsigned Member);
  bool hasVisited(Key const &Carried, unsigned Member) const;
  /// The flow of Carried carried along edge Edge into member Into.
  Key carry(Key const &Carried, unsigned Edge, unsigned Into);

private:
  /// A cyclic edge as readers see it.
  struct EdgeView {
    unsigned value;
    int rf;
    bool onCycle;
    bool watched;

    bool operator<(EdgeView const &Other) const {
      return std::tie(value, rf, onCycle, watched) <
             std::tie(Other.value, Other.rf, Other.onCycle, Other.watched);
    }
  };
  /// The chained edges as readers see them.
  struct ChainView {
    /// Sorted, with repeats: the values are added up.
    std::vector<unsigned> values;
    /// Of the watched edges; sorted, without repeats.
    std::vector<int> watchedRFs;
    int lastRF = -1;
    bool onCycle = false;

    bool operator<(ChainView const &Other) const {
      return std::tie(values, watchedRFs, lastRF, onCycle) <
             std::tie(Other.values, Other.watchedRFs, Other.lastRF,
                      Other.onCycle);
    }
  };
  typedef std::vector<uint64_t> MemberSet;

  /// The set Visited with Member in it.
  unsigned enter(unsigned Visited, unsigned Member);
  /// The chain Chain with edge Edge after it.
  unsigned pass(unsigned Chain, unsigned Edge);
  unsigned visitedNumber(MemberSet Members);
  unsigned chainNumber(ChainView Chain);

  unsigned wordsPerSet;
  std::map<Handle<XTerm const>, unsigned, XTerm::cmpXTerm> valueNumbers;
  std::map<EdgeView, unsigned> edgeNumbers;
  std::vector<EdgeView> edges;

  std::map<MemberSet, unsigned> visitedNumbers;
  std::vector<MemberSet> visitedSets;
  /// (set, member entered) to the set then.
  std::map<std::pair<unsigned, unsigned>, unsigned> visitedSteps;

  std::map<ChainView, unsigned> chainNumbers;
  std::vector<ChainView> chains;
  /// (chain, edge passed) to the chain then.
  std::map<std::pair<unsigned, unsigned>, unsigned> chainSteps;
};

} // namespace library
} // namespace mirzel

#endif // MIRZEL_LIBRARY_BOUNDS_CARRIEDFLOWKEYS_H
