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
/// the values a run uses are stored by fillConfiguration(). The fields are
/// those of MirzelConfigFields.def, in its order.
struct MirzelConfig {
#define MIRZEL_CONFIG_FIELD(Type, Name, Initial, Fixed) Type Name = Initial;
#define MIRZEL_CONFIG_OPTION(Type, Name, Initial) Type Name = Initial;
#include "common/MirzelConfigFields.def"

  /// Set when a JSON result file is named; derived, so print() omits it.
  bool saveResultsInJSON = false;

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
