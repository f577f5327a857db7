// DivisionNestingTest.cpp - How deep divisions and remainders nest in a
// term, and which checks are skipped for it.

#include "library/solver/DivisionNesting.h"

#include "library/terms/XTerms.h"

#include "support/TermBuilders.h"

#include <gtest/gtest.h>

using namespace mirzel;
using namespace mirzel::library;

namespace {

typedef Handle<XTerm const> Term;

class DivisionNestingTest : public test::TermTest {
protected:
  Term binary(XBinaryOpExpr::OpCodes Op, Term L, Term R) {
    return XBinaryOpExpr::create(intType(), Op, L, R, XBinaryOpExpr::FLOOR);
  }
  Term div(Term L, long R) { return binary(XBinaryOpExpr::DIV, L, num(R)); }
  Term rem(Term L, long R) { return binary(XBinaryOpExpr::REM, L, num(R)); }

  /// x rewritten `Passes` times as x / 2 + x / 3: each pass holds the last
  /// one twice, so the term has 2^Passes paths but few distinct parts.
  Term halvedAndThirded(unsigned Passes) {
    Term T = X;
    for (unsigned K = 0; K < Passes; ++K)
      T = sum(div(T, 2), div(T, 3));
    return T;
  }

  Term X = var("x"), Y = var("y");
};

TEST_F(DivisionNestingTest, TermsWithoutDivisionsHaveNone) {
  EXPECT_EQ(divisionNesting(X), 0u);
  EXPECT_EQ(divisionNesting(num(7)), 0u);
  EXPECT_EQ(divisionNesting(sum(prod(X, Y), diff(X, num(3)))), 0u);
  EXPECT_EQ(divisionNesting(cmp(XCmpExpr::LT, X, Y)), 0u);
}

TEST_F(DivisionNestingTest, CountsDivisionsAndRemaindersOnOnePath) {
  EXPECT_EQ(divisionNesting(div(X, 2)), 1u);
  EXPECT_EQ(divisionNesting(rem(div(X, 2), 5)), 2u);
  // Beside each other, not nested: the deeper side counts.
  EXPECT_EQ(divisionNesting(sum(div(X, 2), rem(div(Y, 3), 5))), 2u);
  // Under other operators and in a comparison.
  EXPECT_EQ(divisionNesting(cmp(XCmpExpr::GT,
                                diff(div(sum(div(X, 2), Y), 3), num(1)),
                                num(0))),
            2u);
  // In the divisor as well.
  EXPECT_EQ(divisionNesting(binary(XBinaryOpExpr::DIV, Y, rem(X, 4))), 2u);
}

TEST_F(DivisionNestingTest, SharedPartsCountOnceEachPlace) {
  // A part met first beside a division, then below another: its own
  // nesting is remembered, and the outer division still counts.
  Term Two = div(div(X, 2), 3);
  EXPECT_EQ(divisionNesting(sum(Two, div(Two, 5))), 3u);
  EXPECT_EQ(divisionNesting(sum(div(Two, 5), Two)), 3u);
  // 2^40 paths: walked once per distinct part.
  EXPECT_EQ(divisionNesting(halvedAndThirded(40)), 40u);
}

TEST_F(DivisionNestingTest, SkipsChecksDeeperThanFive) {
  EXPECT_FALSE(divisionsTooDeep(cmp(XCmpExpr::GT, halvedAndThirded(5), Y)));
  EXPECT_TRUE(divisionsTooDeep(cmp(XCmpExpr::GT, halvedAndThirded(6), Y)));
  EXPECT_TRUE(divisionsTooDeep(rem(halvedAndThirded(5), 5)));
  EXPECT_FALSE(divisionsTooDeep(sum(halvedAndThirded(5), rem(Y, 5))));
}

} // namespace
