//===- Z3Interface.cpp - Solver back end on the Z3 C interface ------------===//
//
// Everything is decided in integer arithmetic: reals, pointers and tuples are
// integers, and a term without an exact linear translation (non-linear
// products, division by a non-constant, most bit operations) becomes a fresh
// constant named after the term. Memory is read through uninterpreted
// functions: array selects, tuple projections, an address step and casts.
//
//===----------------------------------------------------------------------===//

#include "library/solver/Z3Interface.h"

#include "common/MirzelConfig.h"
#include "library/solver/Z3CallTimeLimit.h"
#include "library/solver/Z3Translator.h"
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

/// What the worker and the watchdog of a check with a time limit share.
struct checkArgument {
  Z3_context context;
  Z3_solver solver;
  std::vector<Z3_ast> assumptions;
  Z3_lbool answer = Z3_L_UNDEF;
  Z3ContextWrap *backEnd;
  int timeLimit;
  std::mutex mutex;
  std::condition_variable wake;
  bool workerDone = false;
  bool stopWatchdog = false;
  /// Whether the watchdog interrupted the check.
  bool interrupted = false;
};

/// The back end on a reference-counted Z3 context, shared with the other
/// back ends, and a solver of its own. Z3
/// errors make the translation or the check at hand undecided instead of
/// ending the process.
class Z3ContextWrap : public Z3Translator {
public:
  Z3ContextWrap();
  ~Z3ContextWrap() override;

  void _assert_cnstr(void *e) override;
  void _push() override;
  void _pop(unsigned n) override;
  void *newLiteral() override;
  bool assertUnder(void *literal, Handle<XTerm const> t) override;
  int check() override;
  void setCheckTimeLimit(unsigned milliseconds) override;
  unsigned getCheckTimeLimit() const override { return checkTimeLimit; }

  /// The watchdog's dump of the solver state in SMT-LIB 2 form.
  void dumpContext();

protected:
  Z3_sort realSort() override { return Z3_mk_int_sort(z3Context); }
  Z3_ast realConstant(Handle<XRealConstant const> const &t) override;
  bool exactProducts() const override { return false; }
  Handle<XTerm const>
  standInFor(Handle<XBinaryOpExpr const> const &t) override {
    return t;
  }
  Z3_ast arrayElement(Handle<XArrayAccess const> const &t) override;
  Z3_ast tupleField(Handle<XTupleAccess const> const &t) override;
  Z3_ast address(Handle<XGetElementPtr const> const &t) override;
  Z3_ast application(Handle<XFunctionApp const> const &t) override;
  Z3_ast cast(Handle<XCastExpr const> const &t) override;
  /// Keeps `e` alive until the next call; the caches hold their own
  /// references.
  void keepResult(Z3_ast e) override {
    if (!e)
      return;
    Z3_inc_ref(z3Context, e);
    if (heldResult)
      Z3_dec_ref(z3Context, heldResult);
    heldResult = e;
  }

private:
  Handle<XVariable const> pointerStep;
  std::map<XType const *, std::map<XType const *, Handle<XVariable const>>>
      castFunctions;
  Z3_ast heldResult = nullptr;
  /// Every literal newLiteral made, held until the back end goes.
  std::vector<Z3_ast> literals;
  /// The bound of setCheckTimeLimit in force; 0 for none.
  unsigned checkTimeLimit = 0;
  /// The resource limit the solver's parameters carry; 0 for none.
  unsigned resourceLimit = 0;
  /// Gives the solver the configured resource limit of one check, unless
  /// it has it already.
  void applyResourceLimit();
  /// The lowest open level on which an assertion had no valid translation;
  /// while it is open the solver lacks a condition it should hold, and every
  /// check is undecided. UINT_MAX when there is none.
  unsigned lowestFailedLevel = UINT_MAX;

  // A check that Z3 cuts off (resource limit, interrupt by a clock limit)
  // can leave the incremental solver in a state from which later checks
  // answer wrongly, an unsat among them; a push or an assertion that fails
  // leaves it out of step with the levels. Both are made good from the
  // records below: a solver out of step is made anew before its next use;
  // one that only had a check cut off goes on, since an undecided answer is
  // always safe, but a decided answer of it is asked again of a new solver.
  // At small limits most checks are cut off, and a new solver for each
  // would cost more than the checks.

