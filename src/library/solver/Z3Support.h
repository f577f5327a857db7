//===- Z3Support.h - What the Z3 back ends share ----------------*- C++ -*-===//
//
// The session under both Z3 back ends (the context with its error handling)
// and the helpers the shared translator (Z3Translator.h) builds expressions
// from: the naming of constants by term identity and the expressions made
// the same way wherever they occur.
//
//===----------------------------------------------------------------------===//

#ifndef MIRZEL_LIBRARY_SOLVER_Z3SUPPORT_H
#define MIRZEL_LIBRARY_SOLVER_Z3SUPPORT_H

#include "library/solver/SMTSolverInterface.h"
#include "library/terms/Handle.h"
#include "library/terms/XTerms.h"

#include <z3.h>

#include <cstdint>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

namespace mirzel {
namespace library {

struct Z3ContextRecord;

/// A reference-counted Z3 context with a solver of its own, inherited by a
/// back end next to SMTSolverInterface. Z3 reports its errors here instead
/// of ending the process. Being a base, it is destroyed after the back end
/// has dropped its own references, and only then lets the context go.
///
/// Making a Z3 context costs far more than most analyses spend in checks, so
/// sessions that ask for it share one context per configuration, each with
/// its own solver; the context goes with the last of them. Only one session
/// works at a time, so counting errors per context tells each call its own.
class Z3Session {
  /// The context and what its sessions share; before errorCount, which
  /// refers into it.
  Z3ContextRecord *record;

public:
  Z3Session(Z3Session const &) = delete;
  Z3Session &operator=(Z3Session const &) = delete;

  /// Errors Z3 reported for this context; compared before and after a call.
  unsigned &errorCount;

protected:
  /// A context configured by the `parameters` (name, value), shared with the
  /// other sessions of the same parameters when `share` is set; `number`
  /// names the session in the traces, where an address would differ from
  /// run to run.
  Z3Session(
      std::initializer_list<std::pair<char const *, char const *>> parameters,
      unsigned number, bool share = false);
  virtual ~Z3Session();

  /// Called after an error has been counted; only for a context of its own.
  virtual void noteZ3Error() {}

  /// Sets a parameter of the context, unless it already has `value`. The
  /// context's parameters are shared: a session sets the ones it relies on
  /// before each use.
  void setContextParameter(char const *name, std::string const &value);

  /// Takes a reference on an expression (or declaration) for a cache.
  void retain(void *e) {
    if (e)
      Z3_inc_ref(z3Context, static_cast<Z3_ast>(e));
  }
  /// Drops the reference retain() took. Declarations and sorts are ASTs
  /// too; the C API's conversions between them are plain casts.
  void release(void *e) {
    if (e)
      Z3_dec_ref(z3Context, static_cast<Z3_ast>(e));
  }

  Z3_context z3Context;
  Z3_solver z3Solver;
  unsigned number;

private:
  /// Called by Z3 instead of its default handler, which would print and end
  /// the process.
  static void onError(Z3_context context, Z3_error_code code);
};

/// Whether `type` exists and is of kind `kind`.
bool hasKind(XType const *type, XType::SubClassId kind);

/// Whether `t` has a function type.
bool isFunctionTyped(Handle<XTerm const> const &t);

/// Whether `t` is an integer, boolean or real constant.
bool isConstantTerm(Handle<XTerm const> const &t);

/// The number a term's constant or declaration is named by: the creation
/// number of its identity, stable across pops.
uint64_t termKey(Handle<XTerm const> const &t);

/// The symbol naming the constant or declaration of key `key`.
Z3_symbol keySymbol(Z3_context context, uint64_t key);

/// The uninterpreted sort of an opaque type, named by its creation number.
Z3_sort makeOpaqueSort(Z3_context context, XOpaqueType const *type);

/// The declaration named `name` of a function-typed term of `type`, with
/// the sorts `solver` gives its parameters and result; null when one has
/// none.
Z3_func_decl makeFunctionDeclaration(SMTSolverInterface &solver,
                                     Z3_context context, Z3_symbol name,
                                     XFunctionType const *type);

/// An integer constant of sort `s` with the value `value`; null without a
/// sort.
Z3_ast makeInt64(Z3_context context, long value, Z3_sort s);

/// l - r.
Z3_ast makeDifference(Z3_context context, Z3_ast l, Z3_ast r);

/// l * 2^k for 0 <= k <= 62, with the factor of sort `integer`.
Z3_ast makeTimesPowerOfTwo(Z3_context context, Z3_ast l, long k,
                           Z3_sort integer);

/// The quotient of l by the constant c (neither 0 nor LONG_MIN) with the
/// given rounding; NONE is C's `/`, which rounds toward zero.
Z3_ast makeQuotient(Z3_context context, Z3_ast l, long c,
                    XBinaryOpExpr::Rounding rounding, Z3_sort integer);

/// C's remainder of l by the constant c (neither 0 nor LONG_MIN): the sign
/// of l, the magnitude below |c|.
Z3_ast makeRemainder(Z3_context context, Z3_ast l, long c, Z3_sort integer);

/// The comparison `op` of l and r.
Z3_ast makeComparison(Z3_context context, XCmpExpr::OpCodes op, Z3_ast l,
                      Z3_ast r);

/// Whether a conjunction, disjunction, maximum or minimum translates
/// exactly: the logical ones over booleans only, the extrema over at least
/// one operand (the maximum of an empty set has no value).
bool hasExactTranslation(XACIExpr const &t);

/// The exact translation of `t` over its translated `operands`; maxima and
/// minima become the running extremum chosen by if-then-else.
Z3_ast makeACI(Z3_context context, XACIExpr const &t,
               std::vector<Z3_ast> const &operands);

/// Translates every operand by `translate` into `out`; false when one has
/// no translation. Every operand is translated even after a failure, so
/// that the cache and the asserted conditions do not depend on where the
/// failure was.
template <typename Range, typename Translate>
bool translateEach(Range const &operands, Translate translate,
                   std::vector<Z3_ast> &out) {
  bool complete = true;
  for (Handle<XTerm const> const &operand : operands) {
    Z3_ast e = translate(operand);
    if (!e)
      complete = false;
    out.push_back(e);
  }
  return complete;
}

} // namespace library
} // namespace mirzel

#endif // MIRZEL_LIBRARY_SOLVER_Z3SUPPORT_H
