//===- LLVMXControlLocationCreator.cpp - One control location ------------===//

#include "frontend/LLVMXControlLocationCreator.h"
#include "frontend/ValueLabels.h"

#include "common/GlobalFunctions.h"
#include "common/MirzelConfig.h"
#include "library/terms/PrintedNames.h"
#include "preprocessing/BlockInfo.h"

#include "llvm/Analysis/LoopInfo.h"
#include "llvm/IR/DebugLoc.h"
#include "llvm/IR/Function.h"
#include "llvm/IR/InstIterator.h"
#include "llvm/IR/InstrTypes.h"
#include "llvm/IR/Instructions.h"

using namespace mirzel::library;

namespace mirzel {
namespace LLVMInterface {

LLVMXProgramCreator2::LLVMXControlLocationCreator::LLVMXControlLocationCreator(
    LLVMXProgramCreator2 *Creator, llvm::BasicBlock const *Block)
    : creator(Creator), block(Block),
      location(Creator->program->createLocation(getNameOfBB(Block))),
      memoryState(XMemoryState::create(Creator->memoryManager)) {
  auto Loop = Creator->loopsByHeader.find(Block);
  if (Loop != Creator->loopsByHeader.end()) {
    unsigned Latch = getLineNumberPred(Loop->second->getLoopLatch());
    location->name = "line " + int2string(getLoopLineNumber(Loop->second)) +
                     " / " + int2string(Latch);
  }
}

Handle<XVariable const>
LLVMXProgramCreator2::LLVMXControlLocationCreator::registerAndGetVariable(
    llvm::Instruction const *I, bool Local) {
  auto Found = variables.find(I);
  if (Found != variables.end() && Found->second)
    return Found->second;

  Handle<XVariable const> V;
  if (!Local && llvm::isa<llvm::PHINode>(I)) {
    // A phi LLVM named ".lcssa" would print as nothing: it is named as a
    // value without a name, after its line.
    std::string Name = I->getName().str();
    if (!Name.empty() && printedVariableName(Name).empty())
      Name = "_" + int2string(ValueLabels::lineOf(I));
    V = XVariable::create(creator->translateType(I), false, Name);
    location->variables.insert(V);
  } else {
    // A value of its own prints under its instruction's label, which no
    // other instruction of the function shares.
    std::string Name = creator->valueLabels().labelOf(I);
    // What a store leaves in memory has the stored value's type.
    llvm::Value const *Typed = I;
    if (auto const *Store = llvm::dyn_cast<llvm::StoreInst>(I))
      Typed = Store->getValueOperand();
    V = XVariable::create(creator->translateType(Typed), false, Name);
    location->localVariables.insert(V);
  }
  creator->program->addVariable(location, V);
  variables.insert(std::make_pair(I, V));
  return V;
}

Handle<XVariable const>
LLVMXProgramCreator2::LLVMXControlLocationCreator::getFreshVariable(
    XType const *T, std::string Name, bool WholeName) {
  return addFreshVariable(
      XVariable::create(T, false, std::move(Name), WholeName));
}

Handle<XVariable const>
LLVMXProgramCreator2::LLVMXControlLocationCreator::getNullPointerVariable(
    XType const *T) {
  return addFreshVariable(XVariable::createNullPointer(T));
}

Handle<XVariable const>
LLVMXProgramCreator2::LLVMXControlLocationCreator::addFreshVariable(
    Handle<XVariable const> V) {
  location->variables.insert(V);
  creator->program->addVariable(location, V);
  return V;
}

void LLVMXProgramCreator2::LLVMXControlLocationCreator::
    registerMemoryLocationVariables() {
  for (auto const &Binding : memoryState->getBindings()) {
    // A root state binds memory objects to fresh variables only.
    Handle<XVariable const> V(Binding.second);
    assert(llvm::isa<XVariable>(V.get()) && "root binding is no variable");
    memoryLocationVariables.insert(std::make_pair(Binding.first, V));
    location->variables.insert(V);
    location->memoryLocationVariables.insert(V);
    creator->program->addVariable(location, V);
  }
}

//===----------------------------------------------------------------------===//
// Order of connectors
//===----------------------------------------------------------------------===//

namespace {

/// Depth of the block in the dominator tree; 0 for an unreachable block.
unsigned dominatorDepth(LLVMXProgramCreator2 const &Creator,
                        llvm::BasicBlock const *Block) {
  auto const *Node =
      Creator.dominatorTree.getNode(const_cast<llvm::BasicBlock *>(Block));
  return Node ? Node->getLevel() : 0;
}

} // namespace

bool LLVMXProgramCreator2::cmpXControlLocationCreator::operator()(
    Handle<LLVMXControlLocationCreator const> Left,
    Handle<LLVMXControlLocationCreator const> Right) const {
  if (Left == Right)
    return false;
  LLVMXProgramCreator2 &Creator = *Left->creator;
  XControlLocation const *Ll = Left->location;
  XControlLocation const *Lr = Right->location;
  if (Creator.dominatedLocations[Lr].count(Ll))
    return true;
  if (Creator.dominatedLocations[Ll].count(Lr))
    return false;
  // Neither dominates the other. The deeper block first, then the older
  // location: this agrees with dominance (a dominated block lies deeper), so
  // the whole order stays a strict weak order, which a std::map needs.
  unsigned DepthLeft = dominatorDepth(Creator, Left->block);
  unsigned DepthRight = dominatorDepth(Creator, Right->block);
  if (DepthLeft != DepthRight)
    return DepthLeft > DepthRight;
  return Ll->getCreationNumber() < Lr->getCreationNumber();
}

} // namespace LLVMInterface
} // namespace mirzel