  /// levelAssertions[l]: the expressions asserted on level l (implications
  /// under literals too), each holding a reference; one entry per open
  /// level and level 0.
  std::vector<std::vector<Z3_ast>> levelAssertions{1};
  /// Whether the solver may be out of step with the recorded levels.
  bool damaged = false;
  /// Whether a check was cut off since the solver was made: its decided
  /// answers are not taken as they are.
  bool suspect = false;
  /// While damaged: the lowest level that the last rebuild could not
  /// replay. Every check is undecided while it is open; UINT_MAX for none.
  unsigned unreplayableLevel = UINT_MAX;
  /// Whether the solver is in step with the levels now, rebuilding it first
  /// when it is damaged.
  bool usable() {
    if (!damaged)
      return true;
    return level < unreplayableLevel && rebuild();
  }
  /// One check of the solver as it is, with its reason line when it is
  /// undecided; CutOff tells whether a limit or an interrupt reached it.
  int decide(bool &CutOff);
  /// A new solver with the recorded levels replayed; false when Z3 refused
  /// a push or an assertion of the replay.
  bool rebuild();
  /// Asserts `e` on the current level and records it; false on a Z3 error.
  bool assertExpression(Z3_ast e);
};

Z3ContextWrap::Z3ContextWrap()
    : Z3Translator({{"MODEL", "false"}}, nextBackEndNumber(), true) {
  XType const *integer = typeManager.getIntegerType();
  XType const *parameters[] = {integer, integer};
  pointerStep = XVariable::create(
      typeManager.getFunctionType(std::begin(parameters), std::end(parameters),
                                  integer, false),
      false, "");
  applyResourceLimit();
}

Z3ContextWrap::~Z3ContextWrap() {
  if (heldResult)
    Z3_dec_ref(z3Context, heldResult);
  for (auto const &asserted : levelAssertions)
    for (Z3_ast e : asserted)
      Z3_dec_ref(z3Context, e);
  for (Z3_ast literal : literals)
    Z3_dec_ref(z3Context, literal);
  castFunctions.clear();
  pointerStep = Handle<XVariable const>();
}

//===----------------------------------------------------------------------===//
// What the back end translates its own way
//===----------------------------------------------------------------------===//

Z3_ast Z3ContextWrap::realConstant(Handle<XRealConstant const> const &t) {
  double value = std::trunc(t->getValue());
  // An integer part beyond 64 bits (2^63 is the first double there) stays
  // an unknown of its own.
  if (!std::isfinite(value) || value < -9223372036854775808.0 ||
      value >= 9223372036854775808.0)
    return constantFor(t);
  return makeInt64(z3Context, static_cast<long>(value), sort(t->getType()));
}

Z3_ast Z3ContextWrap::arrayElement(Handle<XArrayAccess const> const &t) {
  Z3_ast index = expr(t->getIndex());
  Z3_ast base = expr(t->getBase());
  if (!index || !base)
    return nullptr;
  return Z3_mk_select(z3Context, base, index);
}

Z3_ast Z3ContextWrap::tupleField(Handle<XTupleAccess const> const &t) {
  Handle<XTerm const> base = t->getBase();
  auto *tupleType = llvm::dyn_cast_or_null<XTupleType>(base->getType());
  if (!tupleType || t->getFieldNumber() >= tupleType->getNumComponents())
    return constantFor(t);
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
}

Z3_ast Z3ContextWrap::address(Handle<XGetElementPtr const> const &t) {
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
}

Z3_ast Z3ContextWrap::cast(Handle<XCastExpr const> const &t) {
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
}

Z3_ast Z3ContextWrap::application(Handle<XFunctionApp const> const &t) {
  std::vector<Z3_ast> args;
  bool complete = translateAll(t->getArguments(), args);
  Z3_func_decl d = decl(t->getFunction());
  if (!complete || !d)
    return nullptr;
  return apply(d, args);
}

//===----------------------------------------------------------------------===//
// Assertion stack and checks
//===----------------------------------------------------------------------===//

bool Z3ContextWrap::assertExpression(Z3_ast e) {
  if (usable()) {
    unsigned errorsBefore = errorCount;
    Z3_solver_assert(z3Context, z3Solver, e);
    if (errorCount != errorsBefore) {
      // Refused, or cut off half made: the solver is rebuilt without it.
      damaged = true;
      return false;
    }
  }
  // Kept while the solver cannot be rebuilt: a later rebuild replays it.
  Z3_inc_ref(z3Context, e);
  levelAssertions[level].push_back(e);
  return true;
}

void Z3ContextWrap::_assert_cnstr(void *e) {
  bool failed = !e || !assertExpression(static_cast<Z3_ast>(e));
  // The solver now lacks a condition it should hold: any answer would be
  // about a weaker query, so every check is undecided until it is popped.
  if (failed && level < lowestFailedLevel)
    lowestFailedLevel = level;
}

