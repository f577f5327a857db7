//===- PathSubstitutorsTest.cpp - Path substitutors, join, instantiation -===//

#include "CountersTestSupport.h"

#include "library/counters/PathSubstitutors.h"
#include "library/program/XTermRewriters.h"

#include <string>
#include <vector>

using namespace mirzel;
using namespace mirzel::countertest;

namespace {

/// A path from the loop location Start over the inner locations A and B,
/// the inner loop locations M1 and M2 and the inner location K. Outer
/// encloses Start.
class PathSubstitutorsTest : public CountersTest {
protected:
  PathSubstitutorsTest() {
    nest(Outer, Start);
    makeLoop(Start);
    makeLoop(M1);
    makeLoop(M2);
  }

  XPathSubstitutor substitutor(Handle<XPathSubstitution const> PS,
                               bool KeepOuterVariables = false) {
    return XPathSubstitutor(PS, Start, Program, Root, KeepOuterVariables);
  }

  XControlLocation *Outer = loc("outer"), *Start = loc("start"), *A = loc("A"),
                   *B = loc("B"), *M1 = loc("M1"), *M2 = loc("M2"),
                   *K = loc("K");
  Var w = define("w", Outer), z = define("z", Start), x = define("x", A),
      y = define("y", B), m1 = define("m1", M1), m2 = define("m2", M2),
      k = define("k", K), u = var("u");
};

TEST_F(PathSubstitutorsTest, FollowsBindingsBackToTheStartLocation) {
  auto PS = pathSubst({{A, subst({{x, sum(y, num(1))}})},
                       {B, subst({{y, prod(z, num(2))}})},
                       {Outer, subst({{w, num(5)}})}});
  XPathSubstitutor S = substitutor(PS);
  EXPECT_EQ(flat(sum(prod(z, num(2)), num(1))), flat(S.apply(x)));
  EXPECT_EQ(flat(prod(z, num(2))), flat(S.apply(y)));
  EXPECT_EQ(flat(XCmpExpr::createGT(sum(prod(z, num(2)), num(1)), z)),
            flat(S.apply(XCmpExpr::createGT(x, z))));

  // Unchanged: the very same objects.
  Term Five = num(5);
  for (Term T : {Term(z), Five, Term(u), Term(k), sum(z, u)}) {
    SCOPED_TRACE(flat(T));
    EXPECT_EQ(T.get(), S.apply(T).get());
  }

  // A variable of a location around the start stays only on request.
  EXPECT_EQ("5", flat(S.apply(w)));
  XPathSubstitutor Keeping = substitutor(PS, true);
  EXPECT_EQ(w.get(), Keeping.apply(w).get());
  EXPECT_EQ(flat(sum(prod(z, num(2)), num(1))), flat(Keeping.apply(x)));
}

TEST_F(PathSubstitutorsTest, Substitutor2FollowsLoopLocationsUpToItsLimit) {
  auto PS = pathSubst({{M1, subst({{m1, sum(m2, k)}})},
                       {M2, subst({{m2, num(9)}})},
                       {K, subst({{k, z}})}});
  struct Case {
    char const *Name;
    bool ThroughLoops;
    int Limit;
    std::string Expected;
  } Cases[] = {
      {"limit 1: one loop binding, then only other locations", true, 1,
       flat(sum(m2, z))},
      {"no limit", true, 0, flat(sum(num(9), z))},
      {"negative limit: no loop binding", true, -1, flat(m1)},
      {"not through loops", false, 0, flat(m1)},
  };
  for (Case const &C : Cases) {
    SCOPED_TRACE(C.Name);
    XPathSubstitutor2 S(PS, Start, Program, Root, C.ThroughLoops, C.Limit,
                        false);
    EXPECT_EQ(C.Expected, flat(S.visitXTerm(m1)));
    EXPECT_EQ(0, S.loopDepth);
    // Bindings at locations that are no loop locations are always followed.
    EXPECT_EQ(flat(z), flat(S.visitXTerm(k)));
  }
}

// A chain of bindings that leads back to a variable must end; the values of
// the variables on the cycle stay unknown, that is unreplaced, and nothing
// outside the cycle is lost.
TEST_F(PathSubstitutorsTest, CyclicBindingsLeaveTheirVariablesUnreplaced) {
  Var v = define("v", K);
  auto Cyclic = pathSubst({{A, subst({{x, sum(y, num(1))}})},
                           {B, subst({{y, sum(x, num(2))}})},
                           {K, subst({{v, x}})}});
  auto SelfBound = pathSubst({{A, subst({{x, sum(x, num(1))}})}});
  // A variable met twice, but not inside its own binding, is no cycle.
  auto Shared = pathSubst({{A, subst({{x, sum(y, y)}})}, {B, subst({{y, z}})}});
  struct Case {
    char const *Name;
    Handle<XPathSubstitution> PS;
    Term T;
    std::string Expected;
  } Cases[] = {
      {"two-step cycle", Cyclic, x, flat(x)},
      {"entered in the middle", Cyclic, y, flat(y)},
      {"rest of the term kept", Cyclic, sum(x, z), flat(sum(x, z))},
      {"leading into a cycle", Cyclic, v, flat(x)},
      {"bound to itself", SelfBound, x, flat(x)},
      {"shared, not cyclic", Shared, x, flat(sum(z, z))},
  };
  for (Case const &C : Cases) {
    SCOPED_TRACE(C.Name);
    EXPECT_EQ(C.Expected, flat(substitutor(C.PS).apply(C.T)));
    XPathSubstitutor2 S2(C.PS, Start, Program, Root, true, 0, false);
    EXPECT_EQ(C.Expected, flat(S2.visitXTerm(C.T)));
  }
  // The substitutor stays usable after a cycle.
  XPathSubstitutor S = substitutor(Cyclic);
  S.apply(x);
  EXPECT_EQ(flat(sum(x, num(2))), flat(S.apply(sum(x, num(2)))));
  auto Chain =
      pathSubst({{A, subst({{x, sum(y, num(1))}})}, {B, subst({{y, z}})}});
  XPathSubstitutor Fresh = substitutor(Chain);
  EXPECT_EQ(flat(sum(z, num(1))), flat(Fresh.apply(x)));
}

//===----------------------------------------------------------------------===//
// Join and instantiation of substitutions
//===----------------------------------------------------------------------===//

TEST_F(PathSubstitutorsTest, JoinReadsTheSecondInTheStateOfTheFirst) {
  struct Case {
    char const *Name;
    BindingList First, Second, Expected;
  } Cases[] = {
      {"both bind x",
       {{x, sum(x, num(1))}},
       {{x, prod(num(2), x)}, {y, x}},
       {{x, prod(num(2), sum(x, num(1)))}, {y, sum(x, num(1))}}},
      {"empty second", {{x, num(1)}}, {}, {{x, num(1)}}},
      {"empty first", {}, {{y, num(3)}}, {{y, num(3)}}},
      {"second reads what only the first binds",
       {{x, num(1)}},
       {{y, sum(y, x)}},
       {{x, num(1)}, {y, sum(y, num(1))}}},
  };
  for (Case const &C : Cases) {
    SCOPED_TRACE(C.Name);
    Handle<XSubstitution> First = subst(C.First);
    SubstitutionJoin Join(First,
                          XTermInstantiator2::create(First, Root, false));
    Handle<XSubstitution> Second = subst(C.Second);
    Handle<XSubstitution const> R = Join.apply(Second);
    EXPECT_NE(First.get(), R.get());
    EXPECT_NE(Second.get(), R.get());
    EXPECT_EQ(text(subst(C.Expected)), text(R));
  }
}

TEST_F(PathSubstitutorsTest, InstantiationOfEveryBinding) {
  Var p = var("p"), q = var("q");
  Handle<XSubstitution> Identification = subst({{p, x}, {q, x}});
  Handle<XSubstitution> Step =
      subst({{p, sum(p, num(1))}, {q, prod(q, num(2))}});

  SubstitutionInstantiator2 Values(
      false, XTermInstantiator2::create(Identification, Root, false));
  EXPECT_EQ(text(subst({{p, sum(x, num(1))}, {q, prod(x, num(2))}})),
            text(Values.instantiate(Step)));

  // With the variables renamed too, the binding met first wins.
  SubstitutionInstantiator2 Renaming(
      true, XTermInstantiator2::create(Identification, Root, false));
  Handle<XSubstitution const> Renamed = Renaming.instantiate(Step);
  EXPECT_EQ(text(subst({{x, sum(x, num(1))}})), text(Renamed));
  EXPECT_TRUE(Renamed->map(x));

  // A variable that does not become a variable keeps its own binding.
  SubstitutionInstantiator2 ToConstant(
      true, XTermInstantiator2::create(subst({{p, num(4)}}), Root, false));
  EXPECT_EQ(text(subst({{p, sum(num(4), num(1))}, {q, prod(q, num(2))}})),
            text(ToConstant.instantiate(Step)));
}

} // namespace
