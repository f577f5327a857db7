//===- CounterSystemCreator.cpp - Builder of a nest's counter system ------===//
//
// The run over the loop tree: the artificial outer loop that enters the
// top-level loops once, then breadth first every loop with its loop paths,
// each unrolled where needed, identified, turned into transitions and
// counter transitions; at the end the transition system and the counter
// system.
//
//===----------------------------------------------------------------------===//

#include "library/counters/CounterSystemCreator.h"

#include "common/GlobalFunctions.h"
#include "common/MirzelConfig.h"
#include "common/TimeOutException.h"
#include "library/analysis/ComputationEnvironment.h"
#include "library/analysis/LoopTree.h"
#include "library/solver/SMTContext.h"
#include "library/terms/XTerms.h"

#include "llvm/Support/raw_ostream.h"

#include <algorithm>
#include <list>
#include <utility>
#include <vector>

using namespace mirzel;
using namespace mirzel::library;

// Builds the counter system of a loop nest and, as a side result, fills the caller's map of
// counter transitions per loop. getCounterSystem drives the work: it clears the collected sets,
// adds the entries from outside the nest and then visits the loop tree from the outside in. For
// each loop, processLoop turns paths into steps, steps into transitions, and each consistent
// transition into one counter transition per identification of that loop. addLastPassEntries
// leaves the start values of inner loops in otherStarts, which processLoop reads when it reaches
// those loops, so an outer loop has to be handled before the loops inside it.
CounterSystemCreator::CounterSystemCreator(
    XControlLocation const *Location, XTypeManager &TypeManager,
    Handle<XMemoryState> MemoryState, SMTContextManager &ContextManager,
    long StartTime, std::string Name,
    CounterTransitionsOfLocation &CounterTransitionsOfLocation,
    LLVMInterface::LLVMXProgramCreator2 &Creator, MirzelResult *Result,
    Handle<XShadowEnvironment> ShadowEnvironment,
    ComputationEnvironment &Environment, XControlLocation const *EntryLocation)
    : location(Location), typeManager(TypeManager),
      memoryState(std::move(MemoryState)), contextManager(ContextManager),
      startTime(StartTime), name(std::move(Name)),
      counterTransitionsOfLocation(CounterTransitionsOfLocation),
      creator(Creator), result(Result),
      shadowEnvironment(std::move(ShadowEnvironment)), environment(Environment),
      entryLocation(EntryLocation),
      nearestDefinedVariable(
          new GetNearestDefinedVariable(Environment.program)) {}

// A location counts as a loop when at least one path is recorded from it back to itself; null is
// no loop.
bool CounterSystemCreator::isLoopLocation(XControlLocation const *L) {
  return L && L->path_begin(L) != L->path_end(L);
}

void CounterSystemCreator::checkTime(char const *Stage) const {
  checkTimeLimit(startTime, Stage);
}

// Null when no result object was given, so callers test the entry before writing statistics to it.
MirzelResult::LoopResult *
CounterSystemCreator::loopResult(XControlLocation const *L) const {
  return result ? result->getLoopResult(L) : nullptr;
}

Handle<XProgram const> CounterSystemCreator::program() const {
  // The environment holds the program the front end built for the nest.
  return environment.program;
}

bool CounterSystemCreator::isInconsistentOnce(Handle<XConditionSet const> C) {
  // A question asked once: its context stays out of the cache, but it shares
  // the solver of the cached contexts of C's ancestors.
  return !contextManager.getSMTContextDontCache(C)->isConsistent();
}

