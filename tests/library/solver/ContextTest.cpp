//===- ContextTest.cpp - Solver contexts and the context manager ----------===//

#include "library/solver/SMTContext.h"

#include "common/MirzelConfig.h"
#include "library/program/XConditionSet.h"
#include "library/solver/AbstractionAssumption.h"
#include "library/terms/XTerms.h"

#include "support/TermBuilders.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

using namespace mirzel;
using namespace mirzel::library;

namespace {

using Term = Handle<XTerm const>;
using Log = std::vector<std::string>;

/// A back end that decides nothing and writes down what the contexts ask of
/// it. A term's "expression" is the term object itself.
class RecordingSolver : public SMTSolverInterface {
public:
  void *visitXTermDefault(Handle<XTerm const> t) override {
    ++translations[t->getStrExprFlattened(1, true)];
    return const_cast<XTerm *>(t.get());
  }
  void *visitXTypeDefault(XType const *) override { return nullptr; }
  void _assert_cnstr(void *e) override {
    log.push_back("assert " +
                  static_cast<XTerm const *>(e)->getStrExprFlattened(1, true));
  }
  void _push() override { log.push_back("push"); }
  void _pop(unsigned n) override { log.push_back("pop " + std::to_string(n)); }
  int check() override {
    log.push_back("check");
    return answer;
  }

  /// Whether the translation of the term named `name` is cached.
  bool cached(std::string const &name) const {
    for (auto const &entry : termCache)
      if (entry.first->getStrExprFlattened(1, true) == name)
        return true;
    return false;
  }

  Log log;
  std::map<std::string, int> translations;
  int answer = 0;
};

/// Keeps the configuration fields the contexts read at the values in force
/// and restores the record afterwards.
class ContextTestBase : public test::TermTest {
protected:
  void SetUp() override {
    MirzelConfig *config = getMirzelConfig();
    config->debugLevel = 0;
    config->SMTtimeOut = 0;
    config->RemLimit = 8;
    config->debugSMTContext = false;
    config->SMTContextManagerCacheLimit = 1000;
    config->disablePushAndPop = false;
    config->useTransparentSMTContext = false;
    config->createOnlyOneSMTContextPerManager = false;
  }

  Term plus(Term a, long k) { return sum(a, num(k)); }
};

//===----------------------------------------------------------------------===//
// The push and pop sequences of a context tree, on a recording back end
//===----------------------------------------------------------------------===//

/// root {a} with children c1 {b} and c2 {d}; c1 has the child g {c}.
class ContextTreeTest : public ContextTestBase {
protected:
  void SetUp() override {
    ContextTestBase::SetUp();
    build(false);
  }

  void build(bool transparentRoot) {
    recorder = new RecordingSolver;
    solver = Handle<SMTSolverInterface>(recorder);
    std::vector<Term> rootTerms{var("a")}, c1Terms{var("b")}, c2Terms{var("d")},
        gTerms{var("c")};
    root = BasicContext::createOn(solver, rootTerms.begin(), rootTerms.end(),
                                  transparentRoot);
    c1 = BasicContext::create(root, c1Terms.begin(), c1Terms.end(), false);
    c2 = BasicContext::create(root, c2Terms.begin(), c2Terms.end(), false);
    g = BasicContext::create(c1, gTerms.begin(), gTerms.end(), false);
  }

  /// The calls made by `action`.
  template <typename F> Log calls(F action) {
    recorder->log.clear();
    action();
    return recorder->log;
  }

