// OperatorExprTest.cpp - Texts, order, constant removal and boolean casts of
// the operator terms.
#include "library/terms/XACExpr.h"
#include "library/terms/XConstants.h"
#include "library/terms/XOperatorExprs.h"
#include "library/terms/XTypes.h"
#include "library/terms/XVariable.h"

#include "support/TermBuilders.h"

#include "llvm/Support/Casting.h"

#include "gtest/gtest.h"

#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <vector>

using namespace mirzel::library;

namespace {

// Builds each kind of operator term (binary operation, comparison, cast, if-then-else, not and
// negation) and checks its text, hash, order and constant removal. The fixture supplies the types
// and three variables, and the larger tests walk a table that pairs a built term with its expected
// result. Terms are shared through counted handles, so many checks compare handles to show that
// the same object came back. Hashes and level-0 texts depend on creation numbers and are therefore
// computed at run time, and the order test relies on x being created before y. The last test needs
// no terms and works on small integers.
typedef Handle<XTerm const> Term;

class OperatorExprTest : public mirzel::test::TermTest {
protected:
  // Members are initialised in declaration order, so the types have to stand above the variables
  // built from them. In the same way x has to stay above y, because StructuralOrder relies on x
  // ordering first.
  XType const *intTy = intType();
  XType const *realTy = realType();
  XType const *boolTy = boolType();
  XType const *unsignedTy = Types.getUnsignedIntegerType();

  // "y.addr" shows the level-2 cut at the first dot.
  Term x = var("x", intTy);
  Term y = var("y.addr", intTy);
  Term b = var("b", boolTy);

