//===- Bound3Fixture.h - The default bound method over hand-built nests ---===//
//
// A loop location nested in the entry, variables defined at one or the
// other, definedness at the entry as the two term checkers, and nests shaped
// as the counter-system builder makes them for a whole function: an entry
// transition under the level of the artificial entry counter, then the
// levels of the loop.
//
//===----------------------------------------------------------------------===//

#ifndef MIRZEL_TESTS_LIBRARY_BOUNDS_BOUND3FIXTURE_H
#define MIRZEL_TESTS_LIBRARY_BOUNDS_BOUND3FIXTURE_H

#include "../results/ResultBaseFixture.h"

#include "library/bounds/TheBound3.h"
#include "library/solver/XTermSimplifier.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace mirzel {
namespace library {

typedef TheResult::ComputationFailedException Failure;
typedef TheBound3::XUpdates::AnUpdate AnUpdate;

class Bound3Test : public ResultBaseTest {
protected:
  Bound3Test() {
    // The values main gives the fields the bound method reads.
    getMirzelConfig()->useResetPaths = true;
    getMirzelConfig()->useIncrementRule = false;
    getMirzelConfig()->debugBoundMethod3 = false;
    getMirzelConfig()->aggressiveTermSimplification = false;
    getMirzelConfig()->debugLevel = 0;
    getMirzelConfig()->prettyPrintLevelBound = 2;
    L = loop("l");
    n = local("n", Entry);
    m = local("m", Entry);
    // Defined nowhere, as the builder makes it.
    art = XVariable::create(Int, false, ".artX");
  }

  /// The bound method over RF and the maps of the fixture.
  std::unique_ptr<TheBound3> bound(Handle<SCS::RankingFunction const> RF) {
    // The result refers to the proof's levels, which must outlive it.
    Proofs.push_back(RF);
    return std::unique_ptr<TheBound3>(new TheBound3(
        RF, Relations, *Env, &Defined, &Defined, &Defined,
        Handle<XSubstitution const>(), Tree.get(), &Locations, Program));
  }
  /// A bound method without bound terms.
  std::unique_ptr<TheBound3> bare() {
    return bound(SCS::RnkFnctForEdgeFreeSys::create(system({})));
  }

  /// The transition into the loop: the entry counter goes to 1, and the
  /// loop's variables get their first values.
  CT enter(Bindings Update) {
    Update.push_back({art, num(1)});
    return transition(Update, {L});
  }
  /// A loop at L entered once through Enter: the entry counter's level
  /// bounds Enter; Norm falls to 0 on every one of Steps, and its level
  /// bounds them. All transitions are filed under L.
  /// The loop's level rests on the assumptions the steps' relation makes:
  /// OnBound that Norm stays at least 0, OnStep that it falls.
  std::unique_ptr<TheBound3> entered(Term const &Norm, CT const &Enter,
                                     std::vector<CT> const &Steps,
                                     Handle<XAssumption const> OnBound = {},
                                     Handle<XAssumption const> OnStep = {}) {
    Handle<StandardSizeChangeSystem> S = system({art, Norm});
    R Step;
    // Cross facts are keyed by the partner object.
    Term Zero = num(0);
    Step.change(art, SCS::eq).down(Norm, Zero);
    if (OnBound)
      Step.r->addSizeChangeAssumption(Norm, Zero, SCS::ge, OnBound);
    if (OnStep)
      Step.r->addSizeChangeAssumption(Norm, SCS::lt, OnStep);
    std::vector<Rel> Rs = selfLoops(S, {R().up(art, num(1)), Step});
    file(L, Rs[0], Enter);
    for (CT const &T : Steps)
      file(L, Rs[1], T);
    return bound(SCS::RankingFunction::create(S, Manager));
  }

  Term simplify(Term const &T) {
    return XTermSimplifier(Root, Types).apply(T, 0);
  }
  static std::string text(Term const &T) {
    return T ? T->getStrExprFlattened(2, true) : "<empty>";
  }
  /// Whether running F asked the solver for a check.
  template <typename F> bool asksSolver(F Run) {
    int Saved = getMirzelConfig()->debugLevel;
    getMirzelConfig()->debugLevel = 3;
    std::string Out = captured(Run);
    getMirzelConfig()->debugLevel = Saved;
    return Out.find("z3 check start") != std::string::npos;
  }
  /// The code of the failure F throws; -1 when it throws none.
  template <typename F> static int failureOf(F Run) {
    try {
      Run();
    } catch (Failure *E) {
      int Code = E->code;
      delete E;
      return Code;
    }
    return -1;
  }

  XControlLocation *L;
  Handle<XVariable const> n, m, art;
  std::vector<Handle<SCS::RankingFunction const>> Proofs;
  IsDefined Defined{Entry, nullptr, false, Shadows};
};

} // namespace library
} // namespace mirzel

#endif // MIRZEL_TESTS_LIBRARY_BOUNDS_BOUND3FIXTURE_H
