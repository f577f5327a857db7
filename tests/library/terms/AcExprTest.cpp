// AcExprTest.cpp - Sums, products, and/or/max/min: folding, order, texts.
#include "library/terms/XACExpr.h"
#include "library/terms/XConstants.h"
#include "library/terms/XTypes.h"
#include "library/terms/XVariable.h"

#include "support/TermBuilders.h"

#include "gtest/gtest.h"

#include <climits>
#include <cstdint>
#include <functional>
#include <list>
#include <set>
#include <string>
#include <vector>

using namespace mirzel::library;

namespace {

typedef Handle<XTerm const> Term;

// The sums and products come from the shared term builders; this fixture adds the set operators
// and, or, max and min.
class AcExprTest : public mirzel::test::TermTest {
protected:
  XType const *intTy = intType();

  // Hands the operands on as given, duplicates included, so that sorting, splicing and dropping
  // are left to the factory under test. An empty vector is allowed.
  Term aci(XACIExpr::OpCodes op, std::vector<Term> const &ops) {
    return Term(XACIExpr::create(intTy, op, ops.begin(), ops.end()));
  }
};

//===----------------------------------------------------------------------===//
// Building sums and products: splicing, 32-bit folding, padding.
//===----------------------------------------------------------------------===//

TEST_F(AcExprTest, FoldsSplicesAndPads) {
  // Variables sort by age, and x is made before y, which is why the texts below show x first.
  // Swapping the two would change the expected strings.
  Term x = var("x"), y = var("y");
  struct Case {
    char const *what;
    std::function<Term()> make;
    char const *expected;
  };
  std::vector<Case> cases = {
      {"two variables",
       [&] {
         return sum({x, y});
       },
       "(+ x y )"},
      {"constants cancel, one operand left",
       [&] {
         // 3 + -3 folds to 0, which is neutral and would be dropped, but x alone is too few
         // operands, so the 0 stays as padding.
         return sum({x, num(3), num(-3)});
       },
       "(+ x 0 )"},
      {"constants only (sum)",
       [&] {
         return sum({num(3), num(4)});
       },
       "(+ 0 7 )"},
      {"constants only (product)",
       [&] {
         return prod({num(2), num(3)});
       },
       "(\xC3\x97 1 6 )"},
      {"constants only, negative folded value",
       [&] {
         // -3 + 1 = -2 sorts before the padding 0, so the neutral element has no fixed position.
         return sum({num(-3), num(1)});
       },
       "(+ -2 0 )"},
      {"empty sum", [&] { return sum({}); }, "(+ 0 0 )"},
      {"empty product", [&] { return prod({}); }, "(\xC3\x97 1 1 )"},
      {"single operand sum", [&] { return sum({x}); }, "(+ x 0 )"},
      {"single constant product", [&] { return prod({num(1)}); },
       "(\xC3\x97 1 1 )"},
      {"zero does not absorb a product",
       [&] {
         // The product is not simplified to 0: x stays an operand, and with the 0 there are two,
         // so no 1 is added.
         return prod({x, num(0)});
       },
       "(\xC3\x97 x 0 )"},
      {"neutral dropped with two operands",
       [&] {
         return sum({x, y, num(0)});
       },
       "(+ x y )"},
      {"neutral dropped in a product",
       [&] {
         return prod({x, num(1), y});
       },
       "(\xC3\x97 x y )"},
      {"equal operands kept",
       [&] {
         // A sum counts repeated operands, since dropping one would turn x + x into x. The set
         // operators further down do drop them.
         return sum({x, x});
       },
       "(+ x x )"},
      {"inner sum spliced and folded",
       [&] {
         return sum({sum({x, num(2)}), num(3)});
       },
       "(+ x 5 )"},
      {"inner product kept whole",
       [&] {
         // Splicing needs the same operator. The 2 belongs to the product, so it is not folded
         // with the 3.
         return sum({prod({x, num(2)}), num(3)});
       },
       "(+ 3 (\xC3\x97 x 2 ) )"},
      {"inner sum kept whole in a product",
       [&] {
         return prod({sum({x, num(1)}), y});
       },
       "(\xC3\x97 y (+ x 1 ) )"},
      {"padding of the inner sum folded away",
       [&] {
         // The inner sum is built as x + 0 because it needs a second operand. Once it is spliced,
         // y fills that place and the 0 goes.
         return sum({sum({x, num(0)}), y});
       },
       "(+ x y )"},
      {"inner sums merged",
       [&] {
         return sum({sum({y, num(4)}), sum({x, num(-1)})});
       },
       "(+ x y 3 )"},
      {"order by term order, not by arrival",
       [&] {
         return sum({num(1), y, x});
       },
       "(+ x y 1 )"},
      {"a sum beyond 32 bits stays exact",
       [&] {
         return sum({num(2147483647), num(1)});
       },
       "(+ 0 2147483648 )"},
      {"high bits of a constant count",
       [&] {
         // 2^32 + 5 = 4294967301, while keeping the low 32 bits would leave 5.
         return sum({num((1L << 32) + 5), x});
       },
       "(+ x 4294967301 )"},
      {"a negative 64-bit value",
       [&] {
         return sum({num(-(1L << 32) - 1), x});
       },
       "(+ x -4294967297 )"},
      {"a sum beyond 64 bits keeps its constants",
       [&] {
         // LONG_MAX + LONG_MAX does not fit in 64 bits, so both constants stay as operands instead
         // of one wrapped value. The 0 is still dropped.
         return sum({x, num(LONG_MAX), num(0), num(LONG_MAX)});
       },
       "(+ x 9223372036854775807 9223372036854775807 )"},
      {"a sum back within 64 bits folds in any order",
       [&] {
         // Added from left to right, LONG_MAX + 1 already overflows, yet the total LONG_MAX - 1
         // fits. Whether constants fold must depend on the total and not on a partial sum.
         return sum({num(LONG_MAX), num(1), x, num(-2)});
       },
       "(+ x 9223372036854775806 )"},
      {"a product beyond 32 bits stays exact",
       [&] {
         return prod({num(65536), num(65536)});
       },
       "(\xC3\x97 1 4294967296 )"},
      {"INT_MIN times -1",
       [&] {
         return prod({num(-2147483647L - 1), num(-1)});
       },
       "(\xC3\x97 1 2147483648 )"},
      {"a product beyond 64 bits keeps its factors",
       [&] {
         return prod({x, num(1L << 32), num(1), num(1L << 32)});
       },
       "(\xC3\x97 x 4294967296 4294967296 )"},
      {"LONG_MIN times -1 keeps its factors",
       [&] {
         // The result would be 2^63, one more than LONG_MAX. The two factors kept are already
         // enough operands, so no 1 is added.
         return prod({num(LONG_MIN), num(-1)});
       },
       "(\xC3\x97 -9223372036854775808 -1 )"},
      {"a zero factor decides a product beyond 64 bits",
       [&] {
         // 2^40 * 2^40 = 2^80 does not fit, but the 0 makes the whole product 0. An overflow met
         // before the 0 must not stop the folding. The lone 0 is then padded with 1.
         return prod({num(1L << 40), num(1L << 40), num(0)});
       },
       "(\xC3\x97 0 1 )"},
      {"real constants are not folded",
       [&] {
         // The integer 2 comes before 1.5, so integer and real constants are ordered by kind and
         // not by numeric value.
         return sum({real(1.5), num(2)});
       },
       "(+ 2 1.5 )"},
      {"a real constant needs no zero",
       [&] {
         return sum({x, real(1.5)});
       },
       "(+ x 1.5 )"},
  };
  for (Case const &c : cases) {
    SCOPED_TRACE(c.what);
    Term t = c.make();
    ASSERT_TRUE(llvm::isa<XACExpr>(t.get()));
    EXPECT_EQ(text(t), c.expected);
    auto const *e = llvm::cast<XACExpr>(t.get());
    // Padding with 0 or 1 brings short inputs up to two operands, so users of a sum or product can
    // count on a first and a second one.
    EXPECT_GE(e->getNumOperands(), 2u);
    // Invariant: no operand is a term of the same operator.
    for (Term const &u : *e) {
      if (auto const *inner = llvm::dyn_cast<XACExpr>(u.get())) {
        EXPECT_NE(inner->getOpCode(), e->getOpCode());
      }
    }
  }
}

TEST_F(AcExprTest, FoldedConstantIsAnIntegerConstant) {
  // Nested constants fold into one, with all their 64 bits.
  Term x = var("x");
  // The inner sum holds x and -2^32, and the outer one adds -7. Spliced, the constants give
  // -4294967303, while 32-bit folding would leave -7.
  auto s = XACExpr::createSum(
      intTy, XACExpr::createSum(intTy, x, num(-(1L << 32))), num(-7));
  ASSERT_EQ(s->getNumOperands(), 2u);
  auto it = s->begin();
  EXPECT_EQ(it->get(), x.get()) << "operands are shared, not copied";
  ++it;
  auto const *c = llvm::dyn_cast<XIntConstant>(it->get());
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->getValue(), -(1L << 32) - 7);
}

