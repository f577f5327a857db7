// ConditionSetToolsTest.cpp - Non-negativity of unsigned values, memoised
// instantiation and concatenation of condition sets.

#include "library/program/XConditionSetTools.h"

#include "common/MirzelConfig.h"
#include "library/program/XConditionSet.h"
#include "library/program/XProgram.h"
#include "library/program/XSubstitution.h"
#include "library/program/XTermRewriters.h"
#include "library/terms/XMemory.h"
#include "library/terms/XTerms.h"

#include "support/TermBuilders.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

using namespace mirzel;
using namespace mirzel::library;

namespace {

typedef Handle<XTerm const> Term;
typedef Handle<XVariable const> Var;
typedef Handle<XConditionSet const> CSet;

// The helpers turn sets and parent chains into text. The shared members are initialised in the
// order of their declaration, and Root needs Memory, so Memory must stay above it.
class ConditionSetToolsTest : public test::TermTest {
protected:
  static std::string texts(XConditionSet::TermSet const &Set) {
    std::string Text;
    for (Term const &T : Set)
      Text += T->getStrExprFlattened(2, true) + "; ";
    return Text;
  }
  /// The own conditions of every node of the chain, root first.
  static std::string chain(CSet Node) {
    // Each node puts its own conditions in front of the text built so far while the walk goes up
    // to the root. A node without own conditions still leaves "[]", so the string also shows the
    // length of the chain; a null handle gives an empty string.
    std::string Text;
    for (; Node; Node = Node->getParent())
      Text = "[" + texts(Node->getOwnConditions()) + "]" + Text;
    return Text;
  }
  Handle<XSubstitution> subst(std::vector<std::pair<Var, Term>> Bindings) {
    Handle<XSubstitution> S = XSubstitution::create();
    for (auto const &B : Bindings)
      S->insert(B.first, B.second);
    return S;
  }

