//===- XTypes.cpp - Types of terms and the type manager -------------------===//

#include "library/terms/XTypes.h"

#include "common/GlobalFunctions.h"

#include "llvm/Support/Casting.h"
#include "llvm/Support/raw_ostream.h"

#include <algorithm>
#include <cassert>

using namespace mirzel;
using namespace mirzel::library;

namespace {
// Gives types a total structural order and uses it to keep equal types down to one object per
// manager. Comparison goes through `__compare`, which ranks tuples under construction and kinds
// first and then calls the kind's `_compare`; that one recurses through `__compare` again with the
// same lists of tuple pairs in progress. The manager's sets sort with this order through
// `cmpXType`, so a set insertion doubles as the lookup for an equal type. Types built over an open
// tuple wait in that tuple's own set, because their final order is unknown until its components
// are complete. `endGetTupleType` then moves them outward to an enclosing tuple's set or into
// `types`.
uint64_t nextTypeCreationNumber() {
  static uint64_t counter = 0;
  return ++counter;
}

// Compares instead of subtracting, since an unsigned difference would wrap: 2 against 5 gives -1,
// 5 against 2 gives 1, equal numbers give 0.
int compareNumbers(uint64_t a, uint64_t b) { return a < b ? -1 : (a > b); }

// Expects two different kinds; equal kinds would yield 1. The order is that of the enum values, so
// an integer (0) sorts before a pointer (5).
int compareKinds(XType const *a, XType const *b) {
  return a->getSubClassId() < b->getSubClassId() ? -1 : 1;
}
} // namespace

//===----------------------------------------------------------------------===//
// XType
//===----------------------------------------------------------------------===//

XType::XType(SubClassId id)
    : subClassId(id), creationNumber(nextTypeCreationNumber()) {}

XType::~XType() = default;

// Starts the walk with no tuple pairs in progress and no incomplete set, so every tuple met is
// compared by its components.
int XType::compare(XType const *other) const {
  if (subClassId != other->subClassId)
    return compareKinds(this, other);
  std::list<XTupleType const *> thisSide, otherSide;
  return _compare(other, thisSide, otherSide, nullptr);
}

int XType::__compare(XType const *other,
                     std::list<XTupleType const *> &thisSide,
                     std::list<XTupleType const *> &otherSide,
                     std::set<XType const *> const *incomplete) const {
  // An incomplete tuple must not be ordered by its components: they are still being added, and a
  // set sorted by them would lose its order with the next one.
  if (incomplete) {
    bool thisIncomplete = incomplete->count(this) != 0;
    bool otherIncomplete = incomplete->count(other) != 0;
    if (thisIncomplete) {
      if (!otherIncomplete)
        return 1;
      if (this == other)
        return 0;
      // Creation numbers stand in for addresses: the same identity order on
      // every run.
      return compareNumbers(creationNumber, other->creationNumber);
    }
    if (otherIncomplete)
      return -1;
  }
  // Establishes the precondition of every `_compare` override, which casts `other` to its own
  // class without checking.
  if (subClassId != other->subClassId)
    return compareKinds(this, other);
  return _compare(other, thisSide, otherSide, incomplete);
}

// The default case also catches kinds added to the enum later, so a missing name shows up as
// "unknown" and not as a compiler warning.
std::string XType::getSubClassStringID() const {
  switch (subClassId) {
  case IntegerTypeId:
    return "Integer";
  case RealTypeId:
    return "Real";
  case BooleanTypeId:
    return "Boolean";
  case OpaqueTypeId:
    return "Opaque";
  case PointerTypeId:
    return "Pointer";
  case TupleTypeId:
    return "Tuple";
  case ArrayTypeId:
    return "Array";
  default:
    return "unknown";
  }
}

// Fresh lists for each call keep comparisons independent of one another. Two types for which
// neither order is "less" count as the same key in a set, which is how equal types are found.
bool XType::cmpXType::operator()(XType const *a, XType const *b) const {
  std::list<XTupleType const *> thisSide, otherSide;
  return a->__compare(b, thisSide, otherSide,
                      incomplete ? &*incomplete : nullptr) < 0;
}

//===----------------------------------------------------------------------===//
// Kinds
//===----------------------------------------------------------------------===//

int XVoidType::_compare(XType const *, std::list<XTupleType const *> &,
                        std::list<XTupleType const *> &,
                        std::set<XType const *> const *) const {
  // The kinds already matched before this call, and a void type has nothing else to differ in.
  return 0;
}

bool XVoidType::_linkingto(XType const *,
                           std::list<XTupleType const *> &) const {
  return false;
}

