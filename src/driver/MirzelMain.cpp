//===- MirzelMain.cpp - The command-line run -----------------------------===//

#include "driver/MirzelMain.h"

#include "common/GlobalFunctions.h"
#include "common/MirzelConfig.h"
#include "common/MirzelResult.h"
#include "driver/AnalyzeCommand.h"
#include "driver/AnalyzedLoops.h"
#include "driver/FunctionAliasAnalysis.h"
#include "driver/Preparation.h"
#include "driver/ResultFiles.h"
#include "driver/mirzel.h"
#include "library/solver/Z3Interface.h"
#include "preprocessing/CollectAllLoops.h"
#include "preprocessing/IrreducibilityCheck.h"

#include "llvm/IR/Function.h"
#include "llvm/IR/LLVMContext.h"
#include "llvm/IR/Module.h"
#include "llvm/Support/CommandLine.h"
#include "llvm/Support/ErrorHandling.h"
#include "llvm/Support/ManagedStatic.h"
#include "llvm/Support/Signals.h"
#include "llvm/Support/SourceMgr.h"
#include "llvm/Support/raw_ostream.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <unistd.h>

using namespace llvm;

namespace mirzel {

// Carries a run from the command line to the exit status. mirzelMain parses the options and fills
// the configuration records from them; then, for each chosen configuration, every input entry gets
// an EntryRun that reads its module, prepares it and analyses or reports on its functions. Some
// state is shared outside these objects: configIndex selects the configuration in force, and
// ErrorPlace tells LLVM's error handlers which file is being handled. Failures travel outwards as
// exceptions and become status 1, ending the run at the first one.
std::vector<int> useConfigurations;

namespace {

// The options, registered before main runs, in the order --help lists them.
// --help shows them and LLVM's generic ones; LLVM's other options stay
// accepted and are listed by --help-hidden.
cl::OptionCategory MirzelOptions("Mirzel options");

// Each value is the text of an entry, which parse turns into a file and, where given, a function
// and a loop line.
cl::list<std::string> InputFilenames(cl::Positional, cl::desc("<input files>"),
                                     cl::ZeroOrMore, cl::cat(MirzelOptions));
cl::opt<std::string> FunctionSelected("zF", cl::desc("function to analyze"),
                                      cl::init(""), cl::cat(MirzelOptions));
// Kept as text because it is looked up as such among the header lines of the loop catalogue. It
// serves entries that give no line of their own.
cl::opt<std::string>
    LoopSelected("zL", cl::desc("loop to analyze (line number of header)"),
                 cl::init(""), cl::cat(MirzelOptions));
cl::opt<int> TimeOut("zT",
                     cl::desc("timeout in seconds (default: disabled), set to "
                              "zero for disabling timeout"),
                     cl::init(0), cl::cat(MirzelOptions));
cl::opt<bool> printRankingFunction("zPrintRankingFunction",
                                   cl::desc("perform termination analysis"),
                                   cl::init(false), cl::cat(MirzelOptions));
cl::opt<bool> enableOptimisticAssumptionsOnPointerAliasAndShapes(
    "zEnableOptimisticAssumptionsOnPointerAliasAndShapes",
    cl::desc("enable optimistic assumptions on pointer alias and shapes on "
             "heap"),
    cl::init(false), cl::cat(MirzelOptions));
cl::opt<bool> enableOptimisticAssumptionsOnTermination(
    "zEnableOptimisticAssumptionsOnTermination",
    cl::desc("enable optimistic assumptions on termination behaviour"),
    cl::init(false), cl::cat(MirzelOptions));
cl::opt<bool> disableBackwardSubstitution(
    "zExpressBoundsAtSCCHeader",
    cl::desc("express bounds in terms of the variables that are defined at "
             "the header of the respective SCC  (default: false)"),
    cl::init(false), cl::cat(MirzelOptions));
cl::opt<bool> printFunctionBound("zPrintFunctionBound",
                                 cl::desc("print bound of function"),
                                 cl::init(false), cl::cat(MirzelOptions));
cl::opt<bool> printHeapAssumptions("zPrintAssumptionsOnHeap",
                                   cl::desc("print assumptions about heap"),
                                   cl::init(false), cl::cat(MirzelOptions));
cl::opt<bool> printComplexity(
    "zPrintComplexity",
    cl::desc("print runtime-complexity in big-O-notation in addition to bound"),
    cl::init(false), cl::cat(MirzelOptions));
cl::opt<bool>
    aggressiveTermSimplification("zAggressivePrettyPrint",
                                 cl::desc("this is unsound but helps to read "
                                          "the bound"),
                                 cl::init(false), cl::cat(MirzelOptions));
cl::opt<std::string> saveFunctionResultsInJSONTo(
    "zSaveFunctionResultsInJSONTo",
    cl::desc("save result of each function formatted in JSON to file"),
    cl::init(""), cl::cat(MirzelOptions));
cl::opt<bool> competitionMode("zCompetitionOutput",
                              cl::desc("print output in Competition Format"),
                              cl::init(false), cl::cat(MirzelOptions));
// Read directly by EntryRun::run and not copied into the configuration records, so a
// ConfigurationAdjustment cannot change it.
cl::opt<bool> disableIPSCCPPass(
    "zDisableIPSCCPPass",
    cl::desc("disable the IPSCCP pass (it is incompatible with the unnatural "
             "goto programs that some C-to-C translators produce)"),
    cl::init(false), cl::cat(MirzelOptions));
cl::opt<bool> disableContextualize("zDisableContextualization",
                                   cl::desc("do not apply Contextualization"),
                                   cl::init(false), cl::cat(MirzelOptions));
cl::opt<bool>
    printFunctionBoundOnly("zPrintFunctionBoundOnly",
                           cl::desc("print bound only of whole function"),
                           cl::init(false), cl::cat(MirzelOptions));
cl::opt<bool> enableFunctions(
    "zEnableFunctions",
    cl::desc("model function calls, this option has to be turned off if "
             "non-determinism is modeled by function calls like nondet()"),
    cl::init(false), cl::cat(MirzelOptions));

char const Overview[] = "Mirzel - a tool for computing loop bounds\n";

/// Hides every option outside Mirzel's category and LLVM's generic one
/// (help, version) from --help. cl::HideUnrelatedOptions would hide them
/// from --help-hidden as well.
void hideForeignOptions() {
  for (auto &Entry : cl::getRegisteredOptions()) {
    cl::Option *O = Entry.second;
    bool Own = false;
    // One matching category is enough. The generic category is recognised by its name, Mirzel's
    // own by its address.
    for (cl::OptionCategory const *Category : O->Categories)
      Own = Own || Category == &MirzelOptions ||
            Category->getName() == "Generic Options";
    // Options that are already hidden keep their flag: setting Hidden on a ReallyHidden one would
    // make --help-hidden list it.
    if (!Own && O->getOptionHiddenFlag() == cl::NotHidden)
      O->setHiddenFlag(cl::Hidden);
  }
}

// Gives meaningful values only after the command line is parsed; before that it would copy the
// defaults. A new option reaches the configuration records only if it is copied here too.
CommandLineValues commandLineValues() {
  CommandLineValues V;
  V.timeOut = TimeOut;
  V.printRankingFunction = printRankingFunction;
  V.enableOptimisticAssumptionsOnPointerAliasAndShapes =
      enableOptimisticAssumptionsOnPointerAliasAndShapes;
  V.enableOptimisticAssumptionsOnTermination =
      enableOptimisticAssumptionsOnTermination;
  V.disableBackwardSubstitution = disableBackwardSubstitution;
  V.printFunctionBound = printFunctionBound;
  V.printHeapAssumptions = printHeapAssumptions;
  V.printComplexity = printComplexity;
  V.aggressiveTermSimplification = aggressiveTermSimplification;
  V.saveFunctionResultsInJSONTo = saveFunctionResultsInJSONTo;
  V.competitionMode = competitionMode;
  V.disableContextualize = disableContextualize;
  V.printFunctionBoundOnly = printFunctionBoundOnly;
  V.enableFunctions = enableFunctions;
  return V;
}

// Reads the record in force at each call, so the answer may differ between configurations. It
// decides whether a function without loops gets a verdict of its own.
bool inWholeFunctionMode() {
  MirzelConfig const *Config = getMirzelConfig();
  return Config->enableBackwardSubstitution && !Config->useBoundMethod3Local;
}

/// The run ends with status 1 when an entry cannot be handled.
struct EntryFailed {};

/// What LLVM's fatal errors are reported under: the program and the file of
/// the entry being handled.
struct FatalErrorPlace {
  char const *Program = "";
  std::string File;
};
// Global because LLVM calls the handlers as plain functions and no user data is registered with
// them.
FatalErrorPlace ErrorPlace;

/// A fatal error of LLVM (mostly its reader on a damaged module) ends the
/// run like an unreadable module: one message, status 1, no stack dump.
void reportFatalError(void *, char const *Reason, bool) {
  // Some reasons end with a line break of their own.
  SMDiagnostic(ErrorPlace.File, SourceMgr::DK_Error, StringRef(Reason).rtrim())
      .print(ErrorPlace.Program, errs(), /*ShowColors=*/true);
  // No stack unwinding happens here: the catch clauses of mirzelMain and the destructors of the
  // current entry do not run.
  std::exit(1);
}

/// LLVM's allocation failures (a damaged size field, say), the same way;
/// nothing may be allocated here.
void reportBadAlloc(void *, char const *, bool) {
  // Writes straight to descriptor 2, past the streams and their buffers. The result is dropped,
  // since a failed write could not be reported anyway.
  auto put = [](char const *Text) {
    (void)!::write(2, Text, std::strlen(Text));
  };
  // For program mirzel and file a.bc the pieces join to "mirzel: a.bc: error: out of memory".
  put(ErrorPlace.Program);
  put(": ");
  put(ErrorPlace.File.c_str());
  put(": error: out of memory\n");
  ::_exit(1);
}

/// The two handlers for the time of one run.
class FatalErrorHandlers {
public:
  // At most one object may exist at a time, because LLVM holds a single handler of each kind.
  // Program is kept as a pointer and must outlive the handlers.
  explicit FatalErrorHandlers(char const *Program) {
    ErrorPlace.Program = Program;
    // Stands in messages until readModule sets the file of the first entry.
    ErrorPlace.File = "-";
    install_fatal_error_handler(reportFatalError);
    install_bad_alloc_error_handler(reportBadAlloc);
  }
  ~FatalErrorHandlers() {
    remove_bad_alloc_error_handler();
    remove_fatal_error_handler();
  }
  // A copy would remove the handlers while the first object still counts on them.
  FatalErrorHandlers(FatalErrorHandlers const &) = delete;
  FatalErrorHandlers &operator=(FatalErrorHandlers const &) = delete;
};

/// One input entry: its module, the preparation passes and the reports.
class EntryRun {
public:
  // Context, Analyzed and Results are kept as references and must outlive the entry; Command is
  // moved in.
  EntryRun(char const *ProgramName, LLVMContext &Context,
           AnalyzeCommand Command, AnalyzedLoops &Analyzed, ResultList &Results)
      : ProgramName(ProgramName), Context(Context), Command(std::move(Command)),
        Analyzed(Analyzed), Results(Results), Out(outs()) {}

