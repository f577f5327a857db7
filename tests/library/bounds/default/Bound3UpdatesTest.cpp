//===- Bound3UpdatesTest.cpp - Instantiation, splitting and updates -------===//

#include "Bound3Fixture.h"

#include "library/bounds/default/BoundTermVisitors.h"

using namespace mirzel;
using namespace mirzel::library;

namespace {

class Bound3UpdatesTest : public Bound3Test {
protected:
  Bound3UpdatesTest() {
    x = local("x", L);
    y = local("y", L);
  }

  struct Expected {
    int Kind;
    std::string Reset;
    std::string Increment;
  };
  static Expected of(AnUpdate const &U) {
    return {U.kind, U.kind == AnUpdate::reset ? text(U.resetPart) : "",
            U.kind == AnUpdate::unchanged ? "" : text(U.incrementPart)};
  }
  void expectUpdate(Expected const &Want, AnUpdate const &Got) {
    Expected G = of(Got);
    EXPECT_EQ(Want.Kind, G.Kind);
    EXPECT_EQ(Want.Reset, G.Reset);
    EXPECT_EQ(Want.Increment, G.Increment);
  }
  /// The update of Norm over its variables at the nearest location.
  AnUpdate normUpdate(TheBound3 &B, CT const &T, Term const &Norm) {
    TheBound3::VariableSet Vars = defaultmethod::getVariablesIn(Norm, Program);
    return B.getUpdate(T, Norm, Vars.cbegin(), Vars.cend());
  }

