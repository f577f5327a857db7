//===- SMTSolverInterface.h - Abstract solver back end ----------*- C++ -*-===//
//
// A solver back end translates terms into solver expressions and types into
// solver sorts, caches both translations, and keeps a stack of assertion
// levels whose pops also undo the cache entries made since the level returned
// to. One back end is shared by a whole tree of solver contexts.
//
//===----------------------------------------------------------------------===//

#ifndef MIRZEL_LIBRARY_SOLVER_SMTSOLVERINTERFACE_H
#define MIRZEL_LIBRARY_SOLVER_SMTSOLVERINTERFACE_H

#include "library/terms/Handle.h"
#include "library/terms/XTermVisitor.h"
#include "library/terms/XTypeVisitor.h"
#include "library/terms/XTypes.h"
#include "library/terms/XVariable.h"

#include <cstddef>
#include <map>
#include <set>
#include <unordered_map>
#include <utility>
#include <vector>

namespace mirzel {
namespace library {

class SMTContext;

/// The abstract solver back end. Expressions and sorts are opaque `void*`
/// values made and owned by the implementation; this class only stores and
/// forwards them.
///
/// Result codes of check(), shared by the whole system: 0 satisfiable,
/// 1 unsatisfiable, 2 undecided. Only 0 and 1 prove anything.
///
/// Clients prepare a context first, then call either check() alone or
/// push(), assertToContext() (once or more), check(), pop(1).
///
/// The fields are public: the solver contexts install themselves and close
/// the assertions-only mode through them.
class SMTSolverInterface : public XTermVisitor<void *>,
                           public XTypeVisitor<void *> {
public:
  using TermCache = std::unordered_map<Handle<XTerm const>, void *>;
  using SortCache = std::map<XType const *, void *>;

  SMTSolverInterface();
  ~SMTSolverInterface() override;
  SMTSolverInterface(SMTSolverInterface const &) = delete;
  SMTSolverInterface &operator=(SMTSolverInterface const &) = delete;

  /// The cached translation of `t`; a cache miss dispatches `t` to the
  /// implementation's visit and asserts the term's own conditions. Every
  /// translating visit translates its sub-terms through here. A null result
  /// means the term has no translation.
  void *visitXTerm(Handle<XTerm const> t);

  /// The cached sort of `type`; null for types without a sort.
  void *getSMTSort(XType const *type);

  /// Asserts `t` on the current level, or holds its translation back while
  /// the assertions-only mode is on.
  void assertToContext(Handle<XTerm const> t);

  /// Translates `t` and drops the result.
  virtual void addToContext(Handle<XTerm const> t);

  /// Enters `e` as the translation of `t` (an existing entry keeps its
  /// value); entries made above level 0 are recorded for undoing.
  virtual void addToCache(Handle<XTerm const> t, void *e);

  /// Asserts one expression on the current solver level.
  virtual void _assert_cnstr(void *e) = 0;
  /// Opens one solver level.
  virtual void _push() = 0;
  /// Closes n solver levels.
  virtual void _pop(unsigned n) = 0;
  /// Satisfiability of everything asserted on the open levels: 0 sat,
  /// 1 unsat, 2 undecided.
  virtual int check() = 0;
  /// A Boolean literal of its own for assertUnder and assume; null for a
  /// back end that cannot check under assumptions.
  virtual void *newLiteral() { return nullptr; }
  /// Asserts `literal` -> `t` on the current level; false, asserting
  /// nothing, where `t` has no translation.
  virtual bool assertUnder(void *literal, Handle<XTerm const> t) {
    return false;
  }
  /// Every check assumes `literal` until the current level is popped.
  void assume(void *literal);
  /// How many times `l` has been the top level: what a context asserted
  /// on level l is still there while this number stays the same.
  unsigned long openingsOf(unsigned l) const {
    return l < openings.size() ? openings[l] : 0;
  }
  /// Bounds every later check() to about that many milliseconds, after
  /// which it answers undecided; 0 lifts the bound. Back ends without such a
  /// bound ignore it.
  virtual void setCheckTimeLimit(unsigned milliseconds) {}
  /// The bound of setCheckTimeLimit in force; 0 for none.
  virtual unsigned getCheckTimeLimit() const { return 0; }

  /// Holds translated assertions back until the context that started the
  /// mode opens its own level: it then calls push(), hands every entry of
  /// `deferredAssertions` to _assert_cnstr, empties the list and clears
  /// `assertionsOnly`. No solver level is opened here, so the translations
  /// made meanwhile stay cached at the current level.
  virtual void pushAssertionsOnlyStart();
  /// Opens one assertion level.
  virtual void push();
  /// Closes n levels and forgets the translations made on them. n must not
  /// exceed `level`.
  virtual void pop(unsigned n);

  /// Makes the function types of the back end's own function symbols
  /// (projections, casts, address arithmetic). Declared first so that it
  /// outlives every cached term of those types.
  XTypeManager typeManager;
  /// The context whose assertions are on the solver now; null until a
  /// context is first prepared. Not owned.
  SMTContext *installedContext = nullptr;
  /// Number of open assertion levels.
  unsigned level = 0;
  /// Size-change checks of the contexts that answered undecided.
  unsigned undecidedChecks = 0;
  /// True between pushAssertionsOnlyStart() and the end of the context
  /// addition that started it.
  bool assertionsOnly = false;
  /// Projection functions, one per tuple type and field; made on demand by
  /// the implementation.
  std::map<XTupleType const *, std::map<unsigned, Handle<XVariable const>>>
      tupleProjections;
  /// Translations by term identity: structurally equal but distinct terms
  /// are translated and cached separately.
  TermCache termCache;
  /// Terms entered in `termCache` while `level` > 0, in entry order.
  std::vector<Handle<XTerm const>> termUndo;
  /// termUndoMarks[l]: the length of `termUndo` when level l + 1 was opened.
  std::vector<std::size_t> termUndoMarks;
  SortCache sortCache;
  /// Types entered in `sortCache` while `level` > 0, in entry order.
  std::vector<XType const *> sortUndo;
  /// sortUndoMarks[l]: the length of `sortUndo` when level l + 1 was opened.
  std::vector<std::size_t> sortUndoMarks;
  /// The literals every check assumes, each with the level it came on.
  std::vector<std::pair<void *, unsigned>> assumed;
  /// openings[l]: how many times level l has been opened.
  std::vector<unsigned long> openings;
  /// Translations held back in assertions-only mode.
  std::vector<void *> deferredAssertions;
  /// Per level, the terms asserted on it; kept only while the configuration
  /// asks for solver-context debugging.
  std::vector<std::set<Handle<XTerm const>>> assertedTerms;

protected:
  /// Called for every cache entry that a pop removes (the expression may be
  /// null), before the entry is erased; an implementation that holds
  /// references on its expressions drops them here.
  virtual void releaseExpression(void *e) {}
  /// The same for the sort cache.
  virtual void releaseSort(void *s) {}
};

} // namespace library
} // namespace mirzel

#endif // MIRZEL_LIBRARY_SOLVER_SMTSOLVERINTERFACE_H
