//===- Z3Interface.cpp - Solver back end on the Z3 C interface ------------===//
//
// Everything is decided in integer arithmetic: reals, pointers and tuples are
// integers, and a term without an exact linear translation (non-linear
// products, division by a non-constant, most bit operations) becomes a fresh
// constant named after the term.
//
//===----------------------------------------------------------------------===//

#include "library/solver/Z3Interface.h"

#include "common/MirzelConfig.h"
#include "library/solver/Z3Support.h"
#include "library/terms/XTerms.h"

#include "llvm/Support/Casting.h"
#include "llvm/Support/raw_ostream.h"

#include <z3.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cmath>
#include <condition_variable>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace mirzel {
namespace library {

namespace {

class Z3ContextWrap;

/// Numbers the back ends for the traces; the context's address would differ
/// from run to run.
unsigned nextBackEndNumber() {
  static unsigned counter = 0;
  return ++counter;
}

bool hasKind(XType const *type, XType::SubClassId kind) {
  return type && type->getSubClassId() == kind;
}

bool isFunctionTyped(Handle<XTerm const> const &t) {
  return hasKind(t->getType(), XType::FunctionTypeId);
}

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
class Z3ContextWrap : public SMTSolverInterface, private Z3Session {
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
  void setCheckTimeLimit(unsigned milliseconds) override;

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
  /// The declaration of a function-typed variable or access, as the AST a
  /// visit returns.
  Z3_ast functionDeclaration(Handle<XTerm const> const &t);
  /// Holds a new sort for the cache.
  void *keepSort(Z3_sort s);
  /// Applies `declaration` to the given expressions.
  Z3_ast apply(Z3_func_decl declaration, std::vector<Z3_ast> const &args);

  /// Translates sums and the like over all operands, or null when one has
  /// no translation.
  template <typename Range>
  bool translateAll(Range const &operands, std::vector<Z3_ast> &out);