  Handle<XVariable const> x, y;
};

TEST_F(Bound3UpdatesTest, InstantiationKeepsUnchangedTerms) {
  Handle<XVariable const> A =
      local("a", L, Types.getArrayType(Types.getIntegerType()));
  Term Access = XArrayAccess::create(Int, A, y);
  Term Quotient = XBinaryOpExpr::create(Int, XBinaryOpExpr::DIV, x, num(2),
                                        XBinaryOpExpr::FLOOR);
  Handle<XSubstitution const> Empty = XSubstitution::create();
  for (Term const &T :
       {Term(x), plus(x, times(num(3), y)), Access, Quotient, neg(x),
        Term(XInitialValue::create(x)), Term(XCmpExpr::createGT(x, n))}) {
    SCOPED_TRACE(text(T));
    EXPECT_EQ(T.get(), defaultmethod::instantiate(T, Empty).get());
  }

  Handle<XSubstitution const> IToN = substitution({{y, n}});
  EXPECT_EQ("[a n]", text(defaultmethod::instantiate(Access, IToN)));
  // The rounding of a rebuilt division stays.
  Term Rebuilt = defaultmethod::instantiate(Quotient, substitution({{x, n}}));
  EXPECT_EQ(XBinaryOpExpr::FLOOR,
            llvm::cast<XBinaryOpExpr>(Rebuilt.get())->getRounding());
  // A variable bound to nothing makes the term fail, inside a sum or a
  // maximum as well: x + m without x would be read as a reset to m, and a
  // bound from it too small. So for the change of a term.
  Handle<XSubstitution> ToNothing = XSubstitution::create();
  ToNothing->bindings[x] = Term();
  Term Max = XACIExpr::createMax(Int, x, m);
  for (Term const &T : {neg(x), plus(x, m), Max, times(x, m),
                        plus(times(num(2), x), m), plus(Max, num(1))}) {
    SCOPED_TRACE(text(T));
    EXPECT_FALSE(defaultmethod::instantiate(T, ToNothing));
    EXPECT_FALSE(defaultmethod::changeOf(T, ToNothing));
  }
}

// The change of a term when x grows by 1 (y, n and m keep their values),
// its largest and its least. Variables that keep still add nothing, in a
// product too: -x - 2y changed by -1, not by -1 - 2y.
TEST_F(Bound3UpdatesTest, ChangeOfATermWhenOneVariableGrows) {
  Handle<XVariable const> A =
      local("a", L, Types.getArrayType(Types.getIntegerType()));
  Handle<XSubstitution const> XUp = substitution({{x, num(1)}});
  Term Max = XACIExpr::createMax(Int, x, y);
  Term Min = XACIExpr::createMin(Int, x, y);
  struct Case {
    char const *What;
    Term T;
    std::string Largest, Least;
  } Cases[] = {
      {"nothing that changes", plus(y, times(num(3), n)), "0", "0"},
      {"-x - 2y", plus(neg(x), times(num(-2), y)), "-1", "-1"},
      {"y - 3x + 5", plus(minus(y, times(num(3), x)), num(5)), "-3", "-3"},
      {"n * x", times(n, x), "n", "n"},
      {"x - y", minus(x, y), "1", "1"},
      {"max(x, y)", Max, "1", "0"},
      // min(x, y) rises by 1 where x is the smaller, and by 0 elsewhere.
      {"min(x, y)", Min, "1", "0"},
      {"-min(x, y)", neg(Min), "0", "-1"},
      {"-3 * max(x, y)", times(num(-3), Max), "0", "-3"},
      {"2 * min(x, y)", times(num(2), Min), "2", "0"},
      {"y > 0 ? x : 0",
       XITEExpr::create(Int, XCmpExpr::createGT(y, num(0)), x, num(0)), "1",
       "0"},
      {"the value of x on entry", plus(Term(XInitialValue::create(x)), y), "0",
       "0"},
      {"a[y]", XArrayAccess::create(Int, A, y), "0", "0"},
      // Cannot be told: the sign of n over a bounded change, a product of
      // two changing factors, a switching condition, a changing index, a
      // division.
      {"n * max(x, y)", times(n, Max), "<empty>", "<empty>"},
      {"x * x", times(x, x), "<empty>", "<empty>"},
      {"x > 0 ? x : 0",
       XITEExpr::create(Int, XCmpExpr::createGT(x, num(0)), x, num(0)),
       "<empty>", "<empty>"},
      {"a[x]", XArrayAccess::create(Int, A, x), "<empty>", "<empty>"},
      {"x / 2",
       XBinaryOpExpr::create(Int, XBinaryOpExpr::DIV, x, num(2),
                             XBinaryOpExpr::FLOOR),
       "<empty>", "<empty>"},
  };
  auto simplified = [&](Term const &T) { return T ? simplify(T) : T; };
  for (Case const &C : Cases) {
    SCOPED_TRACE(C.What);
    EXPECT_EQ(C.Largest, text(simplified(defaultmethod::changeOf(C.T, XUp))));
    EXPECT_EQ(C.Least,
              text(simplified(defaultmethod::changeOf(C.T, XUp, false))));
  }
}

TEST_F(Bound3UpdatesTest, ConstantsAreSplitOffWithTheirSigns) {
  auto B = bare();
  Handle<XVariable const> i = local("i", L);
  Term Huge = times(i, num(4611686018427387904L));
  struct Case {
    char const *What;
    Term T;
    std::string Rest, Constant;
  } Cases[] = {
      // n is known on entry; 5 keeps its sign under two subtractions.
      {"n - (i - 5)", minus(n, minus(i, num(5))), "-i", "(+ n 5 )"},
      {"a constant", num(7), "0", "7"},
      {"a product over a loop variable", times(num(2), i), "(× i 2 )", "0"},
      {"a product known on entry", times(num(2), n), "0", "(× n 2 )"},
      // Repeated summands all count, on either side of the split: the
      // simplifier folds them into a factor...
      {"n + n", plus(n, n), "0", "(× n 2 )"},
      {"n + n + n", plus(plus(n, n), n), "0", "(× n 3 )"},
      {"i + n + n", plus(plus(i, n), n), "i", "(× n 2 )"},
      {"i + i + n + n - 3", minus(plus(plus(i, i), plus(n, n)), num(3)),
       "(× i 2 )", "(+ -3 (× n 2 ) )"},
      {"i - i + i", plus(minus(i, i), i), "i", "0"},
      {"i + i - n - n", minus(minus(plus(i, i), n), n), "(× i 2 )",
       "(× n -2 )"},
      // ...and where the factor would not fit 64 bits, both stay.
      {"P + P, P = i * 2^62", plus(Huge, Huge),
       "(+ (× i 4611686018427387904 ) (× i 4611686018427387904 ) )", "0"},
  };
  for (Case const &C : Cases) {
    SCOPED_TRACE(C.What);
    auto Split = B->pullOutConstants(C.T);
    EXPECT_EQ(C.Rest, text(Split.first));
    EXPECT_EQ(C.Constant, text(Split.second));
  }
}

TEST_F(Bound3UpdatesTest, UpdatesOfOneVariable) {
  auto B = bare();
  Handle<XVariable const> w = local("w", L);
  Handle<XVariable const> Depth = XVariable::create(Int, false, "depth_w");
  Shadows->heapDepthShadows[w] = Depth;
  struct Case {
    char const *What;
    Handle<XVariable const> V;
    Bindings Update;
    Expected Want;
    int Code;
  } Cases[] = {
      {"x := x + 3", x, {{x, plus(x, num(3))}}, {1, "", "3"}, NoFailure},
      {"x := x - 1", x, {{x, minus(x, num(1))}}, {1, "", "-1"}, NoFailure},
      {"x untouched", x, {{y, num(0)}}, {0, "", ""}, NoFailure},
      {"x := x + 0", x, {{x, plus(x, num(0))}}, {0, "", ""}, NoFailure},
      {"x := x - 2^32",
       x,
       {{x, minus(x, num(4294967296L))}},
       {1, "", "-4294967296"},
       NoFailure},
      {"x := x + y", x, {{x, plus(x, y)}}, {1, "", "y"}, NoFailure},
      {"x := 5", x, {{x, num(5)}}, {2, "0", "5"}, NoFailure},
      {"x := y + 2", x, {{x, plus(y, num(2))}}, {2, "y", "2"}, NoFailure},
      // n is known on entry, so it counts as a constant summand too.
      {"x := n + 2",
       x,
       {{x, plus(n, num(2))}},
       {2, "0", "(+ n 2 )"},
       NoFailure},
      {"x := 2x", x, {{x, times(num(2), x)}}, {}, Failure::AbstractionFailed4},
      // Not additive, but the heap-depth shadow moves.
      {"w := 2w, its depth +1",
       w,
       {{w, times(num(2), w)}, {Depth, plus(Depth, num(1))}},
       {2, "depth_w", "1"},
       NoFailure},
  };
  for (Case const &C : Cases) {
    SCOPED_TRACE(C.What);
    CT T = transition(C.Update, {L});
    if (C.Code >= 0) {
      EXPECT_EQ(C.Code, failureOf([&] { B->getUpdate(T, C.V); }));
      continue;
    }
    Handle<AnUpdate const> U = B->getUpdate(T, C.V);
    expectUpdate(C.Want, *U);
    // Computed once per variable and transition.
    EXPECT_EQ(U.get(), B->getUpdate(T, C.V).get());
  }
}

TEST_F(Bound3UpdatesTest, UpdatesOfANorm) {
  auto B = bare();
  Handle<XVariable const> a =
      local("a", L, Types.getArrayType(Types.getIntegerType()));
  Handle<XVariable const> i = local("i", L);
  Handle<XVariable const> c = local("c", L, Types.getBooleanType());
  Term Choice = XITEExpr::create(Int, XCmpExpr::createGT(y, num(0)), y, num(0));
  struct Case {
    char const *What;
    Term Norm;
    Bindings Update;
    Expected Want;
    int Code;
  } Cases[] = {
      {"x + y, x := x + 3",
       plus(x, y),
       {{x, plus(x, num(3))}},
       {1, "", "3"},
       NoFailure},
      {"x + y, nothing changes", plus(x, y), {}, {0, "", ""}, NoFailure},
      // The reset value keeps the old y; y's increment comes on top.
      {"x + y, x := 0 and y := y + 1",
       plus(x, y),
       {{x, num(0)}, {y, plus(y, num(1))}},
       {2, "y", "1"},
       NoFailure},
      {"x, reset to an if-then-else",
       x,
       {{x, Choice}},
       {2, text(Choice), "0"},
       NoFailure},
      {"a choice between constants",
       XITEExpr::create(Int, c, num(3), num(7)),
       {},
       {2, "(max 3 7 )", "0"},
       NoFailure},
      {"x + n, x := x + n",
       plus(x, n),
       {{x, plus(x, n)}},
       {1, "", "n"},
       NoFailure},
      // j := i in the norm -j - 2i of j <= a - 2i: i keeps its value, so
      // the norm becomes -3i and nothing is added on top.
      {"-x - 2y, x := y",
       plus(neg(x), times(num(-2), y)),
       {{x, y}},
       {2, "(× y -3 )", "0"},
       NoFailure},
      {"-x - 2y, x := y + 1 and y := y + 1",
       plus(neg(x), times(num(-2), y)),
       {{x, plus(y, num(1))}, {y, plus(y, num(1))}},
       {2, "(× y -3 )", "-3"},
       NoFailure},
      // A constant of the norm stays in the reset value only: the increment
      // is the change alone.
      {"x - 1, x := x + 1",
       minus(x, num(1)),
       {{x, plus(x, num(1))}},
       {1, "", "1"},
       NoFailure},
      {"x + 5, x := x - 1",
       plus(x, num(5)),
       {{x, minus(x, num(1))}},
       {1, "", "-1"},
       NoFailure},
      {"3x + 2, x := x + 1",
       plus(times(num(3), x), num(2)),
       {{x, plus(x, num(1))}},
       {1, "", "3"},
       NoFailure},
      {"x - 1, x := n", minus(x, num(1)), {{x, n}}, {2, "-1", "n"}, NoFailure},
      {"x + a[i], x := 0 and i := i + 1",
       plus(x, XArrayAccess::create(Int, a, i)),
       {{x, num(0)}, {i, plus(i, num(1))}},
       {},
       Failure::AbstractionFailed2},
  };
  for (Case const &C : Cases) {
    SCOPED_TRACE(C.What);
    CT T = transition(C.Update, {L});
    if (C.Code >= 0) {
      EXPECT_EQ(C.Code, failureOf([&] { normUpdate(*B, T, C.Norm); }));
      continue;
    }
    expectUpdate(C.Want, normUpdate(*B, T, C.Norm));
  }
  // Every increment was known on entry: nothing was bounded.
  EXPECT_TRUE(B->expressionUpperBounds.empty());
  EXPECT_EQ(0u, Record.nrOfInvariants);
}

// y is set to m on entry and not changed in the loop: an increment by y
// adds at most m.
TEST_F(Bound3UpdatesTest, AnIncrementUnknownOnEntryIsReplacedByItsUpperBound) {
  auto B = entered(x, enter({{x, n}, {y, m}}), {transition({}, {L})});
  AnUpdate U = normUpdate(*B, transition({{x, plus(x, y)}}, {L}), plus(x, y));
  ASSERT_EQ(AnUpdate::increment, U.kind);
  EXPECT_EQ("m", text(simplify(U.incrementPart)));
  EXPECT_EQ(U.incrementPart.get(), B->expressionUpperBounds.at(y).get());
  EXPECT_EQ(1u, Record.nrOfInvariants);
}

// a[i] with i := i + 1: i inside the index becomes the range of its values,
// from the upper bounds of -i and of i.
TEST_F(Bound3UpdatesTest, AnIncrementedArrayIndexIsBoundedByARange) {
  Handle<XVariable const> a =
      local("a", L, Types.getArrayType(Types.getIntegerType()));
  Handle<XVariable const> i = local("i", L);
  CT Step = transition({{i, plus(i, num(1))}, {x, minus(x, num(1))}}, {L});
  auto B = entered(x, enter({{x, n}, {i, num(0)}}), {Step});
  AnUpdate U = normUpdate(*B, Step, XArrayAccess::create(Int, a, i));
  ASSERT_EQ(AnUpdate::reset, U.kind);
  EXPECT_EQ("0", text(U.incrementPart));
  auto *Access = llvm::cast<XArrayAccess>(U.resetPart.get());
  auto *Range = llvm::cast<XFunctionApp>(Access->getIndex().get());
  EXPECT_EQ(B->rangeVariables.at(Int).get(), Range->getFunction().get());
  ASSERT_EQ(2u, Range->getArguments().size());
  // i starts at 0 and never falls: -i is at most 0. It grows by 1 as often
  // as x falls, which starts at n.
  EXPECT_EQ("0", text(simplify(Range->getArguments()[0])));
  EXPECT_EQ("(max n 0 )", text(simplify(Range->getArguments()[1])));

  // One range symbol per result type.
  Term Again = B->getRange(Int, i);
  EXPECT_EQ(llvm::cast<XFunctionApp>(Again.get())->getFunction().get(),
            B->rangeVariables.at(Int).get());
  EXPECT_EQ(1u, B->rangeVariables.size());
}

// p + i as a getelementptr with i incremented: only the integer form of
// the pointer removes i from the non-integer expression.
TEST_F(Bound3UpdatesTest, PointerArithmeticNeedsAnIntegerFormOfThePointer) {
  auto B = bare();
  Handle<XVariable const> i = local("i", L);
  XType const *Ptr = Types.getPointerType(Int, Memory);
  auto gep = [&](Handle<XVariable const> const &P) {
    return Term(XGetElementPtr::create(Ptr, P, i, {}));
  };
  Bindings IPlusOne = {{i, plus(i, num(1))}};

  // A pointer the program places (fixed on entry) but without shadow has
  // no integer form.
  Handle<XVariable const> p = local("p", Entry, Ptr);
  EXPECT_EQ(Failure::AbstractionFailed3, failureOf([&] {
              normUpdate(*B, transition(IPlusOne, {L}), gep(p));
            }));

  // With its shadow the norm becomes an integer sum.
  Handle<XVariable const> PInt = local("p_int", Entry);
  Shadows->integerShadows[p] = PInt;
  expectUpdate({2, "(+ i p_int )", "0"},
               normUpdate(*B, transition(IPlusOne, {L}), gep(p)));

  // A pointer the program does not place gets a shadow of its own, which
  // the shadow environment learns.
  getMirzelConfig()->prettyPrinted = 1;
  Handle<XVariable const> q = XVariable::create(Ptr, false, "q");
  expectUpdate({2, "(+ i q_intAtUnkownLocation )", "0"},
               normUpdate(*B, transition(IPlusOne, {L}), gep(q)));
  Term QInt = Shadows->integerShadows.at(q);
  EXPECT_EQ(q.get(), Shadows->shadowedVariables.at(QInt).get());
  ASSERT_TRUE(Shadows->shadowSubstitution);
  EXPECT_EQ(QInt.get(), Shadows->shadowSubstitution->map(q).get());
}

} // namespace
