//===- TheBound2.h - The data-flow bound method -----------------*- C++ -*-===//
//
// The data-flow bound method bounds every level of the lexicographic ranking
// function of a loop nest (a ranking function, "RF", numbered as the result
// base registers it) by the values that flow into its counter along the
// transitions of the nest: resets and increments, bounded in turn by the
// values flowing into their variables. The bound of a loop location is the
// sum of the bounds of the RFs covering it.
//
// Failures inside the method are statuses and empty handles; only getBound
// of a location turns them into ComputationFailedException codes.
//
//===----------------------------------------------------------------------===//

#ifndef MIRZEL_LIBRARY_BOUNDS_THEBOUND2_H
#define MIRZEL_LIBRARY_BOUNDS_THEBOUND2_H

#include "library/analysis/LoopTree.h"
#include "library/bounds/dataflow/ControlFlowInfo.h"
#include "library/bounds/dataflow/CoveredTransitions.h"
#include "library/bounds/dataflow/FixedVariables.h"
#include "library/bounds/dataflow/TermChecks.h"
#include "library/bounds/dataflow/TermRewriters.h"
#include "library/bounds/dataflow/TransitionSteps.h"
#include "library/bounds/dataflow/VariablePolarity.h"
#include "library/counters/CounterSystem.h"
#include "library/counters/LoopEntries.h"
#include "library/counters/TransitionMaps.h"
#include "library/counters/TransitionSystem.h"
#include "library/program/XAssumption.h"
#include "library/program/XProgram.h"
#include "library/results/TheResult.h"
#include "library/results/XTermInfixWriter.h"
#include "library/solver/XTermSimplifier.h"
#include "library/termination/SizeChangeSystem.h"
#include "library/terms/Handle.h"
#include "library/terms/XTermVisitorBases.h"
#include "library/terms/XTerms.h"

#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace mirzel {
namespace library {

class ArtificialXTerms;
class SMTContext;

/// What a new value of a term says about the term's change.
struct StepExtraction {
  /// The increment; empty for a reset and for a failed extraction.
  Handle<XTerm const> step;
  /// 0 extracted (an increment, or a reset when `step` is empty); 1 a
  /// pointer reset through memory; 2 failed.
  int status = 0;
  /// A variable of the term occurs in the new value in another polarity;
  /// the step is then of no use.
  bool mixedPolarity = false;
};

/// Folds terms into one sum; empty for none, the term itself for one.
Handle<XTerm const>
foldTermVectorToSum(std::vector<Handle<XTerm const>> const &Terms);
/// Folds terms into one maximum (modus upper) or minimum (any other modus);
/// empty for none, the term itself for one. An operand that is itself a
/// maximum (minimum) of that kind contributes its operands.
Handle<XTerm const> foldTermSetToMaxMin(
    BoundModus Modus,
    std::set<Handle<XTerm const>, XTerm::cmpXTerm> const &Terms);

class TheBound2 : public TheResult {
public:
  enum ComputationStatus : int { NORMAL = 0, CYCLIC = 1, FAILED = 2 };

  typedef Handle<TransitionSystem::Transition const> TransitionHandle;
  /// Transitions by identity (creation order).
  typedef std::set<TransitionHandle> TransitionSet;
  typedef std::set<Handle<XTerm const>, XTerm::cmpXTerm> TermSet;
  typedef std::map<Handle<XVariable const>, Handle<XTerm const>,
                   XTerm::cmpXTerm>
      VariableBoundMap;
  typedef std::set<Handle<XAssumption const>, XAssumption::CmpXAssumption>
      AssumptionSet;
  typedef std::map<Handle<XTerm const>, BoundModus, XTerm::cmpXTerm>
      TermModusMap;

  /// One level of the ranking function as a counter that moves by at least
  /// `step` towards `bound` on every covered transition.
  class LocalRankingFunction {
  public:
    static Handle<LocalRankingFunction>
    create(unsigned RF, Handle<XTerm const> Bound, Handle<XTerm const> Counter,
           Handle<XTerm const> Step, bool Increasing, bool IsShadowBound);

    /// "LocalRankingFunction: [bound: B, counter: C, step: S, increasing]",
    /// with ", isShadowBound" before the bracket for a shadow counter.
    std::string toString() const;

    unsigned rf;
    Handle<XTerm const> bound;
    Handle<XTerm const> counter;
    Handle<XTerm const> step;
    bool increasing;
    /// The counter stands for the heap depth of a pointer.
    bool isShadowBound;

