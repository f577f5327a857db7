//===- FixedVariables.h - Terms fixed while a loop runs ---------*- C++ -*-===//
//
// Whether a term stays fixed while a loop runs: every variable of it outside
// memory accesses, function applications and divisions is, by a checker or
// by where the program defines it.
//
//===----------------------------------------------------------------------===//

#ifndef MIRZEL_LIBRARY_BOUNDS_DATAFLOW_FIXEDVARIABLES_H
#define MIRZEL_LIBRARY_BOUNDS_DATAFLOW_FIXEDVARIABLES_H

#include "library/program/XProgram.h"
#include "library/terms/Handle.h"
#include "library/terms/XTermVisitorBases.h"
#include "library/terms/XTerms.h"

#include <memory>

namespace mirzel {
namespace library {

namespace dataflowmethod {

/// The strategy that tells whether a variable stays fixed while the loop
/// runs.
class IsVariableFixed {
public:
  virtual ~IsVariableFixed();
  virtual bool isFixed(Handle<XVariable const> V) = 0;
};

/// Fixed = accepted by a checker.
class IsFixedIsVariableFixed : public IsVariableFixed {
public:
  /// Not owned.
  explicit IsFixedIsVariableFixed(TermChecker *Checker) : checker(Checker) {}
  bool isFixed(Handle<XVariable const> V) override;

  TermChecker *checker;
};

/// Fixed = not defined at the loop header L or at a location L dominates.
class DominationIsVariableFixed : public IsVariableFixed {
public:
  DominationIsVariableFixed(XControlLocation const *Header,
                            Handle<XProgram const> Program)
      : header(Header), program(std::move(Program)) {}
  bool isFixed(Handle<XVariable const> V) override;

  XControlLocation const *header;
  Handle<XProgram const> program;
};

/// Whether every variable of a term outside memory accesses, function
/// applications, divisions and right shifts stays fixed while the loop runs.
class IsConstantOverTransitions : public XTermBooleanVisitor,
                                  public TermChecker {
public:
  /// Takes ownership of Strategy.
  explicit IsConstantOverTransitions(IsVariableFixed *Strategy)
      : strategy(Strategy) {}
  ~IsConstantOverTransitions() override;

  bool visitXConstant(Handle<XConstant const> T) override;
  bool visitXVariable(Handle<XVariable const> T) override;
  bool visitXVariableLoaded(Handle<XVariableLoaded const> T) override;
  bool visitXArrayAccess(Handle<XArrayAccess const> T) override;
  bool visitXArrayAccessLoaded(Handle<XArrayAccessLoaded const> T) override;
  bool visitXTupleAccess(Handle<XTupleAccess const> T) override;
  bool visitXTupleAccessLoaded(Handle<XTupleAccessLoaded const> T) override;
  bool visitXGetElementPtr(Handle<XGetElementPtr const> T) override;
  bool visitXFunctionApp(Handle<XFunctionApp const> T) override;
  bool visitXBinaryOpExpr(Handle<XBinaryOpExpr const> T) override;
  bool visitXTerm(Handle<XTerm const> T) override;
  bool check(Handle<XTerm const> T) override { return visitXTerm(T); }

  std::unique_ptr<IsVariableFixed> strategy;
  bool insideAccess = false;
  bool insideDivision = false;

private:
  bool inside(bool &Flag, Handle<XTerm const> T);
};

} // namespace dataflowmethod

} // namespace library
} // namespace mirzel

#endif // MIRZEL_LIBRARY_BOUNDS_DATAFLOW_FIXEDVARIABLES_H
