//===- LoopLinesTest.cpp - Per-loop lines and the function's bound --------===//

#include "library/report/ComputeResult.h"

#include "../results/ResultBaseFixture.h"

#include "support/TestSupport.h"

#include <map>

using namespace mirzel;
using namespace mirzel::library;

namespace {

typedef TheResult::ComputationFailedException Failure;

/// A result whose loops fail with the codes given per location; the others
/// are bounded by the terms given.
class Scripted : public TheResult {
public:
  Scripted(ComputationEnvironment &Environment,
           Handle<SCS::RankingFunction const> const &RF,
           RelationTransitions &Relations)
      : TheResult(TheBound3Kind, Environment, RF, Relations, nullptr) {}
  std::string toString(XControlLocation const *L, int) override {
    auto Code = codes.find(L);
    if (Code != codes.end())
      throw new Failure(Code->second);
    return L ? bounds[L]->getStrExprFlattened(2, true) : "whole";
  }
  Handle<XTerm const> getBound(XControlLocation const *L) override {
    return bounds[L];
  }
  std::map<XControlLocation const *, int> codes;
  std::map<XControlLocation const *, Handle<XTerm const>> bounds;
};

class LoopLinesTest : public ResultBaseTest {
protected:
  LoopLinesTest() {
    Record.setTopLevelLoop(Entry, 1);
    getMirzelConfig()->enableBackwardSubstitution = true;
    getMirzelConfig()->saveResultsInJSON = true;
    Handle<StandardSizeChangeSystem> S = system({x});
    S->createProgramLocation();
    RF = SCS::RankingFunction::create(S, Manager);
    Result = Handle<TheResult>(Scripted_ = new Scripted(*Env, RF, Relations));
  }
  XControlLocation *registeredLoop(std::string const &Name, unsigned Line) {
    XControlLocation *L = loop(Name);
    Record.addSubLoop(Record.getLoopResult(Entry), L, Line, Line + 2);
    Tree->addSubLoop(new LoopTree(L));
    return L;
  }
  std::string print(ComputeResult &Printer) {
    return test::captureOutput([&] {
      Printer.printResults(Result, Tree.get(), 1, Handle<TheResult>());
    });
  }

  Handle<SCS::RankingFunction const> RF;
  Scripted *Scripted_;
  Handle<TheResult> Result;
};

// Each loop prints its header and its text; a failure prints its line
// instead and is filed by kind, and the other loops still print.
TEST_F(LoopLinesTest, FailuresCostOnlyTheirLoop) {
  XControlLocation *A = registeredLoop("a", 3);
  XControlLocation *B = registeredLoop("b", 6);
  XControlLocation *C = registeredLoop("c", 9);
  Scripted_->bounds[A] = x;
  Scripted_->codes[B] = Failure::UnkownFailureDuringBoundComputation;
  Scripted_->codes[C] = Failure::RFComputationFailed;

  ComputeResult Printer(*Env);
  EXPECT_EQ("    a\n    x\n"
            "    b\n    \033[37;31mFAILED\033[0m to compute Bound"
            " ( UnkownFailureDuringBoundComputation)\n"
            "    c\n    \033[37;31mFAILED\033[0m to compute RF "
            " ( RFComputationFailed)\n",
            print(Printer));
  EXPECT_EQ(1u, Printer.bounds.size());
  EXPECT_EQ((XControlLocationSet{B}), Printer.locationsWithoutBound);
  EXPECT_EQ((XControlLocationSet{C}), Printer.locationsWithoutRankingFunction);
  // The proof stands where only the bound failed.
  EXPECT_TRUE(Record.getLoopResult(A)->terminates);
  EXPECT_TRUE(Record.getLoopResult(B)->terminates);
  EXPECT_FALSE(Record.getLoopResult(C)->terminates);
  EXPECT_EQ(1, Record.getLoopResult(A)->degree);
  // The default method's loops are not marked bounded here.
  EXPECT_FALSE(Record.getLoopResult(A)->bounded);
}

// The function's bound is the sum of its loops' bounds, each at least 0 (a
// bound below 0 stands for no iteration); a loop that failed leaves no sum
// that could claim to bound the function.
TEST_F(LoopLinesTest, FunctionBoundSumsTheLoopsOnlyWhenAllHaveOne) {
  XControlLocation *A = registeredLoop("a", 3);
  XControlLocation *B = registeredLoop("b", 6);
  Scripted_->bounds[A] = x;
  Scripted_->bounds[B] = y;
  struct {
    char const *Name;
    bool Fails;
    char const *Sum;
  } const Cases[] = {{"all bounded", false, "(+ (max x 0 ) (max y 0 ) )"},
                     {"one failed", true, "<empty>"}};
  for (auto const &Case : Cases) {
    SCOPED_TRACE(Case.Name);
    Scripted_->codes.clear();
    if (Case.Fails)
      Scripted_->codes[B] = Failure::PotentialBoundLoops;
    ComputeResult Printer(*Env);
    EXPECT_EQ("<empty>", text(Printer.getFunctionBound()));
    print(Printer);
    EXPECT_EQ(Case.Sum, text(Printer.getFunctionBound()));
  }
}

// Only per loop nest is the whole nest's root a loop of its own; with
// -zPrintFunctionBoundOnly nothing is written, yet bounds are collected.
TEST_F(LoopLinesTest, RootAndQuietModes) {
  XControlLocation *A = registeredLoop("a", 3);
  Scripted_->bounds[A] = x;
  Scripted_->bounds[Entry] = y;
  struct {
    char const *Name;
    bool WholeFunction;
    bool Quiet;
    char const *Printed;
    std::size_t Bounds;
  } const Cases[] = {
      {"whole function", true, false, "    a\n    x\n", 1},
      {"per loop nest", false, false, "  entry\n  y\n    a\n    x\n", 2},
      {"bound only", true, true, "", 1},
  };
  for (auto const &Case : Cases) {
    SCOPED_TRACE(Case.Name);
    getMirzelConfig()->enableBackwardSubstitution = Case.WholeFunction;
    getMirzelConfig()->printFunctionBoundOnly = Case.Quiet;
    ComputeResult Printer(*Env);
    EXPECT_EQ(Case.Printed, print(Printer));
    EXPECT_EQ(Case.Bounds, Printer.bounds.size());
  }
}

// A loop is named in the loop records by its entry's lines; without an
// entry, by the line in its name.
TEST_F(LoopLinesTest, LoopIdentifiers) {
  XControlLocation *A = registeredLoop("line 3 / 3", 3);
  XControlLocation *Unregistered = loop("line 12-4 / 12");
  XControlLocation *Odd = loop("header");
  ComputeResult Printer(*Env);
  EXPECT_EQ("3, \"backjump\": 5", Printer.getLoopId(A));
  EXPECT_EQ("12", Printer.getLoopId(Unregistered));
  EXPECT_EQ("\"header\"", Printer.getLoopId(Odd));
}

} // namespace
