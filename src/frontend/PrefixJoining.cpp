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
#include "frontend/IntegerReadings.h"
#include "frontend/LLVMXConnectionManager.h"
#include "frontend/LLVMXControlLocationCreator.h"
#include "frontend/LLVMXPathTranslator.h"
#include "library/terms/XMemory.h"

#include "llvm/IR/CFG.h"
#include "llvm/IR/Dominators.h"
#include "llvm/IR/Function.h"
#include "llvm/IR/Instructions.h"

#include <functional>
#include <map>
#include <tuple>
#include <unordered_map>
#include <unordered_set>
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
  std::vector<std::size_t> values;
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

/// Values of memory by what the rest of the way can tell of them: the
/// variables that a store made for an alias by their origin (each prefix
/// that runs the store has its own, unconstrained alike), before every
/// other value, which is told by its term.
int compareStoredValues(LLVMXConnector const &Connector,
                        Handle<XTerm const> const &A,
                        Handle<XTerm const> const &B) {
  int C = compareTerms(A, B);
  if (C == 0)
    return 0;
  LLVMXConnector::AliasOrigin const *OriginA = Connector.aliasOrigin(A.get());
  LLVMXConnector::AliasOrigin const *OriginB = Connector.aliasOrigin(B.get());
  if (!OriginA || !OriginB)
    return OriginA ? -1 : OriginB ? 1 : C;
  if (OriginA->store != OriginB->store)
    return std::less<llvm::StoreInst const *>()(OriginA->store, OriginB->store)
               ? -1
               : 1;
  return compareTerms(OriginA->object, OriginB->object);
}

int compareMemories(LLVMXConnector const &Connector,
                    LLVMXConnector::FlatMemory const &A,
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
    if (int C = compareStoredValues(Connector, BindingA->second,
                                    BindingB->second))
      return C;
  }
}

/// Equality is all that the grouping needs; blocks and calls compare by
/// address, terms by structure.
struct cmpEffect {
  explicit cmpEffect(LLVMXConnector const &Connector) : connector(Connector) {}
  LLVMXConnector const &connector;

  bool operator()(Effect const &A, Effect const &B) const {
    if (A.decisionBlock != B.decisionBlock)
      return A.decisionBlock < B.decisionBlock;
    if (A.decisionSuccessor != B.decisionSuccessor)
      return A.decisionSuccessor < B.decisionSuccessor;
    if (A.values != B.values)
      return A.values < B.values;
    if (A.memory != B.memory)
      if (int C = compareMemories(connector, *A.memory, *B.memory))
        return C < 0;
    if (A.targetsPassed != B.targetsPassed)
      return A.targetsPassed < B.targetsPassed;
    if (A.readingBlocks != B.readingBlocks)
      return A.readingBlocks < B.readingBlocks;
    return A.readsShown < B.readsShown;
  }
};

/// Which value a prefix gives an LLVM value, told as far as it can be
/// without translating it: translation makes the variables and locations
/// it meets, and so would give the program objects, and an order of them,
/// that the analysis without joining never makes (a variable of a counter
/// the slice left out, the variables of a loop made in another order). Two
/// prefixes get the same identity only where their translations are the
/// same term: a value is the same on both when it is made by the same
/// translator, or before every prefix forks, or by the same operation on
/// values that are the same. Loads and calls, whose terms read the memory
/// state, are told by their terms where their block is a location already
/// (translation then makes no location for them).
class ValueIdentities {
public:
  explicit ValueIdentities(LLVMXConnector const &Connector)
      : creator(*Connector.creator),
        unsliceable(Connector.relevant.unsliceableInstructions.begin(),
                    Connector.relevant.unsliceableInstructions.end()),
        unknownsAreLocal(getMirzelConfig()->soundHandlingOfUnkownValues) {}

