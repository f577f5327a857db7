//===- TB2TermTools.h - Term tests and rewriting ----------------*- C++ -*-===//
//
// The data-flow bound method inspects terms constantly (which variables a
// term depends on and in which direction, whether a variable stays fixed
// while a loop runs, whether a transition leaves a term unchanged) and
// rewrites them (shadow variables back to their pointers, variables by
// terms, bolder simplification, one transition of the loop nest, the
// difference of two terms, the non-constant summands of a value).
//
// The classes and functions that only the method's own sources use live in
// the namespace dataflowmethod; the rest is shared with other stages.
//
//===----------------------------------------------------------------------===//

#ifndef MIRZEL_LIBRARY_BOUNDS_TB2TERMTOOLS_H
#define MIRZEL_LIBRARY_BOUNDS_TB2TERMTOOLS_H

#include "library/counters/TransitionSystem.h"
#include "library/program/XProgram.h"
#include "library/solver/XTermSimplifier.h"
#include "library/terms/Handle.h"
#include "library/terms/XMemory.h"
#include "library/terms/XTermVisitorBases.h"
#include "library/terms/XTerms.h"

#include <map>
#include <memory>
#include <set>
#include <string>

namespace mirzel {
namespace library {

class ComputationEnvironment;
class SMTContext;

/// The direction in which the data-flow method bounds a term, and the
/// polarity in which a term depends on one of its variables.
enum BoundModus : int { modusUpper = 0, modusLower = 1, modusUpperLower = 2 };

/// Upper and lower swap; upper/lower stays.
BoundModus oppositeModus(BoundModus Modus);
/// "upper", "lower" or "upper/lower" (empty for any other value).
char const *getModusName(BoundModus Modus);

/// Whether a term is left unchanged by one transition: every variable of it
/// is unbound by the transition's update or bound to itself.
class IsConstantOverTransition : public XTermBooleanVisitor,
                                 public TermChecker {
public:
  explicit IsConstantOverTransition(
      Handle<TransitionSystem::Transition const> Transition)
      : transition(std::move(Transition)) {}
  ~IsConstantOverTransition() override;

  bool visitXConstant(Handle<XConstant const> T) override;
  bool visitXVariable(Handle<XVariable const> T) override;
  bool visitXVariableLoaded(Handle<XVariableLoaded const> T) override;
  bool visitXTerm(Handle<XTerm const> T) override;
  bool check(Handle<XTerm const> T) override { return visitXTerm(T); }

  Handle<TransitionSystem::Transition const> transition;
  /// Not read.
  bool unused = false;
};

/// Whether a term avoids one variable (the same object, or a structurally
/// equal term of the same kind).
class VariableChecker : public XTermBooleanVisitor, public TermChecker {
public:
  explicit VariableChecker(Handle<XTerm const> Variable)
      : variable(std::move(Variable)) {}
  ~VariableChecker() override;

  bool visitXConstant(Handle<XConstant const> T) override;
  bool visitXVariable(Handle<XVariable const> T) override;
  bool visitXVariableLoaded(Handle<XVariableLoaded const> T) override;
  bool visitXTerm(Handle<XTerm const> T) override;
  bool check(Handle<XTerm const> T) override { return visitXTerm(T); }

  Handle<XTerm const> variable;
};

/// Collects the variables (loaded ones included) of every term it walks.
class VariableExtractor : public XTermVoidVisitor {
public:
  typedef std::set<Handle<XVariable const>, XTerm::cmpXTerm> VariableSet;

  /// Variables is filled by the walks; not owned.
  explicit VariableExtractor(VariableSet &Variables) : variables(&Variables) {}
  ~VariableExtractor() override;

  void visitXConstant(Handle<XConstant const> T) override;
  void visitXVariable(Handle<XVariable const> T) override;
  void visitXVariableLoaded(Handle<XVariableLoaded const> T) override;
  void visitXTerm(Handle<XTerm const> T) override;

  VariableSet *variables;
};

/// Counts the negations of a term: negations and the right operands of
/// subtractions; other binary operations are not entered.
class NegationCounter : public XTermVoidVisitor {
public:
  NegationCounter() = default;
  ~NegationCounter() override;

  void visitXConstant(Handle<XConstant const> T) override;
  void visitXVariable(Handle<XVariable const> T) override;
  void visitXVariableLoaded(Handle<XVariableLoaded const> T) override;
  void visitXNegate(Handle<XNegate const> T) override;
  void visitXBinaryOpExpr(Handle<XBinaryOpExpr const> T) override;
  void visitXTerm(Handle<XTerm const> T) override;

  int count = 0;
};

/// Whether every variable of A that Checker rejects is a variable of B: a
/// test of variable containment, not of term structure. True when A has no
/// such variable.
bool isSubTerm(Handle<XTerm const> A, Handle<XTerm const> B,
               TermChecker &Checker);
/// Whether A and B share a variable that Checker rejects.
bool hasVariableInCommon(Handle<XTerm const> A, Handle<XTerm const> B,
                         TermChecker &Checker);
/// Whether A and B have the same variables that Checker rejects.
bool hasSameVariables(Handle<XTerm const> A, Handle<XTerm const> B,
                      TermChecker &Checker);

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

/// Instantiates a term over the bindings of one step of the loop nest.
/// The array argument of an "Array" term is instantiated, its bounds are
/// kept (they are already over the loop's entry).
class TB2XTermInstantiator : public XTermXTermVisitorWithMemoryState {
public:
  typedef std::map<Handle<XVariable const>, Handle<XTerm const>> Bindings;

  TB2XTermInstantiator(Handle<XMemoryState> MemoryState,
                       ComputationEnvironment *Environment)
      : XTermXTermVisitorWithMemoryState(std::move(MemoryState)),
        environment(Environment) {}
  ~TB2XTermInstantiator() override;

  Handle<XTerm const> visitXConstant(Handle<XConstant const> T) override;
  Handle<XTerm const> visitXVariable(Handle<XVariable const> T) override;
  Handle<XTerm const> visitXFunctionApp(Handle<XFunctionApp const> T) override;
  Handle<XTerm const> visitXTerm(Handle<XTerm const> T) override;

  ComputationEnvironment *environment;
  Bindings bindings;
};

/// T after Transition. With a location the transition records a
/// substitution at, the substitutions of the path up to that location are
/// applied instead of the transition's update. Location may be null.
Handle<XTerm const>
performTransition(Handle<XTerm const> T,
                  Handle<TransitionSystem::Transition const> Transition,
                  ComputationEnvironment &Environment,
                  XControlLocation const *Location);

/// How a term changes from Term to NewValue under Context, as the method's
/// size-change code: 0 may increase, 1 may decrease, 2 both or undecided,
/// 3 unchanged. Modus upper asks only for an increase, lower only for a
/// decrease.
int getSizeChange(BoundModus Modus, Handle<XTerm const> Term,
                  Handle<XTerm const> NewValue, Handle<SMTContext> Context);

/// The value of an integer constant.
long intValue(XIntConstant const *C);
/// Whether T is the integer constant Value.
bool isIntConstant(Handle<XTerm const> const &T, long Value);
/// Whether a type is the integer or the unsigned integer type.
bool isIntegerType(XType const *Type);
/// Whether a type is a pointer type.
bool isPointerType(XType const *Type);

} // namespace dataflowmethod

} // namespace library
} // namespace mirzel

#endif // MIRZEL_LIBRARY_BOUNDS_TB2TERMTOOLS_H
