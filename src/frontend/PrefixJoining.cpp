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
  /// The memory: read through MemoryWalk, not copied, as prefixes are many
  /// and their memories large.
  LLVMXConnector::FlatMemory const *memory = nullptr;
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

/// The bindings of a flat memory with its root's merged in, in term order:
/// the root's fresh variable of an object holds where nothing nearer binds
/// it.
class MemoryWalk {
public:
  typedef XMemoryState::Bindings::value_type Binding;

  explicit MemoryWalk(LLVMXConnector::FlatMemory const &Flat)
      : near(Flat.bindings.begin()), nearEnd(Flat.bindings.end()),
        far(Flat.root->getBindings().begin()),
        farEnd(Flat.root->getBindings().end()) {}

  /// The next binding, or null after the last.
  Binding const *next() {
    XTerm::cmpXTerm Less;
    if (near == nearEnd)
      return far == farEnd ? nullptr : &*far++;
    if (far != farEnd && Less(far->first, near->first))
      return &*far++;
    if (far != farEnd && !Less(near->first, far->first))
      ++far;
    return &*near++;
  }

private:
  XMemoryState::Bindings::const_iterator near, nearEnd, far, farEnd;
};

int compareMemories(LLVMXConnector::FlatMemory const &A,
                    LLVMXConnector::FlatMemory const &B) {
  MemoryWalk WalkA(A), WalkB(B);
  for (;;) {
    MemoryWalk::Binding const *BindingA = WalkA.next();
    MemoryWalk::Binding const *BindingB = WalkB.next();
    if (!BindingA || !BindingB)
      return static_cast<int>(static_cast<bool>(BindingA)) -
             static_cast<int>(static_cast<bool>(BindingB));
    if (int C = compareTerms(BindingA->first, BindingB->first))
      return C;
    if (int C = compareTerms(BindingA->second, BindingB->second))
      return C;
  }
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
    if (A.memory != B.memory)
      if (int C = compareMemories(*A.memory, *B.memory))
        return C < 0;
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
    E.memory = &flatMemory(T->getMemoryState());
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
