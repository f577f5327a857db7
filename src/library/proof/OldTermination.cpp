//===- OldTermination.cpp - The older termination analysis ----------------===//
//
// The configuration alternative to the size-change abstraction: norms are
// made from the guard comparisons of all counter transitions at once (a
// comparison becomes the difference of its sides), and each norm's change
// over each counter transition is asked of the solver, first without
// conditions and then under the transition's guard. Assumptions the
// analysis makes on the way (a scaled variable is positive, a disequality
// holds in the direction the norm moves) join a working copy of the guard,
// which new counter transitions carry to the readers of the proof.
//
//===----------------------------------------------------------------------===//

#include "library/proof/RankingFunctionOfSCC.h"

#include "common/MirzelConfig.h"
#include "common/MirzelResult.h"
#include "common/MirzelStat.h"
#include "common/TimeOutException.h"
#include "library/analysis/ComputationEnvironment.h"
#include "library/proof/NormCandidates.h"
#include "library/proof/OldNormCandidates.h"
#include "library/solver/AbstractionAssumption.h"
#include "library/solver/SMTContext.h"
#include "library/solver/XTermSimplifier.h"
#include "library/terms/XTerms.h"

#include "llvm/Support/Casting.h"
#include "llvm/Support/raw_ostream.h"

#include <map>
#include <optional>
#include <string>

