// XACExpr.h - Sums and products (XACExpr), and/or/max/min (XACIExpr).
#ifndef MIRZEL_LIBRARY_TERMS_XACEXPR_H
#define MIRZEL_LIBRARY_TERMS_XACEXPR_H

#include "library/terms/XTerm.h"

#include <cstddef>
#include <set>
#include <string>
#include <vector>

namespace mirzel {
namespace library {

/// Associative and commutative operators: sums and products.
///
/// Construction splices nested terms of the same operator (one level; they are
/// flat already), folds all integer constants into one, exactly (a value
/// beyond 64 bits leaves the constants unfolded), and pads with the neutral
/// element so that every sum and product keeps at least two operands.
/// Since all normalising happens here, sums that differ only in grouping or in
/// operand order compare equal.
class XACExpr : public XExpression {
public:
  enum OpCodes : int { SUM = 0, PROD = 1 };

  /// Equal operands are all kept.
  typedef std::multiset<Handle<XTerm const>, XTerm::cmpXTerm> OperandSet;
  typedef OperandSet::const_iterator const_iterator;

  /// Makes a sum or product over the range [first, last) of term handles.
  template <typename InputIt>
  static Handle<XACExpr> create(XType const *type, OpCodes op, InputIt first,
                                InputIt last) {
    std::vector<Handle<XTerm const>> given;
    for (; first != last; ++first)
      given.push_back(Handle<XTerm const>(*first));
    return Handle<XACExpr>(new XACExpr(type, given, op));
  }
  static Handle<XACExpr> create(XType const *type, OpCodes op,
                                Handle<XTerm const> a, Handle<XTerm const> b);
  static Handle<XACExpr> createSum(XType const *type, Handle<XTerm const> a,
                                   Handle<XTerm const> b);
  static Handle<XACExpr> createProd(XType const *type, Handle<XTerm const> a,
                                    Handle<XTerm const> b);

  OpCodes getOpCode() const { return opCode; }
  OperandSet const &getOperands() const { return operands; }
  const_iterator begin() const { return operands.begin(); }
  const_iterator end() const { return operands.end(); }
  std::size_t getNumOperands() const { return operands.size(); }

  int _compare(XTerm const *other) const override;
  Handle<XTerm const>
  _removeAllConstants(Handle<XTerm const> self) const override;
  std::string getStrExpr(bool withTypes, bool plainLoads) const override;
  std::string getStrExprFlattened(int level, bool plainLoads) const override;

  static bool classof(XTerm const *t) {
    return t->getSubClassId() == XTerm::XACExprId;
  }

private:
  XACExpr(XType const *type, std::vector<Handle<XTerm const>> const &given,
          OpCodes op);

  void flatten(std::vector<Handle<XTerm const>> const &given);
  std::string opText() const;

  OpCodes opCode;
  OperandSet operands;
};

/// Associative, commutative and idempotent operators: and, or, max, min.
///
/// The operands form a set: nested terms of the same operator are spliced and
/// duplicates (equal under cmpXTerm) dropped, keeping the first inserted.
/// Nothing is folded, so a set of one operand or of none stays as it is.
class XACIExpr : public XExpression {
public:
  enum OpCodes : int { AND = 0, OR = 1, MAX = 2, MIN = 3 };

  typedef std::set<Handle<XTerm const>, XTerm::cmpXTerm> OperandSet;
  typedef OperandSet::const_iterator const_iterator;

  /// Makes the term over the range [first, last) of term handles.
  template <typename InputIt>
  static Handle<XACIExpr> create(XType const *type, OpCodes op, InputIt first,
                                 InputIt last) {
    std::vector<Handle<XTerm const>> given;
    for (; first != last; ++first)
      given.push_back(Handle<XTerm const>(*first));
    return Handle<XACIExpr>(new XACIExpr(type, given, op));
  }
  static Handle<XACIExpr> create(XType const *type, OpCodes op,
                                 Handle<XTerm const> a, Handle<XTerm const> b);
  static Handle<XACIExpr> createMax(XType const *type, Handle<XTerm const> a,
                                    Handle<XTerm const> b);
  static Handle<XACIExpr> createMin(XType const *type, Handle<XTerm const> a,
                                    Handle<XTerm const> b);

  OpCodes getOpCode() const { return opCode; }
  /// "and", "or", "max" or "min"; empty for any other value.
  std::string getOpCodeAsString() const;
  OperandSet const &getOperands() const { return operands; }
  const_iterator begin() const { return operands.begin(); }
  const_iterator end() const { return operands.end(); }
  std::size_t getNumOperands() const { return operands.size(); }

  int _compare(XTerm const *other) const override;
  Handle<XTerm const>
  _removeAllConstants(Handle<XTerm const> self) const override;
  std::string getStrExpr(bool withTypes, bool plainLoads) const override;
  std::string getStrExprFlattened(int level, bool plainLoads) const override;

  static bool classof(XTerm const *t) {
    return t->getSubClassId() == XTerm::XACIExprId;
  }

private:
  XACIExpr(XType const *type, std::vector<Handle<XTerm const>> const &given,
           OpCodes op);

  void flatten(std::vector<Handle<XTerm const>> const &given);

  OpCodes opCode;
  OperandSet operands;
};

} // namespace library
} // namespace mirzel

#endif // MIRZEL_LIBRARY_TERMS_XACEXPR_H
