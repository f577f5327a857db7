//===- XMemory.cpp - Abstract memory: manager and memory states -----------===//

#include "library/terms/XMemory.h"

#include "library/terms/XACExpr.h"
#include "library/terms/XAccessExprs.h"
#include "library/terms/XConstants.h"

#include "common/GlobalFunctions.h"
#include "common/MirzelConfig.h"

#include "llvm/Support/Casting.h"
#include "llvm/Support/ErrorHandling.h"
#include "llvm/Support/raw_ostream.h"

#include <cassert>
#include <list>

using namespace mirzel;
using namespace mirzel::library;

//===----------------------------------------------------------------------===//
// XMemoryManager
//===----------------------------------------------------------------------===//

XMemoryManager::XMemoryManager() : link(new Link{this}) {}

// The constructor is private, so managers made here start out owned by a handle. The constructor
// also makes the link that each root state copies and passes on to its descendants.
Handle<XMemoryManager> XMemoryManager::create() {
  return Handle<XMemoryManager>(new XMemoryManager());
}

XMemoryManager::~XMemoryManager() {
  // Detach the states first: releasing the tables below may release states,
  // and they must not reach back into a manager that is going away.
  link->manager = nullptr;
  // Empty the tables through local copies, so that nothing a released term
  // or state does can meet a table half destroyed.
  {
    // Swapping leaves the member empty before the first term is released at the end of the block.
    // Clearing the member in place would run those destructors while the table is being changed.
    std::map<XMemoryState const *, Bindings> roots;
    roots.swap(rootBindings);
  }
  {
    ObjectMap objects;
    objects.swap(memoryObjects);
  }
  {
    decltype(objectsByAddress) objects;
    objects.swap(objectsByAddress);
  }
  derefFunctions.clear();
  // typeManager goes last, with the members, after the terms typed by it.
}

// The table is keyed by the pointee type object, not by the pointer type. Two pointer types with
// the same pointee object share one symbol, whose function type was built from whichever came
// first.
Handle<XVariable> XMemoryManager::getDerefFunction(XPointerType const *type) {
  XType const *pointee = type->getPointee();
  auto it = derefFunctions.find(pointee);
  if (it != derefFunctions.end())
    return it->second;
  XType const *arrayType = typeManager.getArrayType(pointee);
  XType const *functionType =
      typeManager.getFunctionType(type, arrayType, /*varArg=*/false);
  Handle<XVariable> deref = XVariable::create(functionType, true, "Deref");
  derefFunctions.emplace(pointee, deref);
  return deref;
}

// Recorded pointers come first, even before the type check, so an object set through `insert` wins
// over anything derived below.
Handle<XMemoryObject const>
XMemoryManager::dereference(Handle<XTerm const> pointer) {
  assert(pointer && "dereferencing an empty term");
  auto it = memoryObjects.find(pointer);
  if (it != memoryObjects.end())
    return it->second;

  auto *pointerType = llvm::dyn_cast<XPointerType>(pointer->getType());
  if (!pointerType)
    return XVariable::create(typeManager.getIntegerType(), false, "");

  // Deriving a getelementptr may create fresh variables, which differ from call to call. Recording
  // the result is what makes an equal pointer yield the same object next time.
  if (auto *gep = llvm::dyn_cast<XGetElementPtr>(pointer.get())) {
    Handle<XTerm const> selected = _dereferenceGetElementPtr(gep);
    assert(XMemoryObject::classof(selected.get()) &&
           "getelementptr selected no memory object");
    Handle<XMemoryObject const> object(selected);
    insert(pointer, object);
    return object;
  }

  // This result is not recorded, so `isInMemory` stays false for a plain pointer that was merely
  // dereferenced; it becomes true only through `insert`.
  Handle<XVariable> deref = getDerefFunction(pointerType);
  Handle<XFunctionApp> array = XFunctionApp::create(deref, pointer);
  return XArrayAccess::create(pointerType->getPointee(), array,
                              XIntConstant::create(0));
}

