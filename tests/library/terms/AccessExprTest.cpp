//===- AccessExprTest.cpp - Accesses, loads and applications --------------===//

#include "library/terms/XTerms.h"

#include "common/MirzelConfig.h"

#include "support/TermBuilders.h"

#include "llvm/Support/raw_ostream.h"

#include <gtest/gtest.h>

#include <list>
#include <set>
#include <vector>

using namespace mirzel;
using namespace mirzel::library;

namespace {

using Term = Handle<XTerm const>;

/// One analysis' worth of memory: a type manager, a memory manager, pointer
/// types bound to it, and a root state. Pretty printing as configured in a
/// run (level 2, loads shown plain).
class AccessExprTest : public test::TermTest {
protected:
  // The memory manager goes into the pointer type, so pointer variables made with this type belong
  // to the same memory that the loads and stores below use.
  XPointerType const *ptrTo(XType const *t) {
    return Types.getPointerType(t, memory);
  }
  // A null type stands for the integer type. The defined argument sets the flag that the tests on
  // definedness follow through the terms built over the variable.
  Handle<XVariable> var(std::string name, XType const *type = nullptr,
                        bool defined = true) {
    return XVariable::create(type ? type : intType(), defined, name);
  }
  /// Deref(p) for a pointer variable p.
  Term derefApp(Handle<XVariable> p) {
    // The function is chosen by the pointer type, so p must have one; the cast accepts nothing
    // else. The result lacks the index 0 that memory->dereference puts on top of it.
    return XFunctionApp::create(
        memory->getDerefFunction(llvm::cast<XPointerType>(p->getType())), p);
  }
  /// A structure of two integers.
  XTupleType const *pairType() {
    // A tuple type is put together between begin and end. The type to use afterwards is the one
    // that endGetTupleType returns, not t.
    XTupleType *t = Types.beginGetTupleType();
    Types.addSubType(t, intType());
    Types.addSubType(t, intType());
    return Types.endGetTupleType();
  }
  static std::string flat(Term const &t, bool plain = true) {
    return t->getStrExprFlattened(2, plain);
  }

