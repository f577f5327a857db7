//===- MirzelResultTest.cpp - Result records of analyses -----------------===//

#include "common/MirzelResult.h"

#include "common/MirzelConfig.h"

#include <gtest/gtest.h>

namespace mirzel {
namespace {

using LoopResult = MirzelResult::LoopResult;

// Keys stand for control locations; only their addresses matter.
int Root, OuterA, InnerA, OuterB;

/// A record for function f with root Root (line 1) and the nest
/// OuterA (3/5) { InnerA (4/4) }, OuterB (9/12).
class MirzelResultTest : public ::testing::Test {
protected:
  // The order matters: addSubLoop takes the parent's entry, so the root must be set first and
  // OuterA registered before InnerA.
  void SetUp() override {
    Record.setTopLevelLoop(&Root, 1);
    A = Record.addSubLoop(Record.topLevelLoop, &OuterA, 3, 5);
    AInner = Record.addSubLoop(A, &InnerA, 4, 4);
    B = Record.addSubLoop(Record.topLevelLoop, &OuterB, 9, 12);
  }

  // gtest builds a new fixture object for each test, so counters and sets changed in one test do
  // not reach the next.
  MirzelResult Record{"input.bc", "main"};
  LoopResult *A = nullptr;
  LoopResult *AInner = nullptr;
  LoopResult *B = nullptr;
};

TEST_F(MirzelResultTest, InitialValues) {
  MirzelResult Fresh("prog.bc", "f");
  EXPECT_EQ("prog.bc", Fresh.fileName);
  EXPECT_EQ("f", Fresh.function);
  EXPECT_FALSE(Fresh.terminates || Fresh.bounded || Fresh.timeout);
  EXPECT_EQ(nullptr, Fresh.topLevelLoop);
  EXPECT_EQ(-1, Fresh.degree);
  EXPECT_EQ(0u, Fresh.numberOfPathsAfterSlicing);

  // Fresh has no entry to look at, since a record gets its root only through setTopLevelLoop; the
  // entry defaults are therefore read from the fixture's record.
  LoopResult const *Entry = Record.topLevelLoop;
  EXPECT_EQ(&Root, Entry->location);
  EXPECT_EQ(&Record, Entry->owner);
  EXPECT_EQ(nullptr, Entry->parent);
  EXPECT_EQ(1u, Entry->loop);
  // setTopLevelLoop is given just the line of the loop, so the back edge line stays 0 until
  // somebody assigns it.
  EXPECT_EQ(0u, Entry->backjump);
  EXPECT_EQ(4, Entry->failureReason);
  EXPECT_FALSE(Entry->onlyOuterLoopsReset);
  EXPECT_EQ(-1, Entry->degree);
  EXPECT_EQ(-1, Entry->chainedBoundComputations);
}

TEST_F(MirzelResultTest, RegistrationBuildsTheTree) {
  // loopList keeps the order of registration, which here is also the order of a walk that visits a
  // parent before its children.
  std::vector<LoopResult const *> Expected = {Record.topLevelLoop, A, AInner,
                                              B};
  EXPECT_EQ(Expected, Record.loopList);
  EXPECT_EQ(4u, Record.loopResults.size());
  EXPECT_EQ(A, Record.getLoopResult(&OuterA));
  EXPECT_EQ(Record.topLevelLoop, A->parent);
  EXPECT_EQ(A, AInner->parent);
  // subLoops holds direct children: the root has OuterA and OuterB, while InnerA appears under
  // OuterA alone.
  EXPECT_EQ(2u, Record.topLevelLoop->subLoops.size());
  EXPECT_EQ(1u, A->subLoops.count(AInner));
  EXPECT_EQ(12u, B->backjump);
  // An address that was never registered as a key yields null, so callers have to check the
  // result.
  EXPECT_EQ(nullptr, Record.getLoopResult(&Record));
}

TEST_F(MirzelResultTest, PathsAfterSlicingSumAndMaximum) {
  Record.setNumberOfPathsAfterSlicing(&OuterA, 7);
  Record.setNumberOfPathsAfterSlicing(&InnerA, 3);
  Record.setNumberOfPathsAfterSlicing(&OuterB, 9);
  // The total is 7 + 3 + 9 = 19, while the record's own number is the largest single value, 9.
  EXPECT_EQ(19u, Record.totalNumberOfPathsAfterSlicing);
  EXPECT_EQ(9u, Record.numberOfPathsAfterSlicing);
  // A smaller value overwrites the loop's own number but cannot lower the maximum.
  Record.setNumberOfPathsAfterSlicing(&OuterB, 0);
  EXPECT_EQ(9u, Record.numberOfPathsAfterSlicing);
  EXPECT_EQ(0u, B->numberOfPathsAfterSlicing);

  // The same loop again: its value is replaced, the total grows.
  MirzelResult Other("input.bc", "main");
  Other.setTopLevelLoop(&Root, 1);
  Other.setNumberOfPathsAfterSlicing(&Root, 7);
  Other.setNumberOfPathsAfterSlicing(&Root, 4);
  EXPECT_EQ(4u, Other.topLevelLoop->numberOfPathsAfterSlicing);
  // Both calls add to the total, 7 + 4 = 11, and the maximum stays at the earlier 7 even though
  // the loop now says 4.
  EXPECT_EQ(11u, Other.totalNumberOfPathsAfterSlicing);
  EXPECT_EQ(7u, Other.numberOfPathsAfterSlicing);
}

TEST_F(MirzelResultTest, CountersAndUnrolling) {
  // Each increment raises the loop's counter and the record's together, so the record ends at 2 +
  // 1 = 3.
  Record.incrementNumberOfTransitions(&OuterA);
  Record.incrementNumberOfTransitions(&OuterA);
  Record.incrementNumberOfTransitions(&OuterB);
  Record.incrementNumberOfInConsTransitions(&InnerA);
  EXPECT_EQ(2u, A->numberOfTransitions);
  EXPECT_EQ(1u, B->numberOfTransitions);
  EXPECT_EQ(3u, Record.numberOfTransitions);
  EXPECT_EQ(1u, AInner->numberOfInConsTransitions);
  EXPECT_EQ(1u, Record.numberOfInConsTransitions);

  Record.setLoopToUnroll(&OuterA, &InnerA);
  // Repeating the request leaves a single element, because loopsToUnroll is keyed by the entry.
  Record.setLoopToUnroll(&OuterA, &InnerA);
  EXPECT_EQ(1u, A->loopsToUnroll.size());
  EXPECT_EQ(1u, A->loopsToUnroll.count(AInner));

  // Keys never registered change nothing.
  int Unknown;
  Record.incrementNumberOfTransitions(&Unknown);
  Record.setNumberOfPathsAfterSlicing(&Unknown, 50);
  Record.setLoopToUnroll(&Unknown, &OuterA);
  // Both keys must be known: here the outer loop exists but the loop to unroll does not, and A's
  // set still keeps its one element.
  Record.setLoopToUnroll(&OuterA, &Unknown);
  EXPECT_EQ(3u, Record.numberOfTransitions);
  EXPECT_EQ(0u, Record.totalNumberOfPathsAfterSlicing);
  EXPECT_EQ(1u, A->loopsToUnroll.size());
}

TEST_F(MirzelResultTest, DependenciesAlongTheParentChain) {
  // Y only in the grandparent's set.
  Record.topLevelLoop->dependsOn.insert(B);
  Record.topLevelLoop->dataFlowFrom.insert(B);
  // The search climbs from AInner through A, whose set is empty, to the root, where it finds B.
  EXPECT_TRUE(LoopResult::outerLoopDependsOn(AInner, B));
  EXPECT_TRUE(LoopResult::hasDataFlowToOuterLoop(AInner, B));
  EXPECT_FALSE(LoopResult::outerLoopDependsOn(AInner, A));

  A->dependsOn.insert(AInner);
  // The starting loop's own set counts too, not just those of its ancestors.
  EXPECT_TRUE(LoopResult::outerLoopDependsOn(A, AInner));
  // B's chain is B and the root, so what A depends on is out of its reach.
  EXPECT_FALSE(LoopResult::outerLoopDependsOn(B, AInner));
  // The two relations are kept apart: AInner was added to dependsOn, not to dataFlowFrom.
  EXPECT_FALSE(LoopResult::hasDataFlowToOuterLoop(A, AInner));

  MirzelResult Empty("x.bc", "g");
  Empty.setTopLevelLoop(&Root, 1);
  // A root has no parent, so the climb ends there and answers false when its set is empty.
  EXPECT_FALSE(LoopResult::outerLoopDependsOn(Empty.topLevelLoop, A));
  EXPECT_FALSE(LoopResult::hasDataFlowToOuterLoop(Empty.topLevelLoop, A));
}

TEST_F(MirzelResultTest, Texts) {
  // This entry is not registered in the record; it takes the function and file names from its
  // owner.
  LoopResult Entry(&OuterA, &Record, 12);
  Entry.backjump = 15;
  Entry.terminates = true;
  // The two letters stand for terminates and bounded, in that order; the lines below flip one flag
  // at a time to pin this down.
  EXPECT_EQ("Y N 12 15 main input.bc", Entry.toString2());
  EXPECT_EQ("input.bc -F main -L 12 -LL 15", Entry.toString());
  Entry.bounded = true;
  EXPECT_EQ("Y Y 12 15 main input.bc", Entry.toString2());
  Entry.terminates = false;
  EXPECT_EQ("N Y 12 15 main input.bc", Entry.toString2());
}

TEST_F(MirzelResultTest, SecondTopLevelLoopKeepsTheFirstMapping) {
  LoopResult *First = Record.topLevelLoop;
  Record.setTopLevelLoop(&Root, 2);
  // The map keeps the first entry for a key, while topLevelLoop and the end of loopList move on to
  // the new root.
  EXPECT_EQ(First, Record.loopResults.at(&Root));
  EXPECT_NE(First, Record.topLevelLoop);
  EXPECT_EQ(Record.topLevelLoop, Record.loopList.back());
  EXPECT_EQ(2u, Record.topLevelLoop->loop);
  // The replaced root stays valid for the mapping that still names it.
  Record.setNumberOfPathsAfterSlicing(&Root, 5);
  EXPECT_EQ(5u, First->numberOfPathsAfterSlicing);
}

TEST(DeleteStatisticsTest, DeletesEveryRecordOfBothListsOnce) {
  static_assert(NumConfigurations == 2, "two result lists side by side");
  int Key1, Key2;
  ResultList Lists[NumConfigurations];
  auto *WithTree = new MirzelResult("a.bc", "f");
  WithTree->setTopLevelLoop(&Key1, 1);
  // The innermost entry reuses the root's key, so deletion has to cope with two entries that share
  // one key.
  WithTree->addSubLoop(
      WithTree->addSubLoop(WithTree->topLevelLoop, &Key2, 2, 3), &Key1, 4, 4);
  // Null slots stand at different positions in the two lists, so deletion must skip them and carry
  // on behind them.
  Lists[0] = {WithTree, nullptr, new MirzelResult("a.bc", "g")};
  Lists[1] = {nullptr, new MirzelResult("b.bc", "h")};

  LLVMInterface::deleteStatistics(Lists);
  // The lists keep their length; a second call finds nothing to delete.
  EXPECT_EQ(3u, Lists[0].size());
  EXPECT_EQ(2u, Lists[1].size());
  for (ResultList const &List : Lists)
    for (MirzelResult const *Record : List)
      EXPECT_EQ(nullptr, Record);
  LLVMInterface::deleteStatistics(Lists);
}

} // namespace
} // namespace mirzel
