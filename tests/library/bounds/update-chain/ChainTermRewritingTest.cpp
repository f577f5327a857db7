//===- ChainTermRewritingTest.cpp - Comparisons solved, shadows, indices --===//

#include "UpdateChainFixture.h"

#include "library/bounds/update-chain/GuardBoundSubstitutor.h"
#include "library/bounds/update-chain/UpdateChainRewriters.h"

#include <vector>

using namespace mirzel;
using namespace mirzel::library;

namespace {

typedef Handle<XVariable const> Var;

class ChainTermRewritingTest : public UpdateChainTest {
protected:
  Term lt(Term A, Term B) { return XCmpExpr::createLT(A, B); }
  Term le(Term A, Term B) { return XCmpExpr::createLE(A, B); }
  Term gt(Term A, Term B) { return XCmpExpr::createGT(A, B); }
  Term ge(Term A, Term B) { return XCmpExpr::createGE(A, B); }
  Term div(Term A, Term B) {
    return XBinaryOpExpr::create(Int, XBinaryOpExpr::DIV, A, B,
                                 XBinaryOpExpr::NONE);
  }
  /// The bound the conditions give x (x itself when none), in one
  /// direction, with n, m and y accepted as bounds.
  Term boundOf(Term X, std::vector<Term> const &Conditions, bool Upper) {
    GuardBoundSubstitutor S(&Accepted, Conditions.begin(), Conditions.end(),
                            Upper);
    return S.visitXTerm(X);
  }