TEST_F(AcExprTest, TwoOperandFactories) {
  Term x = var("x"), y = var("y");
  auto s = XACExpr::createSum(intTy, x, y);
  auto p = XACExpr::createProd(intTy, x, y);
  auto g = XACExpr::create(intTy, XACExpr::PROD, x, num(3));
  EXPECT_EQ(s->getOpCode(), XACExpr::SUM);
  EXPECT_EQ(p->getOpCode(), XACExpr::PROD);
  EXPECT_EQ(text(Term(g)), "(\xC3\x97 x 3 )");
  EXPECT_EQ(s->getType(), intTy);
  EXPECT_EQ(s->getSubClassStringID(), "AssocExpr");

  auto mx = XACIExpr::createMax(intTy, x, y);
  auto mn = XACIExpr::createMin(intTy, x, y);
  auto o = XACIExpr::create(intTy, XACIExpr::OR, x, y);
  EXPECT_EQ(mx->getOpCode(), XACIExpr::MAX);
  EXPECT_EQ(mn->getOpCode(), XACIExpr::MIN);
  EXPECT_EQ(text(Term(o)), "(or x y )");
  EXPECT_EQ(mx->getSubClassStringID(), "ACIExpr");
}

TEST_F(AcExprTest, RangesOfDifferentContainers) {
  Term x = var("x"), y = var("y");
  // The ranges differ in what they offer: a list has no random access, a set delivers its elements
  // already in term order, and the vector below holds variable handles instead of term handles.
  std::list<Term> l = {y, num(2), x};
  std::set<Term, XTerm::cmpXTerm> s = {y, num(2), x};
  std::vector<Handle<XVariable>> vars = {XVariable::create(intTy, true, "a"),
                                         XVariable::create(intTy, true, "b")};
  EXPECT_EQ(
      text(Term(XACExpr::create(intTy, XACExpr::SUM, l.begin(), l.end()))),
      "(+ x y 2 )");
  EXPECT_EQ(
      text(Term(XACIExpr::create(intTy, XACIExpr::MIN, s.begin(), s.end()))),
      "(min x y 2 )");
  EXPECT_EQ(text(Term(XACExpr::create(intTy, XACExpr::PROD, vars.begin(),
                                      vars.end()))),
            "(\xC3\x97 a b )");
}

