//===- XSubstitution.cpp - Substitutions, path substitutions, paths -------===//

#include "library/program/XSubstitution.h"

#include "common/MirzelConfig.h"
#include "library/program/XProgram.h"

#include "llvm/Support/raw_ostream.h"

#include <algorithm>
#include <cassert>

using namespace mirzel;
using namespace mirzel::library;

namespace {

/// The text of a term in printouts: the configured level, loads plain
/// unless pointer dereferences are wanted.
std::string printedText(XTerm const *T) {
  if (!T)
    return "<null>";
  MirzelConfig const *Config = getMirzelConfig();
  return T->getStrExprFlattened(Config->prettyPrinted,
                                !Config->printPointerDereferences);
}

std::string levelText(XTerm const *T, int Level) {
  if (!T)
    return "<null>";
  return T->getStrExprFlattened(Level,
                                getMirzelConfig()->printPointerDereferences);
}

/// Three-way comparison of two terms that may be empty (empty first).
int compareTerms(XTerm const *A, XTerm const *B) {
  // Equal pointers cover both the same term object and two empty sides, so past this test at most
  // one side is empty, and compare runs only when both are present.
  if (A == B)
    return 0;
  if (!A || !B)
    return A ? 1 : -1;
  return A->compare(B);
}

/// The walk shared by compare2 and compare4 of path substitutions.
int compareSubstitutionMaps(XPathSubstitution::SubstitutionMap const &A,
                            XPathSubstitution::SubstitutionMap const &B) {
  if (A.size() != B.size())
    return A.size() < B.size() ? -1 : 1;
  for (auto I = A.begin(), J = B.begin(); I != A.end(); ++I, ++J) {
    // Locations are matched by pointer. If A holds L1 where B holds L2, and L1 was created first,
    // the result is 1 and A sorts after B.
    if (I->first != J->first)
      // The earlier-created location makes its path substitution the
      // greater one: the reverse of the location order.
      return cmpXControlLocation()(I->first, J->first) ? 1 : -1;
    XSubstitution const *SA = I->second.get();
    XSubstitution const *SB = J->second.get();
    // A substitution object shared by both paths needs no walk. Two empty handles also end here,
    // so the next test sees at most one empty side and ranks it first.
    if (SA == SB)
      continue;
    if (!SA || !SB)
      return SA ? 1 : -1;
    // Both entries have the same location at this point, so its local variables serve for both
    // sides. A null location key has none, and then every bound term is compared.
    XSubstitution::VariableSet const *Ignored =
        I->first ? &I->first->localVariables : nullptr;
    if (int C = SA->compare2(J->second, Ignored))
      return C;
  }
  return 0;
}

} // namespace

//===----------------------------------------------------------------------===//
// XSubstitution
//===----------------------------------------------------------------------===//

Handle<XSubstitution> XSubstitution::create() {
  return Handle<XSubstitution>(new XSubstitution());
}

bool XSubstitution::insert(Handle<XVariable const> V, Handle<XTerm const> T) {
  // The map's insert leaves an existing entry alone: once x is bound to 1, inserting x with 2
  // returns false and map(x) still gives 1.
  return bindings.insert(std::make_pair(V, T)).second;
}

Handle<XTerm const> XSubstitution::map(Handle<XVariable const> V) const {
  // The lookup goes by handle, so a separately created variable that merely looks the same is not
  // found. Since insert does not test T, an empty result can also mean that V was bound to an
  // empty handle.
  auto It = bindings.find(V);
  if (It == bindings.end())
    return Handle<XTerm const>();
  return It->second;
}

void XSubstitution::print() const {
  for (auto const &B : bindings)
    llvm::outs() << printedText(B.first.get()) << " -> "
                 << printedText(B.second.get()) << "\n";
}

std::string XSubstitution::toString(bool Pretty) const {
  std::string Text;
  for (auto const &B : bindings) {
    int Level = Pretty ? 1 : 0;
    Text += levelText(B.first.get(), Level) + " -> " +
            levelText(B.second.get(), Level) + "\n";
    if (!Pretty)
      Text += levelText(B.first.get(), 1) + " -> " +
              levelText(B.second.get(), 1) + "\n";
  }
  return Text;
}

int XSubstitution::compare2(Handle<XSubstitution const> Other,
                            VariableSet const *Ignored) const {
  XSubstitution const *B = Other.get();
  if (B == this)
    return 0;
  if (!B)
    return 1;
  // The size test must come before the loop, which advances J without testing it against its own
  // end.
  if (bindings.size() != B->bindings.size())
    return bindings.size() < B->bindings.size() ? -1 : 1;
  for (auto I = bindings.begin(), J = B->bindings.begin(); I != bindings.end();
       ++I, ++J) {
    if (int C = compareTerms(I->first.get(), J->first.get()))
      return C;
    // The variables themselves have been compared by now; only the terms are skipped. With y
    // ignored, {x -> 1, y -> 2} and {x -> 1, y -> 3} compare as 0, while a differing variable
    // still decides.
    if (Ignored && Ignored->count(I->first))
      continue;
    if (int C = compareTerms(I->second.get(), J->second.get()))
      return C;
  }
  return 0;
}

