//===- CounterSystemBuilderTest.cpp - Unrolling, summaries, identification,
// transitions and the builder's run over hand-built nests ---------------===//

#include "CreatorTestSupport.h"

#include "common/TimeOutException.h"

#include <list>
#include <memory>
#include <set>
#include <string>
#include <vector>

using namespace mirzel;
using namespace mirzel::countertest;

namespace {

typedef CounterSystemCreator::PathSet PathSet;
typedef CounterSystemCreator::TermSet TermSet;
typedef std::vector<std::pair<XControlLocation const *, Handle<XSubstitution>>>
    LocationBindings;

class BuilderTest : public CreatorTest {
protected:
  BuilderTest() {
    // The paths of each test are its own.
    M2->incomingPaths.clear();
    R->variables.insert(n);
    L->variables.insert(i);
    M->variables.insert(j);
    M2->variables.insert(j2);
  }

  static Handle<XConditionSet> conds(std::vector<Term> Terms) {
    return XConditionSet::create(Terms.begin(), Terms.end());
  }
  /// A path From -> To passing the loops Loops.
  Handle<XPath> loopPath(XControlLocation *From, XControlLocation *To,
                         LocationBindings Bindings,
                         Handle<XConditionSet const> CS,
                         std::vector<XControlLocation const *> Loops) {
    Handle<XPath> P = path(From, To, pathSubst(Bindings), CS);
    P->setLoopsOnPath(Handle<XControlLocationSet>(
        new XControlLocationSet(Loops.begin(), Loops.end())));
    return P;
  }
  template <typename Set> static std::string texts(Set const &Terms) {
    std::string Text;
    for (Term const &T : Terms)
      Text += flat(T) + ";";
    return Text;
  }

  /// The step of a path whose update, also its step substitution, is
  /// Update.
  static CounterSystemCreator::PathStep stepOf(Handle<XSubstitution> Update) {
    CounterSystemCreator::PathStep Step;
    Step.update = Update;
    Step.stepSubstitution = Update;
    return Step;
  }
  /// C's transitions of P filed under L.
  CounterSystemCreator::TransitionSets
  transitionsAtL(CounterSystemCreator &C, Handle<XPath const> P,
                 CounterSystemCreator::PathStep const &Step) {
    IsDefined AtL(L, nullptr, false, Shadows);
    return C.makeTransitions(L, P, Step, false, AtL);
  }

  /// A builder over the tree R -> L -> M -> M2.
  CounterSystemCreator &builder() {
    Tree = tree();
    return creator(Tree.get());
  }

  /// The substitutions of the counter transitions filed under K.
  std::string filed(XControlLocation const *K) {
    auto Found = Output.find(K);
    if (Found == Output.end())
      return "<none>";
    std::string Text;
    for (Handle<CounterSystem::CounterTransition const> const &CT :
         Found->second)
      Text += text(CT->substitution) + ";";
    return Text;
  }

  Term lt(Term A, Term B) { return XCmpExpr::createLT(A, B); }
  Term ge(Term A, Term B) { return XCmpExpr::createGE(A, B); }
  Term gt(Term A, Term B) { return XCmpExpr::createGT(A, B); }
  Term eq(Term A, Term B) { return XCmpExpr::createEQ(A, B); }
  Term minus(Term A, long B) { return sum(A, num(-B)); }