//===----------------------------------------------------------------------===//
// Building and, or, max and min: splicing and duplicates.
//===----------------------------------------------------------------------===//

TEST_F(AcExprTest, SetOperatorsSpliceAndDropDuplicates) {
  Term a = var("a"), b = var("b"), c = var("c");
  // The operand count is checked on its own because set operators are not padded: results with one
  // operand or none are valid here.
  struct Case {
    char const *what;
    std::function<Term()> make;
    char const *expected;
    unsigned operands;
  };
  std::vector<Case> cases = {
      {"duplicate dropped",
       [&] {
         return aci(XACIExpr::MAX, {a, a});
       },
       "(max a )", 1},
      {"constants kept, not folded",
       [&] {
         return aci(XACIExpr::MAX, {num(5), num(3)});
       },
       "(max 3 5 )", 2},
      {"equal constants are one",
       [&] {
         return aci(XACIExpr::MIN, {num(3), num(3)});
       },
       "(min 3 )", 1},
      {"same operator spliced",
       [&] {
         return aci(XACIExpr::MAX, {aci(XACIExpr::MAX, {a, b}), c});
       },
       "(max a b c )", 3},
      {"other operator kept whole",
       [&] {
         return aci(XACIExpr::MAX, {aci(XACIExpr::MIN, {a, b}), c});
       },
       "(max c (min a b ) )", 2},
      {"spliced duplicates dropped",
       [&] {
         // The inner and delivers c and a, and the last a repeats one of them. The a inside the or
         // is no duplicate, because that operand is compared as a whole.
         return aci(XACIExpr::AND,
                    {aci(XACIExpr::OR, {a, b}), aci(XACIExpr::AND, {c, a}), a});
       },
       "(and a c (or a b ) )", 3},
      {"structurally equal operands are one",
       [&] {
         // The two sums are separate objects with their operands given in different order. Sorting
         // makes both a + 1, so they compare as equal and one is kept.
         return aci(XACIExpr::OR, {sum({a, num(1)}), sum({num(1), a})});
       },
       "(or (+ a 1 ) )", 1},
      {"one operand stays", [&] { return aci(XACIExpr::MIN, {a}); }, "(min a )",
       1},
      {"no operands", [&] { return aci(XACIExpr::AND, {}); }, "(and )", 0},
      {"a sum is not spliced into a max",
       [&] {
         return aci(XACIExpr::MAX, {sum({a, b}), c});
       },
       "(max c (+ a b ) )", 2},
  };
  for (Case const &k : cases) {
    SCOPED_TRACE(k.what);
    Term t = k.make();
    ASSERT_TRUE(llvm::isa<XACIExpr>(t.get()));
    EXPECT_EQ(text(t), k.expected);
    EXPECT_EQ(llvm::cast<XACIExpr>(t.get())->getNumOperands(), k.operands);
  }
}

