//===- TheBound2StepsTest.cpp - Increments, resets and directions ---------===//

#include "TheBound2Fixture.h"

#include <list>
#include <vector>

using namespace mirzel;
using namespace mirzel::library;

namespace {

// Pins down how the analysis reads a loop update: extractStep takes an old and a new value and
// answers with the step between them, an empty step for a reset, or a failure status. Later tests
// classify steps and new values by how they change size, and find the constant step of a counter.
// Conditions reach the solver through contexts built by contextOf. Warnings are compared as exact
// text, so the tests that expect them set the warning level first.
class TheBound2StepsTest : public TheBound2Test {
protected:
  Handle<SMTContext> contextOf(std::vector<Term> Conditions) {
    return Manager.getSMTContext(
        XConditionSet::create(Conditions.begin(), Conditions.end()));
  }
  Term gep(Term Base, Term Offset, std::list<Term> Indices = {}) {
    return XGetElementPtr::create(IntPtr, Base, Offset, Indices);
  }
};

TEST_F(TheBound2StepsTest, ExtractStepTellsIncrementsResetsAndFailures) {
  getMirzelConfig()->warningLevel = 1;
  struct Case {
    Term Before, After;
    Term Step;
    // 0 goes with a step or with a reset, so an empty step alone does not mean failure; 2 means
    // that nothing could be extracted.
    int Status;
    bool Mixed;
    std::string Warning;
  };
  // A step is what remains of the new value once the old one is taken away: i - 2 less i leaves
  // -2, and j + i less i leaves j. If i does not occur in the new value, as in n + 1, the step is
  // empty and the status stays 0.
  std::vector<Case> Cases = {
      {i, i, num(0), 0, false, ""},
      {i, plus(i, num(1)), num(1), 0, false, ""},
      {i, minus(i, num(2)), num(-2), 0, false, ""},
      {i, plus(i, n), n, 0, false, ""},
      {i, plus(j, i), j, 0, false, ""},
      {i, j, Term(), 0, false, ""},
      {i, plus(n, num(1)), Term(), 0, false, ""},
      // No new value (its instantiation failed): nothing to extract.
      {i, Term(), Term(), 2, false, ""},
      // j turns from lower to upper, and i is gone: a reset.
      {minus(i, j), plus(j, num(1)), Term(), 0, true, ""},
      {i, times(num(2), i), Term(), 2, false,
       "TB2:  FAILED EXTRACT VAR FROM MUL\n"},
      {i, plus(max(i, num(5)), num(1)), Term(), 2, false,
       "TB2:  FAILED EXTRACT VAR FROM MINMAX\n"},
      {i, div(i, num(2)), Term(), 2, false,
       "TB2:  FAILED EXTRACT VAR FROM DIV\n"},
      {i, XArrayAccess::create(Int, a, i), Term(), 2, false,
       "TB2:  FAILED EXTRACT VAR FROM INDEX\n"},
      // The difference -i - i still holds i.
      {i, neg(i), Term(), 2, false,
       "TB2:  FAILED EXTRACT STEP FROM TERM " + text(neg(i)) + "\n"},
  };
  for (Case const &C : Cases) {
    StepExtraction S;
    std::string Out =
        captured([&] { S = method().extractStep(C.Before, C.After); });
    std::string Name = text(C.Before) + " <- " + text(C.After);
    EXPECT_TRUE(same(C.Step, S.step)) << Name << ": " << text(S.step);
    EXPECT_EQ(C.Status, S.status) << Name;
    EXPECT_EQ(C.Mixed, S.mixedPolarity) << Name;
    EXPECT_EQ(C.Warning, Out) << Name;
  }
}

TEST_F(TheBound2StepsTest, PointerStepsComeFromAddressOffsets) {
  struct Case {
    Term Before, After;
    Term Step;
    int Status;
  };
  Term PInt = XCastExpr::create(Int, p);
  // The offset of an address based on p is the step, so gep(p, 4) gives 4. An offset that reads p,
  // or an extra index, gives 2; an array access or a cast over p gives 1. Another pointer q is a
  // reset.
  std::vector<Case> Cases = {
      {p, gep(p, num(4)), num(4), 0},
      {p, gep(p, plus(n, num(1))), plus(n, num(1)), 0},
      {p, gep(p, PInt), Term(), 2},
      {p, gep(p, num(0), {num(1)}), Term(), 2},
      {p, XArrayAccess::create(IntPtr, p, num(0)), Term(), 1},
      {p, XCastExpr::create(IntPtr, plus(PInt, num(8))), Term(), 1},
      {p, q, Term(), 0},
      {p, XITEExpr::create(IntPtr, lt(i, n), p, q), Term(), 2},
      // Only variables are followed as pointers.
      {XCastExpr::create(IntPtr, i), XCastExpr::create(IntPtr, plus(i, num(1))),
       Term(), 2},
  };
  for (Case const &C : Cases) {
    StepExtraction S = method().extractStep(C.Before, C.After);
    std::string Name = text(C.Before) + " <- " + text(C.After);
    EXPECT_TRUE(same(C.Step, S.step)) << Name << ": " << text(S.step);
    EXPECT_EQ(C.Status, S.status) << Name;
    EXPECT_FALSE(S.mixedPolarity) << Name;
  }
}

TEST_F(TheBound2StepsTest, SizeChangeOfAStep) {
  struct Case {
    Term Step;
    bool WithContext;
    int Expected;
  };
  // Expected is 3 for no change, 0 for growth, 1 for shrinking and 2 for undecided. Constants need
  // no context: -(-5) is 5, hence 0. With i > 0 known, 0 - i gives 1 but neg(i) stays at 2, so the
  // two spellings are not interchangeable here.
  std::vector<Case> Cases = {
      {num(0), false, 3},          {num(5), false, 0},
      {num(-3), false, 1},         {neg(num(5)), false, 1},
      {neg(num(-5)), false, 0},    {i, false, 2},
      {neg(i), true, 2},           {i, true, 0},
      {minus(num(0), i), true, 1}, {j, true, 2},
  };
  Handle<SMTContext> Positive = contextOf({gt(i, num(0))});
  for (Case const &C : Cases)
    EXPECT_EQ(C.Expected,
              method().getSizeChangeBasedOnlyOnStep(
                  C.Step, C.WithContext ? Positive : Handle<SMTContext>()))
        << text(C.Step);
}

// For a single direction, 3 also covers a move the other way: with j > 0, i + j cannot fall below
// i, so the lower direction reports 3 while the upper one reports 0.
TEST_F(TheBound2StepsTest, SizeChangeOfANewValueAsksTheSolverPerDirection) {
  Handle<SMTContext> Context = contextOf({gt(j, num(0))});
  Term Grows = plus(i, j);
  EXPECT_EQ(3, dataflowmethod::getSizeChange(modusLower, i, Grows, Context));
  EXPECT_EQ(0, dataflowmethod::getSizeChange(modusUpper, i, Grows, Context));
  EXPECT_EQ(0,
            dataflowmethod::getSizeChange(modusUpperLower, i, Grows, Context));
  EXPECT_EQ(1,
            dataflowmethod::getSizeChange(modusLower, i, minus(i, j), Context));
  EXPECT_EQ(3,
            dataflowmethod::getSizeChange(modusUpper, i, minus(i, j), Context));
  EXPECT_EQ(2, dataflowmethod::getSizeChange(modusUpperLower, i, k, Context));
  EXPECT_EQ(3, dataflowmethod::getSizeChange(modusUpperLower, i, i, Context));
}

// The result is the size of the step without its sign: i - 1 counted down gives 1, i + 3 counted
// up gives 3. Where no step is found it falls back to 1, and the captured output tells whether
// that was reported.
TEST_F(TheBound2StepsTest, CounterStepTowardsTheBound) {
  getMirzelConfig()->warningLevel = 1;
  TheBound2 &M = method();
  Handle<TransitionSystem::Transition const> None;
  Term Step;
  std::string Out = captured([&] {
    Step = M.getConstantCounterStepTerm(i, false, minus(i, num(1)), None, 2);
  });
  EXPECT_TRUE(same(num(1), Step)) << text(Step);
  EXPECT_EQ("", Out);
  EXPECT_TRUE(same(
      num(3), M.getConstantCounterStepTerm(i, true, plus(i, num(3)), None, 2)));

  // A reset of RF 0's counter is expected with backward substitution.
  Out = captured(
      [&] { Step = M.getConstantCounterStepTerm(i, false, n, None, 0); });
  EXPECT_TRUE(same(num(1), Step));
  EXPECT_EQ("", Out);
  Out = captured(
      [&] { Step = M.getConstantCounterStepTerm(i, false, n, None, 1); });
  EXPECT_TRUE(same(num(1), Step));
  EXPECT_EQ("TB2:  COUNTER IS RESETED ON TRANSITION THAT COUNTER BOUNDS\n",
            Out);

  // A real counter adds a second warning after the failed extraction from 2 × r; the result is
  // still 1.
  Handle<XVariable const> R = local("r", L, Types.getRealType());
  Out = captured([&] {
    Step = M.getConstantCounterStepTerm(R, true, times(num(2), R), None, 1);
  });
  EXPECT_TRUE(same(num(1), Step));
  EXPECT_EQ("TB2:  FAILED EXTRACT VAR FROM MUL\n"
            "TB2:  STEP IS NULL AND COUNTER IS NOT AN INTEGER\n",
            Out);
}

} // namespace
