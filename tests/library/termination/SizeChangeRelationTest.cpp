//===- SizeChangeRelationTest.cpp - Facts, order, subsumption, composition ===//

#include "TerminationFixture.h"

using namespace mirzel;
using namespace mirzel::library;

namespace {

// Checks the relation type that records how terms change over one step: plain facts on a term,
// cross facts on a pair of terms, guards and assumptions. The first tests fill relations fact by
// fact and look into the public sets and maps. Later ones use those relations as operands of the
// total order, the subsumption test and the composition, and the last one compares printed text.
// The tables write a relation as a chain on R, which converts to a handle to a const relation, so
// tests that must go on changing a relation keep the R itself or a non-const handle.
class SizeChangeRelationTest : public TerminationTest {
protected:
  /// The kind sets holding `t`, as letters: g(t) G(e) l(t) L(e) e(q), then
  /// the unions: d (ltleeq) i (gtgeeq).
  static std::string membership(Relation const &r, Term const &t) {
    // Letters are appended in the fixed order g G l L e d i, so expected strings must follow it: a
    // term with an eq fact reads "edi", never "ide". A term that is in none of the sets gives the
    // empty string.
    std::string s;
    s += r.gt.count(t) ? "g" : "";
    s += r.ge.count(t) ? "G" : "";
    s += r.lt.count(t) ? "l" : "";
    s += r.le.count(t) ? "L" : "";
    s += r.eq.count(t) ? "e" : "";
    s += r.ltleeq.count(t) ? "d" : "";
    s += r.gtgeeq.count(t) ? "i" : "";
    return s;
  }
  static bool isEmpty(Relation const &r) {
    // Covers the guards and the fourteen fact containers, both unions and their cross versions
    // included. The assumption maps are not looked at, so a relation holding nothing but
    // assumptions still counts as empty here.
    return r.guards.empty() && r.gt.empty() && r.ge.empty() && r.lt.empty() &&
           r.le.empty() && r.eq.empty() && r.ltleeq.empty() &&
           r.gtgeeq.empty() && r.gtcross.empty() && r.gecross.empty() &&
           r.ltcross.empty() && r.lecross.empty() && r.eqcross.empty() &&
           r.ltleeqcross.empty() && r.gtgeeqcross.empty();
  }
};

TEST_F(SizeChangeRelationTest, EachKindFillsItsSetAndItsUnions) {
  // The kind is held as an int so that the table can also carry 5, which must fill no set at all.
  // Strict and non-strict kinds reach one union each, while eq reaches both, hence "edi".
  struct Case {
    int kind;
    char const *sets;
  } const cases[] = {{SCS::gt, "gi"}, {SCS::ge, "Gi"},  {SCS::lt, "ld"},
                     {SCS::le, "Ld"}, {SCS::eq, "edi"}, {5, ""}};
  for (Case const &c : cases) {
    auto kind = static_cast<SCS::sizeChange>(c.kind);
    Handle<Relation> r = Relation::create();
    r->addSizeChange(x, kind);
    r->addSizeChange(x, kind); // a second time changes nothing
    EXPECT_EQ(c.sets, membership(*r, x)) << "kind " << c.kind;
  }
}

TEST_F(SizeChangeRelationTest, CrossPairsGoToTheirKindAndDirection) {
  // The member pointer picks the map that belongs to the kind. The flags tell whether the pair
  // must also show up in ltleeqcross (down) or gtgeeqcross (up); for eq both are set.
  struct Case {
    int kind;
    SCS::CrossMap Relation::*own;
    bool down, up;
  } const cases[] = {{SCS::gt, &Relation::gtcross, false, true},
                     {SCS::ge, &Relation::gecross, false, true},
                     {SCS::lt, &Relation::ltcross, true, false},
                     {SCS::le, &Relation::lecross, true, false},
                     {SCS::eq, &Relation::eqcross, true, true}};
  for (Case const &c : cases) {
    auto kind = static_cast<SCS::sizeChange>(c.kind);
    Handle<Relation> r = Relation::create();
    r->addSizeChange(x, y, kind);
    // Both calls use x as the key and a cross map holds one partner per key. The pair (x, z) is
    // therefore dropped: the size stays 1 and the lookups below still find y.
    r->addSizeChange(x, z, kind); // the first partner stays
    // A fatal check, because the lookup on the next line is only meaningful when the entry exists.
    ASSERT_EQ(1u, ((*r).*c.own).size()) << "kind " << c.kind;
    EXPECT_EQ(y.get(), ((*r).*c.own)[x].get());
    EXPECT_EQ(c.down, r->ltleeqcross.count(x) == 1) << "kind " << c.kind;
    EXPECT_EQ(c.up, r->gtgeeqcross.count(x) == 1) << "kind " << c.kind;
    if (c.down) {
      EXPECT_EQ(y.get(), r->ltleeqcross[x].get());
    }
    if (c.up) {
      EXPECT_EQ(y.get(), r->gtgeeqcross[x].get());
    }
    // A cross fact says nothing about either term alone, so it must not leak into the plain sets.
    EXPECT_TRUE(r->lt.empty() && r->gt.empty() && r->eq.empty());
  }
}

TEST_F(SizeChangeRelationTest, PairOfATermWithItselfIsAPlainChange) {
  Handle<Relation> r = Relation::create();
  // With the same term on both sides, the three-argument form must act like addSizeChange(x,
  // SCS::le): x lands in le and in the ltleeq union, and no cross map gets an entry.
  r->addSizeChange(x, x, SCS::le);
  EXPECT_EQ("Ld", membership(*r, x));
  EXPECT_TRUE(r->lecross.empty() && r->ltleeqcross.empty());

  Handle<Relation> none = Relation::create();
  // A kind outside the table of known ones is ignored for pairs as well, even though x and y
  // differ.
  none->addSizeChange(x, y, static_cast<SCS::sizeChange>(5));
  EXPECT_TRUE(isEmpty(*none));
}

TEST_F(SizeChangeRelationTest, FirstAssumptionOfATermOrPairStays) {
  // Two separate objects, so the pointer comparisons below can tell which of the assumptions was
  // kept.
  Handle<XAssumption const> a1 = XAssumption::create(x, XAssumption::StepSign);
  Handle<XAssumption const> a2 = XAssumption::create(y, XAssumption::StepSign);
  Handle<Relation> r = Relation::create();
  r->addSizeChangeAssumption(x, SCS::lt, a1);
  r->addSizeChangeAssumption(x, SCS::lt, a2);
  r->addSizeChangeAssumption(x, y, SCS::ge, a1);
  r->addSizeChangeAssumption(x, y, SCS::ge, a2);
  // Pairs are told apart by both terms. (x, z) gets its own entry beside (x, y), unlike the cross
  // facts, where a second partner for x is dropped.
  r->addSizeChangeAssumption(x, z, SCS::ge, a2);
  // A pair of y with itself is filed as a plain gt assumption on y, which is why
  // gtcrossAssumptions must be empty afterwards.
  r->addSizeChangeAssumption(y, y, SCS::gt, a2);
  r->addSizeChangeAssumption(z, static_cast<SCS::sizeChange>(5), a1);
  r->addSizeChangeAssumption(z, x, static_cast<SCS::sizeChange>(5), a1);

  EXPECT_EQ(a1.get(), r->ltAssumptions[x].get());
  EXPECT_EQ(a1.get(), r->gecrossAssumptions[x][y].get());
  EXPECT_EQ(a2.get(), r->gecrossAssumptions[x][z].get());
  EXPECT_EQ(a2.get(), r->gtAssumptions[y].get());
  EXPECT_TRUE(r->gtcrossAssumptions.empty());
  // The one entry counted is x in ltAssumptions. gtAssumptions is left out of the sum because it
  // rightly holds y, and z must appear nowhere since its kind was 5.
  EXPECT_EQ(1u, r->ltAssumptions.size() + r->geAssumptions.size() +
                    r->leAssumptions.size() + r->eqAssumptions.size());
  // The outer map is keyed by the first term: x alone, with y and z as inner keys. The call for
  // (z, x) with kind 5 must not have added a key z.
  EXPECT_EQ(1u, r->gecrossAssumptions.size());
}

TEST_F(SizeChangeRelationTest, EqualFactsCompareEqualWhateverTheOrder) {
  Handle<XAssumption const> a = XAssumption::create(x, XAssumption::StepSign);
  Rel first = R().change(x, SCS::lt).change(y, SCS::eq).cross(x, y, SCS::ge);
  // Kept as an R rather than a Rel, since a Rel points to a const relation and the assumption
  // below could not be added through it.
  R second;
  second.cross(x, y, SCS::ge).change(y, SCS::eq).change(x, SCS::lt);
  // Only the second relation gets an assumption. Comparing equal all the same shows that
  // assumptions take no part in the order.
  second.r->addSizeChangeAssumption(x, SCS::lt, a);

  EXPECT_EQ(0, first->compare(first));
  EXPECT_EQ(0, first->compare(second));
  EXPECT_EQ(0, Rel(second)->compare(first));
  // Neither being less than the other makes the two equivalent, so a set ordered by this functor
  // would hold just one of them.
  Relation::cmpSizeChangeRelation less;
  EXPECT_FALSE(less(first, second));
  EXPECT_FALSE(less(second, first));
}

TEST_F(SizeChangeRelationTest, OrderDecidesBySizesThenMembersThenCross) {
  // One more member in gt decides before a guard difference.
  Rel moreGt = R().change(x, SCS::gt).change(y, SCS::gt);
  // The two criteria pull in opposite directions: gt has two members against one, while the guards
  // number zero against one. The result 1 for moreGt shows that the gt size is looked at first.
  Rel guarded = R().change(x, SCS::gt)
                    .guard(XCmpExpr::createGT(x, XIntConstant::create(0)));
  EXPECT_EQ(1, moreGt->compare(guarded));
  EXPECT_EQ(-1, guarded->compare(moreGt));

  // Same sizes: the member created first orders first.
  Rel onX = R().change(x, SCS::lt);
  // The fixture declares, and so creates, x before y, and that is what makes the relation on x the
  // smaller one. Reordering those members would flip the expected signs.
  Rel onY = R().change(y, SCS::lt);
  EXPECT_EQ(-1, onX->compare(onY));
  EXPECT_EQ(1, onY->compare(onX));

  // Structurally equal guards that are different objects differ.
  Term g1 = XCmpExpr::createGT(x, XIntConstant::create(0));
  // Created after g1, so it orders second. Subsumption is looser than this order and accepts such
  // a pair of guards as a match.
  Term g2 = XCmpExpr::createGT(x, XIntConstant::create(0));
  EXPECT_EQ(-1, Rel(R().guard(g1))->compare(R().guard(g2)));

  // Cross maps: keys first, then partners.
  EXPECT_EQ(-1,
            Rel(R().cross(x, z, SCS::ge))->compare(R().cross(y, z, SCS::ge)));
  // Both maps have the key x, so the partners decide, and y was created before z.
  EXPECT_EQ(-1,
            Rel(R().cross(x, y, SCS::ge))->compare(R().cross(x, z, SCS::ge)));
}

TEST_F(SizeChangeRelationTest, SubsumptionTable) {
  Term g = XCmpExpr::createGT(x, XIntConstant::create(0));
  // Same structure as g but a separate object, so the row that uses it passes only if guards are
  // matched by structure and not by address.
  Term sameG = XCmpExpr::createGT(x, XIntConstant::create(0));
  // A row asks whether a subsumes b, that is, whether b implies each fact of a. The weaker
  // relation is thus the subsuming one: {x le} subsumes {x lt} but not the reverse, and surplus
  // facts in b do no harm. A ge and an le pair on the same terms are not merged into an eq pair.
  struct Case {
    char const *name;
    Rel a, b;
    bool expected;
  } const cases[] = {
      {"empty subsumes anything", R(), R().down(x, y).guard(g), true},
      {"missing guard", R().guard(g), R(), false},
      {"guards match by structure", R().guard(g), R().guard(sameG), true},
      {"le is weaker than lt", R().change(x, SCS::le), R().change(x, SCS::lt),
       true},
      {"lt is not implied by le", R().change(x, SCS::lt),
       R().change(x, SCS::le), false},
      {"ge is weaker than eq", R().change(x, SCS::ge), R().change(x, SCS::eq),
       true},
      {"eq is not implied by ge", R().change(x, SCS::eq),
       R().change(x, SCS::ge), false},
      {"gt needs gt", R().change(x, SCS::gt), R().change(x, SCS::ge), false},
      {"le pair within lt pair", R().cross(x, y, SCS::le),
       R().cross(x, y, SCS::lt), true},
      {"ge pair within eq pair", R().cross(x, y, SCS::ge),
       R().cross(x, y, SCS::eq), true},
      {"pair needs the same partner", R().cross(x, y, SCS::ge),
       R().cross(x, z, SCS::ge), false},
      {"eq pair needs an eq pair", R().cross(x, y, SCS::eq),
       R().cross(x, y, SCS::ge).cross(x, y, SCS::le), false},
      {"subset of facts", R().change(x, SCS::lt),
       R().change(x, SCS::lt).change(y, SCS::eq), true},
      {"superset of facts", R().change(x, SCS::lt).change(y, SCS::eq),
       R().change(x, SCS::lt), false},
  };
  for (Case const &c : cases)
    EXPECT_EQ(c.expected, c.a->subsumes(c.b)) << c.name;
}

TEST_F(SizeChangeRelationTest, CompositionOfKinds) {
  // A strict step followed by a step in the same direction or by eq stays strict, so lt then le
  // gives "ld". Two non-strict steps stay non-strict, and opposite directions, such as lt then gt,
  // leave no fact on x at all.
  struct Case {
    int first, second;
    char const *sets; // of x in the composition, as in `membership`
  } const cases[] = {
      {SCS::lt, SCS::eq, "ld"}, {SCS::eq, SCS::lt, "ld"},
      {SCS::lt, SCS::le, "ld"}, {SCS::lt, SCS::lt, "ld"},
      {SCS::lt, SCS::gt, ""},   {SCS::le, SCS::le, "Ld"},
      {SCS::le, SCS::eq, "Ld"}, {SCS::eq, SCS::eq, "edi"},
      {SCS::gt, SCS::ge, "gi"}, {SCS::ge, SCS::eq, "Gi"},
      {SCS::ge, SCS::le, ""},
  };
  for (Case const &c : cases) {
    Rel a = R().change(x, static_cast<SCS::sizeChange>(c.first));
    Rel b = R().change(x, static_cast<SCS::sizeChange>(c.second));
    Handle<Relation> r = a->concatenate(b);
    EXPECT_EQ(c.sets, membership(*r, x)) << c.first << " then " << c.second;
  }
}

TEST_F(SizeChangeRelationTest, CompositionKeepsCommonGuardsOfTheFirst) {
  Term g = XCmpExpr::createGT(x, XIntConstant::create(0));
  Term sameG = XCmpExpr::createGT(x, XIntConstant::create(0));
  // Has no counterpart in the second operand, so it must vanish from the composition.
  Term h = XCmpExpr::createLT(y, z);
  Handle<Relation> r =
      Rel(R().guard(g).guard(h))->concatenate(R().guard(sameG));
  ASSERT_EQ(1u, r->guards.size());
  // Of the two matching guards, the object from the first operand is kept, not sameG. This matters
  // because the order treats the two as different.
  EXPECT_EQ(g.get(), r->guards.begin()->get());
  EXPECT_TRUE(Rel(R().guard(g))->concatenate(R().guard(h))->guards.empty());
}

TEST_F(SizeChangeRelationTest, CompositionOfCrossPairs) {
  Handle<XVariable const> u = var("u");
  // A row carries a pair on (x, u) through the plain changes of the other step, and the member
  // pointer names the map where it must end up. An le pair becomes lt when x and u both strictly
  // decrease, but stays le when x is merely le. An eq pair over x ge and u eq weakens to ge, and
  // it is dropped when the other step has no fact on u.
  struct Case {
    char const *name;
    Rel a, b;
    SCS::CrossMap Relation::*expected; // null: the pair is dropped
  } const cases[] = {
      {"lt pair over non-increasing", R().cross(x, u, SCS::lt),
       R().change(x, SCS::le).change(u, SCS::eq), &Relation::ltcross},
      {"lt pair of the second step", R().change(x, SCS::eq).change(u, SCS::lt),
       R().cross(x, u, SCS::lt), &Relation::ltcross},
      {"lt pair over an increase", R().cross(x, u, SCS::lt),
       R().change(x, SCS::gt).change(u, SCS::eq), nullptr},
      {"le pair over strict decreases", R().cross(x, u, SCS::le),
       R().change(x, SCS::lt).change(u, SCS::lt), &Relation::ltcross},
      {"le pair over non-increases", R().cross(x, u, SCS::le),
       R().change(x, SCS::le).change(u, SCS::lt), &Relation::lecross},
      {"ge pair over strict increases", R().cross(x, u, SCS::ge),
       R().change(x, SCS::gt).change(u, SCS::gt), &Relation::gtcross},
      {"ge pair over non-decreases", R().cross(x, u, SCS::ge),
       R().change(x, SCS::eq).change(u, SCS::ge), &Relation::gecross},
      {"eq pair over increases", R().cross(x, u, SCS::eq),
       R().change(x, SCS::gt).change(u, SCS::gt), &Relation::gtcross},
      {"eq pair over equalities", R().cross(x, u, SCS::eq),
       R().change(x, SCS::eq).change(u, SCS::eq), &Relation::eqcross},
      {"eq pair over mixed non-decreases", R().cross(x, u, SCS::eq),
       R().change(x, SCS::ge).change(u, SCS::eq), &Relation::gecross},
      {"eq pair over one term only", R().cross(x, u, SCS::eq),
       R().change(x, SCS::eq), nullptr},
  };
  SCS::CrossMap Relation::*const kinds[] = {
      &Relation::gtcross, &Relation::gecross, &Relation::ltcross,
      &Relation::lecross, &Relation::eqcross};
  for (Case const &c : cases) {
    Handle<Relation> r = c.a->concatenate(c.b);
    for (auto kind : kinds) {
      // A null member pointer equals none of the five kinds, so for a dropped pair this expects
      // all five maps to be empty. Otherwise exactly one map holds the pair.
      size_t expected = kind == c.expected ? 1 : 0;
      EXPECT_EQ(expected, ((*r).*kind).size()) << c.name;
    }
    // The union must follow the kind of the result, not that of the operand: an le pair that
    // turned into lt is still found under ltleeqcross.
    if (c.expected == &Relation::ltcross || c.expected == &Relation::lecross) {
      EXPECT_EQ(u.get(), r->ltleeqcross[x].get()) << c.name;
    }
    if (c.expected == &Relation::gtcross || c.expected == &Relation::gecross) {
      EXPECT_EQ(u.get(), r->gtgeeqcross[x].get()) << c.name;
    }
    if (!c.expected) {
      EXPECT_TRUE(r->ltleeqcross.empty() && r->gtgeeqcross.empty()) << c.name;
    }
    // The operands carry no assumptions, and composing them must not bring any in.
    EXPECT_TRUE(r->ltAssumptions.empty() && r->gecrossAssumptions.empty());
  }
}

TEST_F(SizeChangeRelationTest, CompositionLeavesItsOperandsAlone) {
  Rel a = R().down(x, y);
  Rel b = R().change(x, SCS::gt);
  // Nothing survives: x lt then x gt cancel out, and the pair (x, y) is lost because b has no fact
  // on y. An empty result makes it plain that the facts found in a and b below are their own.
  Handle<Relation> r = a->concatenate(b);
  EXPECT_TRUE(isEmpty(*r));
  EXPECT_EQ("ld", membership(*a, x));
  EXPECT_EQ("gi", membership(*b, x));
  EXPECT_EQ(1u, a->gecross.size());
}

TEST_F(SizeChangeRelationTest, PrintWritesHeadersAndMembers) {
  // Headers are written even for empty sets. The unions ltleeq and gtgeeq and their cross versions
  // have no section of their own.
  EXPECT_EQ("guards: \ngt: \nge: \nlt: \nle: \neq: \n"
            "gtcross: \ngecross: \nltcross: \nlecross: \neqcross: \n",
            captured([] { Rel(R())->print(); }));
  // x shows up under lt, the pair as "x y" under gecross, and z under eq, with one entry per line
  // below its header.
  Rel r = R().down(x, y).change(z, SCS::eq);
  EXPECT_EQ("guards: \ngt: \nge: \nlt: \nx\nle: \neq: \nz\n"
            "gtcross: \ngecross: \nx y\nltcross: \nlecross: \neqcross: \n",
            captured([&] { r->print(); }));
}

} // namespace
