//===- TermRewriters.h - Rewriting of bound terms ---------------*- C++ -*-===//
//
// The data-flow bound method rewrites terms: shadow variables back to their
// pointers, variables by terms, a bolder simplification of bounds, the
// difference of two terms and the non-constant summands of a value.
//
//===----------------------------------------------------------------------===//

#ifndef MIRZEL_LIBRARY_BOUNDS_DATAFLOW_TERMREWRITERS_H
#define MIRZEL_LIBRARY_BOUNDS_DATAFLOW_TERMREWRITERS_H

#include "library/bounds/dataflow/TermChecks.h"
#include "library/program/XProgram.h"
#include "library/solver/XTermSimplifier.h"
#include "library/terms/Handle.h"
#include "library/terms/XMemory.h"
#include "library/terms/XTermVisitorBases.h"
#include "library/terms/XTerms.h"

#include <map>

namespace mirzel {
namespace library {

/// Maps shadow variables back to the pointers they stand for; the flags
/// tell what the walk met (the caller clears them before a walk).
class UnmapShadowVariables : public XTermXTermVisitor {
public:
  explicit UnmapShadowVariables(Handle<XShadowEnvironment const> Shadows)
      : shadowEnvironment(std::move(Shadows)) {}
  ~UnmapShadowVariables() override;

  Handle<XTerm const> visitXConstant(Handle<XConstant const> T) override;
  Handle<XTerm const> visitXVariable(Handle<XVariable const> T) override;

  Handle<XShadowEnvironment const> shadowEnvironment;
  bool foundIntegerShadow = false;
  bool foundHeapDepthShadow = false;
  bool foundOtherVariable = false;
};

/// Replaces variables by the terms of a map the user fills.
class XVariableSubstitutor : public XTermXTermVisitor {
public:
  typedef std::map<Handle<XVariable const>, Handle<XTerm const>> Replacements;

  XVariableSubstitutor() = default;
  ~XVariableSubstitutor() override;

  Handle<XTerm const> visitXConstant(Handle<XConstant const> T) override;
  Handle<XTerm const> visitXVariable(Handle<XVariable const> T) override;

  Replacements replacements;
};

/// The bolder simplification of bounds: casts vanish, and the constant 0 is
/// taken for neutral in maxima and minima (bounds are never negative where
/// it is used).
class AggressiveXTermSimplifier : public XTermXTermVisitor {
public:
  AggressiveXTermSimplifier(Handle<XMemoryState> MemoryState,
                            XTypeManager &Types)
      : simplifier(std::move(MemoryState), Types) {}
  ~AggressiveXTermSimplifier() override;

  Handle<XTerm const> visitXConstant(Handle<XConstant const> T) override;
  Handle<XTerm const> visitXVariable(Handle<XVariable const> T) override;
  Handle<XTerm const> visitXACIExpr(Handle<XACIExpr const> T) override;
  Handle<XTerm const> visitXCastExpr(Handle<XCastExpr const> T) override;

  XTermSimplifier simplifier;
};

/// The term simplifier with mode 0, followed by the aggressive
/// simplification when the configuration asks for it.
Handle<XTerm const> simplify(Handle<XTerm const> T,
                             Handle<XMemoryState> MemoryState,
                             XTypeManager &Types);

/// A - B with Swap, B - A without; exact rounding, typed as B.
Handle<XTerm const> getDiff(bool Swap, Handle<XTerm const> A,
                            Handle<XTerm const> B);

/// T without its constant summands (constants and terms Checker accepts),
/// through sums, subtractions and negations; empty when nothing is left.
Handle<XTerm const> eliminateConstantsFromAddSub(Handle<XTerm const> T,
                                                 TermChecker &Checker);

} // namespace library
} // namespace mirzel

#endif // MIRZEL_LIBRARY_BOUNDS_DATAFLOW_TERMREWRITERS_H
