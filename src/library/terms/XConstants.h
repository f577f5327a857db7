//===- XConstants.h - Integer, real and boolean constants -------*- C++ -*-===//
//
// Constants carry a type object of their kind that belongs to no manager.
//
//===----------------------------------------------------------------------===//

#ifndef MIRZEL_LIBRARY_TERMS_XCONSTANTS_H
#define MIRZEL_LIBRARY_TERMS_XCONSTANTS_H

#include "library/terms/XTerm.h"

#include <optional>

namespace llvm {
class Value;
} // namespace llvm

namespace mirzel {
namespace library {

/// A signed 64-bit integer constant. Its value is a mathematical integer:
/// whoever folds constants keeps all 64 bits and never wraps.
class XIntConstant : public XConstant {
public:
  static Handle<XIntConstant> create(long value);

  long getValue() const { return value; }

  int _compare(XTerm const *other) const override;
  std::string getStrExpr(bool withTypes, bool plainLoads) const override;
  std::string getStrExprFlattened(int level, bool plainLoads) const override;

  static bool classof(XTerm const *t) {
    return t->getSubClassId() == XIntConstantId;
  }

private:
  explicit XIntConstant(long value);
  long value;
};

/// Exact folding of 64-bit integer constants. Intermediate values are held
/// in 128 bits, so that the order of the operations cannot matter; the
/// result is known only when it fits 64 bits again. One object folds either
/// a sum or a product.
class ExactInteger {
public:
  explicit ExactInteger(long start) : value(start) {}

  void add(long v);
  void subtract(long v);
  void multiply(long v);

  /// The folded value; none when it lies outside 64 bits.
  std::optional<long> get() const;

private:
  __int128 value;
  bool overflowed = false;
  bool zero = false;
};

/// A real constant. NaN values sort after every other value and equal each
/// other, so that ordered containers stay consistent.
class XRealConstant : public XConstant {
public:
  /// `origin` is the LLVM value the constant came from; it is not kept.
  static Handle<XRealConstant> create(double value,
                                      llvm::Value const *origin = nullptr);

  double getValue() const { return value; }

  int _compare(XTerm const *other) const override;
  std::string getStrExpr(bool withTypes, bool plainLoads) const override;
  std::string getStrExprFlattened(int level, bool plainLoads) const override;

  static bool classof(XTerm const *t) {
    return t->getSubClassId() == XRealConstantId;
  }

private:
  explicit XRealConstant(double value);
  double value;
};

class XBoolConstant : public XConstant {
public:
  static Handle<XBoolConstant> create(bool value);

  bool getValue() const { return value; }

  int _compare(XTerm const *other) const override;
  std::string getStrExpr(bool withTypes, bool plainLoads) const override;
  std::string getStrExprFlattened(int level, bool plainLoads) const override;

  static bool classof(XTerm const *t) {
    return t->getSubClassId() == XBoolConstantId;
  }

private:
  explicit XBoolConstant(bool value);
  bool value;
};

} // namespace library
} // namespace mirzel

#endif // MIRZEL_LIBRARY_TERMS_XCONSTANTS_H
