//===- CollectAllLoops.cpp - Catalogue of the loops of a module ----------===//

#include "preprocessing/CollectAllLoops.h"

#include "common/GlobalFunctions.h"
#include "preprocessing/BlockInfo.h"

#include "llvm/Analysis/LoopInfo.h"
#include "llvm/IR/Function.h"
#include "llvm/InitializePasses.h"
#include "llvm/PassRegistry.h"
#include "llvm/Support/raw_ostream.h"

#include <algorithm>

using namespace llvm;

namespace mirzel {
namespace LLVMPreprocessing {

namespace {

// Line is fixed here, while the latch stays a block pointer that is null when the loop has several
// latches. The caller takes ownership by storing the record in a parent's subLoops or in
// topLevelLoops.
MyLoopInfo *makeRecord(Loop const *L, MyLoopInfo *Parent) {
  BasicBlock const *Header = L->getHeader();
  return new MyLoopInfo(Header, L->getLoopLatch(), Parent,
                        getLoopLineNumber(L));
}

// "0" stands both for a missing unique latch and for a latch without a source line, so such loops
// of one function share that key.
std::string latchKey(MyLoopInfo const *Record) {
  return Record->latch ? int2string(getLineNumberPred(Record->latch)) : "0";
}

/// A key already taken keeps its loop: loops are entered inner first, so an
/// inner loop wins a header line it shares with the loop around it.
void enterKeys(MyLoopInfo *Record, CollectAllLoops::LoopIndex &ByHeader,
               CollectAllLoops::LoopIndex &ByLatch,
               CollectAllLoops::LoopIndex &ByHeaderAndLatch) {
  std::string Header = int2string(Record->line);
  std::string Latch = latchKey(Record);
  // With an outer loop 7/20 around an inner loop 7/12, "7" finds the inner loop, while "20" and
  // "7,20" still find the outer one.
  ByHeader.insert({Header, Record});
  ByLatch.insert({Latch, Record});
  ByHeaderAndLatch.insert({Header + "," + Latch, Record});
}

} // namespace

// Deleting a record frees its whole subtree, so only the root of a tree may be deleted from
// outside.
MyLoopInfo::~MyLoopInfo() {
  for (MyLoopInfo *Sub : subLoops)
    delete Sub;
}

// The latch line is read from the block again at each call, so the function's IR must still exist.
// A record without a header prints no line, but its nested loops still appear.
void MyLoopInfo::print(int Indent) const {
  if (header) {
    raw_ostream &OS = outs();
    for (int I = 0; I < Indent; ++I)
      OS << "  ";
    OS << line;
    if (latch)
      OS << " / " << getLineNumberPred(latch);
    OS << "\n";
  }
  for (MyLoopInfo const *Sub : subLoops)
    Sub->print(Indent + 1);
}

int addSubLoops(MyLoopInfo *Parent, std::vector<Loop *> const &Loops,
                CollectAllLoops::LoopIndex &ByHeader,
                CollectAllLoops::LoopIndex &ByLatch,
                CollectAllLoops::LoopIndex &ByHeaderAndLatch) {
  int Count = 0;
  for (Loop const *S : Loops) {
    MyLoopInfo *Record = makeRecord(S, Parent);
    // Recursing before enterKeys puts the inner loops into the indexes first. The result counts
    // the whole subtree: two loops in Loops, one of them holding a third, give 3.
    Count += addSubLoops(Record, S->getSubLoops(), ByHeader, ByLatch,
                         ByHeaderAndLatch);
    Parent->subLoops.push_back(Record);
    enterKeys(Record, ByHeader, ByLatch, ByHeaderAndLatch);
    ++Count;
  }
  // Stable, so that siblings on one line keep LoopInfo's order run after run.
  std::stable_sort(Parent->subLoops.begin(), Parent->subLoops.end(),
                   MyLoopInfo::CompareMyLoopInfo());
  return Count;
}

char CollectAllLoops::ID = 0;

static RegisterPass<CollectAllLoops>
    RegisterCollectAllLoops("CollectAllLoops",
                            "analysis that collects all loops in module", false,
                            false);

CollectAllLoops::CollectAllLoops(Function const *OnlyFunction)
    : FunctionPass(ID), onlyFunction(OnlyFunction) {
  // The pass manager can only schedule the loop information it requires
  // once that pass is known to the registry, whatever else the pipeline holds.
  initializeLoopInfoWrapperPassPass(*PassRegistry::getPassRegistry());
}

// Only the trees are freed here; the three indexes point to the same records and own none.
CollectAllLoops::~CollectAllLoops() {
  for (auto &Entry : topLevelLoops)
    for (MyLoopInfo *Record : Entry.second)
      delete Record;
}

void CollectAllLoops::getAnalysisUsage(AnalysisUsage &AU) const {
  AU.addRequired<LoopInfoWrapperPass>();
}

bool CollectAllLoops::runOnFunction(Function &F) {
  // Compared by name, so a Function of the same name in another module selects F too.
  if (onlyFunction && onlyFunction->getName() != F.getName())
    return false;
  LoopInfo &LI = getAnalysis<LoopInfoWrapperPass>().getLoopInfo();
  // Returning before the operator[] lookups below keeps loopless functions out of the maps.
  if (LI.empty())
    return false;

  std::vector<MyLoopInfo *> &TopLevel = topLevelLoops[&F];
  LoopIndex &ByHeader = loopsByHeaderLine[&F];
  LoopIndex &ByLatch = loopsByLatchLine[&F];
  LoopIndex &ByHeaderAndLatch = loopsByHeaderAndLatchLine[&F];

  int Count = 0;
  int ZeroDepth = 0;
  // A loop with two nested loops beside a plain one gives Count 4 and ZeroDepth 1.
  for (Loop const *L : LI) {
    MyLoopInfo *Record = makeRecord(L, nullptr);
    if (!L->getSubLoops().empty())
      Count += addSubLoops(Record, L->getSubLoops(), ByHeader, ByLatch,
                           ByHeaderAndLatch);
    else
      ++ZeroDepth;
    TopLevel.push_back(Record);
    enterKeys(Record, ByHeader, ByLatch, ByHeaderAndLatch);
    ++Count;
  }
  numberOfLoops[&F] = Count;
  numberOfZeroDepthLoops[&F] = ZeroDepth;
  return false;
}

FunctionPass *createCollectAllLoopsPass() { return new CollectAllLoops(); }

} // namespace LLVMPreprocessing
} // namespace mirzel
