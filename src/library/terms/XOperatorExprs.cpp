// XOperatorExprs.cpp - Construction, order, constant removal and texts of the
// operator terms.
#include "library/terms/XOperatorExprs.h"

#include "library/terms/XTypes.h"

#include "llvm/Support/Casting.h"

#include <cstdint>

using namespace mirzel::library;

namespace {

/// Hash contributions wrap as 32-bit unsigned numbers.
unsigned int hashSum(std::uint32_t a, std::uint32_t b) { return a + b; }

/// Comparisons do not own their type and types compare by structure, so the
/// one process-wide boolean type serves them all.
XType const *comparisonType() { return getUnmanagedBooleanType(); }

// Looks at the kind of the type, not at its address, so any boolean type object counts, not just
// the shared one used for comparisons.
bool isBoolean(XTerm const *t) {
  return t->getType()->getSubClassId() == XType::BooleanTypeId;
}

// The one-level text of an operand, used by the getStrExpr methods. The plainLoads flag lands in
// the second parameter of getName, which the base version ignores.
std::string nameOf(Handle<XTerm const> const &t, bool withTypes,
                   bool plainLoads) {
  return t->getName(withTypes, plainLoads);
}

// Steps down one level of the tree. The virtual call leads back into the operand's own
// getStrExprFlattened, so the methods below recurse through here, and an operand used in two
// places is written out twice.
std::string flatOf(Handle<XTerm const> const &t, int level, bool plainLoads) {
  return t->getStrExprFlattened(level, plainLoads);
}

} // namespace

//===----------------------------------------------------------------------===//
// XBinaryOpExpr
//===----------------------------------------------------------------------===//

XBinaryOpExpr::XBinaryOpExpr(XType const *type, OpCodes op,
                             Handle<XTerm const> left,
                             Handle<XTerm const> right, Rounding rounding)
    : XExpression(
          XTerm::XBinaryOpExprId, type,
          left->isDefinedEverywhere() && right->isDefinedEverywhere(),
          hashSum(hashSum(static_cast<std::uint32_t>(op), left->getHashValue()),
                  right->getHashValue())),
      opCode(op), left(left), right(right), rounding(rounding) {}

// Makes a new object on each call, even for operands seen before. Two results with equal parts
// compare as equal but carry different creation numbers, and so different "x" names.
Handle<XBinaryOpExpr> XBinaryOpExpr::create(XType const *type, OpCodes op,
                                            Handle<XTerm const> left,
                                            Handle<XTerm const> right,
                                            Rounding rounding) {
  return Handle<XBinaryOpExpr>(
      new XBinaryOpExpr(type, op, left, right, rounding));
}

Handle<XBinaryOpExpr> XBinaryOpExpr::createDiff(XType const *type,
                                                Handle<XTerm const> a,
                                                Handle<XTerm const> b) {
  return create(type, DIFF, a, b, NONE);
}

// Uses REM and not MOD. Both print as "%", but their opcodes (2 and 3) keep them apart in
// _compare.
Handle<XBinaryOpExpr> XBinaryOpExpr::createRem(XType const *type,
                                               Handle<XTerm const> a,
                                               Handle<XTerm const> b) {
  return create(type, REM, a, b, NONE);
}

std::string XBinaryOpExpr::getOpCodeAsString() const {
  switch (opCode) {
  case DIV:
    return "/";
  case XOR:
    return "xor";
  case REM:
  case MOD:
    return "%";
  case DIFF:
    return "-";
  case SHL:
    return "<<";
  case SHR:
    return ">>";
  }
  // Reached only for a value outside the enumerators. With no default label above, a compiler can
  // warn when a new opcode is left without a text.
  return "";
}

// Orders by opcode first, so a DIV (0) comes before an SHL (5) whatever the operands are. The cast
// relies on XTerm::compare having already matched the kinds. The type is not looked at, and
// operands are compared in place: a xor b and b xor a are different terms, although their hashes,
// being sums, agree.
int XBinaryOpExpr::_compare(XTerm const *other) const {
  XBinaryOpExpr const *o = llvm::cast<XBinaryOpExpr>(other);
  if (opCode != o->opCode)
    return opCode < o->opCode ? -1 : 1;
  if (int c = left->compare(o->left.get()))
    return c;
  return right->compare(o->right.get());
}

Handle<XTerm const>
XBinaryOpExpr::_removeAllConstants(Handle<XTerm const> self) const {
  // Each operand gets its own handle as self, so it can return itself without wrapping its raw
  // this pointer in a second handle. A direct XConstant operand returns itself, so it stays where
  // it is.
  Handle<XTerm const> l = left->_removeAllConstants(left);
  Handle<XTerm const> r = right->_removeAllConstants(right);
  // Returning self avoids a new object and keeps the creation number and the rounding. A CEIL
  // division therefore stays CEIL as long as neither operand changes.
  if (l == left && r == right)
    return self;
  // A rebuilt term loses its rounding, as every rebuilt division does.
  return create(getType(), opCode, l, r, NONE);
}

