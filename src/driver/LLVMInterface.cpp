//===- LLVMInterface.cpp - The pipeline of one analysis -------------------===//

#include "driver/LLVMInterface.h"

#include "common/GlobalFunctions.h"
#include "common/MirzelConfig.h"
#include "common/MirzelResult.h"
#include "common/TimeOutException.h"
#include "driver/ResultFiles.h"
#include "driver/ResultSteps.h"
#include "frontend/LLVMXConnector.h"
#include "frontend/LLVMXProgramCreator2.h"
#include "library/analysis/ComputationEnvironment.h"
#include "library/analysis/LoopTree.h"
#include "library/counters/CounterSystemCreator.h"
#include "library/program/XProgram.h"
#include "library/program/XSubstitution.h"
#include "library/report/ComputeResult.h"
#include "library/results/TheResult.h"
#include "library/solver/SMTContext.h"
#include "library/solver/Z3CallTimeLimit.h"
#include "library/terms/XMemory.h"
#include "library/terms/XTypes.h"
#include "preprocessing/BlockInfo.h"
#include "preprocessing/LoopExits.h"
#include "preprocessing/MyPostDominanceFrontier.h"
#include "preprocessing/ReturnsTwice.h"

#include "llvm/Analysis/LoopInfo.h"
#include "llvm/IR/Function.h"
#include "llvm/Support/raw_ostream.h"

#include <z3.h>

#include <ctime>
#include <memory>
#include <new>

using namespace llvm;
using namespace mirzel::library;

