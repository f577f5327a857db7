//===- XAccessExprs.cpp - Memory accesses, loads and applications ---------===//

#include "library/terms/XAccessExprs.h"

#include "library/terms/XConstants.h"
#include "library/terms/XMemory.h"

#include "common/GlobalFunctions.h"

#include "llvm/Support/Casting.h"

#include <cassert>
#include <cstdint>

using namespace mirzel;
using namespace mirzel::library;

namespace {

/// Term order over possibly empty handles (empty first), as `XTerm::compare`
/// would give it.
int compareTerms(XTerm const *a, XTerm const *b) {
  // Identity goes first: it covers two empty handles and spares a walk over a shared subterm.
  // After the two null tests both pointers can be dereferenced.
  if (a == b)
    return 0;
  if (!a)
    return -1;
  if (!b)
    return 1;
  return a->compare(b);
}

/// Whether `t` is the integer constant 0.
bool isZeroConstant(XTerm const *t) {
  // An empty pointer is accepted and counts as not zero.
  auto *c = llvm::dyn_cast_or_null<XIntConstant>(t);
  return c && c->getValue() == 0;
}

// Text of a direct operand for the getStrExpr methods, which name their operands; `flat` is the
// counterpart that spells them out. Neither accepts an empty handle, so optional operands must be
// tested before the call.
std::string name(Handle<XTerm const> const &t, bool withTypes, bool plain) {
  return t->getName(withTypes, plain);
}

std::string flat(Handle<XTerm const> const &t, int level, bool plain) {
  return t->getStrExprFlattened(level, plain);
}

} // namespace

//===----------------------------------------------------------------------===//
// Array and tuple accesses
//===----------------------------------------------------------------------===//

Handle<XArrayAccess> XArrayAccess::create(XType const *type,
                                          Handle<XTerm const> base,
                                          Handle<XTerm const> index) {
  // Loaded accesses do start with both handles empty, but they call the constructor directly and
  // fill them in later.
  assert(base && index && "array access without base or index");
  bool defined = index->isDefinedEverywhere() && base->isDefinedEverywhere();
  // The sum is symmetric, so swapping base and index gives the same hash; _compare still tells the
  // two apart by looking at the base first.
  unsigned hash = index->getHashValue() + base->getHashValue();
  // Flag and hash are worked out in separate statements beforehand because the order in which
  // arguments are evaluated is unspecified: reading `base` or `index` in this list could meet a
  // handle already moved from.
  return Handle<XArrayAccess>(new XArrayAccess(
      XArrayAccessId, type, defined, hash, std::move(base), std::move(index)));
}

int XArrayAccess::_compare(XTerm const *other) const {
  auto *o = llvm::cast<XArrayAccess>(other);
  // The base decides first, so accesses to one base are neighbours in sorted sets, ordered among
  // themselves by index.
  if (int c = compareTerms(base.get(), o->base.get()))
    return c;
  return compareTerms(index.get(), o->index.get());
}

Handle<XTerm const>
XArrayAccess::_removeAllConstants(Handle<XTerm const> self) const {
  // Only the index is stripped, the base stays as it is. For a[2 * i + 1] the sum drops 1, the
  // product drops 2, and the result is a[i].
  Handle<XTerm const> r = index->_removeAllConstants(index);
  // An index handed back as the same object means nothing changed, and returning `self` passes
  // that signal on to the caller, which tests identity in turn.
  if (r.get() == index.get())
    return self;
  return XArrayAccess::create(getType(), base, r);
}

std::string XArrayAccess::getStrExpr(bool withTypes, bool plainLoads) const {
  return "[" + name(base, withTypes, plainLoads) + " " +
         name(index, withTypes, plainLoads) + "]";
}

std::string XArrayAccess::getStrExprFlattened(int level,
                                              bool plainLoads) const {
  // Element 0 of a dereferenced pointer prints as the dereference alone: "*p" in place of "[*p
  // 0]". Both conditions are needed, so index 1 still prints as "[*p 1]".
  auto *app = llvm::dyn_cast<XFunctionApp>(base.get());
  if (app && app->isDereference() && isZeroConstant(index.get()))
    return flat(base, level, plainLoads);
  return "[" + flat(base, level, plainLoads) + " " +
         flat(index, level, plainLoads) + "]";
}