Handle<XMemoryObject const>
XMemoryManager::dereferenceAgain(Handle<XTerm const> pointer) {
  assert(pointer && "dereferencing an empty term");
  // Such terms bypass the memo, since an entry would hand out the same variable again.
  if (!llvm::isa<XPointerType>(pointer->getType()))
    return dereference(std::move(pointer));
  // The memo answers before `memoryObjects` is consulted. An object recorded by `insert` after a
  // term's first lookup here is therefore not seen for that same term.
  auto it = objectsByAddress.find(pointer.get());
  if (it != objectsByAddress.end())
    return it->second.second;
  Handle<XMemoryObject const> object = dereference(pointer);
  // The address is read before `pointer` is moved into the entry, because the order in which call
  // arguments are evaluated is not fixed.
  XTerm const *address = pointer.get();
  objectsByAddress.emplace(address,
                           std::make_pair(std::move(pointer), object));
  return object;
}

// Resolves the base to an object, applies the offset to it, then walks the indices with `type` and
// `current` advancing together. For a plain pointer p to a structure, offset 2 and index 1, the
// base gives Deref(p)[0], the offset turns it into Deref(p)[2], and the index selects field 1 of
// that element. A base that is itself a getelementptr is resolved recursively through
// `dereference`.
Handle<XTerm const>
XMemoryManager::_dereferenceGetElementPtr(XGetElementPtr const *gep) {
  assert(gep->getBase() && "dereferencing the null getelementptr");
  Handle<XMemoryObject const> object = dereference(gep->getBase());
  Handle<XTerm const> const &offset = gep->getOffset();
  XType const *type = object->getType();
  Handle<XTerm const> current;

  // The offset steps over whole objects of the pointee type.
  if (auto *access = llvm::dyn_cast<XArrayAccess>(object.get())) {
    Handle<XTerm const> const &index = access->getIndex();
    auto *indexConstant = llvm::dyn_cast<XIntConstant>(index.get());
    auto *offsetConstant = llvm::dyn_cast<XIntConstant>(offset.get());
    Handle<XTerm const> newIndex;
    long sum;
    // The indices are folded only when both are constants and the sum fits 64 bits. Index 3 with
    // offset 2 gives 5, while LONG_MAX with offset 1 stays a symbolic sum instead of wrapping to a
    // negative index.
    if (indexConstant && offsetConstant &&
        !__builtin_add_overflow(indexConstant->getValue(),
                                offsetConstant->getValue(), &sum)) {
      newIndex = XIntConstant::create(sum);
    } else {
      std::list<Handle<XTerm const>> operands{index, offset};
      newIndex = XACExpr::create(typeManager.getIntegerType(), XACExpr::SUM,
                                 operands.begin(), operands.end());
    }
    // The new access uses the same array with the changed index, so stepping from a[i] by j gives
    // a[i + j] and not an access nested in a[i].
    current = XArrayAccess::create(type, access->getBase(), newIndex);
  } else if (llvm::isa<XTupleAccess>(object.get())) {
    auto *offsetConstant = llvm::dyn_cast<XIntConstant>(offset.get());
    // Offset 0 stays at the field itself, so its identity is kept and stores to it remain visible.
    if (offsetConstant && offsetConstant->getValue() == 0) {
      current = object;
    } else {
      // A structure that is not known to be an array element: another
      // element of a fresh array of such structures.
      Handle<XVariable> array = XVariable::create(
          typeManager.getArrayType(type), gep->isDefinedEverywhere(), "");
      current = XArrayAccess::create(type, array, offset);
    }
  } else {
    current = object;
  }

  for (Handle<XTerm const> const &index : gep->getIndices()) {
    // Stepping through a pointer starts a new unnamed array, so the object selected so far does
    // not appear in the result.
    if (auto *pointerType = llvm::dyn_cast<XPointerType>(type)) {
      auto *arrayType = llvm::cast<XArrayType>(
          typeManager.getArrayType(pointerType->getPointee()));
      Handle<XVariable> array = XVariable::create(arrayType, false, "");
      type = arrayType->getElementType();
      current = XArrayAccess::create(type, array, index);
    } else if (auto *arrayType = llvm::dyn_cast<XArrayType>(type)) {
      type = arrayType->getElementType();
      current = XArrayAccess::create(type, current, index);
    } else if (auto *tupleType = llvm::dyn_cast<XTupleType>(type)) {
      auto *field = llvm::dyn_cast<XIntConstant>(index.get());
      // The sign is tested first, because a negative value converted to unsigned long would turn
      // into a huge index.
      if (!field || field->getValue() < 0 ||
          static_cast<unsigned long>(field->getValue()) >=
              tupleType->getNumComponents()) {
        // LLVM only makes constant structure indices within the structure.
        assert(false && "structure index is no constant within the tuple");
        continue;
      }
      unsigned n = static_cast<unsigned>(field->getValue());
      type = tupleType->getComponent(n);
      current = XTupleAccess::create(type, current, n);
    } else {
      // A step into any other type (an opaque one) cannot tell the cell it
      // reaches: the address names memory of its own, never the cell it
      // steps from.
      auto *pointer = llvm::dyn_cast_or_null<XPointerType>(gep->getType());
      XType const *pointee = pointer ? pointer->getPointee() : nullptr;
      return XVariable::create(pointee ? pointee : typeManager.getIntegerType(),
                               false, "");
    }
  }
  return current;
}

