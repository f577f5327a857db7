//===- Z3Simplifier.cpp - Simplification of terms by Z3 -------------------===//
//
// A second solver back end that translates as exactly as Z3 allows (reals as
// reals, products as products, maxima and minima as if-then-else), stands
// an uninterpreted constant for every term it cannot translate and for every
// memory access, remembers which term each constant stands for, and
// translates Z3's simplified expression back into a term.
//
//===----------------------------------------------------------------------===//

#include "library/solver/Z3Simplifier.h"

#include "common/GlobalFunctions.h"
#include "common/MirzelConfig.h"
#include "library/solver/Z3CallTimeLimit.h"
#include "library/solver/Z3Translator.h"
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

class Z3Simplifier : public Z3Translator {
public:
  Z3Simplifier();
  ~Z3Simplifier() override;

  void _assert_cnstr(void *e) override;
  /// Simplification never checks; nothing calls this.
  int check() override { return 2; }

  /// `t` translated to Z3 and back; `t` itself when any part fails, so that
  /// no placeholder reaches the caller.
  Handle<XTerm const> simplify(Handle<XTerm const> t);
  /// The translation back of `e` after Z3's simplification; sets `failed`
  /// where a part has no translation back.
  Handle<XTerm const> astToTerm(Z3_ast e);
  /// The constant term of a numeral.
  Handle<XTerm const> astToNum(Z3_ast e);

protected:
  /// A part Z3 rejected has no translation back either.
  void noteZ3Error() override { failed = true; }

  Z3_sort realSort() override { return Z3_mk_real_sort(z3Context); }
  Z3_ast realConstant(Handle<XRealConstant const> const &t) override;
  bool exactProducts() const override { return true; }
  /// Z3's integer div and mod round down and would come back as C's `/`
  /// and `%`, which round toward zero.
  bool exactIntegerDivisions() const override { return false; }
  /// The term itself: a division must come back with its rounding, as
  /// ⌈a / 2⌉ is larger than C's a / 2.
  Handle<XTerm const>
  standInFor(Handle<XBinaryOpExpr const> const &t) override {
    return t;
  }
  Z3_ast arrayElement(Handle<XArrayAccess const> const &t) override;
  Z3_ast tupleField(Handle<XTupleAccess const> const &t) override {
    return constantFor(t);
  }
  Z3_ast address(Handle<XGetElementPtr const> const &t) override;
  Z3_ast application(Handle<XFunctionApp const> const &t) override;
  Z3_ast cast(Handle<XCastExpr const> const &t) override;
  /// Z3's if-then-else needs a boolean condition.
  Handle<XTerm const> iteCondition(Handle<XTerm const> const &c) override {
    if (isBooleanTyped(c))
      return c;
    return XCastExpr::create(getUnmanagedBooleanType(), c);
  }
  Z3_ast disequality(Handle<XCmpExpr const> const &t) override;
  void named(uint64_t key, Handle<XTerm const> const &t) override {
    namedTerms[key] = t;
  }
  /// One simplification makes few expressions: all are held until the
  /// simplifier goes.
  void keepResult(Z3_ast e) override { keep(e); }

private:
  Z3_ast keep(Z3_ast a) {
    if (a) {
      Z3_inc_ref(z3Context, a);
      kept.push_back(a);
    }
    return a;
  }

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
    : Z3Translator({{"model", "false"}}, nextSimplifierNumber()) {}

Z3Simplifier::~Z3Simplifier() {
  // Z3Session deletes the context afterwards.
  for (Z3_ast a : kept)
    Z3_dec_ref(z3Context, a);
  kept.clear();
  namedTerms.clear();
}

void Z3Simplifier::_assert_cnstr(void *e) {
  if (e)
    Z3_solver_assert(z3Context, z3Solver, static_cast<Z3_ast>(e));
}

//===----------------------------------------------------------------------===//
// What the simplifier translates its own way
//===----------------------------------------------------------------------===//

Z3_ast Z3Simplifier::realConstant(Handle<XRealConstant const> const &t) {
  double v = t->getValue();
  // Beyond this magnitude the fraction below has no denominator; such a
  // constant (and a NaN or an infinity) stays an unknown of its own.
  if (!std::isfinite(v) || std::fabs(v) > 2147483645.0)
    return constantFor(t);
  int32_t den = static_cast<int32_t>(2147483646.0 / (std::fabs(v) + 1.0));
  if (den == 0)
    den = 1;
  int32_t num = static_cast<int32_t>(static_cast<double>(den) * v);
  return Z3_mk_real(z3Context, num, den);
}

Z3_ast Z3Simplifier::arrayElement(Handle<XArrayAccess const> const &t) {
  Handle<XTerm const> index = simplify(t->getIndex());
  Handle<XTerm const> base = simplify(t->getBase());
  return constantFor(XArrayAccess::create(t->getType(), base, index));
}

Z3_ast Z3Simplifier::disequality(Handle<XCmpExpr const> const &t) {
  Z3_ast left = expr(t->getLeft());
  Z3_ast right = expr(t->getRight());
  if (!left || !right)
    return nullptr;
  llvm::outs() << "eq left: " << Z3_ast_to_string(z3Context, left);
  llvm::outs() << ", right: " << Z3_ast_to_string(z3Context, right) << "\n";
  return Z3_mk_not(z3Context, keep(Z3_mk_eq(z3Context, left, right)));
}

Z3_ast Z3Simplifier::cast(Handle<XCastExpr const> const &t) {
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
    Z3_sort s = sort(operand->getType());
    Z3_ast zero = s ? keep(Z3_mk_int(z3Context, 0, s)) : nullptr;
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
      return constantFor(simplified);
    return constantFor(XCastExpr::create(t->getType(), simplified));
  }
  return expr(operand);
}

Z3_ast Z3Simplifier::address(Handle<XGetElementPtr const> const &t) {
  std::list<Handle<XTerm const>> indices;
  for (Handle<XTerm const> const &index : t->getIndices())
    indices.push_back(simplify(index));
  Handle<XTerm const> offset =
      t->getOffset() ? simplify(t->getOffset()) : t->getOffset();
  Handle<XTerm const> base =
      t->getBase() ? simplify(t->getBase()) : t->getBase();
  return constantFor(
      XGetElementPtr::create(t->getType(), base, offset, indices));
}

Z3_ast Z3Simplifier::application(Handle<XFunctionApp const> const &t) {
  std::vector<Handle<XTerm const>> arguments;
  for (Handle<XTerm const> const &argument : t->getArguments())
    arguments.push_back(simplify(argument));
  return constantFor(XFunctionApp::create(t->getFunction(), arguments.begin(),
                                          arguments.end(),
                                          t->getMemoryState()));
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
    Z3CallTimeLimit bound(z3Context, getMirzelConfig()->simplifierTimeOut);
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
  auto found =
      isDigits(name) ? namedTerms.find(std::stoull(name)) : namedTerms.end();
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
  Z3_ast simplified;
  {
    Z3CallTimeLimit bound(z3Context, getMirzelConfig()->simplifierTimeOut);
    simplified = keep(Z3_simplify_ex(z3Context, e, parameters));
  }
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
    Handle<XTerm const> argument = astToTerm(Z3_get_app_arg(z3Context, s, i));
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
    return XACExpr::create(a[0]->getType(), XACExpr::PROD, a.begin(), a.end());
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

} // namespace library
} // namespace mirzel
