//===- MemoryTest.cpp - Memory manager and memory states ------------------===//

#include "library/terms/XTerms.h"

#include "common/GlobalFunctions.h"
#include "common/MirzelConfig.h"

#include "support/TermBuilders.h"

#include "llvm/Support/raw_ostream.h"

#include <gtest/gtest.h>

#include <climits>
#include <list>
#include <map>
#include <memory>
#include <set>
#include <vector>

using namespace mirzel;
using namespace mirzel::library;

namespace {

using Term = Handle<XTerm const>;
using Object = Handle<XMemoryObject const>;

class MemoryTest : public test::TermTest {
protected:
  XPointerType const *ptrTo(XType const *t) {
    return Types.getPointerType(t, memory);
  }
  Handle<XVariable> var(std::string name, XType const *type = nullptr) {
    return XVariable::create(type ? type : intType(), true, name);
  }
  Term gep(Term base, Term offset, std::list<Term> indices = {},
           XType const *type = nullptr) {
    return XGetElementPtr::create(type ? type : ptrTo(intType()), base, offset,
                                  indices);
  }
  /// {integer, integer[]}: field 1 is an array.
  XTupleType const *structWithArray() {
    XTupleType *t = Types.beginGetTupleType();
    Types.addSubType(t, intType());
    Types.addSubType(t, Types.getArrayType(intType()));
    return Types.endGetTupleType();
  }

