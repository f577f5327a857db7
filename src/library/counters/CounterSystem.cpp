//===- CounterSystem.cpp - Counter transitions of a loop nest -------------===//

#include "library/counters/CounterSystem.h"

#include "llvm/Support/Casting.h"
#include "llvm/Support/raw_ostream.h"

#include <algorithm>
#include <map>
#include <utility>

using namespace mirzel;
using namespace mirzel::library;

// Creates counter transitions, gives them the inverse of their variable elimination, orders them
// and prints them. A counter transition made through create passes through two stages: the
// constructor stores the given handles with a null inverse, then _computeInvers fills it from the
// elimination and the program's definition locations. The comparison reads the associated
// transition first and the counter transition's own handles last, and the set in CounterSystem
// relies on it to tell entries apart. It does not look at the inverse, which create derives from
// the elimination.
typedef CounterSystem::CounterTransition CounterTransition;

// Both eliminations become empty substitutions and not null handles, because print calls through
// variableElimination without testing it.
CounterTransition::CounterTransition(
    Handle<XSubstitution const> Substitution,
    Handle<Transition const> AssociatedTransition)
    : substitution(std::move(Substitution)),
      variableElimination(XSubstitution::create()),
      inverseVariableElimination(XSubstitution::create()),
      associatedTransition(std::move(AssociatedTransition)) {}

CounterTransition::CounterTransition(
    Handle<XSubstitution const> Substitution,
    Handle<XSubstitution const> VariableElimination,
    Handle<XSubstitution const> InverseVariableElimination,
    Handle<Transition const> AssociatedTransition)
    : substitution(std::move(Substitution)),
      variableElimination(std::move(VariableElimination)),
      inverseVariableElimination(std::move(InverseVariableElimination)),
      associatedTransition(std::move(AssociatedTransition)) {}

Handle<CounterTransition>
CounterTransition::create(Handle<XSubstitution const> Substitution,
                          Handle<XSubstitution const> VariableElimination,
                          Handle<Transition const> AssociatedTransition,
                          Handle<XProgram const> Program) {
  // The inverse is null from here until the next call has run, so the object must not be handed
  // out in between.
  Handle<CounterTransition> CT(new CounterTransition(
      std::move(Substitution), std::move(VariableElimination),
      Handle<XSubstitution const>(), std::move(AssociatedTransition)));
  CT->_computeInvers(Program);
  return CT;
}

namespace {

/// The defining location of V, null when it has none.
XControlLocation const *definingLocation(XProgram const *Program,
                                         Handle<XVariable const> const &V) {
  // Without a program no variable has a known location, and _computeInvers then falls back on the
  // order of the bindings alone.
  if (!Program)
    return nullptr;
  auto Found = Program->variableLocations.find(V);
  return Found == Program->variableLocations.end() ? nullptr : Found->second;
}

/// Whether D is E or nested inside E.
bool atOrInside(XProgram const *Program, XControlLocation const *D,
                XControlLocation const *E) {
  // This also holds when both are null: of two variables without a location, the later one
  // replaces the earlier.
  if (D == E)
    return true;
  // A null E has nothing nested in it, so a variable with a known location does not displace one
  // without.
  if (!Program || !E)
    return false;
  auto Nested = Program->dominatedLocations.find(E);
  return Nested != Program->dominatedLocations.end() && Nested->second.count(D);
}

} // namespace

void CounterTransition::_computeInvers(Handle<XProgram const> Program) {
  std::map<Handle<XVariable const>, Handle<XVariable const>> Inverse;
  if (variableElimination) {
    // Suppose x and y are both bound to i, x defined at M and y at a location nested in M. If x
    // comes first, i -> x is entered and then replaced by i -> y. If y comes first, i -> y stays,
    // since M is not inside y's location. For two unrelated locations the first binding stays.
    for (auto const &Binding : variableElimination->bindings) {
      Handle<XVariable const> const &Inner = Binding.first;
      // Identifications bind inner variables to outer variables only; any
      // other term has no inverse.
      if (!Binding.second || !llvm::isa<XVariable>(Binding.second.get()))
        continue;
      // The isa test above is what permits this conversion from a term to a variable.
      Handle<XVariable const> Outer(Binding.second);
      auto Entry = Inverse.find(Outer);
      if (Entry == Inverse.end()) {
        Inverse.insert(std::make_pair(Outer, Inner));
        continue;
      }
      // The more deeply nested definition wins; a definition outside the
      // current one's location never displaces it.
      if (atOrInside(Program.get(), definingLocation(Program.get(), Inner),
                     definingLocation(Program.get(), Entry->second)))
        Entry->second = Inner;
    }
  }
  // A new object replaces the member, since the old one is held as const and may be shared by
  // other holders.
  Handle<XSubstitution> Result = XSubstitution::create();
  for (auto const &Entry : Inverse)
    Result->insert(Entry.first, Entry.second);
  inverseVariableElimination = Result;
}

bool CounterTransition::cmpXCounterTransition::operator()(
    Handle<CounterTransition const> A,
    Handle<CounterTransition const> B) const {
  Transition const *TA = A->associatedTransition.get();
  Transition const *TB = B->associatedTransition.get();
  // With one shared transition the guards and updates cannot differ, so the decision falls
  // straight to the handles at the end.
  if (TA != TB) {
    int C = TA->guard->compare2(TB->guard);
    if (C != 0)
      return C < 0;
    XSubstitution const *UA = TA->update.get();
    XSubstitution const *UB = TB->update.get();
    if (UA != UB) {
      // Bindings compared by the identities of variable and term; a proper
      // prefix comes first.
      auto BindingLess = [](XSubstitution::BindingMap::value_type const &X,
                            XSubstitution::BindingMap::value_type const &Y) {
        if (X.first != Y.first)
          return X.first < Y.first;
        return X.second < Y.second;
      };
      // The comparison is asked in both directions. If neither sequence is less, the bindings are
      // the same and the order must still be decided below; returning false after the first call
      // alone would treat a greater A as equal to B.
      if (std::lexicographical_compare(UA->begin(), UA->end(), UB->begin(),
                                       UB->end(), BindingLess))
        return true;
      if (std::lexicographical_compare(UB->begin(), UB->end(), UA->begin(),
                                       UA->end(), BindingLess))
        return false;
    }
  }
  if (A->substitution != B->substitution)
    return A->substitution < B->substitution;
  if (A->variableElimination != B->variableElimination)
    return A->variableElimination < B->variableElimination;
  // False in both directions means equivalent to the set, so a second such counter transition is
  // not inserted.
  return false;
}

void CounterSystem::print() const {
  llvm::raw_ostream &Out = llvm::outs();
  unsigned N = 0;
  // N is just the position in the set's order, while the creation number in brackets identifies
  // the object itself.
  for (Handle<CounterTransition const> const &CT : counterTransitions) {
    Out << "###########\n";
    Out << "CounterTransition " << N << "(" << CT.creationNumber() << ")"
        << ":\n";
    CT->substitution->print();
    Out << "associated variable elimination: ~~~\n";
    CT->variableElimination->print();
    Out << "associated transition ("
        << CT->associatedTransition.creationNumber() << "): ~~~\n";
    CT->associatedTransition->print();
    Out << "###########\n";
    ++N;
  }
}
