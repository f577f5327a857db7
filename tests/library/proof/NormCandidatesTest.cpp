//===- NormCandidatesTest.cpp - Candidates, bounds and assumptions --------===//

#include "ProofFixture.h"

#include "library/proof/NormCandidates.h"

#include <map>
#include <string>
#include <vector>

using namespace mirzel;
using namespace mirzel::prooftest;
using namespace mirzel::library::sizechangeabstraction;

namespace {

// Builds norm candidates from single loop transitions and compares what comes out, as text, with
// expected terms. Each test turns guards, an update and sometimes extra conditions into a
// transition, and candidatesOf wraps it in a counter transition and constructs the candidate
// store. The tests read the store's candidates, bounds and assumptions straight after
// construction, so configuration, result flags and memory limits have to be set before that call.
// Stores built within one test share one set of assumptions, so what an earlier one had accepted
// is still there for a later one.
typedef std::map<std::string, std::string> BoundTexts;

class NormCandidatesTest : public ProofTest {
protected:
  // The variables in `constants` fill two parameters of the store. Because Assumptions is passed
  // along as well, the order of several calls in one test can matter.
  Handle<NormCandidatesClass> candidatesOf(Handle<Transition const> t) {
    return Handle<NormCandidatesClass>(new NormCandidatesClass(
        Assumptions, constants, constants, Simplifier, counter(t), Env));
  }
  // Rendering both sides to text lets a test compare bounds by content instead of by term object.
  // Two keys that print alike would collapse into one entry, with the later value kept.
  static BoundTexts bounds(NormCandidatesClass::BoundMap const &map) {
    BoundTexts result;
    for (auto const &entry : map)
      result[text(entry.first)] = text(entry.second);
    return result;
  }