Handle<XTupleAccess> XTupleAccess::create(XType const *type,
                                          Handle<XTerm const> base,
                                          unsigned fieldNumber) {
  // The result type comes from the caller and is not checked against the base or the field number.
  assert(base && "tuple access without base");
  bool defined = base->isDefinedEverywhere();
  // The field number enters the hash directly, so neighbouring fields of one base have hashes that
  // differ by 1.
  unsigned hash = fieldNumber + base->getHashValue();
  return Handle<XTupleAccess>(new XTupleAccess(
      XTupleAccessId, type, defined, hash, std::move(base), fieldNumber));
}

int XTupleAccess::_compare(XTerm const *other) const {
  auto *o = llvm::cast<XTupleAccess>(other);
  // Field numbers matter just between accesses whose bases are equal.
  if (int c = compareTerms(base.get(), o->base.get()))
    return c;
  // Field numbers are compared as signed 32-bit numbers; the conversion is
  // spelled out to stay clear of implementation-defined narrowing.
  auto asSigned = [](unsigned u) -> int64_t {
    // Values up to 0x7FFFFFFF stay as they are and larger ones have 2^32 subtracted: 0xFFFFFFFF
    // becomes -1 and therefore sorts before field 0.
    return u <= 0x7FFFFFFFu ? int64_t(u) : int64_t(u) - (int64_t(1) << 32);
  };
  int64_t a = asSigned(fieldNumber), b = asSigned(o->fieldNumber);
  return a == b ? 0 : (a < b ? -1 : 1);
}

std::string XTupleAccess::getStrExpr(bool withTypes, bool plainLoads) const {
  return "(select " + name(base, withTypes, plainLoads) + " " +
         std::to_string(fieldNumber) + ")";
}

std::string XTupleAccess::getStrExprFlattened(int level,
                                              bool plainLoads) const {
  return "(select " + flat(base, level, plainLoads) + " " +
         std::to_string(fieldNumber) + ")";
}

//===----------------------------------------------------------------------===//
// Loaded terms
//===----------------------------------------------------------------------===//

XLoadInfo::XLoadInfo(Handle<XTerm const> address, Handle<XMemoryState> state)
    : address(std::move(address)), memoryState(std::move(state)) {
  // `this->` is needed because the parameter of the same name hides the member and has already
  // been moved from.
  assert(this->address && memoryState && "load without address or state");
  // The order matters: the address is first resolved to the object it denotes in this state, and
  // that object is then the key for reading the value. Both results are kept, so texts, comparison
  // and getID work from them without asking the state again.
  memoryObject = memoryState->dereference(this->address);
  loadedValue = memoryState->load(memoryObject);
}

XLoadInfo::~XLoadInfo() = default;

// Finds the load part of a term, or null when the term is not one of the three loaded kinds. `t`
// itself must not be null. Each return converts from the concrete class to its XLoadInfo base,
// which a cast straight from XTerm could not do. A further loaded kind needs a branch here, or
// compareLoaded will find no load part for it.
XLoadInfo const *XLoadInfo::get(XTerm const *t) {
  if (auto *v = llvm::dyn_cast<XVariableLoaded>(t))
    return v;
  if (auto *a = llvm::dyn_cast<XArrayAccessLoaded>(t))
    return a;
  if (auto *u = llvm::dyn_cast<XTupleAccessLoaded>(t))
    return u;
  return nullptr;
}

std::string XLoadInfo::loadText(char const *what, bool withTypes,
                                bool plainLoads) const {
  // With plain loads the value read replaces the load expression altogether, and `what` and the
  // address do not appear. Otherwise a variable load from an address named p prints as "(load var
  // p)".
  if (plainLoads)
    return loadedValue->getStrExpr(withTypes, true);
  return std::string("(load ") + what + " " +
         address->getName(withTypes, false) + ")";
}