  Handle<XMemoryManager> memory = XMemoryManager::create();
  Handle<XMemoryState> root = XMemoryState::create(memory);
};

TEST_F(MemoryTest, DerefSymbols) {
  XPointerType const *intPtr = ptrTo(intType());
  Handle<XVariable> deref = memory->getDerefFunction(intPtr);
  EXPECT_EQ(deref->getVarName(), "Deref");
  EXPECT_TRUE(deref->isDefinedEverywhere());
  EXPECT_EQ(deref->getType()->toString(), "([-> integer] -> {int -> integer})");
  EXPECT_EQ(memory->getDerefFunction(intPtr).get(), deref.get());

  // One symbol per pointee object, whichever pointer type asks.
  XTypeManager otherTypes;
  XPointerType const *otherPtr = otherTypes.getPointerType(intType(), memory);
  EXPECT_NE(otherPtr, intPtr);
  EXPECT_EQ(memory->getDerefFunction(otherPtr).get(), deref.get());
  // Another pointee object of the same kind is another key.
  XTypeManager thirdTypes;
  XPointerType const *thirdPtr =
      thirdTypes.getPointerType(thirdTypes.getIntegerType(), memory);
  EXPECT_NE(memory->getDerefFunction(thirdPtr).get(), deref.get());

  // Dereferencing uses the same symbol.
  auto p = var("p", intPtr);
  Object object = memory->dereference(p);
  auto *access = llvm::cast<XArrayAccess>(object.get());
  auto *app = llvm::cast<XFunctionApp>(access->getBase().get());
  EXPECT_EQ(app->getFunction().get(), deref.get());
  EXPECT_TRUE(app->getMemoryState().isNull());
  EXPECT_EQ(app->getType()->toString(), "{int -> integer}");
  EXPECT_EQ(access->getType(), intType());
}

TEST_F(MemoryTest, DereferencingPlainPointersAndOtherTerms) {
  auto p = var("p", ptrTo(intType()));
  Object first = memory->dereference(p);
  Object second = root->dereference(p);
  EXPECT_NE(first.get(), second.get());
  EXPECT_EQ(first->compare(second.get()), 0);
  EXPECT_EQ(text(first), "*p");
  EXPECT_FALSE(memory->isInMemory(p)); // not recorded

  // A store through one object is seen by a load through the other.
  auto stored = XMemoryState::create(root, first, num(4));
  EXPECT_EQ(text(stored->load(second)), "4");

  auto n = var("n");
  Object v1 = memory->dereference(n), v2 = memory->dereference(n);
  ASSERT_TRUE(llvm::isa<XVariable>(v1.get()));
  EXPECT_NE(v1->compare(v2.get()), 0);
  EXPECT_FALSE(v1->isDefinedEverywhere());
  EXPECT_EQ(v1->getType()->compare(intType()), 0);
  EXPECT_EQ(llvm::cast<XVariable>(v1.get())->getVarName(),
            "x" + std::to_string(v1->getCreationNumber()));
}

TEST_F(MemoryTest, DereferencingTheSameTermAgain) {
  auto p = var("p", ptrTo(intType()));
  Object first = root->dereferenceAgain(p);
  // The very same term gets the very same object; an equal term of its own
  // gets an equal object.
  EXPECT_EQ(memory->dereferenceAgain(p).get(), first.get());
  EXPECT_EQ(first->compare(memory->dereference(p).get()), 0);
  auto q = var("q", ptrTo(intType()));
  EXPECT_NE(memory->dereferenceAgain(q)->compare(first.get()), 0);

  // A recorded pointer keeps its recorded object.
  auto g = var("g");
  auto pg = var("pg", ptrTo(intType()));
  memory->insert(pg, g);
  EXPECT_EQ(memory->dereferenceAgain(pg).get(), g.get());

  // A term of no pointer type names new memory every time.
  auto n = var("n");
  EXPECT_NE(memory->dereferenceAgain(n)->compare(
                memory->dereferenceAgain(n).get()),
            0);
}

TEST_F(MemoryTest, RecordingPointers) {
  auto g = var("g");
  auto h = var("h");
  auto pg = var("pg", ptrTo(intType()));
  EXPECT_FALSE(root->isInMemory(pg));
  EXPECT_TRUE(root->insert(pg, g));
  EXPECT_FALSE(memory->insert(pg, h)); // the first entry stays
  EXPECT_TRUE(memory->isInMemory(pg));
  EXPECT_EQ(memory->dereference(pg).get(), g.get());

  // A getelementptr term answers for its base only.
  auto q = var("q", ptrTo(intType()));
  Term overRecorded = gep(pg, var("k"));
  Term overPlain = gep(q, num(0));
  EXPECT_TRUE(memory->isInMemory(overRecorded));
  memory->dereference(overPlain);              // records the term itself...
  EXPECT_FALSE(memory->isInMemory(overPlain)); // ...but q is not recorded
  EXPECT_FALSE(memory->isInMemory(gep(Term(), num(0))));
}

TEST_F(MemoryTest, GetElementPtrResolution) {
  XTupleType const *s = structWithArray();
  auto p = var("p", ptrTo(s));
  auto q = var("q", ptrTo(intType()));
  auto j = var("j");
  auto k = var("k");
  auto g = var("g");
  auto pg = var("pg", ptrTo(intType()));
  memory->insert(pg, g);

  struct Case {
    char const *what;
    Term pointer;
    char const *text;
    XType const *type;
  };
  Case cases[] = {
      {"field 1 of *p, element j", gep(p, num(0), {num(1), j}),
       "[(select *p 1) j]", intType()},
      {"field 0", gep(p, num(0), {num(0)}), "(select *p 0)", intType()},
      {"offset 0 folds to *p", gep(q, num(0)), "*q", intType()},
      {"constant offset", gep(q, num(3)), "[*q 3]", intType()},
      {"offsets add up", gep(gep(q, num(3)), num(4)), "[*q 7]", intType()},
      {"offsets beyond 32 bits", gep(gep(q, num(2147483647)), num(1)),
       "[*q 2147483648]", intType()},
      {"offsets beyond 64 bits stay a sum", gep(gep(q, num(LONG_MAX)), num(1)),
       "[*q (+ 1 9223372036854775807 )]", intType()},
      {"variable offset: sum with 0", gep(q, j), "[*q (+ j 0 )]", intType()},
      {"variable offsets add up", gep(gep(q, j), k), "[*q (+ j k )]",
       intType()},
  };
  for (Case const &c : cases) {
    SCOPED_TRACE(c.what);
    Object object = memory->dereference(c.pointer);
    EXPECT_EQ(text(object), c.text);
    EXPECT_EQ(object->getType()->compare(c.type), 0);
    // Recorded: the next dereference gives the very same object.
    EXPECT_EQ(memory->dereference(c.pointer).get(), object.get());
  }

  // An index into a type that is no array or structure cannot tell the
  // cell it reaches: the address names memory of its own, neither the cell
  // it steps from nor the object recorded for its base.
  struct Unplaced {
    char const *what;
    Term pointer;
    char const *base;
  };
  Unplaced unplaced[] = {
      {"an integer index", gep(q, num(0), {num(5)}), "*q"},
      {"an index past a variable object", gep(pg, num(5), {num(1)}), "g"},
  };
  for (Unplaced const &c : unplaced) {
    SCOPED_TRACE(c.what);
    Object object = memory->dereference(c.pointer);
    EXPECT_NE(text(object), c.base);
    EXPECT_EQ(object->getType()->compare(intType()), 0);
    EXPECT_EQ(memory->dereference(c.pointer).get(), object.get());
  }
}

TEST_F(MemoryTest, GetElementPtrIntoFreshArrays) {
  XTupleType *inner = Types.beginGetTupleType();
  Types.addSubType(inner, intType());
  Types.addSubType(inner, intType());
  XTupleType const *pair = Types.endGetTupleType();
  XTupleType *outerBuild = Types.beginGetTupleType();
  Types.addSubType(outerBuild, intType());
  Types.addSubType(outerBuild, pair);
  XTupleType const *outer = Types.endGetTupleType();

  auto ps = var("ps", ptrTo(outer));
  Term toPair = gep(ps, num(0), {num(1)}, ptrTo(pair));
  Object pairObject = memory->dereference(toPair);
  EXPECT_EQ(text(pairObject), "(select *ps 1)");

  // Offset 0 over a field keeps the field.
  EXPECT_EQ(memory->dereference(gep(toPair, num(0), {}, ptrTo(pair))).get(),
            pairObject.get());

  // Another offset: an element of a fresh array of such structures, then
  // the field selected in it.
  auto undefinedK = XVariable::create(intType(), false, "k");
  Term stepped = gep(toPair, undefinedK, {num(1)});
  Object field = memory->dereference(stepped);
  auto *tuple = llvm::cast<XTupleAccess>(field.get());
  EXPECT_EQ(tuple->getFieldNumber(), 1u);
  auto *element = llvm::cast<XArrayAccess>(tuple->getBase().get());
  EXPECT_EQ(element->getIndex().get(), undefinedK.get());
  auto *fresh = llvm::cast<XVariable>(element->getBase().get());
  EXPECT_EQ(fresh->getType()->toString(), "{int -> {integer integer }}");
  EXPECT_FALSE(fresh->isDefinedEverywhere()); // as the getelementptr term
  EXPECT_EQ(text(field), "(select [x" +
                             std::to_string(fresh->getCreationNumber()) +
                             " k] 1)");

  // An index that meets a pointer type opens a fresh array of the pointee.
  auto pp = var("pp", ptrTo(ptrTo(intType())));
  Object viaPointer = memory->dereference(gep(pp, num(0), {num(3)}));
  auto *viaAccess = llvm::cast<XArrayAccess>(viaPointer.get());
  EXPECT_EQ(viaAccess->getType(), intType());
  auto *freshArray = llvm::cast<XVariable>(viaAccess->getBase().get());
  EXPECT_EQ(freshArray->getType()->toString(), "{int -> integer}");
  EXPECT_FALSE(freshArray->isDefinedEverywhere());
  EXPECT_EQ(text(viaAccess->getIndex()), "3");
}

TEST_F(MemoryTest, LoadingAndFreshVariables) {
  auto p = var("p", ptrTo(intType()));
  auto g = var("g");
  Object star = memory->dereference(p);
  auto child = XMemoryState::create(root, g, num(1));
  auto grandchild = XMemoryState::create(child, var("other"), num(2));

  EXPECT_EQ(grandchild->load(star).get(), star.get()); // bound nowhere
  EXPECT_EQ(text(grandchild->load(g)), "1");
  EXPECT_EQ(root->load(g).get(), g.get());

  // An ancestor binds g: nothing is bound.
  EXPECT_FALSE(grandchild->createFreshVariable(g));
  EXPECT_TRUE(root->getBindings().empty());

  // Bound at the root, seen from every state.
  EXPECT_TRUE(grandchild->createFreshVariable(star));
  ASSERT_EQ(root->getBindings().size(), 1u);
  EXPECT_TRUE(child->getBindings().count(star) == 0);
  Term fresh = root->load(memory->dereference(p));
  ASSERT_TRUE(llvm::isa<XVariable>(fresh.get()));
  EXPECT_EQ(llvm::cast<XVariable>(fresh.get())->getVarName(), "*p");
  EXPECT_FALSE(fresh->isDefinedEverywhere());
  EXPECT_EQ(fresh->getType(), intType());
  EXPECT_EQ(grandchild->load(star).get(), fresh.get());
  EXPECT_FALSE(root->createFreshVariable(star));
  EXPECT_FALSE(child->createFreshVariable(memory->dereference(p)));

  // A younger store hides the fresh variable.
  auto younger = XMemoryState::create(grandchild, star, num(9));
  EXPECT_EQ(text(younger->load(star)), "9");
}

TEST_F(MemoryTest, FreshVariableNamesPerLevel) {
  auto p = var("p.addr", ptrTo(intType()));
  struct Case {
    int level;
    bool numbered;
  };
  for (Case c :
       {Case{2, false}, Case{3, false}, Case{1, true}, Case{0, true}}) {
    SCOPED_TRACE(c.level);
    getMirzelConfig()->prettyPrinted = c.level;
    auto state = XMemoryState::create(memory);
    Object star = memory->dereference(p);
    std::string expected = star->getStrExprFlattened(c.level, true);
    if (c.numbered) {
      // The counter is shared: the fresh variable takes the number after
      // the one drawn here.
      int next = getSymbolNumber() + 1;
      expected += "_" + std::to_string(next);
    }
    ASSERT_TRUE(state->createFreshVariable(star));
    auto *fresh = llvm::cast<XVariable>(state->load(star).get());
    EXPECT_EQ(fresh->getVarName(), expected);
  }
  getMirzelConfig()->prettyPrinted = 2;
  auto state = XMemoryState::create(memory);
  Object star = memory->dereference(p);
  state->createFreshVariable(star);
  EXPECT_EQ(llvm::cast<XVariable>(state->load(star).get())->getVarName(), "*p");
  getMirzelConfig()->prettyPrinted = 1;
  EXPECT_EQ(star->getStrExprFlattened(1, true), "*p.addr");
}

TEST_F(MemoryTest, FreshVariablesOfWholeNamedPointersStayApart) {
  // The statics lo and hi of f: their fresh variables print whole, so the
  // two objects never share a printed name.
  getMirzelConfig()->prettyPrinted = 2;
  auto lo = XVariable::create(ptrTo(intType()), true, "f.lo", true);
  auto hi = XVariable::create(ptrTo(intType()), true, "f.hi", true);
  auto state = XMemoryState::create(memory);
  std::vector<std::string> names;
  for (auto const &p : {lo, hi}) {
    Object star = memory->dereference(p);
    ASSERT_TRUE(state->createFreshVariable(star));
    names.push_back(state->load(star)->getStrExprFlattened(2, true));
  }
  EXPECT_EQ(names, (std::vector<std::string>{"*f.lo", "*f.hi"}));
}

TEST_F(MemoryTest, ChildFromRangeKeepsFirstOfEqualKeys) {
  auto p = var("p", ptrTo(intType()));
  std::list<std::pair<Object, Term>> stores{{memory->dereference(p), num(1)},
                                            {memory->dereference(p), num(2)}};
  auto state = XMemoryState::create(root, stores.begin(), stores.end());
  ASSERT_EQ(state->getBindings().size(), 1u);
  EXPECT_EQ(text(state->load(memory->dereference(p))), "1");
  EXPECT_EQ(state->getParent().get(), root.get());
  EXPECT_FALSE(state->isRoot());
  EXPECT_TRUE(root->isRoot());
  EXPECT_EQ(state->getMemoryManager(), memory.get());

  std::map<Object, Term, XTerm::cmpXTerm> fromMap{{var("m"), num(3)}};
  auto mapped = XMemoryState::create(state, fromMap.begin(), fromMap.end());
  EXPECT_EQ(mapped->getBindings().size(), 1u);
}

TEST_F(MemoryTest, PrintingStates) {
  auto p = var("p", ptrTo(intType()));
  auto g = var("g");
  Object a = memory->dereference(p);
  Object b = memory->dereference(p); // equal to a, another object
  ASSERT_TRUE(root->createFreshVariable(g));
  auto s1 = XMemoryState::create(root, a, num(1));
  std::map<Object, Term, XTerm::cmpXTerm> stores{{b, num(2)}, {g, num(3)}};
  auto s2 = XMemoryState::create(s1, stores.begin(), stores.end());

  std::set<Object> printed;
  // Own stores first in term order, then older ones; g's root binding is
  // the same object as the younger key and is skipped, a's is not.
  EXPECT_EQ(test::captureOutput([&] { s2->_print(printed); }),
            "g |--> 3\n*p |--> 2\n*p |--> 1\n");
  EXPECT_EQ(printed.size(), 3u);

  std::set<Object> onlyA{a};
  EXPECT_EQ(test::captureOutput([&] { s1->_print(onlyA); }), "g |--> g\n");

  // Values are written as the configuration says.
  auto pg = var("pg", ptrTo(intType()));
  memory->insert(pg, g);
  auto loadedValue = XMemoryState::create(
      root, var("w"), XVariableLoaded::create(intType(), pg, s1));
  getMirzelConfig()->printPointerDereferences = true;
  std::set<Object> none;
  EXPECT_EQ(test::captureOutput([&] { loadedValue->_print(none); }),
            "w |--> (load var pg)\ng |--> g\n");
}

/// The manager's tables and the root's fresh bindings hold terms that hold
/// states; releasing the manager must free them all.
TEST(MemoryOwnershipTest, ReleasingTheManagerReleasesWhatItsTablesHold) {
  Handle<XMemoryState> kept;
  int32_t heldByTables = 0;
  {
    auto types = std::make_unique<XTypeManager>();
    Handle<XMemoryManager> memory = XMemoryManager::create();
    XPointerType const *intPtr =
        types->getPointerType(types->getIntegerType(), memory);
    XPointerType const *ptrPtr = types->getPointerType(intPtr, memory);
    auto root = XMemoryState::create(memory);
    auto g = XVariable::create(ptrPtr, true, "g");
    auto gObject = memory->dereference(g);
    auto state = XMemoryState::create(root, gObject, XIntConstant::create(0));
    kept = state;
    {
      // *g read in `state`, then an element through it: the getelementptr
      // term is recorded and the element gets a fresh variable at the root.
      Term loaded = XArrayAccessLoaded::create(intPtr, g, state);
      std::list<Term> none;
      Term element =
          XGetElementPtr::create(intPtr, loaded, XIntConstant::create(1), none);
      Object object = state->dereference(element);
      EXPECT_TRUE(state->createFreshVariable(object));
      EXPECT_TRUE(state->createFreshVariable(root->dereference(loaded)));
    }
    heldByTables = kept.useCount();
    EXPECT_GT(heldByTables, 2); // ours, `state`, and the tables' terms
    types.reset();              // the pointer types hold the manager too
  }
  // Only our handle is left: the tables went with the manager.
  EXPECT_EQ(kept.useCount(), 1);
  EXPECT_EQ(kept->getMemoryManager(), nullptr);
}

TEST(MemoryOwnershipTest, UsingAStateAfterItsManagerDies) {
  Handle<XMemoryState> orphan = XMemoryState::create(XMemoryManager::create());
  auto v = XVariable::create(getUnmanagedIntegerType(), true, "v");
  EXPECT_DEATH(orphan->load(v), "memory manager was released");
  EXPECT_DEATH(orphan->dereference(v), "memory manager was released");
}

TEST(MemoryOwnershipTest, LongChainsAreReleasedWithoutDeepRecursion) {
  Handle<XMemoryManager> memory = XMemoryManager::create();
  Handle<XMemoryState> state = XMemoryState::create(memory);
  Handle<XMemoryState> root = state;
  auto v = XVariable::create(getUnmanagedIntegerType(), true, "v");
  for (int i = 0; i < 200000; ++i)
    state = XMemoryState::create(state, v, XIntConstant::create(i));
  EXPECT_EQ(state->load(v)->getStrExprFlattened(2, true), "199999");
  state = Handle<XMemoryState>();
  EXPECT_EQ(root.useCount(), 1);
}

} // namespace
