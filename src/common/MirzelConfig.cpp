//===- MirzelConfig.cpp - The analyser's settings -------------------------===//

#include "common/MirzelConfig.h"

#include "llvm/Support/raw_ostream.h"

#include <cassert>

namespace mirzel {

MirzelConfig config[NumConfigurations];
int configIndex = 0;

MirzelConfig *getMirzelConfig() {
  assert(configIndex >= 0 && configIndex < NumConfigurations &&
         "configuration index out of range");
  return &config[configIndex];
}

void fillConfiguration(MirzelConfig &C, CommandLineValues const &O,
                       int RecordIndex) {
  assert(RecordIndex >= 0 && RecordIndex < NumConfigurations &&
         "no such configuration record");
  // Every field is stored, also those that keep the constructor's value, so
  // that filling a record always gives the same record.
  C.timeOut = O.timeOut;
  C.debugLevel = 0;
  C.warningLevel = 0;
  C.SMTtimeOut = 0;
  C.stopAfterSelectInnerLoop = false;
  C.stopAfterSlicing = false;
  C.stopAfterLoopPaths = false;
  C.showCFG = false;
  C.showSelectedCFG = false;
  C.showLoopExitPathTrees = false;
  C.showLoopLoopPathTrees = false;
  C.showSlicedCFG = false;
  C.ignoreInnerLoops = true;
  C.innerLoopHandling = RecordIndex;
  C.listFunctions = false;
  C.listLoops = false;
  C.printNumOfLoops = false;
  C.printIrredCheck = false;
  C.printLoopStat = false;
  C.disableDS = !O.enableOptimisticAssumptionsOnPointerAliasAndShapes;
  C.disableSVA = false;
  C.antiVerbose = O.competitionMode;
  C.oldMethod = false;
  C.yicesTypeCheck = false;
  C.prettyPrinted = 2;
  C.printPointerDereferences = false;
  C.noStats = true;
  C.statLoopsWithMoreThan = -1;
  C.useYices = false;
  C.useZ3 = true;
  C.allwaysContextualize = false;
  C.neverContextualize = O.disableContextualize;
  C.printTransitiveClosures = false;
  C.alwaysInline = false;
  C.printBound = !O.printRankingFunction;
  C.amortized = false;
  C.removeConstantsFromRFExpr = false;
  C.useSumOfIndVarsInTC = false;
  C.createOnlyOneSMTContextPerManager = false;
  C.partialRF = !O.printFunctionBoundOnly && !O.competitionMode;
  C.newApproach = false;
  C.veryNewApproach = true;
  C.terminationMode = false;
  C.disalbeUnrolling = false;
  C.disalbeSummary = false;
  C.useTCSummary = false;
  C.forceTCSummary = false;
  C.soundTermination = false;
  C.instantiateConditions = true;
  C.instantiateStep = false;
  C.instantiateStepOfIdentifiedVariables = false;
  C.prettyPrintLevelBound = 2;
  C.identifyOnlyWhenSat = false;
  C.allConditions = false;
  C.optimizedSlicing = false;
  C.decisionLevelLimit = 0;
  C.maximalNumberOfPaths = 8000;
  C.disableFunctions = O.enableOptimisticAssumptionsOnPointerAliasAndShapes
                           ? false
                           : !O.enableFunctions;
  C.disableMemoryUpdate = false;
  C.printNumberOfPaths = false;
  C.disableAssumptionsOnMultAndDiv =
      !O.enableOptimisticAssumptionsOnTermination;
  C.disableArithmeticAssumptions = !O.enableOptimisticAssumptionsOnTermination;
  C.disableAliasAnalysis = false;
  C.neverIdentify = false;
  C.fileToSaveResults.clear();
  C.fileToSaveAmortizedResults.clear();
  C.analzyeNeedForContextualization = false;
  C.disableShadowVariablesForRecursiveDS = false;
  C.makeOptimisticAliasAssumptions =
      O.enableOptimisticAssumptionsOnPointerAliasAndShapes;
  C.maximalNumberOfNormCandidates = 200;
  C.ignoreConditionsWithLocalVariables = false;
  C.soundHandlingOfUnkownValues = true;
  C.pathMergingLimit = 250;
  C.pathMergingFactor = 1;
  C.countNumberOfPathsBeforeSlicing = false;
  C.enableUnsignedIntegers = true;
  C.sounderHandlingOfFunctionCalls = true;
  C.enableBackwardSubstitution = !O.disableBackwardSubstitution;
  C.useTransparentSMTContext = false;
  C.disablePushAndPop = false;
  C.SMTContextManagerCacheLimit = 1000;
  C.keepCondSetsFlat = true;
  C.debugSMTContext = false;
  C.unrollingLimit1 = 1900;
  C.disableHalbidentifizierung = false;
  C.shadowLimitsForPointers = false;
  C.disableSubstituteSymbolic = false;
  C.disableSubstituteInitial = false;
  C.useOldBoundMethod = false;
  C.useBoundMethod3 = true;
  C.debugBoundMethod3 = false;
  C.aggressiveTermSimplification = O.aggressiveTermSimplification;
  C.fileToSaveLoopResults.clear();
  C.fileToSaveFunctionResults = O.saveFunctionResultsInJSONTo;
  C.saveResultsInJSON =
      !C.fileToSaveLoopResults.empty() || !C.fileToSaveFunctionResults.empty();
  C.printComplexity = O.printComplexity;
  C.RemLimit = 8;
  C.useCountersAsNormsForTermination = false;
  C.preprocessingForSlicing =
      O.enableFunctions || O.enableOptimisticAssumptionsOnPointerAliasAndShapes;
  C.updateLocalVariables = true;
  C.oldTermination = false;
  C.earlyPathConcistencyCheck = false;
  C.enableAssumptionsOnSymbolicIncrements = false;
  C.tryPrimedNormCandidates = true;
  C.tryUnrolledStep = true;
  C.performConsistencyCheckOnAssumptions = true;
  C.performValidityCheckOnAssumptions = true;
  C.printFunctionBound = O.printFunctionBound || O.printFunctionBoundOnly;
  C.printHeapAssumptions = O.printHeapAssumptions;
  C.usePathConditionsToEstimateUpdate = false;
  C.splitAlwaysUpdateTerms = false;
  C.assumeUpperBoundsOnNonDetValues = false;
  C.printFunctionBoundOnly = O.printFunctionBoundOnly || O.competitionMode;
  C.useAllConditions = false;
  C.contextualizationLimit = 60;
  C.tryConditionsOfNextVisit = true;
  C.doNotUseConditionsOfArtLoop = false;
  C.useBoundMethod3Local = false;
  C.consoleMode = false;
  C.useResetPaths = true;
  C.useIncrementRule = false;
  C.proveInvariants = false;
  C.enumerateLoopPaths = true;
  C.printAbstractProgram = false;
  C.abstractProgramOnly = false;
  C.enableZ3Simplify = false;
  C.competitionMode = O.competitionMode;
  C.terminationNotGreedy = false;
}

void initialiseConfigurations(CommandLineValues const &Options) {
  for (int I = 0; I < NumConfigurations; ++I)
    fillConfiguration(config[I], Options, I);
}

void MirzelConfig::print() const { print(llvm::outs()); }

// The report's established order; it departs from the declaration order in
// a few places.
void MirzelConfig::print(llvm::raw_ostream &OS) const {
  OS << "timeOut: " << timeOut << "\n";
  OS << "SMTtimeOut: " << SMTtimeOut << "\n";
  OS << "debugLevel: " << debugLevel << "\n";
  OS << "warningLevel: " << warningLevel << "\n";
  OS << "stopAfterSelectInnerLoop: "
     << static_cast<int>(stopAfterSelectInnerLoop) << "\n";
  OS << "stopAfterSlicing: " << static_cast<int>(stopAfterSlicing) << "\n";
  OS << "stopAfterLoopPaths: " << static_cast<int>(stopAfterLoopPaths) << "\n";
  OS << "showCFG: " << static_cast<int>(showCFG) << "\n";
  OS << "showSelectedCFG: " << static_cast<int>(showSelectedCFG) << "\n";
  OS << "showLoopExitPathTrees: " << static_cast<int>(showLoopExitPathTrees)
     << "\n";
  OS << "showLoopLoopPathTrees: " << static_cast<int>(showLoopLoopPathTrees)
     << "\n";
  OS << "showSlicedCFG: " << static_cast<int>(showSlicedCFG) << "\n";
  OS << "ignoreInnerLoops: " << static_cast<int>(ignoreInnerLoops) << "\n";
  OS << "innerLoopHandling: " << innerLoopHandling << "\n";
  OS << "listFunctions: " << static_cast<int>(listFunctions) << "\n";
  OS << "listLoops: " << static_cast<int>(listLoops) << "\n";
  OS << "printNumOfLoops: " << static_cast<int>(printNumOfLoops) << "\n";
  OS << "printIrredCheck: " << static_cast<int>(printIrredCheck) << "\n";
  OS << "printLoopStat: " << static_cast<int>(printLoopStat) << "\n";
  OS << "disableSVA: " << static_cast<int>(disableSVA) << "\n";
  OS << "disableDS: " << static_cast<int>(disableDS) << "\n";
  OS << "antiVerbose: " << static_cast<int>(antiVerbose) << "\n";
  OS << "oldMethod: " << static_cast<int>(oldMethod) << "\n";
  OS << "yicesTypeCheck: " << static_cast<int>(yicesTypeCheck) << "\n";
  OS << "prettyPrinted: " << prettyPrinted << "\n";
  OS << "printPointerDereferences: "
     << static_cast<int>(printPointerDereferences) << "\n";
  OS << "noStats: " << static_cast<int>(noStats) << "\n";
  OS << "statLoopsWithMoreThan: " << statLoopsWithMoreThan << "\n";
  OS << "useYices: " << static_cast<int>(useYices) << "\n";
  OS << "useZ3: " << static_cast<int>(useZ3) << "\n";
  OS << "allwaysContextualize: " << static_cast<int>(allwaysContextualize)
     << "\n";
  OS << "neverContextualize: " << static_cast<int>(neverContextualize) << "\n";
  OS << "alwaysInline: " << static_cast<int>(alwaysInline) << "\n";
  OS << "printTransitiveClosures: " << static_cast<int>(printTransitiveClosures)
     << "\n";
  OS << "printBound: " << static_cast<int>(printBound) << "\n";
  OS << "amortized: " << static_cast<int>(amortized) << "\n";
  OS << "removeConstantsFromRFExpr: "
     << static_cast<int>(removeConstantsFromRFExpr) << "\n";
  OS << "useSumOfIndVarsInTC: " << static_cast<int>(useSumOfIndVarsInTC)
     << "\n";
  OS << "createOnlyOneSMTContextPerManager: "
     << static_cast<int>(createOnlyOneSMTContextPerManager) << "\n";
  OS << "partialRF: " << static_cast<int>(partialRF) << "\n";
  OS << "newApproach: " << static_cast<int>(newApproach) << "\n";
  OS << "veryNewApproach: " << static_cast<int>(veryNewApproach) << "\n";
  OS << "terminationMode: " << static_cast<int>(terminationMode) << "\n";
  OS << "disalbeUnrolling: " << static_cast<int>(disalbeUnrolling) << "\n";
  OS << "disalbeSummary: " << static_cast<int>(disalbeSummary) << "\n";
  OS << "instantiateConditions: " << static_cast<int>(instantiateConditions)
     << "\n";
  OS << "instantiateStep: " << static_cast<int>(instantiateStep) << "\n";
  OS << "prettyPrintLevelBound: " << prettyPrintLevelBound << "\n";
  OS << "identifyOnlyWhenSat: " << static_cast<int>(identifyOnlyWhenSat)
     << "\n";
  OS << "allConditions: " << static_cast<int>(allConditions) << "\n";
  OS << "optimizedSlicing: " << static_cast<int>(optimizedSlicing) << "\n";
  OS << "decisionLevelLimit: " << decisionLevelLimit << "\n";
  OS << "maximalNumberOfPaths: " << maximalNumberOfPaths << "\n";
  OS << "disableFunctions: " << static_cast<int>(disableFunctions) << "\n";
  OS << "disableMemoryUpdate: " << static_cast<int>(disableMemoryUpdate)
     << "\n";
  OS << "printNumberOfPaths: " << static_cast<int>(printNumberOfPaths) << "\n";
  OS << "disableAssumptionsOnMultAndDiv: "
     << static_cast<int>(disableAssumptionsOnMultAndDiv) << "\n";
  OS << "disableArithmeticAssumptions: "
     << static_cast<int>(disableArithmeticAssumptions) << "\n";
  OS << "disableAliasAnalysis: " << static_cast<int>(disableAliasAnalysis)
     << "\n";
  OS << "neverIdentify: " << static_cast<int>(neverIdentify) << "\n";
  OS << "fileToSaveResults: " << fileToSaveResults << "\n";
  OS << "fileToSaveAmortizedResults: " << fileToSaveAmortizedResults << "\n";
  OS << "analzyeNeedForContextualization: "
     << static_cast<int>(analzyeNeedForContextualization) << "\n";
  OS << "disableShadowVariablesForRecursiveDS: "
     << static_cast<int>(disableShadowVariablesForRecursiveDS) << "\n";
  OS << "makeOptimisticAliasAssumptions: "
     << static_cast<int>(makeOptimisticAliasAssumptions) << "\n";
  OS << "instantiateStepOfIdentifiedVariables: "
     << static_cast<int>(instantiateStepOfIdentifiedVariables) << "\n";
  OS << "useTCSummary: " << static_cast<int>(useTCSummary) << "\n";
  OS << "forceTCSummary: " << static_cast<int>(forceTCSummary) << "\n";
  OS << "soundTermination: " << static_cast<int>(soundTermination) << "\n";
  OS << "maximalNumberOfNormCandidates: " << maximalNumberOfNormCandidates
     << "\n";
  OS << "ignoreConditionsWithLocalVariables: "
     << static_cast<int>(ignoreConditionsWithLocalVariables) << "\n";
  OS << "soundHandlingOfUnkownValues: "
     << static_cast<int>(soundHandlingOfUnkownValues) << "\n";
  OS << "pathMergingLimit: " << pathMergingLimit << "\n";
  OS << "pathMergingFactor: " << pathMergingFactor << "\n";
  OS << "countNumberOfPathsBeforeSlicing: "
     << static_cast<int>(countNumberOfPathsBeforeSlicing) << "\n";
  OS << "enableUnsignedIntegers: " << static_cast<int>(enableUnsignedIntegers)
     << "\n";
  OS << "sounderHandlingOfFunctionCalls: "
     << static_cast<int>(sounderHandlingOfFunctionCalls) << "\n";
  OS << "enableBackwardSubstitution: "
     << static_cast<int>(enableBackwardSubstitution) << "\n";
  OS << "useTransparentSMTContext: "
     << static_cast<int>(useTransparentSMTContext) << "\n";
  OS << "disablePushAndPop: " << static_cast<int>(disablePushAndPop) << "\n";
  OS << "SMTContextManagerCacheLimit: " << SMTContextManagerCacheLimit << "\n";
  OS << "keepCondSetsFlat: " << static_cast<int>(keepCondSetsFlat) << "\n";
  OS << "debugSMTContext: " << static_cast<int>(debugSMTContext) << "\n";
  OS << "unrollingLimit1: " << unrollingLimit1 << "\n";
  OS << "disableHalbidentifizierung: "
     << static_cast<int>(disableHalbidentifizierung) << "\n";
  OS << "shadowLimitsForPointers: " << static_cast<int>(shadowLimitsForPointers)
     << "\n";
  OS << "disableSubstituteInitial: "
     << static_cast<int>(disableSubstituteInitial) << "\n";
  OS << "disableSubstituteSymbolic: "
     << static_cast<int>(disableSubstituteSymbolic) << "\n";
  OS << "useOldBoundMethod: " << static_cast<int>(useOldBoundMethod) << "\n";
  OS << "useBoundMethod3: " << static_cast<int>(useBoundMethod3) << "\n";
  OS << "debugBoundMethod3: " << static_cast<int>(debugBoundMethod3) << "\n";
  OS << "aggressiveTermSimplification: "
     << static_cast<int>(aggressiveTermSimplification) << "\n";
  OS << "fileToSaveLoopResults: " << fileToSaveLoopResults << "\n";
  OS << "fileToSaveFunctionResults: " << fileToSaveFunctionResults << "\n";
  OS << "printComplexity: " << static_cast<int>(printComplexity) << "\n";
  OS << "RemLimit: " << RemLimit << "\n";
  OS << "useCountersAsNormsForTermination: "
     << static_cast<int>(useCountersAsNormsForTermination) << "\n";
  OS << "preprocessingForSlicing: " << static_cast<int>(preprocessingForSlicing)
     << "\n";
  OS << "updateLocalVariables: " << static_cast<int>(updateLocalVariables)
     << "\n";
  OS << "oldTermination: " << static_cast<int>(oldTermination) << "\n";
  OS << "earlyPathConcistencyCheck: "
     << static_cast<int>(earlyPathConcistencyCheck) << "\n";
  OS << "enableAssumptionsOnSymbolicIncrements: "
     << static_cast<int>(enableAssumptionsOnSymbolicIncrements) << "\n";
  OS << "tryPrimedNormCandidates: " << static_cast<int>(tryPrimedNormCandidates)
     << "\n";
  OS << "tryUnrolledStep: " << static_cast<int>(tryUnrolledStep) << "\n";
  OS << "performConsistencyCheckOnAssumptions: "
     << static_cast<int>(performConsistencyCheckOnAssumptions) << "\n";
  OS << "performValidityCheckOnAssumptions: "
     << static_cast<int>(performValidityCheckOnAssumptions) << "\n";
  OS << "printFunctionBound: " << static_cast<int>(printFunctionBound) << "\n";
  OS << "printHeapAssumptions: " << static_cast<int>(printHeapAssumptions)
     << "\n";
  OS << "usePathConditionsToEstimateUpdate: "
     << static_cast<int>(usePathConditionsToEstimateUpdate) << "\n";
  OS << "splitAlwaysUpdateTerms: " << static_cast<int>(splitAlwaysUpdateTerms)
     << "\n";
  OS << "assumeUpperBoundsOnNonDetValues: "
     << static_cast<int>(assumeUpperBoundsOnNonDetValues) << "\n";
  OS << "printFunctionBoundOnly: " << static_cast<int>(printFunctionBoundOnly)
     << "\n";
  OS << "useAllConditions: " << static_cast<int>(useAllConditions) << "\n";
  OS << "contextualizationLimit: " << contextualizationLimit << "\n";
  OS << "tryConditionsOfNextVisit: "
     << static_cast<int>(tryConditionsOfNextVisit) << "\n";
  OS << "doNotUseConditionsOfArtLoop: "
     << static_cast<int>(doNotUseConditionsOfArtLoop) << "\n";
  OS << "useBoundMethod3Local: " << static_cast<int>(useBoundMethod3Local)
     << "\n";
  OS << "consoleMode: " << static_cast<int>(consoleMode) << "\n";
  OS << "useResetPaths: " << static_cast<int>(useResetPaths) << "\n";
  OS << "useIncrementRule: " << static_cast<int>(useIncrementRule) << "\n";
  OS << "proveInvariants: " << static_cast<int>(proveInvariants) << "\n";
  OS << "enumerateLoopPaths: " << static_cast<int>(enumerateLoopPaths) << "\n";
  OS << "printAbstractProgram: " << static_cast<int>(printAbstractProgram)
     << "\n";
  OS << "abstractProgramOnly: " << static_cast<int>(abstractProgramOnly)
     << "\n";
  OS << "enableZ3Simplify: " << static_cast<int>(enableZ3Simplify) << "\n";
  OS << "competitionMode: " << static_cast<int>(competitionMode) << "\n";
  OS << "terminationNotGreedy: " << static_cast<int>(terminationNotGreedy)
     << "\n";
}

} // namespace mirzel