std::string XLoadInfo::loadTextFlattened(char const *what, int level,
                                         bool plainLoads) const {
  // Same choice as in loadText, but value and address are spelled out down from `level` instead of
  // being named.
  if (plainLoads)
    return loadedValue->getStrExprFlattened(level, true);
  return std::string("(load ") + what + " " +
         address->getStrExprFlattened(level, false) + ")";
}

/// Loaded terms are equal exactly when the values they read are.
static int compareLoaded(XLoadInfo const *a, XTerm const *other) {
  // Only the values count: loads through different addresses or from different states compare
  // equal when they read equal values. `other` is expected to be a loaded term.
  XLoadInfo const *b = XLoadInfo::get(other);
  assert(b && "loaded term compared with another kind");
  return compareTerms(a->getLoadedValue().get(), b->getLoadedValue().get());
}

// Definedness and hash are those of the address, not of the value read. The address is copied into
// XLoadInfo, and the type is taken from the caller.
XVariableLoaded::XVariableLoaded(XType const *type, Handle<XTerm const> address,
                                 Handle<XMemoryState> state)
    : XVariable(XVariableLoadedId, type, address->isDefinedEverywhere(),
                address->getHashValue(), std::string()),
      XLoadInfo(address, std::move(state)) {
  // Set in the body because numberedName() is called on this object, whose XVariable part has to
  // exist first; the string given to XVariable above is a placeholder.
  setName(numberedName());
}

Handle<XVariableLoaded> XVariableLoaded::create(XType const *type,
                                                Handle<XTerm const> address,
                                                Handle<XMemoryState> state) {
  return Handle<XVariableLoaded>(
      new XVariableLoaded(type, std::move(address), std::move(state)));
}

// Replaces comparison as a variable: the generated name plays no part, so two loads with different
// names can be equal.
int XVariableLoaded::_compare(XTerm const *other) const {
  return compareLoaded(this, other);
}

std::string XVariableLoaded::getStrExpr(bool withTypes, bool plainLoads) const {
  return loadText("var", withTypes, plainLoads);
}

std::string XVariableLoaded::getStrExprFlattened(int level,
                                                 bool plainLoads) const {
  return loadTextFlattened("var", level, plainLoads);
}

// The identity is that of the value read, so separate loads of one value report the same ID.
XTerm const *XVariableLoaded::getID() const { return loadedValue->getID(); }

// Base and index are known only once XLoadInfo has resolved the address, so the XArrayAccess part
// starts with empty handles and the body fills them in. Nothing may read them before that.
// XArrayAccess::create could not be used here, since it rejects empty handles.
XArrayAccessLoaded::XArrayAccessLoaded(XType const *type,
                                       Handle<XTerm const> address,
                                       Handle<XMemoryState> state)
    : XArrayAccess(XArrayAccessLoadedId, type, address->isDefinedEverywhere(),
                   address->getHashValue(), Handle<XTerm const>(),
                   Handle<XTerm const>()),
      XLoadInfo(address, std::move(state)) {
  // `memoryObject` is the resolved target of the address, and its own index and base become those
  // of this term. Code that handles plain array accesses can then ask a loaded one the same
  // questions.
  auto *access = llvm::dyn_cast<XArrayAccess>(memoryObject.get());
  assert(access && "loaded array access over an object that is no array "
                   "access");
  // Without assertions an object of another kind reaches this test, and then both handles stay
  // empty.
  if (access) {
    index = access->getIndex();
    base = access->getBase();
  }
}

Handle<XArrayAccessLoaded>
XArrayAccessLoaded::create(XType const *type, Handle<XTerm const> address,
                           Handle<XMemoryState> state) {
  return Handle<XArrayAccessLoaded>(
      new XArrayAccessLoaded(type, std::move(address), std::move(state)));
}

// Overrides the comparison by base and index that XArrayAccess would supply; the value read
// decides instead.
int XArrayAccessLoaded::_compare(XTerm const *other) const {
  return compareLoaded(this, other);
}

std::string XArrayAccessLoaded::getStrExpr(bool withTypes,
                                           bool plainLoads) const {
  return loadText("arrayAcc", withTypes, plainLoads);
}