  RecordingSolver *recorder = nullptr;
  Handle<SMTSolverInterface> solver;
  Handle<SMTContext> root, c1, c2, g;
};

TEST_F(ContextTreeTest, ContextsKnowTheirPlaceInTheTree) {
  EXPECT_EQ(root->depth, 0);
  EXPECT_EQ(c1->depth, 1);
  EXPECT_EQ(g->depth, 2);
  EXPECT_TRUE(g->parent == c1);
  EXPECT_TRUE(g->solver == solver);
  EXPECT_TRUE(c2->solver == solver);
}

TEST_F(ContextTreeTest, MovingThroughTheTreePushesAndPopsOnlyTheDifference) {
  // The first query at depth 2 adds the root, the child and the grandchild.
  EXPECT_EQ(calls([&] { g->isConsistent(); }),
            (Log{"push", "assert a", "push", "assert b", "push", "assert c",
                 "check"}));
  EXPECT_EQ(solver->level, 3u);
  EXPECT_EQ(solver->installedContext, g.get());

  // The installed context is not touched again.
  EXPECT_EQ(calls([&] { g->_prepareContext(); }), Log{});
  // Its parent is one pop away.
  EXPECT_EQ(calls([&] { c1->_prepareContext(); }), Log{"pop 1"});
  EXPECT_EQ(solver->installedContext, c1.get());
  // A sibling pops one level and pushes its own.
  EXPECT_EQ(calls([&] { c2->_prepareContext(); }),
            (Log{"pop 1", "push", "assert d"}));
  // From there to the grandchild: back to the root, then two levels down.
  EXPECT_EQ(calls([&] { g->_prepareContext(); }),
            (Log{"pop 1", "push", "assert b", "push", "assert c"}));
  // From the grandchild up to the root in one step.
  EXPECT_EQ(calls([&] { root->_prepareContext(); }), Log{"pop 2"});
  EXPECT_EQ(solver->level, 1u);
}

TEST_F(ContextTreeTest, QueriesOpenAndCloseOneLevelOnTop) {
  g->_prepareContext();
  Term x = var("x");
  recorder->answer = 1;
  Log implied = calls([&] { EXPECT_TRUE(g->implies(x)); });
  ASSERT_EQ(implied.size(), 4u);
  EXPECT_EQ(implied[0], "push");
  EXPECT_EQ(implied[1].rfind("assert ", 0), 0u);
  EXPECT_NE(implied[1].find("x"), std::string::npos);
  EXPECT_EQ(implied[2], "check");
  EXPECT_EQ(implied[3], "pop 1");
  EXPECT_EQ(solver->level, 3u);

  EXPECT_EQ(calls([&] { EXPECT_FALSE(g->satisfies(x)); }),
            (Log{"push", "assert x", "check", "pop 1"}));
  EXPECT_EQ(calls([&] { EXPECT_FALSE(g->admits(x)); }),
            (Log{"push", "assert x", "check", "pop 1"}));
  EXPECT_FALSE(g->isConsistent());

  // Undecided answers prove nothing.
  recorder->answer = 2;
  EXPECT_TRUE(g->isConsistent());
  EXPECT_FALSE(g->implies(x));
  EXPECT_FALSE(g->satisfies(x));
  EXPECT_TRUE(g->admits(x));
  EXPECT_EQ(static_cast<int>(g->getSizeChange(x, x, {}, nullptr)), 5);
  EXPECT_EQ(solver->level, 3u);
}

TEST_F(ContextTreeTest, TranslationsMadeOnALevelGoWithItsPop) {
  g->_prepareContext();
  EXPECT_TRUE(recorder->cached("c"));
  c1->_prepareContext();
  EXPECT_FALSE(recorder->cached("c"));
  EXPECT_TRUE(recorder->cached("b"));
  EXPECT_TRUE(recorder->cached("a"));
  g->_prepareContext();
  EXPECT_EQ(recorder->translations["c"], 2);
  EXPECT_EQ(recorder->translations["b"], 1);
}

TEST_F(ContextTreeTest, ChildrenOfATransparentContextKeepTheirTranslations) {
  build(true);
  // The child's terms are translated first and asserted on its own level.
  EXPECT_EQ(calls([&] { c1->_prepareContext(); }),
            (Log{"push", "assert a", "push", "assert b"}));
  EXPECT_FALSE(solver->assertionsOnly);
  EXPECT_TRUE(solver->deferredAssertions.empty());
  EXPECT_EQ(solver->level, 2u);
  // The translation belongs to the root's level and survives the child.
  c2->_prepareContext();
  EXPECT_TRUE(recorder->cached("b"));
  c1->_prepareContext();
  EXPECT_EQ(recorder->translations["b"], 1);
}

TEST_F(ContextTreeTest, ADyingInstalledContextHandsTheSolverToItsParent) {
  g->_prepareContext();
  EXPECT_EQ(calls([&] { g = Handle<SMTContext>(); }), Log{"pop 1"});
  EXPECT_EQ(solver->installedContext, c1.get());
  EXPECT_EQ(solver->level, 2u);

  // A context that is not installed leaves the solver alone.
  EXPECT_EQ(calls([&] { c2 = Handle<SMTContext>(); }), Log{});

  // When the last context goes, the solver is left empty, not pointing at
  // a dead context.
  c1 = Handle<SMTContext>();
  root = Handle<SMTContext>();
  EXPECT_EQ(solver->installedContext, nullptr);
  EXPECT_EQ(solver->level, 0u);
}

//===----------------------------------------------------------------------===//
// Queries decided by Z3
//===----------------------------------------------------------------------===//

class Z3ContextTest : public ContextTestBase {
protected:
  Handle<SMTContext> contextOf(std::vector<Term> const &conditions) {
    return BasicContext::create(conditions.begin(), conditions.end(), false);
  }
};

TEST_F(Z3ContextTest, SizeChangeKinds) {
  Term t = var("t"), u = var("u");
  struct Case {
    char const *what;
    std::vector<Term> conditions;
    Term before, after;
    int expected;
  } cases[] = {
      {"unchanged", {}, t, t, SizeChangeKinds::eq},
      {"incremented", {}, t, plus(t, 1), SizeChangeKinds::gt},
      {"decremented", {}, t, plus(t, -1), SizeChangeKinds::lt},
      {"unknown", {}, t, u, 5},
      {"not below", {XCmpExpr::createGE(u, t)}, t, u, SizeChangeKinds::ge},
      {"not above", {XCmpExpr::createLE(u, t)}, t, u, SizeChangeKinds::le},
      {"equal by condition",
       {XCmpExpr::createEQ(u, t)},
       t,
       u,
       SizeChangeKinds::eq},
      {"grows by condition",
       {XCmpExpr::createGT(u, plus(t, 2))},
       t,
       u,
       SizeChangeKinds::gt},
  };
  for (Case const &c : cases) {
    Handle<SMTContext> context = contextOf(c.conditions);
    EXPECT_EQ(static_cast<int>(
                  context->getSizeChange(c.before, c.after, {}, nullptr)),
              c.expected)
        << c.what;
    // Every query level is closed again.
    EXPECT_EQ(context->solver->level, 1u) << c.what;
  }
}

TEST_F(Z3ContextTest, AssumptionsApplyOnlyWhereImpliedAndConsistent) {
  Term x = var("x"), y = var("y"), z = var("z");
  AbstractionAssumption equalBothWays;
  equalBothWays.kindTerms[SizeChangeKinds::eq] = XCmpExpr::createEQ(x, y);

  // No conditions: the assumption makes the pair equal.
  Handle<SMTContext> free = contextOf({});
  EXPECT_EQ(static_cast<int>(free->getSizeChange(x, y, {}, nullptr)), 5);
  EXPECT_EQ(free->getSizeChange(x, y, {}, &equalBothWays), SizeChangeKinds::eq);

  // A base the context does not imply switches the assumption off.
  AbstractionAssumption guarded = equalBothWays;
  guarded.base = XCmpExpr::createGT(z, num(0));
  EXPECT_EQ(static_cast<int>(free->getSizeChange(x, y, {}, &guarded)), 5);
  Handle<SMTContext> positive = contextOf({XCmpExpr::createGT(z, num(3))});
  EXPECT_EQ(positive->getSizeChange(x, y, {}, &guarded), SizeChangeKinds::eq);

  // An assumption contradicting the context is dropped, not used to prove
  // everything.
  Handle<SMTContext> grows = contextOf({XCmpExpr::createGT(y, x)});
  EXPECT_EQ(grows->getSizeChange(x, y, {}, &equalBothWays),
            SizeChangeKinds::gt);
  EXPECT_EQ(grows->solver->level, 1u);
}

TEST_F(Z3ContextTest, ImplicationConsistencyAndSatisfaction) {
  Term x = var("x"), y = var("y");
  Handle<SMTContext> sixteen = contextOf({XCmpExpr::createEQ(x, num(16))});
  Term shifted = XBinaryOpExpr::create(intType(), XBinaryOpExpr::SHR, x, num(3),
                                       XBinaryOpExpr::NONE);
  EXPECT_TRUE(sixteen->isConsistent());
  EXPECT_TRUE(sixteen->implies(XCmpExpr::createEQ(shifted, num(2))));
  EXPECT_FALSE(sixteen->implies(XCmpExpr::createEQ(x, num(17))));
  EXPECT_FALSE(sixteen->implies(XCmpExpr::createEQ(y, num(0))));
  EXPECT_TRUE(sixteen->satisfies(XCmpExpr::createGT(x, num(10))));
  // Maxima are exact, also over negative operands.
  Handle<SMTContext> negative = contextOf({XCmpExpr::createEQ(y, num(-3))});
  EXPECT_TRUE(negative->implies(
      XCmpExpr::createEQ(XACIExpr::createMax(intType(), y, num(-5)), num(-3))));
  EXPECT_TRUE(negative->implies(
      XCmpExpr::createEQ(XACIExpr::createMin(intType(), y, num(-5)), num(-5))));
  EXPECT_FALSE(sixteen->satisfies(XCmpExpr::createLT(x, num(0))));

  // Inconsistent conditions imply anything and satisfy nothing.
  Handle<SMTContext> contradiction =
      contextOf({XCmpExpr::createGT(x, num(0)), XCmpExpr::createLT(x, num(0))});
  EXPECT_FALSE(contradiction->isConsistent());
  EXPECT_TRUE(contradiction->implies(XCmpExpr::createEQ(y, num(5))));
  EXPECT_TRUE(contradiction->implies(XCmpExpr::createNEQ(y, y)));
  EXPECT_FALSE(contradiction->satisfies(XCmpExpr::createEQ(y, num(5))));
}

TEST_F(Z3ContextTest, ChildrenAnswerWithTheirAncestorsConditions) {
  Term x = var("x");
  std::vector<Term> rootTerms{XCmpExpr::createGE(x, num(0))};
  std::vector<Term> upTerms{XCmpExpr::createLE(x, num(10))};
  std::vector<Term> downTerms{XCmpExpr::createGT(x, num(20))};
  Handle<SMTContext> r =
      BasicContext::create(rootTerms.begin(), rootTerms.end(), false);
  Handle<SMTContext> up =
      BasicContext::create(r, upTerms.begin(), upTerms.end(), false);
  Handle<SMTContext> down =
      BasicContext::create(r, downTerms.begin(), downTerms.end(), false);
  // Alternating between siblings must never leave one's condition behind.
  for (int round = 0; round < 2; ++round) {
    EXPECT_TRUE(up->implies(XCmpExpr::createLE(x, num(10))));
    EXPECT_TRUE(up->implies(XCmpExpr::createGE(x, num(0))));
    EXPECT_TRUE(down->isConsistent());
    EXPECT_FALSE(down->implies(XCmpExpr::createLE(x, num(10))));
    EXPECT_TRUE(down->implies(XCmpExpr::createGE(x, num(21))));
    EXPECT_FALSE(r->implies(XCmpExpr::createLE(x, num(10))));
  }
}

TEST_F(Z3ContextTest, AssumedSetsAnswerUnderTheirOwnConditionsOnly) {
  Term x = var("x");
  Term flag = XVariable::create(Types.getBooleanType(), true, "flag");
  Term nonNegative = XCmpExpr::createGE(x, num(0));
  // A boolean added to an integer has no well-sorted translation.
  Term bad = XCmpExpr::createEQ(XACExpr::createSum(intType(), x, flag), num(1));
  AssumedGuardContexts pool;
  using Terms = std::vector<Term>;
  // The sets share x >= 0, which goes on the solver once.
  Handle<SMTContext> up =
      pool.get(Terms{nonNegative, XCmpExpr::createLE(x, num(10))});
  Handle<SMTContext> down =
      pool.get(Terms{nonNegative, XCmpExpr::createGT(x, num(20))});
  Handle<SMTContext> below =
      pool.get(Terms{nonNegative, XCmpExpr::createLT(x, num(0))});
  Handle<SMTContext> withBad = pool.get(Terms{nonNegative, bad});
  Handle<SMTContext> alone = pool.get(Terms{nonNegative});
  std::vector<Term> fiveTerms{XCmpExpr::createEQ(x, num(5))};
  Handle<SMTContext> five =
      BasicContext::create(up, fiveTerms.begin(), fiveTerms.end(), false);
  EXPECT_EQ(pool.get(Terms{nonNegative, XCmpExpr::createLE(x, num(10))}).get(),
            up.get());
  // More sets than one solver takes conditions: each still answers under
  // its own conditions, on whichever solver it went to.
  std::vector<Handle<SMTContext>> many;
  for (long k = 0; k < 100; ++k)
    many.push_back(pool.get(Terms{XCmpExpr::createGE(x, num(k))}));
  EXPECT_NE(many.front()->solver.get(), many.back()->solver.get());
  for (int round = 0; round < 2; ++round) {
    EXPECT_TRUE(up->implies(XCmpExpr::createLE(x, num(10)))) << round;
    EXPECT_TRUE(up->implies(XCmpExpr::createGE(x, num(0)))) << round;
    EXPECT_FALSE(up->implies(XCmpExpr::createLE(x, num(9)))) << round;
    EXPECT_TRUE(down->isConsistent()) << round;
    EXPECT_FALSE(down->implies(XCmpExpr::createLE(x, num(10)))) << round;
    EXPECT_TRUE(down->implies(XCmpExpr::createGE(x, num(21)))) << round;
    EXPECT_FALSE(below->isConsistent()) << round;
    EXPECT_EQ(static_cast<int>(five->getSizeChange(x, num(5), {}, nullptr)),
              SizeChangeKinds::eq)
        << round;
    // The set's level, over the root's, with the child's on top.
    EXPECT_EQ(five->solver->level, 3u) << round;
    // The conditions of the others bind no set.
    EXPECT_TRUE(alone->isConsistent()) << round;
    EXPECT_FALSE(alone->implies(XCmpExpr::createLE(x, num(10)))) << round;
    EXPECT_TRUE(alone->satisfies(XCmpExpr::createEQ(x, num(15)))) << round;
    // A term without a translation leaves every answer undecided: nothing
    // is proven, and the others answer as before.
    EXPECT_FALSE(withBad->implies(XCmpExpr::createGE(x, num(0)))) << round;
    EXPECT_TRUE(withBad->admits(XCmpExpr::createLT(x, num(0)))) << round;
    for (long k = 0; k < 100; k += 33) {
      EXPECT_TRUE(many[k]->implies(XCmpExpr::createGE(x, num(k)))) << k;
      EXPECT_FALSE(many[k]->implies(XCmpExpr::createGE(x, num(k + 1)))) << k;
    }
  }
}

//===----------------------------------------------------------------------===//
// The context manager
//===----------------------------------------------------------------------===//

class ContextManagerTest : public ContextTestBase {
protected:
  Handle<XConditionSet const> rootSet(Term condition) {
    return XConditionSet::create(Handle<XConditionSet const>(), condition);
  }
  Handle<XConditionSet const> childSet(Handle<XConditionSet const> parent,
                                       Term condition) {
    return XConditionSet::create(parent, condition);
  }
};

TEST_F(ContextManagerTest, CachesContextsAndBuildsAncestorsOnce) {
  SMTContextManager manager;
  Term x = var("x");
  auto parent = rootSet(XCmpExpr::createGT(x, num(0)));
  auto child = childSet(parent, XCmpExpr::createLT(x, num(5)));

  Handle<SMTContext> childContext = manager.getSMTContext(child);
  EXPECT_EQ(manager.getContexts().size(), 2u);
  EXPECT_TRUE(manager.getSMTContext(child) == childContext);
  Handle<SMTContext> parentContext = manager.getSMTContext(parent);
  EXPECT_TRUE(childContext->parent == parentContext);
  EXPECT_TRUE(childContext->solver == parentContext->solver);
  // A top-level set gets a solver of its own, not the manager root's.
  EXPECT_FALSE(parentContext->solver == manager.getRoot()->solver);
  EXPECT_EQ(childContext->terms.size(), 1u);
  EXPECT_TRUE(childContext->implies(XCmpExpr::createLE(x, num(4))));
  EXPECT_TRUE(childContext->implies(XCmpExpr::createGE(x, num(1))));

  EXPECT_TRUE(manager.removeSMTContext(child));
  EXPECT_FALSE(manager.removeSMTContext(child));
  EXPECT_EQ(manager.getContexts().size(), 1u);
  EXPECT_FALSE(manager.getSMTContext(child) == childContext);
}

TEST_F(ContextManagerTest, UncachedContextsLeaveTheCacheAlone) {
  SMTContextManager manager;
  Term x = var("x");
  auto parent = rootSet(XCmpExpr::createGT(x, num(0)));
  auto child = childSet(parent, XCmpExpr::createLT(x, num(5)));
  auto grandchild = childSet(child, XCmpExpr::createNEQ(x, num(3)));

  // Nothing cached: the whole chain is built and nothing enters the cache.
  Handle<SMTContext> loose = manager.getSMTContextDontCache(grandchild);
  EXPECT_TRUE(manager.getContexts().empty());
  EXPECT_EQ(loose->depth, 2);
  EXPECT_TRUE(loose->implies(XCmpExpr::createLE(x, num(4))));

  // A cached parent is reused.
  Handle<SMTContext> parentContext = manager.getSMTContext(parent);
  Handle<SMTContext> childContext = manager.getSMTContextDontCache(child);
  EXPECT_TRUE(childContext->parent == parentContext);
  EXPECT_EQ(manager.getContexts().size(), 1u);

  // createSMTContext caches the ancestors but not the set itself.
  Handle<SMTContext> made = manager.createSMTContext(grandchild);
  EXPECT_EQ(manager.getContexts().size(), 2u);
  EXPECT_EQ(manager.getContexts().count(grandchild), 0u);
  EXPECT_TRUE(made->parent == manager.getSMTContext(child));
}

TEST_F(ContextManagerTest, CacheIsEmptiedWholeBeyondItsLimit) {
  getMirzelConfig()->SMTContextManagerCacheLimit = 2;
  SMTContextManager manager;
  Term x = var("x");
  std::vector<Handle<XConditionSet const>> sets;
  for (long k = 0; k < 4; ++k)
    sets.push_back(rootSet(XCmpExpr::createEQ(x, num(k))));

  Handle<SMTContext> first = manager.getSMTContext(sets[0]);
  manager.getSMTContext(sets[1]);
  manager.getSMTContext(sets[2]);
  // Hits never empty the cache; it may hold one entry beyond the limit.
  manager.getSMTContext(sets[0]);
  EXPECT_EQ(manager.getContexts().size(), 3u);
  manager.getSMTContext(sets[3]);
  EXPECT_EQ(manager.getContexts().size(), 1u);
  EXPECT_EQ(manager.getContexts().count(sets[3]), 1u);

  // A context held elsewhere survives the clearing and still answers; the
  // set itself gets a new context.
  EXPECT_TRUE(first->implies(XCmpExpr::createEQ(x, num(0))));
  Handle<SMTContext> again = manager.getSMTContext(sets[0]);
  EXPECT_FALSE(again == first);
  EXPECT_TRUE(again->implies(XCmpExpr::createEQ(x, num(0))));
}

TEST_F(ContextManagerTest, DisabledPushAndPopGivesEverySetItsOwnSolver) {
  getMirzelConfig()->disablePushAndPop = true;
  SMTContextManager manager;
  Term x = var("x");
  auto parent = rootSet(XCmpExpr::createGT(x, num(0)));
  auto child = childSet(parent, XCmpExpr::createLT(x, num(5)));

  Handle<SMTContext> childContext = manager.getSMTContext(child);
  EXPECT_TRUE(childContext->parent.isNull());
  EXPECT_EQ(childContext->depth, 0);
  EXPECT_EQ(childContext->terms.size(), 2u);
  // The parent set is never asked for.
  EXPECT_EQ(manager.getContexts().size(), 1u);
  Handle<SMTContext> parentContext = manager.getSMTContext(parent);
  EXPECT_FALSE(childContext->solver == parentContext->solver);
  EXPECT_TRUE(childContext->implies(XCmpExpr::createGE(x, num(1))));
  EXPECT_TRUE(childContext->implies(XCmpExpr::createLE(x, num(4))));
  EXPECT_FALSE(parentContext->implies(XCmpExpr::createLE(x, num(4))));
}

TEST_F(ContextManagerTest, OneSolverPerManagerWhenAskedFor) {
  getMirzelConfig()->createOnlyOneSMTContextPerManager = true;
  getMirzelConfig()->useTransparentSMTContext = true;
  SMTContextManager manager;
  Term x = var("x");
  auto positive = rootSet(XCmpExpr::createGT(x, num(0)));
  auto negative = rootSet(XCmpExpr::createLT(x, num(0)));
  auto below = childSet(positive, XCmpExpr::createLT(x, num(3)));

  Handle<SMTContext> p = manager.getSMTContext(positive);
  Handle<SMTContext> n = manager.getSMTContext(negative);
  Handle<SMTContext> b = manager.getSMTContext(below);
  EXPECT_TRUE(p->parent == manager.getRoot());
  EXPECT_TRUE(p->solver == manager.getRoot()->solver);
  EXPECT_TRUE(n->solver == p->solver);
  EXPECT_EQ(p->depth, 1);
  // Children of the root are never transparent; deeper ones follow the
  // configuration.
  EXPECT_FALSE(p->transparent);
  EXPECT_TRUE(b->transparent);
  for (int round = 0; round < 2; ++round) {
    EXPECT_TRUE(p->implies(XCmpExpr::createGE(x, num(1))));
    EXPECT_TRUE(n->implies(XCmpExpr::createLE(x, num(-1))));
    EXPECT_TRUE(b->implies(
        XCmpExpr::createEQ(XACIExpr::createMax(intType(), x, num(2)), num(2))));
    EXPECT_TRUE(n->implies(XCmpExpr::createLE(x, num(2))));
    EXPECT_FALSE(p->implies(XCmpExpr::createLE(x, num(2))));
  }
}

TEST_F(ContextManagerTest, IllSortedQueriesAreUndecidedAndTheRunGoesOn) {
  SMTContextManager manager;
  Term x = var("x");
  Term flag = XVariable::create(Types.getBooleanType(), true, "flag");
  auto set = rootSet(XCmpExpr::createGT(x, num(0)));
  Handle<SMTContext> context = manager.getSMTContext(set);
  // A boolean added to an integer has no well-sorted translation.
  Term bad = XCmpExpr::createEQ(XACExpr::createSum(intType(), x, flag), num(1));
  EXPECT_FALSE(context->implies(bad));
  EXPECT_FALSE(context->satisfies(bad));
  EXPECT_TRUE(context->admits(bad));
  EXPECT_TRUE(context->implies(XCmpExpr::createGE(x, num(1))));
  EXPECT_EQ(context->solver->level, 1u);
}

TEST_F(ContextManagerTest, GuardContextsAreSharedBySetsWithTheSameConditions) {
  AssumedGuardContexts pool;
  Term x = var("x");
  auto path = [&] {
    return childSet(rootSet(XCmpExpr::createGT(x, num(0))),
                    XCmpExpr::createLT(x, num(5)));
  };
  auto first = path(), second = path();
  Handle<SMTContext> shared = pool.get(first);
  EXPECT_EQ(pool.get(second).get(), shared.get());
  EXPECT_EQ(pool.get(first).get(), shared.get());
  auto narrower = childSet(path(), XCmpExpr::createLT(x, num(3)));
  Handle<SMTContext> own = pool.get(narrower);
  EXPECT_NE(own.get(), shared.get());
  // Each answers under its own conditions only, asked in turn.
  EXPECT_TRUE(shared->implies(XCmpExpr::createLT(x, num(5))));
  EXPECT_FALSE(shared->implies(XCmpExpr::createLT(x, num(3))));
  EXPECT_TRUE(own->implies(XCmpExpr::createLT(x, num(3))));
  EXPECT_FALSE(shared->implies(XCmpExpr::createLT(x, num(3))));
}

TEST_F(ContextManagerTest, StepsAreAskedOfTheConditionsTheirTermsReach) {
  SMTContextManager manager;
  Term x = var("x"), y = var("y"), z = var("z");
  Term top = XACIExpr::createMax(intType(), x, num(0));
  // Not a linear comparison: the guard is no linear one.
  Term elsewhere =
      XCmpExpr::createGT(XACIExpr::createMax(intType(), z, num(0)), num(1));
  auto guard = childSet(childSet(rootSet(elsewhere), XCmpExpr::createGT(x, y)),
                        XCmpExpr::createGT(y, num(5)));
  Handle<SMTContext> context = manager.getSMTContext(guard);
  // max(x, 0) is positive only through y > 5, which x > y reaches.
  EXPECT_EQ(manager.guardSizeChange(guard, context, top, num(0)),
            SizeChangeKinds::lt);
  // Contradicting conditions over other variables leave the step as it is.
  auto never =
      childSet(childSet(rootSet(elsewhere), XCmpExpr::createLT(z, num(0))),
               XCmpExpr::createGT(x, num(3)));
  EXPECT_EQ(manager.guardSizeChange(never, manager.getSMTContext(never), top,
                                    sum(top, num(1))),
            SizeChangeKinds::gt);
}

TEST_F(ContextManagerTest, SlicesHoldTheConditionsReachedThroughVariables) {
  Term x = var("x"), y = var("y"), z = var("z"), w = var("w");
  Term linked = XCmpExpr::createGT(x, y), low = XCmpExpr::createGT(y, num(5));
  Term elsewhere =
      XCmpExpr::createGT(XACIExpr::createMax(intType(), z, num(0)), num(1));
  auto guard = childSet(childSet(rootSet(elsewhere), linked), low);
  std::vector<Term> slice;
  ASSERT_TRUE(GuardSizeChanges::slice(guard, {x}, slice));
  std::set<Term, XTerm::cmpXTerm> held(slice.begin(), slice.end());
  EXPECT_EQ(held, (std::set<Term, XTerm::cmpXTerm>{linked, low}));
  ASSERT_TRUE(GuardSizeChanges::slice(guard, {w, Term()}, slice));
  EXPECT_TRUE(slice.empty());
  // A question over every variable keeps the whole guard: no slice.
  EXPECT_FALSE(GuardSizeChanges::slice(guard, {x, z}, slice));
}

/// A manager and a context on a recording back end, to count the checks
/// that guardSizeChange makes.
class GuardSizeChangeTest : public ContextManagerTest {
protected:
  void SetUp() override {
    ContextManagerTest::SetUp();
    recorder = new RecordingSolver;
    solver = Handle<SMTSolverInterface>(recorder);
    std::vector<Term> none;
    context = BasicContext::createOn(solver, none.begin(), none.end(), false);
    guard = rootSet(XCmpExpr::createGT(x, num(0)));
  }

