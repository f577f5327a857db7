//===- LLVMXPathTranslator.cpp - Values, memory and edges of a path -------===//

#include "frontend/LLVMXPathTranslator.h"

#include "common/GlobalFunctions.h"
#include "common/MirzelConfig.h"
#include "frontend/InputStreams.h"
#include "frontend/IntegerReadings.h"
#include "frontend/LLVMXConnector.h"
#include "frontend/LLVMXControlLocationCreator.h"
#include "frontend/MemoryWrites.h"
#include "frontend/SimpleBackwardSubstitutor.h"
#include "frontend/XModRefInfo.h"
#include "library/terms/XTerms.h"

#include "preprocessing/BlockInfo.h"
#include "llvm/Analysis/AliasSetTracker.h"
#include "llvm/Analysis/MemoryLocation.h"
#include "llvm/IR/BasicBlock.h"
#include "llvm/IR/CFG.h"
#include "llvm/IR/DataLayout.h"
#include "llvm/IR/DebugLoc.h"
#include "llvm/IR/Function.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/Module.h"
#include "llvm/Support/raw_ostream.h"

#include <vector>

using namespace mirzel;
using namespace mirzel::library;
using namespace mirzel::LLVMInterface;

// Evaluates one block of a path symbolically: LLVM values become terms, memory becomes a chain of
// states, and the edge to the next block becomes a boolean term. _updateMemoryState restarts from
// the inherited state, applies what the entering edge shows about input reads, then walks the
// instructions, recording the state before each and replacing memoryState where one writes. The
// update methods get addresses and values from translate, which asks earlier translators on the
// prefix for values of their blocks. Edge conditions are asked of the earlier translator, with the
// later one passed in to say which successor was taken.
typedef LLVMXProgramCreator2::LLVMXPathTranslator Translator;

// The same state goes into both memoryState and inheritedState. The first is replaced as the block
// is walked; the second is not assigned again in the methods here, so a repeated walk starts from
// the same point.
Translator::LLVMXPathTranslator(LLVMXProgramCreator2 *Creator,
                                llvm::BasicBlock const *Block,
                                Handle<LLVMXPathTranslator> Predecessor,
                                Handle<XMemoryState> MemoryState,
                                LLVMXConnector *Connector,
                                llvm::BasicBlock const *DecisionSuccessor,
                                bool SubstitutePhis)
    : LLVMToXTermTranslator(Creator), block(Block),
      predecessor(std::move(Predecessor)), memoryState(MemoryState),
      substitutePhis(SubstitutePhis), connector(Connector),
      decisionSuccessor(DecisionSuccessor), inheritedState(MemoryState) {}

// emplace keeps an entry that is already there, so the first term recorded for a value stays and a
// later call for that value returns false.
bool Translator::addToCache(llvm::Value const *V, Handle<XTerm const> T) {
  return cache.emplace(V, T).second;
}

Handle<XMemoryState> Translator::getMemoryState() { return memoryState; }

Handle<XMemoryState>
Translator::getMemoryState(llvm::Instruction const *I) const {
  // An instruction without an entry, such as one of another block or one the walk has not reached
  // yet, gets the current memoryState instead.
  auto Found = statesBeforeInstructions.find(I);
  return Found != statesBeforeInstructions.end() ? Found->second : memoryState;
}

bool Translator::isInMemory(Handle<XTerm const> T) {
  return memoryState->isInMemory(T);
}

bool Translator::isRelevant(llvm::Instruction const *I) const {
  return connector->relevant.relevantInstructions.count(I) != 0;
}

//===----------------------------------------------------------------------===//
// Values
//===----------------------------------------------------------------------===//

