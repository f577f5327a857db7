//===- AddressLayout.cpp - Where an address lies in its memory's own layout ===//

#include "preprocessing/AddressLayout.h"

#include "llvm/ADT/MapVector.h"
#include "llvm/IR/DataLayout.h"
#include "llvm/IR/DerivedTypes.h"
#include "llvm/IR/GlobalVariable.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/Operator.h"

#include <vector>

using namespace llvm;

namespace mirzel {
namespace LLVMPreprocessing {

namespace {

using Place = AddressLayout::Place;
using Index = AddressLayout::Index;
using Terms = SmallVector<std::pair<Value const *, int64_t>, 2>;

/// Beyond these an address is not followed: it has no place.
constexpr unsigned MaxDepth = 32;
constexpr unsigned MaxSteps = 64;
constexpr unsigned MaxOffsetBits = 48;

Place unplaced() {
  Place P;
  P.kind = Place::Unplaced;
  return P;
}

/// A cast from a pointer to a pointer: the address stays, the type it is
/// read in may change.
bool isPointerCast(Value const *V) {
  auto const *O = dyn_cast<Operator>(V);
  return O &&
         (O->getOpcode() == Instruction::BitCast ||
          O->getOpcode() == Instruction::AddrSpaceCast) &&
         V->getType()->isPointerTy() &&
         O->getOperand(0)->getType()->isPointerTy();
}

Type const *pointeeOf(Type const *T) {
  auto const *P = dyn_cast<PointerType>(T);
  return P && !P->isOpaque() ? P->getNonOpaquePointerElementType() : nullptr;
}

int64_t floorDivision(int64_t Dividend, int64_t Divisor) {
  int64_t Quotient = Dividend / Divisor;
  if (Dividend % Divisor != 0 && (Dividend < 0) != (Divisor < 0))
    --Quotient;
  return Quotient;
}

uint64_t sizeOf(DataLayout const &Layout, Type const *T) {
  Type *Mutable = const_cast<Type *>(T);
  if (!Mutable->isSized())
    return 0;
  TypeSize Size = Layout.getTypeAllocSize(Mutable);
  return Size.isScalable() ? 0 : Size.getFixedSize();
}

bool isOpenEnded(DataLayout const &Layout, Type const *T, unsigned Depth = 0);

/// The member of S whose memory runs on past S's end (followed by members
/// of no size only); -1 where there is none.
int openMember(DataLayout const &Layout, StructType const *S, unsigned Depth) {
  for (unsigned K = S->getNumElements(); K-- > 0;) {
    Type const *Member = S->getElementType(K);
    if (isOpenEnded(Layout, Member, Depth + 1))
      return int(K);
    if (sizeOf(Layout, Member) != 0)
      return -1;
  }
  return -1;
}

bool isOpenEnded(DataLayout const &Layout, Type const *T, unsigned Depth) {
  if (Depth > MaxDepth)
    return false;
  if (auto const *A = dyn_cast<ArrayType>(T))
    return A->getNumElements() == 0 ||
           isOpenEnded(Layout, A->getElementType(), Depth + 1);
  if (auto const *S = dyn_cast<StructType>(T))
    return !S->isOpaque() && openMember(Layout, S, Depth) >= 0;
  return false;
}

/// Moves the terms whose factor is a multiple of Size into an index of
/// elements of that size, and returns it.
Index takeWholeSteps(int64_t Constant, Terms &Remaining, int64_t Size) {
  Index Result;
  Result.constant = Constant;
  Terms Kept;
  for (auto const &Term : Remaining) {
    if (Term.second % Size == 0)
      Result.terms.emplace_back(Term.first, Term.second / Size);
    else
      Kept.push_back(Term);
  }
  Remaining = std::move(Kept);
  return Result;
}

/// The member of S that holds byte Offset: the one whose bytes cover it,
/// or else the one that runs on past S's end, where the offset lies at or
/// after its start; -1 where the offset falls into padding or outside.
int memberAt(DataLayout const &Layout, StructType const *S, int64_t Offset) {
  if (Offset < 0)
    return -1;
  StructLayout const *Fields =
      Layout.getStructLayout(const_cast<StructType *>(S));
  for (unsigned K = 0; K < S->getNumElements(); ++K) {
    uint64_t First = Fields->getElementOffset(K);
    uint64_t Size = sizeOf(Layout, S->getElementType(K));
    if (uint64_t(Offset) >= First && uint64_t(Offset) < First + Size)
      return int(K);
  }
  int Open = openMember(Layout, S, 0);
  if (Open >= 0 && uint64_t(Offset) >= Fields->getElementOffset(Open))
    return Open;
  return -1;
}

/// The indices that name, in the layout of Own, the cell of type Target at
/// Offset plus the sum of the terms (bytes); false where there is none.
/// Where the start is one object (OneObject), its first index is 0.
bool placeIn(DataLayout const &Layout, Type const *Own, bool OneObject,
             int64_t Offset, Terms Remaining, Type const *Target,
             SmallVectorImpl<Index> &Out) {
  int64_t Size = int64_t(sizeOf(Layout, Own));
  if (Size == 0)
    return false;
  // Memory that runs on past its size is one object as well: C has no
  // array of such structures, so an offset past the end lies in its last
  // member, never in a next object's first members.
  if (OneObject || isOpenEnded(Layout, Own)) {
    if (Offset < 0)
      return false;
    Out.push_back(Index());
  } else {
    int64_t Whole = floorDivision(Offset, Size);
    Out.push_back(takeWholeSteps(Whole, Remaining, Size));
    Offset -= Whole * Size;
  }
  Type const *Current = Own;
  for (unsigned Depth = 0; Depth < MaxDepth; ++Depth) {
    if (Remaining.empty() && Offset == 0 && Current == Target)
      return true;
    if (auto const *S = dyn_cast<StructType>(Current)) {
      if (S->isOpaque())
        return false;
      int Member = memberAt(Layout, S, Offset);
      if (Member < 0)
        return false;
      Index Field;
      Field.constant = Member;
      Out.push_back(Field);
      Offset -= int64_t(Layout.getStructLayout(const_cast<StructType *>(S))
                            ->getElementOffset(unsigned(Member)));
      Current = S->getElementType(unsigned(Member));
    } else if (auto const *A = dyn_cast<ArrayType>(Current)) {
      Type const *Element = A->getElementType();
      int64_t ElementSize = int64_t(sizeOf(Layout, Element));
      if (ElementSize == 0) {
        // Elements of no size all lie at the array's start.
        Out.push_back(Index());
        Current = Element;
        continue;
      }
      int64_t Whole = floorDivision(Offset, ElementSize);
      if (Whole < 0 ||
          (A->getNumElements() != 0 && uint64_t(Whole) >= A->getNumElements()))
        return false;
      Out.push_back(takeWholeSteps(Whole, Remaining, ElementSize));
      Offset -= Whole * ElementSize;
      Current = Element;
    } else {
      return false;
    }
  }
  return false;
}

} // namespace

bool AddressLayout::runsPastItsSize(DataLayout const &Layout, Type const *T) {
  return isOpenEnded(Layout, T);
}

Type const *AddressLayout::ownTypeOf(Value const *Pointer) {
  if (auto const *G = dyn_cast<GlobalVariable>(Pointer))
    return G->getValueType();
  if (auto const *Slot = dyn_cast<AllocaInst>(Pointer))
    return Slot->getAllocatedType();
  return pointeeOf(Pointer->getType());
}

AddressLayout::Place const &AddressLayout::placeOf(Value const *Address) {
  auto Found = places.find(Address);
  if (Found != places.end())
    return Found->second;
  Place Computed = compute(Address);
  return places.insert({Address, std::move(Computed)}).first->second;
}

AddressLayout::Place AddressLayout::compute(Value const *Address) {
  if (!Address->getType()->isPointerTy() ||
      (!isa<GEPOperator>(Address) && !isPointerCast(Address)))
    return Place();
  // The steps from the start up to the address.
  std::vector<Value const *> Steps;
  Value const *Start = Address;
  while (isa<GEPOperator>(Start) || isPointerCast(Start)) {
    if (Steps.size() == MaxSteps)
      return unplaced();
    Steps.push_back(Start);
    Start = cast<Operator>(Start)->getOperand(0);
  }
  Type const *Own = ownTypeOf(Start);
  // Without a type of its own (an opaque pointer) the memory is read as
  // the indices say.
  if (!Own)
    return Place();
  // The type each step reads the memory in, against the one it has there.
  Type const *Read = Own;
  bool Reinterpreted = false;
  for (auto Step = Steps.rbegin(); Step != Steps.rend(); ++Step) {
    if (auto const *GEP = dyn_cast<GEPOperator>(*Step)) {
      Reinterpreted |= GEP->getSourceElementType() != Read;
      Read = GEP->getResultElementType();
    } else if (Type const *To = pointeeOf((*Step)->getType())) {
      Reinterpreted |= To != Read;
      Read = To;
    }
  }
  if (!Reinterpreted)
    return Place();

  // The byte offset from the start, in the types the indices were written
  // for.
  unsigned Width = layout.getIndexTypeSizeInBits(Start->getType());
  MapVector<Value *, APInt> Variables;
  APInt Constant(Width, 0);
  for (Value const *Step : Steps)
    if (auto const *GEP = dyn_cast<GEPOperator>(Step))
      if (GEP->getPointerOperandType()->isVectorTy() ||
          layout.getIndexSizeInBits(GEP->getPointerAddressSpace()) != Width ||
          !GEP->collectOffset(layout, Width, Variables, Constant))
        return unplaced();
  if (Constant.getMinSignedBits() > MaxOffsetBits)
    return unplaced();
  Terms Remaining;
  for (auto const &Variable : Variables) {
    if (Variable.second.getMinSignedBits() > MaxOffsetBits)
      return unplaced();
    if (!Variable.second.isZero())
      Remaining.emplace_back(Variable.first, Variable.second.getSExtValue());
  }

  // A global or a single allocation is one object: nothing lies past it.
  auto const *Slot = dyn_cast<AllocaInst>(Start);
  bool OneObject =
      isa<GlobalVariable>(Start) || (Slot && !Slot->isArrayAllocation());
  Place Result;
  Result.kind = Place::Placed;
  Result.start = Start;
  if (!placeIn(layout, Own, OneObject, Constant.getSExtValue(), Remaining,
               Read, Result.indices))
    return unplaced();
  return Result;
}

} // namespace LLVMPreprocessing
} // namespace mirzel
