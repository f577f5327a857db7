//===- TheBound3.h - The default bound method -------------------*- C++ -*-===//
//
// Turns the lexicographic ranking function of a loop nest into bounds. The
// constructor makes the bound terms: per counter transition that a level
// bounds, the level's component instantiated over the transition's inverse
// variable elimination. Everything else is computed on request and kept:
// which transitions may increase a norm, how each transition updates it
// (unchanged, increment, reset), and the resets and increments filed under
// the bound terms of the transitions that perform them. The bound of a norm
// is then its resets times their largest values plus its increments.
//
//===----------------------------------------------------------------------===//

#ifndef MIRZEL_LIBRARY_BOUNDS_THEBOUND3_H
#define MIRZEL_LIBRARY_BOUNDS_THEBOUND3_H

#include "library/counters/CounterSystem.h"
#include "library/counters/LoopEntries.h"
#include "library/counters/TransitionMaps.h"
#include "library/program/XAssumption.h"
#include "library/program/XControlLocationOrder.h"
#include "library/program/XProgram.h"
#include "library/program/XSubstitution.h"
#include "library/results/TheResult.h"
#include "library/results/XTermInfixWriter.h"
#include "library/solver/SMTContext.h"
#include "library/solver/XTermSimplifier.h"
#include "library/termination/SizeChangeSystem.h"
#include "library/terms/Handle.h"
#include "library/terms/XConstants.h"
#include "library/terms/XTerm.h"
#include "library/terms/XVariable.h"

#include <functional>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace mirzel {
namespace library {

class LoopTree;

class TheBound3 : public TheResult {
public:
  /// How a recursion over values reaches a value: as a part of the value
  /// under way (a summand bounded apart, a variable of an index), or as a
  /// source, what the value under way was set from or an amount added to it;
  /// a reset value is a source whose upper bound the value under way takes
  /// as its own. Only a source can bring a flow round to where it started.
  enum class Reach { Part, Source, ResetValue };

  typedef Handle<XTerm const> Term;
  /// Terms by structure.
  typedef std::set<Term, XTerm::cmpXTerm> TermSet;
  typedef Handle<CounterSystem::CounterTransition const> Transition;
  /// Counter transitions by identity (creation order).
  typedef std::set<Transition> TransitionSet;
  typedef std::set<Handle<XAssumption const>, XAssumption::CmpXAssumption>
      AssumptionSet;
  typedef std::set<Handle<XVariable const>> VariableSet;

  class Preprocessor;

  /// All updates of one program variable, one per counter transition.
  class XUpdates {
  public:
    /// How one transition changes a variable or a norm. The two terms are
    /// read only for increments and resets.
    class AnUpdate {
    public:
      enum Kinds : int { unchanged = 0, increment = 1, reset = 2 };

      int kind = unchanged;
      /// Resets: the value reset to, without its constant summands.
      Term resetPart;
      /// Increments: the amount added; resets: the amount added on top of
      /// resetPart (0 when nothing is).
      Term incrementPart;
    };

    XUpdates(TheBound3 *Owner, Handle<XVariable const> Variable)
        : boundMethod(Owner), variable(std::move(Variable)) {}

    /// The update of `variable` along T; not memoised (getUpdate is).
    /// Fails with code 13 when the change is neither additive nor a reset.
    Handle<AnUpdate> computeUpdate(Transition const &T);

    TheBound3 *boundMethod;
    Handle<XVariable const> variable;
    std::map<Transition, Handle<AnUpdate const>> transitionUpdates;

  private:
    /// Kind 2 with the value split into reset part and constant part.
    void setReset(AnUpdate &U, Term const &NewValue);
    /// Kind 1 for a non-zero difference, kind 0 for a zero constant one.
    void setDifference(AnUpdate &U, Term const &Difference);
  };

  /// The resets of a norm: per bound term of the resetting transitions, the
  /// values the norm is reset to and the amounts added on top of them.
  class XResets {
  public:
    class AReset {
    public:
      TermSet resetValues;
      std::map<Term, TermSet, XTerm::cmpXTerm> valueIncrements;
      /// The union of the sets of valueIncrements.
      TermSet addedTerms;
    };
    typedef std::map<Term, Handle<AReset>, XTerm::cmpXTerm> GroupMap;