std::string XArrayAccessLoaded::getStrExprFlattened(int level,
                                                    bool plainLoads) const {
  return loadTextFlattened("arrayAcc", level, plainLoads);
}

// As with loaded variables, this is the ID of the value read, not of the array element it was read
// from.
XTerm const *XArrayAccessLoaded::getID() const { return loadedValue->getID(); }

// Works in two steps like the loaded array access: an empty base and field number 0 are
// placeholders until the address has been resolved and the body copies the real ones.
XTupleAccessLoaded::XTupleAccessLoaded(XType const *type,
                                       Handle<XTerm const> address,
                                       Handle<XMemoryState> state)
    : XTupleAccess(XTupleAccessLoadedId, type, address->isDefinedEverywhere(),
                   address->getHashValue(), Handle<XTerm const>(), 0),
      XLoadInfo(address, std::move(state)) {
  // Must come after the XLoadInfo part is built, since that is where `memoryObject` gets its
  // value.
  auto *access = llvm::dyn_cast<XTupleAccess>(memoryObject.get());
  assert(access && "loaded tuple access over an object that is no tuple "
                   "access");
  if (access) {
    fieldNumber = access->getFieldNumber();
    base = access->getBase();
  }
}

Handle<XTupleAccessLoaded>
XTupleAccessLoaded::create(XType const *type, Handle<XTerm const> address,
                           Handle<XMemoryState> state) {
  return Handle<XTupleAccessLoaded>(
      new XTupleAccessLoaded(type, std::move(address), std::move(state)));
}

// Base and field number are ignored here, so loads of different fields are equal if they read
// equal values.
int XTupleAccessLoaded::_compare(XTerm const *other) const {
  return compareLoaded(this, other);
}

std::string XTupleAccessLoaded::getStrExpr(bool withTypes,
                                           bool plainLoads) const {
  return loadText("tupleAcc", withTypes, plainLoads);
}

std::string XTupleAccessLoaded::getStrExprFlattened(int level,
                                                    bool plainLoads) const {
  return loadTextFlattened("tupleAcc", level, plainLoads);
}

XTerm const *XTupleAccessLoaded::getID() const { return loadedValue->getID(); }

//===----------------------------------------------------------------------===//
// getelementptr
//===----------------------------------------------------------------------===//

XGetElementPtr::XGetElementPtr(XType const *type, bool definedEverywhere,
                               unsigned hashContribution,
                               Handle<XTerm const> base,
                               Handle<XTerm const> offset,
                               std::list<Handle<XTerm const>> indices)
    : XExpression(XGetElementPtrId, type, definedEverywhere, hashContribution),
      base(std::move(base)), offset(std::move(offset)),
      indices(std::move(indices)) {}

Handle<XGetElementPtr>
XGetElementPtr::create(XType const *type, Handle<XTerm const> base,
                       Handle<XTerm const> offset,
                       std::list<Handle<XTerm const>> const &indices) {
  // The offset is required while the base may be empty, so code working on these terms must test
  // `base` before using it.
  assert(offset && "getelementptr without offset");
  // An empty base is the null pointer: defined, and no hash of its own.
  bool defined =
      (!base || base->isDefinedEverywhere()) && offset->isDefinedEverywhere();
  unsigned hash = offset->getHashValue() + (base ? base->getHashValue() : 0);
  // The handles in `indices` must not be empty, as each is dereferenced here. Since hashes are
  // added, the order of the indices does not show in the hash; _compare does look at it.
  for (auto const &i : indices) {
    defined = defined && i->isDefinedEverywhere();
    hash += i->getHashValue();
  }
  return Handle<XGetElementPtr>(new XGetElementPtr(
      type, defined, hash, std::move(base), std::move(offset), indices));
}