void *Z3ContextWrap::newLiteral() {
  Z3_ast literal =
      Z3_mk_fresh_const(z3Context, "assumed", Z3_mk_bool_sort(z3Context));
  Z3_inc_ref(z3Context, literal);
  literals.push_back(literal);
  return literal;
}

bool Z3ContextWrap::assertUnder(void *literal, Handle<XTerm const> t) {
  Z3_ast e = static_cast<Z3_ast>(visitXTerm(t));
  if (!e)
    return false;
  unsigned errorsBefore = errorCount;
  Z3_ast implication =
      Z3_mk_implies(z3Context, static_cast<Z3_ast>(literal), e);
  if (errorCount != errorsBefore)
    return false;
  Z3_inc_ref(z3Context, implication);
  bool asserted = assertExpression(implication);
  Z3_dec_ref(z3Context, implication);
  return asserted;
}

void Z3ContextWrap::_push() {
  // The level opened now; SMTSolverInterface::push counts it afterwards.
  unsigned opened = level + 1;
  levelAssertions.resize(opened + 1);
  if (!usable())
    return;
  unsigned errorsBefore = errorCount;
  Z3Translator::_push();
  if (errorCount != errorsBefore ||
      Z3_solver_get_num_scopes(z3Context, z3Solver) != opened)
    damaged = true;
}

void Z3ContextWrap::_pop(unsigned n) {
  unsigned target = level - n;
  // A damaged solver is rebuilt from the records anyway.
  if (!damaged) {
    unsigned errorsBefore = errorCount;
    Z3Translator::_pop(n);
    if (errorCount != errorsBefore ||
        Z3_solver_get_num_scopes(z3Context, z3Solver) != target)
      damaged = true;
  }
  for (unsigned l = target + 1; l < levelAssertions.size(); ++l)
    for (Z3_ast e : levelAssertions[l])
      Z3_dec_ref(z3Context, e);
  levelAssertions.resize(target + 1);
  if (lowestFailedLevel != UINT_MAX && lowestFailedLevel > target)
    lowestFailedLevel = UINT_MAX;
  if (unreplayableLevel != UINT_MAX && unreplayableLevel > target)
    unreplayableLevel = UINT_MAX;
}

bool Z3ContextWrap::rebuild() {
  Z3_solver_dec_ref(z3Context, z3Solver);
  z3Solver = Z3_mk_simple_solver(z3Context);
  suspect = false;
  Z3_solver_inc_ref(z3Context, z3Solver);
  // An interrupt that came after its call had returned is still pending on
  // the context; a check of the empty solver takes it, as the time limits
  // do.
  Z3_solver_check(z3Context, z3Solver);
  // Replayed without the resource limit of a check, which could cut the
  // replay off in turn; the limit is set again afterwards.
  resourceLimit = 0;
  unsigned errorsBefore = errorCount;
  for (unsigned l = 0; l <= level; ++l) {
    if (l > 0)
      Z3_solver_push(z3Context, z3Solver);
    bool replayed = errorCount == errorsBefore &&
                    Z3_solver_get_num_scopes(z3Context, z3Solver) == l;
    for (std::size_t i = 0; replayed && i < levelAssertions[l].size(); ++i) {
      Z3_solver_assert(z3Context, z3Solver, levelAssertions[l][i]);
      replayed = errorCount == errorsBefore;
    }
    if (!replayed) {
      unreplayableLevel = l;
      return false;
    }
  }
  applyResourceLimit();
  damaged = false;
  return true;
}