TEST_F(AcExprTest, SetKeepsTheFirstOfEqualOperands) {
  Term a = var("a");
  // Equal in structure but two objects, so the pointer check below can tell which of them was
  // kept. A later equal operand must not replace the earlier one.
  Term first = sum({a, num(1)}), second = sum({a, num(1)});
  auto m = XACIExpr::createMax(intTy, first, second);
  ASSERT_EQ(m->getNumOperands(), 1u);
  EXPECT_EQ(m->begin()->get(), first.get());
}

TEST_F(AcExprTest, OpCodeTexts) {
  // The numbers are written out to pin the operator values: and 0, or 1, max 2, min 3. The hash
  // test adds the 3 for min.
  struct {
    int op;
    char const *text;
  } cases[] = {{0, "and"}, {1, "or"}, {2, "max"},
               {3, "min"}, {4, ""},   {-1, ""}};
  Term a = var("a");
  for (auto const &c : cases) {
    auto t =
        XACIExpr::create(intTy, static_cast<XACIExpr::OpCodes>(c.op), a, a);
    EXPECT_EQ(t->getOpCodeAsString(), c.text) << c.op;
  }
}

//===----------------------------------------------------------------------===//
// Flag and hash value.
//===----------------------------------------------------------------------===//

TEST_F(AcExprTest, DefinednessAndHashOverTheGivenOperands) {
  // One operand that is not defined everywhere, here u, is enough to clear the flag of a term
  // built over it, also through a nested sum.
  Term x = var("x"), u = var("u", nullptr, /*DefinedEverywhere=*/false);
  EXPECT_TRUE(sum({x, num(1)})->isDefinedEverywhere());
  EXPECT_FALSE(sum({x, u})->isDefinedEverywhere());
  EXPECT_FALSE(
      aci(XACIExpr::MAX, {sum({u, num(1)}), x})->isDefinedEverywhere());
  EXPECT_TRUE(sum({})->isDefinedEverywhere());
  EXPECT_TRUE(aci(XACIExpr::OR, {})->isDefinedEverywhere());

  // Kind plus operator plus the operands' hashes, wrapping at 32 bits; taken
  // over the given operands, before the constants are folded.
  Term big = num(0xFFFFFFF0L), three = num(3);
  // 9 is the kind and 1 the operator for products. The stored operands are x and 0xFFFFFFF0 * 3 =
  // 12884901840, so a hash taken after folding would be built from other terms than the three
  // added here.
  std::uint32_t expected = 9u + 1u +
                           static_cast<std::uint32_t>(x->getHashValue()) +
                           static_cast<std::uint32_t>(big->getHashValue()) +
                           static_cast<std::uint32_t>(three->getHashValue());
  EXPECT_EQ(prod({x, big, three})->getHashValue(), expected);
  Term m = aci(XACIExpr::MIN, {x, x});
  // x enters twice although the set keeps it once, so terms that compare as equal need not have
  // the same hash value.
  EXPECT_EQ(m->getHashValue(), 10u + 3u + 2u * x->getHashValue());
}