int XGetElementPtr::_compare(XTerm const *other) const {
  auto *o = llvm::cast<XGetElementPtr>(other);
  // Comparing the counts first means that a term with one index precedes a term with two, whatever
  // their bases, and that the loop at the end can run both lists on a single end test.
  if (indices.size() != o->indices.size())
    return indices.size() < o->indices.size() ? -1 : 1;
  // An empty base sorts before any other, which compareTerms takes care of.
  if (int c = compareTerms(base.get(), o->base.get()))
    return c;
  if (int c = compareTerms(offset.get(), o->offset.get()))
    return c;
  for (auto a = indices.begin(), b = o->indices.begin(); a != indices.end();
       ++a, ++b)
    if (int c = compareTerms(a->get(), b->get()))
      return c;
  return 0;
}

Handle<XTerm const>
XGetElementPtr::_removeAllConstants(Handle<XTerm const> self) const {
  // Constants in base, offset and indices all stay. Returning `self` tells a caller such as
  // stripConstants that this operand did not change.
  return self;
}

std::string XGetElementPtr::getStrExpr(bool withTypes, bool plainLoads) const {
  // Without a base, offset and indices are left out of the text although _compare looks at them,
  // so terms that differ can print alike. The text is therefore no substitute for comparison.
  if (!base)
    return "(getElementPtr null)";
  // Blanks stand between the operands with none before the bracket, as in "(getElementPtr p 0 i)",
  // unlike function applications, which end in a blank.
  std::string s = "(getElementPtr " + name(base, withTypes, plainLoads) + " " +
                  name(offset, withTypes, plainLoads);
  for (auto const &i : indices)
    s += " " + name(i, withTypes, plainLoads);
  return s + ")";
}

std::string XGetElementPtr::getStrExprFlattened(int level,
                                                bool plainLoads) const {
  // Tested first because `flat` would dereference the empty handle.
  if (!base)
    return "(getElementPtr null)";
  std::string s = "(getElementPtr " + flat(base, level, plainLoads) + " " +
                  flat(offset, level, plainLoads);
  for (auto const &i : indices)
    s += " " + flat(i, level, plainLoads);
  return s + ")";
}

//===----------------------------------------------------------------------===//
// Function applications
//===----------------------------------------------------------------------===//

XFunctionApp::XFunctionApp(XType const *type, bool definedEverywhere,
                           unsigned hashContribution,
                           Handle<XTerm const> function,
                           std::vector<Handle<XTerm const>> arguments,
                           Handle<XMemoryState> state)
    : XExpression(XFunctionAppId, type, definedEverywhere, hashContribution),
      function(std::move(function)), arguments(std::move(arguments)),
      memoryState(std::move(state)) {}

Handle<XFunctionApp>
XFunctionApp::make(Handle<XTerm const> function,
                   std::vector<Handle<XTerm const>> arguments,
                   Handle<XMemoryState> state) {
  // Both create overloads end here, so the checks, the type, the flag and the hash are settled in
  // one place.
  assert(function && "application without function");
  auto *ft = llvm::dyn_cast<XFunctionType>(function->getType());
  assert(ft && "applied term is not of a function type");
  // The application has the result type of the function's type. If the function term has some
  // other type and assertions are off, that type is used unchanged.
  XType const *type = ft ? ft->getResultType() : function->getType();
  bool defined = function->isDefinedEverywhere();
  unsigned hash = function->getHashValue();
  // One argument that is not defined everywhere makes the whole application so. The hash ignores
  // argument order, so f(a, b) and f(b, a) share it; the memory state enters neither the flag nor
  // the hash.
  for (auto const &a : arguments) {
    defined = defined && a->isDefinedEverywhere();
    hash += a->getHashValue();
  }
  // All reads of `function` and `arguments` are finished by now, so the handles can be moved.
  return Handle<XFunctionApp>(
      new XFunctionApp(type, defined, hash, std::move(function),
                       std::move(arguments), std::move(state)));
}

Handle<XFunctionApp> XFunctionApp::create(Handle<XTerm const> function,
                                          Handle<XTerm const> argument) {
  // The empty state marks an application that was given no memory state.
  return make(std::move(function), {std::move(argument)},
              Handle<XMemoryState>());
}

Handle<XFunctionApp> XFunctionApp::create(Handle<XTerm const> function,
                                          Handle<XTerm const> argument,
                                          Handle<XMemoryState> state) {
  return make(std::move(function), {std::move(argument)}, std::move(state));
}

