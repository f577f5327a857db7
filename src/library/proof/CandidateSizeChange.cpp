//===- CandidateSizeChange.cpp - How a term changes over one step --------===//
//
// Cheap syntactic answers first (unchanged term, constant step), then an
// optional assumption on a symbolic step, then up to two solver queries:
// with no conditions but assumptions on scaled variables, then under the
// transition's guard. Nothing is assumed of the state after the step: the
// run may leave the loop or take another path next.
//
//===----------------------------------------------------------------------===//

#include "library/proof/NormCandidates.h"

#include "common/MirzelConfig.h"
#include "library/program/HasSubTermChecker.h"
#include "library/solver/XTermSimplifier.h"

#include "llvm/Support/Casting.h"

#include <map>

namespace mirzel {
namespace library {
namespace sizechangeabstraction {

namespace {

/// A sum of non-constant parts with 64-bit coefficients and a constant.
class LinearForm {
public:
  /// Adds factor * t; false once a number overflows 64 bits.
  bool add(Handle<XTerm const> const &t, long factor) {
    // The order of the tests matters only for speed: a constant goes to the constant total, a sum
    // or difference is split into its operands, and whatever no case recognises ends up in addPart
    // as one opaque part.
    if (auto const *c = llvm::dyn_cast<XIntConstant>(t.get()))
      return addConstant(c->getValue(), factor);
    if (auto const *e = llvm::dyn_cast<XACExpr>(t.get())) {
      if (e->getOpCode() == XACExpr::SUM) {
        for (Handle<XTerm const> const &operand : e->getOperands())
          if (!add(operand, factor))
            return false;
        return true;
      }
      return addProduct(t, *e, factor);
    }
    if (auto const *d = llvm::dyn_cast<XBinaryOpExpr>(t.get()))
      if (d->getOpCode() == XBinaryOpExpr::DIFF) {
        // The right operand of a difference counts with the opposite sign. Negating the factor
        // overflows only for the smallest 64-bit value, and then the whole form is given up rather
        // than wrapped.
        long negated;
        if (__builtin_mul_overflow(factor, -1L, &negated))
          return false;
        return add(d->getLeft(), factor) && add(d->getRight(), negated);
      }
    if (auto const *n = llvm::dyn_cast<XNegate>(t.get())) {
      long negated;
      if (__builtin_mul_overflow(factor, -1L, &negated))
        return false;
      return add(n->getOperand(), negated);
    }
    // An unrecognised term is not looked into. It can cancel only against a term that cmpXTerm
    // finds equal to it.
    return addPart(t, factor);
  }

  /// The constant, when every non-constant part cancelled.
  std::optional<long> constantOnly() const {
    // A part that cancelled stays in the map with coefficient 0, so the values have to be tested;
    // an empty map is not required.
    for (auto const &part : parts)
      if (part.second != 0)
        return std::nullopt;
    return constant;
  }

private:
  bool addConstant(long value, long factor) {
    long product;
    // After a failed addition the constant may hold a wrapped value, so a form that has returned
    // false must not be read. exactConstantDifference keeps to this by leaving at once.
    return !__builtin_mul_overflow(value, factor, &product) &&
           !__builtin_add_overflow(constant, product, &constant);
  }

  bool addPart(Handle<XTerm const> const &t, long factor) {
    // A part seen for the first time starts at coefficient 0, which the map's default value
    // provides.
    long &coefficient = parts[t];
    return !__builtin_add_overflow(coefficient, factor, &coefficient);
  }

  /// Integer constants times at most one other factor are linear.
  bool addProduct(Handle<XTerm const> const &t, XACExpr const &e, long factor) {
    Handle<XTerm const> other;
    long scaled = factor;
    for (Handle<XTerm const> const &operand : e.getOperands()) {
      if (auto const *c = llvm::dyn_cast<XIntConstant>(operand.get())) {
        if (__builtin_mul_overflow(scaled, c->getValue(), &scaled))
          return false;
        continue;
      }
      // With a second non-constant factor the product is not linear. The whole term becomes one
      // part, counted with the original factor and not with the scaled one, because t still
      // contains its constants: 3 * (2*x*y) is the part 2*x*y with coefficient 3.
      if (other)
        return addPart(t, factor);
      other = operand;
    }
    // Only constants were multiplied, so the scaled factor is itself the value to add: 2*3 with
    // factor 1 adds 6.
    if (!other)
      return addConstant(1, scaled);
    // Going back through add distributes the constants over a remaining sum: 2*(x+1) gives x the
    // coefficient 2 and adds 2 to the constant.
    return add(other, scaled);
  }

