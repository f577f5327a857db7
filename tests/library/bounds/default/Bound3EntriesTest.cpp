//===- Bound3EntriesTest.cpp - Passes that leave a loop -------------------===//

#include "Bound3Fixture.h"

#include <set>

using namespace mirzel;
using namespace mirzel::library;

namespace {

// The loop L, entered once with x = n, counts x down; each of its steps
// enters the inner loop K with v = n, and K counts v down. A pass of L may
// leave L after entering K with v = m: such an entry comes once per entry
// into L. A pass of K may leave K: once per entry into K.
class Bound3EntriesTest : public Bound3Test {
protected:
  Bound3EntriesTest() {
    x = local("x", L);
    K = loop("k", L);
    v = local("v", K);
    AtL = new LoopTree(L);
    AtK = new LoopTree(K);
    AtL->addSubLoop(AtK);
    Tree->addSubLoop(AtL);
  }

  /// The bound method over the nest, with the last passes of L.
  std::unique_ptr<TheBound3> nest() {
    Relations.clear();
    Locations.clear();
    Term Zero = num(0);
    Handle<StandardSizeChangeSystem> S = system({art, x, v});
    std::vector<Rel> Rs = selfLoops(
        S, {R().up(art, num(1)), R().change(art, SCS::eq).down(x, Zero),
            R().change(art, SCS::eq).change(x, SCS::eq).down(v, Zero)});
    file(L, Rs[0], enter({{x, n}}));
    file(L, Rs[1], transition({{x, minus(x, num(1))}, {v, n}}, {L, K}));
    file(K, Rs[2], transition({{v, minus(v, num(1))}}, {K}));
    // The builder records last passes only for a loop they may leave.
    LastPasses.clear();
    if (AtL->leftInBody)
      LastPasses[L] = {transition({{v, m}}, {K})};
    Handle<SCS::RankingFunction const> RF =
        SCS::RankingFunction::create(S, Manager);
    Proofs.push_back(RF);
    return std::unique_ptr<TheBound3>(
        new TheBound3(RF, Relations, *Env, &Defined, &Defined, &Defined,
                      Handle<XSubstitution const>(), Tree.get(), &Locations,
                      Program, &LastPasses));
  }
  std::string simplified(Term const &T) { return text(simplify(T)); }
  static std::set<std::string> texts(TheBound3::TermSet const &Terms) {
    std::set<std::string> Texts;
    for (Term const &T : Terms)
      Texts.insert(text(T));
    return Texts;
  }
  /// Per key of Norm's resets, its reset values with what is added.
  static std::set<std::string> resets(TheBound3 &B, Term const &Norm) {
    std::set<std::string> Texts;
    for (auto const &Group : *B.getResets(Norm))
      for (auto const &Value : Group.second->valueIncrements)
        for (Term const &Added : Value.second)
          Texts.insert(text(Group.first) + ": " + text(Value.first) + " + " +
                       text(Added));
    return Texts;
  }

  XControlLocation *K;
  Handle<XVariable const> x, v;
  LoopTree *AtL, *AtK;
  CounterTransitionsOfLocation LastPasses;
};

TEST_F(Bound3EntriesTest, ALastPassEntersTheInnerLoopOncePerEntry) {
  AtL->leftInBody = true;
  auto B = nest();
  // K is entered by L's steps and by the pass that leaves L.
  EXPECT_EQ((std::set<std::string>{"1", "x"}), texts(B->getEntryKeys(K)));
  EXPECT_EQ((std::set<std::string>{"1"}), texts(B->getEntryKeys(L)));
  EXPECT_EQ((std::set<std::string>{"1: 0 + m", "x: 0 + n"}), resets(*B, v));
  // K's passes all come back to its header; L's pass that leaves it comes
  // once per entry into L.
  EXPECT_FALSE(B->LastPassBound(K));
  EXPECT_EQ("1", simplified(B->LastPassBound(L)));
  EXPECT_EQ("(+ (× (max n 0 ) (max n 0 ) ) (max m 0 ) )",
            simplified(B->ReachabilityBound(K)));

  // Without passes that leave L, only L's steps enter K.
  AtL->leftInBody = false;
  auto Plain = nest();
  EXPECT_EQ((std::set<std::string>{"x"}), texts(Plain->getEntryKeys(K)));
  EXPECT_EQ((std::set<std::string>{"x: 0 + n"}), resets(*Plain, v));
}

TEST_F(Bound3EntriesTest, APassThatLeavesTheInnerLoopCountsOncePerEntry) {
  AtK->leftInBody = true;
  auto B = nest();
  // Once per step of L.
  EXPECT_EQ("(max n 0 )", simplified(B->LastPassBound(K)));
  Term Total = B->OverAllBound();
  EXPECT_EQ(simplified(plus(plus(num(1), B->ReachabilityBound(L)),
                            B->ReachabilityBound(K))),
            simplified(plus(num(1), Total)));

  // A step of L without bound term leaves K's entries uncounted.
  auto Unbounded = nest();
  Locations[L].insert(transition({{v, n}}, {K}));
  EXPECT_EQ(Failure::BoundDependsOnUnboundTransition,
            failureOf([&] { Unbounded->LastPassBound(K); }));
}

} // namespace
