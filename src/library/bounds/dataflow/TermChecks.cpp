//===- TermChecks.cpp - Tests of terms ------------------------------------===//

#include "library/bounds/dataflow/TermChecks.h"

#include "library/program/XTermRewriters.h"

#include "llvm/Support/Casting.h"

namespace mirzel {
namespace library {

// Answers the basic questions the bound method asks of its terms: the direction of a bound,
// whether a term survives a transition or avoids a variable, which variables two terms share, and
// what kind of constant or type is at hand. The checkers decide at the constants and variables and
// leave the descent to their base visitor; a loaded variable is handled like a plain one. The
// comparisons of two terms first gather from each the variables the checker rejects, then compare
// the two ordered sets.
BoundModus oppositeModus(BoundModus Modus) {
  switch (Modus) {
  case modusUpper:
    return modusLower;
  case modusLower:
    return modusUpper;
  default:
    return Modus;
  }
}

char const *getModusName(BoundModus Modus) {
  switch (Modus) {
  case modusUpper:
    return "upper";
  case modusLower:
    return "lower";
  case modusUpperLower:
    return "upper/lower";
  }
  // Reached only by a value outside the three enumerators, which the fixed underlying type int
  // permits; callers still get a valid, empty string.
  return "";
}

//===----------------------------------------------------------------------===//
// Checkers and walkers
//===----------------------------------------------------------------------===//

IsConstantOverTransition::~IsConstantOverTransition() = default;

bool IsConstantOverTransition::visitXTerm(Handle<XTerm const> T) {
  return XTermBooleanVisitor::visitXTerm(T);
}

bool IsConstantOverTransition::visitXConstant(Handle<XConstant const>) {
  return true;
}

// With the update x := x + 1, x is rejected, while a variable bound to itself or not bound at all
// is accepted. Without a transition or an update nothing can change, so every variable passes.
bool IsConstantOverTransition::visitXVariable(Handle<XVariable const> T) {
  if (!transition || !transition->update)
    return true;
  Handle<XTerm const> Bound = transition->update->map(T);
  return !Bound || Bound->compare(T) == 0;
}

bool IsConstantOverTransition::visitXVariableLoaded(
    Handle<XVariableLoaded const> T) {
  return visitXVariable(T);
}

VariableChecker::~VariableChecker() = default;

bool VariableChecker::visitXTerm(Handle<XTerm const> T) {
  return XTermBooleanVisitor::visitXTerm(T);
}

bool VariableChecker::visitXConstant(Handle<XConstant const>) { return true; }

// Without a variable to look for there is nothing to avoid, so every variable is accepted.
bool VariableChecker::visitXVariable(Handle<XVariable const> T) {
  // compare() answers 0 for the same object and for equal terms of one kind.
  return !variable || T->compare(variable) != 0;
}

bool VariableChecker::visitXVariableLoaded(Handle<XVariableLoaded const> T) {
  return visitXVariable(T);
}

VariableExtractor::~VariableExtractor() = default;

void VariableExtractor::visitXTerm(Handle<XTerm const> T) {
  XTermVoidVisitor::visitXTerm(T);
}

void VariableExtractor::visitXConstant(Handle<XConstant const>) {}

// The set orders by cmpXTerm, so variables that compare equal are kept once, even over several
// walks into the same set.
void VariableExtractor::visitXVariable(Handle<XVariable const> T) {
  variables->insert(T);
}

void VariableExtractor::visitXVariableLoaded(Handle<XVariableLoaded const> T) {
  visitXVariable(T);
}

NegationCounter::~NegationCounter() = default;

void NegationCounter::visitXTerm(Handle<XTerm const> T) {
  XTermVoidVisitor::visitXTerm(T);
}

void NegationCounter::visitXConstant(Handle<XConstant const>) {}
void NegationCounter::visitXVariable(Handle<XVariable const>) {}
void NegationCounter::visitXVariableLoaded(Handle<XVariableLoaded const>) {}

// The count is never reset here, so a counter reused for a second term adds to the first total.
void NegationCounter::visitXNegate(Handle<XNegate const> T) {
  ++count;
  visitXTerm(T->getOperand());
}

// A subtraction counts once, for its right side, and both sides are searched further: a - (b - c)
// gives 2, and -(a - b) also gives 2. Under any other operator the operands are skipped, so
// negations inside them do not count.
void NegationCounter::visitXBinaryOpExpr(Handle<XBinaryOpExpr const> T) {
  if (T->getOpCode() != XBinaryOpExpr::DIFF)
    return;
  visitXTerm(T->getLeft());
  ++count;
  visitXTerm(T->getRight());
}

namespace {

typedef std::set<Handle<XVariable const>, XTerm::cmpXTerm> OrderedVariables;

// An empty term yields an empty set, which lets the three comparisons below accept one. The copy
// into OrderedVariables fixes the order to cmpXTerm, which the lookups and the pairwise comparison
// below rely on.
OrderedVariables rejectedVariables(Handle<XTerm const> const &T,
                                   TermChecker &Checker) {
  if (!T)
    return OrderedVariables();
  SymbolicVariableExtractor Extractor(Checker);
  SymbolicVariableExtractor::VariableSet Found = Extractor.apply(T);
  return OrderedVariables(Found.begin(), Found.end());
}

} // namespace

// If the checker rejects x and y, x + y counts as contained in x - y, since only the variables
// matter.
bool isSubTerm(Handle<XTerm const> A, Handle<XTerm const> B,
               TermChecker &Checker) {
  OrderedVariables InA = rejectedVariables(A, Checker);
  OrderedVariables InB = rejectedVariables(B, Checker);
  return std::all_of(
      InA.begin(), InA.end(),
      [&InB](Handle<XVariable const> const &V) { return InB.count(V) != 0; });
}

// An empty set on either side gives false, unlike in isSubTerm, where an empty A gives true.
bool hasVariableInCommon(Handle<XTerm const> A, Handle<XTerm const> B,
                         TermChecker &Checker) {
  OrderedVariables InA = rejectedVariables(A, Checker);
  OrderedVariables InB = rejectedVariables(B, Checker);
  return std::any_of(
      InA.begin(), InA.end(),
      [&InB](Handle<XVariable const> const &V) { return InB.count(V) != 0; });
}

bool hasSameVariables(Handle<XTerm const> A, Handle<XTerm const> B,
                      TermChecker &Checker) {
  OrderedVariables InA = rejectedVariables(A, Checker);
  OrderedVariables InB = rejectedVariables(B, Checker);
  // Both sets are sorted by the same order, so equal sets agree position by position. The sizes
  // must be compared first, because std::equal takes its length from InA alone and would run past
  // the end of a shorter InB.
  return InA.size() == InB.size() &&
         std::equal(InA.begin(), InA.end(), InB.begin(),
                    [](Handle<XVariable const> const &X,
                       Handle<XVariable const> const &Y) {
                      return X->compare(Y) == 0;
                    });
}

namespace dataflowmethod {

// C is dereferenced unchecked, so it must not be null.
long intValue(XIntConstant const *C) { return C->getValue(); }

// An empty term or one of another kind gives false, so callers need not test for either first.
bool isIntConstant(Handle<XTerm const> const &T, long Value) {
  auto *C = llvm::dyn_cast_or_null<XIntConstant>(T.get());
  return C && intValue(C) == Value;
}

bool isIntegerType(XType const *Type) {
  return Type && (Type->getSubClassId() == XType::IntegerTypeId ||
                  Type->getSubClassId() == XType::UnsignedIntegerTypeId);
}

bool isPointerType(XType const *Type) {
  return Type && Type->getSubClassId() == XType::PointerTypeId;
}

} // namespace dataflowmethod

} // namespace library
} // namespace mirzel
