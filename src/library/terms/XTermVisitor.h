//===- XTermVisitor.h - Visitor template over the term kinds ----*- C++ -*-===//
//
// XTermVisitor<R> has one virtual visit per term class. The dispatcher picks
// the visit from the term's kind; the default of every visit hands the term on
// to the visit of its parent class, so a visitor overrides only the classes it
// cares about and everything else ends in visitXTermDefault.
//
//===----------------------------------------------------------------------===//

#ifndef MIRZEL_LIBRARY_TERMS_XTERMVISITOR_H
#define MIRZEL_LIBRARY_TERMS_XTERMVISITOR_H

#include "library/terms/Handle.h"
#include "library/terms/XACExpr.h"
#include "library/terms/XAccessExprs.h"
#include "library/terms/XConstants.h"
#include "library/terms/XOperatorExprs.h"
#include "library/terms/XTerm.h"
#include "library/terms/XVariable.h"

#include "llvm/Support/ErrorHandling.h"

#include <cassert>

namespace mirzel {
namespace library {

/// Visitor over terms with result type R. Instantiated for checkers (bool),
/// rewriters (Handle<XTerm const>, the empty handle meaning failure), walkers
/// (void), solver translation (void*), degrees (unsigned) and infix texts
/// (std::string).
///
/// Every visit takes its handle by value: dispatch and the defaults make one
/// converting copy per step, so a visit may keep the term beyond the call.
template <typename R> class XTermVisitor {
public:
  virtual R visitXTermDefault(Handle<XTerm const> T) = 0;

  virtual R visitXConstant(Handle<XConstant const> T) {
    return visitXTermDefault(T);
  }
  virtual R visitXIntConstant(Handle<XIntConstant const> T) {
    return visitXConstant(T);
  }
  virtual R visitXRealConstant(Handle<XRealConstant const> T) {
    return visitXConstant(T);
  }
  virtual R visitXBoolConstant(Handle<XBoolConstant const> T) {
    return visitXConstant(T);
  }

  virtual R visitXMemoryObject(Handle<XMemoryObject const> T) {
    return visitXTermDefault(T);
  }
  virtual R visitXVariable(Handle<XVariable const> T) {
    return visitXMemoryObject(T);
  }
  virtual R visitXVariableLoaded(Handle<XVariableLoaded const> T) {
    return visitXVariable(T);
  }
  virtual R visitXDataStructureAccess(Handle<XDataStructureAccess const> T) {
    return visitXMemoryObject(T);
  }
  virtual R visitXArrayAccess(Handle<XArrayAccess const> T) {
    return visitXDataStructureAccess(T);
  }
  virtual R visitXArrayAccessLoaded(Handle<XArrayAccessLoaded const> T) {
    return visitXArrayAccess(T);
  }
  virtual R visitXTupleAccess(Handle<XTupleAccess const> T) {
    return visitXDataStructureAccess(T);
  }
  virtual R visitXTupleAccessLoaded(Handle<XTupleAccessLoaded const> T) {
    return visitXTupleAccess(T);
  }

  virtual R visitXExpression(Handle<XExpression const> T) {
    return visitXTermDefault(T);
  }
  /// Sums and products (XACExpr).
  virtual R visitXAssocExpr(Handle<XACExpr const> T) {
    return visitXExpression(T);
  }
  virtual R visitXACIExpr(Handle<XACIExpr const> T) {
    return visitXExpression(T);
  }
  virtual R visitXBinaryOpExpr(Handle<XBinaryOpExpr const> T) {
    return visitXExpression(T);
  }
  virtual R visitXCmpExpr(Handle<XCmpExpr const> T) {
    return visitXExpression(T);
  }
  virtual R visitXGetElementPtr(Handle<XGetElementPtr const> T) {
    return visitXExpression(T);
  }
  virtual R visitXCastExpr(Handle<XCastExpr const> T) {
    return visitXExpression(T);
  }
  virtual R visitXITEExpr(Handle<XITEExpr const> T) {
    return visitXExpression(T);
  }
  virtual R visitXNot(Handle<XNot const> T) { return visitXExpression(T); }
  virtual R visitXFunctionApp(Handle<XFunctionApp const> T) {
    return visitXExpression(T);
  }
  virtual R visitXArrayAccessIndex(Handle<XArrayAccessIndex const> T) {
    return visitXExpression(T);
  }
  virtual R visitXDSAccessDS(Handle<XDSAccessDS const> T) {
    return visitXExpression(T);
  }
  virtual R visitXInitialValue(Handle<XInitialValue const> T) {
    return visitXExpression(T);
  }
  virtual R visitXNegate(Handle<XNegate const> T) {
    return visitXExpression(T);
  }

  virtual ~XTermVisitor() {}

  /// Visits a term of any kind. The handle must hold a term.
  R _visitXTerm(Handle<XTerm const> T) {
    assert(T && "visiting an empty handle");
    // One case per line of XTermKinds.def and no default: a kind added there
    // without a visit below fails to compile instead of being ignored.
    switch (T->getSubClassId()) {
#define XTERM_KIND(Number, ClassName, Text)                                    \
  case XTerm::ClassName##Id:                                                   \
    return visitKind(Handle<ClassName const>(T));
#include "library/terms/XTermKinds.def"
    }
    llvm_unreachable("term of unknown kind");
  }

private:
  // The visit of each concrete class, chosen by overload. The names do not
  // all follow the class (sums and products go to visitXAssocExpr), so the
  // mapping is spelled out here once.
  R visitKind(Handle<XVariable const> T) { return visitXVariable(T); }
  R visitKind(Handle<XVariableLoaded const> T) {
    return visitXVariableLoaded(T);
  }
  R visitKind(Handle<XArrayAccess const> T) { return visitXArrayAccess(T); }
  R visitKind(Handle<XArrayAccessLoaded const> T) {
    return visitXArrayAccessLoaded(T);
  }
  R visitKind(Handle<XTupleAccess const> T) { return visitXTupleAccess(T); }
  R visitKind(Handle<XTupleAccessLoaded const> T) {
    return visitXTupleAccessLoaded(T);
  }
  R visitKind(Handle<XIntConstant const> T) { return visitXIntConstant(T); }
  R visitKind(Handle<XBoolConstant const> T) { return visitXBoolConstant(T); }
  R visitKind(Handle<XRealConstant const> T) { return visitXRealConstant(T); }
  R visitKind(Handle<XACExpr const> T) { return visitXAssocExpr(T); }
  R visitKind(Handle<XACIExpr const> T) { return visitXACIExpr(T); }
  R visitKind(Handle<XBinaryOpExpr const> T) { return visitXBinaryOpExpr(T); }
  R visitKind(Handle<XCmpExpr const> T) { return visitXCmpExpr(T); }
  R visitKind(Handle<XCastExpr const> T) { return visitXCastExpr(T); }
  R visitKind(Handle<XITEExpr const> T) { return visitXITEExpr(T); }
  R visitKind(Handle<XNot const> T) { return visitXNot(T); }
  R visitKind(Handle<XGetElementPtr const> T) { return visitXGetElementPtr(T); }
  R visitKind(Handle<XFunctionApp const> T) { return visitXFunctionApp(T); }
  R visitKind(Handle<XArrayAccessIndex const> T) {
    return visitXArrayAccessIndex(T);
  }
  R visitKind(Handle<XDSAccessDS const> T) { return visitXDSAccessDS(T); }
  R visitKind(Handle<XInitialValue const> T) { return visitXInitialValue(T); }
  R visitKind(Handle<XNegate const> T) { return visitXNegate(T); }
};

} // namespace library
} // namespace mirzel

#endif // MIRZEL_LIBRARY_TERMS_XTERMVISITOR_H
