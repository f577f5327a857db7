//===- ArgumentDeclarations.cpp - The C parameter each argument stands for ===//

#include "preprocessing/ArgumentDeclarations.h"

#include "llvm/ADT/APInt.h"
#include "llvm/ADT/SmallVector.h"
#include "llvm/BinaryFormat/Dwarf.h"
#include "llvm/IR/DataLayout.h"
#include "llvm/IR/DebugInfo.h"
#include "llvm/IR/DebugInfoMetadata.h"
#include "llvm/IR/Function.h"
#include "llvm/IR/InstIterator.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/IntrinsicInst.h"
#include "llvm/IR/Module.h"

using namespace llvm;

namespace mirzel {
namespace LLVMPreprocessing {

namespace {

/// Beyond this many typedefs and qualifiers a type's size is not looked for.
constexpr unsigned MaxDepth = 32;

/// The size in bits of T's memory, through typedefs and qualifiers (which
/// carry no size of their own); 0 where none is given. Operands are read as
/// they stand, so that malformed debug information only leaves a parameter
/// undeclared.
uint64_t declaredBits(DIType const *T) {
  for (unsigned Depth = 0; T && Depth < MaxDepth; ++Depth) {
    switch (T->getTag()) {
    case dwarf::DW_TAG_typedef:
    case dwarf::DW_TAG_const_type:
    case dwarf::DW_TAG_volatile_type:
    case dwarf::DW_TAG_restrict_type:
    case dwarf::DW_TAG_atomic_type: {
      auto const *Derived = dyn_cast<DIDerivedType>(T);
      T = Derived ? dyn_cast_or_null<DIType>(Derived->getRawBaseType())
                  : nullptr;
      break;
    }
    default:
      return T->getSizeInBits();
    }
  }
  return 0;
}

/// The bytes a value of type T fills in memory; 0 where T has no fixed size.
uint64_t storedBytes(Type *T, DataLayout const &Layout) {
  if (!T->isSized())
    return 0;
  TypeSize Size = Layout.getTypeStoreSize(T);
  return Size.isScalable() ? 0 : Size.getFixedSize();
}

/// The variable Debug describes, where it is a parameter of the function
/// of subprogram Program described whole, outside inlined code, with the
/// type the subprogram lists at its place; null otherwise.
DILocalVariable const *ownParameter(DbgVariableIntrinsic const *Debug,
                                    DISubprogram const *Program) {
  auto const *Variable =
      dyn_cast_or_null<DILocalVariable>(Debug->getRawVariable());
  auto const *Expression =
      dyn_cast_or_null<DIExpression>(Debug->getRawExpression());
  DILocation const *At = Debug->getDebugLoc().get();
  if (!Variable || !Variable->isParameter() ||
      Variable->getRawScope() != Program || !Expression ||
      Expression->getNumElements() != 0 || !At || At->getInlinedAt())
    return nullptr;
  auto const *Signature =
      dyn_cast_or_null<DISubroutineType>(Program->getRawType());
  auto const *Types =
      Signature ? dyn_cast_or_null<MDTuple>(Signature->getRawTypeArray())
                : nullptr;
  // Element 0 of the list is the result type; parameters count from 1.
  unsigned Number = Variable->getArg();
  if (!Types || Number >= Types->getNumOperands() ||
      !Variable->getRawType() ||
      Types->getOperand(Number).get() != Variable->getRawType())
    return nullptr;
  return Variable;
}

/// What Store shows of the argument it stores: a tie to the parameter
/// whose stack slot it fills whole from offset 0; a conflict (no variable)
/// where it writes a parameter's slot otherwise (a piece of a structure);
/// nothing where it writes no parameter's slot.
Optional<ArgumentDeclaration> shownByStore(StoreInst const *Store,
                                           DISubprogram const *Program,
                                           DataLayout const &Layout) {
  Value const *Address = Store->getPointerOperand();
  APInt Offset(Layout.getIndexTypeSizeInBits(Address->getType()), 0);
  auto const *Slot = dyn_cast<AllocaInst>(
      Address->stripAndAccumulateConstantOffsets(Layout, Offset,
                                                 /*AllowNonInbounds=*/true));
  if (!Slot)
    return None;
  TinyPtrVector<DbgDeclareInst *> Declares =
      FindDbgDeclareUses(const_cast<AllocaInst *>(Slot));
  if (Declares.size() != 1)
    return None;
  auto const *Declared =
      dyn_cast_or_null<DILocalVariable>(Declares.front()->getRawVariable());
  if (!Declared || !Declared->isParameter())
    return None;
  DILocalVariable const *Variable = ownParameter(Declares.front(), Program);
  uint64_t Bytes = storedBytes(Store->getValueOperand()->getType(), Layout);
  if (!Variable || !Offset.isZero() || Slot->isArrayAllocation() ||
      Bytes == 0 ||
      Bytes != storedBytes(Slot->getAllocatedType(), Layout))
    return ArgumentDeclaration();
  return ArgumentDeclaration{Variable, false};
}

/// Whether A can hold what Tie says: the parameter's value, of its declared
/// size; or, by address, a pointer to memory of that size.
bool fits(Argument const &A, ArgumentDeclaration const &Tie,
          DataLayout const &Layout) {
  uint64_t Bits =
      declaredBits(dyn_cast_or_null<DIType>(Tie.variable->getRawType()));
  Type *Held = A.getType();
  if (Tie.byAddress) {
    auto *Pointer = dyn_cast<PointerType>(Held);
    if (!Pointer)
      return false;
    Held = A.hasByValAttr() ? A.getParamByValType()
           : Pointer->isOpaque() ? nullptr
                                 : Pointer->getNonOpaquePointerElementType();
    if (!Held || !Held->isSized())
      return false;
    TypeSize Size = Layout.getTypeAllocSize(Held);
    return Bits != 0 && !Size.isScalable() && Size.getFixedSize() * 8 == Bits;
  }
  return Bits != 0 && storedBytes(Held, Layout) * 8 == Bits;
}

} // namespace

std::vector<ArgumentDeclaration> argumentDeclarations(Function const &F) {
  std::vector<ArgumentDeclaration> Ties(F.arg_size());
  DISubprogram const *Program = F.getSubprogram();
  if (!Program || F.isDeclaration())
    return Ties;
  DataLayout const &Layout = F.getParent()->getDataLayout();

  // Everything the IR shows of each argument: debug intrinsics that name
  // it, and its stores into parameters' slots.
  std::vector<SmallVector<ArgumentDeclaration, 2>> Shown(F.arg_size());
  for (Instruction const &I : instructions(F)) {
    auto const *Debug = dyn_cast<DbgVariableIntrinsic>(&I);
    if (!Debug || Debug->hasArgList())
      continue;
    auto const *A = dyn_cast_or_null<Argument>(Debug->getVariableLocationOp(0));
    if (!A || A->getParent() != &F)
      continue;
    // A value names the parameter's value; a declaration or an address
    // the memory that holds it.
    if (DILocalVariable const *Variable = ownParameter(Debug, Program))
      Shown[A->getArgNo()].push_back({Variable, !isa<DbgValueInst>(Debug)});
  }
  for (Argument const &A : F.args())
    for (User const *U : A.users())
      if (auto const *Store = dyn_cast<StoreInst>(U))
        if (Store->getValueOperand() == &A)
          if (Optional<ArgumentDeclaration> Tie =
                  shownByStore(Store, Program, Layout))
            Shown[A.getArgNo()].push_back(*Tie);

  for (Argument const &A : F.args()) {
    SmallVectorImpl<ArgumentDeclaration> const &Ways = Shown[A.getArgNo()];
    if (Ways.empty() || !Ways.front().variable)
      continue;
    bool Agree = true;
    for (ArgumentDeclaration const &Way : Ways)
      Agree = Agree && Way == Ways.front();
    if (Agree && fits(A, Ways.front(), Layout))
      Ties[A.getArgNo()] = Ways.front();
  }

  // The calling convention keeps the parameters' order and gives each at
  // most one whole argument: ties that do not rise with the arguments show
  // some other lowering, and then none can be trusted.
  unsigned Last = 0;
  for (ArgumentDeclaration const &Tie : Ties) {
    if (!Tie.variable)
      continue;
    if (Tie.variable->getArg() <= Last)
      return std::vector<ArgumentDeclaration>(F.arg_size());
    Last = Tie.variable->getArg();
  }
  return Ties;
}

void ArgumentDeclarations::record(Function const &F) {
  // Two functions without a name could not be told apart.
  if (F.hasName())
    functions[F.getName().str()] = {F.getFunctionType(),
                                    argumentDeclarations(F)};
}

ArgumentDeclaration ArgumentDeclarations::of(Argument const *A) const {
  Function const *F = A->getParent();
  auto Found = functions.find(F->getName().str());
  if (!F->hasName() || Found == functions.end() ||
      Found->second.type != F->getFunctionType() ||
      A->getArgNo() >= Found->second.arguments.size())
    return ArgumentDeclaration();
  return Found->second.arguments[A->getArgNo()];
}

} // namespace LLVMPreprocessing
} // namespace mirzel
