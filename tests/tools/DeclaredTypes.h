//===- DeclaredTypes.h - What debug information declares of memory -------===//
//
// A test tool's part, not the product's: for mirzel-count, the declared
// types of memory and of fields, which C parameter each argument of a
// compiled function carries, and the integer cells that a native run gives
// values: of an argument, of the structure fields it carries, or of the
// memory it points to.
//
//===----------------------------------------------------------------------===//

#ifndef MIRZEL_TESTS_TOOLS_DECLAREDTYPES_H
#define MIRZEL_TESTS_TOOLS_DECLAREDTYPES_H

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace llvm {
class DataLayout;
class DICompositeType;
class DIDerivedType;
class DILocalVariable;
class DIType;
class Function;
class FunctionType;
class Module;
class StructType;
class Type;
} // namespace llvm

namespace mirzel::counting {

/// A type under the qualifiers and names that leave its values as they are:
/// typedef, const, volatile, restrict and _Atomic.
llvm::DIType const *strippedType(llvm::DIType const *T);

/// Whether debug information declares the type unsigned.
bool isUnsignedType(llvm::DIType const *T);

/// The type of an array's elements, or the type itself for any other.
llvm::DIType const *elementType(llvm::DIType const *T);

/// The type a pointer type points to, or null.
llvm::DIType const *pointeeType(llvm::DIType const *T);

/// Whether T declares an integer of Bits bits (an enumeration too) and
/// then whether it is unsigned; nothing where it declares something else.
std::optional<bool> declaredInteger(llvm::DIType const *T, uint64_t Bits);

/// The members of a structure or union type that debug information lists,
/// static members left out.
std::vector<llvm::DIDerivedType const *> membersOf(llvm::DICompositeType const *T);

/// The declared type of field K of a structure or union laid out as
/// Structure: the member at the field's offset, not a bit-field (whose
/// storage holds several members); of a union, the member clang lays out as
/// its storage, the first of the largest alignment and then the largest
/// size, or, where the layout has a smaller first field (an initializer
/// set a smaller member), the integer members of that width if they agree
/// in sign; of an array that an initialiser lays out as a structure, the
/// element type for a field of whole elements (the array's own type for
/// a field that groups several in a structure). Null where debug
/// information cannot tell.
llvm::DIType const *fieldType(llvm::DICompositeType const *T, llvm::StructType *Structure,
                              unsigned K, llvm::DataLayout const &DL);

/// The C parameter whose bytes one argument of a compiled function carries.
/// The lowering of a signature moves them: a hidden result pointer comes
/// first, a structure may travel in two arguments or behind a pointer, an
/// empty one in none.
struct ArgumentDeclaration {
  /// Null where debug information does not tell.
  llvm::DILocalVariable const *Parameter = nullptr;
  /// The type of the parameter's storage in the compiled function.
  llvm::Type *Stored = nullptr;
  /// The byte of the parameter at which the argument's bytes start.
  uint64_t Offset = 0;
  /// The argument points to the parameter's memory (a structure passed in
  /// memory) rather than holding its bytes.
  bool InMemory = false;

  /// The declared type of the argument's own value: the parameter's, or
  /// that of the member the argument carries whole (a structure of two
  /// longs in two arguments); null where there is none.
  llvm::DIType const *valueType(llvm::DataLayout const &DL,
                                llvm::Type *ArgumentType) const;
  /// The declared type of the memory the argument points to: the pointee
  /// of a pointer parameter, or the parameter itself when it is passed in
  /// memory; null where there is none.
  llvm::DIType const *pointedType(llvm::DataLayout const &DL,
                                  llvm::Type *ArgumentType) const;
};

/// The declarations of the arguments of every function of a module, read
/// before the module is prepared: at -O0 each parameter is stored into
/// storage (or, passed in memory, is itself the storage) that a
/// declaration of debug information names.
class ArgumentDeclarations {
public:
  explicit ArgumentDeclarations(llvm::Module const &M);

  /// The declarations of F's arguments, one per argument; none declared
  /// where F's signature is no longer the one they were read from (an
  /// argument promoted by the preparation).
  std::vector<ArgumentDeclaration> of(llvm::Function const &F) const;

private:
  struct Signature {
    llvm::FunctionType const *Type;
    std::vector<ArgumentDeclaration> Arguments;
  };
  std::map<std::string, Signature> Functions;
};

/// An integer that a run gives a value: its byte, its width in bytes and
/// whether it is unsigned.
struct IntegerCell {
  uint64_t Offset;
  unsigned Bytes;
  bool Unsigned;
};

/// The integer cells of an object of type T from byte Start up to byte End:
/// the integers, fields and elements inside it; not a bit-field, a pointer
/// or a floating-point value, which stay zero. Declared is the object's
/// declared type: with debug information (WithDebug) an integer whose
/// declaration cannot be found is left out, and a union's integer is the
/// member clang lays it out by; without, every integer is signed.
std::vector<IntegerCell> integerCells(llvm::Type *T, llvm::DIType const *Declared,
                                      bool WithDebug, llvm::DataLayout const &DL,
                                      uint64_t Start, uint64_t End);

} // namespace mirzel::counting

#endif