namespace mirzel {
namespace library {

namespace {

typedef SizeChangeSystem SCS;
typedef SCS::sizeChange sizeChange;

constexpr int Unsat = 1;
constexpr sizeChange NoSizeChange = sizechangeabstraction::NoSizeChange;

/// Norm -> the assumption under which its change may be read off the
/// guard of a disequality.
typedef std::map<Handle<XTerm const>, AbstractionAssumption, XTerm::cmpXTerm>
    AssumptionsOfNorms;

bool isProof(Handle<SCS::RankingFunction> const &rf) {
  return rf && !rf->failed && !rf->_computationFailedOverAll();
}

bool isVariableOrLoaded(Handle<XTerm const> const &t) {
  return t && (t->getSubClassId() == XTerm::XVariableId ||
               t->getSubClassId() == XTerm::XVariableLoadedId);
}

bool isTypeKind(Handle<XTerm const> const &t, unsigned kind) {
  return t->getType() && t->getType()->getSubClassId() == kind;
}

/// Integer, unsigned integer or pointer: the sides a difference takes as
/// they are.
bool isIntegerOrPointer(Handle<XTerm const> const &t) {
  if (!t->getType())
    return false;
  unsigned kind = t->getType()->getSubClassId();
  return kind == XType::IntegerTypeId || kind == XType::UnsignedIntegerTypeId ||
         kind == XType::PointerTypeId;
}

std::string text(Handle<XTerm const> const &t) {
  MirzelConfig const *config = getMirzelConfig();
  return t->getStrExprFlattened(config->prettyPrinted,
                                !config->printPointerDereferences);
}

/// A solver question on context's solver, limited in time as the questions
/// of the current analysis are: an undecided answer proves nothing.
template <typename Question>
auto bounded(Handle<SMTContext> const &context, Question question) {
  sizechangeabstraction::BoundedChecks limit(context);
  return question();
}

/// The guards of cs and its ancestors, implied guards only when the context
/// implies them.
void addGuardsToSCR2(Handle<XConditionSet const> cs,
                     Handle<SCS::SizeChangeRelation> relation,
                     Handle<SMTContext> context) {
  for (; cs; cs = cs->getParent()) {
    relation->guards.insert(cs->getGuards().begin(), cs->getGuards().end());
    for (Handle<XTerm const> const &p : cs->getImpliedGuards())
      if (bounded(context, [&] { return context->implies(p); }))
        relation->guards.insert(p);
  }
}

/// The norms of the candidates: a comparison becomes the difference of its
/// sides that it keeps non-negative, a variable stays, anything else goes.
/// Equalities and disequalities also get their assumption.
void normsOfCandidates(olderanalysis::NormCandidatesClass const &candidates,
                       XTypeManager &typeManager,
                       std::set<Handle<XTerm const>, XTerm::cmpXTerm> &norms,
                       AssumptionsOfNorms &assumptions) {
  MirzelConfig const *config = getMirzelConfig();
  for (Handle<XTerm const> c : candidates.candidates) {
    bool negated = false;
    if (auto const *n = llvm::dyn_cast<XNot>(c.get())) {
      c = n->getOperand();
      negated = true;
    }
    auto const *cmp = llvm::dyn_cast_or_null<XCmpExpr>(c.get());
    if (!cmp) {
      if (isVariableOrLoaded(c))
        norms.insert(c);
      continue;
    }
    // A negated comparison swaps its sides and keeps its operator:
    // not (a < b) reads as b < a, the norm of a >= b.
    Handle<XTerm const> a = negated ? cmp->getRight() : cmp->getLeft();
    Handle<XTerm const> b = negated ? cmp->getLeft() : cmp->getRight();
    if (!a || !b || !a->getType() || !b->getType())
      continue;
    if (!config->shadowLimitsForPointers &&
        (isTypeKind(a, XType::PointerTypeId) ||
         isTypeKind(b, XType::PointerTypeId)))
      continue;
    if (!isIntegerOrPointer(a))
      a = XCastExpr::create(typeManager.getIntegerType(), a);
    if (!isIntegerOrPointer(b))
      b = XCastExpr::create(typeManager.getIntegerType(), b);
    Handle<XTerm const> norm;
    switch (cmp->getOpCode()) {
    case XCmpExpr::GT:
    case XCmpExpr::GE:
      norm = XBinaryOpExpr::createDiff(a->getType(), a, b);
      break;
    case XCmpExpr::LT:
    case XCmpExpr::LE:
      norm = XBinaryOpExpr::createDiff(a->getType(), b, a);
      break;
    case XCmpExpr::EQ:
    case XCmpExpr::NEQ: {
      norm = XBinaryOpExpr::createDiff(a->getType(), a, b);
      // While a /= b, a - b moves towards 0 from one side: decreasing it
      // assumes a >= b, increasing it a <= b.
      AbstractionAssumption assumption;
      assumption.base = XCmpExpr::createNEQ(a, b);
      assumption.kindTerms[SCS::gt] = XCmpExpr::createLE(a, b);
      assumption.kindTerms[SCS::ge] = XCmpExpr::createLE(a, b);
      assumption.kindTerms[SCS::lt] = XCmpExpr::createGE(a, b);
      assumption.kindTerms[SCS::le] = XCmpExpr::createGE(a, b);
      assumptions[norm] = assumption;
      break;
    }
    }
    norms.insert(norm);
  }
}

} // namespace

void RankingFunctionOfSCC::initOld(
    ComputationEnvironment &Environment,
    Handle<CounterSystem const> CounterSystem,
    CounterTransitionsOfLocation const *LocationMap, TermChecker *Checker,
    bool AddExtraNorms, SizeChangeSystem::RankingFunction::NormChoice Choice,
    Successions *Known) {
  MirzelConfig const *config = getMirzelConfig();
  MirzelResult *result = Environment.result;
  Handle<XMemoryState> ms = Environment.initialMemoryState;
  XTypeManager &typeManager = *Environment.typeManager;
  SMTContextManager &contextManager = *Environment.contextManager;

  for (auto const &entry : *LocationMap)
    for (CounterTransitionRef const &t : entry.second)
      transitionLocation.insert(std::make_pair(t, entry.first));

  // Candidates from the guards and memory-constrained variables of every
  // counter transition.
  XTermSimplifier simplifier(ms, typeManager);
  olderanalysis::NormCandidatesClass candidates(Checker, &simplifier);
  auto constrained = [](TransitionSystem::Transition const &T) {
    return T.memoryConstrainedVariables
               ? &T.memoryConstrainedVariables->getLimitMap()
               : nullptr;
  };
  for (CounterTransitionRef const &ct : CounterSystem->counterTransitions) {
    TransitionSystem::Transition const &T = *ct->associatedTransition;
    for (Handle<XTerm const> const &g : T.guardTerms)
      candidates.addToNormCandidates(g, ct, result);
    if (auto const *limits = constrained(T))
      for (auto const &limit : *limits) {
        Handle<XVariable const> const &v = limit.first;
        if (!config->useCountersAsNormsForTermination)
          candidates.addToNormCandidates(v, ct, result);
        else if (v->getType() &&
                 v->getType()->getSubClassId() <= XType::BooleanTypeId)
          candidates.candidates.insert(v);
      }
  }
  if (!config->useCountersAsNormsForTermination &&
      config->maximalNumberOfNormCandidates != 0 &&
      static_cast<long>(candidates.candidates.size()) >
          config->maximalNumberOfNormCandidates) {
    // Too many to ask about: the first guard term of each transition only.
    candidates.candidates.clear();
    for (CounterTransitionRef const &ct : CounterSystem->counterTransitions) {
      TransitionSystem::Transition const &T = *ct->associatedTransition;
      if (!T.guardTerms.empty())
        candidates.addToNormCandidates(*T.guardTerms.begin(), ct, result);
    }
  }
  if (result)
    result->numberOfNormCandidates =
        static_cast<unsigned>(candidates.candidates.size());

  NormSet norms;
  AssumptionsOfNorms assumptions;
  if (config->useCountersAsNormsForTermination)
    norms.insert(candidates.candidates.begin(), candidates.candidates.end());
  else
    normsOfCandidates(candidates, typeManager, norms, assumptions);

  // Two local norms that mark the relations of transitions on which some
  // norm is bounded; the analysis of failed proofs reads them.
  Handle<XVariable const> localBool = XVariable::create(
      typeManager.getIntegerType(), false, "dummyLocalBoolRF");
  Handle<XVariable const> localInt =
      XVariable::create(typeManager.getIntegerType(), false, "dummyLocalIntRF");
  if (AddExtraNorms) {
    norms.insert(localBool);
    norms.insert(localInt);
  }
  Handle<XTerm const> zero = XIntConstant::create(0);
  norms.insert(zero);

  Handle<StandardSizeChangeSystem> system = StandardSizeChangeSystem::create(
      CounterSystem->variables.begin(), CounterSystem->variables.end(),
      norms.begin(), norms.end());
  if (config->debugLevel > 0)
    llvm::outs()
        << "going to abstract transition system of loop ? for rf computation\n";
  SCS::ProgramLocation *p = system->createProgramLocation().first;
  InstantiatorManager instantiators(ms);
  TransitionRelationMap transitionRelation;
  bool allBounded = true;

  unsigned n = 0;
  for (CounterTransitionRef const &ct : CounterSystem->counterTransitions) {
    TransitionSystem::Transition const &T = *ct->associatedTransition;
    ++n;
    if (config->debugLevel > 0)
      llvm::outs() << "abstracting transition " << n << "\n";
    checkTimeLimit(Environment.startTime, " abstracting TS to SCS");

    Handle<SCS::SizeChangeRelation> r = SCS::SizeChangeRelation::create();
    // Questions without conditions go to a solver of this transition alone.
    SMTContextManager local;
    Handle<XConditionSet> W = XConditionSet::create(T.guard);

    if (!config->disableArithmeticAssumptions &&
        !config->disableAssumptionsOnMultAndDiv)
      for (auto const &binding : *T.update) {
        Handle<XVariable const> const &x = binding.first;
        if (!binding.second)
          continue;
        sizechangeabstraction::TermAppliesBinaryOperationOnVar divides(
            x, XBinaryOpExpr::DIV);
        sizechangeabstraction::TermAppliesAssocOperationOnVar multiplies(
            x, XACExpr::PROD);
        if (divides._visitXTerm(binding.second) &&
            multiplies._visitXTerm(binding.second))
          continue;
        // A scaled variable moves towards 0 or away from it only when its
        // sign is known.
        W->insert(XCmpExpr::createGT(x, XIntConstant::create(0)));
        if (result)
          result->oldTerminationTexts.push_back(text(x) + "> 0");
      }

    Handle<SMTContext> G = contextManager.getSMTContextDontCache(W);
    int answer = bounded(G, [&] {
      G->_prepareContext();
      return G->solver->check();
    });
    if (answer == Unsat) {
      // The assumptions contradict the guard: drop them (their texts stay).
      W = XConditionSet::create(T.guard);
      G = contextManager.getSMTContext(W);
    }

    Handle<SMTContext> R0 = local.getRoot();
    Handle<XTermInstantiator> step =
        instantiators.getStepInstantiator(ct->substitution);
    Handle<XTermInstantiator> inv =
        instantiators.getStepInstantiator(ct->inverseVariableElimination);
    Handle<XTermInstantiator> upd = instantiators.getStepInstantiator(T.update);
    bool isBounded = false;

    for (Handle<XTerm const> const &t : norms) {
      if (t == Handle<XTerm const>(localBool) ||
          t == Handle<XTerm const>(localInt))
        continue;
      Handle<XTerm const> tPrimed = step->apply(t);
      sizeChange k = NoSizeChange;
      if (tPrimed && tPrimed->compare(t) == 0) {
        k = SCS::eq;
      } else if (tPrimed) {
        std::optional<long> constant;
        if (config->useCountersAsNormsForTermination) {
          // The difference read exactly, before the simplifier is asked.
          constant = sizechangeabstraction::exactConstantDifference(t, tPrimed);
          if (!constant) {
            Handle<XTerm const> d = simplifier.apply(
                XBinaryOpExpr::createDiff(t->getType(), t, tPrimed), 0);
            if (auto const *c = llvm::dyn_cast_or_null<XIntConstant>(d.get()))
              constant = c->getValue();
          }
        }
        if (constant)
          k = sizechangeabstraction::kindOfConstantDifference(*constant);
        else
          k = bounded(
              R0, [&] { return R0->getSizeChange(t, tPrimed, ms, nullptr); });
      }

      // The norm before and after T, over T's own variables.
      Handle<XTerm const> tb = inv->apply(t);
      Handle<XTerm const> tc = tb ? upd->apply(tb) : Handle<XTerm const>();
      auto underGuard = [&](AbstractionAssumption const *assumption) {
        if (!tb || !tc)
          return NoSizeChange;
        return bounded(
            G, [&] { return G->getSizeChange(tb, tc, ms, assumption); });
      };
      auto found = config->disableArithmeticAssumptions ? assumptions.end()
                                                        : assumptions.find(t);
      if (found != assumptions.end()) {
        AbstractionAssumption const &A = found->second;
        if (k == NoSizeChange)
          k = underGuard(&A);
        auto u = A.kindTerms.find(k);
        Handle<XTerm const> base = A.base ? inv->apply(A.base) : A.base;
        if (base && u != A.kindTerms.end() && u->second &&
            bounded(G, [&] { return G->implies(base); })) {
          Handle<XTerm const> a = inv->apply(u->second);
          if (a &&
              !bounded(G,
                       [&] {
                         return G->implies(
                             XNot::create(typeManager.getBooleanType(), a));
                       }) &&
              !bounded(G, [&] { return G->implies(a); })) {
            W = XConditionSet::create(W, a);
            r->guards.insert(u->second);
            if (result)
              result->oldTerminationTexts.push_back(text(u->second));
          }
        }
      } else if (k == NoSizeChange) {
        k = underGuard(nullptr);
      }
      r->addSizeChange(t, k);

      Handle<SMTContext> C = local.getSMTContext(W);
      if (!config->useCountersAsNormsForTermination) {
        if (tb && bounded(C, [&] {
              return C->implies(XCmpExpr::createGE(tb, zero));
            })) {
          r->addSizeChange(t, zero, SCS::ge);
          isBounded |= k == SCS::lt;
        }
        if (tb && bounded(C, [&] {
              return C->implies(XCmpExpr::createLE(tb, zero));
            })) {
          r->addSizeChange(t, zero, SCS::le);
          isBounded |= k == SCS::gt;
        }
      } else {
        Handle<XTerm const> c;
        auto parts = candidates.constantParts.find(t);
        if (parts != candidates.constantParts.end()) {
          auto part = parts->second.find(ct);
          if (part != parts->second.end())
            c = part->second;
        }
        if (c && k == SCS::lt) {
          r->addSizeChange(t, c, SCS::ge);
          isBounded = true;
        }
        if (c && k == SCS::gt) {
          r->addSizeChange(t, c, SCS::le);
          isBounded = true;
        }
      }

      // The limit of a variable read from memory bounds it too.
      if (isVariableOrLoaded(tb)) {
        if (auto const *limits = constrained(T)) {
          auto limit = limits->find(
              Handle<XVariable const>(llvm::cast<XVariable>(tb.get())));
          if (limit != limits->end() && !limit->second.empty()) {
            Handle<XTerm const> bound =
                T.memoryConstrainedVariables->getLimitTerm(limit->first);
            if (k == SCS::lt)
              r->addSizeChange(t, bound, SCS::ge);
            else if (k == SCS::gt)
              r->addSizeChange(t, bound, SCS::le);
          }
        }
      }
    }

    if (isBounded) {
      if (AddExtraNorms) {
        r->addSizeChange(localBool, SCS::eq);
        r->addSizeChange(localInt, SCS::eq);
      }
    } else {
      allBounded = false;
    }
    if (!config->newApproach && !config->veryNewApproach &&
        !config->terminationMode)
      addGuardsToSCR2(T.guard, r, contextManager.getSMTContext(T.guard));
    else
      r->guards.insert(T.guardTerms.begin(), T.guardTerms.end());
    if (config->debugLevel > 0) {
      llvm::outs() << "abstracted transition: \n";
      r->print();
      llvm::outs() << "\n";
    }
    Handle<SCS::SizeChangeRelation const> s = system->addTransition(p, p, r);

    // The readers of the proof see the working guard.
    Handle<TransitionSystem::Transition> T2 =
        TransitionSystem::Transition::create(W, T.update, T.memoryState);
    T2->id = T.id;
    T2->guardTerms = T.guardTerms;
    CounterTransitionRef ct2(new CounterSystem::CounterTransition(
        ct->substitution, ct->variableElimination,
        ct->inverseVariableElimination, T2));
    relationTransitions[s].push_back(ct2);
    transitionRelation[ct] = s;
    XControlLocation const *l =
        transitionLocation.insert(std::make_pair(ct, nullptr)).first->second;
    locationTransitions[l].insert(ct2);
  }
  if (!allBounded && result)
    result->oldTerminationFlag = true;

  if (!config->allwaysContextualize || config->neverContextualize) {
    rankingFunction = SCS::RankingFunction::create(
        system, *Environment.contextManager, Choice);
    if (isProof(rankingFunction) || config->neverContextualize)
      return;
  }
  // Unlike the current analysis, every failed proof is contextualised.
  Handle<StandardSizeChangeSystem> contextualized =
      contextualize(Environment, *CounterSystem, norms, transitionRelation,
                    transitionLocation, Known);
  rankingFunction = SCS::RankingFunction::create(
      contextualized, *Environment.contextManager, Choice);
  if (isProof(rankingFunction))
    getMirzelStat()->contextualizedLoops.push_back(Environment.name);
}

} // namespace library
} // namespace mirzel
