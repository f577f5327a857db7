//===- XModRefInfo.cpp - What a piece of code may read and write ----------===//

#include "frontend/XModRefInfo.h"

#include "frontend/MemoryWrites.h"

#include "preprocessing/BlockInfo.h"
#include "llvm/ADT/SmallVector.h"
#include "llvm/Analysis/AliasAnalysis.h"
#include "llvm/Analysis/AliasSetTracker.h"
#include "llvm/Analysis/MemoryLocation.h"
#include "llvm/IR/Argument.h"
#include "llvm/IR/BasicBlock.h"
#include "llvm/IR/Constants.h"
#include "llvm/IR/Function.h"
#include "llvm/IR/GlobalValue.h"
#include "llvm/IR/InstIterator.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/IntrinsicInst.h"
#include "llvm/IR/Operator.h"

#include <functional>
#include <vector>

using namespace mirzel::LLVMInterface;

typedef LLVMXProgramCreator2::XModRefInfo XModRefInfo;

bool XModRefInfo::cmpArgument::operator()(llvm::Argument const *Left,
                                          llvm::Argument const *Right) const {
  if (Left->getArgNo() != Right->getArgNo())
    return Left->getArgNo() < Right->getArgNo();
  // Only the loops' summary could mix functions, and it sees one function.
  int Order =
      Left->getParent()->getName().compare(Right->getParent()->getName());
  if (Order != 0)
    return Order < 0;
  return std::less<llvm::Argument const *>()(Left, Right);
}

bool XModRefInfo::cmpGlobalValue::operator()(
    llvm::GlobalValue const *Left, llvm::GlobalValue const *Right) const {
  int Order = Left->getName().compare(Right->getName());
  if (Order != 0)
    return Order < 0;
  // Unnamed globals only.
  return std::less<llvm::GlobalValue const *>()(Left, Right);
}

void XModRefInfo::addBlock(llvm::BasicBlock const *Block) {
  for (llvm::Instruction const &I : *Block) {
    if (auto const *Store = llvm::dyn_cast<llvm::StoreInst>(&I)) {
      collectArgumentsAndGlobalsWritten(Store->getPointerOperand());
    } else if (auto const *Load = llvm::dyn_cast<llvm::LoadInst>(&I)) {
      collectArgumentsAndGlobalsRead(Load->getPointerOperand());
    } else if (!llvm::isa<llvm::CallBase>(I) && MemoryWrites::isWrite(&I)) {
      // An atomic operation reads and writes where its pointer points; a
      // write that names no memory may write any.
      llvm::Optional<llvm::MemoryLocation> Where =
          llvm::MemoryLocation::getOrNone(&I);
      if (!Where || !Where->Ptr) {
        writesUnknown = true;
        continue;
      }
      collectArgumentsAndGlobalsWritten(Where->Ptr);
      collectArgumentsAndGlobalsRead(Where->Ptr);
    }
  }
}

void XModRefInfo::collectArgumentsAndGlobalsWritten(llvm::Value const *V) {
  if (!writesUnknown)
    writesUnknown = hasUnknownOrigin(V);
  collect(V, visitedWritten, globalsWritten, argumentsWritten);
}

void XModRefInfo::collectArgumentsAndGlobalsRead(llvm::Value const *V) {
  if (!readsUnknown)
    readsUnknown = hasUnknownOrigin(V);
  collect(V, visitedRead, globalsRead, argumentsRead);
}