bool XMemoryManager::insert(Handle<XTerm const> pointer,
                            Handle<XMemoryObject const> object) {
  // `emplace` leaves an existing entry alone, so an object already handed out for this pointer
  // stays the one later lookups return.
  return memoryObjects.emplace(std::move(pointer), std::move(object)).second;
}

bool XMemoryManager::isInMemory(Handle<XTerm const> pointer) const {
  // A chain of getelementptr terms is followed down to its innermost base. The entry `dereference`
  // records for the getelementptr itself is not consulted.
  if (auto *gep = llvm::dyn_cast<XGetElementPtr>(pointer.get())) {
    if (!gep->getBase())
      return false;
    return isInMemory(gep->getBase());
  }
  return memoryObjects.count(pointer) != 0;
}

//===----------------------------------------------------------------------===//
// XMemoryState
//===----------------------------------------------------------------------===//

XMemoryState::XMemoryState(Handle<XMemoryManager::Link> link,
                           Handle<XMemoryState> parent, Bindings bindings)
    : link(std::move(link)), parent(std::move(parent)),
      bindings(std::move(bindings)), root(!this->parent) {}

Handle<XMemoryState> XMemoryState::create(Handle<XMemoryManager> manager) {
  assert(manager && "root state without manager");
  Handle<XMemoryState> state(
      new XMemoryState(manager->link, Handle<XMemoryState>(), Bindings()));
  // Creates the root's empty table under its address. The destructor removes it again, so a later
  // state allocated at the same address does not inherit old bindings.
  manager->rootBindings[state.get()];
  return state;
}

Handle<XMemoryState> XMemoryState::create(Handle<XMemoryState> parent,
                                          Handle<XMemoryObject const> object,
                                          Handle<XTerm const> value) {
  Bindings bindings;
  bindings.emplace(std::move(object), std::move(value));
  return makeChild(std::move(parent), std::move(bindings));
}

Handle<XMemoryState> XMemoryState::makeChild(Handle<XMemoryState> parent,
                                             Bindings bindings) {
  assert(parent && "child state without parent");
  // The link is copied out first, because `parent` is moved from in the same call that needs the
  // link.
  Handle<XMemoryManager::Link> link = parent->link;
  return Handle<XMemoryState>(new XMemoryState(
      std::move(link), std::move(parent), std::move(bindings)));
}

XMemoryState::~XMemoryState() {
  if (root) {
    // With the manager gone there is no table entry left to remove.
    if (XMemoryManager *m = link->manager) {
      // `find` is used because `operator[]` would add an entry for a state that is being
      // destroyed.
      auto it = m->rootBindings.find(this);
      if (it != m->rootBindings.end()) {
        // Release the bindings only after the table is consistent again:
        // they may hold the last handles to other roots.
        Bindings dying;
        dying.swap(it->second);
        m->rootBindings.erase(it);
      }
    }
    return;
  }
  // Release a long chain of ancestors held only by this state one by one
  // instead of by recursive destruction, which could exhaust the stack.
  Handle<XMemoryState> ancestor = std::move(parent);
  // Each pass takes the grandparent out before dropping the parent, so the parent's own destructor
  // finds no ancestor to release. The loop stops at a state someone else still holds, where only
  // this handle is dropped, and at a root, which must clean up its table in the branch above.
  // `root` is a stored flag for this reason: a state whose parent was moved out here must not pass
  // for a root.
  while (ancestor && ancestor.useCount() == 1 && !ancestor->root) {
    Handle<XMemoryState> next = std::move(ancestor->parent);
    ancestor = std::move(next);
  }
}