  // Has to stay declared before root: members are initialised in order of declaration, and root is
  // created from it.
  Handle<XMemoryManager> memory = XMemoryManager::create();
  Handle<XMemoryState> root = XMemoryState::create(memory);
};

TEST_F(AccessExprTest, FlattenedTexts) {
  auto p = var("p", ptrTo(intType()));
  auto a = var("a");
  auto b = var("b");
  auto j = var("j");
  XType const *funType = Types.getFunctionType(intType(), intType(), false);
  auto f = var("f", funType);
  std::vector<Term> ab{a, b}, none;
  XTupleType const *pair = pairType();
  auto ps = var("ps", ptrTo(pair));
  std::list<Term> noIndices, indices{num(1), j};

  struct Case {
    char const *what;
    Term term;
    char const *text;
  };
  // Index 0 over Deref(p) prints like Deref(p) itself, while other indices show brackets. The test
  // for 0 must look at all 64 bits: 2^32 cut to 32 bits would be 0 and print as *p. A
  // getelementptr with a null base prints null and leaves out its offset. An application prints as
  // many arguments as it was given, two for f although its type names one.
  Case cases[] = {
      {"Deref(p)[0]", memory->dereference(p), "*p"},
      {"Deref(p)[2]", XArrayAccess::create(intType(), derefApp(p), num(2)),
       "[*p 2]"},
      {"index 2^32 is no index 0",
       XArrayAccess::create(intType(), derefApp(p), num(1L << 32)),
       "[*p 4294967296]"},
      {"Deref alone", derefApp(p), "*p"},
      {"plain array access", XArrayAccess::create(intType(), a, j), "[a j]"},
      {"null getelementptr",
       XGetElementPtr::create(ptrTo(intType()), Term(), num(0), noIndices),
       "(getElementPtr null)"},
      {"getelementptr without indices",
       XGetElementPtr::create(ptrTo(intType()), p, num(0), noIndices),
       "(getElementPtr p 0)"},
      {"getelementptr with indices",
       XGetElementPtr::create(ptrTo(intType()), p, num(0), indices),
       "(getElementPtr p 0 1 j)"},
      {"application",
       XFunctionApp::create(f, ab.begin(), ab.end(), Handle<XMemoryState>()),
       "(f a b )"},
      {"application without arguments",
       XFunctionApp::create(f, none.begin(), none.end(),
                            Handle<XMemoryState>()),
       "(f )"},
      {"tuple access", XTupleAccess::create(intType(), p, 1), "(select p 1)"},
      {"field of a dereference",
       XTupleAccess::create(intType(), memory->dereference(ps), 0),
       "(select *ps 0)"},
      {"initial value", XInitialValue::create(a), "i_a"},
  };
  for (Case const &c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(flat(c.term), c.text);
    EXPECT_EQ(flat(c.term, false), c.text); // nothing loaded in these
  }
}

TEST_F(AccessExprTest, OneLevelTextsNameTheOperands) {
  auto p = var("p", ptrTo(intType()));
  auto a = var("a");
  auto star = memory->dereference(p);
  // dereference gives an array access, Deref(p) with index 0, and the expected text needs the
  // names of these two parts.
  auto *access = llvm::cast<XArrayAccess>(star.get());
  // No dereference form at one level: the operands appear by name.
  EXPECT_EQ(star->getStrExpr(false, false),
            "[" + access->getBase()->getName(false, false) + " " +
                access->getIndex()->getName(false, false) + "]");
  std::list<Term> noIndices;
  EXPECT_EQ(XGetElementPtr::create(ptrTo(intType()), Term(), num(0), noIndices)
                ->getStrExpr(false, false),
            "(getElementPtr null)");
  // Kept in a variable because the expected text contains the name of this very object.
  Term two = num(2);
  EXPECT_EQ(XGetElementPtr::create(ptrTo(intType()), p, two, noIndices)
                ->getStrExpr(false, false),
            "(getElementPtr p " + two->getName(false, false) + ")");
  // The field number is part of the access and not an operand term, so it is printed as a digit
  // even at one level.
  EXPECT_EQ(XTupleAccess::create(intType(), a, 3)->getStrExpr(false, false),
            "(select a 3)");
  EXPECT_EQ(XInitialValue::create(a)->getStrExpr(false, false), "i_a");
  EXPECT_EQ(XArrayAccess::create(intType(), a, two)->getStrExpr(true, false),
            "[a::integer " + two->getName(true, false) + "]");
}

/// The three loaded kinds, each read once where memory holds nothing and
/// once where a store bound the object: plain loads print the value read,
/// otherwise the load and its address.
TEST_F(AccessExprTest, LoadedTexts) {
  auto g = var("g");
  auto pg = var("pg", ptrTo(intType()));
  memory->insert(pg, g); // pg is the address of g
  // Unlike pg, p is not registered as the address of a variable, so a load through it reads the
  // array access *p.
  auto p = var("p", ptrTo(intType()));
  XTupleType const *pair = pairType();
  auto ps = var("ps", ptrTo(pair));
  std::list<Term> field1{num(1)};
  // Offset 0 and index 1 address field 1 of *ps.
  Term field = XGetElementPtr::create(ptrTo(intType()), ps, num(0), field1);

  // Each create makes a new state on top of the one passed in: first g = 5, then *p = v, then the
  // field = 7. root itself stays without bindings and serves the unbound cases.
  auto stored = XMemoryState::create(
      XMemoryState::create(XMemoryState::create(root, g, num(5)),
                           memory->dereference(p), var("v")),
      memory->dereference(field), num(7));

  struct Case {
    char const *what;
    Term term;
    char const *plainText;
    char const *loadText;
    // A null pointer here skips the one-level check for that case.
    char const *plainOneLevel;
  };
  // Read in stored, the three loads give 5, v and 7. Read in root, each gives the object itself:
  // g, *p and field 1 of *ps. The load text is the same for both states, as it shows the address
  // and not the value.
  Case cases[] = {
      {"variable, unbound", XVariableLoaded::create(intType(), pg, root), "g",
       "(load var pg)", ""},
      {"variable, stored", XVariableLoaded::create(intType(), pg, stored), "5",
       "(load var pg)", "5"},
      {"array, unbound", XArrayAccessLoaded::create(intType(), p, root), "*p",
       "(load arrayAcc p)", nullptr},
      {"array, stored", XArrayAccessLoaded::create(intType(), p, stored), "v",
       "(load arrayAcc p)", ""},
      {"tuple, unbound", XTupleAccessLoaded::create(intType(), field, root),
       "(select *ps 1)", "(load tupleAcc (getElementPtr ps 0 1))", nullptr},
      {"tuple, stored", XTupleAccessLoaded::create(intType(), field, stored),
       "7", "(load tupleAcc (getElementPtr ps 0 1))", "7"},
  };
  for (Case const &c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(flat(c.term, true), c.plainText);
    EXPECT_EQ(flat(c.term, false), c.loadText);
    if (c.plainOneLevel) {
      EXPECT_EQ(c.term->getStrExpr(false, true), c.plainOneLevel);
    }
    // Without plain loads the one-level text names the address.
    auto const *info = XLoadInfo::get(c.term.get());
    ASSERT_NE(info, nullptr);
    // The bracket after the name matters: without it a name such as x1 would also be found inside
    // x12.
    EXPECT_NE(c.term->getStrExpr(false, false)
                  .find(info->getAddress()->getName(false, false) + ")"),
              std::string::npos);
  }
  // Writing a term to a stream follows the configuration.
  Term loaded = XVariableLoaded::create(intType(), pg, stored);
  std::string out;
  llvm::raw_string_ostream os(out);
  os << loaded;
  // The setting is read when a term is written, not when it is made, so the same term prints as
  // its value first and as a load afterwards.
  getMirzelConfig()->printPointerDereferences = true;
  os << " " << loaded;
  EXPECT_EQ(os.str(), "5 (load var pg)");
}

TEST_F(AccessExprTest, LoadedPartsComeFromTheMemoryObject) {
  auto p = var("p", ptrTo(intType()));
  XTupleType const *pair = pairType();
  auto ps = var("ps", ptrTo(pair));
  std::list<Term> field1{num(1)};
  Term field = XGetElementPtr::create(ptrTo(intType()), ps, num(0), field1);

  auto arr = XArrayAccessLoaded::create(intType(), p, root);
  auto *object = llvm::cast<XArrayAccess>(arr->getMemoryObject().get());
  // Base and index have to be the same objects as in the access that the address stands for, not
  // equal copies.
  EXPECT_EQ(arr->getBase().get(), object->getBase().get());
  EXPECT_EQ(arr->getIndex().get(), object->getIndex().get());
  EXPECT_EQ(arr->getAddress().get(), p.get());
  EXPECT_EQ(arr->getMemoryState().get(), root.get());
  EXPECT_EQ(arr->getLoadedValue().get(), object); // unbound: the object

  auto tup = XTupleAccessLoaded::create(intType(), field, root);
  auto *fieldObject = llvm::cast<XTupleAccess>(tup->getMemoryObject().get());
  EXPECT_EQ(tup->getFieldNumber(), 1u);
  EXPECT_EQ(tup->getBase().get(), fieldObject->getBase().get());

  // A loaded variable is named after its own creation number.
  auto g = var("g");
  auto pg = var("pg", ptrTo(intType()));
  memory->insert(pg, g);
  // The load is a term of its own, so it does not take over the name of g, although g is what it
  // reads.
  auto lv = XVariableLoaded::create(intType(), pg, root);
  std::string own = "x" + std::to_string(lv->getCreationNumber());
  EXPECT_EQ(lv->getVarName(), own);
  EXPECT_EQ(lv->getName(false, false), own);
  EXPECT_TRUE(llvm::isa<XVariable>(lv.get()));

  // The value is fixed when the term is made.
  auto before = XArrayAccessLoaded::create(intType(), p, root);
  // Binds *p to a new variable in root itself, without a child state. The load made earlier goes
  // on holding the access, while the one made next from the same address and state holds the
  // variable.
  EXPECT_TRUE(root->createFreshVariable(memory->dereference(p)));
  auto after = XArrayAccessLoaded::create(intType(), p, root);
  EXPECT_TRUE(llvm::isa<XArrayAccess>(before->getLoadedValue().get()));
  EXPECT_TRUE(llvm::isa<XVariable>(after->getLoadedValue().get()));
  // Loads compare by the value read, so the same address and state do not make them equal.
  EXPECT_NE(before->compare(after.get()), 0);
}

TEST_F(AccessExprTest, IdentityOfLoadedTermsIsTheValueRead) {
  auto g = var("g");
  auto pg = var("pg", ptrTo(intType()));
  memory->insert(pg, g);
  auto p = var("p", ptrTo(intType()));
  auto lv = XVariableLoaded::create(intType(), pg, root);
  auto la = XArrayAccessLoaded::create(intType(), p, root);
  // A load is identified with what it read, so two loads that read g through different addresses
  // would share this ID.
  EXPECT_EQ(lv->getID(), g.get());
  EXPECT_EQ(la->getID(), la->getLoadedValue().get());

  // Terms that are not loads identify themselves, even when they are built over the same g.
  Term others[] = {XArrayAccess::create(intType(), g, num(0)),
                   XTupleAccess::create(intType(), g, 0),
                   XInitialValue::create(g), derefApp(p)};
  for (Term const &t : others)
    EXPECT_EQ(t->getID(), t.get());
}

TEST_F(AccessExprTest, Order) {
  // Variables sort by age, so the order of creation is part of the expected results: a comes
  // before b.
  auto a = var("a"), b = var("b"), x = var("x");
  auto g = var("g");
  auto pg = var("pg", ptrTo(intType()));
  auto pg2 = var("pg2", ptrTo(intType()));
  memory->insert(pg, g);
  // Two addresses for one variable let loads differ in address and still read the same g.
  memory->insert(pg2, g);
  // The store goes to another variable, so g is still unbound here and a load gives g itself, as
  // in root.
  auto child = XMemoryState::create(root, var("unrelated"), num(1));
  XType const *funType = Types.getFunctionType(intType(), intType(), false);
  auto f = var("f", funType), h = var("h", funType);
  std::vector<Term> fa{a}, fab{a, b}, fb{b}, ha{a};
  auto app = [&](Handle<XVariable> fn, std::vector<Term> const &args) -> Term {
    return XFunctionApp::create(fn, args.begin(), args.end(),
                                Handle<XMemoryState>());
  };
  std::list<Term> none, one{num(1)}, two{num(1), num(2)}, otherOne{num(2)};
  auto gep = [&](Term base, std::list<Term> const &idx) -> Term {
    return XGetElementPtr::create(ptrTo(intType()), base, num(0), idx);
  };
  // The two accesses differ in the index alone. A variable sorts before a constant, so aj comes
  // before ak.
  auto aj = XArrayAccess::create(intType(), a, x);
  auto ak = XArrayAccess::create(intType(), a, num(3));

  struct Case {
    char const *what;
    Term left, right;
    int expected;
  };
  // Getelementptr terms and applications compare the number of operands before the operands: base
  // b with one index precedes base a with two, although a is older. With equal counts an
  // application compares the function next, so f(b) precedes h(a). Field numbers compare as
  // signed: 0x80000000 becomes -2147483648 and comes before 1. A load and the variable it reads
  // share a value but not a kind, so they are not equal.
  Case cases[] = {
      {"loads over other addresses and states, same value",
       XVariableLoaded::create(intType(), pg, root),
       XVariableLoaded::create(intType(), pg2, child), 0},
      {"load after the variable it reads",
       XVariableLoaded::create(intType(), pg, root), g, 1},
      {"array accesses by base", XArrayAccess::create(intType(), a, num(9)),
       XArrayAccess::create(intType(), b, num(0)), -1},
      {"array accesses by index", XArrayAccess::create(intType(), a, num(9)),
       XArrayAccess::create(intType(), a, num(8)), 1},
      {"equal array accesses", XArrayAccess::create(intType(), a, num(2)),
       XArrayAccess::create(intType(), a, num(2)), 0},
      {"tuple fields", XTupleAccess::create(intType(), a, 1),
       XTupleAccess::create(intType(), a, 2), -1},
      {"tuple fields as signed numbers",
       XTupleAccess::create(intType(), a, 0x80000000u),
       XTupleAccess::create(intType(), a, 1), -1},
      {"tuple bases first", XTupleAccess::create(intType(), b, 0),
       XTupleAccess::create(intType(), a, 5), 1},
      {"getelementptr: fewer indices first", gep(b, one), gep(a, two), -1},
      {"getelementptr: then bases", gep(a, one), gep(b, one), -1},
      {"getelementptr: null base first", gep(Term(), one), gep(a, one), -1},
      {"getelementptr: then indices", gep(a, otherOne), gep(a, one), 1},
      {"getelementptr: equal", gep(a, two), gep(a, two), 0},
      {"application: fewer arguments first", app(h, fa), app(f, fab), -1},
      {"application: then function", app(f, fb), app(h, ha), -1},
      {"application: then arguments", app(f, fb), app(f, fa), 1},
      {"application: state ignored", app(f, fa),
       XFunctionApp::create(f, a, root), 0},
      {"initial values by operand", XInitialValue::create(a),
       XInitialValue::create(intType(), a), 0},
      {"index terms by access", XArrayAccessIndex::create(aj),
       XArrayAccessIndex::create(ak), -1},
      {"basis terms by access", XDSAccessDS::create(ak),
       XDSAccessDS::create(aj), 1},
      {"access kinds before constants", aj, num(0), -1},
  };
  for (Case const &c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(c.left->compare(c.right.get()), c.expected);
    EXPECT_EQ(c.right->compare(c.left.get()), -c.expected);
  }

  // Equal loads key one entry of a term-ordered set.
  std::set<Term, XTerm::cmpXTerm> loads{
      XVariableLoaded::create(intType(), pg, root),
      XVariableLoaded::create(intType(), pg2, child)};
  EXPECT_EQ(loads.size(), 1u);
}

TEST_F(AccessExprTest, FlagsTypesAndHashes) {
  auto a = var("a", nullptr, true);
  auto u = var("u", nullptr, false);
  XType const *funType =
      Types.getFunctionType(intType(), Types.getRealType(), false);
  auto f = var("f", funType);
  std::list<Term> none, undefinedIndex{u};

  // One operand that is not defined everywhere, here the index u, is enough to clear the flag of
  // the access.
  auto au = XArrayAccess::create(intType(), a, u);
  EXPECT_FALSE(au->isDefinedEverywhere());
  // The hash is a plain sum of the kind and the parts, so swapping base and index would not change
  // it.
  EXPECT_EQ(au->getHashValue(),
            XTerm::XArrayAccessId + a->getHashValue() + u->getHashValue());
  auto aa = XArrayAccess::create(intType(), a, a);
  EXPECT_TRUE(aa->isDefinedEverywhere());

  auto tuple = XTupleAccess::create(intType(), a, 3);
  EXPECT_EQ(tuple->getHashValue(),
            XTerm::XTupleAccessId + 3 + a->getHashValue());
  EXPECT_FALSE(XTupleAccess::create(intType(), u, 0)->isDefinedEverywhere());

  auto defined = XGetElementPtr::create(intType(), a, num(1), none);
  auto undefined = XGetElementPtr::create(intType(), a, num(1), undefinedIndex);
  // A null base is allowed and does not clear the flag; the offset and the indices still count.
  auto null = XGetElementPtr::create(intType(), Term(), num(1), none);
  EXPECT_TRUE(defined->isDefinedEverywhere());
  EXPECT_FALSE(undefined->isDefinedEverywhere());
  EXPECT_TRUE(null->isDefinedEverywhere());
  EXPECT_EQ(undefined->getHashValue(),
            XTerm::XGetElementPtrId + num(1)->getHashValue() +
                a->getHashValue() + u->getHashValue());

  auto fu = XFunctionApp::create(f, u);
  EXPECT_EQ(fu->getType(), Types.getRealType()); // the result type
  EXPECT_FALSE(fu->isDefinedEverywhere());
  EXPECT_EQ(fu->getHashValue(),
            XTerm::XFunctionAppId + f->getHashValue() + u->getHashValue());
  EXPECT_TRUE(XFunctionApp::create(f, a)->isDefinedEverywhere());

  // An initial value counts as defined even over u, so the flag is not copied from the operand.
  EXPECT_TRUE(XInitialValue::create(u)->isDefinedEverywhere());
  EXPECT_EQ(XInitialValue::create(u)->getType(), u->getType());
  EXPECT_EQ(XInitialValue::create(Types.getRealType(), u)->getType(),
            Types.getRealType());

  auto index = XArrayAccessIndex::create(au);
  EXPECT_EQ(index->getType()->compare(intType()), 0);
  EXPECT_FALSE(index->isDefinedEverywhere());
  EXPECT_EQ(index->getHashValue(),
            XTerm::XArrayAccessIndexId + au->getHashValue());

  XType const *arrayType = Types.getArrayType(intType());
  auto arr = var("arr", arrayType);
  // The access has integer type while its base has an array type, so a basis term that took the
  // type of the access would be noticed.
  auto basis = XDSAccessDS::create(XArrayAccess::create(intType(), arr, a));
  EXPECT_EQ(basis->getType(), arrayType); // the type of the access's base

  // Loaded terms take flag and hash from the address.
  auto pu = var("pu", ptrTo(intType()), false);
  auto loaded = XArrayAccessLoaded::create(intType(), pu, root);
  EXPECT_FALSE(loaded->isDefinedEverywhere());
  // The hash goes by the address, but comparison goes by the value read, so loads that compare as
  // equal may have different hashes.
  EXPECT_EQ(loaded->getHashValue(),
            XTerm::XArrayAccessLoadedId + pu->getHashValue());
}

TEST_F(AccessExprTest, IndexAndBasisTexts) {
  auto arr = var("arr", Types.getArrayType(intType()));
  auto i = var("i");
  auto access = XArrayAccess::create(intType(), arr, i);
  // Index and basis terms hold the whole access. As plain text they print the part they select, i
  // or arr; otherwise they print the access they were made from.
  auto index = XArrayAccessIndex::create(access);
  auto basis = XDSAccessDS::create(access);
  EXPECT_EQ(flat(index, true), "i");
  EXPECT_EQ(flat(index, false), "(index [arr i])");
  EXPECT_EQ(flat(basis, true), "arr");
  EXPECT_EQ(flat(basis, false), "(basis [arr i])");
  EXPECT_EQ(index->getStrExpr(false, false),
            "(index " + access->getName(false, false) + ")");
  EXPECT_EQ(basis->getStrExpr(false, true), arr->getStrExpr(false, true));

  // A basis can be taken of a field access too, not just of an array access.
  auto tuple = XTupleAccess::create(intType(), arr, 2);
  EXPECT_EQ(flat(XDSAccessDS::create(tuple), false), "(basis (select arr 2))");
}

TEST_F(AccessExprTest, RemovingConstants) {
  auto arr = var("arr", Types.getArrayType(intType()));
  auto x = var("x");
  Term xPlus3 = XACExpr::createSum(intType(), x, num(3));

  // There is no constant to remove here, so the very same object must come back.
  auto byVariable = XArrayAccess::create(intType(), arr, x);
  EXPECT_EQ(byVariable->_removeAllConstants(byVariable).get(),
            byVariable.get());

  // x + 3 collapses to x, which turns arr[x + 3] into a new access arr[x] of the same type.
  auto byPlus = XArrayAccess::create(intType(), arr, xPlus3);
  Term removed = byPlus->_removeAllConstants(byPlus);
  ASSERT_NE(removed.get(), byPlus.get());
  EXPECT_EQ(flat(removed), "[arr x]");
  EXPECT_EQ(removed->getType(), intType());

  // A loaded access gives a plain one.
  auto p = var("p", ptrTo(intType()));
  std::list<Term> none;
  // The sum is the offset, so the load reads the object Deref(p)[x + 3].
  Term gep = XGetElementPtr::create(ptrTo(intType()), p, xPlus3, none);
  auto loaded = XArrayAccessLoaded::create(intType(), gep, root);
  Term plain = loaded->_removeAllConstants(loaded);
  // The exact kind is compared because an isa test for XArrayAccess would accept a loaded access
  // as well.
  EXPECT_EQ(plain->getSubClassId(), XTerm::XArrayAccessId);
  EXPECT_EQ(flat(plain), "[*p x]");

  auto initial = XInitialValue::create(xPlus3);
  Term initialRemoved = initial->_removeAllConstants(initial);
  EXPECT_EQ(flat(initialRemoved), "i_x");
  EXPECT_TRUE(initialRemoved->isDefinedEverywhere());
  auto initialX = XInitialValue::create(x);
  EXPECT_EQ(initialX->_removeAllConstants(initialX).get(), initialX.get());

  auto index = XArrayAccessIndex::create(byPlus);
  Term indexRemoved = index->_removeAllConstants(index);
  // The result is still an index term, now over the changed access; it is not replaced by the bare
  // x.
  ASSERT_TRUE(llvm::isa<XArrayAccessIndex>(indexRemoved.get()));
  EXPECT_EQ(flat(indexRemoved, false), "(index [arr x])");
  auto indexX = XArrayAccessIndex::create(byVariable);
  EXPECT_EQ(indexX->_removeAllConstants(indexX).get(), indexX.get());

  // These keep their constants.
  Term kept[] = {gep, derefApp(p), XDSAccessDS::create(byPlus),
                 XTupleAccess::create(intType(), byPlus, 1)};
  // The offset of gep and the access inside the last two terms still contain x + 3. The same
  // object must come back in spite of that.
  for (Term const &t : kept)
    EXPECT_EQ(t->_removeAllConstants(t).get(), t.get());
}

TEST_F(AccessExprTest, KindTests) {
  auto a = var("a");
  auto p = var("p", ptrTo(intType()));
  auto g = var("g");
  auto pg = var("pg", ptrTo(intType()));
  memory->insert(pg, g);
  Term access = XArrayAccess::create(intType(), a, num(0));
  Term loadedAccess = XArrayAccessLoaded::create(intType(), p, root);
  Term tuple = XTupleAccess::create(intType(), a, 0);
  Term loadedVar = XVariableLoaded::create(intType(), pg, root);
  // The group of data structure accesses covers array and tuple accesses, and a loaded array
  // access belongs to it as well.
  for (Term const &t : {access, loadedAccess, tuple})
    EXPECT_TRUE(XDataStructureAccess::classof(t));
  // A loaded variable is a memory object but does not select a part of a structure, so it lies
  // outside this group.
  EXPECT_FALSE(XDataStructureAccess::classof(loadedVar));
  EXPECT_FALSE(XDataStructureAccess::classof(Term(a)));
  EXPECT_TRUE(XMemoryObject::classof(loadedVar));
  // A loaded access also passes as a plain array access, but not the other way round. Code that
  // treats the two differently has to test for the loaded kind first.
  EXPECT_TRUE(llvm::isa<XArrayAccess>(loadedAccess.get()));
  EXPECT_FALSE(llvm::isa<XArrayAccessLoaded>(access.get()));
  EXPECT_TRUE(llvm::isa<XExpression>(XInitialValue::create(a).get()));
  // A null result marks a term that is not a load, so callers must check it before asking for an
  // address.
  EXPECT_EQ(XLoadInfo::get(access.get()), nullptr);
  EXPECT_EQ(loadedAccess->getSubClassStringID(), "ArrayAccessLoaded");
}

} // namespace