void XModRefInfo::addCallWrites(llvm::CallBase const *Call,
                                XModRefInfo const *Callee) {
  if (writesNoMemory(Call))
    return;
  if (auto const *Transfer = llvm::dyn_cast<llvm::MemIntrinsic>(Call)) {
    collectArgumentsAndGlobalsWritten(Transfer->getRawDest());
    return;
  }
  if (Callee) {
    globalsWritten.insert(Callee->globalsWritten.begin(),
                          Callee->globalsWritten.end());
    for (llvm::Argument const *Formal : Callee->argumentsWritten)
      if (Formal->getArgNo() < Call->arg_size())
        collectArgumentsAndGlobalsWritten(
            Call->getArgOperand(Formal->getArgNo()));
    writesUnknown |= Callee->writesUnknown;
    return;
  }
  for (llvm::Value const *Actual : Call->args())
    if (Actual->getType()->isPointerTy())
      collectArgumentsAndGlobalsWritten(Actual);
  if (!Call->onlyAccessesArgMemory())
    writesUnknown = true;
}

namespace {

/// The incoming values of a φ-node, the first one per incoming block.
template <typename Visit>
bool forEachIncoming(llvm::PHINode const *Phi, Visit const &Visitor) {
  std::set<llvm::BasicBlock const *> Blocks;
  for (unsigned K = 0, E = Phi->getNumIncomingValues(); K != E; ++K)
    if (Blocks.insert(Phi->getIncomingBlock(K)).second &&
        Visitor(Phi->getIncomingValue(K)))
      return true;
  return false;
}

/// One step back along an address computation from V. The summaries walk
/// every value by this one rule, and the test of unknown origin reads it,
/// so that whatever that test understands the walk follows.
struct AddressStep {
  /// The operands walked back into, never an index: first the sources, the
  /// operands the address may be or be an offset from, then the others.
  llvm::SmallVector<llvm::Value const *, 4> Operands;
  unsigned Sources = 0;
  /// Whether the origin of the address is understood once its sources'
  /// are; else it may point anywhere.
  bool Understood = false;
};

/// Whether Address is a nonzero offset from null or undef, which point to
/// no object: clang counts ((int *)0)[k] so, with no integer conversion.
bool isOffsetFromNoObject(llvm::GEPOperator const *Address) {
  auto const *Base = llvm::dyn_cast<llvm::Constant>(
      Address->getPointerOperand()->stripPointerCasts());
  return Base && (Base->isNullValue() || llvm::isa<llvm::UndefValue>(Base)) &&
         !Address->hasAllZeroIndices();
}

/// The step by V's opcode, alike for instructions and constant expressions
/// (clang folds a choice between the addresses of two globals into a select
/// constant, a cast or an offset of a global into a cast or a getelementptr
/// constant).
AddressStep stepBack(llvm::Value const *V) {
  AddressStep Step;
  auto sources = [&](std::initializer_list<unsigned> Positions) {
    auto const *User = llvm::cast<llvm::User>(V);
    for (unsigned K : Positions)
      Step.Operands.push_back(User->getOperand(K));
    Step.Sources = Step.Operands.size();
    Step.Understood = true;
  };
  auto allOperands = [&] {
    for (llvm::Value const *Operand : llvm::cast<llvm::User>(V)->operands())
      Step.Operands.push_back(Operand);
  };
  // Objects of their own; an integer argument (passed where a callee takes a
  // pointer) is an address made from an integer.
  if (llvm::isa<llvm::GlobalValue>(V) ||
      llvm::isa<llvm::ConstantPointerNull>(V) || llvm::isa<llvm::UndefValue>(V))
    Step.Understood = true;
  if (llvm::isa<llvm::Argument>(V))
    Step.Understood = V->getType()->isPtrOrPtrVectorTy();
  unsigned Opcode = llvm::Operator::getOpcode(V);
  switch (Opcode) {
  case llvm::Instruction::Alloca:
    // Its size is walked as the other operands of an address computation.
    allOperands();
    Step.Understood = true;
    break;
  case llvm::Instruction::GetElementPtr:
    // An offset from no object is an address made from an integer: walk
    // the indices it is computed from.
    if (isOffsetFromNoObject(llvm::cast<llvm::GEPOperator>(V))) {
      allOperands();
      break;
    }
    sources({0});
    break;
  case llvm::Instruction::BitCast:
  case llvm::Instruction::AddrSpaceCast:
    sources({0});
    break;
  case llvm::Instruction::Select:
    sources({1, 2});
    Step.Operands.push_back(llvm::cast<llvm::User>(V)->getOperand(0));
    break;
  case llvm::Instruction::PHI:
    forEachIncoming(llvm::cast<llvm::PHINode>(V),
                    [&](llvm::Value const *Incoming) {
                      Step.Operands.push_back(Incoming);
                      return false;
                    });
    Step.Sources = Step.Operands.size();
    Step.Understood = true;
    break;
  // What an address may be read or computed from, though it may point
  // anywhere: memory, integers and the comparisons that choose them.
  case llvm::Instruction::Load:
  case llvm::Instruction::ICmp:
  case llvm::Instruction::FCmp:
  case llvm::Instruction::VAArg:
  case llvm::Instruction::ExtractValue:
    allOperands();
    break;
  default:
    if (llvm::Instruction::isBinaryOp(Opcode) ||
        llvm::Instruction::isCast(Opcode))
      allOperands();
    break;
  }
  return Step;
}

bool isOfUnknownOrigin(llvm::Value const *V,
                       std::set<llvm::Value const *> &Seen) {
  // A cycle of φ-nodes and selections adds no origin of its own.
  if (!Seen.insert(V).second)
    return false;
  AddressStep Step = stepBack(V);
  if (!Step.Understood)
    return true;
  for (unsigned K = 0; K != Step.Sources; ++K)
    if (isOfUnknownOrigin(Step.Operands[K], Seen))
      return true;
  return false;
}

} // namespace