Handle<CounterSystem const> CounterSystemCreator::getCounterSystem() {
  variables.clear();
  // Without a location the variables start out empty.
  if (location)
    variables.insert(location->variables.begin(), location->variables.end());
  transitions.clear();
  inconsistentTransitions.clear();
  counterTransitions.clear();
  lastPassEntries.clear();
  finishedLocations.clear();
  identificationsOfLocation.clear();
  otherStarts.clear();

  computeDataFlowBetweenLoops();
  if (getMirzelConfig()->enableBackwardSubstitution)
    addArtificialOuterLoop();

  // Breadth first: a loop's identifications are complete once every loop
  // around it has been processed.
  std::list<LoopTree const *> Queue;
  if (environment.loopTree)
    Queue.push_back(environment.loopTree);
  // Children are appended while the walk is running. A std::list keeps Node valid across
  // push_back, and the end is compared anew in each round, so the appended nodes are visited too.
  for (auto Node = Queue.begin(); Node != Queue.end(); ++Node) {
    checkTime(" iterating over worklist 'queue'");
    XControlLocation const *L = (*Node)->location;
    // Loops of a nest without an entry were completed by addArtificialOuterLoop. Skipping the node
    // also skips its children, which is right because that method finishes the whole subtree.
    if (finishedLocations.count(L))
      continue;
    // A node without a location adds no transitions itself, but its children are still queued.
    if (L) {
      processLoop(L);
      // This must happen before the children are visited: it records their other start values, and
      // processLoop decides from those whether a child also needs a counter transition over its
      // own variables.
      if ((*Node)->leftInBody)
        addLastPassEntries(L);
    }
    for (LoopTree const *Child : (*Node)->subLoops)
      Queue.push_back(Child);
  }

  // The transition system is filled through a non-const handle first and only then passed on as
  // const to the counter system.
  Handle<TransitionSystem> TS =
      TransitionSystem::create(variables.begin(), variables.end());
  TS->transitions.insert(TS->transitions.end(), transitions.begin(),
                         transitions.end());
  TS->inconsistentTransitions.insert(TS->inconsistentTransitions.end(),
                                     inconsistentTransitions.begin(),
                                     inconsistentTransitions.end());
  TS->numberOfPaths = numberOfPaths;
  Handle<CounterSystem> CS = CounterSystem::create(
      variables.begin(), variables.end(), Handle<TransitionSystem const>(TS));
  CS->counterTransitions.insert(counterTransitions.begin(),
                                counterTransitions.end());
  for (auto const &Entry : lastPassEntries)
    CS->lastPassEntries[Entry.first].insert(Entry.second.begin(),
                                            Entry.second.end());
  return CS;
}

