//===- NormCandidates.cpp - Norm candidates of counter transitions --------===//
//
// Candidates and bounds from the guard terms and the memory-constrained
// variables of a counter transition, and the assumption store.
//
//===----------------------------------------------------------------------===//

#include "library/proof/NormCandidates.h"

#include "common/MirzelConfig.h"
#include "common/MirzelResult.h"
#include "library/analysis/ComputationEnvironment.h"
#include "library/solver/EquationNormalizer.h"
#include "library/solver/XTermSimplifier.h"

#include "llvm/Support/Casting.h"

#include <list>
#include <string>

namespace mirzel {
namespace library {
namespace sizechangeabstraction {

namespace {

// Selects the memory-constrained variables whose limits can serve as numeric bounds. A missing
// type counts as unsuitable.
bool isOfNumericOrBooleanType(XType const *type) {
  if (!type)
    return false;
  switch (type->getSubClassId()) {
  case XType::IntegerTypeId:
  case XType::UnsignedIntegerTypeId:
  case XType::RealTypeId:
  case XType::BooleanTypeId:
    return true;
  default:
    return false;
  }
}

/// The answer 1 of SMTSolverInterface::check.
constexpr int Unsat = 1;

} // namespace

//===----------------------------------------------------------------------===//
// AssumptionsClass
//===----------------------------------------------------------------------===//

AssumptionsClass::AssumptionsClass() = default;

AssumptionsClass::~AssumptionsClass() = default;

// Keeps the accepted assumptions jointly consistent: once x > 0 is in, x < 0 is refused. True
// means the caller may rely on a. With the consistency check switched off, every assumption is
// accepted and none is remembered here.
bool AssumptionsClass::addAssumption(Handle<XTerm const> a) {
  if (!getMirzelConfig()->performConsistencyCheckOnAssumptions)
    return true;
  if (accepted.count(a))
    return true;
  // checkAssumption enters conditions into this set too, so a refusal may come from there without
  // any check against the conjunction.
  if (rejected.count(a))
    return false;
  // The extended set is built beside the current conjunction, which is replaced only after the
  // check. A refused assumption therefore leaves no trace in it.
  Handle<XConditionSet const> c = XConditionSet::create(conjunction, a);
  Handle<SMTContext> context = contextManager.getSMTContext(c);
  BoundedChecks bounded(context);
  context->_prepareContext();
  // Only a proven contradiction rejects. Any other answer, an undecided one included, lets the
  // assumption in.
  if (context->solver->check() == Unsat) {
    rejected.insert(a);
    return false;
  }
  conjunction = c;
  accepted.insert(a);
  return true;
}

//===----------------------------------------------------------------------===//
// NormCandidatesClass: construction
//===----------------------------------------------------------------------===//

NormCandidatesClass::NormCandidatesClass(
    AssumptionsClass &Assumptions, TermChecker &InitialValueChecker,
    TermChecker &DefinedChecker, XTermSimplifier &Simplifier,
    Handle<CounterSystem::CounterTransition const> Transition,
    ComputationEnvironment &Environment)
    : hasBoundedNorm(false), assumptions(Assumptions),
      initialValueChecker(InitialValueChecker), definedChecker(DefinedChecker),
      simplifier(Simplifier), memoryState(Environment.initialMemoryState),
      contextManager(Environment.contextManager), transition(Transition),
      typeManager(Environment.typeManager),
      pathsMerged(Environment.result && Environment.result->pathMergingApplied),
      instantiators(memoryState),
      stepInstantiator(
          instantiators.getStepInstantiator(transition->substitution)) {
  // Guards come before memory limits, because addMemoryLimit offers a bound only where the guards
  // left none.
  TransitionSystem::Transition const &T = *transition->associatedTransition;
  for (Handle<XTerm const> const &g : T.guardTerms)
    addToNormCandidates(g, false);
  if (!T.memoryConstrainedVariables)
    return;
  for (auto const &entry : *T.memoryConstrainedVariables)
    if (isOfNumericOrBooleanType(entry.first->getType()))
      addMemoryLimit(entry.first);
}

NormCandidatesClass::~NormCandidatesClass() = default;

// Turns the limit of v into a bound on the side towards which v moves: an upper one if it
// increases, a lower one if it decreases. The bound rests on an assumption, which is recorded with
// it. A variable with an unknown or unchanged size gets nothing.
void NormCandidatesClass::addMemoryLimit(Handle<XVariable const> const &v) {
  TransitionSystem::Transition const &T = *transition->associatedTransition;
  // Bounds and size changes are kept for terms after variable elimination, so v is rewritten
  // before it is used as a key.
  Handle<XTerm const> E =
      XSubstitutor(transition->variableElimination).apply(v);
  Handle<XTerm const> L = T.memoryConstrainedVariables->getLimitTerm(v);
  // A variable without limits has nothing to offer as a bound.
  if (!E || !L)
    return;
  // The mark in the name decides only which kind of assumption is recorded, not the bound itself.
  bool onHeap = v->getName(false, false).find("_heap") != std::string::npos;
  auto store = [&](BoundMap &bounds, Handle<XTerm const> condition) {
    bounds[E] = L;
    candidates.insert(E);
    if (onHeap)
      addBoundAssumption(E, condition, XAssumption::HeapBound);
    // For a heap variable this call changes nothing: addBoundAssumption keeps the entry made just
    // before.
    addBoundAssumption(E, condition, XAssumption::MemoryBound);
  };
  // The count is tested first so that no size change is computed when a bound already exists. The
  // second test below finds the size change in the cache.
  if (!upperBounds.count(E) && getSizeChange(E, true) == SizeChangeSystem::gt)
    store(upperBounds, XCmpExpr::createLE(E, L));
  if (!lowerBounds.count(E) && getSizeChange(E, true) == SizeChangeSystem::lt)
    store(lowerBounds, XCmpExpr::createGE(E, L));
}

//===----------------------------------------------------------------------===//
// NormCandidatesClass: candidates from guards
//===----------------------------------------------------------------------===//

void NormCandidatesClass::addToNormCandidates(Handle<XTerm const> t,
                                              bool negated) {
  // The flag `negated` carries the negations passed on the way down, so not (a or b) is treated as
  // not a and not b. A plain disjunction yields nothing, since neither operand has to hold by
  // itself.
  if (auto const *junction = llvm::dyn_cast<XACIExpr>(t.get())) {
    if (pathsMerged)
      return;
    // Only a conjunction (or a negated disjunction) makes every operand a
    // guard of its own.
    if ((!negated && junction->getOpCode() == XACIExpr::AND) ||
        (negated && junction->getOpCode() == XACIExpr::OR))
      for (Handle<XTerm const> const &operand : junction->getOperands())
        addToNormCandidates(operand, negated);
    return;
  }
  if (auto const *negation = llvm::dyn_cast<XNot>(t.get())) {
    addToNormCandidates(negation->getOperand(), !negated);
    return;
  }
  if (!llvm::isa<XCmpExpr>(t.get()))
    return;

  t = simplifier.apply(t, 0);
  // The checker given to the normalizer is a matter of configuration: terms over defined variables
  // or only those over initial values.
  TermChecker &checker =
      getMirzelConfig()->useBoundMethod3 ? definedChecker : initialValueChecker;
  EquationNormalizer normalizer(&checker);
  normalizer.op = XCmpExpr::EQ;
  normalizer.apply(t, true);
  // Without a variable part there is nothing that could change, hence no candidate.
  if (normalizer.failed || !normalizer.variablePart)
    return;

  Handle<XTerm const> V = simplifier.apply(normalizer.variablePart, 0);
  // A missing constant part stands for 0.
  Handle<XTerm const> C = normalizer.constantPart
                              ? simplifier.apply(normalizer.constantPart, 0)
                              : Handle<XTerm const>(XIntConstant::create(0));
  XCmpExpr::OpCodes op = normalizer.op;
  // The negation is applied to the normalized operator: not (x < 5) becomes x >= 5, which further
  // down gives the lower bound 4.
  if (negated)
    op = XCmpExpr::complement(op);
  // E is the key under which bounds and size changes are stored. V is kept as well, because the EQ
  // case below applies the transition's update to it.
  Handle<XTerm const> E =
      XSubstitutor(transition->variableElimination).apply(V);
  if (!E || !C)
    return;

  TransitionSystem::Transition const &T = *transition->associatedTransition;
  XType const *integer = typeManager->getIntegerType();
  // Offers a candidate that is 1 while the condition holds and 0 otherwise. It suits guards that a
  // single step makes false: the value falls from 1 to its lower bound 0. Callers must have shown
  // that the step falsifies the condition, because the size change is entered here without a
  // query.
  auto indicator = [&](Handle<XTerm const> condition) {
    Handle<XTerm const> N = XITEExpr::create(
        integer, condition, XIntConstant::create(1), XIntConstant::create(0));
    candidates.insert(N);
    lowerBounds[N] = XIntConstant::create(0);
    // The guard holds before the step and fails after it.
    sizeChanges[N] = SizeChangeSystem::lt;
  };

  switch (op) {
  case XCmpExpr::LT:
  case XCmpExpr::LE: {
    // Upper bounds from guards are strict, so x <= 7 is stored as 8, meaning x < 8.
    if (op == XCmpExpr::LE)
      C = XACExpr::createSum(C->getType(), C, XIntConstant::create(1));
    // Several guards may bound the same term, and all of them hold together, so the smallest bound
    // counts: x < 10 followed by x <= 7 gives min(8, 10).
    auto found = upperBounds.find(E);
    if (found != upperBounds.end()) {
      std::list<Handle<XTerm const>> both = {C, found->second};
      C = XACIExpr::create(C->getType(), XACIExpr::MIN, both.begin(),
                           both.end());
    }
    upperBounds[E] = C;
    candidates.insert(E);
    return;
  }
  case XCmpExpr::GT:
  case XCmpExpr::GE: {
    // Strict as well: x >= 5 is stored as 4, meaning x > 4. Where a bound exists already, the
    // larger of the two counts.
    if (op == XCmpExpr::GE)
      C = XACExpr::createSum(C->getType(), C, XIntConstant::create(-1));
    auto found = lowerBounds.find(E);
    if (found != lowerBounds.end())
      C = XACIExpr::create(C->getType(), XACIExpr::MAX, C, found->second);
    lowerBounds[E] = C;
    candidates.insert(E);
    return;
  }
  case XCmpExpr::NEQ: {
    // A disequality bounds nothing by itself, but it does once the direction is known. If i grows
    // while i != n holds, assuming i <= n makes n an upper bound, and the guard makes it strict.
    sizeChange k = getSizeChange(E, true);
    bool arithmetic = !getMirzelConfig()->disableArithmeticAssumptions;
    if (arithmetic &&
        (k == SizeChangeSystem::gt || k == SizeChangeSystem::lt)) {
      bool increases = k == SizeChangeSystem::gt;
      Handle<XTerm const> a =
          increases ? XCmpExpr::createLE(E, C) : XCmpExpr::createGE(E, C);
      // An implied condition gives the bound without an assumption. One that contradicts the
      // guard, or that the store refuses, leaves this guard without a candidate.
      int r = checkAssumption(a);
      bool holds = r == 0;
      if (r == 1 && assumptions.addAssumption(a)) {
        addBoundAssumption(E, a, XAssumption::DisequalityBound);
        holds = true;
      }
      if (!holds)
        return;
      (increases ? upperBounds : lowerBounds)[E] = C;
      candidates.insert(E);
      return;
    }
    // With no usable direction, the guard still helps if the step sets E to exactly C, as x = 0
    // does under x != 0: the guard then fails after one step.
    Handle<XTerm const> P = getPrimed(E);
    if (!P)
      return;
    if (P->compare(C) == 0 || plainlyImplies(XCmpExpr::createEQ(P, C)))
      indicator(XCmpExpr::createNEQ(E, C));
    return;
  }
  case XCmpExpr::EQ: {
    Handle<XTerm const> P = getPrimed(E);
    // If the value after the step is C again, the equality goes on holding and the indicator would
    // not decrease.
    if (!P || P->compare(C) == 0)
      return;
    // The question is asked without conditions first, and under the guard only if that does not
    // settle it.
    bool leaves = plainlyImplies(XCmpExpr::create(XCmpExpr::NEQ, P, C));
    if (!leaves) {
      // The guard is stated over the inner variables, so the update is applied to V here and not
      // to E.
      Handle<XTerm const> VAfter =
          instantiators.getStepInstantiator(T.update)->apply(V);
      if (VAfter) {
        Handle<SMTContext> guard = contextManager->getSMTContext(T.guard);
        BoundedChecks bounded(guard);
        leaves = guard->implies(XCmpExpr::createNEQ(VAfter, C));
      }
    }
    if (leaves)
      indicator(XCmpExpr::createEQ(E, C));
    return;
  }
  }
}

// True means that t holds in every state, without help from the guard or from assumptions. False
// also covers the case that the solver could not show it.
bool NormCandidatesClass::plainlyImplies(Handle<XTerm const> const &t) {
  Handle<SMTContext> const &plain = assumptions.plainContexts.getRoot();
  BoundedChecks bounded(plain);
  return plain->implies(t);
}

//===----------------------------------------------------------------------===//
// NormCandidatesClass: accessors and assumptions
//===----------------------------------------------------------------------===//

Handle<XTerm const> NormCandidatesClass::getPrimed(Handle<XTerm const> t) {
  // Gives the value of t after the step, using the transition's substitution; variables it does
  // not bind stay. The callers test for an empty result before using it.
  return stepInstantiator->apply(t);
}

// Returns 0 if the guard implies a, 1 if a is possible and would have to be assumed, and -1 if it
// is ruled out. Under the guard x > 3, x > 0 gives 0, y > 0 gives 1 and x < 2 gives -1. With the
// validity check switched off the answer is 1 for everything, so even implied conditions go to the
// assumption store.
int NormCandidatesClass::checkAssumption(Handle<XTerm const> a) {
  if (!getMirzelConfig()->performValidityCheckOnAssumptions)
    return 1;
  if (assumptions.rejected.count(a))
    return -1;
  Handle<XConditionSet const> guardSet =
      transition->associatedTransition->guard;
  Handle<SMTContext> guard = contextManager->getSMTContext(guardSet);
  {
    BoundedChecks bounded(guard);
    if (guard->implies(a))
      return 0;
  }
  Handle<SMTContext> with =
      contextManager->getSMTContext(XConditionSet::create(guardSet, a));
  BoundedChecks bounded(with);
  with->_prepareContext();
  // Only a proven conflict with the guard yields -1; an undecided check leaves the condition open
  // and returns 1.
  if (with->solver->check() == Unsat) {
    assumptions.rejected.insert(a);
    return -1;
  }
  return 1;
}

Handle<XTerm const>
NormCandidatesClass::getLowerBound(Handle<XTerm const> t) const {
  // Uses find, since indexing would insert an empty bound and later count tests would take it for
  // a real one. An empty handle means that no bound is known.
  auto found = lowerBounds.find(t);
  return found == lowerBounds.end() ? Handle<XTerm const>() : found->second;
}

Handle<XTerm const>
NormCandidatesClass::getUpperBound(Handle<XTerm const> t) const {
  auto found = upperBounds.find(t);
  return found == upperBounds.end() ? Handle<XTerm const>() : found->second;
}

Handle<XAssumption const>
NormCandidatesClass::getBoundAssumption(Handle<XTerm const> t) const {
  auto found = boundAssumptions.find(t);
  return found == boundAssumptions.end() ? Handle<XAssumption const>()
                                         : found->second;
}

bool NormCandidatesClass::addBoundAssumption(Handle<XTerm const> t,
                                             Handle<XTerm const> condition,
                                             XAssumption::assType kind) {
  // The first assumption recorded for a term stays; a later one is dropped and reported by false.
  // addMemoryLimit depends on this for heap variables.
  if (boundAssumptions.count(t))
    return false;
  boundAssumptions[t] = XAssumption::create(condition, kind);
  return true;
}

bool NormCandidatesClass::addSizeChangeAssumption(Handle<XTerm const> t,
                                                  Handle<XTerm const> condition,
                                                  XAssumption::assType kind) {
  if (sizeChangeAssumptions.count(t))
    return false;
  sizeChangeAssumptions[t] = XAssumption::create(condition, kind);
  return true;
}

} // namespace sizechangeabstraction
} // namespace library
} // namespace mirzel
