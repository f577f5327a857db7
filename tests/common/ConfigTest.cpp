//===- ConfigTest.cpp - Tests of the configuration records ----------------===//

#include "common/MirzelConfig.h"

#include "llvm/Support/raw_ostream.h"

#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

using namespace mirzel;

namespace {

std::string printed(MirzelConfig const &C) {
  std::string Text;
  llvm::raw_string_ostream OS(Text);
  C.print(OS);
  return OS.str();
}

/// The printed record as a map from field name to value text.
std::map<std::string, std::string> fields(MirzelConfig const &C) {
  std::map<std::string, std::string> Result;
  std::istringstream In(printed(C));
  std::string Line;
  while (std::getline(In, Line)) {
    std::size_t Sep = Line.find(": ");
    EXPECT_NE(Sep, std::string::npos) << Line;
    if (Sep != std::string::npos)
      Result[Line.substr(0, Sep)] = Line.substr(Sep + 2);
  }
  return Result;
}

MirzelConfig filled(CommandLineValues const &Options, int RecordIndex = 0) {
  MirzelConfig C;
  fillConfiguration(C, Options, RecordIndex);
  return C;
}

// Every field of a run without options, in the order of the printed report.
// clang-format off
const char *const NoOptionReport =
    "timeOut: 0\n"
    "SMTtimeOut: 0\n"
    "debugLevel: 0\n"
    "warningLevel: 0\n"
    "stopAfterSelectInnerLoop: 0\n"
    "stopAfterSlicing: 0\n"
    "stopAfterLoopPaths: 0\n"
    "showCFG: 0\n"
    "showSelectedCFG: 0\n"
    "showLoopExitPathTrees: 0\n"
    "showLoopLoopPathTrees: 0\n"
    "showSlicedCFG: 0\n"
    "ignoreInnerLoops: 1\n"
    "innerLoopHandling: 0\n"
    "listFunctions: 0\n"
    "listLoops: 0\n"
    "printNumOfLoops: 0\n"
    "printIrredCheck: 0\n"
    "printLoopStat: 0\n"
    "disableSVA: 0\n"
    "disableDS: 1\n"
    "antiVerbose: 0\n"
    "oldMethod: 0\n"
    "yicesTypeCheck: 0\n"
    "prettyPrinted: 2\n"
    "printPointerDereferences: 0\n"
    "noStats: 1\n"
    "statLoopsWithMoreThan: -1\n"
    "useYices: 0\n"
    "useZ3: 1\n"
    "allwaysContextualize: 0\n"
    "neverContextualize: 0\n"
    "alwaysInline: 0\n"
    "printTransitiveClosures: 0\n"
    "printBound: 1\n"
    "amortized: 0\n"
    "removeConstantsFromRFExpr: 0\n"
    "useSumOfIndVarsInTC: 0\n"
    "createOnlyOneSMTContextPerManager: 0\n"
    "partialRF: 1\n"
    "newApproach: 0\n"
    "veryNewApproach: 1\n"
    "terminationMode: 0\n"
    "disalbeUnrolling: 0\n"
    "disalbeSummary: 0\n"
    "instantiateConditions: 1\n"
    "instantiateStep: 0\n"
    "prettyPrintLevelBound: 2\n"
    "identifyOnlyWhenSat: 0\n"
    "allConditions: 0\n"
    "optimizedSlicing: 0\n"
    "decisionLevelLimit: 0\n"
    "maximalNumberOfPaths: 8000\n"
    "disableFunctions: 1\n"
    "disableMemoryUpdate: 0\n"
    "printNumberOfPaths: 0\n"
    "disableAssumptionsOnMultAndDiv: 1\n"
    "disableArithmeticAssumptions: 1\n"
    "disableAliasAnalysis: 0\n"
    "neverIdentify: 0\n"
    "fileToSaveResults: \n"
    "fileToSaveAmortizedResults: \n"
    "analzyeNeedForContextualization: 0\n"
    "disableShadowVariablesForRecursiveDS: 0\n"
    "makeOptimisticAliasAssumptions: 0\n"
    "instantiateStepOfIdentifiedVariables: 0\n"
    "useTCSummary: 0\n"
    "forceTCSummary: 0\n"
    "soundTermination: 0\n"
    "maximalNumberOfNormCandidates: 200\n"
    "ignoreConditionsWithLocalVariables: 0\n"
    "soundHandlingOfUnkownValues: 1\n"
    "pathMergingLimit: 250\n"
    "pathMergingFactor: 1\n"
    "countNumberOfPathsBeforeSlicing: 0\n"
    "enableUnsignedIntegers: 1\n"
    "sounderHandlingOfFunctionCalls: 1\n"
    "enableBackwardSubstitution: 1\n"
    "useTransparentSMTContext: 0\n"
    "disablePushAndPop: 0\n"
    "SMTContextManagerCacheLimit: 1000\n"
    "keepCondSetsFlat: 1\n"
    "debugSMTContext: 0\n"
    "unrollingLimit1: 1900\n"
    "disableHalbidentifizierung: 0\n"
    "shadowLimitsForPointers: 0\n"
    "disableSubstituteInitial: 0\n"
    "disableSubstituteSymbolic: 0\n"
    "useOldBoundMethod: 0\n"
    "useBoundMethod3: 1\n"
    "debugBoundMethod3: 0\n"
    "aggressiveTermSimplification: 0\n"
    "fileToSaveLoopResults: \n"
    "fileToSaveFunctionResults: \n"
    "printComplexity: 0\n"
    "RemLimit: 8\n"
    "useCountersAsNormsForTermination: 0\n"
    "preprocessingForSlicing: 0\n"
    "updateLocalVariables: 1\n"
    "oldTermination: 0\n"
    "earlyPathConcistencyCheck: 0\n"
    "enableAssumptionsOnSymbolicIncrements: 0\n"
    "tryPrimedNormCandidates: 1\n"
    "tryUnrolledStep: 1\n"
    "performConsistencyCheckOnAssumptions: 1\n"
    "performValidityCheckOnAssumptions: 1\n"
    "printFunctionBound: 0\n"
    "printHeapAssumptions: 0\n"
    "usePathConditionsToEstimateUpdate: 0\n"
    "splitAlwaysUpdateTerms: 0\n"
    "assumeUpperBoundsOnNonDetValues: 0\n"
    "printFunctionBoundOnly: 0\n"
    "useAllConditions: 0\n"
    "contextualizationLimit: 60\n"
    "tryConditionsOfNextVisit: 1\n"
    "doNotUseConditionsOfArtLoop: 0\n"
    "useBoundMethod3Local: 0\n"
    "consoleMode: 0\n"
    "useResetPaths: 1\n"
    "useIncrementRule: 0\n"
    "proveInvariants: 0\n"
    "enumerateLoopPaths: 1\n"
    "printAbstractProgram: 0\n"
    "abstractProgramOnly: 0\n"
    "enableZ3Simplify: 0\n"
    "competitionMode: 0\n"
    "terminationNotGreedy: 0\n";
// clang-format on

TEST(ConfigRecord, FillWithoutOptionsGivesEveryFixedValueInReportOrder) {
  MirzelConfig C = filled(CommandLineValues());
  EXPECT_EQ(NoOptionReport, printed(C));
  EXPECT_FALSE(C.saveResultsInJSON);
}

TEST(ConfigRecord, ConstructorZeroesEverythingButContextualizationLimit) {
  MirzelConfig C;
  auto Fields = fields(C);
  EXPECT_EQ(127u, Fields.size());
  for (auto const &[Name, Value] : Fields) {
    if (Name == "contextualizationLimit")
      EXPECT_EQ("50", Value);
    else if (Name.rfind("fileToSave", 0) == 0)
      EXPECT_EQ("", Value) << Name;
    else
      EXPECT_EQ("0", Value) << Name;
  }
  EXPECT_FALSE(C.saveResultsInJSON);
}

TEST(ConfigRecord, RefillingAChangedRecordRestoresEveryValue) {
  // Stages change fields for a while; a fill must not depend on what was
  // there before, constructor-valued fields included.
  MirzelConfig C = filled(CommandLineValues());
  C.debugLevel = 3;
  C.disableSubstituteSymbolic = true;
  C.useBoundMethod3Local = true;
  C.contextualizationLimit = 7;
  C.fileToSaveResults = "stale";
  C.fileToSaveLoopResults = "stale";
  C.SMTContextManagerCacheLimit = 1;
  fillConfiguration(C, CommandLineValues(), 0);
  EXPECT_EQ(NoOptionReport, printed(C));
  EXPECT_FALSE(C.saveResultsInJSON);
}

// The option-dependent fields and their values without options.
const std::map<std::string, std::string> NoOptionValues = {
    {"timeOut", "0"},
    {"disableDS", "1"},
    {"antiVerbose", "0"},
    {"neverContextualize", "0"},
    {"printBound", "1"},
    {"partialRF", "1"},
    {"disableFunctions", "1"},
    {"disableAssumptionsOnMultAndDiv", "1"},
    {"disableArithmeticAssumptions", "1"},
    {"makeOptimisticAliasAssumptions", "0"},
    {"enableBackwardSubstitution", "1"},
    {"aggressiveTermSimplification", "0"},
    {"fileToSaveFunctionResults", ""},
    {"printComplexity", "0"},
    {"preprocessingForSlicing", "0"},
    {"printFunctionBound", "0"},
    {"printHeapAssumptions", "0"},
    {"printFunctionBoundOnly", "0"},
    {"competitionMode", "0"},
    // Fixed, but read together with the fields above.
    {"contextualizationLimit", "60"},
    {"useBoundMethod3Local", "0"},
};

struct FormulaCase {
  const char *Name;
  CommandLineValues Options;
  /// Fields whose values differ from NoOptionValues.
  std::map<std::string, std::string> Changed;
  bool SaveResultsInJSON;
};

CommandLineValues with(void (*Set)(CommandLineValues &)) {
  CommandLineValues O;
  Set(O);
  return O;
}

const FormulaCase FormulaCases[] = {
    {"NoOption", CommandLineValues(), {}, false},
    {"TimeOut",
     with([](CommandLineValues &O) { O.timeOut = 300; }),
     {{"timeOut", "300"}},
     false},
    {"NegativeTimeOut",
     with([](CommandLineValues &O) { O.timeOut = -1; }),
     {{"timeOut", "-1"}},
     false},
    {"PrintRankingFunction",
     with([](CommandLineValues &O) { O.printRankingFunction = true; }),
     {{"printBound", "0"}},
     false},
    {"PointerAliasAndShapes",
     with([](CommandLineValues &O) {
       O.enableOptimisticAssumptionsOnPointerAliasAndShapes = true;
     }),
     {{"disableDS", "0"},
      {"makeOptimisticAliasAssumptions", "1"},
      {"disableFunctions", "0"},
      {"preprocessingForSlicing", "1"}},
     false},
    {"PointerAliasAndShapesWithFunctions",
     with([](CommandLineValues &O) {
       O.enableOptimisticAssumptionsOnPointerAliasAndShapes = true;
       O.enableFunctions = true;
     }),
     {{"disableDS", "0"},
      {"makeOptimisticAliasAssumptions", "1"},
      {"disableFunctions", "0"},
      {"preprocessingForSlicing", "1"}},
     false},
    {"EnableFunctions",
     with([](CommandLineValues &O) { O.enableFunctions = true; }),
     {{"disableFunctions", "0"}, {"preprocessingForSlicing", "1"}},
     false},
    {"OptimisticTermination",
     with([](CommandLineValues &O) {
       O.enableOptimisticAssumptionsOnTermination = true;
     }),
     {{"disableAssumptionsOnMultAndDiv", "0"},
      {"disableArithmeticAssumptions", "0"}},
     false},
    {"ExpressBoundsAtSCCHeader",
     with([](CommandLineValues &O) { O.disableBackwardSubstitution = true; }),
     {{"enableBackwardSubstitution", "0"}},
     false},
    {"PrintFunctionBound",
     with([](CommandLineValues &O) { O.printFunctionBound = true; }),
     {{"printFunctionBound", "1"}},
     false},
    {"PrintFunctionBoundOnly",
     with([](CommandLineValues &O) { O.printFunctionBoundOnly = true; }),
     {{"printFunctionBound", "1"},
      {"printFunctionBoundOnly", "1"},
      {"partialRF", "0"}},
     false},
    {"CompetitionOutput",
     with([](CommandLineValues &O) { O.competitionMode = true; }),
     {{"antiVerbose", "1"},
      {"competitionMode", "1"},
      {"printFunctionBoundOnly", "1"},
      {"partialRF", "0"}},
     false},
    {"PrintAssumptionsOnHeap",
     with([](CommandLineValues &O) { O.printHeapAssumptions = true; }),
     {{"printHeapAssumptions", "1"}},
     false},
    {"PrintComplexity",
     with([](CommandLineValues &O) { O.printComplexity = true; }),
     {{"printComplexity", "1"}},
     false},
    {"AggressivePrettyPrint",
     with([](CommandLineValues &O) { O.aggressiveTermSimplification = true; }),
     {{"aggressiveTermSimplification", "1"}},
     false},
    {"DisableContextualization",
     with([](CommandLineValues &O) { O.disableContextualize = true; }),
     {{"neverContextualize", "1"}},
     false},
    {"SaveFunctionResultsInJSON",
     with([](CommandLineValues &O) {
       O.saveFunctionResultsInJSONTo = "out/functions.json";
     }),
     {{"fileToSaveFunctionResults", "out/functions.json"}},
     true},
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(FormulaCase const &Case, std::ostream *OS) { *OS << Case.Name; }

class ConfigFormula : public testing::TestWithParam<FormulaCase> {};

TEST_P(ConfigFormula, OptionDependentFields) {
  FormulaCase const &Case = GetParam();
  std::map<std::string, std::string> Expected = NoOptionValues;
  for (auto const &[Name, Value] : Case.Changed) {
    ASSERT_TRUE(Expected.count(Name)) << Name;
    Expected[Name] = Value;
  }
  for (int Record = 0; Record < NumConfigurations; ++Record) {
    MirzelConfig C = filled(Case.Options, Record);
    auto Actual = fields(C);
    for (auto const &[Name, Value] : Expected)
      EXPECT_EQ(Value, Actual[Name]) << Name << " in record " << Record;
    EXPECT_EQ(Case.SaveResultsInJSON, C.saveResultsInJSON);
    // The other result files are never named by an option.
    EXPECT_EQ("", C.fileToSaveResults);
    EXPECT_EQ("", C.fileToSaveAmortizedResults);
    EXPECT_EQ("", C.fileToSaveLoopResults);
  }
}

INSTANTIATE_TEST_SUITE_P(Options, ConfigFormula,
                         testing::ValuesIn(FormulaCases),
                         [](testing::TestParamInfo<FormulaCase> const &Info) {
                           return std::string(Info.param.Name);
                         });

TEST(ConfigRecord, EveryOptionTogether) {
  CommandLineValues O;
  O.timeOut = 5;
  O.printRankingFunction = true;
  O.enableOptimisticAssumptionsOnPointerAliasAndShapes = true;
  O.enableOptimisticAssumptionsOnTermination = true;
  O.disableBackwardSubstitution = true;
  O.printFunctionBound = true;
  O.printHeapAssumptions = true;
  O.printComplexity = true;
  O.aggressiveTermSimplification = true;
  O.saveFunctionResultsInJSONTo = "f.json";
  O.competitionMode = true;
  O.disableContextualize = true;
  O.printFunctionBoundOnly = true;
  O.enableFunctions = true;
  auto Actual = fields(filled(O));
  const std::map<std::string, std::string> Expected = {
      {"timeOut", "5"},
      {"disableDS", "0"},
      {"antiVerbose", "1"},
      {"neverContextualize", "1"},
      {"printBound", "0"},
      {"partialRF", "0"},
      {"disableFunctions", "0"},
      {"disableAssumptionsOnMultAndDiv", "0"},
      {"disableArithmeticAssumptions", "0"},
      {"makeOptimisticAliasAssumptions", "1"},
      {"enableBackwardSubstitution", "0"},
      {"aggressiveTermSimplification", "1"},
      {"fileToSaveFunctionResults", "f.json"},
      {"printComplexity", "1"},
      {"preprocessingForSlicing", "1"},
      {"printFunctionBound", "1"},
      {"printHeapAssumptions", "1"},
      {"printFunctionBoundOnly", "1"},
      {"competitionMode", "1"},
  };
  for (auto const &[Name, Value] : Expected)
    EXPECT_EQ(Value, Actual[Name]) << Name;
}

TEST(ConfigRecords, BothRecordsDifferOnlyInInnerLoopHandling) {
  CommandLineValues O;
  O.timeOut = 10;
  O.competitionMode = true;
  O.saveFunctionResultsInJSONTo = "r.json";
  initialiseConfigurations(O);

  auto First = fields(config[0]);
  auto Second = fields(config[1]);
  ASSERT_EQ(First.size(), Second.size());
  std::vector<std::string> Differing;
  for (auto const &[Name, Value] : First)
    if (Second[Name] != Value)
      Differing.push_back(Name);
  EXPECT_EQ(std::vector<std::string>{"innerLoopHandling"}, Differing);
  EXPECT_EQ(0, config[0].innerLoopHandling);
  EXPECT_EQ(1, config[1].innerLoopHandling);
  EXPECT_TRUE(config[0].saveResultsInJSON);
  EXPECT_TRUE(config[1].saveResultsInJSON);
  EXPECT_EQ(10, config[1].timeOut);

  initialiseConfigurations(CommandLineValues());
}

TEST(ConfigRecords, GetMirzelConfigFollowsTheIndex) {
  ASSERT_EQ(0, configIndex);
  EXPECT_EQ(&config[0], getMirzelConfig());
  configIndex = 1;
  EXPECT_EQ(&config[1], getMirzelConfig());
  configIndex = 0;
  EXPECT_EQ(&config[0], getMirzelConfig());
}

} // namespace
