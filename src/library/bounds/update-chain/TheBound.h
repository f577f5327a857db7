//===- TheBound.h - Update-chain bound method -------------------*- C++ -*-===//
//
// The update-chain bound method bounds every one-location ranking function of
// a termination proof by its chain term: the component's value on entry to
// the loop nest, plus, for every earlier ranking function whose transitions
// change the component, that function's chain term times the change. A loop
// location is bounded by the sum of the chain terms of the ranking functions
// covering it.
//
// All updates are worked out in the constructor, row by row of the update
// matrix: entry (i, j) says how ranking function i changes on the
// transitions ranking function j covers. An update that needs the chain term
// of a later ranking function holds a placeholder variable "?k" until that
// row is finished. Bounds are summed up on request and cached.
//
//===----------------------------------------------------------------------===//

#ifndef MIRZEL_LIBRARY_BOUNDS_THEBOUND_H
#define MIRZEL_LIBRARY_BOUNDS_THEBOUND_H

#include "common/MirzelResult.h"
#include "library/counters/LoopEntries.h"
#include "library/program/XAssumption.h"
#include "library/program/XProgram.h"
#include "library/program/XTermRewriters.h"
#include "library/results/TheResult.h"
#include "library/results/XTermInfixWriter.h"
#include "library/solver/SMTContext.h"
#include "library/solver/XTermSimplifier.h"
#include "library/termination/SizeChangeSystem.h"
#include "library/terms/XTerms.h"

#include <map>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace mirzel {
namespace library {

class LoopTree;

class TheBound : public TheResult {
public:
  typedef SizeChangeSystem::RnkFnctForSCCSys Level;
  typedef std::set<Handle<XTerm const>, XTerm::cmpXTerm> TermSet;
  typedef std::set<Handle<XAssumption const>, XAssumption::CmpXAssumption>
      AssumptionSet;
  /// The variables that stand for the k-th unknown of a type (and
  /// definedness) where steps over other variables are compared.
  typedef std::map<std::tuple<XType const *, bool, unsigned>,
                   Handle<XVariable const>>
      CanonicalVariables;

  /// One entry of the update matrix: unset, valid (errorCode 0) or failed.
  struct Update {
    /// The integer constant -1 in a failed entry.
    Handle<XTerm const> term;
    /// The failure code of a failed entry; 0 for a valid one.
    int errorCode = 0;
    bool set = false;

    bool isValid() const { return set && errorCode == 0; }
    bool isFailed() const { return set && errorCode != 0; }
  };

  /// An entry of the update matrix that waits for a later chain term.
  struct UpdateInfo {
    int row;
    int column;
    bool operator<(UpdateInfo const &Other) const {
      return row != Other.row ? row < Other.row : column < Other.column;
    }
  };

  /// How an update found while a reset value is bounded changes it; 0 and 2
  /// are resets, 1 and 3 increments.
  enum UpdateClass : int {
    ConstantReset = 0,
    ConstantIncrement = 1,
    Reset = 2,
    Increment = 3
  };

  /// Which entries wait for the chain term of which ranking function, and
  /// the placeholder variables that stand for those chain terms meanwhile.
  class RecursiveUpdateDependencies {
  public:
    explicit RecursiveUpdateDependencies(XTypeManager *TypeManager)
        : typeManager(TypeManager) {}

    /// Entry (I, C) waits for the later ranking function K. Refused (false,
    /// nothing recorded) when an entry of K already waits for I.
    bool setRecursiveUpdateDependency(int I, int C, int K);
    /// Entry (I, C) uses the chain term of K, and so waits for whatever the
    /// entries of K still wait for.
    void copyUpdateDependencies(int K, int I, int C);
    /// The one placeholder "?K" of the chain term of K.
    Handle<XVariable const> setAndGetPlaceHolder(int K);
    /// Nothing waits for K any more.
    void setResolved(int K);
    /// Entry (A, C) now holds the chain term of K and so waits for Deps; a
    /// wait that closes a cycle fails entry (A, K) of Bound's matrix.
    void updateRecursiveUpdateDependency(int A, int C, int K,
                                         std::set<int> const &Deps,
                                         TheBound *Bound);

