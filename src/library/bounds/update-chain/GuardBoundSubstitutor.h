//===- VariableBoundSubstitutor.h - Bounds of variables from comparisons -*- C++
//-*-===//
//
// The update-chain method bounds a term under the guard of a transition by
// replacing each of its variables with a bound that one of the guard's
// comparisons gives: the comparison is solved for the variable, and the
// first bound the checker accepts is kept. Parts of the term are bounded in
// the direction that bounds the whole: a subtrahend or a divisor the other
// way round.
//
// Both classes live in the global namespace; the other bound methods have
// file-local classes of the same names.
//
//===----------------------------------------------------------------------===//

#ifndef MIRZEL_LIBRARY_BOUNDS_VARIABLEBOUNDSUBSTITUTOR_H
#define MIRZEL_LIBRARY_BOUNDS_VARIABLEBOUNDSUBSTITUTOR_H

#include "library/terms/XTermVisitorBases.h"
#include "library/terms/XTerms.h"

#include <map>
#include <set>

/// Replaces the variables of a term by their upper (or lower) bounds from a
/// set of conditions; a variable without a usable bound stays itself.
class VariableBoundSubstitutor : public mirzel::library::XTermXTermVisitor {
public:
  typedef Handle<mirzel::library::XTerm const> Term;
  typedef Handle<mirzel::library::XVariable const> Variable;
  /// Per variable, the first answer found (a bound or the variable itself).
  typedef std::map<Variable, Term> BoundCache;

  /// The conditions are the terms of [First, Last); BoundChecker must
  /// outlive the substitutor.
  template <typename It>
  VariableBoundSubstitutor(mirzel::library::TermChecker *BoundChecker, It First,
                           It Last, bool UpperMode)
      : boundChecker(BoundChecker), conditions(First, Last),
        upperMode(UpperMode) {}
  ~VariableBoundSubstitutor() override;

  Term visitXConstant(Handle<mirzel::library::XConstant const> T) override;
  Term visitXVariable(Handle<mirzel::library::XVariable const> T) override;
  Term visitXACIExpr(Handle<mirzel::library::XACIExpr const> T) override;
  Term
  visitXBinaryOpExpr(Handle<mirzel::library::XBinaryOpExpr const> T) override;
  Term visitXCmpExpr(Handle<mirzel::library::XCmpExpr const> T) override;
  Term
  visitXGetElementPtr(Handle<mirzel::library::XGetElementPtr const> T) override;
  Term visitXITEExpr(Handle<mirzel::library::XITEExpr const> T) override;
  Term visitXNot(Handle<mirzel::library::XNot const> T) override;
  Term
  visitXFunctionApp(Handle<mirzel::library::XFunctionApp const> T) override;
  Term visitXArrayAccessIndex(
      Handle<mirzel::library::XArrayAccessIndex const> T) override;
  Term visitXDSAccessDS(Handle<mirzel::library::XDSAccessDS const> T) override;

  /// The bound of V in Cache's direction, searched at the first request.
  Term getVariableBound(BoundCache &Cache, Variable V);
  /// The bound of V that comparison C gives in the current direction, or
  /// empty.
  Term getBound(Handle<mirzel::library::XCmpExpr const> C, Variable V) const;
  /// The term m with which a comparison between Side (which contains V) and
  /// Other reads as V compared with m; empty when it cannot be solved.
  Term moveTermsToOtherSide(Variable V, Term Side, Term Other) const;

  mirzel::library::TermChecker *boundChecker;
  std::set<Term, mirzel::library::XTerm::cmpXTerm> conditions;
  BoundCache upperBoundCache;
  BoundCache lowerBoundCache;
  /// True: variables are bounded from above.
  bool upperMode;
};

/// Whether a term contains a given variable.
class HasVariableChecker : public mirzel::library::XTermBooleanVisitor {
public:
  explicit HasVariableChecker(Handle<mirzel::library::XVariable const> V)
      : variable(V) {}
  ~HasVariableChecker() override;

  bool visitXConstant(Handle<mirzel::library::XConstant const> T) override;
  /// False for the variable looked for.
  bool visitXVariable(Handle<mirzel::library::XVariable const> T) override;
  /// A loaded variable is a variable first.
  bool visitXVariableLoaded(
      Handle<mirzel::library::XVariableLoaded const> T) override;
  bool visitXTerm(Handle<mirzel::library::XTerm const> T) override;

  bool check(Handle<mirzel::library::XTerm const> T);

private:
  Handle<mirzel::library::XVariable const> variable;
};

#endif // MIRZEL_LIBRARY_BOUNDS_VARIABLEBOUNDSUBSTITUTOR_H
