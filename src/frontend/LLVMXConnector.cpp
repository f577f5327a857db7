//===- LLVMXConnector.cpp - Connections from one source location ---------===//
//
// Construction, connections, the enumeration of path prefixes over the
// sliced graph with the path limit and the early consistency check, and the
// path data of a prefix.
//
//===----------------------------------------------------------------------===//

#include "frontend/LLVMXConnector.h"

#include "common/GlobalFunctions.h"
#include "common/MirzelConfig.h"
#include "common/TimeOutException.h"
#include "frontend/LLVMXConnectionManager.h"
#include "frontend/LLVMXControlLocationCreator.h"
#include "frontend/LLVMXPathConnectionManager.h"
#include "frontend/LLVMXPathTranslator.h"
#include "frontend/Pointers2HeapDepth.h"
#include "frontend/Pointers2Integers.h"
#include "library/program/XConditionSet.h"
#include "library/solver/SMTContext.h"
#include "preprocessing/BlockInfo.h"

#include "llvm/Analysis/LoopInfo.h"
#include "llvm/IR/Dominators.h"
#include "llvm/IR/Function.h"
#include "llvm/IR/Instructions.h"
#include "llvm/Support/raw_ostream.h"

#include <algorithm>
#include <limits>
#include <map>
#include <set>
#include <vector>

using namespace mirzel::library;