//===----------------------------------------------------------------------===//
// Comparison and order.
//===----------------------------------------------------------------------===//

TEST_F(AcExprTest, CompareAndOrder) {
  Term x = var("x"), y = var("y"), z = var("z");
  XType const *realTy = Types.getRealType();
  struct Case {
    char const *what;
    Term a, b;
    int expected;
  };
  // Comparison goes from coarse to fine: kind of term, operator, number of operands, then the
  // sorted operands one by one. So z + z comes before x + y + z although x is older, since two
  // operands are fewer than three. For x + y against x + 0 the first operands tie, and the
  // variable y sorts before the constant. z + z comes before max(x) despite having more operands,
  // because the kind is decided first.
  std::vector<Case> cases = {
      {"grouping and order do not matter", sum({sum({x, y}), z}),
       sum({z, sum({y, x})}), 0},
      {"folded constants compare by value", sum({x, num(1), num(2)}),
       sum({x, num(3)}), 0},
      {"the type is not compared", Term(XACExpr::createSum(intTy, x, y)),
       Term(XACExpr::createSum(realTy, x, y)), 0},
      {"sum before product", sum({x, y}), prod({x, y}), -1},
      {"fewer operands first", sum({x, y}), sum({x, y, num(5)}), -1},
      {"operand count before operand values", sum({z, z}), sum({x, y, z}), -1},
      {"smaller constant first", sum({x, num(1)}), sum({x, num(2)}), -1},
      {"negative constant first", sum({x, num(-1)}), sum({x, num(0)}), -1},
      {"older variable first", sum({x, y}), sum({x, z}), -1},
      {"operand kind decides", sum({x, y}), sum({x, num(0)}), -1},
      {"nested operands compared", sum({x, prod({y, num(2)})}),
       sum({x, prod({y, num(3)})}), -1},
      {"max before min", aci(XACIExpr::MAX, {x, y}), aci(XACIExpr::MIN, {x, y}),
       -1},
      {"and before or", aci(XACIExpr::AND, {x, y}), aci(XACIExpr::OR, {x, y}),
       -1},
      {"empty set first", aci(XACIExpr::AND, {}), aci(XACIExpr::AND, {x}), -1},
      {"set operands compared", aci(XACIExpr::MAX, {x, num(4)}),
       aci(XACIExpr::MAX, {x, num(7)}), -1},
      {"set equality ignores duplicates", aci(XACIExpr::MAX, {x, y, x}),
       aci(XACIExpr::MAX, {y, x}), 0},
      {"sums before maxima", sum({z, z}), aci(XACIExpr::MAX, {x}), -1},
      {"constants before sums", num(100), sum({x, y}), -1},
      {"variables before sums", z, sum({x, y}), -1},
  };
  for (Case const &c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(c.a->compare(c.b.get()), c.expected);
    // The reversed comparison must give the opposite sign and a term must equal itself; ordered
    // sets keyed by terms depend on both.
    EXPECT_EQ(c.b->compare(c.a.get()), -c.expected);
    EXPECT_EQ(c.a->compare(c.a.get()), 0);
  }
}