std::string XVoidType::toString(std::list<XType const *> *,
                                std::set<XType const *> const *) const {
  return "void";
}

// Integer and unsigned integer never meet here as equals: they have different kinds, so
// `__compare` has already separated them. Pointers override this because they do have structure.
int XScalarType::_compare(XType const *, std::list<XTupleType const *> &,
                          std::list<XTupleType const *> &,
                          std::set<XType const *> const *) const {
  return 0;
}

bool XScalarType::_linkingto(XType const *,
                             std::list<XTupleType const *> &) const {
  return false;
}

std::string XIntegerType::toString(std::list<XType const *> *,
                                   std::set<XType const *> const *) const {
  return "integer";
}

std::string
XUnsignedIntegerType::toString(std::list<XType const *> *,
                               std::set<XType const *> const *) const {
  return "unsigned integer";
}

std::string XRealType::toString(std::list<XType const *> *,
                                std::set<XType const *> const *) const {
  return "real";
}

std::string XBooleanType::toString(std::list<XType const *> *,
                                   std::set<XType const *> const *) const {
  return "bool";
}

std::string XOpaqueType::toString(std::list<XType const *> *,
                                  std::set<XType const *> const *) const {
  return "any";
}

XPointerType::XPointerType(XType const *pointee,
                           Handle<XMemoryManager> memoryManager)
    : XScalarType(PointerTypeId), pointee(pointee),
      memoryManager(memoryManager) {}

XPointerType::~XPointerType() = default;

// Goes through `__compare` and not `compare`, so that the pairs in progress and the incomplete set
// reach the pointee. With fresh lists, a tuple pointing to itself would recurse without end.
int XPointerType::_compare(XType const *other,
                           std::list<XTupleType const *> &thisSide,
                           std::list<XTupleType const *> &otherSide,
                           std::set<XType const *> const *incomplete) const {
  auto const *o = static_cast<XPointerType const *>(other);
  return pointee->__compare(o->pointee, thisSide, otherSide, incomplete);
}

// Looks for the object `t` itself, by address; a structurally equal type does not count.
bool XPointerType::_linkingto(XType const *t,
                              std::list<XTupleType const *> &visited) const {
  return pointee == t || pointee->_linkingto(t, visited);
}

// A pointer to an integer reads "[-> integer]".
std::string
XPointerType::toString(std::list<XType const *> *enclosing,
                       std::set<XType const *> const *incomplete) const {
  return "[-> " + pointee->toString(enclosing, incomplete) + "]";
}

XArrayType::XArrayType(XType const *elementType)
    : XAggregateType(ArrayTypeId), elementType(elementType) {}

int XArrayType::_compare(XType const *other,
                         std::list<XTupleType const *> &thisSide,
                         std::list<XTupleType const *> &otherSide,
                         std::set<XType const *> const *incomplete) const {
  auto const *o = static_cast<XArrayType const *>(other);
  return elementType->__compare(o->elementType, thisSide, otherSide,
                                incomplete);
}

bool XArrayType::_linkingto(XType const *t,
                            std::list<XTupleType const *> &visited) const {
  return elementType == t || elementType->_linkingto(t, visited);
}

// An array of reals reads "{int -> real}".
std::string
XArrayType::toString(std::list<XType const *> *enclosing,
                     std::set<XType const *> const *incomplete) const {
  return "{int -> " + elementType->toString(enclosing, incomplete) + "}";
}

XTupleType::XTupleType() : XAggregateType(TupleTypeId) {}

// Orders by number of components first, so three components sort after two, then by the first
// component that differs. For A = {pointer to A} and B = {pointer to B}, the pair (A, B) is
// entered in the lists, the pointees lead back to (A, B), and that pair is found in progress and
// taken as equal, giving 0.
int XTupleType::_compare(XType const *other,
                         std::list<XTupleType const *> &thisSide,
                         std::list<XTupleType const *> &otherSide,
                         std::set<XType const *> const *incomplete) const {
  auto const *o = static_cast<XTupleType const *>(other);
  if (components.size() != o->components.size())
    return components.size() > o->components.size() ? 1 : -1;

  // A tuple is always equal to itself. Without this, the walk below can meet
  // a tuple that is in progress paired with a structurally equal twin and
  // call it different from itself, so an equal tuple would get a duplicate.
  if (this == o)
    return 0;

  // A pair already in progress is assumed equal (co-induction); meeting one
  // side again without its partner decides the order.
  for (auto i = thisSide.begin(), j = otherSide.begin();
       i != thisSide.end() && j != otherSide.end(); ++i, ++j) {
    if (*i == this)
      return *j == o ? 0 : -1;
    if (*j == o)
      return 1;
  }

  // Both lists grow and shrink together, so entries at the same position form a pair; the search
  // above relies on that.
  thisSide.push_back(this);
  otherSide.push_back(o);
  int result = 0;
  // A difference ends the loop through its condition and not through a return, so the two pops
  // below run in either case and the caller gets its lists back unchanged.
  for (size_t k = 0; k < components.size() && result == 0; ++k)
    result = components[k]->__compare(o->components[k], thisSide, otherSide,
                                      incomplete);
  thisSide.pop_back();
  otherSide.pop_back();
  return result;
}

