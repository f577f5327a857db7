//===- MirzelConfig.h - The analyser's settings ---------------------------===//
//
// Every switch, limit, debug level and result-file name of the analyser lives
// in one plain record. Two records exist; the one in force is reached through
// getMirzelConfig(). Stages read a field each time they need it, so that a
// stage that changes a field for a while affects everything below it.
//
//===----------------------------------------------------------------------===//

#ifndef MIRZEL_COMMON_MIRZELCONFIG_H
#define MIRZEL_COMMON_MIRZELCONFIG_H

#include <string>

namespace llvm {
class raw_ostream;
} // namespace llvm

namespace mirzel {

/// The settings of the analyser. Default construction gives every number 0,
/// every flag false and every text empty, except contextualizationLimit (50);
/// the values a run uses are stored by fillConfiguration().
struct MirzelConfig {
  /// Wall-clock limit of one analysis in seconds; 0 means none.
  int timeOut = 0;
  /// Debug traces: above 0 verbose, above 1 detailed.
  int debugLevel = 0;
  /// Warnings are printed above 0.
  int warningLevel = 0;
  /// Limit of one solver check; only a positive value starts the worker
  /// and watchdog threads.
  int SMTtimeOut = 0;
  bool stopAfterSelectInnerLoop = false;
  bool stopAfterSlicing = false;
  bool stopAfterLoopPaths = false;
  bool showCFG = false;
  bool showSelectedCFG = false;
  bool showLoopExitPathTrees = false;
  bool showLoopLoopPathTrees = false;
  bool showSlicedCFG = false;
  bool ignoreInnerLoops = false;
  /// The one field in which the two records differ (0 and 1).
  int innerLoopHandling = 0;
  bool listFunctions = false;
  bool listLoops = false;
  bool printNumOfLoops = false;
  bool printIrredCheck = false;
  bool printLoopStat = false;
  bool disableDS = false;
  bool disableSVA = false;
  bool antiVerbose = false;
  bool oldMethod = false;
  bool yicesTypeCheck = false;
  /// Pretty-print level with which terms are written.
  int prettyPrinted = 0;
  /// Loaded terms print as loads instead of the values they read.
  bool printPointerDereferences = false;
  bool noStats = false;
  int statLoopsWithMoreThan = 0;
  bool useYices = false;
  bool useZ3 = false;
  bool allwaysContextualize = false;
  bool neverContextualize = false;
  bool printTransitiveClosures = false;
  bool alwaysInline = false;
  bool printBound = false;
  bool amortized = false;
  bool removeConstantsFromRFExpr = false;
  bool useSumOfIndVarsInTC = false;
  bool createOnlyOneSMTContextPerManager = false;
  bool partialRF = false;
  bool newApproach = false;
  bool veryNewApproach = false;
  bool terminationMode = false;
  bool disalbeUnrolling = false;
  bool disalbeSummary = false;
  bool useTCSummary = false;
  bool forceTCSummary = false;
  bool soundTermination = false;
  bool instantiateConditions = false;
  bool instantiateStep = false;
  bool instantiateStepOfIdentifiedVariables = false;
  int prettyPrintLevelBound = 0;
  bool identifyOnlyWhenSat = false;
  bool allConditions = false;
  bool optimizedSlicing = false;
  int decisionLevelLimit = 0;
  int maximalNumberOfPaths = 0;
  bool disableFunctions = false;
  bool disableMemoryUpdate = false;
  bool printNumberOfPaths = false;
  bool disableAssumptionsOnMultAndDiv = false;
  bool disableArithmeticAssumptions = false;
  bool disableAliasAnalysis = false;
  bool neverIdentify = false;
  std::string fileToSaveResults;
  std::string fileToSaveAmortizedResults;
  bool analzyeNeedForContextualization = false;
  bool disableShadowVariablesForRecursiveDS = false;
  bool makeOptimisticAliasAssumptions = false;
  int maximalNumberOfNormCandidates = 0;
  bool ignoreConditionsWithLocalVariables = false;
  bool soundHandlingOfUnkownValues = false;
  int pathMergingLimit = 0;
  int pathMergingFactor = 0;
  bool countNumberOfPathsBeforeSlicing = false;
  bool enableUnsignedIntegers = false;
  bool sounderHandlingOfFunctionCalls = false;
  /// With useBoundMethod3Local off: whole-function mode; otherwise one
  /// analysis per loop nest.
  bool enableBackwardSubstitution = false;
  bool useTransparentSMTContext = false;
  /// Every condition set with a parent gets a solver of its own.
  bool disablePushAndPop = false;
  /// A solver-context cache above this size is emptied before it grows.
  unsigned SMTContextManagerCacheLimit = 0;
  bool keepCondSetsFlat = false;
  bool debugSMTContext = false;
  unsigned unrollingLimit1 = 0;
  bool disableHalbidentifizierung = false;
  bool shadowLimitsForPointers = false;
  bool disableSubstituteSymbolic = false;
  bool disableSubstituteInitial = false;
  bool useOldBoundMethod = false;
  bool useBoundMethod3 = false;
  bool debugBoundMethod3 = false;
  bool aggressiveTermSimplification = false;
  std::string fileToSaveLoopResults;
  std::string fileToSaveFunctionResults;
  /// Set when a JSON result file is named; derived, so print() omits it.
  bool saveResultsInJSON = false;
  bool printComplexity = false;
  /// Largest constant divisor whose remainder goes to the solver as such.
  int RemLimit = 0;
  bool useCountersAsNormsForTermination = false;
  bool preprocessingForSlicing = false;
  bool updateLocalVariables = false;
  bool oldTermination = false;
  bool earlyPathConcistencyCheck = false;
  bool enableAssumptionsOnSymbolicIncrements = false;
  bool tryPrimedNormCandidates = false;
  bool tryUnrolledStep = false;
  bool performConsistencyCheckOnAssumptions = false;
  bool performValidityCheckOnAssumptions = false;
  bool printFunctionBound = false;
  bool printHeapAssumptions = false;
  bool usePathConditionsToEstimateUpdate = false;
  bool splitAlwaysUpdateTerms = false;
  bool assumeUpperBoundsOnNonDetValues = false;
  bool printFunctionBoundOnly = false;
  bool useAllConditions = false;
  int contextualizationLimit = 50;
  bool tryConditionsOfNextVisit = false;
  bool doNotUseConditionsOfArtLoop = false;
  bool useBoundMethod3Local = false;
  bool consoleMode = false;
  bool useResetPaths = false;
  bool useIncrementRule = false;
  bool proveInvariants = false;
  bool enumerateLoopPaths = false;
  bool printAbstractProgram = false;
  bool abstractProgramOnly = false;
  bool enableZ3Simplify = false;
  bool competitionMode = false;
  bool terminationNotGreedy = false;