    /// Files Value with the added amount Added under Key.
    void insert(Term const &Key, Term const &Value, Term const &Added);
    /// Merges Group into the group under Key.
    void insert(Term const &Key, Handle<AReset const> const &Group);

    GroupMap::const_iterator begin() const { return groups.begin(); }
    GroupMap::const_iterator end() const { return groups.end(); }
    size_t size() const { return groups.size(); }
    bool empty() const { return groups.empty(); }

    GroupMap groups;
  };

  /// The increments of a norm: per bound term of the incrementing
  /// transitions, the amounts they add, by origin. The norm's own
  /// transitions have the empty origin; amounts that flow in from another
  /// norm whose value the norm takes over (a value of a reset chain, say)
  /// have that norm as origin. The amounts of one origin are alternatives;
  /// those of different origins are added at different times (a counter's
  /// value now and, through a copy, its value of the last pass) and add up.
  class XIncrements {
  public:
    typedef std::map<Term, TermSet, XTerm::cmpXTerm> OriginMap;
    typedef std::map<Term, OriginMap, XTerm::cmpXTerm> AmountMap;

    void insert(Term const &Key, Term const &Amount) {
      amounts[Key][Term()].insert(Amount);
    }
    /// Takes over the increments of Origin, a norm whose value flows into
    /// Norm, the owner: Origin's own amounts under Origin, those it took
    /// over under their origins, so that what reaches the norm twice counts
    /// once. Norm's own amounts that come back through a cycle stay its own,
    /// as do the amounts under Shared, the keys of the transitions that
    /// hand Origin's value on: the values of a chain grow there by what one
    /// run adds around it.
    void addFlowsOf(XIncrements const &Other, Term const &Origin,
                    Term const &Norm, TermSet const &Shared = TermSet()) {
      for (auto const &Entry : Other.amounts)
        for (auto const &Flow : Entry.second) {
          Term From = Flow.first ? Flow.first : Origin;
          if ((Norm && From->compare(Norm) == 0) || Shared.count(Entry.first))
            From = Term();
          amounts[Entry.first][From].insert(Flow.second.begin(),
                                            Flow.second.end());
        }
    }

    AmountMap::const_iterator begin() const { return amounts.begin(); }
    AmountMap::const_iterator end() const { return amounts.end(); }
    size_t size() const { return amounts.size(); }
    bool empty() const { return amounts.empty(); }

    AmountMap amounts;
  };

  /// Walks RF and makes the bound terms. The maps belong to the termination
  /// proof and must outlive the object; LocationTransitions may be null.
  /// InitialValueChecker and ConstantChecker accept terms that the loop nest
  /// never changes
  /// (the pipeline passes its definedness checker of mode 1 and its checker
  /// of the nest's constants). EntryChecker, which may be null, accepts the
  /// terms that have a value on entry to the nest; EntryValues, which may be
  /// empty, gives those values over the variables defined before the nest.
  /// LastPassEntries, the counter system's entries into inner loops on the
  /// passes that leave a loop, may be null; it must outlive the object.
  TheBound3(Handle<SizeChangeSystem::RankingFunction const> RF,
            RelationTransitions &RelationTransitionMap,
            ComputationEnvironment &Environment,
            TermChecker *InitialValueChecker, TermChecker *ConstantChecker,
            TermChecker *EntryChecker, Handle<XSubstitution const> EntryValues,
            LoopTree const *Tree,
            CounterTransitionsOfLocation *LocationTransitions,
            Handle<XProgram const> Program,
            CounterTransitionsOfLocation const *LastPassEntries = nullptr);
  ~TheBound3() override;

  /// A fresh bound term for a transition that runs at most once per run of
  /// the transitions whose term is Entries (at most once when Entries is
  /// empty); no other transition shares it.
  Term makeRunOnceTerm(Term const &Entries);

  /// (rest, constant part) of T after simplification: the summands the
  /// constant checker accepts, and constants, make the constant part.
  std::pair<Term, Term> pullOutConstants(Term T);
  /// Files Constant as a constant part of Bound; a term that several levels
  /// (or locations) share keeps the largest of their parts.
  void addConstantPart(Term const &Bound, Term const &Constant);