bool XTupleType::_linkingto(XType const *t,
                            std::list<XTupleType const *> &visited) const {
  // A tuple already on the current path is being searched further up, so stopping here ends cycles
  // without missing a component.
  if (std::find(visited.begin(), visited.end(), this) != visited.end())
    return false;
  visited.push_back(this);
  for (XType const *c : components)
    if (c == t || c->_linkingto(t, visited))
      return true;
  // After a miss the list again holds just the path of the callers. A hit returns earlier and
  // leaves its path in `visited`.
  visited.remove(this);
  return false;
}

// A tuple met again inside itself prints as its depth in braces, counted from the outermost tuple
// at 0. An outer tuple whose only component is a tuple with pointers to the outer and to itself
// reads "{{[-> {0}] [-> {1}] } }".
std::string
XTupleType::toString(std::list<XType const *> *enclosing,
                     std::set<XType const *> const *incomplete) const {
  // Checked before anything else, so the components of an unfinished tuple are not walked.
  if (incomplete && incomplete->count(this))
    return int2string(static_cast<long>(getCreationNumber()));
  // Serves as the list for the outermost call; nested calls receive its address and are done
  // before it goes out of scope.
  std::list<XType const *> fresh;
  if (!enclosing)
    enclosing = &fresh;
  long depth = 0;
  for (XType const *e : *enclosing) {
    if (e == this)
      return "{" + int2string(depth) + "}";
    ++depth;
  }
  enclosing->push_back(this);
  std::string text = "{";
  for (XType const *c : components)
    text += c->toString(enclosing, incomplete) + " ";
  text += "}";
  enclosing->pop_back();
  return text;
}

XFunctionType::XFunctionType(std::vector<XType const *> argumentTypes,
                             XType const *resultType, bool varArg)
    : XType(FunctionTypeId), argumentTypes(std::move(argumentTypes)),
      resultType(resultType), varArg(varArg) {}

// Orders by argument count, then variable-argument functions before the others, then the arguments
// from left to right, and the result type last.
int XFunctionType::_compare(XType const *other,
                            std::list<XTupleType const *> &thisSide,
                            std::list<XTupleType const *> &otherSide,
                            std::set<XType const *> const *incomplete) const {
  auto const *o = static_cast<XFunctionType const *>(other);
  if (argumentTypes.size() != o->argumentTypes.size())
    return argumentTypes.size() > o->argumentTypes.size() ? 1 : -1;
  if (varArg != o->varArg)
    return varArg ? -1 : 1;
  for (size_t k = 0; k < argumentTypes.size(); ++k)
    if (int c = argumentTypes[k]->__compare(o->argumentTypes[k], thisSide,
                                            otherSide, incomplete))
      return c;
  return resultType->__compare(o->resultType, thisSide, otherSide, incomplete);
}

// The search stops at function types: their argument and result types are not looked into.
bool XFunctionType::_linkingto(XType const *,
                               std::list<XTupleType const *> &) const {
  return false;
}

// Two arguments and a result read "(integer real -> bool)". The variable-argument flag is not
// printed, so types that differ only in it have the same text.
std::string
XFunctionType::toString(std::list<XType const *> *enclosing,
                        std::set<XType const *> const *incomplete) const {
  std::string text = "(";
  for (XType const *a : argumentTypes)
    text += a->toString(enclosing, incomplete) + " ";
  return text + "-> " + resultType->toString(enclosing, incomplete) + ")";
}

// The local static is created on the first call, so it can be used during the initialization of
// other globals too.
XIntegerType const *mirzel::library::getUnmanagedIntegerType() {
  static XIntegerType const type;
  return &type;
}

XRealType const *mirzel::library::getUnmanagedRealType() {
  static XRealType const type;
  return &type;
}

XBooleanType const *mirzel::library::getUnmanagedBooleanType() {
  static XBooleanType const type;
  return &type;
}