  /// The checks made by asking each step under the guard.
  long checksFor(std::vector<std::pair<Term, Term>> const &steps) {
    recorder->log.clear();
    for (auto const &step : steps)
      manager.guardSizeChange(guard, context, step.first, step.second);
    return std::count(recorder->log.begin(), recorder->log.end(), "check");
  }

  Term x = var("x"), y = var("y"), z = var("z");
  Term minusOne = num(-1);
  RecordingSolver *recorder = nullptr;
  Handle<SMTSolverInterface> solver;
  Handle<SMTContext> context;
  Handle<XConditionSet const> guard;
  SMTContextManager manager;
};

TEST_F(GuardSizeChangeTest, StepsWithOneLinearDifferenceShareTheirAnswer) {
  long once = checksFor({{x, y}});
  ASSERT_GT(once, 0);
  // y - x, and x - y with the kind turned around, however written.
  EXPECT_EQ(checksFor({{x, y},
                       {XNegate::create(x), XNegate::create(y)},
                       {prod(x, minusOne), prod(minusOne, y)},
                       {sum(x, num(3)), sum(y, num(3))},
                       {diff(z, y), diff(z, x)},
                       {num(0), diff(y, x)},
                       {sum(prod(num(2), y), x), prod(num(3), y)}}),
            0);
  // Another difference, or another guard, asks the solver.
  EXPECT_EQ(checksFor({{x, sum(y, num(1))}, {x, z}}), 2 * once);
  guard = rootSet(XCmpExpr::createGT(y, num(0)));
  EXPECT_EQ(checksFor({{x, y}}), once);
}

TEST_F(GuardSizeChangeTest, OtherStepsAreRememberedAsWritten) {
  Term top = XACIExpr::createMax(intType(), x, num(0));
  Term counter = var("u", Types.getUnsignedIntegerType());
  // A guard over every variable asked of, so that no question leaves it.
  guard = rootSet(XCmpExpr::createGT(sum(x, y), counter));
  long once = checksFor({{top, y}});
  ASSERT_GT(once, 0);
  EXPECT_EQ(checksFor({{top, y},
                       {XNegate::create(top), XNegate::create(y)},
                       {prod(top, minusOne), prod(minusOne, y)}}),
            0);
  // A rewritten difference is another question; so is every step of an
  // unsigned variable, which the solver bounds below.
  EXPECT_EQ(checksFor({{sum(top, num(1)), sum(y, num(1))},
                       {counter, num(0)},
                       {sum(counter, num(1)), num(1)}}),
            3 * once);
}

TEST_F(GuardSizeChangeTest, UndecidedAnswersAreNotRemembered) {
  recorder->answer = 2;
  long once = checksFor({{x, y}});
  ASSERT_GT(once, 0);
  EXPECT_EQ(checksFor({{x, y}}), once);
}

TEST_F(GuardSizeChangeTest, GuardsShareAnswersBeyondTheConditionsReached) {
  // Entries into three loops in a row: each adds the exit condition of the
  // loop before, over a counter of its own.
  Term n = var("n"), i0 = var("i0"), i1 = var("i1"), i2 = var("i2");
  auto exit = [&](Term i) {
    return XNot::create(boolType(), XCmpExpr::createLT(i, n));
  };
  auto first = rootSet(exit(i0));
  auto second = childSet(first, exit(i1));
  auto third = childSet(second, exit(i2));
  guard = second;
  long once = checksFor({{i0, num(0)}});
  ASSERT_GT(once, 0);
  guard = third;
  EXPECT_EQ(checksFor({{i0, num(0)}, {XNegate::create(i0), num(0)}}), 0);
  EXPECT_EQ(checksFor({{i1, num(0)}}), once);
  guard = second;
  EXPECT_EQ(checksFor({{i1, num(0)}}), 0);
  // Alone, the first exit condition is free through n: another question.
  guard = first;
  EXPECT_EQ(checksFor({{i0, num(0)}}), once);

  // A variable shared by two conditions, or in the difference, keeps its
  // conditions; an equation keeps a variable that only a factor 1 or -1
  // makes free; so does a guard that is not linear throughout.
  Term z = var("z");
  std::vector<std::pair<Term, Term>> step{{x, num(0)}};
  guard = rootSet(XCmpExpr::createEQ(z, x));
  EXPECT_EQ(checksFor(step), once);
  guard = rootSet(XCmpExpr::createEQ(prod(num(-1), z), sum(x, num(4))));
  EXPECT_EQ(checksFor(step), 0);
  guard = rootSet(XCmpExpr::createEQ(prod(num(2), z), x));
  EXPECT_EQ(checksFor(step), once);
  guard = childSet(rootSet(XCmpExpr::createGE(z, x)),
                   XCmpExpr::createLE(z, num(0)));
  EXPECT_EQ(checksFor(step), once);
  // (x occurs beside a free w only.)
  guard = childSet(childSet(rootSet(XCmpExpr::createGE(z, y)),
                            XCmpExpr::createLE(z, num(0))),
                   XCmpExpr::createGT(var("w"), x));
  EXPECT_EQ(checksFor(step), once);
  guard = rootSet(XCmpExpr::createGT(XACIExpr::createMax(intType(), z, y), x));
  EXPECT_EQ(checksFor(step), once);
  // The same conditions in a set made apart: the answer stands.
  guard = rootSet(XCmpExpr::createGT(XACIExpr::createMax(intType(), z, y), x));
  EXPECT_EQ(checksFor(step), 0);
}

TEST_F(GuardSizeChangeTest, SetsWithTheSameConditionsShareTheirAnswers) {
  // Two paths through one loop body: their condition sets are made apart,
  // from objects of their own, and hold the same conditions.
  auto conditions = [&] {
    return childSet(rootSet(XCmpExpr::createGT(x, num(0))),
                    XCmpExpr::createLT(XACIExpr::createMax(intType(), x, y),
                                       num(9)));
  };
  Term top = XACIExpr::createMax(intType(), x, z);
  guard = conditions();
  long once = checksFor({{top, y}});
  ASSERT_GT(once, 0);
  guard = conditions();
  EXPECT_EQ(checksFor({{top, y}}), 0);
  // One condition more is another guard.
  guard = childSet(conditions(), XCmpExpr::createLT(z, num(3)));
  EXPECT_EQ(checksFor({{top, y}}), once);
}

TEST_F(GuardSizeChangeTest, ImplicationsAreRememberedWhenDecided) {
  auto implies = [&](Term condition) {
    recorder->log.clear();
    bool holds = manager.guardImplies(guard, context, condition);
    return std::make_pair(
        holds, std::count(recorder->log.begin(), recorder->log.end(), "check"));
  };
  // The recording back end answers unsat: every implication holds.
  recorder->answer = 1;
  Term bound = XCmpExpr::createGT(x, num(-1));
  EXPECT_EQ(implies(bound), std::make_pair(true, 1L));
  EXPECT_EQ(implies(XCmpExpr::createGT(x, num(-1))), std::make_pair(true, 0L));
  guard = rootSet(XCmpExpr::createGT(x, num(0)));
  EXPECT_EQ(implies(bound), std::make_pair(true, 0L));
  // Another condition, or another guard, asks the solver.
  EXPECT_EQ(implies(XCmpExpr::createGT(x, num(-2))), std::make_pair(true, 1L));
  guard = rootSet(XCmpExpr::createGT(y, num(0)));
  EXPECT_EQ(implies(bound), std::make_pair(true, 1L));
  // Undecided: nothing proven, and asked again.
  recorder->answer = 2;
  Term other = XCmpExpr::createLT(x, num(5));
  EXPECT_EQ(implies(other), std::make_pair(false, 1L));
  EXPECT_EQ(implies(other), std::make_pair(false, 1L));
  // Sat: not implied, and remembered.
  recorder->answer = 0;
  EXPECT_EQ(implies(other), std::make_pair(false, 1L));
  recorder->answer = 1;
  EXPECT_EQ(implies(other), std::make_pair(false, 0L));
}

TEST_F(GuardSizeChangeTest, DifferencesTheGuardNeverMentionsAskNothing) {
  // x > 0 says nothing of y and z: nothing is proven, whatever the
  // difference.
  guard = rootSet(XCmpExpr::createGT(x, num(0)));
  EXPECT_EQ(checksFor({{y, z}, {y, sum(z, num(1))}, {z, prod(num(2), y)}}), 0);
  EXPECT_EQ(static_cast<int>(manager.guardSizeChange(guard, context, y, z)),
            5);
  // A variable of the guard in the difference asks the solver.
  EXPECT_GT(checksFor({{x, y}}), 0);
}

TEST_F(ContextManagerTest, ConditionsThatTheDifferenceReachesDecide) {
  // Asked first without conditions, x to y is unknown; conditions that
  // reach the difference through a variable they share must still decide.
  SMTContextManager manager;
  Term x = var("x"), y = var("y"), z = var("z"), w = var("w");
  auto none = XConditionSet::create();
  EXPECT_EQ(static_cast<int>(manager.guardSizeChange(
                none, manager.getSMTContext(none), x, y)),
            5);
  struct Case {
    char const *what;
    std::vector<Term> conditions;
    int kind;
  } cases[] = {
      {"through z",
       {XCmpExpr::createGE(z, x), XCmpExpr::createLE(z, y)},
       SizeChangeKinds::ge},
      {"through z and w",
       {XCmpExpr::createGT(z, x), XCmpExpr::createEQ(w, z),
        XCmpExpr::createLT(w, y)},
       SizeChangeKinds::gt},
      {"free w beside",
       {XCmpExpr::createLE(y, x), XCmpExpr::createGT(w, z)},
       SizeChangeKinds::le},
      {"not mentioned", {XCmpExpr::createGT(w, z)}, 5},
      {"inside maxima",
       {XCmpExpr::createEQ(XACIExpr::createMax(intType(), x, y), y),
        XCmpExpr::createEQ(XACIExpr::createMax(intType(), x, y), x)},
       SizeChangeKinds::eq},
  };
  for (Case const &c : cases) {
    Handle<XConditionSet const> set;
    for (Term const &condition : c.conditions)
      set = XConditionSet::create(set, condition);
    EXPECT_EQ(static_cast<int>(manager.guardSizeChange(
                  set, manager.getSMTContext(set), x, y)),
              c.kind)
        << c.what;
  }
}

TEST_F(ContextManagerTest, MirroredGuardSizeChangesTurnTheKindAround) {
  Term t = var("t"), u = var("u");
  struct Case {
    char const *what;
    Term condition;
    int kind, mirroredKind;
  } cases[] = {
      {"grows", XCmpExpr::createGT(u, plus(t, 2)), SizeChangeKinds::gt,
       SizeChangeKinds::lt},
      {"not below", XCmpExpr::createGE(u, t), SizeChangeKinds::ge,
       SizeChangeKinds::le},
      {"falls", XCmpExpr::createLT(u, t), SizeChangeKinds::lt,
       SizeChangeKinds::gt},
      {"not above", XCmpExpr::createLE(u, t), SizeChangeKinds::le,
       SizeChangeKinds::ge},
      {"equal", XCmpExpr::createEQ(u, t), SizeChangeKinds::eq,
       SizeChangeKinds::eq},
  };
  for (Case const &c : cases) {
    SMTContextManager manager;
    auto guard = rootSet(c.condition);
    Handle<SMTContext> context = manager.getSMTContext(guard);
    EXPECT_EQ(static_cast<int>(manager.guardSizeChange(guard, context, t, u)),
              c.kind)
        << c.what;
    EXPECT_EQ(static_cast<int>(manager.guardSizeChange(
                  guard, context, XNegate::create(t), XNegate::create(u))),
              c.mirroredKind)
        << c.what;
    // Asked first, the negated step gives the same answers.
    SMTContextManager fresh;
    EXPECT_EQ(static_cast<int>(fresh.guardSizeChange(
                  guard, context, XNegate::create(t), XNegate::create(u))),
              c.mirroredKind)
        << c.what;
  }
}

} // namespace
