//===- MirzelConfig.cpp - The analyser's settings -------------------------===//

#include "common/MirzelConfig.h"

#include "llvm/Support/raw_ostream.h"

#include <cassert>

namespace mirzel {

// Holds the two settings records and fills, selects and prints them. Until
// initialiseConfigurations runs, the records carry only their constructor values, so it must come
// before a stage reads its settings. Filling stores the fixed values first and then those computed
// from the command line, while configIndex decides which record getMirzelConfig hands out. One
// field list, expanded with different macros, drives both filling and printing.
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
#define MIRZEL_CONFIG_FIELD(Type, Name, Initial, Fixed) C.Name = Fixed;
// Option fields expand to nothing here because the list gives them no fixed value; they depend on
// the assignments below.
#define MIRZEL_CONFIG_OPTION(Type, Name, Initial)
#include "common/MirzelConfigFields.def"

  // The fields the command line decides.
  C.timeOut = O.timeOut;
  C.innerLoopHandling = RecordIndex;
  C.disableDS = !O.enableOptimisticAssumptionsOnPointerAliasAndShapes;
  C.antiVerbose = O.competitionMode;
  C.neverContextualize = O.disableContextualize;
  C.printBound = !O.printRankingFunction;
  C.partialRF = !O.printFunctionBoundOnly && !O.competitionMode;
  // Optimistic alias assumptions clear this flag whatever enableFunctions says. Without them it is
  // the inverse of enableFunctions, so a command line without options gives true.
  C.disableFunctions = O.enableOptimisticAssumptionsOnPointerAliasAndShapes
                           ? false
                           : !O.enableFunctions;
  C.disableAssumptionsOnMultAndDiv =
      !O.enableOptimisticAssumptionsOnTermination;
  C.disableArithmeticAssumptions = !O.enableOptimisticAssumptionsOnTermination;
  C.makeOptimisticAliasAssumptions =
      O.enableOptimisticAssumptionsOnPointerAliasAndShapes;
  C.enableBackwardSubstitution = !O.disableBackwardSubstitution;
  C.aggressiveTermSimplification = O.aggressiveTermSimplification;
  C.fileToSaveFunctionResults = O.saveFunctionResultsInJSONTo;
  // Reads both file names from C itself, so it has to follow the fixed values and the assignment
  // just above.
  C.saveResultsInJSON =
      !C.fileToSaveLoopResults.empty() || !C.fileToSaveFunctionResults.empty();
  C.printComplexity = O.printComplexity;
  C.preprocessingForSlicing =
      O.enableFunctions || O.enableOptimisticAssumptionsOnPointerAliasAndShapes;
  C.printFunctionBound = O.printFunctionBound || O.printFunctionBoundOnly;
  C.printHeapAssumptions = O.printHeapAssumptions;
  // Competition mode raises this flag by itself, just as it clears partialRF above, but it does
  // not raise printFunctionBound.
  C.printFunctionBoundOnly = O.printFunctionBoundOnly || O.competitionMode;
  C.competitionMode = O.competitionMode;
}

void initialiseConfigurations(CommandLineValues const &Options) {
  for (int I = 0; I < NumConfigurations; ++I)
    fillConfiguration(config[I], Options, I);
}

void MirzelConfig::print() const { print(llvm::outs()); }

namespace {

// Flags print as 0 or 1.
void printValue(llvm::raw_ostream &OS, bool Value) {
  OS << static_cast<int>(Value);
}
void printValue(llvm::raw_ostream &OS, int Value) { OS << Value; }
void printValue(llvm::raw_ostream &OS, unsigned Value) { OS << Value; }
void printValue(llvm::raw_ostream &OS, std::string const &Value) {
  OS << Value;
}

} // namespace

void MirzelConfig::print(llvm::raw_ostream &OS) const {
#define MIRZEL_CONFIG_FIELD(Type, Name, Initial, Fixed)                        \
  OS << #Name ": ";                                                            \
  printValue(OS, Name);                                                        \
  OS << "\n";
// Forwards to the macro above with an empty Fixed argument, so option fields print in the same
// form and in list order.
#define MIRZEL_CONFIG_OPTION(Type, Name, Initial)                              \
  MIRZEL_CONFIG_FIELD(Type, Name, Initial, )
#include "common/MirzelConfigFields.def"
}

} // namespace mirzel