    /// Whether some entry of K waits for I.
    bool someEntryWaitsFor(int K, int I) const;
    /// Whether any entry of K still waits.
    bool hasWaitingEntries(int K) const;

    std::map<int, std::set<UpdateInfo>> waiting;
    std::vector<std::map<int, std::set<int>>> waitsFor;
    std::map<int, Handle<XVariable const>> placeHolders;
    XTypeManager *typeManager;
  };

  /// Builds the whole update matrix. DefinednessChecker accepts only what
  /// the nest never changes (defined before its header): the variables it
  /// rejects are symbolic, and resets and guard bounds must be over what it
  /// accepts. InitialValueChecker accepts the values known where the nest
  /// is entered (the header's own variables too): a bound must lie over
  /// them. The result computation passes its initial-value checker (mode 1)
  /// as the first and its definedness checker (mode 0) as the second. The
  /// checkers and the maps must outlive the object. An empty
  /// InitialSubstitution counts as one without bindings. LastPassEntries,
  /// the counter system's entries into inner loops on the passes that leave
  /// a loop, may be null.
  TheBound(Handle<SizeChangeSystem::RankingFunction const> RF,
           RelationTransitions &RelationTransitionMap,
           ComputationEnvironment &Environment,
           TermChecker *OverLoopVariablesChecker,
           TermChecker *DefinednessChecker,
           Handle<XSubstitution const> InitialSubstitution,
           TermChecker *InitialValueChecker, LoopTree const *Tree,
           CounterTransitionsOfLocation *LocationTransitions,
           CounterTransitionsOfLocation const *LastPassEntries = nullptr);
  ~TheBound() override;

  //===--------------------------------------------------------------------===//
  // Bounds and chain terms
  //===--------------------------------------------------------------------===//

  /// The bound text of Location (null: the whole nest) with its
  /// assumptions; Indent is not used.
  std::string toString(XControlLocation const *Location, int Indent) override;
  /// The cached bound of Location (null: the whole nest).
  Handle<XTerm const> getBound(XControlLocation const *Location) override;
  /// Sums the chain terms of the ranking functions covering Location and
  /// collects their assumptions.
  Handle<XTerm const> computeBound(XControlLocation const *Location);
  /// The chain term of ranking function I, recomputed on every request.
  Handle<XTerm const> getChainTerm2(int I);
  /// Chain with the unnamed variables of the memory the loops write, which
  /// it keeps as values that do not change, replaced by the memory on entry.
  Handle<XTerm const> namedByEntryValues(Handle<XTerm const> const &Chain);
  /// T, or max(T, 0) where T is not known to be at least 0 (a constant or
  /// a maximum with one). A chain term below zero means that its loop does
  /// not run; as a summand or a factor it would take counts away from the
  /// other loops.
  static Handle<XTerm const> atLeastZero(Handle<XTerm const> const &T);
  /// Fills row I from RF (ranking function I, or a one-term function over a
  /// post-term); false when the row failed.
  bool setUpdateTerm(unsigned I, Level const *RF);
  /// The longest chain of valid updates ending in ranking function I.
  unsigned getLengthOfUpdateChain(unsigned I);
  /// Reports an update of R on T to R' that nothing classifies; always
  /// throws (code 3 or 4).
  [[noreturn]] void storeError(Handle<XTerm const> R, CounterTransitionHandle T,
                               Handle<XTerm const> RAfter);
  /// The location under which T is filed; null for none.
  XControlLocation const *getXControlLocation(CounterTransitionHandle T) const;
  /// The top-level loop containing Location; null for none.
  XControlLocation const *getTopLevelParent(XControlLocation const *Location);
  /// The simplified infix text of T, for traces.
  std::string termString(Handle<XTerm const> T);

  //===--------------------------------------------------------------------===//
  // Passes that leave a loop
  //===--------------------------------------------------------------------===//

