// SubstitutionTest.cpp - Substitutions, path substitutions and paths: binding,
// order, comparison and texts.

#include "library/program/XSubstitution.h"

#include "common/MirzelConfig.h"
#include "library/program/XConditionSet.h"
#include "library/program/XProgram.h"
#include "library/terms/XACExpr.h"
#include "library/terms/XConstants.h"
#include "library/terms/XMemory.h"
#include "library/terms/XOperatorExprs.h"
#include "library/terms/XTypes.h"
#include "library/terms/XVariable.h"

#include "support/TermBuilders.h"

#include "llvm/Support/raw_ostream.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

using namespace mirzel;
using namespace mirzel::library;

namespace {

// Exercises substitutions, the path substitutions that file them by location, and the paths that
// join those with conditions. The fixture supplies an empty program, from which tests take
// locations, and helpers that build variables and substitutions. Much of the checking concerns
// orders: each level has a comparison or set order whose result depends on creation order, on
// object identity or on the structure of terms, and the tables fix which one applies. The printed
// texts and the rule that the first entry wins are pinned as well.
class SubstitutionTest : public test::TermTest {
protected:
  void SetUp() override { Program = XProgram::create(); }

  /// Program variables, defined where the program says.
  Handle<XVariable const> var(std::string const &Name) {
    return TermBuilder::var(Name, nullptr, false);
  }
  Handle<XSubstitution const>
  subst(std::vector<std::pair<Handle<XVariable const>, Handle<XTerm const>>>
            Bindings) {
    // Bindings go in one by one, so a variable listed twice would keep its first term.
    Handle<XSubstitution> S = XSubstitution::create();
    for (auto const &B : Bindings)
      S->insert(B.first, B.second);
    return S;
  }

  // Reduces a comparison result to -1, 0 or 1, since just its sign matters: -5 gives 0 - 1 = -1.
  static int sign(int X) { return (X > 0) - (X < 0); }

