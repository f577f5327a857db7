//===- OldTerminationTest.cpp - The older termination analysis ------------===//

#include "ProofFixture.h"

#include "common/TimeOutException.h"
#include "library/proof/RankingFunctionOfSCC.h"

#include <climits>
#include <memory>
#include <string>

using namespace mirzel;
using namespace mirzel::prooftest;

namespace {

// Runs the older termination analysis on small sets of counter transitions and inspects the
// resulting proof. The fixture's prove builds the counter system and constructs the proof object,
// whose ranking function, norms and relations the tests then read. Configuration, Locations and
// time limits are therefore set before prove is called. Several tests run it repeatedly against
// one Result, and those that check assumption texts clear them between runs.
typedef SizeChangeSystem SCS;

class OldTerminationTest : public ProofTest {
protected:
  // Tests that reassign the whole configuration lose this switch and have to set it again before
  // proving.
  OldTerminationTest() { getMirzelConfig()->oldTermination = true; }

  // The fixture's constants are handed over twice, and Locations by address. The caller owns the
  // returned proof.
  std::unique_ptr<RankingFunctionOfSCC> prove(std::vector<CT> const &counters,
                                              bool extraNorms = false) {
    return std::make_unique<RankingFunctionOfSCC>(
        Env, system(counters), &Locations, &constants, &constants,
        getMirzelConfig()->oldTermination, extraNorms);
  }
  // A missing ranking function counts as not proved, and it is tested first because the other two
  // conditions read through it.
  static bool proved(RankingFunctionOfSCC const &p) {
    return p.rankingFunction && !p.rankingFunction->failed &&
           !p.rankingFunction->_computationFailedOverAll();
  }
  /// The norms of the proof's system.
  static std::set<std::string> norms(RankingFunctionOfSCC const &p) {
    return texts(p.rankingFunction->system->normTerms);
  }
  /// The one relation of a proof over one counter transition, with the
  /// counter transition handed on with it.
  static std::pair<Handle<SCS::SizeChangeRelation const>, CT>
  only(RankingFunctionOfSCC const &p) {
    EXPECT_EQ(1u, p.relationTransitions.size());
    auto const &entry = *p.relationTransitions.begin();
    EXPECT_EQ(1u, entry.second.size());
    return {entry.first, entry.second.front()};
  }
  // The constant 0 is a norm in each of these runs; asking for extra norms adds the two dummy
  // ones.
  static std::set<std::string> withZero(bool extra) {
    if (extra)
      return {"0", "dummyLocalBoolRF", "dummyLocalIntRF"};
    return {"0"};
  }
  /// What the driver stores with "zEnableOptimisticAssumptionsOnTermination".
  static void optimisticAssumptions() {
    getMirzelConfig()->disableArithmeticAssumptions = false;
    getMirzelConfig()->disableAssumptionsOnMultAndDiv = false;
  }

