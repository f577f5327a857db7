//===- AddressLayout.h - Where an address lies in its memory's own layout -===//
//
// The indices of an address computation are written for the type it steps
// over, which a pointer cast may have made another than the type of the
// memory: another structure, a row of another width, an element of another
// size, or the C type of a global whose initialiser gives it a layout of
// its own in the bitcode. The memory model names a cell by indices into
// the type of the memory the address starts from, so such an address has
// to be placed anew: its byte offset from the start, computed in the types
// the indices were written for, is looked up in the start's own layout. An
// address with a place there is the cell of the type it points to that
// starts at that byte; one without (no such cell, a variable index that
// does not step over whole elements of one array, an offset outside the
// object) names no memory of its own.
//
//===----------------------------------------------------------------------===//

#ifndef MIRZEL_PREPROCESSING_ADDRESSLAYOUT_H
#define MIRZEL_PREPROCESSING_ADDRESSLAYOUT_H

#include "llvm/ADT/DenseMap.h"
#include "llvm/ADT/SmallVector.h"

#include <cstdint>
#include <utility>

namespace llvm {
class DataLayout;
class Type;
class Value;
} // namespace llvm

namespace mirzel {
namespace LLVMPreprocessing {

class AddressLayout {
public:
  explicit AddressLayout(llvm::DataLayout const &Layout) : layout(Layout) {}

  /// One index of a place: Constant plus the sum of each value times its
  /// factor.
  struct Index {
    int64_t constant = 0;
    llvm::SmallVector<std::pair<llvm::Value const *, int64_t>, 2> terms;
  };

  /// Where an address lies in the layout of the memory it starts from.
  struct Place {
    enum Kind {
      /// Every index reads the memory in the type it has: the address
      /// names its cell as it is written.
      AsWritten,
      /// A cast made the address read another type: Indices over the own
      /// type of Start's memory (the first counts whole objects of it, as
      /// a getelementptr's first index does) name the cell it reaches.
      Placed,
      /// No cell of the type the address points to starts there, or the
      /// place cannot be told.
      Unplaced,
    };
    Kind kind = AsWritten;
    llvm::Value const *start = nullptr;
    llvm::SmallVector<Index, 4> indices;
  };

  /// The place of Address, a getelementptr or a cast between pointers
  /// (instructions or constant expressions); any other value is as
  /// written.
  Place const &placeOf(llvm::Value const *Address);

  /// The type of the memory Pointer starts in: a global's or an
  /// allocation's own type, otherwise the pointee of a typed pointer; null
  /// for an opaque pointer.
  static llvm::Type const *ownTypeOf(llvm::Value const *Pointer);

  /// Whether T's memory runs on past its size: an array with an extent of
  /// 0 (a flexible array member, a zero-length array, rows of no elements),
  /// or a structure whose last member of any size is one. C has no arrays
  /// of such objects.
  static bool runsPastItsSize(llvm::DataLayout const &Layout,
                              llvm::Type const *T);

private:
  Place compute(llvm::Value const *Address);

  llvm::DataLayout const &layout;
  llvm::DenseMap<llvm::Value const *, Place> places;
};

} // namespace LLVMPreprocessing
} // namespace mirzel

#endif // MIRZEL_PREPROCESSING_ADDRESSLAYOUT_H