// Gives each top-level loop its entries from entryLocation, guarded so that they can be taken
// once. A top-level loop with no entry path is handled with its whole subtree at once, and its
// loops are marked finished so that getCounterSystem leaves them alone.
void CounterSystemCreator::addArtificialOuterLoop() {
  Handle<XVariable const> A =
      XVariable::create(typeManager.getIntegerType(), false,
                        CounterSystem::artificialCounterName);
  Handle<XTerm const> One = XIntConstant::create(1);
  // Together with the update A := 1 this permits a single step. From A = 0 the guard 0 < 1 holds,
  // the step sets A to 1, and 1 < 1 then fails.
  Handle<XTerm const> G = XCmpExpr::createLT(A, One);
  std::list<Handle<XTerm const>> GuardList(1, G);
  Handle<XConditionSet const> C0 =
      XConditionSet::create(GuardList.begin(), GuardList.end());
  Handle<XSubstitution> U0 = XSubstitution::create();
  U0->insert(A, One);
  // The counter joins the variables before the tree is tested, so it is part of the system even
  // when there is no loop tree.
  variables.insert(A);

  LoopTree const *Root = environment.loopTree;
  if (!Root)
    return;
  for (LoopTree const *Child : Root->subLoops) {
    XControlLocation const *H = Child->location;
    if (!H)
      continue;
    XControlLocation::PathSet const &Entries =
        H->getIncomingPaths(entryLocation);
    for (Handle<XPath const> const &Q : Entries) {
      // The bindings of all locations on the path are merged into one update, and the counter's
      // step is added to them. Locations without a substitution are skipped.
      Handle<XSubstitution> U = XSubstitution::create();
      if (Q->substitution)
        for (auto const &Entry : Q->substitution->substitutions)
          if (Entry.second)
            for (auto const &Binding : *Entry.second)
              U->insert(Binding.first, Binding.second);
      U->insert(A, One);
      // The entry needs the path's own conditions as well as the counter's guard; without G it
      // could be repeated.
      Handle<XConditionSet const> Guard =
          XConditionSet::create(Q->conditions, G);
      // The memory state stays null when the path has no substitution.
      Handle<XMemoryState> M;
      if (Q->substitution)
        M = Q->substitution->getMemoryUpdate(H);
      Handle<Transition> T = Transition::create(Guard, U, M);
      T->guardTerms.insert(G);
      T->setLocalVariables(Q->localVariables);
      T->locations = Q->locations;
      T->setMemoryConstrainedVariables(Q->memoryConstrainedVariables);
      T->id = static_cast<unsigned>(getSymbolNumber());
      // U no longer shows which location a binding belongs to, so the transition also keeps the
      // substitutions separately per location.
      if (Q->substitution)
        for (auto const &Entry : Q->substitution->substitutions)
          T->addSubstitution(Entry.first, Entry.second);
      transitions.insert(T);
      Handle<CounterTransition const> CT = CounterTransition::create(
          U, XSubstitution::create(), Handle<Transition const>(T), program());
      counterTransitions.insert(CT);
      // The entry is filed under the loop it leads into, next to the counter transitions
      // processLoop later adds for that loop's own paths.
      counterTransitionsOfLocation[H].insert(CT);
    }
    if (!Entries.empty())
      continue;
    // A nest that cannot be entered: each of its loops gets one counter
    // transition that can be taken once, and none of its own paths.
    std::list<LoopTree const *> Subtree(1, Child);
    // The list grows while it is walked, so loops at every depth below Child are reached.
    for (auto Node = Subtree.begin(); Node != Subtree.end(); ++Node) {
      XControlLocation const *K = (*Node)->location;
      // This mark keeps processLoop from running on K, which would add K's own paths to a loop
      // that cannot be entered.
      finishedLocations.insert(K);
      counterTransitionsOfLocation[K].clear();
      // The guard A < 1 and the update A := 1 are the same objects for each loop of the subtree,
      // while the transition itself is new for each.
      Handle<Transition> T2 = Transition::create(C0, U0, memoryState);
      T2->setMemoryConstrainedVariables(XConstrainedVariables::create());
      T2->guardTerms.insert(G);
      Handle<CounterTransition const> CT2 = CounterTransition::create(
          U0, XSubstitution::create(), Handle<Transition const>(T2), program());
      counterTransitionsOfLocation[K].insert(CT2);
      transitions.insert(T2);
      counterTransitions.insert(CT2);
      for (LoopTree const *Inner : (*Node)->subLoops)
        Subtree.push_back(Inner);
    }
  }
}

