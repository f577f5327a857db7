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
#include "llvm/Support/raw_ostream.h"

using namespace llvm;

namespace mirzel {
namespace LLVMPreprocessing {

namespace {

/// Notes the first problem only: one error line reports the module.
void noteMalformed(std::string *Malformed, Twine const &Problem) {
  if (Malformed && Malformed->empty())
    *Malformed = Problem.str();
}

/// A type operand: a type node, or null when there is none or the type is
/// given as an identifier string. Any other kind of operand is malformed.
DIType const *typeOperand(Metadata const *Raw, Twine const &What,
                          std::string *Malformed) {
  if (!Raw || isa<MDString>(Raw))
    return nullptr;
  if (auto const *T = dyn_cast<DIType>(Raw))
    return T;
  noteMalformed(Malformed, "the " + What + " is not a type");
  return nullptr;
}

/// A name operand: empty when there is none; any other kind than a string
/// is malformed.
StringRef nameOperand(Metadata const *Raw, Twine const &What,
                      std::string *Malformed) {
  if (!Raw)
    return StringRef();
  if (auto const *Name = dyn_cast<MDString>(Raw))
    return Name->getString();
  noteMalformed(Malformed, "the name of " + What + " is not a string");
  return StringRef();
}

/// The name operand of a variable or a type as it stands: LLVM's own
/// getRawName casts it to a string already.
Metadata const *rawName(DIVariable const *V) { return V->getOperand(1).get(); }
Metadata const *rawName(DIType const *T) { return T->getOperand(2).get(); }

/// The type a pointer, const, typedef, member or array type is built on;
/// null when there is none or it is not given as a type node.
DIType const *baseTypeOf(DIType const *T, std::string *Malformed) {
  Metadata const *Raw = nullptr;
  if (auto const *D = dyn_cast<DIDerivedType>(T))
    Raw = D->getRawBaseType();
  else if (auto const *C = dyn_cast<DICompositeType>(T))
    Raw = C->getRawBaseType();
  return typeOperand(Raw, "base type of a type", Malformed);
}

/// How an error names V, a variable of F.
std::string describe(DIVariable const *V, Function const *F) {
  std::string Text;
  raw_string_ostream Out(Text);
  auto const *Local = dyn_cast<DILocalVariable>(V);
  if (Local && Local->isParameter())
    Out << "parameter " << Local->getArg() << " of " << F->getName();
  else if (Local)
    Out << "a local variable of " << F->getName() << " on line "
        << V->getLine();
  else
    Out << "a global variable on line " << V->getLine();
  return Out.str();
}

} // namespace

std::pair<bool, DIType const *> isUnsignedType(DIType const *T,
                                               std::string *Malformed) {
  if (!T)
    return {false, nullptr};
  switch (T->getTag()) {
  case dwarf::DW_TAG_array_type:
  case dwarf::DW_TAG_pointer_type:
  case dwarf::DW_TAG_const_type:
    return isUnsignedType(baseTypeOf(T, Malformed), Malformed);
  case dwarf::DW_TAG_structure_type:
    return {false, T};
  case dwarf::DW_TAG_typedef: {
    DIType const *Base = baseTypeOf(T, Malformed);
    if (!Base)
      return {false, nullptr};
    // The typedef names the structure, so it is recorded under that name.
    if (Base->getTag() == dwarf::DW_TAG_structure_type)
      return {false, T};
    return isUnsignedType(Base, Malformed);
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
  std::string Name =
      nameOperand(rawName(S), "a structure type", &malformed).str();
  if (Name.empty())
    return "";
  DIType const *Structure =
      S->getTag() == dwarf::DW_TAG_typedef ? baseTypeOf(S, &malformed) : S;
  if (unsignedStructureFields.count(Name))
    return Name;
  // Entered before the members are examined, so that a structure reaching
  // itself through pointers is examined once.
  std::set<unsigned> &Fields = unsignedStructureFields[Name];
  auto const *Composite = dyn_cast_or_null<DICompositeType>(Structure);
  if (!Composite || !Composite->getRawElements())
    return "";
  auto const *Elements = dyn_cast<MDTuple>(Composite->getRawElements());
  if (!Elements) {
    noteMalformed(&malformed,
                  "the elements of structure " + Name + " are not a list");
    return "";
  }
  unsigned Index = 0;
  for (MDOperand const &Element : Elements->operands()) {
    if (Element && !isa<DINode>(Element)) {
      noteMalformed(&malformed, "an element of structure " + Name +
                                    " is not debug information");
      return "";
    }
    DIType const *MemberType = nullptr;
    if (auto const *Member = dyn_cast_or_null<DIDerivedType>(Element))
      MemberType = baseTypeOf(Member, &malformed);
    std::pair<bool, DIType const *> R = isUnsignedType(MemberType, &malformed);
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
  DIType const *Type =
      typeOperand(G->getRawType(), "type of global " + LLVMName, &malformed);
  std::pair<bool, DIType const *> R = isUnsignedType(Type, &malformed);
  if (R.second)
    _collectMetadataFromStructureType(R.second);
  else if (R.first)
    unsignedGlobals.insert(LLVMName.str());
}

bool CollectMetadata::_collectMetadataOfLocalVariable(DILocalVariable const *V,
                                                      Function const *F) {
  DIType const *Type =
      typeOperand(V->getRawType(), "type of " + describe(V, F), &malformed);
  std::pair<bool, DIType const *> R = isUnsignedType(Type, &malformed);
  if (R.second) {
    _collectMetadataFromStructureType(R.second);
    return false;
  }
  // A parameter's sign reaches the argument that stands for it (see
  // runOnFunction), which need not be the one of its number.
  if (!V->isParameter()) {
    Metadata const *Scope = V->getRawScope();
    if (!isa_and_nonnull<DILocalScope>(Scope)) {
      noteMalformed(&malformed,
                    "the scope of " + describe(V, F) + " is not a local scope");
      return false;
    }
    LexicalBlock Block;
    if (auto const *InBlock = dyn_cast<DILexicalBlock>(Scope)) {
      Block.line = InBlock->getLine();
      Block.column = InBlock->getColumn();
    }
    StringRef Name =
        nameOperand(rawName(V), describe(V, F), &malformed);
    if (R.first)
      _getBodyVariableUnsignedSet(F, Block).insert(Name.str());
  }
  return R.first;
}

bool CollectMetadata::doInitialization(Module &M) {
  if (!getMirzelConfig()->enableUnsignedIntegers)
    return false;
  for (GlobalVariable const &G : M.globals()) {
    SmallVector<MDNode *, 1> Attached;
    G.getMetadata(LLVMContext::MD_dbg, Attached);
    // Recorded under the LLVM name, which is what the type translation asks
    // with: a function-local static "x" of f is the global "f.x".
    for (MDNode const *Node : Attached) {
      auto const *E = dyn_cast<DIGlobalVariableExpression>(Node);
      Metadata const *Raw = E ? E->getRawVariable() : nullptr;
      if (!Raw)
        continue;
      if (auto const *V = dyn_cast<DIGlobalVariable>(Raw))
        _collectMetadataOfGlobalVariable(V, G.getName());
      else
        noteMalformed(&malformed, "the debug information of global " +
                                      G.getName() +
                                      " is not a global variable");
    }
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

  declaredArguments.record(F);
  for (Argument const &A : F.args()) {
    ArgumentDeclaration Declared = declaredArguments.of(&A);
    if (!Declared.variable || Declared.byAddress)
      continue;
    DIType const *Type =
        typeOperand(Declared.variable->getRawType(),
                    "type of " + describe(Declared.variable, &F), &malformed);
    if (isUnsignedType(Type, &malformed).first)
      _getArgumentUnsignedSet(&F).insert(A.getArgNo());
  }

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
    Metadata const *Raw = Found->second->getRawVariable();
    auto const *V = dyn_cast_or_null<DILocalVariable>(Raw);
    if (!V) {
      if (Raw)
        noteMalformed(&malformed, "the variable declared for a stack slot of " +
                                      F.getName() + " is not a local variable");
      continue;
    }
    if (V->isParameter()) {
      Slot->setName(
          nameOperand(rawName(V), describe(V, &F), &malformed));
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
  // A function the preparation replaced may lie where another one was.
  if (ArgNo >= F->arg_size() ||
      !declaredArguments.of(F->getArg(ArgNo)).variable)
    return false;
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