  private:
    LocalRankingFunction(unsigned RF, Handle<XTerm const> Bound,
                         Handle<XTerm const> Counter, Handle<XTerm const> Step,
                         bool Increasing, bool IsShadowBound)
        : rf(RF), bound(std::move(Bound)), counter(std::move(Counter)),
          step(std::move(Step)), increasing(Increasing),
          isShadowBound(IsShadowBound) {}
  };

  /// Bounds of variables read off the guards of a transition: on a path
  /// guarded by i < n the value of i is at most n - 1.
  class ConditionBoundSubstitution {
  public:
    typedef std::set<Handle<XCmpExpr const>, XTerm::cmpXTerm> ConditionSet;

    ConditionBoundSubstitution(TermChecker *Checker,
                               ComputationEnvironment *Environment,
                               XTermSimplifier *Simplifier)
        : checker(Checker), environment(Environment), simplifier(Simplifier) {}

    /// Term with its variables replaced by the bounds (in the direction of
    /// their positions) that the guard of Transition gives them; empty when
    /// none applies.
    Handle<XTerm const> apply(BoundModus Modus, Handle<XTerm const> Term,
                              TransitionHandle Transition);
    /// The guard comparisons of Transition as l <= r, computed once.
    ConditionSet const &getNormalizedConditions(TransitionHandle Transition);
    /// T as l <= r, l holding what the checker rejects; empty for
    /// equations, disequations and strict comparisons over non-integers.
    Handle<XTerm const> normalize(Handle<XTerm const> T);
    /// An upper (modus upper) or lower (modus lower) bound of X from one of
    /// Conditions: the first that the checker accepts, else the last found.
    Handle<XTerm const> findBound(Handle<XVariable const> X, BoundModus Modus,
                                  ConditionSet const &Conditions);

    /// Accepts terms over initial values; not owned.
    TermChecker *checker;
    /// Not owned.
    ComputationEnvironment *environment;
    /// Not owned.
    XTermSimplifier *simplifier;
    /// Per transition (by identity), its normalised guard comparisons.
    std::map<TransitionHandle, ConditionSet> normalizedConditions;
  };

  /// The shape of a bound term, for the statistics.
  class ShadowTermInfo : public XTermVoidVisitor {
  public:
    ShadowTermInfo(Handle<XShadowEnvironment const> Shadows,
                   ArtificialXTerms *Artificial)
        : shadowEnvironment(std::move(Shadows)), artificialXTerms(Artificial) {}
    ~ShadowTermInfo() override;

    void visitXConstant(Handle<XConstant const> T) override;
    void visitXVariable(Handle<XVariable const> T) override;
    void visitXVariableLoaded(Handle<XVariableLoaded const> T) override;
    void visitXTupleAccess(Handle<XTupleAccess const> T) override;
    void visitXTupleAccessLoaded(Handle<XTupleAccessLoaded const> T) override;
    void visitXFunctionApp(Handle<XFunctionApp const> T) override;
    void visitXTerm(Handle<XTerm const> T) override;

    Handle<XShadowEnvironment const> shadowEnvironment;
    /// Not owned.
    ArtificialXTerms *artificialXTerms;
    bool hasArray = false;
    bool hasSet = false;
    bool hasRange = false;
    bool hasShadowVariable = false;
    bool topLevel = true;
  };

  //===--------------------------------------------------------------------===//
  // Records of the transition bounds, the variable bounds and the data
  // flows.
  //===--------------------------------------------------------------------===//

  /// The transition bound of one RF under way.
  class RFBoundComputation {
  public:
    static Handle<RFBoundComputation> create(Handle<LocalRankingFunction> LRF,
                                             BoundModus Modus,
                                             ComputationStatus Status);

    Handle<LocalRankingFunction> lrf;
    unsigned rf;
    /// Lower for an increasing counter, upper for a decreasing one.
    BoundModus modus;
    ComputationStatus status;

  private:
    RFBoundComputation(Handle<LocalRankingFunction> LRF, BoundModus Modus,
                       ComputationStatus Status)
        : lrf(std::move(LRF)), rf(lrf ? lrf->rf : 0), modus(Modus),
          status(Status) {}
  };

  /// What one updating RF (-1: the initial value; a key below it: the
  /// passes that leave a loop) contributes to a bound.
  class UpdatesOverRF {
  public:
    typedef std::map<Handle<XTerm const>, TransitionSet, XTerm::cmpXTerm>
        UpdateMap;

    virtual ~UpdatesOverRF();
    /// No resets and no increments.
    virtual bool isBlank() const;

    int rf = -1;
    BoundModus modus = modusUpper;
    /// The transition bound of the updating RF; empty until set.
    Handle<XTerm const> bound;
    UpdateMap resets;
    UpdateMap increments;
  };

