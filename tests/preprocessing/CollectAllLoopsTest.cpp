//===- CollectAllLoopsTest.cpp - Tests of the loop catalogue -------------===//

#include "PreprocessingTestSupport.h"

#include "preprocessing/CollectAllLoops.h"

#include "support/TestSupport.h"

#include "llvm/Analysis/LoopInfo.h"
#include "llvm/IR/Dominators.h"
#include "llvm/IR/LLVMContext.h"
#include "llvm/Support/raw_ostream.h"

#include <algorithm>
#include <array>

using namespace llvm;
using namespace mirzel;
using namespace mirzel::LLVMPreprocessing;
using namespace mirzel::testing_support;

namespace {

// Line numbers matter: the catalogue names loops by their source lines.
char const *const LoopsSource = R"C(int two(int n) {
  int s = 0;
  for (int i = 0; i < n; i++)
    for (int j = 0; j < i; j++)
      s += j;
  for (int k = 0; k < n; k++)
    s--;
  return s;
}
int shared(int n) {
  int s = 0;
  for (int i = 0; i < n; i++) for (int j = 0; j < n; j++) s++;
  return s;
}
int straight(int a) { return a + 1; }
int siblings(int n, int c) {
  int s = 0;
  for (int i = 0; i < n; i++) {
    if (c) {
      for (int j = 0; j < n; j++)
        s++;
    } else {
      for (int k = 0; k < n; k++)
        s--;
    }
  }
  return s;
}
int latches(int n, int c) {
  int i = 0;
  while (i < n) {
    if (c) {
      i++;
      continue;
    }
    i += 2;
  }
  return i;
}
)C";

/// What MyLoopInfo::print writes for Record.
std::string printed(MyLoopInfo const *Record) {
  return test::captureOutput([&] { Record->print(0); });
}

/// The listing of F's top-level loops, each printed, in ascending line order
/// (LoopInfo's own order is checked separately).
std::string listing(CollectAllLoops const &Loops, Function const *F) {
  auto Found = Loops.topLevelLoops.find(F);
  if (Found == Loops.topLevelLoops.end())
    return "<none>";
  std::vector<MyLoopInfo *> Records = Found->second;
  std::stable_sort(Records.begin(), Records.end(),
                   MyLoopInfo::CompareMyLoopInfo());
  std::string Text;
  for (MyLoopInfo const *Record : Records)
    Text += printed(Record);
  return Text;
}

int countOf(std::map<Function const *, int> const &Map, Function const *F) {
  auto Found = Map.find(F);
  return Found == Map.end() ? -1 : Found->second;
}

/// Line of the record under Key, and how deep it lies (0 = top level);
/// "-" when the key is absent.
std::string
lookup(std::map<Function const *, CollectAllLoops::LoopIndex> const &Index,
       Function const *F, std::string const &Key) {
  auto InFunction = Index.find(F);
  if (InFunction == Index.end())
    return "-";
  auto Found = InFunction->second.find(Key);
  if (Found == InFunction->second.end())
    return "-";
  int Depth = 0;
  for (MyLoopInfo const *P = Found->second->parent; P; P = P->parent)
    ++Depth;
  return std::to_string(Found->second->line) + "@" + std::to_string(Depth);
}

/// Record mirrors L: same header and latch, parent links, and the nested
/// records are L's nested loops sorted by line.
void expectMirrors(MyLoopInfo const *Record, Loop const *L) {
  EXPECT_EQ(Record->header, L->getHeader());
  EXPECT_EQ(Record->latch, L->getLoopLatch());
  ASSERT_EQ(Record->subLoops.size(), L->getSubLoops().size());
  for (size_t I = 0; I < Record->subLoops.size(); ++I) {
    MyLoopInfo const *Sub = Record->subLoops[I];
    EXPECT_EQ(Sub->parent, Record);
    if (I > 0) {
      EXPECT_LE(Record->subLoops[I - 1]->line, Sub->line);
    }
    Loop const *SubLoop = nullptr;
    for (Loop const *Candidate : L->getSubLoops())
      if (Candidate->getHeader() == Sub->header)
        SubLoop = Candidate;
    ASSERT_TRUE(SubLoop);
    expectMirrors(Sub, SubLoop);
  }
}

struct CatalogueCase {
  char const *Function;
  Preparation Kind;
  char const *Listing;
  int Loops, TopLevel, ZeroDepth;
  // Index, key and the expected "line@depth".
  std::vector<std::array<char const *, 3>> Lookups;
};

void PrintTo(CatalogueCase const &Case, std::ostream *OS) {
  *OS << Case.Function;
}

class CollectAllLoopsTest
    : public ConfiguredTest,
      public ::testing::WithParamInterface<CatalogueCase> {};

