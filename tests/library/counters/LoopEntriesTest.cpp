//===- LoopEntriesTest.cpp - Which transitions enter a loop ---------------===//

#include "CountersTestSupport.h"

#include "library/analysis/LoopTree.h"
#include "library/counters/LoopEntries.h"

#include <memory>

using namespace mirzel;
using namespace mirzel::countertest;

namespace {

typedef LoopEntries::Transition CT;
typedef LoopEntries::TransitionSet CTSet;

// The root (a function's entry) holds the loop A, A the loop L, L the loop
// K. Each test files the counter transitions of the loops it needs.
class LoopEntriesTest : public CountersTest {
protected:
  LoopEntriesTest()
      : Top(loc("entry")), A(loc("a")), L(loc("l")), K(loc("k")),
        Tree(new LoopTree(Top)) {
    AtA = new LoopTree(A);
    AtL = new LoopTree(L);
    AtK = new LoopTree(K);
    AtL->addSubLoop(AtK);
    AtA->addSubLoop(AtL);
    Tree->addSubLoop(AtA);
  }

  /// A transition filed under At that passes the loops Passed.
  CT file(XControlLocation const *At,
          std::vector<XControlLocation const *> const &Passed) {
    Handle<TransitionSystem::Transition> T = TransitionSystem::Transition::create(
        XConditionSet::create(), XSubstitution::create(), Root);
    T->addSubstitution(At, XSubstitution::create());
    for (XControlLocation const *P : Passed)
      T->addSubstitution(P, XSubstitution::create());
    CT C(new CounterSystem::CounterTransition(
        XSubstitution::create(),
        Handle<TransitionSystem::Transition const>(T)));
    Filed[At].insert(C);
    return C;
  }

  LoopEntries::Count count(XControlLocation const *Loop) {
    return LoopEntries(Tree.get(), &Filed).of(Loop);
  }

  XControlLocation *Top, *A, *L, *K;
  std::unique_ptr<LoopTree> Tree;
  LoopTree *AtA, *AtL, *AtK;
  CounterTransitionsOfLocation Filed;
};

TEST_F(LoopEntriesTest, TheRootIsEnteredOnceAndAnUnknownLoopNever) {
  LoopEntries::Count Entry = count(Top);
  EXPECT_TRUE(Entry.once);
  EXPECT_TRUE(Entry.transitions.empty());

  EXPECT_FALSE(count(loc("elsewhere")).known());
  EXPECT_FALSE(LoopEntries(nullptr, &Filed).of(A).known());
  // Without any transitions filed, the root's entry reaches every level.
  EXPECT_TRUE(LoopEntries(Tree.get(), nullptr).of(K).once);
}

TEST_F(LoopEntriesTest, TheStepsOfTheLoopAroundThatPassALoopEnterIt) {
  CT Through = file(L, {K});
  file(L, {});
  CT EntersL = file(A, {L});
  LoopEntries::Count Inner = count(K);
  EXPECT_EQ(CTSet{Through}, Inner.transitions);
  EXPECT_FALSE(Inner.once);
  // Three levels: only the loop right around counts, not A's steps.
  EXPECT_EQ(CTSet{EntersL}, count(L).transitions);
  // A's loop around is the root, which has no steps: A comes once.
  LoopEntries::Count Outer = count(A);
  EXPECT_TRUE(Outer.once);
  EXPECT_TRUE(Outer.transitions.empty());
}

TEST_F(LoopEntriesTest, ALoopAroundWithoutStepsPassesOnItsOwnEntries) {
  // L never returns to its header: K comes as often as L, which A's steps
  // enter; not once.
  CT EntersL = file(A, {L});
  LoopEntries::Count Inner = count(K);
  EXPECT_EQ(CTSet{EntersL}, Inner.transitions);
  EXPECT_FALSE(Inner.once);
  // Up to the root when no level returns.
  Filed.clear();
  EXPECT_TRUE(count(K).once);
}

TEST_F(LoopEntriesTest, PassesThatLeaveTheLoopAroundAddItsEntries) {
  CT Through = file(L, {K});
  CT EntersL = file(A, {L});
  AtL->leftInBody = true;
  EXPECT_EQ((CTSet{Through, EntersL}), count(K).transitions);
  // Left in its body at every level: the root's one entry as well.
  AtA->leftInBody = true;
  LoopEntries::Count Inner = count(K);
  EXPECT_EQ((CTSet{Through, EntersL}), Inner.transitions);
  EXPECT_TRUE(Inner.once);
}

TEST_F(LoopEntriesTest, ALoopThatNoRecordedPassReachesIsNotCounted) {
  // L returns to its header only along a step that does not pass K, and no
  // pass leaves L: no way into K is known, which is no count of 0.
  file(L, {});
  file(A, {L});
  EXPECT_FALSE(count(K).known());
  AtL->leftInBody = true;
  EXPECT_TRUE(count(K).known());
}

} // namespace