namespace mirzel {
namespace LLVMInterface {

char const TimeOutLine[] = "\033[37;36mTIMEOUT \033[0m\n";
char const ComputationFailedLine[] = "computation failed exception \n";

SavedComputationSettings::SavedComputationSettings() {
  MirzelConfig const *Config = getMirzelConfig();
  disableDS = Config->disableDS;
  decisionLevelLimit = Config->decisionLevelLimit;
  disableFunctions = Config->disableFunctions;
  maximalNumberOfPaths = Config->maximalNumberOfPaths;
  disableSVA = Config->disableSVA;
  earlyPathConcistencyCheck = Config->earlyPathConcistencyCheck;
}

SavedComputationSettings::~SavedComputationSettings() {
  MirzelConfig *Config = getMirzelConfig();
  Config->disableDS = disableDS;
  Config->decisionLevelLimit = decisionLevelLimit;
  Config->disableFunctions = disableFunctions;
  Config->maximalNumberOfPaths = maximalNumberOfPaths;
  Config->disableSVA = disableSVA;
  Config->earlyPathConcistencyCheck = earlyPathConcistencyCheck;
}

namespace {

void reportTimeOut(MirzelResult *Result, TimeOutException *E) {
  // The stage and the seconds are not part of the report.
  delete E;
  outs() << TimeOutLine;
  Result->timeout = true;
}

} // namespace

bool runStageWithTimeLimit(MirzelResult *Result, function_ref<void()> Stage) {
  try {
    Stage();
    return true;
  } catch (TimeOutException *E) {
    reportTimeOut(Result, E);
    return false;
  } catch (std::bad_alloc &) {
    outs() << "OUT OF MEMORY\n";
    throw std::bad_alloc();
  }
}

namespace {

/// The result stage of one loop nest, step by step: the termination proof,
/// the result of the chosen bound method, the one non-greedy retry, and the
/// printing at nesting Level.
void runResultSteps(ResultSteps &Steps, ComputeResult &Printer, int Level) {
  MirzelConfig const *Config = getMirzelConfig();
  RankingFunctionOfSCC &Proof = Steps.proveTermination(
      SizeChangeSystem::RankingFunction::configuredNormChoice());
  if (Config->terminationMode) {
    // Modes no option selects: the proof alone, or the loops' bounds of the
    // data-flow or the update-chain method.
    if (!Config->printBound) {
      Printer.printRankingFunction(*Proof.rankingFunction);
      return;
    }
    NestResult Result = Steps.computeResult(Proof,
                                            Config->useOldBoundMethod
                                                ? ResultMethod::UpdateChainBound
                                                : ResultMethod::DataFlowBound,
                                            false);
    Printer.printLoopBounds(Result.result, Steps.loopTree());
    return;
  }
  NestResult Result = Steps.computeResult(
      Proof, configuredResultMethod(*Config), Config->dataFlowFallback);
  Steps.retryNotGreedy(Result);
  Printer.printResult(Result.result, Result.fallback, Steps.loopTree(), Level);
}

} // namespace

bool runResultStage(MirzelResult *Result, function_ref<void()> Stage) {
  try {
    Stage();
    return true;
  } catch (TimeOutException *E) {
    reportTimeOut(Result, E);
  } catch (TheResult::ComputationFailedException *E) {
    delete E;
    outs() << ComputationFailedLine;
  } catch (std::bad_alloc &) {
    outs() << "OUT OF MEMORY\n";
    throw std::bad_alloc();
  } catch (...) {
    // A failure of this analysis, never a time-out: the record and its JSON
    // records must not claim one.
    outs() << ComputationFailedLine;
  }
  return false;
}

Handle<XSubstitution const>
addShadowInitialValues(Handle<XSubstitution const> Initial,
                       XShadowEnvironment const &Shadows) {
  Handle<XSubstitution> Extended = XSubstitution::create();
  if (Initial)
    for (auto const &Binding : *Initial)
      Extended->insert(Binding.first, Binding.second);
  for (auto const &Shadow : Shadows.integerShadows) {
    Handle<XTerm const> Value;
    if (Initial)
      Value = Initial->map(Shadow.first);
    if (!Value)
      continue;
    if (isa_and_nonnull<XVariable>(Shadow.second.get()))
      Extended->insert(Handle<XVariable const>(Shadow.second), Value);
  }
  return Extended;
}

Handle<XSubstitution const>
getPreheaderValues(XControlLocation const *Header,
                   XControlLocation const *Preheader) {
  if (Header) {
    auto Found = Header->incomingSubstitutions.find(Preheader);
    if (Found != Header->incomingSubstitutions.end() && !Found->second.empty())
      return *Found->second.begin();
  }
  // No step from the preheader: nothing is known of the values on entry.
  return XSubstitution::create();
}

namespace {

/// The checker that accepts every term: in the pipeline every term counts
/// as lying over the transition system's variables.
class IsAlwaysOverTSVars : public TermChecker {
public:
  bool check(Handle<XTerm const>) override { return true; }
};

Loop *getOutermostLoop(Loop *L) {
  while (L->getParentLoop())
    L = L->getParentLoop();
  return L;
}

/// The source line of L's back edge; 0 without a unique latch.
unsigned getBackjumpLine(Loop const *L) {
  return getLineNumberPred(L->getLoopLatch());
}

/// Registers the loops nested in L at every depth: paths from each header
/// back to itself and a result entry under the entry of its parent. Returns
/// the tree of L.
LoopTree *addSubLoops(LLVMXProgramCreator2 &Creator, Loop *L,
                      MirzelResult *Result) {
  auto *Node = new LoopTree(Creator.getXControlLocation(L->getHeader()));
  Node->leftInBody = isLeftInBody(L);
  for (Loop *Inner : L->getSubLoops()) {
    BasicBlock const *Header = Inner->getHeader();
    Creator.addPaths(Header, Header);
    MirzelResult::LoopResult *Parent = Result->getLoopResult(Node->location);
    assert(Parent && "a registered loop has a result entry");
    Result->addSubLoop(Parent, Creator.getXControlLocation(Header),
                       getLoopLineNumber(Inner), getBackjumpLine(Inner));
    Node->addSubLoop(addSubLoops(Creator, Inner, Result));
  }
  return Node;
}

/// Connects L's header to the header of every loop nested in it, at every
/// depth, so that the paths of L may pass through its inner loops.
/// InnerHeaders collects the headers of the loops nested in L.
void addConnectionsFromOuterLoopsToInnerLoops(
    LLVMXProgramCreator2 &Creator, Loop *L,
    std::set<BasicBlock const *> &InnerHeaders) {
  std::vector<BasicBlock const *> Direct;
  for (Loop *Inner : L->getSubLoops()) {
    addConnectionsFromOuterLoopsToInnerLoops(Creator, Inner, InnerHeaders);
    Direct.push_back(Inner->getHeader());
  }
  InnerHeaders.insert(Direct.begin(), Direct.end());
  // In the order of the function's blocks, not of their addresses, so that
  // connections are made alike in every run.
  BasicBlock const *Header = L->getHeader();
  for (BasicBlock const &Block : *Header->getParent()) {
    if (!InnerHeaders.count(&Block) || !L->contains(&Block))
      continue;
    if (getMirzelConfig()->enumerateLoopPaths)
      Creator._connect(Header, &Block, false);
    else
      Creator.addPaths(Header, &Block);
  }
}

std::size_t countPaths(XControlLocation::PathMap const &Paths,
                       XControlLocation const *Source) {
  auto Found = Paths.find(Source);
  return Found == Paths.end() ? 0 : Found->second.size();
}

void printNumberOfPaths(LLVMXProgramCreator2 &Creator, Loop *L) {
  raw_ostream &Out = outs();
  XControlLocation const *Location =
      Creator.getXControlLocation(L->getHeader());
  std::string const &Name = Location->getName();
  Out << "paths of loop " << Name << ": "
      << countPaths(Location->incomingPaths, Location) << "\n";
  Out << "incons paths of loop " << Name << ": "
      << countPaths(Location->inconsistentIncomingPaths, Location) << "\n";
  Out << "variables of loop " << Name << ": " << Location->variables.size()
      << "\n";
  std::set<Handle<XPathSubstitution const>,
           XPathSubstitution::cmpXPathSubstitution>
      Substitutions;
  for (Handle<XPath const> const &Path : Location->getIncomingPaths(Location))
    Substitutions.insert(Path->substitution);
  Out << "pathsubstitutions of loop " << Name << ": " << Substitutions.size()
      << "\n";
  for (Loop *Inner : L->getSubLoops())
    printNumberOfPaths(Creator, Inner);
}

/// The objects of one analysis, made in the order their users need them and
/// released in reverse; the front end goes before the managers it refers
/// to. The result record leaves through release().
class Analysis {
public:
  Analysis(std::string const &FileName, Function const *F,
           DominatorTreeType &Dominators, MyPostDominanceFrontier &Frontier,
           PostDominatorTreeType &PostDominators, AliasSetTracker &AliasSets,
           LLVMPreprocessing::CollectMetadata *Metadata)
      : memoryManager(XMemoryManager::create()),
        initialMemoryState(XMemoryState::create(memoryManager)),
        result(
            new MirzelResult(FileName, F->hasName() ? F->getName().str() : "")),
        startClock(std::clock()), function(F),
        creator(Dominators, Frontier, PostDominators, typeManager,
                initialMemoryState, memoryManager, contextManager, AliasSets,
                result.get(), F, Metadata),
        deadline(creator.startTime, getMirzelConfig()->timeOut) {}

