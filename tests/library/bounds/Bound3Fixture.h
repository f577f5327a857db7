//===- Bound3Fixture.h - The default bound method over hand-built nests ---===//
//
// A loop location nested in the entry, variables defined at one or the
// other, definedness at the entry as the two term checkers, and a concrete
// bound method whose expression upper bounds come from a table the test
// fills (the bound evaluation is not part of what these tests look at).
//
//===----------------------------------------------------------------------===//

#ifndef MIRZEL_TESTS_LIBRARY_BOUNDS_BOUND3FIXTURE_H
#define MIRZEL_TESTS_LIBRARY_BOUNDS_BOUND3FIXTURE_H

#include "../results/ResultBaseFixture.h"

#include "library/bounds/TheBound3.h"

#include <map>
#include <memory>
#include <string>

namespace mirzel {
namespace library {

typedef TheResult::ComputationFailedException Failure;
typedef TheBound3::XUpdates::AnUpdate AnUpdate;

/// TheBound3 with the upper bounds of expressions taken from a table.
class Bound3Probe : public TheBound3 {
public:
  using TheBound3::TheBound3;

  std::string toString(XControlLocation const *, int) override { return ""; }
  Term ExpressionUpperBound(Term E) override {
    requestedUpperBounds.push_back(E);
    auto Found = upperBounds.find(E);
    if (Found == upperBounds.end()) {
      ADD_FAILURE() << "no upper bound given for "
                    << E->getStrExprFlattened(2, true);
      return E;
    }
    return Found->second;
  }

  std::map<Term, Term, XTerm::cmpXTerm> upperBounds;
  std::vector<Term> requestedUpperBounds;
};

class Bound3Test : public ResultBaseTest {
protected:
  Bound3Test() {
    // The values main gives the fields the bound method reads.
    getMirzelConfig()->useResetPaths = true;
    getMirzelConfig()->useIncrementRule = false;
    getMirzelConfig()->debugBoundMethod3 = false;
    getMirzelConfig()->aggressiveTermSimplification = false;
    getMirzelConfig()->debugLevel = 0;
    L = loop("l");
    n = local("n", Entry);
    m = local("m", Entry);
  }

  /// The bound method over RF and the maps of the fixture.
  std::unique_ptr<Bound3Probe> bound(Handle<SCS::RankingFunction const> RF) {
    return std::unique_ptr<Bound3Probe>(
        new Bound3Probe(RF, Relations, *Env, &Defined, &Defined, Tree.get(),
                        &Locations, Program));
  }
  /// A bound method without bound terms.
  std::unique_ptr<Bound3Probe> bare() {
    return bound(SCS::RnkFnctForEdgeFreeSys::create(system({})));
  }

  static std::string text(Term const &T) {
    return T ? T->getStrExprFlattened(2, true) : "<empty>";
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
  Handle<XVariable const> n, m;
  IsDefined Defined{Entry, nullptr, false, Shadows};
};

} // namespace library
} // namespace mirzel

#endif // MIRZEL_TESTS_LIBRARY_BOUNDS_BOUND3FIXTURE_H
