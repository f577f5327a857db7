//===- Z3Simplifier.cpp - Simplification of terms by Z3 -------------------===//
//
// A second solver back end that translates as exactly as Z3 allows (reals as
// reals, products as products, maxima and minima as if-then-else), stands
// an uninterpreted constant for every term it cannot translate, remembers
// which term each constant stands for, and translates Z3's simplified
// expression back into a term.
//
//===----------------------------------------------------------------------===//

#include "library/solver/Z3Simplifier.h"

#include "common/GlobalFunctions.h"
#include "common/MirzelConfig.h"
#include "library/solver/SMTSolverInterface.h"
#include "library/solver/Z3Support.h"
#include "library/terms/XTerms.h"

#include "llvm/Support/Casting.h"
#include "llvm/Support/raw_ostream.h"

#include <z3.h>

#include <cassert>
#include <cmath>
#include <cstdint>
#include <list>
#include <map>
#include <string>
#include <vector>

namespace mirzel {
namespace library {

namespace {

/// Numbers the simplifiers for the traces; addresses differ between runs.
unsigned nextSimplifierNumber() {
  static unsigned counter = 0;
  return ++counter;
}

/// Stands for a part that could not be translated back; never reaches a
/// caller (the term is then returned unchanged).
constexpr long FailureValue = 999999999;

XType::SubClassId kindOf(XType const *type) {
  return type ? type->getSubClassId() : XType::VoidTypeId;
}

bool isIntegerKind(XType::SubClassId k) {
  return k == XType::IntegerTypeId || k == XType::UnsignedIntegerTypeId;
}

/// Kinds that all share the integer sort, or are boolean.
bool isIntegerLikeOrBoolean(XType::SubClassId k) {
  return isIntegerKind(k) || k == XType::BooleanTypeId ||
         k == XType::PointerTypeId;
}

bool isBooleanTyped(Handle<XTerm const> const &t) {
  return kindOf(t->getType()) == XType::BooleanTypeId;
}

/// The comparison a Z3 comparison declaration stands for.
XCmpExpr::OpCodes comparisonOf(Z3_decl_kind kind) {
  switch (kind) {
  case Z3_OP_LE:
    return XCmpExpr::LE;
  case Z3_OP_GE:
    return XCmpExpr::GE;
  case Z3_OP_LT:
    return XCmpExpr::LT;
  case Z3_OP_GT:
    return XCmpExpr::GT;
  default:
    assert(kind == Z3_OP_EQ && "not a comparison");
    return XCmpExpr::EQ;
  }
}

bool isDigits(std::string const &text) {
  if (text.empty())
    return false;
  for (char c : text)
    if (c < '0' || c > '9')
      return false;
  return true;
}

class Z3Simplifier : public SMTSolverInterface, private Z3Session {
public:
  Z3Simplifier();
  ~Z3Simplifier() override;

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

  void addToCache(Handle<XTerm const> t, void *e) override;
  void _assert_cnstr(void *e) override;
  void _push() override;
  void _pop(unsigned n) override;
  /// Simplification never checks; nothing calls this.
  int check() override { return 2; }

  void *visitXTypeDefault(XType const *type) override { return nullptr; }
  void *visitXVoidType(XVoidType const *type) override { return nullptr; }
  void *visitXFunctionType(XFunctionType const *type) override {
    return nullptr;
  }
  void *visitXIntegerType(XIntegerType const *type) override;
  void *visitXRealType(XRealType const *type) override;
  void *visitXBooleanType(XBooleanType const *type) override;
  void *visitXOpaqueType(XOpaqueType const *type) override;
  void *visitXPointerType(XPointerType const *type) override;
  void *visitXArrayType(XArrayType const *type) override;
  void *visitXTupleType(XTupleType const *type) override;

