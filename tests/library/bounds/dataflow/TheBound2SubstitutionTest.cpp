//===- TheBound2SubstitutionTest.cpp - Bounds of terms --------------------===//

#include "TheBound2Fixture.h"

#include <algorithm>
#include <vector>

using namespace mirzel;
using namespace mirzel::library;

namespace {

/// The cached bounds: Ui/Li for i, Uj/Lj for j, Ua/La for a; all defined
/// on entry, so they count as fixed.
class TheBound2SubstitutionTest : public TheBound2Test {
protected:
  // The bounds are written straight into the caches, so getBound can be tested without the
  // computation that would fill them. k gets no entry and stands for a variable whose bound is
  // unknown. Ui and the others are declared further down, yet as members they are initialised
  // before this body runs.
  TheBound2SubstitutionTest() {
    TheBound2 &M = method();
    M.upperVariableBounds[i] = Ui;
    M.lowerVariableBounds[i] = Li;
    M.upperVariableBounds[j] = Uj;
    M.lowerVariableBounds[j] = Lj;
    M.upperVariableBounds[a] = Ua;
    M.lowerVariableBounds[a] = La;
  }
  Term bound(BoundModus Modus, Term T) { return method().getBound(Modus, T); }
  Term range(Term Low, Term High) {
    return Env->artificialXTerms.createRange(Low, High);
  }
  Term ite(Term C, Term A, Term B) { return XITEExpr::create(Int, C, A, B); }
  Term gep(Term Base, Term Offset) {
    return XGetElementPtr::create(IntPtr, Base, Offset, {});
  }
  // The function variable comes from the artificial terms' own deref functions, which sets it
  // apart from a plain function such as F: deref(a) becomes deref(Ua), while f(n, i) ends up
  // inside a Max.
  Term deref(Term T) {
    ArtificialXTerms &A = Env->artificialXTerms;
    return XFunctionApp::create(
        A.getFunctionVariable(A.getDerefFunctions(),
                              Types.getFunctionType(Int, Int, false), "Deref"),
        T);
  }
  /// F applied to Arguments, read in no memory state.
  Term apply(Term F, std::vector<Term> Arguments) {
    return XFunctionApp::create(F, Arguments.begin(), Arguments.end(),
                                Handle<XMemoryState>());
  }
  Term bool2(XACIExpr::OpCodes Op, Term A, Term B) {
    return XACIExpr::create(Types.getBooleanType(), Op, A, B);
  }
  /// A pointer's unfolded bound with the given resets and increments (on
  /// one transition, by an RF whose bound is RFBound).
  Handle<TheBound2::MetaVariableBound> meta(BoundModus Modus,
                                            std::vector<Term> Resets,
                                            std::vector<Term> Increments = {},
                                            Term RFBound = Term()) {
    // Resets and increments map a term to the transitions that perform it, here the one Step for
    // all of them. RFBound limits how often the increments run, so it can stay empty when there
    // are none.
    Handle<TheBound2::MetaVariableBound> Meta(
        new TheBound2::MetaVariableBound(Modus, Env.get()));
    Handle<TheBound2::VBUpdatesOverRF> U(new TheBound2::VBUpdatesOverRF());
    U->modus = Modus;
    U->bound = RFBound;
    for (Term const &R : Resets)
      U->resets[R].insert(Step);
    for (Term const &I : Increments)
      U->increments[I].insert(Step);
    Meta->updates.push_back(U);
    return Meta;
  }