// Builds the prefix form shared by both text methods, which differ only in how they render l and
// r. The brackets depend on the rounding alone, not on the opcode: a DIFF with NONE gives "(- x3
// x4)", while a DIV with FLOOR puts "/ x3 x4" between floor brackets.
std::string XBinaryOpExpr::bracketed(std::string const &l,
                                     std::string const &r) const {
  std::string open = "(", close = ")";
  // The ceiling and floor brackets lie outside ASCII, so the byte length of the text need not
  // match its width on screen.
  if (rounding == CEIL) {
    open = "\u2308";
    close = "\u2309";
  } else if (rounding == FLOOR) {
    open = "\u230A";
    close = "\u230B";
  }
  return open + getOpCodeAsString() + " " + l + " " + r + close;
}

std::string XBinaryOpExpr::getStrExpr(bool withTypes, bool plainLoads) const {
  return bracketed(nameOf(left, withTypes, plainLoads),
                   nameOf(right, withTypes, plainLoads));
}

std::string XBinaryOpExpr::getStrExprFlattened(int level,
                                               bool plainLoads) const {
  return bracketed(flatOf(left, level, plainLoads),
                   flatOf(right, level, plainLoads));
}

//===----------------------------------------------------------------------===//
// XCmpExpr
//===----------------------------------------------------------------------===//

XCmpExpr::XCmpExpr(OpCodes op, Handle<XTerm const> left,
                   Handle<XTerm const> right)
    : XExpression(
          XTerm::XCmpExprId, comparisonType(),
          left->isDefinedEverywhere() && right->isDefinedEverywhere(),
          hashSum(hashSum(static_cast<std::uint32_t>(op), left->getHashValue()),
                  right->getHashValue())),
      opCode(op), left(left), right(right) {
  // Equalities keep their operands exactly as passed, even when just one side is boolean.
  if (!isOrdering())
    return;
  // The members are named through this because plain left and right are the constructor's
  // parameters here; assigning to those would drop the cast. For b > n with boolean b and integer
  // n, the left member becomes b cast to the type of n and the right one stays n.
  if (isBoolean(this->left.get()))
    this->left = XCastExpr::create(this->right->getType(), this->left);
  else if (isBoolean(this->right.get()))
    this->right = XCastExpr::create(this->left->getType(), this->right);
}

// This negates the result and does not swap the operands: GT becomes LE, not LT. Applying it twice
// gives the first operator back, as in GE to LT to GE.
XCmpExpr::OpCodes XCmpExpr::complement(OpCodes op) {
  switch (op) {
  case GT:
    return LE;
  case GE:
    return LT;
  case LT:
    return GE;
  case LE:
    return GT;
  case EQ:
    return NEQ;
  case NEQ:
    return EQ;
  }
  // A value outside the six operators comes back unchanged.
  return op;
}

// Goes through the constructor, so the operands stored in the result may include a cast that the
// caller did not pass.
Handle<XCmpExpr> XCmpExpr::create(OpCodes op, Handle<XTerm const> left,
                                  Handle<XTerm const> right) {
  return Handle<XCmpExpr>(new XCmpExpr(op, left, right));
}

Handle<XCmpExpr> XCmpExpr::createGT(Handle<XTerm const> a,
                                    Handle<XTerm const> b) {
  return create(GT, a, b);
}

Handle<XCmpExpr> XCmpExpr::createGE(Handle<XTerm const> a,
                                    Handle<XTerm const> b) {
  return create(GE, a, b);
}

Handle<XCmpExpr> XCmpExpr::createLT(Handle<XTerm const> a,
                                    Handle<XTerm const> b) {
  return create(LT, a, b);
}

Handle<XCmpExpr> XCmpExpr::createLE(Handle<XTerm const> a,
                                    Handle<XTerm const> b) {
  return create(LE, a, b);
}

Handle<XCmpExpr> XCmpExpr::createEQ(Handle<XTerm const> a,
                                    Handle<XTerm const> b) {
  return create(EQ, a, b);
}

Handle<XCmpExpr> XCmpExpr::createNEQ(Handle<XTerm const> a,
                                     Handle<XTerm const> b) {
  return create(NEQ, a, b);
}

std::string XCmpExpr::getOpCodeAsString() const {
  switch (opCode) {
  case GT:
    return ">";
  case GE:
    return ">=";
  case LT:
    return "<";
  case LE:
    return "<=";
  case EQ:
    return "=";
  case NEQ:
    return "/=";
  }
  return "";
}