  /// The uninterpreted constant standing for `t`.
  Z3_ast uninterpreted(Handle<XTerm const> t);
  /// `t` translated to Z3 and back; `t` itself when any part fails, so that
  /// no placeholder reaches the caller.
  Handle<XTerm const> simplify(Handle<XTerm const> t);
  /// The translation back of `e` after Z3's simplification; sets `failed`
  /// where a part has no translation back.
  Handle<XTerm const> astToTerm(Z3_ast e);
  /// The constant term of a numeral.
  Handle<XTerm const> astToNum(Z3_ast e);

protected:
  void releaseExpression(void *e) override;
  /// A part Z3 rejected has no translation back either.
  void noteZ3Error() override { failed = true; }

private:
  /// Holds `a` until the simplifier is deleted: a reference-counted context
  /// keeps only its very last result alive, and one simplification makes
  /// few expressions.
  Z3_ast keep(Z3_ast a) {
    if (a) {
      Z3_inc_ref(z3Context, a);
      kept.push_back(a);
    }
    return a;
  }
  Z3_sort keepSort(Z3_sort s) {
    if (s)
      keep(Z3_sort_to_ast(z3Context, s));
    return s;
  }

  /// Runs `translate`; null when Z3 reported an error meanwhile, so that an
  /// ill-formed expression never travels on.
  template <typename F> void *guarded(F translate) {
    unsigned before = errorCount;
    Z3_ast result = translate();
    if (errorCount != before)
      return nullptr;
    return keep(result);
  }

  /// The translation of a value term; null when it has none.
  Z3_ast expr(Handle<XTerm const> const &t);
  /// The translations of all operands; false when one has none.
  template <typename Range>
  bool translateAll(Range const &operands, std::vector<Z3_ast> &out) {
    return translateEach(
        operands, [this](Handle<XTerm const> const &t) { return expr(t); },
        out);
  }
  Z3_sort sort(XType const *type) {
    return type ? static_cast<Z3_sort>(getSMTSort(type)) : nullptr;
  }
  Z3_symbol symbol(uint64_t k) { return keySymbol(z3Context, k); }
  /// The uninterpreted declaration standing for a function-typed variable
  /// or access, as the AST a visit returns.
  Z3_ast declarationOf(Handle<XTerm const> const &t);
  Handle<XTerm const> failure(std::string const &line);
  /// The name of a declaration; empty unless it is a string.
  std::string nameOf(Z3_func_decl declaration);
  /// The term the constant or declaration called `name` stands for; null,
  /// and `failed` set, when there is none.
  Handle<XTerm const> namedTerm(std::string const &name);
  Handle<XTerm const> maxMinTest(Z3_app s, Handle<XTerm const> const &a0,
                                 Handle<XTerm const> const &a1,
                                 Handle<XTerm const> const &a2);