  Handle<XVariable const> pointerStep;
  std::map<XType const *, std::map<XType const *, Handle<XVariable const>>>
      castFunctions;
  Z3_ast heldResult = nullptr;
  /// The bound of setCheckTimeLimit in force; 0 for none.
  unsigned checkTimeLimit = 0;
  /// The lowest open level on which an assertion had no valid translation;
  /// while it is open the solver lacks a condition it should hold, and every
  /// check is undecided. UINT_MAX when there is none.
  unsigned lowestFailedLevel = UINT_MAX;
};

Z3ContextWrap::Z3ContextWrap()
    : Z3Session({{"MODEL", "false"}}, nextBackEndNumber()) {
  XType const *integer = typeManager.getIntegerType();
  XType const *parameters[] = {integer, integer};
  pointerStep = XVariable::create(
      typeManager.getFunctionType(std::begin(parameters), std::end(parameters),
                                  integer, false),
      false, "");
}

Z3ContextWrap::~Z3ContextWrap() {
  // Drop our references while the context still exists (Z3Session deletes
  // it afterwards); the interface's destructor then frees the caches
  // without calling Z3.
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
  castFunctions.clear();
  pointerStep = Handle<XVariable const>();
}

void Z3ContextWrap::releaseExpression(void *e) { release(e); }

void Z3ContextWrap::releaseSort(void *s) {
  if (s)
    Z3_dec_ref(z3Context, Z3_sort_to_ast(z3Context, static_cast<Z3_sort>(s)));
}

void Z3ContextWrap::addToCache(Handle<XTerm const> t, void *e) {
  retain(e);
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
  return keySymbol(z3Context, termKey(t));
}

Z3_ast Z3ContextWrap::freshConstant(Handle<XTerm const> const &t) {
  if (!t->getType() || isFunctionTyped(t))
    return nullptr;
  Z3_sort s = sort(t->getType());
  if (!s)
    return nullptr;
  return Z3_mk_const(z3Context, symbol(t), s);
}

Z3_ast Z3ContextWrap::functionDeclaration(Handle<XTerm const> const &t) {
  Z3_func_decl d = makeFunctionDeclaration(
      *this, z3Context, symbol(t), llvm::cast<XFunctionType>(t->getType()));
  return d ? Z3_func_decl_to_ast(z3Context, d) : nullptr;
}

Z3_ast Z3ContextWrap::apply(Z3_func_decl declaration,
                            std::vector<Z3_ast> const &args) {
  return Z3_mk_app(z3Context, declaration, args.size(), args.data());
}

template <typename Range>
bool Z3ContextWrap::translateAll(Range const &operands,
                                 std::vector<Z3_ast> &out) {
  return translateEach(
      operands, [this](Handle<XTerm const> const &t) { return expr(t); }, out);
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
  return keepSort(makeOpaqueSort(z3Context, type));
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
  return guarded([&] {
    return makeInt32(z3Context, t->getValue(), sort(t->getType()));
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
    return makeInt32(z3Context, static_cast<long>(wrapped),
                     sort(t->getType()));
  });
}

void *Z3ContextWrap::visitXBoolConstant(Handle<XBoolConstant const> t) {
  return guarded([&] {
    return t->getValue() ? Z3_mk_true(z3Context) : Z3_mk_false(z3Context);
  });
}

void *Z3ContextWrap::visitXVariable(Handle<XVariable const> t) {
  return guarded([&]() -> Z3_ast {
    if (isFunctionTyped(t))
      return functionDeclaration(t);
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
    if (isFunctionTyped(t))
      return functionDeclaration(t);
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
    if (!hasExactTranslation(*t))
      return freshConstant(t);
    return makeACI(z3Context, *t, operands);
  });
}

void *Z3ContextWrap::visitXBinaryOpExpr(Handle<XBinaryOpExpr const> t) {
  return guarded([&]() -> Z3_ast {
    Handle<XTerm const> left = t->getLeft();
    Handle<XTerm const> right = t->getRight();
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
        return freshConstant(t);
      return rightThenLeft(l, r) ? Z3_mk_div(z3Context, l, r) : nullptr;
    case XBinaryOpExpr::XOR:
      if (!hasKind(left->getType(), XType::BooleanTypeId) ||
          !hasKind(right->getType(), XType::BooleanTypeId))
        return freshConstant(t);
      return rightThenLeft(l, r) ? Z3_mk_xor(z3Context, l, r) : nullptr;
    case XBinaryOpExpr::REM:
      // Large divisors make remainders expensive for the solver.
      if (!isConstantTerm(right) ||
          (intRight &&
           low32(intRight->getValue()) > getMirzelConfig()->RemLimit))
        return freshConstant(t);
      return rightThenLeft(l, r) ? Z3_mk_rem(z3Context, l, r) : nullptr;
    case XBinaryOpExpr::MOD:
      return rightThenLeft(l, r) ? Z3_mk_mod(z3Context, l, r) : nullptr;
    case XBinaryOpExpr::DIFF:
      l = expr(left);
      r = expr(right);
      if (!l || !r)
        return nullptr;
      return makeDifference(z3Context, l, r);
    case XBinaryOpExpr::SHL: {
      if (!intRight || low32(intRight->getValue()) < 0)
        return freshConstant(t);
      l = expr(left);
      Z3_sort integer = sort(typeManager.getIntegerType());
      if (!l || !integer)
        return nullptr;
      return makeTimesPowerOfTwo(z3Context, l, low32(intRight->getValue()),
                                 integer);
    }
    case XBinaryOpExpr::SHR: {
      if (!intRight || low32(intRight->getValue()) < 0 ||
          low32(intRight->getValue()) > 5)
        return freshConstant(t);
      Z3_ast n =
          expr(XIntConstant::create(1L << low32(intRight->getValue())));
      l = expr(left);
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
    return makeComparison(z3Context, t->getOpCode(), l, r);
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
    return zero ? makeDifference(z3Context, zero, operand) : nullptr;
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

void Z3ContextWrap::setCheckTimeLimit(unsigned milliseconds) {
  if (milliseconds == checkTimeLimit)
    return;
  checkTimeLimit = milliseconds;
  // The context's own timeout, which every check reads: setting a solver
  // parameter instead validates all parameter descriptions on each call,
  // which costs more than the checks it bounds.
  std::string value = std::to_string(milliseconds ? milliseconds : UINT_MAX);
  Z3_update_param_value(z3Context, "timeout", value.c_str());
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