  /// The contribution of one updating RF to a transition bound.
  class TBUpdatesOverRF : public UpdatesOverRF {
  public:
    bool isBlank() const override;

    /// The distance the updates open between the counter and Bound, times
    /// the bound of the updating RF; a reset made only on transitions of
    /// Modulo counts once, without that factor. Empty when nothing counts.
    /// Adds the constant 0 to a non-empty additionalIncrements.
    Handle<XTerm const> foldUpdates(bool Increasing, Handle<XTerm const> Bound,
                                    TransitionSet const &Modulo);
    /// Splits the values of Updates into those made only on transitions of
    /// Modulo (Inside) and the others (Outside).
    void getUpdatesModulo(UpdateMap const &Updates, TermSet &Outside,
                          TermSet &Inside, TransitionSet const &Modulo) const;

    TermSet additionalIncrements;
    /// Resets found by the r-rule.
    TermSet rRuleResets;
  };

  /// The contribution of one updating RF to a variable bound.
  class VBUpdatesOverRF : public UpdatesOverRF {
  public:
    /// Max (upper) or min (lower) of 0 and the increments, leaving out an
    /// increment made exactly on Transition; empty without increments.
    Handle<XTerm const> foldIncrements(TransitionHandle Transition) const;

    /// The bound of the updating RF modulo the transitions that reset the
    /// variable; 1 for the initial value, the entries into the loop for
    /// its passes that leave it.
    Handle<XTerm const> moduloRFBound;
    /// The increments are another term's, carried here by copies: they
    /// count by the updating RF's whole bound.
    bool carried = false;
  };

  /// The unfolded transition bound of one RF.
  class MetaRFBound {
  public:
    /// max(0, ceil(sum of the folded updates / step)), simplified; 0
    /// without updates.
    Handle<XTerm const> get(TransitionSet const &Modulo) const;

    Handle<LocalRankingFunction const> lrf;
    /// Not owned.
    ComputationEnvironment *environment = nullptr;
    /// In ascending order of the updating RF.
    std::vector<Handle<TBUpdatesOverRF>> updates;
  };

  /// The unfolded bound of one variable in one direction.
  class MetaVariableBound {
  public:
    MetaVariableBound(BoundModus Modus, ComputationEnvironment *Environment)
        : modus(Modus), environment(Environment) {}

    /// Max (upper) or min (lower) of the resets, plus per incrementing RF
    /// its bound modulo the resetting transitions times its folded
    /// increments, plus the additional increments; empty without resets.
    Handle<XTerm const> get();
    /// The folded resets with the additional increments; empty without
    /// resets.
    Handle<XTerm const> getResetTerm();
    /// The sum over the updating RFs of their plain bound times their
    /// folded increments (an increment made exactly on Transition left
    /// out); empty when no RF increments.
    Handle<XTerm const> getIncrementTerm(TransitionHandle Transition) const;
    /// T plus the max (upper) or min (lower) of 0 and the additional
    /// increments; T itself without them.
    Handle<XTerm const> addAdditionalIncrements(Handle<XTerm const> T);
    /// Sets the bound modulo the resetting transitions of every RF that
    /// increments.
    void computeModuloRFBoundsForIncrementingRFs(TheBound2 const &Method);
    /// simplify() over the environment's initial memory state and types.
    Handle<XTerm const> simplifyy(Handle<XTerm const> T) const;

    BoundModus modus;
    /// In ascending order of the updating RF.
    std::vector<Handle<VBUpdatesOverRF>> updates;
    TermSet additionalIncrements;
    /// Every transition that resets the variable (the initial value as the
    /// empty handle); filled once.
    TransitionSet resettingTransitions;
    /// Not owned.
    ComputationEnvironment *environment;
  };

  /// The bound of one variable under way.
  class VariableBoundComputation {
  public:
    static Handle<VariableBoundComputation>
    create(Handle<XVariable const> Variable, BoundModus Modus,
           ComputationStatus Status);

    Handle<XVariable const> variable;
    /// Upper/lower computes upper, then lower.
    BoundModus modus;
    ComputationStatus status;

  private:
    VariableBoundComputation(Handle<XVariable const> Variable, BoundModus Modus,
                             ComputationStatus Status)
        : variable(std::move(Variable)), modus(Modus), status(Status) {}
  };

  /// The bounded value of one reset or increment.
  struct Update {
    /// Empty: no update.
    Handle<XTerm const> value;
    bool isIncrement = false;
    ComputationStatus status = NORMAL;
  };

  class DataflowComputation;

