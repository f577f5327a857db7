//===- XModRefInfo.cpp - What a piece of code may read and write ----------===//

#include "frontend/XModRefInfo.h"

#include "llvm/IR/Argument.h"
#include "llvm/IR/BasicBlock.h"
#include "llvm/IR/Constants.h"
#include "llvm/IR/Function.h"
#include "llvm/IR/GlobalValue.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/Operator.h"

#include <functional>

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
    if (auto const *Store = llvm::dyn_cast<llvm::StoreInst>(&I))
      collectArgumentsAndGlobalsWritten(Store->getPointerOperand());
    else if (auto const *Load = llvm::dyn_cast<llvm::LoadInst>(&I))
      collectArgumentsAndGlobalsRead(Load->getPointerOperand());
  }
}

void XModRefInfo::collectArgumentsAndGlobalsWritten(llvm::Value const *V) {
  collect(V, visitedWritten, globalsWritten, argumentsWritten);
}

void XModRefInfo::collectArgumentsAndGlobalsRead(llvm::Value const *V) {
  collect(V, visitedRead, globalsRead, argumentsRead);
}

namespace {

/// A cast constant expression, such as a global seen through a bitcast:
/// without it a store through `bitcast @g` would hide that g is written.
bool isCastExpression(llvm::Value const *V) {
  auto const *Expression = llvm::dyn_cast<llvm::ConstantExpr>(V);
  return Expression && Expression->isCast();
}

/// The kinds through whose every operand an address may be computed.
bool walksAllOperands(llvm::Value const *V) {
  return llvm::isa<llvm::BinaryOperator>(V) || llvm::isa<llvm::AllocaInst>(V) ||
         llvm::isa<llvm::LoadInst>(V) || llvm::isa<llvm::CastInst>(V) ||
         llvm::isa<llvm::ICmpInst>(V) || llvm::isa<llvm::FCmpInst>(V) ||
         llvm::isa<llvm::SelectInst>(V) || llvm::isa<llvm::VAArgInst>(V) ||
         llvm::isa<llvm::ExtractValueInst>(V) || isCastExpression(V);
}

/// The base of a getelementptr instruction or constant expression, else
/// null. Indices are not part of the address's origin.
llvm::Value const *getElementPtrBase(llvm::Value const *V) {
  if (auto const *GEP = llvm::dyn_cast<llvm::GEPOperator>(V))
    return GEP->getPointerOperand();
  return nullptr;
}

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

} // namespace

void XModRefInfo::collect(llvm::Value const *V,
                          std::set<llvm::Value const *> &Visited,
                          GlobalSet &Globals, ArgumentSet &Arguments) {
  if (!Visited.insert(V).second)
    return;
  if (walksAllOperands(V)) {
    for (llvm::Value const *Operand : llvm::cast<llvm::User>(V)->operands())
      collect(Operand, Visited, Globals, Arguments);
  } else if (llvm::Value const *Base = getElementPtrBase(V)) {
    collect(Base, Visited, Globals, Arguments);
  } else if (auto const *Phi = llvm::dyn_cast<llvm::PHINode>(V)) {
    forEachIncoming(Phi, [&](llvm::Value const *Incoming) {
      collect(Incoming, Visited, Globals, Arguments);
      return false;
    });
  } else if (auto const *Global = llvm::dyn_cast<llvm::GlobalValue>(V)) {
    if (Global->getType()->isPointerTy())
      Globals.insert(Global);
  } else if (auto const *Argument = llvm::dyn_cast<llvm::Argument>(V)) {
    if (Argument->getType()->isPointerTy())
      Arguments.insert(Argument);
  }
}

bool XModRefInfo::mightBeRead(llvm::Value const *V) const {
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
  if (walksAllOperands(V)) {
    for (llvm::Value const *Operand : llvm::cast<llvm::User>(V)->operands())
      if (mightBeRead(Operand, Seen))
        return true;
    return false;
  }
  if (llvm::Value const *Base = getElementPtrBase(V))
    return mightBeRead(Base, Seen);
  if (auto const *Phi = llvm::dyn_cast<llvm::PHINode>(V))
    return forEachIncoming(Phi, [&](llvm::Value const *Incoming) {
      return mightBeRead(Incoming, Seen);
    });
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
  Handle<XModRefInfo const> &Info = modRefInfoByFunction[F];
  if (!Info) {
    auto *Summary = new XModRefInfo(F->getName().str());
    Summary->addBlocks(F->begin(), F->end());
    Info = Handle<XModRefInfo const>(Summary);
  }
  return Info;
}
