//===- mirzel-test.cpp - mirzel with configuration overrides -------------===//
//
// The analyser exactly as mirzel runs it (command line, options, entries,
// output and exit status), plus "--set NAME=VALUE" for any field of the
// configuration record, so that tests reach the alternatives no option
// selects. Built with the tests, never installed.
//
//===----------------------------------------------------------------------===//

#include "common/MirzelConfig.h"
#include "driver/MirzelMain.h"

#include "llvm/ADT/StringRef.h"
#include "llvm/Support/CommandLine.h"

#include <string>
#include <variant>

using mirzel::MirzelConfig;

namespace {

llvm::cl::list<std::string>
    Settings("set",
             llvm::cl::desc("set a field of the configuration record once "
                            "the options have filled it (repeatable)"),
             llvm::cl::value_desc("NAME=VALUE"), llvm::cl::ZeroOrMore);

/// A field of the configuration record that --set can reach; its kind is
/// the kind of the member.
struct SettableField {
  char const *name;
  std::variant<bool MirzelConfig::*, int MirzelConfig::*,
               unsigned MirzelConfig::*, std::string MirzelConfig::*>
      member;
};

// Every field of the record by name. Should the record get a list of its
// fields, this table is to be generated from it.
#define MIRZEL_SETTABLE(Name)                                                  \
  SettableField { #Name, &MirzelConfig::Name }
SettableField const Fields[] = {
    MIRZEL_SETTABLE(timeOut),
    MIRZEL_SETTABLE(debugLevel),
    MIRZEL_SETTABLE(warningLevel),
    MIRZEL_SETTABLE(SMTtimeOut),
    MIRZEL_SETTABLE(stopAfterSelectInnerLoop),
    MIRZEL_SETTABLE(stopAfterSlicing),
    MIRZEL_SETTABLE(stopAfterLoopPaths),
    MIRZEL_SETTABLE(showCFG),
    MIRZEL_SETTABLE(showSelectedCFG),
    MIRZEL_SETTABLE(showLoopExitPathTrees),
    MIRZEL_SETTABLE(showLoopLoopPathTrees),
    MIRZEL_SETTABLE(showSlicedCFG),
    MIRZEL_SETTABLE(ignoreInnerLoops),
    MIRZEL_SETTABLE(innerLoopHandling),
    MIRZEL_SETTABLE(listFunctions),
    MIRZEL_SETTABLE(listLoops),
    MIRZEL_SETTABLE(printNumOfLoops),
    MIRZEL_SETTABLE(printIrredCheck),
    MIRZEL_SETTABLE(printLoopStat),
    MIRZEL_SETTABLE(disableDS),
    MIRZEL_SETTABLE(disableSVA),
    MIRZEL_SETTABLE(antiVerbose),
    MIRZEL_SETTABLE(oldMethod),
    MIRZEL_SETTABLE(yicesTypeCheck),
    MIRZEL_SETTABLE(prettyPrinted),
    MIRZEL_SETTABLE(printPointerDereferences),
    MIRZEL_SETTABLE(noStats),
    MIRZEL_SETTABLE(statLoopsWithMoreThan),
    MIRZEL_SETTABLE(useYices),
    MIRZEL_SETTABLE(useZ3),
    MIRZEL_SETTABLE(allwaysContextualize),
    MIRZEL_SETTABLE(neverContextualize),
    MIRZEL_SETTABLE(printTransitiveClosures),
    MIRZEL_SETTABLE(alwaysInline),
    MIRZEL_SETTABLE(printBound),
    MIRZEL_SETTABLE(amortized),
    MIRZEL_SETTABLE(removeConstantsFromRFExpr),
    MIRZEL_SETTABLE(useSumOfIndVarsInTC),
    MIRZEL_SETTABLE(createOnlyOneSMTContextPerManager),
    MIRZEL_SETTABLE(partialRF),
    MIRZEL_SETTABLE(newApproach),
    MIRZEL_SETTABLE(veryNewApproach),
    MIRZEL_SETTABLE(terminationMode),
    MIRZEL_SETTABLE(disalbeUnrolling),
    MIRZEL_SETTABLE(disalbeSummary),
    MIRZEL_SETTABLE(useTCSummary),
    MIRZEL_SETTABLE(forceTCSummary),
    MIRZEL_SETTABLE(soundTermination),
    MIRZEL_SETTABLE(instantiateConditions),
    MIRZEL_SETTABLE(instantiateStep),
    MIRZEL_SETTABLE(instantiateStepOfIdentifiedVariables),
    MIRZEL_SETTABLE(prettyPrintLevelBound),
    MIRZEL_SETTABLE(identifyOnlyWhenSat),
    MIRZEL_SETTABLE(allConditions),
    MIRZEL_SETTABLE(optimizedSlicing),
    MIRZEL_SETTABLE(decisionLevelLimit),
    MIRZEL_SETTABLE(maximalNumberOfPaths),
    MIRZEL_SETTABLE(disableFunctions),
    MIRZEL_SETTABLE(disableMemoryUpdate),
    MIRZEL_SETTABLE(printNumberOfPaths),
    MIRZEL_SETTABLE(disableAssumptionsOnMultAndDiv),
    MIRZEL_SETTABLE(disableArithmeticAssumptions),
    MIRZEL_SETTABLE(disableAliasAnalysis),
    MIRZEL_SETTABLE(neverIdentify),
    MIRZEL_SETTABLE(fileToSaveResults),
    MIRZEL_SETTABLE(fileToSaveAmortizedResults),
    MIRZEL_SETTABLE(analzyeNeedForContextualization),
    MIRZEL_SETTABLE(disableShadowVariablesForRecursiveDS),
    MIRZEL_SETTABLE(makeOptimisticAliasAssumptions),
    MIRZEL_SETTABLE(maximalNumberOfNormCandidates),
    MIRZEL_SETTABLE(ignoreConditionsWithLocalVariables),
    MIRZEL_SETTABLE(soundHandlingOfUnkownValues),
    MIRZEL_SETTABLE(pathMergingLimit),
    MIRZEL_SETTABLE(pathMergingFactor),
    MIRZEL_SETTABLE(countNumberOfPathsBeforeSlicing),
    MIRZEL_SETTABLE(enableUnsignedIntegers),
    MIRZEL_SETTABLE(sounderHandlingOfFunctionCalls),
    MIRZEL_SETTABLE(enableBackwardSubstitution),
    MIRZEL_SETTABLE(useTransparentSMTContext),
    MIRZEL_SETTABLE(disablePushAndPop),
    MIRZEL_SETTABLE(SMTContextManagerCacheLimit),
    MIRZEL_SETTABLE(keepCondSetsFlat),
    MIRZEL_SETTABLE(debugSMTContext),
    MIRZEL_SETTABLE(unrollingLimit1),
    MIRZEL_SETTABLE(disableHalbidentifizierung),
    MIRZEL_SETTABLE(shadowLimitsForPointers),
    MIRZEL_SETTABLE(disableSubstituteSymbolic),
    MIRZEL_SETTABLE(disableSubstituteInitial),
    MIRZEL_SETTABLE(useOldBoundMethod),
    MIRZEL_SETTABLE(useBoundMethod3),
    MIRZEL_SETTABLE(debugBoundMethod3),
    MIRZEL_SETTABLE(aggressiveTermSimplification),
    MIRZEL_SETTABLE(fileToSaveLoopResults),
    MIRZEL_SETTABLE(fileToSaveFunctionResults),
    MIRZEL_SETTABLE(saveResultsInJSON),
    MIRZEL_SETTABLE(printComplexity),
    MIRZEL_SETTABLE(RemLimit),
    MIRZEL_SETTABLE(useCountersAsNormsForTermination),
    MIRZEL_SETTABLE(preprocessingForSlicing),
    MIRZEL_SETTABLE(updateLocalVariables),
    MIRZEL_SETTABLE(oldTermination),
    MIRZEL_SETTABLE(earlyPathConcistencyCheck),
    MIRZEL_SETTABLE(enableAssumptionsOnSymbolicIncrements),
    MIRZEL_SETTABLE(tryPrimedNormCandidates),
    MIRZEL_SETTABLE(tryUnrolledStep),
    MIRZEL_SETTABLE(performConsistencyCheckOnAssumptions),
    MIRZEL_SETTABLE(performValidityCheckOnAssumptions),
    MIRZEL_SETTABLE(printFunctionBound),
    MIRZEL_SETTABLE(printHeapAssumptions),
    MIRZEL_SETTABLE(usePathConditionsToEstimateUpdate),
    MIRZEL_SETTABLE(splitAlwaysUpdateTerms),
    MIRZEL_SETTABLE(assumeUpperBoundsOnNonDetValues),
    MIRZEL_SETTABLE(printFunctionBoundOnly),
    MIRZEL_SETTABLE(useAllConditions),
    MIRZEL_SETTABLE(contextualizationLimit),
    MIRZEL_SETTABLE(tryConditionsOfNextVisit),
    MIRZEL_SETTABLE(doNotUseConditionsOfArtLoop),
    MIRZEL_SETTABLE(useBoundMethod3Local),
    MIRZEL_SETTABLE(consoleMode),
    MIRZEL_SETTABLE(useResetPaths),
    MIRZEL_SETTABLE(useIncrementRule),
    MIRZEL_SETTABLE(proveInvariants),
    MIRZEL_SETTABLE(enumerateLoopPaths),
    MIRZEL_SETTABLE(printAbstractProgram),
    MIRZEL_SETTABLE(abstractProgramOnly),
    MIRZEL_SETTABLE(enableZ3Simplify),
    MIRZEL_SETTABLE(competitionMode),
    MIRZEL_SETTABLE(terminationNotGreedy),
};
#undef MIRZEL_SETTABLE

SettableField const *findField(llvm::StringRef Name) {
  for (SettableField const &Field : Fields)
    if (Name == Field.name)
      return &Field;
  return nullptr;
}

std::string badValue(llvm::StringRef Name, llvm::StringRef Value,
                     char const *Expected) {
  return "--set: configuration field '" + Name.str() + "' takes " + Expected +
         ", not '" + Value.str() + "'";
}

/// Stores Value into Config's field Name; returns the error, or an empty text.
std::string setField(MirzelConfig &Config, llvm::StringRef Name,
                     llvm::StringRef Value) {
  SettableField const *Field = findField(Name);
  if (!Field)
    return "--set: unknown configuration field '" + Name.str() + "'";
  if (auto *Member = std::get_if<bool MirzelConfig::*>(&Field->member)) {
    if (Value == "true" || Value == "1")
      Config.**Member = true;
    else if (Value == "false" || Value == "0")
      Config.**Member = false;
    else
      return badValue(Name, Value, "true, false, 1 or 0");
  } else if (auto *Member = std::get_if<int MirzelConfig::*>(&Field->member)) {
    // getAsInteger answers true when the text is no number of that type.
    if (Value.getAsInteger(10, Config.**Member))
      return badValue(Name, Value, "an integer");
  } else if (auto *Member =
                 std::get_if<unsigned MirzelConfig::*>(&Field->member)) {
    if (Value.getAsInteger(10, Config.**Member))
      return badValue(Name, Value, "a non-negative integer");
  } else {
    Config.*std::get<std::string MirzelConfig::*>(Field->member) = Value.str();
  }
  return std::string();
}

/// Applies the settings in command-line order: a later one for the same
/// field wins.
std::string applySettings(MirzelConfig &Config) {
  for (std::string const &Setting : Settings) {
    auto [Name, Value] = llvm::StringRef(Setting).split('=');
    if (Name.size() == Setting.size())
      return "--set: '" + Setting + "' is not of the form NAME=VALUE";
    if (std::string Error = setField(Config, Name, Value); !Error.empty())
      return Error;
  }
  return std::string();
}

} // namespace

int main(int argc, char **argv) {
  return mirzel::mirzelMain(argc, argv, applySettings);
}
