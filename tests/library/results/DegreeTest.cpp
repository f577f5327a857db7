//===- DegreeTest.cpp - Degree of bounds ----------------------------------===//

#include "library/results/VariableDegreeDeterminer.h"

#include "ResultsFixture.h"

#include <algorithm>

using namespace mirzel;
using namespace mirzel::library;
using namespace mirzel::library::testing_results;

namespace {

// Pins down which degree a walk over a term yields and which variables it collects on the way.
// Most tests hand a table of cases to check(), which sends them all through one determiner; the
// others look at the big-O text. Products add the degrees of their factors, sums and maxima take
// the largest, minima the smallest. Applications, memory accesses and sets follow rules of their
// own, each with a table below. The last test compares a walk over the term as written with one
// over its simplified form.
class DegreeTest : public ResultsTest {
protected:
  // `Collected` points at a vector in the calling test, which must live until check() returns.
  struct Case {
    char const *What;
    Term T;
    unsigned Degree;
    /// The collected terms, by text; null when not checked.
    std::vector<std::string> const *Collected;
  };

  static std::vector<std::string> texts(VariableDegreeDeterminer const &D) {
    // A vector keeps duplicates, so the "square" case, n × n with the single entry n, also shows
    // that a variable is collected once. Sorting makes the result independent of the order of
    // collection.
    std::vector<std::string> Texts;
    for (Term const &V : D.getVariables())
      Texts.push_back(V->getStrExprFlattened(2, true));
    std::sort(Texts.begin(), Texts.end());
    return Texts;
  }