Handle<XTerm const> Translator::translate(llvm::Value const *V) {
  auto const *I = llvm::dyn_cast<llvm::Instruction>(V);
  if (!I)
    return creator->backwardSubstitutor->translate(V);
  // The walk goes from the latest block backwards, and the delegated call ends there because that
  // translator's block is the instruction's parent. A value whose block is not on the prefix falls
  // through to the backward substitutor.
  if (I->getParent() != block) {
    // The translator of I's block on this prefix, if it is on it: found by
    // a plain walk, as stores ask for many values of distant blocks.
    for (LLVMXPathTranslator *T = predecessor.get(); T;
         T = T->predecessor.get())
      if (T->block == I->getParent())
        return T->translate(V);
    return creator->backwardSubstitutor->translate(V);
  }
  // Tested before the φ-node case and the cache, so an unsliceable instruction is its local
  // variable on every prefix and never its defining expression.
  if (connector->relevant.unsliceableInstructions.count(I))
    return creator->getLocalVariable(I);
  if (auto const *Phi = llvm::dyn_cast<llvm::PHINode>(I)) {
    // The incoming value is translated by the predecessor, since it is the value at the end of
    // that block. It is recorded in phiValues even for a loop header, where the result is still
    // the location's variable; only the return at the end of this branch depends on
    // substitutePhis.
    if (predecessor) {
      auto Found = phiValues.find(Phi);
      if (Found == phiValues.end()) {
        int Index = Phi->getBasicBlockIndex(predecessor->block);
        // Slicing keeps the predecessors of blocks with relevant φ-nodes;
        // any other φ-node may come in along a merged side block, so its
        // value on this prefix is unknown.
        Handle<XTerm const> Incoming =
            Index >= 0 ? predecessor->translate(Phi->getIncomingValue(Index))
                       : Handle<XTerm const>(creator->getUnkownValue(
                             creator->translateType(Phi), Phi));
        Found = phiValues.emplace(Phi, Incoming).first;
      }
      if (substitutePhis)
        return Found->second;
    }
    return creator->registerAndGetXControlLocationCreator(block)
        ->registerAndGetVariable(Phi, false);
  }
  // Reached only by ordinary instructions of this block. Caching the result means repeated uses of
  // one instruction share a single term instead of translating its operands again.
  auto Found = cache.find(V);
  if (Found != cache.end())
    return Found->second;
  Handle<XTerm const> Result = _translate(V);
  addToCache(V, Result);
  return Result;
}

//===----------------------------------------------------------------------===//
// Memory
//===----------------------------------------------------------------------===//

namespace {

/// Bindings ordered by the objects' creation numbers; the first stays.
typedef std::map<Handle<XMemoryObject const>, Handle<XTerm const>> NewValues;

} // namespace

void Translator::_updateMemoryState() {
  statesBeforeInstructions.clear();
  memoryState = inheritedState;
  // Must be emptied before the edge is examined again: updateForReadsTakingInput skips a read
  // whose insertion fails, so a leftover entry would leave the stream's count unlowered in a
  // second run.
  readsTakingInput.clear();
  if (predecessor && !getMirzelConfig()->disableFunctions)
    updateForReadsTakingInput();
  // Taken after the entering edge's effect but before a loop header's variables are laid over the
  // state, so it still shows the values the path itself brings in.
  enteringState = memoryState;
  if (!substitutePhis) {
    Handle<XMemoryState> Own =
        creator->registerAndGetXControlLocationCreator(block)->memoryState;
    // The first translator takes its location's own state as it is. keepInputLeft has to follow
    // that assignment because it creates its variables through memoryState.
    if (!predecessor) {
      memoryState = Own;
      if (!getMirzelConfig()->disableFunctions)
        keepInputLeft();
    } else {
      // A loop header: its location's variables stand for the memory the
      // loop changes.
      XMemoryState::Bindings const &Bindings = Own->getBindings();
      // The location's bindings are layered on the incoming state rather than replacing it, so
      // memory the loop leaves alone keeps what the path knows about it.
      memoryState =
          XMemoryState::create(memoryState, Bindings.begin(), Bindings.end());
    }
  }
  for (llvm::Instruction const &I : *block) {
    // Recorded before the instruction's own update, which is what makes the entry the state before
    // it. A load thus reads memory without the effect of later stores in the block.
    statesBeforeInstructions.emplace(&I, memoryState);
    if (llvm::isa<llvm::LoadInst>(I)) {
      if (isRelevant(&I))
        updateForLoad(&I);
    } else if (llvm::isa<llvm::StoreInst>(I)) {
      if (isRelevant(&I))
        updateForStore(&I);
    } else if (llvm::isa<llvm::CallBase>(I) && !isMarkerIntrinsic(&I)) {
      // Calls are handled whether or not slicing kept them, unlike loads and stores. They are
      // tested before the general write check, so an ordinary call never reaches
      // updateForUnknownWrite; only marker intrinsics pass on to that check.
      updateForCall(&I);
      if (!getMirzelConfig()->disableFunctions)
        updateForStreamMoves(&I);
    } else if (MemoryWrites::isWrite(&I)) {
      updateForUnknownWrite(&I);
    }
  }
}

