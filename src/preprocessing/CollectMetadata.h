//===- CollectMetadata.h - Unsigned variables from debug information -----===//
//
// LLVM integers carry no sign, but the analysis gives the values of variables
// that the source declares unsigned the unsigned integer type (and so their
// non-negativity). This function pass reads the debug information of a module
// and records which globals, parameters, locals and structure fields are
// unsigned; the type translation of the front end asks it afterwards.
//
//===----------------------------------------------------------------------===//

#ifndef MIRZEL_PREPROCESSING_COLLECTMETADATA_H
#define MIRZEL_PREPROCESSING_COLLECTMETADATA_H

#include "preprocessing/ArgumentDeclarations.h"

#include "llvm/Pass.h"

#include <map>
#include <set>
#include <string>
#include <utility>

namespace llvm {
class DIGlobalVariable;
class DILocalVariable;
class DIType;
class Function;
class Module;
class StringRef;
class Value;
} // namespace llvm

namespace mirzel {
namespace LLVMPreprocessing {

/// Whether a debug-information type is unsigned, looking through pointer,
/// array, const and typedef layers, and the structure it names (a structure
/// type, or a typedef standing directly for one), or null. Types not given
/// as nodes count as neither unsigned nor structures. A base type of the
/// wrong kind is described in Malformed when that is given and still empty.
std::pair<bool, llvm::DIType const *>
isUnsignedType(llvm::DIType const *T, std::string *Malformed = nullptr);

class CollectMetadata : public llvm::FunctionPass {
public:
  /// The lexical block a local variable is declared in; 0/0 for the
  /// function's own scope.
  struct LexicalBlock {
    unsigned line = 0;
    unsigned column = 0;
    bool operator<(LexicalBlock const &Other) const {
      return line != Other.line ? line < Other.line : column < Other.column;
    }
  };

  static char ID;

  explicit CollectMetadata(llvm::Function const *OnlyFunction = nullptr);
  ~CollectMetadata() override;

  /// Collects the global variables.
  bool doInitialization(llvm::Module &M) override;
  /// Collects the parameters and locals of F and gives the stack slot of
  /// every parameter the parameter's source name; returns whether a slot
  /// was renamed.
  bool runOnFunction(llvm::Function &F) override;

  /// Whether the argument with the 0-based index ArgNo of F stands for a
  /// parameter declared unsigned; false where F's signature has changed
  /// since the pass ran.
  bool isUnsigned(llvm::Function const *F, unsigned ArgNo) const;
  /// Whether the global with this LLVM name is unsigned.
  bool isUnsigned(std::string const &GlobalName) const;
  /// Whether V (a stack slot of F or a value named after one: i, i.0, i.1)
  /// stands for an unsigned local or parameter.
  bool isUnsigned(llvm::Value const *V, llvm::Function const *F) const;
  /// Indices of the unsigned fields of the named structure, or null when
  /// the structure was never examined.
  std::set<unsigned> const *
  getUnsignedInfoForStructure(std::string const &StructName) const;
  /// Whether field FieldIndex of the named structure is unsigned.
  bool isUnsigned(std::string const &StructName, unsigned FieldIndex) const;
  /// Whether the local Name declared in Block of F is unsigned.
  bool isUnsigned(llvm::Function const *F, LexicalBlock const &Block,
                  std::string const &Name) const;

  /// When set, only the function of the same name is examined.
  llvm::Function const *onlyFunction;
  /// 0-based indices of the arguments of each function that stand for
  /// unsigned parameters.
  std::map<llvm::Function const *, std::set<unsigned>> unsignedArguments;
  /// The parameter each argument stands for, taken before the preparation
  /// promotes the parameters' stack slots.
  ArgumentDeclarations declaredArguments;
  /// Unsigned locals of each function by the block declaring them.
  std::map<llvm::Function const *,
           std::map<LexicalBlock, std::set<std::string>>>
      unsignedBodyVariables;
  /// LLVM names of the unsigned global variables.
  std::set<std::string> unsignedGlobals;
  /// Unsigned field indices by structure name; an entry (even an empty one)
  /// means the structure has been examined.
  std::map<std::string, std::set<unsigned>> unsignedStructureFields;
  /// Names of the entry-block stack slots of each function whose variable
  /// is unsigned.
  std::map<llvm::Function const *, std::set<std::string>> unsignedLocals;
  /// The first debug-information operand found to be of the wrong kind (a
  /// name that is no string, a type that is no type, ...); empty while all
  /// are well formed. What it read wrongly counts as absent.
  std::string malformed;

private:
  void _collectMetadataOfGlobalVariable(llvm::DIGlobalVariable const *G,
                                        llvm::StringRef LLVMName);
  /// Returns whether the variable's type is unsigned.
  bool _collectMetadataOfLocalVariable(llvm::DILocalVariable const *V,
                                       llvm::Function const *F);
  /// Records the unsigned fields of a structure (or of the structure a
  /// typedef stands for, under the typedef's name); returns the name used,
  /// empty when the structure has no name or no elements.
  std::string _collectMetadataFromStructureType(llvm::DIType const *S);

  std::set<unsigned> &_getArgumentUnsignedSet(llvm::Function const *F);
  std::set<std::string> &_getBodyVariableUnsignedSet(llvm::Function const *F,
                                                     LexicalBlock const &B);
};

} // namespace LLVMPreprocessing
} // namespace mirzel

#endif // MIRZEL_PREPROCESSING_COLLECTMETADATA_H
