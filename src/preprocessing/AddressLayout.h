//===- AddressLayout.h - Where an address lies in its memory's own layout -===//
//
// The indices of an address computation are written for the type it steps
// over, which a pointer cast may have made another than the type of the
// memory: another structure, a row of another width, an element of another
// size. The memory model names a cell by indices into the type of the
// memory the address starts from, so such an address has to be placed
// anew: its byte offset from the start, computed in the types the indices
// were written for, is looked up in the start's own layout. An address with
// a place there is the cell of the type it points to that starts at that
// byte; one without (no such cell, a variable index that does not step over
// the whole elements of one array of the same extent, an offset outside the
// object) names no memory of its own.
//
// A global's own layout is the one its C type has: where the initialiser
// lays the global out otherwise (a literal structure of the bytes it sets,
// `int big[100] = {1, 2, 3}` as `<{ i32, i32, i32, [97 x i32] }>`), the
// program reads it through its C type, and that layout names its cells;
// where it never does (no cast to the type its debug record declares), the
// initialiser's layout names them.
//
//===----------------------------------------------------------------------===//

#ifndef MIRZEL_PREPROCESSING_ADDRESSLAYOUT_H
#define MIRZEL_PREPROCESSING_ADDRESSLAYOUT_H

#include "llvm/ADT/DenseMap.h"
#include "llvm/ADT/SmallVector.h"

#include <cstdint>
#include <functional>
#include <utility>

namespace llvm {
class DataLayout;
class GEPOperator;
class GlobalVariable;
class LoadInst;
class Type;
class Value;
} // namespace llvm

namespace mirzel {
namespace LLVMPreprocessing {

class AddressLayout {
public:
  /// The pointers stored in memory that the analysis may take for the
  /// value Load reads (over whole functions, the stores it forwards).
  typedef std::function<void(llvm::LoadInst const *,
                             llvm::SmallVectorImpl<llvm::Value const *> &)>
      StoredPointers;

  explicit AddressLayout(llvm::DataLayout const &Layout,
                         StoredPointers Stored = StoredPointers())
      : layout(Layout), stored(std::move(Stored)) {}

  /// One index of a place: Constant plus the sum of each value times its
  /// factor. One unit of it moves the address by Step bytes; the index of
  /// a field has no step, its bytes are the place's Fields.
  struct Index {
    int64_t constant = 0;
    llvm::SmallVector<std::pair<llvm::Value const *, int64_t>, 2> terms;
    int64_t step = 0;
  };

  /// Where an address lies in the layout of the memory it starts from.
  struct Place {
    enum Kind {
      /// Every index reads the memory in the type it has: the address
      /// names its cell as it is written.
      AsWritten,
      /// A cast made the address read another type: Indices over Own, the
      /// type of Start's memory (the first counts whole objects of it, as
      /// a getelementptr's first index does), name the cell it reaches.
      Placed,
      /// No cell of the type the address points to starts there, or the
      /// place cannot be told.
      Unplaced,
    };
    Kind kind = AsWritten;
    /// Where the getelementptrs and casts up to the address start.
    llvm::Value const *start = nullptr;
    /// The own type of Start's memory; null where it is not known.
    llvm::Type const *own = nullptr;
    llvm::SmallVector<Index, 4> indices;
    /// The bytes the field indices of a placed address add.
    int64_t fields = 0;
  };

  /// The place of Address, a getelementptr or a cast between pointers
  /// (instructions or constant expressions); any other value is as
  /// written, and starts at itself.
  Place const &placeOf(llvm::Value const *Address);

  /// Whether a read through Address names a cell of the memory it reads:
  /// Address has a place, and so has every pointer its start may be (the
  /// incoming values of a phi or a select, the stored pointers a read of
  /// a pointer may give), on to the first that is no such choice. A cast
  /// that has no place names no memory wherever its pointer goes.
  bool namesCell(llvm::Value const *Address);

  /// Whether addresses A and B, read as integers (where they start plus
  /// the plain sum of their indices, field indices too), count every byte
  /// offset in one unit: every index they may add, through the address
  /// computations, casts, choices and forwarded stored pointers (Stored)
  /// they come from, steps over elements
  /// of one size, and every field lies at its index times that size. Where
  /// they do not, comparing them compares another distance than the bytes.
  bool countInOneUnit(llvm::Value const *A, llvm::Value const *B);

  /// Where the getelementptrs and casts up to Address start, where one of
  /// them reads the memory there in another type than its own; null where
  /// each reads it in the type it has.
  static llvm::Value const *readsAnotherType(llvm::Value const *Address);

  /// The type of the memory Pointer starts in: a global's declared type
  /// (declaredTypeOf), an allocation's own type, otherwise the pointee of
  /// a typed pointer; null for an opaque pointer.
  static llvm::Type const *ownTypeOf(llvm::Value const *Pointer);

  /// The pointer through which the program reads G in the type the source
  /// declares it with: G, unless its value type is a literal structure,
  /// the layout of an initialiser, and the program casts G to the type its
  /// debug record declares (a structure or union of that name and size, an
  /// array of the declared elements); then that cast. A cast to any other
  /// type of G's size is a read through another type, placed in the
  /// initialiser's layout.
  static llvm::Value const *declaredViewOf(llvm::GlobalVariable const *G);
  /// The type G has in the source: the pointee of its declared view.
  static llvm::Type const *declaredTypeOf(llvm::GlobalVariable const *G);

  /// Whether T's memory runs on past its size: an array with an extent of
  /// 0 (a flexible array member, a zero-length array, rows of no elements),
  /// or a structure whose last member of any size is one. C has no arrays
  /// of such objects.
  static bool runsPastItsSize(llvm::DataLayout const &Layout,
                              llvm::Type const *T);

  /// The bytes one unit of each index of GEP moves its address by (its
  /// first index steps over whole objects; a field index has step 0) and,
  /// in Fields, those its field indices add; false where a level is no
  /// array or structure of fixed size.
  static bool bytesOf(llvm::DataLayout const &Layout,
                      llvm::GEPOperator const *GEP,
                      llvm::SmallVectorImpl<int64_t> &Steps, int64_t &Fields);

private:
  Place compute(llvm::Value const *Address);
  /// The pointers the start of Address may be: the values a choice
  /// chooses from, the pointers a read may give.
  void originsOf(llvm::Value const *Address,
                 llvm::SmallVectorImpl<llvm::Value const *> &Out);

  llvm::DataLayout const &layout;
  StoredPointers stored;
  llvm::DenseMap<llvm::Value const *, Place> places;
  llvm::DenseMap<llvm::Value const *, bool> named;
};

} // namespace LLVMPreprocessing
} // namespace mirzel

#endif // MIRZEL_PREPROCESSING_ADDRESSLAYOUT_H
