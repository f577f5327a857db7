//===- DeclaredTypes.cpp - What debug information declares of memory -----===//

#include "DeclaredTypes.h"

#include "llvm/ADT/APInt.h"
#include "llvm/BinaryFormat/Dwarf.h"
#include "llvm/IR/DataLayout.h"
#include "llvm/IR/DebugInfoMetadata.h"
#include "llvm/IR/DerivedTypes.h"
#include "llvm/IR/Function.h"
#include "llvm/IR/InstIterator.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/IntrinsicInst.h"
#include "llvm/IR/Module.h"

#include <set>

using namespace llvm;

namespace mirzel::counting {

// Reads from debug information which source types lie behind LLVM types, chiefly to tell the width
// and sign of integers. integerCells walks an LLVM type and its declared type in step, with
// fieldType pairing each structure field with a member. ArgumentDeclarations links each argument
// to the source parameter it carries, using the declared stack slots and the stores into them, so
// it has to run while those still exist; its entries then resolve to a value type or a pointed-to
// type. Where a match is unclear, the answer is null, no value or a default entry instead of a
// guess. The results point into the context's metadata, which must outlive them.
DIType const *strippedType(DIType const *T) {
  while (auto const *Derived = dyn_cast_or_null<DIDerivedType>(T)) {
    unsigned Tag = Derived->getTag();
    if (Tag != dwarf::DW_TAG_typedef && Tag != dwarf::DW_TAG_const_type &&
        Tag != dwarf::DW_TAG_volatile_type &&
        Tag != dwarf::DW_TAG_restrict_type && Tag != dwarf::DW_TAG_atomic_type)
      break;
    // The base is null for void, as in "const void"; that ends the loop and null is returned.
    T = Derived->getBaseType();
  }
  return T;
}

bool isUnsignedType(DIType const *T) {
  auto const *Basic = dyn_cast_or_null<DIBasicType>(strippedType(T));
  return Basic && (Basic->getEncoding() == dwarf::DW_ATE_unsigned ||
                   Basic->getEncoding() == dwarf::DW_ATE_unsigned_char ||
                   Basic->getEncoding() == dwarf::DW_ATE_boolean);
}

// Anything but an array comes back unchanged, so the call can be repeated for each array level:
// "int a[2][3]" gives int, and int gives int again.
DIType const *elementType(DIType const *T) {
  auto const *Composite = dyn_cast_or_null<DICompositeType>(strippedType(T));
  if (Composite && Composite->getTag() == dwarf::DW_TAG_array_type)
    return Composite->getBaseType();
  return T;
}

// Null has two meanings here: not a pointer, or a pointer to void.
DIType const *pointeeType(DIType const *T) {
  auto const *Pointer = dyn_cast_or_null<DIDerivedType>(strippedType(T));
  if (!Pointer || Pointer->getTag() != dwarf::DW_TAG_pointer_type)
    return nullptr;
  return Pointer->getBaseType();
}

// The value tells whether the type is unsigned; there is no value unless the type comes down to a
// basic type of exactly Bits bits.
std::optional<bool> declaredInteger(DIType const *T, uint64_t Bits) {
  DIType const *Plain = strippedType(T);
  // An enumeration counts as its underlying integer type, which may itself be a typedef.
  if (auto const *Enumeration = dyn_cast_or_null<DICompositeType>(Plain))
    if (Enumeration->getTag() == dwarf::DW_TAG_enumeration_type)
      Plain = strippedType(Enumeration->getBaseType());
  if (!isa_and_nonnull<DIBasicType>(Plain) || Plain->getSizeInBits() != Bits)
    return std::nullopt;
  return isUnsignedType(Plain);
}

// Keeps declaration order and leaves out static members, which take no room in the object, and
// elements that are no data members, such as base classes.
std::vector<DIDerivedType const *> membersOf(DICompositeType const *T) {
  std::vector<DIDerivedType const *> Members;
  for (DINode const *Node : T->getElements())
    if (auto const *Member = dyn_cast_or_null<DIDerivedType>(Node))
      if (Member->getTag() == dwarf::DW_TAG_member && !Member->isStaticMember())
        Members.push_back(Member);
  return Members;
}

namespace {

/// The alignment of a member's type in bits, or 0 where debug information
/// does not tell it.
uint64_t alignmentOf(DIDerivedType const *Member) {
  // An alignment written on the member wins over one on its type.
  if (Member->getAlignInBits())
    return Member->getAlignInBits();
  DIType const *T = strippedType(Member->getBaseType());
  if (!T)
    return 0;
  if (T->getAlignInBits())
    return T->getAlignInBits();
  // Debug information records only alignments that were requested, so a basic type or pointer is
  // taken to be aligned to its size; for other types the answer stays unknown.
  if (isa<DIBasicType>(T) || (isa<DIDerivedType>(T) &&
                              T->getTag() == dwarf::DW_TAG_pointer_type))
    return T->getSizeInBits();
  return 0;
}

/// The member of a structure (nested ones too) that starts at bit Offset
/// and is Bits wide: the parameter's part that one argument carries.
DIType const *memberAt(DIType const *T, uint64_t Offset, uint64_t Bits) {
  DIType const *Plain = strippedType(T);
  if (!Plain)
    return nullptr;
  // Returns T and not the stripped type, so typedefs and qualifiers stay visible to the caller.
  if (Offset == 0 && Plain->getSizeInBits() == Bits)
    return T;
  auto const *Composite = dyn_cast<DICompositeType>(Plain);
  if (!Composite || (Composite->getTag() != dwarf::DW_TAG_structure_type &&
                     Composite->getTag() != dwarf::DW_TAG_class_type))
    return nullptr;
  // For struct { int a; int b; } with Offset 32 and Bits 32, a ends at bit 32 and cannot hold the
  // range; b starts there, and the recursion with offset 0 returns int. A 64-bit argument that
  // carries both matched the structure itself above.
  for (DIDerivedType const *Member : membersOf(Composite)) {
    uint64_t Start = Member->getOffsetInBits();
    if (!Member->isBitField() && Start <= Offset &&
        Offset + Bits <= Start + Member->getSizeInBits())
      return memberAt(Member->getBaseType(), Offset - Start, Bits);
  }
  return nullptr;
}

/// Collects the integer cells of integerCells.
struct CellCollector {
  DataLayout const &DL;
  bool WithDebug;
  // Byte window, End excluded, counted from the start of the outermost type.
  uint64_t Start, End;
  std::vector<IntegerCell> &Cells;

