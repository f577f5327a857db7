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

// Checks how command-line values become a configuration record. Most tests fill a record, print it
// and compare the text, or a map of names and values parsed from it, with what they expect. The
// expectations start from one table of values without options; a parameterised case lists only its
// differences from that table, and the field list itself, expanded through macros, supplies the
// full report and the field count. The last tests use the global records and their index, which
// other tests share, so they set them back at the end.
std::string printed(MirzelConfig const &C) {
  std::string Text;
  llvm::raw_string_ostream OS(Text);
  C.print(OS);
  // Reading through the stream, not Text, also hands over output that the stream may still hold in
  // its buffer.
  return OS.str();
}

/// The printed record as a map from field name to value text.
std::map<std::string, std::string> fields(MirzelConfig const &C) {
  std::map<std::string, std::string> Result;
  std::istringstream In(printed(C));
  std::string Line;
  while (std::getline(In, Line)) {
    // The first separator splits the line, so a value may itself contain one. For "timeOut: 0" Sep
    // is 7 and the value starts at 9; an empty value leaves the separator at the end of the line
    // and gives "".
    std::size_t Sep = Line.find(": ");
    EXPECT_NE(Sep, std::string::npos) << Line;
    // EXPECT_NE reports a malformed line but goes on, so this test keeps npos out of the position
    // arithmetic.
    if (Sep != std::string::npos)
      Result[Line.substr(0, Sep)] = Line.substr(Sep + 2);
  }
  return Result;
}