bool mirzel::LLVMInterface::hasUnknownOrigin(llvm::Value const *Address) {
  std::set<llvm::Value const *> Seen;
  return isOfUnknownOrigin(Address, Seen);
}

bool mirzel::LLVMInterface::writesNoMemory(llvm::CallBase const *Call) {
  return isMarkerIntrinsic(Call) || Call->onlyReadsMemory();
}

llvm::Function const *
mirzel::LLVMInterface::getKnownBody(llvm::CallBase const *Call) {
  auto const *Callee = llvm::dyn_cast<llvm::Function>(
      Call->getCalledOperand()->stripPointerCasts());
  // A body that the linker may replace is no better than a declaration.
  if (!Callee || Callee->isDeclaration() || Callee->isInterposable())
    return nullptr;
  return Callee;
}

void XModRefInfo::collect(llvm::Value const *V,
                          std::set<llvm::Value const *> &Visited,
                          GlobalSet &Globals, ArgumentSet &Arguments) {
  if (!Visited.insert(V).second)
    return;
  if (auto const *Global = llvm::dyn_cast<llvm::GlobalValue>(V)) {
    if (Global->getType()->isPointerTy())
      Globals.insert(Global);
  } else if (auto const *Argument = llvm::dyn_cast<llvm::Argument>(V)) {
    if (Argument->getType()->isPointerTy())
      Arguments.insert(Argument);
  }
  for (llvm::Value const *Operand : stepBack(V).Operands)
    collect(Operand, Visited, Globals, Arguments);
}

bool XModRefInfo::mightBeRead(llvm::Value const *V) const {
  // A read of unknown origin may read any memory, and a pointer of unknown
  // origin may point to any memory that is read.
  if (readsUnknown || (!visitedRead.empty() && V->getType()->isPointerTy() &&
                       hasUnknownOrigin(V)))
    return true;
  std::set<llvm::Value const *> Seen;
  return mightBeRead(V, Seen);
}

bool XModRefInfo::mightBeRead(llvm::Value const *V,
                              std::set<llvm::Value const *> &Seen) const {
  if (Seen.count(V))
    return false;
  if (visitedRead.count(V))
    return true;
  Seen.insert(V);
  for (llvm::Value const *Operand : stepBack(V).Operands)
    if (mightBeRead(Operand, Seen))
      return true;
  return false;
}

