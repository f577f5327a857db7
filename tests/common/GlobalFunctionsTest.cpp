//===- GlobalFunctionsTest.cpp - Tests of the shared utilities ------------===//

#include "common/GlobalFunctions.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>
#include <string>

using namespace mirzel;

namespace {

//===----------------------------------------------------------------------===//
// Numbers and texts
//===----------------------------------------------------------------------===//

TEST(SymbolNumber, CountsFromZeroWithoutGaps) {
  // Nothing else in this program draws numbers, so the first call sees the
  // counter's start value.
  EXPECT_EQ(0, getSymbolNumber());
  EXPECT_EQ(1, getSymbolNumber());
  // ASSERT ends the test at the first gap, which would otherwise make every later number fail as
  // well.
  for (int Expected = 2; Expected < 1000; ++Expected)
    ASSERT_EQ(Expected, getSymbolNumber());
  // The last number drawn was 999; the counter holds the next one to give out.
  EXPECT_EQ(1000, symbolNumber);
}

// The values beyond 32 bits and the two limits need a 64-bit long.
TEST(Int2String, DecimalWithoutPaddingOrGrouping) {
  const struct {
    long Value;
    const char *Text;
  } Cases[] = {
      {-5, "-5"},
      {0, "0"},
      {7, "7"},
      {1000000, "1000000"},
      {-2147483648L, "-2147483648"},
      {4294967296L, "4294967296"},
      {LONG_MAX, "9223372036854775807"},
      {LONG_MIN, "-9223372036854775808"},
  };
  for (auto const &Case : Cases)
    EXPECT_EQ(Case.Text, int2string(Case.Value)) << Case.Value;
}

// The rows sit on both sides of the switch to exponents: 123456 and 0.0001 stay plain, 1000000 and
// 0.00001 do not. Comparing texts also tells -0 from 0, which are equal as numbers.
TEST(Double2String, GeneralNotationWithSixSignificantDigits) {
  const struct {
    double Value;
    const char *Text;
  } Cases[] = {
      {0.5, "0.5"},
      {1000000.0, "1e+06"},
      {1.0 / 3.0, "0.333333"},
      {0.0, "0"},
      {-0.0, "-0"},
      {-2.25, "-2.25"},
      {42.0, "42"},
      {123456.0, "123456"},
      {1234567.0, "1.23457e+06"},
      {0.0001, "0.0001"},
      {0.00001, "1e-05"},
      {-1.5e-300, "-1.5e-300"},
      {2.0 / 3.0, "0.666667"},
      {std::numeric_limits<double>::infinity(), "inf"},
  };
  for (auto const &Case : Cases)
    EXPECT_EQ(Case.Text, double2string(Case.Value)) << Case.Text;
}

// A leading "./" goes, each slash becomes an underscore, and a final "o" or dot becomes "c", even
// without an extension: "hello" gives "hellc". A "./" further in is kept, apart from its slash.
TEST(SourceFileStr, NamesOfTheResultRecords) {
  const struct {
    const char *File;
    const char *Text;
  } Cases[] = {
      {"./dir/prog.o", "dir_prog.c"},
      {"prog.o", "prog.c"},
      {"prog.bc", "prog.bc"},
      {"a/b.ll", "a_b.ll"},
      {"./prog.bc", "prog.bc"},
      {"/abs/path/x.bc", "_abs_path_x.bc"},
      {"hello", "hellc"},
      {"trailing.", "trailingc"},
      {"-", "-"},
      {"", ""},
      {"./", ""},
      {"dir/./x.ll", "dir_._x.ll"},
  };
  for (auto const &Case : Cases)
    EXPECT_EQ(Case.Text, getSourceFileStr(Case.File)) << Case.File;
}

// The rows take both ends of the ranges, such as 10 and 99 for bucket 4, so a limit shifted by one
// fails.
TEST(SCCPathCount, EachCountRaisesExactlyItsBucket) {
  const struct {
    unsigned Paths;
    int Bucket; // -1: nothing is counted
  } Cases[] = {
      {0, -1},   {1, 1},    {2, 2},    {3, 3},    {9, 3},
      {10, 4},   {99, 4},   {100, 5},  {299, 5},  {300, 6},
      {1999, 6}, {2000, 7}, {4999, 7}, {5000, 8}, {UINT_MAX, 8},
  };
  for (auto const &Case : Cases) {
    // The counters are global and keep the counts of earlier rows, so each row compares with a
    // snapshot.
    unsigned Before[NumSCCPathCountBuckets];
    std::copy(SCCPathCount, SCCPathCount + NumSCCPathCountBuckets, Before);
    registerSCCPathCount(Case.Paths);
    // Looks at every bucket, so a count that lands in a second one fails too. Bucket -1 matches no
    // index and demands that nothing changes.
    for (int I = 0; I < static_cast<int>(NumSCCPathCountBuckets); ++I)
      EXPECT_EQ(Before[I] + (I == Case.Bucket ? 1 : 0), SCCPathCount[I])
          << "paths " << Case.Paths << ", bucket " << I;
  }
}

TEST(IrreducibleCounters, KeepReportsInOrder) {
  // Other tests may have reported before, so all checks are relative to these starting values.
  std::size_t Start = irreducibleSCCs.size();
  int Loops = irreducibleLoops, MSCCs = irreducibleMSCCs;
  addToIrreducibleSCCs("f: line 3");
  addToIrreducibleSCCs("g: line 9");
  IncIrreducibleMSCCCount();
  IncIrreducibleMSCCCount();
  IncIrreducibleLoopCount();
  // Must hold before the two new entries are indexed.
  ASSERT_EQ(Start + 2, irreducibleSCCs.size());
  EXPECT_EQ("f: line 3", irreducibleSCCs[Start]);
  EXPECT_EQ("g: line 9", irreducibleSCCs[Start + 1]);
  EXPECT_EQ(MSCCs + 2, irreducibleMSCCs);
  EXPECT_EQ(Loops + 1, irreducibleLoops);
}

} // namespace
