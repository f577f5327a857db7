//===- InfixWriterTest.cpp - Infix text of bounds -------------------------===//

#include "library/results/XTermInfixWriter.h"

#include "ResultsFixture.h"

using namespace mirzel;
using namespace mirzel::library;
using namespace mirzel::library::testing_results;

namespace {

// Checks the infix text of a term in two positions, standing alone and nested in a larger text.
// Most tests hand a table of terms to check, which gets both texts of a row through text and
// compares them with the expected ones. The tests of settings and of the member flag make their
// expectations one by one, because they change state between them and so depend on their order.
class InfixWriterTest : public ResultsTest {
protected:
  std::string text(Term const &T, bool Outermost) {
    // A new writer for each text, because apply leaves its member outermost changed for whatever
    // the same writer does next.
    XTermInfixWriter Writer(&Env->artificialXTerms);
    return Writer.apply(T, Outermost);
  }

  // Outermost and Nested are the texts expected from apply with true and with false. They are
  // equal for forms whose own text takes no enclosing pair, such as products and function calls.
  struct Case {
    char const *What;
    Term T;
    std::string Outermost;
    std::string Nested;
  };
  void check(std::vector<Case> const &Cases) {
    for (Case const &C : Cases) {
      // A mismatch does not end the loop, and the trace adds What to its message, so one run
      // reports all differing rows by name.
      SCOPED_TRACE(C.What);
      EXPECT_EQ(C.Outermost, text(C.T, true));
      EXPECT_EQ(C.Nested, text(C.T, false));
    }
  }
};

TEST_F(InfixWriterTest, OnlyTheWholeTextGoesWithoutBrackets) {
  auto N = var("n"), I = var("i"), M = var("m"), A = var("a"), B = var("b");
  auto P = var("p", Types.getBooleanType()),
       Q = var("q", Types.getBooleanType()),
       R = var("r", Types.getBooleanType());
  // In 1 + max(0, (n - i)) the difference keeps its brackets although the comma already separates
  // it: operands are written as nested text. Only the pair around the whole sum depends on the
  // position.
  Term Bound = sum({num(1), aci(XACIExpr::MAX, {num(0), diff(N, I)})});
  XType const *Bool = Types.getBooleanType();
  check({
      {"sum with a maximum", Bound, "1 + max(0, (n - i))",
       "(1 + max(0, (n - i)))"},
      {"sum inside a comparison", XCmpExpr::createLT(Bound, M),
       "(1 + max(0, (n - i))) < m", "((1 + max(0, (n - i))) < m)"},
      {"product, never enclosed", prod({A, B}), "a \xC3\x97 b", "a \xC3\x97 b"},
      // Variables order before compound terms.
      {"product of a sum", prod({sum({A, B}), M}), "m \xC3\x97 (a + b)",
       "m \xC3\x97 (a + b)"},
      {"product inside a comparison", XCmpExpr::createGE(prod({A, B}), M),
       "a \xC3\x97 b >= m", "(a \xC3\x97 b >= m)"},
      {"comparison operators", XCmpExpr::createNEQ(A, B), "a /= b", "(a /= b)"},
      {"minimum", aci(XACIExpr::MIN, {A, sum({B, num(2)})}), "min(a, (b + 2))",
       "min(a, (b + 2))"},
      {"conjunction", aci(XACIExpr::AND, {P, Q, R}, Bool), "p and q and r",
       "(p and q and r)"},
      {"disjunction", aci(XACIExpr::OR, {P, Q, R}, Bool), "p or q or r",
       "(p or q or r)"},
      {"logical negation", XNot::create(Bool, XCmpExpr::createGT(A, B)),
       "not (a > b)", "not (a > b)"},
      {"arithmetic negation", XNegate::create(sum({A, B})), "-(a + b)",
       "-(a + b)"},
      {"maximum without operands", aci(XACIExpr::MAX, {}), "", ""},
      {"conjunction without operands", aci(XACIExpr::AND, {}, Bool), "", ""},
  });
}

TEST_F(InfixWriterTest, NestedOperatorsShowTheirRounding) {
  auto N = var("n"), A = var("a"), B = var("b");
  // The outermost text drops the rounding, so ceiling and floor division both give n / 2 there.
  // Nested, the UTF-8 escapes are the ceiling and floor signs, and a compound dividend gets two
  // pairs, its own and the division's. The floor subtraction's literal is split because a
  // following "a" is a hexadecimal digit and would be read as part of the escape.
  check({
      {"ceiling division", div(N, num(2), XBinaryOpExpr::CEIL), "n / 2",
       "\xE2\x8C\x88(n) / 2\xE2\x8C\x89"},
      {"floor division", div(N, num(2), XBinaryOpExpr::FLOOR), "n / 2",
       "\xE2\x8C\x8A(n) / 2\xE2\x8C\x8B"},
      {"division without rounding", div(N, num(2), XBinaryOpExpr::NONE),
       "n / 2", "((n) / 2)"},
      {"compound dividend", div(sum({A, B}), num(2), XBinaryOpExpr::CEIL),
       "(a + b) / 2", "\xE2\x8C\x88((a + b)) / 2\xE2\x8C\x89"},
      {"subtraction", diff(A, B), "a - b", "(a - b)"},
      {"floor subtraction",
       binary(XBinaryOpExpr::DIFF, A, B, XBinaryOpExpr::FLOOR), "a - b",
       "\xE2\x8C\x8A"
       "a - b\xE2\x8C\x8B"},
      {"remainder", binary(XBinaryOpExpr::MOD, A, B), "a % b", "(a % b)"},
      {"shift", binary(XBinaryOpExpr::SHL, A, num(1)), "a << 1", "(a << 1)"},
      {"exclusive or", binary(XBinaryOpExpr::XOR, A, B), "a xor b",
       "(a xor b)"},
  });
  // A rounded division inside a bound keeps its brackets.
  EXPECT_EQ("1 + \xE2\x8C\x88(n) / 2\xE2\x8C\x89",
            text(sum({num(1), div(N, num(2), XBinaryOpExpr::CEIL)}), true));
}

TEST_F(InfixWriterTest, InitialValuesBracketLeavesOnly) {
  auto A = var("a"), B = var("b"), X = var("x");
  // The pair in i_(a + b) is the one a nested sum has anyway. A variable or constant has none of
  // its own and gets one here, while products and maxima follow the prefix bare.
  check({
      {"of a product", XInitialValue::create(prod({A, B})), "i_a \xC3\x97 b",
       "i_a \xC3\x97 b"},
      {"of a sum", XInitialValue::create(sum({A, B})), "i_(a + b)",
       "i_(a + b)"},
      {"of a variable", XInitialValue::create(X), "i_(x)", "i_(x)"},
      {"of a constant", XInitialValue::create(num(3)), "i_(3)", "i_(3)"},
      {"of a maximum", XInitialValue::create(aci(XACIExpr::MAX, {A, B})),
       "i_max(a, b)", "i_max(a, b)"},
  });
}

TEST_F(InfixWriterTest, ApplicationsAndAddresses) {
  auto N = var("n"), M = var("m"), J = var("j");
  auto P = var("p", ptrTo(intType()));
  std::list<Term> Indices{num(1), J}, NoIndices;
  // Address arguments are written as pointer, offset, then the list's indices. With a null pointer
  // term the text is fixed, and the offset 0 does not appear in it.
  check({
      {"dereference", deref(P), "*p", "*p"},
      {"program function", app("f", {N, M}), "f(n, m)", "f(n, m)"},
      {"no arguments", app("g", {}), "g()", "g()"},
      {"artificial function", app("Max", {sum({N, M})}), "Max((n + m))",
       "Max((n + m))"},
      {"address", XGetElementPtr::create(ptrTo(intType()), P, num(0), Indices),
       "GetElementPtr(p, 0, 1, j)", "GetElementPtr(p, 0, 1, j)"},
      {"address without indices",
       XGetElementPtr::create(ptrTo(intType()), P, sum({N, num(1)}), NoIndices),
       "GetElementPtr(p, (n + 1))", "GetElementPtr(p, (n + 1))"},
      {"address over the null pointer",
       XGetElementPtr::create(ptrTo(intType()), Term(), num(0), NoIndices),
       "(getElementPtr null)", "(getElementPtr null)"},
  });
}

TEST_F(InfixWriterTest, FieldsReadThroughAPointerNameThePointer) {
  XTupleType const *Triple = tripleType();
  auto P = var("p", ptrTo(Triple));
  auto S = var("s", Triple);
  Term Element0 = Memory->dereference(P); // Deref(p)[0]
  std::list<Term> Field1{num(1)};
  // The address of field 1 of the structure at p, with offset 0. A load from it should read
  // Select(1, p), the same form as a field taken from the dereferenced pointer.
  Term FieldAddress =
      XGetElementPtr::create(ptrTo(intType()), P, num(0), Field1);
  // Index 0 is dropped, so Deref(p) and Deref(p)[0] both shorten to p; other indices keep the
  // array text. The low 32 bits of 2^32 are all zero, so a test for index 0 on a value cut to 32
  // bits would wrongly give Select(2, p).
  check({
      {"field of Deref(p)", XTupleAccess::create(intType(), deref(P), 2),
       "Select(2, p)", "Select(2, p)"},
      {"field of Deref(p)[0]", XTupleAccess::create(intType(), Element0, 2),
       "Select(2, p)", "Select(2, p)"},
      {"index 2^32 is no index 0",
       XTupleAccess::create(
           intType(), XArrayAccess::create(Triple, deref(P), num(1L << 32)), 2),
       "Select(2, [*p 4294967296])", "Select(2, [*p 4294967296])"},
      {"field of Deref(p)[1]",
       XTupleAccess::create(intType(),
                            XArrayAccess::create(Triple, deref(P), num(1)), 2),
       "Select(2, [*p 1])", "Select(2, [*p 1])"},
      {"field of a structure variable", XTupleAccess::create(intType(), S, 0),
       "Select(0, s)", "Select(0, s)"},
      {"loaded field",
       XTupleAccessLoaded::create(intType(), FieldAddress, Root),
       "Select(1, p)", "Select(1, p)"},
  });
}

TEST_F(InfixWriterTest, KindsWithoutInfixFormAreFlattenedThroughout) {
  auto A = var("a"), B = var("b"), C = var("c"), J = var("j");
  Term Ite =
      XITEExpr::create(intType(), XCmpExpr::createGT(A, B), sum({A, B}), C);
  auto Array = var("arr", Types.getArrayType(intType()));
  // Kept in a variable because the index and basis rows are built from this same access: they pick
  // out j + 1 and arr.
  Handle<XArrayAccess const> Access =
      XArrayAccess::create(intType(), Array, sum({J, num(1)}));
  // Once a conditional or an array access is reached, everything below it is in prefix form too,
  // as in (+ a b ) with its space before the bracket. A sum around it stays infix.
  check({
      {"conditional", Ite, "(if (> a b) (+ a b ) c)",
       "(if (> a b) (+ a b ) c)"},
      {"conditional inside a sum", sum({Ite, C}), "c + (if (> a b) (+ a b ) c)",
       "(c + (if (> a b) (+ a b ) c))"},
      {"array access", Access, "[arr (+ j 1 )]", "[arr (+ j 1 )]"},
      {"array index", XArrayAccessIndex::create(Access), "(+ j 1 )",
       "(+ j 1 )"},
      {"data-structure basis", XDSAccessDS::create(Access), "arr", "arr"},
  });
}

TEST_F(InfixWriterTest, CastsShowOnlyBelowTheDriversLevel) {
  auto X = var("x");
  Term Cast = XCastExpr::create(Types.getRealType(), X);
  EXPECT_EQ("x", text(Cast, true));
  // The cast is hidden but still orders as a compound term, after the constant. A plain variable
  // would come first, as in b + 2.
  EXPECT_EQ("1 + x", text(sum({Cast, num(1)}), true));
  getMirzelConfig()->prettyPrinted = 1;
  EXPECT_EQ("(cast x from Integer to Real)", text(Cast, true));
  EXPECT_EQ("(cast u from unknown to Integer)",
            text(XCastExpr::create(intType(),
                                   var("u", Types.getUnsignedIntegerType())),
                 false));
}

TEST_F(InfixWriterTest, LoadsFollowThePointerDereferenceSetting) {
  auto G = var("g");
  auto PG = var("pg", ptrTo(intType()));
  // Records g as the content of pg, which lets the load below be written as g.
  Memory->insert(PG, G);
  Term Loaded = XVariableLoaded::create(intType(), PG, Root);
  EXPECT_EQ("g + 1", text(sum({Loaded, num(1)}), true));
  // Loaded is not rebuilt, so the change of text shows that the setting is read when the text is
  // written.
  getMirzelConfig()->printPointerDereferences = true;
  EXPECT_EQ("(load var pg) + 1", text(sum({Loaded, num(1)}), true));
}

TEST_F(InfixWriterTest, DirectDispatchUsesTheMemberFlag) {
  auto A = var("a"), B = var("b");
  Term Sum = sum({A, B});
  XTermInfixWriter Writer(&Env->artificialXTerms);
  // The flag is set in a new writer, so this first direct call gives no enclosing brackets.
  EXPECT_EQ("a + b", Writer._visitXTerm(Sum));
  EXPECT_EQ("(a + b)", Writer.apply(Sum, false));
  // apply left the flag cleared; a bound method sets it before each text.
  EXPECT_EQ("(a + b)", Writer._visitXTerm(Sum));
  // Unlike apply, a direct call has no parameter for the position, so without this assignment the
  // next text would again be (a + b).
  Writer.outermost = true;
  EXPECT_EQ("a + b", Writer._visitXTerm(Sum));
}

} // namespace