  /// Fills the columns of row I that follow the ranking functions' ones,
  /// one per loop of lastPasses: how RF grows on the entries into inner
  /// loops that a pass leaving that loop makes. False when one failed; the
  /// entries waiting for row I then fail too. Stops (true) where a
  /// post-term filled the row anew.
  bool setLastPassUpdates(unsigned I, Level const *RF);
  /// Adds to Summands, for each last-pass column of row I, its update
  /// times the entries into its loop.
  void addLastPassSummands(int I, std::vector<Handle<XTerm const>> &Summands);
  /// How often Loop can be entered, over the chain terms of the rows before
  /// I: those of the transitions of loopEntries' count, plus 1 for an entry
  /// that comes once. Throws when that is not known.
  Handle<XTerm const> getEntryCount(XControlLocation const *Loop, int I);

  //===--------------------------------------------------------------------===//
  // Recursive update dependencies
  //===--------------------------------------------------------------------===//

  /// Row K failed: every entry waiting for it fails with code 3.
  void propagateFailureToUpdatesDependingOnGivenRF(int K);
  /// Row K is finished with chain term Chain: the waiting entries get it in
  /// place of K's placeholder.
  void resolveUpdatesDependingOnGivenRF(int K, Handle<XTerm const> Chain);

  //===--------------------------------------------------------------------===//
  // Update terms and initial-value substitution
  //===--------------------------------------------------------------------===//

  /// Whether Start's value on entry to the nest is over values known
  /// there.
  bool startsOnEntry(Handle<XTerm const> Start);
  /// Whether every transition of the ranking functions before I and every
  /// entry of a pass leaving a loop either cannot raise C or sets it to
  /// After and resets After: only then may row I be filled from After.
  bool resetAlikeEverywhere(unsigned I, Handle<XTerm const> C,
                            Handle<XTerm const> After);

  /// How much ranking function I (RF) can grow when T, covered by ranking
  /// function J, runs; empty when T cannot make it larger. Seen, when given,
  /// holds the post-terms already treated for this column.
  Handle<XTerm const> getUpdateTerm(unsigned I, Level const *RF, int J,
                                    CounterTransitionHandle T, TermSet *Seen);
  /// The update of RF (ranking function I) on T, which can raise its
  /// component C to After: the steps of getUpdateTerm for one post-term.
  /// Rebased is set when row I was filled anew from After; the result is
  /// then empty.
  Handle<XTerm const> boundPostTerm(unsigned I, Level const *RF, int J,
                                    CounterTransitionHandle T,
                                    Handle<XTerm const> C,
                                    Handle<XTerm const> After, bool &Rebased);
  /// A bound of the post-term After of C over T under T's guard, over
  /// values fixed on entry: from the loop path's update of C, or from After
  /// itself; empty when neither is known to stay at or above After.
  Handle<XTerm const> boundUnderGuard(Handle<XTerm const> C,
                                      CounterTransitionHandle T,
                                      Handle<XTerm const> After);
  /// C with the variables that T sets for a new run of their (inner) loop
  /// replaced by those values, the others as before T; empty when T sets
  /// none of them.
  Handle<XTerm const> firstPassValue(Handle<XTerm const> C,
                                     CounterTransitionHandle T);
  /// Whether T sets V to a value that does not read V.
  bool setsAnew(CounterTransitionHandle const &T,
                Handle<XVariable const> const &V);
  /// Whether a transition of the nest sets V anew.
  bool setInTheNest(Handle<XVariable const> V);
  /// The values C starts a new run of its loop from when T starts one:
  /// firstPassValue of C, and of C read over the inner variables that RF's
  /// transitions identify with C's.
  TermSet firstPassValues(Level const *RF, Handle<XTerm const> C,
                          CounterTransitionHandle T);
  /// A bound of the value R over the whole loop nest; empty when none.
  /// Calls from outside (Depth 0, nothing visited) are memoised where the
  /// walk left the dependencies between rows as they were.
  Handle<XTerm const> substituteInitialValues(int I, Handle<XTerm const> R,
                                              int J, TermSet &Visited,
                                              int Depth);
  /// substituteInitialValues's walk, not memoised.
  Handle<XTerm const> walkInitialValues(int I, Handle<XTerm const> R, int J,
                                        TermSet &Visited, int Depth);
  /// The contribution of one change X of class Class on T: X itself for a
  /// reset, X times how often T can run for an increment; empty when that
  /// is not known.
  Handle<XTerm const> findOuterConstrainingLoop(int I, int J,
                                                Handle<XTerm const> X,
                                                CounterTransitionHandle T,
                                                UpdateClass Class);
  /// The number of the first ranking function covering T (or a transition
  /// equal to it); all bits set for none.
  unsigned getRankingFunction(CounterTransitionHandle T);

