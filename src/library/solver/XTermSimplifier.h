//===- XTermSimplifier.h - Algebraic term simplifier ------------*- C++ -*-===//
//
// Brings terms into the normal form in which bounds and norms are built and
// printed: flat signed sums with their constants added up, products with
// their constant factors and signs collected, constant divisions evaluated,
// maxima and minima with their constants folded.
//
//===----------------------------------------------------------------------===//

#ifndef MIRZEL_LIBRARY_SOLVER_XTERMSIMPLIFIER_H
#define MIRZEL_LIBRARY_SOLVER_XTERMSIMPLIFIER_H

#include "library/terms/Handle.h"
#include "library/terms/XMemory.h"
#include "library/terms/XTermVisitor.h"
#include "library/terms/XTermVisitorBases.h"
#include "library/terms/XTypes.h"

#include <vector>

namespace mirzel {
namespace library {

/// Replaces every loaded term by the memory object it reads in a memory
/// state, so that the simplifier compares the places that loads read rather
/// than the values recorded when the loads were made.
class XLoadedResolver : public XTermXTermVisitor {
public:
  explicit XLoadedResolver(Handle<XMemoryState> memoryState)
      : memoryState(std::move(memoryState)) {}
  ~XLoadedResolver() override;

  Handle<XTerm const> visitXConstant(Handle<XConstant const> T) override;
  Handle<XTerm const> visitXVariable(Handle<XVariable const> T) override;
  Handle<XTerm const>
  visitXVariableLoaded(Handle<XVariableLoaded const> T) override;
  Handle<XTerm const>
  visitXArrayAccessLoaded(Handle<XArrayAccessLoaded const> T) override;
  Handle<XTerm const>
  visitXTupleAccessLoaded(Handle<XTupleAccessLoaded const> T) override;
  Handle<XTerm const> visitXTerm(Handle<XTerm const> T) override;

private:
  /// The object the resolved address designates; empty when the address
  /// cannot be resolved.
  Handle<XTerm const> resolve(Handle<XTerm const> const &Address);

  Handle<XMemoryState> memoryState;
};

/// The algebraic simplifier. One object serves any number of sequential
/// `apply` calls; parts of composite terms other than sums, differences and
/// negations are simplified by fresh sub-simplifiers.
///
/// Integer constants are read and combined exactly, with all their 64 bits.
/// A result that does not fit 64 bits is never wrapped: such sums and
/// products keep their constants unfolded, and quotients (LONG_MIN / -1,
/// shifts by a negative amount or by 63 or more bits) stay unevaluated, as
/// do real quotients that do not fit 64 bits when they are rounded.
class XTermSimplifier : public XTermVisitor<void> {
public:
  XTermSimplifier(Handle<XMemoryState> memoryState, XTypeManager &typeManager);
  ~XTermSimplifier() override;

  /// The simplified t when bit 0 of mode is clear, the simplified negation
  /// of t when it is set. Empty only for an empty t.
  Handle<XTerm const> apply(Handle<XTerm const> t, int mode = 0);

  /// The term that the collected summands stand for.
  Handle<XTerm const> flatten();
  /// A sum whose first or second operand is a negation becomes a
  /// difference, repeatedly.
  Handle<XTerm const> removeNegations(Handle<XTerm const> t);
  /// The integer constant 0, or a real constant equal to 0.0.
  static bool isNumericZero(Handle<XTerm const> const &t);

  /// Appends t, negated when `negationCount` is odd.
  void storeLeafTerm(Handle<XTerm const> t);
  /// Appends the zero of the type (real 0.0 for the manager's real type,
  /// else integer 0), without sign.
  void storeZeroOfType(XType const *type);
  /// Stores the one of t's type under the sign rule.
  void storeOneOfType(Handle<XTerm const> const &t);

  /// Each operand of [first, last) simplified by one sub-simplifier, as a
  /// negation when `negate` is set and the current sign is negative.
  template <typename Iterator>
  std::vector<Handle<XTerm const>>
  simplifyArguments(Iterator first, Iterator last, bool negate) {
    XTermSimplifier sub(memoryState, *typeManager);
    int mode = negate && isNegative() ? 1 : 0;
    std::vector<Handle<XTerm const>> result;
    for (; first != last; ++first)
      result.push_back(sub.apply(*first, mode));
    return result;
  }

  void handleAdditionTerm(Handle<XACExpr const> t);
  void handleMultiplyTerm(Handle<XACExpr const> t);
  void handleSubtractionTerm(Handle<XBinaryOpExpr const> t);
  void handleDivisionTerm(Handle<XBinaryOpExpr const> t);
  void handleMaxMinTerm(Handle<XACIExpr const> t, bool isMax);

  void visitXTermDefault(Handle<XTerm const> T) override;
  void visitXTupleAccess(Handle<XTupleAccess const> T) override;
  void visitXAssocExpr(Handle<XACExpr const> T) override;
  void visitXACIExpr(Handle<XACIExpr const> T) override;
  void visitXBinaryOpExpr(Handle<XBinaryOpExpr const> T) override;
  void visitXCmpExpr(Handle<XCmpExpr const> T) override;
  void visitXGetElementPtr(Handle<XGetElementPtr const> T) override;
  void visitXCastExpr(Handle<XCastExpr const> T) override;
  void visitXITEExpr(Handle<XITEExpr const> T) override;
  void visitXNot(Handle<XNot const> T) override;
  void visitXFunctionApp(Handle<XFunctionApp const> T) override;
  void visitXInitialValue(Handle<XInitialValue const> T) override;
  void visitXNegate(Handle<XNegate const> T) override;

private:
  bool isNegative() const { return (negationCount & 1) != 0; }

  Handle<XMemoryState> memoryState;
  XTypeManager *typeManager;
  int negationCount = 0;
  std::vector<Handle<XTerm const>> summands;
};

} // namespace library
} // namespace mirzel

#endif // MIRZEL_LIBRARY_SOLVER_XTERMSIMPLIFIER_H