  std::map<Handle<XTerm const>, long, XTerm::cmpXTerm> parts;
  long constant = 0;
};

/// Whether `s` contains none of the variables, as objects.
bool containsNone(Handle<XTerm const> const &s,
                  std::set<Handle<XVariable const>> const &variables) {
  // The variable itself is compared first by identity; HasSubTermChecker then answers for
  // occurrences further inside, its check being true when the variable does not occur.
  for (Handle<XVariable const> const &v : variables) {
    if (s.get() == v.get())
      return false;
    HasSubTermChecker avoids(v);
    if (!avoids.check(s))
      return false;
  }
  return true;
}

} // namespace

// Computes t minus t2 by entering both into one form with factors 1 and -1. For x and x + (-1) the
// coefficients of x add up to 0 and the constant becomes 1. No value is returned when an argument
// is empty, a number overflows or a non-constant part remains.
std::optional<long> exactConstantDifference(Handle<XTerm const> const &t,
                                            Handle<XTerm const> const &t2) {
  if (!t || !t2)
    return std::nullopt;
  LinearForm form;
  if (!form.add(t, 1) || !form.add(t2, -1))
    return std::nullopt;
  return form.constantOnly();
}

// The difference is the value before the step minus the value after it, so a positive number means
// a decrease: x going to x-1 gives 1 and therefore lt.
sizeChange kindOfConstantDifference(long difference) {
  if (difference > 0)
    return SizeChangeSystem::lt;
  if (difference == 0)
    return SizeChangeSystem::eq;
  return SizeChangeSystem::gt;
}

//===----------------------------------------------------------------------===//
// NormCandidatesClass: size changes
//===----------------------------------------------------------------------===//

sizeChange NormCandidatesClass::getSizeChange(Handle<XTerm const> t,
                                              bool useSolver) {
  // Each term is analysed once per object, which also keeps its assumptions from being made twice.
  // addToNormCandidates enters the answer for its indicator terms here beforehand, so those never
  // reach a solver.
  auto found = sizeChanges.find(t);
  if (found != sizeChanges.end())
    return found->second;
  sizeChange k = _getSizeChange(t, useSolver);
  sizeChanges[t] = k;
  return k;
}

sizeChange NormCandidatesClass::_getSizeChange(Handle<XTerm const> t,
                                               bool useSolver) {
  MirzelConfig const *config = getMirzelConfig();
  TransitionSystem::Transition const &T = *transition->associatedTransition;

  // An empty result means that the value after the step cannot be expressed, and then nothing can
  // be said about the change.
  Handle<XTerm const> tPrimed = getPrimed(t);
  if (!tPrimed)
    return NoSizeChange;
  if (t->compare(tPrimed) == 0)
    return SizeChangeSystem::eq;

  // Constant steps are compared in full 64 bits: narrowed to 32, a step of
  // -2^31 would read as an increase.
  if (std::optional<long> exact = exactConstantDifference(t, tPrimed))
    return kindOfConstantDifference(*exact);
  // Reached when the linear form kept a non-constant part or overflowed. The simplifier may still
  // find a constant, and s is used below as the symbolic amount by which t shrinks. It can be
  // empty, hence the null-tolerant cast and the test of s.
  Handle<XTerm const> s =
      simplifier.apply(XBinaryOpExpr::createDiff(t->getType(), t, tPrimed), 0);
  if (auto const *c = llvm::dyn_cast_or_null<XIntConstant>(s.get()))
    return kindOfConstantDifference(c->getValue());

  if (s && definedChecker.check(s)) {
    CollectVariablesInTerm collect(&initialValueChecker);
    collect.apply(t);
    // The amount must not depend on the collected variables of t. With x going to 2*x it is -x,
    // and an assumption on its sign would be one on the changing value itself, not on a step size.
    if (config->enableAssumptionsOnSymbolicIncrements &&
        containsNone(s, collect.variables)) {
      // Only bounds entered so far count. While the constructor is still walking the guards, a
      // later guard has not yet contributed its bound.
      bool hasLower = static_cast<bool>(getLowerBound(t));
      bool hasUpper = static_cast<bool>(getUpperBound(t));
      if (hasLower != hasUpper) {
        // Towards the one bound there is: a decrease needs s > 0.
        XCmpExpr::OpCodes op = hasLower ? XCmpExpr::GT : XCmpExpr::LT;
        // For x going to x-n, s is n. With only a lower bound on x, assuming n > 0 makes x
        // decrease towards it. With both bounds or neither, no direction is preferred and nothing
        // is assumed.
        sizeChange toward =
            hasLower ? SizeChangeSystem::lt : SizeChangeSystem::gt;
        Handle<XTerm const> a =
            XCmpExpr::create(op, s, XIntConstant::create(0));
        int r = checkAssumption(a);
        // The guard already implies the sign, so the answer needs no recorded assumption.
        if (r == 0)
          return toward;
        // addAssumption runs only for a condition the guard leaves open, and it still has to agree
        // with the assumptions taken before. If it is refused, the solver queries below get their
        // turn.
        if (r == 1 && assumptions.addAssumption(a)) {
          addSizeChangeAssumption(t, a, XAssumption::StepSign);
          return toward;
        }
      }
    }
  }

  // This flag holds back only the two size change queries. The assumption check above may already
  // have asked a solver.
  if (!useSolver)
    return NoSizeChange;

  // First query: no conditions but at most one assumption that a scaled
  // variable is positive.
  CollectVariablesInTerm collect(&initialValueChecker);
  collect.apply(t);
  Handle<XConditionSet> A = XConditionSet::create();
  if (!config->disableAssumptionsOnMultAndDiv) {
    for (Handle<XVariable const> const &v : collect.variables) {
      Handle<XTerm const> vPrimed = getPrimed(v);
      if (!vPrimed)
        continue;
      TermAppliesBinaryOperationOnVar divides(v, XBinaryOpExpr::DIV);
      TermAppliesBinaryOperationOnVar shifts(v, XBinaryOpExpr::SHR);
      TermAppliesAssocOperationOnVar multiplies(v, XACExpr::PROD);
      // These visitors return false once they meet the variable under their operation, so a
      // negated answer means that it was found.
      bool scaled = !divides._visitXTerm(vPrimed) ||
                    !shifts._visitXTerm(vPrimed) ||
                    !multiplies._visitXTerm(vPrimed);
      if (!scaled)
        continue;
      // Division shrinks only positive values strictly: i going to i/2 takes 8 to 4 but leaves 0
      // at 0. The condition i > 0 excludes such cases.
      Handle<XTerm const> a =
          XCmpExpr::create(XCmpExpr::GT, v, XIntConstant::create(0));
      int r = checkAssumption(a);
      if (r == 0) {
        A->insert(a);
        // The first condition that is implied or accepted ends the search, so A holds at most one.
        break;
      }
      if (r == 1 && assumptions.addAssumption(a)) {
        addSizeChangeAssumption(t, a, XAssumption::PositiveScaledVariable);
        A->insert(a);
        break;
      }
    }
  }
  sizeChange k;
  bool bare = A->getOwnConditions().empty();
  AssumptionsClass::Step step(t, tPrimed);
  // Only answers found without conditions are shared through the assumption store, since they
  // depend on no guard. With a condition in A the lookup is skipped by starting at end, and the
  // new answer is not stored either.
  auto known = bare ? assumptions.plainSizeChanges.find(step)
                    : assumptions.plainSizeChanges.end();
  if (known != assumptions.plainSizeChanges.end()) {
    k = known->second;
  } else {
    // One solver without conditions serves every first query: A's
    // conditions go on a level above its root and leave with the context.
    Handle<SMTContext> const &plain = assumptions.plainContexts.getRoot();
    Handle<SMTContext> context =
        bare ? plain
             : Handle<SMTContext>(
                   BasicContext::create(plain, A->begin(), A->end(), false));
    BoundedChecks bounded(context);
    k = context->getSizeChange(t, tPrimed, memoryState, nullptr);
    if (bare)
      assumptions.plainSizeChanges[step] = k;
  }
  // A definite answer obtained without the guard stands; only an undecided one is worth the second
  // query.
  if (k != NoSizeChange)
    return k;

  // Second query: under the guard, over the inner variables.
  Handle<XTerm const> u =
      instantiators.getStepInstantiator(transition->inverseVariableElimination)
          ->apply(t);
  // The guard speaks about the inner variables, so t is translated first and the transition's
  // update is then applied to the translation. If the first step fails, the second is not tried.
  Handle<XTerm const> uPrimed =
      u ? instantiators.getStepInstantiator(T.update)->apply(u)
        : Handle<XTerm const>();
  if (!u || !uPrimed)
    return NoSizeChange;
  Handle<SMTContext> const &guard = getGuardContext();
  BoundedChecks bounded(guard);
  return contextManager->guardSizeChange(
      transition->associatedTransition->guard, guard, u, uPrimed);
}

bool NormCandidatesClass::guardImplies(Handle<XTerm const> condition) {
  Handle<XTerm const> inner =
      instantiators.getStepInstantiator(transition->inverseVariableElimination)
          ->apply(condition);
  // False means "not shown": a condition that cannot be translated to the inner variables gets the
  // same answer as one the guard does not imply.
  if (!inner)
    return false;
  Handle<SMTContext> const &guard = getGuardContext();
  BoundedChecks bounded(guard);
  return contextManager->guardImplies(transition->associatedTransition->guard,
                                      guard, inner);
}

Handle<SMTContext> const &NormCandidatesClass::getGuardContext() {
  // Built at the first request and then kept, so guardImplies and the second size change query
  // work on the same context.
  if (!guardContext)
    guardContext = contextManager->getAssumedContext(
        transition->associatedTransition->guard);
  return guardContext;
}

//===----------------------------------------------------------------------===//
// Term visitors
//===----------------------------------------------------------------------===//

CollectVariablesInTerm::~CollectVariablesInTerm() = default;

bool CollectVariablesInTerm::apply(Handle<XTerm const> t) {
  // When the checker accepts the whole term there is nothing to collect, and the walk is saved.
  // The result false then reports that no walk took place.
  if (checker && checker->check(t))
    return false;
  return visitXTerm(t);
}

bool CollectVariablesInTerm::visitXVariable(Handle<XVariable const> v) {
  // Accepted variables are passed over and the walk goes on. Without a checker every variable met
  // is collected.
  if (checker && checker->check(v))
    return true;
  variables.insert(v);
  return true;
}

bool CollectVariablesInTerm::visitXConstant(Handle<XConstant const>) {
  return true;
}

TermAppliesBinaryOperationOnVar::~TermAppliesBinaryOperationOnVar() = default;

bool TermAppliesBinaryOperationOnVar::visitXBinaryOpExpr(
    Handle<XBinaryOpExpr const> e) {
  if (e->getOpCode() == opCode)
    insideOperation = true;
  bool answer = visitXTerm(e->getLeft()) && visitXTerm(e->getRight());
  insideOperation = false;
  return answer;
}

bool TermAppliesBinaryOperationOnVar::visitXVariable(
    Handle<XVariable const> x) {
  // Compares objects, not structure. False breaks off the walk and reports that the variable was
  // met while inside the operation.
  return !insideOperation || x.get() != variable.get();
}

bool TermAppliesBinaryOperationOnVar::visitXConstant(Handle<XConstant const>) {
  return true;
}

TermAppliesAssocOperationOnVar::~TermAppliesAssocOperationOnVar() = default;

bool TermAppliesAssocOperationOnVar::visitXAssocExpr(Handle<XACExpr const> e) {
  if (e->getOpCode() == opCode)
    insideOperation = true;
  bool answer = true;
  // Stops at the first operand that gives false; the flag is still cleared on that path before
  // returning.
  for (Handle<XTerm const> const &operand : e->getOperands())
    if (!visitXTerm(operand)) {
      answer = false;
      break;
    }
  insideOperation = false;
  return answer;
}

bool TermAppliesAssocOperationOnVar::visitXVariable(Handle<XVariable const> x) {
  return !insideOperation || x.get() != variable.get();
}

bool TermAppliesAssocOperationOnVar::visitXConstant(Handle<XConstant const>) {
  return true;
}

} // namespace sizechangeabstraction
} // namespace library
} // namespace mirzel