bool XFunctionApp::isDereference() const {
  // Recognised by name alone: the applied term must be a variable called "Deref". The test for an
  // argument lets callers use arguments.front() once this returns true.
  auto *v = llvm::dyn_cast<XVariable>(function.get());
  return v && v->getVarName() == "Deref" && !arguments.empty();
}

int XFunctionApp::_compare(XTerm const *other) const {
  auto *o = llvm::cast<XFunctionApp>(other);
  // Equal counts are a precondition of the loop below, which indexes both vectors with the same
  // `i`. An application with fewer arguments comes first, whatever the function.
  if (arguments.size() != o->arguments.size())
    return arguments.size() < o->arguments.size() ? -1 : 1;
  if (int c = compareTerms(function.get(), o->function.get()))
    return c;
  // Arguments are compared by position, and the first difference decides. The memory state is not
  // compared, so applications that differ only in it are equal.
  for (size_t i = 0; i < arguments.size(); ++i)
    if (int c = compareTerms(arguments[i].get(), o->arguments[i].get()))
      return c;
  return 0;
}

Handle<XTerm const>
XFunctionApp::_removeAllConstants(Handle<XTerm const> self) const {
  // Arguments keep their constants: f(x + 1) stays f(x + 1) even where an enclosing term is being
  // stripped.
  return self;
}

std::string XFunctionApp::getStrExpr(bool withTypes, bool plainLoads) const {
  std::string s = "(" + name(function, withTypes, plainLoads) + " ";
  // A blank follows each argument, the last included, giving "(f x )". Dereferences get no special
  // form here, only in the flattened text.
  for (auto const &a : arguments)
    s += name(a, withTypes, plainLoads) + " ";
  return s + ")";
}

std::string XFunctionApp::getStrExprFlattened(int level,
                                              bool plainLoads) const {
  // Prints "*p" from the first argument alone; the function's name and further arguments are
  // dropped. XArrayAccess relies on this form when it hides an index of 0.
  if (isDereference())
    return "*" + flat(arguments.front(), level, plainLoads);
  std::string s = "(" + flat(function, level, plainLoads) + " ";
  for (auto const &a : arguments)
    s += flat(a, level, plainLoads) + " ";
  return s + ")";
}

//===----------------------------------------------------------------------===//
// Index, basis and initial value
//===----------------------------------------------------------------------===//

XArrayAccessIndex::XArrayAccessIndex(Handle<XArrayAccess const> access)
    : XExpression(XArrayAccessIndexId, getUnmanagedIntegerType(),
                  access->isDefinedEverywhere(), access->getHashValue()),
      access(std::move(access)) {}

Handle<XArrayAccessIndex>
XArrayAccessIndex::create(Handle<XArrayAccess const> access) {
  // The constructor reads the flag and the hash through this handle, so it has to be set.
  assert(access && "index of no access");
  return Handle<XArrayAccessIndex>(new XArrayAccessIndex(std::move(access)));
}

int XArrayAccessIndex::_compare(XTerm const *other) const {
  // The whole access is compared, not just its index, so the index of a[i] and the index of b[i]
  // are different terms.
  return compareTerms(access.get(),
                      llvm::cast<XArrayAccessIndex>(other)->access.get());
}

Handle<XTerm const>
XArrayAccessIndex::_removeAllConstants(Handle<XTerm const> self) const {
  // The work is left to the access, which strips its index: the index of a[i + 1] becomes the
  // index of a[i].
  Handle<XTerm const> r = access->_removeAllConstants(access);
  if (r.get() == static_cast<XTerm const *>(access.get()))
    return self;
  // An array access without constants is again an array access.
  return XArrayAccessIndex::create(Handle<XArrayAccess const>(r));
}

std::string XArrayAccessIndex::getStrExpr(bool withTypes,
                                          bool plainLoads) const {
  // Plain text shows just the index expression, so the indices of a[i] and b[i] both print as "i"
  // though they are not equal.
  if (plainLoads)
    return access->getIndex()->getStrExpr(withTypes, true);
  return "(index " + access->getName(withTypes, false) + ")";
}