// Opcode first, then left, then right. Mirrored comparisons are not matched up: a < b and b > a
// differ already in the opcode (2 against 0), so a caller that wants them to be one term must
// bring them into one form first.
int XCmpExpr::_compare(XTerm const *other) const {
  XCmpExpr const *o = llvm::cast<XCmpExpr>(other);
  if (opCode != o->opCode)
    return opCode < o->opCode ? -1 : 1;
  if (int c = left->compare(o->left.get()))
    return c;
  return right->compare(o->right.get());
}

// Works on the stored operands, including a cast added by the constructor. Such a cast returns
// itself, so whatever lies beneath it stays untouched.
Handle<XTerm const>
XCmpExpr::_removeAllConstants(Handle<XTerm const> self) const {
  Handle<XTerm const> l = left->_removeAllConstants(left);
  Handle<XTerm const> r = right->_removeAllConstants(right);
  if (l == left && r == right)
    return self;
  // The opcode is kept, and the constructor's check for boolean operands runs again on the new
  // ones.
  return create(opCode, l, r);
}

// Prefix form over operand names, for example "(>= x3 x4)". A cast operand shows up only as its
// number here.
std::string XCmpExpr::getStrExpr(bool withTypes, bool plainLoads) const {
  return "(" + getOpCodeAsString() + " " + nameOf(left, withTypes, plainLoads) +
         " " + nameOf(right, withTypes, plainLoads) + ")";
}

std::string XCmpExpr::getStrExprFlattened(int level, bool plainLoads) const {
  return "(" + getOpCodeAsString() + " " + flatOf(left, level, plainLoads) +
         " " + flatOf(right, level, plainLoads) + ")";
}

//===----------------------------------------------------------------------===//
// XCastExpr
//===----------------------------------------------------------------------===//

XCastExpr::XCastExpr(XType const *target, Handle<XTerm const> operand)
    : XExpression(XTerm::XCastExprId, target, operand->isDefinedEverywhere(),
                  operand->getHashValue()),
      operand(operand) {}

// Does not check whether the operand already has the target type; a cast to the same type is still
// a term of its own.
Handle<XCastExpr> XCastExpr::create(XType const *target,
                                    Handle<XTerm const> operand) {
  return Handle<XCastExpr>(new XCastExpr(target, operand));
}

// The target type has to take part, since one operand may be cast to two types. The hash covers
// only the operand, so such casts share a hash value and only this comparison tells them apart.
int XCastExpr::_compare(XTerm const *other) const {
  XCastExpr const *o = llvm::cast<XCastExpr>(other);
  if (int c = operand->compare(o->operand.get()))
    return c;
  return getType()->compare(o->getType());
}

Handle<XTerm const>
XCastExpr::_removeAllConstants(Handle<XTerm const> self) const {
  // A parent that compares the result with its operand therefore sees no change and is not rebuilt
  // on account of a cast.
  return self;
}

// Names both types by their kind text, not by their full toString form. The source type is read
// from the operand, as the cast stores only the target.
std::string XCastExpr::castText(std::string const &operandText) const {
  return "(cast " + operandText + " from " +
         operand->getType()->getSubClassStringID() + " to " +
         getType()->getSubClassStringID() + ")";
}

// There is no level here, so the one-level text shows the cast even where the flattened text
// leaves it out.
std::string XCastExpr::getStrExpr(bool withTypes, bool plainLoads) const {
  return castText(nameOf(operand, withTypes, plainLoads));
}

std::string XCastExpr::getStrExprFlattened(int level, bool plainLoads) const {
  // The level is handed on unchanged, so casts nested directly inside each other all vanish and
  // the innermost operand's text remains.
  if (level >= 2)
    return flatOf(operand, level, plainLoads);
  return castText(flatOf(operand, level, plainLoads));
}

//===----------------------------------------------------------------------===//
// XITEExpr
//===----------------------------------------------------------------------===//

XITEExpr::XITEExpr(XType const *type, Handle<XTerm const> condition,
                   Handle<XTerm const> thenTerm, Handle<XTerm const> elseTerm)
    : XExpression(
          XTerm::XITEExprId, type,
          condition->isDefinedEverywhere() && thenTerm->isDefinedEverywhere() &&
              elseTerm->isDefinedEverywhere(),
          hashSum(hashSum(condition->getHashValue(), thenTerm->getHashValue()),
                  elseTerm->getHashValue())),
      condition(condition), thenTerm(thenTerm), elseTerm(elseTerm) {}

Handle<XITEExpr> XITEExpr::create(XType const *type,
                                  Handle<XTerm const> condition,
                                  Handle<XTerm const> thenTerm,
                                  Handle<XTerm const> elseTerm) {
  return Handle<XITEExpr>(new XITEExpr(type, condition, thenTerm, elseTerm));
}