  AssumptionsClass Assumptions;
};

// Bounds are exclusive. Over the integers i <= n is i < n + 1, so the upper bound is (+ n 1 ), and
// i >= n is i > n - 1, so the lower bound is (+ n -1 ). A negated disjunction yields two facts
// that both hold, whereas a negated conjunction says only that one of its parts fails, so neither
// part may be used as a bound.
TEST_F(NormCandidatesTest, GuardsGiveCandidatesAndBounds) {
  struct Case {
    char const *name;
    std::vector<Term> guards;
    // For i < n and the like the step does not choose the side of the bound, but for /= and = it
    // decides whether there is a candidate. With guard i /= n and i := n the indicator goes from 1
    // to 0, and its exclusive lower bound 0 holds at the start of the step.
    Bindings update;
    std::set<std::string> candidates;
    BoundTexts upper, lower;
  } cases[] = {
      {"i < n", {lt(i, n)}, {{i, inc(i, 1)}}, {"i"}, {{"i", "n"}}, {}},
      {"(<= i n)",
       {le(i, n)},
       {{i, inc(i, 1)}},
       {"i"},
       {{"i", "(+ n 1 )"}},
       {}},
      {"two upper bounds meet in a minimum",
       {lt(i, n), lt(i, m)},
       {{i, inc(i, 1)}},
       {"i"},
       {{"i", "(min n m )"}},
       {}},
      {"i > 0", {gt(i, num(0))}, {{i, inc(i, -1)}}, {"i"}, {}, {{"i", "0"}}},
      {"i >= n",
       {ge(i, n)},
       {{i, inc(i, -1)}},
       {"i"},
       {},
       {{"i", "(+ n -1 )"}}},
      {"not (i >= n) reads i < n",
       {notOf(ge(i, n))},
       {{i, inc(i, 1)}},
       {"i"},
       {{"i", "n"}},
       {}},
      {"not of a conjunction adds nothing",
       {notOf(both(ge(i, n), ge(j, m)))},
       {{i, inc(i, 1)}},
       {},
       {},
       {}},
      {"not of a disjunction splits",
       {notOf(either(ge(i, n), le(j, m)))},
       {{i, inc(i, 1)}},
       {"i", "j"},
       {{"i", "n"}},
       {{"j", "m"}}},
      {"a conjunction splits",
       {both(lt(i, n), gt(j, num(0)))},
       {{i, inc(i, 1)}},
       {"i", "j"},
       {{"i", "n"}},
       {{"j", "0"}}},
      {"i /= n on a step to n gives an indicator",
       {ne(i, n)},
       {{i, n}},
       {"(if (/= i n) 1 0)"},
       {},
       {{"(if (/= i n) 1 0)", "0"}}},
      {"i /= n on a step away gives nothing",
       {ne(i, n)},
       {{i, inc(i, 1)}},
       {},
       {},
       {}},
      {"i = n on a step away gives an indicator",
       {eq(i, n)},
       {{i, inc(i, 1)}},
       {"(if (= i n) 1 0)"},
       {},
       {{"(if (= i n) 1 0)", "0"}}},
      {"i = n on a step to n gives nothing", {eq(i, n)}, {{i, n}}, {}, {}, {}},
  };
  for (Case const &c : cases) {
    SCOPED_TRACE(c.name);
    Handle<NormCandidatesClass> nc =
        candidatesOf(transition(c.guards, c.update));
    EXPECT_EQ(c.candidates, texts(nc->candidates));
    EXPECT_EQ(c.upper, bounds(nc->upperBounds));
    EXPECT_EQ(c.lower, bounds(nc->lowerBounds));
    // Indicators fall by construction, without a solver query.
    for (Term const &t : nc->candidates) {
      if (llvm::isa<XITEExpr>(t.get())) {
        EXPECT_EQ(SizeChangeSystem::lt, nc->sizeChanges.at(t));
      }
    }
    // The driver's configuration makes no disequality assumptions.
    EXPECT_TRUE(nc->boundAssumptions.empty());
  }
}

// The guard i < n and j > 0 is one conjunction here, so neither i nor j turns up. The separate
// term x < m still gives x.
TEST_F(NormCandidatesTest, MergedPathsKeepConjunctionsWhole) {
  // Has to precede candidatesOf, since the candidates are collected during construction.
  Result.pathMergingApplied = true;
  Handle<NormCandidatesClass> merged = candidatesOf(
      transition({both(lt(i, n), gt(j, num(0))), lt(x, m)}, {{x, inc(x, 1)}}));
  EXPECT_EQ(std::set<std::string>{"x"}, texts(merged->candidates));
}

TEST_F(NormCandidatesTest, DisequalityWithArithmeticAssumptions) {
  getMirzelConfig()->disableArithmeticAssumptions = false;
  // i /= n while i grows: i stays below n, assumed (kind 1).
  Handle<NormCandidatesClass> up =
      candidatesOf(transition({ne(i, n)}, {{i, inc(i, 1)}}));
  EXPECT_EQ((BoundTexts{{"i", "n"}}), bounds(up->upperBounds));
  ASSERT_TRUE(up->getBoundAssumption(i));
  EXPECT_EQ(XAssumption::DisequalityBound,
            up->getBoundAssumption(i)->getAssType());
  EXPECT_EQ("(<= i n)", text(up->getBoundAssumption(i)->getTerm()));
  // The store's assumption also lands in the shared set, which the next store is then checked
  // against.
  EXPECT_EQ(1u, Assumptions.accepted.size());

  // i >= n for a falling i can hold beside the accepted i <= n.
  Handle<NormCandidatesClass> down =
      candidatesOf(transition({ne(i, n)}, {{i, inc(i, -1)}}));
  // Here i falls, so n becomes its lower bound. Together i >= n and i <= n still allow i = n,
  // which is why the second assumption is not refused.
  EXPECT_EQ((BoundTexts{{"i", "n"}}), bounds(down->lowerBounds));

  // A guard that implies the bound needs no assumption.
  Handle<NormCandidatesClass> implied =
      candidatesOf(transition({ne(j, n)}, {{j, inc(j, 1)}}, {lt(j, n)}));
  EXPECT_EQ((BoundTexts{{"j", "n"}}), bounds(implied->upperBounds));
  EXPECT_FALSE(implied->getBoundAssumption(j));

  // A guard that contradicts it keeps the candidate out.
  Handle<NormCandidatesClass> contradicted =
      candidatesOf(transition({ne(x, n)}, {{x, inc(x, 1)}}, {gt(x, n)}));
  // The growing x would need x <= n, which x > n rules out. The extra condition does not bring x
  // in as a candidate of its own either.
  EXPECT_TRUE(contradicted->candidates.empty());
}

TEST_F(NormCandidatesTest, MemoryConstrainedVariablesTakeTheirLimits) {
  Var len = constant("len");
  Var size = constant("size");
  Var k = var("k"), heapK = var("k_heap"), d = var("d"), bare = var("bare");
  Handle<XConstrainedVariables> limited = XConstrainedVariables::create();
  limited->addLimit(k, len);
  limited->addLimit(heapK, size);
  limited->addLimit(d, len);
  // Indexing creates the entry as a side effect. The variable must then be absent from the
  // candidates below, so an entry with no limit is skipped.
  limited->getLimitMap()[bare]; // an entry without any limit
  // With no guards at all, the candidates can come only from the limits. The step picks the side:
  // k and k_heap grow and are bounded above, d falls and is bounded below by the same len.
  Handle<Transition> t =
      transition({}, {{k, inc(k, 1)}, {heapK, inc(heapK, 1)}, {d, inc(d, -1)}});
  t->setMemoryConstrainedVariables(limited);
  Handle<NormCandidatesClass> nc = candidatesOf(t);
  EXPECT_EQ((std::set<std::string>{"d", "k", "k_heap"}), texts(nc->candidates));
  EXPECT_EQ((BoundTexts{{"k", "len"}, {"k_heap", "size"}}),
            bounds(nc->upperBounds));
  EXPECT_EQ((BoundTexts{{"d", "len"}}), bounds(nc->lowerBounds));
  // k and heapK differ here in name and limit only, yet their assumptions carry different types.
  EXPECT_EQ(XAssumption::MemoryBound, nc->getBoundAssumption(k)->getAssType());
  EXPECT_EQ("(<= k len)", text(nc->getBoundAssumption(k)->getTerm()));
  EXPECT_EQ(XAssumption::HeapBound,
            nc->getBoundAssumption(heapK)->getAssType());
  EXPECT_EQ("(>= d len)", text(nc->getBoundAssumption(d)->getTerm()));
}

TEST_F(NormCandidatesTest, FirstAssumptionOfATermStays) {
  Handle<NormCandidatesClass> nc = candidatesOf(transition({}, {}));
  EXPECT_TRUE(nc->addBoundAssumption(i, le(i, n), XAssumption::HeapBound));
  // A second assumption for the same term is refused even though its condition and type differ;
  // the checks below confirm that neither part of the first was overwritten.
  EXPECT_FALSE(nc->addBoundAssumption(i, le(i, m), XAssumption::MemoryBound));
  EXPECT_EQ("(<= i n)", text(nc->getBoundAssumption(i)->getTerm()));
  EXPECT_EQ(XAssumption::HeapBound, nc->getBoundAssumption(i)->getAssType());
  // Size change assumptions are kept apart from bound assumptions, so i can have one of each.
  EXPECT_TRUE(nc->addSizeChangeAssumption(i, gt(i, num(0)),
                                          XAssumption::PositiveScaledVariable));
  EXPECT_FALSE(
      nc->addSizeChangeAssumption(i, gt(n, num(0)), XAssumption::StepSign));
}

TEST_F(NormCandidatesTest, AssumptionsAgainstTheGuard) {
  Handle<NormCandidatesClass> nc =
      candidatesOf(transition({lt(i, n)}, {{i, inc(i, 1)}}, {gt(i, num(0))}));
  // The result is 0 when the guard already implies the assumption (i > 0 gives i >= 0), 1 when it
  // is new and consistent (n > 5), and -1 when it contradicts the guard (i < 0).
  EXPECT_EQ(0, nc->checkAssumption(ge(i, num(0))));
  EXPECT_EQ(1, nc->checkAssumption(gt(n, num(5))));
  // Taken just before the rejected check, so that the growth by one belongs to that check alone.
  std::size_t cached = Contexts.getContexts().size();
  EXPECT_EQ(-1, nc->checkAssumption(lt(i, num(0))));
  EXPECT_EQ(1u, Assumptions.rejected.size());
  EXPECT_EQ(cached + 1, Contexts.getContexts().size());
  // Known to be rejected: no further context, no further query.
  EXPECT_EQ(-1, nc->checkAssumption(lt(i, num(0))));
  EXPECT_EQ(cached + 1, Contexts.getContexts().size());

  getMirzelConfig()->performValidityCheckOnAssumptions = false;
  // With the validity check off, even a term already in the rejected set comes back as 1.
  EXPECT_EQ(1, nc->checkAssumption(lt(i, num(0))));
}

TEST_F(NormCandidatesTest, AcceptedAssumptionsNeverContradict) {
  EXPECT_TRUE(Assumptions.addAssumption(gt(n, num(0))));
  // A repeated assumption succeeds but is stored once, so the three successful calls leave two
  // accepted entries, n > 0 and n < 10. The repeated n > 20 likewise counts as one rejection.
  EXPECT_TRUE(Assumptions.addAssumption(gt(n, num(0))));
  EXPECT_TRUE(Assumptions.addAssumption(lt(n, num(10))));
  EXPECT_FALSE(Assumptions.addAssumption(gt(n, num(20))));
  EXPECT_FALSE(Assumptions.addAssumption(gt(n, num(20))));
  EXPECT_EQ(2u, Assumptions.accepted.size());
  EXPECT_EQ(1u, Assumptions.rejected.size());

  getMirzelConfig()->performConsistencyCheckOnAssumptions = false;
  // n < -5 contradicts n > 0, but without the consistency check the call returns true and records
  // nothing in either set.
  EXPECT_TRUE(Assumptions.addAssumption(lt(n, num(-5))));
  EXPECT_EQ(2u, Assumptions.accepted.size());
  EXPECT_EQ(1u, Assumptions.rejected.size());
}

} // namespace