  /// The program computation under its time limit, with the configuration
  /// fields it changes put back afterwards. False after a time-out, which
  /// has been reported and filed.
  bool computeProgram(function_ref<void()> Before, function_ref<void()> After) {
    SavedComputationSettings Settings;
    return runStageWithTimeLimit(result.get(), [&] {
      Before();
      if (getMirzelConfig()->enumerateLoopPaths)
        creator.computeXProgram();
      else
        creator.computeXProgram2();
      After();
    });
  }

  /// Whether the program can go uncomputed: the function makes a call that
  /// returns twice, so runBackEnd fails every loop before any proof, and no
  /// option prints the program, its paths or the statistics of its making.
  bool programIsUnneeded() const {
    MirzelConfig const *Config = getMirzelConfig();
    if (Config->printAbstractProgram || Config->abstractProgramOnly ||
        Config->printNumberOfPaths || Config->debugLevel > 0 ||
        !Config->fileToSaveResults.empty() ||
        !Config->fileToSaveAmortizedResults.empty() ||
        !Config->fileToSaveLoopResults.empty() ||
        !Config->fileToSaveFunctionResults.empty())
      return false;
    return LLVMPreprocessing::findReturnsTwiceCall(*function) != nullptr;
  }

  /// The stages after the program: the counter system of the nest below
  /// Header under the time limit (Top is where whole-function mode enters
  /// the top-level loops, null per loop nest), then the result computation
  /// at nesting Level. AfterCounterSystem runs within the time limit of the
  /// counter system, with it. The two checkers judge whether a term is
  /// defined where the nest is entered and within its loops; the third
  /// whether the nest never changes it. They and initialValues go to the
  /// result computation.
  void
  runBackEnd(XControlLocation const *Header, XControlLocation const *Top,
             int Level, IsDefined *DefinedAtEntry, IsDefined *DefinedInLoop,
             IsDefined *ConstantInNest,
             function_ref<void(CounterSystem const &)> AfterCounterSystem) {
    std::unique_ptr<TermChecker> Defined0(DefinedAtEntry);
    std::unique_ptr<TermChecker> Defined1(DefinedInLoop);
    std::unique_ptr<TermChecker> Constant(ConstantInNest);
    std::string Name = result->fileName + " -F " + result->function;
    ComputationEnvironment Environment(
        creator.startTime, typeManager, initialMemoryState, contextManager,
        Name, result.get(), creator.shadowEnvironment, tree.get(),
        Handle<XProgram const>(creator.program), startClock);
    result->optimisticAliasAssumption = creator.optimisticAliasAssumption;

    // Control may come back into the loops along no edge of the program's
    // paths: no proof or bound of them holds.
    if (LLVMPreprocessing::findReturnsTwiceCall(*function)) {
      typedef TheResult::ComputationFailedException Failure;
      ComputeResult(Environment)
          .printFailure(Failure(Failure::CallReturnsTwice), tree.get(), Level);
      tree.reset();
      return;
    }

    CounterTransitionsOfLocation Transitions;
    Handle<CounterSystem const> Counters;
    if (!runStageWithTimeLimit(result.get(), [&] {
          Counters = createCounterSystem(
              Header, typeManager, initialMemoryState, contextManager,
              creator.startTime, Name, Transitions, creator, result.get(),
              creator.shadowEnvironment, Environment, Top);
          AfterCounterSystem(*Counters);
        }))
      return;

    std::unique_ptr<TermChecker> OverTSVars(new IsAlwaysOverTSVars());
    MirzelConfig const *Config = getMirzelConfig();
    if (Config->debugLevel > 0 || Config->printNumberOfPaths) {
      TransitionSystem const &TS = *Counters->transitionSystem;
      outs() << "number of transitions: " << TS.transitions.size() << "\n";
      outs() << "number of incons transitions: "
             << TS.inconsistentTransitions.size() << "\n";
    }
    {
      ComputeResult Printer(Environment);
      runResultStage(result.get(), [&] {
        ResultSteps Steps(Environment, OverTSVars.get(), Defined1.get(),
                          Defined0.get(), Constant.get(),
                          Handle<XProgram const>(creator.program), Counters,
                          initialValues, &Transitions, tree.get());
        runResultSteps(Steps, Printer, Level);
      });
    }
    tree.reset();
    if (Config->debugLevel > 0)
      creator.program->print();
  }