//===----------------------------------------------------------------------===//
// The front-end object's summaries
//===----------------------------------------------------------------------===//

Handle<XModRefInfo const> LLVMXProgramCreator2::getModRefInfo() {
  if (!modRefInfoOfLoops) {
    auto *Info = new XModRefInfo("unkown");
    // loopBlocks is ordered by address; the summary's sets do not depend on
    // the order in which blocks are visited.
    for (llvm::BasicBlock const *Block : loopBlocks)
      Info->addBlock(Block);
    modRefInfoOfLoops = Handle<XModRefInfo const>(Info);
  }
  return modRefInfoOfLoops;
}

Handle<XModRefInfo const>
LLVMXProgramCreator2::getModRefInfo(llvm::Function const *F) {
  auto Known = modRefInfoByFunction.find(F);
  if (Known != modRefInfoByFunction.end() && Known->second)
    return Known->second;
  auto *Summary = new XModRefInfo(F->getName().str());
  Handle<XModRefInfo const> Result(Summary);
  if (!modRefInfoInProgress.insert(F).second) {
    // A recursive call: its writes are not known yet.
    Summary->writesUnknown = true;
    return Result;
  }
  Summary->addBlocks(F->begin(), F->end());
  for (llvm::BasicBlock const &Block : *F)
    for (llvm::Instruction const &I : Block)
      if (auto const *Call = llvm::dyn_cast<llvm::CallBase>(&I)) {
        llvm::Function const *Callee = getKnownBody(Call);
        Handle<XModRefInfo const> Inner;
        if (Callee)
          Inner = getModRefInfo(Callee);
        Summary->addCallWrites(Call, Inner.get());
      }
  modRefInfoInProgress.erase(F);
  modRefInfoByFunction[F] = Result;
  return Result;
}

bool LLVMXProgramCreator2::callMayWrite(llvm::CallBase const *Call,
                                        llvm::MemoryLocation const &Location) {
  if (writesNoMemory(Call))
    return false;
  llvm::AAResults &Aliases = aliasSetTracker.getAliasAnalysis();
  // LLVM's answer knows the memory no call can reach (a local whose address
  // never escapes) and the callees declared to touch their arguments only.
  if (!llvm::isModSet(
          Aliases.getModRefInfo(const_cast<llvm::CallBase *>(Call), Location)))
    return false;
  llvm::Function const *Callee = getKnownBody(Call);
  if (!Callee)
    return true;
  Handle<XModRefInfo const> Summary = getModRefInfo(Callee);
  if (Summary->writesUnknown)
    return true;
  // The callee writes at any offset from the pointers it is given. An actual
  // that is no pointer (a call through another function type) or whose
  // origin is unknown may be any address the call can reach; LLVM's alias
  // analysis would call an integer apart from every memory.
  auto Reaches = [&](llvm::Value const *Pointer) {
    if (!Pointer->getType()->isPointerTy() || hasUnknownOrigin(Pointer))
      return true;
    return !Aliases.isNoAlias(llvm::MemoryLocation::getBeforeOrAfter(Pointer),
                              Location);
  };
  for (llvm::GlobalValue const *Global : Summary->globalsWritten)
    if (Reaches(Global))
      return true;
  for (llvm::Argument const *Formal : Summary->argumentsWritten)
    if (Formal->getArgNo() < Call->arg_size() &&
        Reaches(Call->getArgOperand(Formal->getArgNo())))
      return true;
  return false;
}

