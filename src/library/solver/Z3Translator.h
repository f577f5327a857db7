//===- Z3Translator.h - Terms and types into Z3 -----------------*- C++ -*-===//
//
// The one set of rules by which the solver back end and the Z3 simplifier
// translate terms and types into Z3. The two differ where their purposes do:
// the back end decides queries in integer arithmetic and reads memory
// through uninterpreted functions; the simplifier keeps reals and products
// exact and lets a constant stand for every memory access, so that Z3's
// result can be translated back into a term. Those differences are the
// hooks of Z3Translator; every other rule is written here once.
//
//===----------------------------------------------------------------------===//

#ifndef MIRZEL_LIBRARY_SOLVER_Z3TRANSLATOR_H
#define MIRZEL_LIBRARY_SOLVER_Z3TRANSLATOR_H

#include "library/solver/SMTSolverInterface.h"
#include "library/solver/Z3Support.h"
#include "library/terms/Handle.h"
#include "library/terms/XTerms.h"

#include <z3.h>

#include <cstdint>
#include <initializer_list>
#include <utility>
#include <vector>

namespace mirzel {
namespace library {

/// A Z3 session that translates terms and types by the shared rules. Every
/// expression and sort in its caches holds a reference, dropped when a pop
/// removes the entry or when the translator goes.
class Z3Translator : public SMTSolverInterface, protected Z3Session {
public:
  void *visitXTermDefault(Handle<XTerm const> t) override;
  void *visitXIntConstant(Handle<XIntConstant const> t) override;
  void *visitXRealConstant(Handle<XRealConstant const> t) override;
  void *visitXBoolConstant(Handle<XBoolConstant const> t) override;
  void *visitXVariable(Handle<XVariable const> t) override;
  void *visitXVariableLoaded(Handle<XVariableLoaded const> t) override;
  void *visitXArrayAccess(Handle<XArrayAccess const> t) override;
  void *visitXArrayAccessLoaded(Handle<XArrayAccessLoaded const> t) override;
  void *visitXTupleAccess(Handle<XTupleAccess const> t) override;
  void *visitXTupleAccessLoaded(Handle<XTupleAccessLoaded const> t) override;
  void *visitXAssocExpr(Handle<XACExpr const> t) override;
  void *visitXACIExpr(Handle<XACIExpr const> t) override;
  void *visitXBinaryOpExpr(Handle<XBinaryOpExpr const> t) override;
  void *visitXCmpExpr(Handle<XCmpExpr const> t) override;
  void *visitXGetElementPtr(Handle<XGetElementPtr const> t) override;
  void *visitXCastExpr(Handle<XCastExpr const> t) override;
  void *visitXITEExpr(Handle<XITEExpr const> t) override;
  void *visitXNot(Handle<XNot const> t) override;
  void *visitXFunctionApp(Handle<XFunctionApp const> t) override;
  void *visitXArrayAccessIndex(Handle<XArrayAccessIndex const> t) override;
  void *visitXDSAccessDS(Handle<XDSAccessDS const> t) override;
  void *visitXNegate(Handle<XNegate const> t) override;

  void *visitXTypeDefault(XType const *type) override;
  void *visitXVoidType(XVoidType const *type) override;
  void *visitXFunctionType(XFunctionType const *type) override;
  void *visitXIntegerType(XIntegerType const *type) override;
  void *visitXRealType(XRealType const *type) override;
  void *visitXBooleanType(XBooleanType const *type) override;
  void *visitXOpaqueType(XOpaqueType const *type) override;
  void *visitXPointerType(XPointerType const *type) override;
  void *visitXArrayType(XArrayType const *type) override;
  void *visitXTupleType(XTupleType const *type) override;

  void addToCache(Handle<XTerm const> t, void *e) override;
  void _push() override;
  void _pop(unsigned n) override;

protected:
  Z3Translator(
      std::initializer_list<std::pair<char const *, char const *>> parameters,
      unsigned number, bool share = false);
  ~Z3Translator() override;

  //===--------------------------------------------------------------------===//
  // Hooks: where the back end and the simplifier translate differently
  //===--------------------------------------------------------------------===//