bool XSubstitution::cmpSubstitution::operator()(
    Handle<XSubstitution const> A, Handle<XSubstitution const> B) const {
  if (A == B)
    return false;
  // Exactly one side is empty here, because two empty handles were equal above. The empty one
  // sorts first, which keeps the order strict.
  if (!A || !B)
    return !A;
  // Size does not come first here, unlike in compare2: a longer map sorts first if its first
  // differing binding is the smaller one. Size matters only when one map is a prefix of the other,
  // and then the shorter is less.
  return std::lexicographical_compare(A->bindings.begin(), A->bindings.end(),
                                      B->bindings.begin(), B->bindings.end(),
                                      [](auto const &X, auto const &Y) {
                                        if (X.first != Y.first)
                                          return X.first < Y.first;
                                        return X.second < Y.second;
                                      });
}

//===----------------------------------------------------------------------===//
// XPathSubstitution
//===----------------------------------------------------------------------===//

Handle<XPathSubstitution> XPathSubstitution::create() {
  return Handle<XPathSubstitution>(new XPathSubstitution());
}

bool XPathSubstitution::addSubstitution(XControlLocation const *L,
                                        Handle<XSubstitution const> S) {
  // Whether L has variables is asked at the time of this call, so they have to be in place before
  // the substitution is added, or compare4 will not see the entry. A null L goes only into the
  // main map.
  if (L && !L->variables.empty())
    substitutionsWithVariables.insert(std::make_pair(L, S));
  return substitutions.insert(std::make_pair(L, S)).second;
}

bool XPathSubstitution::addMemoryUpdate(XControlLocation const *L,
                                        Handle<XMemoryState> M) {
  return memoryUpdates.insert(std::make_pair(L, M)).second;
}

Handle<XSubstitution const>
XPathSubstitution::getSubstitution(XControlLocation const *L) const {
  auto It = substitutions.find(L);
  return It == substitutions.end() ? Handle<XSubstitution const>() : It->second;
}

Handle<XMemoryState>
XPathSubstitution::getMemoryUpdate(XControlLocation const *L) const {
  auto It = memoryUpdates.find(L);
  return It == memoryUpdates.end() ? Handle<XMemoryState>() : It->second;
}

void XPathSubstitution::print() const {
  for (auto const &Entry : substitutions) {
    // The heading is printed even when the entry holds an empty handle; only the binding lines are
    // left out then.
    llvm::outs() << "init for " << (Entry.first ? Entry.first->name : "<null>")
                 << ":\n";
    if (Entry.second)
      Entry.second->print();
  }
}

std::string XPathSubstitution::toString(bool Pretty) const {
  std::string Text;
  for (auto const &Entry : substitutions)
    if (Entry.second)
      Text += Entry.second->toString(Pretty);
  return Text;
}

int XPathSubstitution::compare2(Handle<XPathSubstitution const> Other) const {
  if (Other.get() == this)
    return 0;
  // This object exists, so an empty Other is the smaller side, matching the empty-first rule of
  // the helpers above.
  if (!Other)
    return 1;
  return compareSubstitutionMaps(substitutions, Other->substitutions);
}

int XPathSubstitution::compare4(Handle<XPathSubstitution const> Other) const {
  if (Other.get() == this)
    return 0;
  if (!Other)
    return 1;
  // Two paths that differ only at locations without variables compare as 0 here, though compare2
  // tells them apart.
  return compareSubstitutionMaps(substitutionsWithVariables,
                                 Other->substitutionsWithVariables);
}

//===----------------------------------------------------------------------===//
// XPath
//===----------------------------------------------------------------------===//

Handle<XPath> XPath::create(Handle<XConditionSet const> Conditions,
                            Handle<XPathSubstitution const> Substitution,
                            Handle<VariableSet> LocalVariables,
                            Handle<LocationVector> Locations) {
  // The loops and the memory-constrained variables stay empty until their setters are called, so
  // readers have to allow for empty handles, as print does.
  return Handle<XPath>(
      new XPath(Conditions, Substitution, LocalVariables, Locations));
}

void XPath::print() const {
  llvm::outs() << "--------\n";
  if (conditions)
    conditions->print();
  if (substitution)
    substitution->print();
  if (memoryConstrainedVariables)
    memoryConstrainedVariables->print();
  llvm::outs() << "--------\n";
}

bool XPath::cmpXPath2::operator()(Handle<XPath const> A,
                                  Handle<XPath const> B) const {
  assert(A && B && "ordering an empty path handle");
  if (A == B)
    return false;
  // Sharing the condition set object skips the structural comparison. When just one path has no
  // condition set, that path sorts first.
  if (A->conditions != B->conditions) {
    if (!A->conditions || !B->conditions)
      return !A->conditions;
    if (int C = A->conditions->compare2(B->conditions))
      return C < 0;
  }
  // This is reached for a shared condition set and also for two distinct sets that compare2 finds
  // equal. The handle order then keeps paths with different substitution objects apart.
  return A->substitution < B->substitution;
}