// Condition, then-value and else-value are compared in that order. Swapping the two values leaves
// the hash sum as it was, so it is this comparison that separates the two terms.
int XITEExpr::_compare(XTerm const *other) const {
  XITEExpr const *o = llvm::cast<XITEExpr>(other);
  if (int c = condition->compare(o->condition.get()))
    return c;
  if (int c = thenTerm->compare(o->thenTerm.get()))
    return c;
  return elseTerm->compare(o->elseTerm.get());
}

Handle<XTerm const>
XITEExpr::_removeAllConstants(Handle<XTerm const> self) const {
  // Holds even if the condition or a value would change when entered, so an enclosing operator
  // treats this operand as unchanged.
  return self;
}

// The three parts are told apart by position only, without "then" or "else", as in "(if x1 x2
// x3)".
std::string XITEExpr::getStrExpr(bool withTypes, bool plainLoads) const {
  return "(if " + nameOf(condition, withTypes, plainLoads) + " " +
         nameOf(thenTerm, withTypes, plainLoads) + " " +
         nameOf(elseTerm, withTypes, plainLoads) + ")";
}

std::string XITEExpr::getStrExprFlattened(int level, bool plainLoads) const {
  return "(if " + flatOf(condition, level, plainLoads) + " " +
         flatOf(thenTerm, level, plainLoads) + " " +
         flatOf(elseTerm, level, plainLoads) + ")";
}

//===----------------------------------------------------------------------===//
// XNot
//===----------------------------------------------------------------------===//

XNot::XNot(XType const *type, Handle<XTerm const> operand)
    : XExpression(XTerm::XNotId, type, operand->isDefinedEverywhere(),
                  operand->getHashValue()),
      operand(operand) {}

// The caller supplies the result type; unlike a comparison, a negation does not fix it to boolean.
Handle<XNot> XNot::create(XType const *type, Handle<XTerm const> operand) {
  return Handle<XNot>(new XNot(type, operand));
}

// Only the operands decide. Two negations of equal operands are equal terms even if they were
// created with different types.
int XNot::_compare(XTerm const *other) const {
  return operand->compare(llvm::cast<XNot>(other)->operand.get());
}

// Rebuilds only when the operand changed, and then with the type of this term, not that of the new
// operand.
Handle<XTerm const> XNot::_removeAllConstants(Handle<XTerm const> self) const {
  Handle<XTerm const> o = operand->_removeAllConstants(operand);
  if (o == operand)
    return self;
  return create(getType(), o);
}

// Adds no brackets of its own; in the flattened form a comparison operand brings its own, giving
// texts such as "not (> a b)".
std::string XNot::getStrExpr(bool withTypes, bool plainLoads) const {
  return "not " + nameOf(operand, withTypes, plainLoads);
}

std::string XNot::getStrExprFlattened(int level, bool plainLoads) const {
  return "not " + flatOf(operand, level, plainLoads);
}

//===----------------------------------------------------------------------===//
// XNegate
//===----------------------------------------------------------------------===//

XNegate::XNegate(XType const *type, Handle<XTerm const> operand)
    : XExpression(XTerm::XNegateId, type, operand->isDefinedEverywhere(),
                  operand->getHashValue()),
      operand(operand) {}

// Passes on the operand's raw type pointer, which the new term stores as it is, so the type must
// stay alive as long as the negation uses it.
Handle<XNegate> XNegate::create(Handle<XTerm const> operand) {
  return create(operand->getType(), operand);
}

Handle<XNegate> XNegate::create(XType const *type,
                                Handle<XTerm const> operand) {
  return Handle<XNegate>(new XNegate(type, operand));
}

// As with XNot, the type takes no part in the order.
int XNegate::_compare(XTerm const *other) const {
  return operand->compare(llvm::cast<XNegate>(other)->operand.get());
}

Handle<XTerm const>
XNegate::_removeAllConstants(Handle<XTerm const> self) const {
  Handle<XTerm const> o = operand->_removeAllConstants(operand);
  if (o == operand)
    return self;
  // Uses the two-argument create so that a type given explicitly at construction survives the
  // rebuild.
  return create(getType(), o);
}

// The minus is joined to the name, as in "-x5", which sets it apart from a difference, written "(-
// x3 x4)".
std::string XNegate::getStrExpr(bool withTypes, bool plainLoads) const {
  return "-" + nameOf(operand, withTypes, plainLoads);
}

// A double negation shows both signs, since neither the terms nor their texts are folded.
std::string XNegate::getStrExprFlattened(int level, bool plainLoads) const {
  return "-" + flatOf(operand, level, plainLoads);
}
