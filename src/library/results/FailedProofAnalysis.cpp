//===- FailedProofAnalysis.cpp - Why a termination proof failed -----------===//

#include "library/results/FailedProofAnalysis.h"

#include "common/MirzelConfig.h"
#include "common/MirzelResult.h"
#include "library/analysis/ComputationEnvironment.h"
#include "library/analysis/LoopTree.h"
#include "library/program/XConditionSet.h"
#include "library/program/XProgram.h"
#include "library/program/XTermRewriters.h"
#include "library/solver/SMTContext.h"
#include "library/terms/XTerms.h"

#include <list>
#include <map>
#include <set>
#include <string>

namespace mirzel {
namespace library {

namespace {

typedef SizeChangeSystem::RnkFnctForSCCSys Level;
typedef TheResult::CounterTransitionHandle CounterTransitionHandle;
typedef std::map<CounterTransitionHandle, XControlLocation const *>
    LocationOfTransition;

char const *const LocalInt = "dummyLocalIntRF";
char const *const LocalBool = "dummyLocalBoolRF";

/// The text by which the local norms are recognised; empty for a missing
/// term.
std::string textOf(Handle<XTerm const> const &t) {
  return t ? t->getStrExprFlattened(100, false) : std::string();
}

/// Whether Result gives the text of Location.
bool givesText(TheResult &Result, XControlLocation const *Location) {
  try {
    Result.toString(Location, 0);
    return true;
  } catch (TheResult::ComputationFailedException *Failure) {
    delete Failure;
    return false;
  }
}

MirzelResult::LoopResult *entryOf(TheResult const &Result,
                                  XControlLocation const *Location) {
  MirzelResult *Record = Result.environment->result;
  return Record ? Record->getLoopResult(Location) : nullptr;
}

/// The location of each counter transition of Result; the first stays.
LocationOfTransition locationsOf(TheResult const &Result) {
  LocationOfTransition Locations;
  if (Result.locationTransitions)
    for (auto const &Entry : *Result.locationTransitions)
      for (CounterTransitionHandle const &T : Entry.second)
        Locations.insert(std::make_pair(T, Entry.first));
  return Locations;
}

class ReasonAnalysis {
public:
  ReasonAnalysis(TheResult &Second, SecondProofLevels const &Levels)
      : second(Second), levels(Levels) {}

  /// The local class of Location in the second result: bit 1 a local
  /// integer ranking function, bit 2 a local boolean one.
  int localClass(XControlLocation const *Location);
  /// Sets onlyOuterLoopsReset of Location's entry when every reset of its
  /// local levels happens on a loop enclosing it.
  void outerLoopTest(XControlLocation const *Location);

private:
  std::string componentText(Level const *L) {
    return textOf(L->getComponent(*second.typeManager));
  }
  /// Which local norms the transitions of a failed level reach, through
  /// the terms they may increase; changes X only.
  void analyseFailedLevel(Level const *U, XControlLocation const *Location,
                          int &X);
  /// Whether P is shown not to grow over C.
  bool nonIncreasing(Handle<XTerm const> const &P,
                     CounterTransitionHandle const &C);

