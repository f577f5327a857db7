//===- OldNormCandidatesTest.cpp - Candidates of the older analysis -------===//

#include "library/proof/OldNormCandidates.h"

#include "common/MirzelConfig.h"
#include "common/MirzelResult.h"
#include "library/counters/CounterSystem.h"
#include "library/counters/TransitionSystem.h"
#include "library/program/XConditionSet.h"
#include "library/program/XSubstitution.h"
#include "library/solver/XTermSimplifier.h"
#include "library/terms/XMemory.h"
#include "library/terms/XTermVisitorBases.h"
#include "library/terms/XTerms.h"

#include "llvm/Support/raw_ostream.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

using namespace mirzel;
using namespace mirzel::library;
using mirzel::library::olderanalysis::NormCandidatesClass;

namespace {

// Feeds single guards to the older analysis' candidate store and checks which candidates it keeps,
// which constant part it files for each and what it prints. Guards enter through add, which
// captures standard output, while candidates and constantPart read the store back as text. The
// fixture supplies the checker that decides which terms count as constants, together with the
// simplifier and configuration the store works with. Two modes are covered: guards taken as
// candidates themselves, and, with counters as norms, comparisons split into a variable part and a
// bound per transition. The store accumulates over calls, so tests that loop over cases clear it
// when a case leaves something behind.
typedef Handle<XTerm const> Term;
typedef Handle<XVariable const> Var;
typedef Handle<CounterSystem::CounterTransition const> CT;

/// Accepts constants and the variables of `constants`, composite terms when
/// all their parts are accepted: the variables defined outside the loop.
class ConstantsChecker : public XTermBooleanVisitor, public TermChecker {
public:
  // Membership is by object address, not by name. The set owns nothing, so the variables must be
  // kept alive elsewhere, as the fixture's members do.
  std::set<XTerm const *> constants;

  // The visitor's boolean result is the answer: a constant is accepted outright, a variable by
  // lookup, and a composite through its parts.
  bool check(Handle<XTerm const> T) override { return visitXTerm(T); }
  bool visitXConstant(Handle<XConstant const>) override { return true; }
  bool visitXVariable(Handle<XVariable const> T) override {
    return constants.count(T.get()) != 0;
  }
};

std::string text(Term const &T) {
  return T ? T->getStrExprFlattened(1, true) : std::string("<empty>");
}

class OldNormCandidatesTest : public ::testing::Test {
protected:
  // Saved is copied first, before the body changes the global configuration. Store receives the
  // addresses of Checker and Simplifier, so both are declared ahead of it and outlive it.
  OldNormCandidatesTest()
      : Saved(*getMirzelConfig()), Result("prog.c", "f"),
        Simplifier(State, Types), Store(&Checker, &Simplifier) {
    getMirzelConfig()->prettyPrinted = 2;
    getMirzelConfig()->useCountersAsNormsForTermination = false;
    getMirzelConfig()->removeConstantsFromRFExpr = false;
    // Runs after all members are initialised, so the variables declared below Store already exist.
    // x, y, z and xi stay out of the set and therefore count as changing in the loop.
    Checker.constants = {n.get(), m.get(), c1.get(), c2.get()};
  }
  // The configuration is global, so without this a test's switches would leak into the next one.
  ~OldNormCandidatesTest() override { *getMirzelConfig() = Saved; }

  Var var(std::string const &Name) {
    return XVariable::create(Int, false, Name);
  }
  static Term num(long V) { return XIntConstant::create(V); }
  Term notOf(Term T) { return XNot::create(Types.getBooleanType(), T); }
  Term both(Term A, Term B) {
    return XACIExpr::create(Types.getBooleanType(), XACIExpr::AND, A, B);
  }
  Term either(Term A, Term B) {
    return XACIExpr::create(Types.getBooleanType(), XACIExpr::OR, A, B);
  }
  Term sum(Term A, Term B) { return XACExpr::createSum(Int, A, B); }
  Term prod(Term A, Term B) { return XACExpr::createProd(Int, A, B); }

