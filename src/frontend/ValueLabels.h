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
//
//===----------------------------------------------------------------------===//

#ifndef MIRZEL_FRONTEND_VALUELABELS_H
#define MIRZEL_FRONTEND_VALUELABELS_H

#include "llvm/ADT/DenseMap.h"
#include "llvm/ADT/DenseSet.h"

#include <string>

namespace llvm {
class Function;
class Instruction;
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

  /// The source line of I: its own, else its block's.
  static unsigned lineOf(llvm::Instruction const *I);

private:
  std::string sharedLabelOf(llvm::Instruction const *I, long Position) const;
  void labelFunction(llvm::Function const *F);

  bool numberUnnamed;
  llvm::DenseSet<llvm::Function const *> labelled;
  llvm::DenseMap<llvm::Instruction const *, std::string> labels;
};

} // namespace LLVMInterface
} // namespace mirzel

#endif // MIRZEL_FRONTEND_VALUELABELS_H