  /// One update of a term on one transition: a reset to `value` or an
  /// increment by it, or the term's value on entry (no transition, RF -1).
  class Dataflow {
  public:
    static Handle<Dataflow> create(Handle<XTerm const> Value,
                                   TransitionHandle Transition, int RF,
                                   bool IsIncrement);
    /// A copy with the same chained flows.
    static Handle<Dataflow> create(Dataflow const *Other);

    /// Whether a cyclic edge changes the value it carries: an increment, or
    /// a step other than a copy (a variable) or a constant.
    bool changesCarriedValue() const;

    Handle<XTerm const> value;
    TransitionHandle transition;
    int rf;
    bool isIncrement;
    /// The cyclic edges along which the flow was carried to its term.
    std::vector<Handle<Dataflow>> chainedFlows;
    /// A cyclic edge on a closed cycle, or a flow carried along one last.
    bool onCycle = false;

  private:
    Dataflow(Handle<XTerm const> Value, TransitionHandle Transition, int RF,
             bool IsIncrement)
        : value(std::move(Value)), transition(std::move(Transition)), rf(RF),
          isIncrement(IsIncrement) {}
  };

  /// One node of the search over the terms whose flows are needed.
  class DataflowComputation {
  public:
    static Handle<DataflowComputation> create(Handle<XTerm const> Term,
                                              BoundModus Modus,
                                              ComputationStatus Status);

    /// Appends Flows to the increasing (Increasing) or decreasing flows.
    void addDataflows(bool Increasing,
                      std::vector<Handle<Dataflow>> const &Flows);

    Handle<XTerm const> term;
    BoundModus modus;
    ComputationStatus status;
    std::vector<Handle<Dataflow>> increasingFlows;
    std::vector<Handle<Dataflow>> decreasingFlows;
    /// While a flowing value is split: the computation of its one variable
    /// that came back cyclic.
    Handle<DataflowComputation> cyclicPartner;
    /// The cyclic edges into this term, per partner.
    std::map<Handle<DataflowComputation>, std::vector<Handle<Dataflow>>>
        cyclicFlows;
    bool startedForRF = false;
    int index = -1;
    int lowlink = -1;

  private:
    DataflowComputation(Handle<XTerm const> Term, BoundModus Modus,
                        ComputationStatus Status)
        : term(std::move(Term)), modus(Modus), status(Status) {}
  };

  /// The result of one defining transition of a term.
  struct IncDecDataflow {
    /// Empty: no flow.
    Handle<Dataflow> dataflow;
    /// 0, or 2 when the edge failed.
    int status = 0;
    bool increasing = false;
    bool decreasing = false;
  };

  /// A cyclic edge with the computation of the partner it comes from.
  struct DataflowWithSource {
    Handle<Dataflow> dataflow;
    Handle<DataflowComputation> source;
  };
  /// Per member of a strongly connected part, its cyclic edge on one
  /// transition.
  typedef std::map<Handle<DataflowComputation>, DataflowWithSource> EdgeMap;

  //===--------------------------------------------------------------------===//
  // The object
  //===--------------------------------------------------------------------===//

  /// Walks RF as the result base does; neither checker, the tree nor the
  /// maps are owned. LocationTransitions may be null. LastPassEntries, the
  /// counter system's entries into inner loops on the passes that leave a
  /// loop, may be null; it must outlive the object.
  TheBound2(Handle<SizeChangeSystem::RankingFunction const> RF,
            RelationTransitions &RelationTransitionMap,
            ComputationEnvironment &Environment,
            TermChecker *InitialValueChecker,
            Handle<XSubstitution const> InitialSubstitution,
            TermChecker *DefinedChecker, LoopTree const *Tree,
            CounterTransitionsOfLocation *LocationTransitions,
            CounterTransitionsOfLocation const *LastPassEntries = nullptr);
  ~TheBound2() override;

  /// The bound and its assumptions; Indent is not used.
  std::string toString(XControlLocation const *Location, int Indent) override;
  /// The sum of the transition bounds of the RFs covering Location (of all
  /// RFs for null), and for each transition there that no RF covers one
  /// more than the bounds of all RFs. Throws code 1 for a failed proof,
  /// code 3 for an RF without bound.
  Handle<XTerm const> getBound(XControlLocation const *Location) override;
  /// Computes the transition bound of every RF; a failed RF does not stop
  /// the others.
  void compute() override;
  /// The counter transitions filed at Location (at any location for null)
  /// that no RF covers.
  unsigned uncoveredTransitionsAt(XControlLocation const *Location) const;

  /// Term with its variables replaced by their cached bounds in the
  /// direction of their positions; empty when it cannot be bounded.
  Handle<XTerm const> getBound(BoundModus Modus, Handle<XTerm const> Term);

