//===- CounterSystemCreator.h - Builder of a counter system -*- C++ -*-===//
//
// The builder turns the program model of one loop nest into its transition
// system and counter system. It lives on the stack of one build. Its steps
// are spread over several source files: the run over the loop tree
// (CounterSystemCreator.cpp), the data flow between loops
// (DataFlowBetweenLoops.cpp), the split of path conditions into guards and
// potential guards (GuardManager.cpp), the unrolling of inner loops
// (Unrolling.cpp), their summaries (Summaries.cpp,
// TransitiveClosureSummaries.cpp), the identification of inner-loop
// variables with outer ones (Identification.cpp) and the transitions of one
// loop path (LoopPathTransition.cpp).
//
//===----------------------------------------------------------------------===//

#ifndef MIRZEL_LIBRARY_COUNTERS_COUNTERSYSTEMCREATOR_H
#define MIRZEL_LIBRARY_COUNTERS_COUNTERSYSTEMCREATOR_H

#include "common/MirzelResult.h"
#include "library/counters/CounterSystem.h"
#include "library/counters/PathSubstitutors.h"
#include "library/counters/TransitionMaps.h"
#include "library/program/XConditionSet.h"
#include "library/program/XControlLocationOrder.h"
#include "library/program/XProgram.h"
#include "library/program/XTermRewriters.h"
#include "library/termination/SizeChangeSystem.h"
#include "library/terms/Handle.h"
#include "library/terms/XMemory.h"
#include "library/terms/XTerm.h"

#include <list>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>

namespace mirzel {

namespace LLVMInterface {
class LLVMXProgramCreator2;
} // namespace LLVMInterface

namespace library {

class ComputationEnvironment;
class LoopTree;
class SMTContext;
class SMTContextManager;
class XTypeManager;

class CounterSystemCreator {
public:
  /// Splits the conditions of condition sets into those readable at one
  /// loop location (guards) and those over values of inner locations of the
  /// path (potential guards). Each set is split once, its ancestors first.
  class GuardManager {
  public:
    typedef std::set<Handle<XTerm const>> TermSet;
    typedef TermSet::const_iterator const_iterator;

    GuardManager(XControlLocation const *Location,
                 CounterSystemCreator *Creator);
    GuardManager(GuardManager const &) = delete;
    GuardManager &operator=(GuardManager const &) = delete;

    /// The guards of CS (with those of its ancestors).
    const_iterator begin(Handle<XConditionSet const> CS);
    const_iterator end(Handle<XConditionSet const> CS);
    /// The potential guards of CS (with those of its ancestors).
    const_iterator pguard_begin(Handle<XConditionSet const> CS);
    const_iterator pguard_end(Handle<XConditionSet const> CS);

    /// Splits CS unless it is split already, its ancestors first.
    void _compute(Handle<XConditionSet const> CS);

    std::map<Handle<XConditionSet const>, TermSet> guards;
    std::map<Handle<XConditionSet const>, TermSet> pguards;
    /// The condition sets whose entries are complete.
    std::set<Handle<XConditionSet const>> computed;
    XControlLocation const *location;
    /// Supplies the shadow environment of the nest.
    CounterSystemCreator *creator;
  };

  CounterSystemCreator(
      XControlLocation const *Location, XTypeManager &TypeManager,
      Handle<XMemoryState> MemoryState, SMTContextManager &ContextManager,
      long StartTime, std::string Name,
      CounterTransitionsOfLocation &CounterTransitionsOfLocation,
      LLVMInterface::LLVMXProgramCreator2 &Creator, MirzelResult *Result,
      Handle<XShadowEnvironment> ShadowEnvironment,
      ComputationEnvironment &Environment,
      XControlLocation const *EntryLocation);
  CounterSystemCreator(CounterSystemCreator const &) = delete;
  CounterSystemCreator &operator=(CounterSystemCreator const &) = delete;

  typedef SizeChangeSystem::SizeChangeRelation SizeChangeRelation;
  typedef TransitionSystem::Transition Transition;
  typedef CounterSystem::CounterTransition CounterTransition;
  /// Paths, terms and transitions in creation order.
  typedef std::set<Handle<XPath const>> PathSet;
  typedef std::set<Handle<XTerm const>> TermSet;
  typedef std::set<Handle<Transition>> TransitionSet;
  typedef std::set<Handle<CounterTransition const>> CounterTransitionSet;
  typedef std::set<Handle<XVariable const>> VariableSet;
  /// The identifications of one loop: inner variable -> outer variable.
  typedef std::set<Handle<XSubstitution const>, XSubstitution::cmpSubstitution>
      IdentificationSet;