  std::size_t of(llvm::Value const *V, LLVMXPathTranslator const *T) {
    auto const *I = llvm::dyn_cast<llvm::Instruction>(V);
    if (!I)
      return intern(Key{V});
    // The translator of I's block on this prefix, as translate finds it.
    LLVMXPathTranslator const *U = T;
    while (U && U->block != I->getParent())
      U = U->predecessor.get();
    // Translated before the prefixes (backward substitution), a value the
    // slice gives up on (a local variable), or a location's variable.
    if (!U || unsliceable.count(I))
      return intern(Key{V});
    auto Known = identities.find({V, U});
    if (Known != identities.end())
      return Known->second;
    std::size_t Identity = ofInstruction(I, U);
    identities.emplace(std::make_pair(V, U), Identity);
    return Identity;
  }

private:
  struct Key {
    explicit Key(llvm::Value const *Value,
                 LLVMXPathTranslator const *Translator = nullptr)
        : value(Value), translator(Translator) {}
    /// The instruction or value itself; null for an integer operation
    /// told by what it computes (opcode to reading).
    llvm::Value const *value;
    /// The translator whose own value it is; null for a value that does
    /// not depend on the prefix beyond its operands.
    LLVMXPathTranslator const *translator;
    unsigned opcode = 0;
    unsigned predicate = 0;
    llvm::Type const *type = nullptr;
    int reading = 0;
    /// For a value told by its term: the number of the term.
    std::size_t term = 0;
    std::vector<std::size_t> operands;
    bool operator<(Key const &Other) const {
      return std::tie(value, translator, opcode, predicate, type, reading,
                      term, operands) <
             std::tie(Other.value, Other.translator, Other.opcode,
                      Other.predicate, Other.type, Other.reading, Other.term,
                      Other.operands);
    }
  };

  std::size_t ofInstruction(llvm::Instruction const *I,
                            LLVMXPathTranslator const *U) {
    if (auto const *Phi = llvm::dyn_cast<llvm::PHINode>(I)) {
      // The start's and a loop header's φ-nodes are their location's
      // variables.
      if (!U->predecessor || !U->substitutePhis)
        return intern(Key{I});
      int Index = Phi->getBasicBlockIndex(U->predecessor->block);
      // Without an incoming value the φ-node is an unknown of U's own.
      if (Index < 0)
        return intern(Key{I, U});
      return of(Phi->getIncomingValue(Index), U->predecessor.get());
    }
    // Without functions a call's value is a variable of its own.
    if (llvm::isa<llvm::CallInst>(I) && unknownsAreLocal &&
        getMirzelConfig()->disableFunctions)
      return intern(Key{I});
    if (!isOperation(I))
      return ofTerm(I, U);
    if (!unknownsAreLocal)
      return intern(Key{I, U});

    Key K{I};
    if (isIntegerOperation(I)) {
      // Its term is made by the opcode, the type and the reading of the
      // operands alone; a value read in no exact way is a variable of the
      // instruction's own, the same on every prefix.
      auto Reading = creator.integerReadings().exactReading(I);
      if (Reading == IntegerReadings::Reading::None)
        return intern(Key{I});
      K.value = nullptr;
      K.opcode = I->getOpcode();
      if (auto const *Compare = llvm::dyn_cast<llvm::CmpInst>(I))
        K.predicate = Compare->getPredicate();
      K.type = I->getType();
      K.reading = static_cast<int>(Reading);
    }
    for (llvm::Value const *Operand : I->operands())
      K.operands.push_back(of(Operand, U));
    return intern(std::move(K));
  }

  /// A value that reads memory or calls (a load, a call, ...): its term
  /// where its block is a location, else U's own value.
  std::size_t ofTerm(llvm::Instruction const *I,
                     LLVMXPathTranslator const *U) {
    if (!creator.getXControlLocationCreator(I->getParent()))
      return intern(Key{I, U});
    Handle<XTerm const> Term =
        const_cast<LLVMXPathTranslator *>(U)->translate(I);
    if (!Term)
      return intern(Key{I, U});
    Key K{I};
    K.term = terms.emplace(Term, terms.size() + 1).first->second;
    return intern(std::move(K));
  }

