//===- TermCoreTest.cpp - Constants, variables, order and texts -----------===//

#include "library/terms/XTerms.h"

#include "common/MirzelConfig.h"

#include "support/TestSupport.h"

#include "llvm/Support/raw_ostream.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>
#include <sstream>
#include <vector>

using namespace mirzel;
using namespace mirzel::library;

namespace {

// Checks the base layer of the terms: constants and variables with their texts, names, types,
// hashes, class numbers, ordering and destruction notices. Creation numbers are read from the
// terms at run time, because they depend on what was built earlier. Variables take their types
// from a type manager local to the test, while constants bring their own. FakeExpr supplies
// composite terms of a chosen class, so the ordering and class tests can run without real operator
// terms, and Recorder logs destructions for the last test.
std::string num(XTerm const &t) {
  return std::to_string(t.getCreationNumber());
}

/// A stand-in composite term of a given kind, ordered by a plain number.
class FakeExpr : public XExpression {
public:
  static Handle<FakeExpr> create(SubClassId kind, int key) {
    return Handle<FakeExpr>(new FakeExpr(kind, key));
  }
  // The unchecked cast needs the other term to be a FakeExpr as well. The tests meet this by
  // comparing fakes only with terms of a different class number, where the number settles the
  // order.
  int _compare(XTerm const *other) const override {
    int o = static_cast<FakeExpr const *>(other)->key;
    // Yields -1, 0 or 1: once the smaller case is out, key > o converts to 1 or 0.
    return key < o ? -1 : key > o;
  }
  Handle<XTerm const>
  _removeAllConstants(Handle<XTerm const> self) const override {
    return self;
  }
  std::string getStrExpr(bool, bool) const override { return "(f)"; }
  std::string getStrExprFlattened(int, bool) const override { return "(f)"; }

private:
  FakeExpr(SubClassId kind, int key)
      : XExpression(kind, getUnmanagedIntegerType(), true, 0), key(key) {}
  int key;
};

TEST(TermCoreTest, ConstantTexts) {
  struct Case {
    Handle<XTerm const> term;
    char const *text;
  };
  // 4294967296 is 2^32 and doesn't fit in 32 bits, so the value has to keep its full width. Reals
  // print with six significant digits: 1.0 / 3.0 gives 0.333333, and 1e20 switches to exponent
  // form.
  Case cases[] = {
      {XIntConstant::create(-1), "-1"},
      {XIntConstant::create(0), "0"},
      {XIntConstant::create(-2147483648L), "-2147483648"},
      {XIntConstant::create(4294967296L), "4294967296"},
      {XRealConstant::create(2.5), "2.5"},
      {XRealConstant::create(1.0 / 3.0), "0.333333"},
      {XRealConstant::create(1e20), "1e+20"},
      {XBoolConstant::create(true), "true"},
      {XBoolConstant::create(false), "false"},
  };
  for (auto const &c : cases) {
    EXPECT_EQ(c.term->getStrExpr(false, false), c.text);
    EXPECT_EQ(c.term->getStrExpr(true, true), c.text);
    for (int level : {0, 1, 2, 3})
      EXPECT_EQ(c.term->getStrExprFlattened(level, true), c.text)
          << "level " << level;
    EXPECT_TRUE(c.term->isDefinedEverywhere());
  }
}

TEST(TermCoreTest, VariableTexts) {
  XTypeManager m;
  struct Case {
    std::string name;
    std::string level1, level2;
    bool whole;
  };
  // Level 2 cuts at the first dot, so .x leaves an empty text. If the first dot starts .sroa. and
  // a number, the cut comes after that number instead: r.sroa.4.0.lcssa gives r.sroa.4. In
  // a.b.sroa.1 another dot comes earlier, so only a remains. Hyphens and spaces turn into
  // underscores at level 2, while level 1 keeps the name as it is.
  Case cases[] = {
      {"i", "i", "i", false},
      {"i.0", "i.0", "i", false},
      {"a.b.c", "a.b.c", "a", false},
      {".x", ".x", "", false},
      // Only the null pointer's own variable prints as 0 (below).
      {"ConstantNullPointer", "ConstantNullPointer", "ConstantNullPointer",
       false},
      // The pieces of a split structure keep their numbers, and only them.
      {"r.sroa.4.0.lcssa", "r.sroa.4.0.lcssa", "r.sroa.4", false},
      {"r.sroa.0", "r.sroa.0", "r.sroa.0", false},
      {"r.sroa.12.0.load", "r.sroa.12.0.load", "r.sroa.12", false},
      {"r.sroax.1", "r.sroax.1", "r", false},
      {"a.b.sroa.1", "a.b.sroa.1", "a", false},
      // LLVM's names may hold what a bound would read as an operator.
      {"atomic-load_28", "atomic-load_28", "atomic_load_28", false},
      {"a b-c.d", "a b-c.d", "a_b_c", false},
      {"?3", "?3", "?3", false},
      // A whole name is never cut: two statics of one function stay apart.
      {"f.lo", "f.lo", "f.lo", true},
      {"*f.hi", "*f.hi", "*f.hi", true},
  };
  for (auto const &c : cases) {
    SCOPED_TRACE(c.name);
    auto v = XVariable::create(m.getIntegerType(), false, c.name, c.whole);
    EXPECT_EQ(v->keepsWholeName(), c.whole);
    EXPECT_EQ(v->getStrExprFlattened(0, true), "x" + num(*v));
    EXPECT_EQ(v->getStrExprFlattened(-1, false), "x" + num(*v));
    EXPECT_EQ(v->getStrExprFlattened(1, true), c.level1);
    EXPECT_EQ(v->getStrExprFlattened(2, false), c.level2);
    EXPECT_EQ(v->getStrExprFlattened(5, true), c.level2);
    // A variable has no expression text of its own, which fits its definition in the next test:
    // (define v) with nothing after the name.
    EXPECT_EQ(v->getStrExpr(true, true), "");
  }

  // A missing name is "x" and the creation number, at every level.
  auto anon = XVariable::create(m.getRealType(), true, "");
  std::string expected = "x" + num(*anon);
  // The replacement comes back from getVarName too, so it isn't a matter of printing alone. It
  // holds no dot and therefore survives the level-2 cut.
  EXPECT_EQ(anon->getVarName(), expected);
  for (int level : {0, 1, 2})
    EXPECT_EQ(anon->getStrExprFlattened(level, true), expected);

  // The null pointer prints its name at level 1 and 0 from level 2 on.
  auto null = XVariable::createNullPointer(m.getIntegerType());
  EXPECT_TRUE(null->isNullPointer());
  EXPECT_EQ(null->getStrExprFlattened(1, true), "ConstantNullPointer");
  EXPECT_EQ(null->getStrExprFlattened(2, true), "0");
  // The text alone doesn't make a null pointer: an ordinary variable of the same name is not one
  // and, as the table above shows, keeps its name at level 2.
  EXPECT_FALSE(
      XVariable::create(m.getIntegerType(), false, "ConstantNullPointer")
          ->isNullPointer());
}

TEST(TermCoreTest, NamesAndDefinitions) {
  XTypeManager m;
  auto c = XIntConstant::create(5);
  EXPECT_EQ(c->getName(false, false), "x" + num(*c));
  EXPECT_EQ(c->getName(true, false), "x" + num(*c) + "::integer");
  EXPECT_EQ(c->toString(false, false), "(define x" + num(*c) + " 5)::integer");
  auto r = XRealConstant::create(0.5);
  EXPECT_EQ(r->toString(true, true), "(define x" + num(*r) + " 0.5)::real");
  auto b = XBoolConstant::create(true);
  EXPECT_EQ(b->getName(true, true), "x" + num(*b) + "::bool");

  auto v = XVariable::create(m.getIntegerType(), true, "v");
  EXPECT_EQ(v->getName(false, false), "v");
  EXPECT_EQ(v->getName(true, false), "v::integer");
  EXPECT_EQ(v->toString(false, false), "(define v)::integer");
  auto p = XVariable::create(
      m.getPointerType(m.getIntegerType(), Handle<XMemoryManager>()), false,
      "p.addr");
  EXPECT_EQ(p->toString(true, true), "(define p.addr)::[-> integer]");
}

TEST(TermCoreTest, ConstantTypesBelongToNoManager) {
  XTypeManager m;
  struct Case {
    Handle<XTerm const> term;
    XType const *managerType;
  };
  Case cases[] = {
      {XIntConstant::create(3), m.getIntegerType()},
      {XRealConstant::create(3.0), m.getRealType()},
      {XBoolConstant::create(false), m.getBooleanType()},
  };
  for (auto const &c : cases) {
    // Equal by structure but not by address, so a constant's type has to be tested with compare
    // and not against the manager's pointer.
    EXPECT_EQ(c.term->getType()->compare(c.managerType), 0);
    EXPECT_NE(c.term->getType(), c.managerType);
  }
}

TEST(TermCoreTest, OrderAcrossAndWithinKinds) {
  XTypeManager m;
  auto v1 = XVariable::create(m.getIntegerType(), false, "n");
  auto v2 = XVariable::create(m.getIntegerType(), false, "n");
  double nan = std::numeric_limits<double>::quiet_NaN();
  double inf = std::numeric_limits<double>::infinity();
  struct Case {
    Handle<XTerm const> a, b;
    int expected;
  };
  // NaN gets a fixed place, after infinity and equal to the negated NaN. 4294967296 against 1
  // needs a comparison wider than 32 bits, since its low 32 bits are 0 and would order it first.
  // The two fakes have keys 0 and 5, which alone would give -1; the result 1 comes from Negate
  // ranking after Cast.
  Case cases[] = {
      {XIntConstant::create(5), XIntConstant::create(5), 0},
      {XIntConstant::create(-7), XIntConstant::create(3), -1},
      {XIntConstant::create(4294967296L), XIntConstant::create(1), 1},
      {XBoolConstant::create(false), XBoolConstant::create(true), -1},
      {XRealConstant::create(1.5), XRealConstant::create(1.5), 0},
      {XRealConstant::create(-0.0), XRealConstant::create(0.0), 0},
      {XRealConstant::create(-inf), XRealConstant::create(2.0), -1},
      {XRealConstant::create(nan), XRealConstant::create(inf), 1},
      {XRealConstant::create(nan), XRealConstant::create(-nan), 0},
      {v1, v1, 0},
      {v1, v2, -1}, // same name and type, still different terms
      {v2, XIntConstant::create(0), -1}, // kind 0 before 6
      {XIntConstant::create(9), XBoolConstant::create(false), -1}, // 6 < 7
      {XBoolConstant::create(true), XRealConstant::create(0), -1}, // 7 < 8
      {XIntConstant::create(100), FakeExpr::create(XTerm::XACExprId, 0), -1},
      {FakeExpr::create(XTerm::XNegateId, 0),
       FakeExpr::create(XTerm::XCastExprId, 5), 1},
  };
  for (auto const &c : cases) {
    SCOPED_TRACE(c.a->getSubClassStringID() + " " +
                 c.a->getStrExprFlattened(1, true) + " vs " +
                 c.b->getSubClassStringID() + " " +
                 c.b->getStrExprFlattened(1, true));
    EXPECT_EQ(c.a->compare(c.b), c.expected);
    EXPECT_EQ(c.b->compare(c.a), -c.expected);
    EXPECT_EQ(XTerm::cmpXTerm()(c.a, c.b), c.expected < 0);
    EXPECT_EQ(cmpXTerm(c.a, c.b), c.expected < 0);
  }
}

TEST(TermCoreTest, OrderedSetsKeepOnePerValue) {
  XTypeManager m;
  std::set<Handle<XTerm const>, XTerm::cmpXTerm> terms;
  double nan = std::numeric_limits<double>::quiet_NaN();
  // Ten terms go in and seven stay: the second 5, the second NaN and the second true compare equal
  // to earlier ones, but the two variables named i remain distinct. If NaN had no defined place,
  // the comparator would not be the strict weak ordering that std::set requires.
  std::vector<Handle<XTerm const>> inserted{
      XRealConstant::create(nan),
      XIntConstant::create(5),
      XRealConstant::create(1.0),
      XIntConstant::create(5),
      XRealConstant::create(nan),
      XRealConstant::create(-1.0),
      XVariable::create(m.getIntegerType(), false, "i"),
      XVariable::create(m.getIntegerType(), false, "i"),
      XBoolConstant::create(true),
      XBoolConstant::create(true)};
  terms.insert(inserted.begin(), inserted.end());
  std::vector<std::string> texts;
  for (auto const &t : terms)
    texts.push_back(t->getStrExprFlattened(2, true));
  // Sorted by class number first, 0 for variables and 6, 7 and 8 for integer, boolean and real
  // constants, then by value within a class, so -1 comes before 1 and NaN last.
  EXPECT_EQ(texts, (std::vector<std::string>{"i", "i", "5", "true", "-1", "1",
                                             "nan"}));

  // Handles of a subclass work with the same comparator.
  std::set<Handle<XVariable const>, XTerm::cmpXTerm> vars;
  auto a = XVariable::create(m.getIntegerType(), false, "a");
  vars.insert(a);
  vars.insert(a);
  EXPECT_EQ(vars.size(), 1u);
}

TEST(TermCoreTest, KindTexts) {
  // The position in the list is the class number, from 0 for Variable to 21 for Negate. Moving an
  // entry means renumbering the classes, which also shifts the order and the hashes.
  std::vector<std::string> expected{"Variable",
                                    "VariableLoaded",
                                    "ArrayAccess",
                                    "ArrayAccessLoaded",
                                    "TupleAccess",
                                    "TupleAccessLoaded",
                                    "IntConst",
                                    "BoolConst",
                                    "RealConst",
                                    "AssocExpr",
                                    "ACIExpr",
                                    "BinaryOpExpr",
                                    "CmpExpr",
                                    "Cast",
                                    "ITE",
                                    "Not",
                                    "GetElementPtr",
                                    "FunctionApp",
                                    "ArrayAccessIndex",
                                    "DSAccessDS",
                                    "InitialValue",
                                    "Negate"};
  ASSERT_EQ(expected.size(), XTerm::NumSubClassIds);
  for (unsigned k = 0; k < expected.size(); ++k)
    EXPECT_EQ(XTerm::getSubClassStringID(k), expected[k]);
  EXPECT_EQ(XTerm::getSubClassStringID(22), "unkown");
  EXPECT_EQ(FakeExpr::create(XTerm::XCastExprId, 0)->getSubClassStringID(),
            "Cast");
  EXPECT_EQ(XIntConstant::create(1)->getSubClassStringID(), "IntConst");
}

TEST(TermCoreTest, KindTestsAndCasts) {
  XTypeManager m;
  Handle<XTerm const> v = XVariable::create(m.getIntegerType(), false, "v");
  Handle<XTerm const> c = XIntConstant::create(2);
  // isa goes by the stored class number, so a fake marked as if-then-else passes as an
  // XExpression. It must not be cast to the real class of that number, which it is not.
  Handle<XTerm const> e = FakeExpr::create(XTerm::XITEExprId, 0);
  EXPECT_TRUE(llvm::isa<XVariable>(v));
  EXPECT_TRUE(XMemoryObject::classof(v));
  EXPECT_FALSE(XMemoryObject::classof(c));
  EXPECT_TRUE(llvm::isa<XConstant>(c));
  EXPECT_TRUE(llvm::isa<XIntConstant>(c));
  EXPECT_FALSE(llvm::isa<XRealConstant>(c));
  EXPECT_TRUE(llvm::isa<XExpression>(e));
  EXPECT_FALSE(llvm::isa<XExpression>(c));
  EXPECT_EQ(llvm::dyn_cast<XIntConstant>(c)->getValue(), 2);
  EXPECT_EQ(llvm::dyn_cast<XVariable>(c), nullptr);

  // Constants and memory objects keep themselves when constants go.
  EXPECT_EQ(c->_removeAllConstants(c), c);
  EXPECT_EQ(v->_removeAllConstants(v), v);
  EXPECT_EQ(v->getID(), v.get());
}

TEST(TermCoreTest, HashValues) {
  XTypeManager m;
  // An integer constant hashes to 6 plus its value in 32-bit arithmetic, so -1 gives 6 +
  // 4294967295, which wraps to 5.
  EXPECT_EQ(XIntConstant::create(5)->getHashValue(), 6u + 5u);
  EXPECT_EQ(XIntConstant::create(-1)->getHashValue(), 5u); // wraps
  EXPECT_EQ(XBoolConstant::create(true)->getHashValue(), 8u);
  EXPECT_EQ(XBoolConstant::create(false)->getHashValue(), 7u);
  // The hash is 8 plus the value truncated towards zero: 2.7 adds 2 and gives 10, -2.7 takes 2
  // away and gives 6.
  EXPECT_EQ(XRealConstant::create(2.7)->getHashValue(), 10u);
  EXPECT_EQ(XRealConstant::create(-2.7)->getHashValue(), 6u);
  // No defined conversion exists for these; they must still hash.
  EXPECT_EQ(XRealConstant::create(std::nan(""))->getHashValue(), 8u);
  // Only the call itself matters here; no particular hash is required for reals too large to
  // convert.
  XRealConstant::create(1e300)->getHashValue();
  XRealConstant::create(-std::numeric_limits<double>::infinity())
      ->getHashValue();
  auto v = XVariable::create(m.getIntegerType(), false, "v");
  EXPECT_EQ(v->getHashValue(), static_cast<unsigned>(v->getCreationNumber()));
}

TEST(TermCoreTest, WritingUsesTheConfiguredLevel) {
  mirzel::test::ConfigGuard guard;
  XTypeManager m;
  MirzelConfig *config = getMirzelConfig();

  auto v = XVariable::create(m.getIntegerType(), false, "i.3");
  struct Case {
    int level;
    std::string text;
  };
  Case cases[] = {{0, "x" + num(*v)}, {1, "i.3"}, {2, "i"}};
  for (auto const &c : cases) {
    // The level is looked up when a term is written, so changing it here affects a variable that
    // already exists.
    config->prettyPrinted = c.level;
    std::string s;
    llvm::raw_string_ostream os(s);
    os << Handle<XTerm const>(v);
    os.flush();
    EXPECT_EQ(s, c.text);
    std::ostringstream std;
    std << v;
    EXPECT_EQ(std.str(), c.text);
  }
}

/// Records destructions; also notes its own end.
class Recorder : public XTermDestructorCallBack {
public:
  // Keeps references, so the vector and the flag have to outlive the recorder; the test declares
  // both outside the block.
  Recorder(std::vector<XTerm const *> &seen, bool &gone)
      : seen(seen), gone(gone) {}
  ~Recorder() override { gone = true; }
  void termIsDestroyed(XTerm const *t) override { seen.push_back(t); }

private:
  std::vector<XTerm const *> &seen;
  bool &gone;
};

TEST(TermCoreTest, DestructorCallBacks) {
  std::vector<XTerm const *> seen;
  bool gone = false;
  XTerm const *raw;
  {
    Handle<XTermDestructorCallBack> cb(new Recorder(seen, gone));
    auto c = XIntConstant::create(1);
    raw = c.get();
    // Registering the same observer twice counts as two entries, so one destruction is reported
    // twice.
    c->addDestructorCallBack(cb);
    c->addDestructorCallBack(cb);
    Handle<XTerm const> other(c);
    // The handle other still holds the term, so emptying c destroys nothing yet. At the end of the
    // block the locals go in reverse order: other releases the term while cb is still in scope.
    c = Handle<XIntConstant>();
    EXPECT_TRUE(seen.empty());
  }
  // The term is gone by now, so raw serves only as an address to compare and must not be
  // dereferenced.
  EXPECT_EQ(seen, (std::vector<XTerm const *>{raw, raw}));
  // The term held the last handles to the observer.
  EXPECT_TRUE(gone);
}

} // namespace
