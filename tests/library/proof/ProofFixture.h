//===- ProofFixture.h - Hand-built counter systems for the proof -*- C++
//-*-===//
//
// A fixture with the driver's configuration, an analysis environment over a
// one-loop program, and helpers that build transitions, counter transitions
// and counter systems by hand. Symbolic constants are the variables the
// fixture's checker accepts (n, m and whatever a test adds).
//
//===----------------------------------------------------------------------===//

#ifndef MIRZEL_TESTS_LIBRARY_PROOF_PROOFFIXTURE_H
#define MIRZEL_TESTS_LIBRARY_PROOF_PROOFFIXTURE_H

#include "common/MirzelConfig.h"
#include "common/MirzelResult.h"
#include "common/MirzelStat.h"
#include "library/analysis/ComputationEnvironment.h"
#include "library/analysis/LoopTree.h"
#include "library/counters/CounterSystem.h"
#include "library/counters/TransitionSystem.h"
#include "library/solver/SMTContext.h"
#include "library/solver/XTermSimplifier.h"
#include "library/terms/XMemory.h"
#include "library/terms/XTermVisitorBases.h"
#include "library/terms/XTerms.h"

#include "llvm/Support/raw_ostream.h"

#include <gtest/gtest.h>

#include <ctime>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace mirzel {
namespace prooftest {

using namespace mirzel::library;

// Turns a few lines of test code into the input a termination proof needs. The term helpers feed
// transition(), which packs guard and update into one object; counter() wraps that, and system()
// gathers the wrapped ones into a counter system. All terms share the type manager and memory
// state held by the fixture, and Env points into the same members. The process-wide configuration
// and statistics are copied at construction and put back at destruction, so a test may change both
// freely.
typedef Handle<XTerm const> Term;
typedef Handle<XVariable const> Var;
typedef TransitionSystem::Transition Transition;
typedef CounterSystem::CounterTransition CounterTransition;
typedef Handle<CounterTransition const> CT;
typedef std::vector<std::pair<Var, Term>> Bindings;

/// Accepts a term whose variables are all symbolic constants.
class SymbolicConstants : public XTermBooleanVisitor, public TermChecker {
public:
  // Looks the variable up by address, not by name: it counts as a constant if this very object was
  // inserted into `accepted`.
  bool visitXVariable(Handle<XVariable const> v) override {
    return accepted.count(v.get()) > 0;
  }
  bool visitXConstant(Handle<XConstant const>) override { return true; }
  bool check(Term t) override { return visitXTerm(t); }

  // Bare addresses, which do not keep the variables alive; the handles n and m of the fixture do
  // that for the two default entries.
  std::set<XTerm const *> accepted;
};

class ProofTest : public ::testing::Test {
protected:
  // Both copies are taken before the body overwrites the configuration. The other members, Env
  // included, are also built before the body runs.
  ProofTest() : savedConfig(*getMirzelConfig()), savedStat(*getMirzelStat()) {
    // What the driver stores before any analysis, without options.
    fillConfiguration(*getMirzelConfig(), CommandLineValues(), 0);
    // Level 0 keeps the proofs quiet; tests that look for messages raise it to 1 themselves.
    getMirzelConfig()->debugLevel = 0;
    // Done in the body because `constants` is declared before n and m and so could not be filled
    // from them while it is initialised.
    constants.accepted = {n.get(), m.get()};
  }
  // Runs after a failed assertion too, and before the members are destroyed, so the saved copies
  // are still valid here.
  ~ProofTest() override {
    *getMirzelConfig() = savedConfig;
    *getMirzelStat() = savedStat;
  }

  /// A loop-varying program variable.
  Var var(std::string const &name) {
    return XVariable::create(Int, false, name);
  }
  /// A symbolic constant.
  Var constant(std::string const &name) {
    // Built just like a loop-varying variable; the entry in `constants` is what makes it a
    // symbolic constant.
    Var v = var(name);
    constants.accepted.insert(v.get());
    return v;
  }
  static Term num(long v) { return XIntConstant::create(v); }
  Term sum(Term a, Term b) { return XACExpr::createSum(Int, a, b); }
  Term prod(Term a, Term b) { return XACExpr::createProd(Int, a, b); }
  Term diff(Term a, Term b) { return XBinaryOpExpr::createDiff(Int, a, b); }
  // A negative k gives a falling step: inc(i, -1) is the sum of i and -1, not a difference term.
  Term inc(Var v, long k) { return sum(v, num(k)); }
  static Term lt(Term a, Term b) { return XCmpExpr::createLT(a, b); }
  static Term le(Term a, Term b) { return XCmpExpr::createLE(a, b); }
  static Term gt(Term a, Term b) { return XCmpExpr::createGT(a, b); }
  static Term ge(Term a, Term b) { return XCmpExpr::createGE(a, b); }
  static Term eq(Term a, Term b) { return XCmpExpr::createEQ(a, b); }
  static Term ne(Term a, Term b) { return XCmpExpr::createNEQ(a, b); }
  Term notOf(Term t) { return XNot::create(Types.getBooleanType(), t); }
  Term both(Term a, Term b) {
    return XACIExpr::create(Types.getBooleanType(), XACIExpr::AND, a, b);
  }
  Term either(Term a, Term b) {
    return XACIExpr::create(Types.getBooleanType(), XACIExpr::OR, a, b);
  }

