//===- CounterSystemTest.cpp - Transitions and counter transitions -------===//

#include "CountersTestSupport.h"

#include "library/counters/CounterSystem.h"
#include "library/counters/TransitionSystem.h"

#include <functional>
#include <string>
#include <vector>

using namespace mirzel;
using namespace mirzel::countertest;

namespace {

typedef TransitionSystem::Transition Transition;
typedef CounterSystem::CounterTransition CounterTransition;

class CounterSystemTest : public CountersTest {
protected:
  // Uses Root as the memory state throughout, so transitions built here can differ in guard,
  // update and object identity, but not in memory state.
  Handle<Transition> transition(Handle<XConditionSet const> Guard,
                                Handle<XSubstitution const> Update) {
    return Transition::create(Guard, Update, Root);
  }
  // Calls the constructor directly, so the given elimination is paired with an empty inverse and
  // none is computed. The default argument is evaluated per call, giving a new elimination object
  // every time; cases that expect equivalence must pass one shared object.
  Handle<CounterTransition const>
  counter(Handle<XSubstitution const> S, Handle<Transition const> T,
          Handle<XSubstitution const> Elimination = XSubstitution::create()) {
    return Handle<CounterTransition const>(
        new CounterTransition(S, Elimination, XSubstitution::create(), T));
  }
};

TEST_F(CounterSystemTest, FactoriesSetWhatTheyAreGiven) {
  Var x = var("x"), y = var("y");
  std::vector<Var> Vars = {y, x};
  Handle<TransitionSystem> TS =
      TransitionSystem::create(Vars.begin(), Vars.end());
  EXPECT_EQ(2u, TS->variables.size());
  EXPECT_TRUE(TS->transitions.empty());
  EXPECT_TRUE(TS->inconsistentTransitions.empty());
  EXPECT_EQ(0, TS->numberOfPaths);

  Handle<CounterSystem> CS =
      CounterSystem::create(Vars.begin(), Vars.end(), TS);
  EXPECT_EQ(TS.get(), CS->transitionSystem.get());
  EXPECT_EQ(2u, CS->variables.size());
  EXPECT_TRUE(CS->counterTransitions.empty());

  Handle<XConditionSet> Guard = XConditionSet::create();
  Handle<XSubstitution> Update = subst({{x, num(1)}});
  Handle<Transition> T = Transition::create(Guard, Update, Root);
  // A new transition has id 0 and its optional parts unset; guard, update and memory state are the
  // very objects passed in, which the address comparisons below check.
  EXPECT_EQ(0u, T->id);
  EXPECT_EQ(Guard.get(), T->guard.get());
  EXPECT_EQ(Update.get(), T->update.get());
  EXPECT_EQ(Root.get(), T->memoryState.get());
  EXPECT_TRUE(T->guardTerms.empty());
  EXPECT_FALSE(T->localVariables);
  EXPECT_FALSE(T->memoryConstrainedVariables);
  EXPECT_FALSE(T->locations);
  EXPECT_EQ(0u, T->coveringRankingFunction);

  // The first substitution recorded at a location stays.
  XControlLocation *L = loc("L");
  Handle<XSubstitution> First = subst({{x, num(2)}});
  T->addSubstitution(L, First);
  // L already has an entry, so this call must leave both the size and the stored object alone: x
  // stays bound to 2, not 3.
  T->addSubstitution(L, subst({{x, num(3)}}));
  ASSERT_EQ(1u, T->substitutions.size());
  EXPECT_EQ(First.get(), T->substitutions[L].get());

  // Without identification: two fresh, empty substitutions.
  CounterTransition Plain(Update, T);
  ASSERT_TRUE(Plain.variableElimination && Plain.inverseVariableElimination);
  EXPECT_TRUE(Plain.variableElimination->empty());
  EXPECT_TRUE(Plain.inverseVariableElimination->empty());
  // They must be two objects: if both handles shared one, a binding added to the elimination would
  // also show up in its inverse.
  EXPECT_NE(Plain.variableElimination.get(),
            Plain.inverseVariableElimination.get());
  EXPECT_EQ(Update.get(), Plain.substitution.get());
  EXPECT_EQ(T.get(), Plain.associatedTransition.get());
}

//===----------------------------------------------------------------------===//
// Inverse of the variable elimination
//===----------------------------------------------------------------------===//

/// Locations A and C side by side, B nested inside A. Variables are made
/// in the order of the members below, which is their order as map keys.
class InverseTest : public CounterSystemTest {
protected:
  // Runs after the member initialisers, so A and B already exist and the variables are already
  // defined when the nesting is set up.
  InverseTest() { nest(A, B); }