  //===--------------------------------------------------------------------===//
  // Resets and increments of a norm
  //===--------------------------------------------------------------------===//

  /// Memoised; the first request classifies the norm. How says how the
  /// recursion reached the norm (see Reach).
  Handle<XResets> getResets(Term const &Norm, Reach How = Reach::Part);
  Handle<XIncrements> getIncrements(Term const &Norm, Reach How = Reach::Part);
  /// Classifies the changes of Norm along its may-increase transitions and
  /// stores its resets and increments. Fails with code 5 where Norm is
  /// reached as a source and its flow has come round (see OnValuePath).
  void determineChangeOf(Term const &Norm, Reach How = Reach::Part);
  /// determineChangeOf's work, without the bookkeeping of what it read.
  void determineChangeOfNorm(Term const &Norm);
  /// The bound term of T; empty when T has none.
  Term getPotential(Transition const &T) const;
  /// The transitions at Location and those passing through it; memoised.
  TransitionSet &getTransitionsUpdating(XControlLocation const *Location);
  /// The first location whose transitions include T; null when none.
  XControlLocation const *getLocation(Transition const &T) const;

  //===--------------------------------------------------------------------===//
  // Passes that leave a loop
  //===--------------------------------------------------------------------===//

  /// The entries into Location that passes leaving the loop around it make
  /// (counter transitions outside the system); memoised.
  TransitionSet &getLastPassEntries(XControlLocation const *Location);
  /// The bound terms whose potentials together count the entries into Loop
  /// (those of the transitions of loopEntries' count, the constant 1 for an
  /// entry that comes once). Fails with code 8 when such a transition has
  /// no bound term, or when no way into Loop is known.
  TermSet const &getEntryKeys(XControlLocation const *Loop);
  /// The passes of Loop's body that leave Loop, which no transition of Loop
  /// counts: one per entry when a pass may leave it. Empty when there are
  /// none.
  Term LastPassBound(XControlLocation const *Loop);

  //===--------------------------------------------------------------------===//
  // Updates
  //===--------------------------------------------------------------------===//

  /// The update of V along T; memoised.
  Handle<XUpdates::AnUpdate const> getUpdate(Transition const &T,
                                             Handle<XVariable const> const &V);
  /// The update of Norm along T, composed from the updates of the variables
  /// of [First, Last) (the norm's variables at its nearest location).
  template <typename It>
  XUpdates::AnUpdate getUpdate(Transition const &T, Term const &Norm, It First,
                               It Last);
  /// An upper bound of T over values on entry, from the bounds of the
  /// values the nest changes, where T is monotone in them with known sign;
  /// empty otherwise.
  Term boundChangingTerm(Term const &T);
  /// Whether a term holds a value the nest may change (one that neither the
  /// initial-value checker nor the constant checker accepts).
  std::function<bool(Term const &)> changesInNest();
  /// Range(upper bound of -V, upper bound of V), typed Type.
  Term getRange(XType const *Type, Handle<XVariable const> const &V);

  //===--------------------------------------------------------------------===//
  // May-increase test and resetting paths
  //===--------------------------------------------------------------------===//

  /// Fills Norm's entry of mayIncreaseTransitions among the transitions
  /// updating Location; nothing when Norm has an entry.
  void determineMayIncrease(Term const &Norm, XControlLocation const *Location);
  /// Follows the values of Source that are themselves reset on every
  /// transition of [First, Last) to the values they can be reset to, and
  /// files those under Source's keys in Target; the increments met on the
  /// way go to Increments. Offset, when given, is what the norm holds on
  /// top of Source's value, added to every value filed. Norm, when given,
  /// is the norm that owns Target and Increments.
  template <typename It>
  void
  computeResettingPaths(Handle<XResets> Source, It First, It Last,
                        Handle<XResets> Target, Handle<XIncrements> Increments,
                        Term const &Offset = Term(), Term const &Norm = Term());

  //===--------------------------------------------------------------------===//
  // Bound evaluation
  //===--------------------------------------------------------------------===//

