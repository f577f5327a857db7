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

class AssumedGuardContexts::Literals {
public:
  /// A condition's literal and whether its assertion had a translation.
  struct Entry {
    void *literal = nullptr;
    bool complete = true;
  };

  Literals() {
    std::vector<Handle<XTerm const>> none;
    root = BasicContext::create(none.begin(), none.end(), false);
  }

  /// The literal of `t`, asserted under it on the root's level at the
  /// first request; null for a back end without literals. The root is
  /// installed.
  Entry const &of(Handle<XTerm const> const &t) {
    SMTSolverInterface &solver = *root->solver;
    unsigned level = solver.level;
    // The root's level was popped and opened again: what stood on it is
    // gone.
    if (home != level || homeOpenings != solver.openingsOf(level)) {
      entries.clear();
      home = level;
      homeOpenings = solver.openingsOf(level);
    }
    Entry &entry = entries[t];
    if (!entry.literal) {
      entry.literal = solver.newLiteral();
      if (entry.literal)
        entry.complete = solver.assertUnder(entry.literal, t);
    }
    return entry;
  }

  /// Takes the conditions of a new set: they count towards the solver's
  /// share before their literals are made at the set's first installation.
  void take(std::vector<Handle<XTerm const>> const &conditions) {
    for (Handle<XTerm const> const &t : conditions)
      entries[t];
    ++sets;
  }

  /// Whether the solver has its share: enough conditions, and sets enough
  /// that sets larger than the share do not each get a solver of their own.
  bool full() const {
    return entries.size() >= ConditionsPerSolver && sets >= SetsPerSolver;
  }

  Handle<SMTContext> root;

private:
  std::map<Handle<XTerm const>, Entry, XTerm::cmpXTerm> entries;
  /// How many sets took their conditions here.
  std::size_t sets = 0;
  /// The level the assertions are on and its openings then.
  unsigned home = 0;
  unsigned long homeOpenings = 0;
};

namespace {

/// A set's conditions, assumed through their literals on a level of the
/// context's own above the root of their solver.
class LiteralsContext : public SMTContext {
public:
  explicit LiteralsContext(AssumedGuardContexts::Literals &pool)
      : SMTContext(pool.root->solver, pool.root, false), pool(pool) {}

  void _addToContext() override {
    std::vector<void *> assumed;
    bool complete = true;
    for (Handle<XTerm const> const &t : terms) {
      AssumedGuardContexts::Literals::Entry const &entry = pool.of(t);
      if (!entry.literal)
        break;
      assumed.push_back(entry.literal);
      complete = complete && entry.complete;
    }
    solver->push();
    // A back end without literals gets the terms on the context's level.
    if (assumed.size() != terms.size()) {
      for (Handle<XTerm const> const &t : terms)
        solver->assertToContext(t);
      return;
    }
    for (void *literal : assumed)
      solver->assume(literal);
    // As an assertion without a translation does: every check undecided.
    if (!complete)
      solver->_assert_cnstr(nullptr);
  }

private:
  AssumedGuardContexts::Literals &pool;
};

} // namespace

AssumedGuardContexts::AssumedGuardContexts() = default;

AssumedGuardContexts::~AssumedGuardContexts() {
  // The contexts before the solvers' roots they stand on.
  ofSet.clear();
  contexts.clear();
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
    if (solvers.empty() || solvers.back()->full())
      solvers.push_back(std::make_unique<Literals>());
    solvers.back()->take(conditions);
    Handle<SMTContext> context(new LiteralsContext(*solvers.back()));
    context->terms.assign(conditions.begin(), conditions.end());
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
SMTContextManager::getAssumedContext(Handle<XConditionSet const> const &set) {
  if (getMirzelConfig()->disablePushAndPop)
    return getSMTContext(set);
  return assumedContexts.get(set);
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
