//===- PointEvaluationTest.cpp - Values of terms at points ----------------===//
//
// The values computed at points are the ones the solver gives the same
// term there: C's truncating division and remainder, rounded divisions,
// flooring shifts. Each case is checked against the solver with the
// unknowns fixed at the point, so that the two readings cannot drift
// apart.

#include "library/solver/PointEvaluation.h"

#include "common/MirzelConfig.h"
#include "library/solver/SMTContext.h"
#include "library/terms/XTerms.h"

#include "support/TermBuilders.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

using namespace mirzel;
using namespace mirzel::library;

namespace {

using test::Term;
using test::Var;

class PointEvaluationTest : public test::TermTest {
protected:
  void SetUp() override {
    MirzelConfig *Config = getMirzelConfig();
    Config->SMTtimeOut = 0;
    Config->RemLimit = 8;
  }

  Term binary(XBinaryOpExpr::OpCodes Op, Term L, long R,
              XBinaryOpExpr::Rounding Rounding = XBinaryOpExpr::NONE) {
    return XBinaryOpExpr::create(intType(), Op, L, num(R), Rounding);
  }

  Var X = var("x"), Y = var("y");
  /// The unknowns' values at the points.
  std::map<XVariable const *, std::vector<long>> points() {
    return {{X.get(), Xs}, {Y.get(), Ys}};
  }
  /// The points: x and y take these values, point by point.
  std::vector<long> Xs{-7, 7, 0, -1, 1000, 13};
  std::vector<long> Ys{2, -3, 5, -8, 1, -13};
};

TEST_F(PointEvaluationTest, ValuesAsTheSolverReadsThem) {
  using R = XBinaryOpExpr;
  Term Sum = sum(X, Y);
  Term Opaque = XACExpr::createSum(Types.getOpaqueType(), X, Y);
  struct Case {
    char const *what;
    Term term;
  } const Cases[] = {
      {"toward zero", binary(R::DIV, Sum, 3)},
      {"by a negative divisor", binary(R::DIV, X, -2)},
      {"rounded down", binary(R::DIV, Sum, 4, R::FLOOR)},
      {"rounded up", binary(R::DIV, X, -3, R::CEIL)},
      {"remainder keeps the dividend's sign", binary(R::REM, Sum, 3)},
      {"remainder by a negative divisor", binary(R::REM, X, -4)},
      {"shift rounds down", binary(R::SHR, Sum, 2)},
      {"shift left", binary(R::SHL, X, 3)},
      {"nested", binary(R::REM, sum(Y, binary(R::SHR, diff(Sum, binary(R::REM, Y, 5)), 1)), 7)},
      {"product and negation", XNegate::create(intType(), prod(num(3), Sum))},
      {"a sum of another type", binary(R::REM, Opaque, 5)},
      {"comparison", cmp(XCmpExpr::LE, binary(R::DIV, X, 2), Y)},
      {"conjunction", XACIExpr::create(Types.getBooleanType(), XACIExpr::AND,
                                       cmp(XCmpExpr::GT, X, num(0)),
                                       XNot::create(Types.getBooleanType(),
                                                    cmp(XCmpExpr::EQ, Y, num(1))))},
      {"maximum", XACIExpr::createMax(intType(), X, binary(R::REM, Y, 4))},
  };
  PointEvaluation At(points(), Xs.size());
  for (std::size_t K = 0; K < Xs.size(); ++K) {
    // The solver reads the terms themselves, at the point's values.
    std::vector<Term> Point{cmp(XCmpExpr::EQ, X, num(Xs[K])),
                            cmp(XCmpExpr::EQ, Y, num(Ys[K]))};
    Handle<SMTContext> Solver =
        BasicContext::create(Point.begin(), Point.end(), false);
    for (Case const &C : Cases) {
      PointEvaluation::Values const &Values = At.valuesOf(C.term.get());
      ASSERT_EQ(Values.size(), Xs.size()) << C.what;
      bool Truth = C.term->getType()->getSubClassId() == XType::BooleanTypeId;
      Term Said =
          Truth ? (Values[K] ? C.term
                             : XNot::create(Types.getBooleanType(), C.term))
                : cmp(XCmpExpr::EQ, C.term, num(Values[K]));
      EXPECT_TRUE(Solver->implies(Said))
          << C.what << " at x = " << Xs[K] << ", y = " << Ys[K] << ": "
          << Values[K];
    }
  }
}

TEST_F(PointEvaluationTest, NoValueWhereTheReadingIsNotExact) {
  using R = XBinaryOpExpr;
  PointEvaluation At(points(), Xs.size());
  // A leaf other than the point's unknowns, a divisor that is no
  // constant, a remainder by a large divisor and a long shift.
  EXPECT_TRUE(At.valuesOf(sum(X, var("z")).get()).empty());
  EXPECT_TRUE(At.valuesOf(XBinaryOpExpr::create(intType(), R::DIV, X, Y,
                                                R::NONE)
                              .get())
                  .empty());
  EXPECT_TRUE(At.valuesOf(binary(R::REM, X, 100).get()).empty());
  EXPECT_TRUE(At.valuesOf(binary(R::SHR, X, 6).get()).empty());
  // Beyond 64 bits at one point: no value there alone.
  PointEvaluation Large({{X.get(), std::vector<long>{1, LONG_MAX}}}, 2);
  PointEvaluation::Values const &Twice = Large.valuesOf(sum(X, X).get());
  ASSERT_EQ(Twice.size(), 2u);
  EXPECT_EQ(Twice[0], 2);
  EXPECT_EQ(Twice[1], PointEvaluation::None);
}

} // namespace
