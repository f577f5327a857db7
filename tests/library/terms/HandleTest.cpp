//===- HandleTest.cpp - Sharing and release of handles --------------------===//

#include "library/terms/Handle.h"

#include <gtest/gtest.h>

#include <set>
#include <unordered_set>
#include <vector>

namespace {

// Checks how handles share, count and release an object, and how they compare and hash. The test
// objects append their id to a Probe as they are destroyed, so a test can read both whether and in
// what order they died. Base keeps only a reference to its Probe, so each test declares the Probe
// before the handles and objects that report to it.
struct Probe {
  std::vector<int> destroyed;
};

struct Base {
  explicit Base(Probe &p, int id) : probe(p), id(id) {}
  virtual ~Base() { probe.destroyed.push_back(id); }
  Probe &probe;
  int id;
};

// Sets its flag before ~Base records the id, so the flag and the id together show that the whole
// destructor chain ran.
struct Derived : Base {
  Derived(Probe &p, int id, bool &derivedDtorRan)
      : Base(p, id), derivedDtorRan(derivedDtorRan) {}
  ~Derived() override { derivedDtorRan = true; }
  bool &derivedDtorRan;
};

// No virtual destructor: release through the base must still destroy the
// object as the class it was created with.
struct PlainBase {
  virtual void poke() {}
};
// Deleting this through a PlainBase pointer would be undefined behaviour, so the handle has to
// remember the created class.
struct PlainDerived final : PlainBase {
  explicit PlainDerived(bool &flag) : flag(flag) {}
  ~PlainDerived() { flag = true; }
  bool &flag;
};

TEST(HandleTest, EmptyHandles) {
  Handle<Base> empty;
  EXPECT_TRUE(empty.isNull());
  EXPECT_FALSE(static_cast<bool>(empty));
  EXPECT_EQ(empty.useCount(), 0);
  Handle<Base> copy(empty);
  Handle<Base const> converted(empty);
  EXPECT_TRUE(copy.isNull());
  EXPECT_TRUE(converted.isNull());
  EXPECT_EQ(copy.useCount(), 0);
  Handle<Base> fromNull(static_cast<Base *>(nullptr));
  EXPECT_TRUE(fromNull.isNull());
  EXPECT_TRUE(empty == copy);
}

TEST(HandleTest, ConvertingCopiesShareTheCount) {
  Probe probe;
  bool derivedRan = false;
  Handle<Derived> d(new Derived(probe, 1, derivedRan));
  EXPECT_EQ(d.useCount(), 1);
  {
    Handle<Base const> up(d);
    EXPECT_EQ(d.useCount(), 2);
    EXPECT_EQ(up.useCount(), 2);
    Handle<Derived const> down(up);
    EXPECT_EQ(d.useCount(), 3);
    EXPECT_EQ(down.get(), d.get());
    EXPECT_TRUE(up == d);
    // Drops the count from 3 to 2, leaving up and down as the holders.
    d = Handle<Derived>();
    // The converted copies keep the object alive.
    EXPECT_TRUE(probe.destroyed.empty());
    EXPECT_EQ(up.useCount(), 2);
    EXPECT_EQ(down->id, 1);
  }
  EXPECT_EQ(probe.destroyed, std::vector<int>{1});
  EXPECT_TRUE(derivedRan);
}

TEST(HandleTest, LastReleaseThroughBaseRunsDerivedDestructor) {
  Probe probe;
  bool derivedRan = false;
  {
    // The temporary derived handle ends with this declaration, so the count is back to 1 on the
    // next line.
    Handle<Base const> base(Handle<Derived>(new Derived(probe, 7, derivedRan)));
    EXPECT_EQ(base.useCount(), 1);
  }
  EXPECT_TRUE(derivedRan);
  EXPECT_EQ(probe.destroyed, std::vector<int>{7});

  bool plainRan = false;
  {
    Handle<PlainDerived> created(new PlainDerived(plainRan));
    Handle<PlainBase> base(created);
    // Leaves base as the last holder, so the release at the end of the scope starts from the
    // PlainBase handle.
    created = Handle<PlainDerived>();
    EXPECT_FALSE(plainRan);
  }
  EXPECT_TRUE(plainRan);
}

TEST(HandleTest, Assignment) {
  Probe probe;
  Handle<Base> a(new Base(probe, 1));
  Handle<Base> b(new Base(probe, 2));

  // a = a changes nothing once the returned copy is gone.
  Handle<Base> &alias = a;
  a = alias;
  EXPECT_EQ(a.useCount(), 1);
  EXPECT_TRUE(probe.destroyed.empty());
  {
    // The returned handle is a holder of its own: a and returned make 2 until the scope ends.
    Handle<Base> returned = (a = alias);
    EXPECT_EQ(a.useCount(), 2);
  }
  EXPECT_EQ(a.useCount(), 1);

  // a = b deletes a's old object when a held its last reference.
  a = b;
  EXPECT_EQ(probe.destroyed, std::vector<int>{1});
  EXPECT_EQ(a.get(), b.get());
  EXPECT_EQ(b.useCount(), 2);

  // Assigning an empty handle releases the held object.
  a = Handle<Base>();
  EXPECT_TRUE(a.isNull());
  EXPECT_EQ(b.useCount(), 1);
  b = Handle<Base>();
  EXPECT_EQ(probe.destroyed, (std::vector<int>{1, 2}));

  // Assigning from a handle reached only through the old object is safe.
  struct Node {
    Handle<Node> next;
  };
  Handle<Node> head(new Node{Handle<Node>(new Node{})});
  // The right side lives inside the node that this assignment destroys. The inner node must gain
  // its new reference before the outer one is released, or it would die with it; its count ends at
  // 1.
  head = head->next;
  EXPECT_EQ(head.useCount(), 1);
  EXPECT_TRUE(head->next.isNull());
}

TEST(HandleTest, UnownedHandleNeverDeletes) {
  Probe probe;
  Base onStack(probe, 3);
  {
    // References are still counted for an unowned object, but reaching zero must not delete it,
    // since it lives on the stack.
    Handle<Base> unowned(&onStack, true);
    Handle<Base> copy(unowned);
    EXPECT_EQ(copy.useCount(), 2);
  }
  // Has to be checked here, because onStack records its own id when the test returns.
  EXPECT_TRUE(probe.destroyed.empty());
}

TEST(HandleTest, OrderFollowsCreationAndHashFollowsIdentity) {
  Probe probe;
  std::vector<Handle<Base>> created;
  for (int i = 0; i < 8; ++i)
    created.push_back(Handle<Base>(new Base(probe, i)));
  // Inserted from last to first, so finding ids 0 to 7 in order below shows that the comparison
  // sorts by creation.
  std::set<Handle<Base>> ordered(created.rbegin(), created.rend());
  ordered.insert(Handle<Base>());
  auto it = ordered.begin();
  EXPECT_TRUE(it->isNull());
  ++it;
  for (int i = 0; i < 8; ++i, ++it)
    EXPECT_EQ((*it)->id, i);

  EXPECT_FALSE(created[0] < created[0]);
  EXPECT_TRUE(created[0] < created[1]);
  EXPECT_FALSE(created[1] < created[0]);
  EXPECT_TRUE(Handle<Base>() < created[0]);

  std::unordered_set<Handle<Base>> hashed(created.begin(), created.end());
  // Another handle to an object already in the set is a duplicate, so the size stays 8.
  hashed.insert(Handle<Base>(created[3]));
  EXPECT_EQ(hashed.size(), 8u);
  EXPECT_TRUE(created[2] != created[3]);
  EXPECT_EQ(std::hash<Handle<Base>>()(created[2]),
            std::hash<Base const *>()(created[2].get()));
}

} // namespace
