//===- RankingFunctionOfSCCTest.cpp - Proof of a loop nest ---------------===//

#include "ProofFixture.h"

#include "library/proof/RankingFunctionOfSCC.h"

#include <memory>
#include <string>

using namespace mirzel;
using namespace mirzel::prooftest;

namespace {

// Runs the termination proof of a loop nest on small hand-made systems and checks its verdict and
// its side effects. The proof is finished once prove() returns, so the configuration and Locations
// must be set before that call. Tests then read the ranking function, the maps from relations and
// locations to counter transitions, the captured debug output and the statistics. Several systems
// are provable just because contextualisation, which looks at which step can follow which, rules
// out some orders of steps.
typedef SizeChangeSystem SCS;

class RankingFunctionOfSCCTest : public ProofTest {
protected:
  // `constants` fills both checker parameters. oldTermination is read at each call, so a change
  // made by a test takes effect with the next proof.
  std::unique_ptr<RankingFunctionOfSCC> prove(std::vector<CT> const &counters) {
    return std::make_unique<RankingFunctionOfSCC>(
        Env, system(counters), &Locations, &constants, &constants,
        getMirzelConfig()->oldTermination, false);
  }
  // A ranking function object may exist and still be marked as failed, so its presence alone
  // proves nothing. The null test comes first to guard the other two.
  static bool proved(RankingFunctionOfSCC const &p) {
    return p.rankingFunction && !p.rankingFunction->failed &&
           !p.rankingFunction->_computationFailedOverAll();
  }
  /// x > 0 and x := x + k: nothing falls, nothing is bounded.
  CT diverging(long k) {
    // With k = 1 and x = 1 the values run 1, 2, 3 and so on; the guard stays true and the loop
    // never ends.
    return counter(transition({gt(x, num(0))}, {{x, inc(x, k)}}));
  }
  /// Guarded by flag = from (hidden from the candidates), sets flag := to.
  CT flagStep(long from, long to) {
    // flagStep(0, 1) needs flag = 0 and leaves flag = 1, so it cannot directly follow itself.
    return counter(transition({}, {{flag, num(to)}}, {eq(flag, num(from))}));
  }