  // Filled before prove by the test that wants locations; left empty, the analysis runs without
  // them.
  CounterTransitionsOfLocation Locations;
};

TEST_F(OldTerminationTest, NoCounterTransitions) {
  for (bool extra : {false, true}) {
    SCOPED_TRACE(extra);
    auto p = prove({}, extra);
    ASSERT_TRUE(proved(*p));
    // With no transitions there are no edges, so the proof succeeds trivially and the norms are
    // just the built-in ones.
    EXPECT_EQ(SCS::RankingFunction::edgeFree, p->rankingFunction->kind);
    EXPECT_EQ(withZero(extra), norms(*p));
    EXPECT_TRUE(p->relationTransitions.empty());
    EXPECT_TRUE(p->locationTransitions.empty());
    EXPECT_EQ(0u, Result.numberOfNormCandidates);
  }
}

TEST_F(OldTerminationTest, CountingLoopWithItsBoundAndHandedOnTransition) {
  // One counter transition serves both rounds, which lets the checks below compare the handed-on
  // object with the original.
  CT up = counter(transition({lt(i, n)}, {{i, inc(i, 1)}}));
  Locations[Loop].insert(up);
  for (bool extra : {false, true}) {
    SCOPED_TRACE(extra);
    auto p = prove({up}, extra);
    ASSERT_TRUE(proved(*p));
    EXPECT_EQ(1u, Result.numberOfNormCandidates);
    EXPECT_FALSE(Result.oldTerminationFlag);
    auto [r, handedOn] = only(*p);
    // i < n gives the norm n - i, which falls towards 0; the constant 0 is
    // a norm of every run and never changes.
    EXPECT_EQ(std::set<std::string>{"(- n i)"}, texts(r->lt));
    // The single pair states that the falling norm stays at or above 0. With n = 5 and i = 3 the
    // norm is 2 and becomes 1 after the step.
    ASSERT_EQ(1u, r->gecross.size());
    EXPECT_EQ("0", text(r->gecross.begin()->second));
    EXPECT_EQ(withZero(extra), texts(r->eq));
    // The maps hold a new counter transition over the working guard, a
    // child of the transition's guard; the transition's own location map
    // keeps the counter system's.
    EXPECT_NE(up, handedOn);
    EXPECT_EQ(up->associatedTransition->guard,
              handedOn->associatedTransition->guard->getParent());
    EXPECT_EQ(up->associatedTransition->id, handedOn->associatedTransition->id);
    EXPECT_EQ(up->substitution, handedOn->substitution);
    EXPECT_EQ(Loop, p->transitionLocation.at(up));
    EXPECT_EQ(1u, p->locationTransitions.at(Loop).count(handedOn));
  }
}

TEST_F(OldTerminationTest, DivergingLoopIsContextualisedWhateverTheLimit) {
  getMirzelConfig()->debugLevel = 1;
  // A limit of 0 does not prevent contextualising. The norm x grows with each step, so neither the
  // first attempt nor the contextualised one finds a proof.
  getMirzelConfig()->contextualizationLimit = 0;
  std::unique_ptr<RankingFunctionOfSCC> p;
  std::string out = captured([&] {
    p = prove({counter(transition({gt(x, num(0))}, {{x, inc(x, 1)}}))});
  });
  EXPECT_FALSE(proved(*p));
  EXPECT_TRUE(Result.oldTerminationFlag);
  // Finding the text at position 0 means that the output has to begin with it, not merely contain
  // it.
  EXPECT_EQ(0u, out.find("going to abstract transition system of loop ? for "
                         "rf computation\nabstracting transition 1\n"
                         "abstracted transition: \n"));
  EXPECT_NE(std::string::npos, out.find("contextualize!!\n"));
}

TEST_F(OldTerminationTest, ContextualisationSettings) {
  // `never` wins over `always`: with both set, no contextualising takes place. All three
  // combinations end in a proof, so the printed message is what tells them apart.
  struct Case {
    bool always, never, contextualised;
  } cases[] = {
      {false, false, false}, // the first system proves
      {true, false, true},   // the first system is not searched
      {true, true, false},   // the first system stays the result
  };
  getMirzelConfig()->debugLevel = 1;
  for (Case const &c : cases) {
    SCOPED_TRACE(std::to_string(c.always) + std::to_string(c.never));
    getMirzelConfig()->allwaysContextualize = c.always;
    getMirzelConfig()->neverContextualize = c.never;
    std::unique_ptr<RankingFunctionOfSCC> p;
    std::string out = captured([&] {
      p = prove({counter(transition({lt(i, n)}, {{i, inc(i, 1)}}))});
    });
    EXPECT_TRUE(proved(*p));
    EXPECT_EQ(c.contextualised,
              out.find("contextualize!!") != std::string::npos);
  }
}

TEST_F(OldTerminationTest, NormsOfComparisons) {
  Handle<XVariable const> p =
      XVariable::create(Types.getPointerType(Int, MemoryManager), false, "p");
  Handle<XVariable const> q =
      XVariable::create(Types.getPointerType(Int, MemoryManager), false, "q");
  Handle<XVariable const> r =
      XVariable::create(Types.getRealType(), false, "r");
  // A comparison becomes the difference that is non-negative when it holds: i > n gives i - n and
  // i <= n gives n - i. An equality is read left minus right. For the negated i < n the expected
  // norm is still n - i, as if the negation were not there.
  struct Case {
    char const *name;
    Term guard;
    std::set<std::string> norms;
  } cases[] = {
      {"greater", gt(i, n), {"(- i n)"}},
      {"at most", le(i, n), {"(- n i)"}},
      // The candidate store drops the negation of a guard term.
      {"negated", notOf(lt(i, n)), {"(- n i)"}},
      {"equal", eq(i, n), {"(- i n)"}},
      {"variable", x, {"x"}},
      {"pointers dropped", lt(p, q), {}},
      {"real side", gt(r, n), {"(- r n)"}},
      {"other terms dropped", sum(i, n), {}},
  };
  for (Case const &c : cases) {
    SCOPED_TRACE(c.name);
    auto proof = prove({counter(transition({c.guard}, {{i, inc(i, 1)}}))});
    std::set<std::string> expected = c.norms;
    // The constant 0 is a norm of each run, so a dropped guard term leaves exactly this one.
    expected.insert("0");
    EXPECT_EQ(expected, norms(*proof));
  }
  // The real side is read as an integer.
  auto proof = prove({counter(transition({gt(r, n)}, {{i, inc(i, 1)}}))});
  // The printed norm is (- r n ) in either case, so the text cannot show the conversion. The
  // difference is taken apart instead, and its left operand must be a cast of integer type.
  bool cast = false;
  for (Term const &norm : proof->rankingFunction->system->normTerms)
    if (auto const *d = llvm::dyn_cast<XBinaryOpExpr>(norm.get()))
      cast = llvm::isa<XCastExpr>(d->getLeft().get()) &&
             d->getLeft()->getType() == Int;
  EXPECT_TRUE(cast);
}

TEST_F(OldTerminationTest, TooManyCandidatesLeaveTheFirstGuardTermOnly) {
  std::vector<Term> guard = {lt(i, n), lt(j, m)};
  // Two guard terms fit a limit of 2 and both are counted. With a limit of 1 they exceed it, and
  // the count falls to one.
  for (int limit : {2, 1}) {
    SCOPED_TRACE(limit);
    getMirzelConfig()->maximalNumberOfNormCandidates = limit;
    prove({counter(transition(guard, {{i, inc(i, 1)}}))});
    EXPECT_EQ(static_cast<unsigned>(limit), Result.numberOfNormCandidates);
  }
}

TEST_F(OldTerminationTest, AssumptionsOfScaledVariables) {
  struct Case {
    char const *name;
    Bindings update;
  } cases[] = {
      {"halved",
       {{x, XBinaryOpExpr::create(Int, XBinaryOpExpr::DIV, x, num(2),
                                  XBinaryOpExpr::FLOOR)}}},
      {"doubled", {{x, prod(num(2), x)}}},
  };
  for (Case const &c : cases) {
    for (bool optimistic : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (optimistic ? " optimistic" : ""));
      *getMirzelConfig() = savedConfig;
      // The whole configuration is rebuilt for each run, as an optimistic run would otherwise
      // leave its switches on for the next case. This wipes the constructor's setting too, hence
      // the next line.
      fillConfiguration(*getMirzelConfig(), CommandLineValues(), 0);
      getMirzelConfig()->oldTermination = true;
      if (optimistic)
        optimisticAssumptions();
      // Result outlives the single run, so texts from the previous one would be counted again.
      Result.oldTerminationTexts.clear();
      auto p = prove({counter(transition({gt(x, num(1))}, c.update))});
      auto [r, handedOn] = only(*p);
      Handle<XConditionSet const> W = handedOn->associatedTransition->guard;
      if (!optimistic) {
        EXPECT_TRUE(Result.oldTerminationTexts.empty());
        // No assumption means that the working guard has no condition of its own beyond those it
        // inherits from its parent.
        EXPECT_TRUE(W->getOwnConditions().empty());
        continue;
      }
      // An assumption leaves two traces: a text in the result and a condition in the working
      // guard. Both updates, halving and doubling, lead to the same x > 0.
      EXPECT_EQ(std::list<std::string>{"x> 0"}, Result.oldTerminationTexts);
      EXPECT_EQ(std::set<std::string>{"(> x 0)"}, texts(W->getOwnConditions()));
    }
  }
}