/// The worker: runs the check.
void z3check(checkArgument *argument) {
  Z3_lbool answer =
      argument->assumptions.empty()
          ? Z3_solver_check(argument->context, argument->solver)
          : Z3_solver_check_assumptions(argument->context, argument->solver,
                                        argument->assumptions.size(),
                                        argument->assumptions.data());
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
  argument->interrupted = true;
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

void Z3ContextWrap::applyResourceLimit() {
  unsigned limit = getMirzelConfig()->solverCheckResourceLimit;
  if (limit == resourceLimit)
    return;
  // Z3 counts the limit from where its count stands when a check starts.
  Z3_params parameters = Z3_mk_params(z3Context);
  Z3_params_inc_ref(z3Context, parameters);
  Z3_params_set_uint(z3Context, parameters,
                     Z3_mk_string_symbol(z3Context, "rlimit"), limit);
  Z3_solver_set_params(z3Context, z3Solver, parameters);
  Z3_params_dec_ref(z3Context, parameters);
  resourceLimit = limit;
}

int Z3ContextWrap::decide(bool &CutOff) {
  MirzelConfig *config = getMirzelConfig();
  int code;
  applyResourceLimit();
  unsigned errorsBefore = errorCount;
  Z3_lbool answer;
  int timeLimit = config->SMTtimeOut;
  std::vector<Z3_ast> literals;
  for (auto const &entry : assumed)
    literals.push_back(static_cast<Z3_ast>(entry.first));
  Z3CallTimeLimit bound(z3Context, checkTimeLimit);
  bool interrupted = false;
  if (timeLimit <= 0) {
    answer = literals.empty()
                 ? Z3_solver_check(z3Context, z3Solver)
                 : Z3_solver_check_assumptions(z3Context, z3Solver,
                                               literals.size(),
                                               literals.data());
  } else {
    checkArgument argument;
    argument.context = z3Context;
    argument.solver = z3Solver;
    argument.assumptions = literals;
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
    interrupted = argument.interrupted;
  }
  bool timedOut = bound.finish();
  if (errorCount != errorsBefore) {
    // The error line was the reason.
    code = 2;
  } else if (answer == Z3_L_TRUE) {
    code = 0;
  } else if (answer == Z3_L_FALSE) {
    code = 1;
  } else {
    code = 2;
    // An interrupt by the time limit leaves Z3 explaining whatever it was
    // doing then. A spent resource limit makes it say "canceled", as an
    // interrupt does, which here only the threads of SMTtimeOut send.
    std::string reason = Z3_solver_get_reason_unknown(z3Context, z3Solver);
    bool spent = resourceLimit > 0 && timeLimit <= 0 &&
                 reason.find("cancel") != std::string::npos;
    if (!(timedOut && Z3CallTimeLimit::analysisTimeIsUp()))
      llvm::outs() << (timedOut || spent ? "z3 timeout reached\n"
                                         : reasonLine(reason));
  }
  // A check cut off by a limit, or one that an interrupt may have reached
  // after it returned.
  CutOff = code == 2 || timedOut || interrupted;
  return code;
}

int Z3ContextWrap::check() {
  MirzelConfig *config = getMirzelConfig();
  if (config->debugLevel > 2)
    llvm::outs() << "z3 check start..\n";

  int code;
  if (lowestFailedLevel != UINT_MAX) {
    llvm::outs() << "z3 undecided: an assertion has no translation\n";
    code = 2;
  } else if (Z3CallTimeLimit::analysisTimeIsUp()) {
    // The analysis stops at its next look at the clock; until then every
    // check is undecided at once, without a reason line: the analysis's
    // TIMEOUT says it, and a line here would break the one-line formats.
    code = 2;
  } else if (!usable()) {
    llvm::outs() << "z3 undecided: the solver could not be rebuilt\n";
    code = 2;
  } else {
    bool trusted = !suspect;
    bool cutOff = false;
    code = decide(cutOff);
    if (!trusted && code != 2) {
      // Asked again of a new solver, which no cut-off has touched.
      damaged = true;
      if (usable()) {
        code = decide(cutOff);
      } else {
        llvm::outs() << "z3 undecided: the solver could not be rebuilt\n";
        code = 2;
      }
    }
    if (cutOff)
      suspect = true;
  }

  if (config->debugLevel > 3)
    llvm::outs() << (code == 0 ? "0\n" : "1\n");
  if (config->debugLevel > 2)
    llvm::outs() << "check end z3\n";
  return code;
}

void Z3ContextWrap::setCheckTimeLimit(unsigned milliseconds) {
  checkTimeLimit = milliseconds;
}

void Z3ContextWrap::dumpContext() {
  llvm::outs() << "SMT Context in SMTLIB2 Format:\n";
  // In creation order, the same on every run.
  std::vector<std::pair<Handle<XTerm const>, void *>> entries(termCache.begin(),
                                                              termCache.end());
  std::sort(entries.begin(), entries.end(),
            [](auto const &a, auto const &b) { return a.first < b.first; });
  for (auto const &entry : entries) {
    Z3_ast e = static_cast<Z3_ast>(entry.second);
    if (!e)
      continue;
    Handle<XTerm const> const &t = entry.first;
    if (isFunctionTyped(t)) {
      if (Z3_get_ast_kind(z3Context, e) == Z3_FUNC_DECL_AST)
        llvm::outs() << Z3_func_decl_to_string(z3Context,
                                               Z3_to_func_decl(z3Context, e))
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
