//===- ResultRecordLayoutTest.cpp - Bound records of the result files -----===//

#include "driver/ResultFiles.h"

#include "common/MirzelResult.h"

#include "llvm/Support/JSON.h"

#include <gtest/gtest.h>

#include <ctime>

namespace mirzel {
namespace {

// The common start of the records. It ends after a comma with the object still open, so every
// expected text adds its members and the closing brace. The tests pass prog.o, which is recorded
// as prog.c.
std::string const Head = "\n{\"sourcefile\": \"prog.c\", \"function\": \"f\", ";

TEST(ResultRecordLayoutTest, FunctionRecordsByOutcome) {
  MirzelResult Record("prog.o", "f");
  Record.isDependent = true;
  Record.nrOfInvariants = 4;
  Record.numberOfPathsAfterSlicing = 12;
  // Handed over in every case, but printed only for the bounded outcome; the other outcomes write
  // nobound and ignore it.
  JSONBound Bound{"max(0, n) * 2", 1, 1};
  // A missing ranking function adds norf to nobound, while a missing bound gives nobound alone. A
  // null Result is allowed and leaves the statistics object empty.
  struct {
    char const *Name;
    FunctionOutcome Outcome;
    MirzelResult const *Result;
    std::string Expected;
  } const Cases[] = {
      {"no ranking function", FunctionOutcome::SomeLoopWithoutRankingFunction,
       &Record,
       "\"nobound\": true, \"norf\": true, \"time\": 25, \"statistics\": "
       "{\"isDependent\": 1, \"nrOfInvariants\": 4, "
       "\"numberOfPathsAfterSlicing\": 12}}"},
      {"a loop without bound", FunctionOutcome::SomeLoopWithoutBound, &Record,
       "\"nobound\": true, \"time\": 25, \"statistics\": {\"isDependent\": 1, "
       "\"nrOfInvariants\": 4, \"numberOfPathsAfterSlicing\": 12}}"},
      {"no function bound, no record", FunctionOutcome::NoFunctionBound,
       nullptr, "\"nobound\": true, \"time\": 25, \"statistics\": {}}"},
      {"bounded", FunctionOutcome::Bounded, nullptr,
       "\"bound\": \"max(0, n) * 2\", \"degree\": 1, \"variableCount\": 1, "
       "\"time\": 25, \"statistics\": {}}"},
  };
  for (auto const &Case : Cases) {
    SCOPED_TRACE(Case.Name);
    std::string Text = functionResultRecord("prog.o", "f", Case.Outcome, Bound,
                                            25, Case.Result);
    EXPECT_EQ(Head + Case.Expected, Text);
    // The exact comparison alone would accept a malformed expectation, so the text is parsed as
    // well. The leading newline is plain white space to JSON.
    EXPECT_TRUE(static_cast<bool>(llvm::json::parse(Text)));
  }
  // A bound text cannot end the string early.
  JSONBound Quoted{"a\"b", 0, 0};
  EXPECT_TRUE(static_cast<bool>(llvm::json::parse(functionResultRecord(
      "prog.o", "f", FunctionOutcome::Bounded, Quoted, 0, nullptr))));
}

TEST(ResultRecordLayoutTest, LoopIdsFromEntriesOrNames) {
  MirzelResult Record("prog.o", "f");
  // Only the addresses matter: a location is looked up by pointer. Keys[0] gets registered and
  // Keys[1] never does, which forces the fallback to the name.
  static int const Keys[2] = {};
  Record.setTopLevelLoop(&Keys[0], 4);
  // Set by hand because setTopLevelLoop takes only the header line.
  Record.topLevelLoop->backjump = 9;
  struct {
    char const *Name;
    void const *Location;
    char const *LocationName;
    char const *Expected;
  } const Cases[] = {
      {"registered", &Keys[0], "line 4 / 9", "4, \"backjump\": 9"},
      {"header and latch", &Keys[1], "line 12 / 15", "12"},
      {"with a dash", &Keys[1], "line 7-3", "7"},
      {"line only", &Keys[1], "line 30", "30"},
      {"text before the line", &Keys[1], "inner line 5 / 6", "5"},
      {"no number", &Keys[1], "for.cond", "\"for.cond\""},
      {"empty", &Keys[1], "", "\"\""},
  };
  for (auto const &Case : Cases) {
    SCOPED_TRACE(Case.Name);
    EXPECT_EQ(Case.Expected,
              loopIdText(&Record, Case.Location, Case.LocationName));
  }
  // Without a record there is nothing to look up, so the name decides although Keys[0] is
  // registered above.
  EXPECT_EQ("12", loopIdText(nullptr, &Keys[0], "line 12"));
}

TEST(ResultRecordLayoutTest, LoopEntriesByGroup) {
  MirzelResult Record("prog.o", "f");
  // Keys[0] is the root and Keys[2] the inner loop; Keys[1] stays unregistered for the case with
  // an unknown location.
  static int const Keys[3] = {};
  Record.setTopLevelLoop(&Keys[0], 4);
  Record.topLevelLoop->backjump = 9;
  Record.topLevelLoop->numberOfPathsAfterSlicing = 3;
  MirzelResult::LoopResult *Inner =
      Record.addSubLoop(Record.topLevelLoop, &Keys[2], 6, 7);
  // Zero is a real reason and must be printed. The root's entry, where the field is left alone,
  // prints no failureReason, so unset and 0 are different states.
  Inner->failureReason = 0;
  Inner->onlyOuterLoopsReset = true;
  JSONBound Bound{"n", 1, 1};
  // A bounded outcome with a null Bound is written as nobound. The amortized flag counts only
  // together with a bound, and an unregistered location gets no statistics at all.
  struct {
    char const *Name;
    void const *Location;
    LoopOutcome Outcome;
    JSONBound const *Bound;
    bool Amortized;
    char const *Expected;
  } const Cases[] = {
      {"bounded, amortized", &Keys[0], LoopOutcome::Bounded, &Bound, true,
       "{\"loop\": 4, \"backjump\": 9, \"bound\": \"n\", \"degree\": 1, "
       "\"variableCount\": 1, \"time\": 5, \"statistics\": "
       "{\"numberOfPathsAfterSlicing\": 3, \"isAmortized\": true}}"},
      {"empty bound term", &Keys[0], LoopOutcome::Bounded, nullptr, false,
       "{\"loop\": 4, \"backjump\": 9, \"nobound\": true, \"time\": 5, "
       "\"statistics\": {\"numberOfPathsAfterSlicing\": 3}}"},
      {"without bound, amortized not read", &Keys[0], LoopOutcome::WithoutBound,
       nullptr, true,
       "{\"loop\": 4, \"backjump\": 9, \"nobound\": true, \"time\": 5, "
       "\"statistics\": {\"numberOfPathsAfterSlicing\": 3}}"},
      {"no ranking function, unknown location", &Keys[1],
       LoopOutcome::WithoutRankingFunction, nullptr, false,
       "{\"loop\": 8, \"nobound\": true, \"norf\": true, \"time\": 5}"},
      {"failure classified", &Keys[2], LoopOutcome::WithoutRankingFunction,
       nullptr, false,
       "{\"loop\": 6, \"backjump\": 7, \"nobound\": true, \"norf\": true, "
       "\"time\": 5, \"statistics\": {\"numberOfPathsAfterSlicing\": 0, "
       "\"failureReason\": 0, \"onlyOuterLoopsReset\": true}}"},
  };
  std::vector<std::string> Entries;
  for (auto const &Case : Cases) {
    SCOPED_TRACE(Case.Name);
    Entries.push_back(loopResultEntry(&Record, Case.Location, "line 8 / 8",
                                      Case.Outcome, Case.Bound, 5,
                                      Case.Amortized));
    EXPECT_EQ(Case.Expected, Entries.back());
  }
  // The entries are inserted verbatim, separated by a comma and a blank. The expectation indexes
  // all five cases, so a case added to the table must be added here too.
  std::string Text = loopResultRecord("prog.o", "f", Entries);
  EXPECT_EQ(Head + "\"loopresults\":[" + Entries[0] + ", " + Entries[1] + ", " +
                Entries[2] + ", " + Entries[3] + ", " + Entries[4] + "]}",
            Text);
  EXPECT_TRUE(static_cast<bool>(llvm::json::parse(Text)));
  // Without entries the array is still written, empty.
  EXPECT_EQ(Head + "\"loopresults\":[]}", loopResultRecord("prog.o", "f", {}));
}

TEST(ResultRecordLayoutTest, TimeIsProcessorMilliseconds) {
  // std::clock counts processor time of this process, not wall time, so a busy machine does not
  // push the first check over its limit of 1000 milliseconds.
  long Start = static_cast<long>(std::clock());
  EXPECT_LT(analysisTime(Start), 1000u);
  // Two processor seconds ago.
  EXPECT_GE(analysisTime(Start - 2 * CLOCKS_PER_SEC), 2000u);
}

} // namespace
} // namespace mirzel
