//===- PathConditionSets.cpp - Conditions and memory limits of prefixes ---===//
//
// Both values of a prefix are built from the value of the prefix one block
// shorter, so the condition sets form a tree mirroring the prefix tree and
// the solver contexts made for them can share their ancestors.
//
//===----------------------------------------------------------------------===//

#include "frontend/LLVMXPathConnectionManager.h"

#include "common/MirzelConfig.h"
#include "common/TimeOutException.h"
#include "frontend/CollectMemoryConstraints1.h"
#include "frontend/CollectMemoryConstraints2.h"
#include "library/program/XTermRewriters.h"
#include "library/terms/XACExpr.h"

#include "llvm/Support/Casting.h"

using namespace mirzel::library;

namespace mirzel {
namespace LLVMInterface {

namespace {
/// Below this many paths in all, every new condition set first takes over
/// the connector's slicing state, which knows every decision of the source.
constexpr int RefreshRelevantBelow = 50;
} // namespace

Handle<XTerm const> LLVMXProgramCreator2::LLVMXConnector::
    LLVMXPathConnectionManager::getEdgeCondition(LLVMXPathTranslator &P,
                                                 LLVMXPathTranslator &T) {
  // Merged side blocks hide which way the decision went.
  if (!hasRelevantDecision(P.block) || !T.mergedBlocks.empty())
    return Handle<XTerm const>();
  Handle<XTerm const> C = P.getCondition(&T);
  if (!C)
    return C;
  if (getMirzelConfig()->ignoreConditionsWithLocalVariables &&
      !connector->isDefinedBeforeOrNotLocal.check(C))
    return Handle<XTerm const>();
  XLoadedResolver2 Resolver;
  Handle<XTerm const> Resolved = Resolver.apply(C);
  // A load whose state is gone cannot be resolved; the edge is then taken
  // without its condition, which only weakens the guard.
  if (!Resolved)
    return Resolved;
  XOrOptimizer Optimizer;
  return Optimizer.apply(Resolved);
}

bool LLVMXProgramCreator2::LLVMXConnector::LLVMXPathConnectionManager::
    hasRelevantDecision(llvm::BasicBlock const *B) {
  if (relevantDecisionsRevision != relevant.getRevision()) {
    relevantDecisions.clear();
    relevantDecisionsRevision = relevant.getRevision();
  }
  auto Known = relevantDecisions.find(B);
  if (Known != relevantDecisions.end())
    return Known->second;
  bool Relevant = relevant.hasRelevantTerminatorInstruction(B);
  relevantDecisions.emplace(B, Relevant);
  return Relevant;
}

Handle<XConditionSet const> LLVMXProgramCreator2::LLVMXConnector::
    LLVMXPathConnectionManager::getConditionSet(TranslatorHandle T) {
  auto Cached = conditionSets.find(T);
  if (Cached != conditionSets.end())
    return Cached->second;
  checkTimeLimit(creator->startTime, " getConditionSet ");
  if (!T->joinedPrefixes.empty())
    return conditionSets[T] = getJoinedConditionSet(T);

  MirzelConfig const *Config = getMirzelConfig();
  Handle<XConditionSet> CS;
  Handle<XConditionSet const> PS;
  TranslatorHandle P = T->predecessor;
  if (!P) {
    CS = XConditionSet::create();
    PS = CS;
  } else {
    PS = getConditionSet(P);
    bool Flat = false;
    if (Config->keepCondSetsFlat) {
      // Skip the translators that share P's set; if the one reached is the
      // only prefix of its block, nothing else hangs below PS's parent
      // there, so P's conditions can be folded into the new set.
      TranslatorHandle Y = P->predecessor;
      while (Y) {
        auto Entry = conditionSets.find(Y);
        if (Entry == conditionSets.end() || Entry->second != PS)
          break;
        Y = Y->predecessor;
      }
      // Every prefix stands for at least one path: only a block with at
      // most one prefix needs its count.
      if (Y) {
        LLVMXConnector::TranslatorSet const &OfBlock =
            connector->translatorsByBlock[Y->block];
        Flat = OfBlock.size() <= 1 && LLVMXConnector::pathCount(OfBlock) <= 1;
      }
    }
    if (Flat) {
      Handle<XConditionSet const> Former = PS;
      PS = Former->getParent();
      CS = XConditionSet::create(PS);
      CS->insert(Former->getOwnConditions().begin(),
                 Former->getOwnConditions().end());
    } else {
      CS = XConditionSet::create(PS);
    }

    // Copied only when either state changed since the last copy: the copy
    // would cost as much as the slice on each of very many prefixes.
    if (creator->numberOfPaths < RefreshRelevantBelow &&
        relevant.getRevision() != connector->relevant.getRevision())
      relevant = connector->relevant;

    if (Handle<XTerm const> C = getEdgeCondition(*P, *T)) {
      CS->insert(C);
      if (!Config->shadowLimitsForPointers) {
        Handle<XTerm const> Integers = connector->replacePointersByIntegers(C);
        if (Integers && Integers->compare(C) != 0)
          CS->insert(Integers);
        Handle<XTerm const> Depth = connector->replacePointersByHeapDepth(C);
        if (Depth && Depth->compare(C) != 0)
          CS->insert(Depth);
      }
    }
  }

  T->registerShadowConditionSet(CS);

  if (CS->getOwnConditions().empty()) {
    if (!PS)
      PS = XConditionSet::create();
    conditionSets[T] = PS;
    return PS;
  }
  conditionSets[T] = CS;
  return CS;
}

Handle<XConditionSet const> LLVMXProgramCreator2::LLVMXConnector::
    LLVMXPathConnectionManager::getJoinedConditionSet(TranslatorHandle T) {
  // The sets of the joined prefixes that can be taken, and the deepest set
  // they all descend from.
  std::vector<Handle<XConditionSet const>> Sets;
  for (TranslatorHandle const &M : T->joinedPrefixes) {
    Handle<XConditionSet const> CS = getConditionSet(M);
    if (!M->infeasible)
      Sets.push_back(CS);
  }
  if (Sets.empty()) {
    T->infeasible = true;
    return getConditionSet(T->joinedPrefixes.front());
  }
  auto depth = [](XConditionSet const *C) {
    std::size_t Depth = 0;
    for (C = C->getParent().get(); C; C = C->getParent().get())
      ++Depth;
    return Depth;
  };
  Handle<XConditionSet const> Common = Sets.front();
  for (Handle<XConditionSet const> const &CS : Sets) {
    Handle<XConditionSet const> A = Common, B = CS;
    std::size_t DepthA = depth(A.get()), DepthB = depth(B.get());
    for (; DepthA > DepthB; --DepthA)
      A = A->getParent();
    for (; DepthB > DepthA; --DepthB)
      B = B->getParent();
    while (A && A != B) {
      A = A->getParent();
      B = B->getParent();
    }
    Common = A;
  }

  // The guard path merging would give these prefixes under that set: the
  // disjunction of the own conditions each adds below it.
  std::set<CreatePaths::TermSet> TermSets;
  for (Handle<XConditionSet const> const &CS : Sets) {
    CreatePaths::TermSet Own;
    for (XConditionSet const *C = CS.get(); C && C != Common.get();
         C = C->getParent().get())
      Own.insert(C->getOwnConditions().begin(), C->getOwnConditions().end());
    TermSets.insert(std::move(Own));
  }
  Handle<XConditionSet> Joined = Common ? XConditionSet::create(Common)
                                        : XConditionSet::create();
  // Each conjunct of the guard is a condition of its own: the conditions
  // all joined prefixes share (the loop's own test among them) stay plain
  // conditions, as above a merge root, where the termination proof reads
  // them and a later join finds them shared again.
  if (Handle<XTerm const> Guard = CreatePaths::mergedGuard(
          creator->typeManager.getBooleanType(), TermSets)) {
    auto const *And = llvm::dyn_cast<XACIExpr>(Guard.get());
    if (And && And->getOpCode() == XACIExpr::AND)
      Joined->insert(And->begin(), And->end());
    else
      Joined->insert(Guard);
  }
  T->registerShadowConditionSet(Joined);
  if (Joined->getOwnConditions().empty() && Common)
    return Common;
  return Joined;
}

void LLVMXProgramCreator2::LLVMXConnector::LLVMXPathConnectionManager::
    collectMemoryConstraints(Handle<XTerm const> C,
                             XConstrainedVariables &Own) {
  CollectMemoryConstraints1 First(creator, connector);
  First.visitXTerm(C);
  Own.add(First.constraints);
  CollectMemoryConstraints2 Second(creator, connector);
  Second.visitXTerm(C);
  Own.add(Second.constraints);
}

Handle<XConstrainedVariables const>
LLVMXProgramCreator2::LLVMXConnector::LLVMXPathConnectionManager::
    getMemoryConstrainedVariables(TranslatorHandle T) {
  auto Cached = constrainedVariables.find(T);
  if (Cached != constrainedVariables.end())
    return Cached->second;

  Handle<XConstrainedVariables> Own = XConstrainedVariables::create();
  if (!T->joinedPrefixes.empty()) {
    // What path merging would collect for these prefixes.
    for (TranslatorHandle const &M : T->joinedPrefixes)
      if (!M->infeasible)
        Own->add(*getMemoryConstrainedVariables(M));
    constrainedVariables[T] = Own;
    return Own;
  }
  Handle<XConstrainedVariables const> Inherited;
  if (TranslatorHandle P = T->predecessor) {
    Inherited = getMemoryConstrainedVariables(P);
    if (Handle<XTerm const> C = getEdgeCondition(*P, *T))
      collectMemoryConstraints(C, *Own);
  } else {
    Inherited = Own;
  }

  if (!Own->empty()) {
    if (Inherited && Inherited.get() != Own.get())
      Own->add(*Inherited);
    constrainedVariables[T] = Own;
    return Own;
  }
  if (!Inherited)
    Inherited = XConstrainedVariables::create();
  constrainedVariables[T] = Inherited;
  return Inherited;
}

} // namespace LLVMInterface
} // namespace mirzel