void Translator::freshValueIfDefinedBefore(llvm::Instruction const *I,
                                           Handle<XTerm const> A,
                                           Handle<XMemoryObject const> O) {
  // An instruction with an empty dependency set is treated like one with no entry at all. The
  // address must also be defined before the start location, since otherwise there is no value
  // there for a variable to stand for.
  auto Dependencies = connector->relevant.memoryDependencies.find(I);
  if (Dependencies != connector->relevant.memoryDependencies.end() &&
      !Dependencies->second.empty() &&
      connector->isDefinedBeforeStartLocation(A))
    memoryState->createFreshVariable(O);
}

void Translator::updateForLoad(llvm::Instruction const *I) {
  auto const *Load = llvm::cast<llvm::LoadInst>(I);
  Handle<XTerm const> A = translate(Load->getPointerOperand());
  if (!A)
    return;
  // A load leaves the memoryState handle unchanged; at most the object it reads gains a variable
  // at the root.
  freshValueIfDefinedBefore(I, A, memoryState->dereference(A));
}

void Translator::updateForStore(llvm::Instruction const *I) {
  auto const *Store = llvm::cast<llvm::StoreInst>(I);
  Handle<XTerm const> A = translate(Store->getPointerOperand());
  Handle<XTerm const> V =
      creator->storedTerm(Store, translate(Store->getValueOperand()));
  if (!A || !V)
    return;
  Handle<XMemoryObject const> O = memoryState->dereference(A);
  freshValueIfDefinedBefore(I, A, O);
  MirzelConfig const *Config = getMirzelConfig();
  // With optimistic aliasing, only the object the pointer names changes, and every other binding
  // stays as it was.
  if (Config->makeOptimisticAliasAssumptions) {
    memoryState = XMemoryState::create(memoryState, O, V);
    return;
  }

  llvm::Value const *Pointer = Store->getPointerOperand();
  llvm::DataLayout const &Layout = block->getModule()->getDataLayout();
  llvm::AAMDNodes Tags;
  Tags.TBAA = Store->getMetadata(llvm::LLVMContext::MD_tbaa);
  llvm::MemoryLocation Location(
      Pointer,
      llvm::LocationSize::precise(Layout.getTypeStoreSize(Pointer->getType())),
      Tags);
  llvm::AliasSet &Aliases = creator->aliasSetTracker.getAliasSetFor(Location);

  // Every possible alias may now hold the stored value or its old one.
  XMemoryState::Bindings Bindings;
  // The exact binding goes in first. The aliases below are then checked against it, and all of
  // them are dereferenced in the state before the store, because memoryState is replaced only
  // once, after the loop.
  Bindings.emplace(O, V);
  // The aliases' values are named after the stored value: its text is
  // made once for all of them, as large alias sets are met on every path.
  std::string StoredName;
  for (auto const &Record : Aliases) {
    // The store's own pointer names O.
    if (Record.getValue() == Pointer)
      continue;
    Handle<XTerm const> Other = translate(Record.getValue());
    if (!Other)
      continue;
    // The same alias pointers are met again on every prefix.
    Handle<XMemoryObject const> O2 = memoryState->dereferenceAgain(Other);
    // The same memory may be reached through a different term, so structural equality is tested
    // besides handle identity. Without it, the object just written could also be bound to an
    // uncertain alias value.
    if (O2 == O || O2->compare(O.get()) == 0 || Bindings.count(O2))
      continue;
    if (StoredName.empty())
      StoredName = V->getStrExprFlattened(2, true);
    std::string Name = StoredName;
    // The suffix keeps the aliases of one store apart: with stored text n and symbol number 12 the
    // variable is named n_12. At higher pretty-printing levels they share the plain text.
    if (Config->prettyPrinted <= 1)
      Name += "_" + int2string(getSymbolNumber());
    Handle<XTerm const> Alias = XVariable::create(V->getType(), false, Name);
    connector->noteAliasValue(Alias, Store, O2);
    Bindings.emplace(O2, Alias);
  }
  memoryState = XMemoryState::create(memoryState, std::move(Bindings));
}

