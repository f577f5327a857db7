//===- TerminationFixture.h - Hand-built relations and systems --*- C++ -*-===//

#ifndef MIRZEL_TESTS_LIBRARY_TERMINATION_TERMINATIONFIXTURE_H
#define MIRZEL_TESTS_LIBRARY_TERMINATION_TERMINATIONFIXTURE_H

#include "common/MirzelConfig.h"
#include "common/MirzelStat.h"
#include "library/solver/SMTContext.h"
#include "library/termination/SizeChangeSystem.h"
#include "library/terms/XTerms.h"

#include "llvm/Support/raw_ostream.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

namespace mirzel {
namespace library {

typedef Handle<XTerm const> Term;
typedef SizeChangeSystem SCS;
typedef SCS::SizeChangeRelation Relation;
typedef Handle<Relation const> Rel;

/// A relation filled fact by fact: R().change(x, SCS::lt).cross(x, y, SCS::ge).
struct R {
  Handle<Relation> r = Relation::create();
  R &change(Term const &t, SCS::sizeChange k) {
    r->addSizeChange(t, k);
    return *this;
  }
  R &cross(Term const &t, Term const &u, SCS::sizeChange k) {
    r->addSizeChange(t, u, k);
    return *this;
  }
  R &guard(Term const &g) {
    r->guards.insert(g);
    return *this;
  }
  /// t strictly decreases towards its lower bound b.
  R &down(Term const &t, Term const &b) {
    return change(t, SCS::lt).cross(t, b, SCS::ge);
  }
  /// t strictly increases towards its upper bound b.
  R &up(Term const &t, Term const &b) {
    return change(t, SCS::gt).cross(t, b, SCS::le);
  }
  operator Rel() const { return r; }
};

class TerminationTest : public ::testing::Test {
protected:
  TerminationTest()
      : savedConfig(*getMirzelConfig()), savedStat(*getMirzelStat()) {
    // The values the driver stores before any analysis.
    getMirzelConfig()->prettyPrinted = 2;
    getMirzelConfig()->partialRF = true;
    getMirzelConfig()->useBoundMethod3 = true;
    getMirzelConfig()->terminationNotGreedy = false;
    getMirzelStat()->nonGreedyRetry = false;
  }
  ~TerminationTest() override {
    *getMirzelConfig() = savedConfig;
    *getMirzelStat() = savedStat;
  }

  Handle<XVariable const> var(std::string const &name) {
    return XVariable::create(Types.getIntegerType(), true, name);
  }
  static std::string text(Term const &t) {
    return t ? t->getStrExprFlattened(2, true) : "<empty>";
  }
  /// Structural equality, empty handles equal only each other.
  static bool same(Term const &a, Term const &b) {
    return (!a && !b) || (a && b && a->compare(b) == 0);
  }
  template <typename F> static std::string captured(F run) {
    testing::internal::CaptureStdout();
    run();
    llvm::outs().flush();
    return testing::internal::GetCapturedStdout();
  }

  /// A system of `count` locations; edges are added by the test.
  Handle<StandardSizeChangeSystem> system(std::initializer_list<Term> norms) {
    std::set<Handle<XVariable const>> noVariables;
    std::set<Term> normSet(norms);
    return StandardSizeChangeSystem::create(
        noVariables.begin(), noVariables.end(), normSet.begin(), normSet.end());
  }
  /// A one-location system with a self-loop per relation.
  Handle<StandardSizeChangeSystem> loop(std::initializer_list<Term> norms,
                                        std::initializer_list<Rel> relations) {
    Handle<StandardSizeChangeSystem> s = system(norms);
    SCS::ProgramLocation *l = s->createProgramLocation().first;
    for (Rel const &r : relations)
      s->addTransition(l, l, r);
    return s;
  }

  MirzelConfig savedConfig;
  MirzelStat savedStat;
  XTypeManager Types;
  SMTContextManager Manager;
  XType const *Int = Types.getIntegerType();
  Handle<XVariable const> x = var("x"), y = var("y"), z = var("z");
};

} // namespace library
} // namespace mirzel

#endif // MIRZEL_TESTS_LIBRARY_TERMINATION_TERMINATIONFIXTURE_H
