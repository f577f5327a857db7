//===- DivisionNesting.cpp - How deep divisions nest in a term ------------===//

#include "library/solver/DivisionNesting.h"

#include "library/terms/XOperatorExprs.h"
#include "library/terms/XTermVisitorBases.h"

#include <algorithm>
#include <unordered_map>

namespace mirzel {
namespace library {

namespace {

/// Queries of up to five nested divisions are decided within the limit in
/// milliseconds; from six on (a remainder of a value divided over four
/// passes) they end undecided after seconds of solving.
constexpr unsigned MaxDivisionNesting = 5;

/// Walks a term once, shared sub-terms once too: the terms written out over
/// several passes share most of their parts.
class NestingWalker : public XTermVoidVisitor {
public:
  /// Constants, variables and the other leaves hold no division.
  void visitXTermDefault(Handle<XTerm const>) override {}

  void visitXTerm(Handle<XTerm const> T) override {
    auto Found = below.find(T.get());
    if (Found != below.end()) {
      deepest = std::max(deepest, Found->second);
      return;
    }
    unsigned Outer = deepest;
    deepest = 0;
    XTermVoidVisitor::visitXTerm(T);
    unsigned Own = deepest + (isDivision(T) ? 1 : 0);
    below.emplace(T.get(), Own);
    deepest = std::max(Outer, Own);
  }

  /// The deepest nesting among the terms visited since the last reset.
  unsigned deepest = 0;

private:
  static bool isDivision(Handle<XTerm const> const &T) {
    auto const *Op = llvm::dyn_cast<XBinaryOpExpr>(T.get());
    if (!Op)
      return false;
    switch (Op->getOpCode()) {
    case XBinaryOpExpr::DIV:
    case XBinaryOpExpr::REM:
    case XBinaryOpExpr::MOD:
      return true;
    default:
      return false;
    }
  }

  /// Per visited term, the nesting at and below it; the root, held by the
  /// caller throughout, keeps the keys alive.
  std::unordered_map<XTerm const *, unsigned> below;
};

} // namespace

unsigned divisionNesting(Handle<XTerm const> const &t) {
  NestingWalker Walker;
  Walker.visitXTerm(t);
  return Walker.deepest;
}

bool divisionsTooDeep(Handle<XTerm const> const &query) {
  return divisionNesting(query) > MaxDivisionNesting;
}

} // namespace library
} // namespace mirzel
