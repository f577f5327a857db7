//===- DeclaredMemory.cpp - How the source declares the memory a read reaches ===//

#include "preprocessing/DeclaredMemory.h"

#include "preprocessing/AddressLayout.h"
#include "preprocessing/ArgumentDeclarations.h"

#include "llvm/ADT/DenseSet.h"
#include "llvm/ADT/MapVector.h"
#include "llvm/ADT/SmallVector.h"
#include "llvm/BinaryFormat/Dwarf.h"
#include "llvm/IR/DataLayout.h"
#include "llvm/IR/DebugInfo.h"
#include "llvm/IR/DebugInfoMetadata.h"
#include "llvm/IR/GlobalVariable.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/IntrinsicInst.h"
#include "llvm/IR/Operator.h"

#include <algorithm>
#include <cstdlib>
#include <numeric>
#include <vector>

using namespace llvm;

namespace mirzel {
namespace LLVMPreprocessing {

namespace {

using Place = DeclaredMemory::Place;

/// Beyond these, a structure, a nesting or a cycle of pointers is not
/// followed: the read is undeclared.
constexpr uint64_t MaxOffsetsPerStructure = 256;
constexpr unsigned MaxDepth = 32;
constexpr unsigned MaxRounds = 200;
constexpr int64_t MaxOffset = int64_t(1) << 40;

Place top() {
  Place P;
  P.kind = Place::Top;
  return P;
}

/// The type operand a derived or composite type is built on; null where
/// there is none or it is not a type node (the operands are read as they
/// stand, so that malformed debug information only makes a read undeclared).
DIType const *baseOf(DIType const *T) {
  Metadata const *Raw = nullptr;
  if (auto const *D = dyn_cast<DIDerivedType>(T))
    Raw = D->getRawBaseType();
  else if (auto const *C = dyn_cast<DICompositeType>(T))
    Raw = C->getRawBaseType();
  return dyn_cast_or_null<DIType>(Raw);
}

/// T without typedefs and qualifiers, which change neither layout nor sign.
DIType const *stripped(DIType const *T) {
  for (unsigned Depth = 0; T && Depth < MaxDepth; ++Depth) {
    switch (T->getTag()) {
    case dwarf::DW_TAG_typedef:
    case dwarf::DW_TAG_const_type:
    case dwarf::DW_TAG_volatile_type:
    case dwarf::DW_TAG_restrict_type:
    case dwarf::DW_TAG_atomic_type:
      T = baseOf(T);
      break;
    default:
      return T;
    }
  }
  return nullptr;
}

/// Offset modulo Modulus (not 0), from 0 up.
uint64_t residue(int64_t Offset, uint64_t Modulus) {
  int64_t Wide = int64_t(Modulus);
  return uint64_t(((Offset % Wide) + Wide) % Wide);
}

Place known(DIType const *T, int64_t Offset, uint64_t Step) {
  T = stripped(T);
  if (!T || Offset > MaxOffset || Offset < -MaxOffset)
    return top();
  Place P;
  P.kind = Place::Known;
  P.type = T;
  P.step = Step;
  // Offsets that differ by a multiple of the step are the same places.
  P.offset = Step ? int64_t(residue(Offset, Step)) : Offset;
  return P;
}

Place join(Place const &A, Place const &B) {
  if (A.kind == Place::Bottom)
    return B;
  if (B.kind == Place::Bottom)
    return A;
  if (A.kind == Place::Top || B.kind == Place::Top || A.type != B.type)
    return top();
  uint64_t Apart = uint64_t(std::llabs(A.offset - B.offset));
  return known(A.type, A.offset, std::gcd(std::gcd(A.step, B.step), Apart));
}

/// The pointers and loads Pointer's place is worked out from.
void operandsOf(Value const *V, SmallVectorImpl<Value const *> &Out) {
  if (auto const *G = dyn_cast<GEPOperator>(V)) {
    Out.push_back(G->getPointerOperand());
  } else if (auto const *O = dyn_cast<Operator>(V)) {
    if (O->getOpcode() == Instruction::BitCast ||
        O->getOpcode() == Instruction::AddrSpaceCast)
      Out.push_back(O->getOperand(0));
    else if (auto const *Phi = dyn_cast<PHINode>(V))
      Out.append(Phi->value_op_begin(), Phi->value_op_end());
    else if (auto const *Select = dyn_cast<SelectInst>(V)) {
      Out.push_back(Select->getTrueValue());
      Out.push_back(Select->getFalseValue());
    } else if (auto const *Load = dyn_cast<LoadInst>(V)) {
      Out.push_back(Load->getPointerOperand());
    }
  }
}

/// The declared type of a global, from its one variable without an
/// expression.
Place globalPlace(GlobalVariable const *G) {
  SmallVector<MDNode *, 1> Attached;
  G->getMetadata(LLVMContext::MD_dbg, Attached);
  if (Attached.size() != 1)
    return top();
  auto const *E = dyn_cast<DIGlobalVariableExpression>(Attached.front());
  auto const *Variable =
      E ? dyn_cast_or_null<DIGlobalVariable>(E->getRawVariable()) : nullptr;
  auto const *Expression =
      E ? dyn_cast_or_null<DIExpression>(E->getRawExpression()) : nullptr;
  if (!Variable || (Expression && Expression->getNumElements() != 0))
    return top();
  return known(dyn_cast_or_null<DIType>(Variable->getRawType()), 0, 0);
}

/// The declared type of a stack slot: its variable, or the piece of it
/// that a split left in the slot.
Place slotPlace(AllocaInst const *Slot) {
  TinyPtrVector<DbgDeclareInst *> Declares =
      FindDbgDeclareUses(const_cast<AllocaInst *>(Slot));
  if (Declares.size() != 1)
    return top();
  DbgDeclareInst const *Declare = Declares.front();
  auto const *Variable =
      dyn_cast_or_null<DILocalVariable>(Declare->getRawVariable());
  DIExpression const *Expression = Declare->getExpression();
  if (!Variable || !Expression)
    return top();
  int64_t Offset = 0;
  if (Expression->getNumElements() != 0) {
    Optional<DIExpression::FragmentInfo> Piece = Expression->getFragmentInfo();
    // Only a fragment, and one that starts on a byte.
    if (!Piece || Expression->getNumElements() != 3 ||
        Piece->OffsetInBits % 8 != 0)
      return top();
    Offset = int64_t(Piece->OffsetInBits / 8);
  }
  return known(dyn_cast_or_null<DIType>(Variable->getRawType()), Offset, 0);
}

/// What a pointer parameter points to, from the parameter its argument
/// stands for; a structure passed as a pointer to a copy is the parameter's
/// memory itself.
Place parameterPlace(Argument const *A, ArgumentDeclarations const *Arguments) {
  ArgumentDeclaration Tie = Arguments ? Arguments->of(A) : ArgumentDeclaration();
  if (!Tie.variable)
    return top();
  DIType const *Declared =
      stripped(dyn_cast_or_null<DIType>(Tie.variable->getRawType()));
  if (!Declared)
    return top();
  if (Tie.byAddress)
    return known(Declared, 0, 0);
  if (Declared->getTag() != dwarf::DW_TAG_pointer_type)
    return top();
  return known(baseOf(Declared), 0, 0);
}

/// The data members of the structure or union T, inherited bases among
/// them, static members left out; false where T lists no members.
bool dataMembersOf(DICompositeType const *T,
                   SmallVectorImpl<DIDerivedType const *> &Out) {
  auto const *Elements = dyn_cast_or_null<MDTuple>(T->getRawElements());
  if (!Elements)
    return false;
  for (MDOperand const &Element : Elements->operands()) {
    auto const *Member = dyn_cast_or_null<DIDerivedType>(Element.get());
    if (Member && !Member->isStaticMember() &&
        (Member->getTag() == dwarf::DW_TAG_member ||
         Member->getTag() == dwarf::DW_TAG_inheritance))
      Out.push_back(Member);
  }
  return true;
}

/// Whether the array type Array declares no extent in one of its
/// dimensions: a flexible array member (count -1, or none at all), a
/// zero-length array (count 0), or rows of no elements (`d[2][0]`), whose
/// memory runs on past their size of 0 as well.
bool hasOpenExtent(DICompositeType const *Array) {
  auto const *Ranges = dyn_cast_or_null<MDTuple>(Array->getRawElements());
  if (!Ranges)
    return false;
  for (MDOperand const &Range : Ranges->operands()) {
    auto const *Dimension = dyn_cast_or_null<DISubrange>(Range.get());
    if (!Dimension)
      return false;
    Metadata const *CountNode = Dimension->getRawCountNode();
    if (!CountNode) {
      if (!Dimension->getRawUpperBound())
        return true;
      continue;
    }
    auto const *Count = dyn_cast<ConstantAsMetadata>(CountNode);
    auto const *Value =
        Count ? dyn_cast<ConstantInt>(Count->getValue()) : nullptr;
    if (Value && (Value->isNegative() || Value->isZero()))
      return true;
  }
  return false;
}

bool isOpenEnded(DIType const *T, unsigned Depth);

/// Whether Member of T may hold memory past T's declared end: a member of
/// a structure that only members of no size follow (an empty structure
/// after a zero-length array takes no room), or any member of a union,
/// whose type does.
bool runsPastEnd(DICompositeType const *T,
                 ArrayRef<DIDerivedType const *> Members,
                 DIDerivedType const *Member, unsigned Depth) {
  bool Trailing = T->getTag() == dwarf::DW_TAG_union_type;
  if (!Trailing) {
    auto After = std::find(Members.begin(), Members.end(), Member);
    Trailing = After != Members.end() &&
               std::all_of(After + 1, Members.end(),
                           [](DIDerivedType const *Next) {
                             return Next->getSizeInBits() == 0;
                           });
  }
  return Trailing && isOpenEnded(baseOf(Member), Depth + 1);
}

/// Whether T's memory may reach past the size debug information gives it:
/// an array of no declared extent, or a structure or union with a member
/// that runs past its end.
bool isOpenEnded(DIType const *T, unsigned Depth) {
  T = stripped(T);
  auto const *Composite = dyn_cast_or_null<DICompositeType>(T);
  if (!Composite || Depth > MaxDepth)
    return false;
  switch (T->getTag()) {
  case dwarf::DW_TAG_array_type:
    return hasOpenExtent(Composite);
  case dwarf::DW_TAG_structure_type:
  case dwarf::DW_TAG_class_type:
  case dwarf::DW_TAG_union_type: {
    SmallVector<DIDerivedType const *, 8> Members;
    if (!dataMembersOf(Composite, Members))
      return false;
    for (DIDerivedType const *Member : Members)
      if (runsPastEnd(Composite, Members, Member, Depth))
        return true;
    return false;
  }
  default:
    return false;
  }
}

bool scalarsAt(DIType const *T, int64_t Offset, uint64_t Step, uint64_t Size,
               SmallVectorImpl<DIType const *> &Out, unsigned Depth);

/// The scalars that a read of Size bytes at byte Offset of the structure
/// or union T reaches, each through the one member that holds all of it.
bool membersAt(DICompositeType const *T, uint64_t Offset, uint64_t Size,
               SmallVectorImpl<DIType const *> &Out, unsigned Depth) {
  SmallVector<DIDerivedType const *, 8> Members;
  if (!dataMembersOf(T, Members))
    return false;
  bool Found = false;
  uint64_t ReadFirstBit = Offset * 8, ReadEndBit = (Offset + Size) * 8;
  for (DIDerivedType const *Member : Members) {
    uint64_t FirstBit = Member->getOffsetInBits();
    DIType const *MemberType = stripped(baseOf(Member));
    if (!MemberType)
      return false;
    if (Member->isBitField() || FirstBit % 8 != 0) {
      // A read over a bit-field reads its storage, not the field.
      uint64_t EndBit = FirstBit + Member->getSizeInBits();
      if (FirstBit < ReadEndBit && ReadFirstBit < EndBit)
        return false;
      continue;
    }
    uint64_t First = FirstBit / 8;
    uint64_t End = runsPastEnd(T, Members, Member, Depth)
                       ? UINT64_MAX
                       : First + MemberType->getSizeInBits() / 8;
    if (Offset >= First && Offset + Size <= End) {
      if (!scalarsAt(MemberType, int64_t(Offset - First), 0, Size, Out,
                     Depth + 1))
        return false;
      Found = true;
    } else if (Offset < End && First < Offset + Size) {
      return false;
    }
  }
  return Found;
}

/// The scalars that a read of Size bytes reaches at the offsets Offset +
/// k * Step past the end of one object of the structure or union T: those
/// of the members that run on past it.
bool pastEndScalarsAt(DICompositeType const *T, int64_t Offset, uint64_t Step,
                      uint64_t Size, SmallVectorImpl<DIType const *> &Out,
                      unsigned Depth) {
  SmallVector<DIDerivedType const *, 8> Members;
  if (!dataMembersOf(T, Members))
    return false;
  for (DIDerivedType const *Member : Members) {
    uint64_t FirstBit = Member->getOffsetInBits();
    if (runsPastEnd(T, Members, Member, Depth) &&
        (FirstBit % 8 != 0 ||
         !scalarsAt(baseOf(Member), Offset - int64_t(FirstBit / 8), Step,
                    Size, Out, Depth + 1)))
      return false;
  }
  return true;
}

/// The scalars that a read of Size bytes reaches at the offsets Offset +
/// k * Step of an array of T; false where one of them is not one whole
/// scalar of that size, or the layout cannot be followed. A structure whose
/// memory runs past its end is one object, as no array of such structures
/// exists in C: an offset past its end lies in the members that run past
/// it, never in its first members again, and one before its start in
/// nothing.
bool scalarsAt(DIType const *T, int64_t Offset, uint64_t Step, uint64_t Size,
               SmallVectorImpl<DIType const *> &Out, unsigned Depth) {
  T = stripped(T);
  if (!T || Depth > MaxDepth)
    return false;
  if (T->getTag() == dwarf::DW_TAG_array_type) {
    // An array of structures that run past their end is no C: where their
    // memory lies cannot be told.
    if (isOpenEnded(baseOf(T), Depth + 1))
      return false;
    return scalarsAt(baseOf(T), Offset, Step, Size, Out, Depth + 1);
  }
  uint64_t Bits = T->getSizeInBits();
  if (Bits == 0 || Bits % 8 != 0)
    return false;
  uint64_t Bytes = Bits / 8;
  // Within one element of the array, the offsets that remain.
  uint64_t Apart = std::gcd(Step, Bytes);
  switch (T->getTag()) {
  case dwarf::DW_TAG_structure_type:
  case dwarf::DW_TAG_class_type:
  case dwarf::DW_TAG_union_type: {
    auto const *Composite = dyn_cast<DICompositeType>(T);
    if (!Composite)
      return false;
    bool OneObject = isOpenEnded(Composite, Depth);
    if (OneObject) {
      if (Step == 0)
        return Offset >= 0 &&
               membersAt(Composite, uint64_t(Offset), Size, Out, Depth);
      Apart = Step;
    }
    if (Bytes / Apart > MaxOffsetsPerStructure)
      return false;
    for (uint64_t At = residue(Offset, Apart); At < Bytes; At += Apart)
      if (!membersAt(Composite, At, Size, Out, Depth))
        return false;
    return !OneObject ||
           pastEndScalarsAt(Composite, Offset, Step, Size, Out, Depth);
  }
  default:
    if (Apart != Bytes || residue(Offset, Apart) != 0 || Bytes != Size)
      return false;
    Out.push_back(T);
    return true;
  }
}

DeclaredSign signOfScalar(DIType const *T) {
  if (T->getTag() == dwarf::DW_TAG_enumeration_type)
    T = stripped(baseOf(T));
  auto const *Basic = dyn_cast_or_null<DIBasicType>(T);
  if (!Basic)
    return DeclaredSign::Undeclared;
  switch (Basic->getEncoding()) {
  case dwarf::DW_ATE_signed:
  case dwarf::DW_ATE_signed_char:
  // 0 and 1 read alike either way.
  case dwarf::DW_ATE_boolean:
    return DeclaredSign::Signed;
  case dwarf::DW_ATE_unsigned:
  case dwarf::DW_ATE_unsigned_char:
  case dwarf::DW_ATE_UTF:
    return DeclaredSign::Unsigned;
  default:
    return DeclaredSign::Undeclared;
  }
}

} // namespace

DeclaredSign DeclaredMemory::signOf(Value const *Pointer, Type const *Read) {
  if (!Read->isIntegerTy() || !Read->isSized())
    return DeclaredSign::Undeclared;
  Place Where = placeOf(Pointer);
  if (Where.kind != Place::Known)
    return DeclaredSign::Undeclared;
  SmallVector<DIType const *, 4> Scalars;
  uint64_t Size = layout.getTypeStoreSize(const_cast<Type *>(Read));
  if (!scalarsAt(Where.type, Where.offset, Where.step, Size, Scalars, 0) ||
      Scalars.empty())
    return DeclaredSign::Undeclared;
  DeclaredSign Sign = signOfScalar(Scalars.front());
  for (DIType const *Scalar : Scalars)
    if (signOfScalar(Scalar) != Sign)
      return DeclaredSign::Undeclared;
  return Sign;
}

Place DeclaredMemory::pointeeOfRead(Place const &Where) {
  SmallVector<DIType const *, 4> Scalars;
  uint64_t Size = layout.getPointerSize();
  if (!scalarsAt(Where.type, Where.offset, Where.step, Size, Scalars, 0) ||
      Scalars.empty())
    return top();
  DIType const *Pointee = nullptr;
  for (DIType const *Scalar : Scalars) {
    if (Scalar->getTag() != dwarf::DW_TAG_pointer_type)
      return top();
    DIType const *Target = stripped(baseOf(Scalar));
    if (!Target || (Pointee && Pointee != Target))
      return top();
    Pointee = Target;
  }
  return known(Pointee, 0, 0);
}

Place DeclaredMemory::current(Value const *Pointer) {
  auto Found = places.find(Pointer);
  return Found == places.end() ? top() : Found->second;
}

Place DeclaredMemory::transfer(Value const *Pointer) {
  if (auto const *G = dyn_cast<GlobalVariable>(Pointer))
    return globalPlace(G);
  if (auto const *Slot = dyn_cast<AllocaInst>(Pointer))
    return slotPlace(Slot);
  if (auto const *A = dyn_cast<Argument>(Pointer))
    return A->getType()->isPointerTy() ? parameterPlace(A, arguments) : top();
  if (auto const *Address = dyn_cast<GEPOperator>(Pointer)) {
    Place Base = current(Address->getPointerOperand());
    if (Base.kind != Place::Known)
      return Base;
    // C has no array of objects that run on past their size: a step over
    // whole ones leaves the object, and never wraps onto its first members.
    auto const *First = Address->getNumIndices() == 0
                            ? nullptr
                            : dyn_cast<ConstantInt>(*Address->idx_begin());
    if (Address->getNumIndices() != 0 && (!First || !First->isZero()) &&
        AddressLayout::runsPastItsSize(layout,
                                       Address->getSourceElementType()))
      return top();
    unsigned Width = layout.getIndexTypeSizeInBits(
        const_cast<Type *>(Address->getPointerOperandType()));
    MapVector<Value *, APInt> Variables;
    APInt Constant(Width, 0);
    if (!Address->collectOffset(layout, Width, Variables, Constant) ||
        Constant.getMinSignedBits() > 48)
      return top();
    uint64_t Step = Base.step;
    for (auto const &Variable : Variables) {
      if (Variable.second.getMinSignedBits() > 48)
        return top();
      Step = std::gcd(Step, uint64_t(std::llabs(Variable.second.getSExtValue())));
    }
    return known(Base.type, Base.offset + Constant.getSExtValue(), Step);
  }
  if (auto const *Load = dyn_cast<LoadInst>(Pointer)) {
    Place Where = current(Load->getPointerOperand());
    if (Where.kind != Place::Known || !Load->getType()->isPointerTy())
      return Where.kind == Place::Bottom ? Where : top();
    return pointeeOfRead(Where);
  }
  SmallVector<Value const *, 4> Operands;
  operandsOf(Pointer, Operands);
  if (Operands.empty())
    return top();
  Place Joined;
  for (Value const *Operand : Operands)
    Joined = join(Joined, current(Operand));
  return Joined;
}

Place DeclaredMemory::placeOf(Value const *Pointer) {
  auto Found = places.find(Pointer);
  if (Found != places.end())
    return Found->second;
  // Every pointer this one is made from that has no place yet, starting
  // from nothing; then rounds until no place changes (cycles go through
  // phis, and through loads of pointers from memory such a cycle reaches).
  std::vector<Value const *> Pending;
  SmallVector<Value const *, 8> Stack{Pointer};
  DenseSet<Value const *> Seen{Pointer};
  while (!Stack.empty()) {
    Value const *V = Stack.pop_back_val();
    places[V] = Place();
    Pending.push_back(V);
    SmallVector<Value const *, 4> Operands;
    operandsOf(V, Operands);
    for (Value const *Operand : Operands)
      if (!places.count(Operand) && Seen.insert(Operand).second)
        Stack.push_back(Operand);
  }
  // Operands first, so that a chain without cycles settles in one round.
  bool Changed = true;
  for (unsigned Round = 0; Changed; ++Round) {
    if (Round == MaxRounds) {
      for (Value const *V : Pending)
        places[V] = top();
      break;
    }
    Changed = false;
    for (auto V = Pending.rbegin(); V != Pending.rend(); ++V) {
      Place Next = transfer(*V);
      if (Next != places[*V]) {
        places[*V] = Next;
        Changed = true;
      }
    }
  }
  // A place still open after the rounds lies on a cycle that nothing
  // enters: no pointer reaches it.
  for (Value const *V : Pending)
    if (places[V].kind == Place::Bottom)
      places[V] = top();
  return places[Pointer];
}

} // namespace LLVMPreprocessing
} // namespace mirzel
