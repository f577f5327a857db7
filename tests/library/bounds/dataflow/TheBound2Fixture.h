//===- TheBound2Fixture.h - Loop nests for tests ----------------*- C++ -*-===//
//
// A loop nest made by hand (see ResultBaseFixture.h) with the variables the
// data-flow method's tests share: i, j and k change in the loop l, n and m
// are defined on entry and so count as fixed, a is an array and p, q are
// pointers changing in the loop. The term checker is the definedness check
// at the entry, as the method gets it from the result printer.
//
//===----------------------------------------------------------------------===//

#ifndef MIRZEL_TESTS_LIBRARY_BOUNDS_THEBOUND2FIXTURE_H
#define MIRZEL_TESTS_LIBRARY_BOUNDS_THEBOUND2FIXTURE_H

#include "../../results/ResultBaseFixture.h"

#include "library/bounds/dataflow/TheBound2.h"

#include <memory>
#include <string>

namespace mirzel {
namespace library {

class TheBound2Test : public ResultBaseTest {
protected:
  TheBound2Test() : Checker(Entry, nullptr, false, Shadows) {
    // The values the driver gives the fields the method reads.
    MirzelConfig &C = *getMirzelConfig();
    C.debugLevel = 0;
    C.warningLevel = 0;
    C.noStats = true;
    C.prettyPrinted = 2;
    C.printPointerDereferences = false;
    C.prettyPrintLevelBound = 2;
    C.neverIdentify = false;
    C.enableBackwardSubstitution = true;
    C.disableHalbidentifizierung = false;
    C.aggressiveTermSimplification = false;
    C.oldTermination = false;
    C.printHeapAssumptions = false;
    C.timeOut = 0;
    Tree->addSubLoop(new LoopTree(L));
  }

  /// The method over RF, with the entry's definedness check for both
  /// checkers and no initial substitution.
  std::unique_ptr<TheBound2> make(Handle<SCS::RankingFunction const> RF) {
    return std::unique_ptr<TheBound2>(new TheBound2(
        RF, Relations, *Env, &Checker, Handle<XSubstitution const>(), &Checker,
        Tree.get(), &Locations));
  }
  /// The method over RF whose values on entry are Initial: every variable
  /// defined at l has a value on entry, itself where Initial gives none.
  std::unique_ptr<TheBound2>
  makeWithEntry(Handle<SCS::RankingFunction const> RF,
                Bindings const &Initial) {
    return std::unique_ptr<TheBound2>(
        new TheBound2(RF, Relations, *Env, &Checker, substitution(Initial),
                      &AtLoop, Tree.get(), &Locations));
  }
  /// The method over a proof without levels, for the operations on terms.
  TheBound2 &method() {
    if (!Method)
      Method = make(SCS::RnkFnctForEdgeFreeSys::create(system({})));
    return *Method;
  }

  Term div(Term A, Term B) {
    return XBinaryOpExpr::create(Int, XBinaryOpExpr::DIV, A, B,
                                 XBinaryOpExpr::NONE);
  }
  Term max(Term A, Term B) { return XACIExpr::createMax(Int, A, B); }
  Term min(Term A, Term B) { return XACIExpr::createMin(Int, A, B); }
  Term lt(Term A, Term B) { return XCmpExpr::createLT(A, B); }
  Term le(Term A, Term B) { return XCmpExpr::createLE(A, B); }
  Term gt(Term A, Term B) { return XCmpExpr::createGT(A, B); }
  Term ge(Term A, Term B) { return XCmpExpr::createGE(A, B); }
  Term eq(Term A, Term B) { return XCmpExpr::createEQ(A, B); }
  Term array(Term A, Term Low, Term High) {
    return Env->artificialXTerms.createArray(A, Int, Low, High);
  }
  /// "Max"(T) or "Min"(T), as the bound methods build them.
  Term maxApp(Term T, bool IsMax = true) {
    ArtificialXTerms &A = Env->artificialXTerms;
    XType const *F = Types.getFunctionType(T->getType(), Int, false);
    Handle<XVariable const> Symbol =
        IsMax ? A.getFunctionVariable(A.getMaxFunctions(), F, "Max")
              : A.getFunctionVariable(A.getMinFunctions(), F, "Min");
    return XFunctionApp::create(Symbol, T);
  }
  /// A transition of the loop l with Update, filed at l, whose path
  /// records Update at l (so that it defines what it updates). RF covers it
  /// until compute() writes the number of its own level (one past the last
  /// level when no level covers it).
  CT looped(Bindings const &Update, unsigned RF = 0,
            std::vector<Term> Guard = {}) {
    Handle<XSubstitution> U = substitution(Update);
    Handle<TransitionSystem::Transition> T = pathTransition(U, Guard);
    T->addSubstitution(L, U);
    T->coveringRankingFunction = RF;
    CT C(new CounterSystem::CounterTransition(XSubstitution::create(),
                                              XSubstitution::create(),
                                              XSubstitution::create(), T));
    Locations[L].insert(C);
    return C;
  }
  /// One level of a hand-made proof: Norm decreases towards Bound (with
  /// Negated, increases towards it) on Transitions.
  struct Level {
    Term norm;
    Term bound;
    std::vector<CT> transitions;
    bool negated = false;
  };
  /// The proof with Levels, the first on top; each level bounds one
  /// relation that abstracts its transitions. Lives as long as the test.
  Handle<SCS::RankingFunction const> proof(std::vector<Level> const &Levels) {
    Handle<SCS::RankingFunction const> Below;
    for (auto It = Levels.rbegin(); It != Levels.rend(); ++It) {
      Rel Bounded = It->negated ? Rel(R().up(It->norm, It->bound))
                                : Rel(R().down(It->norm, It->bound));
      for (CT const &T : It->transitions)
        Relations[Bounded].push_back(T);
      Handle<SCS::RnkFnctForSCCSys> Made(new SCS::RnkFnctForSCCSys(It->norm));
      (It->negated ? Made->negatedNorms : Made->norms).insert(It->norm);
      Made->boundedRelations.insert(Bounded);
      Made->subRankingFunction = Below;
      Below = Made;
    }
    // The method keeps only the levels' addresses.
    Proofs.push_back(Below);
    return Below;
  }

  /// The method's simplifier over T, so that tests compare normal forms.
  Term simp(Term T) {
    XTermSimplifier S(Root, Types);
    return S.apply(T, 0);
  }

  XControlLocation *L = loop("l");
  Handle<XVariable const> i = local("i", L), j = local("j", L),
                          k = local("k", L), a = local("a", L);
  Handle<XVariable const> n = local("n", Entry), m = local("m", Entry);
  XType const *IntPtr = Types.getPointerType(Int, Memory);
  Handle<XVariable const> p = local("p", L, IntPtr), q = local("q", L, IntPtr);
  IsDefined Checker;
  /// Accepts what is defined at l: the values on entry of makeWithEntry.
  IsDefined AtLoop{L, nullptr, false, Shadows};
  std::unique_ptr<TheBound2> Method;
  std::vector<Handle<SCS::RankingFunction const>> Proofs;
};

} // namespace library
} // namespace mirzel

#endif // MIRZEL_TESTS_LIBRARY_BOUNDS_THEBOUND2FIXTURE_H
