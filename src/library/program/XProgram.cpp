//===- XProgram.cpp - Control locations, programs, definedness ------------===//

#include "library/program/XProgram.h"

#include "library/terms/XConstants.h"

#include "llvm/Support/raw_ostream.h"

#include <cassert>

using namespace mirzel;
using namespace mirzel::library;

namespace {

/// Locations are not terms, so they count their own creations.
uint64_t NextLocationNumber = 0;

void printPaths(XControlLocation::PathMap const &Paths, char const *FromText,
                char const *CountText) {
  // Sources come in creation order with a null source first, which is why the name needs a
  // fallback.
  for (auto const &Entry : Paths) {
    llvm::outs() << FromText << (Entry.first ? Entry.first->name : "<null>")
                 << "\n";
    llvm::outs() << CountText << Entry.second.size() << "\n";
    for (Handle<XPath const> const &P : Entry.second)
      P->print();
  }
}

void printVariables(XControlLocation::VariableSet const &Variables) {
  for (Handle<XVariable const> const &V : Variables)
    llvm::outs() << "  " << V->getName(false, false) << "\n";
}

} // namespace

bool cmpXControlLocation::operator()(XControlLocation const *A,
                                     XControlLocation const *B) const {
  // With a null on either side the result is true only for null against non-null. Two nulls give
  // false, as a strict ordering requires, so a container holds at most one null key.
  if (!A || !B)
    return !A && B;
  return A->getCreationNumber() < B->getCreationNumber();
}

//===----------------------------------------------------------------------===//
// XControlLocation
//===----------------------------------------------------------------------===//

XControlLocation::XControlLocation(XProgram const *Program, std::string Name)
    : program(Program), name(std::move(Name)),
      creationNumber(NextLocationNumber++) {}

// The first substitution from a source creates that source's entry.
void XControlLocation::addIncomingSubstitution(XControlLocation const *Source,
                                               Handle<XSubstitution const> S) {
  incomingSubstitutions[Source].insert(S);
}

XControlLocation::PathSet const &
XControlLocation::getIncomingPaths(XControlLocation const *Source) const {
  // The lookup uses find, so asking about an unknown source adds no entry. The fallback is a
  // member and not a temporary, so the returned reference stays usable as long as the location
  // lives.
  auto It = incomingPaths.find(Source);
  return It == incomingPaths.end() ? noPaths : It->second;
}

// Both ends of a range must be asked for with the same source. For a source without paths they
// both come from the one empty member set, so a loop over them runs zero times.
XControlLocation::PathSet::const_iterator
XControlLocation::path_begin(XControlLocation const *Source) const {
  return getIncomingPaths(Source).begin();
}

XControlLocation::PathSet::const_iterator
XControlLocation::path_end(XControlLocation const *Source) const {
  return getIncomingPaths(Source).end();
}

void XControlLocation::print() const {
  llvm::outs() << "control location: " << name << "\n";
  printPaths(incomingPaths, "incoming paths from ", "# paths: ");
  printPaths(inconsistentIncomingPaths, "inconsistent incoming paths from ",
             "# inconsistent paths: ");
  llvm::outs() << "Vars:\n";
  printVariables(variables);
  llvm::outs() << "LVars:\n";
  printVariables(localVariables);
  llvm::outs() << "Incoming Substs:\n";
  for (auto const &Entry : incomingSubstitutions)
    for (Handle<XSubstitution const> const &S : Entry.second) {
      // The source line is written even for an empty substitution handle, which then has nothing
      // below it.
      llvm::outs() << "from " << (Entry.first ? Entry.first->name : "<null>")
                   << ": \n";
      if (S)
        S->print();
    }
}

//===----------------------------------------------------------------------===//
// XShadowEnvironment
//===----------------------------------------------------------------------===//

Handle<XShadowEnvironment>
XShadowEnvironment::create(XTypeManager *TypeManager,
                           Handle<XMemoryState> InitialMemoryState) {
  return Handle<XShadowEnvironment>(
      new XShadowEnvironment(TypeManager, InitialMemoryState));
}

