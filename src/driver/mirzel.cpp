//===- mirzel.cpp - Analysis of one function -----------------------------===//

#include "driver/mirzel.h"

#include "common/GlobalFunctions.h"
#include "common/MirzelConfig.h"
#include "common/MirzelStat.h"
#include "driver/LLVMInterface.h"
#include "driver/ResultFiles.h"
#include "preprocessing/BlockInfo.h"
#include "preprocessing/CollectAllLoops.h"
#include "preprocessing/IrreducibilityCheck.h"
#include "preprocessing/MyPostDominanceFrontier.h"

#include "llvm/Analysis/AliasSetTracker.h"
#include "llvm/Analysis/LoopInfo.h"
#include "llvm/IR/Dominators.h"
#include "llvm/IR/Function.h"
#include "llvm/IR/Instructions.h"
#include "llvm/Support/raw_ostream.h"

#include <list>

using namespace llvm;

namespace mirzel {

using LLVMPreprocessing::CollectAllLoops;
using LLVMPreprocessing::CollectMetadata;
using LLVMPreprocessing::MyLoopInfo;

// Takes one function from the configured mode to its filed results. analyzeFunction first serves
// the modes that only report, then settles on the whole function, each top-level nest or one
// selected loop, and hands that choice to analyzeLoop. There an irreducible graph ends with a
// verdict, while a reducible one goes through the pipeline with FunctionSettings guarding the
// configuration. Path counting is a separate branch that takes the place of the analysis. The
// configuration and the run-wide counters are process-wide state, so a change made for one
// function would reach the next unless it is put back.
void printIrreducibleVerdict() {
  raw_ostream &Out = outs();
  MirzelConfig const *Config = getMirzelConfig();
  if (Config->consoleMode)
    Out << "\033[37;35mCFG is irreducible\033[0m\n";
  else if (Config->competitionMode)
    Out << "WORST_CASE(?,?)\n";
  else
    Out << "CFG is irreducible\n";
}

FunctionSettings::FunctionSettings(StringRef FunctionName) {
  MirzelConfig *Config = getMirzelConfig();
  // Both fields are saved before the name test below may change one, so the destructor puts back
  // the caller's value and not the override.
  disablePushAndPop = Config->disablePushAndPop;
  useOldBoundMethod = Config->useOldBoundMethod;
  // This function's solver queries go wrong on a solver shared by push and
  // pop; every condition set gets a solver of its own instead.
  if (FunctionName == "qsortx")
    Config->disablePushAndPop = true;
}

FunctionSettings::~FunctionSettings() {
  // The configuration is fetched again here, so the one in force must be the same as at
  // construction; otherwise the saved values land in another one.
  MirzelConfig *Config = getMirzelConfig();
  Config->disablePushAndPop = disablePushAndPop;
  Config->useOldBoundMethod = useOldBoundMethod;
}

namespace {

/// The blocks whose terminators lead to Block, once per edge, in use order.
template <class Callback>
void forEachPredecessorEdge(BasicBlock const *Block, Callback Visit) {
  // A block's users can include values that are not terminators, such as block addresses, hence
  // the filter. A switch with two cases leading to Block uses it twice, so its parent is visited
  // twice and both edges count. Visit returns false to end the walk early.
  for (User const *U : Block->users()) {
    auto *Terminator = dyn_cast<Instruction>(U);
    if (!Terminator || !Terminator->isTerminator())
      continue;
    if (!Visit(Terminator->getParent()))
      return;
  }
}

/// One analysis: the LLVM analyses the front end needs, the irreducibility
/// test, one pipeline run and the filing of its result. Header is null for
/// the whole function.
void analyzeLoop(Function *F, BasicBlock *Header, AliasAnalysis *AA,
                 CollectMetadata *Metadata, std::string const &FileName,
                 ResultList &Results) {
  raw_ostream &Out = outs();
  if (getMirzelConfig()->stopAfterSlicing)
    return;
  if (getMirzelConfig()->debugLevel > 2)
    Out << "start irreducible check\n";

  MirzelBoundStat Stat;
  // Function f in prog.o gives " -F f prog.o"; the same text names the component in the
  // irreducible list.
  Stat.command = " -F " + F->getName().str() + " " + FileName;

  // Each structure is built from an earlier one: the loops from the dominator tree, the frontier
  // from the post-dominator tree. They are locals passed on to the pipeline, so they have to stay
  // alive until it returns.
  LLVMInterface::DominatorTreeType Dominators;
  Dominators.recalculate(*F);
  LoopInfo LoopInformation(Dominators);
  LLVMInterface::PostDominatorTreeType PostDominators;
  PostDominators.recalculate(*F);
  MyPostDominanceFrontier Frontier;
  Frontier.build(PostDominators);
  // getLoopFor gives the innermost loop holding the block, which for a loop header is the loop it
  // heads. A null L stands for the whole function.
  Loop *L = Header ? LoopInformation.getLoopFor(Header) : nullptr;

  // This test comes before the pipeline, so an irreducible region gets its record from
  // storeIrreducibleResult and no bound is computed for it.
  if (LLVMPreprocessing::isIrreducible(F, Header)) {
    addToIrreducibleSCCs(Stat.command);
    IncIrreducibleMSCCCount();
    storeIrreducibleResult(F, FileName, L);
    printIrreducibleVerdict();
    return;
  }

  if (getMirzelConfig()->debugLevel > 2)
    Out << "going to calculate global ranking function\n";
  AliasSetTracker AliasSets(*AA);
  // All blocks of the function are added, even when only one nest is analysed.
  for (BasicBlock &Block : *F)
    AliasSets.add(Block);

  MirzelResult *Result;
  {
    // The inner scope ends the override as soon as the result is filed, also when the pipeline
    // leaves by an exception.
    FunctionSettings Settings(F->getName());
    std::list<Loop *> TopLevelLoops(LoopInformation.begin(),
                                    LoopInformation.end());
    if (getMirzelConfig()->enableBackwardSubstitution)
      Result = LLVMInterface::computeAndPrintResultFH(
          L, FileName, F, Dominators, Frontier, PostDominators, AliasSets,
          LoopInformation, Metadata, TopLevelLoops);
    else
      Result = LLVMInterface::computeAndPrintResult(
          L, FileName, F, Dominators, Frontier, PostDominators, AliasSets,
          LoopInformation, Metadata);
    Results.push_back(Result);
  }
  Out.flush();
  getMirzelStat()->boundStats.push_back(Stat);
}

} // namespace

// Walks backwards from Block and adds up the counts of its predecessors. If the header branches to
// two blocks that join in the latch, the latch gets 1 + 1 = 2; a second such diamond in sequence
// makes it 4. Skipping back edges makes the recursion end, which holds only for reducible graphs,
// so the caller tests for that first. Nothing is memoised: shared blocks are walked again for each
// path, and the limit keeps that work in check.
unsigned recPathCount(BasicBlock const *Block, BasicBlock const *Header,
                      DominatorTreeBase<BasicBlock, false> &Dominators) {
  if (Block == Header)
    return 1;
  unsigned Count = 0;
  forEachPredecessorEdge(Block, [&](BasicBlock const *Predecessor) {
    // An edge from a block that Block dominates is a back edge.
    if (!Dominators.dominates(Block, Predecessor))
      Count += recPathCount(Predecessor, Header, Dominators);
    return Count <= PathCountLimit;
  });
  return Count;
}

// Counts of nested loops are added, not multiplied. An outer loop with one path through its inner
// header, around an inner loop whose body is a single diamond, gives 1 + 2 = 3. The limit applies
// to each loop's own sum, so the total over a nest can go beyond it.
unsigned countNumberOfPaths(Function *F, MyLoopInfo const *Loop) {
  if (LLVMPreprocessing::isIrreducible(F, Loop->header)) {
    IncIrreducibleMSCCCount();
    // Returning here also leaves out the loops nested in this one.
    return 0;
  }
  DominatorTreeBase<BasicBlock, false> Dominators;
  Dominators.recalculate(*F);
  unsigned Sum = 0;
  forEachPredecessorEdge(Loop->header, [&](BasicBlock const *Predecessor) {
    // Only the latches close paths through the loop.
    if (Dominators.dominates(Loop->header, Predecessor))
      Sum += recPathCount(Predecessor, Loop->header, Dominators);
    return Sum <= PathCountLimit;
  });
  outs() << "bb: " << Sum << "\n";
  for (MyLoopInfo const *Inner : Loop->subLoops)
    Sum += countNumberOfPaths(F, Inner);
  return Sum;
}

void analyzeFunction(Module *Module, Function *F, std::string HeaderLine,
                     std::string LatchLine, CollectAllLoops *Loops,
                     CollectMetadata *Metadata, AliasAnalysis *AA,
                     std::string FileName, ResultList &Results) {
  (void)Module;
  raw_ostream &Out = outs();
  MirzelConfig const *Config = getMirzelConfig();
  // A function without an entry in the map is treated as having no top-level loops, so the end
  // iterator must be ruled out before TopLevel is read.
  auto TopLevel = Loops->topLevelLoops.find(F);
  bool HasTopLevel = TopLevel != Loops->topLevelLoops.end();

  // The report modes are tested in a fixed order and each returns, so the first flag set wins and
  // no result record is made.
  if (Config->printNumOfLoops) {
    Out << (HasTopLevel ? TopLevel->second.size() : 0) << "\n";
    return;
  }
  if (Config->listLoops) {
    if (!HasTopLevel) {
      Out << "no loops in function " << F->getName() << "\n";
      return;
    }
    for (MyLoopInfo const *L : TopLevel->second)
      L->print(0);
    return;
  }
  if (Config->printLoopStat) {
    auto Total = Loops->numberOfLoops.find(F);
    auto ZeroDepth = Loops->numberOfZeroDepthLoops.find(F);
    Out << "# loops total : "
        << (Total == Loops->numberOfLoops.end() ? 0 : Total->second) << "\n"
        << "# top level loops: " << (HasTopLevel ? TopLevel->second.size() : 0)
        << "\n"
        << "# zero depth loops: "
        << (ZeroDepth == Loops->numberOfZeroDepthLoops.end()
                ? 0
                : ZeroDepth->second)
        << "\n";
    return;
  }
  if (Config->showCFG || Config->showSlicedCFG) {
    showGraph(F, "");
    return;
  }

  // The mode: whole-function unless bounds are to be expressed at the
  // headers of the loop nests.
  if (Config->enableBackwardSubstitution && !Config->useBoundMethod3Local) {
    // The null header asks for the whole function; HeaderLine and LatchLine have no effect in this
    // mode.
    analyzeLoop(F, nullptr, AA, Metadata, FileName, Results);
    return;
  }

  // With no line given, every top-level nest is handled in turn, and a function without loops
  // returns silently.
  if (HeaderLine.empty() && LatchLine.empty()) {
    auto Count = Loops->numberOfLoops.find(F);
    if (Count == Loops->numberOfLoops.end() || Count->second == 0 ||
        !HasTopLevel)
      return;
    for (MyLoopInfo const *L : TopLevel->second) {
      if (getMirzelConfig()->antiVerbose)
        Out << "Function " << F->getName() << ", Loop " << L->header->getName()
            << " ";
      if (getMirzelConfig()->countNumberOfPathsBeforeSlicing) {
        Out << "----------\n";
        unsigned N = countNumberOfPaths(F, L);
        // An irreducible nest arrives here as 0, which the histogram leaves out.
        registerSCCPathCount(N);
        Out << "paths in SCC: " << N << "\n";
        continue;
      }
      analyzeLoop(F, const_cast<BasicBlock *>(L->header), AA, Metadata,
                  FileName, Results);
    }
    return;
  }

  std::map<Function const *, CollectAllLoops::LoopIndex> *Index;
  std::string Key;
  // At least one line is non-empty here, and it decides the index. Header 12 with latch 20 is
  // looked up as "12,20".
  if (LatchLine.empty()) {
    Index = &Loops->loopsByHeaderLine;
    Key = HeaderLine;
  } else if (HeaderLine.empty()) {
    Index = &Loops->loopsByLatchLine;
    Key = LatchLine;
  } else {
    Index = &Loops->loopsByHeaderAndLatchLine;
    Key = HeaderLine + "," + LatchLine;
  }
  auto ByFunction = Index->find(F);
  MyLoopInfo const *Selected = nullptr;
  if (ByFunction != Index->end()) {
    auto Found = ByFunction->second.find(Key);
    if (Found != ByFunction->second.end())
      Selected = Found->second;
  }
  if (!Selected) {
    Out << "loop with header block " << HeaderLine << " does not exist\n";
    return;
  }
  // A selected inner loop is analysed as part of its outermost nest.
  if (getMirzelConfig()->ignoreInnerLoops)
    while (Selected->parent)
      Selected = Selected->parent;
  analyzeLoop(F, const_cast<BasicBlock *>(Selected->header), AA, Metadata,
              FileName, Results);
}

} // namespace mirzel