// Works in two passes: the bindings are collected against the state before the call, then applied.
// Where the callee's body is known, its summary limits what changes; otherwise every pointer
// argument and every global the loops read is considered.
void Translator::updateForCall(llvm::Instruction const *I) {
  MirzelConfig const *Config = getMirzelConfig();
  if (Config->disableFunctions || !Config->sounderHandlingOfFunctionCalls)
    return;
  auto const *Call = llvm::cast<llvm::CallBase>(I);
  llvm::Value const *Called = Call->getCalledOperand();
  if (Called->getName() == "llvm.dbg.value")
    return;
  // Casts around the callee are looked through. Callee is null for an indirect call, which then
  // takes the conservative branch below along with declarations.
  auto const *Callee =
      llvm::dyn_cast<llvm::Function>(Called->stripPointerCasts());
  Handle<XModRefInfo const> Loops = creator->getModRefInfo();

  NewValues Bindings;
  // Skips arguments that are no pointers or that the loops cannot read through, and binds only
  // addresses defined before the start location. If two arguments name the same object, as in f(p,
  // p), the one met first supplies its value.
  auto bindArgument = [&](llvm::Value const *Actual, llvm::Value const *Key) {
    if (!Actual->getType()->isPointerTy() || !mayBeReadInLoops(Actual))
      return;
    Handle<XTerm const> Term = translate(Actual);
    if (!Term)
      return;
    Handle<XMemoryObject const> O = memoryState->dereference(Term);
    if (connector->isDefinedBeforeStartLocation(Term))
      Bindings.emplace(O, creator->getNewValue(I, Key));
  };
  // Does not test whether the loops read the global; both callers pass only globals for which that
  // holds.
  auto bindGlobal = [&](llvm::GlobalValue const *Global) {
    Handle<XTerm const> Term = translate(Global);
    if (Term)
      Bindings.emplace(memoryState->dereference(Term),
                       creator->getNewValue(I, Global));
  };

  if (Callee && !Callee->isDeclaration()) {
    Handle<XModRefInfo const> Summary = creator->getModRefInfo(Callee);
    // A call through a cast may pass fewer arguments than the function declares. With one actual
    // argument, a written formal numbered 2 has no operand and is skipped.
    for (llvm::Argument const *Formal : Summary->argumentsWritten)
      if (Formal->getArgNo() < Call->arg_size())
        bindArgument(Call->getArgOperand(Formal->getArgNo()), Formal);
    for (llvm::GlobalValue const *Global : Summary->globalsWritten)
      if (Loops->mightBeRead(Global))
        bindGlobal(Global);
  } else {
    for (unsigned K = 0, E = Call->arg_size(); K != E; ++K) {
      llvm::Value const *Actual = Call->getArgOperand(K);
      llvm::Value const *Key = Actual;
      // The value is keyed by the formal parameter where one exists. For a variadic callee with
      // one fixed parameter, argument 0 uses the formal, while arguments 1 and 2 use the actual
      // values themselves.
      if (Callee && K < Callee->arg_size())
        Key = Callee->getArg(K);
      bindArgument(Actual, Key);
    }
    for (llvm::GlobalValue const *Global : Loops->globalsRead)
      bindGlobal(Global);
  }

  // The variable is created at the root before the new value is layered on top, so what the object
  // held at the start keeps a name of its own.
  for (auto const &Binding : Bindings) {
    memoryState->createFreshVariable(Binding.first);
    memoryState =
        XMemoryState::create(memoryState, Binding.first, Binding.second);
  }
}

// Dominance includes the start block itself, so a dropped instruction there is rejected too. Kept
// instructions, those from before the start, arguments and globals are all decided by the loops'
// summary.
bool Translator::mayBeReadInLoops(llvm::Value const *Pointer) {
  // Arguments the loops never read from need no new value, nor do values
  // computed inside the region that slicing dropped.
  if (auto const *Instruction = llvm::dyn_cast<llvm::Instruction>(Pointer))
    if (!isRelevant(Instruction) &&
        creator->dominatorTree.dominates(connector->start->block,
                                         Instruction->getParent()))
      return false;
  return creator->getModRefInfo()->mightBeRead(Pointer);
}