  Handle<XProgram> Program;
};

TEST_F(SubstitutionTest, FirstBindingWinsAndBindingsFollowCreationOrder) {
  // Created in the order b, a: the map follows creation, not names.
  Handle<XVariable const> B = var("b"), A = var("a"), Unbound = var("u");
  Handle<XSubstitution> S = XSubstitution::create();
  Handle<XTerm const> One = num(1), Two = num(2);

  // The result tells whether the binding was new. A refused insert leaves the old term in place,
  // so A still maps to One below.
  EXPECT_TRUE(S->insert(A, One));
  EXPECT_FALSE(S->insert(A, Two));
  EXPECT_TRUE(S->insert(B, Two));
  EXPECT_EQ(S->map(A), One);
  EXPECT_EQ(S->map(B), Two);
  // An unbound variable yields a null handle, not the variable itself; a caller that wants the
  // identity must handle this case.
  EXPECT_TRUE(S->map(Unbound).isNull());
  // The refused insert did not add an entry.
  EXPECT_EQ(S->size(), 2u);

  std::vector<std::string> Order;
  for (auto const &Binding : S->bindings)
    Order.push_back(Binding.first->getVarName());
  EXPECT_EQ(Order, (std::vector<std::string>{"b", "a"}));

  // A variable of equal name but another object is another key.
  Handle<XVariable const> A2 = var("a");
  // Keys are variable objects, so this binding stands beside that of A although both print as "a".
  EXPECT_TRUE(S->insert(A2, Two));
  EXPECT_EQ(S->map(A), One);
}

TEST_F(SubstitutionTest, PrintAndToStringTexts) {
  Handle<XVariable const> I = var("i.lcssa"), J = var("j");
  Handle<XTerm const> Step = sum(I, num(1));
  Handle<XSubstitution const> S = subst({{I, Step}, {J, num(0)}});

  // print cuts a variable's name at the dot, giving i for i.lcssa, on the left side and inside
  // terms alike. toString(true) keeps the full name, so the two texts are not interchangeable.
  EXPECT_EQ(test::captureOutput([&] { S->print(); }),
            "i -> (+ i 1 )\nj -> 0\n");
  EXPECT_EQ(S->toString(true), "i.lcssa -> (+ i.lcssa 1 )\nj -> 0\n");

  // With false, toString writes each binding twice: first with variables as x and their creation
  // number, then with full names. The numbers depend on what was created before, so they are read
  // from the variables rather than written out.
  std::string XI = "x" + std::to_string(I->getCreationNumber());
  std::string XJ = "x" + std::to_string(J->getCreationNumber());
  EXPECT_EQ(S->toString(false), XI + " -> (+ " + XI + " 1 )\n" +
                                    "i.lcssa -> (+ i.lcssa 1 )\n" + XJ +
                                    " -> 0\nj -> 0\n");
  EXPECT_EQ(test::captureOutput([&] { XSubstitution::create()->print(); }), "");
}

// The comparison looks at the number of bindings, at the variables in creation order and at the
// structure of the bound terms. Distinct term objects of equal value compare as equal.
TEST_F(SubstitutionTest, Compare2) {
  Handle<XVariable const> A = var("a"), B = var("b"), C = var("c");
  // One and OtherOne are separate objects with the same value, which tells comparison by structure
  // from comparison by identity.
  Handle<XTerm const> One = num(1), OtherOne = num(1), Two = num(2);
  Handle<XSubstitution const> A1 = subst({{A, One}});
  // Ignoring a variable skips the comparison of its terms, not of its presence: with a ignored, {a
  // -> 1} equals {a -> 2}, but {a -> 2} still comes before {b -> 1}.
  XSubstitution::VariableSet IgnoreA{A}, IgnoreB{B};

  // Where terms decide, the expected sign is taken from the terms' own compare, so the table does
  // not assume how constants are ordered.
  struct Case {
    char const *Name;
    Handle<XSubstitution const> Left, Right;
    XSubstitution::VariableSet const *Ignored;
    int Expected;
  } Cases[] = {
      {"same object", A1, A1, nullptr, 0},
      {"equal terms of distinct objects", A1, subst({{A, OtherOne}}), nullptr,
       0},
      {"fewer bindings first", A1, subst({{A, One}, {B, One}}), nullptr, -1},
      {"more bindings last", subst({{A, One}, {B, One}}), A1, nullptr, 1},
      {"terms by structure", A1, subst({{A, Two}}), nullptr,
       sign(One->compare(Two))},
      {"terms by structure, reversed", subst({{A, Two}}), A1, nullptr,
       sign(Two->compare(One))},
      {"ignored variable's terms", A1, subst({{A, Two}}), &IgnoreA, 0},
      {"other ignored variable", A1, subst({{A, Two}}), &IgnoreB,
       sign(One->compare(Two))},
      {"earlier variable first", subst({{A, Two}}), subst({{B, One}}), &IgnoreA,
       -1},
      {"later variable last", subst({{C, One}}), subst({{B, One}}), nullptr, 1},
  };
  for (Case const &K : Cases) {
    SCOPED_TRACE(K.Name);
    EXPECT_EQ(sign(K.Left->compare2(K.Right, K.Ignored)), K.Expected);
    // The set order has no way to ignore variables, so it can be checked just on rows without an
    // ignored set.
    if (!K.Ignored) {
      EXPECT_EQ(XSubstitution::cmpXSubstitution()(K.Left, K.Right),
                K.Expected < 0);
    }
  }
}

// This order goes by the identity of the bound terms, so it separates substitutions that compare2
// would call equal.
TEST_F(SubstitutionTest, IdentityOrderOfSubstitutions) {
  Handle<XVariable const> A = var("a"), B = var("b");
  // Equal in value but created one after the other; the creation order decides wherever these two
  // meet.
  Handle<XTerm const> First = num(7), Second = num(7);
  Handle<XSubstitution const> S1 = subst({{A, First}});
  Handle<XSubstitution const> S1Again = subst({{A, First}});
  Handle<XSubstitution const> S2 = subst({{A, Second}});
  Handle<XSubstitution const> SB = subst({{B, First}});

  // A strict order must not place an object before itself, or a std::set built on it would break.
  XSubstitution::cmpSubstitution Less;
  EXPECT_FALSE(Less(S1, S1));
  // The same objects bound: equivalent, kept once in a set.
  EXPECT_FALSE(Less(S1, S1Again));
  EXPECT_FALSE(Less(S1Again, S1));
  // Structurally equal terms that are distinct objects: apart, by creation.
  EXPECT_TRUE(Less(S1, S2));
  EXPECT_FALSE(Less(S2, S1));
  // The variable is compared before the term: a was created before b, and that settles it although
  // Second is younger than First.
  EXPECT_TRUE(Less(S2, SB));
  // A prefix comes first.
  Handle<XSubstitution const> S1B = subst({{A, First}, {B, First}});
  EXPECT_TRUE(Less(S1, S1B));
  EXPECT_FALSE(Less(S1B, S1));

  // S1Again binds the same objects as S1 and falls together with it, leaving two entries. Under
  // the structural order below, S2 joins them too, because both terms are 7, and one entry is
  // left.
  std::set<Handle<XSubstitution const>, XSubstitution::cmpSubstitution> Set{
      S1, S1Again, S2};
  EXPECT_EQ(Set.size(), 2u);
  std::set<Handle<XSubstitution const>, XSubstitution::cmpXSubstitution>
      Structural{S1, S1Again, S2};
  EXPECT_EQ(Structural.size(), 1u);
}

// A path substitution keeps one substitution per location and a second map limited to locations
// that had variables when the entry was added.
TEST_F(SubstitutionTest, PathSubstitutionFilingAndLookup) {
  XControlLocation *WithVars = Program->createLocation("with");
  XControlLocation *NoVars = Program->createLocation("without");
  XControlLocation *Unused = Program->createLocation("unused");
  Handle<XVariable const> V = var("v");
  // Has to precede addSubstitution, which looks at the location's variables to decide whether the
  // second map gets the entry.
  WithVars->variables.insert(V);
  Handle<XSubstitution const> S1 = subst({{V, num(1)}}),
                              S2 = subst({{V, num(2)}});

  Handle<XPathSubstitution> P = XPathSubstitution::create();
  // NoVars has no variables, so the entry goes into the general map alone, even though S1 binds
  // something.
  EXPECT_TRUE(P->addSubstitution(NoVars, S1));
  EXPECT_TRUE(P->substitutionsWithVariables.empty());
  EXPECT_TRUE(P->addSubstitution(WithVars, S1));
  // The location is taken, so S2 is refused and S1 remains in both maps.
  EXPECT_FALSE(P->addSubstitution(WithVars, S2));
  EXPECT_EQ(P->substitutions.size(), 2u);
  EXPECT_EQ(P->substitutionsWithVariables.size(), 1u);
  EXPECT_EQ(P->getSubstitution(WithVars), S1);
  EXPECT_EQ(P->substitutionsWithVariables.at(WithVars), S1);
  EXPECT_TRUE(P->getSubstitution(Unused).isNull());

  Handle<XMemoryManager> Manager = XMemoryManager::create();
  Handle<XMemoryState> M1 = XMemoryState::create(Manager),
                       M2 = XMemoryState::create(Manager);
  // Memory updates follow the same rule that the first entry wins, but apart from the
  // substitutions: NoVars already has a substitution and still accepts M1.
  EXPECT_TRUE(P->addMemoryUpdate(NoVars, M1));
  EXPECT_FALSE(P->addMemoryUpdate(NoVars, M2));
  EXPECT_EQ(P->getMemoryUpdate(NoVars), M1);
  EXPECT_TRUE(P->getMemoryUpdate(WithVars).isNull());

  // Entries in location creation order, whatever the insertion order.
  EXPECT_EQ(test::captureOutput([&] { P->print(); }),
            "init for with:\nv -> 1\ninit for without:\nv -> 1\n");
  // toString leaves out the location headings, so entries of different locations run together.
  EXPECT_EQ(P->toString(true), "v -> 1\nv -> 1\n");
}

// Contrasts two orders on path substitutions: compare2 looks at every location, while compare4
// passes over locations without variables.
TEST_F(SubstitutionTest, PathSubstitutionCompare2AndCompare4) {
  XControlLocation *Early = Program->createLocation("early");
  XControlLocation *Late = Program->createLocation("late");
  XControlLocation *Plain = Program->createLocation("plain");
  Handle<XVariable const> V = var("v"), Local = var("local");
  Early->variables.insert(V);
  Late->variables.insert(V);
  // Local is a local variable of Early but not of Late, so differing terms for it are ignored at
  // Early and count at Late.
  Early->localVariables.insert(Local);

  // Files the entries in the given order; a location listed twice would keep its first
  // substitution.
  auto pathSubst =
      [&](std::vector<
          std::pair<XControlLocation const *, Handle<XSubstitution const>>>
              Entries) {
        Handle<XPathSubstitution> P = XPathSubstitution::create();
        for (auto const &E : Entries)
          P->addSubstitution(E.first, E.second);
        return Handle<XPathSubstitution const>(P);
      };
  Handle<XSubstitution const> V1 = subst({{V, num(1)}}),
                              V2 = subst({{V, num(2)}}),
                              V1L1 = subst({{V, num(1)}, {Local, num(1)}}),
                              V1L2 = subst({{V, num(1)}, {Local, num(2)}});
  int OneVsTwo = sign(num(1)->compare(num(2)));
  Handle<XPathSubstitution const> AtEarly = pathSubst({{Early, V1}});

  // The rows for Plain separate the two results. {Early, Plain} against {Early} is two entries
  // against one for compare2, but one against one for compare4. With equally many entries, the
  // side holding the earlier location is the greater, the reverse of how variables order
  // substitutions.
  struct Case {
    char const *Name;
    Handle<XPathSubstitution const> Left, Right;
    int Compare2, Compare4;
  } Cases[] = {
      {"same object", AtEarly, AtEarly, 0, 0},
      {"earlier location gives the greater", AtEarly, pathSubst({{Late, V1}}),
       1, 1},
      {"later location gives the smaller", pathSubst({{Late, V1}}), AtEarly, -1,
       -1},
      {"fewer entries first", AtEarly, pathSubst({{Early, V1}, {Late, V1}}), -1,
       -1},
      {"differing substitutions", AtEarly, pathSubst({{Early, V2}}), OneVsTwo,
       OneVsTwo},
      {"local variables ignored", pathSubst({{Early, V1L1}}),
       pathSubst({{Early, V1L2}}), 0, 0},
      {"local variables of another location count", pathSubst({{Late, V1L1}}),
       pathSubst({{Late, V1L2}}), OneVsTwo, OneVsTwo},
      {"location without variables", pathSubst({{Early, V1}, {Plain, V1}}),
       pathSubst({{Early, V1}, {Plain, V2}}), OneVsTwo, 0},
      {"extra location without variables", AtEarly,
       pathSubst({{Early, V1}, {Plain, V1}}), -1, 0},
  };
  // Each set order must agree with its comparison, cmpXPathSubstitution with compare2 and
  // cmpXPathSubstitution2 with compare4. A set using the latter therefore merges path
  // substitutions that differ just at locations without variables.
  for (Case const &K : Cases) {
    SCOPED_TRACE(K.Name);
    EXPECT_EQ(sign(K.Left->compare2(K.Right)), K.Compare2);
    EXPECT_EQ(sign(K.Left->compare4(K.Right)), K.Compare4);
    EXPECT_EQ(XPathSubstitution::cmpXPathSubstitution()(K.Left, K.Right),
              K.Compare2 < 0);
    EXPECT_EQ(XPathSubstitution::cmpXPathSubstitution2()(K.Left, K.Right),
              K.Compare4 < 0);
  }
}

TEST_F(SubstitutionTest, PathPrintAndSetters) {
  XControlLocation *L = Program->createLocation("line 3");
  Handle<XVariable const> V = var("n");
  Handle<XConditionSet> Conditions = XConditionSet::create();
  Conditions->insert(XCmpExpr::createGT(V, num(0)));
  Handle<XPathSubstitution> PS = XPathSubstitution::create();
  PS->addSubstitution(L, subst({{V, sum(V, num(-1))}}));
  Handle<XPath> P = XPath::create(
      Conditions, PS, Handle<XPath::VariableSet>(new XPath::VariableSet{V}),
      Handle<XPath::LocationVector>(new XPath::LocationVector{L}));

  // A new path has neither loops nor constrained variables; both stay null until set, so print and
  // other readers must allow for that.
  EXPECT_TRUE(P->loopsOnPath.isNull());
  EXPECT_TRUE(P->memoryConstrainedVariables.isNull());
  // The texts of the conditions and limits are captured from their own printers, so the test pins
  // their place within the path and not their format.
  std::string Conds = test::captureOutput([&] { Conditions->print(); });
  std::string Substs = "init for line 3:\nn -> (+ n -1 )\n";
  EXPECT_EQ(test::captureOutput([&] { P->print(); }),
            "--------\n" + Conds + Substs + "--------\n");

  Handle<XConstrainedVariables> Constrained = XConstrainedVariables::create();
  Constrained->addLimit(V, num(10));
  // The limits print after the substitutions and before the closing line. Setting the loops adds
  // nothing to the text.
  P->setMemoryConstrainedVariables(Constrained);
  P->setLoopsOnPath(Handle<XControlLocationSet>(new XControlLocationSet{L}));
  EXPECT_EQ(P->loopsOnPath->count(L), 1u);
  std::string Limits = test::captureOutput([&] { Constrained->print(); });
  EXPECT_EQ(test::captureOutput([&] { P->print(); }),
            "--------\n" + Conds + Substs + Limits + "--------\n");
}

// Orders paths first by their conditions and then by the creation of their path substitutions;
// paths that share both objects are equivalent.
TEST_F(SubstitutionTest, IncomingPathOrder) {
  Handle<XConditionSet const> Root = XConditionSet::create();
  Handle<XConditionSet const> Child = XConditionSet::create(Root);
  // Both are empty, so just the creation order can put First before Second.
  Handle<XPathSubstitution const> First = XPathSubstitution::create();
  Handle<XPathSubstitution const> Second = XPathSubstitution::create();
  auto path = [](Handle<XConditionSet const> C,
                 Handle<XPathSubstitution const> S) {
    return Handle<XPath const>(XPath::create(
        C, S, Handle<XPath::VariableSet>(new XPath::VariableSet),
        Handle<XPath::LocationVector>(new XPath::LocationVector)));
  };
  Handle<XPath const> RootSecond = path(Root, Second),
                      RootFirst = path(Root, First),
                      ChildFirst = path(Child, First),
                      RootFirstAgain = path(Root, First);
  // Which condition set comes first is asked of compare2 rather than assumed, and the expectations
  // below work for either answer.
  bool RootBeforeChild = Root->compare2(Child) < 0;

  XPath::cmpXPath2 Less;
  EXPECT_FALSE(Less(RootFirst, RootFirst));
  EXPECT_TRUE(Less(RootFirst, RootSecond));
  EXPECT_FALSE(Less(RootSecond, RootFirst));
  // The substitutions alone would place ChildFirst before RootSecond, so a result that follows the
  // conditions shows that these are compared first.
  EXPECT_EQ(Less(RootSecond, ChildFirst), RootBeforeChild);
  EXPECT_EQ(Less(ChildFirst, RootSecond), !RootBeforeChild);
  // Distinct path objects made of the same parts: neither comes before the other, so a set treats
  // them as one.
  EXPECT_FALSE(Less(RootFirst, RootFirstAgain));
  EXPECT_FALSE(Less(RootFirstAgain, RootFirst));

  // RootFirstAgain is inserted before RootFirst, and a std::set keeps the element it already
  // holds, so the expected list names RootFirstAgain and has three entries instead of four.
  std::set<Handle<XPath const>, XPath::cmpXPath2> Set{
      RootSecond, ChildFirst, RootFirstAgain, RootFirst};
  std::vector<Handle<XPath const>> Order(Set.begin(), Set.end());
  std::vector<Handle<XPath const>> Expected =
      RootBeforeChild ? std::vector<Handle<XPath const>>{RootFirstAgain,
                                                         RootSecond, ChildFirst}
                      : std::vector<Handle<XPath const>>{
                            ChildFirst, RootFirstAgain, RootSecond};
  EXPECT_EQ(Order, Expected);
}

} // namespace
