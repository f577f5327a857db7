//===- XProgram.h - Control locations, programs, definedness ----*- C++ -*-===//
//
// The program model of one loop nest: its control locations with the paths
// between them, the location at which each variable is defined, the
// dominance between locations, and the shadow environment relating pointer
// shadows to their pointers. IsDefined decides which terms may be used at a
// location.
//
// Ownership: the program owns its locations (made by createLocation) and a
// location refers back to its program by a plain pointer. So the whole model
// goes away when the last outside handle to the program does; a counted
// back-reference would form a cycle that keeps it alive forever.
//
//===----------------------------------------------------------------------===//

#ifndef MIRZEL_LIBRARY_PROGRAM_XPROGRAM_H
#define MIRZEL_LIBRARY_PROGRAM_XPROGRAM_H

#include "library/program/XControlLocationOrder.h"
#include "library/program/XSubstitution.h"
#include "library/terms/Handle.h"
#include "library/terms/XMemory.h"
#include "library/terms/XTerm.h"
#include "library/terms/XTermVisitorBases.h"
#include "library/terms/XTypes.h"
#include "library/terms/XVariable.h"

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace mirzel {
namespace library {

class XProgram;

/// One block of the function where paths start and end: the entry, a loop
/// header or a preheader. Made only by XProgram::createLocation and freed
/// with its program.
class XControlLocation {
public:
  typedef std::set<Handle<XPath const>, XPath::cmpXPath2> PathSet;
  typedef XControlLocationMap<PathSet> PathMap;
  typedef std::set<Handle<XVariable const>> VariableSet;
  typedef std::set<Handle<XSubstitution const>> SubstitutionSet;

  XControlLocation(XControlLocation const &) = delete;
  XControlLocation &operator=(XControlLocation const &) = delete;

  /// Adds S to the substitutions from Source; an object already there is
  /// not added again.
  void addIncomingSubstitution(XControlLocation const *Source,
                               Handle<XSubstitution const> S);

  /// The incoming paths from Source in cmpXPath2 order; [path_begin,
  /// path_end) is empty when Source has no entry.
  PathSet::const_iterator path_begin(XControlLocation const *Source) const;
  PathSet::const_iterator path_end(XControlLocation const *Source) const;
  /// The incoming paths from Source; an empty set when there are none.
  PathSet const &getIncomingPaths(XControlLocation const *Source) const;

  /// Writes the location's paths, variables and substitutions.
  void print() const;

  XProgram const *getProgram() const { return program; }
  std::string const &getName() const { return name; }
  /// Stands in for the address wherever locations are ordered or named.
  uint64_t getCreationNumber() const { return creationNumber; }

  /// The program the location belongs to; not owned (the program owns the
  /// location).
  XProgram const *const program;
  /// Per source location, the substitutions of the steps from there.
  XControlLocationMap<SubstitutionSet> incomingSubstitutions;
  /// The location's variables (printed as "Vars:").
  VariableSet variables;
  /// The location's local variables (printed as "LVars:").
  VariableSet localVariables;
  /// The variables standing for memory objects' values here; also in
  /// `variables`, not printed.
  VariableSet memoryLocationVariables;
  /// Per source location, the consistent paths that end here.
  PathMap incomingPaths;
  /// Per source location, the paths ending here that the solver found
  /// inconsistent.
  PathMap inconsistentIncomingPaths;
  /// Always empty: the range handed out for a source without paths.
  PathSet const noPaths;
  /// The block's name; a loop header's also names its latch's line.
  std::string name;

private:
  friend class XProgram;
  XControlLocation(XProgram const *Program, std::string Name);

  uint64_t creationNumber;
};

/// Relates the shadow variables of pointers to the pointers they stand for.
/// The front end fills it; IsDefined reads `shadowedVariables`.
class XShadowEnvironment {
public:
  typedef std::map<Handle<XVariable const>, Handle<XTerm const>> VariableToTerm;
  typedef std::map<Handle<XTerm const>, Handle<XVariable const>> TermToVariable;
  typedef std::map<Handle<XVariable const>, Handle<XVariable const>>
      VariableToVariable;

  static Handle<XShadowEnvironment>
  create(XTypeManager *TypeManager, Handle<XMemoryState> InitialMemoryState);

  XShadowEnvironment(XShadowEnvironment const &) = delete;
  XShadowEnvironment &operator=(XShadowEnvironment const &) = delete;

  /// The pointer variable for which the term object is the integer shadow,
  /// or the empty handle.
  Handle<XTerm const> unmap(Handle<XTerm const> T) const;

  /// Integer shadow term to the pointer variable it stands for.
  TermToVariable shadowedVariables;
  /// Pointer variable to its integer shadow.
  VariableToTerm integerShadows;
  /// Pointer variable to its heap-depth shadow.
  VariableToTerm heapDepthShadows;
  /// Heap-depth shadow term to the pointer variable it stands for.
  TermToVariable heapDepthShadowOrigins;
  /// Pointer variables to their integer shadows; made on the first one.
  Handle<XSubstitution> shadowSubstitution;
  /// Shadow variable to its bound variable.
  VariableToVariable shadowBoundVariables;
  /// Bound variable back to its shadow variable.
  VariableToVariable boundVariableShadows;
  /// Not owned.
  XTypeManager *typeManager;
  Handle<XMemoryState> initialMemoryState;

private:
  XShadowEnvironment(XTypeManager *TypeManager,
                     Handle<XMemoryState> InitialMemoryState)
      : typeManager(TypeManager), initialMemoryState(InitialMemoryState) {}
};

/// The program model of one loop nest.
class XProgram {
public:
  typedef std::map<Handle<XVariable const>, XControlLocation const *>
      VariableLocationMap;
  typedef XControlLocationMap<XControlLocationSet> DominanceMap;

  /// An empty program without a shadow environment.
  static Handle<XProgram> create();
  /// An empty program with the given shadow environment.
  static Handle<XProgram> create(Handle<XShadowEnvironment> Shadows);

  ~XProgram();
  XProgram(XProgram const &) = delete;
  XProgram &operator=(XProgram const &) = delete;

  /// Makes a location of this program named Name and enters it into
  /// `locations`. The location lives as long as the program.
  XControlLocation *createLocation(std::string Name);

  /// Records L as V's defining location unless V has one already.
  void addVariable(XControlLocation const *L, Handle<XVariable const> V);

  /// Writes "PROGRAM:" and every location.
  void print() const;

  /// The location of the function's entry block.
  XControlLocation const *startLocation = nullptr;
  /// The location at which each variable is defined.
  VariableLocationMap variableLocations;
  /// For a location d, the locations whose blocks d's block dominates
  /// (without d itself).
  DominanceMap dominatedLocations;
  /// All control locations of the program.
  XControlLocationSet locations;
  Handle<XShadowEnvironment> shadowEnvironment;

private:
  XProgram() = default;

  /// The locations made by createLocation.
  std::vector<std::unique_ptr<XControlLocation>> ownedLocations;
};

/// Whether every variable of a term is defined at a location: defined there
/// itself (unless strict) or at a location whose block dominates it. With a
/// second location the question is asked there instead, the first
/// location's own variables counting as defined too. Shadow variables are
/// judged by the pointers they stand for.
class IsDefined : public XTermBooleanVisitor, public TermChecker {
public:
  IsDefined(XControlLocation const *Location,
            XControlLocation const *SecondLocation, bool Strict,
            Handle<XShadowEnvironment const> ShadowEnvironment)
      : location(Location), secondLocation(SecondLocation), strict(Strict),
        shadowEnvironment(ShadowEnvironment) {}
  ~IsDefined() override;

  bool visitXConstant(Handle<XConstant const> T) override;
  bool visitXVariable(Handle<XVariable const> T) override;
  /// Terms defined everywhere answer true without a look at their parts.
  bool visitXTerm(Handle<XTerm const> T) override;
  bool check(Handle<XTerm const> T) override { return visitXTerm(T); }

private:
  XControlLocation const *location;
  XControlLocation const *secondLocation;
  bool strict;
  Handle<XShadowEnvironment const> shadowEnvironment;
};

} // namespace library
} // namespace mirzel

#endif // MIRZEL_LIBRARY_PROGRAM_XPROGRAM_H
