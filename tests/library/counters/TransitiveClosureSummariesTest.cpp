//===- TransitiveClosureSummariesTest.cpp - Closure summaries -------------===//

#include "CreatorTestSupport.h"

#include "common/TimeOutException.h"
#include "library/counters/PathSubstitutors.h"

#include <memory>
#include <set>
#include <string>
#include <vector>

using namespace mirzel;
using namespace mirzel::countertest;

namespace {

typedef SizeChangeSystem::SizeChangeRelation Relation;

class ClosureTest : public CreatorTest {
protected:
  ClosureTest() {
    // M's paths are each test's own.
    M->incomingPaths.clear();
    M->variables.insert(j);
  }

  CounterSystemCreator &builder() {
    Tree = tree();
    return creator(Tree.get());
  }

  static std::set<std::string> texts(SizeChangeSystem::TermSet const &Terms) {
    std::set<std::string> Texts;
    for (Term const &T : Terms)
      Texts.insert(flat(T));
    return Texts;
  }

  std::unique_ptr<LoopTree> Tree;
};

TEST_F(ClosureTest, ALoopWithoutPathsIsSummarisedByTheIdentity) {
  // A boolean variable is no norm candidate; with sums of variables asked
  // for, every pair of the others (a variable with itself included) gives
  // its sum and difference.
  Var w = define("w", M);
  Var b = XVariable::create(Types.getBooleanType(), false, "b");
  Program->addVariable(M, b);
  M->variables.insert(w);
  M->variables.insert(b);
  struct Case {
    bool Sums;
    std::set<std::string> Candidates;
  } Cases[] = {
      {false, {"j", "w"}},
      {true,
       {"j", "w", "(+ j j )", "(- j j)", "(+ j w )", "(- j w)", "(+ w w )",
        "(- w w)"}},
  };
  CounterSystemCreator &C = builder();
  for (Case const &K : Cases) {
    SCOPED_TRACE(K.Sums);
    getMirzelConfig()->useSumOfIndVarsInTC = K.Sums;
    Handle<SizeChangeSystem const> Closure;
    EXPECT_EQ("going to compute sc ab\nfinished sc ab\n"
              "finished computeSummaryTC\n",
              captured([&] { Closure = C.computeSummaryTC(M); }));
    ASSERT_EQ(1u, Closure->relations.size());
    Relation const &Identity = **Closure->relations.begin();
    EXPECT_EQ(K.Candidates, texts(Identity.eq));
    EXPECT_TRUE(Identity.gt.empty() && Identity.lt.empty());
  }
}

TEST_F(ClosureTest, TheClosureOfALoopPathCountsItsIterations) {
  // j counts up to n; w is reset to n, which is defined before M, so n is a
  // candidate and the reset an eq cross pair; q is carried as it is.
  Var w = define("w", M), q = define("q", R);
  M->variables.insert(w);
  M->variables.insert(q);
  Handle<XSubstitution> Step = subst({{j, sum(j, num(1))}, {w, n}, {q, q}});
  M->addIncomingSubstitution(M, Step);
  path(
      M, M, pathSubst({{M, Step}}),
      XConditionSet::create(XConditionSet::create(), XCmpExpr::createLT(j, n)));
  CounterSystemCreator &C = builder();
  Handle<SizeChangeSystem const> Closure;
  captured([&] { Closure = C.computeSummaryTC(M); });

  // Zero iterations, and one or more.
  ASSERT_EQ(2u, Closure->relations.size());
  bool SawIdentity = false, SawSteps = false;
  for (Handle<Relation const> const &R : Closure->relations) {
    if (R->gt.empty()) {
      SawIdentity = true;
      EXPECT_EQ((std::set<std::string>{"j", "n", "q", "w"}), texts(R->eq));
      continue;
    }
    SawSteps = true;
    EXPECT_EQ(std::set<std::string>{"j"}, texts(R->gt));
    // q, bound to itself, is carried with kind eq.
    EXPECT_EQ((std::set<std::string>{"n", "q"}), texts(R->eq));
    ASSERT_EQ(1u, R->eqcross.size());
    EXPECT_EQ(w, R->eqcross.begin()->first);
    EXPECT_EQ(n, R->eqcross.begin()->second);
  }
  EXPECT_TRUE(SawIdentity && SawSteps);
}

TEST_F(ClosureTest, ARelationBecomesComparisonsWithTheEntryValues) {
  // L's path enters M with j = i + 1; after M, j has grown and is at most w
  // (w is an upper bound of j), w is unchanged, and M's guard j < n held.
  Var w = define("w", M);
  Handle<XPathSubstitution> PS =
      pathSubst({{L, subst({{i, j}})}, {M, subst({{j, sum(i, num(1))}})}});
  XPathSubstitutor2 EntryValues(PS, L, Program, Root, true, 1, false);
  Handle<Relation> R = Relation::create();
  R->addSizeChange(j, SizeChangeSystem::gt);
  R->addSizeChange(j, w, SizeChangeSystem::le);
  R->addSizeChange(w, SizeChangeSystem::eq);
  R->guards.insert(XCmpExpr::createLT(j, n));
  makeLoop(M);
  Handle<XConditionSet const> Parent = XConditionSet::create();
  Handle<XConditionSet> C = XConditionSet::create(Parent);
  builder().addSizeChangeRelationToConditionSet(C, R, EntryValues);

  std::set<std::string> Expected = {"(> j (+ i 1 ))", "(<= j w)", "(= w w)",
                                    "(< (+ i 1 ) n)"};
  std::set<std::string> Own, All;
  for (Term const &T : C->getOwnConditions())
    Own.insert(flat(T));
  for (Term const &T : C->getAllConditions())
    All.insert(flat(T));
  EXPECT_EQ(Expected, Own);
  EXPECT_EQ(Expected, All);
}

TEST_F(ClosureTest, TheTimeLimitIsTestedBeforeEachLoopPath) {
  path(M, M, pathSubst({{M, subst({{j, sum(j, num(1))}})}}));
  // The builder's analysis started at time 0.
  getMirzelConfig()->timeOut = 1;
  CounterSystemCreator &C = builder();
  std::string Stage;
  std::string Out = captured([&] {
    try {
      C.computeSummaryTC(M);
    } catch (TimeOutException *E) {
      Stage = E->message;
      delete E;
    }
  });
  EXPECT_EQ(" abstracting TS to SCS for tc computation", Stage);
  EXPECT_EQ("going to compute sc ab\n", Out);
}

} // namespace
