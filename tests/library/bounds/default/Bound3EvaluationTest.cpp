//===- Bound3EvaluationTest.cpp - Potentials, upper bounds, location bounds
//===//

#include "Bound3Fixture.h"

using namespace mirzel;
using namespace mirzel::library;

namespace {

class Bound3EvaluationTest : public Bound3Test {
protected:
  Bound3EvaluationTest() {
    x = local("x", L);
    y = local("y", L);
    a = local("a", Entry);
    Key = times(art, num(-1));
  }

  /// Files the resets and increments of Norm by hand, as the
  /// classification would.
  void classified(TheBound3 &B, Term const &Norm,
                  std::vector<std::tuple<Term, Term, Term>> const &Resets,
                  std::vector<std::pair<Term, Term>> const &Increments) {
    Handle<TheBound3::XResets> Rs(new TheBound3::XResets());
    for (auto const &Reset : Resets)
      Rs->insert(std::get<0>(Reset), std::get<1>(Reset), std::get<2>(Reset));
    Handle<TheBound3::XIncrements> Is(new TheBound3::XIncrements());
    for (auto const &Increment : Increments)
      Is->insert(Increment.first, Increment.second);
    B.resets[Norm] = Rs;
    B.increments[Norm] = Is;
  }
  std::string simplified(Term const &T) { return text(simplify(T)); }

