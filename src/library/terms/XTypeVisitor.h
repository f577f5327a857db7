//===- XTypeVisitor.h - Visitor template over the type kinds ----*- C++ -*-===//
//
// The type counterpart of XTermVisitor: one virtual visit per type class,
// dispatch on the type's kind, defaults that climb to the parent class. Its
// one user turns types into solver sorts.
//
//===----------------------------------------------------------------------===//

#ifndef MIRZEL_LIBRARY_TERMS_XTYPEVISITOR_H
#define MIRZEL_LIBRARY_TERMS_XTYPEVISITOR_H

#include "library/terms/XTypes.h"

#include "llvm/Support/ErrorHandling.h"

#include <cassert>

namespace mirzel {
namespace library {

/// Visitor over types with result type R. Types belong to their manager, so
/// the visits take plain pointers.
template <typename R> class XTypeVisitor {
public:
  virtual R visitXTypeDefault(XType const *T) = 0;

  virtual R visitXVoidType(XVoidType const *T) { return visitXTypeDefault(T); }
  virtual R visitXFunctionType(XFunctionType const *T) {
    return visitXTypeDefault(T);
  }
  virtual R visitXScalarType(XScalarType const *T) {
    return visitXTypeDefault(T);
  }
  virtual R visitXAggregateType(XAggregateType const *T) {
    return visitXTypeDefault(T);
  }
  virtual R visitXIntegerType(XIntegerType const *T) {
    return visitXScalarType(T);
  }
  virtual R visitXUnsignedIntegerType(XUnsignedIntegerType const *T) {
    return visitXIntegerType(T);
  }
  virtual R visitXRealType(XRealType const *T) { return visitXScalarType(T); }
  virtual R visitXBooleanType(XBooleanType const *T) {
    return visitXScalarType(T);
  }
  virtual R visitXOpaqueType(XOpaqueType const *T) {
    return visitXScalarType(T);
  }
  virtual R visitXPointerType(XPointerType const *T) {
    return visitXScalarType(T);
  }
  virtual R visitXArrayType(XArrayType const *T) {
    return visitXAggregateType(T);
  }
  virtual R visitXTupleType(XTupleType const *T) {
    return visitXAggregateType(T);
  }

  /// Visits a type of any kind.
  R visitXType(XType const *T) {
    assert(T && "visiting a null type");
    // No default: a kind added to XType::SubClassId without a case here is
    // reported by the compiler.
    switch (T->getSubClassId()) {
    case XType::IntegerTypeId:
      return visitXIntegerType(static_cast<XIntegerType const *>(T));
    case XType::UnsignedIntegerTypeId:
      return visitXUnsignedIntegerType(
          static_cast<XUnsignedIntegerType const *>(T));
    case XType::RealTypeId:
      return visitXRealType(static_cast<XRealType const *>(T));
    case XType::BooleanTypeId:
      return visitXBooleanType(static_cast<XBooleanType const *>(T));
    case XType::OpaqueTypeId:
      return visitXOpaqueType(static_cast<XOpaqueType const *>(T));
    case XType::PointerTypeId:
      return visitXPointerType(static_cast<XPointerType const *>(T));
    case XType::VoidTypeId:
      return visitXVoidType(static_cast<XVoidType const *>(T));
    case XType::TupleTypeId:
      return visitXTupleType(static_cast<XTupleType const *>(T));
    case XType::ArrayTypeId:
      return visitXArrayType(static_cast<XArrayType const *>(T));
    case XType::FunctionTypeId:
      return visitXFunctionType(static_cast<XFunctionType const *>(T));
    }
    llvm_unreachable("type of unknown kind");
  }

protected:
  // Never deleted through this base (its user also derives from a term
  // visitor, whose destructor is the virtual one).
  ~XTypeVisitor() = default;
};

} // namespace library
} // namespace mirzel

#endif // MIRZEL_LIBRARY_TERMS_XTYPEVISITOR_H
