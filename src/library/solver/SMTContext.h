//===- SMTContext.h - Solver contexts and their manager ---------*- C++ -*-===//
//
// A solver context stands for one condition set and answers consistency,
// implication, satisfiability and size-change questions about it. Contexts
// form trees that mirror the trees of condition sets and share one solver per
// tree: the solver carries the conditions of one context and its ancestors,
// one assertion level per context, and moving to another context pops back to
// the nearest common ancestor and adds the missing levels.
//
//===----------------------------------------------------------------------===//

#ifndef MIRZEL_LIBRARY_SOLVER_SMTCONTEXT_H
#define MIRZEL_LIBRARY_SOLVER_SMTCONTEXT_H

#include "library/program/XConditionSet.h"
#include "library/solver/AbstractionAssumption.h"
#include "library/solver/GuardSizeChanges.h"
#include "library/solver/SMTSolverInterface.h"
#include "library/solver/Z3Interface.h"
#include "library/terms/Handle.h"
#include "library/terms/XTerm.h"

#include <cassert>
#include <list>
#include <map>
#include <memory>
#include <vector>

namespace mirzel {
namespace library {

class XMemoryState;

/// One condition set's view of a shared solver.
///
/// Invariant while no query is open: when a context of depth d is installed
/// on its solver, the solver has exactly d + 1 open levels, level k + 1
/// holding the terms of the ancestor of depth k.
class SMTContext {
public:
  /// Installs this context's terms on the solver, one level on top of the
  /// parent's.
  virtual void _addToContext() = 0;

  /// An installed context hands the solver to its parent, so that the
  /// solver never refers to a dead context.
  virtual ~SMTContext();

  SMTContext(SMTContext const &) = delete;
  SMTContext &operator=(SMTContext const &) = delete;

  /// Puts exactly this context's conditions (with its ancestors') on the
  /// solver. Clients that drive `solver` themselves call this first.
  void _prepareContext();
  /// The solver's answer for t under the context, asked on a level of its
  /// own.
  int checkWith(Handle<XTerm const> t);

  /// False only when the solver proves the conditions unsatisfiable.
  bool isConsistent();
  /// True only when the conditions provably imply `t`.
  bool implies(Handle<XTerm const> t);
  /// The solver's answer for the negation of `t` under the context: unsat
  /// when the conditions imply `t`, undecided when it could not tell.
  int checkImplication(Handle<XTerm const> t);
  /// True only when the conditions together with `t` are provably
  /// satisfiable.
  bool satisfies(Handle<XTerm const> t);
  /// False only when the conditions together with `t` are provably
  /// unsatisfiable: whether `t` may hold, for the questions whose "no"
  /// must be proven.
  bool admits(Handle<XTerm const> t);

  /// How `t2` (the value after a step) relates to `t1` (before it) under the
  /// conditions, as a SizeChangeKinds::sizeChange; 5 when nothing is
  /// proven. `state` is not read; `assumption` may be null.
  SizeChangeKinds::sizeChange
  getSizeChange(Handle<XTerm const> t1, Handle<XTerm const> t2,
                Handle<XMemoryState> state,
                AbstractionAssumption const *assumption);

  /// The solver shared by all contexts of the tree.
  Handle<SMTSolverInterface> solver;
  /// Empty for a root; keeps the whole path to the root alive.
  Handle<SMTContext> parent;
  /// 0 for a root, the parent's depth + 1 for a child.
  int depth;
  /// When set, the children of this context add their terms in
  /// assertions-only mode, so their translations stay cached at this level.
  bool transparent;
  /// The condition terms this context asserts, in the order of their set.
  std::list<Handle<XTerm const>> terms;

protected:
  SMTContext(Handle<SMTSolverInterface> solver, Handle<SMTContext> parent,
             bool transparent);

private:
  /// One query level: push, the assumption's term for `kind` when it keeps
  /// the context satisfiable, `query`; true when the level is unsat.
  bool isUnsatWith(Handle<XTerm const> query, bool assumptionApplies,
                   AbstractionAssumption const *assumption,
                   SizeChangeKinds::sizeChange kind);
};

/// The only kind of context.
class BasicContext : public SMTContext {
public:
  /// A root over the terms of [first, last) with a new solver of its own.
  template <typename Iterator>
  static Handle<BasicContext> create(Iterator first, Iterator last,
                                     bool transparent) {
    Handle<BasicContext> context(new BasicContext(
        createZ3ContextWrap(), Handle<SMTContext>(), transparent));
    for (; first != last; ++first)
      context->terms.push_back(Handle<XTerm const>(*first));
    return context;
  }

  /// A child of `parent` over the terms of [first, last), sharing the
  /// parent's solver.
  template <typename Iterator>
  static Handle<BasicContext> create(Handle<SMTContext> parent, Iterator first,
                                     Iterator last, bool transparent) {
    assert(parent && "a child context needs its parent");
    Handle<SMTSolverInterface> solver = parent->solver;
    Handle<BasicContext> context(
        new BasicContext(solver, std::move(parent), transparent));
    for (; first != last; ++first)
      context->terms.push_back(Handle<XTerm const>(*first));
    return context;
  }