std::string XArrayAccessIndex::getStrExprFlattened(int level,
                                                   bool plainLoads) const {
  if (plainLoads)
    return access->getIndex()->getStrExprFlattened(level, true);
  return "(index " + access->getStrExprFlattened(level, false) + ")";
}

// The term takes the type of the access's base. The XExpression part is built before the members,
// so the parameter is still filled when its type, flag and hash are read, and is moved from only
// afterwards.
XDSAccessDS::XDSAccessDS(Handle<XDataStructureAccess const> access)
    : XExpression(XDSAccessDSId, access->getBase()->getType(),
                  access->isDefinedEverywhere(), access->getHashValue()),
      access(std::move(access)) {}

Handle<XDSAccessDS>
XDSAccessDS::create(Handle<XDataStructureAccess const> access) {
  assert(access && "basis of no access");
  return Handle<XDSAccessDS>(new XDSAccessDS(std::move(access)));
}

int XDSAccessDS::_compare(XTerm const *other) const {
  // Ordering goes by the access and not by its base: two different fields of one base give two
  // different terms.
  return compareTerms(access.get(),
                      llvm::cast<XDSAccessDS>(other)->access.get());
}

Handle<XTerm const>
XDSAccessDS::_removeAllConstants(Handle<XTerm const> self) const {
  // Unlike XArrayAccessIndex, the access is not stripped and the same term comes back.
  return self;
}

std::string XDSAccessDS::getStrExpr(bool withTypes, bool plainLoads) const {
  // Plain text is the base itself; otherwise the access is wrapped, as in "(basis ...)", with
  // loads inside it left in their load form.
  if (plainLoads)
    return access->getBase()->getStrExpr(withTypes, true);
  return "(basis " + access->getName(withTypes, false) + ")";
}

std::string XDSAccessDS::getStrExprFlattened(int level, bool plainLoads) const {
  if (plainLoads)
    return access->getBase()->getStrExprFlattened(level, true);
  return "(basis " + access->getStrExprFlattened(level, false) + ")";
}

// The term counts as defined everywhere even if its operand does not. The hash contribution is the
// operand's hash unchanged.
XInitialValue::XInitialValue(XType const *type, Handle<XTerm const> operand)
    : XExpression(XInitialValueId, type, true, operand->getHashValue()),
      operand(std::move(operand)) {}

Handle<XInitialValue> XInitialValue::create(Handle<XTerm const> operand) {
  assert(operand && "initial value of no term");
  // Read into a local before the operand is moved; as an argument of the call below it might be
  // evaluated after the move.
  XType const *type = operand->getType();
  return Handle<XInitialValue>(new XInitialValue(type, std::move(operand)));
}

// For callers that fix the type themselves, as _removeAllConstants does; the operand's own type is
// not consulted.
Handle<XInitialValue> XInitialValue::create(XType const *type,
                                            Handle<XTerm const> operand) {
  assert(operand && "initial value of no term");
  return Handle<XInitialValue>(new XInitialValue(type, std::move(operand)));
}

int XInitialValue::_compare(XTerm const *other) const {
  // The operand alone decides, so a type given separately does not make two terms differ here.
  return compareTerms(operand.get(),
                      llvm::cast<XInitialValue>(other)->operand.get());
}

Handle<XTerm const>
XInitialValue::_removeAllConstants(Handle<XTerm const> self) const {
  // The initial value of x + 1 becomes the initial value of x.
  Handle<XTerm const> r = operand->_removeAllConstants(operand);
  if (r.get() == operand.get())
    return self;
  // Keeps this term's type, because stripping may return an operand of a different type, such as a
  // new constant 0 when nothing else was left.
  return XInitialValue::create(getType(), r);
}

std::string XInitialValue::getStrExpr(bool withTypes, bool plainLoads) const {
  // The prefix is joined without a bracket or blank, so an operand named x gives "i_x".
  return "i_" + name(operand, withTypes, plainLoads);
}

std::string XInitialValue::getStrExprFlattened(int level,
                                               bool plainLoads) const {
  return "i_" + flat(operand, level, plainLoads);
}
