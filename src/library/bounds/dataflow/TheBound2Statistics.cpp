//===- TheBound2Statistics.cpp - How the data-flow bounds came about ------===//
//
// While it computes bounds the data-flow method records per ranking function
// which other ranking functions and variable bounds its bound depends on and
// which special forms it contains. These records become flags and counts of
// the loop results, and the length of the longest chain of ranking functions
// feeding a loop's bound.
//
//===----------------------------------------------------------------------===//

#include "library/bounds/dataflow/TheBound2.h"

#include "common/MirzelConfig.h"
#include "common/MirzelResult.h"
#include "library/analysis/ComputationEnvironment.h"

#include <algorithm>
#include <utility>

namespace mirzel {
namespace library {

//===----------------------------------------------------------------------===//
// Recursion depth and recursive updates
//===----------------------------------------------------------------------===//

namespace {

/// The entry of Key in Map, null when there is none.
template <typename Map, typename Key>
typename Map::mapped_type const *entryOf(Map const *M, Key const &K) {
  // The lookup goes through find, so asking for a key without an entry leaves the record map as it
  // was.
  auto Found = M->find(K);
  return Found == M->end() ? nullptr : &Found->second;
}

/// The statistics of a ranking function or variable bound that depends on
/// the ranking functions RFs and the variable bounds Terms (either may be
/// null): one more than the deepest of them, and their recursive updates
/// with the variable bounds themselves.
std::pair<int, TheBound2::TermSet>
gatherStatistics(TB2InvariantStatistics &S, std::set<unsigned> const *RFs,
                 TheBound2::TermSet const *Terms) {
  // With no dependencies the depth stays 0. A dependency that is still being computed reports -1,
  // so after the + 1 it adds nothing to the maximum.
  int Depth = 0;
  TheBound2::TermSet Updates;
  if (RFs)
    for (unsigned R : *RFs) {
      Depth = std::max(Depth, S.getRecursionDepth(R) + 1);
      // The depth call just above has normally computed both results of R, so this is mostly a
      // lookup. The set is copied into the local Updates and the memoised one stays unchanged.
      TheBound2::TermSet const &Below = S.getAllRecursiveUpdates(R);
      Updates.insert(Below.begin(), Below.end());
    }
  if (Terms)
    for (Handle<XTerm const> const &T : *Terms) {
      Depth = std::max(Depth, S.getRecursionDepth(T) + 1);
      TheBound2::TermSet const &Below = S.getAllRecursiveUpdates(T);
      Updates.insert(Below.begin(), Below.end());
      // Only variable bounds are added themselves. A ranking function contributes what lies below
      // it, not an element of its own.
      Updates.insert(T);
    }
  return std::make_pair(Depth, std::move(Updates));
}

// Depths has to be the very map that computeStatistics fills for this key type, because the result
// is read back from it. The -1 for a key in progress is not stored, so a later query can still get
// the real depth.
template <typename Key, typename DepthMap>
int memoisedDepth(TB2InvariantStatistics &S, DepthMap &Depths, Key const &K) {
  auto Known = Depths.find(K);
  if (Known != Depths.end())
    return Known->second;
  if (!S.computeStatistics(K))
    return -1;
  return Depths[K];
}

// Works like memoisedDepth, but a key in progress gets an empty entry in the map. The caller
// receives a reference to that entry, which computeStatistics fills once the outer computation
// ends.
template <typename Key, typename UpdateMap>
TheBound2::TermSet &memoisedUpdates(TB2InvariantStatistics &S,
                                    UpdateMap &Updates, Key const &K) {
  auto Known = Updates.find(K);
  if (Known != Updates.end())
    return Known->second;
  S.computeStatistics(K);
  return Updates[K];
}

} // namespace

// Computes depth and recursive updates of RF together and stores both. The in-progress set breaks
// cycles: if 1 and 2 depend on each other and 1 is asked first, 2 sees -1 for 1 and gets depth 0,
// and 1 then gets depth 1.
bool TB2InvariantStatistics::computeStatistics(unsigned RF) {
  if (!rfsInProgress.insert(RF).second)
    return false;
  // Gathering calls back into the getters and may write to the same maps, so the results are held
  // locally and stored only afterwards.
  std::pair<int, TheBound2::TermSet> Gathered = gatherStatistics(
      *this, entryOf(rfDependencies, RF), entryOf(nonConstantUpdates, RF));
  rfDepths[RF] = Gathered.first;
  // Merged rather than assigned, since a cycle may already have created an empty entry for RF
  // through memoisedUpdates.
  rfRecursiveUpdates[RF].insert(Gathered.second.begin(), Gathered.second.end());
  // The mark goes only after both results are stored. From then on queries are answered from the
  // maps.
  rfsInProgress.erase(RF);
  return true;
}

// Same protocol as for a ranking function, with separate maps and a separate in-progress set. The
// two overloads call each other through gatherStatistics, so a cycle may run through both kinds of
// key.
bool TB2InvariantStatistics::computeStatistics(Handle<XTerm const> Term) {
  if (!termsInProgress.insert(Term).second)
    return false;
  std::pair<int, TheBound2::TermSet> Gathered =
      gatherStatistics(*this, entryOf(variableBoundRFs, Term),
                       entryOf(variableBoundDependencies, Term));
  termDepths[Term] = Gathered.first;
  termRecursiveUpdates[Term].insert(Gathered.second.begin(),
                                    Gathered.second.end());
  termsInProgress.erase(Term);
  return true;
}

// Returns -1 only while RF itself is being computed. A call from outside the recursion gets 0 or
// more.
int TB2InvariantStatistics::getRecursionDepth(unsigned RF) {
  return memoisedDepth(*this, rfDepths, RF);
}

int TB2InvariantStatistics::getRecursionDepth(Handle<XTerm const> Term) {
  return memoisedDepth(*this, termDepths, Term);
}

TheBound2::TermSet &
TB2InvariantStatistics::getAllRecursiveUpdates(unsigned RF) {
  return memoisedUpdates(*this, rfRecursiveUpdates, RF);
}

TheBound2::TermSet &
TB2InvariantStatistics::getAllRecursiveUpdates(Handle<XTerm const> Term) {
  return memoisedUpdates(*this, termRecursiveUpdates, Term);
}

//===----------------------------------------------------------------------===//
// The records of the method
//===----------------------------------------------------------------------===//

void TheBound2::collectUpdateStatistics(unsigned RF, int UpdatingRF,
                                        bool UndefinedUpdate, bool OwnIncrement,
                                        bool Increments) {
  MirzelConfig const &Config = *getMirzelConfig();
  // A negative UpdatingRF records nothing, and neither does an update that is defined and does not
  // increment. OwnIncrement matters only together with Increments.
  if (Config.noStats || UpdatingRF < 0 || (!UndefinedUpdate && !Increments))
    return;
  if (UndefinedUpdate) {
    // With backward substitution, ranking function 0 is the artificial one of the entry. An
    // undefined update coming from it therefore counts as outside influence and not as a
    // non-constant update.
    if (Config.enableBackwardSubstitution && UpdatingRF == 0)
      influencedByOtherSCCRFs.insert(RF);
    else
      nonConstantUpdateRFs.insert(RF);
  }
  if (Increments)
    (OwnIncrement ? incrementedWithinSCCRFs : incrementedByOtherSCCRFs)
        .insert(RF);
}

// Reads the records left by the bound computation, so it has to run after that. It does nothing
// when statistics are off or the environment has no result to write to.
void TheBound2::collectStatistics() {
  if (getMirzelConfig()->noStats)
    return;
  MirzelResult *Record = environment->result;
  if (!Record)
    return;
  Record->nrOfInvariants = static_cast<unsigned>(
      upperMetaVariableBounds.size() + lowerMetaVariableBounds.size());

  // One object serves the whole loop below, so depths and update sets found for one ranking
  // function are reused for the next.
  TB2InvariantStatistics Statistics(&rfDependencies, &nonConstantUpdates,
                                    &variableBoundRFs,
                                    &variableBoundDependencies);
  for (unsigned I = 0; I < rankingFunctions.size(); ++I) {
    // Created anew for each ranking function, so that the forms found in one bound do not leak
    // into the next. A missing or null bound is not visited.
    ShadowTermInfo Shape(environment->shadowEnvironment,
                         &environment->artificialXTerms);
    auto Bound = rfBounds.find(I);
    if (Bound != rfBounds.end() && Bound->second)
      Shape.visitXTerm(Bound->second);
    // A missing count reads as 0, and further down 0 means that the field of the loop is left
    // alone.
    auto countOf = [&](std::map<unsigned, unsigned> const &Counts) {
      auto Found = Counts.find(I);
      return Found == Counts.end() ? 0u : Found->second;
    };
    unsigned Variables = countOf(dataflowSCCVariableCounts);
    unsigned Edges = countOf(dataflowSCCEdgeCounts);
    int Depth = Statistics.getRecursionDepth(I);
    unsigned Invariants =
        static_cast<unsigned>(Statistics.getAllRecursiveUpdates(I).size());

    for (XControlLocation const *Location : coveredLocations[I]) {
      MirzelResult::LoopResult *Loop = Record->getLoopResult(Location);
      if (!Loop)
        continue;
      // A flag is only ever set here, never cleared. If several ranking functions cover the same
      // loop, its flags are the union of theirs.
      auto flag = [&](bool &Field, bool Source) {
        if (Source)
          Field = true;
      };
      flag(Loop->boundIsDepthOfDataStructure, depthBoundRFs.count(I));
      flag(Loop->boundDependsOnConditions, conditionBoundRFs.count(I));
      flag(Loop->boundContainsArray, Shape.hasArray);
      flag(Loop->boundContainsSet, Shape.hasSet);
      flag(Loop->boundContainsRange, Shape.hasRange);
      flag(Loop->boundContainsShadowVariables, Shape.hasShadowVariable);
      flag(Loop->updateInStratifiableSCC, stratifiableSCCRFs.count(I));
      flag(Loop->updateInNonStratifiableSCC, nonStratifiableSCCRFs.count(I));
      flag(Loop->usedConditionsToEstimateUpdate,
           conditionEstimatedUpdateRFs.count(I));
      flag(Loop->nonConstantUpdateInSCC, nonConstantUpdateRFs.count(I));
      flag(Loop->influencedByOtherSCC, influencedByOtherSCCRFs.count(I));
      flag(Loop->incrementedWithinOwnSCC, incrementedWithinSCCRFs.count(I));
      flag(Loop->incrementedByOtherSCC, incrementedByOtherSCCRFs.count(I));
      if (Variables != 0)
        Loop->dataflowSCCVariables = Variables;
      if (Edges != 0)
        Loop->dataflowSCCEdges = Edges;
      // Unlike the flags, these two are overwritten each time. For a loop covered by several
      // ranking functions the one with the highest index decides.
      Loop->chainedBoundComputations = Depth;
      Loop->invariantComputations = Invariants;
    }
  }
}

// Depth-first search for the longest dependency path below RF. Without backward substitution, an
// RF that depends on two others of lengths 0 and 2 gets length 3.
unsigned TheBound2::getLengthOfUpdateChain(unsigned RF,
                                           std::set<unsigned> &Visited) {
  // This test must come before the one on Visited: a finished ranking function is in both, and has
  // to answer with its length rather than 0.
  auto Known = updateChainLengths.find(RF);
  if (Known != updateChainLengths.end())
    return Known->second;
  // Visited but without a stored length means that RF is still on the current path, so the cycle
  // is cut here. This 0 is not stored.
  if (!Visited.insert(RF).second)
    return 0;
  unsigned Length = 0;
  auto Dependencies = rfDependencies.find(RF);
  if (Dependencies != rfDependencies.end())
    for (unsigned R : Dependencies->second) {
      unsigned L = getLengthOfUpdateChain(R, Visited);
      if (L + 1 > Length)
        Length = L + 1;
    }
  // With backward substitution the chain starts below the artificial
  // ranking function of the entry, which every other one depends on.
  if (getMirzelConfig()->enableBackwardSubstitution)
    Length = Length - 1;
  updateChainLengths[RF] = Length;
  return Length;
}

// A null Location takes the maximum over all ranking functions that did not fail, otherwise only
// over those covering that location.
int TheBound2::getLengthOfMaximalUpdateChain(XControlLocation const *Location) {
  // Sharing one set between the searches is fine because each finished ranking function has its
  // length stored and is answered from there.
  std::set<unsigned> Visited;
  unsigned Max = 0;
  for (int I = static_cast<int>(rankingFunctions.size()) - 1; I >= 0; --I) {
    if (Location && !coveredLocations[I].count(Location))
      continue;
    // A failed ranking function does not start a chain, but it can still be a link in the chain of
    // another one.
    if (rankingFunctions[I]->failed)
      continue;
    Max = std::max(Max,
                   getLengthOfUpdateChain(static_cast<unsigned>(I), Visited));
  }
  return static_cast<int>(Max);
}

} // namespace library
} // namespace mirzel