  /// The sort of real-typed terms.
  virtual Z3_sort realSort() = 0;
  /// A real constant.
  virtual Z3_ast realConstant(Handle<XRealConstant const> const &t) = 0;
  /// Whether a product of several non-constants is translated as a product;
  /// otherwise a constant stands for it.
  virtual bool exactProducts() const = 0;
  /// Whether integer divisions, remainders and right shifts by constants are
  /// translated; otherwise a constant stands for each.
  virtual bool exactIntegerDivisions() const { return true; }
  /// The term whose constant stands for a binary term without an exact
  /// translation.
  virtual Handle<XTerm const>
  standInFor(Handle<XBinaryOpExpr const> const &t) = 0;
  /// An array access whose type is not a function type.
  virtual Z3_ast arrayElement(Handle<XArrayAccess const> const &t) = 0;
  /// A tuple access.
  virtual Z3_ast tupleField(Handle<XTupleAccess const> const &t) = 0;
  /// An address computation.
  virtual Z3_ast address(Handle<XGetElementPtr const> const &t) = 0;
  /// A function application.
  virtual Z3_ast application(Handle<XFunctionApp const> const &t) = 0;
  /// A cast.
  virtual Z3_ast cast(Handle<XCastExpr const> const &t) = 0;
  /// The condition that an if-then-else over `condition` translates.
  virtual Handle<XTerm const> iteCondition(Handle<XTerm const> const &c) {
    return c;
  }
  /// A comparison with operator NEQ; by default like the other comparisons.
  virtual Z3_ast disequality(Handle<XCmpExpr const> const &t);
  /// Called with every term that a constant or declaration is named after,
  /// under the key that names it.
  virtual void named(uint64_t key, Handle<XTerm const> const &t) {}
  /// Keeps a finished translation alive after the visit returns: a
  /// reference-counted context keeps only its very last result.
  virtual void keepResult(Z3_ast e) = 0;

  //===--------------------------------------------------------------------===//
  // Helpers for the rules and the hooks
  //===--------------------------------------------------------------------===//

  /// Runs `translate` and turns its result into null when Z3 reported an
  /// error meanwhile: an ill-sorted expression must never travel on.
  template <typename F> void *guarded(F translate) {
    unsigned errorsBefore = errorCount;
    Z3_ast result = translate();
    if (errorCount != errorsBefore)
      return nullptr;
    keepResult(result);
    return result;
  }

  /// The translation of a term used as a value; null when it has none or
  /// when it is a function declaration.
  Z3_ast expr(Handle<XTerm const> const &t);
  /// The declaration of a function-typed term; null otherwise.
  Z3_func_decl decl(Handle<XTerm const> const &t);
  /// The sort of `type`; null for none.
  Z3_sort sort(XType const *type) {
    return type ? static_cast<Z3_sort>(getSMTSort(type)) : nullptr;
  }
  /// The uninterpreted constant named after `t`, of the sort of its type;
  /// null when that type has no sort (function types among them).
  Z3_ast constantFor(Handle<XTerm const> const &t);
  /// The uninterpreted declaration named after the function-typed `t`, as
  /// the AST a visit returns.
  Z3_ast declarationFor(Handle<XTerm const> const &t);
  /// Applies `declaration` to the given expressions.
  Z3_ast apply(Z3_func_decl declaration, std::vector<Z3_ast> const &args);
  /// Translates every operand into `out`; false when one has none.
  template <typename Range>
  bool translateAll(Range const &operands, std::vector<Z3_ast> &out) {
    return translateEach(
        operands, [this](Handle<XTerm const> const &t) { return expr(t); },
        out);
  }

  void releaseExpression(void *e) override;
  void releaseSort(void *s) override;

private:
  /// The comparison `t` by the general rule: right operand first.
  Z3_ast comparison(Handle<XCmpExpr const> const &t);
  /// Holds a new sort for the sort cache.
  void *keepSort(Z3_sort s);
};

} // namespace library
} // namespace mirzel

#endif // MIRZEL_LIBRARY_SOLVER_Z3TRANSLATOR_H
