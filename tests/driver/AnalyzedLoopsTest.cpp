//===- AnalyzedLoopsTest.cpp - Shapes of analysed loop nests -------------===//

#include "driver/AnalyzedLoops.h"

#include "preprocessing/CollectAllLoops.h"

#include <gtest/gtest.h>

#include <memory>

namespace mirzel {
namespace {

using LLVMPreprocessing::MyLoopInfo;

// Checks that MinimalLoopInfo copies a whole loop nest and answers line queries from that copy,
// and that AnalyzedLoops hands out one record per pair of file and function. addLoop builds the
// source nest by hanging a new child under its parent and returning it, so a nested call goes one
// level deeper.
MyLoopInfo *addLoop(MyLoopInfo *Parent, unsigned Line) {
  auto *Loop = new MyLoopInfo(nullptr, nullptr, Parent, Line);
  Parent->subLoops.push_back(Loop);
  return Loop;
}

// Nest 10 { 11 { 12 }, 20 { 21 } } as the catalogue gives it.
TEST(MinimalLoopInfoTest, ContainsEveryLineOfTheNest) {
  std::unique_ptr<MyLoopInfo> Outer(
      new MyLoopInfo(nullptr, nullptr, nullptr, 10));
  addLoop(addLoop(Outer.get(), 11), 12);
  addLoop(addLoop(Outer.get(), 20), 21);

  AnalyzedLoops::MinimalLoopInfo Nest(Outer->line, Outer->subLoops);
  EXPECT_EQ(1, Nest.count);
  ASSERT_EQ(2u, Nest.subLoops.size());
  EXPECT_EQ(11u, Nest.subLoops[0]->line);
  EXPECT_EQ(20u, Nest.subLoops[1]->line);

  // contains matches the loops' own lines, not the range they span: 13 lies between 12 and 20 and
  // is still rejected.
  struct {
    unsigned Line;
    bool Contained;
  } const Cases[] = {{10, true},  {11, true},  {12, true},
                     {20, true},  {21, true},  {9, false},
                     {13, false}, {22, false}, {0, false}};
  for (auto const &Case : Cases)
    EXPECT_EQ(Case.Contained, Nest.contains(Case.Line)) << Case.Line;

  // The copy does not depend on the catalogue's records.
  Outer.reset();
  EXPECT_TRUE(Nest.contains(21));
}

TEST(MinimalLoopInfoTest, SingleLoop) {
  AnalyzedLoops::MinimalLoopInfo Nest(7, {});
  EXPECT_TRUE(Nest.contains(7));
  EXPECT_FALSE(Nest.contains(8));
}

TEST(AnalyzedLoopsTest, NestsByFileAndFunction) {
  AnalyzedLoops Analyzed;
  AnalyzedLoops::MethodLoopInfo &F = Analyzed.get("a.bc", "f");
  // get creates a missing record, so a first lookup yields an empty one instead of failing.
  EXPECT_TRUE(F.loops.empty());
  F.loops.push_back(new AnalyzedLoops::MinimalLoopInfo(3, {}));
  EXPECT_EQ(&F, &Analyzed.get("a.bc", "f"));
  EXPECT_NE(&F, &Analyzed.get("a.bc", "g"));
  EXPECT_NE(&F, &Analyzed.get("b.bc", "f"));
  EXPECT_TRUE(Analyzed.get("b.bc", "f").loops.empty());
  // Functions f and g of a.bc share one file entry; the lookups for b.bc added the second.
  EXPECT_EQ(2u, Analyzed.files.size());
}

} // namespace
} // namespace mirzel