//===----------------------------------------------------------------------===//
// XTypeManager
//===----------------------------------------------------------------------===//

XTypeManager::XTypeManager()
    : voidType(new XVoidType()), integerType(new XIntegerType()),
      unsignedIntegerType(new XUnsignedIntegerType()),
      booleanType(new XBooleanType()), realType(new XRealType()),
      opaqueType(new XOpaqueType()) {}

// `types` and `strayTypes` hold the finished compound types; the basic types are in neither and
// are deleted one by one at the end.
XTypeManager::~XTypeManager() {
  for (XType const *t : types)
    delete t;
  for (XType const *t : strayTypes)
    delete t;
  // A construction left unfinished would otherwise leak its tuples and the
  // types built over them.
  std::set<XType const *> unfinished;
  // The same object can be listed in several of these structures, for instance an open tuple in
  // both `dependsOn` and `openTuples`. Collecting them in a set ordered by address makes each one
  // be deleted once.
  for (auto &entry : typesOverOpenTuple)
    unfinished.insert(entry.second.begin(), entry.second.end());
  for (auto &entry : dependsOn)
    unfinished.insert(entry.first);
  for (XTupleType *t : openTuples)
    unfinished.insert(t);
  for (XType const *t : unfinished)
    delete t;
  delete voidType;
  delete integerType;
  delete unsignedIntegerType;
  delete booleanType;
  delete realType;
  delete opaqueType;
}

// Takes ownership of `t`: it either enters a set or is deleted in favour of the equal type already
// there, so callers must go on with the returned pointer.
XType const *XTypeManager::uniqueOver(XType *t, XType const *inner) {
  auto dep = dependsOn.find(inner);
  if (dep != dependsOn.end()) {
    XTupleType const *owner = dep->second;
    // The owner's set treats the owner and the tuples around it as incomplete, so its order holds
    // while components are still being added.
    auto inserted = typesOverOpenTuple.at(owner).insert(t);
    if (!inserted.second) {
      delete t;
      return *inserted.first;
    }
    // Passes the dependency on: a pointer to a pointer to an open tuple finds its pointee here and
    // lands in the same owner's set.
    dependsOn[t] = owner;
    return t;
  }
  auto inserted = types.insert(t);
  if (!inserted.second) {
    delete t;
    return *inserted.first;
  }
  return t;
}

XPointerType const *
XTypeManager::getPointerType(XType const *pointee,
                             Handle<XMemoryManager> memoryManager) {
  return static_cast<XPointerType const *>(
      uniqueOver(new XPointerType(pointee, memoryManager), pointee));
}

XArrayType const *XTypeManager::getArrayType(XType const *elementType) {
  return static_cast<XArrayType const *>(
      uniqueOver(new XArrayType(elementType), elementType));
}

XFunctionType const *XTypeManager::getFunctionType(XType const *argumentType,
                                                   XType const *resultType,
                                                   bool varArg) {
  return uniqueFunctionType(new XFunctionType(
      std::vector<XType const *>{argumentType}, resultType, varArg));
}

// Consumes `t` like `uniqueOver`: an equal function type found in `types` replaces it.
XFunctionType const *XTypeManager::uniqueFunctionType(XFunctionType *t) {
  auto inserted = types.insert(t);
  if (!inserted.second) {
    delete t;
    return static_cast<XFunctionType const *>(*inserted.first);
  }
  return t;
}

XTupleType *XTypeManager::beginGetTupleType() {
  // Only an outermost construction resets the bookkeeping; a nested one must keep the entries of
  // the tuples around it.
  if (openTuples.empty()) {
    dependsOn.clear();
    typesOverOpenTuple.clear();
    openTupleDependencies.clear();
  }
  auto *tuple = new XTupleType();
  openTuples.push_back(tuple);
  // A snapshot of the new tuple and all tuples around it, which the comparator of its set keeps
  // for its whole life. Tuples begun later are not in it and are compared by structure once they
  // join this set.
  std::set<XType const *> incomplete(openTuples.begin(), openTuples.end());
  typesOverOpenTuple.emplace(tuple, TypeSet(XType::cmpXType(incomplete)));
  // The subscript alone creates the empty entry that the later `at` calls need.
  openTupleDependencies[tuple];
  // An open tuple depends on itself, which routes pointers and arrays over it into its own set.
  dependsOn[tuple] = tuple;
  return tuple;
}

