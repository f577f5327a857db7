//===- SubstitutionCreation.cpp - The substitutions of a connection -------===//

#include "frontend/DereferenceCheck.h"
#include "frontend/LLVMXConnectionManager.h"
#include "frontend/LLVMXConnector.h"
#include "frontend/LLVMXControlLocationCreator.h"
#include "frontend/LLVMXPathTranslator.h"

#include "common/MirzelConfig.h"
#include "common/TimeOutException.h"
#include "library/program/XProgram.h"
#include "library/program/XTermRewriters.h"
#include "library/terms/XTerms.h"

#include "llvm/IR/BasicBlock.h"
#include "llvm/IR/Instructions.h"

using namespace mirzel::library;

namespace mirzel {
namespace LLVMInterface {

typedef LLVMXProgramCreator2::LLVMXConnector LLVMXConnector;
typedef LLVMXConnector::LLVMXConnectionManager LLVMXConnectionManager;

namespace {

/// The decision of B: the condition of a conditional branch or of a switch.
llvm::Value const *getDecisionCondition(llvm::BasicBlock const *B) {
  llvm::Instruction const *Terminator = B->getTerminator();
  if (auto const *Branch = llvm::dyn_cast_or_null<llvm::BranchInst>(Terminator))
    return Branch->isConditional() ? Branch->getCondition() : nullptr;
  if (auto const *Switch = llvm::dyn_cast_or_null<llvm::SwitchInst>(Terminator))
    return Switch->getCondition();
  return nullptr;
}

/// T as a term of the signed integers: cast unless it is an integer
/// already, and without a cast of a cast that leads back to the integers.
Handle<XTerm const> asInteger(LLVMXProgramCreator2 &Creator,
                              Handle<XTerm const> T) {
  if (isIntegerType(T->getType()))
    return T;
  XCastOptimizer Optimizer;
  return Optimizer.visitXTerm(
      XCastExpr::create(Creator.typeManager.getIntegerType(), T));
}

bool pointsToTuple(XType const *T) {
  auto const *Pointer = llvm::dyn_cast_or_null<XPointerType>(T);
  return Pointer && Pointer->getPointee() &&
         Pointer->getPointee()->getSubClassId() == XType::TupleTypeId;
}

/// The heap depth of what a pointer variable V takes from T, for recursive
/// structures: following a link (a field of the tuple behind a pointer p)
/// is one level less deep than p.
Handle<XTerm const> getLinkDepth(LLVMXProgramCreator2 &Creator,
                                 Handle<XTerm const> T) {
  if (llvm::isa<XVariable>(T.get()))
    return Creator.getPointer2HeapDepthProjection(Handle<XVariable const>(T));
  XType const *IntegerType = Creator.typeManager.getIntegerType();
  if (auto const *Field = llvm::dyn_cast<XTupleAccess>(T.get()))
    if (auto const *Element =
            llvm::dyn_cast<XArrayAccess>(Field->getBase().get()))
      if (auto const *Deref =
              llvm::dyn_cast<XFunctionApp>(Element->getBase().get()))
        if (Deref->getFunction()->getName(false, true) == "Deref" &&
            !Deref->getArguments().empty()) {
          Handle<XTerm const> const &P = Deref->getArguments().front();
          if (llvm::isa<XVariable>(P.get()) && pointsToTuple(P->getType()))
            return XACExpr::createSum(IntegerType,
                                      Creator.getPointer2HeapDepthProjection(
                                          Handle<XVariable const>(P)),
                                      XIntConstant::create(-1));
        }
  return XCastExpr::create(IntegerType, T);
}

} // namespace

//===----------------------------------------------------------------------===//
// All connections of a connector
//===----------------------------------------------------------------------===//

void LLVMXConnector::computeSubstitutions() {
  // The decisions and φ-nodes are translated along every path first, so
  // that the translators' caches hold them before any binding is read.
  auto DecisionBlocks = relevant.decisionBlocks;
  for (llvm::BasicBlock const *B : DecisionBlocks) {
    llvm::Value const *Condition = getDecisionCondition(B);
    if (!Condition)
      continue;
    auto Found = translatorsByBlock.find(B);
    if (Found != translatorsByBlock.end())
      for (Handle<LLVMXPathTranslator> const &T : Found->second)
        T->translate(Condition);
    if (B == start->block && !startTranslators.empty())
      (*startTranslators.begin())->translate(Condition);
  }

  for (auto const &Entry : managers)
    for (Handle<LLVMXPathTranslator> const &T :
         translatorsByBlock[Entry.first->block])
      for (llvm::PHINode const *Phi : Entry.second->phiNodes)
        T->translate(Phi);

  for (auto const &Entry : managers) {
    LLVMXConnectionManager &Manager = *Entry.second;
    Manager.translators.clear();
    for (Handle<LLVMXPathTranslator> const &T :
         translatorsByBlock[Entry.first->block])
      Manager.translators.insert(T);
  }

  for (auto const &Entry : managers)
    Entry.second->createSubstitutions();
}

//===----------------------------------------------------------------------===//
// One connection
//===----------------------------------------------------------------------===//

LLVMXConnectionManager::~LLVMXConnectionManager() = default;

void LLVMXConnectionManager::reset() { phiNodes.clear(); }

void LLVMXConnectionManager::createSubstitutions() {
  for (Handle<LLVMXPathTranslator> const &T : translators) {
    registerSubstitution(T, createSubstitution(*T));
    checkTimeLimit(creator->startTime, " creating Substitutions for XProgram");
  }
}

Handle<XSubstitution>
LLVMXConnectionManager::createSubstitution(LLVMXPathTranslator &T) {
  MirzelConfig const *Config = getMirzelConfig();
  Handle<XSubstitution> S = XSubstitution::create();
  XLoadedResolver2 Resolver;

  // The φ-nodes take their incoming values along the path. A translator
  // without a predecessor has none: its φ-nodes stay unbound.
  for (llvm::PHINode const *Phi : phiNodes) {
    Handle<XVariable const> V = target->registerAndGetVariable(Phi, false);
    T.translate(Phi);
    auto Incoming = T.phiValues.find(Phi);
    if (Incoming == T.phiValues.end() || !Incoming->second)
      continue;
    Handle<XTerm const> Value = Resolver.apply(Incoming->second);
    if (Value)
      S->insert(V, Value);
  }

  // The state with which the path enters the target block.
  Handle<XMemoryState> Entering = T.predecessor
                                      ? T.enteringState
                                      : T.getMemoryState(&T.block->front());

  bool ArtificialTarget = Config->enableBackwardSubstitution &&
                          target->block->getName() == ".artificial";
  if (!ArtificialTarget && Entering)
    for (auto const &Entry : target->memoryLocationVariables) {
      Handle<XTerm const> Value = Resolver.apply(Entering->load(Entry.first));
      if (Value)
        S->insert(Entry.second, Value);
    }

  if (!Config->disableSVA) {
    Handle<XSubstitution> Shadows = XSubstitution::create();
    for (auto const &Binding : *S) {
      Handle<XVariable const> const &V = Binding.first;
      Handle<XTerm const> const &Value = Binding.second;
      if (!isPointerType(V->getType()))
        continue;
      if (Config->shadowLimitsForPointers && pointsToTuple(V->getType()) &&
          !Config->disableShadowVariablesForRecursiveDS) {
        Handle<XTerm const> Depth = creator->getPointer2HeapDepthProjection(V);
        if (llvm::isa<XVariable>(Depth.get()))
          Shadows->insert(Handle<XVariable const>(Depth),
                          getLinkDepth(*creator, Value));
      }
      // A pointer whose integer view is no variable (the null pointer's 0)
      // has no shadow to bind.
      Handle<XTerm const> IntegerShadow =
          connector->replacePointersByIntegers(V);
      Handle<XTerm const> IntegerValue =
          connector->replacePointersByIntegers(Value);
      if (IntegerShadow && IntegerValue &&
          llvm::isa<XVariable>(IntegerShadow.get()))
        Shadows->insert(Handle<XVariable const>(IntegerShadow),
                        asInteger(*creator, IntegerValue));
      if (Config->shadowLimitsForPointers)
        continue;
      Handle<XTerm const> DepthShadow =
          connector->replacePointersByHeapDepth(V);
      Handle<XTerm const> DepthValue =
          connector->replacePointersByHeapDepth(Value);
      if (DepthShadow && DepthValue &&
          llvm::isa<XVariable>(DepthShadow.get()) &&
          !Config->disableShadowVariablesForRecursiveDS)
        Shadows->insert(Handle<XVariable const>(DepthShadow),
                        asInteger(*creator, DepthValue));
    }
    for (auto const &Binding : *Shadows)
      S->insert(Binding.first, Binding.second);
  }

  // A fresh variable per path: no path constrains a local variable.
  if (Config->updateLocalVariables)
    for (Handle<XVariable const> const &Local :
         target->location->localVariables)
      S->insert(Local,
                XVariable::create(Local->getType(), false,
                                  Local->getName(false, false) + ".loc"));
  return S;
}

void LLVMXConnectionManager::registerSubstitution(Handle<LLVMXPathTranslator> T,
                                                  Handle<XSubstitution> S) {
  substitutions.insert(std::make_pair(T, S));
  target->location->addIncomingSubstitution(connector->start->location, S);
}

Handle<XSubstitution>
LLVMXConnectionManager::getSubstitution(Handle<LLVMXPathTranslator> T) {
  auto Found = substitutions.find(T);
  if (Found != substitutions.end())
    return Found->second;
  if (!target->location->variables.empty())
    return Handle<XSubstitution>();
  Handle<XSubstitution> S = XSubstitution::create();
  for (Handle<XVariable const> const &Local : target->location->localVariables)
    S->insert(Local, XVariable::create(Local->getType(), false,
                                       Local->getName(false, false)));
  registerSubstitution(T, S);
  return S;
}

} // namespace LLVMInterface
} // namespace mirzel
