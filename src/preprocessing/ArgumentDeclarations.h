//===- ArgumentDeclarations.h - The C parameter each argument stands for --===//
//
// The arguments of a compiled function are not the parameters of its C
// source one for one: the calling convention adds a hidden result pointer,
// splits or coerces a structure into registers (two doubles for a _Complex
// double, a vector for a _Complex float), passes a large structure as a
// pointer to a copy and an empty one not at all. So the argument number of
// a parameter's debug variable does not tell which argument holds it. An
// argument is tied to a parameter only where the IR itself shows it: the
// argument is stored whole, at offset 0, into the stack slot of exactly one
// parameter, of the same size, or a debug intrinsic names the argument
// itself as the parameter's value or the address of its memory; and the
// parameter is one of the function's own, of the type its subprogram lists
// at that place. Every other argument stands for no declared parameter.
//
// The slots are gone once the preparation has promoted them to registers,
// and a debug value then names an argument for every variable that took
// its value (q in "q = p" as well as p), so the ties are taken from the IR
// as clang wrote it, before the preparation, and kept for each function
// whose signature the preparation leaves as it was.
//
//===----------------------------------------------------------------------===//

#ifndef MIRZEL_PREPROCESSING_ARGUMENTDECLARATIONS_H
#define MIRZEL_PREPROCESSING_ARGUMENTDECLARATIONS_H

#include <map>
#include <string>
#include <vector>

namespace llvm {
class Argument;
class DILocalVariable;
class Function;
class FunctionType;
} // namespace llvm

namespace mirzel {
namespace LLVMPreprocessing {

/// The parameter one argument stands for.
struct ArgumentDeclaration {
  /// The parameter's debug variable; null where the argument is tied to
  /// none (a hidden result pointer, a piece of a structure, or an argument
  /// whose parameter the IR does not show).
  llvm::DILocalVariable const *variable = nullptr;
  /// Whether the argument is the address of the parameter's memory (a
  /// structure passed as a pointer to a copy) rather than its value.
  bool byAddress = false;

  bool operator==(ArgumentDeclaration const &Other) const {
    return variable == Other.variable && byAddress == Other.byAddress;
  }
  bool operator!=(ArgumentDeclaration const &Other) const {
    return !(*this == Other);
  }
};

/// The parameter each argument of F stands for, in argument order, from
/// the IR as it stands.
std::vector<ArgumentDeclaration> argumentDeclarations(llvm::Function const &F);

/// The ties of the functions recorded, for as long as their signatures stay.
class ArgumentDeclarations {
public:
  /// Takes the ties of F from its IR as it stands now.
  void record(llvm::Function const &F);
  /// The parameter A stands for; none where A's function was not recorded
  /// or its signature has changed since (argument promotion makes a new
  /// function under the old name).
  ArgumentDeclaration of(llvm::Argument const *A) const;

private:
  struct Signature {
    llvm::FunctionType const *type = nullptr;
    std::vector<ArgumentDeclaration> arguments;
  };
  /// By function name: a function that replaces another takes its name.
  std::map<std::string, Signature> functions;
};

} // namespace LLVMPreprocessing
} // namespace mirzel

#endif // MIRZEL_PREPROCESSING_ARGUMENTDECLARATIONS_H