  Var x = local("x", Header), y = local("y", Header), w = local("w", Header);
  VariableSetChecker Accepted{{n.get(), m.get(), y.get()}};
};

//===----------------------------------------------------------------------===//
// Solving a comparison for a variable
//===----------------------------------------------------------------------===//

TEST_F(ChainTermRewritingTest, ComparisonSolvedForTheVariable) {
  struct Case {
    char const *what;
    Term condition;
    Term upper; // empty: x stays x
    Term lower;
  };
  Term Two = num(2);
  std::vector<Case> Cases = {
      // Strict and non-strict comparisons give the same bound.
      {"x < n", lt(x, n), n, Term()},
      {"n > x", gt(n, x), n, Term()},
      {"x <= n", le(x, n), n, Term()},
      {"x > n", gt(x, n), Term(), n},
      {"n <= x", le(n, x), Term(), n},
      {"x + y <= n", le(plus(x, y), n), minus(n, y), Term()},
      {"x + x <= n", le(sumOf({x, x}), n), n, Term()},
      {"2x <= n", le(times(Two, x), n), plus(div(n, Two), num(1)), Term()},
      {"x - y <= n", le(minus(x, y), n), plus(n, y), Term()},
      {"x / y <= n", le(div(x, y), n),
       XACExpr::create(Int, XACExpr::PROD, Term(n), Term(y)), Term()},
      {"not (x >= n)", XNot::create(Types.getBooleanType(), ge(x, n)), n,
       Term()},
      // No bound: equalities, x on both sides, x inside a summand or as a
      // subtrahend, and bounds the checker rejects.
      {"x = n", XCmpExpr::createEQ(x, n), Term(), Term()},
      {"x /= n", XCmpExpr::createNEQ(x, n), Term(), Term()},
      {"x + 1 < x", lt(plus(x, num(1)), x), Term(), Term()},
      {"x * x + y <= n", le(plus(times(x, x), y), n), Term(), Term()},
      {"y - x <= n", le(minus(y, x), n), Term(), Term()},
      {"x < w", lt(x, w), Term(), Term()},
  };
  for (Case const &C : Cases) {
    for (bool Upper : {true, false}) {
      Term Expected = Upper ? C.upper : C.lower;
      Term Got = boundOf(x, {C.condition}, Upper);
      if (Expected)
        EXPECT_TRUE(same(Expected, Got))
            << C.what << (Upper ? " upper: " : " lower: ") << text(Got);
      else
        EXPECT_EQ(x.get(), Got.get())
            << C.what << (Upper ? " upper: " : " lower: ") << text(Got);
    }
  }
}

TEST_F(ChainTermRewritingTest, FirstAcceptedBoundInConditionOrderWins) {
  // A rejected bound is passed over; of two accepted ones the first in the
  // conditions' order is taken, tighter or not.
  std::vector<Term> Conditions = {lt(x, w), lt(x, n), le(x, m)};
  GuardBoundSubstitutor S(&Accepted, Conditions.begin(), Conditions.end(),
                          true);
  Term First;
  for (Term const &C : S.conditions) {
    Term B = S.getBound(Handle<XCmpExpr const>(C), x);
    if (B && Accepted.check(B)) {
      First = B;
      break;
    }
  }
  ASSERT_TRUE(First);
  EXPECT_EQ(First.get(), S.visitXTerm(x).get());
  EXPECT_TRUE(First.get() == n.get() || First.get() == m.get());
}

TEST_F(ChainTermRewritingTest, PartsAreBoundedInTheDirectionOfTheWhole) {
  std::vector<Term> Conditions = {lt(x, n), gt(y, m), lt(y, n)};
  // The subtrahend and the divisor are bounded from below.
  Term G = gt(w, m);
  Conditions.push_back(G);
  Accepted.accept(w);
  GuardBoundSubstitutor S(&Accepted, Conditions.begin(), Conditions.end(),
                          true);
  Term Diff = S.visitXTerm(minus(x, y));
  EXPECT_TRUE(same(minus(n, m), Diff)) << text(Diff);
  Term Quotient = S.visitXTerm(div(x, y));
  EXPECT_TRUE(same(div(n, m), Quotient)) << text(Quotient);
  // Sums are rebuilt in the same direction; a negation keeps it.
  Term Sum = S.visitXTerm(plus(x, num(3)));
  EXPECT_TRUE(same(plus(n, num(3)), Sum)) << text(Sum);
  Term Negation = S.visitXTerm(neg(x));
  EXPECT_TRUE(same(neg(n), Negation)) << text(Negation);
  EXPECT_TRUE(S.upperMode);
  // Comparisons, maxima and applications are left as they are.
  Term Cmp = lt(x, n);
  EXPECT_EQ(Cmp.get(), S.visitXTerm(Cmp).get());
  Term Max = XACIExpr::createMax(Int, x, y);
  EXPECT_EQ(Max.get(), S.visitXTerm(Max).get());
}

TEST_F(ChainTermRewritingTest, AnswersAreCachedPerVariableAndDirection) {
  std::vector<Term> Conditions = {lt(x, n)};
  GuardBoundSubstitutor S(&Accepted, Conditions.begin(), Conditions.end(),
                          true);
  // Without a bound a variable stands for itself, and stays so.
  EXPECT_EQ(w.get(), S.visitXTerm(w).get());
  S.conditions.insert(lt(w, n));
  EXPECT_EQ(w.get(), S.visitXTerm(w).get());
  EXPECT_EQ(n.get(), S.visitXTerm(x).get());
  // The other direction searches anew.
  S.upperMode = false;
  EXPECT_EQ(x.get(), S.visitXTerm(x).get());
  EXPECT_EQ(1u, S.lowerBoundCache.count(x));
  EXPECT_EQ(1u, S.upperBoundCache.count(x));
}

TEST_F(ChainTermRewritingTest, HasVariableChecker) {
  HasVariableChecker Has(x);
  EXPECT_TRUE(Has.check(x));
  EXPECT_TRUE(Has.check(plus(y, times(num(2), x))));
  EXPECT_FALSE(Has.check(plus(y, n)));
  EXPECT_FALSE(Has.check(num(4)));
  // Variables equal only themselves, whatever their names.
  EXPECT_FALSE(Has.check(local("x", Header)));
}

//===----------------------------------------------------------------------===//
// Array indices that move with the loop
//===----------------------------------------------------------------------===//

class ArrayIndexRewritingTest : public ChainTermRewritingTest {
protected:
  Term rewrite(Term T) {
    return ReplaceNonFixedArrayAccessIndecesByUndefined(&Strict, Root)
        .visitXTerm(T);
  }
  /// A fresh "?": an integer variable defined everywhere, in no program.
  static bool isUndefined(Term const &T) {
    auto *V = llvm::dyn_cast<XVariable>(T.get());
    return V && V->getVarName() == "?" && V->isDefinedEverywhere();
  }

