//===- DeclaredMemory.h - How the source declares the memory a read reaches -===//
//
// An LLVM load carries no sign: the same i32 is an int or an unsigned. The
// analysis names memory by its declared type (a name for unsigned memory
// stands for its unsigned value), so a read may take the memory's term only
// where the declaration of the memory it reaches is known. This analysis
// follows a pointer back to where it starts (a global, a local whose
// address is taken, a pointer parameter, a pointer read from memory whose
// own declaration is known), keeping the byte offsets of the address
// computations on the way, and looks the offset up in the debug
// information of the start: through typedefs and qualifiers, array
// elements, structure and union members. A structure whose last member of
// any size is an array with an extent of none or 0 (a flexible array
// member, a zero-length array, rows of no elements) runs on past the size
// debug information gives it: an offset past that size lies in the array.
// Whatever it cannot follow (a pointer from a call, an integer turned into
// a pointer, a bit-field, a union whose members at the offset disagree, a
// read that does not fit one scalar, an offset before such a structure's
// start, a step over whole such structures) is undeclared.
//
//===----------------------------------------------------------------------===//

#ifndef MIRZEL_PREPROCESSING_DECLAREDMEMORY_H
#define MIRZEL_PREPROCESSING_DECLAREDMEMORY_H

#include "llvm/ADT/DenseMap.h"

#include <cstdint>

namespace llvm {
class DataLayout;
class DIType;
class Type;
class Value;
} // namespace llvm

namespace mirzel {
namespace LLVMPreprocessing {

/// How the source declares the integer memory a read reaches.
enum class DeclaredSign { Signed, Unsigned, Undeclared };

class ArgumentDeclarations;

class DeclaredMemory {
public:
  /// Arguments tells which parameter each argument stands for; without it
  /// (null) no pointer parameter is declared.
  DeclaredMemory(llvm::DataLayout const &Layout,
                 ArgumentDeclarations const *Arguments)
      : layout(Layout), arguments(Arguments) {}

  /// How the memory that a read of type Read through Pointer reaches is
  /// declared: Signed or Unsigned where every scalar the read may reach is
  /// an integer (or enumeration, or _Bool) of the read's size with that
  /// sign; Undeclared otherwise, and for a read that is no integer.
  DeclaredSign signOf(llvm::Value const *Pointer, llvm::Type const *Read);

  /// Where a pointer may point: into an array of Type (of unknown extent,
  /// as C's pointer arithmetic allows), at the byte offsets Offset + k *
  /// Step for any integer k (Step 0: Offset alone); where Type's memory
  /// runs past its size (its last member an array of no declared extent),
  /// into one object of Type, as no array of such objects exists in C, at
  /// the offsets of those from 0 on. Bottom while a cycle of pointers is
  /// still being worked out; Top where it cannot be told.
  struct Place {
    enum Kind { Bottom, Known, Top };
    Kind kind = Bottom;
    llvm::DIType const *type = nullptr;
    int64_t offset = 0;
    uint64_t step = 0;
    bool operator==(Place const &Other) const {
      return kind == Other.kind && type == Other.type &&
             offset == Other.offset && step == Other.step;
    }
    bool operator!=(Place const &Other) const { return !(*this == Other); }
  };

  /// Where Pointer may point.
  Place placeOf(llvm::Value const *Pointer);

private:
  /// The value of one pointer from the current values of those it is
  /// made from.
  Place transfer(llvm::Value const *Pointer);
  /// The type a pointer read from Where points to; Top where the memory
  /// read is not declared a pointer, or its pointee is not known.
  Place pointeeOfRead(Place const &Where);
  Place current(llvm::Value const *Pointer);

  llvm::DataLayout const &layout;
  ArgumentDeclarations const *arguments;
  /// Final places, and during one placeOf the working values.
  llvm::DenseMap<llvm::Value const *, Place> places;
};

} // namespace LLVMPreprocessing
} // namespace mirzel

#endif // MIRZEL_PREPROCESSING_DECLAREDMEMORY_H