  Handle<XVariable const> x, y, a;
  /// A term of the entry counter: its potential is 1.
  Term Key;
};

TEST_F(Bound3EvaluationTest, APotentialAddsUpResetsAndIncrements) {
  Handle<XVariable const> b = local("b", Entry);
  struct Case {
    char const *What;
    bool Aggressive;
    std::vector<std::tuple<Term, Term, Term>> Resets;
    std::vector<std::pair<Term, Term>> Increments;
    std::string Potential;
  } Cases[] = {
      // Reset to n with a added, the constant part 3 on top, at least 0.
      {"one reset", false, {{Key, n, a}}, {}, "(max 0 (+ n a 3 ) )"},
      {"one reset, aggressive", true, {{Key, n, a}}, {}, "(+ n a 3 )"},
      // The largest value and the largest amount of a group.
      {"a group of two values",
       false,
       {{Key, n, a}, {Key, m, b}},
       {},
       "(max 0 (+ 3 (max n m ) (max a b ) ) )"},
      {"a reset and an increment",
       false,
       {{Key, n, num(0)}},
       {{Key, num(2)}},
       "(+ 2 (max 0 (+ n 3 ) ) )"},
      // No reset: x is made in the loop, and the increments alone would
      // leave out the value it starts from.
      {"increments only", false, {}, {{Key, a}, {Key, b}}, ""},
  };
  for (Case const &C : Cases) {
    SCOPED_TRACE(C.What);
    getMirzelConfig()->aggressiveTermSimplification = C.Aggressive;
    auto B = bare();
    B->constantParts[x] = num(3);
    classified(*B, x, C.Resets, C.Increments);
    if (C.Potential.empty()) {
      EXPECT_EQ(Failure::UnboundLocalVariable,
                failureOf([&] { B->PotentialBound(x, nullptr); }));
      continue;
    }
    Term P = B->PotentialBound(x, nullptr);
    EXPECT_EQ(C.Potential, simplified(P));
    // Kept: asked again, the same object.
    EXPECT_EQ(P.get(), B->PotentialBound(x, nullptr).get());
  }
}

TEST_F(Bound3EvaluationTest, IncrementsOfSeveralOriginsAddUp) {
  Handle<XVariable const> b = local("b", Entry), z = local("z", L);
  auto B = bare();
  classified(*B, x, {{Key, n, num(0)}}, {{Key, a}});
  // y adds a or b (alternatives); z took y's over; x takes over both.
  TheBound3::XIncrements OfY, OfZ;
  OfY.insert(Key, a);
  OfY.insert(Key, b);
  OfZ.addFlowsOf(OfY, y, z);
  B->increments[x]->addFlowsOf(OfY, y, x);
  B->increments[x]->addFlowsOf(OfZ, z, x);
  // x's own amounts, come back through z, stay x's.
  TheBound3::XIncrements Back;
  Back.addFlowsOf(*B->increments[x], x, z);
  B->increments[x]->addFlowsOf(Back, z, x);
  // x's own a, and y's larger amount once.
  EXPECT_EQ("(+ (max n 0 ) (max a 0 ) (max a b 0 ) )",
            simplified(B->PotentialBound(x, nullptr)));
}

TEST_F(Bound3EvaluationTest, ATermThatDependsOnItselfFails) {
  auto B = bare();
  // x is reset on transitions that x itself bounds.
  classified(*B, x, {{x, n, num(0)}}, {});
  EXPECT_EQ(Failure::PotentialBoundLoops,
            failureOf([&] { B->PotentialBound(x, nullptr); }));
  // Its marker stays: asked again, it fails again.
  EXPECT_EQ(Failure::PotentialBoundLoops,
            failureOf([&] { B->PotentialBound(x, nullptr); }));
  // y can be reset to y: its largest value needs its own.
  classified(*B, y, {{Key, n, num(0)}, {Key, y, num(1)}}, {});
  EXPECT_EQ(Failure::ExpressionUpperBoundLoops,
            failureOf([&] { B->ExpressionUpperBound(y); }));
}

TEST_F(Bound3EvaluationTest, AStopSetCountsATermOnceAndIsNotKept) {
  auto B = bare();
  classified(*B, x, {{y, n, num(0)}}, {});
  classified(*B, y, {{Key, m, num(0)}}, {});
  TheBound3::TermSet Stop{y};
  // y counts once: 1 * max(n, 0).
  EXPECT_EQ("(max n 0 )", simplified(B->PotentialBound(x, &Stop)));
  EXPECT_EQ("1", text(B->PotentialBound(y, &Stop)));
  EXPECT_TRUE(B->potentialBounds.empty());
  // Without it, y's own potential, and both are kept.
  EXPECT_EQ("(× (max n 0 ) (max m 0 ) )",
            simplified(B->PotentialBound(x, nullptr)));
  EXPECT_EQ(1u, B->potentialBounds.count(y));
  // A stop set does not replace what is kept.
  Term Kept = B->potentialBounds.at(x);
  B->PotentialBound(x, &Stop);
  EXPECT_EQ(Kept.get(), B->potentialBounds.at(x).get());

  // x also grows by 1 under y. With the increment rule the reset keys
  // stop the increment bound: y's transitions count once there.
  for (bool Rule : {false, true}) {
    SCOPED_TRACE(Rule ? "increment rule" : "no increment rule");
    getMirzelConfig()->useIncrementRule = Rule;
    auto B2 = bare();
    classified(*B2, x, {{y, n, num(0)}}, {{y, num(1)}});
    classified(*B2, y, {{Key, m, num(0)}}, {});
    EXPECT_EQ(Rule ? "(+ 1 (× (max n 0 ) (max m 0 ) ) )"
                   : "(+ (× (max n 0 ) (max m 0 ) ) (max m 0 ) )",
              simplified(B2->PotentialBound(x, nullptr)));
  }
}

TEST_F(Bound3EvaluationTest, UpperBoundsOfExpressions) {
  auto B = bare();
  // Known on entry: itself, and nothing kept.
  EXPECT_EQ(n.get(), B->ExpressionUpperBound(n).get());
  Term Sum = plus(n, num(4));
  EXPECT_EQ(Sum.get(), B->ExpressionUpperBound(Sum).get());
  EXPECT_TRUE(B->expressionUpperBounds.empty());

  // The largest reset value plus its largest amount, over all groups, plus
  // the increments; no potential of the keys, no constant part.
  B->constantParts[x] = num(3);
  classified(*B, x, {{Key, n, a}, {y, m, num(0)}}, {{Key, num(2)}});
  classified(*B, y, {{Key, n, num(0)}}, {});
  EXPECT_EQ("(+ 2 (max m (+ n a ) ) )", simplified(B->ExpressionUpperBound(x)));
  EXPECT_EQ(1u, B->expressionUpperBounds.count(x));
}

// What a term without resets contributes: nothing grows it, or only the
// entry counter's transitions run it, or it fails.
TEST_F(Bound3EvaluationTest, ATermWithoutResets) {
  Handle<XVariable const> Local = XVariable::create(Int, false, "k.loc");
  CT Grows = transition({{x, plus(x, num(1))}}, {L});
  struct Case {
    char const *What;
    Term T;
    bool GrowsFromOutside, GrowsInside;
    std::string Potential;
    int Code;
  } Cases[] = {
      {"nothing grows it", n, false, false, "0", NoFailure},
      {"the entry counter", Key, false, false, "1", NoFailure},
      {"a local variable", plus(x, Local), false, false, "",
       Failure::UnboundLocalVariable},
      // Made inside the loop and never reset, like a call's result: its
      // value is not known.
      {"a value made inside the loop", x, false, false, "",
       Failure::UnboundLocalVariable},
      {"partly made inside the loop", plus(n, x), false, false, "",
       Failure::UnboundLocalVariable},
      // Its own level grows it: that is bounded elsewhere.
      {"grown inside its level", n, false, true, "0", NoFailure},
      // Grown from outside, never reset: the value it starts from is not
      // known, and the increments alone would leave it out.
      {"grown from outside", x, true, false, "", Failure::UnboundLocalVariable},
  };
  for (Case const &C : Cases) {
    SCOPED_TRACE(C.What);
    auto B = bare();
    classified(*B, C.T, {}, {});
    if (C.GrowsFromOutside || C.GrowsInside) {
      B->mayIncreaseTransitions[C.T].insert(Grows);
      B->incomingTransitions[C.T];
    }
    if (C.GrowsFromOutside)
      B->incomingTransitions[C.T].insert(Grows);
    int Code = 0;
    std::string Out = captured([&] {
      Code = failureOf([&] {
        EXPECT_EQ(C.Potential, simplified(B->PotentialBound(C.T, nullptr)));
      });
    });
    EXPECT_EQ(C.Code, Code);
    // What was found goes to the output first.
    EXPECT_EQ(C.GrowsFromOutside, Out.find("potential: ") != std::string::npos);
    // Both bounds judge such a term alike.
    auto B2 = bare();
    classified(*B2, C.T, {}, {});
    B2->mayIncreaseTransitions[C.T] = B->mayIncreaseTransitions[C.T];
    if (B->incomingTransitions.count(C.T))
      B2->incomingTransitions[C.T] = B->incomingTransitions[C.T];
    EXPECT_EQ(C.Code, failureOf([&] { B2->ExpressionUpperBound(C.T); }));
  }
}

// An inner loop at In whose counter j the outer step raises by one and
// nothing resets: how often the inner loop runs depends on j's value when
// it is first reached, which no transition gives.
TEST_F(Bound3EvaluationTest, AnInnerCounterThatIsNeverResetFails) {
  XControlLocation *In = loop("in", L);
  Handle<XVariable const> j = local("j", In);
  Handle<StandardSizeChangeSystem> S = system({art, x, j});
  std::vector<Rel> Rs = selfLoops(
      S, {R().up(art, num(1)),
          R().change(art, SCS::eq).down(x, num(0)).change(j, SCS::gt),
          R().change(art, SCS::eq).change(x, SCS::eq).down(j, num(0))});
  CT Outer = transition({{x, minus(x, num(1))}, {j, plus(j, num(1))}}, {L, In});
  file(L, Rs[0], enter({{x, n}}));
  file(L, Rs[1], Outer);
  file(In, Rs[2], transition({{j, minus(j, num(1))}}, {In}));
  auto B = bound(SCS::RankingFunction::create(S, Manager));
  ASSERT_EQ(j.get(), B->transitionBounds.at(*Locations[In].begin()).get());

  EXPECT_EQ("(+ 1 (max n 0 ) )", simplified(B->ReachabilityBound(L)));
  int Code = 0;
  std::string Out =
      captured([&] { Code = failureOf([&] { B->ReachabilityBound(In); }); });
  EXPECT_EQ(Failure::UnboundLocalVariable, Code);
  EXPECT_EQ("potential: j\nincr: (× (max n 0 ) (max 0 1 ) )\n", Out);
  // The failure leaves j marked as under way.
  captured([&] { Code = failureOf([&] { B->OverAllBound(); }); });
  EXPECT_EQ(Failure::PotentialBoundLoops, Code);
  auto Fresh = bound(SCS::RankingFunction::create(S, Manager));
  captured([&] { Code = failureOf([&] { Fresh->OverAllBound(); }); });
  EXPECT_EQ(Failure::UnboundLocalVariable, Code);
}

TEST_F(Bound3EvaluationTest, BoundsOfLocationsAndOfTheNest) {
  // A loop counting x down from n.
  CT Step = transition({{x, minus(x, num(1))}}, {L});
  auto B = entered(x, enter({{x, n}}), {Step});
  XControlLocation *Quiet = loop("quiet");
  // The entry once, then max(n, 0) steps.
  EXPECT_EQ("(+ 1 (max n 0 ) )", simplified(B->ReachabilityBound(L)));
  EXPECT_EQ("(+ 1 (max n 0 ) )", simplified(B->getBound(L)));
  EXPECT_EQ("1", text(B->ReachabilityBound(Quiet)));
  Term Total = B->OverAllBound();
  EXPECT_EQ("(+ 1 (max n 0 ) )", simplified(Total));
  EXPECT_EQ(Total.get(), B->OverAllBound().get());

  // Two bound terms bound transitions of their own: equal bounds, even one
  // potential object, count twice.
  Locations.clear();
  auto B2 = bare();
  Term P = plus(n, num(1));
  B2->locationBoundTerms[L] = {x, y};
  B2->boundTerms = {x, y};
  B2->potentialBounds[x] = P;
  B2->potentialBounds[y] = P;
  EXPECT_EQ("(+ n n 2 )", text(B2->ReachabilityBound(L)));
  EXPECT_EQ("(+ n n 2 )", text(B2->OverAllBound()));

  // A location with a transition without bound term, or a failed proof.
  Locations[L].insert(transition({}, {L}));
  auto B3 = bare();
  EXPECT_EQ(Failure::RFComputationFailed,
            failureOf([&] { B3->ReachabilityBound(L); }));
  EXPECT_EQ(Failure::RFComputationFailed,
            failureOf([&] { B3->OverAllBound(); }));
  EXPECT_EQ(Failure::RFComputationFailed,
            failureOf([&] { B3->toString(nullptr, 0); }));
  Locations.clear();
  auto B4 = bare();
  B4->computationFailed = true;
  EXPECT_EQ(Failure::RFComputationFailed,
            failureOf([&] { B4->OverAllBound(); }));
}

// One loop nest analysed alone: the loop at L is the root of the tree and no
// transition enters it. Its counter x, defined at L, counts up to n. The
// nest changes x, so x is no constant of the nest, but it has a value on
// entry (a, known before the nest): that value starts the norm, and the
// entry counts once at L, as an entering transition would. Without a value
// on entry for x the start is unknown and the bound fails.
TEST_F(Bound3EvaluationTest, ANestEnteredWithoutATransition) {
  IsDefined Constant(L, nullptr, true, Shadows);
  IsDefined KnownOnEntry(L, nullptr, false, Shadows);
  LoopTree Nest(L);
  struct Case {
    char const *What;
    Bindings OnEntry;
    std::string Bound;
  } Cases[] = {{"x starts at a", {{x, a}}, "(+ 1 (max 0 (- n a) ) )"},
               {"x starts at an initial value",
                {{x, XInitialValue::create(x)}},
                "(+ 1 (max 0 (- n i_x) ) )"},
               {"no value for x", {}, ""}};
  for (Case const &C : Cases) {
    SCOPED_TRACE(C.What);
    Locations.clear();
    Relations.clear();
    Term Norm = minus(n, x);
    Handle<StandardSizeChangeSystem> S = system({Norm});
    Rel Step = selfLoops(S, {R().down(Norm, num(0))})[0];
    file(L, Step,
         transition({{x, plus(x, num(1))}}, {L}, {XCmpExpr::createLT(x, n)}));
    Handle<SCS::RankingFunction const> RF =
        SCS::RankingFunction::create(S, Manager);
    Proofs.push_back(RF);
    TheBound3 B(RF, Relations, *Env, &Constant, &Constant, &KnownOnEntry,
                substitution(C.OnEntry), &Nest, &Locations, Program);
    if (C.Bound.empty()) {
      int Code = 0;
      captured([&] { Code = failureOf([&] { B.ReachabilityBound(L); }); });
      EXPECT_EQ(Failure::UnboundLocalVariable, Code);
      continue;
    }
    EXPECT_EQ(C.Bound, simplified(B.ReachabilityBound(L)));
    EXPECT_EQ(C.Bound, simplified(B.OverAllBound()));
  }
}

// x counts down from n on two branches: one runs while x > 1, bounded by
// x - 1; the other while x > -1, bounded by y + 1 over a y that stands for x
// there. Both levels give the bound term x, which must cover the runs of
// both branches: n + 1 of them, not the n - 1 of the first level's part.
TEST_F(Bound3EvaluationTest, LevelsThatShareABoundTermCountTheRunsOfBoth) {
  Handle<StandardSizeChangeSystem> S = system({art, x, y});
  R High, Low;
  High.change(art, SCS::eq).down(x, num(1)).change(y, SCS::eq);
  Low.change(art, SCS::eq).change(x, SCS::eq).down(y, num(-1));
  std::vector<Rel> Rs = selfLoops(S, {R().up(art, num(1)), High, Low});
  CT Enter = enter({{x, n}});
  CT OnHigh = transition({{x, minus(x, num(1))}}, {L});
  CT OnLow = transition({{x, minus(x, num(1))}}, {L}, {}, {{y, x}});
  file(L, Rs[0], Enter);
  file(L, Rs[1], OnHigh);
  file(L, Rs[2], OnLow);

  auto B = bound(SCS::RankingFunction::create(S, Manager));
  ASSERT_EQ(x.get(), B->transitionBounds.at(OnHigh).get());
  ASSERT_EQ(x.get(), B->transitionBounds.at(OnLow).get());
  EXPECT_EQ("1", simplified(B->constantParts.at(x)));
  // The outer of the two levels comes in to the inner one.
  TheBound3::TransitionSet const &Incoming = B->incomingTransitions.at(x);
  EXPECT_EQ(1u, Incoming.count(Enter));
  EXPECT_EQ(1u, Incoming.count(OnHigh) + Incoming.count(OnLow));
  EXPECT_EQ("(max 0 (+ n 1 ) )", simplified(B->PotentialBound(x, nullptr)));
  EXPECT_EQ("(+ 1 (max 0 (+ n 1 ) ) )", simplified(B->OverAllBound()));
}

// A proof whose level has no norm on its relation: the transition stays
// without bound term, and every bound of it fails as a failed ranking function.
TEST_F(Bound3EvaluationTest, AFailedProofFailsEveryBound) {
  Handle<StandardSizeChangeSystem> S = system({x});
  Rel Grows = selfLoops(S, {R().change(x, SCS::gt)})[0];
  file(L, Grows, transition({{x, plus(x, num(1))}}, {L}));
  auto B = bound(SCS::RankingFunction::create(S, Manager));
  EXPECT_TRUE(B->computationFailed);
  EXPECT_EQ(Failure::RFComputationFailed,
            failureOf([&] { B->ReachabilityBound(L); }));
  EXPECT_EQ(Failure::RFComputationFailed,
            failureOf([&] { B->OverAllBound(); }));
  EXPECT_EQ(Failure::RFComputationFailed,
            failureOf([&] { B->toString(L, 1); }));
}

TEST_F(Bound3EvaluationTest, CompetitionBoundsHoldNoLocalVariable) {
  getMirzelConfig()->competitionMode = true;
  Handle<XVariable const> Nowhere = XVariable::create(Int, false, "k");
  Handle<XVariable const> LocalAtL = local("l", L);
  L->localVariables.insert(LocalAtL);
  struct Case {
    char const *What;
    Term Potential;
    int Code;
  } Cases[] = {
      {"over entry values", plus(n, num(1)), NoFailure},
      {"a variable defined nowhere", plus(Nowhere, num(1)),
       Failure::UpdateNotClassifiable},
      {"a variable local to its location", plus(LocalAtL, num(1)),
       Failure::UpdateNotClassifiable},
  };
  for (Case const &C : Cases) {
    SCOPED_TRACE(C.What);
    auto B = bare();
    B->boundTerms = {x};
    B->locationBoundTerms[L] = {x};
    B->potentialBounds[x] = C.Potential;
    EXPECT_EQ(C.Code, failureOf([&] { B->OverAllBound(); }));
    EXPECT_EQ(C.Code, failureOf([&] { B->toString(L, 1); }));
  }
}

//===----------------------------------------------------------------------===//
// Texts and assumptions
//===----------------------------------------------------------------------===//

TEST_F(Bound3EvaluationTest, BoundTexts) {
  CT Step = transition({{x, minus(x, num(1))}}, {L});
  struct Case {
    char const *What;
    int Level;
    std::string Text;
  } Cases[] = {
      {"flat", 0, "(+ 1 (× 1 (max 0 (+ n 0 ) ) ) )"},
      {"infix", 1, "1 + 1 × max(0, (n + 0))"},
      {"simplified infix", 2, "1 + max(n, 0)"},
  };
  for (Case const &C : Cases) {
    SCOPED_TRACE(C.What);
    getMirzelConfig()->prettyPrintLevelBound = C.Level;
    Relations.clear();
    Locations.clear();
    auto B = entered(x, enter({{x, n}}), {Step});
    std::string Text = B->toString(L, 1);
    EXPECT_EQ(C.Text, Text);
    EXPECT_EQ(Text, B->toString(nullptr, 0));
  }
}

TEST_F(Bound3EvaluationTest, TheAssumptionsABoundRestsOn) {
  Record.setTopLevelLoop(Entry, 1);
  MirzelResult::LoopResult *Loop =
      Record.addSubLoop(Record.topLevelLoop, L, 7, 9);
  Handle<XAssumption const> Sign =
      XAssumption::create(XCmpExpr::createGE(x, num(0)), XAssumption::StepSign);
  Handle<XAssumption const> Heap =
      XAssumption::create(XCmpExpr::createLT(x, n), XAssumption::MemoryBound);
  auto B = entered(x, enter({{x, n}}),
                   {transition({{x, minus(x, num(1))}}, {L})}, Sign, Heap);

  EXPECT_EQ("1 + max(n, 0) assuming { (>= x 0) }\n", B->toString(L, 1));
  // The heap assumption is not shown, but its kind counts.
  EXPECT_TRUE(Loop->assumptionType2);
  EXPECT_TRUE(Loop->assumptionType3);
  EXPECT_TRUE(Record.assumptionType3);
  EXPECT_FALSE(Loop->assumptionType0);

  // Asked again: the kept set, the record untouched.
  Loop->assumptionType3 = false;
  TheBound3::AssumptionSet &First = B->getAssumptions(L);
  EXPECT_EQ(&First, &B->getAssumptions(L));
  EXPECT_FALSE(Loop->assumptionType3);
  EXPECT_EQ(1u, First.size());
  // The whole nest's assumptions leave the record alone.
  EXPECT_EQ(1u, B->getAssumptions(nullptr).size());
  EXPECT_TRUE(B->allAssumptionsComputed);
  EXPECT_FALSE(Loop->assumptionType3);

  // On request, heap assumptions are shown too.
  getMirzelConfig()->printHeapAssumptions = true;
  Relations.clear();
  Locations.clear();
  auto B2 = entered(x, enter({{x, n}}),
                    {transition({{x, minus(x, num(1))}}, {L})}, Sign, Heap);
  EXPECT_EQ("1 + max(n, 0) assuming { (>= x 0) (< x n) }\n",
            B2->toString(L, 1));
}

//===----------------------------------------------------------------------===//
// Invariant proofs
//===----------------------------------------------------------------------===//

// i starts at 1; one step raises it by 1, another sets it to -5; n steps in
// all.
TEST_F(Bound3EvaluationTest, InvariantsAreProvedOnlyWhenTheyHold) {
  Handle<XVariable const> i = local("i", L);
  auto B =
      entered(x, enter({{x, n}, {i, num(1)}}),
              {transition({{x, minus(x, num(1))}, {i, plus(i, num(1))}}, {L}),
               transition({{x, minus(x, num(1))}, {i, num(-5)}}, {L})});
  struct Case {
    char const *What;
    Term Invariant;
    bool Proved;
  } Cases[] = {
      {"-5 <= i", XCmpExpr::createLE(num(-5), i), true},
      {"i >= -5", XCmpExpr::createGE(i, num(-5)), true},
      // i is at most max(n, 0) + 1.
      {"i <= n + 1", XCmpExpr::createLE(i, plus(n, num(1))), false},
      {"i < max(n, 0) + 2",
       XCmpExpr::createLT(i, plus(XACIExpr::createMax(Int, n, num(0)), num(2))),
       true},
      // False: i reaches -5. Its negation's upper bound is 5, which must be
      // negated back before it says anything about i.
      {"0 <= i", XCmpExpr::createLE(num(0), i), false},
      {"i > -2", XCmpExpr::createGT(i, num(-2)), false},
  };
  for (Case const &C : Cases) {
    SCOPED_TRACE(C.What);
    EXPECT_EQ(C.Proved, B->proveInvariant(C.Invariant));
  }

  // Neither sides that both change, nor an equation or a disequation, can
  // be shown from an upper bound: no solver is asked.
  for (Term const &Invariant :
       {Term(XCmpExpr::createLT(x, i)), Term(XCmpExpr::createEQ(i, num(1))),
        Term(XCmpExpr::createNEQ(i, num(7)))}) {
    SCOPED_TRACE(text(Invariant));
    EXPECT_FALSE(
        asksSolver([&] { EXPECT_FALSE(B->proveInvariant(Invariant)); }));
  }
  // A failed bound is no proof.
  Handle<XVariable const> Local = XVariable::create(Int, false, "k.loc");
  EXPECT_FALSE(B->proveInvariant(XCmpExpr::createLE(num(0), Local)));
}

// The path into the loop gives i the value -7, where -5 <= i does not hold.
TEST_F(Bound3EvaluationTest, AnInvariantMustHoldOnEntry) {
  Handle<XVariable const> i = local("i", L);
  auto B = entered(x, enter({{x, n}, {i, num(1)}}),
                   {transition({{x, minus(x, num(1))}}, {L})});
  Term Invariant = XCmpExpr::createLE(num(-5), i);
  EXPECT_TRUE(B->proveInvariant(Invariant));

  Handle<XPathSubstitution> Init = XPathSubstitution::create();
  Init->addSubstitution(L, substitution({{i, num(-7)}}));
  std::vector<Term> None;
  L->incomingPaths[Entry].insert(
      XPath::create(XConditionSet::create(None.begin(), None.end()), Init,
                    Handle<XPath::VariableSet>(new XPath::VariableSet()),
                    Handle<XPath::LocationVector>()));
  EXPECT_FALSE(B->proveInvariant(Invariant));
}

//===----------------------------------------------------------------------===//
// Reaching variables
//===----------------------------------------------------------------------===//

TEST_F(Bound3EvaluationTest, VariablesThatReachAVariable) {
  Handle<XVariable const> z = local("z", L);
  // A step of L that records at L: x takes y + 1, y takes x.
  Handle<TransitionSystem::Transition> T = TransitionSystem::Transition::create(
      XConditionSet::create(std::vector<Term>().begin(),
                            std::vector<Term>().end()),
      XSubstitution::create(), Root);
  T->addSubstitution(L, substitution({{x, plus(y, num(1))}, {y, x}, {z, z}}));
  Locations[L].insert(CT(new CounterSystem::CounterTransition(
      XSubstitution::create(), XSubstitution::create(), XSubstitution::create(),
      T)));
  auto B = bare();

  EXPECT_EQ((TheBound3::VariableSet{x, y}), B->getReachingVariables(x));
  EXPECT_EQ((TheBound3::VariableSet{x, y}), B->getReachingVariables(y));
  EXPECT_EQ(TheBound3::VariableSet{z}, B->getReachingVariables(z));
  EXPECT_TRUE(B->isReaching(y, x));
  EXPECT_FALSE(B->isReaching(x, z));

  EXPECT_EQ("THERE IS A CYCLIC VAR: y\n",
            captured([&] { B->checkOnCyclicDependencies(plus(y, n), x); }));
  EXPECT_EQ("", captured([&] { B->checkOnCyclicDependencies(z, x); }));
}

} // namespace
