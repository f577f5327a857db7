//===- ArtificialTermSimplifier.h - Normal form of "Set" terms --*- C++ -*-===//
//
// Rewrites the "Set" terms of recursive data-structure explorations into one
// set per base pointer that holds the base and every pointer step recorded
// for it, together with the disjunctive checker it needs to find them.
//
//===----------------------------------------------------------------------===//

#ifndef MIRZEL_LIBRARY_SOLVER_ARTIFICIALTERMSIMPLIFIER_H
#define MIRZEL_LIBRARY_SOLVER_ARTIFICIALTERMSIMPLIFIER_H

#include "library/program/ArtificialXTerms.h"
#include "library/terms/Handle.h"
#include "library/terms/XTermVisitor.h"
#include "library/terms/XTermVisitorBases.h"

#include <map>
#include <set>

namespace mirzel {
namespace library {

/// Checkers that answer the disjunction of their children's answers,
/// stopping at the first true: the twin of XTermBooleanVisitor for "does
/// the term contain ..." questions. A kind that no visit handles writes
/// "undefined: <kind>" and answers true.
class XTermBooleanOrVisitor : public XTermVisitor<bool> {
public:
  bool visitXTermDefault(Handle<XTerm const> T) override;

  bool visitXVariableLoaded(Handle<XVariableLoaded const> T) override;
  bool visitXArrayAccess(Handle<XArrayAccess const> T) override;
  bool visitXArrayAccessLoaded(Handle<XArrayAccessLoaded const> T) override;
  bool visitXTupleAccess(Handle<XTupleAccess const> T) override;
  bool visitXTupleAccessLoaded(Handle<XTupleAccessLoaded const> T) override;
  bool visitXAssocExpr(Handle<XACExpr const> T) override;
  bool visitXACIExpr(Handle<XACIExpr const> T) override;
  bool visitXBinaryOpExpr(Handle<XBinaryOpExpr const> T) override;
  bool visitXCmpExpr(Handle<XCmpExpr const> T) override;
  bool visitXGetElementPtr(Handle<XGetElementPtr const> T) override;
  bool visitXCastExpr(Handle<XCastExpr const> T) override;
  bool visitXITEExpr(Handle<XITEExpr const> T) override;
  bool visitXNot(Handle<XNot const> T) override;
  bool visitXFunctionApp(Handle<XFunctionApp const> T) override;
  bool visitXArrayAccessIndex(Handle<XArrayAccessIndex const> T) override;
  bool visitXDSAccessDS(Handle<XDSAccessDS const> T) override;
  bool visitXInitialValue(Handle<XInitialValue const> T) override;
  bool visitXNegate(Handle<XNegate const> T) override;

  /// Entry point; every child is asked through it.
  virtual bool visitXTerm(Handle<XTerm const> T);

protected:
  XTermBooleanOrVisitor() = default;
};

/// The placeholder variable "_" of `type`, which stands for the pointer
/// being followed; one per type object and analysis, shared with
/// `getFunctionVariable` on the same cache.
Handle<XVariable const> createPointerSubstitution(ArtificialXTerms &artificial,
                                                  XType const *type);

/// Brings "Set" terms into a normal form: one set per base term, holding the
/// base and every pointer step met so far. The steps and bases accumulate
/// over all visits of one rewriter, so a later result also covers the sets
/// met earlier.
class ArtificialXTermSimplifier : public XTermXTermVisitor {
public:
  typedef std::set<Handle<XTerm const>, XTerm::cmpXTerm> TermSet;
  /// Keyed by object identity, in creation order.
  typedef std::map<Handle<XTerm const>, TermSet> PointerSteps;

  /// `artificialTerms` must outlive the rewriter.
  explicit ArtificialXTermSimplifier(ArtificialXTerms &artificialTerms)
      : artificialTerms(&artificialTerms) {}
  ~ArtificialXTermSimplifier() override;

  Handle<XTerm const> visitXConstant(Handle<XConstant const> T) override;
  Handle<XTerm const> visitXVariable(Handle<XVariable const> T) override;
  Handle<XTerm const> visitXTupleAccess(Handle<XTupleAccess const> T) override;
  Handle<XTerm const> visitXFunctionApp(Handle<XFunctionApp const> T) override;
  Handle<XTerm const> visitXTerm(Handle<XTerm const> T) override;

  /// The set term of `type` that the recorded bases and steps describe: the
  /// set of the only base, else the set of the per-base sets.
  Handle<XTerm const> getSet(XType const *type) const;

  PointerSteps const &getPointerSteps() const { return pointerSteps; }

private:
  ArtificialXTerms *artificialTerms;
  PointerSteps pointerSteps;
};

} // namespace library
} // namespace mirzel

#endif // MIRZEL_LIBRARY_SOLVER_ARTIFICIALTERMSIMPLIFIER_H