void Translator::updateForUnknownWrite(llvm::Instruction const *I) {
  Handle<XModRefInfo const> Loops = creator->getModRefInfo();
  llvm::Optional<llvm::MemoryLocation> Where =
      llvm::MemoryLocation::getOrNone(I);
  // What the write names, and every possible alias of it, or, where it
  // names no memory, every global the loops read.
  std::vector<llvm::Value const *> Pointers;
  if (!Where || !Where->Ptr) {
    Pointers.assign(Loops->globalsRead.begin(), Loops->globalsRead.end());
  } else {
    // The written pointer goes first. An alias that turns out to name the same object is skipped
    // by the count check below, so the value takes its name from the written pointer.
    Pointers.push_back(Where->Ptr);
    for (auto const &Record : creator->aliasSetTracker.getAliasSetFor(*Where))
      Pointers.push_back(Record.getValue());
  }
  unsigned Line = getLineNumber(I->getParent());
  if (llvm::DebugLoc const &Location = I->getDebugLoc())
    if (Location.getLine() != 0)
      Line = Location.getLine();
  NewValues Bindings;
  for (llvm::Value const *Pointer : Pointers) {
    if (!mayBeReadInLoops(Pointer))
      continue;
    Handle<XTerm const> Term = translate(Pointer);
    auto const *Type =
        Term ? llvm::dyn_cast_or_null<XPointerType>(Term->getType()) : nullptr;
    if (!Type || !connector->isDefinedBeforeStartLocation(Term))
      continue;
    Handle<XMemoryObject const> O = memoryState->dereference(Term);
    if (!O || Bindings.count(O))
      continue;
    // One value per write and memory on every path, named as a read after
    // the write would be: the memory and the line.
    Handle<XTerm const> &Value = creator->newValues[I][Pointer];
    // The map lives in the creator, and indexing it leaves an empty handle on the first visit.
    // Filling that slot through the reference lets later prefixes reuse the same variable.
    if (!Value)
      Value = XVariable::create(Type->getPointee(), false,
                                getNameOfMemory(Pointer) +
                                    "_" + int2string(Line));
    Bindings.emplace(O, Value);
  }
  for (auto const &Binding : Bindings) {
    memoryState->createFreshVariable(Binding.first);
    memoryState =
        XMemoryState::create(memoryState, Binding.first, Binding.second);
  }
}

// Only a conditional branch whose side is known can show anything; edges of a switch are not
// examined. Both sides count, since whichever outcome was taken may be the one that implies the
// read met no end.
void Translator::updateForReadsTakingInput() {
  auto const *Branch =
      llvm::dyn_cast<llvm::BranchInst>(predecessor->block->getTerminator());
  if (!Branch || Branch->isUnconditional())
    return;
  int Side = predecessor->getBranchSide(this);
  if (Side < 0)
    return;
  // The reads of the prefix, latest block first; each block is once on it.
  for (LLVMXPathTranslator const *T = predecessor.get(); T;
       T = T->predecessor.get()) {
    for (llvm::Instruction const &I : *T->block) {
      auto const *Read = llvm::dyn_cast<llvm::CallBase>(&I);
      if (!Read || !inputStreamOperand(Read))
        continue;
      if (!T->isRelevant(Read) || !creator->readLowersStream(Read) ||
          !showsReadTookInput(Branch->getCondition(), Side == 1, Read))
        continue;
      // An earlier edge of the prefix may have shown it already.
      bool Counted = false;
      // Two branches testing the same read must lower the count once. If the first edge took 5 to
      // 4, the second finds the read in that translator's set and leaves the count at 4.
      for (LLVMXPathTranslator const *U = predecessor.get(); U && !Counted;
           U = U->predecessor.get())
        Counted = U->readsTakingInput.count(Read) != 0;
      if (Counted || !readsTakingInput.insert(Read).second)
        continue;
      lowerInputLeft(Read);
    }
  }
}

