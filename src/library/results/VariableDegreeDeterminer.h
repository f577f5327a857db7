//===- VariableDegreeDeterminer.h - Degree of bounds ------------*- C++ -*-===//
//
// The complexity reported for a bound is its degree read as a polynomial in
// the symbolic values it mentions: variables have degree 1, constants 0, a
// product the sum of its factors' degrees, and most other terms the largest
// degree of their parts (a minimum the smallest).
//
//===----------------------------------------------------------------------===//

#ifndef MIRZEL_LIBRARY_RESULTS_VARIABLEDEGREEDETERMINER_H
#define MIRZEL_LIBRARY_RESULTS_VARIABLEDEGREEDETERMINER_H

#include "library/terms/XTermVisitor.h"

#include <set>
#include <string>

namespace mirzel {
namespace library {

class ComputationEnvironment;

/// Computes the degree of a term in one walk and collects the term's
/// variables on the way. One determiner may serve several terms in turn;
/// `degree` and `variables` describe the last one.
class VariableDegreeDeterminer : public XTermVisitor<unsigned int> {
public:
  /// Only the environment's artificial terms are used, to recognise "Deref",
  /// "Max"/"Min" and "Depth" applications.
  explicit VariableDegreeDeterminer(ComputationEnvironment *Environment);
  ~VariableDegreeDeterminer() override;

  /// The degree of Bound, also kept in `degree`.
  unsigned int apply(Handle<XTerm const> Bound);
  /// "O(1)", "O(n^1)", or "O(n^k)" for the degree k of the last term.
  std::string getDegree() const;

  unsigned int visitXTermDefault(Handle<XTerm const> T) override;
  unsigned int visitXConstant(Handle<XConstant const> T) override;
  unsigned int visitXVariable(Handle<XVariable const> T) override;
  unsigned int visitXArrayAccess(Handle<XArrayAccess const> T) override;
  unsigned int visitXTupleAccess(Handle<XTupleAccess const> T) override;
  unsigned int visitXAssocExpr(Handle<XACExpr const> T) override;
  unsigned int visitXACIExpr(Handle<XACIExpr const> T) override;
  unsigned int visitXBinaryOpExpr(Handle<XBinaryOpExpr const> T) override;
  unsigned int visitXCmpExpr(Handle<XCmpExpr const> T) override;
  unsigned int visitXGetElementPtr(Handle<XGetElementPtr const> T) override;
  unsigned int visitXCastExpr(Handle<XCastExpr const> T) override;
  unsigned int visitXITEExpr(Handle<XITEExpr const> T) override;
  unsigned int visitXNot(Handle<XNot const> T) override;
  unsigned int visitXFunctionApp(Handle<XFunctionApp const> T) override;
  unsigned int visitXInitialValue(Handle<XInitialValue const> T) override;
  unsigned int visitXNegate(Handle<XNegate const> T) override;

  /// The degree found by the last apply.
  unsigned int getDegreeValue() const { return degree; }
  /// The variables, loaded variables, address terms and (outside "Set"
  /// applications) field accesses of the last term, without duplicates.
  std::set<Handle<XTerm const>, XTerm::cmpXTerm> const &getVariables() const {
    return variables;
  }

private:
  /// The largest degree among Operands, walked in order; 0 for none.
  template <typename Range> unsigned int largest(Range const &Operands);

  ComputationEnvironment *environment;
  unsigned int degree;
  /// False while a "Set" application is being walked.
  bool outsideSet;
  /// "Set" applications met since the outermost one began; 0 outside them.
  unsigned int setApplications;
  std::set<Handle<XTerm const>, XTerm::cmpXTerm> variables;
};

/// The big-O text of Bound after one simplification with the environment's
/// memory state and type manager; the simplified term may have a lower degree
/// than Bound itself.
std::string getDegreeInBigO(ComputationEnvironment &Environment,
                            Handle<XTerm const> Bound);

} // namespace library
} // namespace mirzel

#endif // MIRZEL_LIBRARY_RESULTS_VARIABLEDEGREEDETERMINER_H
