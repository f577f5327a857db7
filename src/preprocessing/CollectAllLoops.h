//===- CollectAllLoops.h - Catalogue of the loops of a module ------------===//
//
// A function pass that records, per function, the tree of its loops with the
// source line of every header, and indexes that find a loop by the text of
// its header line, its latch line or both. The driver reads the maps after
// the pass manager has run.
//
//===----------------------------------------------------------------------===//

#ifndef MIRZEL_PREPROCESSING_COLLECTALLLOOPS_H
#define MIRZEL_PREPROCESSING_COLLECTALLLOOPS_H

#include "llvm/Pass.h"

#include <map>
#include <string>
#include <vector>

namespace llvm {
class BasicBlock;
class Function;
class Loop;
} // namespace llvm

namespace mirzel {
namespace LLVMPreprocessing {

/// One loop of the catalogue. A record owns the records of its nested loops.
struct MyLoopInfo {
  /// Orders records by ascending source line of their headers.
  struct CompareMyLoopInfo {
    bool operator()(MyLoopInfo const *A, MyLoopInfo const *B) const {
      return A->line < B->line;
    }
  };

  MyLoopInfo(llvm::BasicBlock const *Header, llvm::BasicBlock const *Latch,
             MyLoopInfo *Parent, unsigned Line)
      : header(Header), parent(Parent), latch(Latch), line(Line) {}
  ~MyLoopInfo();
  MyLoopInfo(MyLoopInfo const &) = delete;
  MyLoopInfo &operator=(MyLoopInfo const &) = delete;

  /// Writes the header line (and " / " with the latch line when the loop has
  /// a unique latch), then the nested loops two blanks further in.
  void print(int Indent) const;

  llvm::BasicBlock const *header;
  /// Directly nested loops, owned, sorted by ascending line.
  std::vector<MyLoopInfo *> subLoops;
  /// The directly enclosing loop; null for a top-level loop. Not owned.
  MyLoopInfo *parent;
  /// The unique latch, or null when the loop has several.
  llvm::BasicBlock const *latch;
  /// Source line of the header; 0 when it has none.
  unsigned line;
};

/// Catalogue of the loops of every function of a module (or of the one
/// selected function). The pass changes nothing.
class CollectAllLoops : public llvm::FunctionPass {
public:
  static char ID;

  using LoopIndex = std::map<std::string, MyLoopInfo *>;

  explicit CollectAllLoops(llvm::Function const *OnlyFunction = nullptr);
  ~CollectAllLoops() override;

  void getAnalysisUsage(llvm::AnalysisUsage &AU) const override;
  bool runOnFunction(llvm::Function &F) override;

  /// When set, only the function of the same name is catalogued.
  llvm::Function const *onlyFunction;
  /// Top-level loops in the order of LLVM's LoopInfo; owns the records.
  /// A function without loops has no entry in any of the maps.
  std::map<llvm::Function const *, std::vector<MyLoopInfo *>> topLevelLoops;
  /// Key: the header line as text.
  std::map<llvm::Function const *, LoopIndex> loopsByHeaderLine;
  /// Key: the latch line as text ("0" without a unique latch).
  std::map<llvm::Function const *, LoopIndex> loopsByLatchLine;
  /// Key: header key, "," and latch key.
  std::map<llvm::Function const *, LoopIndex> loopsByHeaderAndLatchLine;
  /// Loops at all depths.
  std::map<llvm::Function const *, int> numberOfLoops;
  /// Top-level loops without nested loops.
  std::map<llvm::Function const *, int> numberOfZeroDepthLoops;
};

/// Makes the records of Loops and of the loops below them, appends them to
/// Parent's subLoops (then sorted by line) and enters each under its three
/// keys, inner loops before the loops enclosing them. Returns the number of
/// records made.
int addSubLoops(MyLoopInfo *Parent, std::vector<llvm::Loop *> const &Loops,
                CollectAllLoops::LoopIndex &ByHeader,
                CollectAllLoops::LoopIndex &ByLatch,
                CollectAllLoops::LoopIndex &ByHeaderAndLatch);

/// A new catalogue pass for all functions.
llvm::FunctionPass *createCollectAllLoopsPass();

} // namespace LLVMPreprocessing
} // namespace mirzel

#endif // MIRZEL_PREPROCESSING_COLLECTALLLOOPS_H
