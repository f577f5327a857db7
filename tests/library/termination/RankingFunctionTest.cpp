//===- RankingFunctionTest.cpp - Norm choice, levels, texts and terms -----===//

#include "TerminationFixture.h"

#include <vector>

using namespace mirzel;
using namespace mirzel::library;

namespace {

typedef SCS::ProgramLocation Loc;
typedef SCS::RankingFunction RF;
typedef SCS::RnkFnctForSCCSys SCC;
typedef SCS::RnkFnctForCommonSys Common;
typedef SCS::RnkFnctForEdgeFreeSys EdgeFree;

// Expected terms are built by hand here and matched with same(). The level helpers make a
// one-location system and its level directly, while tests over several locations mostly go through
// RF::create, which picks the class. Two results are checked throughout: getComponent, which takes
// bounds into account, and toExpression, which combines the norms alone.
class RankingFunctionTest : public TerminationTest {
protected:
  // Written as a product with -1, in the shape a level gives a negated norm, whose text is "x *
  // -1".
  Term neg(Term const &t) {
    return XACExpr::createProd(Int, t, XIntConstant::create(-1));
  }
  Term diff(Term const &a, Term const &b) {
    return XBinaryOpExpr::createDiff(Int, a, b);
  }
  Term sum(std::vector<Term> const &ts) {
    return XACExpr::create(Int, XACExpr::SUM, ts.begin(), ts.end());
  }
  // A list of one is valid input: CommonTexts expects a maximum with a single operand.
  Term max(std::vector<Term> const &ts) {
    return XACIExpr::create(Int, XACIExpr::MAX, ts.begin(), ts.end());
  }
  Term min(std::vector<Term> const &ts) {
    return XACIExpr::create(Int, XACIExpr::MIN, ts.begin(), ts.end());
  }
  Handle<SCC> level(Handle<SizeChangeSystem> s) {
    return SCC::create(s, Manager);
  }
  /// The ranking function of a one-location system: always one level.
  Handle<SCC> level(std::initializer_list<Term> norms,
                    std::initializer_list<Rel> relations) {
    return level(loop(norms, relations));
  }
  // The kind tag is what justifies the cast. The reference borrows from the object that rf holds,
  // so it must not outlive that object, and rf must not be null; tests assert the sub ranking
  // function before passing it in.
  static SCC const &asLevel(Handle<RF const> const &rf) {
    EXPECT_EQ(RF::scc, rf->kind);
    return static_cast<SCC const &>(*rf);
  }
  /// The locations of the standard system that a part's ranking function
  /// is for.
  static std::set<Loc *> locationsOf(Handle<RF> const &rf) {
    std::set<Loc *> result;
    // The keys of wrappers are the original locations. The cast holds only for a part that was cut
    // out of a larger system, not for a ranking function over a system the fixture built.
    for (auto const &entry :
         static_cast<SizeChangeSubSystem &>(*rf->system).wrappers)
      result.insert(entry.first);
    return result;
  }
};

//===----------------------------------------------------------------------===//
// The class a system gets
//===----------------------------------------------------------------------===//

TEST_F(RankingFunctionTest, ShapeOfTheSystemPicksTheClass) {
  // No relations, even over several locations: the constant 1.
  Handle<StandardSizeChangeSystem> bare = system({x});
  bare->createProgramLocation();
  bare->createProgramLocation();
  // The lack of relations outweighs the number of locations: two locations would otherwise call
  // for the common class, as the system further down shows.
  Handle<RF> edgeFree = RF::create(bare, Manager);
  EXPECT_EQ(RF::edgeFree, edgeFree->kind);
  EXPECT_FALSE(edgeFree->failed);
  EXPECT_EQ("1", edgeFree->toString(0, true));
  EXPECT_EQ(" 1", edgeFree->toString(1, false));
  EXPECT_TRUE(same(XIntConstant::create(1), edgeFree->getComponent(Types)));
  EXPECT_TRUE(same(XIntConstant::create(1), edgeFree->toExpression(Types)));
  EXPECT_EQ("1", captured([&] { edgeFree->printDebug(); }));

  EXPECT_EQ(RF::scc, RF::create(loop({x}, {R().down(x, y)}), Manager)->kind);

  Handle<StandardSizeChangeSystem> two = system({x});
  Loc *a = two->createProgramLocation().first;
  Loc *b = two->createProgramLocation().first;
  two->addTransition(a, b, R().down(x, y));
  Handle<RF> common = RF::create(two, Manager);
  EXPECT_EQ(RF::common, common->kind);
  // Create must leave no root behind. A root that stays set changes later calls, since RF::create
  // then walks from it even for a single location, as CommonTexts shows.
  EXPECT_EQ(nullptr, two->root);
}

TEST_F(RankingFunctionTest, VisitorLearnsTheClass) {
  // Each overload appends its own word, so the final string proves which overload was reached, in
  // what order, and that each accept made exactly one visit.
  struct Recorder : SCS::RankingFunctionVisitor {
    std::string seen;
    void visit(Common const *) override { seen += "common "; }
    void visit(SCC const *) override { seen += "scc "; }
    void visit(EdgeFree const *) override { seen += "edgeFree "; }
  } recorder;
  Handle<StandardSizeChangeSystem> two = system({x});
  Loc *a = two->createProgramLocation().first;
  two->addTransition(a, two->createProgramLocation().first, R().down(x, y));
  RF::create(two, Manager)->accept(recorder);
  level({x}, {R().down(x, y)})->accept(recorder);
  EdgeFree::create(system({}))->accept(recorder);
  EXPECT_EQ("common scc edgeFree ", recorder.seen);
}

//===----------------------------------------------------------------------===//
// One level: the norm choice
//===----------------------------------------------------------------------===//

TEST_F(RankingFunctionTest, DecreasingNormIsUsedAsIs) {
  Rel r = R().down(x, y);
  Handle<SCC> rf = level({x, y}, {r});
  EXPECT_FALSE(rf->failed);
  EXPECT_EQ(SCS::TermSet{x}, rf->norms);
  EXPECT_TRUE(rf->negatedNorms.empty());
  EXPECT_EQ(SCS::TermSet{x}, rf->components);
  ASSERT_EQ(1u, rf->boundedRelations.size());
  // Compared by address: the level keeps the relation it was given, not a copy, so callers can
  // look up their own relations in boundedRelations.
  EXPECT_EQ(r.get(), rf->boundedRelations.begin()->get());
  EXPECT_FALSE(rf->subRankingFunction);
  EXPECT_EQ(SCC::maxCombination, rf->combination);
  // The component is the distance from the norm to its lower bound, while the expression is the
  // norm alone. With x = 7 and y = 3 they are 4 and 7.
  EXPECT_TRUE(same(diff(x, y), rf->getComponent(Types)));
  EXPECT_TRUE(same(x, rf->toExpression(Types)));
  EXPECT_EQ("x", rf->toString(0, true));
  EXPECT_EQ("  x", rf->toString(2, true));
}

TEST_F(RankingFunctionTest, IncreasingNormIsUsedNegated) {
  Handle<SCC> rf = level({x}, {R().up(x, y)});
  EXPECT_TRUE(rf->norms.empty());
  // The set a norm is in records its direction: negatedNorms holds plain x, and the sign appears
  // only in components.
  EXPECT_EQ(SCS::TermSet{x}, rf->negatedNorms);
  ASSERT_EQ(1u, rf->components.size());
  EXPECT_TRUE(same(neg(x), *rf->components.begin()));
  // As x climbs towards its upper bound y, y - x shrinks. With y = 5, a step of x from 2 to 3
  // takes the component from 3 to 2.
  EXPECT_TRUE(
      same(XACExpr::createSum(Int, y, neg(x)), rf->getComponent(Types)));
  EXPECT_TRUE(same(neg(x), rf->toExpression(Types)));
  EXPECT_EQ("x * -1", rf->toString(0, true));
}

TEST_F(RankingFunctionTest, AssumptionsOfEveryBoundingCandidateAreKept) {
  Handle<XAssumption const> onPair =
      XAssumption::create(y, XAssumption::DisequalityBound);
  Handle<XAssumption const> onChange =
      XAssumption::create(x, XAssumption::StepSign);
  Handle<XAssumption const> ofLoser =
      XAssumption::create(z, XAssumption::StepSign);
  // x is bounded in both relations and z only in r1, so x wins by two to one. z did bound a
  // relation as a candidate, which is why its assumption is kept although it is not chosen.
  R r1, r2;
  r1.down(x, y).down(z, y);
  r2.down(x, y);
  r1.r->addSizeChangeAssumption(x, y, SCS::ge, onPair);
  r1.r->addSizeChangeAssumption(x, SCS::lt, onChange);
  r1.r->addSizeChangeAssumption(z, SCS::lt, ofLoser);
  r2.change(z, SCS::le);
  Handle<SCC> rf = level({x, z}, {r1, r2});
  EXPECT_EQ(SCS::TermSet{x}, rf->norms);
  EXPECT_EQ((std::set<Handle<XAssumption const>>{onPair, onChange, ofLoser}),
            rf->assumptions);
}

TEST_F(RankingFunctionTest, GreedyChoiceBoundsMostRelations) {
  // Either creation order of the two candidates.
  for (bool zFirst : {false, true}) {
    Handle<XVariable const> b = var("b");
    // The roles stay tied to the names while the creation order swaps, so a choice that depended
    // on creation order would fail in one of the two rounds.
    Handle<XVariable const> first = var(zFirst ? "z" : "x");
    Handle<XVariable const> second = var(zFirst ? "x" : "z");
    Term zz = zFirst ? first : second, xx = zFirst ? second : first;
    // Cleared in each round because the level sets it; otherwise the second round would pass on
    // the value left by the first.
    getMirzelStat()->nonGreedyRetry = false;
    Rel r1 = R().down(xx, b).down(zz, b);
    // xx decreases strictly here but has no bound, so it covers r1 alone. zz covers r1 and r2,
    // which leaves nothing for a sub level.
    Rel r2 = R().change(xx, SCS::lt).down(zz, b);
    Handle<SCC> rf = level({xx, zz}, {r1, r2});
    EXPECT_EQ(SCS::TermSet{zz}, rf->norms) << zFirst;
    EXPECT_EQ(2u, rf->boundedRelations.size());
    EXPECT_FALSE(rf->subRankingFunction);
    EXPECT_TRUE(getMirzelStat()->nonGreedyRetry);
  }
}

TEST_F(RankingFunctionTest, TieGoesToTheFirstCandidateAndTheRestToASubLevel) {
  // x bounds r1 and z bounds r2, one relation each. x takes the tie, and r2, where x merely stays
  // equal, is left for the level below.
  Rel r1 = R().down(x, y).change(z, SCS::le);
  Rel r2 = R().change(x, SCS::eq).down(z, y);
  Handle<SCC> rf = level({x, z}, {r1, r2});
  EXPECT_EQ(SCS::TermSet{x}, rf->norms);
  EXPECT_EQ(1u, rf->boundedRelations.count(r1));
  EXPECT_TRUE(getMirzelStat()->nonGreedyRetry);
  ASSERT_TRUE(rf->subRankingFunction);
  SCC const &sub = asLevel(rf->subRankingFunction);
  EXPECT_EQ(SCS::TermSet{z}, sub.norms);
  EXPECT_EQ(1u, sub.boundedRelations.count(r2));
  // The chosen norm is spent for every level below.
  EXPECT_EQ(SCS::TermSet{z}, sub.system->normTerms);

  // The expression multiplies the norms of both levels, x * z, whereas getComponent covers the top
  // level only and gives x - y.
  EXPECT_TRUE(same(XACExpr::createProd(Int, x, z), rf->toExpression(Types)));
  EXPECT_TRUE(same(diff(x, y), rf->getComponent(Types)));
  // The second argument asks for the header and the extra indent; without it the norms of the
  // levels are listed bare, one per line.
  EXPECT_EQ("MultSCC:\n x\n z", rf->toString(0, true));
  EXPECT_EQ("x\nz", rf->toString(0, false));
  EXPECT_FALSE(rf->_computationFailedOverAll());
}

TEST_F(RankingFunctionTest, NonGreedyChoiceBoundsFewestRelations) {
  getMirzelConfig()->terminationNotGreedy = true;
  for (bool zFirst : {false, true}) {
    Handle<XVariable const> b = var("b");
    Handle<XVariable const> first = var("first"), second = var("second");
    Term twice = zFirst ? first : second, once = zFirst ? second : first;
    // twice bounds both relations and once only r1. The greedy choice would finish in one level;
    // this one takes the smaller count, 1 against 2, and leaves r2 to twice in the sub level.
    Rel r1 = R().down(twice, b).down(once, b);
    Rel r2 = R().down(twice, b).change(once, SCS::eq);
    Handle<SCC> rf = level({once, twice}, {r1, r2});
    EXPECT_EQ(SCS::TermSet{once}, rf->norms) << zFirst;
    EXPECT_EQ(1u, rf->boundedRelations.size());
    ASSERT_TRUE(rf->subRankingFunction);
    EXPECT_EQ(SCS::TermSet{twice}, asLevel(rf->subRankingFunction).norms);
  }
}

TEST_F(RankingFunctionTest, DecreasingPassWinsTiesAgainstIncreasingPass) {
  // y bounds by increasing; x by decreasing, though created later.
  Handle<XVariable const> later = var("later");
  // Each norm bounds the one relation, so the counts tie at 1 and only the direction can decide.
  Rel r = R().up(y, z).down(later, z);
  Handle<SCC> rf = level({y, later}, {r});
  EXPECT_EQ(SCS::TermSet{later}, rf->norms);
  EXPECT_TRUE(rf->negatedNorms.empty());
}

TEST_F(RankingFunctionTest, NormMovingBothWaysIsNeverChosen) {
  // x decreases in one relation and increases in the other, so neither x nor -x is non-increasing
  // over both.
  Rel r1 = R().down(x, y);
  Rel r2 = R().up(x, y);
  Handle<SCC> rf = level({x}, {r1, r2});
  EXPECT_TRUE(rf->failed);
  // After a failure this set holds both relations although no norm was chosen, so it says
  // something about bounding only when failed is false.
  EXPECT_EQ(2u, rf->boundedRelations.size());
  EXPECT_TRUE(rf->norms.empty() && rf->negatedNorms.empty() &&
              rf->components.empty() && rf->assumptions.empty());
  EXPECT_FALSE(rf->subRankingFunction);
  // This reports a failure stored further down, in a sub level or a member, and not the object's
  // own. A caller who wants to know about both has to read failed as well.
  EXPECT_FALSE(rf->_computationFailedOverAll());
  EXPECT_EQ("FAILED (SCCSys)", rf->toString(0, true));
  EXPECT_EQ("FAILED (SCCSys)", rf->toString(3, false));
  // A failed level still yields a term, the constant -1, and not a null handle.
  EXPECT_TRUE(same(XIntConstant::create(-1), rf->getComponent(Types)));
}

TEST_F(RankingFunctionTest, FunctionApplicationsOnlyWhenNothingElseBounds) {
  Handle<XVariable const> f =
      XVariable::create(Types.getFunctionType(Int, Int, false), true, "f");
  Term fx = XFunctionApp::create(f, x);
  // f(x) bounds both relations, y only one: y still wins the first sweep.
  Rel r1 = R().down(fx, z).down(y, z);
  Rel r2 = R().down(fx, z).change(y, SCS::eq);
  Handle<SCC> rf = level({fx, y}, {r1, r2});
  EXPECT_EQ(SCS::TermSet{y}, rf->norms);

  // y only stays equal here and bounds nothing, so the first sweep ends empty and f(x) gets its
  // turn.
  Handle<SCC> only = level({fx, y}, {R().down(fx, z).change(y, SCS::eq)});
  EXPECT_EQ(SCS::TermSet{fx}, only->norms);
}

TEST_F(RankingFunctionTest, StructurallyEqualBoundsCountOnce) {
  // The two zeros are separate objects. Comparing bounds by handle would see two of them and build
  // a minimum; comparing by structure leaves one, and the component is x - 0, which is not
  // simplified further.
  Rel r1 = R().down(x, XIntConstant::create(0)).change(y, SCS::eq);
  Rel r2 = R().down(x, XIntConstant::create(0)).change(y, SCS::le);
  Handle<SCC> rf = level({x, y}, {r1, r2});
  EXPECT_EQ(2u, rf->boundedRelations.size());
  EXPECT_TRUE(same(diff(x, XIntConstant::create(0)), rf->getComponent(Types)));
}

// A bound holds only on its own relation: x may go down to the smaller of
// two lower bounds, and up to the larger of two upper bounds.
TEST_F(RankingFunctionTest, SeveralBoundsGiveTheWeakestOfThem) {
  // Suppose y = 2, z = 5 and the first relation takes x down to 3. Then x - min(y, z) is 1, while
  // subtracting the larger bound would give -2. The smaller one keeps the component from going
  // negative under either relation.
  Handle<SCC> down = level({x, y, z}, {R().down(x, y).change(z, SCS::eq),
                                       R().down(x, z).change(y, SCS::eq)});
  EXPECT_TRUE(same(diff(x, min({y, z})), down->getComponent(Types)));

  // The mirror image: with y = 2, z = 5 and x = 4, max(y, z) - x is 1, while the smaller bound
  // would give -2.
  Handle<SCC> up = level({x, y, z}, {R().up(x, y).change(z, SCS::eq),
                                     R().up(x, z).change(y, SCS::eq)});
  ASSERT_EQ(SCS::TermSet{x}, up->negatedNorms);
  EXPECT_TRUE(same(XACExpr::createSum(Int, max({y, z}), neg(x)),
                   up->getComponent(Types)));
}

TEST_F(RankingFunctionTest, LevelWithoutAnyBoundGivesNoComponent) {
  // x does not increase (eq) but also strictly increases towards y: the
  // decreasing pass accepts it without a lower bound.
  Rel r = R().change(x, SCS::eq).up(x, y);
  Handle<SCC> rf = level({x}, {r});
  ASSERT_EQ(SCS::TermSet{x}, rf->norms);
  EXPECT_FALSE(rf->getComponent(Types));

  // The switch is read when the component is asked for, not when the level is created: the same
  // object now answers with its plain norm.
  getMirzelConfig()->useBoundMethod3 = false;
  EXPECT_TRUE(same(x, rf->getComponent(Types)));
}

TEST_F(RankingFunctionTest, FailedSubLevelFailsTheLevelOnlyWithoutPartialRF) {
  for (bool partial : {true, false}) {
    getMirzelConfig()->partialRF = partial;
    // x bounds r1; nothing bounds r2 once x is spent.
    Rel r1 = R().down(x, y).change(z, SCS::gt);
    Rel r2 = R().change(x, SCS::eq).change(z, SCS::lt);
    Handle<SCC> rf = level({x, z}, {r1, r2});
    ASSERT_TRUE(rf->subRankingFunction);
    EXPECT_TRUE(rf->subRankingFunction->failed);
    // partialRF decides only whether the failure below is passed up into failed. The norm x and
    // the failed sub level are kept in both cases, and the overall check reports the failure
    // either way.
    EXPECT_EQ(!partial, rf->failed) << partial;
    EXPECT_TRUE(rf->_computationFailedOverAll());
    EXPECT_EQ(SCS::TermSet{x}, rf->norms);
  }
}

TEST_F(RankingFunctionTest, LevelFromATerm) {
  Term c = diff(x, y);
  SCC given(c);
  EXPECT_FALSE(given.failed);
  EXPECT_FALSE(given.system);
  EXPECT_EQ(RF::scc, given.kind);
  EXPECT_EQ(SCS::TermSet{c}, given.components);
  // The very term that was given comes back from both calls, with no bound subtracted and no copy
  // made.
  EXPECT_EQ(c.get(), given.getComponent(Types).get());
  EXPECT_EQ(c.get(), given.toExpression(Types).get());
  // The text is made from norms, and a given term is entered only in components, so there is
  // nothing to print.
  EXPECT_EQ("", given.toString(0, true));
}

TEST_F(RankingFunctionTest, SeveralNormsCombineAndPrintUnderAHeader) {
  // With x = 5 and z = 3 the terms to combine are 5 and -3: the sum is 2, the maximum 5 and the
  // minimum -3. The last row has a combination that matches none of the three; it gives no header
  // and a null term.
  struct Case {
    int combination;
    char const *header;
    Term component;
  } const cases[] = {
      {SCC::sumCombination, "SumSCC:\n", sum({x, neg(z)})},
      {SCC::maxCombination, "MaxSCC:\n", max({x, neg(z)})},
      {SCC::minCombination, "MinSCC:\n",
       XACIExpr::create(Int, XACIExpr::MIN, x, neg(z))},
      {7, "", Term()},
  };
  for (Case const &c : cases) {
    // Only the level constructor chooses norms; fill a level by hand.
    SCC rf(Term{});
    rf.givenComponent = Term();
    rf.combination = c.combination;
    rf.norms.insert(x);
    rf.negatedNorms.insert(z);
    EXPECT_EQ(std::string(c.header) + " x\n z * -1", rf.toString(0, true));
    EXPECT_TRUE(same(c.component, rf.getComponent(Types))) << c.combination;
    EXPECT_TRUE(same(c.component, rf.toExpression(Types))) << c.combination;
  }
}

//===----------------------------------------------------------------------===//
// Several locations: parts and levels
//===----------------------------------------------------------------------===//

TEST_F(RankingFunctionTest, PartLeadingIntoTheTopLevelOpensANewLevel) {
  // a -> a, a -> b, b -> b gives [[b], [a]].
  Handle<StandardSizeChangeSystem> s = system({x, z});
  Loc *a = s->createProgramLocation().first;
  Loc *b = s->createProgramLocation().first;
  s->addTransition(a, a, R().down(x, y).change(z, SCS::eq));
  s->addTransition(a, b, R().change(x, SCS::eq));
  s->addTransition(b, b, R().down(z, y).change(x, SCS::eq));

  Handle<RF> rf = RF::create(s, Manager);
  ASSERT_EQ(RF::common, rf->kind);
  auto const &common = static_cast<Common const &>(*rf);
  EXPECT_FALSE(common.failed);
  // Levels are numbered from the far end: index 0 holds b, which leads into no other part, and a,
  // which leads into b, comes one above.
  ASSERT_EQ(2u, common.levels.size());
  ASSERT_EQ(1u, common.levels[0].size());
  ASSERT_EQ(1u, common.levels[1].size());
  Handle<RF> onB = common.levels[0].front(), onA = common.levels[1].front();
  EXPECT_EQ(std::set<Loc *>{b}, locationsOf(onB));
  EXPECT_EQ(std::set<Loc *>{a}, locationsOf(onA));
  EXPECT_EQ(Common::RankingFunctionSet{onB}, common.successors.at(onA));
  // A part without successors still has an entry, an empty set, so at() does not throw for it.
  EXPECT_TRUE(common.successors.at(onB).empty());
  EXPECT_EQ(Common::RankingFunctionSet{onA}, common.getPredecessors(onB));
  EXPECT_TRUE(common.getPredecessors(onA).empty());
  // Where there are no predecessors, the reference is to the emptySet member of the ranking
  // function itself, so it stays valid only as long as that object.
  EXPECT_EQ(&common.emptySet, &common.getPredecessors(onA));
  EXPECT_EQ(SCS::TermSet{z}, asLevel(onB).norms);
  EXPECT_EQ(SCS::TermSet{x}, asLevel(onA).norms);

  // Levels are added up, lowest first. With x = 7, z = 4 and y = 1 the component is 3 + 6 = 9, and
  // the expression, which ignores the bounds, is 4 + 7 = 11.
  EXPECT_TRUE(same(sum({diff(z, y), diff(x, y)}), rf->getComponent(Types)));
  EXPECT_TRUE(same(sum({z, x}), rf->toExpression(Types)));
  EXPECT_EQ("sumcommon:\n z\n x", rf->toString(0, false));
  EXPECT_FALSE(rf->_computationFailedOverAll());
}

TEST_F(RankingFunctionTest, PartsLeadingOnlyIntoLowerLevelsShareTheTopLevel) {
  // a -> b, a -> c, self-loops on each: [[b, c], [a]] (b, c in either
  // order).
  Handle<XVariable const> u = var("u");
  Handle<StandardSizeChangeSystem> s = system({x, z, u});
  Loc *a = s->createProgramLocation().first;
  Loc *b = s->createProgramLocation().first;
  Loc *c = s->createProgramLocation().first;
  s->addTransition(a, a, R().down(x, y));
  s->addTransition(b, b, R().down(z, y));
  s->addTransition(c, c, R().down(u, y));
  s->addTransition(a, b, R().change(x, SCS::eq));
  s->addTransition(a, c, R().change(x, SCS::le));

  Handle<RF> rf = RF::create(s, Manager);
  auto const &common = static_cast<Common const &>(*rf);
  ASSERT_EQ(2u, common.levels.size());
  // b and c have no relation between them, so neither forces a new level for the other; a leads
  // into both and needs one.
  EXPECT_EQ(2u, common.levels[0].size());
  ASSERT_EQ(1u, common.levels[1].size());
  EXPECT_EQ(std::set<Loc *>{a}, locationsOf(common.levels[1].front()));
  EXPECT_EQ(2u, common.successors.at(common.levels[1].front()).size());
  Term top = rf->getComponent(Types);
  // Members of one level are joined by a maximum before the levels are added. For z - y = 4, u - y
  // = 2 and x - y = 3 the result is max(4, 2) + 3 = 7.
  EXPECT_TRUE(same(sum({max({diff(z, y), diff(u, y)}), diff(x, y)}), top));
}

TEST_F(RankingFunctionTest, LocationWithoutSelfLoopIsEdgeFree) {
  // a -> b only, b -> b: a's part has no relation of its own.
  Handle<StandardSizeChangeSystem> s = system({x});
  Loc *a = s->createProgramLocation().first;
  Loc *b = s->createProgramLocation().first;
  Rel ab = s->addTransition(a, b, R().change(x, SCS::eq));
  s->addTransition(b, b, R().down(x, y));

  Handle<RF> rf = RF::create(s, Manager);
  auto const &common = static_cast<Common const &>(*rf);
  ASSERT_EQ(2u, common.levels.size());
  Handle<RF> onA = common.levels[1].front();
  ASSERT_EQ(RF::edgeFree, onA->kind);
  // The relation that leaves a's part is kept by identity, though the part counts as edge-free;
  // its own share of the sum below is the constant 1.
  EXPECT_EQ(ab.get(), static_cast<EdgeFree const &>(*onA).relation.get());
  EXPECT_TRUE(same(sum({diff(x, y), XIntConstant::create(1)}),
                   rf->getComponent(Types)));
}

TEST_F(RankingFunctionTest, CommonTexts) {
  // a -> b without self-loops: two levels of one edge-free part each.
  Handle<StandardSizeChangeSystem> chain = system({x});
  Loc *a = chain->createProgramLocation().first;
  chain->addTransition(a, chain->createProgramLocation().first,
                       R().change(x, SCS::lt));
  Handle<RF> twoLevels = RF::create(chain, Manager);
  EXPECT_EQ("sumcommon:\n 1\n 1", twoLevels->toString(0, false));
  // An edge is printed as the texts of its two parts. Both are 1 here, so the pair says nothing
  // about its direction.
  EXPECT_EQ("Edges:\n(1 , 1)\n", captured([&] { twoLevels->printDebug(); }));

  // Unconnected locations walked from a root: one level of two.
  Handle<StandardSizeChangeSystem> apart = system({x});
  apart->createProgramLocation();
  apart->createProgramLocation();
  SCS::TemporaryRootProgramLocation root(apart);
  apart->root = &root;
  // Common is created directly because, as the first test shows, RF::create gives a rootless
  // system without relations the edge-free class.
  Handle<Common> oneLevel = Common::create(apart, Manager);
  EXPECT_EQ("maxcommon:\n  1\n  1", oneLevel->toString(0, false));
  // Both members contribute 1, and equal components count once, so the maximum has a single
  // operand although the text lists two lines.
  EXPECT_TRUE(
      same(max({XIntConstant::create(1)}), oneLevel->getComponent(Types)));

  // With the root set, create walks from it even for one location.
  Handle<StandardSizeChangeSystem> single = system({x});
  single->createProgramLocation();
  SCS::TemporaryRootProgramLocation singleRoot(single);
  single->root = &singleRoot;
  single->addTransition(static_cast<Loc *>(*single->locations.begin()),
                        static_cast<Loc *>(*single->locations.begin()),
                        R().down(x, y));
  Handle<RF> oneMember = RF::create(single, Manager);
  ASSERT_EQ(RF::common, oneMember->kind);
  auto const &onlyLevel = static_cast<Common const &>(*oneMember).levels;
  ASSERT_EQ(1u, onlyLevel.size());
  ASSERT_EQ(1u, onlyLevel[0].size());
  EXPECT_EQ(RF::scc, onlyLevel[0].front()->kind);
  // One level with one member needs no combining: the text has neither header nor indent, and the
  // component is not wrapped in a sum or maximum.
  EXPECT_EQ("x", oneMember->toString(0, false));
  EXPECT_TRUE(same(diff(x, y), oneMember->getComponent(Types)));
  // The roots are locals declared after their systems, so they are destroyed first. Clearing the
  // pointers keeps the systems from holding the address of a root that is gone.
  single->root = nullptr;
  apart->root = nullptr;
}

TEST_F(RankingFunctionTest, FailedPartStopsTheWalkOnlyWithoutPartialRF) {
  for (bool partial : {true, false}) {
    getMirzelConfig()->partialRF = partial;
    // b's self-loop is bounded by nothing; a -> a by x.
    Handle<StandardSizeChangeSystem> s = system({x});
    Loc *a = s->createProgramLocation().first;
    Loc *b = s->createProgramLocation().first;
    s->addTransition(a, a, R().down(x, y));
    s->addTransition(a, b, R().change(x, SCS::eq));
    s->addTransition(b, b, R().change(x, SCS::gt));

    Handle<RF> rf = RF::create(s, Manager);
    auto const &common = static_cast<Common const &>(*rf);
    EXPECT_EQ(!partial, rf->failed) << partial;
    // With partialRF the failed part is stored and the walk goes on to a, so failed stays false
    // and only the overall check tells. Without it the walk ends at b, failed is set, and the
    // overall check finds no stored member to report.
    if (partial) {
      EXPECT_TRUE(rf->_computationFailedOverAll());
      ASSERT_EQ(2u, common.levels.size());
      EXPECT_TRUE(common.levels[0].front()->failed);
      // A failed member contributes -1.
      EXPECT_TRUE(same(sum({XIntConstant::create(-1), diff(x, y)}),
                       rf->getComponent(Types)));
    } else {
      EXPECT_EQ("FAILED CommonSys!", rf->toString(0, true));
      // b came first and failed: nothing was entered.
      ASSERT_EQ(1u, common.levels.size());
      EXPECT_TRUE(common.levels[0].empty());
      EXPECT_TRUE(common.successors.empty());
      EXPECT_FALSE(rf->_computationFailedOverAll());
      EXPECT_FALSE(rf->getComponent(Types));
      EXPECT_FALSE(rf->toExpression(Types));
      EXPECT_EQ("level 0\n", captured([&] { rf->printDebug(); }));
      // A level above such a ranking function has no term either.
      SCC above{Term()};
      above.norms.insert(x);
      above.subRankingFunction = rf;
      // A null term from below makes the whole expression null, instead of leaving x standing
      // alone as if the sub level had succeeded.
      EXPECT_FALSE(above.toExpression(Types));
    }
  }
}

TEST_F(RankingFunctionTest,
       LevelOverSeveralLocationsWalksItsRemainingRelations) {
  // One strongly connected part a <-> b: x bounds a -> b; the rest (b -> a)
  // gets a sub ranking function over both locations.
  Handle<StandardSizeChangeSystem> s = system({x, z});
  Loc *a = s->createProgramLocation().first;
  Loc *b = s->createProgramLocation().first;
  // x bounds this relation and z bounds the one back, another tie of one each that goes to x.
  Rel ab = s->addTransition(a, b, R().down(x, y).change(z, SCS::le));
  Rel ba = s->addTransition(b, a, R().change(x, SCS::eq).down(z, y));

  Handle<RF> rf = RF::create(s, Manager);
  auto const &common = static_cast<Common const &>(*rf);
  ASSERT_EQ(1u, common.levels.size());
  ASSERT_EQ(1u, common.levels[0].size());
  SCC const &part = asLevel(common.levels[0].front());
  EXPECT_EQ(SCS::TermSet{x}, part.norms);
  EXPECT_EQ(1u, part.boundedRelations.count(ab));
  ASSERT_TRUE(part.subRankingFunction);
  ASSERT_EQ(RF::common, part.subRankingFunction->kind);
  // The sub ranking function has a system of its own, and the root used for walking it must be
  // gone afterwards there too.
  EXPECT_EQ(nullptr, part.subRankingFunction->system->root);
  auto const &below = static_cast<Common const &>(*part.subRankingFunction);
  // b -> a alone is no cycle: each location is an edge-free part, and b's,
  // which leads into a's, carries b -> a for the bound method.
  ASSERT_EQ(2u, below.levels.size());
  Handle<RF> onA = below.levels[0].front(), onB = below.levels[1].front();
  ASSERT_EQ(RF::edgeFree, onA->kind);
  ASSERT_EQ(RF::edgeFree, onB->kind);
  EXPECT_EQ(std::set<Loc *>{a}, locationsOf(onA));
  // No remaining relation starts at a, so its edge-free part has none to carry.
  EXPECT_FALSE(static_cast<EdgeFree const &>(*onA).relation);
  EXPECT_EQ(ba.get(), static_cast<EdgeFree const &>(*onB).relation.get());
  // The two levels below contribute 1 each, and their sum is multiplied by the norm above without
  // being folded to 2. For x = 5 the expression is worth 5 * (1 + 1) = 10.
  EXPECT_TRUE(
      same(XACExpr::createProd(
               Int, x, sum({XIntConstant::create(1), XIntConstant::create(1)})),
           rf->toExpression(Types)));
}

} // namespace
