//===- UpdateChainTerms.cpp - Update terms and initial-value substitution -===//
//
// Entry (i, j) of the update matrix: by how much ranking function i can grow
// when a transition covered by ranking function j runs. Fixed resets and
// fixed increments give their amounts directly; other changes are bounded
// under the transition's guard or, failing that, by bounding the value the
// component is reset to over the whole loop nest: resets of that value enter
// through a maximum, increments times how often their transitions run.
//
//===----------------------------------------------------------------------===//

#include "library/bounds/update-chain/TheBound.h"

#include "common/GlobalFunctions.h"
#include "common/MirzelConfig.h"
#include "common/MirzelStat.h"
#include "common/TimeOutException.h"
#include "library/analysis/ComputationEnvironment.h"
#include "library/bounds/update-chain/UpdateChainRewriters.h"
#include "library/solver/SMTContext.h"

#include "llvm/Support/raw_ostream.h"

#include <algorithm>

namespace mirzel {
namespace library {

typedef TheResult::ComputationFailedException Failure;

namespace {

/// Whether two transitions are one loop path: the same object, or the same
/// guard-term objects and the same update bindings, pair by pair.
bool sameTransition(TransitionSystem::Transition const &A,
                    TransitionSystem::Transition const &B) {
  if (&A == &B)
    return true;
  if (A.guardTerms.size() != B.guardTerms.size())
    return false;
  for (auto GA = A.guardTerms.begin(), GB = B.guardTerms.begin();
       GA != A.guardTerms.end(); ++GA, ++GB)
    if (GA->get() != GB->get())
      return false;
  if (A.update == B.update)
    return true;
  if (!A.update || !B.update || A.update->size() != B.update->size())
    return false;
  for (auto UA = A.update->begin(), UB = B.update->begin();
       UA != A.update->end(); ++UA, ++UB)
    if (UA->first.get() != UB->first.get() ||
        UA->second.get() != UB->second.get())
      return false;
  return true;
}

/// Differs as a term: another object, and of another kind or structure.
bool differs(Handle<XTerm const> const &A, Handle<XTerm const> const &B) {
  return A != B && (A->getSubClassId() != B->getSubClassId() ||
                    A->_compare(B.get()) != 0);
}

} // namespace

Handle<XTerm const> TheBound::getUpdateTerm(unsigned I, Level const *RF, int J,
                                            CounterTransitionHandle T,
                                            TermSet *Seen) {
  MirzelConfig const *Config = getMirzelConfig();
  llvm::raw_ostream &Out = llvm::outs();
  bool Trace = Config->debugLevel > 1;
  XType const *Int = typeManager->getIntegerType();

  Handle<XTerm const> Component = RF->getComponent(*typeManager);
  if (!Component)
    throw new Failure(Failure::RFComputationFailed);

  std::vector<Handle<XTerm const>> Summands;
  size_t Runs = RF->components.size();
  for (size_t Run = 0; Run < Runs; ++Run) {
    Handle<XTerm const> C = ReplaceNonFixedArrayAccessIndecesByUndefined(
                                definednessChecker, initialMemoryState)
                                .visitXTerm(Component);
    if (!C)
      throw new Failure(Failure::RFComputationFailed);
    Handle<XTerm const> After = performCounterTransition(C, T);
    if (Seen && !Seen->insert(After).second)
      continue;
    if (Trace)
      Out << "getting update for " << C << "\n"
          << "termAfter: " << After << "\n";

    Handle<XTerm const> U;
    if (rfIsUpdated(C, T, After)) {
      bool Rebased = false;
      U = boundPostTerm(I, RF, J, T, C, After, Rebased);
      if (Rebased)
        return Handle<XTerm const>();
    }

    // T may start the loop of the component anew. Its steps then run from
    // the values T sets, the next time from those of the next run of T:
    // every run of T pays for the run of the loop before it, and the first
    // run of the loop, from the entry into the nest, is paid by the first
    // run of T. That first run starts from the values T sets, read before T.
    for (Handle<XTerm const> const &First : firstPassValues(RF, C, T)) {
      if (!differs(First, After) || !rfIsUpdated(C, T, First))
        continue;
      Handle<XTerm const> FirstBound;
      if (isConstantReset(First)) {
        FirstBound = simplifier.apply(First);
      } else {
        if (readsCarriedValue(T, First))
          storeError(C, T, First);
        TermSet Visited;
        FirstBound = substituteInitialValues(I, First, J, Visited, 0);
        if (!FirstBound)
          storeError(C, T, First);
      }
      if (Trace)
        Out << "first pass: " << First << " bounded by " << FirstBound << "\n";
      U = U ? Handle<XTerm const>(
                  XACIExpr::createMax(U->getType(), U, FirstBound))
            : FirstBound;
    }
    if (U)
      Summands.push_back(U);
  }

  if (Summands.empty())
    return Handle<XTerm const>();
  if (Summands.size() == 1)
    return Summands.front();
  return XACExpr::create(Int, XACExpr::SUM, Summands.begin(), Summands.end());
}

Handle<XTerm const> TheBound::boundPostTerm(unsigned I, Level const *RF, int J,
                                            CounterTransitionHandle T,
                                            Handle<XTerm const> C,
                                            Handle<XTerm const> After,
                                            bool &Rebased) {
  MirzelConfig const *Config = getMirzelConfig();
  llvm::raw_ostream &Out = llvm::outs();
  bool Trace = Config->debugLevel > 1;
  MirzelResult *Record = environment->result;
  if (Trace)
    Out << "its updated!\n";

  if (overLoopVariablesChecker->check(After)) {
    if (Trace)
      Out << "isoverindvars!\n";
    Handle<XTerm const> U;
    if (isConstantReset(After)) {
      if (Trace)
        Out << "isconstantreset!\n";
      U = simplifier.apply(After);
    } else if (isConstantIncrement(C, After)) {
      if (Trace)
        Out << "isconstantincrement!\n";
      U = simplifier.apply(XBinaryOpExpr::createDiff(C->getType(), After, C));
      getMirzelStat()->amortizedComplexityLoops.insert(name);
      if (maxConstantIncrementRF < static_cast<int>(I))
        maxConstantIncrementRF = static_cast<int>(I);
    } else {
      U = handleUpdatesAlaArray(I, T, C, After, true).first;
    }
    if (U)
      return U;
  }

  // The post-term may be a better starting point: when it stays put on
  // every transition of this and the later ranking functions, row i is
  // filled again from it.
  if (!Config->disableHalbidentifizierung) {
    // The rows filled from After count what raises After, once: the value
    // X that T leaves in After is what T hands C on its next run, and on
    // every run after, unless raised; only X at most 0 adds nothing.
    Handle<XTerm const> X = performCounterTransition(After, T);
    if (X != After && isConstantReset(X) &&
        rootImplies(
            XCmpExpr::create(XCmpExpr::LE, X, XIntConstant::create(0)))) {
      bool Holds = true;
      for (size_t K = I; Holds && K < rankingFunctions.size(); ++K)
        for (CounterTransitionHandle const &Other :
             getCoveredTransitions(rankingFunctions[K])) {
          if (!keepsAtMost(Other, After)) {
            Holds = false;
            break;
          }
        }
      // The rows filled from After count neither the value the loop of
      // the component starts from on entry, before T first runs, nor
      // After's own on entry, which the first run of T hands on: without
      // that value After is no starting point. A start over values without
      // one on entry is set on the way to the loop.
      if (Holds && RF->norms.size() + RF->negatedNorms.size() == 1 &&
          startsOnEntry(After) && resetAlikeEverywhere(I, C, After)) {
        Handle<XTerm const> First = firstPassValue(C, T);
        if (!First)
          First = C;
        std::vector<Handle<XTerm const>> &Starts = rebasedStarts[I];
        size_t Known = Starts.size();
        if (startsOnEntry(First))
          Starts.push_back(First);
        Starts.push_back(After);
        Handle<Level const> Rebasing(new Level(After));
        if (setUpdateTerm(I, Rebasing.get())) {
          Rebased = true;
          ++rebasedRows;
          return Handle<XTerm const>();
        }
        Starts.resize(Known);
      }
    }
  }

  Handle<XTerm const> S = boundUnderGuard(C, T, After);
  if (S) {
    if (Record)
      Record->substitutedSymbolicVariables = true;
    if (Trace)
      Out << "DID classify update " << After << " of " << C << "\n";
    return S;
  }

  if (!Config->noStats)
    addToLocationsWithNonConstUpdate(I, T, false);
  // The walk bounds values that transitions set from the nest's entry on;
  // one an earlier loop left is nowhere set.
  if (readsCarriedValue(T, After))
    storeError(C, T, After);
  TermSet Visited;
  S = substituteInitialValues(I, After, J, Visited, 0);
  if (!S)
    storeError(C, T, After);
  if (Record)
    Record->substitutedInitialValues = true;
  if (Trace)
    Out << "tried substitute initial values with success\n";
  return S;
}

bool TheBound::keepsAtMost(CounterTransitionHandle const &T,
                           Handle<XTerm const> const &After) {
  auto &Known = keptAtMost[T];
  auto Found = Known.find(After);
  if (Found != Known.end())
    return Found->second;
  Handle<XTerm const> Y = performCounterTransition(After, T);
  Handle<SMTContext> Context = guardContexts.get(T->associatedTransition->guard);
  bool Holds = Context->implies(XCmpExpr::create(XCmpExpr::LE, Y, After));
  Known.emplace(After, Holds);
  return Holds;
}

bool TheBound::resetAlikeEverywhere(unsigned I, Handle<XTerm const> C,
                                    Handle<XTerm const> After) {
  // The row filled from After counts After's values, one per reset of
  // After: every transition that raises C must set it to After and reset
  // After on the way, else it sets C to another value (a branch adding
  // another amount) or to a value of After that an earlier run handed on.
  Handle<XTerm const> Target = simplifier.apply(After);
  auto alike = [&](CounterTransitionHandle const &T) {
    Handle<XTerm const> Other = performCounterTransition(C, T);
    if (!rfIsUpdated(C, T, Other))
      return true;
    if (differs(simplifier.apply(Other), Target))
      return false;
    Handle<XTerm const> Next = performCounterTransition(After, T);
    return Next != After && isConstantReset(Next);
  };
  for (unsigned J = 0; J < I; ++J)
    for (CounterTransitionHandle const &T :
         getCoveredTransitions(rankingFunctions[J]))
      if (!alike(T))
        return false;
  for (auto const &Pass : lastPasses)
    for (CounterTransitionHandle const &T : Pass.second)
      if (!alike(T))
        return false;
  return true;
}

bool TheBound::startsOnEntry(Handle<XTerm const> Start) {
  Handle<XTerm const> Entry =
      XSubstitutorWithMemory(initialMemoryState, initialSubstitution)
          .apply(Start);
  return Entry && initialValueChecker->check(Entry);
}

Handle<XTerm const> TheBound::boundUnderGuard(Handle<XTerm const> C,
                                              CounterTransitionHandle T,
                                              Handle<XTerm const> After) {
  // The loop path's own update need not carry every change the counter
  // transition makes (an increment by a value of the loop around, made on
  // the way through its header): its bound counts only where the guard
  // keeps it above the post-term, else the post-term is bounded itself.
  Handle<XTerm const> LocalAfter = localize(After, T);
  Handle<SMTContext> Context = guardContexts.get(T->associatedTransition->guard);
  auto boundsPostTerm = [&](Handle<XTerm const> const &S) {
    return S && Context->implies(XCmpExpr::create(XCmpExpr::GE, S, LocalAfter));
  };
  Handle<XTerm const> S =
      substituteSymbolicVariables(performTransition(localize(C, T), T), T);
  if (boundsPostTerm(S))
    return S;
  S = substituteSymbolicVariables(LocalAfter, T);
  return boundsPostTerm(S) ? S : Handle<XTerm const>();
}

TheBound::TermSet TheBound::firstPassValues(Level const *RF,
                                            Handle<XTerm const> C,
                                            CounterTransitionHandle T) {
  TermSet Firsts;
  if (Handle<XTerm const> First = firstPassValue(C, T))
    Firsts.insert(First);
  // A component over the outer variables that its inner loop's own are
  // identified with reads, after T, the values left at the outer header:
  // the run T starts begins from what T gives the inner variables (a
  // value raised on the way in, under a guard or not).
  for (CounterTransitionHandle const &K : getCoveredTransitions(RF)) {
    if (!K->inverseVariableElimination ||
        K->inverseVariableElimination->empty())
      continue;
    Handle<XTerm const> Inner = localize(C, K);
    if (!Inner || !differs(Inner, C))
      continue;
    if (Handle<XTerm const> First = firstPassValue(Inner, T))
      Firsts.insert(First);
  }
  return Firsts;
}

Handle<XTerm const> TheBound::firstPassValue(Handle<XTerm const> C,
                                             CounterTransitionHandle T) {
  // The variables of C that have no value on entry to the nest belong to
  // an inner loop; T sets them anew where it binds them to a term without
  // them.
  XTermVariableSubstitutor::Replacements Start;
  SymbolicVariableExtractor Inner(*initialValueChecker);
  for (Handle<XVariable const> const &V : Inner.apply(C)) {
    Handle<XTerm const> Value = T->substitution->map(V);
    if (!Value || Value.get() == V.get())
      continue;
    symbolicVariableExtractor.clear();
    symbolicVariableExtractor.visitXTerm(Value);
    if (!symbolicVariableExtractor.getVariables().count(V))
      Start[V] = Value;
  }
  if (Start.empty())
    return Handle<XTerm const>();
  return variableSubstitutor.apply(C, Start);
}

Handle<XTerm const> TheBound::substituteInitialValues(int I,
                                                      Handle<XTerm const> R,
                                                      int J, TermSet &Visited,
                                                      int Depth) {
  if (Depth > 0 || !Visited.empty())
    return walkInitialValues(I, R, J, Visited, Depth);
  // The boundPostTerm of every transition that resets a component to the
  // same value asks again for the same bound.
  auto &Known = initialValueBounds[std::make_pair(I, J)];
  Handle<XTerm const> Key = simplified(R);
  auto Found = Known.find(Key);
  if (Found != Known.end())
    return Found->second;
  auto &Touching = rowWalkBounds[std::make_pair(I, J)];
  Found = Touching.find(Key);
  if (Found != Touching.end()) {
    touchedRowDependencies = true;
    return Found->second;
  }
  bool Touched = touchedRowDependencies;
  touchedRowDependencies = false;
  unsigned const Cleared = rowWalksCleared;
  Handle<XTerm const> Bound = walkInitialValues(I, R, J, Visited, Depth);
  if (!touchedRowDependencies)
    initialValueBounds[std::make_pair(I, J)].emplace(Key, Bound);
  else if (Cleared == rowWalksCleared)
    rowWalkBounds[std::make_pair(I, J)].emplace(Key, Bound);
  touchedRowDependencies = touchedRowDependencies || Touched;
  return Bound;
}

Handle<XTerm const> TheBound::walkInitialValues(int I, Handle<XTerm const> R,
                                                int J, TermSet &Visited,
                                                int Depth) {
  MirzelConfig const *Config = getMirzelConfig();
  llvm::raw_ostream &Out = llvm::outs();
  bool Trace = Config->debugLevel > 1;
  MirzelResult *Record = environment->result;
  std::string Indent;
  for (int D = 0; D < Depth; ++D)
    Indent += "  ";

  R = simplified(R);
  if (Visited.count(R)) {
    if (Record)
      Record->cyclicBoundDependencies = true;
    return Handle<XTerm const>();
  }
  if (Visited.size() > 4) {
    if (Config->debugLevel > 0)
      Out << Indent
          << "More Than 4 times recursively called substituteInitialValues\n";
    if (Record)
      Record->cyclicBoundDependencies = true;
    return Handle<XTerm const>();
  }
  Visited.insert(R);
  if (Trace)
    Out << Indent << "substituteInitialValues: term: " << R
        << " which is the update of rf " << J << " on " << I << "\n";

  bool OnEntry = initialValueChecker->check(R);
  // R may be reached before any transition sets it: its value on entry then
  // counts. Where R also reads variables without one, that value is not
  // known, and leaving it out leaves out the entry values of the others
  // that the nest changes: only one of 0 may go. A variable without a
  // binding (over the whole function) is read as itself on entry. A value
  // without one on entry that no transition sets (one read inside the
  // nest) is never known: R's values are not all values after transitions.
  // A transition that sets such a variable gives R a value of its own,
  // whatever R held before: it counts even where R does not grow.
  std::vector<Handle<XVariable const>> WithoutEntry;
  if (!OnEntry)
    for (Handle<XVariable const> const &V :
         symbolicVariableExtractor.apply(R)) {
      bool Entered = initialValueChecker->check(V);
      if (!Entered && !setInTheNest(V))
        return Handle<XTerm const>();
      if (!Entered)
        WithoutEntry.push_back(V);
      Handle<XTerm const> Value = initialSubstitution->map(V);
      if (!Value || !Entered)
        continue;
      Value = simplifier.apply(Value);
      auto const *Zero = llvm::dyn_cast<XIntConstant>(Value.get());
      if (!Zero || Zero->getValue() != 0)
        return Handle<XTerm const>();
    }
  // The walk bounds R where it is above 0, as the bounds it serves count
  // R only there: a transition counts where it can raise R above 0 and
  // above its value before. A value below 0 that a transition moves up
  // towards 0 (-10 / 2) is then no raise, but only with an entry value
  // of at least 0.
  Handle<XTerm const> Max =
      OnEntry ? atLeastZero(R) : Handle<XTerm const>(XIntConstant::create(0));
  Handle<XTerm const> Sum;
  auto atFixedPositions = [this](Handle<XTerm const> const &X) {
    Handle<XTerm const> Indexed = ReplaceNonFixedArrayAccessIndecesByUndefined(
                                      definednessChecker, initialMemoryState)
                                      .visitXTerm(X);
    return Indexed ? Indexed : X;
  };
  std::map<unsigned, TermSet> Handled;
  TermSet Bounds;
  // The first passes' values of R already bounded.
  TermSet FirstReads;
  std::string Stage =
      " Substitute initial values over " +
      int2string(static_cast<long>(relationTransitions->size())) +
      " transitions";

  bool Failed = false;
  for (auto const &Relation : *relationTransitions) {
    checkTime(Stage.c_str());
    for (CounterTransitionHandle const &T : Relation.second) {
      // A transition of an inner loop whose variables are identified with
      // outer ones steps the outer variables in their place: it raises R's
      // inner copies as it raises those.
      Handle<XTerm const> Before = overOuterVariables(R, T);
      Handle<XTerm const> After = performCounterTransition(Before, T);
      if (!differs(After, Before))
        continue;
      After = simplified(After);
      unsigned K = getRankingFunction(T);
      bool Sets = false;
      for (Handle<XVariable const> const &V : WithoutEntry)
        Sets = Sets || setsAnew(T, V);
      // A post-term counts once per ranking function only where its
      // treatment does not hang on the transition: a transition that cannot
      // raise R under its guard says nothing of another that sets R to a
      // term of the same text (the same name can stand for the value left
      // by another loop), nor does a bound under one guard hold under
      // another.
      // Where T sets anew the inner loops' values that R reads, T starts a
      // pass on which R is read after those loops have run: at the values
      // T gives them (the loops' own steps count as increments) and at the
      // values the pass starts from, before T steps the outer counter or
      // resets anything for the next pass. So the first pass reads what
      // the nest was entered with, at the counter's first value, and a
      // later pass reads a value set on the pass before with its own
      // counter. After, the composition with T's step already taken, is
      // bounded besides where it may be larger; where one of the two is
      // never below the other, its bound bounds both.
      if (Sets) {
        Handle<XTerm const> First = firstPassValue(R, T);
        if (First)
          First = simplifier.apply(First);
        if (First && differs(First, After) &&
            !rootImplies(XCmpExpr::create(XCmpExpr::GE, After, First))) {
          bool Covers =
              rootImplies(XCmpExpr::create(XCmpExpr::GE, First, After));
          if (FirstReads.insert(First).second) {
            Handle<XTerm const> Rec;
            if (isConstantReset(First))
              Rec = First;
            else if (!readsCarriedValue(T, First))
              Rec = substituteInitialValues(I, First, J, Visited, Depth + 4);
            if (!Rec) {
              Failed = true;
              break;
            }
            Visited.erase(First);
            if (Trace)
              Out << Indent << "substituteInitialValues: first pass " << First
                  << " bounded by " << Rec << "\n";
            Max = XACIExpr::createMax(Max->getType(), Rec, Max);
          }
          if (Covers)
            continue;
        }
      }
      if (!Sets && !rfIsUpdated(Before, T, After))
        continue;
      if (Handled[K].count(After))
        continue;
      if (Trace)
        Out << Indent << "substituteInitialValues: termAfter " << After
            << " is not in general le than " << Before << " on RF "
            << static_cast<int>(K) << " of transition:\n";
      if (!Config->noStats && Config->enableBackwardSubstitution)
        addToLocationsWithNonConstUpdate(I, T, true);

      auto &GuardBounds = walkGuardBounds[T];
      auto Known = GuardBounds.find(After);
      if (Known == GuardBounds.end())
        Known = GuardBounds
                    .emplace(After,
                             substituteSymbolicVariables(localize(After, T), T))
                    .first;
      Handle<XTerm const> S = Known->second;
      if (S) {
        if (Trace)
          Out << Indent
              << "substituteInitialValues: Symbolic UpperBound : " << S << "\n";
        // Transitions with the same post-term often share its bound.
        if (Bounds.insert(S).second)
          Max = XACIExpr::createMax(Max->getType(), S, Max);
        continue;
      }

      if (readsCarriedValue(T, After)) {
        Failed = true;
        break;
      }

      Handle<XTerm const> Rec;
      UpdateClass Class;
      // Whether Rec is read off After and R alone, and so bounds every
      // transition of K that sets R to After (as a reset or an increment).
      bool OwnOfPostTerm = true;
      if (isConstantReset(After)) {
        Rec = After;
        Class = ConstantReset;
      } else if (isConstantIncrement(Before, After)) {
        Rec = XBinaryOpExpr::createDiff(Before->getType(), After, Before);
        Class = ConstantIncrement;
      } else {
        std::pair<Handle<XTerm const>, bool> Array =
            handleUpdatesAlaArray(I, T, atFixedPositions(Before), After, false);
        Rec = Array.first;
        Class = Array.second ? Reset : Increment;
        OwnOfPostTerm = !Rec;
        if (!Rec) {
          Handle<XTerm const> V;
          bool Recurse = true;
          if (isReset(Before, T)) {
            if (Trace)
              Out << Indent << "NONCONST Reset\n";
            V = After;
            Class = Reset;
          } else {
            if (Trace)
              Out << Indent << "NONCONST Increment\n";
            V = simplifier.apply(
                XBinaryOpExpr::createDiff(Before->getType(), After, Before));
            Class = Increment;
            Handle<XTerm const> S2 =
                substituteSymbolicVariables(localize(V, T), T);
            if (S2) {
              Rec = S2;
              OwnOfPostTerm = false;
              Visited.erase(V);
              if (Trace)
                Out << Indent << "recUpdate " << 3 << ": " << S2 << "\n"
                    << Indent
                    << "tried recursive substitute symbolic with success\n";
              Recurse = false;
            }
          }
          if (Recurse) {
            Rec = substituteInitialValues(I, V, J, Visited, Depth + 4);
            if (Rec) {
              if (Record)
                Record->recursivelySubstitutedInitialValues = true;
              Visited.erase(V);
              if (Trace)
                Out << Indent << "recUpdate " << static_cast<int>(Class) << ": "
                    << Rec << "\n"
                    << Indent
                    << "tried recursive substitute initial values with "
                       "success\n";
            }
          }
        }
      }
      if (!Rec) {
        Failed = true;
        break;
      }
      if (Trace)
        Out << Indent << "recUpdate: " << Rec << " of class "
            << static_cast<int>(Class) << "\n";

      Handle<XTerm const> F = findOuterConstrainingLoop(I, J, Rec, T, Class);
      if (!F) {
        Failed = true;
        break;
      }
      if (Trace)
        Out << Indent
            << "substituteInitialValues: found upperBound findOuter: " << F
            << "\n";
      if (Record)
        Record->recursiveBoundComputation = true;
      if (OwnOfPostTerm)
        Handled[K].insert(After);
      if (Class == ConstantReset || Class == Reset)
        Max = XACIExpr::createMax(Max->getType(), F, Max);
      else
        Sum = Sum ? Handle<XTerm const>(
                        XACExpr::createSum(Sum->getType(), F, Sum))
                  : F;
    }
    if (Failed)
      break;
  }

  // A pass that leaves a loop enters the loops inside it along no
  // transition: the entry values it gives them (i1 = i0 on the only pass of
  // a do-while whose i0 never meets its guard) are values of R as well,
  // unbounded by any guard.
  TermSet Entered;
  for (auto const &Leaving : lastPasses) {
    if (Failed)
      break;
    for (CounterTransitionHandle const &T : Leaving.second) {
      checkTime(Stage.c_str());
      Handle<XTerm const> After = performCounterTransition(R, T);
      if (!After) {
        Failed = true;
        break;
      }
      After = simplified(After);
      if (After->compare(R) == 0 || !Entered.insert(After).second)
        continue;
      if (Trace)
        Out << Indent << "substituteInitialValues: a pass leaving "
            << Leaving.first->getName() << " enters with " << After << "\n";
      Handle<XTerm const> Rec =
          isConstantReset(After)
              ? After
              : substituteInitialValues(I, After, J, Visited, Depth + 4);
      if (!Rec) {
        Failed = true;
        break;
      }
      Visited.erase(After);
      Max = XACIExpr::createMax(Max->getType(), Rec, Max);
    }
  }

  if (Failed) {
    getMirzelStat()->initialValueSubstitutionLoops.insert(name);
    return Handle<XTerm const>();
  }

  Handle<XTerm const> Bound =
      Sum ? Handle<XTerm const>(XACExpr::createSum(Sum->getType(), Sum, Max))
          : Max;
  // What is left over loop variables is read at the nest's entry.
  XTermVariableSubstitutor::Replacements Initial;
  for (Handle<XVariable const> const &V :
       symbolicVariableExtractor.apply(Bound)) {
    Handle<XTerm const> Value = initialSubstitution->map(V);
    Initial[V] = Value ? Value : Handle<XTerm const>(V);
  }
  return simplifier.apply(variableSubstitutor.apply(Bound, Initial));
}

Handle<XTerm const> TheBound::simplified(Handle<XTerm const> const &T) {
  auto Known = simplifiedTerms.find(T);
  if (Known != simplifiedTerms.end())
    return Known->second;
  Handle<XTerm const> S = simplifier.apply(T);
  simplifiedTerms.emplace(T, S);
  return S;
}

bool TheBound::setsAnew(CounterTransitionHandle const &T,
                        Handle<XVariable const> const &V) {
  Handle<XTerm const> Value = T->substitution->map(V);
  if (!Value || !differs(Value, V))
    return false;
  symbolicVariableExtractor.clear();
  symbolicVariableExtractor.visitXTerm(Value);
  return !symbolicVariableExtractor.getVariables().count(V);
}

bool TheBound::setInTheNest(Handle<XVariable const> V) {
  auto Known = setInTheNestMemo.find(V);
  if (Known != setInTheNestMemo.end())
    return Known->second;
  bool Set = false;
  for (CounterTransitionHandle const &T : allCounterTransitions())
    if (setsAnew(T, V)) {
      Set = true;
      break;
    }
  setInTheNestMemo.emplace(V, Set);
  return Set;
}

Handle<XTerm const>
TheBound::findOuterConstrainingLoop(int I, int J, Handle<XTerm const> X,
                                    CounterTransitionHandle T,
                                    UpdateClass Class) {
  if (Class == ConstantReset || Class == Reset)
    return X;

  unsigned K = getRankingFunction(T);
  // A transition no ranking function covers has no known number of runs.
  if (K >= rankingFunctions.size() || rankingFunctions[K]->failed)
    return Handle<XTerm const>();
  int KI = static_cast<int>(K);
  Handle<XTerm const> Component =
      rankingFunctions[K]->getComponent(*typeManager);
  if (!Component)
    return Handle<XTerm const>();

  Handle<XTerm const> Factor;
  if (!rfIsUpdatedGlobally(Component)) {
    Factor = XSubstitutorWithMemory(initialMemoryState, initialSubstitution)
                 .apply(Component);
  } else if (KI < I) {
    touchedRowDependencies = true;
    if (dependencies.someEntryWaitsFor(KI, I))
      return Handle<XTerm const>();
    if (dependencies.hasWaitingEntries(KI))
      dependencies.copyUpdateDependencies(KI, I, J);
    Factor = getChainTerm2(KI);
  } else if (KI == I) {
    touchedRowDependencies = true;
    if (getMirzelConfig()->debugLevel > 0)
      llvm::outs() << "Bound depends on itself!\n";
    if (environment->result)
      environment->result->boundDependsOnItself = true;
    return Handle<XTerm const>();
  } else {
    touchedRowDependencies = true;
    if (!dependencies.setRecursiveUpdateDependency(I, J, KI))
      return Handle<XTerm const>();
    Factor = dependencies.setAndGetPlaceHolder(KI);
  }
  if (!Factor)
    return Handle<XTerm const>();
  // How often T runs is the covering chain term (or initial value) only
  // where that is at least 0, and an increment counts only where it raises
  // the value: either below 0 would take away from the other summands. A
  // placeholder stands inside the maximum, so its chain term does too.
  return XACExpr::create(X->getType(), XACExpr::PROD, atLeastZero(X),
                         atLeastZero(Factor));
}

unsigned TheBound::getRankingFunction(CounterTransitionHandle T) {
  auto Known = transitionLevels.find(T);
  if (Known != transitionLevels.end())
    return Known->second;
  // Every transition of the nest asks, level after level.
  if (coveredByLevel.empty())
    for (Level const *RF : rankingFunctions)
      coveredByLevel.push_back(getCoveredTransitions(RF));
  unsigned Level = ~0u;
  for (size_t K = 0; K < rankingFunctions.size() && Level == ~0u; ++K)
    for (CounterTransitionHandle const &Covered : coveredByLevel[K])
      if (Covered == T || sameTransition(*Covered->associatedTransition,
                                         *T->associatedTransition)) {
        Level = static_cast<unsigned>(K);
        break;
      }
  transitionLevels.emplace(T, Level);
  return Level;
}

} // namespace library
} // namespace mirzel