  void run();

private:
  void readModule();
  /// The function FunctionName names; a declaration does not count.
  Function &findSelectedFunction();
  void analyzeSelectedFunction(Function &F);
  void analyzeAllFunctions();
  /// Whether the catalogue holds loops of F.
  bool hasLoops(Function const &F) const;
  void analyze(Function &F);
  void printHeader(Function const &F);
  void reportIrreducible(Function &F);
  void reportNoLoops(Function const &F);

  char const *ProgramName;
  LLVMContext &Context;
  AnalyzeCommand Command;
  AnalyzedLoops &Analyzed;
  ResultList &Results;
  raw_ostream &Out;

  /// A user of the shared Z3 context for the whole entry: without one
  /// between the loop nests, the context would be deleted after each nest
  /// and made anew for the next, which costs more than a small nest's proof.
  Handle<library::SMTSolverInterface> SharedZ3Context =
      library::createZ3ContextWrap();
  // Declared before Prepared, so that the passes are destroyed before the module they ran on.
  std::unique_ptr<Module> M;
  /// The function that the entry or "zF" names; empty for all functions.
  std::string FunctionName;
  std::unique_ptr<ModulePreparation> Prepared;
  // Borrowed, like Loops: the pass managers inside Prepared own both passes. Null until run has
  // prepared the module.
  LLVMPreprocessing::CollectMetadata *Metadata = nullptr;
  LLVMPreprocessing::CollectAllLoops *Loops = nullptr;
  /// The loop text: the entry's line, or "zL".
  std::string LoopText;
};

void EntryRun::run() {
  readModule();
  // A function named by the entry wins over "zF": an entry for f with zF set to g analyses f.
  FunctionName = Command.function.empty() ? std::string(FunctionSelected)
                                          : Command.function;
  // Only a check, made before the passes so that a wrong name fails early; the reference is
  // dropped.
  if (!FunctionName.empty())
    findSelectedFunction();
  Prepared =
      std::make_unique<ModulePreparation>(*M, FunctionName, !disableIPSCCPPass);
  // Has to come before loops() is used: on malformed debug information the preparation stops
  // before it creates the loop collector.
  if (Prepared->reportMalformedDebugInfo(Command.file, ProgramName))
    throw EntryFailed();
  Metadata = Prepared->metadata();
  Loops = Prepared->loops();
  // Chosen independently of the function, so an entry that names a function but no line still
  // takes "zL".
  LoopText = Command.line.empty() ? std::string(LoopSelected) : Command.line;
  if (FunctionName.empty()) {
    analyzeAllFunctions();
    return;
  }
  // Looked up again: argument promotion may have replaced it.
  analyzeSelectedFunction(findSelectedFunction());
}

Function &EntryRun::findSelectedFunction() {
  Function *Selected = M->getFunction(FunctionName);
  if (!Selected || Selected->isDeclaration()) {
    Out << "specified function does not exist\n";
    throw EntryFailed();
  }
  return *Selected;
}

void EntryRun::readModule() {
  // Set before reading, so that a fatal error inside LLVM's reader already names this file.
  ErrorPlace.File = Command.file;
  M = readVerifiedModule(Command.file, Context, ProgramName);
  // The reason has been printed by readVerifiedModule, so nothing is added here.
  if (!M)
    throw EntryFailed();
}

// A function missing from the catalogue and one with an empty loop list both count as having no
// loops.
bool EntryRun::hasLoops(Function const &F) const {
  auto It = Loops->topLevelLoops.find(&F);
  return It != Loops->topLevelLoops.end() && !It->second.empty();
}

// The alias analysis is built for this function alone and is gone when the call returns, so
// nothing may hold on to it afterwards.
void EntryRun::analyze(Function &F) {
  FunctionAliasAnalysis AliasAnalysis(F);
  analyzeFunction(M.get(), &F, LoopText, "", Loops, Metadata,
                  &AliasAnalysis.get(), Command.file, Results);
}

void EntryRun::printHeader(Function const &F) {
  if (getMirzelConfig()->antiVerbose)
    return;
  Out << "\n Function " << F.getName() << "\n\n";
  Out.flush();
}

void EntryRun::reportIrreducible(Function &F) {
  printHeader(F);
  printIrreducibleVerdict();
  storeIrreducibleResult(&F, Command.file, nullptr);
}

// Each report line depends on its own switch and is printed even under antiVerbose, which silences
// only the header.
void EntryRun::reportNoLoops(Function const &F) {
  printHeader(F);
  MirzelConfig const *Config = getMirzelConfig();
  if (Config->printFunctionBound)
    Out << "\nTotal Bound: 1\n";
  if (Config->printComplexity)
    Out << "\nTotal Complexity: O(1)\n";
  if (Config->competitionMode)
    Out << "WORST_CASE(?,O(1))\n";
  auto *Record = new MirzelResult(Command.file, F.getName().str());
  Record->terminates = true;
  Record->bounded = true;
  // The list takes over the raw pointer; mirzelMain hands the lists to deleteStatistics at the
  // end, so the record must not be deleted here.
  Results.push_back(Record);
  storeNoLoopsResult(Command.file, F.getName().str());
}

void EntryRun::analyzeSelectedFunction(Function &F) {
  if (!LoopText.empty()) {
    // A loop of a nest analysed earlier in this run is not analysed again.
    auto ByHeader = Loops->loopsByHeaderLine.find(&F);
    if (ByHeader != Loops->loopsByHeaderLine.end()) {
      // A line that heads no loop of F falls through to the analysis below, with nothing recorded.
      auto Found = ByHeader->second.find(LoopText);
      if (Found != ByHeader->second.end()) {
        LLVMPreprocessing::MyLoopInfo const *Outermost = Found->second;
        while (Outermost->parent)
          Outermost = Outermost->parent;
        AnalyzedLoops::MethodLoopInfo &Nests =
            Analyzed.get(Command.file, FunctionName);
        for (AnalyzedLoops::MinimalLoopInfo *Nest : Nests.loops)
          if (Nest->contains(Outermost->line)) {
            ++Nest->count;
            Out << "Skip - Already analyzed\n";
            return;
          }
        // Recorded before the analysis starts, so a nest whose analysis times out also counts as
        // analysed.
        Nests.loops.push_back(new AnalyzedLoops::MinimalLoopInfo(
            Outermost->line, Outermost->subLoops));
      }
    }
  }
  if (!getMirzelConfig()->antiVerbose && !Command.function.empty())
    Out << "\n  ANALYZING FUNCTION " << Command.function << "\n";
  // Per-loop-nest mode goes to analyze even without loops. In whole-function mode, irreducibility
  // is tested before reporting no loops: a cycle with several entries is not a natural loop, so
  // the catalogue lacks it and the function would otherwise be given the bound 1.
  if (!inWholeFunctionMode() || hasLoops(F))
    analyze(F);
  else if (LLVMPreprocessing::isIrreducible(&F, nullptr))
    reportIrreducible(F);
  else
    reportNoLoops(F);
}

void EntryRun::analyzeAllFunctions() {
  for (Function &F : *M) {
    if (F.getName().startswith("llvm.") || F.isDeclaration())
      continue;
    if (hasLoops(F)) {
      printHeader(F);
      analyze(F);
    } else if (!inWholeFunctionMode()) {
      // Outside whole-function mode a function without loops gets neither report nor record.
      continue;
    } else if (LLVMPreprocessing::isIrreducible(&F, nullptr)) {
      // Tested before the names below, so an irreducible nondet still gets its verdict.
      reportIrreducible(F);
    } else if (F.getName() == "nondet" || F.getName() == "nondet_bool") {
      // Stand-ins for non-determinism: only the record, no report.
      storeNoLoopsResult(Command.file, F.getName().str());
    } else {
      reportNoLoops(F);
    }
  }
}

/// Runs every configuration over every entry; returns the exit status.
int runConfigurations(char const *ProgramName, LLVMContext &Context,
                      ResultList *Results) {
  raw_ostream &Out = outs();
  std::size_t const Count = InputFilenames.size();
  for (int Index : useConfigurations) {
    // Set before any entry is handled, because getMirzelConfig is consulted throughout. Index also
    // selects the result list, so it must be below NumConfigurations.
    configIndex = Index;
    if (useConfigurations.size() > 1) {
      Out << "########################################\n"
          << "USING CONFIGURATION " << Index << "\n"
          << "########################################\n";
    }
    // Shared by the entries of one configuration and made anew for the next, which therefore
    // analyses the same nests again.
    AnalyzedLoops Analyzed;
    for (std::size_t I = 0; I < Count; ++I) {
      // Entries are parsed one at a time: a malformed third entry ends the run only after the
      // first two were handled.
      AnalyzeCommand Command = parse(InputFilenames[I]);
      if (I > 0)
        Out << "\n";
      if (Count >= 2)
        Out << "--------------------------------------\n"
            << "file " << Command.file << "\n";
      // Command is moved from here, so its file name has to be printed before. The object lives
      // for one round of the loop, which frees its module before the next file is read.
      EntryRun Entry(ProgramName, Context, std::move(Command), Analyzed,
                     Results[Index]);
      try {
        Entry.run();
      } catch (EntryFailed &) {
        // Ends the remaining entries and the remaining configurations alike.
        return 1;
      }
    }
  }
  return 0;
}

/// Hands every configuration record to Adjust; the first error stops it.
std::string adjustConfigurations(ConfigurationAdjustment const &Adjust) {
  // An empty std::function would throw when called; it means that there is nothing to adjust.
  if (!Adjust)
    return std::string();
  // Goes over all records, including those that useConfigurations does not select. Records
  // adjusted before an error stay changed.
  for (MirzelConfig &Record : config)
    if (std::string Error = Adjust(Record); !Error.empty())
      return Error;
  return std::string();
}

} // namespace

int mirzelMain(int argc, char **argv, ConfigurationAdjustment const &Adjust) {
  // These counters are globals and would otherwise carry over from an earlier call in the same
  // process.
  irreducibleLoops = 0;
  irreducibleMSCCs = 0;
  outs().flush();
  // Unbuffered, so that output keeps its order relative to standard error and nothing is lost when
  // reportBadAlloc leaves through _exit.
  outs().SetUnbuffered();
  // Declared outside the try block, so the records collected before a failure still reach
  // deleteStatistics.
  ResultList Results[NumConfigurations];
  for (unsigned &Bucket : SCCPathCount)
    Bucket = 0;
  // Has to precede parsing, which answers --help itself and ends the process.
  hideForeignOptions();
  cl::ParseCommandLineOptions(argc, argv, Overview);
  sys::PrintStackTraceOnErrorSignal(argv[0]);
  FatalErrorHandlers Handlers(argv[0]);
  // LLVM's reader takes the file name "-" as standard input.
  if (InputFilenames.empty())
    InputFilenames.push_back("-");
  // Needs the parsed options, and must come before adjustConfigurations, whose changes it could
  // otherwise overwrite.
  initialiseConfigurations(commandLineValues());
  if (useConfigurations.empty())
    useConfigurations.push_back(configIndex);

  int Status;
  try {
    // Reported like any other error that ends the run before an entry.
    if (std::string Error = adjustConfigurations(Adjust); !Error.empty())
      throw Error;
    // Local to the try block, so it is destroyed before llvm_shutdown, and after every module,
    // since those go with their entries.
    LLVMContext Context;
    Status = runConfigurations(argv[0], Context, Results);
  } catch (WrongInputFormat &Error) {
    // Goes to standard output without the program name, unlike the two cases below.
    outs() << Error.what() << "\n";
    Status = 1;
  } catch (std::string const &Text) {
    errs() << argv[0] << ": " << Text << "\n";
    Status = 1;
  } catch (...) {
    // Whatever else is thrown ends here, std::bad_alloc included.
    errs() << argv[0] << ": Unexpected unknown exception occurred.\n";
    Status = 1;
  }
  // Reached for either status, as the clauses above let no exception out.
  LLVMInterface::deleteStatistics(Results);
  llvm_shutdown();
  return Status;
}

} // namespace mirzel
