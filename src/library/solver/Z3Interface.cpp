//===- Z3Interface.cpp - Solver back end on the Z3 C interface ------------===//
//
// Everything is decided in integer arithmetic: reals, pointers and tuples are
// integers, and a term without an exact linear translation (non-linear
// products, division by a non-constant, most bit operations) becomes a fresh
// constant named after the term.
//
//===----------------------------------------------------------------------===//

#include "library/solver/Z3Interface.h"

#include "driver/config/GlobalFunctions.h"
#include "driver/config/MirzelConfig.h"
#include "library/terms/XTerms.h"

#include "llvm/Support/Casting.h"
#include "llvm/Support/raw_ostream.h"

#include <z3.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace mirzel {
namespace library {

namespace {

class Z3ContextWrap;

/// The back ends by their Z3 context, so that the error handler, which is
/// given only the context, can report to the right one. Changed only by the
/// calling thread; a worker running a check may read it meanwhile, while the
/// calling thread waits for it.
std::map<Z3_context, Z3ContextWrap *> &registry() {
  static std::map<Z3_context, Z3ContextWrap *> backEnds;
  return backEnds;
}

/// Numbers the back ends for the traces; the context's address would differ
/// from run to run.
unsigned nextBackEndNumber() {
  static unsigned counter = 0;
  return ++counter;
}

bool isConstantTerm(Handle<XTerm const> const &t) {
  return llvm::isa<XIntConstant>(t.get()) ||
         llvm::isa<XBoolConstant>(t.get()) ||
         llvm::isa<XRealConstant>(t.get());
}

bool hasKind(XType const *type, XType::SubClassId kind) {
  return type && type->getSubClassId() == kind;
}

bool isFunctionTyped(Handle<XTerm const> const &t) {
  return hasKind(t->getType(), XType::FunctionTypeId);
}

/// The low 32 bits of a value as a signed number, the solver's model of C's
/// int.
int32_t low32(long value) {
  return static_cast<int32_t>(static_cast<uint32_t>(value));
}

/// A reference held on an intermediate expression for one scope. A context
/// with reference counting keeps only the last result alive, so anything
/// used after a further Z3 call must be held.
class Z3Ref {
public:
  Z3Ref(Z3_context context, Z3_ast ast) : context(context), ast(ast) {
    if (ast)
      Z3_inc_ref(context, ast);
  }
  ~Z3Ref() {
    if (ast)
      Z3_dec_ref(context, ast);
  }
  Z3Ref(Z3Ref const &) = delete;
  Z3Ref &operator=(Z3Ref const &) = delete;
  Z3_ast get() const { return ast; }

private:
  Z3_context context;
  Z3_ast ast;
};

/// What the worker and the watchdog of a check with a time limit share.
struct checkArgument {
  Z3_context context;
  Z3_solver solver;
  Z3_lbool answer = Z3_L_UNDEF;
  Z3ContextWrap *backEnd;
  int timeLimit;
  std::mutex mutex;
  std::condition_variable wake;
  bool workerDone = false;
  bool stopWatchdog = false;
};

/// The back end on one reference-counted Z3 context with one solver. Every
/// expression, declaration and sort it keeps holds a reference; Z3 errors
/// make the translation or the check at hand undecided instead of ending
/// the process.
class Z3ContextWrap : public SMTSolverInterface {
public:
  Z3ContextWrap();
  ~Z3ContextWrap() override;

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
  int check() override;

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

  /// Called by Z3 instead of its default handler, which would print and end
  /// the process.
  static void onError(Z3_context context, Z3_error_code code);

  /// The watchdog's dump of the solver state in SMT-LIB 2 form.
  void dumpContext();

protected:
  void releaseExpression(void *e) override;
  void releaseSort(void *s) override;

private:
  /// Runs `translate` and turns its result into null when Z3 reported an
  /// error meanwhile: an ill-sorted expression must never reach the solver.
  template <typename F> void *guarded(F translate) {
    unsigned errorsBefore = errorCount;
    Z3_ast result = translate();
    if (errorCount != errorsBefore)
      return nullptr;
    hold(result);
    return result;
  }

  /// Keeps `e` alive until the next call: the context keeps only its very
  /// last result, and a visit's result may have been made earlier.
  void hold(Z3_ast e) {
    if (!e)
      return;
    Z3_inc_ref(z3Context, e);
    if (heldResult)
      Z3_dec_ref(z3Context, heldResult);
    heldResult = e;
  }