  void check(std::vector<Case> const &Cases) {
    // One determiner for all: apply starts each walk afresh.
    VariableDegreeDeterminer D(Env.get());
    for (Case const &C : Cases) {
      SCOPED_TRACE(C.What);
      // The degree is both returned and stored; the two must agree.
      EXPECT_EQ(C.Degree, D.apply(C.T));
      EXPECT_EQ(C.Degree, D.getDegreeValue());
      // Null skips the comparison, whereas a pointer to an empty vector demands that nothing was
      // collected.
      if (C.Collected) {
        EXPECT_EQ(*C.Collected, texts(D));
      }
    }
  }
};

TEST_F(DegreeTest, BigOTexts) {
  auto N = var("n"), M = var("m");
  VariableDegreeDeterminer D(Env.get());
  EXPECT_EQ("O(1)", D.getDegree()); // nothing walked yet
  // The text uses the letter n whatever the variables are called: n × m gives "O(n^2)". Degree 1
  // keeps its exponent, and the product of twelve factors covers a degree with two digits.
  struct {
    Term T;
    char const *Text;
  } Cases[] = {
      {num(7), "O(1)"},
      {N, "O(n^1)"},
      {prod({N, M}), "O(n^2)"},
      {prod({N, N, M, M, N, M, N, M, N, M, N, M}), "O(n^12)"},
  };
  for (auto const &C : Cases) {
    // Same determiner as before: a degree left over from the previous case would show in the next
    // text.
    D.apply(C.T);
    EXPECT_EQ(C.Text, D.getDegree());
  }
}

TEST_F(DegreeTest, PolynomialDegrees) {
  auto N = var("n"), M = var("m"), K = var("k");
  std::vector<std::string> None, NOnly{"n"}, NM{"m", "n"};
  // The branches have degrees 2 and 1, so the result is 2. k occurs in the condition alone and
  // must not be collected.
  Term Ite = XITEExpr::create(intType(), XCmpExpr::createGT(K, num(0)),
                              prod({N, M}), N);
  // The minimum of n × n and m has degree min(2, 1) = 1, and with the constant 0 it drops to 0,
  // yet the variables of all operands are collected. Division does not subtract: n / (n × m) has
  // degree max(1, 2) = 2. Comparisons and conjunctions also take the largest degree of their
  // parts, here 2 from n × m. An empty maximum or minimum has degree 0.
  check({
      {"constant", num(3), 0, &None},
      {"real constant", XRealConstant::create(0.5), 0, &None},
      {"variable", N, 1, &NOnly},
      {"product", prod({N, M}), 2, &NM},
      {"square", prod({N, N}), 2, &NOnly},
      {"constant factor", prod({num(2), N}), 1, &NOnly},
      {"sum", sum({N, M}), 1, &NM},
      {"sum of a square", sum({num(1), prod({N, N}), M}), 2, &NM},
      {"maximum", aci(XACIExpr::MAX, {N, M}), 1, &NM},
      {"minimum takes the smallest", aci(XACIExpr::MIN, {prod({N, N}), M}), 1,
       &NM},
      {"minimum with a constant", aci(XACIExpr::MIN, {N, num(0)}), 0, &NOnly},
      {"empty maximum", aci(XACIExpr::MAX, {}), 0, &None},
      {"empty minimum", aci(XACIExpr::MIN, {}), 0, &None},
      {"conjunction",
       aci(XACIExpr::AND,
           {XCmpExpr::createLT(N, M), XCmpExpr::createLT(prod({N, M}), K)},
           Types.getBooleanType()),
       2, nullptr},
      {"difference", diff(N, M), 1, &NM},
      {"division", div(N, num(2), XBinaryOpExpr::CEIL), 1, &NOnly},
      {"division by a product", div(N, prod({N, M}), XBinaryOpExpr::NONE), 2,
       &NM},
      {"shift", binary(XBinaryOpExpr::SHL, N, num(1)), 1, &NOnly},
      {"initial values",
       prod({XInitialValue::create(N), XInitialValue::create(M)}), 2, &NM},
      {"conditional ignores its condition", Ite, 2, &NM},
      {"comparison", XCmpExpr::createLT(prod({N, M}), K), 2, nullptr},
      {"negations and casts",
       XNegate::create(XCastExpr::create(Types.getRealType(), prod({N, M}))), 2,
       &NM},
      {"logical negation",
       XNot::create(Types.getBooleanType(), XCmpExpr::createEQ(N, M)), 1, &NM},
  });
}

TEST_F(DegreeTest, ApplicationsAndMemory) {
  auto N = var("n"), M = var("m"), J = var("j");
  auto P = var("p", ptrTo(intType()));
  XTupleType const *Triple = tripleType();
  auto S = var("s", Triple);
  auto Arr = var("arr", Types.getArrayType(intType()));
  // The index j × j would have degree 2 if it were walked; the expected degree 1 and the missing j
  // show that it is not.
  Handle<XArrayAccess const> Access =
      XArrayAccess::create(intType(), Arr, prod({J, J}));
  Term Field = XTupleAccess::create(intType(), S, 1);
  // Again of degree 2, while the address built from it counts as one unit of degree 1 and is
  // collected whole.
  std::list<Term> Indices{prod({N, M})};
  std::vector<std::string> None, NM{"m", "n"}, Star{"p"}, ArrOnly{"arr"},
      FieldAndS{"(select s 1)", "s"}, SOnly{"s"},
      Address{"(getElementPtr p 0 (\xC3\x97 n m ))"};
  // An application such as f(n × m) counts as one unknown value: degree 1, nothing collected. Max,
  // Min and Depth with a single argument pass that argument's degree through, so Max(n × m) has
  // degree 2, but Max with two arguments is treated like f. A field is collected together with its
  // structure, except inside a set, where just the structure remains.
  check({
      {"program function", app("f", {N, M}), 1, &None},
      {"program function of a product", app("f", {prod({N, M})}), 1, &None},
      {"Max of one argument", app("Max", {prod({N, M})}), 2, &NM},
      {"Min of one argument", app("Min", {N}), 1, nullptr},
      {"Depth", app("Depth", {prod({N, M})}), 2, &NM},
      {"Max of two arguments", app("Max", {prod({N, M}), N}), 1, &None},
      {"Range", app("Range", {prod({N, M}), N}), 1, &None},
      {"dereference", deref(P), 1, &Star},
      {"array access skips its index", Access, 1, &ArrOnly},
      {"address", XGetElementPtr::create(ptrTo(intType()), P, num(0), Indices),
       1, &Address},
      {"field of a structure", Field, 1, &FieldAndS},
      {"field inside a set", app("Set", {Field}), 1, &SOnly},
      {"index term", XArrayAccessIndex::create(Access), 0, &None},
      {"basis term", XDSAccessDS::create(Access), 0, &None},
  });
}

TEST_F(DegreeTest, NestedSetsAddADimensionEach) {
  auto X = var("x"), A = var("a"), B = var("b"), N = var("n"), M = var("m");
  Term Set1 = app("Set", {X});
  Term Set2 = app("Set", {app("Set", {X})});
  Term Set3 = app("Set", {app("Set", {A}), app("Set", {B})});
  // Set(Set(a), Set(b)) gives 3, one for each set, even though the inner two lie side by side. An
  // argument of higher degree is not added on top: Set(n × m × n) stays at 3, and an empty set
  // still has degree 1. Separate sets combine like other terms: degrees 2 and 1 give 2 in a sum
  // and 3 in a product.
  check({
      {"one set", Set1, 1, nullptr},
      {"set of a set", Set2, 2, nullptr},
      {"set of two sets", Set3, 3, nullptr},
      {"empty set", app("Set", {}), 1, nullptr},
      {"arguments of higher degree", app("Set", {prod({N, M, N})}), 3, nullptr},
      // The count starts again for the second outermost set.
      {"two separate sets", sum({Set2, Set1}), 2, nullptr},
      {"separate sets in a product", prod({Set2, Set1}), 3, nullptr},
  });
}

TEST_F(DegreeTest, BigOOfTheSimplifiedBound) {
  auto N = var("n"), M = var("m");
  // n × m - n × m has degree 2 as written and none once simplified.
  Term Cancelling = diff(prod({N, M}), prod({N, M}));
  VariableDegreeDeterminer D(Env.get());
  // The walk does not simplify: both sides of the difference have degree 2, and the larger one
  // counts.
  EXPECT_EQ(2u, D.apply(Cancelling));
  // getDegreeInBigO simplifies first, so the two products cancel and a constant is left.
  EXPECT_EQ("O(1)", getDegreeInBigO(*Env, Cancelling));
  // n × m + n keeps its square term, max(2, 1) = 2, and the constant 4 in the next line adds
  // nothing to the degree of n.
  EXPECT_EQ("O(n^2)", getDegreeInBigO(*Env, sum({prod({N, M}), N})));
  EXPECT_EQ("O(n^1)", getDegreeInBigO(*Env, sum({N, num(4)})));
}

} // namespace
