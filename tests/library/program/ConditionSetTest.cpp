// ConditionSetTest.cpp - Condition sets, their orders and texts, and
// memory-constrained variables.

#include "library/program/XConditionSet.h"

#include "common/MirzelConfig.h"
#include "library/terms/XACExpr.h"
#include "library/terms/XAccessExprs.h"
#include "library/terms/XConstants.h"
#include "library/terms/XMemory.h"
#include "library/terms/XTypes.h"
#include "library/terms/XVariable.h"

#include "support/TermBuilders.h"

#include "llvm/Support/raw_ostream.h"

#include <gtest/gtest.h>

#include <list>
#include <map>
#include <string>
#include <vector>

using namespace mirzel;
using namespace mirzel::library;

namespace {

typedef XConditionSet::TermSet TermSet;

// Fixture whose conditions are plain boolean variables, so that a whole set can be checked through
// the short names of its members. Two calls of var with one name give two distinct terms, which
// the comparator test below depends on.
class ConditionSetTest : public test::TermTest {
protected:
  /// Conditions are boolean.
  Handle<XTerm const> var(std::string const &Name) {
    return TermBuilder::var(Name, boolType());
  }

  // Joins the texts in the iteration order of the set and puts a space after each, so one string
  // comparison checks both members and order. {b, c} gives "b c " with a trailing space, and an
  // empty set gives the empty string.
  static std::string names(TermSet const &Set) {
    std::string Text;
    for (Handle<XTerm const> const &T : Set)
      Text += T->getStrExprFlattened(2, true) + " ";
    return Text;
  }
};

TEST_F(ConditionSetTest, FactoriesFillOwnAndAllConditions) {
  Handle<XTerm const> A = var("a"), B = var("b"), C = var("c");
  Handle<XConditionSet> Root =
      XConditionSet::create(Handle<XConditionSet const>(), A);
  TermSet BC{B, C};
  // c stands before a here, so the expected "a c " shows that the order comes from the set and not
  // from the range.
  std::list<Handle<XTerm const>> CAList{C, A};
  TermSet Empty;

  // Own is what the node itself holds, All adds what it inherits. For the range b, c under Root,
  // Own is "b c " and All is "a b c ", because a comes from Root. A Parent of {} is a null handle
  // and marks a root.
  struct Case {
    char const *Name;
    Handle<XConditionSet> Node;
    Handle<XConditionSet const> Parent;
    std::string Own, All;
  } Cases[] = {
      {"no arguments", XConditionSet::create(), {}, "", ""},
      {"parent only", XConditionSet::create(Root), Root, "", "a "},
      {"parent and term", XConditionSet::create(Root, B), Root, "b ", "a b "},
      {"parent and range", XConditionSet::create(Root, BC.begin(), BC.end()),
       Root, "b c ", "a b c "},
      {"parent and empty range",
       XConditionSet::create(Root, Empty.begin(), Empty.end()), Root, "", "a "},
      {"empty parent and term",
       XConditionSet::create(Handle<XConditionSet const>(), B),
       {},
       "b ",
       "b "},
      {"set range",
       XConditionSet::create(BC.begin(), BC.end()),
       {},
       "b c ",
       "b c "},
      {"list range, kept in term order",
       XConditionSet::create(CAList.begin(), CAList.end()),
       {},
       "a c ",
       "a c "},
  };
  for (Case const &K : Cases) {
    SCOPED_TRACE(K.Name);
    EXPECT_EQ(K.Node->getParent(), K.Parent);
    EXPECT_EQ(names(K.Node->getOwnConditions()), K.Own);
    EXPECT_EQ(names(K.Node->getAllConditions()), K.All);
    EXPECT_TRUE(K.Node->getGuards().empty());
    EXPECT_TRUE(K.Node->getImpliedGuards().empty());
  }
}

TEST_F(ConditionSetTest,
       InsertDeduplicatesStructurallyAndIsNotSeenByOlderChildren) {
  Handle<XConditionSet> Root = XConditionSet::create();
  EXPECT_TRUE(Root->insert(XIntConstant::create(5)));
  Handle<XConditionSet> Child = XConditionSet::create(Root);
  // Another object with the same value is the same condition.
  EXPECT_FALSE(Root->insert(XIntConstant::create(5)));
  EXPECT_EQ(Root->getOwnConditions().size(), 1u);
  EXPECT_EQ(Root->getAllConditions().size(), 1u);

  // A parent's condition is new among the child's own conditions.
  EXPECT_TRUE(Child->insert(XIntConstant::create(5)));
  // The inherited 5 and the child's own 5 are equal by structure and count once. Keep this read
  // ahead of the insert of "late": the check after that insert needs the child's full set to be
  // filled before the parent grows.
  EXPECT_EQ(Child->getAllConditions().size(), 1u);

  // The child gathered the parent's conditions when they were first read.
  Root->insert(var("late"));
  EXPECT_EQ(Root->getAllConditions().size(), 2u);
  EXPECT_EQ(Child->getAllConditions().size(), 1u);

  TermSet More{var("m"), var("n"), XIntConstant::create(5)};
  // An insert into the child itself still reaches both of its sets. Only m and n are new, and 5
  // prints last although it went in first, since the set's order decides.
  Child->insert(More.begin(), More.end());
  EXPECT_EQ(names(Child->getOwnConditions()), "m n 5 ");
  EXPECT_EQ(names(Child->getAllConditions()), "m n 5 ");
}

TEST_F(ConditionSetTest, Compare2OrdersByAncestorChainThenCreation) {
  // The creation order R1, R2, C1, C2, G, D is part of the test, because age breaks ties between
  // nodes. Reordering these lines changes the expected results.
  Handle<XConditionSet> R1 = XConditionSet::create();
  Handle<XConditionSet> R2 = XConditionSet::create();
  Handle<XConditionSet> C1 = XConditionSet::create(R1);
  Handle<XConditionSet> C2 = XConditionSet::create(R1);
  Handle<XConditionSet> G = XConditionSet::create(C1);
  Handle<XConditionSet> D = XConditionSet::create(R2);

  // Nodes are ranked by their ancestors, root first and without the node itself: G has [R1, C1],
  // C1 and C2 have [R1], D has [R2], and a root has none. At the first difference the older
  // ancestor goes first; if one list is a prefix of the other, the longer goes first; equal lists
  // fall back to the age of the nodes. So D precedes R1, as [R2] extends the empty list, although
  // R2 is younger than R1.
  struct Case {
    char const *Name;
    Handle<XConditionSet> A, B;
    int Expected;
  } Cases[] = {
      {"itself", C1, C1, 0},
      {"two roots by creation", R1, R2, -1},
      {"two roots reversed", R2, R1, 1},
      {"child before its parent", C1, R1, -1},
      {"parent after its child", R1, C1, 1},
      {"siblings by creation", C1, C2, -1},
      {"siblings reversed", C2, C1, 1},
      {"longer chain over a common prefix first", G, C2, -1},
      {"shorter chain after", C2, G, 1},
      {"diverging chains by their first differing ancestor", C1, D, -1},
      {"diverging chains reversed", D, C1, 1},
      {"grandchild before the other root's child", G, D, -1},
      {"child of a later root before the earlier root", D, R1, -1},
  };
  for (Case const &K : Cases) {
    SCOPED_TRACE(K.Name);
    EXPECT_EQ(K.A->compare2(K.B), K.Expected);
  }

  // The order is total: antisymmetric and transitive over all nodes.
  std::vector<Handle<XConditionSet const>> All{R1, R2, C1, C2, G, D};
  for (auto const &X : All)
    for (auto const &Y : All) {
      EXPECT_EQ(X->compare2(Y), -Y->compare2(X));
      for (auto const &Z : All) {
        if (X->compare2(Y) < 0 && Y->compare2(Z) < 0) {
          EXPECT_LT(X->compare2(Z), 0);
        }
      }
    }

  // Nodes with equal conditions are still different keys, and a map keyed
  // this way iterates in the same order on every run.
  Handle<XConditionSet> C3 = XConditionSet::create(R1);
  std::map<Handle<XConditionSet const>, int, XConditionSet::cmpXConditionSet2>
      Keys;
  // The keys go in out of order, so the sequence read back comes from the comparator alone. Seven
  // entries must survive although none of the nodes holds a condition.
  for (auto const &X : {R2, D, R1, C3, G, C2, C1})
    Keys[X] = 0;
  std::vector<Handle<XConditionSet const>> Order;
  for (auto const &Entry : Keys)
    Order.push_back(Entry.first);
  std::vector<Handle<XConditionSet const>> Expected{G, C1, C2, C3, D, R1, R2};
  EXPECT_EQ(Order, Expected);
}

TEST_F(ConditionSetTest, CmpXConditionSetComparesConditionObjects) {
  Handle<XTerm const> A = var("a"), B = var("b");
  Handle<XTerm const> A2 = var("a");
  Handle<XConditionSet> Root =
      XConditionSet::create(Handle<XConditionSet const>(), A);
  TermSet AB{A, B};
  Handle<XConditionSet> OwnAB = XConditionSet::create(AB.begin(), AB.end());
  Handle<XConditionSet> InheritedAB = XConditionSet::create(Root, B);
  Handle<XConditionSet> OnlyA =
      XConditionSet::create(Handle<XConditionSet const>(), A);
  Handle<XConditionSet> OtherA =
      XConditionSet::create(Handle<XConditionSet const>(), A2);
  // This comparator looks at the full condition sets, inherited ones included, and not at the
  // nodes. Nodes with the same conditions are one key to it, unlike under cmpXConditionSet2, so
  // swapping the two in a map changes which nodes coincide.
  XConditionSet::cmpXConditionSet Less;

  // The same objects, whatever the parents: equivalent.
  EXPECT_FALSE(Less(OwnAB, InheritedAB));
  EXPECT_FALSE(Less(InheritedAB, OwnAB));
  // A proper prefix comes first.
  EXPECT_TRUE(Less(OnlyA, OwnAB));
  EXPECT_FALSE(Less(OwnAB, OnlyA));
  // Different objects order by creation, the older first.
  EXPECT_TRUE(Less(OnlyA, OtherA));
  EXPECT_FALSE(Less(OtherA, OnlyA));
  // The empty set precedes every other.
  EXPECT_TRUE(Less(XConditionSet::create(), OnlyA));
}

TEST_F(ConditionSetTest, PrintAndToStringListOwnConditionsBeforeTheParents) {
  // By default a name is printed only up to its dot, so b.1 shows as b.
  Handle<XConditionSet> Root =
      XConditionSet::create(Handle<XConditionSet const>(), var("b.1"));
  Handle<XConditionSet> Child = XConditionSet::create(Root, var("a"));
  Child->insert(var("c"));
  EXPECT_EQ(Child->toString(), "a\nc\nb\n");
  EXPECT_EQ(test::captureOutput([&] { Child->print(); }), "a\nc\nb\n");
  EXPECT_EQ(XConditionSet::create()->toString(), "");

  // The setting is read while the text is built and not stored with the node: the same Child now
  // shows the full name.
  getMirzelConfig()->prettyPrinted = 1;
  EXPECT_EQ(Child->toString(), "a\nc\nb.1\n");
}

TEST_F(ConditionSetTest, ToStringAlwaysShowsLoadsPlain) {
  Handle<XMemoryManager> Memory = XMemoryManager::create();
  Handle<XMemoryState> State = XMemoryState::create(Memory);
  XType const *Int = Types.getIntegerType();
  XType const *IntPtr = Types.getPointerType(Int, Memory);
  Handle<XTerm const> P = XVariable::create(IntPtr, true, "p");
  Handle<XTerm const> Loaded = XVariableLoaded::create(Int, P, State);
  Handle<XConditionSet> Node =
      XConditionSet::create(Handle<XConditionSet const>(), Loaded);

  // The setting changes print only: the same node gives "(load var p)" there and "*p" from
  // toString. The two agree only once it is off.
  getMirzelConfig()->printPointerDereferences = true;
  EXPECT_EQ(test::captureOutput([&] { Node->print(); }), "(load var p)\n");
  EXPECT_EQ(Node->toString(), "*p\n");
  getMirzelConfig()->printPointerDereferences = false;
  EXPECT_EQ(test::captureOutput([&] { Node->print(); }), "*p\n");
}

TEST_F(ConditionSetTest, ConstrainedVariablesLimitTerms) {
  XType const *Int = Types.getIntegerType();
  Handle<XVariable const> V = XVariable::create(Int, false, "v");
  Handle<XVariable const> W = XVariable::create(Int, false, "w");
  Handle<XVariable const> None = XVariable::create(Int, false, "none");
  Handle<XVariable const> Empty = XVariable::create(Int, false, "empty");
  Handle<XTerm const> N = XVariable::create(Int, true, "n");
  Handle<XTerm const> M = XVariable::create(Int, true, "m");
  Handle<XTerm const> K = XVariable::create(Int, true, "k");

  Handle<XConstrainedVariables> Record = XConstrainedVariables::create();
  EXPECT_TRUE(Record->empty());
  EXPECT_TRUE(Record->addLimit(V, N));
  EXPECT_FALSE(Record->addLimit(V, N));
  // Indexing the map is enough to create an entry with no limits, so a lookup has to cope with an
  // entry that exists but is empty as well as with a missing one.
  Record->getLimitMap()[Empty];

  EXPECT_TRUE(Record->getLimitTerm(None).isNull());
  EXPECT_TRUE(Record->getLimitTerm(Empty).isNull());
  // A single limit comes back as the term itself, with no maximum around it.
  EXPECT_EQ(Record->getLimitTerm(V), N);

  // Merging adds the other's limits by identity: an equal but distinct
  // term is a further limit.
  XConstrainedVariables Other;
  // For V, n is the very object Record already holds and the maximum of m and k is new, so the
  // merge takes V from one limit to two. W has no entry in Record yet and gains one.
  Other.addLimit(V, N);
  Other.addLimit(V, XACIExpr::createMax(Int, M, K));
  Other.addLimit(W, M);
  Record->add(Other);
  EXPECT_EQ(Record->getLimits(V).size(), 2u);
  EXPECT_EQ(Record->getLimitTerm(W), M);

  // Several limits give one maximum; a limit that is a maximum is spliced.
  Handle<XTerm const> Max = Record->getLimitTerm(V);
  ASSERT_TRUE(Max && llvm::isa<XACIExpr>(Max.get()));
  auto const *MaxTerm = llvm::cast<XACIExpr>(Max.get());
  EXPECT_EQ(MaxTerm->getOpCode(), XACIExpr::MAX);
  EXPECT_EQ(MaxTerm->getType(), Int);
  // The limits n and (max m k) come out as one flat maximum of three operands rather than one
  // nested in the other.
  EXPECT_EQ(Max->getStrExprFlattened(2, true), "(max n m k )");

  // Adding a record to itself reads and writes the same map; no limit is new, so V keeps its two.
  Record->add(*Record);
  EXPECT_EQ(Record->getLimits(V).size(), 2u);
}

TEST_F(ConditionSetTest, ConstrainedVariablesPrint) {
  XType const *Int = Types.getIntegerType();
  Handle<XVariable const> V = XVariable::create(Int, false, "v");
  Handle<XVariable const> W = XVariable::create(Int, false, "w.addr");
  XConstrainedVariables Record;
  EXPECT_EQ(test::captureOutput([&] { Record.print(); }),
            "Constraints on Variables:\n");

  // W is filled before V although V was created first, so the expected output can tell the order
  // of creation from the order of insertion.
  Record.addLimit(W, XIntConstant::create(3));
  Record.addLimit(V, XVariable::create(Int, true, "n"));
  Record.addLimit(V, XIntConstant::create(-1));
  // Variables in creation order, each limit followed by a comma.
  EXPECT_EQ(test::captureOutput([&] { Record.print(); }),
            "Constraints on Variables:\nv: {n,-1,}\nw: {3,}\n");
}

} // namespace
