//===- NormCandidates.h - Norm candidates of counter transitions -*- C++
//-*-===//
//
// The size-change abstraction needs, per counter transition, terms that may
// serve as norms, a bound for each of them while the transition is taken,
// and the kind by which a term changes over one step. NormCandidatesClass
// supplies these for one counter transition; AssumptionsClass holds the
// assumptions accepted so far by all candidate objects of one abstraction,
// so that no two of them contradict each other.
//
// These classes and the term visitors below serve only the termination
// proof; they live in their own namespace so that the older analysis may
// keep classes of the same names.
//
//===----------------------------------------------------------------------===//

#ifndef MIRZEL_LIBRARY_PROOF_NORMCANDIDATES_H
#define MIRZEL_LIBRARY_PROOF_NORMCANDIDATES_H

#include "library/counters/CounterSystem.h"
#include "library/program/XAssumption.h"
#include "library/program/XConditionSet.h"
#include "library/program/XTermRewriters.h"
#include "library/solver/SMTContext.h"
#include "library/termination/SizeChangeSystem.h"
#include "library/terms/Handle.h"
#include "library/terms/XTermVisitorBases.h"
#include "library/terms/XTerms.h"

#include <map>
#include <optional>
#include <set>

namespace mirzel {
namespace library {

class ComputationEnvironment;
class XTermSimplifier;

namespace sizechangeabstraction {

typedef SizeChangeSystem::sizeChange sizeChange;
/// The answer of a size-change query that shows no kind.
constexpr sizeChange NoSizeChange = static_cast<sizeChange>(5);

/// How long one solver check of the proof may run (milliseconds) before it
/// counts as undecided. Non-linear guards (remainders by variables) can keep
/// Z3 busy for good; an undecided answer shows no size change, which is
/// sound.
constexpr unsigned ProofCheckTimeLimit = 1000;

/// Bounds the checks on a context's solver while the object lives.
class BoundedChecks {
public:
  explicit BoundedChecks(Handle<SMTContext> const &Context)
      : solver(Context->solver) {
    solver->setCheckTimeLimit(ProofCheckTimeLimit);
  }
  ~BoundedChecks() { solver->setCheckTimeLimit(0); }
  BoundedChecks(BoundedChecks const &) = delete;
  BoundedChecks &operator=(BoundedChecks const &) = delete;

private:
  Handle<SMTSolverInterface> solver;
};

/// t - t2 as a constant when both are linear over the same non-constant
/// parts, computed in 64 bits (the term simplifier folds constants in 32
/// bits, which would read a step of -2^31 as an increase). Empty when the
/// difference is not a constant or does not fit 64 bits.
std::optional<long> exactConstantDifference(Handle<XTerm const> const &t,
                                            Handle<XTerm const> const &t2);

/// The kind by which a term changes when its value after a step is its
/// value before minus `difference`.
sizeChange kindOfConstantDifference(long difference);

/// The assumptions accepted so far by one abstraction. Grows only.
class AssumptionsClass {
public:
  typedef std::set<Handle<XTerm const>, XTerm::cmpXTerm> TermSet;

  AssumptionsClass();
  ~AssumptionsClass();
  AssumptionsClass(AssumptionsClass const &) = delete;
  AssumptionsClass &operator=(AssumptionsClass const &) = delete;

  /// True when `a` is accepted: it does not contradict the accepted ones.
  bool addAssumption(Handle<XTerm const> a);

  /// Every accepted assumption, the newest innermost; empty until the first.
  Handle<XConditionSet const> conjunction;
  TermSet accepted;
  /// Contradicting the accepted assumptions or a transition guard.
  TermSet rejected;
  /// Used only for the consistency tests of addAssumption.
  SMTContextManager contextManager;
  /// Its root is a solver without conditions, shared by every implication
  /// test and first size-change query of the abstraction that must be
  /// answered without conditions: one Z3 context instead of one per query.
  SMTContextManager plainContexts;

  /// A term before and after a step, compared structurally.
  typedef std::pair<Handle<XTerm const>, Handle<XTerm const>> Step;
  /// The answers of the first size-change query on the bare root, by step.
  /// Over whole functions the entry of every later loop resets the counters
  /// of all loops before it to the same values, so without the memo the same
  /// question goes to the solver once per later loop.
  std::map<Step, sizeChange, XTerm::cmpXTermPair> plainSizeChanges;
};

/// The norm candidates of one counter transition, their bounds and the
/// assumptions these rest on, and the memoised size changes of terms over
/// one step of the transition.
class NormCandidatesClass {
public:
  typedef std::set<Handle<XTerm const>, XTerm::cmpXTerm> TermSet;
  typedef std::map<Handle<XTerm const>, Handle<XTerm const>, XTerm::cmpXTerm>
      BoundMap;
  /// Keyed by the term object: assumptions travel with the term found.
  typedef std::map<Handle<XTerm const>, Handle<XAssumption const>>
      AssumptionMap;
  typedef std::map<Handle<XTerm const>, sizeChange, XTerm::cmpXTerm>
      SizeChangeMap;

  /// Derives the candidates from the guard terms and the memory-constrained
  /// variables of the transition.
  NormCandidatesClass(AssumptionsClass &Assumptions,
                      TermChecker &InitialValueChecker,
                      TermChecker &DefinedChecker, XTermSimplifier &Simplifier,
                      Handle<CounterSystem::CounterTransition const> Transition,
                      ComputationEnvironment &Environment);
  ~NormCandidatesClass();
  NormCandidatesClass(NormCandidatesClass const &) = delete;
  NormCandidatesClass &operator=(NormCandidatesClass const &) = delete;