namespace {

/// Whether F calls code that may read memory: a summary records the reads
/// of its own body only.
bool readsInCalls(llvm::Function const *F) {
  for (llvm::Instruction const &I : llvm::instructions(F))
    if (auto const *Call = llvm::dyn_cast<llvm::CallBase>(&I))
      if (!mirzel::isMarkerIntrinsic(Call) && Call->mayReadFromMemory())
        return true;
  return false;
}

/// Whether I itself may read memory that changes without a step of the
/// program: a volatile or atomic read, an atomic operation, a volatile
/// transfer, or a call into code that is not known. Calls of known bodies
/// are left to the caller's walk.
bool readsChangingMemory(llvm::Instruction const &I) {
  if (auto const *Load = llvm::dyn_cast<llvm::LoadInst>(&I))
    return Load->isVolatile() || Load->isAtomic();
  if (llvm::isa<llvm::AtomicRMWInst>(I) ||
      llvm::isa<llvm::AtomicCmpXchgInst>(I))
    return true;
  auto const *Call = llvm::dyn_cast<llvm::CallBase>(&I);
  if (!Call || mirzel::isMarkerIntrinsic(Call) || !Call->mayReadFromMemory())
    return false;
  if (auto const *Transfer = llvm::dyn_cast<llvm::MemIntrinsic>(Call))
    return Transfer->isVolatile();
  return !getKnownBody(Call);
}

} // namespace

bool LLVMXProgramCreator2::reachesChangingMemory(llvm::Function const *F) {
  auto Known = changingMemoryReached.find(F);
  if (Known != changingMemoryReached.end())
    return Known->second;
  // Every function F reaches, each once: recursion adds nothing new.
  std::set<llvm::Function const *> Seen{F};
  std::vector<llvm::Function const *> Work{F};
  bool Reaches = false;
  while (!Work.empty() && !Reaches) {
    llvm::Function const *Next = Work.back();
    Work.pop_back();
    for (llvm::Instruction const &I : llvm::instructions(Next)) {
      if (readsChangingMemory(I)) {
        Reaches = true;
        break;
      }
      if (auto const *Call = llvm::dyn_cast<llvm::CallBase>(&I))
        if (llvm::Function const *Callee = getKnownBody(Call))
          if (Seen.insert(Callee).second)
            Work.push_back(Callee);
    }
  }
  changingMemoryReached[F] = Reaches;
  return Reaches;
}

bool LLVMXProgramCreator2::callResultMayChange(llvm::CallBase const *Call) {
  if (!Call->mayReadFromMemory())
    return false;
  // What a signal handler, another thread or a device changes is another
  // value at every call, whatever the function writes.
  llvm::Function const *Callee = getKnownBody(Call);
  if (!Callee || reachesChangingMemory(Callee))
    return true;
  MemoryWrites &Writes = memoryWrites();
  Handle<XModRefInfo const> Summary = getModRefInfo(Callee);
  // A callee that may read any memory sees every write.
  if (Summary->readsUnknown || readsInCalls(Callee))
    return Writes.hasWrites();
  // It reads at any offset from the pointers it is given; an actual that is
  // no pointer may be any address.
  auto IsWritten = [&](llvm::Value const *Pointer) {
    if (!Pointer->getType()->isPointerTy())
      return Writes.hasWrites();
    return !Writes.writesTo(llvm::MemoryLocation::getBeforeOrAfter(Pointer))
                .empty();
  };
  for (llvm::GlobalValue const *Global : Summary->globalsRead)
    if (IsWritten(Global))
      return true;
  for (llvm::Argument const *Formal : Summary->argumentsRead)
    if (Formal->getArgNo() < Call->arg_size() &&
        IsWritten(Call->getArgOperand(Formal->getArgNo())))
      return true;
  return false;
}

MemoryWrites &LLVMXProgramCreator2::memoryWrites() {
  if (!writes)
    writes.reset(new MemoryWrites(
        *function, aliasSetTracker.getAliasAnalysis(),
        [this](llvm::CallBase const *Call, llvm::MemoryLocation const &Where) {
          return callMayWrite(Call, Where);
        }));
  return *writes;
}

bool LLVMXProgramCreator2::readsUnknownValue(llvm::LoadInst const *Load) {
  return memoryWrites().readsUnknownValue(Load);
}