  XControlLocation *A = loc("A"), *B = loc("B"), *C = loc("C");
  Var x = var("x"), y = var("y");
  // The sequence matters to the cases: a3 is made after b1, and a4 after n1, so a variable of A
  // can be met after one from the nested location or after one without a location. Reordering
  // these declarations would change which candidate is met first.
  Var a1 = define("a1", A), a2 = define("a2", A), b1 = define("b1", B),
      a3 = define("a3", A), c1 = define("c1", C), n1 = var("n1"),
      n2 = var("n2"), a4 = define("a4", A);
};

TEST_F(InverseTest, DeepestDefinitionWinsThenTheLastOfOneLocation) {
  // An elimination binds an inner variable to an outer term; the inverse binds the outer variable
  // back to one inner variable. When several inner variables share x, they compete in key order.
  // For a1 and b1, a1 is taken first and then displaced, because B lies inside A, giving x -> b1.
  // For a1 and c1, C is not inside A, so a1 stays.
  struct Case {
    char const *Name;
    BindingList Elimination;
    BindingList Inverse;
  } Cases[] = {
      {"empty", {}, {}},
      {"one location: the later variable", {{a1, x}, {a2, x}}, {{x, a2}}},
      {"nested met first stays", {{b1, x}, {a3, x}}, {{x, b1}}},
      {"nested met last displaces", {{a1, x}, {b1, x}}, {{x, b1}}},
      {"unrelated location never displaces", {{a1, x}, {c1, x}}, {{x, a1}}},
      {"enclosing location never displaces", {{b1, x}, {c1, x}}, {{x, b1}}},
      {"no location twice: the later", {{n1, x}, {n2, x}}, {{x, n2}}},
      {"located after none does not displace", {{n1, x}, {a4, x}}, {{x, n1}}},
      {"one entry per outer variable", {{a1, x}, {b1, y}}, {{x, a1}, {y, b1}}},
      {"terms that are not variables have no inverse",
       {{a1, sum(x, num(1))}},
       {}},
  };
  for (Case const &C : Cases) {
    SCOPED_TRACE(C.Name);
    Handle<XSubstitution> Elimination = subst(C.Elimination);
    // Guard, update and substitution are left empty because the inverse is expected to follow from
    // the elimination alone.
    Handle<CounterTransition> CT = CounterTransition::create(
        subst({}), Elimination, transition(XConditionSet::create(), subst({})),
        Program);
    EXPECT_EQ(Elimination.get(), CT->variableElimination.get());
    ASSERT_TRUE(CT->inverseVariableElimination);
    // Comparing the whole text also catches surplus entries, which the lookups in the loop below
    // would miss.
    EXPECT_EQ(text(subst(C.Inverse)), text(CT->inverseVariableElimination));
    // The very variable objects, not only their names.
    for (auto const &Expected : C.Inverse) {
      EXPECT_EQ(Expected.second.get(),
                CT->inverseVariableElimination->map(Expected.first).get());
    }
  }
}

//===----------------------------------------------------------------------===//
// Order of counter transitions
//===----------------------------------------------------------------------===//

TEST_F(CounterSystemTest, OrderFollowsGuardsThenUpdatesThenOwnObjects) {
  Var x = var("x"), y = var("y");
  // Terms are ordered by creation, so t1 must be made before t2. The same holds for G1 and G2
  // below.
  Term t1 = num(1), t2 = num(2), s = num(3);
  Handle<XConditionSet> G1 = XConditionSet::create(),
                        G2 = XConditionSet::create();
  Handle<XSubstitution> U = subst({{x, t1}});

  // Objects made in reverse of the expected order where the order must not
  // follow creation.
  struct Case {
    char const *Name;
    // A function instead of a ready pair, so the objects are created when the case runs and in the
    // sequence its body spells out.
    std::function<std::pair<Handle<CounterTransition const>,
                            Handle<CounterTransition const>>()>
        Make;
    int Expected; // -1: first before second, 0: equivalent
  } Cases[] = {
      {"guards decide before substitutions",
       [&] {
         // Second is built first, so ordering by the age of the transitions would give the
         // opposite answer. First wins because G1 is older than G2.
         Handle<CounterTransition const> Second = counter(U, transition(G2, U));
         Handle<CounterTransition const> First = counter(U, transition(G1, U));
         return std::make_pair(First, Second);
       },
       -1},
      {"same guard: update term objects decide",
       [&] {
         // Both the substitution and its term num(5) are newer than t2, while the substitution
         // Later is older than Earlier. Expecting Earlier first shows that the bound terms are
         // compared, not the substitutions holding them.
         Handle<XSubstitution> Later = subst({{x, num(5)}});
         Handle<XSubstitution> Earlier = subst({{x, t2}});
         Handle<CounterTransition const> Second =
             counter(subst({}), transition(G1, Later));
         Handle<CounterTransition const> First =
             counter(subst({}), transition(G1, Earlier));
         return std::make_pair(First, Second);
       },
       -1},
      {"same guard: a proper prefix of the update comes first",
       [&] {
         // Both updates start with x -> t1, so the comparison runs on until the shorter one ends;
         // that one sorts first although it is built second.
         Handle<CounterTransition const> Second =
             counter(subst({}), transition(G1, subst({{x, t1}, {y, s}})));
         Handle<CounterTransition const> First =
             counter(subst({}), transition(G1, subst({{x, t1}})));
         return std::make_pair(First, Second);
       },
       -1},
      {"equal updates: the substitution objects decide",
       [&] {
         // S1 and S2 are made in separate declarators because the arguments of make_pair may be
         // evaluated in either order. Their ages are then fixed whichever counter transition is
         // built first.
         Handle<XSubstitution> S1 = subst({}), S2 = subst({});
         return std::make_pair(counter(S1, transition(G1, subst({{x, t1}}))),
                               counter(S2, transition(G1, subst({{x, t1}}))));
       },
       -1},
      {"equal updates and shared objects: equivalent",
       [&] {
         // The two calls create separate transitions, yet the result is equivalent: with the same
         // guard, equal updates and shared S and E, the identity of the transition does not count.
         Handle<XSubstitution> S = subst({}), E = subst({});
         return std::make_pair(counter(S, transition(G1, U), E),
                               counter(S, transition(G1, U), E));
       },
       0},
      {"one transition: the substitution objects decide",
       [&] {
         Handle<Transition> T = transition(G1, U);
         Handle<XSubstitution> S1 = subst({}), S2 = subst({});
         return std::make_pair(counter(S1, T), counter(S2, T));
       },
       -1},
      {"one transition and substitution: the eliminations decide",
       [&] {
         // With T and U shared, the elimination is the remaining difference, so the older E1 sorts
         // first.
         Handle<Transition> T = transition(G1, U);
         Handle<XSubstitution> E1 = subst({}), E2 = subst({});
         return std::make_pair(counter(U, T, E1), counter(U, T, E2));
       },
       -1},
      {"one transition, substitution and elimination: equivalent",
       [&] {
         Handle<Transition> T = transition(G1, U);
         Handle<XSubstitution> E = subst({});
         return std::make_pair(counter(U, T, E), counter(U, T, E));
       },
       0},
  };
  CounterTransition::cmpXCounterTransition Less;
  for (Case const &C : Cases) {
    SCOPED_TRACE(C.Name);
    auto Pair = C.Make();
    // Checks what an ordered set needs from its comparator: the expected direction, no answer of
    // less in the reverse direction, and no element less than itself.
    EXPECT_EQ(C.Expected < 0, Less(Pair.first, Pair.second));
    EXPECT_FALSE(Less(Pair.second, Pair.first));
    EXPECT_FALSE(Less(Pair.first, Pair.first));

    // Inserted second first: of two equivalent ones only the first stays.
    std::vector<Handle<XVariable const>> None;
    Handle<CounterSystem> CS = CounterSystem::create(
        None.begin(), None.end(), Handle<TransitionSystem const>());
    EXPECT_TRUE(CS->counterTransitions.insert(Pair.second).second);
    // The set refuses an insertion exactly when the comparator finds the two equivalent, so the
    // returned flag mirrors the expected order.
    EXPECT_EQ(C.Expected < 0, CS->counterTransitions.insert(Pair.first).second);
    if (C.Expected < 0) {
      EXPECT_EQ(Pair.first.get(), CS->counterTransitions.begin()->get());
    } else {
      ASSERT_EQ(1u, CS->counterTransitions.size());
      // The survivor is the one inserted first, which is Pair.second; the equivalent newcomer does
      // not replace it.
      EXPECT_EQ(Pair.second.get(), CS->counterTransitions.begin()->get());
    }
  }
}

//===----------------------------------------------------------------------===//
// Debug prints
//===----------------------------------------------------------------------===//

TEST_F(CounterSystemTest, PrintsTransitionsAndCounterTransitions) {
  getMirzelConfig()->debugLevel = 1;
  Var x = var("x"), p = var("p");
  Handle<XConditionSet> Parent = XConditionSet::create(
      Handle<XConditionSet const>(), XCmpExpr::createGT(x, num(0)));
  Handle<XConditionSet> Guard =
      XConditionSet::create(Parent, XCmpExpr::createLT(x, num(10)));
  // Adds the single entry p with value 7 on top of Root. The expected text has just that one line
  // for the memory state, so Root contributes nothing to it.
  Handle<XMemoryState> State =
      XMemoryState::create(Root, Handle<XMemoryObject const>(p), num(7));
  Handle<Transition> T =
      Transition::create(Guard, subst({{x, sum(x, num(1))}}), State);
  T->id = 42;
  // Kept apart from the condition set in Guard: guardTerms are printed between the two dashed
  // lines and the condition set after them. That is why (< x 10) appears twice, followed by the
  // parent's (> x 0).
  T->guardTerms.insert(XCmpExpr::createLT(x, num(10)));
  std::string TransitionText = "ID: 42\n"
                               "\nguards: --- \n"
                               "(< x 10)\n"
                               "---\n"
                               "(< x 10)\n"
                               "(> x 0)\n"
                               "x -> (+ x 1 )\n"
                               "p |--> 7\n";
  EXPECT_EQ(TransitionText, captured([&] { T->print(); }));

  // No memory state at the end of the path: nothing printed for it.
  Handle<Transition> Bare = Transition::create(
      XConditionSet::create(), subst({}), Handle<XMemoryState>());
  EXPECT_EQ("ID: 0\n\nguards: --- \n---\n", captured([&] { Bare->print(); }));

  std::vector<Var> None;
  Handle<CounterSystem> CS = CounterSystem::create(
      None.begin(), None.end(), Handle<TransitionSystem const>());
  EXPECT_EQ("", captured([&] { CS->print(); }));

  Var q = var("q");
  // Four arguments supply both directions of the elimination. The print shows q -> x but not the
  // inverse x -> q.
  Handle<CounterTransition const> First(new CounterTransition(
      subst({{x, sum(x, num(1))}}), subst({{q, x}}), subst({{x, q}}), T));
  Handle<CounterTransition const> Second(
      new CounterTransition(subst({{x, num(0)}}), Bare));
  // The set determines the printed order. First leads because T's guard was created before the
  // guard of Bare, and guards are compared first.
  CS->counterTransitions.insert(First);
  CS->counterTransitions.insert(Second);
  // The expected text numbers First as 0 and Second as 1, so the test stops here if the order
  // differs.
  ASSERT_EQ(First.get(), CS->counterTransitions.begin()->get());
  // Creation numbers depend on what was created earlier, so they are read from the handles instead
  // of being written out. A separator line opens and closes every entry, which puts two in a row
  // between them. Second has an empty elimination, so its heading is followed directly by the
  // associated transition.
  std::string Expected =
      "###########\n"
      "CounterTransition 0(" +
      std::to_string(First.creationNumber()) +
      "):\n"
      "x -> (+ x 1 )\n"
      "associated variable elimination: ~~~\n"
      "q -> x\n"
      "associated transition (" +
      std::to_string(First->associatedTransition.creationNumber()) +
      "): ~~~\n" + TransitionText +
      "###########\n"
      "###########\n"
      "CounterTransition 1(" +
      std::to_string(Second.creationNumber()) +
      "):\n"
      "x -> 0\n"
      "associated variable elimination: ~~~\n"
      "associated transition (" +
      std::to_string(Bare.creationNumber()) +
      "): ~~~\n"
      "ID: 0\n\nguards: --- \n---\n"
      "###########\n";
  EXPECT_EQ(Expected, captured([&] { CS->print(); }));
}

} // namespace
