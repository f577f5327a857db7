//===- CollectMetadata.cpp - Unsigned variables from debug information ---===//

#include "preprocessing/CollectMetadata.h"

#include "common/MirzelConfig.h"

#include "llvm/ADT/DenseMap.h"
#include "llvm/ADT/SmallVector.h"
#include "llvm/BinaryFormat/Dwarf.h"
#include "llvm/IR/DebugInfoMetadata.h"
#include "llvm/IR/Function.h"
#include "llvm/IR/GlobalVariable.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/IntrinsicInst.h"
#include "llvm/IR/Module.h"

using namespace llvm;

namespace mirzel {
namespace LLVMPreprocessing {

namespace {

/// The type a pointer, const, typedef, member or array type is built on;
/// null when there is none or it is not given as a type node.
DIType const *baseTypeOf(DIType const *T) {
  Metadata const *Raw = nullptr;
  if (auto const *D = dyn_cast<DIDerivedType>(T))
    Raw = D->getRawBaseType();
  else if (auto const *C = dyn_cast<DICompositeType>(T))
    Raw = C->getRawBaseType();
  return dyn_cast_or_null<DIType>(Raw);
}

DIType const *typeOf(DIVariable const *V) {
  return dyn_cast_or_null<DIType>(V->getRawType());
}

} // namespace

std::pair<bool, DIType const *> isUnsignedType(DIType const *T) {
  if (!T)
    return {false, nullptr};
  switch (T->getTag()) {
  case dwarf::DW_TAG_array_type:
  case dwarf::DW_TAG_pointer_type:
  case dwarf::DW_TAG_const_type:
    return isUnsignedType(baseTypeOf(T));
  case dwarf::DW_TAG_structure_type:
    return {false, T};
  case dwarf::DW_TAG_typedef: {
    DIType const *Base = baseTypeOf(T);
    if (!Base)
      return {false, nullptr};
    // The typedef names the structure, so it is recorded under that name.
    if (Base->getTag() == dwarf::DW_TAG_structure_type)
      return {false, T};
    return isUnsignedType(Base);
  }
  case dwarf::DW_TAG_base_type: {
    auto const *B = dyn_cast<DIBasicType>(T);
    if (!B)
      return {false, nullptr};
    unsigned Encoding = B->getEncoding();
    return {Encoding == dwarf::DW_ATE_address ||
                Encoding == dwarf::DW_ATE_unsigned ||
                Encoding == dwarf::DW_ATE_unsigned_char,
            nullptr};
  }
  default:
    // Enumerations, unions, volatile, references, subroutines, ...
    return {false, nullptr};
  }
}

char CollectMetadata::ID = 0;

static RegisterPass<CollectMetadata> RegisterCollectMetadata(
    "CollectMetadata",
    "analysis that collects all type information of function parameters", false,
    false);

CollectMetadata::CollectMetadata(Function const *OnlyFunction)
    : FunctionPass(ID), onlyFunction(OnlyFunction) {}

CollectMetadata::~CollectMetadata() = default;

std::set<unsigned> &
CollectMetadata::_getArgumentUnsignedSet(Function const *F) {
  return unsignedArguments[F];
}

std::set<std::string> &
CollectMetadata::_getBodyVariableUnsignedSet(Function const *F,
                                             LexicalBlock const &B) {
  return unsignedBodyVariables[F][B];
}

std::string
CollectMetadata::_collectMetadataFromStructureType(DIType const *S) {
  std::string Name = S->getName().str();
  if (Name.empty())
    return "";
  DIType const *Structure =
      S->getTag() == dwarf::DW_TAG_typedef ? baseTypeOf(S) : S;
  if (unsignedStructureFields.count(Name))
    return Name;
  // Entered before the members are examined, so that a structure reaching
  // itself through pointers is examined once.
  std::set<unsigned> &Fields = unsignedStructureFields[Name];
  auto const *Composite = dyn_cast_or_null<DICompositeType>(Structure);
  if (!Composite || !Composite->getRawElements())
    return "";
  unsigned Index = 0;
  for (DINode const *Element : Composite->getElements()) {
    DIType const *MemberType = nullptr;
    if (auto const *Member = dyn_cast_or_null<DIDerivedType>(Element))
      MemberType = baseTypeOf(Member);
    std::pair<bool, DIType const *> R = isUnsignedType(MemberType);
    if (R.first)
      Fields.insert(Index);
    else if (R.second)
      _collectMetadataFromStructureType(R.second);
    ++Index;
  }
  return Name;
}

void CollectMetadata::_collectMetadataOfGlobalVariable(
    DIGlobalVariable const *G, StringRef LLVMName) {
  std::pair<bool, DIType const *> R = isUnsignedType(typeOf(G));
  if (R.second)
    _collectMetadataFromStructureType(R.second);
  else if (R.first)
    unsignedGlobals.insert(LLVMName.str());
}

bool CollectMetadata::_collectMetadataOfLocalVariable(DILocalVariable const *V,
                                                      Function const *F) {
  std::pair<bool, DIType const *> R = isUnsignedType(typeOf(V));
  if (R.second) {
    _collectMetadataFromStructureType(R.second);
    return false;
  }
  if (V->isParameter()) {
    if (R.first)
      _getArgumentUnsignedSet(F).insert(V->getArg() - 1);
  } else {
    LexicalBlock Block;
    if (auto const *Scope = dyn_cast_or_null<DILexicalBlock>(V->getScope())) {
      Block.line = Scope->getLine();
      Block.column = Scope->getColumn();
    }
    if (R.first)
      _getBodyVariableUnsignedSet(F, Block).insert(V->getName().str());
  }
  return R.first;
}

bool CollectMetadata::doInitialization(Module &M) {
  if (!getMirzelConfig()->enableUnsignedIntegers)
    return false;
  for (GlobalVariable const &G : M.globals()) {
    SmallVector<DIGlobalVariableExpression *, 1> Expressions;
    G.getDebugInfo(Expressions);
    // Recorded under the LLVM name, which is what the type translation asks
    // with: a function-local static "x" of f is the global "f.x".
    for (DIGlobalVariableExpression const *E : Expressions)
      if (DIGlobalVariable const *V = E->getVariable())
        _collectMetadataOfGlobalVariable(V, G.getName());
  }
  return false;
}

bool CollectMetadata::runOnFunction(Function &F) {
  if (!getMirzelConfig()->enableUnsignedIntegers)
    return false;
  if (onlyFunction && onlyFunction->getName() != F.getName())
    return false;
  if (F.isDeclaration())
    return false;

  // The first declaration of each address, in block and instruction order.
  DenseMap<Value const *, DbgDeclareInst const *> FirstDeclare;
  for (BasicBlock const &B : F)
    for (Instruction const &I : B)
      if (auto const *D = dyn_cast<DbgDeclareInst>(&I))
        if (Value const *Address = D->getAddress())
          FirstDeclare.try_emplace(Address, D);

  bool Changed = false;
  std::set<std::string> Names;
  for (Instruction &I : F.getEntryBlock()) {
    auto *Slot = dyn_cast<AllocaInst>(&I);
    if (!Slot)
      continue;
    auto Found = FirstDeclare.find(Slot);
    if (Found == FirstDeclare.end())
      continue;
    DILocalVariable const *V = Found->second->getVariable();
    if (!V)
      continue;
    if (V->isParameter()) {
      Slot->setName(V->getName());
      Changed = true;
    }
    if (_collectMetadataOfLocalVariable(V, &F))
      Names.insert(Slot->getName().str());
  }
  if (!Names.empty())
    unsignedLocals.insert({&F, Names});
  return Changed;
}

bool CollectMetadata::isUnsigned(Function const *F, unsigned ArgNo) const {
  auto Found = unsignedArguments.find(F);
  return Found != unsignedArguments.end() && Found->second.count(ArgNo);
}

bool CollectMetadata::isUnsigned(std::string const &GlobalName) const {
  return unsignedGlobals.count(GlobalName) != 0;
}

bool CollectMetadata::isUnsigned(Value const *V, Function const *F) const {
  // Values derived from a slot (i.0, i.1 after promotion) answer like it.
  StringRef Name = V->getName().split('.').first;
  if (Name.empty())
    return false;
  auto Found = unsignedLocals.find(F);
  return Found != unsignedLocals.end() && Found->second.count(Name.str());
}

std::set<unsigned> const *
CollectMetadata::getUnsignedInfoForStructure(std::string const &Name) const {
  auto Found = unsignedStructureFields.find(Name);
  return Found == unsignedStructureFields.end() ? nullptr : &Found->second;
}

bool CollectMetadata::isUnsigned(std::string const &StructName,
                                 unsigned FieldIndex) const {
  std::set<unsigned> const *Fields = getUnsignedInfoForStructure(StructName);
  return Fields && Fields->count(FieldIndex);
}

bool CollectMetadata::isUnsigned(Function const *F, LexicalBlock const &Block,
                                 std::string const &Name) const {
  auto Function = unsignedBodyVariables.find(F);
  if (Function == unsignedBodyVariables.end())
    return false;
  auto InBlock = Function->second.find(Block);
  return InBlock != Function->second.end() && InBlock->second.count(Name);
}

} // namespace LLVMPreprocessing
} // namespace mirzel
