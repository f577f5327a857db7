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
/// the term contain ..." questions.
class XTermBooleanOrVisitor : public XTermCheckingVisitor {
protected:
  XTermBooleanOrVisitor() : XTermCheckingVisitor(true) {}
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