  /// The term each uninterpreted constant or declaration stands for.
  std::map<uint64_t, Handle<XTerm const>> namedTerms;
  std::vector<Z3_ast> kept;
  /// Set where the translation back meets something it cannot translate.
  bool failed = false;
};

Z3Simplifier::Z3Simplifier()
    : Z3Session({{"timeout", "100"}, {"model", "false"}},
                nextSimplifierNumber()) {}

Z3Simplifier::~Z3Simplifier() {
  // Z3Session deletes the context afterwards.
  for (auto &entry : termCache) {
    releaseExpression(entry.second);
    entry.second = nullptr;
  }
  sortCache.clear();
  deferredAssertions.clear();
  for (Z3_ast a : kept)
    Z3_dec_ref(z3Context, a);
  kept.clear();
  namedTerms.clear();
}

void Z3Simplifier::releaseExpression(void *e) { release(e); }

void Z3Simplifier::addToCache(Handle<XTerm const> t, void *e) {
  retain(e);
  SMTSolverInterface::addToCache(t, e);
}

void Z3Simplifier::_assert_cnstr(void *e) {
  if (e)
    Z3_solver_assert(z3Context, z3Solver, static_cast<Z3_ast>(e));
}

void Z3Simplifier::_push() { Z3_solver_push(z3Context, z3Solver); }

void Z3Simplifier::_pop(unsigned n) { Z3_solver_pop(z3Context, z3Solver, n); }

//===----------------------------------------------------------------------===//
// Sorts
//===----------------------------------------------------------------------===//

void *Z3Simplifier::visitXIntegerType(XIntegerType const *) {
  return keepSort(Z3_mk_int_sort(z3Context));
}
void *Z3Simplifier::visitXRealType(XRealType const *) {
  return keepSort(Z3_mk_real_sort(z3Context));
}
void *Z3Simplifier::visitXBooleanType(XBooleanType const *) {
  return keepSort(Z3_mk_bool_sort(z3Context));
}
void *Z3Simplifier::visitXOpaqueType(XOpaqueType const *type) {
  return keepSort(makeOpaqueSort(z3Context, type));
}
void *Z3Simplifier::visitXPointerType(XPointerType const *) {
  return keepSort(Z3_mk_int_sort(z3Context));
}
void *Z3Simplifier::visitXArrayType(XArrayType const *type) {
  Z3_sort element = sort(type->getElementType());
  if (!element)
    return nullptr;
  return keepSort(
      Z3_mk_array_sort(z3Context, Z3_mk_int_sort(z3Context), element));
}
void *Z3Simplifier::visitXTupleType(XTupleType const *) {
  return keepSort(Z3_mk_int_sort(z3Context));
}

//===----------------------------------------------------------------------===//
// Terms to Z3
//===----------------------------------------------------------------------===//

Z3_ast Z3Simplifier::expr(Handle<XTerm const> const &t) {
  if (!t)
    return nullptr;
  Z3_ast e = static_cast<Z3_ast>(visitXTerm(t));
  if (!e || Z3_get_ast_kind(z3Context, e) == Z3_FUNC_DECL_AST)
    return nullptr;
  return e;
}

Z3_ast Z3Simplifier::uninterpreted(Handle<XTerm const> t) {
  uint64_t k = termKey(t);
  namedTerms[k] = t;
  Z3_sort s = sort(t->getType());
  if (!s)
    return nullptr;
  return keep(Z3_mk_const(z3Context, symbol(k), s));
}

Z3_ast Z3Simplifier::declarationOf(Handle<XTerm const> const &t) {
  uint64_t k = termKey(t);
  namedTerms[k] = t;
  Z3_func_decl d = makeFunctionDeclaration(
      *this, z3Context, symbol(k), llvm::cast<XFunctionType>(t->getType()));
  return keep(d ? Z3_func_decl_to_ast(z3Context, d) : nullptr);
}

void *Z3Simplifier::visitXTermDefault(Handle<XTerm const> t) {
  // Kinds without a translation (initial values) stand for an unknown value
  // of their sort and come back as themselves.
  return guarded([&] { return uninterpreted(t); });
}

void *Z3Simplifier::visitXIntConstant(Handle<XIntConstant const> t) {
  return guarded([&] {
    return makeInt32(z3Context, t->getValue(), sort(t->getType()));
  });
}

void *Z3Simplifier::visitXRealConstant(Handle<XRealConstant const> t) {
  return guarded([&]() -> Z3_ast {
    double v = t->getValue();
    // Beyond this magnitude the fraction below has no denominator; such a
    // constant (and a NaN or an infinity) stays an unknown of its own.
    if (!std::isfinite(v) || std::fabs(v) > 2147483645.0)
      return uninterpreted(t);
    int32_t den = static_cast<int32_t>(2147483646.0 / (std::fabs(v) + 1.0));
    if (den == 0)
      den = 1;
    int32_t num = static_cast<int32_t>(static_cast<double>(den) * v);
    return Z3_mk_real(z3Context, num, den);
  });
}

void *Z3Simplifier::visitXBoolConstant(Handle<XBoolConstant const> t) {
  return guarded([&] {
    return t->getValue() ? Z3_mk_true(z3Context) : Z3_mk_false(z3Context);
  });
}

void *Z3Simplifier::visitXVariable(Handle<XVariable const> t) {
  return guarded([&]() -> Z3_ast {
    if (llvm::isa_and_nonnull<XFunctionType>(t->getType()))
      return declarationOf(t);
    return uninterpreted(t);
  });
}

void *Z3Simplifier::visitXVariableLoaded(Handle<XVariableLoaded const> t) {
  if (!t->getLoadedValue())
    return visitXTermDefault(t);
  return visitXTerm(t->getLoadedValue());
}

void *Z3Simplifier::visitXArrayAccessLoaded(Handle<XArrayAccessLoaded const> t) {
  if (!t->getLoadedValue())
    return visitXTermDefault(t);
  return visitXTerm(t->getLoadedValue());
}

void *Z3Simplifier::visitXTupleAccessLoaded(Handle<XTupleAccessLoaded const> t) {
  if (!t->getLoadedValue())
    return visitXTermDefault(t);
  return visitXTerm(t->getLoadedValue());
}

void *Z3Simplifier::visitXArrayAccess(Handle<XArrayAccess const> t) {
  return guarded([&]() -> Z3_ast {
    if (llvm::isa_and_nonnull<XFunctionType>(t->getType()))
      return declarationOf(t);
    Handle<XTerm const> index = simplify(t->getIndex());
    Handle<XTerm const> base = simplify(t->getBase());
    return uninterpreted(XArrayAccess::create(t->getType(), base, index));
  });
}

void *Z3Simplifier::visitXTupleAccess(Handle<XTupleAccess const> t) {
  return guarded([&] { return uninterpreted(t); });
}

void *Z3Simplifier::visitXArrayAccessIndex(Handle<XArrayAccessIndex const> t) {
  return visitXTerm(t->getAccess()->getIndex());
}

void *Z3Simplifier::visitXDSAccessDS(Handle<XDSAccessDS const> t) {
  return visitXTerm(t->getAccess()->getBase());
}

void *Z3Simplifier::visitXAssocExpr(Handle<XACExpr const> t) {
  return guarded([&]() -> Z3_ast {
    std::vector<Z3_ast> operands;
    if (!translateAll(t->getOperands(), operands))
      return nullptr;
    if (t->getOpCode() == XACExpr::SUM)
      return Z3_mk_add(z3Context, operands.size(), operands.data());
    return Z3_mk_mul(z3Context, operands.size(), operands.data());
  });
}

void *Z3Simplifier::visitXACIExpr(Handle<XACIExpr const> t) {
  return guarded([&]() -> Z3_ast {
    std::vector<Z3_ast> operands;
    if (!translateAll(t->getOperands(), operands))
      return nullptr;
    if (!hasExactTranslation(*t))
      return uninterpreted(t);
    return makeACI(z3Context, *t, operands);
  });
}

void *Z3Simplifier::visitXBinaryOpExpr(Handle<XBinaryOpExpr const> t) {
  return guarded([&]() -> Z3_ast {
    Handle<XTerm const> left = t->getLeft();
    Handle<XTerm const> right = t->getRight();
    // What stands for the term when it has no exact translation: the term
    // rebuilt without rounding, which is how it comes back.
    auto opaque = [&]() -> Z3_ast {
      return uninterpreted(XBinaryOpExpr::create(t->getType(), t->getOpCode(),
                                                 left, right,
                                                 XBinaryOpExpr::NONE));
    };
    auto rightThenLeft = [&](Z3_ast &l, Z3_ast &r) {
      r = expr(right);
      l = expr(left);
      return l && r;
    };
    auto *intRight = llvm::dyn_cast<XIntConstant>(right.get());
    Z3_ast l = nullptr, r = nullptr;
    switch (t->getOpCode()) {
    case XBinaryOpExpr::DIV:
      if (!isConstantTerm(right))
        return opaque();
      return rightThenLeft(l, r) ? Z3_mk_div(z3Context, l, r) : nullptr;
    case XBinaryOpExpr::XOR:
      if (!isBooleanTyped(left) || !isBooleanTyped(right))
        return opaque();
      return rightThenLeft(l, r) ? Z3_mk_xor(z3Context, l, r) : nullptr;
    case XBinaryOpExpr::REM:
      if (intRight && low32(intRight->getValue()) > getMirzelConfig()->RemLimit)
        return uninterpreted(
            XBinaryOpExpr::createRem(t->getType(), left, right));
      if (!isConstantTerm(right))
        return opaque();
      return rightThenLeft(l, r) ? Z3_mk_rem(z3Context, l, r) : nullptr;
    case XBinaryOpExpr::MOD:
      return rightThenLeft(l, r) ? Z3_mk_mod(z3Context, l, r) : nullptr;
    case XBinaryOpExpr::DIFF:
      l = expr(left);
      r = expr(right);
      if (!l || !r)
        return nullptr;
      return makeDifference(z3Context, l, r);
    case XBinaryOpExpr::SHL:
      if (!intRight || low32(intRight->getValue()) < 0)
        return opaque();
      l = expr(left);
      if (!l)
        return nullptr;
      return makeTimesPowerOfTwo(z3Context, l, low32(intRight->getValue()),
                                 Z3_mk_int_sort(z3Context));
    case XBinaryOpExpr::SHR: {
      if (!intRight || intRight->getValue() < 0 || intRight->getValue() > 5)
        return opaque();
      Z3_ast n = expr(XIntConstant::create(1L << intRight->getValue()));
      l = expr(left);
      if (!n || !l)
        return nullptr;
      return Z3_mk_div(z3Context, l, n);
    }
    }
    return nullptr;
  });
}

void *Z3Simplifier::visitXCmpExpr(Handle<XCmpExpr const> t) {
  return guarded([&]() -> Z3_ast {
    Z3_ast left = nullptr, right = nullptr;
    if (t->getOpCode() == XCmpExpr::NEQ) {
      left = expr(t->getLeft());
      right = expr(t->getRight());
      if (!left || !right)
        return nullptr;
      llvm::outs() << "eq left: " << Z3_ast_to_string(z3Context, left);
      llvm::outs() << ", right: " << Z3_ast_to_string(z3Context, right)
                   << "\n";
      return Z3_mk_not(z3Context,
                       keep(Z3_mk_eq(z3Context, left, right)));
    }
    right = expr(t->getRight());
    left = expr(t->getLeft());
    if (!left || !right)
      return nullptr;
    return makeComparison(z3Context, t->getOpCode(), left, right);
  });
}

void *Z3Simplifier::visitXCastExpr(Handle<XCastExpr const> t) {
  return guarded([&]() -> Z3_ast {
    Handle<XTerm const> operand = t->getOperand();
    XType::SubClassId target = kindOf(t->getType());
    XType::SubClassId source = kindOf(operand->getType());
    if (target == XType::RealTypeId &&
        (isIntegerKind(source) || source == XType::RealTypeId))
      return expr(operand);
    if (isIntegerKind(target) && source == XType::RealTypeId) {
      Z3_ast e = expr(operand);
      return e ? Z3_mk_real2int(z3Context, e) : nullptr;
    }
    if (target == XType::BooleanTypeId && isIntegerKind(source)) {
      Z3_ast e = expr(operand);
      if (!e)
        return nullptr;
      Z3_ast zero = keep(Z3_mk_int(z3Context, 0, sort(operand->getType())));
      if (!zero)
        return nullptr;
      return Z3_mk_not(z3Context, keep(Z3_mk_eq(z3Context, e, zero)));
    }
    if (isIntegerLikeOrBoolean(target) && isIntegerLikeOrBoolean(source)) {
      Handle<XTerm const> simplified = simplify(operand);
      // Between kinds of one sort the cast is dropped; otherwise the
      // constant stands for the cast itself, so its sort is the one the
      // surrounding expression expects.
      if ((target == XType::BooleanTypeId) == (source == XType::BooleanTypeId))
        return uninterpreted(simplified);
      return uninterpreted(XCastExpr::create(t->getType(), simplified));
    }
    return expr(operand);
  });
}

void *Z3Simplifier::visitXITEExpr(Handle<XITEExpr const> t) {
  return guarded([&]() -> Z3_ast {
    Handle<XTerm const> condition = t->getCondition();
    if (!isBooleanTyped(condition))
      condition = XCastExpr::create(getUnmanagedBooleanType(), condition);
    Z3_ast elseExpr = expr(t->getElse());
    Z3_ast thenExpr = expr(t->getThen());
    Z3_ast condExpr = expr(condition);
    if (!elseExpr || !thenExpr || !condExpr)
      return nullptr;
    return Z3_mk_ite(z3Context, condExpr, thenExpr, elseExpr);
  });
}

void *Z3Simplifier::visitXNot(Handle<XNot const> t) {
  return guarded([&]() -> Z3_ast {
    Z3_ast e = expr(t->getOperand());
    return e ? Z3_mk_not(z3Context, e) : nullptr;
  });
}

void *Z3Simplifier::visitXGetElementPtr(Handle<XGetElementPtr const> t) {
  return guarded([&]() -> Z3_ast {
    std::list<Handle<XTerm const>> indices;
    for (Handle<XTerm const> const &index : t->getIndices())
      indices.push_back(simplify(index));
    Handle<XTerm const> offset =
        t->getOffset() ? simplify(t->getOffset()) : t->getOffset();
    Handle<XTerm const> base =
        t->getBase() ? simplify(t->getBase()) : t->getBase();
    return uninterpreted(
        XGetElementPtr::create(t->getType(), base, offset, indices));
  });
}

void *Z3Simplifier::visitXFunctionApp(Handle<XFunctionApp const> t) {
  return guarded([&]() -> Z3_ast {
    std::vector<Handle<XTerm const>> arguments;
    for (Handle<XTerm const> const &argument : t->getArguments())
      arguments.push_back(simplify(argument));
    return uninterpreted(XFunctionApp::create(t->getFunction(),
                                              arguments.begin(),
                                              arguments.end(),
                                              t->getMemoryState()));
  });
}

void *Z3Simplifier::visitXNegate(Handle<XNegate const> t) {
  return guarded([&]() -> Z3_ast {
    Z3_ast e = expr(t->getOperand());
    if (!e)
      return nullptr;
    // Zero of the negation's own sort: integer-like types share the
    // integer sort.
    Z3_ast zero = kindOf(t->getType()) == XType::RealTypeId
                      ? Z3_mk_real(z3Context, 0, 1)
                      : Z3_mk_int(z3Context, 0, sort(t->getType()));
    keep(zero);
    return zero ? makeDifference(z3Context, zero, e) : nullptr;
  });
}

//===----------------------------------------------------------------------===//
// Z3 to terms
//===----------------------------------------------------------------------===//

Handle<XTerm const> Z3Simplifier::failure(std::string const &line) {
  llvm::outs() << line;
  failed = true;
  return XIntConstant::create(FailureValue);
}

Handle<XTerm const> Z3Simplifier::simplify(Handle<XTerm const> t) {
  bool outer = failed;
  failed = false;
  Handle<XTerm const> result = astToTerm(static_cast<Z3_ast>(visitXTerm(t)));
  if (failed || !result)
    result = t;
  failed = outer;
  return result;
}

Handle<XTerm const> Z3Simplifier::astToNum(Z3_ast e) {
  Z3_sort s = Z3_get_sort(z3Context, e);
  if (Z3_get_sort_kind(z3Context, s) == Z3_REAL_SORT) {
    Z3_ast numerator = keep(Z3_get_numerator(z3Context, e));
    Z3_ast denominator = keep(Z3_get_denominator(z3Context, e));
    int64_t n = 0, d = 0;
    if (numerator && denominator &&
        Z3_get_numeral_int64(z3Context, numerator, &n) &&
        Z3_get_numeral_int64(z3Context, denominator, &d) && d != 0)
      return XRealConstant::create(static_cast<double>(n) /
                                   static_cast<double>(d));
  } else {
    int64_t value = 0;
    if (Z3_get_numeral_int64(z3Context, e, &value))
      return XIntConstant::create(static_cast<long>(value));
  }
  return failure(std::string("unsupported numeral ") +
                 Z3_ast_to_string(z3Context, e) + "\n");
}

Handle<XTerm const> Z3Simplifier::maxMinTest(Z3_app s,
                                             Handle<XTerm const> const &a0,
                                             Handle<XTerm const> const &a1,
                                             Handle<XTerm const> const &a2) {
  Z3_ast c = Z3_get_app_arg(z3Context, s, 0);
  Z3_ast thenExpr = Z3_get_app_arg(z3Context, s, 1);
  Z3_ast elseExpr = Z3_get_app_arg(z3Context, s, 2);
  Z3_solver solver = Z3_mk_solver(z3Context);
  Z3_solver_inc_ref(z3Context, solver);
  // The condition is exactly then >= else (or <=) when its difference from
  // that comparison is unsatisfiable.
  auto conditionIs = [&](bool greater) {
    Z3_ast cmp = keep(greater ? Z3_mk_ge(z3Context, thenExpr, elseExpr)
                              : Z3_mk_le(z3Context, thenExpr, elseExpr));
    if (!cmp)
      return false;
    Z3_ast differs =
        keep(Z3_mk_not(z3Context, keep(Z3_mk_eq(z3Context, c, cmp))));
    if (!differs)
      return false;
    Z3_solver_reset(z3Context, solver);
    Z3_solver_assert(z3Context, solver, differs);
    return Z3_solver_check(z3Context, solver) == Z3_L_FALSE;
  };
  Handle<XTerm const> result;
  if (conditionIs(true))
    result = XACIExpr::create(a1->getType(), XACIExpr::MAX, a1, a2);
  else if (conditionIs(false))
    result = XACIExpr::create(a1->getType(), XACIExpr::MIN, a1, a2);
  else
    result = XITEExpr::create(a1->getType(), a0, a1, a2);
  Z3_solver_dec_ref(z3Context, solver);
  return result;
}

std::string Z3Simplifier::nameOf(Z3_func_decl declaration) {
  Z3_symbol symbol = Z3_get_decl_name(z3Context, declaration);
  if (Z3_get_symbol_kind(z3Context, symbol) != Z3_STRING_SYMBOL)
    return std::string();
  return Z3_get_symbol_string(z3Context, symbol);
}

Handle<XTerm const> Z3Simplifier::namedTerm(std::string const &name) {
  auto found = isDigits(name) ? namedTerms.find(std::stoull(name))
                              : namedTerms.end();
  if (found == namedTerms.end() || !found->second) {
    failed = true;
    return Handle<XTerm const>();
  }
  return found->second;
}

Handle<XTerm const> Z3Simplifier::astToTerm(Z3_ast e) {
  if (!e) {
    failed = true;
    return Handle<XTerm const>();
  }
  Z3_ast_kind kind = Z3_get_ast_kind(z3Context, e);

  if (kind == Z3_FUNC_DECL_AST) {
    // A function-typed term as a whole: its declaration names it.
    return namedTerm(nameOf(Z3_to_func_decl(z3Context, e)));
  }

  Z3_params parameters = Z3_mk_params(z3Context);
  Z3_params_inc_ref(z3Context, parameters);
  Z3_params_set_bool(z3Context, parameters,
                     Z3_mk_string_symbol(z3Context, ":hoist-cmul"), true);
  Z3_params_set_bool(z3Context, parameters,
                     Z3_mk_string_symbol(z3Context, ":hoist-mul"), true);
  Z3_params_set_bool(z3Context, parameters,
                     Z3_mk_string_symbol(z3Context, ":local-ctx"), true);
  Z3_ast simplified = keep(Z3_simplify_ex(z3Context, e, parameters));
  Z3_params_dec_ref(z3Context, parameters);
  if (!simplified) {
    failed = true;
    return Handle<XTerm const>();
  }

  if (kind == Z3_NUMERAL_AST)
    return astToNum(simplified);
  if (kind != Z3_APP_AST) {
    llvm::outs() << "unsupported AST kind " << static_cast<int>(kind) << "\n";
    failed = true;
    return Handle<XTerm const>();
  }
  if (Z3_get_ast_kind(z3Context, simplified) == Z3_NUMERAL_AST)
    return astToNum(simplified);

  Z3_app s = Z3_to_app(z3Context, simplified);
  Z3_func_decl declaration = Z3_get_app_decl(z3Context, s);
  std::string name = nameOf(declaration);
  Z3_decl_kind declKind = Z3_get_decl_kind(z3Context, declaration);

  if (declKind == Z3_OP_UNINTERPRETED && isDigits(name))
    return namedTerm(name);

  std::vector<Handle<XTerm const>> a;
  unsigned count = Z3_get_app_num_args(z3Context, s);
  for (unsigned i = 0; i < count; ++i) {
    Handle<XTerm const> argument =
        astToTerm(Z3_get_app_arg(z3Context, s, i));
    if (!argument)
      return Handle<XTerm const>();
    a.push_back(argument);
  }
  auto unsupported = [&] {
    return failure(std::string("unsupported declaration kind ") +
                   int2string(declKind) + " (" +
                   Z3_ast_to_string(z3Context, simplified) + ")\n");
  };
  auto need = [&](unsigned n) {
    if (a.size() >= n)
      return true;
    unsupported();
    return false;
  };
  auto binary = [&](XBinaryOpExpr::OpCodes op, Handle<XTerm const> const &l,
                    Handle<XTerm const> const &r) -> Handle<XTerm const> {
    return XBinaryOpExpr::create(a[0]->getType(), op, l, r,
                                 XBinaryOpExpr::NONE);
  };

  switch (declKind) {
  case Z3_OP_EQ:
  case Z3_OP_LE:
  case Z3_OP_GE:
  case Z3_OP_LT:
  case Z3_OP_GT:
    if (!need(2))
      break;
    return XCmpExpr::create(comparisonOf(declKind), a[0], a[1]);
  case Z3_OP_ITE:
    if (!need(3))
      break;
    if (llvm::isa<XCmpExpr>(a[0].get()))
      return maxMinTest(s, a[0], a[1], a[2]);
    return XITEExpr::create(a[1]->getType(), a[0], a[1], a[2]);
  case Z3_OP_NOT:
    if (!need(1))
      break;
    if (auto *c = llvm::dyn_cast<XCmpExpr>(a[0].get()))
      if (c->getOpCode() == XCmpExpr::EQ)
        return XCmpExpr::create(XCmpExpr::NEQ, c->getLeft(), c->getRight());
    return XNot::create(getUnmanagedBooleanType(), a[0]);
  case Z3_OP_ANUM:
    return astToNum(simplified);
  case Z3_OP_ADD:
    if (!need(1))
      break;
    return XACExpr::create(a[0]->getType(), XACExpr::SUM, a.begin(), a.end());
  case Z3_OP_SUB: {
    if (!need(2))
      break;
    Handle<XTerm const> result;
    if (a[0]->compare(XIntConstant::create(0)) == 0)
      result = XNegate::create(a[1]);
    else
      result = binary(XBinaryOpExpr::DIFF, a[0], a[1]);
    // Z3's subtraction takes any number of operands, left to right.
    for (std::size_t i = 2; i < a.size(); ++i)
      result = binary(XBinaryOpExpr::DIFF, result, a[i]);
    return result;
  }
  case Z3_OP_MUL:
    if (!need(1))
      break;
    return XACExpr::create(a[0]->getType(), XACExpr::PROD, a.begin(),
                           a.end());
  case Z3_OP_DIV:
  case Z3_OP_IDIV:
    if (!need(2))
      break;
    return binary(XBinaryOpExpr::DIV, a[0], a[1]);
  case Z3_OP_REM:
    if (!need(2))
      break;
    return XBinaryOpExpr::createRem(a[0]->getType(), a[0], a[1]);
  case Z3_OP_MOD:
    if (!need(2))
      break;
    return binary(XBinaryOpExpr::MOD, a[0], a[1]);
  case Z3_OP_TO_REAL:
    if (!need(1))
      break;
    return XCastExpr::create(getUnmanagedRealType(), a[0]);
  case Z3_OP_TO_INT:
    if (!need(1))
      break;
    return XCastExpr::create(getUnmanagedIntegerType(), a[0]);
  case Z3_OP_SELECT:
    if (!need(2))
      break;
    if (auto *index = llvm::dyn_cast<XIntConstant>(a[1].get()))
      return XTupleAccess::create(
          getUnmanagedIntegerType(), a[0],
          static_cast<unsigned>(static_cast<uint32_t>(index->getValue())));
    return failure("field index is not an integer constant\n");
  case Z3_OP_INT2BV:
  case Z3_OP_BV2INT:
    if (!need(1))
      break;
    return a[0];
  default:
    return unsupported();
  }
  return XIntConstant::create(FailureValue);
}

} // namespace

Handle<XTerm const> simplifyZ3(Handle<XTerm const> term) {
  if (!term)
    return term;
  Z3Simplifier simplifier;
  return simplifier.simplify(term);
}

Handle<XTerm const> simplifyZ3(Handle<XTerm const> term,
                               ComputationEnvironment &environment) {
  return simplifyZ3(term);
}

} // namespace library
} // namespace mirzel