  /// How often the transitions whose bound term is T can run: its resets
  /// times the largest values it is reset to, plus its increments. A term of
  /// Stop counts once. Memoised when Stop is null or empty.
  Term PotentialBound(Term const &T, TermSet const *Stop);
  /// The increments of T, each times how often it happens; empty when T has
  /// none.
  Term IncrementBound(Term const &T, TermSet const *Stop);
  /// The largest value E can take, over values on entry; memoised. Where E
  /// is reached as a source and its flow has come round (see OnValuePath),
  /// it fails with code 6, unless E is a reset value that comes round
  /// through reset values alone and at most as large as it left: then the
  /// round opens (see OpenRound) and E gives the empty handle, no value of
  /// its own.
  Term ExpressionUpperBound(Term E, Reach How = Reach::Part);
  /// The maximum of [First, Last); 0 for no term. With UseUpperBounds, of
  /// their upper bounds: the terms are values that the value under way is
  /// reset to. A value that came round gives no term; the empty handle when
  /// none is left.
  template <typename It>
  Term computeMax(It First, It Last, bool UseUpperBounds);
  /// How often Location is visited. Fails with code 1 when one of its
  /// transitions has no bound term.
  Term ReachabilityBound(XControlLocation const *Location);
  /// How often the transitions of the whole loop nest run.
  Term OverAllBound();

  //===--------------------------------------------------------------------===//
  // Bound text and assumptions
  //===--------------------------------------------------------------------===//

  /// The bound text of Location (of the whole loop nest when null), with the
  /// assumptions it rests on.
  std::string toString(XControlLocation const *Location, int Indent) override;
  Term getBound(XControlLocation const *Location) override;
  /// The assumptions of the levels that cover Location (all levels when
  /// null); marks their kinds in the result record.
  AssumptionSet &getAssumptions(XControlLocation const *Location);
  /// Whether the solver shows Invariant, a comparison of a side known on
  /// entry with a side bounded through ExpressionUpperBound. Never fails.
  bool proveInvariant(Term const &Invariant);

  //===--------------------------------------------------------------------===//
  // Reaching variables
  //===--------------------------------------------------------------------===//

  /// The variables whose values flow into V through the updates at V's
  /// defining location, V included; recomputed.
  void computeReachingVariables(Handle<XVariable const> const &V);
  VariableSet &getReachingVariables(Handle<XVariable const> const &V);
  /// Whether A reaches B.
  bool isReaching(Handle<XVariable const> const &A,
                  Handle<XVariable const> const &B);
  /// Prints the first variable of T that V reaches.
  void checkOnCyclicDependencies(Term const &T,
                                 Handle<XVariable const> const &V);