  // Local ranking functions.
  Handle<LocalRankingFunction>
  initLocalRankingFunction(SizeChangeSystem::RnkFnctForSCCSys const *Level,
                           unsigned RF);
  Handle<LocalRankingFunction>
  initLocalRankingFunctionNewTermination(unsigned RF, Handle<XTerm const> Norm,
                                         Handle<XTerm const> Bound,
                                         bool Increasing);
  Handle<LocalRankingFunction>
  initLocalRankingFunctionOldTermination(Handle<XTerm const> Norm, unsigned RF);
  /// Term over the inner-loop variables that RF's counter transitions
  /// identify with outer ones, and the counter transition it came from.
  std::pair<Handle<XTerm const>, CoveredTransitions::CounterTransitionHandle>
  withdrawVariableElimination(Handle<XTerm const> Term, unsigned RF);
  /// Whether a transition of the nest enters an inner variable that RF's
  /// transitions identify with an outer one that Counter reads at another
  /// value than the outer variable's. The inner transitions are repeated
  /// over the outer variable, whose flows would miss that change.
  bool identificationMissesEntry(unsigned RF,
                                 Handle<XTerm const> Counter) const;

  // Steps.
  StepExtraction extractStep(Handle<XTerm const> Term,
                             Handle<XTerm const> NewValue);
  StepExtraction extractPointerStep(Handle<XTerm const> Term,
                                    Handle<XTerm const> NewValue);
  /// The amount by which the counter moves towards its bound; never empty.
  Handle<XTerm const>
  getConstantCounterStepTerm(Handle<XTerm const> Counter, bool Increasing,
                             Handle<XTerm const> CounterAfterStep,
                             TransitionHandle Transition, int RF);
  /// 0 increases, 1 decreases, 2 either or undecided, 3 no change; Context
  /// may be empty.
  int getSizeChangeBasedOnlyOnStep(Handle<XTerm const> Step,
                                   Handle<SMTContext> Context) const;

  // Transition bounds of ranking functions.

  /// The transition bound of RF; 1 for -1 (the initial value), the entries
  /// into its loop for the key of a loop's last passes, empty when it
  /// cannot be computed.
  Handle<XTerm const> computeRFBound(int RF);
  /// The same, with the values made only on transitions of Modulo counted
  /// once.
  Handle<XTerm const> computeRFBound(int RF, TransitionSet const &Modulo);
  /// Bounds the counter of LRF; stores the bound of its RF on success.
  ComputationStatus computeRFBound(Handle<LocalRankingFunction> LRF);
  /// A new computation (true) or one whose status tells what is known.
  std::pair<bool, Handle<RFBoundComputation>>
  startRFBoundComputation(Handle<LocalRankingFunction> LRF, BoundModus Modus);
  void doRFBoundComputation(Handle<RFBoundComputation> Computation);
  /// Files the chain steps of each value carried round a cycle into a
  /// counter (per updates of a ranking function) among its additional
  /// increments, raised by every increment filed in Meta times its ranking
  /// function's bound; false where that raise cannot fold (Modus lower).
  bool addGatheredIncrements(
      MetaRFBound &Meta,
      std::vector<std::pair<Handle<TBUpdatesOverRF>, Handle<XTerm const>>> const
          &CarriedResets,
      BoundModus Modus);
  /// The bound of a counter that stands for the depth of a data structure.
  void doShadowRFBoundComputation(Handle<RFBoundComputation> Computation);
  /// The cached bound of RF (modulo Modulo when not empty), or empty.
  Handle<XTerm const> getRFBound(unsigned RF,
                                 TransitionSet const &Modulo) const;
  /// Takes RF off rfStack and marks it failed.
  void setFailedRF(unsigned RF);

  // Passes that leave a loop.

  /// Files the counter system's last-pass entries of each loop among the
  /// defining transitions, under a key of its own below -1.
  void fileLastPassEntries();
  /// How often Loop can be entered: the bounds of the ranking functions
  /// that cover the transitions of loopEntries' count, plus 1 for an entry
  /// that comes once; empty when that is unknown.
  Handle<XTerm const> computeEntryBound(XControlLocation const *Loop);

  // Data flows.

