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

/// A child whose terms the solver holds on the parent's level, each under
/// a literal of the context's own, and assumes while the context is
/// installed. Siblings asked in turn (the guards of a loop's transitions)
/// then cost the solver one level each time instead of their terms anew;
/// the terms stay until the parent's level is popped. A back end without
/// assumptions gets the terms on the context's own level.
class AssumedContext : public SMTContext {
public:
  template <typename Iterator>
  static Handle<AssumedContext> create(Handle<SMTContext> parent,
                                       Iterator first, Iterator last) {
    assert(parent && !parent->transparent &&
           "the terms go on the parent's own level");
    Handle<SMTSolverInterface> solver = parent->solver;
    Handle<AssumedContext> context(
        new AssumedContext(solver, std::move(parent)));
    for (; first != last; ++first)
      context->terms.push_back(Handle<XTerm const>(*first));
    return context;
  }

  void _addToContext() override;

private:
  AssumedContext(Handle<SMTSolverInterface> solver, Handle<SMTContext> parent)
      : SMTContext(std::move(solver), std::move(parent), false) {}

  /// The literal of the terms on the solver; null before the first
  /// installation.
  void *literal = nullptr;
  /// The level the terms are on and its openings when they went there.
  unsigned home = 0;
  unsigned long homeOpenings = 0;
  /// False when a term had no translation.
  bool complete = true;
};

/// Contexts for the guards of transitions that are asked in turn, one
/// question after the other for each guard. Each guard stays on a solver
/// under a literal of its own (an AssumedContext) instead of being put
/// there anew for every question; a solver holds a few guards only, since
/// every check of it carries all of them. Sets with the same conditions
/// (paths through one loop, made apart) share one context.
class AssumedGuardContexts {
public:
  /// The context of `guard`'s conditions, made on first request.
  Handle<SMTContext> const &get(Handle<XConditionSet const> const &guard);
  /// The context of `conditions`, made on first request.
  Handle<SMTContext> const &
  get(std::vector<Handle<XTerm const>> const &conditions);

private:
  std::map<std::vector<Handle<XTerm const>>, Handle<SMTContext>,
           XTerm::cmpXTermSequence>
      contexts;
  /// The entry of `contexts` of each set met, found without comparing
  /// terms.
  std::map<Handle<XConditionSet const>, Handle<SMTContext> const *> ofSet;
  /// Solvers without conditions of their own, each the parent of
  /// GuardsPerSolver guards' contexts; the last one takes the next guard.
  std::vector<Handle<SMTContext>> solvers;
  static constexpr std::size_t GuardsPerSolver = 16;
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
  /// Like getSMTContextDontCache, but the contexts it builds (for `set` and
  /// its uncached ancestors) are kept in `own` and taken from there again:
  /// sets that share ancestors get contexts that share their ancestors'
  /// contexts, so that preparing one after the other pops and adds only the
  /// levels where the sets differ, not every level down from the root.
  Handle<SMTContext> getSMTContextKeptIn(ContextMap &own,
                                         Handle<XConditionSet const> set);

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
};

} // namespace library
} // namespace mirzel

#endif // MIRZEL_LIBRARY_SOLVER_SMTCONTEXT_H
