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
    ComputationEnvironment &Environment)
    : counterSystem(CounterSystem), primedCandidatesComputed(false) {
  MirzelConfig const *config = getMirzelConfig();
  // Every candidate object exists before any relation is filled: filling
  // consults the objects of all transitions.
  for (CounterTransitionRef const &ct : counterSystem->counterTransitions) {
    relations[ct] = SCS::SizeChangeRelation::create();
    normCandidates[ct] = Handle<NormCandidatesClass>(
        new NormCandidatesClass(assumptions, InitialValueChecker,
                                DefinedChecker, Simplifier, ct, Environment));
  }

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
      if (!replaced)
        continue;
      m.primedCandidates.insert(p);
      if (Handle<XTerm const> U = m.getUpperBound(t))
        m.upperBounds[p] = U;
      if (Handle<XTerm const> L = m.getLowerBound(t))
        m.lowerBounds[p] = L;
    }
  }
}

void SizeChangeAbstractor::tryUnrolledStep(
    Handle<XTerm const> const &t, Handle<NormCandidatesClass> const &n) {
  sizeChange k = NoSizeChange;
  auto memo = n->unrolledSizeChanges.find(t);
  if (memo != n->unrolledSizeChanges.end()) {
    k = memo->second;
  } else {
    Handle<XTerm const> p1 = n->getPrimed(t);
    Handle<XTerm const> p2 = p1 ? n->getPrimed(p1) : Handle<XTerm const>();
    if (p2 && t->compare(p2) == 0) {
      k = SCS::eq;
    } else if (p2) {
      // In full 64 bits, as for one step.
      if (std::optional<long> exact = exactConstantDifference(t, p2)) {
        k = kindOfConstantDifference(*exact);
      } else {
        Handle<XTerm const> d = n->simplifier.apply(
            XBinaryOpExpr::createDiff(t->getType(), t, p2), 0);
        if (auto const *c = llvm::dyn_cast_or_null<XIntConstant>(d.get()))
          k = kindOfConstantDifference(c->getValue());
      }
    }
    n->unrolledSizeChanges[t] = k;
  }

  Handle<XTerm const> bound = boundTowards(*n, t, k);
  if (!bound)
    return;
  Handle<SCS::SizeChangeRelation> r = relations[n->transition];
  r->addSizeChange(t, bound, boundKind(k));
  auto boundAssumption = n->boundAssumptions.find(t);
  if (boundAssumption != n->boundAssumptions.end())
    r->addSizeChangeAssumption(t, bound, boundKind(k), boundAssumption->second);
  r->addSizeChange(t, k);
  auto changeAssumption = n->sizeChangeAssumptions.find(t);
  if (changeAssumption != n->sizeChangeAssumptions.end())
    r->addSizeChangeAssumption(t, k, changeAssumption->second);
  n->hasBoundedNorm = true;
  norms.insert(t);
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
