//===- HasSubTermChecker.h - Does a term avoid a given subterm? -*- C++ -*-===//
//
// Termination and the data-flow bound method ask whether the value of a term
// after a step still contains a loop-varying part of it; the part is looked
// for as the very same object, not structurally.
//
//===----------------------------------------------------------------------===//

#ifndef MIRZEL_LIBRARY_PROGRAM_HASSUBTERMCHECKER_H
#define MIRZEL_LIBRARY_PROGRAM_HASSUBTERMCHECKER_H

#include "library/terms/Handle.h"
#include "library/terms/XTermVisitorBases.h"
#include "library/terms/XTerms.h"

namespace mirzel {
namespace library {

/// Answers true for a term that does not contain `subTerm` as the same
/// object; the term `subTerm` itself answers false.
class HasSubTermChecker : public XTermBooleanVisitor, public TermChecker {
public:
  explicit HasSubTermChecker(Handle<XTerm const> SubTerm)
      : subTerm(std::move(SubTerm)) {}
  ~HasSubTermChecker() override;

  bool visitXConstant(Handle<XConstant const> T) override;
  bool visitXVariable(Handle<XVariable const> T) override;
  bool visitXTerm(Handle<XTerm const> T) override;
  bool check(Handle<XTerm const> T) override { return visitXTerm(T); }

private:
  Handle<XTerm const> subTerm;
};

} // namespace library
} // namespace mirzel

#endif // MIRZEL_LIBRARY_PROGRAM_HASSUBTERMCHECKER_H
