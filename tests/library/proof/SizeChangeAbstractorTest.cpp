//===- SizeChangeAbstractorTest.cpp - Counter transitions as relations ---===//

#include "ProofFixture.h"

#include "common/TimeOutException.h"
#include "library/proof/SizeChangeAbstractor.h"

#include <memory>
#include <string>

using namespace mirzel;
using namespace mirzel::prooftest;
using namespace mirzel::library::sizechangeabstraction;

namespace {

typedef SizeChangeSystem SCS;
typedef SCS::SizeChangeRelation Relation;

class SizeChangeAbstractorTest : public ProofTest {
protected:
  std::unique_ptr<SizeChangeAbstractor>
  abstract(std::vector<CT> const &counters) {
    return std::make_unique<SizeChangeAbstractor>(system(counters), constants,
                                                  constants, Simplifier, Env);
  }
  /// The kinds of `t` in a relation, as "lt", "ge:0" (with its partner).
  static std::set<std::string> facts(Relation const &r, Term const &t) {
    std::set<std::string> out;
    char const *names[] = {"gt", "ge", "lt", "le", "eq"};
    SCS::TermSet const *kinds[] = {&r.gt, &r.ge, &r.lt, &r.le, &r.eq};
    SCS::CrossMap const *crosses[] = {&r.gtcross, &r.gecross, &r.ltcross,
                                      &r.lecross, &r.eqcross};
    for (int k = 0; k < 5; ++k) {
      for (Term const &u : *kinds[k])
        if (u->compare(t) == 0)
          out.insert(names[k]);
      for (auto const &pair : *crosses[k])
        if (pair.first->compare(t) == 0)
          out.insert(std::string(names[k]) + ":" + text(pair.second));
    }
    return out;
  }
};

TEST_F(SizeChangeAbstractorTest, OneCountingTransition) {
  CT up = counter(transition({lt(i, n)}, {{i, inc(i, 1)}}));
  auto a = abstract({up});
  EXPECT_EQ(std::set<std::string>{"i"}, texts(a->norms));
  ASSERT_EQ(1u, a->relations.size());
  EXPECT_EQ((std::set<std::string>{"gt", "le:n"}), facts(*a->relations[up], i));
  EXPECT_EQ(1u, Result.numberOfNormCandidates);
  // Bounded by its own candidates: neither fall-back ran.
  EXPECT_FALSE(a->primedCandidatesComputed);
  EXPECT_TRUE(a->normCandidates[up]->unrolledSizeChanges.empty());
}

TEST_F(SizeChangeAbstractorTest, NoCounterTransitions) {
  Result.numberOfNormCandidates = 7;
  auto a = abstract({});
  EXPECT_TRUE(a->relations.empty());
  EXPECT_TRUE(a->norms.empty());
  EXPECT_EQ(0u, Result.numberOfNormCandidates);
}

TEST_F(SizeChangeAbstractorTest, NormsEnterEveryRelation) {
  // i falls on A; B leaves it alone; C makes it fall towards its own bound 5;
  // D moves it nowhere provable.
  CT A = counter(transition({gt(i, num(0))}, {{i, inc(i, -1)}}));
  CT B = counter(transition({lt(j, n)}, {{j, inc(j, 1)}}));
  CT C = counter(transition({gt(i, num(5))}, {{i, inc(i, -2)}}));
  CT D = counter(transition({lt(x, m)}, {{x, inc(x, 1)}, {i, j}}));
  auto a = abstract({A, B, C, D});
  EXPECT_EQ((std::set<std::string>{"i", "j", "x"}), texts(a->norms));
  EXPECT_EQ((std::set<std::string>{"lt", "ge:0"}), facts(*a->relations[A], i));
  EXPECT_EQ(std::set<std::string>{"eq"}, facts(*a->relations[B], i));
  EXPECT_EQ((std::set<std::string>{"lt", "ge:5"}), facts(*a->relations[C], i));
  EXPECT_TRUE(facts(*a->relations[D], i).empty());
  EXPECT_EQ((std::set<std::string>{"gt", "le:n"}), facts(*a->relations[B], j));
  EXPECT_EQ(std::set<std::string>{"eq"}, facts(*a->relations[A], j));
  // A norm is not offered twice.
  EXPECT_FALSE(
      a->addNormCandidateToSizeChangeRelations(i, a->normCandidates[C]));
}

TEST_F(SizeChangeAbstractorTest, FallingWithoutLowerBoundIsNoNorm) {
  CT down = counter(transition({lt(i, n)}, {{i, inc(i, -1)}}));
  auto a = abstract({down});
  EXPECT_TRUE(a->norms.empty());
  EXPECT_TRUE(facts(*a->relations[down], i).empty());
  // Both fall-backs were tried.
  EXPECT_TRUE(a->primedCandidatesComputed);
  EXPECT_EQ(SCS::lt, a->normCandidates[down]->unrolledSizeChanges.at(i));
}

TEST_F(SizeChangeAbstractorTest, PrimedCandidatesKeepWhatTheGuardSays) {
  // (i, j) := (j, i - 1) under i > 0: j, i's value after the step, is a
  // primed candidate, but i > 0 says nothing of j before the step, and the
  // run may leave the loop after it.
  CT swap = counter(transition({gt(i, num(0))}, {{i, j}, {j, inc(i, -1)}}));
  auto a = abstract({swap});
  NormCandidatesClass const &nc = *a->normCandidates[swap];
  EXPECT_EQ(std::set<std::string>{"j"}, texts(nc.primedCandidates));
  EXPECT_FALSE(nc.getLowerBound(j));

  // Where the guard bounds the value after the step, the bound carries over.
  CT held = counter(
      transition({gt(i, num(0))}, {{i, j}, {j, inc(j, -1)}}, {gt(j, num(0))}));
  auto b = abstract({held});
  EXPECT_EQ("0", text(b->normCandidates[held]->getLowerBound(j)));

  // A value taken anew in each step (w) is no primed candidate, nor is a
  // value that keeps a loop-varying part of the candidate.
  Var w = var("w");
  CT fresh = counter(transition({gt(i, num(0))}, {{i, w}}));
  CT keep = counter(transition({gt(x, num(0))}, {{x, inc(x, 2)}}));
  auto c = abstract({fresh, keep});
  EXPECT_TRUE(c->normCandidates[fresh]->primedCandidates.empty());
  EXPECT_TRUE(c->normCandidates[keep]->primedCandidates.empty());
}

TEST_F(SizeChangeAbstractorTest, ChangeOverTwoStepsCountsTwoStepsPerUnit) {
  // i shows no kind over one step but moves by 1 over two; i itself is no
  // norm (it may move the other way in between), the term built from i
  // and its value after one step changes so over every step, towards twice
  // i's bound.
  struct Case {
    char const *name;
    std::vector<Term> guard;
    Bindings update;
    std::string norm;
    std::set<std::string> facts;
  } cases[] = {
      {"falling",
       {gt(i, num(0))},
       {{i, j}, {j, inc(i, -1)}},
       "(max (+ 1 (× j 2 ) ) (× i 2 ) )",
       {"lt", "ge:0"}},
      {"rising",
       {lt(i, n)},
       {{i, j}, {j, inc(i, 1)}},
       "(min (+ -1 (× j 2 ) ) (× i 2 ) )",
       {"gt", "le:(× n 2 )"}},
  };
  for (Case const &c : cases) {
    SCOPED_TRACE(c.name);
    CT swap = counter(transition(c.guard, c.update));
    // Another transition leaves i and j alone.
    CT other = counter(transition({lt(x, m)}, {{x, inc(x, 1)}}));
    auto a = abstract({swap, other});
    EXPECT_EQ((std::set<std::string>{c.norm, "x"}), texts(a->norms));
    Term norm;
    for (Term const &t : a->norms)
      if (text(t) == c.norm)
        norm = t;
    ASSERT_TRUE(norm);
    EXPECT_EQ(c.facts, facts(*a->relations[swap], norm));
    EXPECT_TRUE(facts(*a->relations[swap], i).empty());
    EXPECT_EQ(std::set<std::string>{"eq"}, facts(*a->relations[other], norm));
    EXPECT_TRUE(a->normCandidates[swap]->hasBoundedNorm);
  }
}

TEST_F(SizeChangeAbstractorTest, ValuesTakenAnewSpoilTheChangeOverTwoSteps) {
  // (i, j) := (j + w, i - 1 - w) with w taken anew in each step (a call's
  // result): read as one value, w would cancel and i fall by 1 over two
  // steps, yet each step may pick any w and i need never fall.
  Var w = var("w");
  CT step = counter(
      transition({gt(i, num(0))}, {{i, sum(j, w)}, {j, diff(inc(i, -1), w)}}));
  auto a = abstract({step});
  EXPECT_EQ(NoSizeChange, a->normCandidates[step]->unrolledSizeChanges.at(i));
  EXPECT_TRUE(a->norms.empty());
}

TEST_F(SizeChangeAbstractorTest, AssumptionsTravelWithTheNorm) {
  getMirzelConfig()->disableArithmeticAssumptions = false;
  // i /= n while i grows: bounded by n under the assumption i <= n, which
  // also labels i's bound on the other transition.
  CT A = counter(transition({ne(i, n)}, {{i, inc(i, 1)}}));
  CT B = counter(transition({ne(i, n)}, {{i, inc(i, 3)}}, {lt(i, n)}));
  auto a = abstract({A, B});
  ASSERT_EQ(std::set<std::string>{"i"}, texts(a->norms));
  Relation const &rb = *a->relations[B];
  EXPECT_EQ((std::set<std::string>{"gt", "le:n"}), facts(rb, i));
  ASSERT_EQ(1u, rb.lecrossAssumptions.size());
  EXPECT_EQ(
      "(<= i n)",
      text(rb.lecrossAssumptions.begin()->second.begin()->second->getTerm()));
}

TEST_F(SizeChangeAbstractorTest, TimeLimitBetweenTransitions) {
  CT up = counter(transition({lt(i, n)}, {{i, inc(i, 1)}}));
  getMirzelConfig()->timeOut = 1;
  Env.startTime = std::time(nullptr) - 2;
  try {
    abstract({up});
    FAIL() << "no time-out";
  } catch (TimeOutException *e) {
    EXPECT_EQ(" abstracting TS to SCS", e->message);
    EXPECT_GE(e->seconds, 2);
    delete e;
  }
  // Without a limit the clock is not read.
  getMirzelConfig()->timeOut = 0;
  Env.startTime = 0;
  EXPECT_EQ(1u, abstract({up})->norms.size());
}

} // namespace
