//===- mirzel-inspect.cpp - Shows the front end's program model ----------===//
//
// A test tool, not part of the product: reads a module, runs the
// preparation passes of the command-line run, builds the front end of every
// function with loops in whole-function mode and writes its control
// locations, their variables with types, the translation of the values of
// the loop blocks, and, on request, the program's own print, or the counter
// system of the function with the figures of its result record, or the
// termination proof over that counter system.
//
//===----------------------------------------------------------------------===//

#include "ConfigurationSettings.h"
#include "common/MirzelConfig.h"
#include "common/MirzelResult.h"
#include "driver/FunctionAliasAnalysis.h"
#include "driver/LLVMInterface.h"
#include "driver/Preparation.h"
#include "frontend/LLVMToXTermTranslator.h"
#include "frontend/LLVMXConnector.h"
#include "frontend/LLVMXControlLocationCreator.h"
#include "frontend/LLVMXProgramCreator2.h"
#include "frontend/SimpleBackwardSubstitutor.h"
#include "library/analysis/ComputationEnvironment.h"
#include "library/analysis/LoopTree.h"
#include "library/counters/CounterSystemCreator.h"
#include "library/proof/RankingFunctionOfSCC.h"
#include "library/solver/SMTContext.h"
#include "library/terms/XTerms.h"
#include "preprocessing/BlockInfo.h"
#include "preprocessing/CollectAllLoops.h"
#include "preprocessing/IrreducibilityCheck.h"
#include "preprocessing/LoopExits.h"
#include "preprocessing/MyPostDominanceFrontier.h"

#include "llvm/Analysis/AliasSetTracker.h"
#include "llvm/Analysis/LoopInfo.h"
#include "llvm/Analysis/PostDominators.h"
#include "llvm/IR/IntrinsicInst.h"
#include "llvm/IR/LLVMContext.h"
#include "llvm/IR/Module.h"
#include "llvm/Support/CommandLine.h"
#include "llvm/Support/raw_ostream.h"

#include <memory>
#include <string>
#include <vector>

using namespace llvm;
using namespace mirzel;
using namespace mirzel::library;
using mirzel::LLVMInterface::LLVMXProgramCreator2;