// Counts L's paths for the statistics, settles whether L also needs the empty identification, and
// then takes each path through unrolling, identification and the making of transitions. The
// identifications of L are looked up afresh for each transition.
void CounterSystemCreator::processLoop(XControlLocation const *L) {
  MirzelConfig const *Config = getMirzelConfig();
  MirzelResult::LoopResult *Entry = loopResult(L);
  XControlLocation::PathSet const &LoopPaths = L->getIncomingPaths(L);

  // Paths whose substitutions compare equal count as one step case. Three paths of which two have
  // equal substitutions give numberOfPaths 3 and numberOfStepCases 2.
  std::set<Handle<XPathSubstitution const>,
           XPathSubstitution::cmpXPathSubstitution>
      Distinct;
  for (Handle<XPath const> const &P : LoopPaths)
    Distinct.insert(P->substitution);
  auto Inconsistent = L->inconsistentIncomingPaths.find(L);
  unsigned NumberOfInconsistent =
      Inconsistent == L->inconsistentIncomingPaths.end()
          ? 0
          : static_cast<unsigned>(Inconsistent->second.size());
  // An entry exists only if there is a result, so result can be used here without another test.
  // Its path counts are sums over the loops, while the number of step cases is kept as a maximum.
  if (Entry) {
    Entry->numberOfPaths = static_cast<unsigned>(LoopPaths.size());
    Entry->numberOfStepCases = static_cast<unsigned>(Distinct.size());
    Entry->numberOfInconsistentPaths = NumberOfInconsistent;
    result->numberOfPaths += Entry->numberOfPaths;
    result->numberOfInconsistentPaths += NumberOfInconsistent;
    if (Entry->numberOfStepCases > result->maxNumberOfStepCases)
      result->maxNumberOfStepCases = Entry->numberOfStepCases;
  }

  // Where passes identify a variable of L with an outer one, a carried
  // first iteration or a last pass that starts it from another value (w + 1)
  // runs over L's own variables: the transitions over the outer one miss
  // that start.
  auto Starts = otherStarts.find(L);
  auto OfL = identificationsOfLocation.find(L);
  // Tells whether some recorded start of a variable differs from what Sigma identifies it with.
  // For Sigma x -> w, a start of w + 1 differs and a start of w does not; a variable that Sigma
  // leaves unbound is ignored. It dereferences Starts, so it may run only after Starts has been
  // compared with the end.
  auto startsElsewhere = [&Starts](Handle<XSubstitution const> const &Sigma) {
    return std::any_of(
        Starts->second.begin(), Starts->second.end(),
        [&Sigma](std::pair<Handle<XVariable const>, Handle<XTerm const>> const
                     &Start) {
          Handle<XTerm const> Identified = Sigma->map(Start.first);
          return Identified && Identified->compare(Start.second) != 0;
        });
  };
  // The order of the tests matters, as the lambda and OfL->second both need valid iterators. The
  // empty identification has to be added before the paths are processed, because the loop below
  // makes one counter transition for each identification it finds.
  if (Starts != otherStarts.end() && OfL != identificationsOfLocation.end() &&
      std::any_of(OfL->second.begin(), OfL->second.end(), startsElsewhere))
    OfL->second.insert(XSubstitution::create());

  IsDefined DefinedAtL(L, nullptr, false, shadowEnvironment);
  // Loops with too many paths are not unrolled at all: with a limit of 4, a loop of 4 paths may be
  // unrolled and one of 5 may not.
  bool MayUnroll = !Config->disalbeUnrolling &&
                   static_cast<unsigned>(LoopPaths.size()) <=
                       static_cast<unsigned>(Config->unrollingLimit1);
  for (Handle<XPath const> const &P : LoopPaths) {
    ++numberOfPaths;
    // P stands for itself unless unrolling yields other paths.
    PathSet Paths{P};
    UnrolledIteration Unrolled;
    // The answer for P serves again below when P is not unrolled.
    bool PNeedsUnrolling = MayUnroll && pathNeedsUnrolling(P, L);
    if (PNeedsUnrolling) {
      if (Config->debugLevel > 1) {
        llvm::outs() << "going to unroll: \n";
        P->print();
      }
      // With one location on the path there is nothing to choose, and with several
      // findLoopToUnroll decides. With none, M stays null and only the statistics record it.
      XControlLocation const *M = nullptr;
      std::size_t Locations =
          P->substitution ? P->substitution->substitutions.size() : 0;
      if (Locations == 1)
        M = P->substitution->substitutions.begin()->first;
      else if (Locations > 1)
        M = findLoopToUnroll(P, L);
      if (!M) {
        if (Entry)
          Entry->noLoopToUnroll = true;
      } else {
        if (result)
          result->setLoopToUnroll(L, M);
        // An empty answer leaves Paths at P, so the path is not lost.
        PathSet UnrolledPaths = unroll(P, L, M);
        if (!UnrolledPaths.empty())
          Paths = UnrolledPaths;
        // Recorded only if unrolling changed the paths and M is an inner loop. The entry values
        // come from P, as they were before unrolling. P has a substitution here, since M is null
        // without one.
        if (Paths != PathSet{P} && M != L) {
          Unrolled.loop = M;
          Unrolled.entryValues = P->substitution->getSubstitution(M);
        }
      }
    }

    for (Handle<XPath const> const &Path : Paths) {
      if (Path->loopsOnPath) {
        XControlLocationSet const &D = *Path->loopsOnPath;
        // The path depends on another loop if it touches any loop besides L: {L} alone does not
        // count, while {M} and {L, M} do. L itself is left out of dependsOn.
        if (D.size() > 1 || (D.size() == 1 && !D.count(L))) {
          if (result)
            result->isDependent = true;
          for (XControlLocation const *X : D)
            if (X != L && Entry)
              if (MirzelResult::LoopResult *Other = loopResult(X))
                Entry->dependsOn.insert(Other);
        }
      }
      bool StillNeedsUnrolling = false;
      bool WithholdIdentification = false;
      // The earlier answer is reused only if the question was really asked. When the path limit
      // ruled out unrolling, PNeedsUnrolling is false without a check, so P is examined here for
      // the first time. Paths made by unrolling are examined here as well.
      if (!Config->disalbeUnrolling &&
          (Path == P && MayUnroll ? PNeedsUnrolling
                                  : pathNeedsUnrolling(Path, L))) {
        if (Entry)
          Entry->stillNeedsUnrolling = true;
        if (Config->debugLevel > 0) {
          llvm::outs() << "still needs unrolling!!";
          Path->print();
        }
        StillNeedsUnrolling = true;
        // A path that still needs unrolling keeps its identifications unless the configuration
        // demands otherwise.
        WithholdIdentification = Config->identifyOnlyWhenSat;
      }

      PathStep Step = identifyInnerLoopVariables(
          L, Path, StillNeedsUnrolling, WithholdIdentification, Unrolled);
      // Step comes from the identification just above and supplies the substitution for the
      // counter transitions below. Inconsistent transitions are kept apart and get no counter
      // transition.
      TransitionSets Made =
          makeTransitions(L, Path, Step, StillNeedsUnrolling, DefinedAtL);
      inconsistentTransitions.insert(Made.second.begin(), Made.second.end());
      for (Handle<Transition> const &T : Made.first) {
        transitions.insert(T);
        Handle<Transition const> Associated(T);
        // Both collections must receive the same object: one feeds the finished system, the other
        // is the caller's view per loop.
        auto Add = [&](Handle<CounterTransition const> const &CT) {
          counterTransitions.insert(CT);
          counterTransitionsOfLocation[L].insert(CT);
        };
        // The path over its own variables: the empty identification.
        auto AddOwn = [&]() {
          Add(Handle<CounterTransition const>(
              new CounterTransition(Step.stepSubstitution, Associated)));
        };
        auto Identifications = identificationsOfLocation.find(L);
        // An empty identification alone does not count, as it says no more than the path over its
        // own variables. No identifications or just the empty one give one counter transition; the
        // empty one and one other give two.
        bool Identified =
            Identifications != identificationsOfLocation.end() &&
            std::any_of(Identifications->second.begin(),
                        Identifications->second.end(),
                        [](Handle<XSubstitution const> const &Sigma) {
                          return !Sigma->empty();
                        });
        if (!Identified) {
          AddOwn();
          continue;
        }
        for (Handle<XSubstitution const> const &Sigma :
             Identifications->second) {
          checkTime(" repeating path for each identification");
          if (Sigma->empty()) {
            AddOwn();
            continue;
          }
          // Sigma is applied to the step only, and the associated transition stays in L's own
          // variables. With Sigma j -> i, a new value j + 1 becomes i + 1.
          SubstitutionInstantiator2 Instantiate(
              true, XTermInstantiator2::create(Sigma, memoryState, false));
          Add(CounterTransition::create(
              Instantiate.instantiate(Step.stepSubstitution), Sigma,
              Associated, program()));
        }
      }
    }
  }

  // The empty identification, which may have been added above for other starts, is not counted.
  auto Identifications = identificationsOfLocation.find(L);
  if (Entry && Identifications != identificationsOfLocation.end()) {
    unsigned NonEmpty = 0;
    for (Handle<XSubstitution const> const &Sigma : Identifications->second)
      if (!Sigma->empty())
        ++NonEmpty;
    Entry->numberOfIdentifications = NonEmpty;
  }
}

