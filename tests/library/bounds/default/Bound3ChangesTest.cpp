//===- Bound3ChangesTest.cpp - May-increase, resets and increments --------===//

#include "Bound3Fixture.h"

#include "library/bounds/default/BoundTermVisitors.h"

using namespace mirzel;
using namespace mirzel::library;

namespace {

class Bound3ChangesTest : public Bound3Test {
protected:
  Bound3ChangesTest() {
    x = local("x", L);
    y = local("y", L);
    z = local("z", L);
  }

  /// Every transition runs once per step of z, which bounds them all: each
  /// gets the bound term z.
  std::unique_ptr<TheBound3>
  countedByZ(std::vector<std::pair<CT, XControlLocation const *>> const &Ts) {
    Handle<StandardSizeChangeSystem> S = system({z});
    Rel Down = selfLoops(S, {R().down(z, num(0))})[0];
    for (auto const &T : Ts)
      file(T.second, Down, T.first);
    return bound(SCS::RankingFunction::create(S, Manager));
  }
  /// A transition at L that passes L, with z decreasing on it.
  CT step(Bindings Update) {
    Update.push_back({z, minus(z, num(1))});
    return transition(Update, {L});
  }

  static std::string textOf(TheBound3::XIncrements const &I) {
    std::string S;
    // Amounts taken over from another norm print after its name.
    for (auto const &Entry : I) {
      S += text(Entry.first) + ":";
      for (auto const &Flow : Entry.second)
        for (Term const &A : Flow.second)
          S += " " + (Flow.first ? text(Flow.first) + ">" : "") + text(A);
      S += ";";
    }
    return S;
  }
  static std::string textOf(TheBound3::XResets const &Rs) {
    std::string S;
    for (auto const &Entry : Rs) {
      S += text(Entry.first) + ": values";
      for (Term const &V : Entry.second->resetValues)
        S += " " + text(V);
      S += ", added";
      for (Term const &A : Entry.second->addedTerms)
        S += " " + text(A);
      S += ";";
    }
    return S;
  }
  Handle<XVariable const> x, y, z;
};

TEST_F(Bound3ChangesTest, NearestVariablesOfATerm) {
  XControlLocation *Inner = loop("inner", L);
  XControlLocation *Beside = loop("beside");
  Handle<XVariable const> i = local("i", Inner);
  Handle<XVariable const> b = local("b", Beside);
  struct Case {
    char const *What;
    Term T;
    XControlLocation const *Location;
    TheBound3::VariableSet Variables;
  } Cases[] = {
      {"a constant", num(3), nullptr, {}},
      {"only variables of the entry", plus(n, m), nullptr, {}},
      {"an outer and an inner variable", plus(plus(x, i), y), Inner, {i}},
      {"two at the same location", plus(x, y), L, {x, y}},
      // Not nested in each other: the first met wins.
      {"locations side by side", plus(x, b), L, {x}},
      {"a value on entry", Term(XInitialValue::create(i)), nullptr, {}},
  };
  for (Case const &C : Cases) {
    SCOPED_TRACE(C.What);
    auto Found = defaultmethod::getVarsIn(C.T, Program);
    EXPECT_EQ(C.Location, Found.first);
    EXPECT_EQ(C.Variables, Found.second);
  }
}

TEST_F(Bound3ChangesTest, WhichTransitionsMayIncreaseANorm) {
  struct Case {
    char const *What;
    Bindings Update;
    bool Assumed;
    bool Increases;
    bool Solver;
  } Cases[] = {
      {"x := x + 1", {{x, plus(x, num(1))}}, false, true, false},
      {"x := x - 1", {{x, minus(x, num(1))}}, false, false, false},
      {"x untouched", {{y, num(0)}}, false, false, false},
      // Nothing known of y: undecided, which counts as an increase.
      {"x := x - y", {{x, minus(x, y)}}, false, true, true},
      {"x := x - y with y > 0 assumed", {{x, minus(x, y)}}, true, false, true},
  };
  for (Case const &C : Cases) {
    SCOPED_TRACE(C.What);
    Locations.clear();
    CT T = transition(C.Update, {L});
    Locations[L].insert(T);
    auto B = bare();
    if (C.Assumed)
      B->boundTermAssumptions[x].insert(XAssumption::create(
          XCmpExpr::createGT(y, num(0)), XAssumption::StepSign));
    EXPECT_EQ(C.Solver, asksSolver([&] { B->determineMayIncrease(x, L); }));
    EXPECT_EQ(C.Increases, B->mayIncreaseTransitions.count(x) != 0);
    if (C.Increases) {
      EXPECT_EQ(TheBound3::TransitionSet{T}, B->mayIncreaseTransitions.at(x));
    }
  }
}

TEST_F(Bound3ChangesTest, TransitionsUpdatingALocationIncludeThosePassingIt) {
  XControlLocation *Outer = loop("outer");
  CT Own = transition({}), Passing = transition({}, {L}),
     Elsewhere = transition({}, {Outer});
  Locations[L].insert(Own);
  Locations[Outer].insert(Passing);
  Locations[Outer].insert(Elsewhere);
  auto B = bare();
  EXPECT_EQ((TheBound3::TransitionSet{Own, Passing}),
            B->getTransitionsUpdating(L));
  EXPECT_EQ(&B->getTransitionsUpdating(L), &B->getTransitionsUpdating(L));
  EXPECT_EQ(Outer, B->getLocation(Passing));
  EXPECT_EQ(nullptr, B->getLocation(transition({})));
  EXPECT_FALSE(B->getPotential(Own));
}

// Two nested levels: x bounds t1, y below it bounds t2; t1 comes in to
// y's level, so what t1 does to y is what y's bound adds up.
TEST_F(Bound3ChangesTest, WhatTheEnclosingLevelDoesToTheInnerNorm) {
  struct Case {
    char const *What;
    Bindings ToY;
    std::string Resets, Increments;
  } Cases[] = {
      {"y := y + 1", {{y, plus(y, num(1))}}, "", "x: 1;"},
      {"y := y + n", {{y, plus(y, n)}}, "", "x: n;"},
      {"y := 0", {{y, num(0)}}, "x: values 0, added 0;", ""},
      {"y := n + 3",
       {{y, plus(n, num(3))}},
       "x: values 0, added (+ n 3 );",
       ""},
  };
  for (Case const &C : Cases) {
    SCOPED_TRACE(C.What);
    Relations.clear();
    Locations.clear();
    Term Zero = num(0);
    Handle<StandardSizeChangeSystem> S = system({x, y});
    std::vector<Rel> Rs =
        selfLoops(S, {R().down(x, Zero), R().down(y, Zero).change(x, SCS::eq)});
    Bindings Update = C.ToY;
    Update.push_back({x, minus(x, num(1))});
    CT T1 = transition(Update, {L});
    CT T2 = transition({{y, minus(y, num(1))}}, {L});
    file(L, Rs[0], T1);
    file(L, Rs[1], T2);
    auto B = bound(SCS::RankingFunction::create(S, Manager));
    ASSERT_EQ(y.get(), B->transitionBounds.at(T2).get());

    EXPECT_EQ(C.Resets, textOf(*B->getResets(y)));
    EXPECT_EQ(C.Increments, textOf(*B->getIncrements(y)));
    EXPECT_EQ(TheBound3::TransitionSet{T1}, B->mayIncreaseTransitions.at(y));

    // Asked again: the same objects, and no solver.
    Handle<TheBound3::XResets> First = B->getResets(y);
    EXPECT_FALSE(asksSolver([&] {
      EXPECT_EQ(First.get(), B->getResets(y).get());
      B->getIncrements(y);
    }));
  }
}

TEST_F(Bound3ChangesTest, OnlyPositiveIncrementsAreFiled) {
  XControlLocation *Outer = loop("outer");
  Program->dominatedLocations[Outer].insert(L);
  Handle<XVariable const> w = local("w", Outer);
  // The norm changes through its inner variable y only; w stays fixed
  // while the inner loop runs.
  Term Norm = plus(y, w);
  struct Case {
    char const *What;
    Bindings Update;
    std::string Increments;
  } Cases[] = {
      {"y + 1", {{y, plus(y, num(1))}}, "z: 1;"},
      // The norm grows by 4, but its inner part by -1.
      {"y - 1 and w + 5", {{y, minus(y, num(1))}, {w, plus(w, num(5))}}, ""},
  };
  for (Case const &C : Cases) {
    SCOPED_TRACE(C.What);
    Relations.clear();
    Locations.clear();
    CT T = step(C.Update);
    auto B = countedByZ({{T, L}});
    EXPECT_EQ(C.Increments, textOf(*B->getIncrements(Norm)));
    EXPECT_TRUE(B->getResets(Norm)->empty());
    EXPECT_EQ(TheBound3::TransitionSet{T}, B->mayIncreaseTransitions.at(Norm));
  }

  // A norm no transition may increase: empty resets and increments.
  Relations.clear();
  Locations.clear();
  auto B = countedByZ({{step({{y, minus(y, num(1))}}), L}});
  EXPECT_TRUE(B->getIncrements(y)->empty());
  EXPECT_TRUE(B->getResets(y)->empty());
  EXPECT_TRUE(B->mayIncreaseTransitions.at(y).empty());
}

TEST_F(Bound3ChangesTest, AChangeUnderNoBoundTermFails) {
  // Any transition comes in to a norm that is no bound term.
  CT Unbounded = transition({{y, plus(y, num(1))}}, {L});
  Locations[L].insert(Unbounded);
  EXPECT_EQ(Failure::BoundDependsOnUnboundTransition,
            failureOf([&] { bare()->getResets(y); }));

  // y is the bound term of the inner level; Unbounded is no transition of
  // the enclosing level, so its increment does not come in to it, but no
  // level bounds it either: it may add to y without end before a
  // transition of the level carries y on.
  Term Zero = num(0);
  Handle<StandardSizeChangeSystem> S = system({x, y});
  std::vector<Rel> Rs =
      selfLoops(S, {R().down(x, Zero), R().down(y, Zero).change(x, SCS::eq)});
  file(L, Rs[0], transition({{x, minus(x, num(1))}}, {L}));
  file(L, Rs[1], transition({{y, minus(y, num(1))}}, {L}));
  auto B = bound(SCS::RankingFunction::create(S, Manager));
  EXPECT_EQ(Failure::BoundDependsOnUnboundTransition,
            failureOf([&] { B->getIncrements(y); }));

  // A reset there to a local variable of a location would still have to be
  // filed, and has no key to go under.
  Locations[L].insert(
      transition({{x, XVariable::create(Int, false, "k.loc")}}, {L}));
  auto B2 = bound(SCS::RankingFunction::create(S, Manager));
  EXPECT_EQ(Failure::BoundDependsOnUnboundTransition,
            failureOf([&] { B2->getResets(x); }));
}

TEST_F(Bound3ChangesTest, ResetChainsAlongOneTransition) {
  struct Case {
    char const *What;
    bool ResetPaths;
    Bindings Update;
    std::string Resets, Increments;
  } Cases[] = {
      // x takes y + 1, y takes n + 2: the chain ends at n, known on entry.
      // Whatever y is reset to reaches x with the 1 on top of y.
      {"a chain that ends, resetting paths",
       true,
       {{x, plus(y, num(1))}, {y, plus(n, num(2))}},
       "z: values 0, added (+ n 3 );",
       ""},
      {"a chain that ends, values merged",
       false,
       {{x, plus(y, num(1))}, {y, plus(n, num(2))}},
       "z: values y 0, added 1 (+ n 3 );",
       ""},
      // x takes y, y takes x + 2: the chain is back at x, which grows by 2.
      // The accumulated amount is a sum, simplified only when bounded.
      {"a chain back to the norm",
       true,
       {{x, y}, {y, plus(x, num(2))}},
       "",
       "z: (+ 0 2 );"},
      {"a chain back to the norm adding nothing",
       true,
       {{x, y}, {y, x}},
       "",
       ""},
  };
  for (Case const &C : Cases) {
    SCOPED_TRACE(C.What);
    getMirzelConfig()->useResetPaths = C.ResetPaths;
    Relations.clear();
    Locations.clear();
    auto B = countedByZ({{step(C.Update), L}});
    EXPECT_EQ(C.Resets, textOf(*B->getResets(x)));
    EXPECT_EQ(C.Increments, textOf(*B->getIncrements(x)));
  }
}

TEST_F(Bound3ChangesTest, AChainOfMoreThanAHundredValuesFails) {
  std::vector<Handle<XVariable const>> V;
  for (int K = 0; K < 102; ++K)
    V.push_back(local("v" + std::to_string(K), L));
  Bindings Shift;
  for (int K = 0; K + 1 < 102; ++K)
    Shift.push_back({V[K], V[K + 1]});
  auto B = countedByZ({{step(Shift), L}});
  EXPECT_EQ(Failure::AbstractionFailed1,
            failureOf([&] { B->getResets(V[0]); }));

  // A hundred values stay within the limit.
  Relations.clear();
  Locations.clear();
  Shift.pop_back();
  Shift.pop_back();
  auto B2 = countedByZ({{step(Shift), L}});
  EXPECT_EQ(NoFailure, failureOf([&] { B2->getResets(V[0]); }));
}

TEST_F(Bound3ChangesTest, AResetValueKnownOnEntryEndsTheResettingPath) {
  auto B = bare();
  Term Key = m;
  Handle<XVariable const> a = local("a", Entry), c = local("c", Entry);
  struct Case {
    char const *What;
    std::vector<Term> Added;
    std::string Filed;
  } Cases[] = {
      {"nothing added", {}, "values n, added 0;"},
      {"one amount", {a}, "values n, added a;"},
      {"several amounts", {a, c}, "values n, added (max a c );"},
  };
  for (Case const &C : Cases) {
    SCOPED_TRACE(C.What);
    Handle<TheBound3::XResets> Source(new TheBound3::XResets());
    Handle<TheBound3::XResets::AReset> Group(new TheBound3::XResets::AReset());
    Group->resetValues.insert(n);
    for (Term const &A : C.Added)
      Group->valueIncrements[n].insert(A);
    Source->groups[Key] = Group;
    Handle<TheBound3::XResets> Target(new TheBound3::XResets());
    Handle<TheBound3::XIncrements> Increments(new TheBound3::XIncrements());
    TheBound3::TransitionSet None;
    B->computeResettingPaths(Source, None.cbegin(), None.cend(), Target,
                             Increments);
    // m resets the source on no transition of the path: the value goes
    // under a key of the source's own that runs as often as m.
    ASSERT_EQ(1u, Target->size());
    Term Own = Target->begin()->first;
    EXPECT_EQ(text(m), text(B->runOnceTerms[Own]));
    EXPECT_EQ(text(Own) + ": " + C.Filed, textOf(*Target));
    EXPECT_TRUE(Increments->empty());
  }
}

// Amounts added along resetting paths can grow level by level past any use
// (v += w; w = i): an amount of more than a thousand nodes fails the path.
TEST_F(Bound3ChangesTest, AnAmountOfMoreThanAThousandNodesFails) {
  auto B = bare();
  Handle<XVariable const> a = local("a", Entry);
  // A sum is flat: the sum and its operands.
  auto amountOf = [&](int Nodes) {
    Term Sum = a;
    for (int K = 2; K < Nodes; ++K)
      Sum = XACExpr::createSum(a->getType(), Sum, a);
    return Sum;
  };
  struct Case {
    int Nodes;
    int Failure;
  } Cases[] = {{1000, NoFailure}, {1001, Failure::AbstractionFailed1}};
  for (Case const &C : Cases) {
    SCOPED_TRACE(C.Nodes);
    Handle<TheBound3::XResets> Source(new TheBound3::XResets());
    Handle<TheBound3::XResets::AReset> Group(new TheBound3::XResets::AReset());
    Group->resetValues.insert(n);
    Group->valueIncrements[n].insert(amountOf(C.Nodes));
    Source->groups[m] = Group;
    Handle<TheBound3::XResets> Target(new TheBound3::XResets());
    Handle<TheBound3::XIncrements> Increments(new TheBound3::XIncrements());
    TheBound3::TransitionSet None;
    EXPECT_EQ(C.Failure, failureOf([&] {
                B->computeResettingPaths(Source, None.cbegin(), None.cend(),
                                         Target, Increments, a);
              }));
  }
}

// t resets x to a, and swaps a and b; s resets a to b, u resets b to a.
// On t the values a and b are always reset to each other: following their
// resets must end.
TEST_F(Bound3ChangesTest, ResettingPathsThatComeBackEnd) {
  Handle<XVariable const> a = local("a", L), b = local("b", L);
  CT T = step({{x, a}, {a, b}, {b, a}});
  CT S = step({{a, b}});
  CT U = step({{b, a}});
  auto B = countedByZ({{T, L}, {S, L}, {U, L}});
  EXPECT_EQ("z: values a b, added 0 (+ 0 0 );", textOf(*B->getResets(x)));
  EXPECT_EQ((TheBound3::TermSet{a, b}),
            B->expandedResetValues.at(B->getResets(x)));
}

// Values handed round: t0 starts x at n, y and w at 0; t1 sets x from
// y - w and raises w; t2 sets y from x plus an amount and raises w. The
// upper bound of x follows x to y - w, then to x, or to a new value of the
// same variables, on every round. Where a round hands back no more than
// it took, its values take only their other values; otherwise, or where
// the round cannot be measured, the bound fails where the values come
// round. All transitions share a bound term: a group's added amounts go
// with each of its values.
TEST_F(Bound3ChangesTest, ValuesHandedRound) {
  Handle<XVariable const> w = local("w", L);
  struct Case {
    char const *What;
    bool Started;
    Term HandedBack;
    std::string Bound;
    /// A value on the way round, whose bound rests on the bound under way
    /// at the round's start and is not kept.
    Term OnTheWay;
  } Cases[] = {
      {"handed back less w", true, plus(x, w), "(max n 0 )", minus(y, w)},
      {"handed back larger", true, plus(plus(x, w), num(2)), "", Term()},
      // y from x: y - w comes back as x - w, then as y - 2 * w, ...: each
      // round lowers it by what w grows.
      {"a new value every round", true, Term(x),
       "(+ (max n 0 ) (max n -1 0 ) )", minus(x, w)},
      // Without a start of w, how much a round changes is unknown.
      {"a round that cannot be measured", false, Term(x), "", Term()},
  };
  for (Case const &C : Cases) {
    SCOPED_TRACE(C.What);
    Relations.clear();
    Locations.clear();
    std::vector<std::pair<CT, XControlLocation const *>> Ts = {
        {step({{x, minus(y, w)}, {w, plus(w, num(1))}}), L},
        {step({{y, C.HandedBack}, {w, plus(w, num(1))}}), L}};
    if (C.Started)
      Ts.push_back({step({{x, n}, {y, num(0)}, {w, num(0)}}), L});
    auto B = countedByZ(Ts);
    if (C.Bound.empty()) {
      EXPECT_EQ(Failure::ExpressionUpperBoundLoops,
                failureOf([&] { B->ExpressionUpperBound(x); }));
    } else {
      EXPECT_EQ(C.Bound, text(simplify(B->ExpressionUpperBound(x))));
      EXPECT_EQ(0u, B->expressionUpperBounds.count(C.OnTheWay));
    }
    EXPECT_TRUE(B->valuePath.empty());
    EXPECT_TRUE(B->openRounds.empty());
  }
}

// Eight values, each set from any other less w on a transition of its
// own: every order of them is a path to follow, far too many to follow
// all. The rounds stop opening after a limit, and the bound fails soon.
TEST_F(Bound3ChangesTest, ValuesHandedAmongManyFailSoon) {
  Handle<XVariable const> w = local("w", L);
  std::vector<Handle<XVariable const>> V;
  for (int K = 0; K < 8; ++K)
    V.push_back(local("v" + std::to_string(K), L));
  std::vector<std::pair<CT, XControlLocation const *>> Ts;
  Bindings Start = {{w, num(0)}};
  for (auto const &A : V) {
    Start.push_back({A, n});
    for (auto const &B : V)
      if (A != B)
        Ts.push_back({step({{A, minus(B, w)}, {w, plus(w, num(1))}}), L});
  }
  Ts.push_back({step(Start), L});
  auto B = countedByZ(Ts);
  EXPECT_EQ(Failure::ExpressionUpperBoundLoops,
            failureOf([&] { B->ExpressionUpperBound(V[0]); }));
  EXPECT_EQ(2000u, B->roundBoundsComputed);
}

// The parts of a value bounded apart are no round: x / 2 is bounded by the
// bound of x, which has the same changing parts.
TEST_F(Bound3ChangesTest, APartOfAValueIsNoRound) {
  CT Reset = step({{x, n}});
  CT Down = step({{x, minus(x, num(1))}});
  auto B = countedByZ({{Reset, L}, {Down, L}});
  Term Half =
      XBinaryOpExpr::create(Int, XBinaryOpExpr::DIV, x, num(2),
                            XBinaryOpExpr::NONE);
  EXPECT_EQ("(/ n 2)", text(simplify(B->ExpressionUpperBound(Half))));
}

} // namespace