  //===--------------------------------------------------------------------===//
  // Update classification
  //===--------------------------------------------------------------------===//

  /// T after CT, over the values before CT.
  Handle<XTerm const> performCounterTransition(Handle<XTerm const> T,
                                               CounterTransitionHandle CT);
  /// T under the update of CT's loop path.
  Handle<XTerm const> performTransition(Handle<XTerm const> T,
                                        CounterTransitionHandle CT);
  /// T under the inverse of CT's variable elimination.
  Handle<XTerm const> localize(Handle<XTerm const> T,
                               CounterTransitionHandle CT);
  /// T under CT's variable elimination: over the outer variables that CT
  /// steps in place of the inner ones identified with them.
  Handle<XTerm const> overOuterVariables(Handle<XTerm const> T,
                                         CounterTransitionHandle CT);
  /// T stays fixed throughout the loop nest.
  bool isConstantReset(Handle<XTerm const> T);
  /// TAfter - T is the same before and after every transition.
  bool isConstantIncrement(Handle<XTerm const> T, Handle<XTerm const> TAfter);
  /// Whether the manager's root, which has no conditions, implies T.
  bool rootImplies(Handle<XTerm const> const &T);
  /// Whether T, with divisions or remainders over integer plain variables
  /// alone, is false at one of a few points of small values, and so
  /// implied by nothing. Whether a value written out over passes equals
  /// itself after another pass, or steps by the same amount, is such a
  /// question: the solver can take seconds to find a point where it fails
  /// that one of the first points tried shows.
  bool refutedAtSamplePoint(Handle<XTerm const> const &T);
  /// CT resets a symbolic variable of T.
  bool isReset(Handle<XTerm const> T, CounterTransitionHandle CT);
  /// CT can make T larger; TAfter is T's post-term over CT.
  bool rfIsUpdated(Handle<XTerm const> T, CounterTransitionHandle CT,
                   Handle<XTerm const> TAfter);
  /// rfIsUpdated's questions to the solver, remembered by what they ask
  /// (stepsNotAbove, increasesUnderGuards), not by transition.
  bool askRfIsUpdated(Handle<XTerm const> T, CounterTransitionHandle CT,
                      Handle<XTerm const> TAfter);
  /// Whether a step with divisions or remainders over the integer Unknowns
  /// (its plain variables) has a positive post-term TAfter above T at one
  /// of a few points of small values. The solver's search for such a point
  /// can take seconds where one of the first points tried has it; a step
  /// without one is left to the solver. A post-term of no numeric type (a
  /// sum a rewrite typed so) needs no positivity, as the solver's question
  /// has none.
  bool risesAtSamplePoint(Handle<XTerm const> const &T,
                          Handle<XTerm const> const &TAfter,
                          std::vector<Handle<XVariable const>> const &Unknowns);
  /// Whether Question holds at one of EvaluatedSamplePoints points of
  /// values of the integer Unknowns (from 0 for unsigned ones), the same
  /// points on every run: the first StepSamplePoints in [-20, 20], the
  /// rest up to 1000 in size. Its value is computed as the solver reads
  /// it; where it cannot be, the first points are asked of the solver over
  /// constants alone, if AskSolver.
  bool holdsAtSamplePoint(Handle<XTerm const> const &Question,
                          std::vector<Handle<XVariable const>> const &Unknowns,
                          bool AskSolver = true);
  /// How many points holdsAtSamplePoint asks the solver of where it
  /// cannot compute the question's value itself.
  static constexpr unsigned StepSamplePoints = 8;
  /// How many points holdsAtSamplePoint tries by computing the value.
  static constexpr unsigned EvaluatedSamplePoints = 256;
  /// Whether Guard, with Positive where that keeps it consistent, admits
  /// LocalAfter > Local.
  bool admitsIncrease(Handle<XConditionSet const> const &Guard,
                      Handle<XTerm const> const &Positive,
                      Handle<XTerm const> const &Local,
                      Handle<XTerm const> const &LocalAfter);
  /// admitsIncrease's question over Reached: the conditions the guard was
  /// Sliced to, else all of Guard's.
  bool askIncrease(Handle<XConditionSet const> const &Guard, bool Sliced,
                   std::vector<Handle<XTerm const>> const &Reached,
                   Handle<XTerm const> const &Positive,
                   Handle<XTerm const> const &Increase,
                   Handle<XTerm const> const &Local,
                   Handle<XTerm const> const &LocalAfter);
  /// Some counter transition can make T larger.
  bool rfIsUpdatedGlobally(Handle<XTerm const> T);
  /// Whether T's guard implies that T leaves Term no larger than it was.
  bool keepsAtMost(CounterTransitionHandle const &T,
                   Handle<XTerm const> const &Term);
  /// Classification through array accesses and pointer shadows: the update
  /// term (possibly empty) and whether it is a reset.
  std::pair<Handle<XTerm const>, bool>
  handleUpdatesAlaArray(int RFIndex, CounterTransitionHandle CT,
                        Handle<XTerm const> T, Handle<XTerm const> TAfter,
                        bool RaiseMaximum);
  /// An upper bound of T under CT's guard over variables defined on entry;
  /// empty when none.
  Handle<XTerm const> substituteSymbolicVariables(Handle<XTerm const> T,
                                                  CounterTransitionHandle CT);
  /// Marks the loops of ranking function RFIndex whose updates are not
  /// constant or come from another top-level loop.
  void addToLocationsWithNonConstUpdate(int RFIndex, CounterTransitionHandle CT,
                                        bool Compare);
  /// T with the self-increments of CT taken back.
  Handle<XTerm const> undoIncrements(Handle<XTerm const> T,
                                     CounterTransitionHandle CT);

