// ArtificialTermSimplifierTest.cpp - Normal form of "Set" terms and the
// disjunctive checker.

#include "library/solver/ArtificialTermSimplifier.h"

#include "common/MirzelConfig.h"
#include "library/terms/XTerms.h"

#include "support/TermBuilders.h"

#include "llvm/Support/Casting.h"
#include "llvm/Support/raw_ostream.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace mirzel;
using namespace mirzel::library;

namespace {

// Checks how "Set" terms are rewritten to a normal form of pointer bases with their steps, and how
// a disjunctive visitor stops early. The fixture gives each test one rewriter over one pool of
// artificial terms. That rewriter gathers bases and steps over all its visits, so later
// expectations in a test depend on the visits before them. The rewriter prints a trace, which
// captureOutput collects; some tests compare it and others only keep it off the output.
typedef Handle<XTerm const> Term;
typedef ArtificialXTerms::TermSet TermSet;

class ArtificialTermSimplifierTest : public test::TermTest {
protected:
  void SetUp() override {
    XTupleType *T = Types.beginGetTupleType();
    for (int I = 0; I < 3; ++I)
      Types.addSubType(T, Int);
    Node = Types.endGetTupleType();
  }
  Term set(std::vector<Term> const &Members, XType const *Type) {
    return Artificial.createSet(TermSet(Members.begin(), Members.end()), Type);
  }
  /// The field of the pointer being followed.
  Term step(unsigned Field) {
    // The placeholder "_" of type Node stands for the pointer, so step(1) prints as (select _ 1).
    return XTupleAccess::create(
        Int, createPointerSubstitution(Artificial, Node), Field);
  }
  // Rewriter is constructed from Artificial, which therefore has to be declared before it.
  ArtificialXTerms Artificial{Types};
  ArtificialXTermSimplifier Rewriter{Artificial};
  XType const *Int = Types.getIntegerType();
  XType const *Node = nullptr;
  // The order of these declarations matters: recorded bases are keyed in creation order, and a
  // test expects p, q, r.
  Term P = var("p"), Q = var("q"), R = var("r");
};

TEST_F(ArtificialTermSimplifierTest, PlaceholderVariablesAreCachedPerType) {
  Handle<XVariable const> U = createPointerSubstitution(Artificial, Node);
  EXPECT_EQ(U->getVarName(), "_");
  EXPECT_TRUE(U->isDefinedEverywhere());
  EXPECT_EQ(U->getType(), Node);
  EXPECT_EQ(createPointerSubstitution(Artificial, Node), U);
  // The lookup goes by type alone: Node already has its variable, so the new name "other" has no
  // effect.
  EXPECT_EQ(Artificial.getFunctionVariable(
                Artificial.getPointerSubstitutionVariables(), Node, "other"),
            U);
  EXPECT_NE(createPointerSubstitution(Artificial, Int), U);
  EXPECT_TRUE(Artificial.isPointerSubstitution(U));
}

TEST_F(ArtificialTermSimplifierTest, SetTermsBecomeOneSetPerBase) {
  Term Null = XVariable::createNullPointer(Int);
  Term Result;
  std::string Out = test::captureOutput([&] {
    Result = Rewriter.visitXTerm(set({P, Null}, Int));
  });
  EXPECT_EQ(Out, " visitXFunctionApp (Set p 0 ) ->  (Set p )\n");
  EXPECT_EQ(text(Result), "(Set p )");
  EXPECT_EQ(Result->getType(), Int);
  // The null pointer became neither a base nor a step; p is recorded even though it has no steps
  // yet.
  ASSERT_EQ(Rewriter.getPointerSteps().size(), 1u);
  EXPECT_EQ(Rewriter.getPointerSteps().begin()->first, P);
  EXPECT_TRUE(Rewriter.getPointerSteps().begin()->second.empty());

  // A field of "_" is a step of every base.
  test::captureOutput([&] {
    Result = Rewriter.visitXTerm(set({P, step(1)}, Int));
  });
  EXPECT_EQ(text(Result), "(Set p (select _ 1) )");
  // The field of "_" was added to p's entry and did not become a base itself.
  ASSERT_EQ(Rewriter.getPointerSteps().size(), 1u);

  // A second base gives a set of sets; the first base keeps its steps and
  // gains the new ones. (Sets order by their number of arguments first.)
  test::captureOutput([&] {
    Result = Rewriter.visitXTerm(set({Q, step(2)}, Int));
  });
  // The new base q gets only the step of its own visit, not the earlier (select _ 1). Its set has
  // two arguments and p's has three, so q comes first although p was created earlier.
  EXPECT_EQ(text(Result),
            "(Set (Set q (select _ 2) ) (Set p (select _ 1) (select _ 2) ) )");

  // A program's own variable of the null pointer's name is a base.
  Term Named = var("ConstantNullPointer");
  test::captureOutput([&] { Rewriter.visitXTerm(set({Named}, Int)); });
  EXPECT_EQ(Rewriter.getPointerSteps().count(Named), 1u);
}

TEST_F(ArtificialTermSimplifierTest, BasesAccumulateAcrossVisits) {
  Term Result;
  test::captureOutput([&] { Result = Rewriter.visitXTerm(set({P, Q}, Int)); });
  EXPECT_EQ(text(Result), "(Set (Set p ) (Set q ) )");
  test::captureOutput([&] { Result = Rewriter.visitXTerm(set({R}, Int)); });
  // The visited term holds r alone, yet the result lists p and q too: it is built from everything
  // recorded so far.
  EXPECT_EQ(text(Result), "(Set (Set p ) (Set q ) (Set r ) )");
  // Keyed by identity in creation order, whatever the visiting order.
  std::vector<Term> Keys;
  for (auto const &Entry : Rewriter.getPointerSteps())
    Keys.push_back(Entry.first);
  EXPECT_EQ(Keys, (std::vector<Term>{P, Q, R}));
}

TEST_F(ArtificialTermSimplifierTest, PointerStepsOfArithmeticAndDereferences) {
  // p + 4: the base p and the step _ * 4 over the "_" of p's type.
  Term Sum = XACExpr::create(Int, XACExpr::SUM, P, XIntConstant::create(4));
  Term Result;
  test::captureOutput([&] { Result = Rewriter.visitXTerm(set({Sum}, Int)); });
  EXPECT_EQ(text(Result), "(Set p (\xC3\x97 _ 4 ) )");
  auto const *App = llvm::cast<XFunctionApp>(Result.get());
  // The base is the first argument and the step follows it, so back() is the step.
  auto const *Step = llvm::cast<XACExpr>(App->getArguments().back().get());
  EXPECT_EQ(Step->getOpCode(), XACExpr::PROD);
  // Placeholders of different types all print as "_", so the text above cannot tell them apart;
  // comparing the variable itself can.
  EXPECT_EQ(*Step->begin(), createPointerSubstitution(Artificial, Int));

  // A field of an element of Deref(_) is announced and recorded as a step.
  XType const *Array = Types.getArrayType(Node);
  Term Deref = XVariable::create(Types.getFunctionType(Node, Array, false),
                                 true, "Deref");
  // Element 0 of Deref(_) prints simply as *_, which is why no index shows up in the expected
  // text.
  Term Element = XArrayAccess::create(
      Node,
      XFunctionApp::create(Deref, createPointerSubstitution(Artificial, Node)),
      XIntConstant::create(0));
  Term Field = XTupleAccess::create(Int, Element, 2);
  // Rewriter already holds p and would answer with a set of sets. A new one starts empty, while
  // the shared Artificial keeps the placeholders the same.
  ArtificialXTermSimplifier Fresh(Artificial);
  std::string Out = test::captureOutput([&] {
    Result = Fresh.visitXTerm(set({Q, Field}, Int));
  });
  // Only the first trace line is compared. Without a line break, npos + 1 wraps to 0, and the
  // empty string then fails the check.
  EXPECT_EQ(Out.substr(0, Out.find('\n') + 1), "(select *_ 2) is pointer op\n");
  EXPECT_EQ(text(Result), "(Set q (select *_ 2) )");
}

TEST_F(ArtificialTermSimplifierTest, FieldsOfSetsAreStepsOfEveryBase) {
  Term Access = XTupleAccess::create(Int, set({P}, Node), 2);
  Term Result;
  std::string Out =
      test::captureOutput([&] { Result = Rewriter.visitXTerm(Access); });
  // The trace shows the order of work: the inner set is normalised first, which records p, and
  // only then is the field added as a step.
  EXPECT_EQ(Out, " visitXFunctionApp (Set p ) ->  (Set p )\n"
                 "visited (Set p )\n"
                 " visitXTupleAccess (select (Set p ) 2) ->  "
                 "(Set p (select _ 2) )\n");
  EXPECT_EQ(text(Result), "(Set p (select _ 2) )");
  // The step is over the "_" of the base's type.
  auto const *App = llvm::cast<XFunctionApp>(Result.get());
  auto const *Step = llvm::cast<XTupleAccess>(App->getArguments().back().get());
  // The field was taken from a set of type Node, so the step must use Node's placeholder.
  EXPECT_EQ(Step->getBase(), createPointerSubstitution(Artificial, Node));

  // A set below another function application counts as well.
  Term F =
      XVariable::create(Types.getFunctionType(Int, Node, false), true, "f");
  Term Wrapped =
      XTupleAccess::create(Int, XFunctionApp::create(F, set({Q}, Int)), 1);
  test::captureOutput([&] { Result = Rewriter.visitXTerm(Wrapped); });
  // The call of f is gone from the result. Its set adds the base q, and the field 1 outside
  // becomes a step of both bases, while p keeps its field 2 from the first visit.
  EXPECT_EQ(text(Result), "(Set (Set q (select _ 1) ) "
                          "(Set p (select _ 1) (select _ 2) ) )");
}

TEST_F(ArtificialTermSimplifierTest, TermsWithoutSetsAreRewrittenPlainly) {
  Term S = var("s", Node);
  Term F = XVariable::create(Types.getFunctionType(Int, Int, false), true, "f");
  // The field accesses here are on a plain structure variable with no set below it, so they must
  // stay field accesses.
  std::vector<Term> Terms = {
      P,
      XIntConstant::create(3),
      XACExpr::create(Int, XACExpr::SUM, P, XFunctionApp::create(F, Q)),
      XTupleAccess::create(Int, S, 1),
      XCmpExpr::createLT(XTupleAccess::create(Int, S, 0), R),
  };
  std::string Out = test::captureOutput([&] {
    for (Term const &T : Terms)
      EXPECT_EQ(Rewriter.visitXTerm(T), T) << text(T);
  });
  EXPECT_EQ(Out, "");
  EXPECT_TRUE(Rewriter.getPointerSteps().empty());
  // With nothing recorded the normal form is the empty set.
  EXPECT_EQ(text(Rewriter.getSet(Int)), "(Set )");
}

/// Answers true for variables named "hit" and counts the variables asked.
class FindsHit : public XTermBooleanOrVisitor {
public:
  // Only variables are answered here; other kinds of term are left to the base visitor.
  bool visitXVariable(Handle<XVariable const> T) override {
    ++Asked;
    return T->getVarName() == "hit";
  }
  int Asked = 0;
};

TEST_F(ArtificialTermSimplifierTest, DisjunctiveCheckerStopsAtFirstTrue) {
  Term Hit = var("hit");
  Term Three = XIntConstant::create(3);
  // Asked is the expected number of variables visited, which shows where the walk stopped. For p <
  // q both are asked, giving 2; for hit < p the first answer settles it, giving 1. The
  // if-then-else asks p and q in the condition, then r, then hit, giving 4.
  struct {
    char const *What;
    Term Input;
    bool Answer;
    int Asked;
    char const *Out;
  } const Cases[] = {
      {"no child true", XCmpExpr::createLT(P, Q), false, 2, ""},
      {"first child true", XCmpExpr::createLT(Hit, P), true, 1, ""},
      {"second child true",
       XBinaryOpExpr::createDiff(Int, P, XNegate::create(Hit)), true, 2, ""},
      // Constants are no leaf of this checker: they climb to the default.
      {"unhandled kind", XACExpr::create(Int, XACExpr::SUM, P, Three), true, 1,
       "undefined: IntConst\n"},
      {"true before the unhandled kind",
       XACExpr::create(Int, XACExpr::SUM, Hit, Three), true, 1, ""},
      {"if-then-else", XITEExpr::create(Int, XCmpExpr::createLT(P, Q), R, Hit),
       true, 4, ""},
  };
  for (auto const &C : Cases) {
    SCOPED_TRACE(C.What);
    // A new checker for each case, so that the count starts at 0.
    FindsHit Checker;
    bool Answer = false;
    // The output is compared even where none is expected: in "true before the unhandled kind" an
    // empty text shows that the constant after hit was not reached.
    EXPECT_EQ(
        test::captureOutput([&] { Answer = Checker.visitXTerm(C.Input); }),
        C.Out);
    EXPECT_EQ(Answer, C.Answer);
    EXPECT_EQ(Checker.Asked, C.Asked);
  }
}

} // namespace