  /// A counter transition whose identification maps each inner variable to
  /// an outer one.
  CT transition(std::vector<std::pair<Var, Term>> const &Elimination = {}) {
    Handle<XSubstitution> E = XSubstitution::create();
    for (auto const &B : Elimination)
      E->insert(B.first, B.second);
    Handle<TransitionSystem::Transition> T =
        TransitionSystem::Transition::create(XConditionSet::create(),
                                             XSubstitution::create(), State);
    return CT(new CounterSystem::CounterTransition(XSubstitution::create(), E,
                                                   XSubstitution::create(), T));
  }

  /// The candidates' texts in the store's order.
  std::vector<std::string> candidates() const {
    std::vector<std::string> Texts;
    for (Term const &C : Store.candidates)
      Texts.push_back(text(C));
    return Texts;
  }
  /// The constant part filed under the store's candidate of text Text for
  /// Ct, or "<none>".
  std::string constantPart(std::string const &Text, CT const &Ct) const {
    for (Term const &C : Store.candidates) {
      if (text(C) != Text)
        continue;
      auto ByCandidate = Store.constantParts.find(C);
      if (ByCandidate == Store.constantParts.end())
        return "<none>";
      auto ByTransition = ByCandidate->second.find(Ct);
      return ByTransition == ByCandidate->second.end()
                 ? "<none>"
                 : text(ByTransition->second);
    }
    return "<no candidate>";
  }
  std::string add(Term Guard, CT const &Ct) {
    // The stream is buffered. Flushing first keeps older output out of the capture, and flushing
    // again afterwards pushes the store's messages into it before it is read.
    llvm::outs().flush();
    testing::internal::CaptureStdout();
    Store.addToNormCandidates(Guard, Ct, &Result);
    llvm::outs().flush();
    return testing::internal::GetCapturedStdout();
  }

