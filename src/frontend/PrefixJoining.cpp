//===- PrefixJoining.cpp - One prefix for ways with the same effect -------===//
//
// Ways through a loop body that branch again and again (a read that refills
// its buffer when it runs dry, used several times a pass) give a prefix for
// every combination of branch ways, though most combinations leave the
// same values behind. Where path merging would join the finished paths of
// equal substitutions anyway, the prefixes that reach a block with the same
// effect are joined there: the way on is enumerated once for all of them,
// under the disjunction of their conditions, so the number of prefixes
// grows with the number of distinct effects, not with the product of the
// branches.
//
//===----------------------------------------------------------------------===//

#include "frontend/LLVMXConnector.h"

#include "common/MirzelConfig.h"
#include "frontend/InputStreams.h"
#include "frontend/LLVMXConnectionManager.h"
#include "frontend/LLVMXControlLocationCreator.h"
#include "frontend/LLVMXPathTranslator.h"
#include "library/terms/XMemory.h"

#include "llvm/IR/CFG.h"
#include "llvm/IR/Dominators.h"
#include "llvm/IR/Function.h"
#include "llvm/IR/Instructions.h"

#include <map>
#include <vector>

using namespace mirzel::library;

namespace mirzel {
namespace LLVMInterface {

typedef LLVMXProgramCreator2::LLVMXConnector LLVMXConnector;
typedef LLVMXProgramCreator2::LLVMXPathTranslator LLVMXPathTranslator;

namespace {

/// What the rest of the way can tell of a prefix: the first decision it
/// took (path merging keeps the ways of different first conditions apart),
/// the values it may still read, the memory it leaves, the prefixes at the
/// targets it passed, and what it showed of the input streams read on it.
struct Effect {
  llvm::BasicBlock const *decisionBlock = nullptr;
  llvm::BasicBlock const *decisionSuccessor = nullptr;
  std::vector<Handle<XTerm const>> values;
  std::vector<std::pair<Handle<XTerm const>, Handle<XTerm const>>> memory;
  std::vector<llvm::BasicBlock const *> readingBlocks;
  std::vector<LLVMXPathTranslator const *> targetsPassed;
  std::set<llvm::CallBase const *> readsShown;
};

int compareTerms(Handle<XTerm const> const &A, Handle<XTerm const> const &B) {
  if (!A || !B)
    return static_cast<int>(static_cast<bool>(A)) -
           static_cast<int>(static_cast<bool>(B));
  return A->compare(B);
}

/// Equality is all that the grouping needs; blocks and calls compare by
/// address, terms by structure.
struct cmpEffect {
  bool operator()(Effect const &A, Effect const &B) const {
    if (A.decisionBlock != B.decisionBlock)
      return A.decisionBlock < B.decisionBlock;
    if (A.decisionSuccessor != B.decisionSuccessor)
      return A.decisionSuccessor < B.decisionSuccessor;
    if (A.values.size() != B.values.size())
      return A.values.size() < B.values.size();
    for (std::size_t I = 0; I < A.values.size(); ++I)
      if (int C = compareTerms(A.values[I], B.values[I]))
        return C < 0;
    if (A.memory.size() != B.memory.size())
      return A.memory.size() < B.memory.size();
    for (std::size_t I = 0; I < A.memory.size(); ++I) {
      if (int C = compareTerms(A.memory[I].first, B.memory[I].first))
        return C < 0;
      if (int C = compareTerms(A.memory[I].second, B.memory[I].second))
        return C < 0;
    }
    if (A.targetsPassed != B.targetsPassed)
      return A.targetsPassed < B.targetsPassed;
    if (A.readingBlocks != B.readingBlocks)
      return A.readingBlocks < B.readingBlocks;
    return A.readsShown < B.readsShown;
  }
};

bool readsAStream(llvm::BasicBlock const *Block) {
  for (llvm::Instruction const &I : *Block)
    if (auto const *Call = llvm::dyn_cast<llvm::CallBase>(&I))
      if (inputStreamOperand(Call))
        return true;
  return false;
}

} // namespace

std::vector<llvm::Value const *> const &
LLVMXConnector::valuesReadAfter(llvm::BasicBlock const *B) {
  auto Known = valuesReadAfterBlock.find(B);
  if (Known != valuesReadAfterBlock.end())
    return Known->second;

  // The blocks the way after B may pass: prefixes take no back edge but
  // those into the start, where they end.
  std::set<llvm::BasicBlock const *> Reachable{B};
  std::vector<llvm::BasicBlock const *> Work{B};
  while (!Work.empty()) {
    llvm::BasicBlock const *Block = Work.back();
    Work.pop_back();
    for (llvm::BasicBlock const *Next : llvm::successors(Block))
      if (Next != start->block &&
          !creator->dominatorTree.dominates(Next, Block) &&
          Reachable.insert(Next).second)
        Work.push_back(Next);
  }

  std::vector<llvm::Value const *> Values;
  for (llvm::PHINode const &Phi : B->phis())
    Values.push_back(&Phi);
  // A value the way after B reads is defined in a block that dominates its
  // use, and so dominates B or lies after it. Blocks that dominate the
  // start are on every chain alike.
  llvm::BasicBlock const *Start = start->block;
  for (llvm::BasicBlock const &D : *B->getParent()) {
    if (!creator->dominatorTree.dominates(&D, B) ||
        creator->dominatorTree.dominates(&D, Start))
      continue;
    for (llvm::Instruction const &I : D) {
      if (&D == B && llvm::isa<llvm::PHINode>(I))
        continue;
      for (llvm::Use const &U : I.uses()) {
        auto const *User = llvm::dyn_cast<llvm::Instruction>(U.getUser());
        if (!User)
          continue;
        auto const *Phi = llvm::dyn_cast<llvm::PHINode>(User);
        llvm::BasicBlock const *Site =
            Phi ? Phi->getIncomingBlock(U) : User->getParent();
        if (Site != &D && Reachable.count(Site)) {
          Values.push_back(&I);
          break;
        }
      }
    }
  }
  return valuesReadAfterBlock.emplace(B, std::move(Values)).first->second;
}

LLVMXConnector::FlatMemory const &
LLVMXConnector::flatMemory(Handle<XMemoryState> const &S) {
  auto Known = flatMemories.find(S.get());
  if (Known != flatMemories.end())
    return Known->second;
  // The states below the nearest known one, newest first.
  std::vector<XMemoryState const *> Newer;
  FlatMemory Flat;
  Flat.state = S;
  XMemoryState const *State = S.get();
  for (; State->getParent(); State = State->getParent().get()) {
    auto Found = flatMemories.find(State);
    if (Found != flatMemories.end()) {
      Flat.bindings = Found->second.bindings;
      Flat.root = Found->second.root;
      break;
    }
    Newer.push_back(State);
  }
  if (!Flat.root)
    Flat.root = State;
  for (auto It = Newer.rbegin(); It != Newer.rend(); ++It)
    for (auto const &Binding : (*It)->getBindings())
      Flat.bindings[Binding.first] = Binding.second;
  return flatMemories.emplace(S.get(), std::move(Flat)).first->second;
}

void LLVMXConnector::joinEquivalentPrefixes(llvm::BasicBlock const *B,
                                            TranslatorSet &Entry) {
  MirzelConfig const *Config = getMirzelConfig();
  int Limit = Config->pathMergingLimit;
  // Joining does early what path merging does at the end: only where the
  // prefixes here are as many as merging takes (every way on from here
  // reaches its target as often), and never at a location, whose prefixes
  // are paths of their own.
  if (!Config->joinEquivalentPrefixes || Limit == 0 || Entry.size() < 2 ||
      creator->getXControlLocationCreator(B) ||
      (Limit > 0 && pathCount(Entry) < static_cast<uint64_t>(Limit)))
    return;

  auto passesTarget = [this](llvm::BasicBlock const *Block) {
    Handle<LLVMXControlLocationCreator> Location =
        creator->getXControlLocationCreator(Block);
    if (!Location)
      return false;
    auto Manager = managers.find(Location);
    return Manager != managers.end() && Manager->second->kind == 1;
  };
  std::vector<llvm::Value const *> const &Values = valuesReadAfter(B);
  std::map<Effect, std::size_t, cmpEffect> GroupOfEffect;
  std::vector<std::vector<Handle<LLVMXPathTranslator>>> Groups;
  std::vector<Handle<LLVMXPathTranslator>> Alone;
  for (Handle<LLVMXPathTranslator> const &T : Entry) {
    // A chain with merged side blocks hides its decisions. Chains that pass
    // other targets of paths are joined only where they pass the same
    // prefixes there, and so carry the same substitutions; a joined prefix
    // takes the path data of all it joins, as path merging does.
    Effect E;
    bool Joinable = T->predecessor && T->mergedBlocks.empty();
    for (LLVMXPathTranslator const *U = T.get(); Joinable && U->predecessor;
         U = U->predecessor.get()) {
      if (!U->mergedBlocks.empty())
        Joinable = false;
      if (U != T.get() && passesTarget(U->block))
        E.targetsPassed.push_back(U);
      if (U->decisionSuccessor) {
        E.decisionBlock = U->predecessor->block;
        E.decisionSuccessor = U->decisionSuccessor;
      }
      if (readsAStream(U->block))
        E.readingBlocks.push_back(U->block);
      E.readsShown.insert(U->readsTakingInput.begin(),
                          U->readsTakingInput.end());
    }
    if (!Joinable) {
      Alone.push_back(T);
      continue;
    }
    for (llvm::Value const *V : Values)
      E.values.push_back(T->translate(V));
    // A joined translator's chain leaves the chains of those it joins at
    // the predecessor's state: known there, its memory is quick to read.
    if (T->predecessor)
      flatMemory(T->predecessor->getMemoryState());
    FlatMemory const &Flat = flatMemory(T->getMemoryState());
    // The root's fresh variables hold where nothing nearer binds the object.
    XMemoryState::Bindings const &Root = Flat.root->getBindings();
    XTerm::cmpXTerm Less;
    auto Near = Flat.bindings.begin(), NearEnd = Flat.bindings.end();
    auto Far = Root.begin(), FarEnd = Root.end();
    E.memory.reserve(Flat.bindings.size() + Root.size());
    while (Near != NearEnd || Far != FarEnd) {
      if (Far == FarEnd || (Near != NearEnd && !Less(Far->first, Near->first))) {
        if (Far != FarEnd && !Less(Near->first, Far->first))
          ++Far;
        E.memory.emplace_back(Near->first, Near->second);
        ++Near;
      } else {
        E.memory.emplace_back(Far->first, Far->second);
        ++Far;
      }
    }

    auto Known = GroupOfEffect.emplace(std::move(E), Groups.size());
    if (Known.second)
      Groups.emplace_back();
    Groups[Known.first->second].push_back(T);
  }

  TranslatorSet Joined(Alone.begin(), Alone.end());
  for (std::vector<Handle<LLVMXPathTranslator>> const &Group : Groups) {
    if (Group.size() == 1) {
      Joined.insert(Group.front());
      continue;
    }
    // The first prefix's chain stands for all: the way on reads the same
    // values from each.
    Handle<LLVMXPathTranslator> const &First = Group.front();
    Handle<LLVMXPathTranslator> J(new LLVMXPathTranslator(
        creator, B, First->predecessor, First->predecessor->getMemoryState(),
        this, First->decisionSuccessor, !headsRegisteredLoop(B)));
    J->joinedPrefixes = Group;
    J->pathCount = pathCount(TranslatorSet(Group.begin(), Group.end()));
    J->_updateMemoryState();
    Joined.insert(J);
  }
  Entry.swap(Joined);
}

} // namespace LLVMInterface
} // namespace mirzel
