//===- EquationNormalizer.h - Normal form of (in)equations ----*- C++ -*-===//
//
// Brings a comparison a op b into the form V op K, where K collects the
// constants and the subterms a checker accepts, moved to the right-hand side.
//
//===----------------------------------------------------------------------===//

#ifndef MIRZEL_LIBRARY_SOLVER_EQUATIONNORMALIZER_H
#define MIRZEL_LIBRARY_SOLVER_EQUATIONNORMALIZER_H

#include "library/terms/Handle.h"
#include "library/terms/XTermVisitor.h"
#include "library/terms/XTerms.h"

namespace mirzel {
namespace library {

/// Splits a comparison, or a single term, into a variable part and a
/// constant part; the checker decides what counts as constant.
///
/// Used once: build it on the stack with its checker, call apply() and read
/// the fields. After a successful apply on a comparison (or a negated one),
/// `variablePart op constantPart` holds exactly when the input holds; for any
/// other term t, without a common factor, t = variablePart - constantPart with
/// an empty part counting as 0. Callers test `failed` first and use no part
/// of a failed normaliser.
///
/// A visit returns what stays in the variable part of the visited term (empty
/// when nothing stays) and moves the rest into `constantPart` on the way.
class EquationNormalizer : public XTermVisitor<Handle<XTerm const>> {
public:
  /// What normalising a single term leaves of a negated variable part.
  enum Policy {
    /// The parts as the visit made them.
    keepSigns,
    /// The older analysis's norms: a negated variable part is turned
    /// around together with the constant part (which negates the term: its
    /// size is what counts).
    positiveVariablePart
  };

  /// Decides which subterms count as constants; not owned.
  TermChecker *checker;
  /// Parity of the negations around the subterm being visited: a constant is
  /// moved over negated when it is even, as it is when it is odd.
  int negationCount = 0;
  /// Set when the term cannot be normalised; never cleared.
  bool failed = false;
  Handle<XTerm const> variablePart;
  Handle<XTerm const> constantPart;
  /// Product of the checker-accepted factors taken out of a product.
  Handle<XTerm const> commonFactor;
  /// The comparison operator of the result.
  XCmpExpr::OpCodes op = XCmpExpr::EQ;
  Policy policy;

  explicit EquationNormalizer(TermChecker *checker, Policy policy = keepSigns)
      : checker(checker), policy(policy) {}
  ~EquationNormalizer() override;

  /// The entry point: normalises a comparison (one negation of a comparison
  /// complements its operator) or a single term into the fields. The common
  /// factor is taken out of a product only for a single term.
  void apply(Handle<XTerm const> t, bool useCommonFactor);
  /// Normalises a op b into (Lv - Rv) op (Lc - Rc), each side on its own.
  void normalizeEquation(Handle<XCmpExpr const> cmp);
  /// Normalises one term (one side); reports unsupported kinds and sets
  /// `failed` instead of letting the exception escape. The policy applies
  /// here.
  void normalizeTerm(Handle<XTerm const> t, bool useCommonFactor);
  /// Adds k to the constant part, negated when the negation count is even.
  void addToConstantTerm(Handle<XTerm const> k);

  Handle<XTerm const> visitXTermDefault(Handle<XTerm const> T) override;
  Handle<XTerm const> visitXConstant(Handle<XConstant const> T) override;
  Handle<XTerm const> visitXVariable(Handle<XVariable const> T) override;
  Handle<XTerm const> visitXAssocExpr(Handle<XACExpr const> T) override;
  Handle<XTerm const>
  visitXBinaryOpExpr(Handle<XBinaryOpExpr const> T) override;
  Handle<XTerm const> visitXCmpExpr(Handle<XCmpExpr const> T) override;
  Handle<XTerm const> visitXNot(Handle<XNot const> T) override;
  Handle<XTerm const>
  visitXArrayAccessIndex(Handle<XArrayAccessIndex const> T) override;
  Handle<XTerm const> visitXDSAccessDS(Handle<XDSAccessDS const> T) override;
  Handle<XTerm const> visitXNegate(Handle<XNegate const> T) override;

private:
  /// True when the checker accepts t; an accepted term goes to the constant
  /// part and leaves nothing in the variable part.
  bool moveIfAccepted(Handle<XTerm const> const &t);
};

} // namespace library
} // namespace mirzel

#endif // MIRZEL_LIBRARY_SOLVER_EQUATIONNORMALIZER_H
