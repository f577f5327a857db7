//===- XSubstitution.h - Substitutions and paths --------------*- C++ -*-===//
//
// A path of the program model goes from one control location to another.
// XSubstitution gives the values of variables after a step, XPathSubstitution
// the substitution and memory state reached at each location of one path,
// and XPath bundles a path's condition set with its path substitution and
// the locations it passes. The front end fills them right after creation;
// afterwards they are only read.
//
//===----------------------------------------------------------------------===//

#ifndef MIRZEL_LIBRARY_PROGRAM_XSUBSTITUTION_H
#define MIRZEL_LIBRARY_PROGRAM_XSUBSTITUTION_H

#include "library/program/XConditionSet.h"
#include "library/program/XControlLocationOrder.h"
#include "library/terms/Handle.h"
#include "library/terms/XMemory.h"
#include "library/terms/XTerm.h"
#include "library/terms/XVariable.h"

#include <map>
#include <set>
#include <string>
#include <vector>

namespace mirzel {
namespace library {

/// The values of variables after one step: a map from variable to term.
///
/// The map is keyed by handle, that is by the creation order of the variable
/// objects, so iteration is the same on every run.
class XSubstitution {
public:
  typedef std::map<Handle<XVariable const>, Handle<XTerm const>> BindingMap;
  typedef std::set<Handle<XVariable const>> VariableSet;
  typedef BindingMap::const_iterator const_iterator;

  static Handle<XSubstitution> create();

  /// Binds V to T unless V is bound already: the first binding stays.
  /// True when V was bound now.
  bool insert(Handle<XVariable const> V, Handle<XTerm const> T);
  /// The term bound to the variable object V, or the empty handle.
  Handle<XTerm const> map(Handle<XVariable const> V) const;

  const_iterator begin() const { return bindings.begin(); }
  const_iterator end() const { return bindings.end(); }
  size_t size() const { return bindings.size(); }
  bool empty() const { return bindings.empty(); }

  /// One line per binding: "<variable> -> <term>", at the configured
  /// pretty-print level.
  void print() const;
  /// The bindings as lines at level 1 (Pretty) or 0; at level 0 every line is
  /// followed by its level-1 form as well.
  std::string toString(bool Pretty) const;

  /// Structural three-way comparison: fewer bindings first, then binding by
  /// binding the variables (by identity) and the bound terms (by structure).
  /// The terms bound to variables in Ignored are not compared.
  int compare2(Handle<XSubstitution const> Other,
               VariableSet const *Ignored) const;

  /// Identity order: the bindings compared lexicographically by the creation
  /// order of the variable, then of the term. Substitutions holding the very
  /// same objects are equivalent.
  struct cmpSubstitution {
    bool operator()(Handle<XSubstitution const> A,
                    Handle<XSubstitution const> B) const;
  };
  /// Structural order: compare2 without ignored variables.
  struct cmpXSubstitution {
    bool operator()(Handle<XSubstitution const> A,
                    Handle<XSubstitution const> B) const {
      return A->compare2(B, nullptr) < 0;
    }
  };

  /// Readers may iterate it directly; insert keeps the first binding.
  BindingMap bindings;

private:
  XSubstitution() = default;
};

/// One path's substitutions and memory states, per location it ends in or
/// passes.
class XPathSubstitution {
public:
  typedef XControlLocationMap<Handle<XSubstitution const>> SubstitutionMap;
  typedef XControlLocationMap<Handle<XMemoryState>> MemoryStateMap;

  static Handle<XPathSubstitution> create();

  /// Records S at L unless L has a substitution already; also in
  /// substitutionsWithVariables when L has variables. True when
  /// `substitutions` got the entry.
  bool addSubstitution(XControlLocation const *L,
                       Handle<XSubstitution const> S);
  /// Records M at L unless L has a memory state already; true when added.
  bool addMemoryUpdate(XControlLocation const *L, Handle<XMemoryState> M);

  /// The substitution recorded at L, or the empty handle.
  Handle<XSubstitution const> getSubstitution(XControlLocation const *L) const;
  /// The memory state recorded at L, or the empty handle.
  Handle<XMemoryState> getMemoryUpdate(XControlLocation const *L) const;

  /// Per location: "init for <name>:" and the substitution's lines.
  void print() const;
  /// The substitutions' toString texts, without location names.
  std::string toString(bool Pretty) const;

  /// Three-way comparison over `substitutions`: fewer entries first, then
  /// entry by entry the locations (the later-created location first) and
  /// the substitutions, ignoring each location's local variables.
  int compare2(Handle<XPathSubstitution const> Other) const;
  /// The same over `substitutionsWithVariables`: locations without
  /// variables are disregarded.
  int compare4(Handle<XPathSubstitution const> Other) const;

  struct cmpXPathSubstitution {
    bool operator()(Handle<XPathSubstitution const> A,
                    Handle<XPathSubstitution const> B) const {
      return A->compare2(B) < 0;
    }
  };
  struct cmpXPathSubstitution2 {
    bool operator()(Handle<XPathSubstitution const> A,
                    Handle<XPathSubstitution const> B) const {
      return A->compare4(B) < 0;
    }
  };

  SubstitutionMap substitutions;
  SubstitutionMap substitutionsWithVariables;
  MemoryStateMap memoryUpdates;

private:
  XPathSubstitution() = default;
};

/// One path between control locations.
///
/// The locations are referred to by plain pointers: they belong to the
/// program, which must outlive every use of the path that reads them.
class XPath {
public:
  typedef std::set<Handle<XVariable const>> VariableSet;
  typedef std::vector<XControlLocation const *> LocationVector;

  static Handle<XPath> create(Handle<XConditionSet const> Conditions,
                              Handle<XPathSubstitution const> Substitution,
                              Handle<VariableSet> LocalVariables,
                              Handle<LocationVector> Locations);

  void setLoopsOnPath(Handle<XControlLocationSet> Loops) {
    loopsOnPath = Loops;
  }
  void
  setMemoryConstrainedVariables(Handle<XConstrainedVariables const> Variables) {
    memoryConstrainedVariables = Variables;
  }

  /// The conditions, the substitutions and the memory-constrained variables
  /// between two "--------" lines.
  void print() const;

  /// Orders the incoming-path sets of a location: by the condition sets'
  /// compare2, and paths sharing a condition set by the creation order of
  /// their path substitutions. Paths sharing both objects are equivalent.
  struct cmpXPath2 {
    bool operator()(Handle<XPath const> A, Handle<XPath const> B) const;
  };

  Handle<XConditionSet const> conditions;
  Handle<XPathSubstitution const> substitution;
  Handle<XControlLocationSet> loopsOnPath;
  Handle<VariableSet> localVariables;
  Handle<XConstrainedVariables const> memoryConstrainedVariables;
  Handle<LocationVector> locations;

private:
  XPath(Handle<XConditionSet const> Conditions,
        Handle<XPathSubstitution const> Substitution,
        Handle<VariableSet> LocalVariables, Handle<LocationVector> Locations)
      : conditions(Conditions), substitution(Substitution),
        localVariables(LocalVariables), locations(Locations) {}
};

} // namespace library
} // namespace mirzel

#endif // MIRZEL_LIBRARY_PROGRAM_XSUBSTITUTION_H
