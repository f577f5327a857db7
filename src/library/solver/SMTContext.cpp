//===- SMTContext.cpp - Solver contexts and their manager -----------------===//

#include "library/solver/SMTContext.h"

#include "common/MirzelConfig.h"
#include "library/solver/DivisionNesting.h"
#include "library/terms/XOperatorExprs.h"
#include "library/terms/XTypes.h"

#include "llvm/Support/raw_ostream.h"

#include <cassert>
#include <set>
#include <vector>

namespace mirzel {
namespace library {

namespace {

Handle<XTerm const> negation(Handle<XTerm const> const &t) {
  return XNot::create(getUnmanagedBooleanType(), t);
}

/// The solver's answer 1; 0 and 2 prove nothing here.
constexpr int Unsat = 1;
constexpr int Sat = 0;
constexpr int Undecided = 2;

} // namespace

//===----------------------------------------------------------------------===//
// SMTContext
//===----------------------------------------------------------------------===//

SMTContext::SMTContext(Handle<SMTSolverInterface> solver,
                       Handle<SMTContext> parent, bool transparent)
    : solver(std::move(solver)), parent(std::move(parent)), depth(0),
      transparent(transparent) {
  if (this->parent)
    depth = this->parent->depth + 1;
}

SMTContext::~SMTContext() {
  if (!solver || solver->installedContext != this)
    return;
  if (parent) {
    solver->pop(solver->level - 1 - parent->depth);
    solver->installedContext = parent.get();
    return;
  }
  // A root leaves the solver empty rather than pointing at a dead context:
  // a client may still hold the solver.
  solver->pop(solver->level);
  solver->installedContext = nullptr;
}

void BasicContext::_addToContext() {
  bool deferred = parent && parent->transparent;
  if (deferred)
    solver->pushAssertionsOnlyStart();
  else
    solver->push();
  for (Handle<XTerm const> const &t : terms)
    solver->assertToContext(t);
  if (!deferred)
    return;
  if (getMirzelConfig()->debugLevel > 3)
    llvm::outs() << "assertions only push end\n";
  solver->push();
  std::vector<void *> held;
  held.swap(solver->deferredAssertions);
  for (void *e : held)
    solver->_assert_cnstr(e);
  solver->assertionsOnly = false;
}

void AssumedContext::_addToContext() {
  // The parent is installed: the solver stands on its level.
  unsigned level = solver->level;
  if (!literal || home != level ||
      homeOpenings != solver->openingsOf(level)) {
    literal = solver->newLiteral();
    home = level;
    homeOpenings = solver->openingsOf(level);
    complete = true;
    if (literal)
      for (Handle<XTerm const> const &t : terms)
        complete = solver->assertUnder(literal, t) && complete;
  }
  solver->push();
  if (!literal) {
    for (Handle<XTerm const> const &t : terms)
      solver->assertToContext(t);
    return;
  }
  solver->assume(literal);
  // As an assertion without a translation does: every check undecided.
  if (!complete)
    solver->_assert_cnstr(nullptr);
}

void SMTContext::_prepareContext() {
  SMTContext *installed = solver->installedContext;
  if (installed == this)
    return;

  if (!installed) {
    std::vector<SMTContext *> chain;
    for (SMTContext *c = this; c; c = c->parent.get())
      chain.push_back(c);
    for (auto it = chain.rbegin(); it != chain.rend(); ++it)
      (*it)->_addToContext();
    solver->installedContext = this;
    return;
  }

  std::set<SMTContext const *> ancestors;
  for (SMTContext *c = installed->parent.get(); c; c = c->parent.get())
    ancestors.insert(c);
  if (ancestors.count(this)) {
    solver->pop(solver->level - 1 - depth);
    solver->installedContext = this;
    return;
  }

  ancestors.insert(installed);
  std::vector<SMTContext *> passed{this};
  SMTContext *common = nullptr;
  for (SMTContext *c = parent.get(); c; c = c->parent.get()) {
    if (ancestors.count(c)) {
      common = c;
      break;
    }
    passed.push_back(c);
  }
  // Contexts of different trees never share a solver.
  if (!common)
    return;
  solver->pop(solver->level - 1 - common->depth);
  for (auto it = passed.rbegin(); it != passed.rend(); ++it)
    (*it)->_addToContext();
  solver->installedContext = this;
}

bool SMTContext::isConsistent() {
  _prepareContext();
  return solver->check() != Unsat;
}

int SMTContext::checkWith(Handle<XTerm const> t) {
  // Answered as the solver would after spending its limit on it.
  if (divisionsTooDeep(t))
    return Undecided;
  _prepareContext();
  solver->push();
  solver->assertToContext(t);
  int answer = solver->check();
  solver->pop(1);
  return answer;
}

bool SMTContext::implies(Handle<XTerm const> t) {
  return checkImplication(t) == Unsat;
}

int SMTContext::checkImplication(Handle<XTerm const> t) {
  return checkWith(negation(t));
}

bool SMTContext::satisfies(Handle<XTerm const> t) {
  return checkWith(t) == Sat;
}

bool SMTContext::admits(Handle<XTerm const> t) {
  return checkWith(t) != Unsat;
}

bool SMTContext::isUnsatWith(Handle<XTerm const> query, bool assumptionApplies,
                             AbstractionAssumption const *assumption,
                             SizeChangeKinds::sizeChange kind) {
  if (divisionsTooDeep(query)) {
    ++solver->undecidedChecks;
    return false;
  }
  solver->push();
  if (assumptionApplies) {
    auto found = assumption->kindTerms.find(kind);
    if (found != assumption->kindTerms.end() && found->second) {
      solver->assertToContext(found->second);
      // An assumption that contradicts the context would prove anything.
      if (solver->check() == Unsat) {
        solver->pop(1);
        solver->push();
      }
    }
  }
  solver->assertToContext(query);
  int answer = solver->check();
  solver->pop(1);
  if (answer == Undecided)
    ++solver->undecidedChecks;
  return answer == Unsat;
}

SizeChangeKinds::sizeChange
SMTContext::getSizeChange(Handle<XTerm const> t1, Handle<XTerm const> t2,
                          Handle<XMemoryState> state,
                          AbstractionAssumption const *assumption) {
  _prepareContext();

  bool applies = false;
  if (assumption) {
    if (!assumption->base) {
      applies = true;
    } else {
      solver->push();
      solver->assertToContext(negation(assumption->base));
      applies = solver->check() == Unsat;
      solver->pop(1);
    }
  }

  auto compare = [&](XCmpExpr::OpCodes op) -> Handle<XTerm const> {
    return XCmpExpr::create(op, t2, t1);
  };

  if (isUnsatWith(compare(XCmpExpr::NEQ), applies, assumption,
                  SizeChangeKinds::eq))
    return SizeChangeKinds::eq;

  if (isUnsatWith(compare(XCmpExpr::LT), applies, assumption,
                  SizeChangeKinds::ge)) {
    if (isUnsatWith(compare(XCmpExpr::LE), applies, assumption,
                    SizeChangeKinds::gt))
      return SizeChangeKinds::gt;
    return SizeChangeKinds::ge;
  }

  if (isUnsatWith(compare(XCmpExpr::GT), applies, assumption,
                  SizeChangeKinds::le)) {
    if (isUnsatWith(compare(XCmpExpr::GE), applies, assumption,
                    SizeChangeKinds::lt))
      return SizeChangeKinds::lt;
    return SizeChangeKinds::le;
  }

  return static_cast<SizeChangeKinds::sizeChange>(5);
}

Handle<SMTContext> const &
AssumedGuardContexts::get(Handle<XConditionSet const> const &guard) {
  Handle<SMTContext> const *&known = ofSet[guard];
  if (known)
    return *known;
  XConditionSet::TermSet const &all = guard->getAllConditions();
  known = &get(std::vector<Handle<XTerm const>>(all.begin(), all.end()));
  return *known;
}

Handle<SMTContext> const &
AssumedGuardContexts::get(std::vector<Handle<XTerm const>> const &conditions) {
  auto found = contexts.find(conditions);
  if (found == contexts.end()) {
    if (solvers.empty() || contexts.size() % GuardsPerSolver == 0) {
      std::vector<Handle<XTerm const>> none;
      solvers.push_back(BasicContext::create(none.begin(), none.end(), false));
    }
    Handle<SMTContext> context = AssumedContext::create(
        solvers.back(), conditions.begin(), conditions.end());
    found = contexts.emplace(conditions, context).first;
  }
  return found->second;
}

//===----------------------------------------------------------------------===//
// SMTContextManager
//===----------------------------------------------------------------------===//

SMTContextManager::SMTContextManager() {
  std::list<Handle<XTerm const>> none;
  root = BasicContext::create(none.begin(), none.end(), false);
}

SMTContextManager::~SMTContextManager() {
  // Contexts before their condition sets, the cache before the root.
  for (auto &entry : contexts)
    entry.second = Handle<SMTContext>();
  contexts.clear();
  root = Handle<SMTContext>();
}

Handle<SMTContext>
SMTContextManager::getSMTContext(Handle<XConditionSet const> set) {
  auto found = contexts.find(set);
  if (found != contexts.end())
    return found->second;
  if (contexts.size() > getMirzelConfig()->SMTContextManagerCacheLimit)
    contexts.clear();
  Handle<SMTContext> context = createSMTContext(set);
  contexts[set] = context;
  return context;
}

Handle<SMTContext>
SMTContextManager::createSMTContext(Handle<XConditionSet const> set) {
  Handle<XConditionSet const> parentSet = set->getParent();
  Handle<SMTContext> parentContext;
  if (parentSet && !getMirzelConfig()->disablePushAndPop)
    parentContext = getSMTContext(parentSet);
  return build(set, parentContext);
}

SizeChangeKinds::sizeChange SMTContextManager::guardSizeChange(
    Handle<XConditionSet const> const &guard, Handle<SMTContext> const &context,
    Handle<XTerm const> const &before, Handle<XTerm const> const &after) {
  return guardSizeChanges.ask(guard, context, before, after);
}

bool SMTContextManager::guardImplies(Handle<XConditionSet const> const &guard,
                                     Handle<SMTContext> const &context,
                                     Handle<XTerm const> const &condition) {
  return guardSizeChanges.implies(guard, context, condition);
}

bool SMTContextManager::removeSMTContext(Handle<XConditionSet const> set) {
  return contexts.erase(set) > 0;
}

Handle<SMTContext>
SMTContextManager::getSMTContextDontCache(Handle<XConditionSet const> set) {
  auto found = contexts.find(set);
  if (found != contexts.end())
    return found->second;
  return createSMTContextDontCache(set);
}

Handle<SMTContext>
SMTContextManager::createSMTContextDontCache(Handle<XConditionSet const> set) {
  Handle<XConditionSet const> parentSet = set->getParent();
  Handle<SMTContext> parentContext;
  if (parentSet && !getMirzelConfig()->disablePushAndPop)
    parentContext = getSMTContextDontCache(parentSet);
  return build(set, parentContext);
}

Handle<SMTContext>
SMTContextManager::getSMTContextKeptIn(ContextMap &own,
                                       Handle<XConditionSet const> set) {
  auto found = contexts.find(set);
  if (found != contexts.end())
    return found->second;
  found = own.find(set);
  if (found != own.end())
    return found->second;
  Handle<XConditionSet const> parentSet = set->getParent();
  Handle<SMTContext> parentContext;
  if (parentSet && !getMirzelConfig()->disablePushAndPop)
    parentContext = getSMTContextKeptIn(own, parentSet);
  Handle<SMTContext> context = build(set, parentContext);
  own[set] = context;
  return context;
}

/// The construction table shared by all creation paths; `parentContext` is
/// the parent set's context when the set has a parent and push and pop are
/// enabled, else empty.
Handle<SMTContext>
SMTContextManager::build(Handle<XConditionSet const> const &set,
                         Handle<SMTContext> parentContext) {
  MirzelConfig const *config = getMirzelConfig();
  bool transparent = config->useTransparentSMTContext;
  if (set->getParent()) {
    if (config->disablePushAndPop) {
      XConditionSet::TermSet const &all = set->getAllConditions();
      return BasicContext::create(all.begin(), all.end(), transparent);
    }
    return BasicContext::create(parentContext, set->begin(), set->end(),
                                transparent);
  }
  if (config->createOnlyOneSMTContextPerManager)
    return BasicContext::create(root, set->begin(), set->end(), false);
  return BasicContext::create(set->begin(), set->end(), transparent);
}

} // namespace library
} // namespace mirzel
