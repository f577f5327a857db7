//===- XTermInfixWriter.h - Infix text of bounds ----------------*- C++ -*-===//
//
// Bounds reach the user as infix text: the function's total bound, the bound
// of the JSON record and the per-location bounds of the bound methods. The
// text is meant for people; nothing parses it back. It is UTF-8: products
// use "×" and rounded divisions the brackets "⌈", "⌉", "⌊" and "⌋".
//
//===----------------------------------------------------------------------===//

#ifndef MIRZEL_LIBRARY_RESULTS_XTERMINFIXWRITER_H
#define MIRZEL_LIBRARY_RESULTS_XTERMINFIXWRITER_H

#include "library/program/ArtificialXTerms.h"
#include "library/terms/XTermVisitor.h"

#include <string>

namespace mirzel {
namespace library {

/// Writes a term in infix form. Only the outermost term of a text goes
/// without brackets; every operand is written by a fresh writer as a nested
/// term. Kinds without an infix form keep their flattened text.
class XTermInfixWriter : public XTermVisitor<std::string> {
public:
  /// ArtificialTerms recognises "Deref" applications inside tuple accesses;
  /// it must outlive the writer.
  explicit XTermInfixWriter(ArtificialXTerms const *ArtificialTerms);
  ~XTermInfixWriter() override;

  /// The text of Term, which is the whole text when Outermost is set.
  std::string apply(Handle<XTerm const> Term, bool Outermost);

  std::string visitXTermDefault(Handle<XTerm const> T) override;
  std::string visitXTupleAccess(Handle<XTupleAccess const> T) override;
  std::string visitXAssocExpr(Handle<XACExpr const> T) override;
  std::string visitXACIExpr(Handle<XACIExpr const> T) override;
  std::string visitXBinaryOpExpr(Handle<XBinaryOpExpr const> T) override;
  std::string visitXCmpExpr(Handle<XCmpExpr const> T) override;
  std::string visitXGetElementPtr(Handle<XGetElementPtr const> T) override;
  std::string visitXCastExpr(Handle<XCastExpr const> T) override;
  std::string visitXNot(Handle<XNot const> T) override;
  std::string visitXFunctionApp(Handle<XFunctionApp const> T) override;
  std::string visitXInitialValue(Handle<XInitialValue const> T) override;
  std::string visitXNegate(Handle<XNegate const> T) override;

private:
  /// The text of an operand: a nested term.
  std::string nested(Handle<XTerm const> const &Operand) const;

  ArtificialXTerms const *artificialTerms;

public:
  /// Whether the term being written is the whole text. Callers that use the
  /// dispatch _visitXTerm directly set it themselves; apply overwrites it.
  bool outermost;
};

} // namespace library
} // namespace mirzel

#endif // MIRZEL_LIBRARY_RESULTS_XTERMINFIXWRITER_H
