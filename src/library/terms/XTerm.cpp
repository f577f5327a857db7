//===- XTerm.cpp - Base of all terms --------------------------------------===//

#include "library/terms/XTerm.h"

#include "common/GlobalFunctions.h"
#include "common/MirzelConfig.h"

#include "llvm/Support/raw_ostream.h"

using namespace mirzel;
using namespace mirzel::library;

namespace {
// Counts up before returning, so the first term gets 1 and 0 is never handed out at the start.
uint64_t nextTermCreationNumber() {
  static uint64_t counter = 0;
  return ++counter;
}
} // namespace

XTermDestructorCallBack::~XTermDestructorCallBack() = default;

TermChecker::~TermChecker() = default;

// Adding the kind number keeps the hashes of XNot and XNegate over one operand apart, as both
// contribute just the operand's hash.
XTerm::XTerm(SubClassId subClassId, XType const *type, bool definedEverywhere,
             unsigned hashContribution)
    : subClassId(subClassId), type(type), definedEverywhere(definedEverywhere),
      hashValue(static_cast<unsigned>(subClassId) + hashContribution),
      creationNumber(nextTermCreationNumber()) {}

// The subclass part is already gone when this runs. Observers may use the address and the base
// data, but must not ask for texts or operands. They are told in the order of registration.
XTerm::~XTerm() {
  for (auto &callBack : destructorCallBacks)
    callBack->termIsDestroyed(this);
  destructorCallBacks.clear();
  conditions.clear();
}

std::string XTerm::numberedName() const {
  return "x" + int2string(static_cast<long>(creationNumber));
}

std::string XTerm::getName(bool withType, bool) const {
  std::string name = numberedName();
  if (withType)
    name += "::" + type->toString();
  return name;
}

// Uses numberedName, not the virtual getName, so the defined name is the number even if a subclass
// has a name of its own.
std::string XTerm::toString(bool withTypes, bool plainLoads) const {
  return "(define " + numberedName() + " " +
         getStrExpr(withTypes, plainLoads) + ")::" + type->toString();
}

XTerm const *XTerm::getID() const { return this; }

// The other term must not be null; cmpXTerm sorts out empty handles before calling. The identity
// test spares a walk through shared subtrees.
int XTerm::compare(XTerm const *other) const {
  if (other == this)
    return 0;
  if (subClassId != other->subClassId)
    return subClassId < other->subClassId ? -1 : 1;
  // The kinds are equal here, which is what lets each _compare cast its argument.
  return _compare(other);
}

std::string XTerm::getSubClassStringID() const {
  return getSubClassStringID(subClassId);
}

std::string XTerm::getSubClassStringID(unsigned kind) {
  switch (kind) {
// Expands the same kind list that fills the SubClassId enumeration, so numbers and texts stay in
// step.
#define XTERM_KIND(Number, Class, Text)                                        \
  case Number:                                                                 \
    return Text;
#include "library/terms/XTermKinds.def"
  default:
    return "unkown";
  }
}

bool mirzel::library::cmpXTerm(Handle<XTerm const> a, Handle<XTerm const> b) {
  return XTerm::cmpXTerm()(a, b);
}

namespace {
// Covers the empty handle for both stream operators. The configuration is read on each call.
std::string configuredText(Handle<XTerm const> const &t) {
  if (!t)
    return "<null>";
  MirzelConfig const *config = getMirzelConfig();
  return t->getStrExprFlattened(config->prettyPrinted,
                                !config->printPointerDereferences);
}
} // namespace

llvm::raw_ostream &mirzel::library::operator<<(llvm::raw_ostream &os,
                                               Handle<XTerm const> t) {
  return os << configuredText(t);
}

std::ostream &mirzel::library::operator<<(std::ostream &os,
                                          Handle<XTerm const> t) {
  return os << configuredText(t);
}

Handle<XTerm const>
XConstant::_removeAllConstants(Handle<XTerm const> self) const {
  return self;
}

Handle<XTerm const>
XMemoryObject::_removeAllConstants(Handle<XTerm const> self) const {
  return self;
}