  /// Writes every field as "name: value\n" (flags as 0 or 1) to standard
  /// output. saveResultsInJSON is derived from the file names and not written.
  void print() const;
  void print(llvm::raw_ostream &OS) const;
};

/// The values of the command-line options from which some fields of the
/// configuration are computed. Each member is named after its option object;
/// the defaults are the options' defaults, so a default-constructed record
/// stands for a command line without options.
struct CommandLineValues {
  int timeOut = 0;                   // "zT"
  bool printRankingFunction = false; // "zPrintRankingFunction"
  // "zEnableOptimisticAssumptionsOnPointerAliasAndShapes"
  bool enableOptimisticAssumptionsOnPointerAliasAndShapes = false;
  // "zEnableOptimisticAssumptionsOnTermination"
  bool enableOptimisticAssumptionsOnTermination = false;
  bool disableBackwardSubstitution = false;  // "zExpressBoundsAtSCCHeader"
  bool printFunctionBound = false;           // "zPrintFunctionBound"
  bool printHeapAssumptions = false;         // "zPrintAssumptionsOnHeap"
  bool printComplexity = false;              // "zPrintComplexity"
  bool aggressiveTermSimplification = false; // "zAggressivePrettyPrint"
  std::string saveFunctionResultsInJSONTo;   // "zSaveFunctionResultsInJSONTo"
  bool competitionMode = false;              // "zCompetitionOutput"
  bool disableContextualize = false;         // "zDisableContextualization"
  bool printFunctionBoundOnly = false;       // "zPrintFunctionBoundOnly"
  bool enableFunctions = false;              // "zEnableFunctions"
};

/// Number of configuration records.
constexpr int NumConfigurations = 2;

/// The configuration records; configIndex selects the one in force.
extern MirzelConfig config[NumConfigurations];
extern int configIndex;

/// The configuration record in force (config[configIndex]).
MirzelConfig *getMirzelConfig();

/// Stores into Config the values of record number RecordIndex (0 or 1):
/// the fixed values, and the option-dependent fields computed from Options.
/// The two records differ only in innerLoopHandling, which is RecordIndex.
void fillConfiguration(MirzelConfig &Config, CommandLineValues const &Options,
                       int RecordIndex);

/// Fills both records of config from Options; called by main once the
/// command line is parsed and before the first input entry.
void initialiseConfigurations(CommandLineValues const &Options);

} // namespace mirzel

#endif // MIRZEL_COMMON_MIRZELCONFIG_H