  /// The translation of a term used as a value; null when it has none or
  /// when it is a function declaration.
  Z3_ast expr(Handle<XTerm const> const &t);
  /// The declaration of a function-typed term; null otherwise.
  Z3_func_decl decl(Handle<XTerm const> const &t);
  Z3_sort sort(XType const *type) {
    return static_cast<Z3_sort>(getSMTSort(type));
  }
  /// The symbol of a term: its identity, stable across pops.
  Z3_symbol symbol(Handle<XTerm const> const &t);
  /// The constant standing for a term without an exact translation.
  Z3_ast freshConstant(Handle<XTerm const> const &t);
  /// The declaration of a function-typed variable or access.
  Z3_func_decl functionDeclaration(Handle<XTerm const> const &t);
  /// Holds a new sort for the cache.
  void *keepSort(Z3_sort s);
  /// Applies `declaration` to the given expressions.
  Z3_ast apply(Z3_func_decl declaration, std::vector<Z3_ast> const &args);

  /// Translates sums and the like over all operands, or null when one has
  /// no translation.
  template <typename Range>
  bool translateAll(Range const &operands, std::vector<Z3_ast> &out);

  Z3_context z3Context;
  Z3_solver z3Solver;
  Handle<XVariable const> pointerStep;
  std::map<XType const *, std::map<XType const *, Handle<XVariable const>>>
      castFunctions;
  unsigned number;
  Z3_ast heldResult = nullptr;

public:
  /// Errors Z3 reported through onError; compared before and after a call.
  unsigned errorCount = 0;

private:
  /// The lowest open level on which an assertion had no valid translation;
  /// while it is open the solver lacks a condition it should hold, and every
  /// check is undecided. UINT_MAX when there is none.
  unsigned lowestFailedLevel = UINT_MAX;
};

void Z3ContextWrap::onError(Z3_context context, Z3_error_code code) {
  // Always printed: a query that goes undecided should say why.
  llvm::outs() << "z3 error: " << Z3_get_error_msg(context, code) << "\n";
  auto found = registry().find(context);
  if (found != registry().end())
    ++found->second->errorCount;
}

Z3ContextWrap::Z3ContextWrap() : number(nextBackEndNumber()) {
  Z3_config config = Z3_mk_config();
  Z3_set_param_value(config, "MODEL", "false");
  z3Context = Z3_mk_context_rc(config);
  Z3_del_config(config);
  registry()[z3Context] = this;
  Z3_set_error_handler(z3Context, &Z3ContextWrap::onError);
  Z3_set_ast_print_mode(z3Context, Z3_PRINT_SMTLIB2_COMPLIANT);
  z3Solver = Z3_mk_solver(z3Context);
  Z3_solver_inc_ref(z3Context, z3Solver);

  XType const *integer = typeManager.getIntegerType();
  XType const *parameters[] = {integer, integer};
  pointerStep = XVariable::create(
      typeManager.getFunctionType(std::begin(parameters), std::end(parameters),
                                  integer, false),
      false, "");

  if (getMirzelConfig()->debugLevel > 2)
    llvm::outs() << "mk_context " << number << "\n";
}

Z3ContextWrap::~Z3ContextWrap() {
  if (getMirzelConfig()->debugLevel > 2)
    llvm::outs() << "del_context " << number << "\n";
  // Drop our references while the context still exists; the interface's
  // destructor then frees the caches without calling Z3.
  for (auto &entry : termCache) {
    releaseExpression(entry.second);
    entry.second = nullptr;
  }
  for (auto &entry : sortCache) {
    releaseSort(entry.second);
    entry.second = nullptr;
  }
  deferredAssertions.clear();
  if (heldResult)
    Z3_dec_ref(z3Context, heldResult);
  Z3_solver_dec_ref(z3Context, z3Solver);
  registry().erase(z3Context);
  Z3_del_context(z3Context);
  castFunctions.clear();
  pointerStep = Handle<XVariable const>();
}

void Z3ContextWrap::releaseExpression(void *e) {
  // Declarations and sorts are ASTs too; the C API's conversions between
  // them are plain casts.
  if (e)
    Z3_dec_ref(z3Context, static_cast<Z3_ast>(e));
}

void Z3ContextWrap::releaseSort(void *s) {
  if (s)
    Z3_dec_ref(z3Context, Z3_sort_to_ast(z3Context, static_cast<Z3_sort>(s)));
}

void Z3ContextWrap::addToCache(Handle<XTerm const> t, void *e) {
  if (e)
    Z3_inc_ref(z3Context, static_cast<Z3_ast>(e));
  SMTSolverInterface::addToCache(t, e);
}

//===----------------------------------------------------------------------===//
// Helpers
//===----------------------------------------------------------------------===//

Z3_ast Z3ContextWrap::expr(Handle<XTerm const> const &t) {
  if (!t)
    return nullptr;
  Z3_ast e = static_cast<Z3_ast>(visitXTerm(t));
  if (!e)
    return nullptr;
  Z3_ast_kind kind = Z3_get_ast_kind(z3Context, e);
  if (kind == Z3_FUNC_DECL_AST || kind == Z3_SORT_AST || kind == Z3_UNKNOWN_AST)
    return nullptr;
  return e;
}

Z3_func_decl Z3ContextWrap::decl(Handle<XTerm const> const &t) {
  if (!t || !isFunctionTyped(t))
    return nullptr;
  Z3_ast e = static_cast<Z3_ast>(visitXTerm(t));
  if (!e || Z3_get_ast_kind(z3Context, e) != Z3_FUNC_DECL_AST)
    return nullptr;
  return Z3_to_func_decl(z3Context, e);
}

Z3_symbol Z3ContextWrap::symbol(Handle<XTerm const> const &t) {
  XTerm const *identity = t->getID();
  std::string name = int2string(static_cast<long>(
      (identity ? identity : t.get())->getCreationNumber()));
  return Z3_mk_string_symbol(z3Context, name.c_str());
}

Z3_ast Z3ContextWrap::freshConstant(Handle<XTerm const> const &t) {
  if (!t->getType() || isFunctionTyped(t))
    return nullptr;
  Z3_sort s = sort(t->getType());
  if (!s)
    return nullptr;
  return Z3_mk_const(z3Context, symbol(t), s);
}

Z3_func_decl Z3ContextWrap::functionDeclaration(Handle<XTerm const> const &t) {
  auto *type = llvm::cast<XFunctionType>(t->getType());
  std::vector<Z3_sort> domain;
  for (XType const *parameter : type->getArgumentTypes()) {
    Z3_sort s = sort(parameter);
    if (!s)
      return nullptr;
    domain.push_back(s);
  }
  Z3_sort range = type->getResultType() ? sort(type->getResultType()) : nullptr;
  if (!range)
    return nullptr;
  return Z3_mk_func_decl(z3Context, symbol(t), domain.size(), domain.data(),
                         range);
}

Z3_ast Z3ContextWrap::apply(Z3_func_decl declaration,
                            std::vector<Z3_ast> const &args) {
  return Z3_mk_app(z3Context, declaration, args.size(), args.data());
}

template <typename Range>
bool Z3ContextWrap::translateAll(Range const &operands,
                                 std::vector<Z3_ast> &out) {
  bool complete = true;
  // Every operand is translated even after a failure, so that the cache and
  // the asserted conditions do not depend on where the failure was.
  for (Handle<XTerm const> const &operand : operands) {
    Z3_ast e = expr(operand);
    if (!e)
      complete = false;
    out.push_back(e);
  }
  return complete;
}

void *Z3ContextWrap::keepSort(Z3_sort s) {
  if (s)
    Z3_inc_ref(z3Context, Z3_sort_to_ast(z3Context, s));
  return s;
}

//===----------------------------------------------------------------------===//
// Sorts
//===----------------------------------------------------------------------===//

void *Z3ContextWrap::visitXTypeDefault(XType const *) { return nullptr; }
void *Z3ContextWrap::visitXVoidType(XVoidType const *) { return nullptr; }
void *Z3ContextWrap::visitXFunctionType(XFunctionType const *) {
  return nullptr;
}
void *Z3ContextWrap::visitXIntegerType(XIntegerType const *) {
  return keepSort(Z3_mk_int_sort(z3Context));
}
void *Z3ContextWrap::visitXRealType(XRealType const *) {
  return keepSort(Z3_mk_int_sort(z3Context));
}
void *Z3ContextWrap::visitXBooleanType(XBooleanType const *) {
  return keepSort(Z3_mk_bool_sort(z3Context));
}
void *Z3ContextWrap::visitXOpaqueType(XOpaqueType const *type) {
  std::string name = int2string(static_cast<long>(type->getCreationNumber()));
  return keepSort(Z3_mk_uninterpreted_sort(
      z3Context, Z3_mk_string_symbol(z3Context, name.c_str())));
}
void *Z3ContextWrap::visitXPointerType(XPointerType const *) {
  return keepSort(Z3_mk_int_sort(z3Context));
}
void *Z3ContextWrap::visitXArrayType(XArrayType const *type) {
  Z3_sort element = type->getElementType() ? sort(type->getElementType())
                                           : nullptr;
  if (!element)
    return nullptr;
  return keepSort(
      Z3_mk_array_sort(z3Context, Z3_mk_int_sort(z3Context), element));
}
void *Z3ContextWrap::visitXTupleType(XTupleType const *) {
  return keepSort(Z3_mk_int_sort(z3Context));
}

//===----------------------------------------------------------------------===//
// Terms
//===----------------------------------------------------------------------===//

void *Z3ContextWrap::visitXTermDefault(Handle<XTerm const> t) {
  // Kinds without a translation (initial values) stand for some unknown
  // value of their sort; nothing is known about it, which is sound.
  return guarded([&] { return freshConstant(t); });
}

void *Z3ContextWrap::visitXIntConstant(Handle<XIntConstant const> t) {
  return guarded([&]() -> Z3_ast {
    Z3_sort s = sort(t->getType());
    if (!s)
      return nullptr;
    return Z3_mk_int64(z3Context, low32(t->getValue()), s);
  });
}

void *Z3ContextWrap::visitXRealConstant(Handle<XRealConstant const> t) {
  return guarded([&]() -> Z3_ast {
    double value = std::trunc(t->getValue());
    if (!std::isfinite(value))
      return freshConstant(t);
    // The low 32 bits of the integer part, without the undefined conversion
    // of an out-of-range double.
    double wrapped = std::fmod(value, 4294967296.0);
    long integral = static_cast<long>(wrapped);
    Z3_sort s = sort(t->getType());
    if (!s)
      return nullptr;
    return Z3_mk_int(z3Context, low32(integral), s);
  });
}

void *Z3ContextWrap::visitXBoolConstant(Handle<XBoolConstant const> t) {
  return guarded([&] {
    return t->getValue() ? Z3_mk_true(z3Context) : Z3_mk_false(z3Context);
  });
}

void *Z3ContextWrap::visitXVariable(Handle<XVariable const> t) {
  return guarded([&]() -> Z3_ast {
    if (isFunctionTyped(t)) {
      Z3_func_decl d = functionDeclaration(t);
      return d ? Z3_func_decl_to_ast(z3Context, d) : nullptr;
    }
    Z3_sort s = t->getType() ? sort(t->getType()) : nullptr;
    if (!s)
      return nullptr;
    return Z3_mk_const(z3Context, symbol(t), s);
  });
}

void *Z3ContextWrap::visitXVariableLoaded(Handle<XVariableLoaded const> t) {
  if (!t->getLoadedValue())
    return visitXTermDefault(t);
  return visitXTerm(t->getLoadedValue());
}

void *Z3ContextWrap::visitXArrayAccess(Handle<XArrayAccess const> t) {
  return guarded([&]() -> Z3_ast {
    if (isFunctionTyped(t)) {
      Z3_func_decl d = functionDeclaration(t);
      return d ? Z3_func_decl_to_ast(z3Context, d) : nullptr;
    }
    Z3_ast index = expr(t->getIndex());
    Z3_ast base = expr(t->getBase());
    if (!index || !base)
      return nullptr;
    return Z3_mk_select(z3Context, base, index);
  });
}

void *
Z3ContextWrap::visitXArrayAccessLoaded(Handle<XArrayAccessLoaded const> t) {
  if (!t->getLoadedValue())
    return visitXTermDefault(t);
  return visitXTerm(t->getLoadedValue());
}

void *Z3ContextWrap::visitXTupleAccess(Handle<XTupleAccess const> t) {
  return guarded([&]() -> Z3_ast {
    Handle<XTerm const> base = t->getBase();
    auto *tupleType = llvm::dyn_cast_or_null<XTupleType>(base->getType());
    if (!tupleType || t->getFieldNumber() >= tupleType->getNumComponents())
      return freshConstant(t);
    Handle<XVariable const> &projection =
        tupleProjections[tupleType][t->getFieldNumber()];
    if (!projection)
      projection = XVariable::create(
          typeManager.getFunctionType(
              tupleType, tupleType->getComponent(t->getFieldNumber()), false),
          true, "");
    Z3_func_decl d = decl(projection);
    Z3_ast b = expr(base);
    if (!d || !b)
      return nullptr;
    return apply(d, {b});
  });
}

void *
Z3ContextWrap::visitXTupleAccessLoaded(Handle<XTupleAccessLoaded const> t) {
  if (!t->getLoadedValue())
    return visitXTermDefault(t);
  return visitXTerm(t->getLoadedValue());
}

void *Z3ContextWrap::visitXAssocExpr(Handle<XACExpr const> t) {
  return guarded([&]() -> Z3_ast {
    std::vector<Z3_ast> operands;
    if (!translateAll(t->getOperands(), operands))
      return nullptr;
    if (t->getOpCode() == XACExpr::SUM)
      return Z3_mk_add(z3Context, operands.size(), operands.data());
    unsigned nonConstants = 0;
    for (Handle<XTerm const> const &operand : t->getOperands())
      if (!isConstantTerm(operand))
        ++nonConstants;
    if (nonConstants <= 1)
      return Z3_mk_mul(z3Context, operands.size(), operands.data());
    return freshConstant(t);
  });
}

void *Z3ContextWrap::visitXACIExpr(Handle<XACIExpr const> t) {
  return guarded([&]() -> Z3_ast {
    std::vector<Z3_ast> operands;
    if (!translateAll(t->getOperands(), operands))
      return nullptr;
    switch (t->getOpCode()) {
    case XACIExpr::AND:
    case XACIExpr::OR: {
      for (Handle<XTerm const> const &operand : t->getOperands())
        if (!hasKind(operand->getType(), XType::BooleanTypeId))
          return freshConstant(t);
      if (t->getOpCode() == XACIExpr::AND)
        return Z3_mk_and(z3Context, operands.size(), operands.data());
      return Z3_mk_or(z3Context, operands.size(), operands.data());
    }
    case XACIExpr::MAX:
    case XACIExpr::MIN: {
      // Exactly: the running extremum chosen by if-then-else. The maximum
      // of an empty set has no value.
      if (operands.empty())
        return freshConstant(t);
      bool isMax = t->getOpCode() == XACIExpr::MAX;
      Z3_ast r = operands[0];
      for (std::size_t i = 1; i < operands.size(); ++i) {
        Z3_ast a = operands[i];
        // r may be the previous step's unheld result.
        Z3Ref holdPrevious(z3Context, r);
        Z3_ast better = isMax ? Z3_mk_ge(z3Context, r, a)
                              : Z3_mk_le(z3Context, r, a);
        if (!better)
          return nullptr;
        r = Z3_mk_ite(z3Context, better, r, a);
        if (!r)
          return nullptr;
      }
      return r;
    }
    }
    return nullptr;
  });
}

void *Z3ContextWrap::visitXBinaryOpExpr(Handle<XBinaryOpExpr const> t) {
  return guarded([&]() -> Z3_ast {
    Handle<XTerm const> left = t->getLeft();
    Handle<XTerm const> right = t->getRight();
    auto *intRight = llvm::dyn_cast<XIntConstant>(right.get());
    switch (t->getOpCode()) {
    case XBinaryOpExpr::DIV: {
      if (!isConstantTerm(right))
        return freshConstant(t);
      Z3_ast r = expr(right);
      Z3_ast l = expr(left);
      if (!l || !r)
        return nullptr;
      return Z3_mk_div(z3Context, l, r);
    }
    case XBinaryOpExpr::XOR: {
      if (!hasKind(left->getType(), XType::BooleanTypeId) ||
          !hasKind(right->getType(), XType::BooleanTypeId))
        return freshConstant(t);
      Z3_ast r = expr(right);
      Z3_ast l = expr(left);
      if (!l || !r)
        return nullptr;
      return Z3_mk_xor(z3Context, l, r);
    }
    case XBinaryOpExpr::REM: {
      // Large divisors make remainders expensive for the solver.
      if (!isConstantTerm(right) ||
          (intRight &&
           low32(intRight->getValue()) > getMirzelConfig()->RemLimit))
        return freshConstant(t);
      Z3_ast r = expr(right);
      Z3_ast l = expr(left);
      if (!l || !r)
        return nullptr;
      return Z3_mk_rem(z3Context, l, r);
    }
    case XBinaryOpExpr::MOD: {
      Z3_ast r = expr(right);
      Z3_ast l = expr(left);
      if (!l || !r)
        return nullptr;
      return Z3_mk_mod(z3Context, l, r);
    }
    case XBinaryOpExpr::DIFF: {
      Z3_ast l = expr(left);
      Z3_ast r = expr(right);
      if (!l || !r)
        return nullptr;
      Z3_ast args[] = {l, r};
      return Z3_mk_sub(z3Context, 2, args);
    }
    case XBinaryOpExpr::SHL: {
      if (!intRight || low32(intRight->getValue()) < 0)
        return freshConstant(t);
      int32_t k = low32(intRight->getValue());
      // 2^k in 32-bit arithmetic: 2^31 wraps to INT32_MIN, larger ones to 0.
      int32_t factor =
          k >= 32 ? 0 : static_cast<int32_t>(static_cast<uint32_t>(1) << k);
      Z3_ast l = expr(left);
      Z3_sort integer = sort(typeManager.getIntegerType());
      if (!l || !integer)
        return nullptr;
      Z3_ast m = Z3_mk_int64(z3Context, factor, integer);
      if (!m)
        return nullptr;
      Z3_ast args[] = {l, m};
      return Z3_mk_mul(z3Context, 2, args);
    }
    case XBinaryOpExpr::SHR: {
      if (!intRight || low32(intRight->getValue()) < 0 ||
          low32(intRight->getValue()) > 5)
        return freshConstant(t);
      Z3_ast n =
          expr(XIntConstant::create(1L << low32(intRight->getValue())));
      Z3_ast l = expr(left);
      if (!l || !n)
        return nullptr;
      return Z3_mk_div(z3Context, l, n);
    }
    }
    return nullptr;
  });
}

void *Z3ContextWrap::visitXCmpExpr(Handle<XCmpExpr const> t) {
  return guarded([&]() -> Z3_ast {
    Z3_ast r = expr(t->getRight());
    Z3_ast l = expr(t->getLeft());
    if (!l || !r)
      return nullptr;
    switch (t->getOpCode()) {
    case XCmpExpr::GT:
      return Z3_mk_gt(z3Context, l, r);
    case XCmpExpr::GE:
      return Z3_mk_ge(z3Context, l, r);
    case XCmpExpr::LT:
      return Z3_mk_lt(z3Context, l, r);
    case XCmpExpr::LE:
      return Z3_mk_le(z3Context, l, r);
    case XCmpExpr::EQ:
      return Z3_mk_eq(z3Context, l, r);
    case XCmpExpr::NEQ: {
      Z3_ast equal = Z3_mk_eq(z3Context, l, r);
      return equal ? Z3_mk_not(z3Context, equal) : nullptr;
    }
    }
    return nullptr;
  });
}

void *Z3ContextWrap::visitXGetElementPtr(Handle<XGetElementPtr const> t) {
  return guarded([&]() -> Z3_ast {
    Z3_func_decl step = decl(pointerStep);
    Z3_ast base = expr(t->getBase());
    Z3_ast offset = expr(t->getOffset());
    std::vector<Z3_ast> indices;
    bool complete = translateAll(t->getIndices(), indices);
    if (!step || !base || !offset || !complete)
      return nullptr;
    // F(base, F(offset, F(i1, ... F(i(n-1), in)...))). Each step's result
    // is used by the very next call, so the context keeps it alive.
    std::vector<Z3_ast> chain;
    chain.push_back(base);
    chain.push_back(offset);
    chain.insert(chain.end(), indices.begin(), indices.end());
    Z3_ast inner = chain.back();
    for (std::size_t i = chain.size() - 1; i-- > 0;) {
      inner = apply(step, {chain[i], inner});
      if (!inner)
        return nullptr;
    }
    return inner;
  });
}

void *Z3ContextWrap::visitXCastExpr(Handle<XCastExpr const> t) {
  return guarded([&]() -> Z3_ast {
    Handle<XTerm const> operand = t->getOperand();
    XType const *source = operand->getType();
    XType const *target = t->getType();
    auto convertible = [](XType const *type) {
      return hasKind(type, XType::IntegerTypeId) ||
             hasKind(type, XType::UnsignedIntegerTypeId) ||
             hasKind(type, XType::BooleanTypeId) ||
             hasKind(type, XType::PointerTypeId);
    };
    bool targetInteger = hasKind(target, XType::IntegerTypeId) ||
                         hasKind(target, XType::UnsignedIntegerTypeId);
    // Reals are integers here, so casts to and from them change nothing.
    if (hasKind(target, XType::RealTypeId) ||
        (targetInteger && hasKind(source, XType::RealTypeId)) ||
        !convertible(source) || !convertible(target))
      return expr(operand);
    Z3_ast e = expr(operand);
    Handle<XVariable const> &function = castFunctions[source][target];
    if (!function)
      function = XVariable::create(
          typeManager.getFunctionType(source, target, false), false, "");
    Z3_func_decl d = decl(function);
    if (!e || !d)
      return nullptr;
    return apply(d, {e});
  });
}

void *Z3ContextWrap::visitXITEExpr(Handle<XITEExpr const> t) {
  return guarded([&]() -> Z3_ast {
    Z3_ast otherwise = expr(t->getElse());
    Z3_ast then = expr(t->getThen());
    Z3_ast condition = expr(t->getCondition());
    if (!otherwise || !then || !condition)
      return nullptr;
    return Z3_mk_ite(z3Context, condition, then, otherwise);
  });
}

void *Z3ContextWrap::visitXNot(Handle<XNot const> t) {
  return guarded([&]() -> Z3_ast {
    Z3_ast operand = expr(t->getOperand());
    return operand ? Z3_mk_not(z3Context, operand) : nullptr;
  });
}

void *Z3ContextWrap::visitXFunctionApp(Handle<XFunctionApp const> t) {
  return guarded([&]() -> Z3_ast {
    std::vector<Z3_ast> args;
    bool complete = translateAll(t->getArguments(), args);
    Z3_func_decl d = decl(t->getFunction());
    if (!complete || !d)
      return nullptr;
    return apply(d, args);
  });
}

void *Z3ContextWrap::visitXArrayAccessIndex(Handle<XArrayAccessIndex const> t) {
  return guarded([&] { return expr(t->getAccess()->getIndex()); });
}

void *Z3ContextWrap::visitXDSAccessDS(Handle<XDSAccessDS const> t) {
  return guarded([&] { return expr(t->getAccess()->getBase()); });
}

void *Z3ContextWrap::visitXNegate(Handle<XNegate const> t) {
  return guarded([&]() -> Z3_ast {
    Z3_ast operand = expr(t->getOperand());
    Z3_sort s = t->getType() ? sort(t->getType()) : nullptr;
    if (!operand || !s)
      return nullptr;
    Z3_ast zero = Z3_mk_int(z3Context, 0, s);
    if (!zero)
      return nullptr;
    Z3_ast args[] = {zero, operand};
    return Z3_mk_sub(z3Context, 2, args);
  });
}

//===----------------------------------------------------------------------===//
// Assertion stack and checks
//===----------------------------------------------------------------------===//

void Z3ContextWrap::_assert_cnstr(void *e) {
  bool failed = !e;
  if (!failed) {
    unsigned errorsBefore = errorCount;
    Z3_solver_assert(z3Context, z3Solver, static_cast<Z3_ast>(e));
    failed = errorCount != errorsBefore;
  }
  // The solver now lacks a condition it should hold: any answer would be
  // about a weaker query, so every check is undecided until it is popped.
  if (failed && level < lowestFailedLevel)
    lowestFailedLevel = level;
}

void Z3ContextWrap::_push() { Z3_solver_push(z3Context, z3Solver); }

void Z3ContextWrap::_pop(unsigned n) {
  Z3_solver_pop(z3Context, z3Solver, n);
  unsigned target = level - n;
  if (lowestFailedLevel != UINT_MAX && lowestFailedLevel > target)
    lowestFailedLevel = UINT_MAX;
}

/// The worker: runs the check.
void z3check(checkArgument *argument) {
  Z3_lbool answer = Z3_solver_check(argument->context, argument->solver);
  std::lock_guard<std::mutex> lock(argument->mutex);
  argument->answer = answer;
  argument->workerDone = true;
  argument->wake.notify_all();
}

/// The watchdog: interrupts the check when the time limit (milliseconds)
/// has elapsed, unless the caller stops it first.
void sandclock(checkArgument *argument) {
  llvm::outs() << "going to kill\n";
  std::unique_lock<std::mutex> lock(argument->mutex);
  if (argument->wake.wait_for(
          lock, std::chrono::milliseconds(argument->timeLimit),
          [&] { return argument->workerDone || argument->stopWatchdog; }))
    return;
  Z3_interrupt(argument->context);
  // The dump reads the context, which must not happen while the worker is
  // still inside Z3.
  argument->wake.wait(lock, [&] { return argument->workerDone; });
  lock.unlock();
  if (getMirzelConfig()->debugSMTContext)
    argument->backEnd->dumpContext();
  llvm::outs() << "killed\n";
}

/// The printed reason of an undecided check, from Z3's own explanation.
char const *reasonLine(std::string const &reason) {
  auto has = [&](char const *part) {
    return reason.find(part) != std::string::npos;
  };
  if (has("cancel") || has("interrupt"))
    return "z3 canceled\n";
  if (has("memory") || has("memout"))
    return "z3 memory watermark reached\n";
  if (has("conflicts"))
    return "z3 num conflicts\n";
  if (has("quantifier"))
    return "z3 quantifiers\n";
  if (has("theory") || has("incomplete"))
    return "z3 theory\n";
  // Timeouts and unexplained give-ups alike.
  return "z3 timeout reached\n";
}

int Z3ContextWrap::check() {
  MirzelConfig *config = getMirzelConfig();
  if (config->debugLevel > 2)
    llvm::outs() << "z3 check start..\n";

  int code;
  if (lowestFailedLevel != UINT_MAX) {
    llvm::outs() << "z3 undecided: an assertion has no translation\n";
    code = 2;
  } else {
    unsigned errorsBefore = errorCount;
    Z3_lbool answer;
    int timeLimit = config->SMTtimeOut;
    if (timeLimit <= 0) {
      answer = Z3_solver_check(z3Context, z3Solver);
    } else {
      checkArgument argument;
      argument.context = z3Context;
      argument.solver = z3Solver;
      argument.backEnd = this;
      argument.timeLimit = timeLimit;
      std::thread worker(z3check, &argument);
      std::thread watchdog(sandclock, &argument);
      worker.join();
      {
        std::lock_guard<std::mutex> lock(argument.mutex);
        argument.stopWatchdog = true;
      }
      argument.wake.notify_all();
      watchdog.join();
      answer = argument.answer;
    }
    if (errorCount != errorsBefore) {
      // The error line was the reason.
      code = 2;
    } else if (answer == Z3_L_TRUE) {
      code = 0;
    } else if (answer == Z3_L_FALSE) {
      code = 1;
    } else {
      code = 2;
      llvm::outs() << reasonLine(
          Z3_solver_get_reason_unknown(z3Context, z3Solver));
    }
  }

  if (config->debugLevel > 3)
    llvm::outs() << (code == 0 ? "0\n" : "1\n");
  if (config->debugLevel > 2)
    llvm::outs() << "check end z3\n";
  return code;
}

void Z3ContextWrap::dumpContext() {
  llvm::outs() << "SMT Context in SMTLIB2 Format:\n";
  // In creation order, the same on every run.
  std::vector<std::pair<Handle<XTerm const>, void *>> entries(
      termCache.begin(), termCache.end());
  std::sort(entries.begin(), entries.end(),
            [](auto const &a, auto const &b) { return a.first < b.first; });
  for (auto const &entry : entries) {
    Z3_ast e = static_cast<Z3_ast>(entry.second);
    if (!e)
      continue;
    Handle<XTerm const> const &t = entry.first;
    if (isFunctionTyped(t)) {
      if (Z3_get_ast_kind(z3Context, e) == Z3_FUNC_DECL_AST)
        llvm::outs() << Z3_func_decl_to_string(
                            z3Context, Z3_to_func_decl(z3Context, e))
                     << "\n";
    } else if (llvm::isa<XVariable>(t.get())) {
      std::string text = Z3_ast_to_string(z3Context, e);
      std::string sortText =
          Z3_sort_to_string(z3Context, Z3_get_sort(z3Context, e));
      llvm::outs() << "(declare-const " << text << " " << sortText << ")\n";
    }
  }
  for (unsigned l = 0; l <= level && l < assertedTerms.size(); ++l)
    for (Handle<XTerm const> const &t : assertedTerms[l]) {
      auto found = termCache.find(t);
      if (found == termCache.end() || !found->second)
        continue;
      llvm::outs() << "(assert "
                   << Z3_ast_to_string(z3Context,
                                       static_cast<Z3_ast>(found->second))
                   << ")\n";
    }
}

} // namespace

Handle<SMTSolverInterface> createZ3ContextWrap() {
  return Handle<SMTSolverInterface>(new Z3ContextWrap());
}

} // namespace library
} // namespace mirzel
