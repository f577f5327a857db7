//===- Z3Support.cpp - What the Z3 back ends share ------------------------===//
//
// The context with its error handling and the helpers of translation that the
// shared translator builds from.
//
//===----------------------------------------------------------------------===//

#include "library/solver/Z3Support.h"

#include "common/GlobalFunctions.h"
#include "common/MirzelConfig.h"

#include "llvm/Support/Casting.h"
#include "llvm/Support/raw_ostream.h"

#include <cassert>
#include <climits>
#include <map>
#include <string>
#include <vector>

namespace mirzel {
namespace library {

/// A Z3 context with the sessions on it.
struct Z3ContextRecord {
  Z3_context context = nullptr;
  /// Sessions on the context; it is deleted with the last.
  unsigned users = 0;
  /// Errors Z3 reported for the context.
  unsigned errors = 0;
  /// The one session of a context that is not shared, told of its errors.
  Z3Session *owner = nullptr;
  /// The key under which the context is shared; empty when it is not.
  std::string sharingKey;
  /// Parameters set after creation, by name, with their values.
  std::map<std::string, std::string> parameters;
};

namespace {

/// The contexts by their Z3 handle, so that the error handler, which is
/// given only the context, can count on the right one. Changed only by the
/// calling thread; a worker running a check may read it meanwhile, while the
/// calling thread waits for it.
std::map<Z3_context, Z3ContextRecord *> &registry() {
  static std::map<Z3_context, Z3ContextRecord *> contexts;
  return contexts;
}

/// The shared contexts by their configuration.
std::map<std::string, Z3ContextRecord *> &sharedContexts() {
  static std::map<std::string, Z3ContextRecord *> contexts;
  return contexts;
}

/// A new context configured by `parameters`, with the error handler.
Z3ContextRecord *makeContext(
    std::initializer_list<std::pair<char const *, char const *>> parameters) {
  Z3_config config = Z3_mk_config();
  for (auto const &parameter : parameters)
    Z3_set_param_value(config, parameter.first, parameter.second);
  auto *record = new Z3ContextRecord;
  record->context = Z3_mk_context_rc(config);
  Z3_del_config(config);
  registry()[record->context] = record;
  return record;
}

/// The context a session works on: the shared one of its configuration
/// when `share` is set, else a context of its own.
Z3ContextRecord *acquireContext(
    std::initializer_list<std::pair<char const *, char const *>> parameters,
    bool share, Z3Session *session,
    void (*onError)(Z3_context, Z3_error_code)) {
  std::string key;
  if (share) {
    for (auto const &parameter : parameters)
      key += std::string(parameter.first) + "=" + parameter.second + ";";
    key += "shared";
    auto found = sharedContexts().find(key);
    if (found != sharedContexts().end()) {
      ++found->second->users;
      return found->second;
    }
  }
  Z3ContextRecord *record = makeContext(parameters);
  record->users = 1;
  if (share) {
    record->sharingKey = key;
    sharedContexts()[key] = record;
  } else {
    record->owner = session;
  }
  Z3_set_error_handler(record->context, onError);
  Z3_set_ast_print_mode(record->context, Z3_PRINT_SMTLIB2_COMPLIANT);
  return record;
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

} // namespace

Z3Session::Z3Session(
    std::initializer_list<std::pair<char const *, char const *>> parameters,
    unsigned number, bool share)
    : record(acquireContext(parameters, share, this, &Z3Session::onError)),
      errorCount(record->errors), z3Context(record->context), number(number) {
  // The back ends always push before they check, which puts Z3's general
  // solver on its incremental core anyway; that core alone is set up many
  // times faster.
  z3Solver = share ? Z3_mk_simple_solver(z3Context) : Z3_mk_solver(z3Context);
  Z3_solver_inc_ref(z3Context, z3Solver);
  if (getMirzelConfig()->debugLevel > 2)
    llvm::outs() << "mk_context " << number << "\n";
}

Z3Session::~Z3Session() {
  if (getMirzelConfig()->debugLevel > 2)
    llvm::outs() << "del_context " << number << "\n";
  Z3_solver_dec_ref(z3Context, z3Solver);
  if (--record->users > 0)
    return;
  if (!record->sharingKey.empty())
    sharedContexts().erase(record->sharingKey);
  registry().erase(z3Context);
  Z3_del_context(z3Context);
  delete record;
}

void Z3Session::setContextParameter(char const *name,
                                    std::string const &value) {
  auto found = record->parameters.find(name);
  if (found != record->parameters.end() && found->second == value)
    return;
  record->parameters[name] = value;
  Z3_update_param_value(z3Context, name, value.c_str());
}

void Z3Session::onError(Z3_context context, Z3_error_code code) {
  // Always printed: a query that goes undecided should say why.
  llvm::outs() << "z3 error: " << Z3_get_error_msg(context, code) << "\n";
  auto found = registry().find(context);
  if (found != registry().end()) {
    ++found->second->errors;
    if (found->second->owner)
      found->second->owner->noteZ3Error();
  }
}

bool hasKind(XType const *type, XType::SubClassId kind) {
  return type && type->getSubClassId() == kind;
}

bool isFunctionTyped(Handle<XTerm const> const &t) {
  return hasKind(t->getType(), XType::FunctionTypeId);
}

bool isConstantTerm(Handle<XTerm const> const &t) {
  return llvm::isa<XIntConstant>(t.get()) ||
         llvm::isa<XBoolConstant>(t.get()) || llvm::isa<XRealConstant>(t.get());
}

uint64_t termKey(Handle<XTerm const> const &t) {
  XTerm const *identity = t->getID();
  return (identity ? identity : t.get())->getCreationNumber();
}

Z3_symbol keySymbol(Z3_context context, uint64_t key) {
  std::string name = int2string(static_cast<long>(key));
  return Z3_mk_string_symbol(context, name.c_str());
}

Z3_sort makeOpaqueSort(Z3_context context, XOpaqueType const *type) {
  std::string name = int2string(static_cast<long>(type->getCreationNumber()));
  return Z3_mk_uninterpreted_sort(context,
                                  Z3_mk_string_symbol(context, name.c_str()));
}

Z3_func_decl makeFunctionDeclaration(SMTSolverInterface &solver,
                                     Z3_context context, Z3_symbol name,
                                     XFunctionType const *type) {
  auto sortOf = [&](XType const *t) {
    return t ? static_cast<Z3_sort>(solver.getSMTSort(t)) : nullptr;
  };
  std::vector<Z3_sort> domain;
  for (XType const *parameter : type->getArgumentTypes()) {
    Z3_sort s = sortOf(parameter);
    if (!s)
      return nullptr;
    domain.push_back(s);
  }
  Z3_sort range = sortOf(type->getResultType());
  if (!range)
    return nullptr;
  return Z3_mk_func_decl(context, name, domain.size(), domain.data(), range);
}

Z3_ast makeInt64(Z3_context context, long value, Z3_sort s) {
  if (!s)
    return nullptr;
  return Z3_mk_int64(context, value, s);
}

Z3_ast makeDifference(Z3_context context, Z3_ast l, Z3_ast r) {
  Z3_ast args[] = {l, r};
  return Z3_mk_sub(context, 2, args);
}

Z3_ast makeTimesPowerOfTwo(Z3_context context, Z3_ast l, long k,
                           Z3_sort integer) {
  assert(k >= 0 && k <= 62 && "2^k must be a 64-bit number");
  Z3_ast m = Z3_mk_int64(context, 1L << k, integer);
  if (!m)
    return nullptr;
  Z3_ast args[] = {l, m};
  return Z3_mk_mul(context, 2, args);
}

namespace {

/// References on the parts of an expression under construction. A context
/// with reference counts keeps only the last result of a call alive, so a
/// part must be held until the whole is made; the whole, made last, is that
/// result and keeps its parts.
class Parts {
public:
  explicit Parts(Z3_context context) : context(context) {}
  Parts(Parts const &) = delete;
  Parts &operator=(Parts const &) = delete;
  ~Parts() {
    for (Z3_ast e : held)
      Z3_dec_ref(context, e);
  }

