// XOperatorExprs.h - Terms with a fixed number of operands: binary operators,
// comparisons, casts, if-then-else and negations.
#ifndef MIRZEL_LIBRARY_TERMS_XOPERATOREXPRS_H
#define MIRZEL_LIBRARY_TERMS_XOPERATOREXPRS_H

#include "library/terms/XTerm.h"

#include <string>

namespace mirzel {
namespace library {

/// Division, exclusive or, remainder, modulo, difference and the shifts.
///
/// Nothing is folded here: the simplifier decides what may be evaluated. The
/// rounding only changes the brackets of the texts (and what the simplifier
/// does with a division); it never takes part in the order, so two divisions
/// that differ only in rounding are the same term for sets and maps.
class XBinaryOpExpr : public XExpression {
public:
  /// The stored numbers are read by the solver translation and the
  /// simplifiers; do not renumber.
  enum OpCodes : int {
    DIV = 0,
    XOR = 1,
    REM = 2,
    MOD = 3,
    DIFF = 4,
    SHL = 5,
    SHR = 6
  };
  enum Rounding : int { CEIL = 0, FLOOR = 1, NONE = 2 };

  static Handle<XBinaryOpExpr> create(XType const *type, OpCodes op,
                                      Handle<XTerm const> left,
                                      Handle<XTerm const> right,
                                      Rounding rounding);
  /// left - right, unrounded.
  static Handle<XBinaryOpExpr>
  createDiff(XType const *type, Handle<XTerm const> a, Handle<XTerm const> b);
  /// The remainder of a by b, unrounded.
  static Handle<XBinaryOpExpr>
  createRem(XType const *type, Handle<XTerm const> a, Handle<XTerm const> b);

  OpCodes getOpCode() const { return opCode; }
  Handle<XTerm const> getLeft() const { return left; }
  Handle<XTerm const> getRight() const { return right; }
  Rounding getRounding() const { return rounding; }
  /// "/", "xor", "%" (both REM and MOD), "-", "<<" or ">>".
  std::string getOpCodeAsString() const;

  int _compare(XTerm const *other) const override;
  Handle<XTerm const>
  _removeAllConstants(Handle<XTerm const> self) const override;
  std::string getStrExpr(bool withTypes, bool plainLoads) const override;
  std::string getStrExprFlattened(int level, bool plainLoads) const override;

  static bool classof(XTerm const *t) {
    return t->getSubClassId() == XTerm::XBinaryOpExprId;
  }

private:
  XBinaryOpExpr(XType const *type, OpCodes op, Handle<XTerm const> left,
                Handle<XTerm const> right, Rounding rounding);

  std::string bracketed(std::string const &l, std::string const &r) const;

  OpCodes opCode;
  Handle<XTerm const> left;
  Handle<XTerm const> right;
  Rounding rounding;
};

/// The six comparisons; always of boolean type.
///
/// An ordering comparison never sees a boolean operand next to another type:
/// the boolean side is cast to the other side's type when the comparison is
/// made (the left one when both are boolean), so the solver translation
/// meets matching sorts. Equalities are left as they are.
class XCmpExpr : public XExpression {
public:
  /// The stored numbers are read by the solver translation, the normaliser
  /// and the result printer; do not renumber.
  enum OpCodes : int { GT = 0, GE = 1, LT = 2, LE = 3, EQ = 4, NEQ = 5 };

  static Handle<XCmpExpr> create(OpCodes op, Handle<XTerm const> left,
                                 Handle<XTerm const> right);
  static Handle<XCmpExpr> createGT(Handle<XTerm const> a,
                                   Handle<XTerm const> b);
  static Handle<XCmpExpr> createGE(Handle<XTerm const> a,
                                   Handle<XTerm const> b);
  static Handle<XCmpExpr> createLT(Handle<XTerm const> a,
                                   Handle<XTerm const> b);
  static Handle<XCmpExpr> createLE(Handle<XTerm const> a,
                                   Handle<XTerm const> b);
  static Handle<XCmpExpr> createEQ(Handle<XTerm const> a,
                                   Handle<XTerm const> b);
  static Handle<XCmpExpr> createNEQ(Handle<XTerm const> a,
                                    Handle<XTerm const> b);

  /// For callers that wrap the object in a handle themselves (exactly once).
  XCmpExpr(OpCodes op, Handle<XTerm const> left, Handle<XTerm const> right);

  OpCodes getOpCode() const { return opCode; }
  Handle<XTerm const> getLeft() const { return left; }
  Handle<XTerm const> getRight() const { return right; }
  /// ">", ">=", "<", "<=", "=" or "/="; empty for any other value.
  std::string getOpCodeAsString() const;
  /// GT to LE; EQ and NEQ are the equalities.
  bool isOrdering() const { return opCode >= GT && opCode <= LE; }
  /// The operator under which `a op' b` holds exactly when `a op b` fails.
  static OpCodes complement(OpCodes op);