  Var a = local("a", Entry, Types.getArrayType(Int));
  Var i = local("i", Header);
};

TEST_F(ArrayIndexRewritingTest, LoopVariableInAnIndexBecomesAFreshUnknown) {
  Term Access = XArrayAccess::create(Int, a, i);
  Term Rewritten = rewrite(Access);
  auto *R = llvm::dyn_cast<XArrayAccess>(Rewritten.get());
  ASSERT_TRUE(R) << text(Rewritten);
  EXPECT_EQ(a.get(), R->getBase().get());
  EXPECT_TRUE(isUndefined(R->getIndex()));
  EXPECT_EQ(Int, R->getIndex()->getType());

  // A position fixed on entry is kept: the very same term.
  Term Fixed = XArrayAccess::create(Int, a, plus(n, num(1)));
  EXPECT_EQ(Fixed.get(), rewrite(Fixed).get());
}

TEST_F(ArrayIndexRewritingTest, EveryOccurrenceGetsItsOwnUnknown) {
  Term Access = XArrayAccess::create(Int, a, sumOf({i, i}));
  Term Rewritten = rewrite(Access);
  auto *Sum = llvm::dyn_cast<XACExpr>(
      llvm::cast<XArrayAccess>(Rewritten.get())->getIndex().get());
  ASSERT_TRUE(Sum);
  ASSERT_EQ(2u, Sum->getNumOperands());
  Term First = *Sum->begin(), Second = *std::next(Sum->begin());
  EXPECT_TRUE(isUndefined(First) && isUndefined(Second));
  EXPECT_NE(First.get(), Second.get());
}

TEST_F(ArrayIndexRewritingTest, OnlyIntegerVariablesInsideIndicesAreReplaced) {
  // Outside any index, a loop variable stays.
  Term Outside = plus(i, XArrayAccess::create(Int, a, n));
  EXPECT_EQ(Outside.get(), rewrite(Outside).get());
  // Inside, real and pointer variables stay.
  Var r = local("r", Header, Types.getRealType());
  Var p = local("p", Header, Types.getPointerType(Int, Memory));
  for (Term Index : {Term(r), Term(p)}) {
    Term Access = XArrayAccess::create(Int, a, Index);
    EXPECT_EQ(Access.get(), rewrite(Access).get()) << text(Access);
  }
  // The array operand is visited as the caller had it; the base of an
  // address computation as part of the address.
  Term LoopArray = XArrayAccess::create(Int, i, n);
  EXPECT_EQ(LoopArray.get(), rewrite(LoopArray).get());
  Term Address = XGetElementPtr::create(Int, i, n, {});
  Term NewAddress = rewrite(Address);
  auto *G = llvm::dyn_cast<XGetElementPtr>(NewAddress.get());
  ASSERT_TRUE(G);
  EXPECT_TRUE(isUndefined(G->getBase()));
  EXPECT_EQ(n.get(), G->getOffset().get());
}

TEST_F(ArrayIndexRewritingTest, LoadedElementIsReadAgainAtTheFixedPosition) {
  XPointerType const *PtrType = Types.getPointerType(Int, Memory);
  Var p = local("p", Entry, PtrType);
  Term Address = XGetElementPtr::create(PtrType, p, i, {});
  Term Loaded = XArrayAccessLoaded::create(Int, Address, Root);
  Term Rewritten = rewrite(Loaded);
  auto *R = llvm::dyn_cast<XArrayAccessLoaded>(Rewritten.get());
  ASSERT_TRUE(R) << text(Rewritten);
  auto *NewAddress = llvm::dyn_cast<XGetElementPtr>(R->getAddress().get());
  ASSERT_TRUE(NewAddress);
  EXPECT_EQ(p.get(), NewAddress->getBase().get());
  EXPECT_TRUE(isUndefined(NewAddress->getOffset()));

  Term Settled = XArrayAccessLoaded::create(
      Int, XGetElementPtr::create(PtrType, p, n, {}), Root);
  EXPECT_EQ(Settled.get(), rewrite(Settled).get());
}

//===----------------------------------------------------------------------===//
// Pointers read through their shadows
//===----------------------------------------------------------------------===//

class ShadowRewritingTest : public ChainTermRewritingTest {
protected:
  ShadowRewritingTest() {
    Shadows->integerShadows[p] = pInt;
    Shadows->shadowedVariables[pInt] = p;
  }
  Term rewrite(Term T) {
    return ReplacePointersByTheirShadow(Shadows).visitXTerm(T);
  }
  Term apply(std::string const &Name, Term Argument) {
    XType const *FunType = Types.getFunctionType(PtrType, Int, false);
    return XFunctionApp::create(XVariable::create(FunType, true, Name),
                                Argument);
  }