void XTypeManager::addSubType(XTupleType *tuple, XType const *component) {
  assert(!openTuples.empty() && "no tuple under construction");
  // The size before the push is the index the component will get: a self pointer added second is
  // recorded as position 1.
  if (auto const *p = llvm::dyn_cast<XPointerType>(component))
    if (p->getPointee() == tuple)
      tuple->selfPointerPositions.insert(tuple->components.size());
  // Notes when the innermost tuple refers to one further out. If B is built inside A and receives
  // a pointer to A, that pointer's owner is A, so A is recorded as a dependency of B.
  auto dep = dependsOn.find(component);
  if (dep != dependsOn.end() && dep->second != openTuples.back())
    openTupleDependencies[openTuples.back()].insert(dep->second);
  tuple->components.push_back(component);
}

// Finishes the innermost open tuple in one of two ways: it joins the set of an enclosing tuple it
// depends on, or it enters `types`. In both, an equal tuple already there wins, and the new one is
// deleted together with the types built over it, so the result may differ from what
// `beginGetTupleType` returned.
XTupleType const *XTypeManager::endGetTupleType() {
  assert(!openTuples.empty() && "no tuple under construction");
  XTupleType *tuple = openTuples.back();
  openTuples.pop_back();
  TypeSet over = std::move(typesOverOpenTuple.at(tuple));
  std::set<XTupleType const *> deps =
      std::move(openTupleDependencies.at(tuple));

  if (!openTuples.empty() && !deps.empty()) {
    // The tuple depends on an enclosing tuple still under construction: it
    // is finished together with the innermost such tuple.
    XTupleType const *outer = nullptr;
    // Walks from the innermost open tuple outwards, so the first match is the nearest one depended
    // on.
    for (auto it = openTuples.rbegin(); it != openTuples.rend(); ++it)
      if (deps.count(*it)) {
        outer = *it;
        break;
      }
    assert(outer && "dependency on a tuple that is not under construction");
    // The outer set does not list this tuple as incomplete, so it is now compared by its
    // components, while pointers back to `outer` still compare by creation number. Building the
    // same nested tuple twice inside `outer` is detected here.
    auto inserted = typesOverOpenTuple.at(outer).insert(tuple);
    if (!inserted.second) {
      for (XType const *t : over) {
        // The entry goes before the object does; a stale key could match a new type allocated at
        // the same address.
        dependsOn.erase(t);
        delete t;
      }
      dependsOn.erase(tuple);
      typesOverOpenTuple.erase(tuple);
      openTupleDependencies.erase(tuple);
      delete tuple;
      return static_cast<XTupleType const *>(*inserted.first);
    }
    for (XType const *t : over) {
      typesOverOpenTuple.at(outer).insert(t);
      dependsOn[t] = outer;
    }
    // The remaining dependencies pass to `outer`. With C inside B inside A and C pointing to both,
    // C joins B's set and B inherits the dependency on A, so ending B attaches it to A and not to
    // `types`.
    for (XTupleType const *d : deps)
      if (d != outer)
        openTupleDependencies.at(outer).insert(d);
    typesOverOpenTuple.erase(tuple);
    openTupleDependencies.erase(tuple);
    // Pointers and arrays made over this tuple from now on go to the set of `outer`, since the
    // tuple is not final before `outer` is.
    dependsOn[tuple] = outer;
    return tuple;
  }

  // No open tuple is involved in this one, even if others are still under construction, so its
  // structure is final and it can be compared with all finished types.
  auto inserted = types.insert(tuple);
  if (!inserted.second) {
    for (XType const *t : over) {
      dependsOn.erase(t);
      delete t;
    }
    dependsOn.erase(tuple);
    typesOverOpenTuple.erase(tuple);
    openTupleDependencies.erase(tuple);
    delete tuple;
    return static_cast<XTupleType const *>(*inserted.first);
  }
  for (XType const *t : over) {
    // Without its entry the type counts as finished, and new types over it are made unique in
    // `types` directly.
    dependsOn.erase(t);
    auto placed = types.insert(t);
    if (!placed.second) {
      // Numbers stand in for addresses so the trace is the same on every run.
      llvm::outs() << "t: "
                   << int2string(static_cast<long>(t->getCreationNumber()))
                   << "\n"
                   << "type in set: "
                   << int2string(static_cast<long>(
                          (*placed.first)->getCreationNumber()))
                   << "\n"
                   << "t: " << t->toString() << "\n"
                   << "type in set: " << (*placed.first)->toString() << "\n";
      // Kept alive because the finished tuple, or one nested in it, can have this object as a
      // component.
      strayTypes.push_back(t);
    }
  }
  dependsOn.erase(tuple);
  typesOverOpenTuple.erase(tuple);
  openTupleDependencies.erase(tuple);
  return tuple;
}