TEST_F(AcExprTest, SetsOfTermsUseTheStructuralOrder) {
  Term x = var("x"), y = var("y");
  std::set<Term, XTerm::cmpXTerm> s;
  s.insert(sum({x, y}));
  // Sorting gives this the same operands as the sum before it, so the set rejects it: six
  // insertions leave five elements.
  s.insert(sum({y, x}));
  s.insert(prod({x, y}));
  s.insert(aci(XACIExpr::MIN, {y, x}));
  s.insert(aci(XACIExpr::MAX, {x, y}));
  s.insert(sum({x, num(7)}));
  std::vector<std::string> order;
  for (Term const &t : s)
    order.push_back(text(t));
  std::vector<std::string> expected = {
      "(+ x y )", "(+ x 7 )", "(\xC3\x97 x y )", "(max x y )", "(min x y )"};
  EXPECT_EQ(order, expected);
}

//===----------------------------------------------------------------------===//
// Removing constants.
//===----------------------------------------------------------------------===//

TEST_F(AcExprTest, RemoveAllConstants) {
  Term x = var("x"), y = var("y"), z = var("z");
  XACIExpr::OpCodes const MAX = XACIExpr::MAX;
  struct Case {
    char const *what;
    Term in;
    char const *expected; // nullptr: the very same term comes back
    Term same;            // when set, the result must be this object
  };
  // Nested operands lose their constants too, and the result is normalised again. In x + max(y +
  // z, 0) the max loses its 0 and collapses to y + z, which is spliced to give x + y + z. In
  // max(x, x + 1) the inner sum collapses to x, which is then a duplicate. Where constants were
  // the sole operands the result is 0, for a product as well: 2 * 3 gives 0, not 1.
  std::vector<Case> cases = {
      {"one operand left gives it", sum({x, num(5)}), "x", x},
      {"constants only give 0", sum({num(3), num(4)}), "0", Term()},
      {"constant-only product gives 0 too", prod({num(2), num(3)}), "0",
       Term()},
      {"rebuilt product", prod({x, y, num(2)}), "(\xC3\x97 x y )", Term()},
      {"max of constants gives 0", aci(MAX, {num(3), num(5)}), "0", Term()},
      {"boolean and real constants removed",
       aci(XACIExpr::AND, {Term(XBoolConstant::create(true)), x, real(2.5)}),
       "x", x},
      {"no constants: unchanged", sum({x, prod({y, z})}), nullptr, Term()},
      {"set without constants: unchanged", aci(MAX, {x, sum({y, z})}), nullptr,
       Term()},
      {"empty set: unchanged", aci(XACIExpr::OR, {}), nullptr, Term()},
      {"inner product collapses to its variable", sum({prod({x, num(2)}), y}),
       "(+ x y )", Term()},
      {"inner max stripped", sum({x, aci(MAX, {y, num(3)}), z}), "(+ x y z )",
       Term()},
      {"stripped operand collapses to its sum, spliced again",
       sum({x, aci(MAX, {sum({y, z}), num(0)})}), "(+ x y z )", Term()},
      {"nested constants at depth", sum({x, aci(MAX, {sum({y, num(1)}), z})}),
       "(+ x (max y z ) )", Term()},
      {"stripped set drops duplicates", aci(MAX, {x, sum({x, num(1)})}),
       "(max x )", Term()},
  };
  for (Case const &c : cases) {
    SCOPED_TRACE(c.what);
    // The term is given a handle to itself, so that it can return that same object when there is
    // nothing to remove.
    Term r = c.in->_removeAllConstants(c.in);
    ASSERT_TRUE(r);
    if (!c.expected) {
      EXPECT_EQ(r.get(), c.in.get());
      continue;
    }
    EXPECT_NE(r.get(), c.in.get());
    EXPECT_EQ(text(r), c.expected);
    if (c.same) {
      EXPECT_EQ(r.get(), c.same.get());
    }
  }
}