  /// A root over the terms of [first, last) on the given solver; for solver
  /// back ends other than Z3 (tests use recording ones).
  template <typename Iterator>
  static Handle<BasicContext> createOn(Handle<SMTSolverInterface> solver,
                                       Iterator first, Iterator last,
                                       bool transparent) {
    assert(solver && "a context needs a solver");
    Handle<BasicContext> context(
        new BasicContext(std::move(solver), Handle<SMTContext>(), transparent));
    for (; first != last; ++first)
      context->terms.push_back(Handle<XTerm const>(*first));
    return context;
  }

  void _addToContext() override;

private:
  BasicContext(Handle<SMTSolverInterface> solver, Handle<SMTContext> parent,
               bool transparent)
      : SMTContext(std::move(solver), std::move(parent), transparent) {}
};

/// Contexts for condition sets drawn from one pool of conditions (the
/// paths of a function, the guards of its transitions and slices of them),
/// asked one set after the other, again and again. Each condition goes on
/// a solver of the pool once, under a literal of its own, and a set's
/// context assumes the literals of its conditions on a level of its own. A
/// set asked after another then costs the solver one level and no
/// assertion, where a context built level by level along the set's
/// ancestors puts every condition below the two sets' common ancestor on
/// the solver anew, one level each (sets asked in turn seldom share more
/// than a short prefix). A solver takes the conditions of new sets up to
/// ConditionsPerSolver of them, since every check of it carries all of
/// them, and of SetsPerSolver sets at least, since a new solver costs more
/// than a few conditions; sets with the same conditions share one context.
class AssumedGuardContexts {
public:
  AssumedGuardContexts();
  ~AssumedGuardContexts();
  AssumedGuardContexts(AssumedGuardContexts const &) = delete;
  AssumedGuardContexts &operator=(AssumedGuardContexts const &) = delete;

  /// The context of `guard`'s conditions, made on first request.
  Handle<SMTContext> const &get(Handle<XConditionSet const> const &guard);
  /// The context of `conditions`, made on first request.
  Handle<SMTContext> const &
  get(std::vector<Handle<XTerm const>> const &conditions);

  /// One solver of the pool and the literals of the conditions on it.
  class Literals;

private:
  std::map<std::vector<Handle<XTerm const>>, Handle<SMTContext>,
           XTerm::cmpXTermSequence>
      contexts;
  /// The entry of `contexts` of each set met, found without comparing
  /// terms.
  std::map<Handle<XConditionSet const>, Handle<SMTContext> const *> ofSet;
  /// The last one takes the conditions of the next new set.
  std::vector<std::unique_ptr<Literals>> solvers;
  static constexpr std::size_t ConditionsPerSolver = 64;
  static constexpr std::size_t SetsPerSolver = 4;
};

/// The contexts of one analysed loop nest, cached by condition set. A
/// context is created with its ancestors on first request.
class SMTContextManager {
public:
  using ContextMap = std::map<Handle<XConditionSet const>, Handle<SMTContext>>;

  SMTContextManager();
  ~SMTContextManager();
  SMTContextManager(SMTContextManager const &) = delete;
  SMTContextManager &operator=(SMTContextManager const &) = delete;

  /// The cached context of `set`, else a new one that is cached. A cache
  /// holding more entries than the configured limit is emptied whole before
  /// a new entry goes in.
  Handle<SMTContext> getSMTContext(Handle<XConditionSet const> set);
  /// Builds the context of `set` without caching it; its ancestors come from
  /// getSMTContext and so are cached.
  Handle<SMTContext> createSMTContext(Handle<XConditionSet const> set);
  /// Drops the cache entry of `set`; true when there was one.
  bool removeSMTContext(Handle<XConditionSet const> set);
  /// The cached context of `set`, else createSMTContextDontCache(set).
  Handle<SMTContext> getSMTContextDontCache(Handle<XConditionSet const> set);
  /// Like createSMTContext, but nothing new enters the cache.
  Handle<SMTContext> createSMTContextDontCache(Handle<XConditionSet const> set);

  /// The context of `set`'s conditions among those of the other sets asked
  /// so (AssumedGuardContexts): for sets asked one after the other. With
  /// `disablePushAndPop` set, the set's own context as getSMTContext gives
  /// it, as no solver is shared then.
  Handle<SMTContext> getAssumedContext(Handle<XConditionSet const> const &set);

  /// The context without terms whose solver the top-level sets share when
  /// the configuration asks for one solver per manager.
  Handle<SMTContext> const &getRoot() const { return root; }
  /// The cache, for inspection.
  ContextMap const &getContexts() const { return contexts; }

  /// getSizeChange of `before` to `after` in `context`, the context of the
  /// condition set `guard`, without an assumption; remembered as
  /// GuardSizeChanges says, for every user of the manager.
  SizeChangeKinds::sizeChange
  guardSizeChange(Handle<XConditionSet const> const &guard,
                  Handle<SMTContext> const &context,
                  Handle<XTerm const> const &before,
                  Handle<XTerm const> const &after);
  /// Whether `context`, the context of `guard`, provably implies
  /// `condition`; remembered as GuardSizeChanges says.
  bool guardImplies(Handle<XConditionSet const> const &guard,
                    Handle<SMTContext> const &context,
                    Handle<XTerm const> const &condition);

private:
  Handle<SMTContext> build(Handle<XConditionSet const> const &set,
                           Handle<SMTContext> parentContext);

  Handle<SMTContext> root;
  ContextMap contexts;
  GuardSizeChanges guardSizeChanges;
  AssumedGuardContexts assumedContexts;
};

} // namespace library
} // namespace mirzel

#endif // MIRZEL_LIBRARY_SOLVER_SMTCONTEXT_H