  Handle<XVariable const> Ui = local("Ui", Entry), Li = local("Li", Entry),
                          Uj = local("Uj", Entry), Lj = local("Lj", Entry),
                          Ua = local("Ua", Entry), La = local("La", Entry);
  Handle<TransitionSystem::Transition const> Step =
      transition({})->associatedTransition;
  /// An uninterpreted function of two integers, fixed in the loop.
  std::vector<XType const *> TwoInts{Int, Int};
  // The initialiser reads TwoInts, which therefore has to be declared first: members are
  // initialised in order of declaration.
  Handle<XVariable const> F =
      local("f", Entry,
            Types.getFunctionType(TwoInts.begin(), TwoInts.end(), Int, false));
};

// A variable is replaced by its upper or lower bound according to the sign of its position and the
// direction asked for. For i - j from above, i takes Ui and j takes Lj: with i in 1..5 and j in
// 2..3 the largest difference is 5 - 2 = 3.
TEST_F(TheBound2SubstitutionTest, EachVariableTakesTheBoundOfItsPosition) {
  struct Case {
    char const *Name;
    BoundModus Modus;
    Term T, Expected;
  };
  // Both sides are fixed in the loop, so the choice can be kept and each branch bounded on its
  // own. With i in the condition the branch taken is unknown, and the result must cover both: the
  // maximum from above, the minimum from below.
  Term Cond = lt(n, m);
  // A negative constant swaps the bounds: for i in -4..6, i / -2 is largest at -4, giving 2, hence
  // Li. The bound of i % 5 is min(4, max(Ui, 0)): Ui = 3 gives 3, Ui = 9 gives 4 and Ui = -2 gives
  // 0. A varying index or function argument widens to the range Li to Ui.
  std::vector<Case> Cases = {
      {"i - j", modusUpper, minus(i, j), minus(Ui, Lj)},
      {"i - j lower", modusLower, minus(i, j), minus(Li, Uj)},
      // Signs of the bounds unknown: a symbolic divisor or a product of
      // two varying factors has no bound.
      {"i / j", modusUpper, div(i, j), Term()},
      {"i / 2", modusUpper, div(i, num(2)), div(Ui, num(2))},
      {"i / -2", modusUpper, div(i, num(-2)), div(Li, num(-2))},
      // C's remainder lies between 0 and the dividend, and below 5.
      {"i % 5", modusUpper, XBinaryOpExpr::createRem(Int, i, num(5)),
       min(num(4), max(Ui, num(0)))},
      {"-3 × i", modusUpper, times(num(-3), i), times(num(-3), Li)},
      {"-i", modusUpper, neg(i), neg(Li)},
      {"i + j", modusUpper, plus(i, j), plus(Ui, Uj)},
      {"i * j", modusUpper, times(i, j), Term()},
      {"i both ways", modusUpperLower, i, range(Li, Ui)},
      {"max(i, j)", modusUpper, max(i, j), max(Ui, Uj)},
      {"max(i, j) lower", modusLower, max(i, j), max(Li, Lj)},
      {"Max(i)", modusUpper, maxApp(i), maxApp(Ui)},
      {"Max(i) lower", modusLower, maxApp(i), maxApp(Li, false)},
      {"Max(-i) upper", modusUpper, maxApp(neg(i)), maxApp(neg(Li))},
      {"fixed condition", modusUpper, ite(Cond, i, j), ite(Cond, Ui, Uj)},
      {"varying condition", modusUpper, ite(lt(i, n), i, j), max(Ui, Uj)},
      {"varying condition lower", modusLower, ite(lt(i, n), i, j), min(Li, Lj)},
      {"a[0]", modusUpper, XArrayAccess::create(Int, a, num(0)), maxApp(Ua)},
      {"a[0] lower", modusLower, XArrayAccess::create(Int, a, num(0)),
       maxApp(La, false)},
      {"a[i]", modusUpper, XArrayAccess::create(Int, a, i),
       maxApp(array(Ua, Li, Ui))},
      {"Array(a, i, j)", modusUpper, array(a, i, j), array(Ua, Li, Uj)},
      {"address", modusUpper, gep(n, i), gep(n, range(Li, Ui))},
      {"address over fixed", modusUpper, gep(n, m), gep(n, m)},
      {"deref", modusUpper, deref(a), deref(Ua)},
      {"deref inside an access", modusUpper,
       XArrayAccess::create(Int, deref(a), num(0)), maxApp(Ua)},
      {"unknown k stays", modusUpper, plus(k, num(1)), plus(k, num(1))},
      {"and", modusUpper, bool2(XACIExpr::AND, i, n),
       bool2(XACIExpr::AND, range(Li, Ui), n)},
      {"f(n, i)", modusUpper, apply(F, {n, i}),
       maxApp(apply(F, {n, range(Li, Ui)}))},
      {"f(n, i) lower", modusLower, apply(F, {n, i}),
       maxApp(apply(F, {n, range(Li, Ui)}), false)},
  };
  for (Case const &C : Cases) {
    Term Got;
    captured([&] { Got = bound(C.Modus, C.T); });
    EXPECT_TRUE(same(C.Expected, Got)) << C.Name << ": " << text(Got);
  }
}

TEST_F(TheBound2SubstitutionTest, FixedPartsStayTheSameObject) {
  for (Term T :
       {plus(n, m), minus(n, m), neg(n), times(n, num(3)), maxApp(n)}) {
    // Pointers are compared, not structure: with nothing to replace, the input term itself has to
    // come back rather than an equal copy.
    EXPECT_EQ(T.get(), bound(modusUpper, T).get()) << text(T);
  }
  // These are rebuilt even over fixed parts.
  Term Cond = ite(lt(n, m), n, m);
  Term Got = bound(modusUpper, Cond);
  EXPECT_TRUE(same(Cond, Got));
  EXPECT_NE(Cond.get(), Got.get());
  Term Access = XArrayAccess::create(Int, n, num(0));
  EXPECT_TRUE(same(maxApp(n), bound(modusUpper, Access)));
}

TEST_F(TheBound2SubstitutionTest, UnboundablePartsFailTheWholeTerm) {
  getMirzelConfig()->warningLevel = 1;
  // A comparison has no bound here. Inside a sum it empties the whole result although i alone has
  // Ui, because Ui plus an unknown part bounds nothing.
  Term Cmp = lt(i, n);
  std::string Out;
  Out = captured([&] { EXPECT_FALSE(bound(modusUpper, plus(i, Cmp))); });
  EXPECT_EQ("TB2:  VariableBoundSubstitutor: not implemented visitXCmpExpr: " +
                Cmp->getStrExprFlattened(1, true) + "\n",
            Out);
  // From above alone this choice is bounded by max(Ui, Uj); asked for both directions at once,
  // with a varying condition, it is refused.
  Term Branching = ite(Cmp, i, j);
  Out = captured([&] { EXPECT_FALSE(bound(modusUpperLower, Branching)); });
  EXPECT_EQ("TB2:  VariableBoundSubstitutor: not implemented visitXITEExpr: " +
                Branching->getStrExprFlattened(1, true) + "\n",
            Out);

  // A variable without a cached bound stays, and says so.
  Out = captured([&] { EXPECT_TRUE(same(k, bound(modusUpper, k))); });
  EXPECT_EQ("bound not already computed for " + text(k) + "\n", Out);
}

// A stored empty bound (a variable that is only incremented) leaves every
// term over it without a bound: the other side of a subtraction, the other
// branch or operand, or the bounded argument of an artificial term is no
// bound of the whole.
TEST_F(TheBound2SubstitutionTest, AnEmptyPartGivesAnEmptyBound) {
  // The entry exists but is empty, which differs from having no entry: a variable without one
  // stays in the term, whereas this one has an empty bound. Li is untouched.
  method().upperVariableBounds[i] = Term();
  struct Case {
    char const *Name;
    BoundModus Modus;
    Term T;
  };
  // Apart from the quotient and the product, which have no bound even with Ui present, each case
  // needs i's upper bound: directly, through a negated position in the lower direction (j - i is
  // smallest where i is largest), or as the end of a range.
  std::vector<Case> Cases = {
      {"i - j", modusUpper, minus(i, j)},
      {"j - i lower", modusLower, minus(j, i)},
      {"i / j", modusUpper, div(i, j)},
      {"i + j", modusUpper, plus(i, j)},
      {"i * j", modusUpper, times(i, j)},
      {"-i lower", modusLower, neg(i)},
      {"i both ways", modusUpperLower, i},
      {"max(i, j)", modusUpper, max(i, j)},
      {"min(j, -i) lower", modusLower, min(j, neg(i))},
      {"Max(i)", modusUpper, maxApp(i)},
      {"ite fixed", modusUpper, ite(lt(n, m), i, j)},
      {"ite varying", modusUpper, ite(lt(k, m), j, i)},
      {"Array(a, j, i)", modusUpper, array(a, j, i)},
      {"a[i]", modusUpper, XArrayAccess::create(Int, a, i)},
      {"address", modusUpper, gep(n, i)},
      {"deref", modusUpper, deref(i)},
      {"or", modusUpper, bool2(XACIExpr::OR, i, n)},
      {"f(n, i)", modusUpper, apply(F, {n, i})},
      {"f(i, j) lower", modusLower, apply(F, {i, j})},
  };
  for (Case const &C : Cases) {
    Term Got;
    captured([&] { Got = bound(C.Modus, C.T); });
    EXPECT_FALSE(Got) << C.Name << ": " << text(Got);
  }
  // Leaving an operand out still bounds a maximum from below and a minimum
  // from above.
  EXPECT_TRUE(same(Lj, bound(modusLower, max(j, neg(i)))));
  // min(j, i) cannot exceed j and so not Uj, whatever i is; likewise max(j, -i) is at least Lj. In
  // the opposite directions the missing operand could be the deciding one, so the cases above stay
  // empty.
  EXPECT_TRUE(same(Uj, bound(modusUpper, min(j, i))));
}

TEST_F(TheBound2SubstitutionTest,
       PointersAreBoundedByTheirResetsAndIncrements) {
  TheBound2 &M = method();
  // Reset to q only, never incremented: q itself.
  M.upperMetaVariableBounds[p] = meta(modusUpper, {q});
  M.lowerMetaVariableBounds[p] = meta(modusLower, {q});
  EXPECT_TRUE(same(q, bound(modusUpper, p))) << text(bound(modusUpper, p));

  // Incremented by 1 as often as an RF bounded by n runs: q plus 0 to n.
  M.upperMetaVariableBounds[p] = meta(modusUpper, {q}, {num(1)}, n);
  Term Got = bound(modusUpper, p);
  // The last offset is the RF's bound times the largest increment, with 0 as the floor: for n = 4
  // that is 4 × max(0, 1) = 4, so p lies between q and q + 4. The lower entry still holds the
  // plain reset to q.
  EXPECT_TRUE(same(array(q, num(0), simp(times(n, max(num(0), num(1))))), Got))
      << text(Got);

  // Without any unfolded bound the pointer has none.
  M.upperMetaVariableBounds.clear();
  M.lowerMetaVariableBounds.clear();
  std::string Out = captured([&] { EXPECT_FALSE(bound(modusUpper, p)); });
  // Unlike k above, p is not left in place: the result is empty, with a message of its own.
  EXPECT_EQ(text(p) + " is null\n", Out);
}

//===----------------------------------------------------------------------===//
// Condition bounds
//===----------------------------------------------------------------------===//

class ConditionBoundsTest : public TheBound2Test {
protected:
  TheBound2::ConditionBoundSubstitution &conditions() {
    return method().conditionBoundSubstitution;
  }
  // Each term passed in has to be a comparison, as it is converted to a handle of that type. The
  // set keeps its own order, not that of the arguments.
  TheBound2::ConditionBoundSubstitution::ConditionSet
  set(std::vector<Term> Cs) {
    TheBound2::ConditionBoundSubstitution::ConditionSet S;
    for (Term const &C : Cs)
      S.insert(Handle<XCmpExpr const>(C));
    return S;
  }
  /// Structural equality of two condition sets.
  static bool
  sameSet(TheBound2::ConditionBoundSubstitution::ConditionSet const &A,
          TheBound2::ConditionBoundSubstitution::ConditionSet const &B) {
    // Sizes are compared first, since std::equal would otherwise run past the end of a shorter B.
    // Elements are matched by structure because equal terms built separately can be different
    // objects.
    return A.size() == B.size() &&
           std::equal(A.begin(), A.end(), B.begin(),
                      [](Handle<XCmpExpr const> const &X,
                         Handle<XCmpExpr const> const &Y) {
                        return X->compare(Y.get()) == 0;
                      });
  }
};

TEST_F(ConditionBoundsTest, GuardsAreNormalisedToLessOrEqual) {
  Handle<XVariable const> R = local("r", L, Types.getRealType());
  Handle<XVariable const> S = local("s", Entry, Types.getRealType());
  struct Case {
    Term Guard, Expected;
  };
  // For integers i < n is the same as i <= n - 1, and a lower limit becomes an upper one by
  // negation: i > m is -i <= -m - 1. With n = 10, i + 2 < n gives i <= 7. The strict comparison of
  // reals yields nothing: r = 1.5 and s = 2 satisfy r < s but not r <= s - 1.
  std::vector<Case> Cases = {
      {le(i, n), le(i, n)},
      {lt(i, n), le(i, minus(n, num(1)))},
      {ge(i, m), le(neg(i), neg(m))},
      {gt(i, m), le(neg(i), minus(neg(m), num(1)))},
      {lt(plus(i, num(2)), n), le(i, minus(plus(n, num(-2)), num(1)))},
      {eq(i, n), Term()},
      {XCmpExpr::createNEQ(i, n), Term()},
      {lt(R, S), Term()},
  };
  for (Case const &C : Cases) {
    Term Expected = C.Expected ? simp(C.Expected) : Term();
    Term Got = conditions().normalize(C.Guard);
    EXPECT_TRUE(same(Expected, Got))
        << text(C.Guard) << " gave " << text(Got) << ", not " << text(Expected);
  }
}

TEST_F(ConditionBoundsTest, ConjunctionsCountAndTheSetIsKept) {
  XType const *Bool = Types.getBooleanType();
  // Both parts of the conjunction hold on this transition, so each becomes a condition. Of the
  // disjunction either side alone may be false, so it adds nothing, and neither does the equality.
  Handle<TransitionSystem::Transition const> T =
      transition({}, {},
                 {XACIExpr::create(Bool, XACIExpr::AND, lt(i, n), le(j, m)),
                  XACIExpr::create(Bool, XACIExpr::OR, lt(k, n), le(k, m)),
                  eq(k, n)})
          ->associatedTransition;
  auto const &Conditions = conditions().getNormalizedConditions(T);
  EXPECT_TRUE(sameSet(set({simp(le(i, minus(n, num(1)))), simp(le(j, m))}),
                      Conditions));
  EXPECT_EQ(&Conditions, &conditions().getNormalizedConditions(T));

  Handle<TransitionSystem::Transition const> Unguarded =
      transition({})->associatedTransition;
  auto const &None = conditions().getNormalizedConditions(Unguarded);
  EXPECT_TRUE(None.empty());
  EXPECT_EQ(&None, &conditions().getNormalizedConditions(Unguarded));
  // Four calls leave one entry per transition: the empty set of the unguarded one is stored as
  // well.
  EXPECT_EQ(2u, conditions().normalizedConditions.size());
}

TEST_F(ConditionBoundsTest, FindBoundReadsOneConditionPerDirection) {
  TheBound2::ConditionBoundSubstitution &C = conditions();
  Term CastI = XCastExpr::create(Int, i);
  struct Case {
    Term Condition;
    BoundModus Modus;
    Term Expected;
  };
  // The sign of the variable on the left decides the direction: i <= n bounds i from above, while
  // -i <= n says i >= -n and bounds it from below. A constant beside i moves over, so i + 2 <= n
  // gives n - 2. A cast directly around i is looked through, also under a minus, but one around -i
  // is not.
  std::vector<Case> Cases = {
      {le(i, n), modusUpper, n},
      {le(i, n), modusLower, Term()},
      {le(neg(i), n), modusLower, simp(neg(n))},
      {le(neg(i), n), modusUpper, Term()},
      {le(plus(i, num(2)), n), modusUpper, simp(plus(num(-2), n))},
      {le(CastI, n), modusUpper, n},
      {le(neg(CastI), n), modusLower, simp(neg(n))},
      {le(XCastExpr::create(Int, neg(i)), n), modusLower, Term()},
      {le(j, n), modusUpper, Term()},
  };
  for (Case const &Each : Cases) {
    Term Got = C.findBound(i, Each.Modus, set({Each.Condition}));
    EXPECT_TRUE(same(Each.Expected, Got))
        << text(Each.Condition) << " " << getModusName(Each.Modus) << ": "
        << text(Got);
  }

  // The first bound the checker accepts wins; without one, the last found.
  EXPECT_TRUE(same(n, C.findBound(i, modusUpper, set({le(i, j), le(i, n)}))));
  // Neither j nor k is accepted as a bound, and the set's order decides which is found last, so
  // the expected term is read from its last element.
  auto Varying = set({le(i, j), le(i, k)});
  EXPECT_TRUE(same((*Varying.rbegin())->getRight(),
                   C.findBound(i, modusUpper, Varying)));
}

TEST_F(ConditionBoundsTest, ApplyReplacesVariablesByGuardBounds) {
  Handle<TransitionSystem::Transition const> T =
      transition({}, {}, {lt(i, n), ge(j, m)})->associatedTransition;
  TheBound2::ConditionBoundSubstitution &C = conditions();
  // The guard i < n serves as i <= n - 1, so the bound of i + 1 is n - 1 + 1 = n.
  Term Got = C.apply(modusUpper, plus(i, num(1)), T);
  ASSERT_TRUE(Got);
  EXPECT_TRUE(same(simp(n), simp(Got))) << text(Got);
  Got = C.apply(modusUpper, minus(i, j), T);
  ASSERT_TRUE(Got);
  // i takes n - 1 and j takes its lower bound m: with n = 10 and m = 3 that is 9 - 3 = 6, the same
  // as n - (m + 1).
  EXPECT_TRUE(same(simp(minus(n, plus(m, num(1)))), simp(Got))) << text(Got);
  // Only j's lower bound is known: i stays.
  Got = C.apply(modusLower, plus(i, j), T);
  EXPECT_TRUE(same(plus(i, simp(m)), Got)) << text(Got);

  // No variable to bound, none bounded, or only inside an uninterpreted
  // function or a Boolean combination: nothing.
  EXPECT_FALSE(C.apply(modusUpper, plus(n, num(1)), T));
  // k occurs in no guard of T, so the answer is empty rather than k itself.
  EXPECT_FALSE(C.apply(modusUpper, k, T));
  Handle<XVariable const> F =
      XVariable::create(Types.getFunctionType(Int, Int, false), true, "f");
  EXPECT_FALSE(C.apply(modusUpper, XFunctionApp::create(F, i), T));
  EXPECT_FALSE(C.apply(
      modusUpper,
      XACIExpr::create(Types.getBooleanType(), XACIExpr::AND, Term(i), Term(n)),
      T));
  // A pointer without resets stays as it is here.
  EXPECT_TRUE(same(plus(p, simp(minus(n, num(1)))),
                   C.apply(modusUpper, plus(p, i), T)));
}

} // namespace
