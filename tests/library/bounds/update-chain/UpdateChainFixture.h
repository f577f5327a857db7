//===- UpdateChainFixture.h - Hand-built nests for the update-chain method
//-===//
//
// Loop nests made by hand as the update-chain method sees them: counter
// transitions whose counter substitution is the loop path's update, filed
// under their loop location and the size-change relation that abstracts
// them, proofs found by RankingFunction::create over the relations, and the
// checkers of a per-loop-nest analysis (loop variables are not defined on
// entry, the variables of the entry are).
//
//===----------------------------------------------------------------------===//

#ifndef MIRZEL_TESTS_LIBRARY_BOUNDS_UPDATECHAINFIXTURE_H
#define MIRZEL_TESTS_LIBRARY_BOUNDS_UPDATECHAINFIXTURE_H

#include "../../results/ResultBaseFixture.h"

#include "library/bounds/update-chain/TheBound.h"
#include "library/results/XTermInfixWriter.h"
#include "library/solver/XTermSimplifier.h"

#include <memory>
#include <set>
#include <string>
#include <vector>

namespace mirzel {
namespace library {

typedef TheResult::ComputationFailedException Failure;

/// Accepts the terms all of whose variables are in its set; counts the
/// questions it is asked.
class VariableSetChecker : public XTermBooleanVisitor, public TermChecker {
public:
  explicit VariableSetChecker(std::set<XTerm const *> Accepted = {})
      : accepted(std::move(Accepted)) {}
  bool visitXConstant(Handle<XConstant const>) override { return true; }
  bool visitXVariable(Handle<XVariable const> T) override {
    return accepted.count(T.get()) != 0;
  }
  bool check(Handle<XTerm const> T) override {
    ++questions;
    return visitXTerm(T);
  }
  void accept(Term const &V) { accepted.insert(V.get()); }

  std::set<XTerm const *> accepted;
  int questions = 0;
};

class AcceptAll : public TermChecker {
public:
  bool check(Handle<XTerm const>) override { return true; }
};

class UpdateChainTest : public ResultBaseTest {
protected:
  UpdateChainTest() {
    MirzelConfig *C = getMirzelConfig();
    // The configuration under which the update-chain method runs, bounds
    // expressed at the loop nest's header.
    C->useOldBoundMethod = true;
    C->useBoundMethod3 = false;
    C->enableBackwardSubstitution = false;
    C->debugLevel = 0;
    C->timeOut = 0;
    C->noStats = false;
    C->prettyPrinted = 2;
    C->prettyPrintLevelBound = 2;
    C->printPointerDereferences = false;
    C->printHeapAssumptions = false;
    C->disableHalbidentifizierung = false;
  }

  /// A counter transition whose counter substitution and path update are
  /// both Update, under the guard conditions Guard.
  CT step(Bindings const &Update, std::vector<Term> const &Guard = {},
          Bindings const &Inverse = {}) {
    Handle<XSubstitution> U = substitution(Update);
    Handle<TransitionSystem::Transition> T = pathTransition(U, Guard);
    return CT(new CounterSystem::CounterTransition(U, XSubstitution::create(),
                                                   substitution(Inverse), T));
  }

  /// One loop of a sequence: its location, the relation abstracting its
  /// steps and the steps.
  struct Loop {
    XControlLocation const *location;
    Rel relation;
    std::vector<CT> steps;
  };

  /// Loops one after the other (each location leads into the next), every
  /// loop with its own self-loop relation; the proof numbers them in this
  /// order.
  Handle<SCS::RankingFunction const>
  sequence(std::vector<Loop> const &Loops, std::initializer_list<Term> Norms) {
    Handle<StandardSizeChangeSystem> S = system(Norms);
    std::vector<SCS::ProgramLocation *> Nodes;
    for (size_t K = 0; K < Loops.size(); ++K)
      Nodes.push_back(S->createProgramLocation().first);
    for (size_t K = 0; K < Loops.size(); ++K) {
      Rel Stored = S->addTransition(Nodes[K], Nodes[K], Loops[K].relation);
      for (CT const &T : Loops[K].steps)
        file(Loops[K].location, Stored, T);
      if (K + 1 < Loops.size())
        S->addTransition(Nodes[K], Nodes[K + 1], R());
    }
    return SCS::RankingFunction::create(S, Manager);
  }

  /// The method over Proof with the checkers of the analysis; the strict
  /// checker is handed fifth, the plain one seventh, as the result
  /// computation does.
  std::unique_ptr<TheBound> bound(Handle<SCS::RankingFunction const> Proof,
                                  Bindings const &Initial,
                                  TermChecker *Fifth = nullptr,
                                  TermChecker *Seventh = nullptr) {
    return std::unique_ptr<TheBound>(
        new TheBound(Proof, Relations, *Env, &OverTSVars,
                     Fifth ? Fifth : &Strict, substitution(Initial),
                     Seventh ? Seventh : &Plain, Tree.get(), &Locations));
  }

  Term sumOf(std::vector<Term> const &Ts) {
    return XACExpr::create(Int, XACExpr::SUM, Ts.begin(), Ts.end());
  }

  /// The simplified infix text of T, as bounds are printed.
  std::string show(Term const &T) {
    if (!T)
      return "<empty>";
    XTermSimplifier Simplifier(Root, Types);
    XTermInfixWriter Writer(&Env->artificialXTerms);
    return Writer.apply(Simplifier.apply(T), true);
  }
  /// The code a call fails with; Failure::None when it does not.
  template <typename F> static int failure(F Run) {
    try {
      Run();
    } catch (Failure *E) {
      int Code = E->code;
      delete E;
      return Code;
    }
    return Failure::None;
  }

  /// The loop header of a per-loop-nest analysis; entry variables dominate
  /// it.
  XControlLocation *Header = loop("header");
  AcceptAll OverTSVars;
  /// Variables defined before the header: the symbolic variables are those
  /// it rejects.
  IsDefined Strict{Header, nullptr, true, Shadows};
  /// Variables defined at the header too.
  IsDefined Plain{Header, nullptr, false, Shadows};
  Handle<XVariable const> n = local("n", Entry);
  Handle<XVariable const> m = local("m", Entry);
};

} // namespace library
} // namespace mirzel

#endif // MIRZEL_TESTS_LIBRARY_BOUNDS_UPDATECHAINFIXTURE_H