// Collects, for each path of L, the values with which it starts the inner loops, and keeps each
// distinct set of values once as an unguarded counter transition.
void CounterSystemCreator::addLastPassEntries(XControlLocation const *L) {
  // The paths are copied because the inconsistent ones are appended, and L's own set must stay as
  // it is.
  std::vector<Handle<XPath const>> Paths(L->getIncomingPaths(L).begin(),
                                         L->getIncomingPaths(L).end());
  // A path the solver refutes as a whole may still be a last pass: its
  // start up to an inner loop, then a way out of L.
  auto Inconsistent = L->inconsistentIncomingPaths.find(L);
  if (Inconsistent != L->inconsistentIncomingPaths.end())
    Paths.insert(Paths.end(), Inconsistent->second.begin(),
                 Inconsistent->second.end());

  // Compares substitutions through cmpSubstitution and not by handle, so two paths that start the
  // inner loops alike yield one entry.
  std::set<Handle<XSubstitution const>, XSubstitution::cmpSubstitution> Made;
  Handle<XConditionSet const> NoGuard = XConditionSet::create();
  for (Handle<XPath const> const &P : Paths) {
    if (!P->substitution)
      continue;
    // The entry values of the inner loops, as P's transitions give them
    // before any unrolling.
    Handle<XSubstitution> Update = XSubstitution::create();
    std::vector<
        std::pair<XControlLocation const *, Handle<XSubstitution const>>>
        Inner;
    for (auto const &Entry : P->substitution->substitutions) {
      // Values for L itself or for locations that are no loops say nothing about entering an inner
      // loop.
      if (Entry.first == L || !isLoopLocation(Entry.first) || !Entry.second)
        continue;
      Inner.push_back(Entry);
      for (auto const &Binding : *Entry.second) {
        Update->insert(Binding.first, Binding.second);
        // Recorded even if this path later proves a duplicate. processLoop asks only whether any
        // start differs, so repeated starts do not change its answer.
        otherStarts[Entry.first].emplace_back(Binding.first, Binding.second);
      }
    }
    // A path that enters no inner loop adds nothing. Testing this first also keeps its empty
    // update out of Made.
    if (Inner.empty() || !Made.insert(Update).second)
      continue;
    // This transition is put into neither transitions nor counterTransitions; it is reachable only
    // through its entry in lastPassEntries.
    Handle<Transition> T = Transition::create(NoGuard, Update, memoryState);
    T->setLocalVariables(P->localVariables);
    T->setMemoryConstrainedVariables(P->memoryConstrainedVariables);
    for (auto const &Entry : Inner)
      T->addSubstitution(Entry.first, Entry.second);
    lastPassEntries[L].insert(Handle<CounterTransition const>(
        new CounterTransition(Update, Handle<Transition const>(T))));
  }
}

// The builder lives only for this call, while the returned handle keeps the system alive. Counter
// transitions per loop come back through the CounterTransitionsOfLocation reference, and
// statistics through Result, which may be null.
Handle<CounterSystem const> mirzel::LLVMInterface::createCounterSystem(
    XControlLocation const *Root, XTypeManager &TypeManager,
    Handle<XMemoryState> MemoryState, SMTContextManager &ContextManager,
    long StartTime, std::string Name,
    CounterTransitionsOfLocation &CounterTransitionsOfLocation,
    LLVMXProgramCreator2 &Creator, MirzelResult *Result,
    Handle<XShadowEnvironment> ShadowEnvironment,
    ComputationEnvironment &Environment,
    XControlLocation const *EntryLocation) {
  CounterSystemCreator Builder(
      Root, TypeManager, std::move(MemoryState), ContextManager, StartTime,
      std::move(Name), CounterTransitionsOfLocation, Creator, Result,
      std::move(ShadowEnvironment), Environment, EntryLocation);
  if (getMirzelConfig()->debugLevel > 0)
    llvm::outs() << "created transition system creator!\n";
  return Builder.getCounterSystem();
}