TEST_P(CollectAllLoopsTest, CataloguesLoopsByLine) {
  CatalogueCase const &Case = GetParam();
  LLVMContext Context;
  std::unique_ptr<Module> M = compileC(Context, LoopsSource);
  ASSERT_TRUE(M);
  std::unique_ptr<PreparedModule> Prepared = prepare(*M, Case.Kind);
  CollectAllLoops const &Loops = *Prepared->Loops;
  Function *F = M->getFunction(Case.Function);
  ASSERT_TRUE(F);

  EXPECT_EQ(listing(Loops, F), Case.Listing);
  EXPECT_EQ(countOf(Loops.numberOfLoops, F), Case.Loops);
  EXPECT_EQ(countOf(Loops.numberOfZeroDepthLoops, F), Case.ZeroDepth);
  auto TopLevel = Loops.topLevelLoops.find(F);
  EXPECT_EQ(TopLevel == Loops.topLevelLoops.end()
                ? -1
                : static_cast<int>(TopLevel->second.size()),
            Case.TopLevel);

  for (auto const &Lookup : Case.Lookups) {
    std::string Index = Lookup[0];
    auto const &Map = Index == "header"  ? Loops.loopsByHeaderLine
                      : Index == "latch" ? Loops.loopsByLatchLine
                                         : Loops.loopsByHeaderAndLatchLine;
    EXPECT_EQ(lookup(Map, F, Lookup[1]), Lookup[2])
        << Index << " key " << Lookup[1];
  }

  // Top-level loops keep LoopInfo's order; the records mirror the loops.
  if (TopLevel != Loops.topLevelLoops.end()) {
    DominatorTree DT(*F);
    LoopInfo LI(DT);
    ASSERT_EQ(TopLevel->second.size(),
              static_cast<size_t>(LI.end() - LI.begin()));
    for (size_t I = 0; I < TopLevel->second.size(); ++I) {
      EXPECT_EQ(TopLevel->second[I]->parent, nullptr);
      expectMirrors(TopLevel->second[I], *(LI.begin() + I));
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Functions, CollectAllLoopsTest,
    ::testing::Values(
        // Two top-level loops, one with a nested loop.
        CatalogueCase{"two",
                      Preparation::Full,
                      "3 / 3\n  4 / 4\n6 / 6\n",
                      3,
                      2,
                      1,
                      {{"header", "3", "3@0"},
                       {"header", "4", "4@1"},
                       {"header", "6", "6@0"},
                       {"latch", "4", "4@1"},
                       {"both", "6,6", "6@0"},
                       {"header", "5", "-"}}},
        // Both headers on line 12: the inner loop owns the line.
        CatalogueCase{"shared",
                      Preparation::Full,
                      "12 / 12\n  12 / 12\n",
                      2,
                      1,
                      0,
                      {{"header", "12", "12@1"},
                       {"latch", "12", "12@1"},
                       {"both", "12,12", "12@1"}}},
        // LoopInfo holds the two inner loops in reverse source order; the
        // record lists them by ascending line.
        CatalogueCase{"siblings",
                      Preparation::Full,
                      "18 / 18\n  20 / 20\n  23 / 23\n",
                      3,
                      1,
                      0,
                      {{"header", "20", "20@1"},
                       {"header", "23", "23@1"},
                       {"both", "18,18", "18@0"}}},
        // Without loop simplification the while loop keeps two latches:
        // its latch key is 0 and only its header line is printed.
        CatalogueCase{"latches",
                      Preparation::NoLoopSimplify,
                      "31\n",
                      1,
                      1,
                      1,
                      {{"header", "31", "31@0"},
                       {"latch", "0", "31@0"},
                       {"both", "31,0", "31@0"}}},
        // No loops: no entry in any map.
        CatalogueCase{"straight",
                      Preparation::Full,
                      "<none>",
                      -1,
                      -1,
                      -1,
                      {{"header", "15", "-"}, {"latch", "0", "-"}}}),
    [](::testing::TestParamInfo<CatalogueCase> const &Info) {
      return std::string(Info.param.Function);
    });

class CatalogueSelectionTest : public ConfiguredTest {};

TEST_F(CatalogueSelectionTest, CataloguesOnlyTheSelectedFunction) {
  LLVMContext Context;
  std::unique_ptr<Module> M = compileC(Context, LoopsSource);
  ASSERT_TRUE(M);
  Function *Shared = M->getFunction("shared");
  std::unique_ptr<PreparedModule> Prepared =
      prepare(*M, Preparation::Full, Shared);
  CollectAllLoops const &Loops = *Prepared->Loops;
  EXPECT_EQ(Loops.topLevelLoops.size(), 1u);
  EXPECT_EQ(Loops.topLevelLoops.count(Shared), 1u);
  EXPECT_EQ(Loops.loopsByHeaderLine.count(M->getFunction("two")), 0u);
  EXPECT_EQ(Loops.numberOfLoops.count(M->getFunction("siblings")), 0u);
}

} // namespace