  XPointerType const *PtrType = Types.getPointerType(Int, Memory);
  Var p = local("p", Entry, PtrType);
  Var q = local("q", Entry, PtrType);
  Var pInt = local("p_int", Entry);
};

TEST_F(ShadowRewritingTest, WholeAccessesOnAPointerBecomeItsShadow) {
  struct Case {
    char const *what;
    Term term;
    Term expected;
  };
  std::vector<Case> Cases = {
      {"p", p, pInt},
      {"Deref(p)", apply("Deref", p), pInt},
      {"CurrPos(p)", apply("CurrPos", p), pInt},
      {"p[0]", XArrayAccess::create(Int, p, num(0)), pInt},
      {"p.1", XTupleAccess::create(Int, p, 1), pInt},
      {"(int) p", XCastExpr::create(Int, p), pInt},
      {"&p[n]", XGetElementPtr::create(PtrType, p, n, {}), pInt},
      // The argument is rebuilt around the shadow, the application dropped.
      {"Deref(p + 1)", apply("Deref", XACExpr::createSum(PtrType, p, num(1))),
       XACExpr::createSum(PtrType, pInt, num(1))},
      // Structures without a pointer are rebuilt.
      {"n + p", plus(n, p), plus(n, pInt)},
  };
  for (Case const &C : Cases)
    EXPECT_TRUE(same(C.expected, rewrite(C.term)))
        << C.what << ": " << text(rewrite(C.term));
}

TEST_F(ShadowRewritingTest, WhatIsNotAShadowedPointerStays) {
  for (Term T : {Term(apply("Deref", q)), Term(XArrayAccess::create(Int, p, n)),
                 Term(apply("Length", p)), Term(n)})
    EXPECT_EQ(T.get(), rewrite(T).get()) << text(T);
}

TEST_F(ShadowRewritingTest, TotalSizesBecomeTheShadowsBoundVariable) {
  Term Bound = rewrite(apply("TotalDeref", p));
  auto *V = llvm::dyn_cast<XVariable>(Bound.get());
  ASSERT_TRUE(V) << text(Bound);
  EXPECT_EQ("p_int_bound", V->getVarName());
  EXPECT_TRUE(V->isDefinedEverywhere());
  EXPECT_EQ(Int, V->getType());
  // Shared through the shadow environment: asked again, the same variable.
  EXPECT_EQ(Bound.get(), rewrite(apply("TotalDeref", p)).get());
  EXPECT_EQ(Bound.get(), rewrite(apply("array_length", p)).get());
  EXPECT_EQ(Bound.get(), Shadows->shadowBoundVariables.at(pInt).get());
  // Without a shadow nothing changes.
  Term Other = apply("TotalDeref", q);
  EXPECT_EQ(Other.get(), rewrite(Other).get());
}

} // namespace
