//===- Z3Translator.cpp - Terms and types into Z3 -------------------------===//
//
// Sub-terms are translated in the order the rules give (it decides the order
// in which their conditions are asserted); a term without an exact
// translation becomes an uninterpreted constant named after it.
//
//===----------------------------------------------------------------------===//

#include "library/solver/Z3Translator.h"

#include "common/MirzelConfig.h"

#include "llvm/Support/Casting.h"

#include <climits>
#include <cstdlib>

namespace mirzel {
namespace library {

namespace {

/// Zero of `s`: a real numeral for the real sort, else an integer one.
Z3_ast zeroOf(Z3_context context, Z3_sort s) {
  // Z3_mk_real takes a numerator and a denominator, so this is 0/1. The numeral has to match the
  // sort of the operand it is later combined with.
  if (Z3_get_sort_kind(context, s) == Z3_REAL_SORT)
    return Z3_mk_real(context, 0, 1);
  return Z3_mk_int(context, 0, s);
}

/// Whether `c` is a constant divisor whose magnitude is a 64-bit number.
bool cDivisor(XIntConstant const *c) {
  // A null `c` means the divisor is no integer constant; callers pass the result of a dyn_cast
  // directly. LONG_MIN is excluded because its magnitude, 2^63, is one more than LONG_MAX, so
  // negating it or taking its absolute value would overflow.
  return c && c->getValue() != 0 && c->getValue() != LONG_MIN;
}

} // namespace

Z3Translator::Z3Translator(
    std::initializer_list<std::pair<char const *, char const *>> parameters,
    unsigned number, bool share)
    : Z3Session(parameters, number, share) {}

Z3Translator::~Z3Translator() {
  // Drop our references while the context still exists (Z3Session lets
  // it go afterwards); the interface's destructor then frees the caches
  // without calling Z3.
  for (auto &entry : termCache) {
    // Gives back the reference addToCache took. Clearing the entry afterwards keeps a later walk
    // over the cache from releasing it twice, since release ignores null.
    releaseExpression(entry.second);
    entry.second = nullptr;
  }
  for (auto &entry : sortCache) {
    // The same for sorts, whose reference was taken by keepSort when the sort was made.
    releaseSort(entry.second);
    entry.second = nullptr;
  }
  deferredAssertions.clear();
}

void Z3Translator::releaseExpression(void *e) { release(e); }

void Z3Translator::releaseSort(void *s) {
  // Types without a sort, such as void and function types, translate to null, so null is accepted
  // here.
  if (s)
    Z3_dec_ref(z3Context, Z3_sort_to_ast(z3Context, static_cast<Z3_sort>(s)));
}

void Z3Translator::addToCache(Handle<XTerm const> t, void *e) {
  // The cache entry owns this reference, and releaseExpression drops it. A failed translation is
  // null, which retain skips.
  retain(e);
  SMTSolverInterface::addToCache(t, e);
}

void Z3Translator::_push() { Z3_solver_push(z3Context, z3Solver); }

void Z3Translator::_pop(unsigned n) { Z3_solver_pop(z3Context, z3Solver, n); }

//===----------------------------------------------------------------------===//
// Helpers
//===----------------------------------------------------------------------===//

Z3_ast Z3Translator::expr(Handle<XTerm const> const &t) {
  if (!t)
    return nullptr;
  // A visit returns either a value or a function declaration through the same untyped pointer, so
  // the kind must be checked before the result is used as an operand.
  Z3_ast e = static_cast<Z3_ast>(visitXTerm(t));
  if (!e)
    return nullptr;
  Z3_ast_kind kind = Z3_get_ast_kind(z3Context, e);
  if (kind == Z3_FUNC_DECL_AST || kind == Z3_SORT_AST || kind == Z3_UNKNOWN_AST)
    return nullptr;
  return e;
}

Z3_func_decl Z3Translator::decl(Handle<XTerm const> const &t) {
  if (!t || !isFunctionTyped(t))
    return nullptr;
  // The visit is expected to yield a declaration, as declarationFor does for function-typed
  // variables and array accesses. If it yields a value instead, the result is null rather than a
  // wrong conversion.
  Z3_ast e = static_cast<Z3_ast>(visitXTerm(t));
  if (!e || Z3_get_ast_kind(z3Context, e) != Z3_FUNC_DECL_AST)
    return nullptr;
  return Z3_to_func_decl(z3Context, e);
}

Z3_ast Z3Translator::constantFor(Handle<XTerm const> const &t) {
  uint64_t key = termKey(t);
  // The hook runs before the sort is looked up, so it also hears of terms that turn out to have no
  // sort and get no constant.
  named(key, t);
  Z3_sort s = sort(t->getType());
  if (!s)
    return nullptr;
  // Z3 identifies a constant by symbol and sort, so translating the same term again gives the same
  // constant, even after its cache entry is gone.
  return Z3_mk_const(z3Context, keySymbol(z3Context, key), s);
}

Z3_ast Z3Translator::declarationFor(Handle<XTerm const> const &t) {
  uint64_t key = termKey(t);
  named(key, t);
  // The cast demands a function type, so callers test isFunctionTyped first. The translator passes
  // itself along because the parameter and result sorts come from its own type rules.
  Z3_func_decl d =
      makeFunctionDeclaration(*this, z3Context, keySymbol(z3Context, key),
                              llvm::cast<XFunctionType>(t->getType()));
  return d ? Z3_func_decl_to_ast(z3Context, d) : nullptr;
}

Z3_ast Z3Translator::apply(Z3_func_decl declaration,
                           std::vector<Z3_ast> const &args) {
  // The number of arguments must match the declaration's arity; Z3 reports a mismatch as an error,
  // which guarded turns into null.
  return Z3_mk_app(z3Context, declaration, args.size(), args.data());
}

void *Z3Translator::keepSort(Z3_sort s) {
  // Takes the reference that releaseSort later drops. Without it the context could free the sort
  // while the cache still points to it.
  if (s)
    Z3_inc_ref(z3Context, Z3_sort_to_ast(z3Context, s));
  return s;
}

//===----------------------------------------------------------------------===//
// Sorts
//===----------------------------------------------------------------------===//

void *Z3Translator::visitXTypeDefault(XType const *) { return nullptr; }
void *Z3Translator::visitXVoidType(XVoidType const *) { return nullptr; }
void *Z3Translator::visitXFunctionType(XFunctionType const *) {
  return nullptr;
}
void *Z3Translator::visitXIntegerType(XIntegerType const *) {
  return keepSort(Z3_mk_int_sort(z3Context));
}
void *Z3Translator::visitXRealType(XRealType const *) {
  return keepSort(realSort());
}
void *Z3Translator::visitXBooleanType(XBooleanType const *) {
  return keepSort(Z3_mk_bool_sort(z3Context));
}
void *Z3Translator::visitXOpaqueType(XOpaqueType const *type) {
  return keepSort(makeOpaqueSort(z3Context, type));
}
void *Z3Translator::visitXPointerType(XPointerType const *) {
  // Addresses are plain integers, so pointer comparisons and differences use the same arithmetic
  // as integer terms.
  return keepSort(Z3_mk_int_sort(z3Context));
}
void *Z3Translator::visitXArrayType(XArrayType const *type) {
  // An element type without a sort leaves the array without one. Nested arrays nest their sorts:
  // an array of integer arrays maps an integer to an array from integers to integers.
  Z3_sort element = sort(type->getElementType());
  if (!element)
    return nullptr;
  return keepSort(
      Z3_mk_array_sort(z3Context, Z3_mk_int_sort(z3Context), element));
}
void *Z3Translator::visitXTupleType(XTupleType const *) {
  // The sort says nothing about the fields; those are translated by the tupleField hook.
  return keepSort(Z3_mk_int_sort(z3Context));
}

//===----------------------------------------------------------------------===//
// Terms
//===----------------------------------------------------------------------===//

void *Z3Translator::visitXTermDefault(Handle<XTerm const> t) {
  // Kinds without a translation (initial values) stand for some unknown
  // value of their sort; nothing is known about it, which is sound.
  return guarded([&] { return constantFor(t); });
}

void *Z3Translator::visitXIntConstant(Handle<XIntConstant const> t) {
  return guarded(
      [&] { return makeInt64(z3Context, t->getValue(), sort(t->getType())); });
}

void *Z3Translator::visitXRealConstant(Handle<XRealConstant const> t) {
  return guarded([&] { return realConstant(t); });
}

void *Z3Translator::visitXBoolConstant(Handle<XBoolConstant const> t) {
  return guarded([&] {
    return t->getValue() ? Z3_mk_true(z3Context) : Z3_mk_false(z3Context);
  });
}

void *Z3Translator::visitXVariable(Handle<XVariable const> t) {
  return guarded(
      [&] { return isFunctionTyped(t) ? declarationFor(t) : constantFor(t); });
}

void *Z3Translator::visitXVariableLoaded(Handle<XVariableLoaded const> t) {
  // Without a known loaded value the access is just some value of its sort, the same constant for
  // each translation of this term.
  if (!t->getLoadedValue())
    return visitXTermDefault(t);
  // The load shares the expression of its loaded value, so no equation between the two is needed.
  // The nested visit does its own error check.
  return visitXTerm(t->getLoadedValue());
}

void *Z3Translator::visitXArrayAccess(Handle<XArrayAccess const> t) {
  return guarded(
      [&] { return isFunctionTyped(t) ? declarationFor(t) : arrayElement(t); });
}

void *
Z3Translator::visitXArrayAccessLoaded(Handle<XArrayAccessLoaded const> t) {
  if (!t->getLoadedValue())
    return visitXTermDefault(t);
  return visitXTerm(t->getLoadedValue());
}

void *Z3Translator::visitXTupleAccess(Handle<XTupleAccess const> t) {
  return guarded([&] { return tupleField(t); });
}

void *
Z3Translator::visitXTupleAccessLoaded(Handle<XTupleAccessLoaded const> t) {
  if (!t->getLoadedValue())
    return visitXTermDefault(t);
  return visitXTerm(t->getLoadedValue());
}

void *Z3Translator::visitXAssocExpr(Handle<XACExpr const> t) {
  // Operands are visited inside guarded, so a Z3 error in a nested visit also changes the count
  // seen here and makes the whole term null.
  return guarded([&]() -> Z3_ast {
    std::vector<Z3_ast> operands;
    // Operands are translated before the kind of product is examined, so their conditions are
    // asserted even when a constant ends up standing for the product.
    if (!translateAll(t->getOperands(), operands))
      return nullptr;
    if (t->getOpCode() == XACExpr::SUM)
      return Z3_mk_add(z3Context, operands.size(), operands.data());
    // A product with at most one non-constant is linear: 3 * x counts one and is translated, while
    // x * y counts two and needs exactProducts.
    unsigned nonConstants = 0;
    for (Handle<XTerm const> const &operand : t->getOperands())
      if (!isConstantTerm(operand))
        ++nonConstants;
    if (nonConstants <= 1 || exactProducts())
      return Z3_mk_mul(z3Context, operands.size(), operands.data());
    // The constant is tied to this term's identity, so the same product stays equal to itself, but
    // nothing relates it to its factors.
    return constantFor(t);
  });
}

void *Z3Translator::visitXACIExpr(Handle<XACIExpr const> t) {
  return guarded([&]() -> Z3_ast {
    std::vector<Z3_ast> operands;
    if (!translateAll(t->getOperands(), operands))
      return nullptr;
    // Checked after the operands for the same reason as for products. A logical operator over
    // integers, for instance, falls back to a constant here.
    if (!hasExactTranslation(*t))
      return constantFor(t);
    return makeACI(z3Context, *t, operands);
  });
}

void *Z3Translator::visitXBinaryOpExpr(Handle<XBinaryOpExpr const> t) {
  return guarded([&]() -> Z3_ast {
    Handle<XTerm const> left = t->getLeft();
    Handle<XTerm const> right = t->getRight();
    // Used before any operand is translated, so an opaque term adds no conditions of its operands.
    // The hook chooses which term gives the constant its name.
    auto opaque = [&] { return constantFor(standInFor(t)); };
    // Both sides are translated even if the right one fails, and the result tells whether both
    // succeeded.
    auto rightThenLeft = [&](Z3_ast &l, Z3_ast &r) {
      r = expr(right);
      l = expr(left);
      return l && r;
    };
    // Null when the right operand is no integer constant; each use below tests for that first.
    auto *intRight = llvm::dyn_cast<XIntConstant>(right.get());
    Z3_ast l = nullptr, r = nullptr;
    switch (t->getOpCode()) {
    case XBinaryOpExpr::DIV:
      if (llvm::isa<XIntegerType>(t->getType())) {
        if (!cDivisor(intRight) || !exactIntegerDivisions())
          return opaque();
        l = expr(left);
        // The rounding matters for a negative dividend: -7 by 2 is -3 when rounded toward zero,
        // but -4 when rounded down.
        return makeQuotient(z3Context, l, intRight->getValue(),
                            t->getRounding(), sort(t->getType()));
      }
      // For other types a constant divisor keeps the division linear; any other divisor makes the
      // term opaque.
      if (!isConstantTerm(right))
        return opaque();
      return rightThenLeft(l, r) ? Z3_mk_div(z3Context, l, r) : nullptr;
    case XBinaryOpExpr::XOR:
      // Z3's xor is defined on booleans, so a bitwise xor of integers gets a constant instead.
      if (!hasKind(left->getType(), XType::BooleanTypeId) ||
          !hasKind(right->getType(), XType::BooleanTypeId))
        return opaque();
      return rightThenLeft(l, r) ? Z3_mk_xor(z3Context, l, r) : nullptr;
    // The order of the tests matters: cDivisor rejects a null `intRight` and LONG_MIN before
    // getValue and std::abs are applied. A divisor whose magnitude equals RemLimit is still
    // translated.
    case XBinaryOpExpr::REM:
      // Large divisors make remainders expensive for the solver.
      if (!cDivisor(intRight) || !exactIntegerDivisions() ||
          !llvm::isa<XIntegerType>(t->getType()) ||
          std::abs(intRight->getValue()) > getMirzelConfig()->RemLimit)
        return opaque();
      l = expr(left);
      return makeRemainder(z3Context, l, intRight->getValue(),
                           sort(t->getType()));
    case XBinaryOpExpr::MOD:
      // Unlike REM, the result is not negative for a nonzero divisor: -7 mod 3 is 2, where C's
      // remainder is -1. The divisor need not be a constant.
      return rightThenLeft(l, r) ? Z3_mk_mod(z3Context, l, r) : nullptr;
    case XBinaryOpExpr::DIFF:
      // Left before right, unlike rightThenLeft. Swapping them would change the order in which the
      // operands' conditions are asserted.
      l = expr(left);
      r = expr(right);
      if (!l || !r)
        return nullptr;
      return makeDifference(z3Context, l, r);
    case XBinaryOpExpr::SHL: {
      // Beyond 62 the factor 2^k is no 64-bit number; the shift is then
      // some value.
      if (!intRight || intRight->getValue() < 0 || intRight->getValue() > 62)
        return opaque();
      l = expr(left);
      // The factor gets the plain integer sort rather than the sort of the term's type. For
      // example, x << 3 becomes x * 8.
      Z3_sort integer = sort(typeManager.getIntegerType());
      if (!l || !integer)
        return nullptr;
      return makeTimesPowerOfTwo(z3Context, l, intRight->getValue(), integer);
    }
    case XBinaryOpExpr::SHR: {
      // A shift rounds down, which Z3's div by 2^k does as well.
      if (!intRight || intRight->getValue() < 0 || intRight->getValue() > 5 ||
          !exactIntegerDivisions())
        return opaque();
      // With shifts limited to 5 the divisor is at most 32. For x >> 2 it is 4, and -7 gives -2,
      // as an arithmetic shift does.
      Z3_ast n = expr(XIntConstant::create(1L << intRight->getValue()));
      l = expr(left);
      if (!l || !n)
        return nullptr;
      return Z3_mk_div(z3Context, l, n);
    }
    }
    // Reached for an operator without a case above; the term then has no translation at all, not
    // even a constant.
    return nullptr;
  });
}

Z3_ast Z3Translator::comparison(Handle<XCmpExpr const> const &t) {
  // Both sides are visited before either is tested, so a failure on the right does not suppress
  // the left side's conditions.
  Z3_ast r = expr(t->getRight());
  Z3_ast l = expr(t->getLeft());
  if (!l || !r)
    return nullptr;
  return makeComparison(z3Context, t->getOpCode(), l, r);
}

Z3_ast Z3Translator::disequality(Handle<XCmpExpr const> const &t) {
  // The operator travels with the term, so the general rule already builds the negated equality.
  return comparison(t);
}

void *Z3Translator::visitXCmpExpr(Handle<XCmpExpr const> t) {
  return guarded([&] {
    return t->getOpCode() == XCmpExpr::NEQ ? disequality(t) : comparison(t);
  });
}

void *Z3Translator::visitXGetElementPtr(Handle<XGetElementPtr const> t) {
  return guarded([&] { return address(t); });
}

void *Z3Translator::visitXCastExpr(Handle<XCastExpr const> t) {
  return guarded([&] { return cast(t); });
}

void *Z3Translator::visitXITEExpr(Handle<XITEExpr const> t) {
  return guarded([&]() -> Z3_ast {
    // The hook may replace the condition, but the replacement is translated last, after the else
    // and then branches. All three are visited before any failure is acted on.
    Handle<XTerm const> c = iteCondition(t->getCondition());
    Z3_ast otherwise = expr(t->getElse());
    Z3_ast then = expr(t->getThen());
    Z3_ast condition = expr(c);
    if (!otherwise || !then || !condition)
      return nullptr;
    // Z3 requires a boolean condition and branches of one sort; otherwise it reports an error and
    // guarded drops the result.
    return Z3_mk_ite(z3Context, condition, then, otherwise);
  });
}

void *Z3Translator::visitXNot(Handle<XNot const> t) {
  return guarded([&]() -> Z3_ast {
    Z3_ast operand = expr(t->getOperand());
    return operand ? Z3_mk_not(z3Context, operand) : nullptr;
  });
}

void *Z3Translator::visitXFunctionApp(Handle<XFunctionApp const> t) {
  return guarded([&] { return application(t); });
}

void *Z3Translator::visitXArrayAccessIndex(Handle<XArrayAccessIndex const> t) {
  // The term denotes the index of its access, so the index alone is translated and no memory read
  // is built.
  return guarded([&] { return expr(t->getAccess()->getIndex()); });
}

void *Z3Translator::visitXDSAccessDS(Handle<XDSAccessDS const> t) {
  // Likewise this denotes the base of the access, and the access itself is not translated.
  return guarded([&] { return expr(t->getAccess()->getBase()); });
}

void *Z3Translator::visitXNegate(Handle<XNegate const> t) {
  return guarded([&]() -> Z3_ast {
    Z3_ast operand = expr(t->getOperand());
    // Zero of the negation's own sort: integer-like types share the
    // integer sort.
    Z3_sort s = sort(t->getType());
    if (!operand || !s)
      return nullptr;
    // Negation is built as 0 - x. For a real sort the zero must be a real numeral, so both sides
    // of the difference have the same sort.
    Z3_ast zero = zeroOf(z3Context, s);
    return zero ? makeDifference(z3Context, zero, operand) : nullptr;
  });
}

} // namespace library
} // namespace mirzel
