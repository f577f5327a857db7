//===- VariablePolarity.h - Variables of a term by polarity -----*- C++ -*-===//
//
// The variables of a term with the polarity in which the term depends on
// each, and the operator contexts they occur in: what the data-flow method
// follows a value through.
//
//===----------------------------------------------------------------------===//

#ifndef MIRZEL_LIBRARY_BOUNDS_DATAFLOW_VARIABLEPOLARITY_H
#define MIRZEL_LIBRARY_BOUNDS_DATAFLOW_VARIABLEPOLARITY_H

#include "library/bounds/dataflow/TermChecks.h"
#include "library/terms/Handle.h"
#include "library/terms/XTermVisitorBases.h"
#include "library/terms/XTerms.h"

#include <map>
#include <set>

namespace mirzel {
namespace library {

class ComputationEnvironment;

namespace dataflowmethod {

/// The variables of a term with the polarity in which the term depends on
/// each, and the operator contexts they occur in. Walks once; a second
/// apply only sets `failed`.
class TermInfo : public XTermVoidVisitor {
public:
  typedef std::set<Handle<XVariable const>, XTerm::cmpXTerm> VariableSet;
  typedef std::map<Handle<XVariable const>, BoundModus, XTerm::cmpXTerm>
      VariableModusMap;

  TermInfo(TermChecker &Checker, ComputationEnvironment &Environment,
           BoundModus Modus)
      : checker(&Checker), environment(&Environment), modus(Modus) {}
  ~TermInfo() override;

  /// Walks T; a kind it cannot handle sets `failed` (with a warning) and
  /// leaves what was collected before.
  void apply(Handle<XTerm const> T);

  void visitXConstant(Handle<XConstant const> T) override;
  void visitXVariable(Handle<XVariable const> T) override;
  void visitXVariableLoaded(Handle<XVariableLoaded const> T) override;
  void visitXArrayAccess(Handle<XArrayAccess const> T) override;
  void visitXArrayAccessLoaded(Handle<XArrayAccessLoaded const> T) override;
  void visitXTupleAccess(Handle<XTupleAccess const> T) override;
  void visitXTupleAccessLoaded(Handle<XTupleAccessLoaded const> T) override;
  void visitXAssocExpr(Handle<XACExpr const> T) override;
  void visitXACIExpr(Handle<XACIExpr const> T) override;
  void visitXBinaryOpExpr(Handle<XBinaryOpExpr const> T) override;
  void visitXCmpExpr(Handle<XCmpExpr const> T) override;
  void visitXGetElementPtr(Handle<XGetElementPtr const> T) override;
  void visitXITEExpr(Handle<XITEExpr const> T) override;
  void visitXNot(Handle<XNot const> T) override;
  void visitXFunctionApp(Handle<XFunctionApp const> T) override;
  void visitXArrayAccessIndex(Handle<XArrayAccessIndex const> T) override;
  void visitXDSAccessDS(Handle<XDSAccessDS const> T) override;
  void visitXInitialValue(Handle<XInitialValue const> T) override;
  void visitXNegate(Handle<XNegate const> T) override;
  void visitXTerm(Handle<XTerm const> T) override;

  /// Accepts the variables that do not count; not owned.
  TermChecker *checker;
  /// Not owned.
  ComputationEnvironment *environment;
  /// The polarity of the position being walked.
  BoundModus modus;
  bool failed = false;
  bool applied = false;
  /// A variable the checker rejects was met.
  bool hasVariable = false;
  VariableModusMap variables;
  VariableSet binaryOpVariables, productVariables, bitVariables,
      minMaxVariables, indexVariables, baseVariables, functionArgumentVariables;
  /// How deeply the walk is inside each context.
  int binaryOpDepth = 0, productDepth = 0, bitDepth = 0, minMaxDepth = 0,
      indexDepth = 0, baseDepth = 0, functionArgumentDepth = 0;
  /// Counted variables of pointer type.
  VariableSet pointerVariables;

private:
  /// Walks T in polarity M.
  void walk(Handle<XTerm const> T, BoundModus M);
  /// Walks T in polarity M with one context depth raised.
  void walkIn(int &Depth, Handle<XTerm const> T, BoundModus M);
};

} // namespace dataflowmethod

} // namespace library
} // namespace mirzel

#endif // MIRZEL_LIBRARY_BOUNDS_DATAFLOW_VARIABLEPOLARITY_H