  MirzelConfig Saved;
  // Declaration order matters from here on: Int is obtained from Types, and the variables at the
  // end are created with Int.
  XTypeManager Types;
  XType const *Int = Types.getIntegerType();
  Handle<XMemoryState> State = XMemoryState::create(XMemoryManager::create());
  MirzelResult Result;
  ConstantsChecker Checker;
  XTermSimplifier Simplifier;
  NormCandidatesClass Store;
  Var x = var("x"), y = var("y"), z = var("z"), xi = var("xi");
  Var n = var("n"), m = var("m"), c1 = var("c1"), c2 = var("c2");
};

// Without counters as norms every guard is a candidate as it stands, up to
// one negation and the identification of inner variables.
TEST_F(OldNormCandidatesTest, GuardsAsCandidates) {
  // In the first case an `or` nested in an `and` is taken apart as well, giving three comparisons.
  // Dropping a negation leaves the bare comparison, so not (x < n) yields (< x n ) in substance
  // and not its complement.
  struct Case {
    char const *name;
    Term guard;
    std::vector<std::string> expected;
  } const Cases[] = {
      {"and/or give their operands",
       both(XCmpExpr::createLT(x, n),
            either(XCmpExpr::createGT(y, num(0)), XCmpExpr::createNEQ(z, m))),
       {"(> y 0)", "(< x n)", "(/= z m)"}},
      {"max gives nothing", XACIExpr::createMax(Int, x, y), {}},
      {"a negation is dropped once",
       notOf(XCmpExpr::createLT(x, n)),
       {"(< x n)"}},
      {"a variable stays", x, {"x"}},
      {"inner variables become outer ones",
       XCmpExpr::createLT(xi, n),
       {"(< x n)"}},
  };
  for (Case const &C : Cases) {
    SCOPED_TRACE(C.name);
    // Store lives for the whole test, so the previous case's candidates would otherwise show up in
    // this one.
    Store.candidates.clear();
    EXPECT_EQ(add(C.guard, transition({{xi, x}})), "");
    EXPECT_EQ(candidates(), C.expected);
    // In this mode the guard itself is the candidate and no bound is split off.
    EXPECT_TRUE(Store.constantParts.empty());
  }
}

TEST_F(OldNormCandidatesTest, MergedPathsGiveNoCandidatesOfAndOr) {
  Result.pathMergingApplied = true;
  CT Ct = transition();
  add(both(XCmpExpr::createLT(x, n), XCmpExpr::createLT(y, m)), Ct);
  // The flag stops the conjunction from being taken apart, and it is not kept whole as a candidate
  // either. A plain comparison on the same transition is still accepted.
  EXPECT_TRUE(Store.candidates.empty());
  add(XCmpExpr::createLT(x, n), Ct);
  EXPECT_EQ(candidates(), std::vector<std::string>{"(< x n)"});
}

TEST_F(OldNormCandidatesTest, ConstantsRemovedOnRequestBesideTheGuard) {
  // For x + 1 < n the store gains a variant without the summand 1 and also keeps the guard as
  // written, so one guard leaves two candidates.
  getMirzelConfig()->removeConstantsFromRFExpr = true;
  add(XCmpExpr::createLT(sum(x, num(1)), n), transition());
  EXPECT_EQ(candidates(),
            (std::vector<std::string>{"(< x n)", "(< (+ x 1 ) n)"}));
}

TEST_F(OldNormCandidatesTest, EqualCandidatesKeepTheFirstObject) {
  Term First = XCmpExpr::createLT(x, n);
  add(First, transition());
  add(XCmpExpr::createLT(x, n), transition());
  ASSERT_EQ(Store.candidates.size(), 1u);
  // Equality of terms decides membership, but the object that came first stays. Bounds are looked
  // up through that object, so its identity matters later.
  EXPECT_EQ(Store.candidates.begin()->get(), First.get());
}

// With counters as norms a comparison gives its variable part, oriented so
// that the bound of the guard is the constant part.
TEST_F(OldNormCandidatesTest, ComparisonsGiveVariablePartAndBound) {
  // For n < x the difference has x negated; turning both sides around gives candidate x with bound
  // n, the same as for x < n. The operator is not part of the result, so the direction of the
  // comparison cannot be read from candidate and bound.
  getMirzelConfig()->useCountersAsNormsForTermination = true;
  struct Case {
    char const *name;
    Term guard;
    std::string candidate;
    std::string bound;
  } const Cases[] = {
      {"x < n", XCmpExpr::createLT(x, n), "x", "n"},
      {"n < x: both sides negated back", XCmpExpr::createLT(n, x), "x", "n"},
      {"a negated comparison", notOf(XCmpExpr::createGE(x, n)), "x", "n"},
      {"the operator does not count", XCmpExpr::createEQ(x, n), "x", "n"},
      {"no constant: bound 0", XCmpExpr::createGT(x, y), "(- x y)", "0"},
      {"inner variables become outer ones", XCmpExpr::createLE(xi, n), "x",
       "n"},
  };
  for (Case const &C : Cases) {
    SCOPED_TRACE(C.name);
    Store.candidates.clear();
    // Cleared along with the candidates, since bounds are held in a map of their own that clearing
    // the candidates does not touch.
    Store.constantParts.clear();
    // The bound is filed under this very object, so the same handle has to serve both add and the
    // lookup.
    CT Ct = transition({{xi, x}});
    EXPECT_EQ(add(C.guard, Ct), "");
    EXPECT_EQ(candidates(), std::vector<std::string>{C.candidate});
    EXPECT_EQ(constantPart(C.candidate, Ct), C.bound);
  }
}

TEST_F(OldNormCandidatesTest, WithCountersSomeGuardsGiveNothing) {
  getMirzelConfig()->useCountersAsNormsForTermination = true;
  // A lone variable is a candidate in the other mode but has no bound to split off here. In n < m
  // + 3 each summand counts as constant, which leaves no variable part.
  struct Case {
    char const *name;
    Term guard;
  } const Cases[] = {
      {"a variable", x},
      {"every summand accepted", XCmpExpr::createLT(n, sum(m, num(3)))},
      {"max", XACIExpr::createMax(Int, x, y)},
  };
  for (Case const &C : Cases) {
    SCOPED_TRACE(C.name);
    EXPECT_EQ(add(C.guard, transition()), "");
    EXPECT_TRUE(Store.candidates.empty());
    EXPECT_TRUE(Store.constantParts.empty());
  }
}

TEST_F(OldNormCandidatesTest, CommonFactorDividesTheBound) {
  getMirzelConfig()->useCountersAsNormsForTermination = true;
  CT Ct = transition();
  // c1 * c2 * (x - n) > 0
  Term Guard = XCmpExpr::createGT(
      prod(prod(c1, c2), XBinaryOpExpr::createDiff(Int, x, n)), num(0));
  EXPECT_EQ(add(Guard, Ct), "");
  ASSERT_EQ(candidates(), std::vector<std::string>{"x"});
  EXPECT_EQ(constantPart("x", Ct), "(/ n (\u00d7 c1 c2 ))");
}

// Both guards are equalities between boolean terms, with a comparison or a negation as an operand.
// The normalizer reports such an operand on standard output and the guard is given up, so the
// captured line is part of the expectation.
TEST_F(OldNormCandidatesTest, UnsupportedTermsAreReportedAndGiveNoCandidate) {
  getMirzelConfig()->useCountersAsNormsForTermination = true;
  XType const *Bool = Types.getBooleanType();
  Var b = XVariable::create(Bool, false, "b");
  Term Inner = XCmpExpr::createLT(x, n);
  struct Case {
    Term guard;
    std::string line;
  } const Cases[] = {
      {XCmpExpr::createEQ(Inner, b),
       "TB2:  EquationNormalizer: not implemented visitXCmpExpr: " +
           text(Inner) + "\n"},
      {XCmpExpr::createEQ(notOf(b), b),
       "TB2:  EquationNormalizer: not implemented visitXNot: " +
           text(notOf(b)) + "\n"},
  };
  for (Case const &C : Cases) {
    SCOPED_TRACE(text(C.guard));
    EXPECT_EQ(add(C.guard, transition()), C.line);
    // Holds without clearing between cases because a guard that is given up adds nothing to the
    // store.
    EXPECT_TRUE(Store.candidates.empty());
  }
  // The next guard is handled as usual.
  add(XCmpExpr::createLT(x, n), transition());
  // A guard given up earlier leaves no state behind that would spoil a later one.
  EXPECT_EQ(candidates(), std::vector<std::string>{"x"});
}

// A candidate kept from an earlier transition finds only the bounds filed
// under its own object.
TEST_F(OldNormCandidatesTest, LaterEqualCandidateFilesItsBoundApart) {
  getMirzelConfig()->useCountersAsNormsForTermination = true;
  CT First = transition(), Second = transition();
  // The two calls of sum build separate objects for x + y. They compare equal as candidates, so
  // the first one stays in the set, while the second bound is filed under the second object.
  add(XCmpExpr::createLT(sum(x, y), n), First);
  add(XCmpExpr::createLT(sum(x, y), m), Second);
  ASSERT_EQ(Store.candidates.size(), 1u);
  std::string Candidate = text(*Store.candidates.begin());
  // The simplified difference holds -n, which moves over negated again.
  EXPECT_EQ(constantPart(Candidate, First), "--n");
  EXPECT_EQ(constantPart(Candidate, Second), "<none>");
  // One candidate but two entries: the bound m is stored, only not where a lookup through the kept
  // candidate would find it.
  ASSERT_EQ(Store.constantParts.size(), 2u);
}

// The same variable object on two transitions: one candidate with a bound
// for each.
TEST_F(OldNormCandidatesTest, OneVariableCarriesTheBoundOfEachTransition) {
  // The variable part of both guards is the object x itself, so both bounds share one entry of
  // constantParts and are told apart by transition. That one guard bounds x from above and the
  // other from below makes no difference to the filing.
  getMirzelConfig()->useCountersAsNormsForTermination = true;
  CT First = transition(), Second = transition();
  add(XCmpExpr::createLT(x, n), First);
  add(XCmpExpr::createGT(x, m), Second);
  ASSERT_EQ(candidates(), std::vector<std::string>{"x"});
  EXPECT_EQ(constantPart("x", First), "n");
  EXPECT_EQ(constantPart("x", Second), "m");
}

} // namespace