  Handle<XMemoryManager> Memory = XMemoryManager::create();
  Handle<XMemoryState> Root = XMemoryState::create(Memory);
  XType const *Int = Types.getIntegerType();
  XType const *Unsigned = Types.getUnsignedIntegerType();
  Var x = var("x"), y = var("y"), z = var("z");
};

//===----------------------------------------------------------------------===//
// AddConditionsOnVariables
//===----------------------------------------------------------------------===//

TEST_F(ConditionSetToolsTest, NonNegativityOfUnsignedValues) {
  Var u = var("u", Unsigned), w = var("w", Unsigned);
  Var Array = var("a", Types.getArrayType(Unsigned));
  Term Element = XArrayAccess::create(Unsigned, Array, w);
  Var pu = var("pu", Types.getPointerType(Unsigned, Memory));
  // This ties pu to the object u, so a load through pu in Root has the value u. pa gets no such
  // entry; its value comes from the state Stored, which binds the target of pa to stored.
  Memory->insert(pu, Handle<XMemoryObject const>(u));
  Var pa = var("pa", Types.getPointerType(Unsigned, Memory));
  Handle<XMemoryState> Stored = XMemoryState::create(
      Root, Memory->dereference(pa), Term(var("stored", Unsigned)));

  // Two program points of one path; each binds some variables.
  Handle<XProgram> Program = XProgram::create();
  XControlLocation *L1 = Program->createLocation("l1");
  XControlLocation *L2 = Program->createLocation("l2");

  // Expected names the conditions that end up in the node's own set. In the second case u occurs
  // in three bindings over both locations and still gives one condition. Only the bound terms
  // count: in {u, x} the unsigned u is the key, so nothing is added.
  struct Case {
    char const *Name;
    std::vector<std::pair<Var, Term>> AtL1, AtL2;
    char const *Expected;
  } Cases[] = {
      {"signed terms only", {{x, sum(y, num(1))}}, {{y, z}}, ""},
      {"an unsigned variable in several bindings",
       {{x, sum(u, num(1))}, {y, u}},
       {{z, XCmpExpr::createGT(u, num(3))}},
       "(>= u 0); "},
      {"the variable bound is not looked at", {{u, x}}, {}, ""},
      {"array access and its index",
       {{x, Element}},
       {},
       "(>= w 0); (>= [a w] 0); "},
      {"loaded variable: its value",
       {{x, XVariableLoaded::create(Unsigned, pu, Root)}},
       {},
       "(>= u 0); "},
      {"loaded array access: not itself, but its value",
       {{x, XArrayAccessLoaded::create(Unsigned, pa, Stored)}},
       {},
       "(>= stored 0); "},
      {"constants", {{x, num(4)}}, {}, ""},
  };
  for (Case const &C : Cases) {
    SCOPED_TRACE(C.Name);
    Handle<XPathSubstitution> PS = XPathSubstitution::create();
    PS->addSubstitution(L1, subst(C.AtL1));
    PS->addSubstitution(L2, subst(C.AtL2));
    CSet Parent = XConditionSet::create(XConditionSet::create(),
                                        XCmpExpr::createLT(x, y));
    Handle<XConditionSet> Node = XConditionSet::create(Parent);
    AddConditionsOnVariables(Node).apply(PS);
    EXPECT_EQ(texts(Node->getOwnConditions()), C.Expected);
    // All is a copy, so adding Node's conditions to it leaves the parent as it was. The expected
    // size is one more than Node's own, for the inherited x < y.
    XConditionSet::TermSet All = Parent->getAllConditions();
    All.insert(Node->getOwnConditions().begin(),
               Node->getOwnConditions().end());
    EXPECT_EQ(texts(Node->getAllConditions()), texts(All));
    EXPECT_EQ(All.size(), Node->getOwnConditions().size() + 1);
  }
}

//===----------------------------------------------------------------------===//
// ConditionSetInstantiator2 and ConditionSetInstantiator
//===----------------------------------------------------------------------===//

TEST_F(ConditionSetToolsTest, InstantiationIsMemoisedPerNode) {
  // Both bindings apply at once and only to the original term: x < y becomes x + 1 < z, and the x
  // inside the new sum is not replaced again.
  Handle<XSubstitution> S = subst({{x, sum(x, num(1))}, {y, z}});
  ConditionSetInstantiator2 Instantiator(
      XTermInstantiator2::create(S, Root, false));

  CSet EmptyRoot = XConditionSet::create();
  CSet Top = XConditionSet::create(CSet(), XCmpExpr::createGT(x, num(0)));
  Term Guard = XCmpExpr::createLT(x, y);
  CSet Left = XConditionSet::create(Top, Guard);
  CSet Right = XConditionSet::create(Top, XCmpExpr::createEQ(y, num(3)));
  CSet Bare = XConditionSet::create(Left); // no own conditions

  // A root without conditions gives a new empty root, once.
  CSet NewRoot = Instantiator.instantiate(EmptyRoot);
  EXPECT_NE(NewRoot.get(), EmptyRoot.get());
  EXPECT_TRUE(NewRoot->getParent().isNull());
  EXPECT_TRUE(NewRoot->getAllConditions().empty());
  EXPECT_EQ(Instantiator.instantiate(EmptyRoot).get(), NewRoot.get());

  // Each input chain is rebuilt node by node, so Bare keeps an empty third node instead of
  // collapsing into its parent.
  struct Case {
    CSet Input;
    char const *Chain, *All;
  } Cases[] = {
      {Left, "[(> (+ x 1 ) 0); ][(< (+ x 1 ) z); ]",
       "(> (+ x 1 ) 0); (< (+ x 1 ) z); "},
      {Right, "[(> (+ x 1 ) 0); ][(= z 3); ]", "(> (+ x 1 ) 0); (= z 3); "},
      {Bare, "[(> (+ x 1 ) 0); ][(< (+ x 1 ) z); ][]",
       "(> (+ x 1 ) 0); (< (+ x 1 ) z); "},
  };
  for (Case const &C : Cases) {
    CSet Result = Instantiator.instantiate(C.Input);
    EXPECT_EQ(chain(Result), C.Chain);
    EXPECT_EQ(texts(Result->getAllConditions()), C.All);
    EXPECT_EQ(Instantiator.instantiate(C.Input).get(), Result.get());
  }
  // Shared ancestors stay shared.
  CSet NewLeft = Instantiator.instantiate(Left);
  // Left and Right both have Top as parent. A second copy of Top would print the same, so only the
  // comparison of addresses shows that it was instantiated once.
  EXPECT_EQ(Instantiator.instantiate(Right)->getParent().get(),
            NewLeft->getParent().get());
  EXPECT_EQ(Instantiator.instantiate(Bare)->getParent().get(), NewLeft.get());
  EXPECT_EQ(Instantiator.instantiate(Top).get(), NewLeft->getParent().get());
  // A node whose conditions do not change is still copied.
  CSet Unbound = XConditionSet::create(CSet(), XCmpExpr::createGT(z, num(0)));
  CSet Copy = Instantiator.instantiate(Unbound);
  EXPECT_NE(Copy.get(), Unbound.get());
  EXPECT_EQ(*Copy->getOwnConditions().begin(),
            *Unbound->getOwnConditions().begin());

  // Another instantiator makes its own nodes.
  ConditionSetInstantiator2 Other(XTermInstantiator2::create(S, Root, false));
  // The memo belongs to the instantiator and not to the substitution, which is the same S here.
  EXPECT_NE(Other.instantiate(Left).get(), NewLeft.get());
}

TEST_F(ConditionSetToolsTest, OlderInstantiatorAndItsManager) {
  // z is bound, but to a null term. That differs from having no binding, as with y, which simply
  // stays y in the result.
  Handle<XSubstitution> S = subst({{x, sum(x, num(1))}, {z, Term()}});
  ConditionSetInstantiatorManager Manager(Root);
  // The manager keeps the instantiator it made for S, so callers that ask with the same S also
  // share its memo.
  Handle<ConditionSetInstantiator> I = Manager.getInstantiator(S);
  EXPECT_EQ(Manager.getInstantiator(S).get(), I.get());
  EXPECT_NE(Manager.getInstantiator(subst({{x, y}})).get(), I.get());

  CSet Top = XConditionSet::create(CSet(), XCmpExpr::createGT(x, num(0)));
  std::vector<Term> Own{XCmpExpr::createLT(x, y), XCmpExpr::createLT(z, y)};
  CSet Child = XConditionSet::create(Top, Own.begin(), Own.end());
  // Of the two own conditions x < y becomes x + 1 < y and z < y is dropped, so a result can hold
  // fewer conditions than its input.
  CSet Result = I->instantiate(Child);
  // The condition over z cannot be instantiated (z is bound to nothing) and
  // is left out.
  EXPECT_EQ(chain(Result), "[(> (+ x 1 ) 0); ][(< (+ x 1 ) y); ]");
  EXPECT_EQ(I->instantiate(Child).get(), Result.get());
  // Instantiating Child also filled the memo for its ancestor Top.
  EXPECT_EQ(I->instantiate(Top).get(), Result->getParent().get());
}

//===----------------------------------------------------------------------===//
// ConditionSetConcatenator
//===----------------------------------------------------------------------===//

TEST_F(ConditionSetToolsTest, Concatenation) {
  CSet A = XConditionSet::create(CSet(), XCmpExpr::createGT(x, num(0)));
  CSet A2 = XConditionSet::create(A, XCmpExpr::createGT(y, num(0)));
  std::vector<Term> C{XCmpExpr::createLT(x, z), XCmpExpr::createLT(y, z)};
  CSet Root2 = XConditionSet::create(CSet(), C.begin(), C.end());
  CSet Mid = XConditionSet::create(Root2); // no own conditions
  CSet Leaf = XConditionSet::create(Mid, XCmpExpr::createEQ(z, num(9)));

  // One concatenator serves the whole test, because its memo of pairs is what the identity checks
  // at the end rely on.
  ConditionSetConcatenator Concatenator;
  // The second chain is rebuilt below the last node of the first. A2 ends a chain of two nodes and
  // Leaf one of three, so the result has five, with "[]" for the empty Mid. A null first set
  // leaves just the second chain.
  struct Case {
    char const *Name;
    CSet First, Second;
    char const *Chain, *All;
  } Cases[] = {
      {"a root on a root", A, Root2, "[(> x 0); ][(< x z); (< y z); ]",
       "(> x 0); (< x z); (< y z); "},
      {"a chain on a chain", A2, Leaf,
       "[(> x 0); ][(> y 0); ][(< x z); (< y z); ][][(= z 9); ]",
       "(> x 0); (> y 0); (< x z); (< y z); (= z 9); "},
      {"onto nothing", CSet(), Leaf, "[(< x z); (< y z); ][][(= z 9); ]",
       "(< x z); (< y z); (= z 9); "},
  };
  for (Case const &Cs : Cases) {
    SCOPED_TRACE(Cs.Name);
    CSet Result = Concatenator.concatenate(Cs.First, Cs.Second);
    EXPECT_EQ(chain(Result), Cs.Chain);
    EXPECT_EQ(texts(Result->getAllConditions()), Cs.All);
    EXPECT_EQ(Concatenator.concatenate(Cs.First, Cs.Second).get(),
              Result.get());
  }

  // A child of A with the second's own conditions, sharing the re-rooted
  // ancestors of the same pair.
  CSet OnA = Concatenator.concatenate(A, Root2);
  // The first set is used as it is and not copied; only the nodes of the second are made anew.
  EXPECT_EQ(OnA->getParent().get(), A.get());
  CSet LeafOnA = Concatenator.concatenate(A, Leaf);
  // Leaf has Mid and Root2 above it. On A these become the parent and grandparent of LeafOnA, and
  // the grandparent is the very node that the pair A and Root2 gave.
  EXPECT_EQ(LeafOnA->getParent()->getParent().get(), OnA.get());
  EXPECT_EQ(Concatenator.concatenate(A, Mid).get(), LeafOnA->getParent().get());
  // Nothing to append gives the first set itself.
  EXPECT_EQ(Concatenator.concatenate(A, CSet()).get(), A.get());
}

} // namespace