TEST_F(OldTerminationTest, ADisequalityIsAssumedInTheDirectionOfTheNorm) {
  optimisticAssumptions();
  // x falls while x /= n holds, so x - n can serve as a norm only if x starts at or above n. That
  // fixes the direction of the assumption as x >= n.
  CT down = counter(transition({ne(x, n)}, {{x, inc(x, -1)}}));
  auto p = prove({down});
  ASSERT_TRUE(proved(*p));
  EXPECT_EQ(std::list<std::string>{"(>= x n)"}, Result.oldTerminationTexts);
  auto [r, handedOn] = only(*p);
  EXPECT_EQ(std::set<std::string>{"(- x n)"}, texts(r->lt));
  EXPECT_EQ(1u, texts(r->guards).count("(>= x n)"));
  // The working guard learnt it.
  Handle<XConditionSet const> W = handedOn->associatedTransition->guard;
  EXPECT_EQ(std::set<std::string>{"(>= x n)"}, texts(W->getOwnConditions()));

  // Without the assumption x - n cannot be bounded.
  Result.oldTerminationTexts.clear();
  // Only the arithmetic switch is turned back. The same counter transition is proved again, so the
  // different outcome comes from the missing assumption.
  getMirzelConfig()->disableArithmeticAssumptions = true;
  EXPECT_FALSE(proved(*prove({down})));
  EXPECT_TRUE(Result.oldTerminationTexts.empty());
}