// Every access to the manager's tables from a living state goes through this check. A child's own
// bindings do not need it, so `load` can still succeed after the manager is gone if it finds the
// object before reaching the root.
XMemoryManager &XMemoryState::manager() const {
  XMemoryManager *m = link->manager;
  if (!m)
    llvm::llvm_unreachable_internal(
        "memory state used after its memory manager was released; keep a "
        "handle to the manager while its states are used",
        __FILE__, __LINE__);
  return *m;
}

XMemoryState::Bindings &XMemoryState::rootTable() const {
  assert(root && "only root states keep their bindings in the manager");
  // The reference stays valid while other roots are added or removed, as std::map does not move
  // its elements.
  return manager().rootBindings[this];
}

XMemoryState::Bindings const &XMemoryState::getBindings() const {
  return root ? rootTable() : bindings;
}

Handle<XTerm const>
XMemoryState::load(Handle<XMemoryObject const> object) const {
  // The nearest binding wins. If a child stores 1 to x and its own child stores 2, loading x gives
  // 2 from the grandchild and still 1 from the child.
  for (XMemoryState const *s = this; s; s = s->parent.get()) {
    Bindings const &b = s->getBindings();
    auto it = b.find(object);
    if (it != b.end())
      return it->second;
  }
  // An unbound object stands for its own unknown initial content.
  return object;
}

bool XMemoryState::createFreshVariable(Handle<XMemoryObject const> object) {
  XMemoryState const *s = this;
  // The walk has two purposes: it rejects an object bound anywhere on the path, and it leaves `s`
  // at the root, where the new binding goes.
  for (;; s = s->parent.get()) {
    if (s->getBindings().count(object))
      return false;
    if (!s->parent)
      break;
  }
  MirzelConfig const *config = getMirzelConfig();
  int level = config->prettyPrinted;
  std::string name = object->getStrExprFlattened(level, true);
  if (level < 2)
    name += "_" + int2string(getSymbolNumber());
  // The name is the object's printed text already; cut again, two objects
  // (statics f.lo and f.hi) could share it.
  Handle<XVariable> fresh =
      XVariable::create(object->getType(), false, name, true);
  // Binding at the root rather than here makes the variable visible to every state below that
  // root, siblings included, unless a nearer store hides it. The walk has just shown that the root
  // has no such key, so this inserts.
  s->rootTable().emplace(object, fresh);
  return true;
}

Handle<XMemoryObject const>
XMemoryState::dereference(Handle<XTerm const> pointer) const {
  return manager().dereference(std::move(pointer));
}

Handle<XMemoryObject const>
XMemoryState::dereferenceAgain(Handle<XTerm const> pointer) const {
  return manager().dereferenceAgain(std::move(pointer));
}

bool XMemoryState::insert(Handle<XTerm const> pointer,
                          Handle<XMemoryObject const> object) const {
  return manager().insert(std::move(pointer), std::move(object));
}

bool XMemoryState::isInMemory(Handle<XTerm const> pointer) const {
  return manager().isInMemory(std::move(pointer));
}

void XMemoryState::_print(
    std::set<Handle<XMemoryObject const>> &printed) const {
  llvm::raw_ostream &out = llvm::outs();
  for (XMemoryState const *s = this; s; s = s->parent.get()) {
    for (auto const &binding : s->getBindings()) {
      // Nearer states are visited first, so an older value of the same object in an ancestor is
      // skipped. The set belongs to the caller, who can pass it to several calls to avoid repeats
      // across them.
      if (!printed.insert(binding.first).second)
        continue;
      out << Handle<XTerm const>(binding.first) << " |--> " << binding.second
          << "\n";
    }
  }
}