TEST_F(AcExprTest, RemoveAllConstantsKeepsTypeAndOperator) {
  XType const *realTy = Types.getRealType();
  Term x = var("x"), y = var("y");
  // The real type differs from that of the integer operands, so a rebuilt term that took its type
  // from an operand would be noticed. Two operands remain without the 4, which forces a rebuild
  // instead of a collapse.
  std::vector<Term> ops = {x, y, num(4)};
  Term p = Term(XACExpr::create(realTy, XACExpr::PROD, ops.begin(), ops.end()));
  Term r = p->_removeAllConstants(p);
  auto const *e = llvm::dyn_cast<XACExpr>(r.get());
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->getType(), realTy);
  EXPECT_EQ(e->getOpCode(), XACExpr::PROD);

  Term m =
      Term(XACIExpr::create(realTy, XACIExpr::MIN, ops.begin(), ops.end()));
  Term rm = m->_removeAllConstants(m);
  auto const *mi = llvm::dyn_cast<XACIExpr>(rm.get());
  ASSERT_NE(mi, nullptr);
  EXPECT_EQ(mi->getType(), realTy);
  EXPECT_EQ(mi->getOpCode(), XACIExpr::MIN);
  EXPECT_EQ(text(rm), "(min x y )");
}

//===----------------------------------------------------------------------===//
// Texts.
//===----------------------------------------------------------------------===//

TEST_F(AcExprTest, TextsAtEachLevel) {
  // The .addr ending and the null pointer are chosen because both are written differently from
  // level 2 on.
  Term n = var("n.addr"), nul = XVariable::createNullPointer(intType());
  // Creation numbers depend on how many terms were made before, so the expected names are computed
  // here.
  std::string nx = "x" + std::to_string(n->getCreationNumber());
  std::string px = "x" + std::to_string(nul->getCreationNumber());
  Term s = sum({n, num(-1), prod({nul, n})});
  Term m = aci(XACIExpr::MIN, {s, n});
  struct Case {
    Term t;
    int level;
    std::string expected;
  };
  // Level 0 writes variables as x and their creation number, level 1 their full names, and level 2
  // drops .addr and writes the null pointer as 0. Level 5 must look like level 2. The constant -1
  // is written by value at all of them.
  std::vector<Case> cases = {
      {s, 0, "(+ " + nx + " -1 (\xC3\x97 " + nx + " " + px + " ) )"},
      {s, 1, "(+ n.addr -1 (\xC3\x97 n.addr ConstantNullPointer ) )"},
      {s, 2, "(+ n -1 (\xC3\x97 n 0 ) )"},
      {s, 5, "(+ n -1 (\xC3\x97 n 0 ) )"},
      {m, 0,
       "(min " + nx + " (+ " + nx + " -1 (\xC3\x97 " + nx + " " + px +
           " ) ) )"},
      {m, 1,
       "(min n.addr (+ n.addr -1 (\xC3\x97 n.addr ConstantNullPointer ) ) )"},
      {m, 2, "(min n (+ n -1 (\xC3\x97 n 0 ) ) )"},
  };
  for (Case const &c : cases)
    EXPECT_EQ(c.t->getStrExprFlattened(c.level, true), c.expected)
        << "level " << c.level;
}

TEST_F(AcExprTest, OneLevelTextsNameTheOperands) {
  Term n = var("n.addr");
  Term s = sum({n, num(-1)});
  auto const *e = llvm::cast<XACExpr>(s.get());
  Term c = *std::next(e->begin());
  std::string cx = "x" + std::to_string(c->getCreationNumber());
  // One level deep, a variable shows its name, but a constant is named by its creation number
  // instead of its value.
  EXPECT_EQ(s->getStrExpr(false, true), "(+ n.addr " + cx + " )");
  EXPECT_EQ(s->getStrExpr(true, true),
            "(+ n.addr::integer " + cx + "::integer )");

  Term m = aci(XACIExpr::MAX, {s, n});
  std::string sx = "x" + std::to_string(s->getCreationNumber());
  EXPECT_EQ(m->getStrExpr(false, true), "(max n.addr " + sx + " )");
  // toString wraps the one-level text in a definition and appends the type of the whole term, even
  // with the type flag off.
  EXPECT_EQ(m->toString(false, true),
            "(define x" + std::to_string(m->getCreationNumber()) +
                " (max n.addr " + sx + " ))::integer");
  EXPECT_EQ(aci(XACIExpr::OR, {})->getStrExpr(false, true), "(or )");
}

} // namespace
