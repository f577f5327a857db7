//===- BoundTermVisitors.h - Term walks of the default bound method -*- C++
//-*-===//
//
// The term visitors that the parts of TheBound3 share: instantiation of a
// term over one transition, the nearest defined variables of a term, and a
// few name and occurrence checks. Used only inside library/bounds.
//
//===----------------------------------------------------------------------===//

#ifndef MIRZEL_LIBRARY_BOUNDS_BOUNDTERMVISITORS_H
#define MIRZEL_LIBRARY_BOUNDS_BOUNDTERMVISITORS_H

#include "library/program/XProgram.h"
#include "library/program/XSubstitution.h"
#include "library/terms/Handle.h"
#include "library/terms/XTermVisitorBases.h"
#include "library/terms/XTerms.h"

#include <set>
#include <string>
#include <utility>

namespace mirzel {
namespace library {
namespace defaultmethod {

typedef Handle<XTerm const> Term;
typedef std::set<Handle<XVariable const>> VariableSet;

/// Replaces every variable by the term the substitution gives it (unmapped
/// variables stay). A strict rewrite: an operand without a result makes the
/// whole term fail (the empty handle), in sums, products, maxima and minima
/// too.
class XSubstitutionInstantiator : public XTermXTermVisitor {
public:
  explicit XSubstitutionInstantiator(Handle<XSubstitution const> Substitution)
      : XTermXTermVisitor(/*Strict=*/true),
        substitution(std::move(Substitution)) {}

  Term apply(Term const &T) { return visitXTerm(T); }

  Term visitXConstant(Handle<XConstant const> T) override;
  Term visitXVariable(Handle<XVariable const> T) override;

  Handle<XSubstitution const> substitution;
};

/// T instantiated over Substitution (unmapped variables stay).
inline Term instantiate(Term const &T,
                        Handle<XSubstitution const> const &Substitution) {
  return XSubstitutionInstantiator(Substitution).apply(T);
}

/// The largest (Upper) or least amount by which T changes when each
/// variable that Increments maps grows by the term it is mapped to and
/// every other variable keeps its value: 0 for a term without such a
/// variable, the changes of its summands added up, a product's unchanged
/// factors times the change of its one changing factor. A maximum, a
/// minimum or an if-then-else (under an unchanged condition) changes by
/// at most the largest change of its operands and by at least the least;
/// negations, subtractions and negative factors swap the two. Empty where
/// the change cannot be told: a product of two changing factors, a
/// changing condition, an unchanged factor of unknown sign over a change
/// that is only bounded, a variable mapped to nothing, and any other
/// operation (a memory access, a division, ...) over a mapped variable,
/// which the caller resets or bounds as a whole instead.
Term changeOf(Term const &T, Handle<XSubstitution const> const &Increments,
              bool Upper = true);

/// Whether V occurs in Term.
bool VarInExpr(Term const &T, Handle<XVariable const> const &V);

/// Whether T's tree has more than Nodes nodes (a shared operand counts at
/// every place it occurs); false for the empty handle. Stops counting
/// past Nodes.
bool isLargerThan(Term const &T, std::size_t Nodes);

/// check(T): T holds a variable whose name ends with ".loc" (a local
/// variable of a location that the front end renamed).
class HasLocalVariableChecker : public XTermBooleanVisitor, public TermChecker {
public:
  bool visitXConstant(Handle<XConstant const> T) override;
  bool visitXVariable(Handle<XVariable const> T) override;
  bool check(Term T) override { return !visitXTerm(T); }
};

/// check(T): no variable of T is local. A variable is local when the program
/// gives it no defining location or lists it among the local variables of
/// that location; a shadow is judged by the pointer it stands for.
class HasLocalVariable : public XTermBooleanVisitor, public TermChecker {
public:
  HasLocalVariable(Handle<XProgram const> Program,
                   Handle<XShadowEnvironment const> Shadows)
      : program(std::move(Program)), shadows(std::move(Shadows)) {}
  bool visitXConstant(Handle<XConstant const> T) override;
  bool visitXVariable(Handle<XVariable const> T) override;
  bool check(Term T) override { return visitXTerm(T); }

  Handle<XProgram const> program;
  Handle<XShadowEnvironment const> shadows;
};

/// Its visit answers true when no variable of the term has exactly `name`.
class HasVariableNameChecker : public XTermBooleanVisitor {
public:
  explicit HasVariableNameChecker(std::string Name) : name(std::move(Name)) {}
  bool visitXConstant(Handle<XConstant const> T) override;
  bool visitXVariable(Handle<XVariable const> T) override;

  std::string name;
};

/// The innermost defining location among a term's variables, and the
/// variables defined there: the first variable with a usable location fixes
/// the start, and only a location nested in the current one replaces it.
/// Variables defined at the start location never count.
class GetNearestDefinedVariables : public XTermVoidVisitor {
public:
  explicit GetNearestDefinedVariables(Handle<XProgram const> Program,
                                      XType const *TypeFilter = nullptr)
      : program(std::move(Program)), typeFilter(TypeFilter) {}

  void visitXConstant(Handle<XConstant const> T) override;
  void visitXVariable(Handle<XVariable const> T) override;
  /// A value on entry does not change inside the nest: nothing to find.
  void visitXInitialValue(Handle<XInitialValue const> T) override;

  Handle<XProgram const> program;
  VariableSet variables;
  XControlLocation const *nearestLocation = nullptr;
  XType const *typeFilter;
};

/// (nearest location, its variables) of T; (null, {}) when no variable of T
/// has a usable defining location.
std::pair<XControlLocation const *, VariableSet>
getVarsIn(Term const &T, Handle<XProgram const> const &Program);
/// The variables of getVarsIn alone.
VariableSet getVariablesIn(Term const &T,
                           Handle<XProgram const> const &Program);

} // namespace defaultmethod
} // namespace library
} // namespace mirzel

#endif // MIRZEL_LIBRARY_BOUNDS_BOUNDTERMVISITORS_H
