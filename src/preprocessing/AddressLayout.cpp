//===- AddressLayout.cpp - Where an address lies in its memory's own layout ===//

#include "preprocessing/AddressLayout.h"

#include "llvm/ADT/DenseSet.h"
#include "llvm/IR/DataLayout.h"
#include "llvm/IR/DebugInfoMetadata.h"
#include "llvm/IR/DerivedTypes.h"
#include "llvm/IR/GlobalVariable.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/Module.h"
#include "llvm/IR/Operator.h"

#include <vector>

using namespace llvm;

namespace mirzel {
namespace LLVMPreprocessing {

namespace {

using Place = AddressLayout::Place;
using Index = AddressLayout::Index;

/// Beyond these an address is not followed: it has no place.
constexpr unsigned MaxDepth = 32;
constexpr unsigned MaxSteps = 64;
constexpr int64_t MaxOffset = int64_t(1) << 47;
/// Beyond this many pointers an address may come from, its reads name no
/// cell.
constexpr unsigned MaxOrigins = 4096;

/// One index of a getelementptr: its value, the bytes one unit of it moves
/// the address by (none for a field), the extent of the array it indexes
/// (0 where none is declared: the first index, which steps over whole
/// objects, and an array of no extent) and the bytes a field adds.
struct Level {
  Value const *index;
  int64_t step;
  uint64_t extent;
  int64_t fieldBytes;
};

/// A variable part of a byte offset: Value times Factor bytes, an index
/// into an array of Extent elements (0: of no declared extent).
struct Term {
  Value const *value;
  int64_t factor;
  uint64_t extent;
};
using Terms = SmallVector<Term, 2>;

Place unplaced() {
  Place P;
  P.kind = Place::Unplaced;
  return P;
}

Place asWritten(Value const *Start, Type const *Own) {
  Place P;
  P.start = Start;
  P.own = Own;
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

/// The getelementptrs and casts from Address back to where they start,
/// which it returns; null where there are too many to follow.
Value const *stepsTo(Value const *Address, std::vector<Value const *> &Steps) {
  Value const *Start = Address;
  while (isa<GEPOperator>(Start) || isPointerCast(Start)) {
    if (Steps.size() == MaxSteps)
      return nullptr;
    Steps.push_back(Start);
    Start = cast<Operator>(Start)->getOperand(0);
  }
  return Start;
}

/// The vector an index of GEP steps into whose constant is beyond its
/// elements: the address then lies in the memory after the vector (clang
/// folds `((int *)&s)[5]` on a structure that starts with a vector of 4
/// into an index 5 of that vector). Null where there is none.
Type const *vectorLeftBy(GEPOperator const *GEP) {
  if (GEP->getNumIndices() < 2)
    return nullptr;
  Type const *Current = GEP->getSourceElementType();
  for (auto Index = GEP->idx_begin() + 1; Index != GEP->idx_end(); ++Index) {
    if (auto const *S = dyn_cast<StructType>(Current)) {
      auto const *Field = dyn_cast<ConstantInt>(Index->get());
      if (!Field || Field->getZExtValue() >= S->getNumElements())
        return nullptr;
      Current = S->getElementType(unsigned(Field->getZExtValue()));
    } else if (auto const *A = dyn_cast<ArrayType>(Current)) {
      Current = A->getElementType();
    } else if (auto const *V = dyn_cast<FixedVectorType>(Current)) {
      auto const *Element = dyn_cast<ConstantInt>(Index->get());
      if (Element && (Element->getBitWidth() > 64 ||
                      Element->getSExtValue() < 0 ||
                      uint64_t(Element->getSExtValue()) >= V->getNumElements()))
        return V;
      Current = V->getElementType();
    } else {
      return nullptr;
    }
  }
  return nullptr;
}

/// The type the steps read memory of type Own in: Own itself where each
/// reads the memory in the type it has there, or else a sign that one
/// does not (the type read otherwise, or null).
Type const *readType(std::vector<Value const *> const &Steps, Type const *Own) {
  Type const *Read = Own;
  bool Reinterpreted = false;
  for (auto Step = Steps.rbegin(); Step != Steps.rend(); ++Step) {
    if (auto const *GEP = dyn_cast<GEPOperator>(*Step)) {
      Reinterpreted |= GEP->getSourceElementType() != Read || vectorLeftBy(GEP);
      Read = GEP->getResultElementType();
    } else if (Type const *To = pointeeOf((*Step)->getType())) {
      Reinterpreted |= To != Read;
      Read = To;
    }
  }
  if (!Reinterpreted)
    return Own;
  return Read != Own ? Read : nullptr;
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

bool fits(int64_t Value) { return Value > -MaxOffset && Value < MaxOffset; }

/// The bytes from one element of V to the next, as those of an array of
/// its elements; 0 where its elements do not each fill whole bytes (a
/// vector of i1 packs them into bits).
int64_t elementStep(DataLayout const &Layout, FixedVectorType const *V) {
  Type *Element = V->getElementType();
  if (!Element->isSized())
    return 0;
  uint64_t Bytes = sizeOf(Layout, Element);
  if (Bytes == 0 || Layout.getTypeSizeInBits(Element) != Bytes * 8 ||
      sizeOf(Layout, V) < Bytes * V->getNumElements())
    return 0;
  return int64_t(Bytes);
}

/// The levels GEP's indices step over, in the types they were written for;
/// false where one is no array or structure of a fixed size.
bool levelsOf(DataLayout const &Layout, GEPOperator const *GEP,
              SmallVectorImpl<Level> &Out) {
  if (GEP->getType()->isVectorTy())
    return false;
  Type const *Current = GEP->getSourceElementType();
  bool First = true;
  for (Use const &Operand : GEP->indices()) {
    Value const *Index = Operand.get();
    if (!Index->getType()->isIntegerTy() || !Current->isSized())
      return false;
    if (First) {
      // Whole objects of the type the address points to.
      Out.push_back({Index, int64_t(sizeOf(Layout, Current)), 0, 0});
      First = false;
    } else if (auto const *S = dyn_cast<StructType>(Current)) {
      auto const *Field = dyn_cast<ConstantInt>(Index);
      if (!Field || Field->getZExtValue() >= S->getNumElements())
        return false;
      unsigned K = unsigned(Field->getZExtValue());
      Out.push_back({Index, 0, 0,
                     int64_t(Layout.getStructLayout(const_cast<StructType *>(S))
                                 ->getElementOffset(K))});
      Current = S->getElementType(K);
    } else if (auto const *A = dyn_cast<ArrayType>(Current)) {
      Current = A->getElementType();
      if (!Current->isSized())
        return false;
      Out.push_back(
          {Index, int64_t(sizeOf(Layout, Current)), A->getNumElements(), 0});
    } else if (auto const *V = dyn_cast<FixedVectorType>(Current)) {
      // A vector is stepped into as an array of its elements.
      int64_t Step = elementStep(Layout, V);
      if (Step == 0)
        return false;
      Current = V->getElementType();
      Out.push_back({Index, Step, V->getNumElements(), 0});
    } else {
      return false;
    }
    if (!fits(Out.back().step) || !fits(Out.back().fieldBytes))
      return false;
  }
  return true;
}

/// Adds the byte offset of GEP's indices to Constant and Variables; false
/// where it cannot be followed.
bool addOffset(DataLayout const &Layout, GEPOperator const *GEP,
               int64_t &Constant, Terms &Variables) {
  SmallVector<Level, 4> Levels;
  if (!levelsOf(Layout, GEP, Levels))
    return false;
  for (Level const &L : Levels) {
    Constant += L.fieldBytes;
    if (L.step == 0)
      continue;
    if (auto const *C = dyn_cast<ConstantInt>(L.index)) {
      int64_t Product;
      if (C->getBitWidth() > 64 ||
          __builtin_mul_overflow(L.step, C->getSExtValue(), &Product) ||
          !fits(Product))
        return false;
      Constant += Product;
    } else {
      Variables.push_back({L.index, L.step, L.extent});
    }
    if (!fits(Constant))
      return false;
  }
  return true;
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

/// The index of a level of Size bytes whose elements lie at Constant: the
/// terms that step over whole elements of it go into the index. On the
/// level of whole objects (Whole) any multiple of Size does; in an array
/// of Extent elements (0: of no extent) only a term that steps over one
/// element, through an array of that extent, names the same cells, and any
/// other multiple of Size leaves the place unknown (false).
bool takeSteps(int64_t Constant, Terms &Remaining, int64_t Size, bool Whole,
               uint64_t Extent, Index &Result) {
  Result.constant = Constant;
  Result.step = Size;
  Terms Kept;
  for (Term const &T : Remaining) {
    if (T.factor % Size != 0)
      Kept.push_back(T);
    else if (Whole)
      Result.terms.emplace_back(T.value, T.factor / Size);
    else if (T.factor == Size && (Extent == 0 || T.extent == Extent))
      Result.terms.emplace_back(T.value, 1);
    else
      return false;
  }
  Remaining = std::move(Kept);
  return true;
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
             Place &Out) {
  int64_t Size = int64_t(sizeOf(Layout, Own));
  if (Size == 0)
    return false;
  // Memory that runs on past its size is one object as well: C has no
  // array of such structures, so an offset past the end lies in its last
  // member, never in a next object's first members.
  if (OneObject || isOpenEnded(Layout, Own)) {
    if (Offset < 0)
      return false;
    Index First;
    First.step = Size;
    Out.indices.push_back(First);
  } else {
    int64_t Whole = floorDivision(Offset, Size);
    Index First;
    if (!takeSteps(Whole, Remaining, Size, true, 0, First))
      return false;
    Out.indices.push_back(First);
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
      Out.indices.push_back(Field);
      int64_t Start =
          int64_t(Layout.getStructLayout(const_cast<StructType *>(S))
                      ->getElementOffset(unsigned(Member)));
      Out.fields += Start;
      Offset -= Start;
      Current = S->getElementType(unsigned(Member));
    } else if (auto const *V = dyn_cast<FixedVectorType>(Current)) {
      // The elements of a vector are cells as an array's are.
      int64_t ElementSize = elementStep(Layout, V);
      int64_t Whole = ElementSize ? floorDivision(Offset, ElementSize) : -1;
      if (Whole < 0 || uint64_t(Whole) >= V->getNumElements())
        return false;
      Index Cell;
      if (!takeSteps(Whole, Remaining, ElementSize, false, V->getNumElements(),
                     Cell))
        return false;
      Out.indices.push_back(Cell);
      Offset -= Whole * ElementSize;
      Current = V->getElementType();
    } else if (auto const *A = dyn_cast<ArrayType>(Current)) {
      Type const *Element = A->getElementType();
      int64_t ElementSize = int64_t(sizeOf(Layout, Element));
      if (ElementSize == 0) {
        // Elements of no size all lie at the array's start.
        Out.indices.push_back(Index());
        Current = Element;
        continue;
      }
      int64_t Whole = floorDivision(Offset, ElementSize);
      if (Whole < 0 ||
          (A->getNumElements() != 0 && uint64_t(Whole) >= A->getNumElements()))
        return false;
      Index Cell;
      if (!takeSteps(Whole, Remaining, ElementSize, false, A->getNumElements(),
                     Cell))
        return false;
      Out.indices.push_back(Cell);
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

bool AddressLayout::bytesOf(DataLayout const &Layout, GEPOperator const *GEP,
                            SmallVectorImpl<int64_t> &Steps, int64_t &Fields) {
  SmallVector<Level, 4> Levels;
  if (!levelsOf(Layout, GEP, Levels))
    return false;
  Fields = 0;
  for (Level const &L : Levels) {
    Steps.push_back(L.step);
    Fields += L.fieldBytes;
  }
  return fits(Fields);
}

namespace {

/// D past typedefs and qualifiers; Named takes the last typedef's name (an
/// unnamed structure takes it as its type's name).
DIType const *plainType(DIType const *D, StringRef &Named) {
  while (auto const *Derived = dyn_cast_or_null<DIDerivedType>(D)) {
    switch (Derived->getTag()) {
    case dwarf::DW_TAG_typedef:
      Named = Derived->getName();
      LLVM_FALLTHROUGH;
    case dwarf::DW_TAG_const_type:
    case dwarf::DW_TAG_volatile_type:
    case dwarf::DW_TAG_restrict_type:
    case dwarf::DW_TAG_atomic_type:
      D = Derived->getBaseType();
      continue;
    default:
      return D;
    }
  }
  return D;
}

/// The name of a structure or union type without its kind and without the
/// number that tells apart types of one name (`struct.Pair.0` is Pair).
StringRef nameOfRecord(StructType const *T) {
  if (T->isLiteral() || !T->hasName())
    return StringRef();
  StringRef Name = T->getName();
  if (!Name.consume_front("struct.") && !Name.consume_front("union.") &&
      !Name.consume_front("class."))
    return StringRef();
  StringRef Base = Name.rsplit('.').first;
  StringRef Number = Name.rsplit('.').second;
  if (Base != Name && !Number.empty() &&
      Number.find_first_not_of("0123456789") == StringRef::npos)
    return Base;
  return Name;
}

/// Whether T is the type D declares: a structure or union of D's name and
/// size, an array whose innermost elements are of D's element type, a
/// scalar of D's size.
bool isDeclaredType(DataLayout const &Layout, Type const *T,
                    DIType const *D) {
  StringRef Named;
  D = plainType(D, Named);
  if (!D || !T->isSized())
    return false;
  auto const *Composite = dyn_cast<DICompositeType>(D);
  if (Composite && Composite->getTag() == dwarf::DW_TAG_array_type) {
    if (!isa<ArrayType>(T))
      return false;
    while (auto const *Array = dyn_cast<ArrayType>(T))
      T = Array->getElementType();
    return isDeclaredType(Layout, T, Composite->getBaseType());
  }
  uint64_t Bits = D->getSizeInBits();
  if (Bits != 0 && sizeOf(Layout, T) * 8 != Bits)
    return false;
  if (Composite) {
    if (Composite->getTag() != dwarf::DW_TAG_structure_type &&
        Composite->getTag() != dwarf::DW_TAG_union_type &&
        Composite->getTag() != dwarf::DW_TAG_class_type)
      return false;
    StringRef Name =
        Composite->getName().empty() ? Named : Composite->getName();
    // clang names a structure without a name of either kind `anon`.
    if (Name.empty())
      Name = "anon";
    auto const *Record = dyn_cast<StructType>(T);
    return Record && nameOfRecord(Record) == Name;
  }
  return Bits != 0 && !isa<StructType>(T) && !isa<ArrayType>(T);
}

} // namespace

Value const *AddressLayout::declaredViewOf(GlobalVariable const *G) {
  Type const *Value = G->getValueType();
  auto const *Literal = dyn_cast<StructType>(Value);
  if (!Literal || !Literal->isLiteral() || !Value->isSized() ||
      !G->getParent())
    return G;
  // Only the debug record tells the C type; without it the initialiser's
  // layout names the cells.
  SmallVector<DIGlobalVariableExpression *, 1> Records;
  G->getDebugInfo(Records);
  if (Records.size() != 1 || !Records.front()->getVariable())
    return G;
  DIType const *Declared = Records.front()->getVariable()->getType();
  DataLayout const &Layout = G->getParent()->getDataLayout();
  uint64_t Size = sizeOf(Layout, Value);
  llvm::Value const *View = nullptr;
  for (User const *U : G->users()) {
    if (!isPointerCast(U))
      continue;
    Type const *To = pointeeOf(U->getType());
    if (!To || sizeOf(Layout, To) != Size ||
        !isDeclaredType(Layout, To, Declared))
      continue;
    if (View && pointeeOf(View->getType()) != To)
      return G;
    // A constant cast is the same wherever it is used.
    if (!View || isa<Constant>(U))
      View = U;
  }
  return View ? View : G;
}

Type const *AddressLayout::declaredTypeOf(GlobalVariable const *G) {
  Value const *View = declaredViewOf(G);
  return View == G ? G->getValueType() : pointeeOf(View->getType());
}

Value const *AddressLayout::readsAnotherType(Value const *Address) {
  std::vector<Value const *> Steps;
  Value const *Start = stepsTo(Address, Steps);
  if (!Start)
    return Address;
  Type const *Own = ownTypeOf(Start);
  return Own && readType(Steps, Own) != Own ? Start : nullptr;
}

Type const *AddressLayout::ownTypeOf(Value const *Pointer) {
  if (auto const *G = dyn_cast<GlobalVariable>(Pointer))
    return declaredTypeOf(G);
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
    return asWritten(Address, Address->getType()->isPointerTy()
                                  ? ownTypeOf(Address)
                                  : nullptr);
  std::vector<Value const *> Steps;
  Value const *Start = stepsTo(Address, Steps);
  if (!Start)
    return unplaced();
  Type const *Own = ownTypeOf(Start);
  // Without a type of its own (an opaque pointer) the memory is read as
  // the indices say.
  Type const *Read = Own ? readType(Steps, Own) : nullptr;
  if (!Own || Read == Own)
    return asWritten(Start, Own);

  // The byte offset from the start, in the types the indices were written
  // for.
  // Offsets in address spaces of other index widths do not add up.
  unsigned Width = layout.getIndexTypeSizeInBits(
      const_cast<Type *>(Start->getType()));
  int64_t Constant = 0;
  Terms Variables;
  for (Value const *Step : Steps)
    if (auto const *GEP = dyn_cast<GEPOperator>(Step))
      if (layout.getIndexSizeInBits(GEP->getPointerAddressSpace()) != Width ||
          !addOffset(layout, GEP, Constant, Variables))
        return unplaced();

  // A global or a single allocation is one object: nothing lies past it.
  auto const *Slot = dyn_cast<AllocaInst>(Start);
  bool OneObject =
      isa<GlobalVariable>(Start) || (Slot && !Slot->isArrayAllocation());
  Place Result;
  Result.kind = Place::Placed;
  Result.start = Start;
  Result.own = Own;
  if (!placeIn(layout, Own, OneObject, Constant, Variables,
               pointeeOf(Address->getType()), Result))
    return unplaced();
  return Result;
}

namespace {

/// The unit the integer reading of addresses counts in: every index that
/// adds to an address steps over Unit bytes, and the fields it passes lie
/// at their indices times Unit.
class UnitOfAddresses {
public:
  /// An index of Step bytes that adds to the address.
  void step(int64_t Step) {
    if (Step <= 0 || (unit != 0 && unit != Step))
      consistent = false;
    else
      unit = Step;
  }
  /// Fields whose indices add up to Indices and whose bytes to Bytes.
  void fields(int64_t Indices, int64_t Bytes) {
    if (Indices != 0 || Bytes != 0)
      fieldSums.push_back({Indices, Bytes});
  }
  /// Whether no index nor field adds to the addresses.
  bool addsNothing() const {
    return consistent && unit == 0 && fieldSums.empty();
  }
  bool holds() {
    if (!consistent)
      return false;
    for (auto const &Sum : fieldSums) {
      if (unit == 0 && Sum.first != 0 && Sum.second % Sum.first == 0)
        unit = Sum.second / Sum.first;
      if (unit == 0 || Sum.first * unit != Sum.second)
        return false;
    }
    return true;
  }

private:
  int64_t unit = 0;
  bool consistent = true;
  SmallVector<std::pair<int64_t, int64_t>, 4> fieldSums;
};

bool isZero(Value const *V) {
  auto const *C = dyn_cast<ConstantInt>(V);
  return C && C->isZero();
}

} // namespace

bool AddressLayout::countInOneUnit(Value const *A, Value const *B) {
  UnitOfAddresses Unit;
  bool Unknown = false;
  SmallVector<Value const *, 8> Stack{A, B};
  DenseSet<Value const *> Seen{A, B};
  auto Follow = [&](Value const *V) {
    if (Seen.insert(V).second)
      Stack.push_back(V);
  };
  while (!Stack.empty()) {
    if (Seen.size() > MaxOrigins)
      return false;
    Value const *V = Stack.pop_back_val();
    if (!V->getType()->isPointerTy())
      continue;
    Place const &Where = placeOf(V);
    if (Where.kind == Place::Placed) {
      // Read as the indices in the start's own layout.
      int64_t FieldIndices = 0;
      for (Index const &I : Where.indices) {
        if (I.step == 0)
          FieldIndices += I.constant;
        else if (I.constant != 0 || !I.terms.empty())
          Unit.step(I.step);
      }
      Unit.fields(FieldIndices, Where.fields);
      Follow(Where.start);
    } else if (auto const *GEP = dyn_cast<GEPOperator>(V)) {
      SmallVector<int64_t, 4> Steps;
      int64_t Fields;
      if (!bytesOf(layout, GEP, Steps, Fields))
        return false;
      int64_t FieldIndices = 0;
      unsigned Level = 0;
      for (Use const &Operand : GEP->indices()) {
        int64_t Step = Steps[Level++];
        if (Step == 0)
          FieldIndices += int64_t(cast<ConstantInt>(Operand)->getZExtValue());
        else if (!isZero(Operand.get()))
          Unit.step(Step);
      }
      Unit.fields(FieldIndices, Fields);
      Follow(GEP->getPointerOperand());
    } else if (isPointerCast(V)) {
      Follow(cast<Operator>(V)->getOperand(0));
    } else if (auto const *Phi = dyn_cast<PHINode>(V)) {
      for (Value const *Incoming : Phi->incoming_values())
        Follow(Incoming);
    } else if (auto const *Choice = dyn_cast<SelectInst>(V)) {
      Follow(Choice->getTrueValue());
      Follow(Choice->getFalseValue());
    } else if (auto const *Load = dyn_cast<LoadInst>(V)) {
      // A pointer read from memory counts as the stored pointers the
      // translation may take for it; where it takes none, nothing tells
      // what the pointer counts in, so it only compares with addresses
      // that add no index (a list's next pointer with null).
      SmallVector<Value const *, 4> Stored;
      if (stored)
        stored(Load, Stored);
      Unknown |= Stored.empty();
      for (Value const *Pointer : Stored)
        Follow(Pointer);
    }
  }
  if (Unknown && !Unit.addsNothing())
    return false;
  return Unit.holds();
}

void AddressLayout::originsOf(Value const *Address,
                              SmallVectorImpl<Value const *> &Out) {
  Value const *Start = placeOf(Address).start;
  if (!Start)
    return;
  if (auto const *Phi = dyn_cast<PHINode>(Start)) {
    Out.append(Phi->value_op_begin(), Phi->value_op_end());
  } else if (auto const *Choice = dyn_cast<Operator>(Start)) {
    if (Choice->getOpcode() == Instruction::Select) {
      Out.push_back(Choice->getOperand(1));
      Out.push_back(Choice->getOperand(2));
    }
  }
  if (auto const *Load = dyn_cast<LoadInst>(Start))
    if (stored && Load->getType()->isPointerTy())
      stored(Load, Out);
}

bool AddressLayout::namesCell(Value const *Address) {
  auto Found = named.find(Address);
  if (Found != named.end())
    return Found->second;
  // Every pointer the address may come from, each with those its start
  // may be; then, until nothing changes, a pointer without a place, or one
  // that may come from such a pointer, names no cell.
  std::vector<Value const *> Pending;
  DenseMap<Value const *, SmallVector<Value const *, 2>> Origins;
  SmallVector<Value const *, 8> Stack{Address};
  DenseSet<Value const *> Seen{Address};
  while (!Stack.empty()) {
    if (Pending.size() == MaxOrigins)
      return false;
    Value const *V = Stack.pop_back_val();
    Pending.push_back(V);
    SmallVector<Value const *, 2> &From = Origins[V];
    originsOf(V, From);
    for (Value const *Origin : From)
      if (!named.count(Origin) && Seen.insert(Origin).second)
        Stack.push_back(Origin);
  }
  DenseMap<Value const *, bool> Lost;
  for (Value const *V : Pending)
    Lost[V] = placeOf(V).kind == Place::Unplaced;
  for (bool Changed = true; Changed;) {
    Changed = false;
    for (Value const *V : Pending) {
      if (Lost[V])
        continue;
      for (Value const *Origin : Origins[V]) {
        auto Known = named.find(Origin);
        if (Known != named.end() ? !Known->second : Lost[Origin]) {
          Lost[V] = Changed = true;
          break;
        }
      }
    }
  }
  for (Value const *V : Pending)
    named[V] = !Lost[V];
  return named[Address];
}

} // namespace LLVMPreprocessing
} // namespace mirzel
