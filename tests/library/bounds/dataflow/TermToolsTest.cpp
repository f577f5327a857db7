//===- TermToolsTest.cpp - Term tests and rewriting -----------------------===//

#include "TheBound2Fixture.h"

#include "library/bounds/dataflow/FixedVariables.h"
#include "library/bounds/dataflow/TermChecks.h"
#include "library/bounds/dataflow/TermRewriters.h"
#include "library/bounds/dataflow/TransitionSteps.h"
#include "library/bounds/dataflow/VariablePolarity.h"

#include <map>
#include <set>
#include <vector>

using namespace mirzel;
using namespace mirzel::library;
using dataflowmethod::TermInfo;

namespace {

// Runs the term walkers and rewriters of the dataflow bound method over small hand-built terms,
// from polarity and fixedness to simplification and carrying a term across a transition. Most
// tests send a table of cases through one tool and compare the sets, flags or term it yields.
// Collecting walkers such as TermInfo keep their findings in the object, so the table loops make a
// new one for each case. Variables, Checker and Env come from the fixture, and a test that depends
// on a configuration value sets it before the call concerned.
class TermToolsTest : public TheBound2Test {
protected:
  typedef std::map<Handle<XVariable const>, BoundModus, XTerm::cmpXTerm>
      Polarities;
  typedef TermInfo::VariableSet Vars;
};

// Polarities and operator contexts of the variables of a term.
TEST_F(TermToolsTest, TermInfoRecordsPolarityAndContexts) {
  struct Case {
    char const *Name;
    Term T;
    BoundModus Start;
    Polarities Expected;
    // The sets default to empty, so a case names only the contexts it expects, and those it leaves
    // out are checked to be empty.
    Vars BinaryOp = {}, Product = {}, MinMax = {}, Index = {}, Base = {};
  };
  Term Arr = array(a, i, j);
  // Start is the direction wanted for the whole term, and a subtrahend or divisor turns it round:
  // an upper bound of i - j needs i from above and j from below. In i - i the variable is met both
  // ways, which merges to modusUpperLower. The base of an array and a pointer get both directions
  // at once.
  std::vector<Case> Cases = {
      {"i - j", minus(i, j), modusUpper, {{i, modusUpper}, {j, modusLower}}},
      {"i - j lower",
       minus(i, j),
       modusLower,
       {{i, modusLower}, {j, modusUpper}}},
      {"i / j",
       div(i, j),
       modusUpper,
       {{i, modusUpper}, {j, modusLower}},
       {i, j}},
      {"i + i * j",
       plus(i, times(i, j)),
       modusUpper,
       {{i, modusUpper}, {j, modusUpper}},
       {},
       {i, j}},
      {"i - i", minus(i, i), modusUpper, {{i, modusUpperLower}}},
      {"-i", neg(i), modusUpper, {{i, modusLower}}},
      {"max(i, 1)", max(i, num(1)), modusUpper, {{i, modusUpper}}, {}, {}, {i}},
      {"Array(a, i, j)",
       Arr,
       modusUpper,
       {{a, modusUpperLower}, {i, modusLower}, {j, modusUpper}},
       {},
       {},
       {},
       {i, j},
       {a}},
      {"Min(i) upper", maxApp(i, false), modusUpper, {{i, modusLower}}},
      {"n + 3 (fixed)", plus(n, num(3)), modusUpper, {}},
      {"p + i (pointer)",
       plus(p, i),
       modusUpper,
       {{p, modusUpperLower}, {i, modusUpper}}},
  };
  for (Case const &C : Cases) {
    TermInfo Info(Checker, *Env, C.Start);
    Info.apply(C.T);
    EXPECT_FALSE(Info.failed) << C.Name;
    // For n + 3 the only variable is fixed, so nothing is recorded and hasVariable has to stay
    // false.
    EXPECT_EQ(!C.Expected.empty(), Info.hasVariable) << C.Name;
    EXPECT_EQ(C.Expected, Info.variables) << C.Name;
    EXPECT_EQ(C.BinaryOp, Info.binaryOpVariables) << C.Name;
    EXPECT_EQ(C.Product, Info.productVariables) << C.Name;
    EXPECT_EQ(C.MinMax, Info.minMaxVariables) << C.Name;
    EXPECT_EQ(C.Index, Info.indexVariables) << C.Name;
    EXPECT_EQ(C.Base, Info.baseVariables) << C.Name;
  }
  TermInfo Pointer(Checker, *Env, modusUpper);
  Pointer.apply(plus(p, i));
  // In p + i only p is a pointer; the offset i must not be listed with it.
  EXPECT_EQ(Vars{p}, Pointer.pointerVariables);
}

TEST_F(TermToolsTest, TermInfoFailsOnComparisonsAndOnASecondApply) {
  // The warning text is compared below, so warnings must be switched on before the walk.
  getMirzelConfig()->warningLevel = 1;
  Term Cmp = lt(i, n);
  TermInfo Info(Checker, *Env, modusUpper);
  // The comparison sits inside max in the right summand, so the failure has to surface from a
  // nested term, after j on the left has been recorded.
  std::string Out = captured([&] { Info.apply(plus(j, max(Cmp, i))); });
  EXPECT_TRUE(Info.failed);
  EXPECT_EQ("TB2:  TermInfo: not implemented visitXCmpExpr: " +
                Cmp->getStrExprFlattened(1, true) + "\n",
            Out);
  // What was walked before the comparison stays.
  EXPECT_EQ(1u, Info.variables.count(j));

  getMirzelConfig()->warningLevel = 0;
  TermInfo Twice(Checker, *Env, modusUpper);
  Twice.apply(i);
  EXPECT_FALSE(Twice.failed);
  // One object takes one term: the second apply sets failed and does not walk, so j never enters
  // the map.
  Twice.apply(j);
  EXPECT_TRUE(Twice.failed);
  EXPECT_EQ(0u, Twice.variables.count(j));
}

TEST_F(TermToolsTest, FixednessWhileTheLoopRuns) {
  XControlLocation *Inner = loop("inner", L);
  Handle<XVariable const> Deep = local("deep", Inner);
  dataflowmethod::IsConstantOverTransitions AtL(
      new dataflowmethod::DominationIsVariableFixed(L, Program));
  // n is defined before the loop; a and i only inside the access.
  EXPECT_TRUE(AtL.check(plus(n, XArrayAccess::create(Int, a, i))));
  EXPECT_TRUE(AtL.check(div(n, i)));
  EXPECT_FALSE(AtL.check(i));
  // Deep belongs to a loop nested in L, so it may change while L runs, and one such summand is
  // enough to make the sum not fixed.
  EXPECT_FALSE(AtL.check(plus(n, Deep)));

  // The same walker with another test for variables: here the fixture's Checker decides what is
  // fixed, not the place of definition relative to L.
  dataflowmethod::IsConstantOverTransitions ByChecker(
      new dataflowmethod::IsFixedIsVariableFixed(&Checker));
  EXPECT_TRUE(ByChecker.check(plus(n, m)));
  EXPECT_FALSE(ByChecker.check(minus(n, i)));

  Handle<TransitionSystem::Transition const> T =
      transition({{i, plus(i, num(1))}, {j, j}})->associatedTransition;
  IsConstantOverTransition Over(T);
  // j is mapped to itself and k has no entry in the update, and both count as unchanged; i becomes
  // i + 1 and does not.
  EXPECT_TRUE(Over.check(plus(j, k)));
  EXPECT_FALSE(Over.check(plus(j, i)));
}

TEST_F(TermToolsTest, VariableContainmentAndSmallWalkers) {
  struct Case {
    Term A, B;
    bool Sub, Common;
  };
  // Containment is judged by variables, not by structure. The number 5 has none, so it is
  // contained in i yet shares nothing with it; i + j and j * k share j, but i is missing from the
  // second.
  std::vector<Case> Cases = {
      {i, plus(i, j), true, true},   {plus(i, j), i, false, true},
      {num(5), i, true, false},      {plus(i, j), times(j, k), false, true},
      {plus(i, n), k, false, false},
  };
  for (Case const &C : Cases) {
    EXPECT_EQ(C.Sub, isSubTerm(C.A, C.B, Checker)) << text(C.A) << text(C.B);
    EXPECT_EQ(C.Common, hasVariableInCommon(C.A, C.B, Checker))
        << text(C.A) << text(C.B);
  }

  NegationCounter Twice;
  Twice.visitXTerm(neg(minus(i, j)));
  // One for the negation and one for the subtraction below it.
  EXPECT_EQ(2, Twice.count);
  NegationCounter None;
  None.visitXTerm(div(minus(i, j), k));
  // The dividend holds a subtraction, yet below a division it adds nothing to the count.
  EXPECT_EQ(0, None.count);

  VariableChecker WithoutI(i);
  EXPECT_TRUE(WithoutI.check(plus(j, num(1))));
  EXPECT_FALSE(WithoutI.check(times(j, i)));

  VariableExtractor::VariableSet Found;
  // The extractor fills the caller's set. Unlike TermInfo it also takes the fixed n, and it goes
  // into the array access for both base and index.
  VariableExtractor Extractor(Found);
  Extractor.visitXTerm(plus(i, times(n, XArrayAccess::create(Int, a, j))));
  EXPECT_EQ((VariableExtractor::VariableSet{i, n, a, j}), Found);
}

TEST_F(TermToolsTest, UnmappingShadowVariables) {
  Handle<XVariable const> PInt = local("p_int", L);
  Handle<XVariable const> PDepth = local("p_depth", L);
  // Both maps lead from the shadow to the variable it stands for. The two shadows of p are kept in
  // separate maps, which is how the walker can tell their kinds apart.
  Shadows->shadowedVariables[PInt] = p;
  Shadows->heapDepthShadowOrigins[PDepth] = p;

  UnmapShadowVariables Integer(Shadows);
  EXPECT_TRUE(same(plus(num(1), p), Integer.visitXTerm(plus(num(1), PInt))));
  EXPECT_TRUE(Integer.foundIntegerShadow);
  // The number 1 sets no flag, and a replaced shadow does not count as another variable.
  EXPECT_FALSE(Integer.foundHeapDepthShadow || Integer.foundOtherVariable);

  UnmapShadowVariables Depth(Shadows);
  EXPECT_TRUE(same(p, Depth.visitXTerm(PDepth)));
  EXPECT_TRUE(Depth.foundHeapDepthShadow);

  UnmapShadowVariables Plain(Shadows);
  // With nothing to replace, the very same term object comes back, not an equal copy.
  EXPECT_EQ(n.get(), Plain.visitXTerm(n).get());
  EXPECT_TRUE(Plain.foundOtherVariable);
  EXPECT_FALSE(Plain.foundIntegerShadow);
}

TEST_F(TermToolsTest, ShapeOfABoundForTheStatistics) {
  Handle<XVariable const> PInt = local("p_int", L);
  Shadows->shadowedVariables[PInt] = p;
  ArtificialXTerms &A = Env->artificialXTerms;
  struct Case {
    Term T;
    bool Array, Set, Range, Shadow;
  };
  Term Arr = array(a, i, j);
  // The flags are independent: a range whose bound is a shadow variable sets both Range and
  // Shadow.
  std::vector<Case> Cases = {
      {plus(Arr, n), true, false, false, false},
      {A.createSet({i, j}, Int), false, true, false, false},
      {A.createRange(i, PInt), false, false, true, true},
      {PInt, false, false, false, true},
      // An "Array" below a set or a field access is not the bound's shape.
      {A.createSet({Arr, i}, Int), false, true, false, false},
      {XTupleAccess::create(Int, Arr, 0), false, false, false, false},
  };
  for (Case const &C : Cases) {
    TheBound2::ShadowTermInfo Info(Shadows, &A);
    Info.visitXTerm(C.T);
    EXPECT_EQ(C.Array, Info.hasArray) << text(C.T);
    EXPECT_EQ(C.Set, Info.hasSet) << text(C.T);
    EXPECT_EQ(C.Range, Info.hasRange) << text(C.T);
    EXPECT_EQ(C.Shadow, Info.hasShadowVariable) << text(C.T);
    // Whatever the walk entered, topLevel must be true again when it ends.
    EXPECT_TRUE(Info.topLevel);
  }
}

TEST_F(TermToolsTest, AggressiveSimplificationAndDifferences) {
  AggressiveXTermSimplifier Aggressive(Root, Types);
  // This pass does not keep the value of a term: for i = -3, max(0, i) is 0 but the result is -3.
  // The same holds for min(0, i) with a positive i.
  EXPECT_TRUE(same(i, Aggressive.visitXTerm(max(num(0), i))));
  EXPECT_TRUE(same(i, Aggressive.visitXTerm(min(num(0), i))));
  EXPECT_TRUE(same(i, Aggressive.visitXTerm(XCastExpr::create(Int, i))));
  Term Both = max(i, j);
  // Neither operand is zero, so the maximum stays, as the same object.
  EXPECT_EQ(Both.get(), Aggressive.visitXTerm(Both).get());
  EXPECT_TRUE(same(max(i, j),
                   Aggressive.visitXTerm(max(XCastExpr::create(Int, i), j))));
  // When both operands are zero, one of them must still be left as the result.
  EXPECT_TRUE(same(num(0), Aggressive.visitXTerm(max(num(0), num(0)))));

  // The extra pass only on request.
  Term Zeroed = max(num(0), plus(i, num(0)));
  EXPECT_TRUE(same(simp(Zeroed), simplify(Zeroed, Root, Types)));
  getMirzelConfig()->aggressiveTermSimplification = true;
  // The ordinary rules reduce i + 0 to i, and the extra pass then drops the maximum with 0.
  EXPECT_TRUE(same(i, simplify(Zeroed, Root, Types)));

  // The flag picks the order of the operands: with i = 2 and j = 5, false gives j - i = 3 and true
  // gives i - j = -3.
  EXPECT_TRUE(same(minus(j, i), getDiff(false, i, j)));
  EXPECT_TRUE(same(minus(i, j), getDiff(true, i, j)));
}

TEST_F(TermToolsTest, ConstantSummandsAreEliminated) {
  struct Case {
    Term T, Expected;
  };
  Term Unchanged = minus(plus(i, num(3)), j);
  Term Product = times(num(2), i);
  // Only a summand at the top of the term is dropped, so the 3 inside (i + 3) - j stays, and so
  // does the factor in 2 * i. The sign survives: 5 - i becomes -i. Fixed variables count as
  // constants, so i + n becomes i. A term made of constants alone gives an empty Term, which a
  // caller has to expect.
  std::vector<Case> Cases = {
      {plus(i, num(5)), i},   {minus(num(5), i), neg(i)},
      {minus(i, num(5)), i},  {minus(i, j), minus(i, j)},
      {Unchanged, Unchanged}, {Product, Product},
      {plus(i, n), i},        {neg(n), Term()},
      {plus(n, m), Term()},   {num(7), Term()},
  };
  for (Case const &C : Cases)
    EXPECT_TRUE(same(C.Expected, eliminateConstantsFromAddSub(C.T, Checker)))
        << text(C.T) << " gave "
        << text(eliminateConstantsFromAddSub(C.T, Checker));
  // A term without a constant to drop is returned as the same object, not rebuilt.
  EXPECT_EQ(Unchanged.get(),
            eliminateConstantsFromAddSub(Unchanged, Checker).get());
}

TEST_F(TermToolsTest, TransitionsCarryTermsForward) {
  XControlLocation *Inner = loop("inner", L);
  XControlLocation *Elsewhere = loop("elsewhere");
  Handle<TransitionSystem::Transition> T = TransitionSystem::Transition::create(
      XConditionSet::create(),
      substitution({{i, plus(i, num(1))}, {j, num(0)}}), Root);
  Handle<XSubstitution> AtL = substitution({{i, num(7)}});
  // Every value differs from those at L and from the update, so each result below shows which
  // substitution it came from.
  Handle<XSubstitution> AtInner = substitution({{i, num(8)}, {j, num(9)}});
  T->addSubstitution(L, AtL);
  T->addSubstitution(Inner, AtInner);

  Term Sum = plus(i, j);
  // No location, or one the path records nothing at: the update.
  EXPECT_TRUE(same(plus(plus(i, num(1)), num(0)),
                   dataflowmethod::performTransition(Sum, T, *Env, nullptr)));
  EXPECT_TRUE(same(plus(plus(i, num(1)), num(0)),
                   dataflowmethod::performTransition(Sum, T, *Env, Elsewhere)));
  // Without a sequence: the substitutions at Inner and at the locations
  // dominating it, Inner's first; not L's, which dominates every location
  // the pass records and holds the values at its end.
  EXPECT_TRUE(same(plus(num(8), num(9)),
                   dataflowmethod::performTransition(Sum, T, *Env, Inner)));
  // Inner now records only j, so i has to stay i: neither the 7 recorded at L nor the update i + 1
  // may fill the gap.
  Handle<XSubstitution> AtInnerJ = substitution({{j, num(9)}});
  Handle<TransitionSystem::Transition> U = TransitionSystem::Transition::create(
      XConditionSet::create(), substitution({{i, plus(i, num(1))}}), Root);
  U->addSubstitution(L, AtL);
  U->addSubstitution(Inner, AtInnerJ);
  EXPECT_TRUE(same(plus(i, num(9)),
                   dataflowmethod::performTransition(Sum, U, *Env, Inner)));
  // With a sequence: from the first occurrence of the location on.
  T->locations = Handle<TransitionSystem::Transition::LocationVector>(
      new TransitionSystem::Transition::LocationVector{L, Inner});
  // Starting at Inner skips L, so i is 8 and not 7.
  EXPECT_TRUE(same(plus(num(8), num(9)),
                   dataflowmethod::performTransition(Sum, T, *Env, Inner)));
  // Starting at L, the first location to record a variable wins: i is 7 from L, and j, which L
  // does not record, gets 9 from Inner.
  EXPECT_TRUE(same(plus(num(7), num(9)),
                   dataflowmethod::performTransition(Sum, T, *Env, L)));

  // The array argument of an "Array" term moves, its bounds stay.
  Term Arr = array(a, i, j);
  // The update also sets i to 1, so a bound that moved along would show up as Array(k, 1, j).
  Handle<TransitionSystem::Transition const> Moves =
      transition({{a, k}, {i, num(1)}})->associatedTransition;
  EXPECT_TRUE(same(array(k, i, j), dataflowmethod::performTransition(
                                       Arr, Moves, *Env, nullptr)));
}

} // namespace