namespace {

// Fills the configuration record from the command line, prepares the module once, and then walks
// the functions that have loops, printing what the front end makes of each. For one function the
// order is fixed: loops are registered, connections requested, the program computed, and the
// computed program read by the print routines. When the counter system or the proof is asked for,
// a result record and a loop tree rooted at the entry block are filled before the computation and
// then feed the later stages. The print routines share the creator and the global configuration
// record, so a setting changed in the record affects them as well as the analysis.
cl::opt<std::string> InputFile(cl::Positional, cl::desc("<module>"),
                               cl::Required);
cl::opt<std::string> OnlyFunction("function",
                                  cl::desc("inspect only this function"));
cl::opt<bool> ShowValues("values",
                         cl::desc("translate the values of the loop blocks"),
                         cl::init(true));
cl::opt<int> DebugLevel("debug-level", cl::desc("debugLevel"), cl::init(0));
cl::opt<bool> PrintAbstractProgram("print-abstract-program",
                                   cl::desc("printAbstractProgram"));
cl::opt<bool> PrintNumberOfPaths("print-number-of-paths",
                                 cl::desc("printNumberOfPaths"));
// The default of -1 means "not given": main copies the value only when it is at least 0, so
// "-max-paths 0" does set the field to 0 while leaving the option out keeps what the configuration
// already holds. The other integer options with default -1 work the same way.
cl::opt<int> MaximalNumberOfPaths("max-paths", cl::desc("maximalNumberOfPaths"),
                                  cl::init(-1));
// Unlike the options copied straight into the record, this one goes through CommandLineValues, so
// it has to be in place before initialiseConfigurations runs.
cl::opt<bool> EnableFunctions("enable-functions",
                              cl::desc("as the option zEnableFunctions"));
// Makes its requests through connectLoop, directly after each top-level loop is registered. It is
// independent of -connect, which makes its requests through requestConnections once the whole set
// of loops is registered.
cl::opt<bool>
    WithPaths("paths",
              cl::desc("register the connections of whole-function mode and "
                       "enumerate the paths"));
cl::opt<bool> NoUnsigned("no-unsigned",
                         cl::desc("enableUnsignedIntegers cleared"));

// The counter system and the proof request the same connections without this option. What it alone
// adds is the listing of paths to each top-level loop, and that needs printNumberOfPaths in the
// record as well.
cl::opt<bool> Connect("connect",
                      cl::desc("request the connections of a whole-function "
                               "analysis, as the pipeline does"));
cl::opt<int> PathMergingLimit("path-merging-limit",
                              cl::desc("pathMergingLimit"), cl::init(-1));
// Slicing and path prefixes.
cl::opt<int> DecisionLevelLimit("decision-level-limit",
                                cl::desc("decisionLevelLimit"), cl::init(-1));
cl::opt<bool> EarlyCheck("early-check",
                         cl::desc("earlyPathConcistencyCheck set"));
cl::opt<bool> CounterSystemOption(
    "counter-system",
    cl::desc("build the counter system of the whole-function analysis and "
             "write its counter transitions per loop and the loop figures of "
             "the result record (with -debug-level 1 also its own print)"));
cl::opt<bool> Prove(
    "prove",
    cl::desc("build the counter system as -counter-system does (without "
             "printing it) and run the termination proof over it; writes "
             "whether it proved termination and the ranking function (with "
             "-debug-level 1 also the proof's own debug prints)"));
cl::opt<bool> NoContextualization("never-contextualize",
                                  cl::desc("neverContextualize set"));
cl::opt<bool> AlwaysContextualize("always-contextualize",
                                  cl::desc("allwaysContextualize set"));
cl::opt<int> PrettyPrinted("pretty-printed", cl::desc("prettyPrinted"),
                           cl::init(-1));
cl::opt<bool> NoIdentification("never-identify", cl::desc("neverIdentify set"));
cl::opt<bool> NoSummaries("no-summaries", cl::desc("disalbeSummary set"));
cl::opt<bool> NoUnrolling("no-unrolling", cl::desc("disalbeUnrolling set"));
// Applied after the dedicated options, so a NAME=VALUE given here wins over an option that writes
// the same field.
cl::list<std::string>
    Settings("set",
             cl::desc("set a field of the configuration record after the "
                      "other options (repeatable)"),
             cl::value_desc("NAME=VALUE"), cl::ZeroOrMore);
cl::opt<bool> PrintSlices(
    "print-slices",
    cl::desc("per connector: decision levels and prefixes per target"));

/// The connections the whole-function pipeline requests for the nest of the
/// top-level loop L: paths from Top into L and around every loop of it, and
/// plain connections from each header to the headers nested in its loop.
void requestConnections(LLVMXProgramCreator2 &Creator, BasicBlock const *Top,
                        Loop *L) {
  Creator.addPaths(Top, L->getHeader());
  // The preorder list begins with L itself, so the loop below also requests the paths around the
  // outermost header.
  SmallVector<Loop *, 4> Nest = L->getLoopsInPreorder();
  for (Loop *Inner : Nest)
    Creator.addPaths(Inner->getHeader(), Inner->getHeader());
  // Pairs are taken at any depth, not just parent and child. For a nest A containing B containing
  // C this connects A to B, A to C and B to C. A loop counts as containing itself, hence the test
  // that the two differ.
  for (Loop *Outer : Nest)
    for (Loop *Inner : Nest)
      if (Inner != Outer && Outer->contains(Inner))
        Creator._connect(Outer->getHeader(), Inner->getHeader(), false);
}

// A missing type is printed as text, so callers can pass on whatever getType returns.
std::string typeText(XType const *T) { return T ? T->toString() : "<none>"; }

void printVariables(char const *Title,
                    XControlLocation::VariableSet const &Set) {
  outs() << "    " << Title << ":";
  for (Handle<XVariable const> const &V : Set)
    outs() << " " << V->getName(false, false) << " : " << typeText(V->getType())
           << ";";
  outs() << "\n";
}

bool isMarker(Instruction const &I) {
  if (isa<DbgInfoIntrinsic>(I))
    return true;
  // The cast yields null for anything that is not an intrinsic call, so the pointer is tested
  // before the lifetime query.
  auto const *Intrinsic = dyn_cast<IntrinsicInst>(&I);
  return Intrinsic && Intrinsic->isLifetimeStartOrEnd();
}

/// The translation of every value-producing instruction of the loop blocks,
/// in block order. φ-nodes outside every location are left out: they are
/// resolved by the paths, not by backward substitution.
void printTranslations(LLVMXProgramCreator2 &Creator, Function &F) {
  outs() << "translations:\n";
  for (BasicBlock &Block : F) {
    // Blocks outside the creator's loop blocks are passed over, which keeps straight-line code
    // around the loops out of the listing.
    if (!Creator.loopBlocks.count(&Block))
      continue;
    for (Instruction &I : Block) {
      if (I.getType()->isVoidTy() || isMarker(I))
        continue;
      // A φ-node is translated only where its block has a control location of its own.
      if (isa<PHINode>(I) && !Creator.getXControlLocation(&Block))
        continue;
      // The substitutor can hand back an empty handle, so the term is tested before its type and
      // class are read.
      Handle<XTerm const> Term = Creator.backwardSubstitutor->translate(&I);
      outs() << "  " << I << "\n    => ";
      if (Term)
        outs() << Term << " : " << typeText(Term->getType()) << " ["
               << Term->getSubClassStringID() << "]";
      else
        outs() << "<empty>";
      outs() << "\n";
    }
  }
}

void printLocations(LLVMXProgramCreator2 &Creator) {
  outs() << "locations:\n";
  XProgram const &Program = *Creator.program;
  for (XControlLocation const *L : Program.locations) {
    outs() << "  " << L->getName()
           << (L == Program.startLocation ? " (start)" : "") << "\n";
    printVariables("Vars", L->variables);
    printVariables("LVars", L->localVariables);
    // Looked up with find because the program is const here. A location without an entry still
    // gets its "dominates:" line, with nothing after it, so the output keeps the same shape for
    // each location.
    auto Dominated = Program.dominatedLocations.find(L);
    outs() << "    dominates:";
    if (Dominated != Program.dominatedLocations.end())
      for (XControlLocation const *D : Dominated->second)
        outs() << " [" << D->getName() << "]";
    outs() << "\n";
  }
}

/// The connections of whole-function mode for the nest of L entered from
/// Top: into the nest, around every loop, and from each header to the
/// headers nested in its loop.
void connectLoop(LLVMXProgramCreator2 &Creator, BasicBlock const *Top,
                 Loop const *L) {
  BasicBlock const *Header = L->getHeader();
  // The recursion passes null for Top, so the path from the entry is requested for the outermost
  // loop alone and inner loops are reached through the connections from enclosing headers.
  if (Top)
    Creator.addPaths(Top, Header);
  Creator.addPaths(Header, Header);
  for (Loop const *Inner : L->getSubLoops())
    connectLoop(Creator, nullptr, Inner);
  // Scans the whole function for blocks inside L that head a registered loop, which finds headers
  // at any depth. L's own header is left out because the paths around it were requested above. L
  // therefore has to be registered with the creator before this runs.
  for (BasicBlock const &Block : *Header->getParent())
    if (&Block != Header && L->contains(&Block) &&
        Creator.loopsByHeader.count(&Block))
      Creator._connect(Header, &Block, false);
}

/// Per connector, in the order of the computation: the decision level of
/// every leveled block ("merged" when the limit left its decision out), and
/// the number of path prefixes that reach each target.
void printSlices(LLVMXProgramCreator2 &Creator) {
  for (auto const &Entry : Creator.connectors) {
    LLVMXProgramCreator2::LLVMXConnector const &K = *Entry.second;
    outs() << "connector " << K.start->location->getName() << "\n";
    // A level is printed even when its block is not among the decision blocks; the "merged" mark
    // tells the two cases apart.
    for (auto const &Level : K.relevant.decisionLevels)
      outs() << "  level " << Level.second << " " << Level.first->getName()
             << (K.relevant.decisionBlocks.count(Level.first) ? "" : " merged")
             << "\n";
    for (auto const &Target : K.managers) {
      // Targets are taken from the managers and prefixes from a separate map keyed by block, so a
      // target without any prefix shows up as 0 instead of being dropped.
      auto Found = K.translatorsByBlock.find(Target.first->block);
      outs() << "  prefixes to " << Target.first->location->getName() << ": "
             << (Found == K.translatorsByBlock.end() ? 0 : Found->second.size())
             << "\n";
    }
  }
}

/// Registers the loops nested in L as the pipeline does: a result entry
/// under L's, a tree node under L's, and paths around each.
LoopTree *registerSubLoops(LLVMXProgramCreator2 &Creator, Loop *L,
                           MirzelResult &Result) {
  // The node is handed back as a raw pointer for the caller to attach to its parent's node; the
  // root alone is held by a smart pointer, in inspectFunction.
  auto *Node = new LoopTree(Creator.getXControlLocation(L->getHeader()));
  Node->leftInBody = isLeftInBody(L);
  for (Loop *Inner : L->getSubLoops()) {
    BasicBlock const *Header = Inner->getHeader();
    Creator.addPaths(Header, Header);
    // The entry for the inner loop must exist before the recursion, because the recursive call
    // looks up that entry by location to hang its own children under it. With A containing B
    // containing C, B is entered under A first, and then the call for B finds B and enters C under
    // it.
    Result.addSubLoop(Result.getLoopResult(Node->location),
                      Creator.getXControlLocation(Header),
                      getLoopLineNumber(Inner), 0);
    Node->addSubLoop(registerSubLoops(Creator, Inner, Result));
  }
  return Node;
}

// Prints a term the way the record currently asks for; note that the second argument is the
// negation of printPointerDereferences.
std::string flat(Handle<XTerm const> const &T) {
  MirzelConfig const *Config = getMirzelConfig();
  return T ? T->getStrExprFlattened(Config->prettyPrinted,
                                    !Config->printPointerDereferences)
           : "<empty>";
}

void printBindings(char const *Title, XSubstitution const &S) {
  // Nothing is written for an empty substitution, not even the title, so a missing section in the
  // output means there are no bindings.
  if (S.empty())
    return;
  outs() << "      " << Title << ":\n";
  for (auto const &Binding : S)
    outs() << "        " << flat(Binding.first) << " -> "
           << flat(Binding.second) << "\n";
}

std::string loopNames(MirzelResult::LoopSet const &Loops) {
  std::string Names;
  // The record keeps locations under a more general type. The cast back is sound because
  // inspectFunction and registerSubLoops fill the record with control locations.
  for (MirzelResult::LoopResult const *Loop : Loops)
    Names += " [" +
             static_cast<XControlLocation const *>(Loop->location)->getName() +
             "]";
  return Names;
}

// Same text as the overload above, for sets that hold pointers to const results.
std::string loopNames(MirzelResult::ConstLoopSet const &Loops) {
  std::string Names;
  for (MirzelResult::LoopResult const *Loop : Loops)
    Names += " [" +
             static_cast<XControlLocation const *>(Loop->location)->getName() +
             "]";
  return Names;
}

/// Per loop of the result record, in registration order: its figures, then
/// the counter transitions filed under it, each with the guard terms and
/// own guard conditions of its transition, its substitution and its
/// identification of inner variables with outer ones.
void printCounterSystem(MirzelResult const &Result,
                        CounterTransitionsOfLocation const &Transitions,
                        CounterSystem const &Counters) {
  TransitionSystem const &TS = *Counters.transitionSystem;
  // These totals come from the counter system itself, while the "record" line below comes from the
  // result record, so the two can be compared in a test.
  outs() << "counter system: " << Counters.counterTransitions.size()
         << " counter transitions, " << TS.transitions.size()
         << " transitions, " << TS.inconsistentTransitions.size()
         << " inconsistent, " << TS.numberOfPaths << " paths, "
         << Counters.variables.size() << " variables\n";
  outs() << "  record: paths " << Result.numberOfPaths
         << ", inconsistent paths " << Result.numberOfInconsistentPaths
         << ", transitions " << Result.numberOfTransitions
         << ", inconsistent transitions " << Result.numberOfInConsTransitions
         << ", path substitutions (max) " << Result.maxNumberOfStepCases
         << ", dependent " << int(Result.isDependent) << "\n";
  for (MirzelResult::LoopResult const *Loop : Result.loopList) {
    auto const *L = static_cast<XControlLocation const *>(Loop->location);
    outs() << "loop " << (L ? L->getName() : "<none>") << "\n";
    outs() << "  paths " << Loop->numberOfPaths << ", path substitutions "
           << Loop->numberOfStepCases << ", inconsistent paths "
           << Loop->numberOfInconsistentPaths << ", transitions "
           << Loop->numberOfTransitions << ", inconsistent transitions "
           << Loop->numberOfInConsTransitions << ", identifications "
           << Loop->numberOfIdentifications << "\n";
    if (!Loop->innerLoopsWithPaths.empty())
      outs() << "  inner loops:" << loopNames(Loop->innerLoopsWithPaths)
             << "\n";
    if (!Loop->dependsOn.empty())
      outs() << "  depends on:" << loopNames(Loop->dependsOn) << "\n";
    if (!Loop->dataFlowFrom.empty())
      outs() << "  data flow from:" << loopNames(Loop->dataFlowFrom) << "\n";
    if (!Loop->loopsToUnroll.empty())
      outs() << "  unrolled:" << loopNames(Loop->loopsToUnroll) << "\n";
    if (Loop->noLoopToUnroll)
      outs() << "  no loop to unroll\n";
    if (Loop->stillNeedsUnrolling)
      outs() << "  still needs unrolling\n";
    // Transitions are filed by control location. A loop with none ends here, after its figures.
    auto Filed = Transitions.find(L);
    if (Filed == Transitions.end())
      continue;
    for (Handle<CounterSystem::CounterTransition const> const &CT :
         Filed->second) {
      TransitionSystem::Transition const &T = *CT->associatedTransition;
      // The per-location lists can hold transitions that the counter system's own set does not
      // contain. Such a transition is still printed in full, but marked, so the number of printed
      // blocks can exceed the total in the first line.
      bool Kept = Counters.counterTransitions.count(CT);
      outs() << "    counter transition" << (Kept ? "" : " (equal to another)")
             << "\n";
      outs() << "      guard terms:\n";
      for (Handle<XTerm const> const &G : T.guardTerms)
        outs() << "        " << flat(G) << "\n";
      // The guard may be null, so it is tested before its conditions are read.
      if (T.guard && !T.guard->getOwnConditions().empty()) {
        outs() << "      own guard conditions:\n";
        for (Handle<XTerm const> const &C : T.guard->getOwnConditions())
          outs() << "        " << flat(C) << "\n";
      }
      printBindings("substitution", *CT->substitution);
      printBindings("identification", *CT->variableElimination);
    }
  }
  if (getMirzelConfig()->debugLevel > 0)
    Counters.print();
}

/// The termination proof of the whole-function analysis, with the checkers
/// of the pipeline: defined where the nest is entered, and within it.
void printProof(ComputationEnvironment &Environment,
                Handle<CounterSystem const> Counters,
                CounterTransitionsOfLocation const &Transitions,
                XControlLocation const *Top,
                Handle<XShadowEnvironment const> Shadows) {
  // Both checkers are passed to the proof by address and are declared before it, so they outlive
  // it.
  IsDefined InitialValue(Top, Top, true, Shadows);
  IsDefined Defined(Top, nullptr, false, Shadows);
  outs() << "termination proof over " << Counters->counterTransitions.size()
         << " counter transitions\n";
  // Construction carries out the proof: the ranking function and the relations are read from the
  // object straight afterwards, and the figure for norm candidates is read from the record only
  // once this is done.
  RankingFunctionOfSCC Proof(Environment, Counters, &Transitions, &InitialValue,
                             &Defined, getMirzelConfig()->oldTermination,
                             false);
  SizeChangeSystem::RankingFunction const &RF = *Proof.rankingFunction;
  // Either failure sign is enough for "not proved"; both have to be clear for a proof to be
  // reported.
  bool Proved = !RF.failed && !RF._computationFailedOverAll();
  outs() << "termination " << (Proved ? "proved" : "not proved")
         << "; norm candidates " << Environment.result->numberOfNormCandidates
         << ", relations " << Proof.relationTransitions.size() << "\n";
  outs() << "ranking function:\n" << RF.toString(2, true) << "\n";
  // What the older analysis records.
  MirzelResult const &Result = *Environment.result;
  for (std::string const &Text : Result.oldTerminationTexts)
    outs() << "assumption: " << Text << "\n";
  if (Result.oldTerminationFlag)
    outs() << "a transition without bounded norm\n";
}

void inspectFunction(Function &F,
                     LLVMPreprocessing::CollectMetadata *Metadata) {
  outs() << "function " << F.getName() << "\n";
  // Checked before any analysis is built: LoopInfo recognises natural loops only, so cycles with
  // several entries would not appear in it as loops.
  if (LLVMPreprocessing::isIrreducible(&F, nullptr)) {
    outs() << "  irreducible\n";
    return;
  }
  DominatorTree Dominators(F);
  LoopInfo Loops(Dominators);
  PostDominatorTree PostDominators(F);
  MyPostDominanceFrontier Frontier;
  Frontier.build(PostDominators);
  // The basic alias analysis the driver builds for each function.
  FunctionAliasAnalysis Alias(F);
  // The tracker refers to the alias analysis above and must see all blocks before the creator
  // receives it.
  AliasSetTracker Tracker(Alias.get());
  for (BasicBlock &Block : F)
    Tracker.add(Block);

  XTypeManager Types;
  Handle<XMemoryManager> Memory = XMemoryManager::create();
  Handle<XMemoryState> Initial = XMemoryState::create(Memory);
  SMTContextManager Contexts;
  MirzelResult Result("inspected", F.getName().str());
  // The result record is passed on only when the counter system or the proof will use it;
  // otherwise the creator gets null. The objects handed over here are declared earlier, so they
  // are destroyed after the creator.
  LLVMXProgramCreator2 Creator(
      Dominators, Frontier, PostDominators, Types, Initial, Memory, Contexts,
      Tracker, CounterSystemOption || Prove ? &Result : nullptr, &F, Metadata);
  // LoopInfo lists top-level loops in reverse order of discovery.
  for (Loop *L : reverse(Loops)) {
    Creator.registerLoop(L);
    if (WithPaths)
      connectLoop(Creator, &F.getEntryBlock(), L);
  }
  // The whole-function analysis: the entry block is the root of the loop
  // tree and of the result record.
  BasicBlock const *Top = &F.getEntryBlock();
  std::unique_ptr<LoopTree> Tree;
  bool BuildCounterSystem = CounterSystemOption || Prove;
  if (BuildCounterSystem) {
    // An entry block has no predecessors in LLVM IR and so never heads a loop. Registering the
    // loops does not cover it, and its location is requested here before it becomes the root of
    // record and tree.
    Creator.registerAndGetXControlLocationCreator(Top);
    XControlLocation const *TopLocation = Creator.getXControlLocation(Top);
    Result.setTopLevelLoop(TopLocation, getLineNumber(Top));
    Tree.reset(new LoopTree(TopLocation));
    for (Loop *L : reverse(Loops)) {
      BasicBlock const *Header = L->getHeader();
      // The loop's entry goes in before registerSubLoops runs, since that call looks it up to
      // attach the inner loops.
      Result.addSubLoop(Result.topLevelLoop,
                        Creator.getXControlLocation(Header),
                        getLoopLineNumber(L), 0);
      Tree->addSubLoop(registerSubLoops(Creator, L, Result));
    }
  }
  // Connections have to be requested before computeXProgram below, which works on what was
  // registered up to then.
  if (Connect || BuildCounterSystem)
    for (Loop *L : reverse(Loops))
      requestConnections(Creator, Top, L);
  {
    // The retry ladder changes these; the pipeline puts them back after
    // each analysis, and so does the tool.
    LLVMInterface::SavedComputationSettings Settings;
    Creator.computeXProgram();
    MirzelConfig const *Config = getMirzelConfig();
    // Printed inside this scope on purpose: leaving it restores the saved settings, and the values
    // the computation ended with would be gone.
    if (Config->printNumberOfPaths)
      outs() << "after the computation: decisionLevelLimit "
             << Config->decisionLevelLimit << ", disableDS "
             << int(Config->disableDS) << ", maximalNumberOfPaths "
             << Config->maximalNumberOfPaths << ", earlyPathConcistencyCheck "
             << int(Config->earlyPathConcistencyCheck) << "\n";
  }
  if (ShowValues)
    printTranslations(Creator, F);
  printLocations(Creator);
  // Tests the record and not the option, so setting the field through -set has the same effect.
  if (getMirzelConfig()->printNumberOfPaths) {
    outs() << "number of paths: " << Creator.numberOfPaths << "\n";
    if (Connect)
      for (Loop *L : reverse(Loops))
        LLVMInterface::printPathsToLoop(Creator, Creator.program->startLocation,
                                        L);
  }
  if (PrintSlices)
    printSlices(Creator);
  if (BuildCounterSystem) {
    XControlLocation const *TopLocation = Creator.getXControlLocation(Top);
    // Holds plain pointers to the result record and the loop tree, both of which live until the
    // function returns.
    ComputationEnvironment Environment(
        Creator.startTime, Types, Initial, Contexts, "inspected -F f", &Result,
        Creator.shadowEnvironment, Tree.get(),
        Handle<XProgram const>(Creator.program), 0);
    // Filled by createCounterSystem as an output argument, then read by both the print and the
    // proof.
    CounterTransitionsOfLocation Transitions;
    Handle<CounterSystem const> Counters = LLVMInterface::createCounterSystem(
        TopLocation, Types, Initial, Contexts, Creator.startTime,
        "inspected -F f", Transitions, Creator, &Result,
        Creator.shadowEnvironment, Environment, TopLocation);
    if (CounterSystemOption)
      printCounterSystem(Result, Transitions, *Counters);
    if (Prove)
      printProof(Environment, Counters, Transitions, TopLocation,
                 Handle<XShadowEnvironment const>(Creator.shadowEnvironment));
  }
  if (getMirzelConfig()->printAbstractProgram)
    Creator.program->print();
}

} // namespace

