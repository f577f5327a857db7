//===- RankingFunctionOfSCC.cpp - Termination proof of a loop nest --------===//

#include "library/proof/RankingFunctionOfSCC.h"

#include "common/MirzelConfig.h"
#include "common/MirzelStat.h"
#include "common/TimeOutException.h"
#include "library/analysis/ComputationEnvironment.h"
#include "library/program/XConditionSetTools.h"
#include "library/proof/SizeChangeAbstractor.h"
#include "library/solver/SMTContext.h"
#include "library/solver/XTermSimplifier.h"

#include "llvm/Support/raw_ostream.h"

#include <ctime>
#include <map>

namespace mirzel {
namespace library {

namespace {

typedef SizeChangeSystem SCS;

constexpr int Unsat = 1;

bool isProof(Handle<SCS::RankingFunction> const &rf) {
  return rf && !rf->failed && !rf->_computationFailedOverAll();
}

} // namespace

Handle<StandardSizeChangeSystem> RankingFunctionOfSCC::contextualize(
    ComputationEnvironment &environment, CounterSystem const &counterSystem,
    NormSet const &norms, TransitionRelationMap const &transitionRelation,
    std::map<CounterTransitionRef, XControlLocation const *> const
        &transitionLocation,
    Successions *known) {
  MirzelConfig const *config = getMirzelConfig();
  if (config->debugLevel > 0)
    llvm::outs() << "contextualize!!\n";
  Handle<StandardSizeChangeSystem> system = StandardSizeChangeSystem::create(
      counterSystem.variables.begin(), counterSystem.variables.end(),
      norms.begin(), norms.end());
  std::map<RankingFunctionOfSCC::CounterTransitionRef, SCS::ProgramLocation *>
      location;
  for (auto const &ct : counterSystem.counterTransitions)
    location[ct] = system->createProgramLocation().first;

  auto loopOf = [&](CounterTransitionRef const &ct) -> XControlLocation const * {
    auto found = transitionLocation.find(ct);
    return found == transitionLocation.end() ? nullptr : found->second;
  };
  // The inner loops a transition's path enters and leaves within its pass.
  std::map<CounterTransitionRef, std::vector<XControlLocation const *>>
      innerLoops;
  for (auto const &ct : counterSystem.counterTransitions) {
    std::vector<XControlLocation const *> &loops = innerLoops[ct];
    for (auto const &entry : ct->associatedTransition->substitutions)
      if (entry.first && entry.first != loopOf(ct))
        loops.push_back(entry.first);
  }
  // A loop's variables as a fresh value each, and b's guard over them for
  // each set of loops entered anew.
  std::map<XControlLocation const *, Handle<XSubstitution>> freshOf;
  std::map<std::pair<CounterTransitionRef,
                     std::vector<XControlLocation const *>>,
           Handle<XConditionSet const>>
      unboundGuards;
  auto guardAfterEntries =
      [&](CounterTransitionRef const &b,
          std::vector<XControlLocation const *> const &reentered) {
        Handle<XConditionSet const> &guard = unboundGuards[{b, reentered}];
        if (guard)
          return guard;
        Handle<XSubstitution> fresh = XSubstitution::create();
        for (XControlLocation const *k : reentered) {
          Handle<XSubstitution> &ofK = freshOf[k];
          if (!ofK) {
            ofK = XSubstitution::create();
            for (Handle<XVariable const> const &v : k->variables)
              ofK->insert(v, XVariable::create(v->getType(),
                                               v->isDefinedEverywhere(),
                                               v->getVarName() + ".next"));
          }
          for (auto const &binding : *ofK)
            fresh->insert(binding.first, binding.second);
        }
        ConditionSetInstantiator2 unbound(XTermInstantiator2::create(
            fresh, environment.initialMemoryState, false));
        guard = unbound.instantiate(b->associatedTransition->guard);
        return guard;
      };

  for (auto const &a : counterSystem.counterTransitions) {
    TransitionSystem::Transition const &A = *a->associatedTransition;
    Handle<SCS::SizeChangeRelation const> relation = transitionRelation.at(a);
    // a's guard stays on the solver while every b is asked; b's guard after
    // a's update goes on top of it in one level, not one per level of its
    // chain: those levels would be pushed anew for every pair.
    Handle<SMTContext> guardA =
        environment.contextManager->getSMTContextDontCache(A.guard);
    std::vector<XControlLocation const *> const &enteredByA = innerLoops[a];
    // The guards of the other transitions as they read after a's update.
    ConditionSetInstantiator2 afterA(XTermInstantiator2::create(
        A.update, environment.initialMemoryState, false));
    for (auto const &b : counterSystem.counterTransitions) {
      TransitionSystem::Transition const &B = *b->associatedTransition;
      if (known) {
        auto answered = known->find({a, b});
        if (answered != known->end()) {
          if (answered->second)
            system->addTransition(location[a], location[b], relation);
          continue;
        }
      }
      if (isTimeLimitExceeded(environment.startTime))
        throw new TimeOutException(
            static_cast<int32_t>(std::time(nullptr) - environment.startTime),
            " computing contextualization");
      // The variables of an inner loop are not carried from a's update into
      // b's guard where a loop entry lies between: b's guard reads the
      // values its own pass leaves in the inner loops it enters (unless a
      // is the last iteration of that loop), and where a enters b's loop
      // within its pass, the run enters b's loop anew after a. a's update
      // gives them the values of a's own pass.
      std::vector<XControlLocation const *> reentered;
      for (XControlLocation const *k : innerLoops[b])
        if (k != loopOf(a))
          reentered.push_back(k);
      for (XControlLocation const *k : enteredByA)
        if (k == loopOf(b))
          reentered.push_back(k);
      Handle<XConditionSet const> guardB =
          reentered.empty() ? B.guard : guardAfterEntries(b, reentered);
      Handle<SMTContext> context = guardA;
      if (Handle<XConditionSet const> after = afterA.instantiate(guardB)) {
        XConditionSet::TermSet const &conditions = after->getAllConditions();
        context = BasicContext::create(guardA, conditions.begin(),
                                       conditions.end(), false);
      }
      int answer;
      {
        sizechangeabstraction::BoundedChecks bounded(context);
        context->_prepareContext();
        answer = context->solver->check();
      }
      if (known)
        known->emplace(std::make_pair(a, b), answer != Unsat);
      if (answer == Unsat)
        continue;
      if (config->debugLevel > 0)
        llvm::outs() << "CONTEXTUALIZATION: adding edge from transition "
                     << A.id << " to transition " << B.id << "\n";
      system->addTransition(location[a], location[b], relation);
    }
  }
  return system;
}

RankingFunctionOfSCC::RankingFunctionOfSCC(
    ComputationEnvironment &Environment,
    Handle<CounterSystem const> CounterSystem,
    CounterTransitionsOfLocation const *LocationMap,
    TermChecker *InitialValueChecker, TermChecker *DefinedChecker,
    bool UseOldAnalysis, bool AddExtraNorms,
    SizeChangeSystem::RankingFunction::NormChoice Choice, Successions *Known)
    : environment(&Environment) {
  MirzelConfig const *config = getMirzelConfig();
  if (UseOldAnalysis) {
    initOld(Environment, CounterSystem, LocationMap, InitialValueChecker,
            AddExtraNorms, Choice, Known);
    return;
  }

  for (auto const &entry : *LocationMap)
    for (CounterTransitionRef const &t : entry.second)
      transitionLocation.insert(std::make_pair(t, entry.first));

  XTermSimplifier simplifier(Environment.initialMemoryState,
                             *Environment.typeManager);
  sizechangeabstraction::SizeChangeAbstractor abstractor(
      CounterSystem, *InitialValueChecker, *DefinedChecker, simplifier,
      Environment, &transitionLocation);
  TransitionRelationMap transitionRelation;

  // The one-location system. With allwaysContextualize it only fills the
  // maps (equal relations become one), and no ranking function is searched
  // on it: the result kinds read the maps whichever way the proof went.
  {
    Handle<StandardSizeChangeSystem> system = StandardSizeChangeSystem::create(
        CounterSystem->variables.begin(), CounterSystem->variables.end(),
        abstractor.norms.begin(), abstractor.norms.end());
    SCS::ProgramLocation *p = system->createProgramLocation().first;
    for (auto const &entry : abstractor.relations) {
      CounterTransitionRef const &t = entry.first;
      if (config->debugLevel > 0) {
        llvm::outs() << "abstracted transition: \n";
        entry.second->print();
        llvm::outs() << "\n";
      }
      Handle<SCS::SizeChangeRelation const> s =
          system->addTransition(p, p, entry.second);
      relationTransitions[s].push_back(t);
      XControlLocation const *l =
          transitionLocation.insert(std::make_pair(t, nullptr)).first->second;
      locationTransitions[l].insert(t);
      transitionRelation[t] = s;
    }
    if (!config->allwaysContextualize) {
      rankingFunction = SCS::RankingFunction::create(
          system, *Environment.contextManager, Choice);
      if (isProof(rankingFunction))
        return;
      if (config->neverContextualize ||
          static_cast<unsigned>(config->contextualizationLimit) <
              CounterSystem->counterTransitions.size())
        return;
    }
  }

  Handle<StandardSizeChangeSystem> contextualized = contextualize(
      Environment, *CounterSystem, abstractor.norms, transitionRelation,
      transitionLocation, Known);
  rankingFunction = SCS::RankingFunction::create(
      contextualized, *Environment.contextManager, Choice);
  if (isProof(rankingFunction))
    getMirzelStat()->contextualizedLoops.push_back(Environment.name);
}

RankingFunctionOfSCC::~RankingFunctionOfSCC() {
  rankingFunction = Handle<SizeChangeSystem::RankingFunction>();
  locationTransitions.clear();
  transitionLocation.clear();
  relationTransitions.clear();
}

} // namespace library
} // namespace mirzel