  /// Computes the flows of every term of Terms in its direction: 0 all
  /// finished, 1 exactly one came back cyclic, 2 a failure (or two cyclic
  /// terms). Parent may be empty; RFIndex is -1 unless Terms is the
  /// counter of that RF.
  int computeDataflow(TermModusMap &Terms, Handle<DataflowComputation> Parent,
                      int RFIndex);
  /// A new computation pushed on the stack (true), or one whose status
  /// tells what is known already.
  std::pair<bool, Handle<DataflowComputation>>
  startDataflowComputation(Handle<XTerm const> Term, BoundModus Modus);
  void doDataflowComputation(Handle<DataflowComputation> Computation,
                             int RFIndex, bool ParentStartedForRF);
  /// The flow of Term over one of its defining transitions.
  IncDecDataflow computeDataflowEdge(BoundModus Modus, Handle<XTerm const> Term,
                                     XControlLocation const *DefinedAt,
                                     TransitionHandle Transition, unsigned RF,
                                     int RFIndex, bool ParentStartedForRF);
  IncDecDataflow
  computeNumericDataflow(BoundModus Modus, Handle<XTerm const> Term,
                         Handle<XTerm const> Post, TransitionHandle Transition,
                         unsigned RF, int RFIndex, bool ParentStartedForRF,
                         bool Increasing, bool Decreasing);
  IncDecDataflow computePointerDataflow(Handle<XTerm const> Term,
                                        Handle<XTerm const> Post,
                                        TransitionHandle Transition,
                                        unsigned RF, bool Increasing,
                                        bool Decreasing);
  IncDecDataflow computeBooleanDataflow(Handle<XTerm const> Term,
                                        Handle<XTerm const> Post,
                                        TransitionHandle Transition,
                                        unsigned RF, bool Increasing,
                                        bool Decreasing);
  /// Computes the flows of the flowing value, then keeps the flow as a
  /// plain one, as a cyclic edge, or fails the computation.
  void propagateAndStoreDataflow(BoundModus Modus,
                                 Handle<DataflowComputation> Computation,
                                 IncDecDataflow &Edge);
  /// Computes the flows the value Value needs: as a whole or variable by
  /// variable. Answers as computeDataflow.
  int splitTermAndComputeDataflow(BoundModus Modus, Handle<XTerm const> Value,
                                  Handle<DataflowComputation> Computation);
  /// Whether a computation in Modus on the search stack holds another term
  /// over the same variables as Term and none holds Term itself. Its flows
  /// would bring a further shape of them, without end (a sum that gains a
  /// summand with every round of an enclosing loop): such a value is
  /// followed variable by variable, whose cycles the stack meets.
  bool reshapesTermOnStack(Handle<XTerm const> Term, BoundModus Modus) const;
  /// Stores a normal computation, records a failed one, or resolves the
  /// strongly connected part of which a cyclic one is the root.
  void finishDataflowComputation(Handle<DataflowComputation> Computation);
  /// Files the increasing (decreasing) flows of a finished computation.
  void addDataflows(bool Increasing, Handle<DataflowComputation> Computation);
  /// Appends to Into every flow of From it holds no equal of yet.
  void mergeDataflows(std::vector<Handle<Dataflow>> const &From,
                      std::vector<Handle<Dataflow>> &Into) const;
  /// Drops the repeated flows of one list of Computation.
  void mergeDataflows(bool Increasing,
                      Handle<DataflowComputation> Computation) const;
  /// Four blanks per search-stack entry beyond A.
  std::string strintendDF(int A) const;

  // Cyclic data flows.

  /// A computation of Term on the search stack that a request in Modus
  /// meets (now cyclic), a failed one for an unsupported cycle, or empty.
  Handle<DataflowComputation> getCyclicDFComputation(Handle<XTerm const> Term,
                                                     BoundModus Modus);
  /// Keeps Flow, whose value came back cyclic, as a cyclic edge of
  /// Computation.
  void addCyclicDataflowToComputation(Handle<DataflowComputation> Computation,
                                      Handle<Dataflow> Flow);
  /// Resolves the strongly connected part rooted at Root and finishes its
  /// members.
  void resolveDataflowCycles(Handle<DataflowComputation> Root);
  void collectCyclicComputations(Handle<DataflowComputation> Computation,
                                 std::set<Handle<DataflowComputation>> &Members,
                                 XControlLocationSet &Locations);
  /// Collects the effect of going once around each cycle; false when the
  /// part cannot be stratified.
  bool computeCyclicDataflowsOfScc(
      Handle<DataflowComputation> Root,
      std::set<Handle<DataflowComputation>> const &Members,
      std::vector<Handle<Dataflow>> &Increasing,
      std::vector<Handle<Dataflow>> &Decreasing);
  /// The cycles of one transition's edges (consumed).
  bool computeCycles(EdgeMap &Edges, std::vector<Handle<Dataflow>> &Increasing,
                     std::vector<Handle<Dataflow>> &Decreasing);
  /// Carries the flows of every member along the cyclic edges to the others.
  void propagateDataflowIntoSccToEveryNode(
      bool Increasing, Handle<DataflowComputation> Root,
      std::set<Handle<DataflowComputation>> const &Members);
  void mergeCyclicDataflows(Handle<DataflowComputation> Computation);
  /// For a counter reset from a variable that the same transition resets:
  /// the reset expressed through the variable's resets, and the increment
  /// it inherits. Both empty when the rule does not apply. Reset records,
  /// per variable the rule looked at, whether it applied on some transition.
  std::pair<Update, Update>
  applyRrule(BoundModus Modus, Handle<Dataflow const> Flow,
             std::map<Handle<XVariable const>, bool, XTerm::cmpXTerm> &Reset);

