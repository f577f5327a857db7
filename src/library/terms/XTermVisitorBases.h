//===- XTermVisitorBases.h - Checkers, walkers and rewriters ----*- C++ -*-===//
//
// The recursion over the term tree that most visitors share. A concrete
// visitor writes only its leaves (constants, variables) and its special
// cases; the bases descend into every composite term through the virtual
// visitXTerm, so an override of visitXTerm sees every child.
//
//===----------------------------------------------------------------------===//

#ifndef MIRZEL_LIBRARY_TERMS_XTERMVISITORBASES_H
#define MIRZEL_LIBRARY_TERMS_XTERMVISITORBASES_H

#include "library/terms/XMemory.h"
#include "library/terms/XTermVisitor.h"

#include <initializer_list>

namespace mirzel {
namespace library {

/// Checkers: a composite term asks its children in order and stops at the
/// first answer that decides it (false for a conjunction of the children,
/// true for a disjunction); when no child decides, it answers the other
/// value. A kind that no visit handles writes "undefined: <kind>" and
/// answers true.
class XTermCheckingVisitor : public XTermVisitor<bool> {
public:
  bool visitXTermDefault(Handle<XTerm const> T) override;

  bool visitXVariableLoaded(Handle<XVariableLoaded const> T) override;
  bool visitXArrayAccess(Handle<XArrayAccess const> T) override;
  bool visitXArrayAccessLoaded(Handle<XArrayAccessLoaded const> T) override;
  bool visitXTupleAccess(Handle<XTupleAccess const> T) override;
  bool visitXTupleAccessLoaded(Handle<XTupleAccessLoaded const> T) override;
  bool visitXAssocExpr(Handle<XACExpr const> T) override;
  bool visitXACIExpr(Handle<XACIExpr const> T) override;
  bool visitXBinaryOpExpr(Handle<XBinaryOpExpr const> T) override;
  bool visitXCmpExpr(Handle<XCmpExpr const> T) override;
  bool visitXGetElementPtr(Handle<XGetElementPtr const> T) override;
  bool visitXCastExpr(Handle<XCastExpr const> T) override;
  bool visitXITEExpr(Handle<XITEExpr const> T) override;
  bool visitXNot(Handle<XNot const> T) override;
  bool visitXFunctionApp(Handle<XFunctionApp const> T) override;
  bool visitXArrayAccessIndex(Handle<XArrayAccessIndex const> T) override;
  bool visitXDSAccessDS(Handle<XDSAccessDS const> T) override;
  bool visitXInitialValue(Handle<XInitialValue const> T) override;
  bool visitXNegate(Handle<XNegate const> T) override;

  /// Entry point; every child is asked through it.
  virtual bool visitXTerm(Handle<XTerm const> T);

protected:
  /// `Decisive` is the child answer that decides a composite term.
  explicit XTermCheckingVisitor(bool Decisive) : decisive(Decisive) {}

private:
  /// Asks the children in order up to the first decisive answer.
  template <typename Range> bool ask(Range const &Children);
  bool ask(std::initializer_list<Handle<XTerm const>> Children);

  bool decisive;
};

/// Checkers that answer the conjunction of their children's answers,
/// stopping at the first false.
class XTermBooleanVisitor : public XTermCheckingVisitor {
protected:
  XTermBooleanVisitor() : XTermCheckingVisitor(false) {}
};

/// Walkers: every child of a composite term is visited; subclasses collect
/// what they need. A kind that no visit handles writes "undefined: <kind>".
///
/// Initial values are deliberately not entered: the variable inside i_x is
/// not a current variable, and walkers that want it define their own visit.
class XTermVoidVisitor : public XTermVisitor<void> {
public:
  void visitXTermDefault(Handle<XTerm const> T) override;

  void visitXVariableLoaded(Handle<XVariableLoaded const> T) override;
  void visitXArrayAccess(Handle<XArrayAccess const> T) override;
  void visitXArrayAccessLoaded(Handle<XArrayAccessLoaded const> T) override;
  void visitXTupleAccess(Handle<XTupleAccess const> T) override;
  void visitXTupleAccessLoaded(Handle<XTupleAccessLoaded const> T) override;
  void visitXAssocExpr(Handle<XACExpr const> T) override;
  void visitXACIExpr(Handle<XACIExpr const> T) override;
  void visitXBinaryOpExpr(Handle<XBinaryOpExpr const> T) override;
  void visitXCmpExpr(Handle<XCmpExpr const> T) override;
  void visitXGetElementPtr(Handle<XGetElementPtr const> T) override;
  void visitXCastExpr(Handle<XCastExpr const> T) override;
  void visitXITEExpr(Handle<XITEExpr const> T) override;
  void visitXNot(Handle<XNot const> T) override;
  void visitXFunctionApp(Handle<XFunctionApp const> T) override;
  void visitXArrayAccessIndex(Handle<XArrayAccessIndex const> T) override;
  void visitXDSAccessDS(Handle<XDSAccessDS const> T) override;
  void visitXNegate(Handle<XNegate const> T) override;

