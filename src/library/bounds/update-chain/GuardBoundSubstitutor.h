//===- GuardBoundSubstitutor.h - Bounds of variables from comparisons -*- C++
//-*-===//
//
// The update-chain method bounds a term under the guard of a transition by
// replacing each of its variables with a bound that one of the guard's
// comparisons gives: the comparison is solved for the variable, and the
// first bound the checker accepts is kept. Parts of the term are bounded in
// the direction that bounds the whole: a subtrahend or a divisor the other
// way round.
//
//===----------------------------------------------------------------------===//

#ifndef MIRZEL_LIBRARY_BOUNDS_UPDATE_CHAIN_GUARDBOUNDSUBSTITUTOR_H
#define MIRZEL_LIBRARY_BOUNDS_UPDATE_CHAIN_GUARDBOUNDSUBSTITUTOR_H

#include "library/terms/XTermVisitorBases.h"
#include "library/terms/XTerms.h"

#include <map>
#include <set>

namespace mirzel {
namespace library {

/// Replaces the variables of a term by their upper (or lower) bounds from a
/// set of conditions; a variable without a usable bound stays itself.
class GuardBoundSubstitutor : public XTermXTermVisitor {
public:
  typedef Handle<XTerm const> Term;
  typedef Handle<XVariable const> Variable;
  /// Per variable, the first answer found (a bound or the variable itself).
  typedef std::map<Variable, Term> BoundCache;

  /// The conditions are the terms of [First, Last); BoundChecker must
  /// outlive the substitutor.
  template <typename It>
  GuardBoundSubstitutor(TermChecker *BoundChecker, It First, It Last,
                        bool UpperMode)
      : boundChecker(BoundChecker), conditions(First, Last),
        upperMode(UpperMode) {}
  ~GuardBoundSubstitutor() override;

  Term visitXConstant(Handle<XConstant const> T) override;
  Term visitXVariable(Handle<XVariable const> T) override;
  Term visitXACIExpr(Handle<XACIExpr const> T) override;
  Term visitXBinaryOpExpr(Handle<XBinaryOpExpr const> T) override;
  Term visitXCmpExpr(Handle<XCmpExpr const> T) override;
  Term visitXGetElementPtr(Handle<XGetElementPtr const> T) override;
  Term visitXITEExpr(Handle<XITEExpr const> T) override;
  Term visitXNot(Handle<XNot const> T) override;
  Term visitXFunctionApp(Handle<XFunctionApp const> T) override;
  Term visitXArrayAccessIndex(Handle<XArrayAccessIndex const> T) override;
  Term visitXDSAccessDS(Handle<XDSAccessDS const> T) override;

  /// The bound of V in Cache's direction, searched at the first request.
  Term getVariableBound(BoundCache &Cache, Variable V);
  /// The bound of V that comparison C gives in the current direction, or
  /// empty.
  Term getBound(Handle<XCmpExpr const> C, Variable V) const;
  /// The term m with which a comparison between Side (which contains V) and
  /// Other reads as V compared with m; empty when it cannot be solved.
  Term moveTermsToOtherSide(Variable V, Term Side, Term Other) const;

  TermChecker *boundChecker;
  std::set<Term, XTerm::cmpXTerm> conditions;
  BoundCache upperBoundCache;
  BoundCache lowerBoundCache;
  /// True: variables are bounded from above.
  bool upperMode;
};

/// Whether a term contains a given variable.
class HasVariableChecker : public XTermBooleanVisitor {
public:
  explicit HasVariableChecker(Handle<XVariable const> V) : variable(V) {}
  ~HasVariableChecker() override;

  bool visitXConstant(Handle<XConstant const> T) override;
  /// False for the variable looked for.
  bool visitXVariable(Handle<XVariable const> T) override;
  /// A loaded variable is a variable first.
  bool visitXVariableLoaded(Handle<XVariableLoaded const> T) override;
  bool visitXTerm(Handle<XTerm const> T) override;

  bool check(Handle<XTerm const> T);

private:
  Handle<XVariable const> variable;
};

} // namespace library
} // namespace mirzel

#endif // MIRZEL_LIBRARY_BOUNDS_UPDATE_CHAIN_GUARDBOUNDSUBSTITUTOR_H
