//===- TypesTest.cpp - Type uniqueness, texts and recursive tuples --------===//

#include "library/terms/XTypes.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

using namespace mirzel::library;

namespace {

int sign(int v) { return (v > 0) - (v < 0); }

/// {integer, [-> itself]} through the construction protocol.
XTupleType const *buildSelfList(XTypeManager &m, XType const **pointerOut) {
  XTupleType *t = m.beginGetTupleType();
  XType const *p = m.getPointerType(t, Handle<XMemoryManager>());
  m.addSubType(t, m.getIntegerType());
  m.addSubType(t, p);
  if (pointerOut)
    *pointerOut = p;
  return m.endGetTupleType();
}

TEST(TypesTest, CompoundTypesAreUnique) {
  XTypeManager m;
  XType const *i = m.getIntegerType();
  EXPECT_EQ(m.getPointerType(i, Handle<XMemoryManager>()),
            m.getPointerType(i, Handle<XMemoryManager>()));
  EXPECT_EQ(m.getArrayType(i), m.getArrayType(i));
  EXPECT_NE(m.getArrayType(i), m.getArrayType(m.getRealType()));
  EXPECT_EQ(m.getPointerType(m.getArrayType(i), Handle<XMemoryManager>()),
            m.getPointerType(m.getArrayType(i), Handle<XMemoryManager>()));

  std::vector<XType const *> args{i, i};
  auto *f =
      m.getFunctionType(args.begin(), args.end(), m.getBooleanType(), false);
  std::list<XType const *> argList{i, i};
  EXPECT_EQ(f, m.getFunctionType(argList.begin(), argList.end(),
                                 m.getBooleanType(), false));
  EXPECT_EQ(m.getFunctionType(i, i, false), m.getFunctionType(i, i, false));

  // varArg makes a distinct type, and the order between the two is
  // antisymmetric (the variadic one is smaller).
  auto *v =
      m.getFunctionType(args.begin(), args.end(), m.getBooleanType(), true);
  EXPECT_NE(f, v);
  EXPECT_EQ(v->compare(f), -1);
  EXPECT_EQ(f->compare(v), 1);
  EXPECT_EQ(f->compare(f), 0);
}

TEST(TypesTest, ComparisonTable) {
  XTypeManager m, other;
  XType const *i = m.getIntegerType();
  std::vector<XType const *> none;
  std::vector<XType const *> one{i};
  struct Case {
    XType const *a, *b;
    int expected;
  };
  Case cases[] = {
      {i, other.getIntegerType(), 0},
      {i, getUnmanagedIntegerType(), 0},
      {m.getBooleanType(), getUnmanagedBooleanType(), 0},
      {m.getRealType(), getUnmanagedRealType(), 0},
      {i, m.getUnsignedIntegerType(), -1},
      {m.getVoidType(), m.getRealType(), 1},
      {i, m.getPointerType(i, Handle<XMemoryManager>()), -1},
      {m.getPointerType(i, Handle<XMemoryManager>()),
       m.getPointerType(m.getRealType(), Handle<XMemoryManager>()), -1},
      {m.getArrayType(i), other.getArrayType(other.getIntegerType()), 0},
      {m.getFunctionType(one.begin(), one.end(), i, false),
       m.getFunctionType(none.begin(), none.end(), i, false), 1},
      {m.getFunctionType(one.begin(), one.end(), i, false),
       m.getFunctionType(one.begin(), one.end(), m.getRealType(), false), -1},
  };
  for (auto const &c : cases) {
    SCOPED_TRACE(c.a->toString() + " vs " + c.b->toString());
    EXPECT_EQ(sign(c.a->compare(c.b)), c.expected);
    EXPECT_EQ(sign(c.b->compare(c.a)), -c.expected);
  }
  // Equal, but never the same object across managers or unmanaged.
  EXPECT_NE(i, other.getIntegerType());
  EXPECT_NE(i, getUnmanagedIntegerType());
}

TEST(TypesTest, Texts) {
  XTypeManager m;
  XType const *i = m.getIntegerType();
  std::vector<XType const *> two{i, i};
  std::vector<XType const *> none;

  XTupleType *pair = m.beginGetTupleType();
  m.addSubType(pair, i);
  m.addSubType(pair, i);
  XType const *pairType = m.endGetTupleType();

  struct Case {
    XType const *type;
    char const *text;
    char const *kindName;
  };
  Case cases[] = {
      {m.getVoidType(), "void", "unknown"},
      {i, "integer", "Integer"},
      {m.getUnsignedIntegerType(), "unsigned integer", "unknown"},
      {m.getRealType(), "real", "Real"},
      {m.getBooleanType(), "bool", "Boolean"},
      {m.getOpaqueType(), "any", "Opaque"},
      {m.getPointerType(i, Handle<XMemoryManager>()), "[-> integer]",
       "Pointer"},
      {m.getArrayType(i), "{int -> integer}", "Array"},
      {m.getFunctionType(two.begin(), two.end(), m.getBooleanType(), false),
       "(integer integer -> bool)", "unknown"},
      {m.getFunctionType(none.begin(), none.end(), m.getVoidType(), true),
       "(-> void)", "unknown"},
      {pairType, "{integer integer }", "Tuple"},
      {buildSelfList(m, nullptr), "{integer [-> {0}] }", "Tuple"},
  };
  for (auto const &c : cases) {
    EXPECT_EQ(c.type->toString(), c.text);
    EXPECT_EQ(c.type->getSubClassStringID(), c.kindName) << c.text;
  }
}

TEST(TypesTest, RecursiveTupleIsBuiltOnce) {
  XTypeManager m;
  XType const *firstPointer = nullptr, *secondPointer = nullptr;
  XTupleType const *first = buildSelfList(m, &firstPointer);
  // The second construction's tuple and pointer are discarded (the sanitizer
  // run would report them if they leaked).
  XTupleType const *second = buildSelfList(m, &secondPointer);
  EXPECT_EQ(first, second);
  EXPECT_EQ(first->getSelfPointerPositions(), std::set<unsigned>{1});
  // The pointer made during the first construction entered the manager.
  EXPECT_EQ(m.getPointerType(first, Handle<XMemoryManager>()), firstPointer);

  std::list<XTupleType const *> visited;
  EXPECT_TRUE(first->_linkingto(first, visited));
  visited.clear();
  EXPECT_FALSE(first->_linkingto(m.getRealType(), visited));
  EXPECT_TRUE(visited.empty());

  // A differently shaped recursive tuple is another type, in a consistent
  // order.
  XTupleType *t = m.beginGetTupleType();
  m.addSubType(t, m.getRealType());
  m.addSubType(t, m.getPointerType(t, Handle<XMemoryManager>()));
  XTupleType const *other = m.endGetTupleType();
  EXPECT_NE(other, first);
  EXPECT_EQ(sign(other->compare(first)), -sign(first->compare(other)));
  EXPECT_NE(other->compare(first), 0);
}

TEST(TypesTest, NestedTupleWaitsForItsEnclosingTuple) {
  XTypeManager m;
  // outer = {integer, inner}, inner = {[-> outer], real}
  auto build = [&](XType const **innerOut, XType const **innerPtrOut) {
    XTupleType *outer = m.beginGetTupleType();
    m.addSubType(outer, m.getIntegerType());
    XTupleType *inner = m.beginGetTupleType();
    m.addSubType(inner, m.getPointerType(outer, Handle<XMemoryManager>()));
    m.addSubType(inner, m.getRealType());
    XType const *innerDone = m.endGetTupleType();
    if (innerOut)
      *innerOut = innerDone;
    if (innerPtrOut)
      *innerPtrOut = m.getPointerType(innerDone, Handle<XMemoryManager>());
    m.addSubType(outer, innerDone);
    return m.endGetTupleType();
  };
  XType const *inner = nullptr, *innerPtr = nullptr;
  XTupleType const *outer = build(&inner, &innerPtr);
  EXPECT_EQ(outer->toString(), "{integer {[-> {0}] real } }");
  EXPECT_EQ(outer->getComponent(1), inner);
  EXPECT_TRUE(outer->getSelfPointerPositions().empty());
  // Built over the open outer tuple, then moved into the manager with it.
  EXPECT_EQ(m.getPointerType(inner, Handle<XMemoryManager>()), innerPtr);

  // The same structure again resolves to the first objects.
  EXPECT_EQ(build(nullptr, nullptr), outer);

  // A lone tuple equal to the inner one, built afterwards, finds it: the
  // comparison meets the inner tuple paired with the new one and must still
  // take it as equal to itself.
  XTupleType *t = m.beginGetTupleType();
  m.addSubType(t, m.getPointerType(outer, Handle<XMemoryManager>()));
  m.addSubType(t, m.getRealType());
  EXPECT_EQ(m.endGetTupleType(), inner);
}

TEST(TypesTest, RepeatedInnerTupleResolvesWithinTheOuterConstruction) {
  XTypeManager m;
  // outer = {inner, inner}, inner = {[-> outer], [-> inner]}, the inner tuple
  // built twice while the outer one is open.
  XTupleType *outer = m.beginGetTupleType();
  auto buildInner = [&] {
    XTupleType *inner = m.beginGetTupleType();
    m.addSubType(inner, m.getPointerType(outer, Handle<XMemoryManager>()));
    m.addSubType(inner, m.getPointerType(inner, Handle<XMemoryManager>()));
    return m.endGetTupleType();
  };
  XTupleType const *first = buildInner();
  XTupleType const *second = buildInner(); // its own pointer goes with it
  EXPECT_EQ(first, second);
  EXPECT_EQ(first->getSelfPointerPositions(), std::set<unsigned>{1});
  m.addSubType(outer, first);
  m.addSubType(outer, second);
  XTupleType const *done = m.endGetTupleType();
  EXPECT_EQ(done, outer);
  EXPECT_EQ(done->toString(), "{{[-> {0}] [-> {1}] } {[-> {0}] [-> {1}] } }");
}

TEST(TypesTest, IncompleteTypesSortLast) {
  XTypeManager m;
  XTupleType *open = m.beginGetTupleType();
  XTupleType *open2 = m.beginGetTupleType();
  XType::cmpXType less(std::set<XType const *>{open, open2});
  XType::cmpXType copy = less; // the copy owns its own set
  XType const *ptr =
      m.getPointerType(m.getIntegerType(), Handle<XMemoryManager>());
  EXPECT_TRUE(copy(ptr, open));
  EXPECT_FALSE(copy(open, ptr));
  EXPECT_TRUE(copy(open, open2)); // created first
  EXPECT_FALSE(copy(open2, open));
  EXPECT_FALSE(copy(open, open));
  // Without the set an empty tuple sorts by kind: before arrays.
  XType::cmpXType plain;
  EXPECT_TRUE(plain(open, m.getArrayType(m.getIntegerType())));
  EXPECT_EQ(open->toString(nullptr, nullptr), "{}");
  std::set<XType const *> incomplete{open};
  EXPECT_EQ(open->toString(nullptr, &incomplete),
            std::to_string(open->getCreationNumber()));
  // Left unfinished on purpose: the manager frees the open construction.
}

} // namespace