  TermChecker *initialValueChecker;
  XTermSimplifier simplifier;
  XTermInfixWriter infixWriter;
  /// Accepts terms that the loop nest never changes.
  TermChecker *constantChecker;
  /// Accepts the terms that have a value on entry to the loop nest; those
  /// the nest changes start from that value.
  TermChecker *entryChecker;
  Handle<XSubstitution const> entryValues;
  /// The key under which the values on entry are filed: entering the nest
  /// happens once, as the artificial entry counter of a whole function's
  /// nests says.
  Term entryCounter;
  /// The nest's outermost loop location when no counter transition enters
  /// the nest (it is the root of the loop tree): the entry counts once
  /// there, as an entering transition would. Null otherwise.
  XControlLocation const *enteredLocation;
  Handle<XProgram const> program;
  /// Per norm, the counter transitions on which it may increase.
  std::map<Term, TransitionSet, XTerm::cmpXTerm> mayIncreaseTransitions;
  /// The bound term of each bounded counter transition; an empty term for
  /// a transition no level bounds.
  std::map<Transition, Term> transitionBounds;
  XControlLocationMap<TermSet> locationBoundTerms;
  /// Locations with a counter transition that has no bound term.
  XControlLocationSet unboundedLocations;
  /// The bound terms of the SCC levels and of the edge-free parts that
  /// run once.
  TermSet boundTerms;
  /// The terms of makeRunOnceTerm, with the term whose runs they follow.
  std::map<Term, Term, XTerm::cmpXTerm> runOnceTerms;
  /// Per level of a reset chain (its resets object) and key of its resets,
  /// the key under which the norms the chain resets file them (see
  /// levelKey), and the set of those keys.
  std::map<XResets const *, std::map<Term, Term, XTerm::cmpXTerm>> levelKeys;
  TermSet levelKeyTerms;
  /// The constant summands split off the component a bound term came from;
  /// for a term several components gave, the largest of their parts.
  std::map<Term, Term, XTerm::cmpXTerm> constantParts;
  /// The level's assumptions over the variables of the bound term's
  /// transition.
  std::map<Term, AssumptionSet, XTerm::cmpXTerm> boundTermAssumptions;
  // Memos of the bound evaluation.
  std::map<Term, Term, XTerm::cmpXTerm> potentialBounds;
  std::map<Term, Term, XTerm::cmpXTerm> expressionUpperBounds;
  Term overAllBoundCache;
  /// Memo of getTransitionsUpdating.
  XControlLocationMap<TransitionSet> updatingTransitions;
  /// Per bound term, the transitions outside its level that run before or
  /// around it: only these can add to it. A term that several levels (or
  /// locations) share has the transitions incoming to any of them.
  std::map<Term, TransitionSet, XTerm::cmpXTerm> incomingTransitions;
  std::map<Handle<XVariable const>, VariableSet> reachingVariables;
  // The assumptions of the printed bounds.
  bool allAssumptionsComputed;
  AssumptionSet assumptions;
  XControlLocationMap<AssumptionSet> assumptionsAtLocation;
  /// Memos of the classification, per norm.
  std::map<Term, Handle<XResets>, XTerm::cmpXTerm> resets;
  std::map<Term, Handle<XIncrements>, XTerm::cmpXTerm> increments;
  /// The norms whose classification is under way, innermost last. A norm's
  /// entries are stored before the values of its reset chains are merged
  /// into them, so that chains leading back to it end; a norm classified
  /// meanwhile may read them unfinished.
  std::vector<Term> classifying;
  /// A reset value with the key it is filed under.
  typedef std::pair<Term, Term> KeyedValue;
  /// What a norm's entries cover: its reset values by key and the keys of
  /// its increments. The amounts added are left out: around a cycle of
  /// reset chains they come back as what the norm counts as increments.
  struct EntrySnapshot {
    std::set<KeyedValue, XTerm::cmpXTermPair> resetValues;
    TermSet incrementKeys;
  };
  /// A read of a norm's entries while a classification was under way, by
  /// the norm then classified innermost; where the source's own
  /// classification was under way too, with what they held then.
  struct ClassificationRead {
    Term reader;
    Term source;
    bool unfinished;
    EntrySnapshot then;
  };
  std::vector<ClassificationRead> classificationReads;
  /// Norms without sound entries, with the failure their requests raise:
  /// those whose classification failed after storing their entries, and
  /// those that read unfinished entries which then got resets or
  /// increments the reader lacks.
  std::map<Term, int, XTerm::cmpXTerm> failedNorms;
  /// The memos of the bound evaluation filled while a classification was
  /// under way; dropped when a norm they may rest on fails.
  std::vector<Term> unsettledPotentials, unsettledExpressions;
  /// The analysis's loop tree; may be null.
  LoopTree const *loopTree;
  /// Per loop whose passes may leave it, the entries into its inner loops
  /// on such passes; may be null.
  CounterTransitionsOfLocation const *lastPassEntries;
  /// Memo of getLastPassEntries, and the loop each entry leaves.
  XControlLocationMap<TransitionSet> lastPassEntriesOf;
  std::map<Transition, XControlLocation const *> lastPassLoops;
  /// Which transitions make the entries into each loop.
  LoopEntries loopEntries;
  /// Memo of getEntryKeys.
  XControlLocationMap<TermSet> entryKeys;
  /// One Range symbol per result type, so that equal ranges compare equal.
  std::map<XType const *, Handle<XVariable const>> rangeVariables;
  std::map<Handle<XVariable const>, Handle<XUpdates>> updates;
  /// Per norm (its resets object), the values its resetting paths have
  /// expanded: a value met again is filed instead, so that paths that lead
  /// back to themselves end.
  std::map<Handle<XResets>, TermSet> expandedResetValues;
  /// How deep resetting paths are expanded within one another. A value
  /// reset to itself plus a changing amount (v := v + i) expands into a new
  /// value on every level, so only this depth ends such a path.
  unsigned resettingPathDepth = 0;
  /// Per norm, the solver context of its level's assumptions. All contexts
  /// of the may-increase test hang below the root of the environment's
  /// manager and share its solver.
  std::map<Term, Handle<SMTContext>, XTerm::cmpXTerm> assumptionContexts;
  /// A norm and its value after a step, compared structurally.
  typedef std::pair<Term, Term> Step;
  /// Per norm and new value, the answer in the norm's assumption context.
  /// Over whole functions the entry of every later loop resets the norms of
  /// the loops before it to the same values; the context depends on the
  /// norm alone, so each such question goes to the solver once.
  std::map<Step, SizeChangeKinds::sizeChange, XTerm::cmpXTermPair>
      assumedSizeChanges;
  /// Per transition guard, the context in which the may-increase test asks
  /// again when the assumptions decide nothing: the test asks the guards
  /// of a location's transitions one after the other, for one norm after
  /// the other.
  AssumedGuardContexts guardContexts;