  /// The inner loop whose first iteration an unrolled path carries, and the
  /// values its variables have when the path enters it, before that
  /// iteration. No loop for a path that is not unrolled.
  struct UnrolledIteration {
    UnrolledIteration() : loop(nullptr) {}
    XControlLocation const *loop;
    Handle<XSubstitution const> entryValues;
  };

  /// What the identification step makes of one loop path.
  struct PathStep {
    /// The new values at the end of the path, with the entry values of the
    /// inner loops' variables; the update of the path's transitions.
    Handle<XSubstitution> update;
    /// The update with identified inner variables replaced by their entry
    /// values; what the counter transitions instantiate.
    Handle<XSubstitution> stepSubstitution;
    /// How the inner loops on the path change their variables; they become
    /// conditions of the transition's guard.
    TermSet summaryTerms;
    std::list<Handle<SizeChangeSystem const>> transitiveClosureSummaries;
    /// The iteration of an inner loop that the path carries, if any.
    UnrolledIteration unrolled;
  };

  /// The consistent and the inconsistent transitions of one loop path.
  typedef std::pair<TransitionSet, TransitionSet> TransitionSets;

  /// One run: the transition system and counter system of the nest below
  /// `location`. Call once per builder.
  Handle<CounterSystem const> getCounterSystem();

  /// Fills dataFlowInto over the environment's loop tree, and the loops'
  /// dataFlowFrom entries in the result record.
  void computeDataFlowBetweenLoops();

  /// Whether P, a loop path of L, cannot pass an inner loop without running
  /// it: its conditions contradict every inner loop on it leaving its
  /// variables as it entered them.
  bool pathNeedsUnrolling(Handle<XPath const> P, XControlLocation const *L);
  /// The inner loop whose first iteration P must contain (the one with the
  /// fewest loop paths first), or null.
  XControlLocation const *findLoopToUnroll(Handle<XPath const> P,
                                           XControlLocation const *L);
  /// P with one iteration of the inner loop K taken along, one path per
  /// loop path of K; those that need no further iteration of K when there
  /// are such. P itself when K has no loop paths.
  PathSet unroll(Handle<XPath const> P, XControlLocation const *L,
                 XControlLocation const *K);

  /// How the loop at K changes its variables over any number of its
  /// iterations, those of the loops inside it included. Computed once.
  Handle<SizeChangeRelation const> getSummary(XControlLocation const *K);
  /// Adds to Terms the comparisons of Relation between the values after the
  /// inner loop and those on entry, which Entry gives.
  void addSummaryToSet(Handle<SizeChangeRelation const> Relation,
                       TermSet &Terms, Handle<XSubstitution const> Entry);
  /// Copies the guards of CS and its ancestors into Relation; implied
  /// guards only when Context implies them.
  void addGuardsToSCR(Handle<XConditionSet const> CS,
                      Handle<SizeChangeRelation> Relation,
                      Handle<SMTContext> Context);

  /// The reflexive transitive closure of the relations of K's loop paths as
  /// a system of one location, over K's non-boolean variables and the values
  /// K's steps may reset them to. The caller memoises it in summariesTC.
  Handle<SizeChangeSystem const> computeSummaryTC(XControlLocation const *K);
  /// Adds the facts of one closure relation to C as comparisons between the
  /// values after the inner loop and those on entry, which Substitutor
  /// gives.
  void
  addSizeChangeRelationToConditionSet(Handle<XConditionSet> C,
                                      Handle<SizeChangeRelation const> Relation,
                                      XPathSubstitutor2 &Substitutor);

  /// The identification step for the loop path P of L: adds the inner
  /// loops' variables to `variables`, identifies them with L's where they
  /// carry one through the inner loop, records the identifications of the
  /// inner loops and collects their summaries. When P carries the first
  /// iteration of an inner loop (Unrolled), the update gives that loop's
  /// variables their values before the iteration, so that the inner loop's
  /// own bound counts it; guard and summary speak of the values after it.
  PathStep identifyInnerLoopVariables(
      XControlLocation const *L, Handle<XPath const> P,
      bool StillNeedsUnrolling, bool WithholdIdentification,
      UnrolledIteration const &Unrolled = UnrolledIteration());
  /// The transitions of the loop path P of L, sorted by the consistency of
  /// their guards and counted in the result record. DefinedAtL decides which
  /// rewritten potential guards are kept.
  TransitionSets makeTransitions(XControlLocation const *L,
                                 Handle<XPath const> P, PathStep const &Step,
                                 bool StillNeedsUnrolling,
                                 TermChecker &DefinedAtL);

  /// A location with at least one path from itself.
  static bool isLoopLocation(XControlLocation const *L);