  /// Entry point; every child is visited through it.
  virtual void visitXTerm(Handle<XTerm const> T);

protected:
  XTermVoidVisitor() = default;
};

/// Rewriters: a composite term is rebuilt from its rewritten children, and
/// the empty handle means failure. Where nothing changed the visited term
/// itself is returned, so unchanged subterms stay shared.
///
/// Failure policy: most kinds pass a failed child up (the whole term fails);
/// sums, products, maxima and minima drop the failed operand, and a binary
/// expression falls back to its other operand, so a failure below them can
/// give a smaller term instead.
class XTermXTermVisitor : public XTermVisitor<Handle<XTerm const>> {
public:
  Handle<XTerm const> visitXTermDefault(Handle<XTerm const> T) override;

  Handle<XTerm const> visitXArrayAccess(Handle<XArrayAccess const> T) override;
  Handle<XTerm const> visitXTupleAccess(Handle<XTupleAccess const> T) override;
  Handle<XTerm const> visitXAssocExpr(Handle<XACExpr const> T) override;
  Handle<XTerm const> visitXACIExpr(Handle<XACIExpr const> T) override;
  Handle<XTerm const>
  visitXBinaryOpExpr(Handle<XBinaryOpExpr const> T) override;
  Handle<XTerm const> visitXCmpExpr(Handle<XCmpExpr const> T) override;
  Handle<XTerm const>
  visitXGetElementPtr(Handle<XGetElementPtr const> T) override;
  Handle<XTerm const> visitXCastExpr(Handle<XCastExpr const> T) override;
  Handle<XTerm const> visitXITEExpr(Handle<XITEExpr const> T) override;
  Handle<XTerm const> visitXNot(Handle<XNot const> T) override;
  Handle<XTerm const> visitXFunctionApp(Handle<XFunctionApp const> T) override;
  Handle<XTerm const>
  visitXArrayAccessIndex(Handle<XArrayAccessIndex const> T) override;
  Handle<XTerm const> visitXDSAccessDS(Handle<XDSAccessDS const> T) override;
  Handle<XTerm const>
  visitXInitialValue(Handle<XInitialValue const> T) override;
  Handle<XTerm const> visitXNegate(Handle<XNegate const> T) override;

  /// Entry point; every child is rewritten through it.
  virtual Handle<XTerm const> visitXTerm(Handle<XTerm const> T);

protected:
  /// Strict: a child without a result makes its parent fail, and a rebuilt
  /// term keeps all of the old one but its children. Otherwise (the default)
  /// sums, products, maxima and minima drop such an operand, and a binary
  /// operation falls back to its other side and is rebuilt without
  /// rounding.
  explicit XTermXTermVisitor(bool Strict = false) : strict(Strict) {}

  /// Rewrites the operands of a sum, product, maximum or minimum. With
  /// DropFailed an operand without a result is left out and a single
  /// operand left stands for the term; without it the term fails.
  Handle<XTerm const> rewriteOperands(Handle<XACExpr const> T, bool DropFailed);
  Handle<XTerm const> rewriteOperands(Handle<XACIExpr const> T,
                                      bool DropFailed);

  /// Rewrites the function and the arguments of an application; a rebuilt
  /// application is bound to `State`.
  Handle<XTerm const> rewriteFunctionApp(Handle<XFunctionApp const> T,
                                         Handle<XMemoryState> State);

  bool strict;
};

/// Rewriters over an abstract memory: loaded terms are read again through
/// the visitor's memory state (their class follows what the new address
/// denotes there), and rebuilt function applications are bound to it.
class XTermXTermVisitorWithMemoryState : public XTermXTermVisitor {
public:
  Handle<XTerm const>
  visitXVariableLoaded(Handle<XVariableLoaded const> T) override;
  Handle<XTerm const>
  visitXArrayAccessLoaded(Handle<XArrayAccessLoaded const> T) override;
  Handle<XTerm const>
  visitXTupleAccessLoaded(Handle<XTupleAccessLoaded const> T) override;
  Handle<XTerm const> visitXFunctionApp(Handle<XFunctionApp const> T) override;

protected:
  explicit XTermXTermVisitorWithMemoryState(Handle<XMemoryState> MemoryState,
                                            bool Strict = false)
      : XTermXTermVisitor(Strict), memoryState(MemoryState) {}

  Handle<XMemoryState> memoryState;

private:
  /// The algorithm shared by the three loaded kinds.
  Handle<XTerm const> reload(Handle<XTerm const> T, Handle<XTerm const> Address,
                             Handle<XTerm const> LoadedValue,
                             Handle<XMemoryState> TermState);
};

} // namespace library
} // namespace mirzel

#endif // MIRZEL_LIBRARY_TERMS_XTERMVISITORBASES_H