  /// Holds `e`; false when it is null (an error).
  bool hold(Z3_ast e) {
    if (!e)
      return false;
    Z3_inc_ref(context, e);
    held.push_back(e);
    return true;
  }

private:
  Z3_context context;
  std::vector<Z3_ast> held;
};

} // namespace

Z3_ast makeQuotient(Z3_context context, Z3_ast l, long c,
                    XBinaryOpExpr::Rounding rounding, Z3_sort integer) {
  assert(c != 0 && c != LONG_MIN && "|c| must be a positive 64-bit number");
  if (!l || !integer)
    return nullptr;
  // Z3's div by a positive number rounds down; every other rounding and
  // every negative divisor is built from that one:
  // floor(l / -m) = -ceil(l / m), ceil(l / -m) = -floor(l / m).
  Parts parts(context);
  Z3_ast m = Z3_mk_int64(context, c < 0 ? -c : c, integer);
  if (!parts.hold(m))
    return nullptr;
  bool wantsDown = rounding == XBinaryOpExpr::NONE ||
                   (rounding == XBinaryOpExpr::FLOOR) == (c > 0);
  bool wantsUp = rounding == XBinaryOpExpr::NONE || !wantsDown;
  Z3_ast down = nullptr, up = nullptr;
  if (wantsDown && !parts.hold(down = Z3_mk_div(context, l, m)))
    return nullptr;
  if (wantsUp) {
    Z3_ast minusL = Z3_mk_unary_minus(context, l);
    if (!parts.hold(minusL))
      return nullptr;
    Z3_ast downOfMinus = Z3_mk_div(context, minusL, m);
    if (!parts.hold(downOfMinus) ||
        !parts.hold(up = Z3_mk_unary_minus(context, downOfMinus)))
      return nullptr;
  }
  Z3_ast q = nullptr;
  if (rounding != XBinaryOpExpr::NONE) {
    q = wantsDown ? down : up;
  } else {
    Z3_ast zero = Z3_mk_int64(context, 0, integer);
    Z3_ast nonNegative = zero ? Z3_mk_ge(context, l, zero) : nullptr;
    if (!parts.hold(nonNegative))
      return nullptr;
    q = Z3_mk_ite(context, nonNegative, down, up);
  }
  if (c > 0 || !q)
    return q;
  if (!parts.hold(q))
    return nullptr;
  return Z3_mk_unary_minus(context, q);
}

Z3_ast makeRemainder(Z3_context context, Z3_ast l, long c, Z3_sort integer) {
  assert(c != 0 && c != LONG_MIN && "|c| must be a positive 64-bit number");
  if (!l || !integer)
    return nullptr;
  // The divisor's sign does not matter in C: -7 % 2 = -1, 7 % -2 = 1.
  Parts parts(context);
  Z3_ast m = Z3_mk_int64(context, c < 0 ? -c : c, integer);
  if (!parts.hold(m))
    return nullptr;
  Z3_ast ofL = Z3_mk_mod(context, l, m);
  if (!parts.hold(ofL))
    return nullptr;
  Z3_ast minusL = Z3_mk_unary_minus(context, l);
  if (!parts.hold(minusL))
    return nullptr;
  Z3_ast ofMinusL = Z3_mk_mod(context, minusL, m);
  if (!parts.hold(ofMinusL))
    return nullptr;
  Z3_ast negative = Z3_mk_unary_minus(context, ofMinusL);
  if (!parts.hold(negative))
    return nullptr;
  Z3_ast zero = Z3_mk_int64(context, 0, integer);
  Z3_ast nonNegative = zero ? Z3_mk_ge(context, l, zero) : nullptr;
  if (!parts.hold(nonNegative))
    return nullptr;
  return Z3_mk_ite(context, nonNegative, ofL, negative);
}

Z3_ast makeComparison(Z3_context context, XCmpExpr::OpCodes op, Z3_ast l,
                      Z3_ast r) {
  switch (op) {
  case XCmpExpr::GT:
    return Z3_mk_gt(context, l, r);
  case XCmpExpr::GE:
    return Z3_mk_ge(context, l, r);
  case XCmpExpr::LT:
    return Z3_mk_lt(context, l, r);
  case XCmpExpr::LE:
    return Z3_mk_le(context, l, r);
  case XCmpExpr::EQ:
    return Z3_mk_eq(context, l, r);
  case XCmpExpr::NEQ: {
    Z3_ast equal = Z3_mk_eq(context, l, r);
    return equal ? Z3_mk_not(context, equal) : nullptr;
  }
  }
  return nullptr;
}

bool hasExactTranslation(XACIExpr const &t) {
  switch (t.getOpCode()) {
  case XACIExpr::AND:
  case XACIExpr::OR:
    for (Handle<XTerm const> const &operand : t.getOperands())
      if (!operand->getType() ||
          operand->getType()->getSubClassId() != XType::BooleanTypeId)
        return false;
    return true;
  case XACIExpr::MAX:
  case XACIExpr::MIN:
    return !t.getOperands().empty();
  }
  return false;
}

Z3_ast makeACI(Z3_context context, XACIExpr const &t,
               std::vector<Z3_ast> const &operands) {
  switch (t.getOpCode()) {
  case XACIExpr::AND:
    return Z3_mk_and(context, operands.size(), operands.data());
  case XACIExpr::OR:
    return Z3_mk_or(context, operands.size(), operands.data());
  case XACIExpr::MAX:
  case XACIExpr::MIN:
    break;
  }
  // The running extremum chosen by if-then-else.
  assert(!operands.empty() && "the extremum of no operands");
  bool isMax = t.getOpCode() == XACIExpr::MAX;
  Z3_ast r = operands[0];
  for (std::size_t i = 1; i < operands.size(); ++i) {
    Z3_ast a = operands[i];
    // r may be the previous step's unheld result.
    Z3Ref holdPrevious(context, r);
    Z3_ast better = isMax ? Z3_mk_ge(context, r, a) : Z3_mk_le(context, r, a);
    if (!better)
      return nullptr;
    r = Z3_mk_ite(context, better, r, a);
    if (!r)
      return nullptr;
  }
  return r;
}

} // namespace library
} // namespace mirzel
