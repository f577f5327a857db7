//===- ResultBaseTest.cpp - Levels, counts and failure codes --------------===//

#include "library/results/TheResult.h"

#include "ResultBaseFixture.h"

#include "common/TimeOutException.h"

using namespace mirzel;
using namespace mirzel::library;

namespace {

/// The base alone: the walk happens in the constructor.
class Probe : public TheResult {
public:
  using TheResult::TheResult;
  std::string toString(XControlLocation const *, int) override { return ""; }
};

typedef TheResult::ComputationFailedException Failure;

class ResultBaseTestF : public ResultBaseTest {
protected:
  std::unique_ptr<Probe> walk(Handle<SCS::RankingFunction const> RF,
                              bool WithLocations = true) {
    return std::unique_ptr<Probe>(
        new Probe(TheResult::TheBound3Kind, *Env, RF, Relations,
                  WithLocations ? &Locations : nullptr));
  }
};

TEST(ResultBaseFailures, EveryCodeHasItsTextAndOthersAreUnknown) {
  char const *Texts[] = {"None",
                         "RFComputationFailed",
                         "RfNotLexicographic",
                         "UpdateNotClassifiable",
                         "UpdateNotOverLoopVariables",
                         "PotentialBoundLoops",
                         "ExpressionUpperBoundLoops",
                         "UnboundLocalVariable",
                         "BoundDependsOnUnboundTransition",
                         "UnkownFailureDuringBoundComputation",
                         "AbstractionFailed (code 1)",
                         "AbstractionFailed (code 2)",
                         "AbstractionFailed (code 3)",
                         "AbstractionFailed (code 4)",
                         "AbstractionFailed (code 5)",
                         ("CallReturnsTwice: control may come back through "
                          "setjmp or the like")};
  for (int Code = 0; Code < 16; ++Code)
    EXPECT_EQ(Texts[Code], Failure(Code).getMessage()) << Code;
  for (int Code : {16, 100, -1, -2147483647 - 1})
    EXPECT_EQ("unkown", Failure(Code).getMessage()) << Code;
}

// Two levels over one location of the size-change system: x bounds r1,
// the level below it y bounds r2. r1's transitions run at two loop
// locations, r2's at one.
TEST_F(ResultBaseTestF, LevelsAreNumberedOuterFirstAndCountedInnerFirst) {
  XControlLocation *L1 = loop("l1"), *L2 = loop("l2");
  Handle<StandardSizeChangeSystem> S = system({x, y});
  std::vector<Rel> Rs = selfLoops(S, {R().down(x, z).change(y, SCS::eq),
                                      R().down(y, z).change(x, SCS::eq)});
  CT T1 = transition({}), T2 = transition({}), T3 = transition({});
  file(L1, Rs[0], T1);
  file(L2, Rs[1], T2);
  file(L2, Rs[0], T3);
  Handle<SCS::RankingFunction const> RF =
      SCS::RankingFunction::create(S, Manager);
  getMirzelStat()->amortizedRFLoops.clear();

  auto Result = walk(RF);
  ASSERT_EQ(2u, Result->rankingFunctions.size());
  EXPECT_EQ(1u, Result->rankingFunctions[0]->norms.count(x));
  EXPECT_EQ(1u, Result->rankingFunctions[1]->norms.count(y));
  EXPECT_EQ((XControlLocationSet{L1, L2}), Result->coveredLocations[0]);
  EXPECT_EQ((XControlLocationSet{L2}), Result->coveredLocations[1]);
  // The deepest covering level's number, counting from 1.
  EXPECT_EQ(1, Result->levelCount[L1]);
  EXPECT_EQ(2, Result->levelCount[L2]);
  ASSERT_EQ(1u, getMirzelStat()->amortizedRFLoops.size());
  EXPECT_EQ("prog.bc -F f -L l1 -L l2",
            getMirzelStat()->amortizedRFLoops.front());
  EXPECT_FALSE(Result->rfFailed);
  EXPECT_FALSE(Result->computationFailed);
  EXPECT_FALSE(Result->computed);

  std::vector<CT> Covered =
      Result->getCoveredTransitions(Result->rankingFunctions[0]);
  EXPECT_EQ((std::vector<CT>{T1, T3}), Covered);

  // Without the location map the levels are still numbered, but nothing is
  // counted and no statistics entry is made.
  getMirzelStat()->amortizedRFLoops.clear();
  auto Bare = walk(RF, false);
  EXPECT_EQ(2u, Bare->rankingFunctions.size());
  EXPECT_EQ((std::vector<XControlLocationSet>(2)), Bare->coveredLocations);
  EXPECT_TRUE(Bare->levelCount.empty());
  EXPECT_TRUE(getMirzelStat()->amortizedRFLoops.empty());
}

TEST_F(ResultBaseTestF, CoveredTransitionsFollowTheRelationMap) {
  XControlLocation *L = loop("l");
  Handle<StandardSizeChangeSystem> S = system({x});
  std::vector<Rel> Rs = selfLoops(S, {R().down(x, z), R().down(x, y)});
  CT T = transition({});
  file(L, Rs[0], T);
  file(L, Rs[1], T);
  Handle<SCS::RankingFunction const> RF =
      SCS::RankingFunction::create(S, Manager);
  auto Result = walk(RF);
  ASSERT_EQ(1u, Result->rankingFunctions.size());
  // Abstracted by both bounded relations: the transition comes twice.
  EXPECT_EQ((std::vector<CT>{T, T}),
            Result->getCoveredTransitions(Result->rankingFunctions[0]));
  // A relation the map lacks adds nothing.
  Relations.erase(Rs[1]);
  EXPECT_EQ((std::vector<CT>{T}),
            Result->getCoveredTransitions(Result->rankingFunctions[0]));
  EXPECT_EQ(1, Result->levelCount[L]);
}

TEST_F(ResultBaseTestF, EdgeFreeProofRegistersNothing) {
  XControlLocation *L = loop("l");
  Locations[L];
  Handle<SCS::RnkFnctForEdgeFreeSys> RF =
      SCS::RnkFnctForEdgeFreeSys::create(system({x}));
  auto Result = walk(RF);
  EXPECT_TRUE(Result->rankingFunctions.empty());
  EXPECT_EQ(0, Result->levelCount.at(L));
  EXPECT_FALSE(Result->rfFailed);

  RF->failed = true;
  EXPECT_TRUE(walk(RF)->rfFailed);
}

// Location A leads into location B. B's part is found first and so fills
// the lowest level; the walk takes the levels from the last one.
TEST_F(ResultBaseTestF, LevelsOfACommonSystemAreWalkedFromTheLast) {
  XControlLocation *LA = loop("la"), *LB = loop("lb");
  Handle<StandardSizeChangeSystem> S = system({x, y});
  SCS::ProgramLocation *A = S->createProgramLocation().first;
  SCS::ProgramLocation *B = S->createProgramLocation().first;
  Rel RA = S->addTransition(A, A, R().down(x, z).change(y, SCS::eq));
  Rel RB = S->addTransition(B, B, R().down(y, z).change(x, SCS::eq));
  S->addTransition(A, B, R().change(x, SCS::eq).change(y, SCS::eq));
  file(LA, RA, transition({}));
  file(LB, RB, transition({}));
  Handle<SCS::RankingFunction const> RF =
      SCS::RankingFunction::create(S, Manager);
  ASSERT_EQ(SCS::RankingFunction::common, RF->kind);

  auto Result = walk(RF);
  ASSERT_EQ(2u, Result->rankingFunctions.size());
  EXPECT_EQ(1u, Result->rankingFunctions[0]->norms.count(x));
  EXPECT_EQ(1u, Result->rankingFunctions[1]->norms.count(y));
  // la keeps counting when the level of lb's part is counted after it.
  EXPECT_EQ(2, Result->levelCount[LA]);
  EXPECT_EQ(1, Result->levelCount[LB]);
}

TEST_F(ResultBaseTestF, TheWalkChecksTheTimeLimit) {
  XControlLocation *L = loop("l");
  Handle<StandardSizeChangeSystem> S = system({x});
  std::vector<Rel> Rs = selfLoops(S, {R().down(x, z)});
  file(L, Rs[0], transition({}));
  Handle<SCS::RankingFunction const> RF =
      SCS::RankingFunction::create(S, Manager);

  // The environment started at 0, long ago; without a limit nothing is
  // checked.
  EXPECT_EQ(1u, walk(RF)->rankingFunctions.size());

  getMirzelConfig()->timeOut = 1;
  try {
    walk(RF);
    ADD_FAILURE() << "no time-out";
  } catch (TimeOutException *E) {
    EXPECT_EQ(" Initializing Bound-Computation", E->message);
    EXPECT_GT(E->seconds, 1);
    delete E;
  }
}

} // namespace