  //===--------------------------------------------------------------------===//
  // State
  //===--------------------------------------------------------------------===//

  /// n rows of n entries and one more per loop of lastPasses; entry (i, j)
  /// is how ranking function i changes on the transitions ranking function
  /// j covers, entry (i, n + k) how it changes on the entries that passes
  /// leaving loop k make.
  std::vector<std::vector<Update>> updates;
  /// Accepts a post-term that lies over the loop's variables.
  TermChecker *overLoopVariablesChecker;
  /// Accepts terms over variables defined on entry to the nest; the
  /// symbolic variables are those it rejects.
  TermChecker *definednessChecker;
  XTermSimplifier simplifier;
  /// simplifier.apply(T), once per term object: the walks simplify the
  /// same post-terms (performCounterTransition hands out one object per
  /// term and transition) on every pass over the transitions.
  Handle<XTerm const> simplified(Handle<XTerm const> const &T);
  /// Memo of simplified, by term object.
  std::map<Handle<XTerm const>, Handle<XTerm const>> simplifiedTerms;
  XTermInfixWriter infixWriter;
  SymbolicVariableExtractor symbolicVariableExtractor;
  XTermVariableSubstitutor variableSubstitutor;
  /// The values of the variables on entry to the loop nest.
  Handle<XSubstitution const> initialSubstitution;
  /// Decides whether a ranking function's initial value enters its chain
  /// term.
  TermChecker *initialValueChecker;
  /// The highest ranking-function number whose update was a constant
  /// increment; the result printer reads it.
  int maxConstantIncrementRF;
  /// Defined at the header of the loop tree.
  IsDefined topLevelDefinedness;
  RecursiveUpdateDependencies dependencies;
  LoopTree const *loopTree;
  /// The location each counter transition is filed under (the first one).
  std::map<CounterTransitionHandle, XControlLocation const *>
      transitionLocations;
  XControlLocation const *recordedRFLoop;
  XControlLocation const *recordedUpdateLoop;
  XControlLocationMap<Handle<XTerm const>> boundCache;
  Handle<XTerm const> wholeBound;
  AssumptionSet assumptions;
  XControlLocationMap<AssumptionSet> locationAssumptions;
  /// The proof whose levels rankingFunctions points to, kept alive with
  /// the bounds that are read from it.
  Handle<SizeChangeSystem::RankingFunction const> proof;
  /// Per row, the code with which its chain term fails as a whole: rows from
  /// a failed ranking function on never got their updates, and a row whose
  /// component an uncovered transition can raise misses that change. 0 for
  /// a row that did neither.
  std::vector<int> rowErrorCodes;
  /// Per row filled anew from a post-term: that term and the value the
  /// component's loop starts from. The component takes the post-term's
  /// value before the transition that resets it, so the first reset hands
  /// on its value on entry to the nest, which no update of the row counts;
  /// the chain term adds each one's value on entry once.
  std::vector<std::vector<Handle<XTerm const>>> rebasedStarts;
  /// How many rows were filled anew from a post-term so far: a row's
  /// filling stops once a post-term has filled it.
  unsigned rebasedRows = 0;
  /// The counter transitions that no ranking function covers (the parts of
  /// the proof without a relation on a cycle). Outside every level's system
  /// such a transition runs at most once per entry into the nest; below a
  /// level, how often it runs is nowhere counted.
  std::vector<CounterTransitionHandle> uncoveredTransitions;
  /// The locations under which an uncovered transition below a level is
  /// filed, null standing for the whole nest when there is one.
  std::set<XControlLocation const *> uncountedLocations;
  /// Per location (null: the whole nest), the uncovered transitions outside
  /// every level filed under it.
  std::map<XControlLocation const *, unsigned> runsOnce;
  /// Per loop a pass of which may leave it, the entries into its inner
  /// loops that such a pass makes (no transitions of the system: they run
  /// once per entry into the loop), in the order of their columns.
  std::vector<
      std::pair<XControlLocation const *, std::vector<CounterTransitionHandle>>>
      lastPasses;
  /// Which transitions make the entries into each loop.
  LoopEntries loopEntries;
  /// Memos of isConstantReset and isConstantIncrement: the recursion of
  /// substituteInitialValues asks them of the same terms over and over, and
  /// each answer costs a solver question per counter transition. Every
  /// question goes to contexts that do not change during the analysis.
  std::map<Handle<XTerm const>, bool, XTerm::cmpXTerm> constantResets;
  /// Memo of rootImplies: the transitions that are paths through one loop
  /// give the same terms after their steps.
  std::map<Handle<XTerm const>, bool, XTerm::cmpXTerm> rootImplications;
  std::map<std::pair<Handle<XTerm const>, Handle<XTerm const>>, bool,
           XTerm::cmpXTermPair>
      constantIncrements;
  /// Memo of substituteInitialValues from outside, per row, column and
  /// term; an empty bound where the walk found none.
  std::map<std::pair<int, int>,
           std::map<Handle<XTerm const>, Handle<XTerm const>, XTerm::cmpXTerm>>
      initialValueBounds;
  /// Whether findOuterConstrainingLoop has read or set the dependencies
  /// between rows since the flag was last cleared: such a walk is not kept
  /// in initialValueBounds, as a later one may read them changed.
  bool touchedRowDependencies = false;
  /// Memo of the walks from outside that touched the dependencies between
  /// rows, per row, column and term, kept only while what they read stays
  /// put: the rows before and the waiting entries change only when a row
  /// starts, is finished or fails (clearRowWalks), and a walk again sets
  /// no dependency the first one has not set. Over whole functions every
  /// path through a loop is a transition of its own, and each asks again.
  std::map<std::pair<int, int>,
           std::map<Handle<XTerm const>, Handle<XTerm const>, XTerm::cmpXTerm>>
      rowWalkBounds;
  /// How often rowWalkBounds was cleared: a walk during which it was keeps
  /// its bound to itself.
  unsigned rowWalksCleared = 0;
  /// Forgets rowWalkBounds: the rows' dependencies or chain terms change.
  void clearRowWalks();
  /// Memo of getRankingFunction.
  std::map<CounterTransitionHandle, unsigned> transitionLevels;
  /// The covered transitions of each ranking function, for
  /// getRankingFunction; filled at its first call.
  std::vector<std::vector<CounterTransitionHandle>> coveredByLevel;
  /// Memo of performCounterTransition, per transition; empty for a term
  /// that the transition leaves as it is.
  std::map<CounterTransitionHandle,
           std::map<Handle<XTerm const>, Handle<XTerm const>, XTerm::cmpXTerm>>
      postTerms;
  /// Memo of rfIsUpdated, per transition and (term, post-term).
  std::map<CounterTransitionHandle,
           std::map<std::pair<Handle<XTerm const>, Handle<XTerm const>>, bool,
                    XTerm::cmpXTermPair>>
      updatedTerms;
  /// Answers of askRfIsUpdated's two questions by what they depend on: the
  /// step (term, post-term) alone, and the conditions of the guard with
  /// the localised step and the post-term. Over whole functions many
  /// transitions are paths with the same guard and the same step.
  std::map<std::pair<Handle<XTerm const>, Handle<XTerm const>>, bool,
           XTerm::cmpXTermPair>
      stepsNotAbove;