  // At is the byte offset of T in the outermost type, and D its declared type, or null if unknown.
  void walk(Type *T, DIType const *D, uint64_t At) {
    // Opaque structures and the like have no size to ask the data layout for.
    if (!T->isSized())
      return;
    uint64_t Size = DL.getTypeStoreSize(T);
    if (At >= End || At + Size <= Start)
      return;
    if (auto *Integer = dyn_cast<IntegerType>(T)) {
      // Drops integers that the window cuts through and widths such as i1 that do not fill whole
      // bytes.
      if (At < Start || At + Size > End || Integer->getBitWidth() % 8 != 0)
        return;
      bool Unsigned = false;
      if (WithDebug) {
        std::optional<bool> Declared = declaredInteger(D, Integer->getBitWidth());
        if (!Declared)
          return;
        Unsigned = *Declared;
      }
      // Offsets are relative to the window: with Start 4, an integer at byte 8 is recorded at 4.
      Cells.push_back({At - Start, unsigned(Size), Unsigned});
    } else if (auto *Array = dyn_cast<ArrayType>(T)) {
      // C's arrays of arrays are one array type of debug information with
      // several ranges: its element type is the same for every level.
      DIType const *Element = elementType(D);
      // The allocation size includes tail padding, so it is the distance between elements. It is 0
      // for empty elements, and the loop then does not run.
      uint64_t Step = DL.getTypeAllocSize(Array->getElementType());
      for (uint64_t I = 0; I < Array->getNumElements() && Step; ++I)
        walk(Array->getElementType(), Element, At + I * Step);
    } else if (auto *Structure = dyn_cast<StructType>(T)) {
      auto const *Composite = dyn_cast_or_null<DICompositeType>(strippedType(D));
      if (WithDebug && !Composite)
        return;
      StructLayout const *Layout = DL.getStructLayout(Structure);
      // With debug information, padding fields match no member, get a null type and therefore
      // yield no cells.
      for (unsigned K = 0; K < Structure->getNumElements(); ++K)
        walk(Structure->getElementType(K),
             Composite ? fieldType(Composite, Structure, K, DL) : nullptr,
             At + Layout->getElementOffset(K));
    }
  }
};

} // namespace

DIType const *fieldType(DICompositeType const *T, StructType *Structure,
                        unsigned K, DataLayout const &DL) {
  std::vector<DIDerivedType const *> Members = membersOf(T);
  if (T->getTag() == dwarf::DW_TAG_union_type) {
    // Field 0 holds the union's storage; later fields are padding and have no declared type.
    if (K != 0)
      return nullptr;
    DIDerivedType const *Storage = nullptr;
    // Follows clang's layout: the most strictly aligned member gives the storage type, the larger
    // one on a tie, and the first on a full tie. For union { int i; double d; } that is d. One
    // member of unknown alignment leaves the choice open, so the search gives up.
    for (DIDerivedType const *Member : Members) {
      if (!alignmentOf(Member) || Member->isBitField())
        return nullptr;
      if (!Storage || alignmentOf(Member) > alignmentOf(Storage) ||
          (alignmentOf(Member) == alignmentOf(Storage) &&
           Member->getSizeInBits() > Storage->getSizeInBits()))
        Storage = Member;
    }
    uint64_t Bits = DL.getTypeSizeInBits(Structure->getElementType(0));
    if (Storage && Storage->getSizeInBits() == Bits)
      return Storage->getBaseType();
    // A union that its initializer sets through a smaller member is laid
    // out by that member: the integer members of its width, if they agree
    // in sign.
    DIType const *Found = nullptr;
    // With union { double d; int i; } set through i, field 0 is 32 bits wide, so d does not fit
    // and int is found. An additional unsigned member would disagree in sign and give null.
    for (DIDerivedType const *Member : Members) {
      std::optional<bool> Integral = declaredInteger(Member->getBaseType(), Bits);
      if (!Integral)
        continue;
      if (Found && *declaredInteger(Found, Bits) != *Integral)
        return nullptr;
      Found = Found ? Found : Member->getBaseType();
    }
    return Found;
  }
  uint64_t Offset = DL.getStructLayout(Structure)->getElementOffsetInBits(K);
  if (T->getTag() == dwarf::DW_TAG_array_type) {
    // An initialiser's layout of an array: a field that holds whole
    // elements is declared as they are.
    DIType const *Element = T->getBaseType();
    uint64_t Step = strippedType(Element) ? strippedType(Element)->getSizeInBits() : 0;
    uint64_t Bits = DL.getTypeAllocSizeInBits(Structure->getElementType(K));
    if (Step == 0 || Offset % Step != 0 || Bits % Step != 0)
      return nullptr;
    // "int a[100] = {1, 2}" may be laid out as i32, i32, [98 x i32]: each field yields int, the
    // array field because its elements are ints. A nested structure over several elements keeps
    // the array type, so that its own fields are divided by this same branch.
    return Bits == Step || isa<ArrayType>(Structure->getElementType(K)) ? Element
                                                                       : T;
  }
  if (T->getTag() != dwarf::DW_TAG_structure_type &&
      T->getTag() != dwarf::DW_TAG_class_type)
    return nullptr;
  DIType const *Found = nullptr;
  for (DIDerivedType const *Member : Members)
    if (Member->getOffsetInBits() == Offset) {
      // Two members can start at one offset when the first has no size; neither is then a certain
      // match. A bit-field need not fill the LLVM field.
      if (Found || Member->isBitField())
        return nullptr;
      Found = Member->getBaseType();
    }
  return Found;
}

// Offset is in bytes and memberAt counts bits. An argument passed in memory is only an address, so
// its value has no declared type.
DIType const *ArgumentDeclaration::valueType(DataLayout const &DL,
                                             Type *ArgumentType) const {
  if (!Parameter || InMemory || !ArgumentType->isSized())
    return nullptr;
  return memberAt(Parameter->getType(), Offset * 8,
                  DL.getTypeSizeInBits(ArgumentType));
}

DIType const *ArgumentDeclaration::pointedType(DataLayout const &DL,
                                               Type *ArgumentType) const {
  // The argument is the address of the parameter itself, so it points to the parameter's own type.
  if (Parameter && InMemory)
    return Parameter->getType();
  return pointeeType(valueType(DL, ArgumentType));
}

ArgumentDeclarations::ArgumentDeclarations(Module const &M) {
  DataLayout const &DL = M.getDataLayout();
  for (Function const &F : M) {
    if (F.isDeclaration())
      continue;
    // The storage of each parameter: a local variable, or the memory a
    // structure passed in memory lies in. Storage declared twice tells
    // nothing.
    std::map<Value const *, std::pair<DILocalVariable const *, Type *>> Storage;
    std::set<Value const *> Twice;
    for (Instruction const &I : instructions(F)) {
      auto const *Declare = dyn_cast<DbgDeclareInst>(&I);
      if (!Declare || !Declare->getVariable() || !Declare->getVariable()->isParameter())
        continue;
      Value const *Address = Declare->getAddress();
      Type *Stored = nullptr;
      // Two kinds of address count as storage: a stack slot, and an argument passed by value in
      // memory. Declarations at other addresses are ignored.
      if (auto const *Local = dyn_cast_or_null<AllocaInst>(Address))
        Stored = Local->getAllocatedType();
      else if (auto const *Passed = dyn_cast_or_null<Argument>(Address))
        if (Passed->hasByValAttr())
          Stored = Passed->getParamByValType();
      if (Stored && !Storage.emplace(Address, std::make_pair(Declare->getVariable(), Stored))
                         .second)
        Twice.insert(Address);
    }
    // Erased only after the scan: erasing at the second declaration would let a third one enter
    // the address again.
    for (Value const *Address : Twice)
      Storage.erase(Address);

    // Each argument starts with a default entry and keeps it when nothing below matches.
    Signature Declared{F.getFunctionType(),
                       std::vector<ArgumentDeclaration>(F.arg_size())};
    for (Argument const &A : F.args()) {
      ArgumentDeclaration &D = Declared.Arguments[A.getArgNo()];
      auto Own = Storage.find(&A);
      if (Own != Storage.end()) {
        D = {Own->second.first, Own->second.second, 0, true};
        continue;
      }
      // The argument's bytes stored into the parameter's storage, at the
      // place within it that the store says; stored twice, nowhere.
      std::vector<ArgumentDeclaration> Stores;
      for (User const *U : A.users()) {
        auto const *Store = dyn_cast<StoreInst>(U);
        // Skips stores that use the argument as the address instead of storing it.
        if (!Store || Store->getValueOperand() != &A)
          continue;
        Value const *Address = Store->getPointerOperand();
        // The offset must have the pointer's index width, which stripAndAccumulateConstantOffsets
        // requires. For a 16-byte structure split into two 8-byte arguments, the store of the
        // second gives offset 8, and valueType later looks at bit 64.
        APInt Offset(DL.getIndexTypeSizeInBits(Address->getType()), 0);
        auto Into = Storage.find(Address->stripAndAccumulateConstantOffsets(
            DL, Offset, /*AllowNonInbounds=*/true));
        // A negative offset lies before the storage and would turn into a huge number in
        // getZExtValue.
        if (Into != Storage.end() && !Offset.isNegative())
          Stores.push_back({Into->second.first, Into->second.second,
                            Offset.getZExtValue(), false});
      }
      if (Stores.size() == 1)
        D = Stores.front();
    }
    Functions[F.getName().str()] = std::move(Declared);
  }
}

// Looks up by name, then compares the function type, since a pass may have changed the signature
// after the declarations were read. The result has one entry per argument of F in either case.
std::vector<ArgumentDeclaration> ArgumentDeclarations::of(Function const &F) const {
  auto Found = Functions.find(F.getName().str());
  if (Found == Functions.end() || Found->second.Type != F.getFunctionType())
    return std::vector<ArgumentDeclaration>(F.arg_size());
  return Found->second.Arguments;
}

std::vector<IntegerCell> integerCells(Type *T, DIType const *Declared, bool WithDebug,
                                      DataLayout const &DL, uint64_t Start, uint64_t End) {
  std::vector<IntegerCell> Cells;
  // The walk starts at byte 0 of T and appends to Cells by reference, in order of increasing
  // offset.
  CellCollector{DL, WithDebug, Start, End, Cells}.walk(T, Declared, 0);
  return Cells;
}

} // namespace mirzel::counting
