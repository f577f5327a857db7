//===- XMemory.h - Abstract memory: manager and memory states ---*- C++ -*-===//
//
// XMemoryManager knows which memory object (a term of kinds 0 to 5) a pointer
// term denotes; XMemoryState is one node of a tree of memory states, each
// holding the stores made since its parent.
//
// Ownership. Loaded terms keep their memory state, states keep their parent,
// and the manager's tables (recorded pointers, derived getelementptr objects,
// the fresh variables bound at root states) hold terms that can contain loaded
// terms, hence states. If states also owned their manager, every analysis
// that reads through a loaded pointer would build a cycle manager -> table ->
// term -> state -> manager, and a root state whose fresh bindings mention its
// own descendants a cycle root -> binding -> term -> state -> root; neither
// would ever be freed. So the graph is kept acyclic:
//
//  - the manager owns the tables, including the fresh bindings of every root
//    state made on it;
//  - a state refers to its manager through a shared link that does not keep
//    the manager alive; the manager clears the link when it goes.
//
// The manager therefore lives as long as its owners hold it: the analysis
// pipeline, the front end and the pointer types bound to it. A state may
// outlive it and be released later, but using a state (or printing a root
// state's bindings) after its manager is gone is a bug and aborts with a
// message. Keep a handle to the manager for as long as its states are used.
//
//===----------------------------------------------------------------------===//

#ifndef MIRZEL_LIBRARY_TERMS_XMEMORY_H
#define MIRZEL_LIBRARY_TERMS_XMEMORY_H

#include "library/terms/Handle.h"
#include "library/terms/XTerm.h"
#include "library/terms/XTypes.h"
#include "library/terms/XVariable.h"

#include <map>
#include <set>
#include <unordered_map>
#include <utility>

namespace mirzel {
namespace library {

class XGetElementPtr;
class XMemoryState;

/// The memory objects of one analysis. Plain pointers are dereferenced to
/// Deref(p)[0], element 0 of the array "Deref" gives for p; getelementptr
/// terms to the element or field they select, derived once and recorded.
class XMemoryManager : public XTermDestructorCallBack {
public:
  using ObjectMap = std::map<Handle<XTerm const>, Handle<XMemoryObject const>,
                             XTerm::cmpXTerm>;

  static Handle<XMemoryManager> create();
  ~XMemoryManager() override;
  XMemoryManager(XMemoryManager const &) = delete;
  XMemoryManager &operator=(XMemoryManager const &) = delete;

  /// The "Deref" symbol of the type's pointee, from the pointer type to the
  /// integer-indexed array of the pointee. One per pointee type object, so
  /// identity comparison recognises it.
  Handle<XVariable> getDerefFunction(XPointerType const *type);

  /// The memory object `pointer` denotes: the recorded one; for a term of no
  /// pointer type a new unnamed integer variable; for a getelementptr term
  /// the selected object (recorded); else a new Deref(pointer)[0], which
  /// compares equal to every earlier one.
  Handle<XMemoryObject const> dereference(Handle<XTerm const> pointer);

  /// As `dereference`, but a pointer term met here before, the very same
  /// term, gets the object it got then: where `dereference` makes a new
  /// Deref(pointer)[0] each time, or looks an equal pointer up by its
  /// structure, this is one lookup by address. For a term of no pointer
  /// type the object is new, as there.
  Handle<XMemoryObject const> dereferenceAgain(Handle<XTerm const> pointer);

  /// The object a getelementptr term selects; used by `dereference`.
  Handle<XTerm const> _dereferenceGetElementPtr(XGetElementPtr const *gep);

  /// Records that `pointer` denotes `object` unless an equal pointer is
  /// recorded already (the first entry stays); true if recorded now.
  bool insert(Handle<XTerm const> pointer, Handle<XMemoryObject const> object);

  /// For a getelementptr term: whether its base is recorded; else whether
  /// the term is.
  bool isInMemory(Handle<XTerm const> pointer) const;

  /// The manager is never registered with a term; nothing to do.
  void termIsDestroyed(XTerm const *) override {}

private:
  friend class XMemoryState;

  /// Shared by the manager and its states; `manager` becomes null when the
  /// manager is destroyed, which detaches the states.
  struct Link {
    XMemoryManager *manager;
  };
  using Bindings = std::map<Handle<XMemoryObject const>, Handle<XTerm const>,
                            XTerm::cmpXTerm>;

  XMemoryManager();

