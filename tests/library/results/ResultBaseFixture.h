//===- ResultBaseFixture.h - Hand-built proofs for result kinds -*- C++ -*-===//
//
// A loop nest made by hand: a program with locations and variables, counter
// transitions with their updates, size-change relations filed with the
// transitions they abstract, and an environment over all of it. The result
// kinds are tested over proofs built from these with RankingFunction::create.
//
//===----------------------------------------------------------------------===//

#ifndef MIRZEL_TESTS_LIBRARY_RESULTS_RESULTBASEFIXTURE_H
#define MIRZEL_TESTS_LIBRARY_RESULTS_RESULTBASEFIXTURE_H

#include "../termination/TerminationFixture.h"

#include "common/MirzelResult.h"
#include "library/analysis/ComputationEnvironment.h"
#include "library/analysis/LoopTree.h"
#include "library/counters/CounterSystem.h"
#include "library/counters/TransitionMaps.h"
#include "library/counters/TransitionSystem.h"
#include "library/program/XConditionSet.h"
#include "library/program/XProgram.h"

#include <memory>
#include <utility>
#include <vector>

namespace mirzel {
namespace library {

typedef Handle<CounterSystem::CounterTransition const> CT;
typedef std::vector<std::pair<Handle<XVariable const>, Term>> Bindings;

class ResultBaseTest : public TerminationTest {
protected:
  ResultBaseTest() {
    Shadows = XShadowEnvironment::create(&Types, Root);
    Program = XProgram::create(Shadows);
    Entry = Program->createLocation("entry");
    Program->startLocation = Entry;
    Tree.reset(new LoopTree(Entry));
    Env.reset(new ComputationEnvironment(0, Types, Root, Manager,
                                         "prog.bc -F f", &Record, Shadows,
                                         Tree.get(), Program, 0));
  }

  /// A loop location nested in the entry (and in Outer, when given).
  XControlLocation *loop(std::string const &Name,
                         XControlLocation const *Outer = nullptr) {
    XControlLocation *L = Program->createLocation(Name);
    Program->dominatedLocations[Entry].insert(L);
    if (Outer)
      Program->dominatedLocations[Outer].insert(L);
    return L;
  }
  /// A program variable defined at L (not defined everywhere).
  Handle<XVariable const> local(std::string const &Name,
                                XControlLocation const *L,
                                XType const *Type = nullptr) {
    Handle<XVariable const> V =
        XVariable::create(Type ? Type : Int, false, Name);
    Program->addVariable(L, V);
    return V;
  }
  Term num(long V) { return XIntConstant::create(V); }
  Term plus(Term A, Term B) { return XACExpr::createSum(Int, A, B); }
  Term times(Term A, Term B) { return XACExpr::createProd(Int, A, B); }
  Term minus(Term A, Term B) { return XBinaryOpExpr::createDiff(Int, A, B); }
  Term neg(Term A) { return XNegate::create(A); }

  static Handle<XSubstitution> substitution(Bindings const &Bs) {
    Handle<XSubstitution> S = XSubstitution::create();
    for (auto const &B : Bs)
      S->insert(B.first, B.second);
    return S;
  }
  /// A loop path's transition with update U under the guard conditions
  /// Guard, numbered in the order made.
  Handle<TransitionSystem::Transition>
  pathTransition(Handle<XSubstitution> const &U,
                 std::vector<Term> const &Guard) {
    Handle<XConditionSet const> G =
        XConditionSet::create(Guard.begin(), Guard.end());
    Handle<TransitionSystem::Transition> T =
        TransitionSystem::Transition::create(G, U, Root);
    T->guardTerms.insert(Guard.begin(), Guard.end());
    T->id = ++NextId;
    return T;
  }
  /// A counter transition with the given update and guard; the locations
  /// the path passes are its inner locations. The inverse variable
  /// elimination is given or empty.
  CT transition(Bindings const &Update,
                std::vector<XControlLocation const *> Passes = {},
                std::vector<Term> Guard = {}, Bindings const &Inverse = {}) {
    Handle<TransitionSystem::Transition> T =
        pathTransition(substitution(Update), Guard);
    for (XControlLocation const *L : Passes)
      T->addSubstitution(L, XSubstitution::create());
    return CT(new CounterSystem::CounterTransition(XSubstitution::create(),
                                                   XSubstitution::create(),
                                                   substitution(Inverse), T));
  }
  /// Files T under L and under the relation that abstracts it.
  void file(XControlLocation const *L, Rel const &R, CT const &T) {
    Locations[L].insert(T);
    Relations[R].push_back(T);
  }
  /// A one-location system with one self-loop per relation; returns the
  /// labels as stored (equal relations are one label).
  std::vector<Rel> selfLoops(Handle<StandardSizeChangeSystem> const &S,
                             std::initializer_list<Rel> Rs) {
    SCS::ProgramLocation *L = S->createProgramLocation().first;
    std::vector<Rel> Stored;
    for (Rel const &R : Rs)
      Stored.push_back(S->addTransition(L, L, R));
    return Stored;
  }

  Handle<XMemoryManager> Memory = XMemoryManager::create();
  Handle<XMemoryState> Root = XMemoryState::create(Memory);
  Handle<XShadowEnvironment> Shadows;
  Handle<XProgram> Program;
  XControlLocation *Entry;
  std::unique_ptr<LoopTree> Tree;
  MirzelResult Record{"prog.bc", "f"};
  std::unique_ptr<ComputationEnvironment> Env;
  RelationTransitions Relations;
  CounterTransitionsOfLocation Locations;
  unsigned NextId = 0;
};

} // namespace library
} // namespace mirzel

#endif // MIRZEL_TESTS_LIBRARY_RESULTS_RESULTBASEFIXTURE_H