  /// The root of the nest: the function entry's location in whole-function
  /// mode, the loop header's otherwise.
  XControlLocation const *location;
  XTypeManager &typeManager;
  Handle<XMemoryState> memoryState;
  SMTContextManager &contextManager;
  /// Wall-clock seconds at the start of the analysis.
  long startTime;
  std::string name;
  /// The caller's output map.
  CounterTransitionsOfLocation &counterTransitionsOfLocation;
  /// The front end; supplies the program of the nest.
  LLVMInterface::LLVMXProgramCreator2 &creator;
  MirzelResult *result;
  Handle<XShadowEnvironment> shadowEnvironment;
  /// Supplies the loop tree.
  ComputationEnvironment &environment;
  int numberOfPaths = 0;
  /// Where the entry paths of the top-level loops start; null in
  /// per-loop-nest mode.
  XControlLocation const *entryLocation;
  /// Loop location -> the inner loops whose values flow into its paths.
  XControlLocationMap<XControlLocationSet> dataFlowInto;
  /// The summary of each inner loop, once computed.
  XControlLocationMap<Handle<SizeChangeRelation const>> summaries;
  XControlLocationMap<Handle<SizeChangeSystem const>> summariesTC;

  // The working state of one run.

  /// The root's variables, the artificial counter and every inner-loop
  /// variable met on a path.
  VariableSet variables;
  TransitionSet transitions;
  TransitionSet inconsistentTransitions;
  CounterTransitionSet counterTransitions;
  /// Per loop that a pass of its body may leave, the entries into its inner
  /// loops on such a last pass.
  XControlLocationMap<CounterTransitionSet> lastPassEntries;
  /// Loops that the artificial outer loop gave their only transition.
  XControlLocationSet finishedLocations;
  /// Per loop, the identifications its transitions are repeated under.
  XControlLocationMap<IdentificationSet> identificationsOfLocation;
  /// Per inner loop, its variables that a carried first iteration or a
  /// pass that leaves the loop around starts, with the values they start
  /// from. Where an identification maps such a variable to another value,
  /// the inner loop runs over its own variables as well.
  XControlLocationMap<
      std::vector<std::pair<Handle<XVariable const>, Handle<XTerm const>>>>
      otherStarts;
  /// Serves every identification test.
  std::unique_ptr<GetNearestDefinedVariable> nearestDefinedVariable;

private:
  /// Throws a TimeOutException carrying Stage when the time is up.
  void checkTime(char const *Stage) const;
  /// The result entry of L; null when the pipeline registered none.
  MirzelResult::LoopResult *loopResult(XControlLocation const *L) const;
  /// The program of the nest.
  Handle<XProgram const> program() const;
  /// Entry transitions of the top-level loops under a counter that allows
  /// one step.
  void addArtificialOuterLoop();
  /// The transitions and counter transitions of the loop paths of one node
  /// of the loop tree.
  void processLoop(XControlLocation const *L);
  /// The entries into L's inner loops that a pass of L's body which leaves
  /// L may make, for lastPassEntries.
  void addLastPassEntries(XControlLocation const *L);
  /// Whether the entry value T of the inner variable V at X carries an
  /// outer variable of L through the inner loop; if so, Outer and
  /// EntryValue are set.
  bool identifies(Handle<XVariable const> V, Handle<XTerm const> T,
                  XControlLocation const *X, XControlLocation const *L,
                  Handle<XPathSubstitution const> const &PS,
                  Handle<XSubstitution const> const &AtL,
                  XPathSubstitutor &ToStart, bool WithholdIdentification,
                  Handle<XVariable const> &Outer,
                  Handle<XTerm const> &EntryValue);
  /// Whether C is inconsistent, asked on a context that is not cached.
  bool isInconsistentOnce(Handle<XConditionSet const> C);
};

} // namespace library

namespace LLVMInterface {

/// Builds the counter system of the nest whose outermost location is Root
/// and files its counter transitions under their loops in
/// CounterTransitionsOfLocation. EntryLocation is where the entry paths of
/// the top-level loops start in whole-function mode (null per loop nest).
/// Throws TimeOutException* when the analysis runs out of time.
Handle<library::CounterSystem const> createCounterSystem(
    library::XControlLocation const *Root, library::XTypeManager &TypeManager,
    Handle<library::XMemoryState> MemoryState,
    library::SMTContextManager &ContextManager, long StartTime,
    std::string Name,
    library::CounterTransitionsOfLocation &CounterTransitionsOfLocation,
    LLVMXProgramCreator2 &Creator, MirzelResult *Result,
    Handle<library::XShadowEnvironment> ShadowEnvironment,
    library::ComputationEnvironment &Environment,
    library::XControlLocation const *EntryLocation);

} // namespace LLVMInterface
} // namespace mirzel

#endif // MIRZEL_LIBRARY_COUNTERS_COUNTERSYSTEMCREATOR_H
