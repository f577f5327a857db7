//===- XTermInfixWriter.cpp - Infix text of bounds ------------------------===//

#include "library/results/XTermInfixWriter.h"

#include "common/GlobalFunctions.h"
#include "common/MirzelConfig.h"
#include "library/terms/XTerms.h"

#include "llvm/Support/Casting.h"

#include <cassert>

using namespace mirzel;
using namespace mirzel::library;

namespace {

// UTF-8 of the multiplication sign and of the rounding brackets.
char const *const Times = "\xC3\x97";          // ×
char const *const CeilOpen = "\xE2\x8C\x88";   // ⌈
char const *const CeilClose = "\xE2\x8C\x89";  // ⌉
char const *const FloorOpen = "\xE2\x8C\x8A";  // ⌊
char const *const FloorClose = "\xE2\x8C\x8B"; // ⌋

/// Texts joined by Separator, nothing before the first or after the last.
template <typename Range, typename TextOf>
std::string joined(Range const &Operands, std::string const &Separator,
                   TextOf TextOfOperand) {
  std::string S;
  bool First = true;
  for (Handle<XTerm const> const &Operand : Operands) {
    if (!First)
      S += Separator;
    S += TextOfOperand(Operand);
    First = false;
  }
  return S;
}

} // namespace

XTermInfixWriter::XTermInfixWriter(ArtificialXTerms const *ArtificialTerms)
    : artificialTerms(ArtificialTerms), outermost(true) {
  assert(ArtificialTerms && "the writer needs the analysis's artificial terms");
}

XTermInfixWriter::~XTermInfixWriter() {}

std::string XTermInfixWriter::apply(Handle<XTerm const> Term, bool Outermost) {
  outermost = Outermost;
  return _visitXTerm(Term);
}

std::string XTermInfixWriter::nested(Handle<XTerm const> const &Operand) const {
  XTermInfixWriter Writer(artificialTerms);
  return Writer.apply(Operand, false);
}

std::string XTermInfixWriter::visitXTermDefault(Handle<XTerm const> T) {
  MirzelConfig const *Config = getMirzelConfig();
  return T->getStrExprFlattened(Config->prettyPrinted,
                                !Config->printPointerDereferences);
}

std::string XTermInfixWriter::visitXTupleAccess(Handle<XTupleAccess const> T) {
  // A field read through p, or through element 0 of the memory p points to,
  // is written with p itself as the structure.
  Handle<XTerm const> Structure = T->getBase();
  auto const *Element = llvm::dyn_cast<XArrayAccess>(Structure.get());
  auto const *Index =
      Element ? llvm::dyn_cast<XIntConstant>(Element->getIndex().get())
              : nullptr;
  if (Index && Index->getValue() == 0 &&
      artificialTerms->isDeref(Element->getBase()))
    Structure =
        llvm::cast<XFunctionApp>(Element->getBase().get())->getArguments()[0];
  else if (artificialTerms->isDeref(Structure))
    Structure = llvm::cast<XFunctionApp>(Structure.get())->getArguments()[0];
  return "Select(" + int2string(T->getFieldNumber()) + ", " +
         nested(Structure) + ")";
}

std::string XTermInfixWriter::visitXAssocExpr(Handle<XACExpr const> T) {
  bool Sum = T->getOpCode() == XACExpr::SUM;
  // An empty sum is 0 and an empty product 1; no text would leave a hole
  // in the bound ("n - ").
  if (T->getNumOperands() == 0)
    return Sum ? "0" : "1";
  std::string S =
      joined(T->getOperands(),
             Sum ? std::string(" + ") : " " + std::string(Times) + " ",
             [this](Handle<XTerm const> const &U) { return nested(U); });
  // A product binds tighter than every operator around it.
  if (Sum && !outermost)
    return "(" + S + ")";
  return S;
}

std::string XTermInfixWriter::visitXACIExpr(Handle<XACIExpr const> T) {
  if (T->getNumOperands() == 0)
    return "";
  auto Text = [this](Handle<XTerm const> const &U) { return nested(U); };
  std::string Op = T->getOpCodeAsString();
  if (T->getOpCode() == XACIExpr::MAX || T->getOpCode() == XACIExpr::MIN)
    return Op + "(" + joined(T->getOperands(), ", ", Text) + ")";
  std::string S = joined(T->getOperands(), " " + Op + " ", Text);
  return outermost ? S : "(" + S + ")";
}

std::string
XTermInfixWriter::visitXBinaryOpExpr(Handle<XBinaryOpExpr const> T) {
  std::string L = nested(T->getLeft());
  std::string R = nested(T->getRight());
  std::string Middle = " " + T->getOpCodeAsString() + " ";
  // The whole text needs no bracket, so its rounding does not show.
  if (outermost)
    return L + Middle + R;
  if (T->getOpCode() == XBinaryOpExpr::DIV)
    L = "(" + L + ")";
  switch (T->getRounding()) {
  case XBinaryOpExpr::CEIL:
    return CeilOpen + L + Middle + R + CeilClose;
  case XBinaryOpExpr::FLOOR:
    return FloorOpen + L + Middle + R + FloorClose;
  default:
    return "(" + L + Middle + R + ")";
  }
}

std::string XTermInfixWriter::visitXCmpExpr(Handle<XCmpExpr const> T) {
  std::string S = nested(T->getLeft()) + " " + T->getOpCodeAsString() + " " +
                  nested(T->getRight());
  return outermost ? S : "(" + S + ")";
}

std::string
XTermInfixWriter::visitXGetElementPtr(Handle<XGetElementPtr const> T) {
  // An address over the null pointer has no base to write.
  if (!T->getBase())
    return visitXTermDefault(T);
  std::string S =
      "GetElementPtr(" + nested(T->getBase()) + ", " + nested(T->getOffset());
  for (Handle<XTerm const> const &Index : T->getIndices())
    S += ", " + nested(Index);
  return S + ")";
}

std::string XTermInfixWriter::visitXCastExpr(Handle<XCastExpr const> T) {
  std::string Operand = nested(T->getOperand());
  if (getMirzelConfig()->prettyPrinted >= 2)
    return Operand;
  return "(cast " + Operand + " from " +
         T->getOperand()->getType()->getSubClassStringID() + " to " +
         T->getType()->getSubClassStringID() + ")";
}

std::string XTermInfixWriter::visitXNot(Handle<XNot const> T) {
  return "not " + nested(T->getOperand());
}

std::string XTermInfixWriter::visitXFunctionApp(Handle<XFunctionApp const> T) {
  if (T->isDereference())
    return "*" + nested(T->getArguments().front());
  // Written for any number of arguments, none included: "f()".
  return nested(T->getFunction()) + "(" +
         joined(T->getArguments(), ", ",
                [this](Handle<XTerm const> const &U) { return nested(U); }) +
         ")";
}

std::string
XTermInfixWriter::visitXInitialValue(Handle<XInitialValue const> T) {
  Handle<XTerm const> const &Operand = T->getOperand();
  std::string S = nested(Operand);
  // Leaves get brackets of their own; composite operands bring theirs.
  if (llvm::isa<XVariable>(Operand.get()) ||
      llvm::isa<XConstant>(Operand.get()))
    return "i_(" + S + ")";
  return "i_" + S;
}

std::string XTermInfixWriter::visitXNegate(Handle<XNegate const> T) {
  return "-" + nested(T->getOperand());
}