  // Variable bounds.

  /// Term with its variables replaced by their bounds in the direction of
  /// their positions; empty when it cannot be bounded.
  Handle<XTerm const> computeVariableBound(BoundModus Modus,
                                           Handle<XTerm const> Term);
  Handle<VariableBoundComputation>
  performVariableBoundComputation(BoundModus Modus, Handle<XVariable const> V);
  std::pair<bool, Handle<VariableBoundComputation>>
  startVariableBoundComputation(BoundModus Modus, Handle<XVariable const> V);
  /// RF: the RF whose bound is under way (its increments left out), -2 for
  /// none.
  void doVariableBoundComputation(Handle<VariableBoundComputation> Computation,
                                  int RF);
  Update computeUpdate(BoundModus Modus, Handle<Dataflow const> Flow,
                       bool Negate);
  /// The bounded sum of the chained flows of Flow; empty on failure.
  Handle<XTerm const> addAdditionalIncrements(Update const &U, BoundModus Modus,
                                              Handle<Dataflow const> Flow,
                                              bool Negate);
  /// A pointer reset as often as the RF of its transition runs; an empty
  /// value leaves the update as it is.
  Update computeMultiPointerUpdate(Update const &U, Handle<Dataflow const> Flow,
                                   int RF, int CurrentRF);
  /// (reset, increment) of V on Transition among its stored flows.
  std::pair<bool, bool>
  isResetOrIncrementOnTransition(Handle<XVariable const> V, BoundModus Modus,
                                 TransitionHandle Transition);
  void log(BoundModus Modus, Update const &U, int RF) const;
  /// Four blanks per bound computation under way beyond A.
  std::string strintendBound(int A) const;
  /// Files U (simplified) among Increments or Resets; true when new.
  bool registerUpdate(BoundModus Modus, Update &U, TermSet &Increments,
                      TermSet &Resets, int RF);
  /// Max (upper) or min (lower) of Terms and 0.
  Handle<XTerm const> getAdditionalIncrement(BoundModus Modus,
                                             TermSet const &Terms);

  // Statistics.

  void collectStatistics() override;
  /// Records what an updating RF (-1: the initial value) brought to RF.
  void collectUpdateStatistics(unsigned RF, int UpdatingRF,
                               bool UndefinedUpdate, bool OwnIncrement,
                               bool Increments);
  /// The longest chain of RFs feeding the bound of Location (of the whole
  /// nest for null).
  int getLengthOfMaximalUpdateChain(XControlLocation const *Location);
  unsigned getLengthOfUpdateChain(unsigned RF, std::set<unsigned> &Visited);

  /// The plain definedness checker (mode 1): accepts terms over initial
  /// values; not owned.
  TermChecker *initialValueChecker;
  XTermSimplifier simplifier;
  XTermInfixWriter infixWriter;
  Handle<XSubstitution const> initialSubstitution;
  /// The strict definedness checker (mode 0): accepts terms defined before
  /// the nest is entered; not owned.
  TermChecker *definedChecker;
  IsDefined definedAtHeader;
  ConditionBoundSubstitution conditionBoundSubstitution;
  CoveredTransitions coveredTransitions;
  ControlFlowInfo controlFlowInfo;
  /// Per loop a pass of which may leave it, the entries into its inner
  /// loops on such a pass; may be null. Not owned.
  CounterTransitionsOfLocation const *lastPassEntries;
  /// The loop of each key under which fileLastPassEntries filed entries.
  std::map<int, XControlLocation const *> lastPassLoops;
  /// Which transitions make the entries into each loop.
  LoopEntries loopEntries;
  VariableBoundMap upperVariableBounds;
  VariableBoundMap lowerVariableBounds;
  std::map<Handle<XVariable const>, Handle<MetaVariableBound>>
      upperMetaVariableBounds;
  std::map<Handle<XVariable const>, Handle<MetaVariableBound>>
      lowerMetaVariableBounds;
  std::map<unsigned, Handle<XTerm const>> rfBounds;
  std::map<unsigned, Handle<MetaRFBound>> metaRFBounds;
  std::vector<Handle<DataflowComputation>> dataflowStack;
  TermModusMap failedDataflowComputations;
  TermModusMap computedDataflowTerms;
  typedef std::map<Handle<XTerm const>,
                   std::map<int, std::vector<Handle<Dataflow const>>>,
                   XTerm::cmpXTerm>
      DataflowStore;
  DataflowStore increasingDataflows;
  DataflowStore decreasingDataflows;
  TermModusMap boundComputationsInProgress;
  TermModusMap failedBoundComputations;
  std::vector<unsigned> rfStack;
  std::set<unsigned> failedRFs;
  AssumptionSet assumptions;
  XControlLocationMap<AssumptionSet> locationAssumptions;

