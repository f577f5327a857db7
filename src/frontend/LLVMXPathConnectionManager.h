//===- LLVMXPathConnectionManager.h - Guarded paths of a connection -*- C++
//-*-===//
//
// The manager of a connection whose paths the analysis needs. Besides the
// substitutions of every path (inherited), it gives each path prefix its
// condition set and its memory-constrained variables, both cached per
// translator so that prefixes shared by many paths are built once, and it
// turns the finished paths into XPath objects filed at the target location:
// merged when a connection has very many paths, and split into consistent
// and inconsistent ones by the solver.
//
//===----------------------------------------------------------------------===//

#ifndef MIRZEL_FRONTEND_LLVMXPATHCONNECTIONMANAGER_H
#define MIRZEL_FRONTEND_LLVMXPATHCONNECTIONMANAGER_H

#include "frontend/LLVMXConnectionManager.h"
#include "frontend/LLVMXConnector.h"
#include "frontend/LLVMXPathTranslator.h"

#include "library/program/XConditionSet.h"
#include "library/program/XSubstitution.h"

#include <cstdint>
#include <map>
#include <set>
#include <unordered_map>

namespace mirzel {
namespace LLVMInterface {

class LLVMXProgramCreator2::LLVMXConnector::LLVMXPathConnectionManager
    : public LLVMXProgramCreator2::LLVMXConnector::LLVMXConnectionManager {
public:
  typedef Handle<LLVMXPathTranslator> TranslatorHandle;
  typedef std::map<TranslatorHandle, Handle<library::XConditionSet const>>
      ConditionSetCache;
  typedef std::map<TranslatorHandle,
                   Handle<library::XConstrainedVariables const>>
      ConstrainedVariablesCache;

  /// Records how the paths of one group of equal substitutions merge: each
  /// path goes under one ancestor of its condition set (its merge root),
  /// together with the own conditions that lie between that root and the
  /// path's set. The merged path of a root is guarded by the root plus the
  /// disjunction of those conditions.
  class CreatePaths {
  public:
    /// Terms ordered by identity; the outer set compares term sets
    /// lexicographically.
    typedef std::set<Handle<library::XTerm const>> TermSet;
    typedef std::map<Handle<library::XConditionSet const>, std::set<TermSet>>
        TermSetMap;
    typedef std::map<Handle<library::XConditionSet const>,
                     std::set<TranslatorHandle>>
        TranslatorMap;

    CreatePaths(int Factor, LLVMXPathConnectionManager *Manager)
        : factor(Factor), manager(Manager) {}

    /// Records T under its merge root.
    void add(TranslatorHandle T);
    /// The same with T's condition set CS already at hand.
    void add(TranslatorHandle T, Handle<library::XConditionSet const> CS);
    /// Walks from CS towards the root collecting own conditions into S.
    /// While nothing is recorded, gives the number of levels from the root
    /// down to CS (the root counts 1); -1 once T has been recorded.
    int _add(Handle<library::XConditionSet const> CS, TermSet S,
             TranslatorHandle T);
    /// The disjunction over the term sets of Root (each a conjunction), or
    /// an empty handle when Root alone is the merged guard.
    Handle<library::XTerm const>
    getTerm(Handle<library::XConditionSet const> Root) const;
    /// The disjunction over Sets, each a conjunction, with the conditions
    /// that every set holds (equal by structure) taken out in front; an
    /// empty handle when a set is empty (true) or there is none.
    static Handle<library::XTerm const>
    mergedGuard(library::XType const *Boolean, std::set<TermSet> const &Sets);

    TermSetMap termSets;
    TranslatorMap translatorsByRoot;
    int factor;
    LLVMXPathConnectionManager *manager;
  };

  LLVMXPathConnectionManager(LLVMXProgramCreator2 *Creator,
                             LLVMXConnector *Connector,
                             Handle<LLVMXControlLocationCreator> Target);
  ~LLVMXPathConnectionManager() override;

  /// Forgets what the slicing of an abandoned attempt left behind; the
  /// paths, substitutions and memory constraints made so far stay.
  void reset() override;

  /// Turns every translator ending at the target block into a guarded path
  /// and files it at the target, as consistent or inconsistent incoming
  /// path from the source.
  void createPaths();
  /// The variant for prefixes cut at every loop header: each path is filed
  /// under the location its own chain starts at.
  void createPaths2();

  /// The conditions under which execution follows the prefix ending at T:
  /// its edge conditions with their pointer shadows and the shadow
  /// conditions of its blocks. A prefix that adds nothing shares the object
  /// of its previous translator. Never empty.
  Handle<library::XConditionSet const> getConditionSet(TranslatorHandle T);
  /// The condition set of a translator that joins prefixes: below the
  /// deepest set that the joined prefixes' sets share, the merged guard of
  /// what each adds (path merging's guard for them), over those prefixes
  /// that can be taken; T is marked infeasible when none can.
  Handle<library::XConditionSet const>
  getJoinedConditionSet(TranslatorHandle T);
  /// The limits that memory puts on the variables of the prefix ending at
  /// T, derived from the same edge conditions. Never empty.
  Handle<library::XConstrainedVariables const>
  getMemoryConstrainedVariables(TranslatorHandle T);

  Handle<library::XControlLocationSet> loopsOnPath;
  ConditionSetCache conditionSets;
  ConstrainedVariablesCache constrainedVariables;
  /// The slicing state of this connection alone.
  RelevantPathInstructions relevant;

private:
  typedef std::map<Handle<library::XConditionSet const>,
                   std::set<Handle<library::XPath const>>,
                   library::XConditionSet::cmpXConditionSet2>
      PathGroups;

  /// The loops that the paths of this connection can pass.
  Handle<library::XControlLocationSet> computeLoopsOnPath() const;
  /// The edge condition from P's block into T's, simplified, or an empty
  /// handle when the edge carries none or it is dropped for its local
  /// variables.
  Handle<library::XTerm const> getEdgeCondition(LLVMXPathTranslator &P,
                                                LLVMXPathTranslator &T);
  /// Whether the slice keeps the decision at the end of B: asked for every
  /// prefix through B, answered once per block and slicing state.
  bool hasRelevantDecision(llvm::BasicBlock const *B);

  /// The answers of hasRelevantDecision, for the slicing state of the
  /// revision beside them.
  std::unordered_map<llvm::BasicBlock const *, bool> relevantDecisions;
  uint64_t relevantDecisionsRevision = 0;
  /// The unmerged paths of T, one per way it carries, with their condition
  /// sets and path substitutions shared with earlier paths of the run where
  /// equal.
  std::vector<Handle<library::XPath>> createUnmergedPaths(
      TranslatorHandle T,
      std::set<Handle<library::XPathSubstitution const>,
               library::XPathSubstitution::cmpXPathSubstitution> &Substitutions,
      std::set<Handle<library::XConditionSet const>,
               library::XConditionSet::cmpXConditionSet> &ConditionSets);
  /// Merges the feasible translators with equal substitutions into groups.
  void createMergedPaths(
      PathGroups &Groups,
      std::set<Handle<library::XConditionSet const>,
               library::XConditionSet::cmpXConditionSet> &ConditionSets);
  /// Whether the solver proves the conditions of CS unsatisfiable.
  bool isInconsistent(Handle<library::XConditionSet const> CS) const;
  /// Adds to Own the limits that memory puts on variables through C.
  void collectMemoryConstraints(Handle<library::XTerm const> C,
                                library::XConstrainedVariables &Own);
};

} // namespace LLVMInterface
} // namespace mirzel

#endif // MIRZEL_FRONTEND_LLVMXPATHCONNECTIONMANAGER_H