  Handle<Link> link;
  ObjectMap memoryObjects;
  /// Owns the array, function and integer types made here. It never makes
  /// pointer types: those hold a handle to their manager, and one owned by
  /// this manager would keep it alive forever.
  XTypeManager typeManager;
  std::map<XType const *, Handle<XVariable>> derefFunctions;
  /// Memo of dereferenceAgain by the pointer term's address; the entry holds
  /// the term, so the address is not reused. Lookup only, never iterated.
  std::unordered_map<XTerm const *,
                     std::pair<Handle<XTerm const>, Handle<XMemoryObject const>>>
      objectsByAddress;
  /// The bindings of each root state (only fresh variables), held here so
  /// that they do not keep their root alive; looked up by the root's
  /// address, never iterated for output.
  std::map<XMemoryState const *, Bindings> rootBindings;
};

/// One memory state: the stores since its parent state. Reading walks
/// towards the root; an object no state binds holds itself, or the fresh
/// variable bound for it at the root.
class XMemoryState {
public:
  using Bindings = XMemoryManager::Bindings;

  /// A root state on `manager`: no parent, no bindings.
  static Handle<XMemoryState> create(Handle<XMemoryManager> manager);
  /// A child of `parent` with one store.
  static Handle<XMemoryState> create(Handle<XMemoryState> parent,
                                     Handle<XMemoryObject const> object,
                                     Handle<XTerm const> value);
  /// A child of `parent` with these bindings.
  static Handle<XMemoryState> create(Handle<XMemoryState> parent,
                                     Bindings bindings) {
    return makeChild(std::move(parent), std::move(bindings));
  }
  /// A child of `parent` with the (object, value) pairs of a map range; of
  /// keys that compare equal the first wins.
  template <typename Iterator,
            typename = decltype((*std::declval<Iterator &>()).second)>
  static Handle<XMemoryState> create(Handle<XMemoryState> parent,
                                     Iterator first, Iterator last) {
    Bindings bindings;
    for (; first != last; ++first)
      bindings.insert(std::make_pair(Handle<XMemoryObject const>(first->first),
                                     Handle<XTerm const>(first->second)));
    return makeChild(std::move(parent), std::move(bindings));
  }

  ~XMemoryState();
  XMemoryState(XMemoryState const &) = delete;
  XMemoryState &operator=(XMemoryState const &) = delete;

  /// The object's value: this state's binding, else the nearest ancestor's,
  /// else the object itself.
  Handle<XTerm const> load(Handle<XMemoryObject const> object) const;

  /// Binds a fresh variable named after `object` at the root unless some
  /// state from here to the root binds it; true if it did. The name is the
  /// object's flattened text at the configured pretty-print level, with "_"
  /// and a fresh number appended below level 2.
  bool createFreshVariable(Handle<XMemoryObject const> object);

  Handle<XMemoryObject const> dereference(Handle<XTerm const> pointer) const;
  Handle<XMemoryObject const>
  dereferenceAgain(Handle<XTerm const> pointer) const;
  /// Records in the manager, not in the state.
  bool insert(Handle<XTerm const> pointer,
              Handle<XMemoryObject const> object) const;
  bool isInMemory(Handle<XTerm const> pointer) const;

  /// Writes "object |--> value" lines to standard output: this state's
  /// bindings in term order, then its ancestors', skipping objects already
  /// in `printed` (compared by identity) and adding the others.
  void _print(std::set<Handle<XMemoryObject const>> &printed) const;

  /// This state's own bindings in term order; for a root state, the fresh
  /// variables bound so far.
  Bindings const &getBindings() const;
  Handle<XMemoryState> const &getParent() const { return parent; }
  bool isRoot() const { return root; }
  /// Null once the manager has been released.
  XMemoryManager *getMemoryManager() const { return link->manager; }

private:
  XMemoryState(Handle<XMemoryManager::Link> link, Handle<XMemoryState> parent,
               Bindings bindings);

  static Handle<XMemoryState> makeChild(Handle<XMemoryState> parent,
                                        Bindings bindings);
  /// The manager; aborts when it has been released.
  XMemoryManager &manager() const;
  Bindings &rootTable() const;

  Handle<XMemoryManager::Link> link;
  Handle<XMemoryState> parent;
  /// Empty in a root state, whose bindings the manager holds.
  Bindings bindings;
  bool root;
};

} // namespace library
} // namespace mirzel

#endif // MIRZEL_LIBRARY_TERMS_XMEMORY_H