  /// The variables of steps renamed for stepsNotAbove.
  CanonicalVariables canonicalVariables;
  std::map<std::vector<Handle<XTerm const>>, bool, XTerm::cmpXTermSequence>
      increasesUnderGuards;
  /// Answers of admitsIncrease by the conditions it asks over, the
  /// increase and the positivity (the entry of index 1 holds those with
  /// one).
  std::map<std::vector<Handle<XTerm const>>, bool, XTerm::cmpXTermSequence>
      slicedIncreases[2];
  /// The contexts of the transitions' guards: the method asks one guard
  /// after the other, over and over, as it walks the ranking functions.
  AssumedGuardContexts guardContexts;
  /// Memo of the walks' bounds of a post-term under a transition's guard
  /// (substituteSymbolicVariables of the localised post-term), per
  /// transition; empty where there is none. The walks ask each transition
  /// again for every post-term of the same text.
  std::map<CounterTransitionHandle,
           std::map<Handle<XTerm const>, Handle<XTerm const>, XTerm::cmpXTerm>>
      walkGuardBounds;
  /// Memo of setInTheNest: the walks ask it of every variable of every
  /// term they bound.
  std::map<Handle<XVariable const>, bool> setInTheNestMemo;
  /// Memo of keepsAtMost, per transition: every post-term that may become
  /// a starting point asks it of the transitions of all later rows.
  std::map<CounterTransitionHandle,
           std::map<Handle<XTerm const>, bool, XTerm::cmpXTerm>>
      keptAtMost;
  /// The counter of the artificial loop around a whole function's nests;
  /// empty per loop nest.
  Handle<XVariable const> artificialCounter;

private:
  /// Every counter transition of the relation map, relation by relation.
  std::vector<CounterTransitionHandle> allCounterTransitions() const;
  /// The loop entry of Location in the result record; null for none.
  MirzelResult::LoopResult *loopResultOf(XControlLocation const *Location);
  /// Marks the result record for an assumption of kind Kind, the loop entry
  /// of Location too when it has one.
  void markAssumptionKind(XControlLocation const *Location, int Kind);
  void checkTime(char const *Stage);
  /// Adds the start value 0 of the artificial entry counter, when the
  /// nest has one, to initialSubstitution.
  void startArtificialCounter();
  /// Whether T enters a nest of a whole function from the function's
  /// entry, past the loops before the nest, and Term, over the values
  /// before T, reads a value without one on entry that an earlier loop
  /// left where no transition of the system sets it: anything but a
  /// top-level loop's header value or one of the nest that T enters.
  bool readsCarriedValue(CounterTransitionHandle const &T,
                         Handle<XTerm const> const &Term);
  /// Fills uncoveredTransitions, uncountedLocations and runsOnce.
  void findUncoveredTransitions();
  /// Throws through storeError when an uncovered transition can make the
  /// component of RF larger: no chain term counts that change.
  void checkUncoveredIncreases(Level const *RF);
  /// Throws PotentialBoundLoops unless every transition of ranking function
  /// I takes its component down by at least 1 from above 0 and no other
  /// transition of its system (those of the levels below it) can raise it:
  /// the chain term counts only the changes by earlier ranking functions.
  void checkOwnSteps(unsigned I);
};

} // namespace library
} // namespace mirzel

#endif // MIRZEL_LIBRARY_BOUNDS_THEBOUND_H