// Only the integer shadows are searched here; the heap-depth shadows have their own map, which
// this lookup does not consult. Callers must test for the empty handle, which means that T is no
// integer shadow.
Handle<XTerm const> XShadowEnvironment::unmap(Handle<XTerm const> T) const {
  auto It = shadowedVariables.find(T);
  if (It == shadowedVariables.end())
    return Handle<XTerm const>();
  return It->second;
}

//===----------------------------------------------------------------------===//
// XProgram
//===----------------------------------------------------------------------===//

Handle<XProgram> XProgram::create() { return Handle<XProgram>(new XProgram()); }

Handle<XProgram> XProgram::create(Handle<XShadowEnvironment> Shadows) {
  Handle<XProgram> P = create();
  P->shadowEnvironment = Shadows;
  return P;
}

// Destroying the containers and the locations compares or dereferences no
// location, so the order in which the members go does not matter.
XProgram::~XProgram() = default;

XControlLocation *XProgram::createLocation(std::string Name) {
  // The location goes to its owner before its address is entered in the set. Each one is allocated
  // separately, so the raw pointers stay valid when the vector grows.
  ownedLocations.emplace_back(new XControlLocation(this, std::move(Name)));
  XControlLocation *L = ownedLocations.back().get();
  locations.insert(L);
  return L;
}

// The first record wins: adding V at one location and then at another leaves the first in place. A
// null L would also occupy the entry, and IsDefined then answers false for V.
void XProgram::addVariable(XControlLocation const *L,
                           Handle<XVariable const> V) {
  variableLocations.insert(std::make_pair(V, L));
}

void XProgram::print() const {
  llvm::outs() << "\n\n";
  llvm::outs() << "PROGRAM:\n\n";
  for (XControlLocation const *L : locations) {
    L->print();
    llvm::outs() << "\n\n";
  }
}

//===----------------------------------------------------------------------===//
// IsDefined
//===----------------------------------------------------------------------===//

IsDefined::~IsDefined() = default;

// Terms that need a location-dependent answer go on to the visitor's dispatch, which ends in
// visitXVariable for a variable.
bool IsDefined::visitXTerm(Handle<XTerm const> T) {
  if (T->isDefinedEverywhere())
    return true;
  return _visitXTerm(T);
}

bool IsDefined::visitXConstant(Handle<XConstant const>) { return true; }

// The answer is found in steps: replace a shadow by its pointer, look up the defining location D,
// then compare D with the locations asked about and finally consult dominance. Whatever cannot be
// looked up counts as not defined.
bool IsDefined::visitXVariable(Handle<XVariable const> T) {
  Handle<XTerm const> V = T;
  // Shadows are judged through their pointers, so the pointer is what has to be present in
  // variableLocations. Without an environment, or for a variable that is no shadow, V stays as it
  // is.
  if (shadowEnvironment) {
    Handle<XTerm const> Original = shadowEnvironment->unmap(V);
    if (Original)
      V = Original;
  }
  if (!location || !location->program)
    return false;
  // The program is taken from the first location even when the question concerns the second, so
  // both must belong to the same program.
  XProgram const &Program = *location->program;
  auto Found = Program.variableLocations.find(Handle<XVariable const>(V));
  if (Found == Program.variableLocations.end() || !Found->second)
    return false;
  XControlLocation const *D = Found->second;

  // This case must be decided before the dominance lookup, because a location is not listed among
  // those it dominates. It also holds when a second location is given: the first location's
  // variables count unless strict is set.
  if (D == location)
    return !strict;
  // A variable defined at the second location itself does not count, whatever strict says. If both
  // locations are the same, the test above has already decided.
  if (secondLocation && D == secondLocation)
    return false;
  // Suppose D dominates the second location but not the first: the answer is true when the second
  // is given and false when only the first is. A location D without an entry in the map dominates
  // nothing, so the answer is false.
  XControlLocation const *Asked = secondLocation ? secondLocation : location;
  auto Dominated = Program.dominatedLocations.find(D);
  return Dominated != Program.dominatedLocations.end() &&
         Dominated->second.count(Asked);
}