// Fills a fresh record, so that nothing from another test can show in the result.
MirzelConfig filled(CommandLineValues const &Options, int RecordIndex = 0) {
  MirzelConfig C;
  fillConfiguration(C, Options, RecordIndex);
  return C;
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

// The type of the listed value picks the overload. Without the one for char const *, a string
// literal would convert to bool and read "1".
std::string valueText(bool V) { return V ? "1" : "0"; }
std::string valueText(int V) { return std::to_string(V); }
std::string valueText(char const *V) { return V; }

/// The report of record 0 without options as the field list gives it: every
/// field in list order, with its fixed value or, for the fields the options
/// decide, the value of NoOptionValues.
std::string noOptionReportOfTheList() {
  // A copy, because the lookups below need a mutable map and record 0 adds a value of its own.
  std::map<std::string, std::string> Values = NoOptionValues;
  // The record index decides this field, not an option, so NoOptionValues leaves it out.
  Values["innerLoopHandling"] = "0";
  std::string Text;
// Each entry of the included list becomes one statement, so the text follows the list's order. A
// field's name is joined to ": " as a literal, and its fixed value and a newline follow.
#define MIRZEL_CONFIG_FIELD(Type, Name, Initial, Fixed)                        \
  Text += std::string(#Name ": ") + valueText(Fixed) + "\n";
// The count check reports an option field that the table lacks; the lookup alone would quietly
// insert an empty value.
#define MIRZEL_CONFIG_OPTION(Type, Name, Initial)                              \
  EXPECT_EQ(1u, Values.count(#Name)) << #Name;                                 \
  Text += std::string(#Name ": ") + Values[#Name] + "\n";
#include "common/MirzelConfigFields.def"
  return Text;
}

/// How many fields the field list has.
std::size_t listedFieldCount() {
  // Both kinds of entry expand to an increment and ignore their arguments, so the count needs no
  // values.
  std::size_t Count = 0;
#define MIRZEL_CONFIG_FIELD(Type, Name, Initial, Fixed) ++Count;
#define MIRZEL_CONFIG_OPTION(Type, Name, Initial) ++Count;
#include "common/MirzelConfigFields.def"
  return Count;
}

TEST(ConfigRecord, FillWithoutOptionsGivesEveryFieldInListOrder) {
  MirzelConfig C = filled(CommandLineValues());
  // Comparing whole texts checks names, order and values at once; the map form would hide a
  // changed order.
  EXPECT_EQ(noOptionReportOfTheList(), printed(C));
  EXPECT_FALSE(C.saveResultsInJSON);
}

TEST(ConfigRecord, FixedValuesOfARun) {
  // A few values the analysis depends on, beside the list.
  auto Fields = fields(filled(CommandLineValues()));
  // These literals do not come from the field list, so a changed value in the list shows up here,
  // though the report test above would follow it.
  const std::map<std::string, std::string> Expected = {
      {"prettyPrinted", "2"},
      {"statLoopsWithMoreThan", "-1"},
      {"maximalNumberOfPaths", "8000"},
      {"maximalNumberOfNormCandidates", "200"},
      {"pathMergingLimit", "250"},
      {"SMTContextManagerCacheLimit", "1000"},
      {"unrollingLimit1", "1900"},
      {"RemLimit", "8"},
      {"noStats", "1"},
      {"fileToSaveResults", ""},
  };
  for (auto const &[Name, Value] : Expected)
    EXPECT_EQ(Value, Fields[Name]) << Name;
}

TEST(ConfigRecord, ConstructorZeroesEverythingButContextualizationLimit) {
  MirzelConfig C;
  auto Fields = fields(C);
  // Equal names collapse in the map, so a field printed twice under one name fails this as a
  // missing one does.
  EXPECT_EQ(listedFieldCount(), Fields.size());
  for (auto const &[Name, Value] : Fields) {
    // The constructor gives 50, while a fill sets 60, so this also shows that no fill has taken
    // place.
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
  // The new values must differ from those a fill gives, or a field left untouched would go
  // unnoticed: the limit of 7 stands against 60, the cache limit of 1 against 1000.
  C.debugLevel = 3;
  C.disableSubstituteSymbolic = true;
  C.useBoundMethod3Local = true;
  C.contextualizationLimit = 7;
  C.fileToSaveResults = "stale";
  C.fileToSaveLoopResults = "stale";
  C.SMTContextManagerCacheLimit = 1;
  // Fills the same record again instead of a new one, then compares it with a fresh record.
  fillConfiguration(C, CommandLineValues(), 0);
  EXPECT_EQ(printed(filled(CommandLineValues())), printed(C));
  EXPECT_FALSE(C.saveResultsInJSON);
}

// One row of the table below: the options to set and what they should change in a record.
struct FormulaCase {
  // Also becomes the last part of the test's name, so it must be unique and made of letters,
  // digits or underscores.
  const char *Name;
  CommandLineValues Options;
  /// Fields whose values differ from NoOptionValues.
  std::map<std::string, std::string> Changed;
  bool SaveResultsInJSON;
};

// Lets a table row set options inside its initialiser. Set is a plain function pointer, so the
// lambdas passed here cannot capture anything; options they leave alone keep their defaults.
CommandLineValues with(void (*Set)(CommandLineValues &)) {
  CommandLineValues O;
  Set(O);
  return O;
}

// Some options reach several fields. Competition mode, for example, turns on
// printFunctionBoundOnly and turns off partialRF but leaves printFunctionBound at 0, whereas the
// option printFunctionBoundOnly sets that as well.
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
       // This option alone already sets disableFunctions to 0; the next row adds enableFunctions
       // and expects the same fields.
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
       // A path given here must arrive in the field and also raise the JSON flag, the one row that
       // expects it.
       O.saveFunctionResultsInJSONTo = "out/functions.json";
     }),
     {{"fileToSaveFunctionResults", "out/functions.json"}},
     true},
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(FormulaCase const &Case, std::ostream *OS) { *OS << Case.Name; }

class ConfigFormula : public testing::TestWithParam<FormulaCase> {};

// Starts from the values without options and overwrites those the case names, so a field that
// changes without being listed in the case fails too.
TEST_P(ConfigFormula, OptionDependentFields) {
  FormulaCase const &Case = GetParam();
  std::map<std::string, std::string> Expected = NoOptionValues;
  for (auto const &[Name, Value] : Case.Changed) {
    // A misspelt name would otherwise be added as a new expectation instead of replacing one.
    ASSERT_TRUE(Expected.count(Name)) << Name;
    Expected[Name] = Value;
  }
  // The option-dependent values must be the same whichever record is filled.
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

// Makes one test per row, named like Options/ConfigFormula.OptionDependentFields/TimeOut, so a
// single case can be picked by a filter.
INSTANTIATE_TEST_SUITE_P(Options, ConfigFormula,
                         testing::ValuesIn(FormulaCases),
                         [](testing::TestParamInfo<FormulaCase> const &Info) {
                           return std::string(Info.param.Name);
                         });

// Sets the options together to show that none undoes another's effect: partialRF, for instance, is
// turned off by two of them, and disableFunctions by two.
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
  // The loop walks only the first map, so equal sizes are needed to rule out a field that only the
  // second record has.
  ASSERT_EQ(First.size(), Second.size());
  std::vector<std::string> Differing;
  for (auto const &[Name, Value] : First)
    if (Second[Name] != Value)
      Differing.push_back(Name);
  // Requires exactly this one name: a second difference fails, and so does none.
  EXPECT_EQ(std::vector<std::string>{"innerLoopHandling"}, Differing);
  EXPECT_EQ(0, config[0].innerLoopHandling);
  EXPECT_EQ(1, config[1].innerLoopHandling);
  EXPECT_TRUE(config[0].saveResultsInJSON);
  EXPECT_TRUE(config[1].saveResultsInJSON);
  EXPECT_EQ(10, config[1].timeOut);

  // Puts both global records back to the values without options for tests that run later.
  initialiseConfigurations(CommandLineValues());
}

TEST(ConfigRecords, GetMirzelConfigFollowsTheIndex) {
  // The index is shared by the whole program; the steps below assume that it starts at 0.
  ASSERT_EQ(0, configIndex);
  EXPECT_EQ(&config[0], getMirzelConfig());
  configIndex = 1;
  // Compares addresses, so a copy with equal contents would not pass: callers must get the record
  // itself.
  EXPECT_EQ(&config[1], getMirzelConfig());
  // Returns to record 0, which also leaves the index as the test found it.
  configIndex = 0;
  EXPECT_EQ(&config[0], getMirzelConfig());
}

} // namespace
