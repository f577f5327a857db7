//===- CounterSystemCreatorTest.cpp - Guard manager, data flow of loops ---===//

#include "CreatorTestSupport.h"

#include <memory>
#include <string>
#include <vector>

using namespace mirzel;
using namespace mirzel::countertest;

namespace {

//===----------------------------------------------------------------------===//
// Guard manager
//===----------------------------------------------------------------------===//

class GuardManagerTest : public CreatorTest {
protected:
  typedef CounterSystemCreator::GuardManager GuardManager;
  typedef std::vector<XTerm const *> Terms;

  // Returns raw pointers in iteration order, so the comparisons in the tests check term identity
  // and sequence, not just membership. The caller's handles must keep the terms alive while the
  // result is in use.
  static Terms guards(GuardManager &GM, Handle<XConditionSet const> CS) {
    Terms Result;
    for (auto It = GM.begin(CS), End = GM.end(CS); It != End; ++It)
      Result.push_back(It->get());
    return Result;
  }
  static Terms pguards(GuardManager &GM, Handle<XConditionSet const> CS) {
    Terms Result;
    for (auto It = GM.pguard_begin(CS), End = GM.pguard_end(CS); It != End;
         ++It)
      Result.push_back(It->get());
    return Result;
  }
};

TEST_F(GuardManagerTest, SplitsConditionsByWhatIsDefinedAtTheLocation) {
  CounterSystemCreator &C = creator(nullptr);
  GuardManager GM(L, &C);

  Handle<XConditionSet const> Empty = XConditionSet::create();
  EXPECT_EQ(Terms(), guards(GM, Empty));
  EXPECT_EQ(Terms(), pguards(GM, Empty));

  // g and p in the parent; c (defined everywhere) and q in the child; the
  // child repeats g. Over L: i and n are defined, j is not.
  Term g = XCmpExpr::createGT(i, n);
  Term p = XCmpExpr::createLT(j, n);
  Term c = XCmpExpr::createGT(XVariable::create(Int, true, "e"), num(0));
  Term q = XCmpExpr::createLT(i, j);
  Handle<XConditionSet> Parent = XConditionSet::create();
  Parent->insert(g);
  Parent->insert(p);
  Handle<XConditionSet> Child = XConditionSet::create(Parent);
  Child->insert(c);
  Child->insert(q);
  Child->insert(g);

  // The parent's part comes before the child's: g from Parent, then c. The g inserted again into
  // Child adds no second entry. p and q both read j, so they land in the other range, again parent
  // first.
  EXPECT_EQ((Terms{g.get(), c.get()}), guards(GM, Child));
  EXPECT_EQ((Terms{p.get(), q.get()}), pguards(GM, Child));
  // Asked after Child, Parent still yields its own conditions alone, so splitting a child must not
  // write into the parent's entry.
  EXPECT_EQ((Terms{g.get()}), guards(GM, Parent));
  EXPECT_EQ((Terms{p.get()}), pguards(GM, Parent));

  // Another location sees other guards: at M, j is defined as well.
  GuardManager AtM(M, &C);
  // With j available nothing is held back: the parent's g and p come first, then the child's c and
  // q, and the repeated g is dropped here too.
  EXPECT_EQ((Terms{g.get(), p.get(), c.get(), q.get()}), guards(AtM, Child));
  EXPECT_EQ(Terms(), pguards(AtM, Child));
}

TEST_F(GuardManagerTest, ShadowVariablesCountAsThePointersTheyStandFor) {
  Var Pointer = define("ptr", L);
  Var Shadow = var("ptr_shadow");
  // The guard mentions the shadow alone, so this entry is what ties it to a location. With ptr
  // defined at L, the same guard is a plain guard at L and a pguard at R.
  Shadows->shadowedVariables[Shadow] = Pointer;
  Term Guard = XCmpExpr::createGT(Shadow, num(0));
  Handle<XConditionSet const> CS =
      XConditionSet::create(Handle<XConditionSet const>(), Guard);
  GuardManager GM(L, &creator(nullptr));
  EXPECT_EQ((Terms{Guard.get()}), guards(GM, CS));
  GuardManager Outside(R, &creator(nullptr));
  EXPECT_EQ((Terms{Guard.get()}), pguards(Outside, CS));
}

TEST_F(GuardManagerTest, EachConditionSetIsSplitOnce) {
  GuardManager GM(L, &creator(nullptr));
  Term g = XCmpExpr::createGT(i, n), p = XCmpExpr::createLT(j, n);
  Handle<XConditionSet> Parent =
      XConditionSet::create(Handle<XConditionSet const>(), g);
  Handle<XConditionSet> Child = XConditionSet::create(Parent, p);
  // This first query fixes Parent's split as just g; the expectations below depend on it running
  // before Late is inserted.
  EXPECT_EQ((Terms{g.get()}), guards(GM, Parent));

  // A condition added later is not seen: the parent's split is remembered
  // and the child builds on it.
  Term Late = XCmpExpr::createLT(i, num(100));
  Parent->insert(Late);
  EXPECT_EQ((Terms{g.get()}), guards(GM, Parent));
  // Child is first queried after Parent has grown, yet Late is missing. The inherited part
  // therefore comes from the stored split of Parent and not from another walk over its conditions.
  EXPECT_EQ((Terms{g.get()}), guards(GM, Child));
  EXPECT_EQ((Terms{p.get()}), pguards(GM, Child));
  // One entry for Parent and one for Child; the repeated queries on Parent added none.
  EXPECT_EQ(2u, GM.computed.size());

  // A new manager splits afresh.
  GuardManager Fresh(L, &creator(nullptr));
  // The new manager starts with no remembered splits, so it sees both conditions. Late reads just
  // i, which is defined at L, and so counts as a guard.
  EXPECT_EQ((Terms{g.get(), Late.get()}), guards(Fresh, Parent));
}

//===----------------------------------------------------------------------===//
// Data flow between loops
//===----------------------------------------------------------------------===//

class DataFlowTest : public CreatorTest {
protected:
  /// The inner loops found to flow into each location, by name.
  std::string flows(CounterSystemCreator const &C) {
    std::string Text;
    for (auto const &Entry : C.dataFlowInto) {
      Text += Entry.first->getName() + " <-";
      for (XControlLocation const *Inner : Entry.second)
        Text += " " + Inner->getName();
      Text += ";";
    }
    return Text;
  }
  // Reads the same relation from the loop results instead of the creator's own map. Every name
  // gets a leading space, so one inner loop M gives " M" and no flow gives an empty string.
  std::string dataFlowFrom(XControlLocation const *Loop) {
    std::string Text;
    for (MirzelResult::LoopResult const *Inner :
         Result->getLoopResult(Loop)->dataFlowFrom)
      Text += " " +
              std::string(static_cast<XControlLocation const *>(Inner->location)
                              ->getName());
    return Text;
  }
};

TEST_F(DataFlowTest, InnerLoopsWhoseValuesReachTheNewValuesOfTheOuterLoop) {
  makeLoop(M);
  // A path lists its substitutions starting at L, and values are traced in that order. In the case
  // through another location, i becomes t + 1 at L, t becomes j * 2 at N, and j belongs to M,
  // hence "L <- M;". In the cyclic case t leads to s and s back to t, so the search has to stop
  // without reaching j.
  struct Case {
    char const *Name;
    std::vector<std::pair<XControlLocation const *, Handle<XSubstitution>>>
        Path;
    std::string Expected;
  } Cases[] = {
      {"i takes j's value",
       {{L, subst({{i, j}})}, {M, subst({{j, num(0)}})}},
       "L <- M;"},
      {"i counts on, j is not read",
       {{L, subst({{i, sum(i, num(1))}})}, {M, subst({{j, sum(j, num(1))}})}},
       ""},
      {"a variable around L is not followed",
       {{L, subst({{i, n}})}, {R, subst({{n, j}})}, {M, subst({})}},
       ""},
      {"through another location on the path",
       {{L, subst({{i, sum(t, num(1))}})},
        {N, subst({{t, prod(j, num(2))}})},
        {M, subst({})}},
       "L <- M;"},
      {"no inner loop on the path",
       {{L, subst({{i, t}})}, {N, subst({{t, j}})}},
       ""},
      {"no substitution at L", {{M, subst({{j, num(0)}})}}, ""},
      {"cyclic bindings end",
       {{L, subst({{i, t}})},
        {N, subst({{t, sum(s, num(1))}})},
        {N2, subst({{s, t}})},
        {M, subst({})}},
       ""},
      {"a flow beside a cycle is found",
       {{L, subst({{i, t}})},
        {N, subst({{t, sum(s, num(1))}})},
        {N2, subst({{s, sum(t, j)}})},
        {M, subst({})}},
       "L <- M;"},
      {"the second binding flows",
       {{L, subst({{n, num(0)}, {i, j}})}, {M, subst({})}},
       "L <- M;"},
  };
  for (Case const &C : Cases) {
    SCOPED_TRACE(C.Name);
    // L is shared by all cases; without clearing, a path from an earlier case could still supply a
    // flow where none is expected.
    L->incomingPaths.clear();
    path(L, L, pathSubst(C.Path));
    // The creator receives a raw pointer, so the tree has to stay owned here until the checks are
    // done.
    std::unique_ptr<LoopTree> Tree = tree();
    CounterSystemCreator &Creator = creator(Tree.get());
    Creator.computeDataFlowBetweenLoops();
    EXPECT_EQ(C.Expected, flows(Creator));
    // The cases expect either no flow or M alone, so whether Expected is empty is enough to choose
    // the text. A case without flow may follow one with flow, so results must not carry over.
    EXPECT_EQ(C.Expected.empty() ? "" : " M", dataFlowFrom(L));
    EXPECT_EQ("", dataFlowFrom(R));
  }
}

TEST_F(DataFlowTest, WalksTheWholeTreeOverEveryLoopPath) {
  // L has two paths, only the second reads M's value; M reads M2's. The
  // function entry has paths to L only: none of its own.
  makeLoop(M);
  path(R, L, pathSubst({{L, subst({{i, num(0)}})}}));
  path(L, L, pathSubst({{L, subst({{i, sum(i, num(1))}})}, {M, subst({})}}));
  path(L, L, pathSubst({{L, subst({{i, sum(i, j)}})}, {M, subst({})}}));
  path(M, M, pathSubst({{M, subst({{j, j2}})}, {M2, subst({})}}));
  std::unique_ptr<LoopTree> Tree = tree();
  CounterSystemCreator &Creator = creator(Tree.get());
  Creator.computeDataFlowBetweenLoops();
  // Flows are recorded one step at a time: M2 reaches M and M reaches L, but M2 is not listed for
  // L.
  EXPECT_EQ("L <- M;M <- M2;", flows(Creator));
  EXPECT_EQ(" M", dataFlowFrom(L));
  EXPECT_EQ(" M2", dataFlowFrom(M));
  EXPECT_EQ("", dataFlowFrom(M2));
}

} // namespace
