//===- UpdateClassificationTest.cpp - How transitions change a term -------===//

#include "UpdateChainFixture.h"

#include "common/MirzelStat.h"

#include <vector>

using namespace mirzel;
using namespace mirzel::library;

namespace {

typedef Handle<XVariable const> Var;

// The questions are asked about the transitions of the relation map, which
// each test fills after building the method over a proof without levels.
class UpdateClassificationTest : public UpdateChainTest {
protected:
  UpdateClassificationTest()
      : Bound(bound(SCS::RnkFnctForEdgeFreeSys::create(system({x})), {})) {}
  /// The nest's only transition becomes T.
  CT only(CT T) {
    Relations.clear();
    Relations[R()].push_back(T);
    return T;
  }
  Term lt(Term A, Term B) { return XCmpExpr::createLT(A, B); }
  Term le(Term A, Term B) { return XCmpExpr::createLE(A, B); }

  Var i = local("i", Header), j = local("j", Header);
  std::unique_ptr<TheBound> Bound;
};

TEST_F(UpdateClassificationTest, WithoutTransitionsEverythingStaysPut) {
  EXPECT_TRUE(Bound->isConstantReset(i));
  EXPECT_TRUE(Bound->isConstantIncrement(i, times(num(2), i)));
  EXPECT_FALSE(Bound->rfIsUpdatedGlobally(i));
}

TEST_F(UpdateClassificationTest, FixedResetsAndFixedIncrements) {
  only(step({{i, plus(i, num(1))}}));
  // Values fixed on entry stay put, whatever the transitions.
  EXPECT_TRUE(Bound->isConstantReset(n));
  EXPECT_FALSE(Bound->isConstantReset(i));
  EXPECT_TRUE(Bound->isConstantReset(j));
  EXPECT_TRUE(Bound->isConstantIncrement(i, plus(i, num(1))));
  EXPECT_TRUE(Bound->rfIsUpdatedGlobally(i));
  EXPECT_FALSE(Bound->rfIsUpdatedGlobally(neg(i)));

  only(step({{i, times(num(2), i)}}));
  // The difference i becomes 2i.
  EXPECT_FALSE(Bound->isConstantIncrement(i, times(num(2), i)));
}

TEST_F(UpdateClassificationTest, ResetOfTheSymbolicVariables) {
  EXPECT_TRUE(Bound->isReset(plus(n, num(1)), step({{i, n}})));
  EXPECT_TRUE(Bound->isReset(i, step({{i, j}})));
  EXPECT_TRUE(Bound->isReset(i, step({{i, n}})));
  EXPECT_FALSE(Bound->isReset(i, step({{i, plus(i, num(1))}})));
  EXPECT_FALSE(Bound->isReset(i, step({{j, n}})));
  EXPECT_FALSE(Bound->isReset(i, step({{i, i}})));
}

TEST_F(UpdateClassificationTest, UpdateMustBeAbleToMakeThePositiveValueLarger) {
  EXPECT_TRUE(
      Bound->rfIsUpdated(i, step({{i, plus(i, num(1))}}), plus(i, num(1))));
  EXPECT_FALSE(
      Bound->rfIsUpdated(i, step({{i, minus(i, num(1))}}), minus(i, num(1))));
  // Under i < 0 the new value i + 1 is never positive; the guard alone
  // decides then.
  CT Negative = step({{i, plus(i, num(1))}}, {lt(i, num(0))});
  EXPECT_TRUE(Bound->rfIsUpdated(i, Negative, plus(i, num(1))));
  // The guard rules the increase out.
  CT Stuck = step({{i, j}}, {le(j, i)});
  EXPECT_FALSE(Bound->rfIsUpdated(i, Stuck, j));
}

TEST_F(UpdateClassificationTest, GuardBoundsOverValuesFixedOnEntry) {
  XType const *Real = Types.getRealType();
  Var r = local("r", Header, Real);
  Var nr = local("nr", Entry, Real);
  struct Case {
    char const *what;
    Term term;
    Term guard;
    Term expected;
  } Cases[] = {
      {"i < n", i, lt(i, n), minus(n, num(1))},
      {"i <= n", i, le(i, n), n},
      {"i + 2 under i < n", plus(i, num(2)), lt(i, n),
       minus(plus(n, num(2)), num(1))},
      {"real r < nr", r, lt(r, nr), Term()},
      {"no bound for j", j, lt(i, n), Term()},
      {"bound not fixed on entry", i, lt(i, j), Term()},
  };
  for (Case const &C : Cases)
    EXPECT_TRUE(same(C.expected, Bound->substituteSymbolicVariables(
                                     C.term, step({}, {C.guard}))))
        << C.what;
}

TEST_F(UpdateClassificationTest, ArrayElementsAndPointersAreClassified) {
  Var a = local("a", Entry, Types.getArrayType(Int));
  Term AtI = XArrayAccess::create(Int, a, i);
  only(step({{i, plus(i, num(1))}, {j, plus(j, AtI)}}));

  // Nothing to rewrite: nothing found.
  auto Plain = Bound->handleUpdatesAlaArray(
      0, Relations.begin()->second.front(), j, plus(j, num(1)), true);
  EXPECT_FALSE(Plain.first);
  EXPECT_TRUE(Plain.second);

  // a[i] read as an element at a fixed position: j grows by it each time.
  getMirzelStat()->amortizedComplexityLoops.clear();
  auto Element = Bound->handleUpdatesAlaArray(
      3, Relations.begin()->second.front(), j, plus(j, AtI), true);
  ASSERT_TRUE(Element.first);
  EXPECT_TRUE(Element.second);
  EXPECT_NE(std::string::npos, show(Element.first).find('?'))
      << show(Element.first);
  EXPECT_EQ(3, Bound->maxConstantIncrementRF);
  EXPECT_EQ(1u,
            getMirzelStat()->amortizedComplexityLoops.count("prog.bc -F f"));
  // Reset to a fixed element.
  auto Reset = Bound->handleUpdatesAlaArray(
      0, Relations.begin()->second.front(), j, AtI, true);
  EXPECT_TRUE(Reset.second);
  auto *Fixed = llvm::dyn_cast_or_null<XArrayAccess>(Reset.first.get());
  ASSERT_TRUE(Fixed) << text(Reset.first);
  EXPECT_EQ(a.get(), Fixed->getBase().get());
  EXPECT_EQ("?", llvm::cast<XVariable>(Fixed->getIndex().get())->getVarName());

  // A pointer read through its shadow: moved by one, an increment.
  XPointerType const *PtrType = Types.getPointerType(Int, Memory);
  Var p = local("p", Header, PtrType);
  Var pInt = local("p_int", Header);
  Shadows->integerShadows[p] = pInt;
  Shadows->shadowedVariables[pInt] = p;
  CT Move = only(step({{p, XACExpr::createSum(PtrType, p, num(1))},
                       {pInt, plus(pInt, num(1))}}));
  auto Moved = Bound->handleUpdatesAlaArray(
      0, Move, p, XACExpr::createSum(PtrType, p, num(1)), false);
  ASSERT_TRUE(Moved.first);
  EXPECT_FALSE(Moved.second);
  EXPECT_EQ("1", show(Moved.first));
  EXPECT_EQ(3, Bound->maxConstantIncrementRF);
}

// A step with remainders or divisions that can rise is seen to rise at a
// sample point, before the solver searches for one, also where it takes
// values past the small ones or a sum typed by no number; a step that
// never rises, or one without divisions, is left to the solver.
TEST_F(UpdateClassificationTest,
       RisingStepsWithDivisionsAreSeenAtSamplePoints) {
  XType const *Unsigned = Types.getUnsignedIntegerType();
  Var u = XVariable::create(Unsigned, false, "u");
  auto rem = [&](Term A, long B) {
    return Term(XBinaryOpExpr::createRem(Int, A, num(B)));
  };
  auto half = [&](Term A) {
    return Term(XBinaryOpExpr::create(Int, XBinaryOpExpr::DIV, A, num(2),
                                      XBinaryOpExpr::NONE));
  };
  struct Case {
    char const *what;
    Term before, after;
    std::vector<Var> unknowns;
    bool seen;
  } const Cases[] = {
      {"next remainder", rem(i, 5), rem(plus(i, num(1)), 5), {i}, true},
      {"remainder of a sum",
       rem(plus(i, j), 7),
       rem(plus(j, num(3)), 7),
       {i, j},
       true},
      {"halved sum over an unsigned",
       half(plus(u, i)),
       half(plus(u, u)),
       {u, i},
       true},
      {"only past small values",
       num(0),
       half(half(half(half(half(half(i)))))),
       {i},
       true},
      {"sum of no numeric type",
       half(i),
       XACExpr::createSum(Types.getOpaqueType(), half(i), num(1)),
       {i},
       true},
      {"never above", half(i), minus(half(i), num(1)), {i}, false},
      {"linear", i, plus(i, num(1)), {i}, false},
  };
  for (Case const &C : Cases)
    EXPECT_EQ(C.seen, Bound->risesAtSamplePoint(C.before, C.after, C.unknowns))
        << C.what;
}

// An equation with divisions or remainders over plain variables that fails
// at a point of small values is refuted there, before the solver searches;
// one that holds everywhere (the division rounds toward zero at the points
// as in the solver's own reading), one without divisions and one over
// another leaf are left to the solver. Either way the root implies what the solver proves.
TEST_F(UpdateClassificationTest, EquationsWithDivisionsRefutedAtSamplePoints) {
  auto rem = [&](Term A, long B) {
    return Term(XBinaryOpExpr::createRem(Int, A, num(B)));
  };
  auto half = [&](Term A) {
    return Term(XBinaryOpExpr::create(Int, XBinaryOpExpr::DIV, A, num(2),
                                      XBinaryOpExpr::NONE));
  };
  auto eq = [](Term A, Term B) {
    return Term(XCmpExpr::create(XCmpExpr::EQ, A, B));
  };
  Var a = local("a", Entry, Types.getArrayType(Int));
  Term Loaded = XArrayAccess::create(Int, a, i);
  struct Case {
    char const *what;
    Term equation;
    bool refuted, implied;
  } const Cases[] = {
      {"remainder after a pass", eq(rem(i, 5), rem(plus(i, num(1)), 5)), true,
       false},
      {"halved sum steps alike",
       eq(minus(half(plus(i, j)), j),
        minus(half(plus(plus(i, j), num(3))), plus(j, num(1)))),
       true, false},
      {"half of a double", eq(half(times(num(2), i)), i), false, true},
      {"half of a doubled sum",
       eq(half(plus(times(num(2), i), times(num(2), j))), plus(i, j)), false,
       true},
      {"toward zero", eq(half(neg(i)), neg(half(i))), false, true},
      {"linear", eq(i, plus(i, num(1))), false, false},
      {"over an element", eq(rem(Loaded, 3), rem(plus(Loaded, num(1)), 3)),
       false, false},
  };
  for (Case const &C : Cases) {
    EXPECT_EQ(C.refuted, Bound->refutedAtSamplePoint(C.equation)) << C.what;
    EXPECT_EQ(C.implied, Bound->rootImplies(C.equation)) << C.what;
  }
}

// An increase with divisions that a point of small values shows under the
// guard is admitted there; one the guard rules out, or one that never
// comes, is still refused by the solver.
TEST_F(UpdateClassificationTest, IncreasesWithDivisionsUnderGuards) {
  auto half = [&](Term A) {
    return Term(XBinaryOpExpr::create(Int, XBinaryOpExpr::DIV, A, num(2),
                                      XBinaryOpExpr::NONE));
  };
  struct Case {
    char const *what;
    std::vector<Term> guard;
    Term after;
    bool increases;
  } const Cases[] = {
      {"halved sum under a bound", {lt(i, num(10))}, half(plus(i, j)), true},
      {"halved sum the guard rules out",
       {le(j, i), lt(i, num(10))},
       half(plus(i, j)),
       false},
      {"never above", {lt(i, num(10))}, minus(half(i), num(1)), false},
  };
  for (Case const &C : Cases) {
    CT Step = step({{i, C.after}}, C.guard);
    EXPECT_EQ(C.increases, Bound->rfIsUpdated(i, Step, C.after)) << C.what;
  }
}

// One step moves two pointers: a term over both is read through both
// shadows, and the two moves add up.
TEST_F(UpdateClassificationTest, SeveralPointersMovedByOneStep) {
  XPointerType const *PtrType = Types.getPointerType(Int, Memory);
  Var p = local("p", Header, PtrType), q = local("q", Header, PtrType);
  Var pInt = local("p_int", Header), qInt = local("q_int", Header);
  for (auto [Pointer, Shadow] : {std::make_pair(p, pInt), {q, qInt}}) {
    Shadows->integerShadows[Pointer] = Shadow;
    Shadows->shadowedVariables[Shadow] = Pointer;
  }
  auto movedBy = [&](Var const &V, long By) {
    return Term(XACExpr::createSum(PtrType, V, num(By)));
  };
  Term Gap = minus(XCastExpr::create(Int, q), XCastExpr::create(Int, p));
  struct Case {
    char const *what;
    Bindings step;
    char const *update;
    bool reset;
  } const Cases[] = {
      {"both forward",
       {{p, movedBy(p, 1)},
        {q, movedBy(q, 2)},
        {pInt, plus(pInt, num(1))},
        {qInt, plus(qInt, num(2))}},
       "1",
       false},
      {"q takes over p",
       {{p, movedBy(p, 1)}, {q, p}, {pInt, plus(pInt, num(1))}, {qInt, pInt}},
       "-1",
       true},
  };
  for (Case const &C : Cases) {
    CT Step = only(step(C.step));
    auto Answer = Bound->handleUpdatesAlaArray(
        0, Step, Gap, Bound->performCounterTransition(Gap, Step), false);
    ASSERT_TRUE(Answer.first) << C.what;
    EXPECT_EQ(C.update, show(Answer.first)) << C.what;
    EXPECT_EQ(C.reset, Answer.second) << C.what;
  }
}

TEST_F(UpdateClassificationTest, LoopsWithNonConstantUpdatesAreMarked) {
  XControlLocation *LA = loop("la"), *LB = loop("lb");
  Tree->addSubLoop(new LoopTree(LA));
  Tree->addSubLoop(new LoopTree(LB));
  Record.setTopLevelLoop(Entry, 1);
  MirzelResult::LoopResult *A =
      Record.addSubLoop(Record.topLevelLoop, LA, 2, 3);
  MirzelResult::LoopResult *B =
      Record.addSubLoop(Record.topLevelLoop, LB, 4, 5);
  CT TA = step({{i, plus(i, num(1))}, {j, n}}, {lt(i, n)});
  CT TB = step({{j, minus(j, num(1))}}, {XCmpExpr::createGT(j, num(0))});
  CT TB2 = step({{j, minus(j, num(2))}}, {XCmpExpr::createGT(j, num(0))});
  Relations.clear();
  Term OuterNorm = minus(n, i);
  auto Nest = bound(sequence({{LA, R().down(OuterNorm, num(0)), {TA}},
                              {LB, R().down(j, num(0)), {TB, TB2}}},
                             {OuterNorm, j}),
                    {});
  EXPECT_EQ(LB, Nest->getXControlLocation(TB));

  // Bounds at the header: every loop of the ranking function is marked.
  for (bool Compare : {false, true}) {
    B->nonConstantUpdateInSCC = false;
    Nest->addToLocationsWithNonConstUpdate(1, TA, Compare);
    EXPECT_TRUE(B->nonConstantUpdateInSCC) << Compare;
    EXPECT_FALSE(A->nonConstantUpdateInSCC || B->influencedByOtherSCC);
  }

  // Bounds at the entry: an update from another top-level loop, or from
  // the ranking function's own one.
  B->nonConstantUpdateInSCC = false;
  getMirzelConfig()->enableBackwardSubstitution = true;
  EXPECT_EQ(LA, Nest->getTopLevelParent(LA));
  Nest->addToLocationsWithNonConstUpdate(1, TA, false);
  EXPECT_EQ(LB, Nest->recordedRFLoop);
  EXPECT_EQ(LA, Nest->recordedUpdateLoop);
  Nest->addToLocationsWithNonConstUpdate(1, TA, true);
  EXPECT_TRUE(B->influencedByOtherSCC);
  EXPECT_FALSE(B->nonConstantUpdateInSCC);
  Nest->addToLocationsWithNonConstUpdate(1, TB2, true);
  EXPECT_TRUE(B->nonConstantUpdateInSCC);
  EXPECT_FALSE(A->influencedByOtherSCC || A->nonConstantUpdateInSCC);
}

} // namespace