  TheResult &second;
  SecondProofLevels const &levels;
};

int ReasonAnalysis::localClass(XControlLocation const *Location) {
  int X = 0;
  for (Level const *R : levels.levelsOf(Location)) {
    if (R->failed) {
      analyseFailedLevel(R, Location, X);
      continue;
    }
    std::string S = componentText(R);
    if (S == LocalInt) {
      if (X == 0)
        X = 1;
      else if (X == 2)
        return 3;
    } else if (S == LocalBool) {
      if (X == 0)
        X = 2;
      else if (X == 1)
        return 3;
    }
  }
  return X;
}

void ReasonAnalysis::analyseFailedLevel(Level const *U,
                                        XControlLocation const *Location,
                                        int &X) {
  LocationOfTransition Locations = locationsOf(second);
  MirzelConfig const *Config = getMirzelConfig();
  Handle<XTerm const> Zero = XIntConstant::create(0);

  // Each transition of the level with the term that bounds its relation,
  // if any: a falling term known to be at least 0, else a rising one known
  // to be at most 0.
  std::list<CounterTransitionHandle> Work;
  std::map<CounterTransitionHandle, Handle<XTerm const>> Candidate;
  for (Handle<SizeChangeSystem::SizeChangeRelation const> const &R :
       U->boundedRelations) {
    auto Filed = second.relationTransitions->find(R);
    // Every relation of the proof is filed; one that is not has no
    // transitions to follow.
    if (Filed == second.relationTransitions->end())
      continue;
    Handle<SMTContext> Context;
    if (Config->createOnlyOneSMTContextPerManager)
      Context = BasicContext::create(second.contextManager->getRoot(),
                                     R->guards.begin(), R->guards.end(), false);
    else
      Context = BasicContext::create(R->guards.begin(), R->guards.end(), true);
    Handle<XTerm const> T;
    for (Handle<XTerm const> const &Falling : R->lt)
      if (Context->implies(XCmpExpr::create(XCmpExpr::GE, Falling, Zero))) {
        T = Falling;
        break;
      }
    if (!T)
      for (Handle<XTerm const> const &Rising : R->gt)
        if (Context->implies(XCmpExpr::create(XCmpExpr::LE, Rising, Zero))) {
          T = Rising;
          break;
        }
    for (CounterTransitionHandle const &C : Filed->second) {
      Work.push_back(C);
      Candidate.insert(std::make_pair(C, T));
    }
  }

  // Passes over the work list: first the transitions of Location itself,
  // then those that may increase a term found in the pass before.
  std::set<Handle<XTerm const>> Previous;
  bool Local = false;
  for (;;) {
    std::set<Handle<XTerm const>> Found;
    for (auto C = Work.begin(); C != Work.end();) {
      auto At = Locations.find(*C);
      bool Taken = At != Locations.end() && At->second == Location;
      for (auto P = Previous.begin(); !Taken && P != Previous.end(); ++P)
        Taken = !nonIncreasing(*P, *C);
      if (!Taken) {
        ++C;
        continue;
      }
      Handle<XTerm const> T = Candidate[*C];
      C = Work.erase(C);
      // A relation without a bounding term reads as an empty text: it is
      // no local norm and leaves nothing to follow.
      std::string S = textOf(T);
      if (S == LocalInt) {
        Local = true;
      } else if (S == LocalBool) {
        if (Local) {
          X = 3;
          return;
        }
        Local = true;
      } else if (T) {
        Found.insert(T);
      }
    }
    Previous = Found;
    if (Found.empty())
      break;
  }
  if (Local && X == 0)
    X = 1;
  else if (Local && X == 2)
    X = 3;
}

bool ReasonAnalysis::nonIncreasing(Handle<XTerm const> const &P,
                                   CounterTransitionHandle const &C) {
  XTermInstantiator After(C->substitution, second.initialMemoryState, false);
  Handle<XTerm const> I = After.apply(P);
  if (!I)
    return false;
  Handle<XConditionSet const> Conditions = C->associatedTransition->guard;
  XType const *Type = I->getType();
  if (Type && Type == second.typeManager->getIntegerType())
    Conditions = XConditionSet::create(
        Conditions, XCmpExpr::create(XCmpExpr::GT, I, XIntConstant::create(0)));
  else if (Type && Type == second.typeManager->getRealType())
    Conditions = XConditionSet::create(
        Conditions,
        XCmpExpr::create(XCmpExpr::GT, I, XRealConstant::create(0)));
  return second.contextManager->getSMTContext(Conditions)
      ->implies(XCmpExpr::create(XCmpExpr::GE, P, I));
}

void ReasonAnalysis::outerLoopTest(XControlLocation const *Location) {
  SecondProofLevels::LevelList const &List = levels.levelsOf(Location);
  if (List.size() == 1)
    return;
  LocationOfTransition Locations = locationsOf(second);
  XProgram const *Program = Location ? Location->getProgram() : nullptr;
  for (auto R = List.begin(); R != List.end(); ++R) {
    std::string S = componentText(*R);
    if (S != LocalBool && S != LocalInt)
      continue;
    for (CounterTransitionHandle const &T : second.getCoveredTransitions(*R))
      for (auto R2 = R; R2 != List.end(); ++R2) {
        if (!levels.resetsExpression(T,
                                     (*R2)->getComponent(*second.typeManager)))
          continue;
        auto At = Locations.find(T);
        if (At == Locations.end() || !At->second || At->second == Location)
          return;
        // Only a loop that encloses Location may reset it.
        if (!Program)
          return;
        auto Nested = Program->dominatedLocations.find(At->second);
        if (Nested == Program->dominatedLocations.end() ||
            !Nested->second.count(Location))
          return;
      }
  }
  if (MirzelResult::LoopResult *Entry = entryOf(second, Location))
    Entry->onlyOuterLoopsReset = true;
}

void analyseTree(TheResult &First, TheResult &Second,
                 SecondProofLevels const &Levels, LoopTree const *Tree) {
  XControlLocation const *Location = Tree->location;
  bool FirstGives = givesText(First, Location);
  bool SecondGives = givesText(Second, Location);
  if (!FirstGives) {
    ReasonAnalysis Analysis(Second, Levels);
    int X = Analysis.localClass(Location);
    bool Local = X == 1 || X == 3;
    MirzelResult::LoopResult *Entry = entryOf(First, Location);
    if (!SecondGives) {
      if (Entry)
        Entry->failureReason = Local ? 0 : 1;
    } else {
      if (Entry)
        Entry->failureReason = Local ? 2 : 3;
      Analysis.outerLoopTest(Location);
    }
  }
  for (LoopTree const *Sub : Tree->subLoops)
    analyseTree(First, Second, Levels, Sub);
}

} // namespace

bool failedForSomeLoop(TheResult &Result, LoopTree const *Tree) {
  if (!givesText(Result, Tree->location))
    return true;
  for (LoopTree const *Sub : Tree->subLoops)
    if (failedForSomeLoop(Result, Sub))
      return true;
  return false;
}

void analyzeReasonForFailOfTerminationProof(TheResult &First, TheResult &Second,
                                            SecondProofLevels const &Levels,
                                            LoopTree const *Tree) {
  analyseTree(First, Second, Levels, Tree);
}

} // namespace library
} // namespace mirzel