namespace mirzel {
namespace LLVMInterface {

typedef LLVMXProgramCreator2::LLVMXConnector LLVMXConnector;
typedef LLVMXProgramCreator2::LLVMXPathTranslator LLVMXPathTranslator;

namespace {

/// Throws TooManyPathsException when Count exceeds a positive limit.
void checkPathLimit(uint64_t Count) {
  int Limit = getMirzelConfig()->maximalNumberOfPaths;
  if (Limit > 0 && static_cast<uint64_t>(Limit) < Count)
    throw new LLVMXConnector::TooManyPathsException(static_cast<int>(
        std::min<uint64_t>(Count, std::numeric_limits<int>::max())));
}

/// The substitution at L of one way for ways which may bind L's variables
/// apart (ways that pass a loop's header with different values, say): a
/// variable that every way binds alike keeps its value, any other takes a
/// fresh variable, local to the path, since the way may have been any of
/// them; it holds for each. Local variables of L are fresh on every way
/// already, and a location without variables binds nothing that matters:
/// the first way's substitution stands for those, as in path merging.
Handle<XSubstitution const>
joinSubstitutions(XControlLocation const *L,
                  std::vector<Handle<XSubstitution const>> const &Ways,
                  std::set<Handle<XVariable const>> &PathLocals) {
  Handle<XSubstitution const> const &First = Ways.front();
  if (!L || L->variables.empty())
    return First;
  XSubstitution::VariableSet const &Ignored = L->localVariables;
  bool Alike = std::all_of(Ways.begin(), Ways.end(), [&](auto const &S) {
    return S == First || (S && First && S->compare2(First, &Ignored) == 0);
  });
  if (Alike)
    return First;

  // Every variable some way binds, in variable order.
  std::set<Handle<XVariable const>, XTerm::cmpXTerm> Bound;
  for (Handle<XSubstitution const> const &S : Ways)
    if (S)
      for (auto const &Binding : *S)
        Bound.insert(Binding.first);
  Handle<XSubstitution> Joined = XSubstitution::create();
  for (Handle<XVariable const> const &V : Bound) {
    Handle<XTerm const> Value = First ? First->map(V) : Handle<XTerm const>();
    bool Same = Ignored.count(V) != 0 ||
                std::all_of(Ways.begin(), Ways.end(), [&](auto const &S) {
                  Handle<XTerm const> Other =
                      S ? S->map(V) : Handle<XTerm const>();
                  return Value && Other && Value->compare(Other) == 0;
                });
    if (Same && Value) {
      Joined->insert(V, Value);
      continue;
    }
    if (!Value && Ignored.count(V))
      continue;
    Handle<XVariable const> Fresh = XVariable::create(
        V->getType(), false, V->getName(false, false) + ".join");
    PathLocals.insert(Fresh);
    Joined->insert(V, Fresh);
  }
  return Joined;
}

/// The ways of a joined prefix, grouped as path merging groups paths: by
/// their substitutions at the locations with variables, in the order the
/// groups first come. A prefix carries at most Most ways, so beyond that
/// the locations the ways bind apart are disregarded, the newest first (a
/// later location's values mostly tell apart what an earlier one's do and
/// more), until at most Most groups remain; those of them that can be
/// regarded again within Most are then, oldest first. A group's way
/// forgets the values at the disregarded locations where its ways
/// disagree (joinSubstitutions), and nothing elsewhere. A chain of joins
/// regroups once: where some ways come from such a join already, beyond
/// Most the locations that join saw apart are disregarded, and no others
/// (as if that join had merged its ways into one); if that leaves more
/// than Most groups, all are one. BeyondCap is, on return, the locations
/// that the first join beyond Most along the ways' chains saw apart (null
/// if there is none), for the ways made of the groups to carry.
std::vector<std::vector<LLVMXConnector::PathData const *>>
groupWays(std::vector<LLVMXConnector::PathData const *> const &Ways,
          std::size_t Most,
          Handle<LLVMXConnector::LocationSet const> &BeyondCap) {
  typedef LLVMXConnector::PathData PathData;
  // Each location with variables, numbered in creation order, and the
  // newest place any way passed it at (places count from the oldest).
  XControlLocationMap<std::size_t> Places;
  for (PathData const *Way : Ways)
    for (auto const &Entry : Way->substitution->substitutionsWithVariables)
      Places.emplace(Entry.first, 0);
  for (PathData const *Way : Ways) {
    std::vector<XControlLocation const *> const &Passed = *Way->locations;
    for (std::size_t I = 0; I < Passed.size(); ++I) {
      auto Known = Places.find(Passed[I]);
      if (Known != Places.end())
        Known->second = std::max(Known->second, Passed.size() - I);
    }
  }
  std::vector<XControlLocation const *> Locations;
  std::vector<std::size_t> Place;
  for (auto const &Entry : Places) {
    Locations.push_back(Entry.first);
    Place.push_back(Entry.second);
  }

  // Per way and location, a number for its substitution there: equal
  // numbers for substitutions equal but for the location's local
  // variables, 0 where the way did not pass the location.
  std::vector<std::vector<std::size_t>> Values(
      Ways.size(), std::vector<std::size_t>(Locations.size(), 0));
  std::vector<bool> Apart(Locations.size(), false);
  for (std::size_t L = 0; L < Locations.size(); ++L) {
    XSubstitution::VariableSet const *Ignored = &Locations[L]->localVariables;
    auto Less = [Ignored](Handle<XSubstitution const> const &A,
                          Handle<XSubstitution const> const &B) {
      if (!A || !B)
        return !A && B;
      return A->compare2(B, Ignored) < 0;
    };
    std::map<Handle<XSubstitution const>, std::size_t, decltype(Less)> Numbers(
        Less);
    for (std::size_t W = 0; W < Ways.size(); ++W) {
      auto const &AtLocations =
          Ways[W]->substitution->substitutionsWithVariables;
      auto At = AtLocations.find(Locations[L]);
      if (At != AtLocations.end())
        Values[W][L] =
            Numbers.emplace(At->second, Numbers.size() + 1).first->second;
      Apart[L] = Apart[L] || Values[W][L] != Values[0][L];
    }
  }

  auto group = [&](std::vector<bool> const &Regarded) {
    std::map<std::vector<std::size_t>, std::size_t> GroupOf;
    std::vector<std::vector<PathData const *>> Groups;
    for (std::size_t W = 0; W < Ways.size(); ++W) {
      std::vector<std::size_t> Key;
      for (std::size_t L = 0; L < Locations.size(); ++L)
        if (Regarded[L])
          Key.push_back(Values[W][L]);
      auto Known = GroupOf.emplace(std::move(Key), Groups.size());
      if (Known.second)
        Groups.emplace_back();
      Groups[Known.first->second].push_back(Ways[W]);
    }
    return Groups;
  };
  // What the earlier joins beyond the cap along the ways' chains saw apart.
  Handle<LLVMXConnector::LocationSet> Earlier;
  for (PathData const *Way : Ways)
    if (Way->apartBeyondCap) {
      if (!Earlier)
        Earlier = Handle<LLVMXConnector::LocationSet>(
            new LLVMXConnector::LocationSet());
      Earlier->insert(Way->apartBeyondCap->begin(),
                      Way->apartBeyondCap->end());
    }
  BeyondCap = Earlier;

  std::vector<bool> Regarded(Locations.size(), true);
  std::vector<std::vector<PathData const *>> Groups = group(Regarded);
  if (Groups.size() <= Most)
    return Groups;
  // Ways are regrouped once along a chain of joins: keeping up to Most
  // ways at each join beyond the cap cost zlib's gun.c twice the time and
  // four times the memory.
  if (Earlier) {
    for (std::size_t L = 0; L < Locations.size(); ++L)
      if (Earlier->count(Locations[L]))
        Regarded[L] = false;
    Groups = group(Regarded);
    if (Groups.size() <= Most)
      return Groups;
    return {Ways};
  }
  // The locations that tell ways apart, newest first (of equal places,
  // the later-created one); the later joins of the chain disregard them.
  Handle<LLVMXConnector::LocationSet> Seen(new LLVMXConnector::LocationSet());
  std::vector<std::size_t> Newest;
  for (std::size_t L = 0; L < Locations.size(); ++L)
    if (Apart[L]) {
      Newest.push_back(L);
      Seen->insert(Locations[L]);
    }
  BeyondCap = Seen;
  std::stable_sort(Newest.begin(), Newest.end(),
                   [&](std::size_t A, std::size_t B) {
                     return Place[A] != Place[B] ? Place[A] > Place[B] : A > B;
                   });
  std::vector<std::size_t> Disregarded;
  for (std::size_t L : Newest) {
    if (Groups.size() <= Most)
      break;
    Regarded[L] = false;
    Disregarded.push_back(L);
    Groups = group(Regarded);
  }
  for (auto L = Disregarded.rbegin(); L != Disregarded.rend(); ++L) {
    Regarded[*L] = true;
    std::vector<std::vector<PathData const *>> Again = group(Regarded);
    if (Again.size() <= Most)
      Groups.swap(Again);
    else
      Regarded[*L] = false;
  }
  return Groups;
}

} // namespace

LLVMXConnector::LLVMXConnector(LLVMXProgramCreator2 *Creator,
                               Handle<LLVMXControlLocationCreator> Start)
    : creator(Creator), start(Start),
      isDefined(Start->location, nullptr, true,
                Handle<XShadowEnvironment const>()),
      isDefinedBeforeOrNotLocal(Start->location,
                                Handle<XShadowEnvironment const>()),
      pointers2Integers(new Pointers2Integers(Creator, this)),
      pointers2HeapDepth(new Pointers2HeapDepth(Creator, this)),
      relevant(Creator, Start->block) {
  Handle<LLVMXPathTranslator> First(new LLVMXPathTranslator(
      Creator, Start->block, Handle<LLVMXPathTranslator>(),
      Creator->initialMemoryState, this, nullptr, false));
  First->_updateMemoryState();
  startTranslators.insert(First);

  sliceRoot = Handle<LLVMSlicedBlock>(
      new LLVMSlicedBlock(Start->block, SlicedBlockSet(), nullptr));

  auto Loop = Creator->loopsByHeader.find(Start->block);
  if (Loop != Creator->loopsByHeader.end() && Loop->second) {
    for (llvm::BasicBlock const *Block : Loop->second->blocks())
      regionBlocks.insert(Block);
  } else if (Start == Creator->startLocationCreator && Creator->function) {
    for (llvm::BasicBlock const &Block : *Creator->function)
      regionBlocks.insert(&Block);
  }
}

LLVMXConnector::~LLVMXConnector() = default;

uint64_t LLVMXConnector::pathCount(TranslatorSet const &Prefixes) {
  uint64_t Count = 0;
  for (Handle<LLVMXPathTranslator> const &T : Prefixes)
    Count = addPathCounts(Count, T->pathCount);
  return Count;
}

uint64_t LLVMXConnector::addPathCounts(uint64_t A, uint64_t B,
                                       uint64_t Largest) {
  return B > Largest - A ? Largest : A + B;
}

bool LLVMXConnector::headsRegisteredLoop(llvm::BasicBlock const *B) const {
  auto Loop = creator->loopsByHeader.find(B);
  return Loop != creator->loopsByHeader.end() && Loop->second;
}

//===----------------------------------------------------------------------===//
// Connections
//===----------------------------------------------------------------------===//

Handle<LLVMXConnector::LLVMXConnectionManager>
LLVMXConnector::connect(Handle<LLVMXControlLocationCreator> Target,
                        bool WithPaths) {
  if (getMirzelConfig()->debugLevel > 0) {
    // Locations are named by their creation numbers, not their addresses,
    // so that traces agree between runs.
    llvm::outs() << "connecting " << getLineNumber(start->block) << " to "
                 << getLineNumber(Target->block) << "\n";
    llvm::outs() << "connecting " << start->location->getCreationNumber()
                 << " to " << Target->location->getCreationNumber() << "\n";
  }
  auto Found = managers.find(Target);
  if (Found != managers.end())
    return Found->second;
  Handle<LLVMXConnectionManager> Manager;
  if (WithPaths)
    Manager = Handle<LLVMXConnectionManager>(
        new LLVMXPathConnectionManager(creator, this, Target));
  else
    Manager = Handle<LLVMXConnectionManager>(
        new LLVMXConnectionManager(creator, this, Target));
  managers[Target] = Manager;
  return Manager;
}

//===----------------------------------------------------------------------===//
// Path prefixes
//===----------------------------------------------------------------------===//

Handle<LLVMXPathTranslator>
LLVMXConnector::extend(llvm::BasicBlock const *Block,
                       Handle<LLVMXPathTranslator> Predecessor,
                       llvm::BasicBlock const *DecisionSuccessor) {
  Handle<LLVMXPathTranslator> New(new LLVMXPathTranslator(
      creator, Block, Predecessor, Predecessor->getMemoryState(),
      Predecessor->connector, DecisionSuccessor, !headsRegisteredLoop(Block)));
  New->pathCount = Predecessor->pathCount;
  New->_updateMemoryState();
  return New;
}

void LLVMXConnector::computeConnections() {
  computeConnectionsWith(&LLVMXConnector::_computeConnections);
}

void LLVMXConnector::computeConnectionsWith(Enumeration Enumerate) {
  // The start location's memory state may have grown since the last
  // attempt; its translator starts from it again.
  Handle<LLVMXPathTranslator> First = *startTranslators.begin();
  First->statesBeforeInstructions.clear();
  First->_updateMemoryState();

  for (auto const &Entry : managers) {
    llvm::BasicBlock const *Target = Entry.first->block;
    _computeSlicedBlocks(Target, true);
    SlicedBlockSet &Nodes = slicedBlocks[Target];
    if (Nodes.empty())
      continue;
    (this->*Enumerate)(*Nodes.begin(), Entry.second, true);
  }
}

LLVMXConnector::TranslatorSet *
LLVMXConnector::_computeConnections(Handle<LLVMSlicedBlock> N,
                                    Handle<LLVMXConnectionManager> Manager,
                                    bool First) {
  checkTimeLimit(creator->startTime, " computing connection for XProgram");
  llvm::BasicBlock const *B = N->block;
  if (!First && B == start->block)
    return &startTranslators;
  auto Known = translatorsByBlock.find(B);
  // Condition-set lookups of the early check leave an empty entry at the
  // start block; a target that is the start block is enumerated anyway.
  if (Known != translatorsByBlock.end() &&
      !(First && B == start->block && Known->second.empty()))
    return &Known->second;

  TranslatorSet &Entry = translatorsByBlock[B];
  if (!extendOptimized(N, Manager, Entry)) {
    uint64_t Total = 0;
    for (Handle<LLVMSlicedBlock> const &Q : N->predecessors) {
      TranslatorSet *SQ = _computeConnections(Q, Manager, false);
      Total = addPathCounts(Total, pathCount(*SQ));
      // Tested before the extensions are made, so an explosion stops early.
      checkPathLimit(Total);
      // SQ may be Entry itself (a target reached from itself along a back
      // edge into the start); extend a snapshot.
      TranslatorSet Prefixes = *SQ;
      for (Handle<LLVMXPathTranslator> const &T : Prefixes)
        Entry.insert(extend(B, T, Q->successor));
      checkTimeLimit(creator->startTime,
                     " computing connection for XProgram (Exit-Point 2)");
    }
  }

  if (getMirzelConfig()->earlyPathConcistencyCheck && Manager->kind == 1)
    pruneInconsistentPrefixes(
        static_cast<LLVMXPathConnectionManager &>(*Manager), Entry);

  joinEquivalentPrefixes(B, Entry);
  checkPathLimit(pathCount(Entry));
  return &Entry;
}

void LLVMXConnector::pruneInconsistentPrefixes(
    LLVMXPathConnectionManager &Manager, TranslatorSet &Entry) {
  std::map<Handle<XConditionSet const>, TranslatorSet,
           XConditionSet::cmpXConditionSet>
      Groups;
  for (Handle<LLVMXPathTranslator> const &T : Entry) {
    checkTimeLimit(creator->startTime,
                   " Early Path Consistency Check (Exit-Point 1)");
    Handle<XConditionSet const> C = Manager.getConditionSet(T);
    // The condition set is asked for first: computing it marks prefixes
    // whose edge condition is a constant that excludes them.
    if (!T->infeasible)
      Groups[C].insert(T);
  }
  Entry.clear();
  for (auto const &Group : Groups) {
    checkTimeLimit(creator->startTime,
                   " early path consistency check (Exit-Point 2)");
    Handle<SMTContext> Context =
        creator->contextManager.getAssumedContext(Group.first);
    Context->_prepareContext();
    // Only a refutation drops the group; undecided counts as consistent.
    if (Context->solver->check() != 1)
      Entry.insert(Group.second.begin(), Group.second.end());
  }
}

bool LLVMXConnector::extendOptimized(Handle<LLVMSlicedBlock> N,
                                     Handle<LLVMXConnectionManager> Manager,
                                     TranslatorSet &Entry) {
  if (!getMirzelConfig()->optimizedSlicing ||
      relevant.phiBlocks.count(N->block) || N->predecessors.size() < 2)
    return false;

  auto Dominates = [this](llvm::BasicBlock const *A,
                          llvm::BasicBlock const *B) {
    return creator->dominatorTree.dominates(A, B);
  };
  Handle<LLVMSlicedBlock> X = *N->predecessors.begin();
  for (Handle<LLVMSlicedBlock> const &Q : N->predecessors) {
    if (Dominates(Q->block, X->block))
      X = Q;
    else if (!Dominates(X->block, Q->block))
      return false;
  }

  std::set<llvm::BasicBlock const *> Merged;
  for (Handle<LLVMSlicedBlock> const &Y : N->predecessors) {
    if (Y == X)
      continue;
    llvm::BasicBlock const *Side = Y->block;
    auto Stores = relevant.relevantStores.find(Side);
    // A call that may move a stream changes the input left, as a store
    // changes memory.
    if (relevant.phiBlocks.count(Side) ||
        (Stores != relevant.relevantStores.end() && !Stores->second.empty()) ||
        relevant.streamMoveBlocks.count(Side) ||
        !llvm::isa<llvm::BranchInst>(Side->getTerminator()))
      return false;
    Merged.insert(Side);
  }
  for (Handle<LLVMSlicedBlock> const &Y : N->predecessors) {
    if (Y == X || Y->predecessors.empty())
      continue;
    llvm::BasicBlock const *FirstBlock = (*Y->predecessors.begin())->block;
    bool FromX = FirstBlock == X->block;
    bool FromMergedOnly =
        Merged.count(FirstBlock) && Y->predecessors.size() == 1;
    if (!FromX && !FromMergedOnly)
      return false;
  }

  TranslatorSet Prefixes = *_computeConnections(X, Manager, false);
  for (Handle<LLVMXPathTranslator> const &T : Prefixes) {
    Handle<LLVMXPathTranslator> New(new LLVMXPathTranslator(
        creator, N->block, T, T->getMemoryState(), T->connector, nullptr,
        !headsRegisteredLoop(N->block)));
    New->mergedBlocks = Merged;
    New->pathCount = T->pathCount;
    New->_updateMemoryState();
    Entry.insert(New);
  }
  return true;
}

void LLVMXConnector::computePaths() {
  for (auto const &Entry : managers)
    if (Entry.second->kind == 1)
      static_cast<LLVMXPathConnectionManager &>(*Entry.second).createPaths();
}

void LLVMXConnector::computePaths2() {
  for (auto const &Entry : managers)
    if (Entry.second->kind == 1)
      static_cast<LLVMXPathConnectionManager &>(*Entry.second).createPaths2();
}

void LLVMXConnector::computeConnections2() {
  computeConnectionsWith(&LLVMXConnector::_computeConnections2);
}

LLVMXConnector::TranslatorSet *
LLVMXConnector::_computeConnections2(Handle<LLVMSlicedBlock> N,
                                     Handle<LLVMXConnectionManager> Manager,
                                     bool First) {
  llvm::BasicBlock const *B = N->block;
  if (!First && B == start->block)
    return &startTranslators;
  if (!First && headsRegisteredLoop(B)) {
    // Prefixes are cut at every loop header: a fresh chain starts there.
    Handle<LLVMXPathTranslator> Fresh(new LLVMXPathTranslator(
        creator, B, Handle<LLVMXPathTranslator>(), creator->initialMemoryState,
        this, nullptr, false));
    Fresh->_updateMemoryState();
    loopHeaderStartSets.emplace_back();
    loopHeaderStartSets.back().insert(Fresh);
    return &loopHeaderStartSets.back();
  }
  auto Known = translatorsByBlock.find(B);
  if (Known != translatorsByBlock.end())
    return &Known->second;

  TranslatorSet &Entry = translatorsByBlock[B];
  for (Handle<LLVMSlicedBlock> const &Q : N->predecessors) {
    TranslatorSet Prefixes = *_computeConnections2(Q, Manager, false);
    for (Handle<LLVMXPathTranslator> const &T : Prefixes)
      Entry.insert(extend(B, T, Q->successor));
  }
  return &Entry;
}

//===----------------------------------------------------------------------===//
// Path data
//===----------------------------------------------------------------------===//

LLVMXConnector::PathData
LLVMXConnector::_getPathData(Handle<LLVMXPathTranslator> T) {
  return getPathDataWays(T).front();
}

std::vector<LLVMXConnector::PathData> const &
LLVMXConnector::getPathDataWays(Handle<LLVMXPathTranslator> T) {
  auto Known = pathDataWays.find(T);
  if (Known != pathDataWays.end())
    return Known->second;

  std::vector<PathData> Ways;
  if (!T->joinedPrefixes.empty()) {
    Ways = joinPathData(*T);
  } else if (!T->predecessor) {
    PathData Data;
    Data.substitution = XPathSubstitution::create();
    Data.localVariables = Handle<std::set<Handle<XVariable const>>>(
        new std::set<Handle<XVariable const>>());
    Data.locations = Handle<std::vector<XControlLocation const *>>(
        new std::vector<XControlLocation const *>());
    Ways.push_back(Data);
  } else {
    for (PathData const &Before : getPathDataWays(T->predecessor))
      Ways.push_back(extendPathData(T, Before));
  }
  return pathDataWays.emplace(T, std::move(Ways)).first->second;
}

std::vector<LLVMXConnector::PathData>
LLVMXConnector::joinPathData(LLVMXPathTranslator const &T) {
  std::vector<PathData const *> All;
  for (Handle<LLVMXPathTranslator> const &M : T.joinedPrefixes)
    for (PathData const &Way : getPathDataWays(M))
      All.push_back(&Way);
  Handle<LocationSet const> BeyondCap;
  std::vector<PathData> Ways;
  for (std::vector<PathData const *> const &Group :
       groupWays(All, MaximalWaysOfAPrefix, BeyondCap)) {
    Ways.push_back(mergePathData(Group));
    Ways.back().apartBeyondCap = BeyondCap;
  }
  return Ways;
}

LLVMXConnector::PathData
LLVMXConnector::mergePathData(std::vector<PathData const *> const &Ways) {
  // What path merging takes from the paths it merges: every substitution
  // and memory state (the first one of a location stays) and every local
  // variable; the first way's locations.
  PathData Data = *Ways.front();
  Data.substitution = XPathSubstitution::create();
  Data.localVariables = Handle<std::set<Handle<XVariable const>>>(
      new std::set<Handle<XVariable const>>());
  // The substitutions per location, in the order the locations first come.
  std::vector<XControlLocation const *> Order;
  std::map<XControlLocation const *, std::vector<Handle<XSubstitution const>>>
      AtLocations;
  for (PathData const *Way : Ways) {
    for (auto const &Entry : Way->substitution->substitutions) {
      std::vector<Handle<XSubstitution const>> &AtLocation =
          AtLocations[Entry.first];
      if (AtLocation.empty())
        Order.push_back(Entry.first);
      AtLocation.push_back(Entry.second);
    }
    for (auto const &Entry : Way->substitution->memoryUpdates)
      Data.substitution->addMemoryUpdate(Entry.first, Entry.second);
    Data.localVariables->insert(Way->localVariables->begin(),
                                Way->localVariables->end());
  }
  for (XControlLocation const *L : Order)
    Data.substitution->addSubstitution(
        L, joinSubstitutions(L, AtLocations[L], *Data.localVariables));
  return Data;
}

LLVMXConnector::PathData
LLVMXConnector::extendPathData(Handle<LLVMXPathTranslator> const &T,
                               PathData const &Before) {
  PathData Data = Before;

  Handle<LLVMXControlLocationCreator> Location =
      creator->getXControlLocationCreator(T->block);
  auto Manager = Location ? managers.find(Location) : managers.end();
  if (Manager != managers.end()) {
    XControlLocation const *L = Location->location;
    Data.substitution = XPathSubstitution::create();
    Data.substitution->substitutions = Before.substitution->substitutions;
    Data.substitution->substitutionsWithVariables =
        Before.substitution->substitutionsWithVariables;
    Data.substitution->memoryUpdates = Before.substitution->memoryUpdates;
    Handle<XSubstitution const> Step = Manager->second->getSubstitution(T);
    if (Step)
      Data.substitution->addSubstitution(L, Step);
    Data.substitution->addMemoryUpdate(L, T->getMemoryState());

    Data.locations = Handle<std::vector<XControlLocation const *>>(
        new std::vector<XControlLocation const *>());
    Data.locations->push_back(L);
    Data.locations->insert(Data.locations->end(), Before.locations->begin(),
                           Before.locations->end());
  }

  if (Handle<LLVMXControlLocationCreator> Left =
          creator->getXControlLocationCreator(T->predecessor->block)) {
    // A prefix that leaves a location again (through a loop it passes)
    // holds its variables already: it shares the set then, as copying it
    // once per prefix would cost with the number of prefixes.
    XControlLocation::VariableSet const &Own = Left->location->localVariables;
    bool Known = std::all_of(Own.begin(), Own.end(),
                             [&](Handle<XVariable const> const &V) {
                               return Before.localVariables->count(V) != 0;
                             });
    if (!Known) {
      Data.localVariables = Handle<std::set<Handle<XVariable const>>>(
          new std::set<Handle<XVariable const>>(*Before.localVariables));
      Data.localVariables->insert(Own.begin(), Own.end());
    }
  }
  return Data;
}

Handle<std::set<Handle<XVariable const>>>
LLVMXConnector::getLocalVariables(Handle<LLVMXPathTranslator> T) {
  return _getPathData(T).localVariables;
}

Handle<XPathSubstitution>
LLVMXConnector::getPathSubstitution(Handle<LLVMXPathTranslator> T) {
  return _getPathData(T).substitution;
}

bool LLVMXConnector::isDefinedBeforeStartLocation(Handle<XTerm const> T) {
  return isDefined.check(T);
}

} // namespace LLVMInterface
} // namespace mirzel