  /// Files the record and hands it to the caller.
  MirzelResult *store() {
    tree.reset();
    storeResult(result.get());
    return result.release();
  }

  XTypeManager typeManager;
  Handle<XMemoryManager> memoryManager;
  Handle<XMemoryState> initialMemoryState;
  SMTContextManager contextManager;
  std::unique_ptr<MirzelResult> result;
  long startClock;
  Function const *function;
  LLVMXProgramCreator2 creator;
  /// The time limit from the front end's start on, for solver checks in
  /// progress as well: the stages look at the clock only between them.
  Z3AnalysisDeadline deadline;
  std::unique_ptr<LoopTree> tree;
  Handle<XSubstitution const> initialValues;
};

void startAnalysis() { Z3_toggle_warning_messages(true); }

} // namespace

void printPathsToLoop(LLVMXProgramCreator2 &Creator,
                      XControlLocation const *Top, Loop *L) {
  raw_ostream &Out = outs();
  XControlLocation const *Location =
      Creator.getXControlLocation(L->getHeader());
  Out << "\n";
  Out << "paths to loop " << Location->getName() << ": "
      << countPaths(Location->incomingPaths, Top) << "\n";
  Out << "incons paths to loop " << Location->getName() << ": "
      << countPaths(Location->inconsistentIncomingPaths, Top) << "\n";
  printNumberOfPaths(Creator, L);
  Out << "\n";
}

MirzelResult *computeAndPrintResultFH(
    Loop *SelectedLoop, std::string FileName, Function const *F,
    DominatorTreeType &Dominators, MyPostDominanceFrontier &Frontier,
    PostDominatorTreeType &PostDominators, AliasSetTracker &AliasSets,
    LoopInfoType &LoopInformation, LLVMPreprocessing::CollectMetadata *Metadata,
    std::list<Loop *> TopLevelLoopList) {
  (void)LoopInformation;
  startAnalysis();
  Analysis A(FileName, F, Dominators, Frontier, PostDominators, AliasSets,
             Metadata);
  LLVMXProgramCreator2 &Creator = A.creator;
  MirzelResult *Result = A.result.get();
  MirzelConfig const *Config = getMirzelConfig();

  BasicBlock const *Top = &F->getEntryBlock();
  Loop *Selected = nullptr;
  if (Config->useBoundMethod3Local && SelectedLoop) {
    Selected = getOutermostLoop(SelectedLoop);
    // Without a unique preheader the nest is entered from the function's
    // entry, as in whole-function mode.
    if (BasicBlock *Preheader = Selected->getLoopPreheader())
      Top = Preheader;
  }
  Creator.registerAndGetXControlLocationCreator(Top);
  XControlLocation const *TopLocation = Creator.getXControlLocation(Top);
  Result->setTopLevelLoop(TopLocation, getLineNumber(Top));
  A.tree.reset(new LoopTree(TopLocation));

  std::list<Loop *> Analysed;
  for (Loop *L : TopLevelLoopList)
    if (!(Config->useBoundMethod3Local && SelectedLoop && L != Selected))
      Analysed.push_back(L);
  // Every loop is known before the first path is made: what the loops
  // read (the streams they lower, the blocks that reach them) is asked of
  // all of them, from the first connection on.
  for (Loop *L : Analysed)
    Creator.registerLoop(L);
  for (Loop *L : Analysed) {
    BasicBlock const *Header = L->getHeader();
    Creator.addPaths(Top, Header);
    Creator.addPaths(Header, Header);
    Result->addSubLoop(Result->getLoopResult(TopLocation),
                       Creator.getXControlLocation(Header),
                       getLoopLineNumber(L), getBackjumpLine(L));
    LoopTree *Subtree = addSubLoops(Creator, L, Result);
    std::set<BasicBlock const *> InnerHeaders;
    addConnectionsFromOuterLoopsToInnerLoops(Creator, L, InnerHeaders);
    A.tree->addSubLoop(Subtree);
  }

  A.initialValues = XSubstitution::create();
  // The paths of a function whose loops all fail anyway are not made: for
  // a large function they cost more than everything else.
  if (!A.programIsUnneeded() && !A.computeProgram([] {}, [] {}))
    return A.store();

  if (getMirzelConfig()->printAbstractProgram)
    Creator.program->print();
  if (getMirzelConfig()->abstractProgramOnly)
    return A.result.release();

  if (getMirzelConfig()->debugLevel > 0 ||
      getMirzelConfig()->printNumberOfPaths)
    for (Loop *L : Analysed)
      printPathsToLoop(Creator, TopLocation, L);

  Handle<XShadowEnvironment const> Shadows(Creator.shadowEnvironment);
  // The entry block lies outside every loop: what is defined there, the
  // loops never change.
  A.runBackEnd(TopLocation, TopLocation, 1,
               new IsDefined(TopLocation, nullptr, false, Shadows),
               new IsDefined(TopLocation, TopLocation, true, Shadows),
               new IsDefined(TopLocation, nullptr, false, Shadows),
               [](CounterSystem const &) {});
  return A.store();
}

MirzelResult *
computeAndPrintResult(Loop *L, std::string FileName, Function const *F,
                      DominatorTreeType &Dominators,
                      MyPostDominanceFrontier &Frontier,
                      PostDominatorTreeType &PostDominators,
                      AliasSetTracker &AliasSets, LoopInfoType &LoopInformation,
                      LLVMPreprocessing::CollectMetadata *Metadata) {
  (void)LoopInformation;
  assert(L && "per-loop-nest mode analyses a loop");
  startAnalysis();
  Analysis A(FileName, F, Dominators, Frontier, PostDominators, AliasSets,
             Metadata);
  LLVMXProgramCreator2 &Creator = A.creator;
  MirzelResult *Result = A.result.get();

  BasicBlock const *Header = L->getHeader();
  Creator.registerLoop(L);
  Creator.addPaths(Header, Header);
  XControlLocation const *HeaderLocation = Creator.getXControlLocation(Header);

  Loop *Outer = getOutermostLoop(L);
  BasicBlock const *OuterHeader = Outer->getHeader();
  XControlLocation const *OuterLocation =
      Creator.getXControlLocation(OuterHeader);
  Result->setTopLevelLoop(OuterLocation, getLoopLineNumber(L));
  Result->getLoopResult(OuterLocation)->backjump = getBackjumpLine(L);

  if (OuterLocation && !OuterLocation->variables.empty())
    Creator.addPaths(OuterHeader, OuterHeader);
  A.tree.reset(addSubLoops(Creator, Outer, Result));
  std::set<BasicBlock const *> InnerHeaders;
  addConnectionsFromOuterLoopsToInnerLoops(Creator, Outer, InnerHeaders);

  BasicBlock const *Preheader = Outer->getLoopPreheader();
  // As over whole functions: no paths where every loop fails anyway.
  bool Computed = A.programIsUnneeded() || A.computeProgram(
      [&] {
        if (Preheader)
          Creator._connect(Preheader, OuterHeader, false);
      },
      [&] {
        if (!Preheader)
          return;
        A.initialValues = getPreheaderValues(
            OuterLocation, Creator.getXControlLocation(Preheader));
        MirzelConfig const *Config = getMirzelConfig();
        if (Config->debugLevel <= 0)
          return;
        raw_ostream &Out = outs();
        Out << "initial values:\n";
        for (auto const &Binding : *A.initialValues)
          Out << Binding.first->getStrExprFlattened(
                     Config->prettyPrinted, !Config->printPointerDereferences)
              << " -> "
              << Binding.second->getStrExprFlattened(
                     Config->prettyPrinted, !Config->printPointerDereferences)
              << "\n";
      });
  if (!Computed)
    return A.store();
  if (getMirzelConfig()->debugLevel > 0 ||
      getMirzelConfig()->printNumberOfPaths)
    printNumberOfPaths(Creator, Outer);

  XControlLocation const *Second =
      OuterLocation != HeaderLocation ? OuterLocation : nullptr;
  Handle<XShadowEnvironment const> Shadows(Creator.shadowEnvironment);
  // The values at the nest's header are known on entry, but the nest
  // changes them: only what is defined before the header is constant.
  A.runBackEnd(
      OuterLocation, nullptr, static_cast<int>(L->getLoopDepth()),
      new IsDefined(Second ? Second : HeaderLocation, nullptr, false, Shadows),
      new IsDefined(HeaderLocation, Second, true, Shadows),
      new IsDefined(Second ? Second : HeaderLocation, nullptr, true, Shadows),
      [&](CounterSystem const &Counters) {
        if (!Preheader) {
          if (getMirzelConfig()->debugLevel > 0)
            outs() << "no unique preheader!!\n";
          // Nothing is known of the values on entry: every variable of the
          // transition system starts at its initial value.
          TransitionSystem::VariableSet const &Variables =
              Counters.transitionSystem->variables;
          A.initialValues =
              bindToInitialValues(Variables.begin(), Variables.end());
        }
        A.initialValues =
            addShadowInitialValues(A.initialValues, *Creator.shadowEnvironment);
      });
  return A.store();
}

} // namespace LLVMInterface
} // namespace mirzel