  // The result type is fixed to integer and the rounding defaults to NONE; a test that needs
  // another result type calls createDiff directly.
  Term bin(XBinaryOpExpr::OpCodes op, Term l, Term r,
           XBinaryOpExpr::Rounding rd = XBinaryOpExpr::NONE) {
    return Term(XBinaryOpExpr::create(intTy, op, l, r, rd));
  }
  // Creation numbers depend on how many terms were made earlier, so a test can't write them as
  // literals and splices them into the expected text instead.
  static std::string nr(Term const &t) {
    return std::to_string(t->getCreationNumber());
  }
};

//===----------------------------------------------------------------------===//
// Texts
//===----------------------------------------------------------------------===//

TEST_F(OperatorExprTest, FlattenedTextsAtEveryLevel) {
  std::string X = "x" + nr(x), Y = "x" + nr(y), B = "x" + nr(b);
  // The cast text has no name for the unsigned type and prints "unknown" as the source; this
  // variable is there to show that.
  Term u = var("u", unsignedTy);
  std::string U = "x" + nr(u);
  Term lt = cmp(XCmpExpr::LT, b, y); // casts b to y's type
  struct Case {
    char const *what;
    Term term;
    // Level 0 shows creation numbers, level 1 full names, and level 2 names cut at the first dot
    // with casts reduced to their operand.
    std::string level0, level1, level2;
  };
  // The brackets carry the rounding: U+2308 and U+2309 enclose a ceiling division, U+230A and
  // U+230B a floor division, and parentheses one without rounding. REM and MOD share the text %,
  // so the text alone can't tell them apart. Constants print as their value at all three levels,
  // and nothing is simplified: x minus -1 stays (- x -1) and a double negation stays --x.
  std::vector<Case> cases = {
      {"ceiling division", bin(XBinaryOpExpr::DIV, x, y, XBinaryOpExpr::CEIL),
       "\u2308/ " + X + " " + Y + "\u2309", "\u2308/ x y.addr\u2309",
       "\u2308/ x y\u2309"},
      {"floor division", bin(XBinaryOpExpr::DIV, x, y, XBinaryOpExpr::FLOOR),
       "\u230A/ " + X + " " + Y + "\u230B", "\u230A/ x y.addr\u230B",
       "\u230A/ x y\u230B"},
      {"plain division", bin(XBinaryOpExpr::DIV, x, y),
       "(/ " + X + " " + Y + ")", "(/ x y.addr)", "(/ x y)"},
      {"xor", bin(XBinaryOpExpr::XOR, x, y), "(xor " + X + " " + Y + ")",
       "(xor x y.addr)", "(xor x y)"},
      {"remainder", bin(XBinaryOpExpr::REM, x, num(3)), "(% " + X + " 3)",
       "(% x 3)", "(% x 3)"},
      {"modulo", bin(XBinaryOpExpr::MOD, x, num(3)), "(% " + X + " 3)",
       "(% x 3)", "(% x 3)"},
      {"difference", Term(XBinaryOpExpr::createDiff(intTy, x, num(-1))),
       "(- " + X + " -1)", "(- x -1)", "(- x -1)"},
      {"shift left", bin(XBinaryOpExpr::SHL, x, num(2)), "(<< " + X + " 2)",
       "(<< x 2)", "(<< x 2)"},
      {"shift right", bin(XBinaryOpExpr::SHR, x, num(2)), "(>> " + X + " 2)",
       "(>> x 2)", "(>> x 2)"},
      {"greater", cmp(XCmpExpr::GT, x, y), "(> " + X + " " + Y + ")",
       "(> x y.addr)", "(> x y)"},
      {"greater or equal", cmp(XCmpExpr::GE, x, num(0)), "(>= " + X + " 0)",
       "(>= x 0)", "(>= x 0)"},
      {"less", cmp(XCmpExpr::LT, x, y), "(< " + X + " " + Y + ")",
       "(< x y.addr)", "(< x y)"},
      {"less or equal", cmp(XCmpExpr::LE, x, y), "(<= " + X + " " + Y + ")",
       "(<= x y.addr)", "(<= x y)"},
      {"equal", cmp(XCmpExpr::EQ, b, x), "(= " + B + " " + X + ")", "(= b x)",
       "(= b x)"},
      {"not equal", cmp(XCmpExpr::NEQ, x, y), "(/= " + X + " " + Y + ")",
       "(/= x y.addr)", "(/= x y)"},
      {"cast to real", Term(XCastExpr::create(realTy, x)),
       "(cast " + X + " from Integer to Real)", "(cast x from Integer to Real)",
       "x"},
      {"cast from unsigned", Term(XCastExpr::create(intTy, u)),
       "(cast " + U + " from unknown to Integer)",
       "(cast u from unknown to Integer)", "u"},
      {"comparison with a cast boolean", lt,
       "(< (cast " + B + " from Boolean to Integer) " + Y + ")",
       "(< (cast b from Boolean to Integer) y.addr)", "(< b y)"},
      {"if-then-else",
       Term(XITEExpr::create(intTy, cmp(XCmpExpr::GT, x, y), x, num(0))),
       "(if (> " + X + " " + Y + ") " + X + " 0)", "(if (> x y.addr) x 0)",
       "(if (> x y) x 0)"},
      {"not", Term(XNot::create(boolTy, b)), "not " + B, "not b", "not b"},
      {"negation", Term(XNegate::create(y)), "-" + Y, "-y.addr", "-y"},
      {"negated constant", Term(XNegate::create(num(5))), "-5", "-5", "-5"},
      {"double negation", Term(XNegate::create(XNegate::create(x))), "--" + X,
       "--x", "--x"},
      {"nested tree",
       Term(XNot::create(
           boolTy, cmp(XCmpExpr::LE,
                       bin(XBinaryOpExpr::DIV, x, num(2), XBinaryOpExpr::FLOOR),
                       Term(XNegate::create(y))))),
       "not (<= \u230A/ " + X + " 2\u230B -" + Y + ")",
       "not (<= \u230A/ x 2\u230B -y.addr)", "not (<= \u230A/ x 2\u230B -y)"},
  };
  for (Case const &c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(c.level0, c.term->getStrExprFlattened(0, true));
    EXPECT_EQ(c.level1, c.term->getStrExprFlattened(1, true));
    EXPECT_EQ(c.level2, c.term->getStrExprFlattened(2, true));
    // Level 3 must give the level-2 text, and the flag is flipped in the same call, so neither the
    // higher level nor the flag may change these texts.
    EXPECT_EQ(c.level2, c.term->getStrExprFlattened(3, false));
  }
}

// One level: operands appear by getName, composite ones as "x" + number.
TEST_F(OperatorExprTest, OneLevelTextsNameTheOperands) {
  // The nested terms are kept in variables because the one-level text names a composite or
  // constant operand by its creation number, which the test has to read back afterwards.
  Term diff = Term(XBinaryOpExpr::createDiff(intTy, x, y));
  Term zero = num(0);
  Term gt = cmp(XCmpExpr::GT, diff, zero);
  Term k = num(7);
  Term ite = Term(XITEExpr::create(intTy, gt, diff, k));
  Term cast = Term(XCastExpr::create(realTy, diff));
  std::string D = "x" + nr(diff);

  EXPECT_EQ("(- x y.addr)", diff->getStrExpr(false, true));
  EXPECT_EQ("(- x::integer y.addr::integer)", diff->getStrExpr(true, true));
  EXPECT_EQ("(> " + D + " x" + nr(zero) + ")", gt->getStrExpr(false, true));
  EXPECT_EQ("(if x" + nr(gt) + " " + D + " x" + nr(k) + ")",
            ite->getStrExpr(false, true));
  EXPECT_EQ("(cast " + D + "::integer from Integer to Real)",
            cast->getStrExpr(true, true));
  EXPECT_EQ("not " + D,
            Term(XNot::create(boolTy, diff))->getStrExpr(false, true));
  EXPECT_EQ("-" + D, Term(XNegate::create(diff))->getStrExpr(false, true));
  // toString wraps the one-level text in a definition of the term's own number and puts the type
  // after the closing parenthesis, here even though the first flag is false.
  EXPECT_EQ("(define x" + nr(diff) + " (- x y.addr))::integer",
            diff->toString(false, true));
  EXPECT_EQ("x" + nr(gt) + "::bool", gt->getName(true, true));
}

TEST_F(OperatorExprTest, OperatorTexts) {
  // Indexed by the operator's numeric value, so the order has to follow the enumeration from DIV =
  // 0 to SHR = 6. Positions 2 and 3 are REM and MOD, which share one text.
  std::vector<std::string> binTexts = {"/", "xor", "%", "%", "-", "<<", ">>"};
  for (int op = XBinaryOpExpr::DIV; op <= XBinaryOpExpr::SHR; ++op)
    EXPECT_EQ(binTexts[op],
              llvm::cast<XBinaryOpExpr>(
                  bin(static_cast<XBinaryOpExpr::OpCodes>(op), x, y).get())
                  ->getOpCodeAsString());
  std::vector<std::string> cmpTexts = {">", ">=", "<", "<=", "=", "/="};
  for (int op = XCmpExpr::GT; op <= XCmpExpr::NEQ; ++op)
    EXPECT_EQ(cmpTexts[op],
              XCmpExpr::create(static_cast<XCmpExpr::OpCodes>(op), x, y)
                  ->getOpCodeAsString());
  // Outside the table: no text, and no cast either (not an ordering).
  Handle<XCmpExpr> odd =
      XCmpExpr::create(static_cast<XCmpExpr::OpCodes>(9), b, x);
  // The value 9 lies past NEQ = 5, so the lookup has to fall back to an empty text instead of
  // using it as an index.
  EXPECT_EQ("", odd->getOpCodeAsString());
  EXPECT_EQ(b, odd->getLeft());
}

//===----------------------------------------------------------------------===//
// Construction: fields, flags, hash values, ownership
//===----------------------------------------------------------------------===//

TEST_F(OperatorExprTest, FactoriesKeepOperandsAndTypes) {
  // Two integer operands with a real result type: the type passed in is kept as given, and the
  // named factory sets DIFF and no rounding by itself.
  Handle<XBinaryOpExpr> d = XBinaryOpExpr::createDiff(realTy, x, y);
  EXPECT_EQ(XBinaryOpExpr::DIFF, d->getOpCode());
  EXPECT_EQ(XBinaryOpExpr::NONE, d->getRounding());
  EXPECT_EQ(x, d->getLeft()); // the same objects, not copies
  EXPECT_EQ(y, d->getRight());
  EXPECT_EQ(realTy, d->getType()); // no check against the operands
  Handle<XBinaryOpExpr> r = XBinaryOpExpr::createRem(intTy, x, y);
  EXPECT_EQ(XBinaryOpExpr::REM, r->getOpCode());
  EXPECT_EQ(XBinaryOpExpr::NONE, r->getRounding());
  EXPECT_EQ(XBinaryOpExpr::FLOOR,
            XBinaryOpExpr::create(intTy, XBinaryOpExpr::DIV, x, y,
                                  XBinaryOpExpr::FLOOR)
                ->getRounding());

  Handle<XITEExpr> ite = XITEExpr::create(realTy, b, x, y);
  EXPECT_EQ(b, ite->getCondition());
  EXPECT_EQ(x, ite->getThen());
  EXPECT_EQ(y, ite->getElse());
  EXPECT_EQ(realTy, ite->getType());

  EXPECT_EQ(realTy, XCastExpr::create(realTy, x)->getType());
  EXPECT_EQ(x, XCastExpr::create(realTy, x)->getOperand());
  EXPECT_EQ(boolTy, XNot::create(boolTy, b)->getType());
  // Without an explicit type the negation takes its operand's type; the two-argument form on the
  // next line overrides it.
  EXPECT_EQ(intTy, XNegate::create(x)->getType());
  EXPECT_EQ(realTy, XNegate::create(realTy, x)->getType());

  // Nothing folds: a negated constant keeps the constant as its operand.
  Term five = num(5);
  Handle<XNegate> neg = XNegate::create(five);
  EXPECT_EQ(five, neg->getOperand());
  Handle<XNegate> negneg = XNegate::create(neg);
  EXPECT_EQ(Term(neg), negneg->getOperand());

  // Kinds and their classes.
  EXPECT_EQ(XTerm::XBinaryOpExprId, d->getSubClassId());
  EXPECT_EQ(XTerm::XCmpExprId, XCmpExpr::createEQ(x, y)->getSubClassId());
  EXPECT_EQ("Cast", XCastExpr::create(realTy, x)->getSubClassStringID());
  EXPECT_EQ(XTerm::XITEExprId, ite->getSubClassId());
  EXPECT_EQ(XTerm::XNotId, XNot::create(boolTy, b)->getSubClassId());
  EXPECT_EQ(XTerm::XNegateId, neg->getSubClassId());
  // Asked through the general handle, isa can't answer from the static type and has to go by the
  // class number stored in the term.
  Term t = Term(neg);
  EXPECT_TRUE(llvm::isa<XNegate>(t.get()));
  EXPECT_TRUE(llvm::isa<XExpression>(t.get()));
  EXPECT_FALSE(llvm::isa<XNot>(t.get()));
}

// A composite term adds up its class number, its operator where it has one, and its operands'
// hashes, modulo 2^32. It counts as defined everywhere only if its operands do.
TEST_F(OperatorExprTest, FlagsAndHashValues) {
  Term undef = var("z", intTy, /*DefinedEverywhere=*/false);
  Term m1 = num(-1); // hash 6 + 0xffffffff wraps to 5
  uint32_t hx = x->getHashValue(), hu = undef->getHashValue(),
           hm = m1->getHashValue();
  // The table uses 5u directly for the constant -1, so the test stops here if that value no longer
  // holds.
  ASSERT_EQ(5u, hm);

  struct Case {
    char const *what;
    Term term;
    bool defined;
    uint32_t hash;
  };
  // The leading literals are the class numbers, from 11 for binary to 21 for negation, and binary
  // terms and comparisons add the operator next. NEQ over two -1 constants gives 12 + 5 + 5 + 5 =
  // 27. The undefined variable appears in the condition, the then and the else branch in turn,
  // since one undefined part is enough to clear the flag.
  std::vector<Case> cases = {
      {"binary", bin(XBinaryOpExpr::SHR, x, m1), true, 11u + 6u + hx + hm},
      {"binary over undefined", bin(XBinaryOpExpr::DIV, undef, x), false,
       11u + 0u + hu + hx},
      {"comparison", cmp(XCmpExpr::NEQ, m1, m1), true, 12u + 5u + 5u + 5u},
      {"comparison over undefined", cmp(XCmpExpr::LT, x, undef), false,
       12u + 2u + hx + hu},
      {"cast", Term(XCastExpr::create(realTy, undef)), false, 13u + hu},
      {"if-then-else", Term(XITEExpr::create(intTy, b, x, m1)), true,
       14u + b->getHashValue() + hx + hm},
      {"if-then-else, undefined condition",
       Term(XITEExpr::create(intTy, cmp(XCmpExpr::EQ, undef, x), x, m1)), false,
       14u + (12u + 4u + hu + hx) + hx + hm},
      {"if-then-else, undefined then",
       Term(XITEExpr::create(intTy, b, undef, x)), false,
       14u + b->getHashValue() + hu + hx},
      {"if-then-else, undefined else",
       Term(XITEExpr::create(intTy, b, x, undef)), false,
       14u + b->getHashValue() + hx + hu},
      {"not", Term(XNot::create(boolTy, m1)), true, 15u + hm},
      {"negation", Term(XNegate::create(undef)), false, 21u + hu},
  };
  for (Case const &c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(c.defined, c.term->isDefinedEverywhere());
    EXPECT_EQ(c.hash, c.term->getHashValue());
  }

  // The comparison's flag and hash come from the operands handed in,
  // before the boolean one is cast.
  Term bu = var("bu", boolTy, /*DefinedEverywhere=*/false);
  Term c = cmp(XCmpExpr::GE, x, bu);
  EXPECT_FALSE(c->isDefinedEverywhere());
  // Had the sum been taken after the cast, the right operand would contribute 13 plus bu's hash,
  // and the total would be 13 higher.
  EXPECT_EQ(12u + 1u + hx + bu->getHashValue(), c->getHashValue());
}

TEST_F(OperatorExprTest, OperandsAreReleasedWithTheTerm) {
  int32_t before = x.useCount();
  {
    // x sits in three places here: as right operand of the comparison, as then branch, and under
    // the negation in the else branch. b is on the left of an ordering and gets wrapped in a cast.
    Term ite = Term(XITEExpr::create(intTy, cmp(XCmpExpr::LT, b, x), x,
                                     Term(XNegate::create(x))));
    // Without this check the final equality would also pass if the terms had never taken a handle
    // to x.
    EXPECT_GT(x.useCount(), before);
  }
  // Leaving the block drops ite, and its nested terms have to go with it; a nested term kept alive
  // with its handle to x would leave the count higher.
  EXPECT_EQ(before, x.useCount());
}

//===----------------------------------------------------------------------===//
// Boolean operands of comparisons
//===----------------------------------------------------------------------===//

TEST_F(OperatorExprTest, OrderingComparisonsCastTheBooleanOperand) {
  Term i = x;
  struct Case {
    XCmpExpr::OpCodes op;
    bool ordering;
  };
  std::vector<Case> ops = {{XCmpExpr::GT, true},  {XCmpExpr::GE, true},
                           {XCmpExpr::LT, true},  {XCmpExpr::LE, true},
                           {XCmpExpr::EQ, false}, {XCmpExpr::NEQ, false}};
  for (Case const &c : ops) {
    SCOPED_TRACE(c.op);
    // Boolean on the left.
    Handle<XCmpExpr> bl = XCmpExpr::create(c.op, b, i);
    EXPECT_EQ(i, bl->getRight());
    if (c.ordering) {
      auto *cast = llvm::dyn_cast<XCastExpr>(bl->getLeft().get());
      ASSERT_NE(nullptr, cast);
      EXPECT_EQ(b, cast->getOperand());
      EXPECT_EQ(i->getType(), cast->getType());
    } else {
      EXPECT_EQ(b, bl->getLeft());
    }
    // Boolean on the right.
    Handle<XCmpExpr> br = XCmpExpr::create(c.op, i, b);
    EXPECT_EQ(i, br->getLeft());
    if (c.ordering) {
      auto *cast = llvm::dyn_cast<XCastExpr>(br->getRight().get());
      ASSERT_NE(nullptr, cast);
      EXPECT_EQ(b, cast->getOperand());
      EXPECT_EQ(i->getType(), cast->getType());
    } else {
      EXPECT_EQ(b, br->getRight());
    }
    // Two booleans: only the left one is cast, to the right one's type.
    Term b2 = var("b2", boolTy);
    Handle<XCmpExpr> bb = XCmpExpr::create(c.op, b, b2);
    EXPECT_EQ(b2, bb->getRight());
    // The rule for a boolean left side also applies when the right side is boolean, so an ordering
    // gets a cast from boolean to boolean while b2 stays bare. EQ and NEQ leave both sides alone.
    EXPECT_EQ(c.ordering, llvm::isa<XCastExpr>(bb->getLeft().get()));
    if (c.ordering) {
      EXPECT_EQ(boolTy, bb->getLeft()->getType());
    }
    // Whatever the operands, a comparison is boolean, with a type of its own
    // that equals the manager's boolean type.
    for (Handle<XCmpExpr> const &t : {bl, br, bb}) {
      EXPECT_EQ(XType::BooleanTypeId, t->getType()->getSubClassId());
      // compare works on the structure and gives 0 here; testing a comparison's type by its
      // address against boolTy would not be reliable.
      EXPECT_EQ(0, t->getType()->compare(boolTy));
    }
  }
  // The named factories are the general one with the operator fixed.
  EXPECT_EQ(XCmpExpr::GT, XCmpExpr::createGT(x, y)->getOpCode());
  EXPECT_EQ(XCmpExpr::GE, XCmpExpr::createGE(x, y)->getOpCode());
  EXPECT_EQ(XCmpExpr::LT, XCmpExpr::createLT(x, y)->getOpCode());
  EXPECT_EQ(XCmpExpr::LE, XCmpExpr::createLE(x, y)->getOpCode());
  EXPECT_EQ(XCmpExpr::EQ, XCmpExpr::createEQ(x, y)->getOpCode());
  EXPECT_EQ(XCmpExpr::NEQ, XCmpExpr::createNEQ(x, y)->getOpCode());
  EXPECT_TRUE(llvm::isa<XCastExpr>(XCmpExpr::createLT(b, x)->getLeft().get()));
  EXPECT_TRUE(llvm::isa<XCastExpr>(XCmpExpr::createGE(x, b)->getRight().get()));
  EXPECT_EQ(b, XCmpExpr::createEQ(b, x)->getLeft());
  EXPECT_EQ(b, XCmpExpr::createNEQ(x, b)->getRight());

  // The public constructor, for callers that wrap the object themselves.
  Handle<XCmpExpr> own(new XCmpExpr(XCmpExpr::LE, b, y));
  EXPECT_TRUE(llvm::isa<XCastExpr>(own->getLeft().get()));
  // Level 2 hides casts, so this text can't show whether one was inserted; the isa check above
  // does that.
  EXPECT_EQ("(<= b y)", own->getStrExprFlattened(2, true));
}

//===----------------------------------------------------------------------===//
// Comparison and order
//===----------------------------------------------------------------------===//

TEST_F(OperatorExprTest, StructuralOrder) {
  // x was made before y, so x orders first.
  ASSERT_LT(x->compare(y.get()), 0);
  Term z = var("z", intTy);
  struct Case {
    char const *what;
    Term a, b;
    int expected;
  };
  // The class number decides first, then the operator, then the operands from left to right. For
  // instance (/ y z) precedes (xor x x) because DIV = 0 is below XOR = 1, even though y orders
  // after x. Rounding takes no part, nor does the result type of a binary term, a not or a
  // negation, so such terms compare equal. A cast does compare its type, but only after its
  // operand.
  std::vector<Case> cases = {
      {"divisions differing only in rounding",
       bin(XBinaryOpExpr::DIV, x, y, XBinaryOpExpr::CEIL),
       bin(XBinaryOpExpr::DIV, x, y, XBinaryOpExpr::NONE), 0},
      {"remainder before modulo", bin(XBinaryOpExpr::REM, x, y),
       bin(XBinaryOpExpr::MOD, x, y), -1},
      {"operator before operands", bin(XBinaryOpExpr::DIV, y, z),
       bin(XBinaryOpExpr::XOR, x, x), -1},
      {"left before right", bin(XBinaryOpExpr::DIFF, x, z),
       bin(XBinaryOpExpr::DIFF, y, x), -1},
      {"right decides last", bin(XBinaryOpExpr::DIFF, x, z),
       bin(XBinaryOpExpr::DIFF, x, y), 1},
      {"binary ignores its type",
       Term(XBinaryOpExpr::createDiff(realTy, x, num(1))),
       Term(XBinaryOpExpr::createDiff(intTy, x, num(1))), 0},
      {"operand kinds order operands", bin(XBinaryOpExpr::SHL, x, num(1)),
       bin(XBinaryOpExpr::SHL, num(1), x), -1},
      {"equal constants as operands", bin(XBinaryOpExpr::SHL, x, num(4)),
       bin(XBinaryOpExpr::SHL, x, num(4)), 0},
      {"comparison operators", cmp(XCmpExpr::GT, y, y), cmp(XCmpExpr::GE, x, x),
       -1},
      {"comparison operands", cmp(XCmpExpr::LT, x, y), cmp(XCmpExpr::LT, y, x),
       -1},
      {"equal comparisons", cmp(XCmpExpr::EQ, x, num(3)),
       cmp(XCmpExpr::EQ, x, num(3)), 0},
      {"cast compares the operand first", Term(XCastExpr::create(realTy, x)),
       Term(XCastExpr::create(intTy, y)), -1},
      {"cast to integer before cast to real", Term(XCastExpr::create(intTy, x)),
       Term(XCastExpr::create(realTy, x)), -1},
      {"casts to equal types of other owners",
       Term(XCastExpr::create(intTy, x)),
       Term(XCastExpr::create(getUnmanagedIntegerType(), x)), 0},
      {"if-then-else condition first",
       Term(XITEExpr::create(intTy, cmp(XCmpExpr::GT, x, y), z, z)),
       Term(XITEExpr::create(intTy, cmp(XCmpExpr::GE, x, y), x, x)), -1},
      {"if-then-else then before else", Term(XITEExpr::create(intTy, b, x, z)),
       Term(XITEExpr::create(intTy, b, y, x)), -1},
      {"if-then-else else last", Term(XITEExpr::create(intTy, b, x, z)),
       Term(XITEExpr::create(intTy, b, x, y)), 1},
      {"not by operand", Term(XNot::create(boolTy, x)),
       Term(XNot::create(boolTy, y)), -1},
      {"not ignores its type", Term(XNot::create(boolTy, b)),
       Term(XNot::create(intTy, b)), 0},
      {"negation ignores its type", Term(XNegate::create(intTy, x)),
       Term(XNegate::create(realTy, x)), 0},
      {"negation by operand", Term(XNegate::create(num(5))),
       Term(XNegate::create(num(4))), 1},
      {"sum before binary", sum(x, y), bin(XBinaryOpExpr::DIV, x, y), -1},
      {"binary before comparison", bin(XBinaryOpExpr::SHR, x, y),
       cmp(XCmpExpr::GT, x, y), -1},
      {"comparison before cast", cmp(XCmpExpr::NEQ, x, y),
       Term(XCastExpr::create(intTy, x)), -1},
      {"cast before if-then-else", Term(XCastExpr::create(intTy, x)),
       Term(XITEExpr::create(intTy, b, x, y)), -1},
      {"if-then-else before not", Term(XITEExpr::create(intTy, b, x, y)),
       Term(XNot::create(boolTy, b)), -1},
      {"not before negation", Term(XNot::create(boolTy, b)),
       Term(XNegate::create(x)), -1},
      {"nested operands compared structurally",
       Term(XNegate::create(bin(XBinaryOpExpr::DIV, x, sum(y, num(1))))),
       Term(XNegate::create(bin(XBinaryOpExpr::DIV, x, sum(y, num(2))))), -1},
  };
  for (Case const &c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(c.expected, c.a->compare(c.b.get()));
    EXPECT_EQ(-c.expected, c.b->compare(c.a.get()));
    EXPECT_EQ(0, c.a->compare(c.a.get()));
    // A set with this comparator drops a term that compares equal to a member, so two divisions
    // that differ only in rounding can't both be in it: the first one inserted stays.
    std::set<Term, XTerm::cmpXTerm> s = {c.a, c.b};
    EXPECT_EQ(c.expected == 0 ? 1u : 2u, s.size());
  }
}

//===----------------------------------------------------------------------===//
// Removing constants
//===----------------------------------------------------------------------===//

TEST_F(OperatorExprTest, RemoveAllConstants) {
  Term x1 = sum(x, num(1));
  struct Case {
    char const *what;
    Term term;
    bool same;            // the given handle comes back
    std::string expected; // level-1 text of the result
  };
  // A constant that is a direct operand stays, as in (> x 0), while constants inside a sum go; a
  // sum of constants alone, 3 + 4, leaves 0. Casts and if-then-else return themselves even with x
  // + 1 inside, whereas not and negation pass the removal on to their operand. A division that has
  // to be rebuilt comes back without its CEIL, but one with nothing to remove keeps its FLOOR,
  // because the old object is returned.
  std::vector<Case> cases = {
      {"comparison with a direct constant", cmp(XCmpExpr::GT, x, num(0)), true,
       "(> x 0)"},
      {"comparison over a sum", cmp(XCmpExpr::GT, x1, y), false,
       "(> x y.addr)"},
      {"cast is not entered", Term(XCastExpr::create(realTy, x1)), true,
       "(cast (+ x 1 ) from Integer to Real)"},
      {"if-then-else is not entered",
       Term(XITEExpr::create(intTy, cmp(XCmpExpr::GT, x1, y), x1, num(2))),
       true, "(if (> (+ x 1 ) y.addr) (+ x 1 ) 2)"},
      {"rebuilt division loses its rounding",
       bin(XBinaryOpExpr::DIV, x1, num(2), XBinaryOpExpr::CEIL), false,
       "(/ x 2)"},
      {"division without constants inside",
       bin(XBinaryOpExpr::DIV, x, num(2), XBinaryOpExpr::FLOOR), true,
       "\u230A/ x 2\u230B"},
      {"right operand of a difference", bin(XBinaryOpExpr::DIFF, y, x1), false,
       "(- y.addr x)"},
      {"sum of constants becomes 0",
       bin(XBinaryOpExpr::XOR, x, sum(num(3), num(4))), false, "(xor x 0)"},
      {"not over a comparison over a sum",
       Term(XNot::create(boolTy, cmp(XCmpExpr::LE, x1, y))), false,
       "not (<= x y.addr)"},
      {"not over a variable", Term(XNot::create(boolTy, b)), true, "not b"},
      {"negation over a sum", Term(XNegate::create(x1)), false, "-x"},
      {"negated constant stays", Term(XNegate::create(num(5))), true, "-5"},
      {"negation of a negation", Term(XNegate::create(XNegate::create(x1))),
       false, "--x"},
  };
  for (Case const &c : cases) {
    SCOPED_TRACE(c.what);
    // The term receives a handle to itself as the argument, so that it can return that same handle
    // when nothing changes.
    Term r = c.term->_removeAllConstants(c.term);
    EXPECT_EQ(c.same, r == c.term);
    EXPECT_EQ(c.expected, r->getStrExprFlattened(1, true));
    if (!c.same) {
      EXPECT_EQ(c.term->getSubClassId(), r->getSubClassId());
      EXPECT_EQ(c.term->getType(), r->getType());
    }
  }
}

TEST_F(OperatorExprTest, RemoveAllConstantsRebuildsWithTheSameOperator) {
  Term x1 = sum(x, num(1));
  // Operator kept, rounding reset, untouched operand shared.
  Term mod = bin(XBinaryOpExpr::MOD, x1, y, XBinaryOpExpr::FLOOR);
  Term r = mod->_removeAllConstants(mod);
  auto *rb = llvm::cast<XBinaryOpExpr>(r.get());
  EXPECT_EQ(XBinaryOpExpr::MOD, rb->getOpCode());
  EXPECT_EQ(XBinaryOpExpr::NONE, rb->getRounding());
  // With its constant gone the sum has one operand left and becomes that operand: the very object
  // x, not a sum wrapped around it.
  EXPECT_EQ(x, rb->getLeft());
  EXPECT_EQ(y, rb->getRight());

  Term ne = cmp(XCmpExpr::NEQ, x1, y);
  Term rc = ne->_removeAllConstants(ne);
  EXPECT_EQ(XCmpExpr::NEQ, llvm::cast<XCmpExpr>(rc.get())->getOpCode());

  // The rebuilt comparison applies the boolean rule again: the sum of b and
  // 1 (an integer term) loses its constant and leaves the boolean b.
  Term lt = cmp(XCmpExpr::LT, y, sum(b, num(1)));
  // Guards the premise: the sum is not boolean, so the first comparison holds no cast on its
  // right, and one found later stems from the rebuild.
  ASSERT_FALSE(
      llvm::isa<XCastExpr>(llvm::cast<XCmpExpr>(lt.get())->getRight().get()));
  // Removal turns the sum of b and 1 into b. The operands are now y and a boolean under LT, an
  // ordering, so b is cast to y's integer type.
  Term rl = lt->_removeAllConstants(lt);
  auto *rcmp = llvm::cast<XCmpExpr>(rl.get());
  EXPECT_EQ(y, rcmp->getLeft());
  auto *cast = llvm::dyn_cast<XCastExpr>(rcmp->getRight().get());
  ASSERT_NE(nullptr, cast);
  EXPECT_EQ(b, cast->getOperand());
  EXPECT_EQ("(< y.addr (cast b from Boolean to Integer))",
            rl->getStrExprFlattened(1, true));
}

// The complement of a comparison holds on exactly the pairs where the
// comparison fails.
TEST(CmpComplementTest, HoldsExactlyWhereTheComparisonFails) {
  auto holds = mirzel::test::TermBuilder::holds;
  // Values from -1 to 1 on both sides give nine pairs that cover smaller, equal and larger. For GT
  // at (0, 0) the comparison fails, so its complement must hold there; LT as the complement would
  // be caught by this pair, LE passes it.
  for (auto op : {XCmpExpr::GT, XCmpExpr::GE, XCmpExpr::LT, XCmpExpr::LE,
                  XCmpExpr::EQ, XCmpExpr::NEQ})
    for (int a = -1; a <= 1; ++a)
      for (int b = -1; b <= 1; ++b)
        EXPECT_NE(holds(op, a, b), holds(XCmpExpr::complement(op), a, b))
            << op << " " << a << " " << b;
}

} // namespace
