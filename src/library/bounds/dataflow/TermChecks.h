//===- TermChecks.h - Tests of terms ----------------------------*- C++ -*-===//
//
// The data-flow bound method asks of terms, constantly, in which direction
// it bounds them, which variables they hold, whether a transition leaves them
// unchanged, and what kind of constant or type they are. Only the data-flow
// method uses these.
//
//===----------------------------------------------------------------------===//

#ifndef MIRZEL_LIBRARY_BOUNDS_DATAFLOW_TERMCHECKS_H
#define MIRZEL_LIBRARY_BOUNDS_DATAFLOW_TERMCHECKS_H

#include "library/counters/TransitionSystem.h"
#include "library/terms/Handle.h"
#include "library/terms/XTermVisitorBases.h"
#include "library/terms/XTerms.h"

#include <set>

namespace mirzel {
namespace library {

/// The direction in which the data-flow method bounds a term, and the
/// polarity in which a term depends on one of its variables.
enum BoundModus : int { modusUpper = 0, modusLower = 1, modusUpperLower = 2 };

/// Upper and lower swap; upper/lower stays.
BoundModus oppositeModus(BoundModus Modus);
/// "upper", "lower" or "upper/lower" (empty for any other value).
char const *getModusName(BoundModus Modus);

/// Whether a term is left unchanged by one transition: every variable of it
/// is unbound by the transition's update or bound to itself.
class IsConstantOverTransition : public XTermBooleanVisitor,
                                 public TermChecker {
public:
  explicit IsConstantOverTransition(
      Handle<TransitionSystem::Transition const> Transition)
      : transition(std::move(Transition)) {}
  ~IsConstantOverTransition() override;

  bool visitXConstant(Handle<XConstant const> T) override;
  bool visitXVariable(Handle<XVariable const> T) override;
  bool visitXVariableLoaded(Handle<XVariableLoaded const> T) override;
  bool visitXTerm(Handle<XTerm const> T) override;
  bool check(Handle<XTerm const> T) override { return visitXTerm(T); }

  Handle<TransitionSystem::Transition const> transition;
  /// Not read.
  bool unused = false;
};

/// Whether a term avoids one variable (the same object, or a structurally
/// equal term of the same kind).
class VariableChecker : public XTermBooleanVisitor, public TermChecker {
public:
  explicit VariableChecker(Handle<XTerm const> Variable)
      : variable(std::move(Variable)) {}
  ~VariableChecker() override;

  bool visitXConstant(Handle<XConstant const> T) override;
  bool visitXVariable(Handle<XVariable const> T) override;
  bool visitXVariableLoaded(Handle<XVariableLoaded const> T) override;
  bool visitXTerm(Handle<XTerm const> T) override;
  bool check(Handle<XTerm const> T) override { return visitXTerm(T); }

  Handle<XTerm const> variable;
};

/// Collects the variables (loaded ones included) of every term it walks.
class VariableExtractor : public XTermVoidVisitor {
public:
  typedef std::set<Handle<XVariable const>, XTerm::cmpXTerm> VariableSet;

  /// Variables is filled by the walks; not owned.
  explicit VariableExtractor(VariableSet &Variables) : variables(&Variables) {}
  ~VariableExtractor() override;

  void visitXConstant(Handle<XConstant const> T) override;
  void visitXVariable(Handle<XVariable const> T) override;
  void visitXVariableLoaded(Handle<XVariableLoaded const> T) override;
  void visitXTerm(Handle<XTerm const> T) override;

  VariableSet *variables;
};

/// Counts the negations of a term: negations and the right operands of
/// subtractions; other binary operations are not entered.
class NegationCounter : public XTermVoidVisitor {
public:
  NegationCounter() = default;
  ~NegationCounter() override;

  void visitXConstant(Handle<XConstant const> T) override;
  void visitXVariable(Handle<XVariable const> T) override;
  void visitXVariableLoaded(Handle<XVariableLoaded const> T) override;
  void visitXNegate(Handle<XNegate const> T) override;
  void visitXBinaryOpExpr(Handle<XBinaryOpExpr const> T) override;
  void visitXTerm(Handle<XTerm const> T) override;

  int count = 0;
};

/// Whether every variable of A that Checker rejects is a variable of B: a
/// test of variable containment, not of term structure. True when A has no
/// such variable.
bool isSubTerm(Handle<XTerm const> A, Handle<XTerm const> B,
               TermChecker &Checker);
/// Whether A and B share a variable that Checker rejects.
bool hasVariableInCommon(Handle<XTerm const> A, Handle<XTerm const> B,
                         TermChecker &Checker);
/// Whether A and B have the same variables that Checker rejects.
bool hasSameVariables(Handle<XTerm const> A, Handle<XTerm const> B,
                      TermChecker &Checker);

namespace dataflowmethod {

/// The value of an integer constant.
long intValue(XIntConstant const *C);
/// Whether T is the integer constant Value.
bool isIntConstant(Handle<XTerm const> const &T, long Value);
/// Whether a type is the integer or the unsigned integer type.
bool isIntegerType(XType const *Type);
/// Whether a type is a pointer type.
bool isPointerType(XType const *Type);

} // namespace dataflowmethod

} // namespace library
} // namespace mirzel

#endif // MIRZEL_LIBRARY_BOUNDS_DATAFLOW_TERMCHECKS_H
