//===- LLVMXPathConnectionManager.cpp - Guarded paths of a connection -----===//
//
// Path creation shares what it can: equal path substitutions and equal
// condition sets become one object per run, so that the solver is asked once
// per distinct condition set and the counter-system builder sees few
// distinct guards.
//
//===----------------------------------------------------------------------===//

#include "frontend/LLVMXPathConnectionManager.h"

#include "common/MirzelConfig.h"
#include "common/MirzelResult.h"
#include "common/TimeOutException.h"
#include "frontend/LLVMXControlLocationCreator.h"
#include "library/program/XConditionSetTools.h"
#include "library/program/XProgram.h"
#include "library/solver/SMTContext.h"
#include "library/terms/XACExpr.h"

#include "llvm/Analysis/LoopInfo.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <limits>
#include <unordered_map>
#include <unordered_set>

using namespace mirzel::library;

namespace mirzel {
namespace LLVMInterface {

typedef LLVMXProgramCreator2::LLVMXConnector::LLVMXPathConnectionManager
    PathManager;

namespace {
typedef std::set<Handle<XPathSubstitution const>,
                 XPathSubstitution::cmpXPathSubstitution>
    SubstitutionPool;
typedef std::set<Handle<XConditionSet const>, XConditionSet::cmpXConditionSet>
    ConditionSetPool;

/// The earlier object of the run equal to Object, or Object itself, which
/// from now on stands for its equals.
template <class Pool, class Value> Value share(Pool &Objects, Value Object) {
  return *Objects.insert(Object).first;
}

/// The conjunction of Terms: none is an empty handle (true), one is itself.
Handle<XTerm const> conjunction(XType const *Boolean,
                                std::vector<Handle<XTerm const>> const &Terms) {
  if (Terms.empty())
    return Handle<XTerm const>();
  if (Terms.size() == 1)
    return Terms.front();
  return XACIExpr::create(Boolean, XACIExpr::AND, Terms.begin(), Terms.end());
}

/// Splits a disjunction of conjunctions, each a sorted list of places of
/// conditions (below Places), into blocks of conditions such that the
/// disjuncts are exactly every way of choosing one part from each block:
/// the disjunction is then the conjunction of the blocks' disjunctions.
/// Paths through checks in sequence (a function's checks of its inputs,
/// each with its own early return) give one disjunct for every combination
/// of the checks' ways, a number that doubles with each check, where the
/// blocks grow by one check each. Conditions of different blocks occur
/// together exactly as often as chance would have them; the blocks are
/// the groups that this test does not separate, and they are taken only
/// where the disjuncts are then exactly all combinations of their parts.
/// Otherwise, or where counting would cost too much, one block holds
/// every disjunct.
std::vector<std::set<std::vector<std::size_t>>>
disjunctionAsProduct(std::set<std::vector<std::size_t>> const &Disjuncts,
                     std::size_t Places) {
  std::vector<std::set<std::vector<std::size_t>>> Whole{Disjuncts};
  constexpr std::size_t MostPlaces = 512;
  constexpr std::size_t MostPairs = 1 << 22;
  std::size_t Pairs = 0;
  for (std::vector<std::size_t> const &D : Disjuncts)
    Pairs += D.size() * D.size();
  if (Disjuncts.size() < 4 || Places > MostPlaces || Pairs > MostPairs)
    return Whole;
  std::vector<uint64_t> Alone(Places, 0);
  std::vector<uint64_t> Together(Places * Places, 0);
  for (std::vector<std::size_t> const &D : Disjuncts)
    for (std::size_t I = 0; I < D.size(); ++I) {
      ++Alone[D[I]];
      for (std::size_t J = I + 1; J < D.size(); ++J)
        ++Together[D[I] * Places + D[J]];
    }
  std::vector<std::size_t> Leader(Places);
  for (std::size_t I = 0; I < Places; ++I)
    Leader[I] = I;
  std::function<std::size_t(std::size_t)> find = [&](std::size_t I) {
    return Leader[I] == I ? I : Leader[I] = find(Leader[I]);
  };
  uint64_t Count = Disjuncts.size();
  for (std::size_t I = 0; I < Places; ++I)
    for (std::size_t J = I + 1; J < Places; ++J)
      if (Together[I * Places + J] * Count != Alone[I] * Alone[J])
        Leader[find(J)] = find(I);
  std::map<std::size_t, std::size_t> BlockOfLeader;
  std::vector<std::size_t> BlockOf(Places);
  for (std::size_t I = 0; I < Places; ++I)
    BlockOf[I] =
        BlockOfLeader.emplace(find(I), BlockOfLeader.size()).first->second;
  if (BlockOfLeader.size() < 2)
    return Whole;
  std::vector<std::set<std::vector<std::size_t>>> Blocks(BlockOfLeader.size());
  for (std::vector<std::size_t> const &D : Disjuncts) {
    std::vector<std::vector<std::size_t>> Parts(Blocks.size());
    for (std::size_t Place : D)
      Parts[BlockOf[Place]].push_back(Place);
    for (std::size_t B = 0; B < Blocks.size(); ++B)
      Blocks[B].insert(std::move(Parts[B]));
  }
  // Every disjunct is one combination of the blocks' parts; the blocks
  // stand for the disjunction only where there are as many disjuncts as
  // combinations.
  uint64_t Combinations = 1;
  for (auto const &Block : Blocks) {
    Combinations *= Block.size();
    if (Combinations > Count)
      return Whole;
  }
  if (Combinations != Count)
    return Whole;
  return Blocks;
}

} // namespace

PathManager::LLVMXPathConnectionManager(
    LLVMXProgramCreator2 *Creator, LLVMXConnector *Connector,
    Handle<LLVMXControlLocationCreator> Target)
    : LLVMXConnectionManager(Creator, Connector, Target),
      loopsOnPath(new XControlLocationSet()),
      relevant(Creator, Connector->start->block) {
  kind = 1;
}

PathManager::~LLVMXPathConnectionManager() = default;

void PathManager::reset() {
  LLVMXConnectionManager::reset();
  conditionSets.clear();
  relevant.clearForNewAttempt();
}

Handle<XControlLocationSet> PathManager::computeLoopsOnPath() const {
  Handle<XControlLocationSet> Loops(new XControlLocationSet());
  llvm::BasicBlock *Source =
      const_cast<llvm::BasicBlock *>(connector->start->block);
  // Looked up by address: the relevant set orders its blocks by position,
  // and each comparison there walks the function's blocks.
  std::unordered_set<llvm::BasicBlock const *> Relevant(
      relevant.relevantBlocks.begin(), relevant.relevantBlocks.end());
  for (auto const &Entry : creator->loopsByHeader) {
    llvm::BasicBlock const *Header = Entry.first;
    Handle<LLVMXControlLocationCreator> HeaderCreator =
        creator->getXControlLocationCreator(Header);
    if (!HeaderCreator || !creator->dominatorTree.dominates(
                              Source, const_cast<llvm::BasicBlock *>(Header)))
      continue;
    for (llvm::BasicBlock const *Block : Entry.second->blocks()) {
      if (Relevant.count(Block)) {
        Loops->insert(HeaderCreator->location);
        break;
      }
    }
  }
  return Loops;
}

std::vector<Handle<XPath>>
PathManager::createUnmergedPaths(TranslatorHandle T,
                                 SubstitutionPool &Substitutions,
                                 ConditionSetPool &ConditionSets) {
  // One path per way the prefix carries, all under its conditions.
  std::vector<PathData> const &Ways = connector->getPathDataWays(T);
  Handle<XConditionSet const> Conditions = getConditionSet(T);
  std::vector<Handle<XPath>> Paths;
  for (PathData const &Data : Ways) {
    Handle<XPathSubstitution const> PS = share(
        Substitutions, Handle<XPathSubstitution const>(Data.substitution));
    Handle<XConditionSet const> CS = Conditions;
    if (getMirzelConfig()->enableUnsignedIntegers) {
      // A child of its own, so that the set shared with other prefixes
      // stays as it is.
      Handle<XConditionSet> WithUnsigned = XConditionSet::create(CS);
      AddConditionsOnVariables Unsigned(WithUnsigned);
      Unsigned.apply(PS);
      CS = WithUnsigned;
    }
    CS = share(ConditionSets, CS);

    Handle<XPath> Path =
        XPath::create(CS, PS, Data.localVariables, Data.locations);
    Path->setLoopsOnPath(loopsOnPath);
    Paths.push_back(Path);
  }
  Handle<XConstrainedVariables const> Constrained =
      getMemoryConstrainedVariables(T);
  if (getMirzelConfig()->disableDS)
    Constrained = XConstrainedVariables::create();
  for (Handle<XPath> const &Path : Paths)
    Path->setMemoryConstrainedVariables(Constrained);
  return Paths;
}

void PathManager::createMergedPaths(PathGroups &Groups,
                                    ConditionSetPool &ConditionSets) {
  // Each way a prefix carries is merged with the ways of equal
  // substitutions.
  typedef std::vector<std::pair<TranslatorHandle, PathData const *>> WayList;
  std::map<Handle<XPathSubstitution const>, WayList,
           XPathSubstitution::cmpXPathSubstitution2>
      BySubstitution;
  for (TranslatorHandle const &T : translators)
    if (!T->infeasible)
      for (PathData const &Data : connector->getPathDataWays(T))
        BySubstitution[Handle<XPathSubstitution const>(Data.substitution)]
            .emplace_back(T, &Data);

  bool DisableDS = getMirzelConfig()->disableDS;
  for (auto const &Group : BySubstitution) {
    CreatePaths Merger(getMirzelConfig()->pathMergingFactor, this);
    std::map<TranslatorHandle, std::vector<PathData const *>> WaysOf;
    for (auto const &Way : Group.second) {
      std::vector<PathData const *> &Ways = WaysOf[Way.first];
      if (Ways.empty())
        Merger.add(Way.first);
      Ways.push_back(Way.second);
    }

    for (auto const &Root : Merger.termSets) {
      Handle<XConditionSet const> K = Root.first;
      Handle<XPath::VariableSet> Variables(new XPath::VariableSet());
      Handle<XConstrainedVariables> Constrained =
          XConstrainedVariables::create();
      Handle<XPathSubstitution> Substitution = XPathSubstitution::create();
      for (TranslatorHandle const &T : Merger.translatorsByRoot[K]) {
        Constrained->add(*getMemoryConstrainedVariables(T));
        for (PathData const *Data : WaysOf[T]) {
          if (Data->localVariables)
            Variables->insert(Data->localVariables->begin(),
                              Data->localVariables->end());
          if (Data->substitution)
            for (auto const &Entry : Data->substitution->substitutions)
              Substitution->addSubstitution(Entry.first, Entry.second);
        }
      }

      Handle<XConditionSet const> CS = K;
      if (Handle<XTerm const> Guard = Merger.getTerm(K))
        CS = XConditionSet::create(K, Guard);
      CS = share(ConditionSets, CS);

      Handle<XPath> Path = XPath::create(CS, Substitution, Variables,
                                         Handle<XPath::LocationVector>());
      Path->setLoopsOnPath(loopsOnPath);
      if (DisableDS)
        Path->setMemoryConstrainedVariables(XConstrainedVariables::create());
      else
        Path->setMemoryConstrainedVariables(Constrained);
      Groups[CS].insert(Path);
    }
  }
}

bool PathManager::isInconsistent(Handle<XConditionSet const> CS) const {
  // How many of the latest satisfiable sets are compared: enough for the
  // paths to loops in sequence, which are checked one after another, while
  // the comparisons stay linear in the number of paths.
  constexpr std::size_t Window = 4;
  std::list<Handle<XConditionSet const>> &Satisfiable =
      creator->satisfiableConditionSets;
  XConditionSet::TermSet const &Conditions = CS->getAllConditions();
  for (auto It = Satisfiable.rbegin(); It != Satisfiable.rend(); ++It) {
    XConditionSet::TermSet const &Known = (*It)->getAllConditions();
    if (Known.size() >= Conditions.size() &&
        std::includes(Known.begin(), Known.end(), Conditions.begin(),
                      Conditions.end(), XTerm::cmpXTerm()))
      return false;
  }
  Handle<SMTContext> Context = creator->contextManager.getAssumedContext(CS);
  Context->_prepareContext();
  int Answer = Context->solver->check();
  if (Answer == 0) {
    Satisfiable.push_back(CS);
    if (Satisfiable.size() > Window)
      Satisfiable.pop_front();
  }
  // Undecided counts as consistent: only a proof drops a path.
  return Answer == 1;
}

void PathManager::createPaths() {
  MirzelConfig const *Config = getMirzelConfig();
  loopsOnPath = computeLoopsOnPath();
  bool SelfConnection = connector->start == target;

  PathGroups Groups;
  ConditionSetPool ConditionSets;
  int Limit = Config->pathMergingLimit;
  // Joined prefixes count as the prefixes they join.
  uint64_t Count = LLVMXConnector::pathCount(translators);
  unsigned Reported = static_cast<unsigned>(
      std::min<uint64_t>(Count, std::numeric_limits<unsigned>::max()));
  if (Limit != 0 &&
      (Limit < 0 || Count >= static_cast<uint64_t>(Limit))) {
    if (SelfConnection && creator->result)
      creator->result->setNumberOfPathsAfterSlicing(connector->start->location,
                                                    Reported);
    if (creator->result)
      creator->result->pathMergingApplied = true;
    createMergedPaths(Groups, ConditionSets);
  } else {
    SubstitutionPool Substitutions;
    for (TranslatorHandle const &T : translators) {
      if (!T->infeasible)
        for (Handle<XPath> const &Path :
             createUnmergedPaths(T, Substitutions, ConditionSets))
          Groups[Path->conditions].insert(Path);
      checkTimeLimit(creator->startTime, " creating paths");
    }
    if (SelfConnection && creator->result)
      creator->result->setNumberOfPathsAfterSlicing(connector->start->location,
                                                    Reported);
  }

  XControlLocation const *Source = connector->start->location;
  XControlLocation *Target = target->location;
  bool Early = getMirzelConfig()->earlyPathConcistencyCheck;
  for (auto const &Group : Groups) {
    // The enumeration has already dropped the unsatisfiable prefixes.
    bool Inconsistent = !Early && isInconsistent(Group.first);
    XControlLocation::PathSet &Filed =
        Inconsistent ? Target->inconsistentIncomingPaths[Source]
                     : Target->incomingPaths[Source];
    Filed.insert(Group.second.begin(), Group.second.end());
  }
}

void PathManager::createPaths2() {
  loopsOnPath = Handle<XControlLocationSet>(new XControlLocationSet());

  std::map<Handle<XConditionSet const>,
           XControlLocationMap<std::set<Handle<XPath const>>>,
           XConditionSet::cmpXConditionSet2>
      Groups;
  SubstitutionPool Substitutions;
  ConditionSetPool ConditionSets;
  for (TranslatorHandle const &T : translators) {
    if (!T->infeasible) {
      std::vector<Handle<XPath>> Paths =
          createUnmergedPaths(T, Substitutions, ConditionSets);
      // Prefixes start afresh at loop headers: the path comes from where
      // its own chain starts.
      TranslatorHandle First = T;
      while (First->predecessor)
        First = First->predecessor;
      XControlLocation const *Source = connector->start->location;
      if (Handle<LLVMXControlLocationCreator> Start =
              creator->getXControlLocationCreator(First->block))
        Source = Start->location;
      for (Handle<XPath> const &Path : Paths)
        Groups[Path->conditions][Source].insert(Path);
    }
    checkTimeLimit(creator->startTime, " creating paths");
  }
  if (connector->start == target && creator->result)
    creator->result->setNumberOfPathsAfterSlicing(connector->start->location,
                                                  translators.size());

  XControlLocation *Target = target->location;
  for (auto const &Group : Groups) {
    bool Inconsistent = isInconsistent(Group.first);
    for (auto const &BySource : Group.second) {
      XControlLocation::PathSet &Filed =
          Inconsistent ? Target->inconsistentIncomingPaths[BySource.first]
                       : Target->incomingPaths[BySource.first];
      Filed.insert(BySource.second.begin(), BySource.second.end());
    }
  }
}

//===----------------------------------------------------------------------===//
// Merging
//===----------------------------------------------------------------------===//

void PathManager::CreatePaths::add(TranslatorHandle T) {
  add(T, manager->getConditionSet(T));
}

void PathManager::CreatePaths::add(TranslatorHandle T,
                                   Handle<XConditionSet const> CS) {
  if (_add(CS, TermSet(), T) >= 0) {
    termSets[CS].insert(TermSet());
    translatorsByRoot[CS].insert(T);
  }
}

int PathManager::CreatePaths::_add(Handle<XConditionSet const> CS, TermSet S,
                                   TranslatorHandle T) {
  // The chain from CS up to the first recorded root, or to the top. The
  // own conditions of the nodes below the merge root are collected only
  // once it is known: on every level they would be copied anew.
  std::vector<Handle<XConditionSet const>> Chain;
  Handle<XConditionSet const> Root;
  for (Handle<XConditionSet const> C = CS; C; C = C->getParent()) {
    if (termSets.count(C)) {
      Root = C;
      break;
    }
    Chain.push_back(C);
  }
  std::size_t Below = Chain.size();
  if (!Root) {
    // The top node counts 1, each node below it one more; the node nearest
    // the top whose count exceeds the factor becomes a merge root. A
    // negative factor compares as a huge number: no ancestor becomes one.
    std::size_t Top = Chain.size() - 1;
    for (std::size_t I = Top; I-- > 0;) {
      unsigned Depth = static_cast<unsigned>(Top - I + 1);
      if (Depth > static_cast<unsigned>(factor)) {
        Root = Chain[I];
        Below = I;
        break;
      }
    }
    if (!Root)
      return static_cast<int>(Top + 1);
  }
  for (std::size_t I = 0; I < Below; ++I)
    S.insert(Chain[I]->getOwnConditions().begin(),
             Chain[I]->getOwnConditions().end());
  termSets[Root].insert(std::move(S));
  translatorsByRoot[Root].insert(T);
  return -1;
}

Handle<XTerm const>
PathManager::CreatePaths::getTerm(Handle<XConditionSet const> Root) const {
  auto Entry = termSets.find(Root);
  if (Entry == termSets.end())
    return Handle<XTerm const>();
  return mergedGuard(manager->creator->typeManager.getBooleanType(),
                     Entry->second);
}

Handle<XTerm const>
PathManager::CreatePaths::mergedGuard(XType const *Boolean,
                                      std::set<TermSet> const &Sets) {
  // The conditions every merged path shares stand once beside the
  // disjunction of what is left of each path: paths that differ in a few
  // branches among many would otherwise repeat all of them once per path,
  // and every solver question over the merged path would read them all.
  // Equal conditions of different paths are separate terms: each
  // condition gets one place by structure, held by the first object met.
  // Paths share the nodes of their common prefixes, so most terms recur in
  // many sets: each term object is looked up once.
  std::vector<Handle<XTerm const>> Terms;
  std::map<Handle<XTerm const>, std::size_t, XTerm::cmpXTerm> PlaceOfTerm;
  std::unordered_map<XTerm const *, std::size_t> PlaceOfObject;
  auto place = [&](Handle<XTerm const> const &T) {
    auto Known = PlaceOfObject.find(T.get());
    if (Known == PlaceOfObject.end()) {
      auto Entry = PlaceOfTerm.emplace(T, Terms.size());
      if (Entry.second)
        Terms.push_back(T);
      Known = PlaceOfObject.emplace(T.get(), Entry.first->second).first;
    }
    return Known->second;
  };
  std::vector<std::vector<std::size_t>> Paths;
  for (TermSet const &S : Sets) {
    // A path guarded by the root alone makes the disjunction true: the
    // merged path must not lose its executions.
    if (S.empty())
      return Handle<XTerm const>();
    std::vector<std::size_t> Places;
    for (Handle<XTerm const> const &T : S)
      Places.push_back(place(T));
    std::sort(Places.begin(), Places.end());
    Places.erase(std::unique(Places.begin(), Places.end()), Places.end());
    Paths.push_back(std::move(Places));
  }
  if (Paths.empty())
    return Handle<XTerm const>();
  std::vector<std::size_t> HeldBy(Terms.size(), 0);
  for (std::vector<std::size_t> const &Places : Paths)
    for (std::size_t Place : Places)
      ++HeldBy[Place];
  // The shared conditions first, in the term order, then the disjunction
  // of the rest.
  std::vector<Handle<XTerm const>> Conjuncts;
  for (std::size_t I = 0; I < Terms.size(); ++I)
    if (HeldBy[I] == Paths.size())
      Conjuncts.push_back(Terms[I]);
  std::stable_sort(Conjuncts.begin(), Conjuncts.end(), XTerm::cmpXTerm());
  std::set<std::vector<std::size_t>> Rests;
  for (std::vector<std::size_t> const &Places : Paths) {
    std::vector<std::size_t> Own;
    for (std::size_t Place : Places)
      if (HeldBy[Place] != Paths.size())
        Own.push_back(Place);
    // A path guarded by the shared conditions alone covers all others.
    if (Own.empty())
      return conjunction(Boolean, Conjuncts);
    Rests.insert(std::move(Own));
  }
  for (auto const &Block : disjunctionAsProduct(Rests, Terms.size())) {
    std::vector<Handle<XTerm const>> Disjuncts;
    bool True = false;
    for (std::vector<std::size_t> const &Rest : Block) {
      std::vector<Handle<XTerm const>> Own;
      for (std::size_t Place : Rest)
        Own.push_back(Terms[Place]);
      if (Own.empty())
        True = true;
      else
        Disjuncts.push_back(conjunction(Boolean, Own));
    }
    if (True)
      continue;
    if (Disjuncts.size() == 1)
      Conjuncts.push_back(Disjuncts.front());
    else
      Conjuncts.push_back(XACIExpr::create(Boolean, XACIExpr::OR,
                                           Disjuncts.begin(), Disjuncts.end()));
  }
  return conjunction(Boolean, Conjuncts);
}

} // namespace LLVMInterface
} // namespace mirzel