int main(int argc, char **argv) {
  cl::ParseCommandLineOptions(argc, argv, "mirzel front-end inspection\n");
  // One stream order for the test output, as in the command-line run.
  outs().SetUnbuffered();
  CommandLineValues Options;
  Options.enableFunctions = EnableFunctions;
  initialiseConfigurations(Options);
  MirzelConfig *Config = getMirzelConfig();
  // These three fields are assigned whether or not their option was given, so they take the
  // option's default over any initial value. The switches further down only act when given and
  // otherwise leave the record alone.
  Config->debugLevel = DebugLevel;
  Config->printAbstractProgram = PrintAbstractProgram;
  Config->printNumberOfPaths = PrintNumberOfPaths;
  if (MaximalNumberOfPaths >= 0)
    Config->maximalNumberOfPaths = MaximalNumberOfPaths;
  if (NoUnsigned)
    Config->enableUnsignedIntegers = false;
  if (PathMergingLimit >= 0)
    Config->pathMergingLimit = PathMergingLimit;
  if (DecisionLevelLimit >= 0)
    Config->decisionLevelLimit = DecisionLevelLimit;
  if (EarlyCheck)
    Config->earlyPathConcistencyCheck = true;
  if (PrettyPrinted >= 0)
    Config->prettyPrinted = PrettyPrinted;
  if (NoIdentification)
    Config->neverIdentify = true;
  if (NoSummaries)
    Config->disalbeSummary = true;
  if (NoUnrolling)
    Config->disalbeUnrolling = true;
  if (NoContextualization)
    Config->neverContextualize = true;
  if (AlwaysContextualize)
    Config->allwaysContextualize = true;
  // An empty text means success. Otherwise it is the message to show, and the run stops before the
  // module is read.
  if (std::string Error = testtools::applySettings(
          *Config, std::vector<std::string>(Settings.begin(), Settings.end()));
      !Error.empty()) {
    errs() << argv[0] << ": " << Error << "\n";
    return 1;
  }

  // Declared before the module because a module must be destroyed before its context.
  LLVMContext Context;
  std::unique_ptr<Module> M = readVerifiedModule(InputFile, Context, argv[0]);
  if (!M)
    return 1;
  // The preparation of the command-line run, over every function.
  ModulePreparation Prepared(*M, "", /*RunIPSCCP=*/true);
  if (Prepared.reportMalformedDebugInfo(InputFile, argv[0]))
    return 1;
  // The catalogue and the metadata are obtained from Prepared, which therefore stays alive through
  // the loop below.
  LLVMPreprocessing::CollectAllLoops const *Catalogue = Prepared.loops();

  for (Function &F : *M) {
    if (F.isDeclaration())
      continue;
    // A name that matches no function is not reported: the run prints nothing and still exits with
    // 0.
    if (!OnlyFunction.empty() && F.getName() != OnlyFunction)
      continue;
    auto Found = Catalogue->topLevelLoops.find(&F);
    if (Found == Catalogue->topLevelLoops.end() || Found->second.empty())
      continue;
    inspectFunction(F, Prepared.metadata());
  }
  // The status tells whether the module could be read and prepared. An irreducible function or a
  // proof that did not succeed shows in the output alone.
  return 0;
}