  // Starts empty; a counter transition not entered here is filed under the null location.
  CounterTransitionsOfLocation Locations;
  Var flag = var("flag");
};

TEST_F(RankingFunctionOfSCCTest, NoCounterTransitions) {
  // A system without steps counts as proved, with no need to contextualise.
  auto p = prove({});
  ASSERT_TRUE(proved(*p));
  EXPECT_EQ(SCS::RankingFunction::edgeFree, p->rankingFunction->kind);
  EXPECT_TRUE(p->relationTransitions.empty());
  EXPECT_TRUE(getMirzelStat()->contextualizedLoops.empty());
}

TEST_F(RankingFunctionOfSCCTest, CountingLoopAndItsMaps) {
  CT up = counter(transition({lt(i, n)}, {{i, inc(i, 1)}}));
  CT unlisted = counter(transition({lt(j, n)}, {{j, inc(j, 1)}}));
  // Just `up` gets a location, so the checks below see both a known and a null location.
  Locations[Loop].insert(up);
  auto p = prove({up, unlisted});
  ASSERT_TRUE(proved(*p));
  ASSERT_EQ(2u, p->relationTransitions.size());
  // One transition moves i and the other j, so their relations differ and each key holds one
  // counter transition.
  for (auto const &entry : p->relationTransitions)
    EXPECT_EQ(1u, entry.second.size());
  EXPECT_EQ(Loop, p->transitionLocation.at(up));
  EXPECT_EQ(nullptr, p->transitionLocation.at(unlisted));
  EXPECT_EQ(1u, p->locationTransitions.at(Loop).count(up));
  EXPECT_EQ(1u, p->locationTransitions.at(nullptr).count(unlisted));
  EXPECT_TRUE(getMirzelStat()->contextualizedLoops.empty());
}

TEST_F(RankingFunctionOfSCCTest, EqualRelationsShareOneKey) {
  // Steps of 1 and 2 give the same relation, "i rises and is bounded by n", because the size of
  // the step is not part of it.
  CT a = counter(transition({lt(i, n)}, {{i, inc(i, 1)}}));
  CT b = counter(transition({lt(i, n)}, {{i, inc(i, 2)}}));
  auto p = prove({a, b});
  ASSERT_TRUE(proved(*p));
  ASSERT_EQ(1u, p->relationTransitions.size());
  // Lists compare in order, so this also requires a to come before b.
  EXPECT_EQ((std::list<CT>{a, b}), p->relationTransitions.begin()->second);
}

TEST_F(RankingFunctionOfSCCTest, DivergingLoopFailsAfterContextualisation) {
  getMirzelConfig()->debugLevel = 1;
  std::unique_ptr<RankingFunctionOfSCC> p;
  // The first transition made in this test has id 1, hence the edge from 1 to 1 below. That edge
  // exists because x > 0 still holds after x := x + 1.
  std::string out = captured([&] { p = prove({diverging(1)}); });
  EXPECT_FALSE(proved(*p));
  EXPECT_NE(std::string::npos, out.find("abstracted transition: \n"));
  EXPECT_NE(std::string::npos, out.find("contextualize!!\n"));
  EXPECT_NE(std::string::npos,
            out.find("CONTEXTUALIZATION: adding edge from transition 1 to "
                     "transition 1\n"));
  // The attempt was made but did not lead to a proof, and such a loop is not recorded.
  EXPECT_TRUE(getMirzelStat()->contextualizedLoops.empty());

  // The same loop fails again, now without the attempt.
  getMirzelConfig()->neverContextualize = true;
  out = captured([&] { p = prove({diverging(1)}); });
  EXPECT_FALSE(proved(*p));
  EXPECT_EQ(std::string::npos, out.find("contextualize!!"));
}

TEST_F(RankingFunctionOfSCCTest, ContextualisationUpToItsLimit) {
  getMirzelConfig()->debugLevel = 1;
  // The limit is inclusive: two counter transitions are still contextualised, three are not.
  // Diverging loops are used so that the first attempt fails and the limit comes into play.
  getMirzelConfig()->contextualizationLimit = 2;
  std::string out = captured([&] { prove({diverging(1), diverging(2)}); });
  EXPECT_NE(std::string::npos, out.find("contextualize!!"));
  out = captured([&] { prove({diverging(1), diverging(2), diverging(3)}); });
  EXPECT_EQ(std::string::npos, out.find("contextualize!!"));
}

TEST_F(RankingFunctionOfSCCTest, TransitionThatCannotRepeatItself) {
  // The flag step has no candidate; only the order of the steps shows that
  // it never runs twice in a row.
  getMirzelConfig()->debugLevel = 1;
  // Counting needs flag = 1 and leaves 0; toggle needs 0 and leaves 1. A run must alternate, so i
  // rises by 1 in every second step until it reaches n. Taken without that order, toggle could
  // repeat forever while i stands still.
  CT counting = counter(transition({lt(i, n)}, {{i, inc(i, 1)}, {flag, num(0)}},
                                   {eq(flag, num(1))}));
  CT toggle = flagStep(0, 1);
  std::unique_ptr<RankingFunctionOfSCC> p;
  std::string out = captured([&] { p = prove({counting, toggle}); });
  EXPECT_TRUE(proved(*p));
  EXPECT_NE(std::string::npos, out.find("contextualize!!\n"));
  unsigned countingId = counting->associatedTransition->id;
  unsigned toggleId = toggle->associatedTransition->id;
  auto edge = [](unsigned from, unsigned to) {
    return "CONTEXTUALIZATION: adding edge from transition " +
           std::to_string(from) + " to transition " + std::to_string(to) + "\n";
  };
  EXPECT_NE(std::string::npos, out.find(edge(countingId, toggleId)));
  EXPECT_NE(std::string::npos, out.find(edge(toggleId, countingId)));
  // After toggle flag is 1 while its guard wants 0, and after counting it is 0 while the guard
  // wants 1, so neither gets an edge to itself.
  EXPECT_EQ(std::string::npos, out.find(edge(toggleId, toggleId)));
  EXPECT_EQ(std::string::npos, out.find(edge(countingId, countingId)));
  EXPECT_EQ(std::vector<std::string>{"prog.bc -F f"},
            getMirzelStat()->contextualizedLoops);
  // The relations of the first system stay keys of the maps.
  EXPECT_EQ(2u, p->relationTransitions.size());
}

TEST_F(RankingFunctionOfSCCTest, NoEdgesAtAllIsAProof) {
  // The single step sets flag from 0 to 1 and then cannot run again. Without an edge there is no
  // cycle, so the kind is the same as for the empty system, but here the loop is recorded as
  // contextualised.
  auto p = prove({flagStep(0, 1)});
  ASSERT_TRUE(proved(*p));
  EXPECT_EQ(SCS::RankingFunction::edgeFree, p->rankingFunction->kind);
  EXPECT_EQ(std::vector<std::string>{"prog.bc -F f"},
            getMirzelStat()->contextualizedLoops);
}

TEST_F(RankingFunctionOfSCCTest, AlwaysContextualisingStillFillsTheMaps) {
  // This loop is provable without contextualisation, so the message below shows that the option
  // forces it.
  getMirzelConfig()->allwaysContextualize = true;
  getMirzelConfig()->debugLevel = 1;
  CT up = counter(transition({lt(i, n)}, {{i, inc(i, 1)}}));
  Locations[Loop].insert(up);
  std::unique_ptr<RankingFunctionOfSCC> p;
  std::string out = captured([&] { p = prove({up}); });
  EXPECT_NE(std::string::npos, out.find("contextualize!!\n"));
  ASSERT_TRUE(proved(*p));
  // The maps must be filled on this path too, with the original counter transition under its
  // relation and its location.
  ASSERT_EQ(1u, p->relationTransitions.size());
  EXPECT_EQ(std::list<CT>{up}, p->relationTransitions.begin()->second);
  EXPECT_EQ(1u, p->locationTransitions.at(Loop).count(up));
}

} // namespace
