//===- SizeChangeAbstractor.cpp - Counter transitions as relations --------===//

#include "library/proof/SizeChangeAbstractor.h"

#include "common/MirzelConfig.h"
#include "common/MirzelResult.h"
#include "common/TimeOutException.h"
#include "library/analysis/ComputationEnvironment.h"
#include "library/program/HasSubTermChecker.h"
#include "library/solver/XTermSimplifier.h"

#include "llvm/Support/Casting.h"

#include <ctime>
#include <set>
#include <utility>
#include <vector>

namespace mirzel {
namespace library {
namespace sizechangeabstraction {

namespace {

typedef SizeChangeSystem SCS;

/// A bound of t strictly passed by a change of kind k: the lower bound for
/// a decrease, the upper one for an increase; empty otherwise.
Handle<XTerm const> boundTowards(NormCandidatesClass const &n,
                                 Handle<XTerm const> const &t, sizeChange k) {
  if (k == SCS::lt)
    return n.getLowerBound(t);
  if (k == SCS::gt)
    return n.getUpperBound(t);
  return Handle<XTerm const>();
}

/// The kind relating a term to the bound its change of kind k heads for.
sizeChange boundKind(sizeChange k) { return k == SCS::lt ? SCS::ge : SCS::le; }

} // namespace

SizeChangeAbstractor::SizeChangeAbstractor(
    Handle<CounterSystem const> CounterSystem, TermChecker &InitialValueChecker,
    TermChecker &DefinedChecker, XTermSimplifier &Simplifier,
    ComputationEnvironment &Environment, TransitionLocations const *Locations)
    : counterSystem(CounterSystem), primedCandidatesComputed(false),
      locations(Locations) {
  MirzelConfig const *config = getMirzelConfig();
  // Every candidate object exists before any relation is filled: filling
  // consults the objects of all transitions.
  for (CounterTransitionRef const &ct : counterSystem->counterTransitions) {
    relations[ct] = SCS::SizeChangeRelation::create();
    normCandidates[ct] = Handle<NormCandidatesClass>(
        new NormCandidatesClass(assumptions, InitialValueChecker,
                                DefinedChecker, Simplifier, ct, Environment));
  }

  askInTransitionOrder(Environment.startTime);
  for (CounterTransitionRef const &ct : counterSystem->counterTransitions) {
    if (isTimeLimitExceeded(Environment.startTime))
      throw new TimeOutException(
          static_cast<int32_t>(std::time(nullptr) - Environment.startTime),
          " abstracting TS to SCS");
    Handle<NormCandidatesClass> n = normCandidates[ct];
    for (Handle<XTerm const> const &t : n->candidates)
      if (addNormCandidateToSizeChangeRelations(t, n))
        norms.insert(t);

    if (!n->hasBoundedNorm && config->tryPrimedNormCandidates) {
      if (!primedCandidatesComputed) {
        computePrimedCandidates();
        primedCandidatesComputed = true;
      }
      for (Handle<XTerm const> const &t : n->primedCandidates)
        if (addNormCandidateToSizeChangeRelations(t, n))
          norms.insert(t);
    }

    if (!n->hasBoundedNorm && config->tryUnrolledStep)
      for (Handle<XTerm const> const &t : n->candidates)
        tryUnrolledStep(t, n);
  }

  if (Environment.result)
    Environment.result->numberOfNormCandidates =
        static_cast<unsigned>(norms.size());
}

SizeChangeAbstractor::~SizeChangeAbstractor() = default;

void SizeChangeAbstractor::askInTransitionOrder(long startTime) {
  // A candidate is offered to the others where it heads for a bound over
  // its own transition. Over whole functions the paths through one loop
  // offer the same terms: each is asked once per transition, and a
  // transition's own candidates are answered already.
  std::vector<Handle<XTerm const>> offered;
  std::set<Handle<XTerm const>, XTerm::cmpXTerm> seen;
  for (CounterTransitionRef const &ct : counterSystem->counterTransitions) {
    NormCandidatesClass &n = *normCandidates[ct];
    for (Handle<XTerm const> const &t : n.candidates)
      if (boundTowards(n, t, n.getSizeChange(t, true)) && seen.insert(t).second)
        offered.push_back(t);
  }
  for (CounterTransitionRef const &ct2 : counterSystem->counterTransitions) {
    checkTimeLimit(startTime, " abstracting TS to SCS");
    NormCandidatesClass &m = *normCandidates[ct2];
    for (Handle<XTerm const> const &t : offered)
      m.getSizeChange(t, true);
  }
}

void SizeChangeAbstractor::computePrimedCandidates() {
  for (CounterTransitionRef const &ct2 : counterSystem->counterTransitions) {
    NormCandidatesClass &m = *normCandidates[ct2];
    for (Handle<XTerm const> const &t : m.candidates) {
      Handle<XTerm const> p = m.getPrimed(t);
      if (!p)
        continue;
      CollectVariablesInTerm collect(&m.initialValueChecker);
      collect.apply(t);
      bool replaced = true;
      for (Handle<XVariable const> const &v : collect.variables) {
        HasSubTermChecker avoids(v);
        if (p.get() == v.get() || !avoids.check(p)) {
          replaced = false;
          break;
        }
      }
      // A value taken anew in each step (a call's result) would read as the
      // same value before and after the next step.
      if (!replaced || !isStateTerm(p, m))
        continue;
      m.primedCandidates.insert(p);
      // t's bounds hold while the guard holds; p is t's value after the
      // step, when the run may have left the loop or be on another path.
      // Only what the guard already says of p carries over.
      if (Handle<XTerm const> U = m.getUpperBound(t))
        if (m.guardImplies(XCmpExpr::createLT(p, U)))
          m.upperBounds[p] = U;
      if (Handle<XTerm const> L = m.getLowerBound(t))
        if (m.guardImplies(XCmpExpr::createGT(p, L)))
          m.lowerBounds[p] = L;
    }
  }
}

sizeChange SizeChangeAbstractor::twoStepChange(Handle<XTerm const> const &t,
                                               NormCandidatesClass &n) {
  auto memo = n.unrolledSizeChanges.find(t);
  if (memo != n.unrolledSizeChanges.end())
    return memo->second;
  sizeChange k = NoSizeChange;
  Handle<XTerm const> p1 = n.getPrimed(t);
  Handle<XTerm const> p2 = p1 ? n.getPrimed(p1) : Handle<XTerm const>();
  // A value the step reads but does not carry (a call's result) is taken
  // anew in each step; over two steps it would wrongly read as one value.
  // A value an inner loop's transitions write between two passes of the
  // outer loop is not the one the second step starts from: the outer
  // path reads it as it leaves the inner loop and gives it its entry value
  // for the next pass in one step.
  if (p2 && isStateTerm(t, n) && isStateTerm(p1, n) &&
      !writtenElsewhere(p1, n)) {
    if (t->compare(p2) == 0) {
      k = SCS::eq;
    } else if (std::optional<long> exact = exactConstantDifference(t, p2)) {
      // In full 64 bits, as for one step.
      k = kindOfConstantDifference(*exact);
    } else {
      Handle<XTerm const> d =
          n.simplifier.apply(XBinaryOpExpr::createDiff(t->getType(), t, p2), 0);
      if (auto const *c = llvm::dyn_cast_or_null<XIntConstant>(d.get()))
        k = kindOfConstantDifference(c->getValue());
    }
  }
  n.unrolledSizeChanges[t] = k;
  return k;
}

bool SizeChangeAbstractor::isStateTerm(Handle<XTerm const> const &t,
                                       NormCandidatesClass &n) {
  if (stateVariables.empty())
    for (CounterTransitionRef const &ct : counterSystem->counterTransitions)
      for (auto const &binding : *ct->substitution)
        stateVariables.insert(binding.first);
  CollectVariablesInTerm collect(&n.initialValueChecker);
  collect.apply(t);
  for (Handle<XVariable const> const &v : collect.variables)
    if (!stateVariables.count(v))
      return false;
  return true;
}

bool SizeChangeAbstractor::writtenElsewhere(Handle<XTerm const> const &t,
                                            NormCandidatesClass &n) {
  if (!locations)
    return false;
  auto loopOf = [&](CounterTransitionRef const &ct) {
    auto found = locations->find(ct);
    return found == locations->end() ? nullptr : found->second;
  };
  XControlLocation const *own = loopOf(n.transition);
  CollectVariablesInTerm collect(&n.initialValueChecker);
  collect.apply(t);
  for (CounterTransitionRef const &ct : counterSystem->counterTransitions) {
    if (loopOf(ct) == own)
      continue;
    for (Handle<XVariable const> const &v : collect.variables) {
      Handle<XTerm const> value = ct->substitution->map(v);
      if (value && value->compare(v) != 0)
        return true;
    }
  }
  return false;
}

void SizeChangeAbstractor::tryUnrolledStep(
    Handle<XTerm const> const &t, Handle<NormCandidatesClass> const &n) {
  sizeChange k = twoStepChange(t, *n);
  Handle<XTerm const> bound = boundTowards(*n, t, k);
  if (!bound)
    return;
  // t may move either way between the two steps, so t is no norm of one
  // step. Where t falls by at least 1 over two steps, with p its value after
  // one step, max(2t, 2p + 1) falls over every step: after the step it is
  // max(2p, 2t'' + 1), and 2p < 2p + 1, 2t'' + 1 < 2t. It never drops below
  // 2t, so twice t's lower bound bounds it as well. A rise gives
  // min(2t, 2p - 1) the same way. The offer proves the one-step change anew.
  XType const *type = t->getType();
  Handle<XTerm const> two = XIntConstant::create(2);
  Handle<XTerm const> twiceT = XACExpr::createProd(type, two, t);
  Handle<XTerm const> twiceP = XACExpr::createProd(type, two, n->getPrimed(t));
  bool falls = k == SCS::lt;
  Handle<XTerm const> norm =
      falls ? Handle<XTerm const>(XACIExpr::createMax(
                  type, twiceT,
                  XACExpr::createSum(type, twiceP, XIntConstant::create(1))))
            : Handle<XTerm const>(XACIExpr::createMin(
                  type, twiceT,
                  XACExpr::createSum(type, twiceP, XIntConstant::create(-1))));
  (falls ? n->lowerBounds : n->upperBounds)[norm] =
      n->simplifier.apply(XACExpr::createProd(bound->getType(), two, bound), 0);
  if (Handle<XAssumption const> B = n->getBoundAssumption(t))
    n->boundAssumptions[norm] = B;
  if (addNormCandidateToSizeChangeRelations(norm, n))
    norms.insert(norm);
}

bool SizeChangeAbstractor::addNormCandidateToSizeChangeRelations(
    Handle<XTerm const> t, Handle<NormCandidatesClass> n) {
  if (norms.count(t))
    return false;
  CounterTransitionRef const &ct = n->transition;
  Handle<SCS::SizeChangeRelation> r = relations[ct];

  sizeChange k = n->getSizeChange(t, true);
  Handle<XTerm const> bound = boundTowards(*n, t, k);
  if (!bound)
    return false;
  r->addSizeChange(t, bound, boundKind(k));
  if (Handle<XAssumption const> B = n->getBoundAssumption(t))
    r->addSizeChangeAssumption(t, bound, boundKind(k), B);
  r->addSizeChange(t, k);
  auto changeAssumption = n->sizeChangeAssumptions.find(t);
  if (changeAssumption != n->sizeChangeAssumptions.end())
    r->addSizeChangeAssumption(t, k, changeAssumption->second);
  n->hasBoundedNorm = true;

  for (CounterTransitionRef const &ct2 : counterSystem->counterTransitions) {
    if (ct2.get() == ct.get())
      continue;
    NormCandidatesClass &m = *normCandidates[ct2];
    Handle<SCS::SizeChangeRelation> q = relations[ct2];
    sizeChange k2 = m.getSizeChange(t, true);
    if (Handle<XTerm const> bound2 = boundTowards(m, t, k2)) {
      m.hasBoundedNorm = true;
      q->addSizeChange(t, bound2, boundKind(k2));
      // The assumptions that travel with t are those recorded where t was
      // found.
      if (Handle<XAssumption const> B = n->getBoundAssumption(t))
        q->addSizeChangeAssumption(t, bound2, boundKind(k2), B);
    }
    if (changeAssumption != n->sizeChangeAssumptions.end())
      q->addSizeChangeAssumption(t, k2, changeAssumption->second);
    q->addSizeChange(t, k2);
  }
  return true;
}

} // namespace sizechangeabstraction
} // namespace library
} // namespace mirzel