  //===--------------------------------------------------------------------===//
  // Values under way
  //===--------------------------------------------------------------------===//

  /// A value whose upper bound, classification or resetting path is under
  /// way: the value, simplified, and the parts of it that the nest changes
  /// (its variables and the memory it reads, compared structurally).
  struct ValueUnderWay {
    Term value;
    TermSet changingParts;
    /// Whether it is the upper bound that is under way, and how the value
    /// was reached.
    bool bounded = false;
    Reach how = Reach::Part;
  };
  /// The values under way, outermost first. Each one was reached from the
  /// one before it; the potential bound of a bound term starts a new stretch
  /// (it follows how often transitions run, not values), which begins at
  /// pathStart.
  std::vector<ValueUnderWay> valuePath;
  std::size_t pathStart = 0;
  /// Keeps a value on the path while its recursion runs. A source that
  /// comes round (see comesRound), or any value once the path is full,
  /// fails with Code instead.
  class OnValuePath {
  public:
    OnValuePath(TheBound3 &Owner, Term const &Value, Reach How, int Code);
    /// The same for an entry that valueUnderWay made.
    OnValuePath(TheBound3 &Owner, ValueUnderWay Entry, int Code);
    /// Enters an entry that valueUnderWay made and comesRound let pass.
    OnValuePath(TheBound3 &Owner, ValueUnderWay Entry);
    ~OnValuePath() { owner.valuePath.pop_back(); }
    OnValuePath(OnValuePath const &) = delete;
    OnValuePath &operator=(OnValuePath const &) = delete;

  private:
    TheBound3 &owner;
  };
  /// Opens a new stretch of the path for the potential bound of a bound
  /// term, and closes it again. No round outlives its stretch: one that a
  /// failure left open goes with it.
  class PathStretch {
  public:
    explicit PathStretch(TheBound3 &Owner)
        : owner(Owner), savedStart(Owner.pathStart),
          savedRounds(Owner.openRounds.size()) {
      Owner.pathStart = Owner.valuePath.size();
    }
    ~PathStretch() {
      owner.pathStart = savedStart;
      owner.openRounds.resize(savedRounds);
    }
    PathStretch(PathStretch const &) = delete;
    PathStretch &operator=(PathStretch const &) = delete;