void Translator::lowerInputLeft(llvm::CallBase const *Read) {
  // A read that is no application of its function has no count to lower.
  if (!llvm::isa_and_nonnull<XFunctionApp>(translate(Read).get()))
    return;
  Handle<XTerm const> Stream = translate(inputStreamOperand(Read));
  if (!Stream)
    return;
  Handle<XTerm const> Pointer = creator->getInputStreamPointer(Stream);
  Handle<XMemoryObject const> O = memoryState->dereference(Pointer);
  memoryState->createFreshVariable(O);
  XType const *Integer = creator->typeManager.getIntegerType();
  // The present count is read from the current state before that state is replaced. Two reads
  // shown by the same edge therefore add up: n becomes n - 1, then the next call reads that and
  // binds one less again.
  Handle<XTerm const> Remaining =
      XArrayAccessLoaded::create(Integer, Pointer, memoryState);
  memoryState = XMemoryState::create(
      memoryState, memoryState->dereference(Pointer),
      XACExpr::createSum(Integer, Remaining, XIntConstant::create(-1)));
}

void Translator::keepInputLeft() {
  // Any loop may read a stream or move it, so every location keeps the
  // input left in each stream the loops read, as it keeps memory the loops
  // change: a move in an outer loop reaches the inner loop's next entry.
  for (llvm::Value const *Stream : creator->streamsLoweredInLoops()) {
    auto const *Defined = llvm::dyn_cast<llvm::Instruction>(Stream);
    // A stream computed in this block, or in a block that does not dominate it, has no value yet
    // when the location is reached, so no variable can be made for its count.
    if (Defined && (Defined->getParent() == block ||
                    !creator->dominatorTree.dominates(Defined->getParent(),
                                                      block)))
      continue;
    if (Handle<XTerm const> Term = translate(Stream))
      memoryState->createFreshVariable(
          memoryState->dereference(creator->getInputStreamPointer(Term)));
  }
}

void Translator::updateForStreamMoves(llvm::Instruction const *I) {
  std::vector<llvm::Value const *> const &Streams =
      creator->streamsLoweredInLoops();
  if (Streams.empty() ||
      !creator->streamMoves.mayMove(llvm::cast<llvm::CallBase>(I)))
    return;
  NewValues Bindings;
  // The call need not name a stream for its count to change here: each listed stream that can be
  // translated gets a new value, not just those passed as arguments.
  for (llvm::Value const *Stream : Streams) {
    Handle<XTerm const> Term = translate(Stream);
    if (!Term)
      continue;
    Handle<XMemoryObject const> O =
        memoryState->dereference(creator->getInputStreamPointer(Term));
    if (O)
      Bindings.emplace(O, creator->getInputLeftAfter(I, Stream));
  }
  for (auto const &Binding : Bindings) {
    memoryState->createFreshVariable(Binding.first);
    memoryState =
        XMemoryState::create(memoryState, Binding.first, Binding.second);
  }
}

//===----------------------------------------------------------------------===//
// Edge conditions
//===----------------------------------------------------------------------===//

Handle<XTerm const> Translator::getCondition(LLVMXPathTranslator const *Next) {
  llvm::Instruction const *Terminator = block->getTerminator();
  if (llvm::isa<llvm::BranchInst>(Terminator))
    return getBranchCondition(Next);
  if (llvm::isa<llvm::SwitchInst>(Terminator))
    return getSwitchCondition(Next);
  llvm::errs() << "unkown terminator instruction\n";
  return Handle<XTerm const>();
}

// The terminator must be a branch, which both callers check first. Identical successors give -1,
// as the edge then says nothing about the condition, and so does a null decision successor.
int Translator::getBranchSide(LLVMXPathTranslator const *Next) const {
  auto const *Branch = llvm::cast<llvm::BranchInst>(block->getTerminator());
  if (Branch->isUnconditional())
    return -1;
  llvm::BasicBlock const *Taken = Next->decisionSuccessor;
  llvm::BasicBlock const *True = Branch->getSuccessor(0);
  llvm::BasicBlock const *False = Branch->getSuccessor(1);
  if (Taken == False)
    return Taken == True ? -1 : 0;
  if (Taken == True)
    return 1;
  // A merged successor: the side it lies behind decides.
  bool AfterTrue = Taken && creator->postDominatorTree.dominates(Taken, True);
  bool AfterFalse = Taken && creator->postDominatorTree.dominates(Taken, False);
  // If the merged block post-dominates only the true successor the result is 1, if only the false
  // one 0. If it lies behind both, or behind neither, the side cannot be told and the result is
  // -1.
  return AfterFalse == AfterTrue ? -1 : AfterTrue;
}