  int _compare(XTerm const *other) const override;
  Handle<XTerm const>
  _removeAllConstants(Handle<XTerm const> self) const override;
  std::string getStrExpr(bool withTypes, bool plainLoads) const override;
  std::string getStrExprFlattened(int level, bool plainLoads) const override;

  static bool classof(XTerm const *t) {
    return t->getSubClassId() == XTerm::XCmpExprId;
  }

private:
  OpCodes opCode;
  Handle<XTerm const> left;
  Handle<XTerm const> right;
};

/// An operand seen at another type. Casts do not show at the pretty-print
/// level in force (2 and above), where they would only clutter bounds.
class XCastExpr : public XExpression {
public:
  static Handle<XCastExpr> create(XType const *target,
                                  Handle<XTerm const> operand);

  Handle<XTerm const> getOperand() const { return operand; }

  int _compare(XTerm const *other) const override;
  /// The operand is not entered: the cast itself is returned.
  Handle<XTerm const>
  _removeAllConstants(Handle<XTerm const> self) const override;
  std::string getStrExpr(bool withTypes, bool plainLoads) const override;
  std::string getStrExprFlattened(int level, bool plainLoads) const override;

  static bool classof(XTerm const *t) {
    return t->getSubClassId() == XTerm::XCastExprId;
  }

private:
  XCastExpr(XType const *target, Handle<XTerm const> operand);

  std::string castText(std::string const &operandText) const;

  Handle<XTerm const> operand;
};

/// If-then-else: a condition and two values.
class XITEExpr : public XExpression {
public:
  static Handle<XITEExpr> create(XType const *type,
                                 Handle<XTerm const> condition,
                                 Handle<XTerm const> thenTerm,
                                 Handle<XTerm const> elseTerm);

  Handle<XTerm const> getCondition() const { return condition; }
  Handle<XTerm const> getThen() const { return thenTerm; }
  Handle<XTerm const> getElse() const { return elseTerm; }

  int _compare(XTerm const *other) const override;
  /// The operands are not entered: the term itself is returned.
  Handle<XTerm const>
  _removeAllConstants(Handle<XTerm const> self) const override;
  std::string getStrExpr(bool withTypes, bool plainLoads) const override;
  std::string getStrExprFlattened(int level, bool plainLoads) const override;

  static bool classof(XTerm const *t) {
    return t->getSubClassId() == XTerm::XITEExprId;
  }

private:
  XITEExpr(XType const *type, Handle<XTerm const> condition,
           Handle<XTerm const> thenTerm, Handle<XTerm const> elseTerm);

  Handle<XTerm const> condition;
  Handle<XTerm const> thenTerm;
  Handle<XTerm const> elseTerm;
};

/// Logical negation.
class XNot : public XExpression {
public:
  static Handle<XNot> create(XType const *type, Handle<XTerm const> operand);

  Handle<XTerm const> getOperand() const { return operand; }

  int _compare(XTerm const *other) const override;
  Handle<XTerm const>
  _removeAllConstants(Handle<XTerm const> self) const override;
  std::string getStrExpr(bool withTypes, bool plainLoads) const override;
  std::string getStrExprFlattened(int level, bool plainLoads) const override;

  static bool classof(XTerm const *t) {
    return t->getSubClassId() == XTerm::XNotId;
  }

private:
  XNot(XType const *type, Handle<XTerm const> operand);

  Handle<XTerm const> operand;
};

/// Arithmetic negation. Not folded: -5 stays a negation of the constant 5,
/// and a negation of a negation stays two terms.
class XNegate : public XExpression {
public:
  /// The negation has the operand's type.
  static Handle<XNegate> create(Handle<XTerm const> operand);
  static Handle<XNegate> create(XType const *type, Handle<XTerm const> operand);

  Handle<XTerm const> getOperand() const { return operand; }

  int _compare(XTerm const *other) const override;
  Handle<XTerm const>
  _removeAllConstants(Handle<XTerm const> self) const override;
  std::string getStrExpr(bool withTypes, bool plainLoads) const override;
  std::string getStrExprFlattened(int level, bool plainLoads) const override;

  static bool classof(XTerm const *t) {
    return t->getSubClassId() == XTerm::XNegateId;
  }

private:
  XNegate(XType const *type, Handle<XTerm const> operand);

  Handle<XTerm const> operand;
};

} // namespace library
} // namespace mirzel

#endif // MIRZEL_LIBRARY_TERMS_XOPERATOREXPRS_H