  /// Instructions whose term is made of their operands' terms alone; any
  /// other (loads, calls, ...) reads the memory or the state of its own
  /// translator.
  static bool isOperation(llvm::Instruction const *I) {
    return llvm::isa<llvm::BinaryOperator>(I) ||
           llvm::isa<llvm::UnaryOperator>(I) || llvm::isa<llvm::CmpInst>(I) ||
           llvm::isa<llvm::CastInst>(I) || llvm::isa<llvm::SelectInst>(I) ||
           llvm::isa<llvm::FreezeInst>(I) ||
           llvm::isa<llvm::GetElementPtrInst>(I);
  }
  /// Arithmetic and comparisons of integers: two instructions of the same
  /// opcode and reading give the same term for the same operands.
  static bool isIntegerOperation(llvm::Instruction const *I) {
    return (llvm::isa<llvm::BinaryOperator>(I) ||
            llvm::isa<llvm::ICmpInst>(I)) &&
           I->getType()->isIntegerTy() &&
           I->getOperand(0)->getType()->isIntegerTy() &&
           !LLVMXProgramCreator2::hasNoCounterpart(I->getType());
  }

  std::size_t intern(Key K) {
    return keys.emplace(std::move(K), keys.size()).first->second;
  }

  LLVMXProgramCreator2 &creator;
  /// Looked up by address: the slice orders its set by position, and each
  /// comparison there walks the function's blocks.
  std::unordered_set<llvm::Instruction const *> unsliceable;
  bool unknownsAreLocal;
  std::map<Key, std::size_t> keys;
  std::map<Handle<XTerm const>, std::size_t, XTerm::cmpXTerm> terms;
  /// Only looked up, never walked: the numbers come from `keys`.
  struct HashValueOnPrefix {
    std::size_t operator()(std::pair<llvm::Value const *,
                                     LLVMXPathTranslator const *> const &P)
        const {
      std::size_t A = std::hash<llvm::Value const *>()(P.first);
      std::size_t B = std::hash<LLVMXPathTranslator const *>()(P.second);
      return A ^ (B + 0x9e3779b97f4a7c15ULL + (A << 6) + (A >> 2));
    }
  };
  std::unordered_map<std::pair<llvm::Value const *, LLVMXPathTranslator const *>,
                     std::size_t, HashValueOnPrefix>
      identities;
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

void LLVMXConnector::noteAliasValue(Handle<XTerm const> Variable,
                                    llvm::StoreInst const *Store,
                                    Handle<XMemoryObject const> Object) {
  XTerm const *Key = Variable.get();
  aliasOrigins.emplace(Key, AliasOrigin{std::move(Variable), Store,
                                        std::move(Object)});
}

LLVMXConnector::AliasOrigin const *
LLVMXConnector::aliasOrigin(XTerm const *T) const {
  auto Found = aliasOrigins.find(T);
  return Found == aliasOrigins.end() ? nullptr : &Found->second;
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

  // What the chains are compared by, per block: every prefix's chain
  // passes the blocks that the prefixes before it passed.
  struct BlockTraits {
    bool passesTarget;
    bool readsAStream;
  };
  std::unordered_map<llvm::BasicBlock const *, BlockTraits> TraitsOfBlock;
  auto traits = [&](llvm::BasicBlock const *Block) -> BlockTraits const & {
    auto Known = TraitsOfBlock.find(Block);
    if (Known != TraitsOfBlock.end())
      return Known->second;
    BlockTraits Traits{false, readsAStream(Block)};
    if (Handle<LLVMXControlLocationCreator> Location =
            creator->getXControlLocationCreator(Block)) {
      auto Manager = managers.find(Location);
      Traits.passesTarget =
          Manager != managers.end() && Manager->second->kind == 1;
    }
    return TraitsOfBlock.emplace(Block, Traits).first->second;
  };
  std::vector<llvm::Value const *> const &Values = valuesReadAfter(B);
  ValueIdentities Identities(*this);
  std::map<Effect, std::size_t, cmpEffect> GroupOfEffect{cmpEffect(*this)};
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
      BlockTraits const &Traits = traits(U->block);
      if (U != T.get() && Traits.passesTarget)
        E.targetsPassed.push_back(U);
      if (U->decisionSuccessor) {
        E.decisionBlock = U->predecessor->block;
        E.decisionSuccessor = U->decisionSuccessor;
      }
      if (Traits.readsAStream)
        E.readingBlocks.push_back(U->block);
      E.readsShown.insert(U->readsTakingInput.begin(),
                          U->readsTakingInput.end());
    }
    if (!Joinable) {
      Alone.push_back(T);
      continue;
    }
    for (llvm::Value const *V : Values)
      E.values.push_back(Identities.of(V, T.get()));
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