Handle<XTerm const>
Translator::getBranchCondition(LLVMXPathTranslator const *Next) {
  auto const *Branch = llvm::cast<llvm::BranchInst>(block->getTerminator());
  if (Branch->isUnconditional())
    return Handle<XTerm const>();
  int Side = getBranchSide(Next);
  if (Side < 0) {
    // A branch whose two successors are both the decision successor truly needs no condition, so
    // it stays silent; the message is for a side that could not be determined.
    if (Next->decisionSuccessor != Branch->getSuccessor(0) ||
        Next->decisionSuccessor != Branch->getSuccessor(1))
      llvm::outs() << "returning NULL\n";
    return Handle<XTerm const>();
  }
  bool Positive = Side == 1;
  Handle<XTerm const> Condition = translate(Branch->getCondition());
  if (!Condition)
    return Condition;
  auto const *Constant = llvm::dyn_cast<XBoolConstant>(Condition.get());
  // A constant that contradicts the side taken marks Next infeasible, but the condition is still
  // returned. For a constant true on the false edge, the result is its negation.
  if (Positive) {
    if (Constant && !Constant->getValue())
      Next->infeasible = true;
    return Condition;
  }
  if (Constant && Constant->getValue())
    Next->infeasible = true;
  return XNot::create(creator->typeManager.getBooleanType(), Condition);
}

Handle<XTerm const>
Translator::getSwitchCondition(LLVMXPathTranslator const *Next) {
  auto const *Switch = llvm::cast<llvm::SwitchInst>(block->getTerminator());
  llvm::BasicBlock const *Target = Next->decisionSuccessor;
  // Unlike a branch, a switch does not resolve merged successors: the decision successor has to be
  // a direct one.
  if (!llvm::is_contained(llvm::successors(block), Target)) {
    llvm::errs() << "successor node could not be determined!\n";
    return Handle<XTerm const>();
  }
  // The condition and the case values as the machine compares them; where
  // no reading fits them all, the edge is taken without a condition.
  IntegerReadings::Reading Reading =
      creator->integerReadings().exactReading(Switch);
  if (Reading == IntegerReadings::Reading::None)
    return Handle<XTerm const>();
  bool Unsigned = Reading == IntegerReadings::Reading::Unsigned;
  // The condition and every case value must use the same reading. The 8-bit pattern of all ones is
  // 255 unsigned but -1 signed, so mixing readings would make equal values compare unequal.
  Handle<XTerm const> Condition =
      translateOperand(Switch->getCondition(), Unsigned);
  if (!Condition)
    return Condition;
  // The edge to a case's block holds where any value leading there is
  // taken. The default's edge holds where no value leading elsewhere is,
  // which takes in the values of cases that lead to the default block too
  // (case values are distinct).
  bool ToDefault = Switch->getDefaultDest() == Target;
  std::vector<Handle<XTerm const>> Terms;
  for (auto const &Case : Switch->cases()) {
    // Take cases 1 to A, 2 to B, 3 to D, with default D. For A only case 1 remains, giving c == 1.
    // For D case 3 is skipped, giving c != 1 and c != 2.
    if ((Case.getCaseSuccessor() == Target) == ToDefault)
      continue;
    Handle<XTerm const> Value = translateOperand(Case.getCaseValue(), Unsigned);
    // One untranslatable value drops the whole condition, because a disjunction lacking it would
    // exclude a path the program can take.
    if (!Value)
      return Handle<XTerm const>();
    Terms.push_back(ToDefault ? XCmpExpr::createNEQ(Condition, Value)
                              : XCmpExpr::createEQ(Condition, Value));
  }
  if (Terms.size() == 1)
    return Terms.front();
  // Terms can be empty only for the default edge, when no case leads elsewhere; a target that is
  // not the default has at least one case leading to it.
  return XACIExpr::create(creator->typeManager.getBooleanType(),
                          ToDefault ? XACIExpr::AND : XACIExpr::OR,
                          Terms.begin(), Terms.end());
}