TEST_F(OldTerminationTest, CountersAsNormsReadConstantStepsIn64Bits) {
  // With this setting the norm is x itself and the step is read off the update. For d = 2^32 the
  // low 32 bits are all 0, so a step cut to 32 bits would look like no change, and x would be in
  // neither lt nor gt.
  getMirzelConfig()->useCountersAsNormsForTermination = true;
  // x := x - d, d a constant whose low 32 bits may all be 0.
  struct Case {
    char const *name;
    long d;
    bool falls;
  } cases[] = {
      {"one down", 1, true},
      {"2^32 down", 1L << 32, true},
      {"2^32 up", -(1L << 32), false},
  };
  for (Case const &c : cases) {
    SCOPED_TRACE(c.name);
    auto p = prove({counter(transition({gt(x, n)}, {{x, diff(x, num(c.d))}}))});
    auto [r, handedOn] = only(*p);
    EXPECT_EQ(std::set<std::string>{"x"}, texts(c.falls ? r->lt : r->gt));
    // The constant part of x > n bounds x from below where it falls.
    SCS::CrossMap const &bound = c.falls ? r->gecross : r->lecross;
    ASSERT_EQ(1u, bound.size());
    EXPECT_EQ("n", text(bound.begin()->second));
  }
}

TEST_F(OldTerminationTest, TheTimeLimitIsTestedPerCounterTransition) {
  getMirzelConfig()->timeOut = 1;
  // A start time of 0 makes the elapsed time far exceed the limit of 1, so the first test of the
  // clock ends the run.
  Env.startTime = 0;
  std::string stage;
  try {
    prove({counter(transition({lt(i, n)}, {{i, inc(i, 1)}}))});
  } catch (TimeOutException *e) {
    // The exception is thrown as a pointer and the catcher owns it, so the message is copied out
    // before the delete. If nothing were thrown, stage would stay empty and the final check would
    // fail.
    stage = e->message;
    delete e;
  }
  EXPECT_EQ(" abstracting TS to SCS", stage);
}

} // namespace