  std::unique_ptr<LoopTree> Tree;
};

//===----------------------------------------------------------------------===//
// Unrolling of inner-loop paths
//===----------------------------------------------------------------------===//

TEST_F(BuilderTest, PathsThatCannotLeaveAnInnerLoopAsTheyEnterIt) {
  makeLoop(M);
  struct Case {
    char const *Name;
    LocationBindings Bindings;
    std::vector<Term> Conditions;
    std::vector<XControlLocation const *> Loops;
    bool Expected;
  } Cases[] = {
      // M's exit test j >= n fails on the entry value 0 when n > 0.
      {"must run once",
       {{L, subst({{i, j}})}, {M, subst({{j, num(0)}})}},
       {ge(j, n), gt(n, num(0))},
       {L, M},
       true},
      {"may leave at once",
       {{L, subst({{i, j}})}, {M, subst({{j, num(0)}})}},
       {ge(j, n)},
       {L, M},
       false},
      {"only L on the path",
       {{L, subst({{i, j}})}, {M, subst({{j, num(0)}})}},
       {ge(j, n), gt(n, num(0))},
       {L},
       false},
      {"no locations", {}, {ge(j, n), gt(n, num(0))}, {L, M}, false},
      {"no values at M",
       {{L, subst({{i, j}})}},
       {ge(j, n), gt(n, num(0))},
       {L, M},
       false},
  };
  CounterSystemCreator &C = builder();
  for (Case const &K : Cases) {
    SCOPED_TRACE(K.Name);
    Handle<XPath> P = loopPath(L, L, K.Bindings, conds(K.Conditions), K.Loops);
    EXPECT_EQ(K.Expected, C.pathNeedsUnrolling(P, L));
    if (!K.Expected)
      continue;
    EXPECT_EQ(M, C.findLoopToUnroll(P, L));
  }
  // The one-off questions leave the context cache as it was.
  EXPECT_TRUE(Contexts.getContexts().empty());
}

TEST_F(BuilderTest, InnerLoopsWithFewerLoopPathsAreUnrolledFirst) {
  // K1 and K2 have two loop paths, K3 one; met in this order they are
  // numbered 2, 3 and 1 and tried as K3, K1, K2.
  XControlLocation *K1 = loc("K1"), *K2 = loc("K2"), *K3 = loc("K3");
  Var k1 = define("k1", K1), k2 = define("k2", K2), k3 = define("k3", K3);
  for (XControlLocation *K : {K1, K2, K2, K1, K3})
    path(K, K, pathSubst({{K, subst({})}}), XConditionSet::create());
  LocationBindings Bindings = {{L, subst({})},
                               {K1, subst({{k1, num(0)}})},
                               {K2, subst({{k2, num(0)}})},
                               {K3, subst({{k3, num(0)}})}};
  struct Case {
    char const *Name;
    std::vector<Term> Conditions;
    XControlLocation const *Expected;
  } Cases[] = {
      {"all qualify", {gt(k1, num(0)), gt(k2, num(0)), gt(k3, num(0))}, K3},
      {"K3 may be left at once", {gt(k1, num(0)), gt(k2, num(0))}, K1},
      {"only K2", {gt(k2, num(0))}, K2},
      {"none", {}, nullptr},
  };
  CounterSystemCreator &C = builder();
  for (Case const &K : Cases) {
    SCOPED_TRACE(K.Name);
    // Not filed under L: L keeps no loop paths, which would take a number.
    Handle<XPath> P = XPath::create(conds(K.Conditions), pathSubst(Bindings),
                                    Handle<XPath::VariableSet>(),
                                    Handle<XPath::LocationVector>());
    P->setLoopsOnPath(
        Handle<XControlLocationSet>(new XControlLocationSet{L, K1, K2, K3}));
    EXPECT_EQ(K.Expected, C.findLoopToUnroll(P, L));
  }
}

TEST_F(BuilderTest, AnEnclosingInnerLoopIsNotUnrolled) {
  // M's loop paths pass M2 as well: of the two, only M2 is unrolled.
  path(M, M, pathSubst({{M, subst({})}, {M2, subst({})}}));
  makeLoop(M2);
  Handle<XPath> P = loopPath(
      L, L,
      {{L, subst({})}, {M, subst({{j, num(0)}})}, {M2, subst({{j2, num(0)}})}},
      conds({gt(j, num(0)), gt(j2, num(0))}), {L, M, M2});
  EXPECT_EQ(M2, builder().findLoopToUnroll(P, L));
}

TEST_F(BuilderTest, UnrollingTakesOneIterationIntoThePath) {
  // L's path enters M with j = i and leaves it with j >= n, under i < n:
  // M runs at least once. One iteration of M adds 1 to j, the other none.
  Handle<XConditionSet> Body = conds({lt(j, n)});
  Handle<XPath> Step =
      path(M, M, pathSubst({{M, subst({{j, sum(j, num(1))}})}}), Body);
  Handle<XPath> Idle =
      path(M, M, pathSubst({{M, subst({{j, j}})}}), conds({lt(j, n)}));
  Handle<XConditionSet> Outer = conds({lt(i, n)});
  Handle<XConditionSet> Exit = XConditionSet::create(Outer, ge(j, n));
  Handle<XPathSubstitution> PS =
      pathSubst({{L, subst({{i, j}})}, {M, subst({{j, i}})}});
  Handle<XMemoryState> AtL = XMemoryState::create(Memory);
  PS->addMemoryUpdate(L, AtL);
  Handle<XPath> P = path(L, L, PS, Exit);
  P->setLoopsOnPath(Handle<XControlLocationSet>(new XControlLocationSet{L, M}));
  CounterSystemCreator &C = builder();
  ASSERT_TRUE(C.pathNeedsUnrolling(P, L));

  // Every iteration is kept: after the one that leaves j as it was, M
  // still has to run, and the path still needs unrolling.
  PathSet Unrolled = C.unroll(P, L, M);
  ASSERT_EQ(2u, Unrolled.size());
  Handle<XPath const> P2, Again;
  for (Handle<XPath const> const &U : Unrolled)
    (text(U->substitution->getSubstitution(M)) == "j -> i\n" ? Again : P2) = U;
  ASSERT_TRUE(P2 && Again);
  EXPECT_TRUE(C.pathNeedsUnrolling(Again, L));
  EXPECT_EQ("j -> (+ i 1 )\n", text(P2->substitution->getSubstitution(M)));
  EXPECT_EQ("i -> j\n", text(P2->substitution->getSubstitution(L)));
  EXPECT_EQ(AtL, P2->substitution->getMemoryUpdate(L));
  // The iteration's condition, over the entry values, follows P's chain.
  EXPECT_EQ("(< i n)\n(>= j n)\n(< i n)\n", P2->conditions->toString());
  EXPECT_FALSE(P2->locations);
  EXPECT_EQ(P->loopsOnPath, P2->loopsOnPath);
  EXPECT_FALSE(C.pathNeedsUnrolling(P2, L));

  // When every iteration still leaves M unable to stop, all are kept.
  M->incomingPaths.clear();
  path(M, M, pathSubst({{M, subst({{j, j}})}}), conds({lt(j, n)}));
  path(M, M, pathSubst({{M, subst({{j, prod(j, num(1))}})}}),
       conds({lt(j, n)}));
  EXPECT_EQ(2u, C.unroll(P, L, M).size());

  // A location without loop paths gives back the path.
  EXPECT_EQ(PathSet{P}, C.unroll(P, L, N));
}

//===----------------------------------------------------------------------===//
// Summaries of inner loops
//===----------------------------------------------------------------------===//

TEST_F(BuilderTest, SummariesCompareTheValuesAfterAnInnerLoopWithItsEntry) {
  Var w = define("w", M);
  M->variables.insert(w);
  Var Array = XVariable::create(Types.getArrayType(Int), false, "a");
  Program->addVariable(M, Array);
  M->variables.insert(Array);
  CounterSystemCreator &C = builder();

  // Without loop paths: nothing is known, nothing is added.
  Handle<SizeChangeSystem::SizeChangeRelation const> None = C.getSummary(M);
  TermSet Terms;
  C.addSummaryToSet(None, Terms, subst({{j, num(0)}}));
  EXPECT_EQ("", texts(Terms));

  // j counts up, w stays; the array takes no part.
  C.summaries.clear();
  path(M, M, pathSubst({{M, subst({{j, sum(j, num(1))}, {Array, Array}})}}),
       conds({lt(j, w)}));
  Handle<SizeChangeSystem::SizeChangeRelation const> Up = C.getSummary(M);
  EXPECT_EQ(Up, C.getSummary(M));
  EXPECT_TRUE(Up->gt.count(j));
  EXPECT_TRUE(Up->eq.count(w));
  for (auto const *Kind : {&Up->gt, &Up->ge, &Up->lt, &Up->le, &Up->eq})
    EXPECT_FALSE(Kind->count(Array));
  C.addSummaryToSet(Up, Terms, subst({{j, num(0)}, {w, n}}));
  EXPECT_EQ("(>= j 0);(= w n);", texts(Terms));

  // A second path that leaves j alone: j only never increases.
  C.summaries.clear();
  M->incomingPaths.clear();
  path(M, M, pathSubst({{M, subst({{j, minus(j, 1)}})}}), conds({gt(j, w)}));
  path(M, M, pathSubst({{M, subst({})}}), conds({gt(j, w)}));
  Terms.clear();
  C.addSummaryToSet(C.getSummary(M), Terms, subst({{j, n}, {w, n}}));
  EXPECT_EQ("(<= j n);(= w n);", texts(Terms));
}

TEST_F(BuilderTest, APathThatContradictsTheLoopsInsideItAddsNoSummary) {
  // M2 leaves j2 unchanged, so M's path, which enters M2 with j2 = 0 and
  // needs j2 < 0 after it, cannot be taken.
  makeLoop(M2);
  path(M, M,
       pathSubst(
           {{M, subst({{j, sum(j, num(1))}})}, {M2, subst({{j2, num(0)}})}}),
       conds({lt(j2, num(0))}));
  CounterSystemCreator &C = builder();
  EXPECT_TRUE(C.getSummary(M2)->eq.count(j2));
  Handle<SizeChangeSystem::SizeChangeRelation const> Summary = C.getSummary(M);
  EXPECT_TRUE(Summary->gt.empty());
  EXPECT_TRUE(Summary->eq.empty());
}

//===----------------------------------------------------------------------===//
// Identification of inner-loop variables
//===----------------------------------------------------------------------===//

TEST_F(BuilderTest, AnInnerVariableCarryingAnOuterOneIsIdentifiedWithIt) {
  // M's j starts at i and counts up to n; i takes j's value after M.
  path(M, M, pathSubst({{M, subst({{j, sum(j, num(1))}})}}), conds({lt(j, n)}));
  Handle<XPath> P = loopPath(L, L, {{L, subst({{i, j}})}, {M, subst({{j, i}})}},
                             conds({ge(j, n)}), {L, M});
  CounterSystemCreator &C = builder();
  C.computeDataFlowBetweenLoops();
  CounterSystemCreator::PathStep Step =
      C.identifyInnerLoopVariables(L, P, false, false);
  EXPECT_EQ("i -> j\nj -> i\n", text(Step.update));
  EXPECT_EQ("i -> i\nj -> i\n", text(Step.stepSubstitution));
  ASSERT_EQ(1u, C.identificationsOfLocation[M].size());
  EXPECT_EQ("j -> i\n", text(*C.identificationsOfLocation[M].begin()));
  EXPECT_TRUE(C.variables.count(j));
  EXPECT_EQ(1u, Result->getLoopResult(L)->innerLoopsWithPaths.count(
                    Result->getLoopResult(M)));
  // M's values flow into L: its summary joins the guard.
  EXPECT_EQ("(>= j i);", texts(Step.summaryTerms));
  getMirzelConfig()->disalbeSummary = true;
  EXPECT_EQ(
      "", texts(C.identifyInnerLoopVariables(L, P, false, false).summaryTerms));
}

// M's steps of j reach i unchanged where i takes j moved by an amount
// without j.
TEST_F(BuilderTest, AnInnerVariableMovedByAnAmountIsIdentified) {
  path(M, M, pathSubst({{M, subst({{j, sum(j, num(1))}})}}), conds({lt(j, n)}));
  Handle<XPath> P = loopPath(
      L, L,
      {{L, subst({{i, sum(XBinaryOpExpr::createDiff(Int, j, n), num(1))}})},
       {M, subst({{j, i}})}},
      conds({ge(j, n)}), {L, M});
  CounterSystemCreator &C = builder();
  C.identifyInnerLoopVariables(L, P, false, false);
  ASSERT_EQ(1u, C.identificationsOfLocation[M].size());
  EXPECT_EQ("j -> i\n", text(*C.identificationsOfLocation[M].begin()));
}

TEST_F(BuilderTest, IdentificationsThatFail) {
  makeLoop(M);
  Var Real = XVariable::create(Types.getRealType(), false, "r");
  Program->addVariable(M, Real);
  Var i2 = define("i2", L);
  struct Case {
    char const *Name;
    LocationBindings Bindings;
    bool Withhold;
    bool NeverIdentify;
  } Cases[] = {
      {"a real variable",
       {{L, subst({{i, Real}})}, {M, subst({{Real, i}})}},
       false,
       false},
      {"withheld", {{L, subst({{i, j}})}, {M, subst({{j, i}})}}, true, false},
      {"never identify",
       {{L, subst({{i, j}})}, {M, subst({{j, i}})}},
       false,
       true},
      {"a variable around L",
       {{L, subst({{n, j}})}, {M, subst({{j, n}})}},
       false,
       false},
      {"i does not take j's value",
       {{L, subst({{i, sum(i, num(1))}})}, {M, subst({{j, i}})}},
       false,
       false},
      {"j's value goes to another variable",
       {{L, subst({{i2, j}})}, {M, subst({{j, i}})}},
       false,
       false},
      // i++ on the way into M: M's first run starts above i.
      {"j starts from i + 1",
       {{L, subst({{i, j}})}, {M, subst({{j, sum(i, num(1))}})}},
       false,
       false},
      // M's steps of j would reach i halved or negated, not as they are.
      {"i takes j halved",
       {{L, subst({{i, XBinaryOpExpr::create(Int, XBinaryOpExpr::DIV, j, num(2),
                                             XBinaryOpExpr::NONE)}})},
        {M, subst({{j, i}})}},
       false,
       false},
      {"i takes -j",
       {{L, subst({{i, XNegate::create(j)}})}, {M, subst({{j, i}})}},
       false,
       false},
      {"i takes 2 × j",
       {{L, subst({{i, prod(num(2), j)}})}, {M, subst({{j, i}})}},
       false,
       false},
  };
  for (Case const &K : Cases) {
    SCOPED_TRACE(K.Name);
    getMirzelConfig()->neverIdentify = K.NeverIdentify;
    Handle<XPath> P =
        loopPath(L, L, K.Bindings, XConditionSet::create(), {L, M});
    CounterSystemCreator &C = builder();
    CounterSystemCreator::PathStep Step =
        C.identifyInnerLoopVariables(L, P, false, K.Withhold);
    for (auto const &Entry : C.identificationsOfLocation)
      for (Handle<XSubstitution const> const &Sigma : Entry.second)
        EXPECT_TRUE(Sigma->empty());
    // The inner variable still joins the system and the update.
    Var Inner = K.Bindings[1].second->begin()->first;
    EXPECT_TRUE(C.variables.count(Inner));
    EXPECT_TRUE(Step.update->map(Inner));
  }
  // Started off a copy, M also runs over its own variables: the empty
  // identification, beside those other paths may make.
  {
    Handle<XPath> P = loopPath(
        L, L, {{L, subst({{i, j}})}, {M, subst({{j, sum(i, num(1))}})}},
        XConditionSet::create(), {L, M});
    CounterSystemCreator &C = builder();
    C.identifyInnerLoopVariables(L, P, false, false);
    ASSERT_EQ(1u, C.identificationsOfLocation.count(M));
    ASSERT_EQ(1u, C.identificationsOfLocation[M].size());
    EXPECT_TRUE((*C.identificationsOfLocation[M].begin())->empty());
  }
  // The trace names what is not identified.
  getMirzelConfig()->debugLevel = 2;
  Handle<XPath> P =
      loopPath(L, L, {{L, subst({{i, Real}})}, {M, subst({{Real, i}})}},
               XConditionSet::create(), {L, M});
  CounterSystemCreator &C = builder();
  EXPECT_EQ(" not identifying rwith >>i<<\n", captured([&] {
              C.identifyInnerLoopVariables(L, P, false, false);
            }));
}

TEST_F(BuilderTest, InnerLoopsInheritTheIdentificationsOfTheirLoop) {
  makeLoop(M);
  Handle<XSubstitution const> Sigma1 = subst({{i, n}});
  Var n2 = define("n2", R);
  Handle<XSubstitution const> Sigma2 = subst({{i, n2}});
  CounterSystemCreator &C = builder();
  C.identificationsOfLocation[L] = {Sigma1, Sigma2};

  // Nothing identified on the path: M takes L's identifications as they are.
  Handle<XPath> Plain = loopPath(
      L, L, {{L, subst({{i, sum(i, num(1))}})}, {M, subst({{j, num(0)}})}},
      XConditionSet::create(), {L, M});
  C.identifyInnerLoopVariables(L, Plain, false, false);
  CounterSystemCreator::IdentificationSet Expected{Sigma1, Sigma2};
  EXPECT_EQ(Expected, C.identificationsOfLocation[M]);

  // j identified with i: each identification of L carried on to j.
  C.identificationsOfLocation.erase(M);
  Handle<XPath> Carried =
      loopPath(L, L, {{L, subst({{i, j}})}, {M, subst({{j, i}})}},
               XConditionSet::create(), {L, M});
  C.identifyInnerLoopVariables(L, Carried, false, false);
  std::string Texts;
  for (Handle<XSubstitution const> const &S : C.identificationsOfLocation[M])
    Texts += text(S) + ";";
  EXPECT_EQ("i -> n\nj -> n\n;i -> n2\nj -> n2\n;", Texts);
}

//===----------------------------------------------------------------------===//
// Transition of one loop path
//===----------------------------------------------------------------------===//

TEST_F(BuilderTest, ATransitionPerPathWithItsGuardTerms) {
  // j is M's exit value: its test is a potential guard of L, which the
  // summary term j = i + 1 turns into a guard over i. t, of N beside L,
  // stays unknown and is dropped.
  Handle<XPath> P =
      loopPath(L, L, {{L, subst({{i, j}})}, {M, subst({{j, sum(i, num(1))}})}},
               conds({lt(i, n), lt(j, n), lt(t, n)}), {L, M});
  CounterSystemCreator &C = builder();
  CounterSystemCreator::PathStep Step = stepOf(subst({{i, j}}));
  Term Summary = eq(j, sum(i, num(1)));
  Step.summaryTerms.insert(Summary);
  CounterSystemCreator::TransitionSets Made = transitionsAtL(C, P, Step);
  ASSERT_EQ(1u, Made.first.size());
  EXPECT_TRUE(Made.second.empty());
  Handle<TransitionSystem::Transition> T = *Made.first.begin();
  EXPECT_EQ("(< i n);(< (+ i 1 ) n);", texts(T->guardTerms));
  EXPECT_EQ("(= j (+ i 1 ))\n", flat(*T->guard->begin()) + "\n");
  EXPECT_EQ(P->conditions, T->guard->getParent()->getParent());
  EXPECT_EQ(Step.update, T->update);
  EXPECT_EQ(P->locations, T->locations);
  EXPECT_EQ(2u, T->substitutions.size());
  EXPECT_EQ(1u, Result->getLoopResult(L)->numberOfTransitions);
  EXPECT_EQ(1u, Result->numberOfTransitions);

  // Without shadow guards the guard hangs directly below the path's.
  getMirzelConfig()->disableSVA = true;
  EXPECT_EQ(P->conditions,
            (*transitionsAtL(C, P, Step).first.begin())->guard->getParent());
}

TEST_F(BuilderTest, AnInconsistentGuardMakesAnInconsistentTransition) {
  Handle<XPath> P = loopPath(L, L, {{L, subst({{i, sum(i, num(1))}})}},
                             conds({lt(i, num(0)), gt(i, num(0))}), {L});
  CounterSystemCreator &C = builder();
  CounterSystemCreator::TransitionSets Made =
      transitionsAtL(C, P, stepOf(subst({{i, sum(i, num(1))}})));
  EXPECT_TRUE(Made.first.empty());
  ASSERT_EQ(1u, Made.second.size());
  Handle<TransitionSystem::Transition> T = *Made.second.begin();
  EXPECT_EQ("(> i 0);(< i 0);", texts(T->guardTerms));
  EXPECT_EQ(1u, Result->getLoopResult(L)->numberOfInConsTransitions);
  EXPECT_EQ(0u, Result->numberOfTransitions);
  // Its context left the cache at once.
  EXPECT_EQ(0u, Contexts.getContexts().count(T->guard));
}

TEST_F(BuilderTest, ForcedClosureRouteWithoutSummariesMakesOneTransition) {
  getMirzelConfig()->forceTCSummary = true;
  Handle<XPath> P = loopPath(L, L, {{L, subst({{i, sum(i, num(1))}})}},
                             conds({lt(i, n)}), {L});
  CounterSystemCreator &C = builder();
  CounterSystemCreator::TransitionSets Made =
      transitionsAtL(C, P, stepOf(subst({{i, sum(i, num(1))}})));
  ASSERT_EQ(1u, Made.first.size());
  Handle<TransitionSystem::Transition> T = *Made.first.begin();
  EXPECT_EQ(0u, T->id);
  EXPECT_FALSE(T->locations);
  EXPECT_TRUE(T->substitutions.empty());
  EXPECT_TRUE(T->guard->getOwnConditions().empty());
  EXPECT_EQ(P->conditions, T->guard->getParent()->getParent());
  EXPECT_EQ(Root, T->memoryState);
  EXPECT_EQ("(< i n);", texts(T->guardTerms));
}

//===----------------------------------------------------------------------===//
// The builder's run
//===----------------------------------------------------------------------===//

TEST_F(BuilderTest, ARootWithoutLoopsGivesEmptySystems) {
  LoopTree Alone(R);
  Output[L];
  Handle<CounterSystem const> CS = creator(&Alone).getCounterSystem();
  EXPECT_TRUE(CS->counterTransitions.empty());
  EXPECT_TRUE(CS->transitionSystem->transitions.empty());
  EXPECT_TRUE(CS->transitionSystem->inconsistentTransitions.empty());
  EXPECT_EQ(0, CS->transitionSystem->numberOfPaths);
  EXPECT_EQ(1u, Output.size());
}

TEST_F(BuilderTest, EntryTransitionsOfWholeFunctionMode) {
  getMirzelConfig()->enableBackwardSubstitution = true;
  // Two ways into L, one step around it.
  path(R, L, pathSubst({{L, subst({{i, num(0)}})}}), conds({gt(n, num(0))}));
  path(R, L, pathSubst({{L, subst({{i, n}})}}), conds({lt(n, num(0))}));
  path(L, L, pathSubst({{L, subst({{i, sum(i, num(1))}})}}), conds({lt(i, n)}));
  Handle<CounterSystem const> CS = builder().getCounterSystem();

  std::string Entries;
  unsigned Ids = 0;
  for (auto const &CT : Output[L]) {
    TransitionSystem::Transition const &T = *CT->associatedTransition;
    if (T.guardTerms.size() == 1 &&
        flat(*T.guardTerms.begin()) == "(< .artX 1)") {
      Entries += text(CT->substitution) + ";";
      Ids += T.id != 0;
    }
  }
  EXPECT_EQ("i -> 0\n.artX -> 1\n;i -> n\n.artX -> 1\n;", Entries);
  EXPECT_LE(1u, Ids);
  EXPECT_EQ(3u, Output[L].size());
  EXPECT_EQ(3u, CS->counterTransitions.size());
  EXPECT_EQ(3u, CS->transitionSystem->transitions.size());
  EXPECT_EQ(1, CS->transitionSystem->numberOfPaths);
  // The counter and n (of the root) are variables of the system.
  EXPECT_EQ(2u, CS->variables.size());
  // The root has no paths of its own.
  MirzelResult::LoopResult const *AtRoot = Result->getLoopResult(R);
  EXPECT_EQ(0u, AtRoot->numberOfPaths + AtRoot->numberOfStepCases +
                    AtRoot->numberOfInconsistentPaths +
                    AtRoot->numberOfTransitions);
  EXPECT_EQ(1u, Result->getLoopResult(L)->numberOfPaths);
  EXPECT_EQ(1u, Result->numberOfTransitions);
}

TEST_F(BuilderTest, ANestWithoutEntryTakesOneStepPerLoop) {
  getMirzelConfig()->enableBackwardSubstitution = true;
  path(L, L, pathSubst({{L, subst({{i, sum(i, num(1))}})}}), conds({lt(i, n)}));
  makeLoop(M2);
  Handle<CounterSystem const> CS = builder().getCounterSystem();
  for (XControlLocation const *K : {L, M, M2}) {
    SCOPED_TRACE(K->getName());
    EXPECT_EQ(".artX -> 1\n;", filed(K));
    EXPECT_EQ(0u, (*Output[K].begin())->associatedTransition->id);
    EXPECT_EQ(0u, Result->getLoopResult(K)->numberOfPaths);
  }
  EXPECT_EQ(3u, CS->counterTransitions.size());
  EXPECT_EQ(0, CS->transitionSystem->numberOfPaths);
}

TEST_F(BuilderTest, TransitionsOfAnInnerLoopAreRepeatedPerIdentification) {
  // Two paths of L carry i, and i2, through M; M's step repeats under both.
  Var i2 = define("i2", L);
  L->variables.insert(i2);
  path(R, L, pathSubst({{L, subst({{i, num(0)}, {i2, num(0)}})}}));
  loopPath(L, L, {{L, subst({{i, j}})}, {M, subst({{j, i}})}},
           conds({ge(j, n)}), {L, M});
  loopPath(L, L, {{L, subst({{i2, j}})}, {M, subst({{j, i2}})}},
           conds({ge(j, n), lt(i, num(0))}), {L, M});
  path(M, M, pathSubst({{M, subst({{j, sum(j, num(1))}})}}), conds({lt(j, n)}));
  getMirzelConfig()->enableBackwardSubstitution = true;
  Handle<CounterSystem const> CS = builder().getCounterSystem();
  EXPECT_EQ("i -> (+ i 1 )\n;i2 -> (+ i2 1 )\n;", filed(M));
  std::string Eliminations;
  for (auto const &CT : Output[M])
    Eliminations += text(CT->variableElimination) + ";";
  EXPECT_EQ("j -> i\n;j -> i2\n;", Eliminations);
  EXPECT_EQ(2u, Result->getLoopResult(M)->numberOfIdentifications);
  EXPECT_TRUE(Result->isDependent);
  EXPECT_EQ(1u, Result->getLoopResult(L)->dependsOn.size());
  // The entry, L's two paths and M's path under two identifications.
  EXPECT_EQ(5u, CS->counterTransitions.size());
  EXPECT_EQ(4u, CS->transitionSystem->transitions.size());
}

TEST_F(BuilderTest, AnUnrolledTransitionEntersTheInnerLoopBeforeItsIteration) {
  // L's path enters M with j = 0 and needs j >= 1 after it: M's first
  // iteration goes into L's transition. M's norms still start from j = 0
  // there, so that M's own bound counts the carried iteration; the summary
  // compares j with its value after that iteration.
  path(M, M, pathSubst({{M, subst({{j, sum(j, num(1))}})}}), conds({lt(j, n)}));
  loopPath(L, L, {{L, subst({{i, sum(i, num(1))}})}, {M, subst({{j, num(0)}})}},
           conds({lt(i, n), ge(j, num(1))}), {L, M});
  getMirzelConfig()->unrollingLimit1 = 1900;
  builder().getCounterSystem();
  ASSERT_EQ(1u, Result->getLoopResult(L)->loopsToUnroll.size());
  ASSERT_EQ(1u, Output[L].size());
  TransitionSystem::Transition const &T =
      *(*Output[L].begin())->associatedTransition;
  EXPECT_EQ("i -> (+ i 1 )\nj -> 0\n", text(T.update));
  EXPECT_EQ("j -> 0\n", text(T.substitutions.at(M)));
  EXPECT_EQ("i -> (+ i 1 )\nj -> 0\n;", filed(L));
  EXPECT_NE(std::string::npos, T.guard->toString().find("(>= j 1)"));
}

TEST_F(BuilderTest, ALoopLeftInItsBodyRecordsTheEntriesOfItsLastPass) {
  // Two paths of L through M; the one that enters M with j = n cannot come
  // back to L, so a last pass may still take it.
  path(M, M, pathSubst({{M, subst({{j, sum(j, num(1))}})}}), conds({lt(j, n)}));
  loopPath(L, L, {{L, subst({{i, sum(i, num(1))}})}, {M, subst({{j, num(0)}})}},
           conds({lt(i, n)}), {L, M});
  Handle<XPath> Back =
      loopPath(L, L, {{L, subst({{i, sum(i, num(1))}})}, {M, subst({{j, n}})}},
               conds({gt(i, n), lt(i, n)}), {L, M});
  L->incomingPaths[L].erase(Back);
  L->inconsistentIncomingPaths[L].insert(Back);
  Tree = tree();
  auto *AtL = const_cast<LoopTree *>(*Tree->subLoops.begin());
  for (bool Left : {false, true}) {
    SCOPED_TRACE(Left);
    AtL->leftInBody = Left;
    Output.clear();
    Handle<CounterSystem const> CS = creator(Tree.get()).getCounterSystem();
    if (!Left) {
      EXPECT_TRUE(CS->lastPassEntries.empty());
      continue;
    }
    ASSERT_EQ(1u, CS->lastPassEntries.size());
    std::set<std::string> Entries;
    for (auto const &CT : CS->lastPassEntries.at(L)) {
      TransitionSystem::Transition const &T = *CT->associatedTransition;
      Entries.insert(text(CT->substitution));
      // No guard, and M as the location it passes; no part of the system.
      EXPECT_TRUE(T.guard->getAllConditions().empty());
      EXPECT_EQ(1u, T.substitutions.count(M));
      EXPECT_EQ(0u, CS->counterTransitions.count(CT));
    }
    EXPECT_EQ((std::set<std::string>{"j -> 0\n", "j -> n\n"}), Entries);
  }
}

TEST_F(BuilderTest, UnrollingIsLimitedByTheNumberOfLoopPaths) {
  path(M, M, pathSubst({{M, subst({{j, sum(j, num(1))}})}}), conds({lt(j, n)}));
  loopPath(L, L, {{L, subst({{i, j}})}, {M, subst({{j, i}})}},
           conds({lt(i, n), ge(j, n)}), {L, M});
  for (unsigned Limit : {0u, 1u}) {
    SCOPED_TRACE(Limit);
    getMirzelConfig()->unrollingLimit1 = Limit;
    Output.clear();
    builder().getCounterSystem();
    MirzelResult::LoopResult const *AtL = Result->getLoopResult(L);
    EXPECT_EQ(Limit == 0, AtL->stillNeedsUnrolling);
    EXPECT_EQ(Limit == 0 ? 0u : 1u, AtL->loopsToUnroll.size());
    EXPECT_FALSE(AtL->noLoopToUnroll);
  }
}

TEST_F(BuilderTest, TheTimeLimitStopsTheRun) {
  getMirzelConfig()->timeOut = 1;
  std::unique_ptr<LoopTree> T = tree();
  // The fixture's analysis started at time 0: long ago.
  try {
    creator(T.get()).getCounterSystem();
    ADD_FAILURE() << "no time-out";
  } catch (TimeOutException *E) {
    EXPECT_EQ(" iterating over worklist 'queue'", E->message);
    delete E;
  }
}

} // namespace