  private:
    TheBound3 &owner;
    std::size_t savedStart;
    std::size_t savedRounds;
  };
  /// A round of reset values that came back to the value at valuePath[root]
  /// (its upper bound under way): the value it came back as is at most
  /// `offset` larger than the root's value at the same time, plus what the
  /// values between added on the way back down. Where the round, once
  /// closed at its root, adds at most 0, it gives the root nothing beyond
  /// its other values: every value it hands round was the root's before, no
  /// larger. Until then the upper bounds of the values between rest on the
  /// root's and are not kept.
  struct OpenRound {
    std::size_t root;
    ExactInteger offset{0};
  };
  std::vector<OpenRound> openRounds;
  /// How many upper bounds ended resting on one under way, and were not
  /// kept: each is computed again on every path that reaches it, and values
  /// handed among many others have paths without number. Past a limit
  /// rounds no longer open (and fail as any other value that comes round).
  std::size_t roundBoundsComputed = 0;
  /// Whether openRound is bounding the difference of a value come round to
  /// its root; no round opens meanwhile.
  bool roundDifferenceUnderWay = false;
  /// Opens a round for Entry, a reset value whose upper bound was asked
  /// for: where it is the value of an upper bound under way (SameValue), or
  /// comes round to one, through upper bounds of reset values alone, and is
  /// at most a constant larger than it. False when it does not.
  bool openRound(ValueUnderWay const &Entry, bool SameValue);
  /// Value as the path holds it, reached How; Bounded when its upper bound
  /// is under way.
  ValueUnderWay valueUnderWay(Term const &Value, Reach How = Reach::Part,
                              bool Bounded = false);
  /// Whether a source comes round: a different value of this stretch has
  /// the same changing parts, so that the flow that reached it started from
  /// what it reaches again, and every round names a new value (v2 to v3 - o
  /// to v2 - 2 * o ...).
  bool comesRound(ValueUnderWay const &Entry) const;
  /// Whether the path holds as many values as it may.
  bool pathFull() const;

private:
  /// Notes a read of Norm's stored entries while a classification is under
  /// way; throws the failure of a failed norm.
  void noteRead(Term const &Norm);
  /// What Norm's entries cover as they stand.
  EntrySnapshot snapshotEntries(Term const &Norm) const;
  /// Whether Reader, whose entries cover Own, has Reset already: as its own
  /// or as one it handed on and gets back around a cycle of reset chains.
  bool holdsReset(Term const &Reader, EntrySnapshot const &Own,
                  KeyedValue const &Reset) const;
  /// At the end of the outermost classification: a norm that read
  /// unfinished entries which then got more than its own values back, or
  /// whose classification failed, fails, and with it every norm that read
  /// its entries.
  void settleClassification();
  /// The context in which the may-increase test decides Norm's changes.
  Handle<SMTContext> const &assumptionContext(Term const &Norm);
  Handle<SMTContext> const &
  guardContext(Handle<XConditionSet const> const &Guard);
  /// For a term without resets: returns when it is known on entry and
  /// nothing outside its level may grow it (it contributes 0), fails
  /// otherwise. Report writes what was
  /// found to standard output first.
  void boundUnresetTerm(Term const &T, Term const &Increments, bool Report);
  /// The value that T, which the nest changes, has on entry to the nest,
  /// over values defined before it; empty when T has none or the nest never
  /// changes T.
  Term entryValue(Term const &T);
  /// The key under which a norm that takes over the value of Level on
  /// [First, Last) files Level's resets under Key. A reset of Level on
  /// other transitions (its entry among them) is handed on by a later run
  /// of [First, Last), and each level hands on its own: the key is then one
  /// of Level's own, which runs as often as Key, so that the resets of the
  /// levels add up. Resets on [First, Last) are the chain's own and keep
  /// their key.
  template <typename It>
  Term levelKey(Handle<XResets> const &Level, Term const &Key, It First,
                It Last);
  /// The keys under which the resets and increments of the transitions of
  /// [First, Last) are filed.
  template <typename It> TermSet chainKeys(It First, It Last);
  /// Files V of group A under Key in Target, with the largest of the
  /// amounts added to V there (0 when none) plus Offset, when given.
  void fileResetValue(Handle<XResets> const &Target, Term const &Key,
                      XResets::AReset const &A, Term const &V,
                      Term const &Offset = Term());
  /// The largest of the amounts that group A adds to V; empty when none.
  Term addedToValue(XResets::AReset const &A, Term const &V) const;
  /// A + B, either of which may be empty (for 0); A itself when B is 0 or
  /// empty, and empty when the sum is a constant of at most 0.
  Term addOffset(Term const &A, Term const &B);
};

} // namespace library
} // namespace mirzel

#endif // MIRZEL_LIBRARY_BOUNDS_THEBOUND3_H
