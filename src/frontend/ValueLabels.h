//===- ValueLabels.h - The printed labels of values of their own -*- C++ -*-===//
//
// An instruction whose value the analysis cannot follow (a read that a call
// may have changed, a value without a rule) stands for a value of its own,
// printed under a label: the printed part of its name (a call without one:
// its callee's; a read without one: its memory's), "_" and its source line.
// Two instructions of one function may share that label (two reads of one
// memory on one line, two pieces of a split union), so a label names one
// instruction only: where instructions share one, each after the first in
// the function's order adds "_" and the first rank from 2 on that is no
// other label of the function. The soundness harness reads the same labels.
// An integer constant wider than 64 bits is a value of its own as well,
// labelled "ConstantInt", and ranked in the same way: the function's wide
// constants in the order they first appear as operands. Neither kind takes
// a parameter's printed name.
//
//===----------------------------------------------------------------------===//

#ifndef MIRZEL_FRONTEND_VALUELABELS_H
#define MIRZEL_FRONTEND_VALUELABELS_H

#include "llvm/ADT/DenseMap.h"
#include "llvm/ADT/DenseSet.h"

#include <map>
#include <set>
#include <string>
#include <utility>

namespace llvm {
class ConstantInt;
class Function;
class Instruction;
class Value;
} // namespace llvm

namespace mirzel {
namespace LLVMInterface {

class ValueLabels {
public:
  /// With NumberUnnamed, an instruction that has no name to print is named
  /// by its position in its function.
  explicit ValueLabels(bool NumberUnnamed) : numberUnnamed(NumberUnnamed) {}

  /// The label of I, one no other instruction of its function has. The
  /// labels of a function are fixed at its first query: the function must
  /// not change between queries.
  std::string const &labelOf(llvm::Instruction const *I);

  /// Whether V is an integer constant beyond 64 bits, a value of its own.
  static bool isWideConstant(llvm::Value const *V);

  /// The label of the integer constant C, one wider than 64 bits, used in
  /// F: "ConstantInt" for the first such constant of F, and a rank for
  /// each other. A constant no instruction of F uses directly is ranked
  /// when first asked for.
  std::string const &labelOf(llvm::ConstantInt const *C,
                             llvm::Function const *F);

  /// Label, as the name of a value of F's own that the tool makes (what a
  /// call leaves in a stream), ranked as the labels are where another
  /// value of F has it already. Each call gives a new name.
  std::string nameOfOwnValue(llvm::Function const *F, std::string const &Label);

  /// The source line of I: its own, else its block's.
  static unsigned lineOf(llvm::Instruction const *I);

private:
  std::string sharedLabelOf(llvm::Instruction const *I, long Position) const;
  void labelFunction(llvm::Function const *F);
  /// The next label of F from Label: Label itself where F gives it to
  /// nothing yet, else Label, "_" and the first rank from 2 on that is no
  /// label of F.
  std::string nextLabel(llvm::Function const *F, std::string const &Label);
  void labelConstant(llvm::Function const *F, llvm::ConstantInt const *C);

  /// What a function's labels are made of.
  struct FunctionLabels {
    /// Every label before ranking, and every label given.
    std::set<std::string> shared, given;
    /// The rank each shared label tries next.
    std::map<std::string, unsigned> ranks;
  };

  bool numberUnnamed;
  llvm::DenseSet<llvm::Function const *> labelled;
  llvm::DenseMap<llvm::Instruction const *, std::string> labels;
  std::map<llvm::Function const *, FunctionLabels> functions;
  std::map<std::pair<llvm::Function const *, llvm::ConstantInt const *>,
           std::string>
      constantLabels;
};

} // namespace LLVMInterface
} // namespace mirzel

#endif // MIRZEL_FRONTEND_VALUELABELS_H