  /// Derives candidates and bounds from one guard term; `negated` says that
  /// it stands under an odd number of negations.
  void addToNormCandidates(Handle<XTerm const> t, bool negated);
  /// The value of t after one step of the transition.
  Handle<XTerm const> getPrimed(Handle<XTerm const> t);
  /// The memoised kind by which t changes over one step (5: none shown).
  sizeChange getSizeChange(Handle<XTerm const> t, bool useSolver);
  /// The computation behind getSizeChange.
  sizeChange _getSizeChange(Handle<XTerm const> t, bool useSolver);
  /// 0: the guard implies a; 1: a is consistent with the guard; -1: a
  /// contradicts the guard or was rejected before.
  int checkAssumption(Handle<XTerm const> a);
  /// Whether the transition's guard implies `condition` (over the outer
  /// variables, read over the inner ones as the guard is).
  bool guardImplies(Handle<XTerm const> condition);
  Handle<XTerm const> getLowerBound(Handle<XTerm const> t) const;
  Handle<XTerm const> getUpperBound(Handle<XTerm const> t) const;
  Handle<XAssumption const> getBoundAssumption(Handle<XTerm const> t) const;
  /// Stores a new assumption for t unless t has one; true when stored.
  bool addBoundAssumption(Handle<XTerm const> t, Handle<XTerm const> condition,
                          XAssumption::assType kind);
  bool addSizeChangeAssumption(Handle<XTerm const> t,
                               Handle<XTerm const> condition,
                               XAssumption::assType kind);

  /// A candidate that changes strictly and has a bound went into this
  /// transition's relation.
  bool hasBoundedNorm;
  AssumptionsClass &assumptions;
  /// What they accept counts as a symbolic constant of the loop nest.
  TermChecker &initialValueChecker;
  TermChecker &definedChecker;
  XTermSimplifier &simplifier;
  Handle<XMemoryState> memoryState;
  /// The per-loop-nest cache of solver contexts; not owned.
  SMTContextManager *contextManager;
  TermSet candidates;
  /// Filled by the abstraction.
  TermSet primedCandidates;
  BoundMap upperBounds;
  BoundMap lowerBounds;
  AssumptionMap sizeChangeAssumptions;
  AssumptionMap boundAssumptions;
  Handle<CounterSystem::CounterTransition const> transition;
  /// Not owned.
  XTypeManager *typeManager;
  /// The front end merged paths: conjunctions of guards are not split.
  bool pathsMerged;
  SizeChangeMap sizeChanges;
  /// The two-step size changes the abstraction computes.
  SizeChangeMap unrolledSizeChanges;
  InstantiatorManager instantiators;
  Handle<XTermInstantiator> stepInstantiator;

private:
  /// The context of the transition's guard for the second size-change
  /// query, taken once per object from the manager's assumed contexts:
  /// the abstraction asks one transition's guard after the other.
  Handle<SMTContext> const &getGuardContext();
  /// Whether the solver without conditions proves `t`.
  bool plainlyImplies(Handle<XTerm const> const &t);
  /// The memory-constrained variable's limit as bound of its eliminated
  /// form, with the heap or memory assumption it rests on.
  void addMemoryLimit(Handle<XVariable const> const &v);

  Handle<SMTContext> guardContext;
};

/// Collects the variables of a term that the checker does not accept: the
/// loop-varying variables.
class CollectVariablesInTerm : public XTermBooleanVisitor {
public:
  explicit CollectVariablesInTerm(TermChecker *Checker) : checker(Checker) {}
  ~CollectVariablesInTerm() override;

  /// False and nothing collected when the checker accepts t itself.
  bool apply(Handle<XTerm const> t);

  bool visitXVariable(Handle<XVariable const> v) override;
  bool visitXConstant(Handle<XConstant const> c) override;

  std::set<Handle<XVariable const>> variables;
  /// May be null.
  TermChecker *checker;
};

/// Answers false when `variable` occurs under a binary expression with the
/// operator `opCode` (only the innermost such expression counts).
class TermAppliesBinaryOperationOnVar : public XTermBooleanVisitor {
public:
  TermAppliesBinaryOperationOnVar(Handle<XVariable const> Variable, int OpCode)
      : variable(std::move(Variable)), opCode(OpCode) {}
  ~TermAppliesBinaryOperationOnVar() override;

  bool visitXBinaryOpExpr(Handle<XBinaryOpExpr const> e) override;
  bool visitXVariable(Handle<XVariable const> x) override;
  bool visitXConstant(Handle<XConstant const> c) override;

  Handle<XVariable const> variable;
  int opCode;
  bool insideOperation = false;
};

/// The same for sums (0) and products (1).
class TermAppliesAssocOperationOnVar : public XTermBooleanVisitor {
public:
  TermAppliesAssocOperationOnVar(Handle<XVariable const> Variable, int OpCode)
      : variable(std::move(Variable)), opCode(OpCode) {}
  ~TermAppliesAssocOperationOnVar() override;

  bool visitXAssocExpr(Handle<XACExpr const> e) override;
  bool visitXVariable(Handle<XVariable const> x) override;
  bool visitXConstant(Handle<XConstant const> c) override;

  Handle<XVariable const> variable;
  int opCode;
  bool insideOperation = false;
};

} // namespace sizechangeabstraction
} // namespace library
} // namespace mirzel

#endif // MIRZEL_LIBRARY_PROOF_NORMCANDIDATES_H