  // An empty handle becomes "<empty>", so a test can compare a term that may be absent without
  // checking it first.
  static std::string text(Term const &t) {
    return t ? t->getStrExprFlattened(2, true) : "<empty>";
  }
  template <typename Container>
  static std::set<std::string> texts(Container const &terms) {
    // As a set, the result ignores the order of the terms and merges terms that print alike.
    std::set<std::string> result;
    for (Term const &t : terms)
      result.insert(text(t));
    return result;
  }

  /// A transition whose guard holds `guardTerms` (offered as candidates)
  /// and `hiddenConditions` (known to the solver only).
  Handle<Transition>
  transition(std::vector<Term> const &guardTerms, Bindings const &update,
             std::vector<Term> const &hiddenConditions = {}) {
    Handle<XConditionSet> guard = XConditionSet::create();
    for (Term const &g : guardTerms)
      guard->insert(g);
    for (Term const &c : hiddenConditions)
      guard->insert(c);
    // Variables missing from `update` get no entry here, which stands for a step that leaves them
    // alone.
    Handle<XSubstitution> s = XSubstitution::create();
    for (auto const &b : update)
      s->insert(b.first, b.second);
    Handle<Transition> t = Transition::create(guard, s, Memory);
    // With guardTerms {i > 0} and hiddenConditions {j > 0}, the guard holds two conditions but
    // this list just i > 0.
    t->guardTerms.insert(guardTerms.begin(), guardTerms.end());
    // Ids follow the order of creation and start at 1 in each test, since each test gets a new
    // fixture. Expected debug messages rely on this.
    t->id = ++nextId;
    return t;
  }
  /// Its counter transition without identification.
  static CT counter(Handle<Transition const> t) {
    // Reuses the transition's own update unchanged, and keeps the transition reachable as
    // associatedTransition.
    return CT(new CounterTransition(t->update, t));
  }
  /// A counter system over the given counter transitions.
  Handle<CounterSystem> system(std::vector<CT> const &counters) {
    // The systems are created without variables, and `ts` receives no transitions; the counter
    // transitions are entered straight into `cs`. An empty `counters` therefore gives a valid
    // system without steps.
    std::vector<Var> noVariables;
    Handle<TransitionSystem> ts =
        TransitionSystem::create(noVariables.begin(), noVariables.end());
    Handle<CounterSystem> cs =
        CounterSystem::create(noVariables.begin(), noVariables.end(), ts);
    for (CT const &c : counters)
      cs->counterTransitions.insert(c);
    return cs;
  }

  template <typename F> static std::string captured(F run) {
    testing::internal::CaptureStdout();
    run();
    // llvm::outs() has a buffer of its own. Without the flush, text still in it would miss the
    // captured string and turn up in later output.
    llvm::outs().flush();
    return testing::internal::GetCapturedStdout();
  }

  // Members are initialised in the order of declaration, and later ones use earlier ones: Int
  // needs Types, Memory needs MemoryManager, Tree needs Loop, and Env needs nearly all of them.
  // Keep that order when adding or moving a member.
  MirzelConfig savedConfig;
  MirzelStat savedStat;
  XTypeManager Types;
  XType const *Int = Types.getIntegerType();
  Handle<XMemoryManager> MemoryManager = XMemoryManager::create();
  Handle<XMemoryState> Memory = XMemoryState::create(MemoryManager);
  SMTContextManager Contexts;
  Handle<XProgram> Program = XProgram::create();
  XControlLocation const *Loop = Program->createLocation("loop");
  LoopTree Tree{Loop};
  MirzelResult Result{"prog.bc", "f"};
  // Holds the addresses of Result and Tree, which are declared earlier and so are destroyed after
  // it. The text "prog.bc -F f" is what tests expect to find in the statistics for a
  // contextualised loop.
  ComputationEnvironment Env{std::time(nullptr),
                             Types,
                             Memory,
                             Contexts,
                             "prog.bc -F f",
                             &Result,
                             Handle<XShadowEnvironment>(),
                             &Tree,
                             Program,
                             0};
  XTermSimplifier Simplifier{Memory, Types};
  SymbolicConstants constants;
  unsigned nextId = 0;
  // var() reads Int, so these must stay below it.
  Var i = var("i"), j = var("j"), x = var("x");
  Var n = var("n"), m = var("m");
};

} // namespace prooftest
} // namespace mirzel

#endif // MIRZEL_TESTS_LIBRARY_PROOF_PROOFFIXTURE_H