  // Statistics.
  std::map<unsigned, std::set<unsigned>> rfDependencies;
  std::map<unsigned, TermSet> nonConstantUpdates;
  std::map<Handle<XTerm const>, TermSet, XTerm::cmpXTerm>
      variableBoundDependencies;
  std::map<Handle<XTerm const>, std::set<unsigned>, XTerm::cmpXTerm>
      variableBoundRFs;
  std::map<unsigned, unsigned> updateChainLengths;
  std::set<unsigned> depthBoundRFs;
  std::set<unsigned> conditionBoundRFs;
  std::set<unsigned> conditionEstimatedUpdateRFs;
  std::map<unsigned, unsigned> dataflowSCCVariableCounts;
  std::map<unsigned, unsigned> dataflowSCCEdgeCounts;
  std::set<unsigned> stratifiableSCCRFs;
  std::set<unsigned> nonStratifiableSCCRFs;
  std::set<unsigned> nonConstantUpdateRFs;
  std::set<unsigned> influencedByOtherSCCRFs;
  std::set<unsigned> incrementedWithinSCCRFs;
  std::set<unsigned> incrementedByOtherSCCRFs;

  /// Set while the updates of RF 0 are collected with backward
  /// substitution.
  bool firstRFContext = false;

private:
  /// The first child of the loop tree's root that holds Location, or null.
  LoopTree const *outermostLoopHolding(XControlLocation const *Location) const;
  /// The solver context of the selected guard terms of Transition, made
  /// once per transition.
  Handle<SMTContext> guardTermContext(TransitionHandle Transition);
  /// " " + Stage + " " + the number of relations + " transitions", the
  /// time-limit texts of the data flows.
  std::string timeLimitStage(char const *Stage) const;

  std::map<TransitionHandle, Handle<SMTContext>> guardTermContexts;
};

/// How deeply the bound computations of the data-flow method nest and how
/// many non-constant updates they draw in, per RF and per variable.
class TB2InvariantStatistics {
public:
  typedef std::map<unsigned, std::set<unsigned>> RFDependencies;
  typedef std::map<unsigned, TheBound2::TermSet> RFUpdates;
  typedef std::map<Handle<XTerm const>, std::set<unsigned>, XTerm::cmpXTerm>
      TermRFs;
  typedef std::map<Handle<XTerm const>, TheBound2::TermSet, XTerm::cmpXTerm>
      TermDependencies;

  /// None of the maps is owned.
  TB2InvariantStatistics(RFDependencies const *RFDeps,
                         RFUpdates const *NonConstant, TermRFs const *VarRFs,
                         TermDependencies const *VarDeps)
      : rfDependencies(RFDeps), nonConstantUpdates(NonConstant),
        variableBoundRFs(VarRFs), variableBoundDependencies(VarDeps) {}

  /// Fills the memos of RF; false when RF is under way (a cycle).
  bool computeStatistics(unsigned RF);
  bool computeStatistics(Handle<XTerm const> Term);
  /// -1 on a cycle.
  int getRecursionDepth(unsigned RF);
  int getRecursionDepth(Handle<XTerm const> Term);
  TheBound2::TermSet &getAllRecursiveUpdates(unsigned RF);
  TheBound2::TermSet &getAllRecursiveUpdates(Handle<XTerm const> Term);

  RFDependencies const *rfDependencies;
  RFUpdates const *nonConstantUpdates;
  TermRFs const *variableBoundRFs;
  TermDependencies const *variableBoundDependencies;
  std::map<unsigned, int> rfDepths;
  std::map<unsigned, TheBound2::TermSet> rfRecursiveUpdates;
  std::map<Handle<XTerm const>, int, XTerm::cmpXTerm> termDepths;
  TermDependencies termRecursiveUpdates;
  std::set<unsigned> rfsInProgress;
  TheBound2::TermSet termsInProgress;
};

} // namespace library
} // namespace mirzel

#endif // MIRZEL_LIBRARY_BOUNDS_THEBOUND2_H
