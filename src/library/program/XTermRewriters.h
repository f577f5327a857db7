//===- XTermRewriters.h - Instantiators, substitutors, optimisers -*- C++
//-*-===//
//
// The small rewriting and walking visitors the analyses share: instantiation
// of terms over one step of a loop, plain variable substitution, resolution
// of loaded terms, extraction of the variables a checker rejects, the
// variable defined nearest to the loop, and two tidy-ups of patterns the
// front end produces (xor with a boolean constant, a cast there and back).
//
//===----------------------------------------------------------------------===//

#ifndef MIRZEL_LIBRARY_PROGRAM_XTERMREWRITERS_H
#define MIRZEL_LIBRARY_PROGRAM_XTERMREWRITERS_H

#include "library/program/XProgram.h"
#include "library/program/XSubstitution.h"
#include "library/terms/Handle.h"
#include "library/terms/XMemory.h"
#include "library/terms/XTermVisitorBases.h"
#include "library/terms/XTerms.h"

#include <map>
#include <set>

namespace mirzel {
namespace library {

/// Replaces the variables of a term by the terms a copy of some bindings
/// gives them, and reads loaded terms again through a memory state.
///
/// A variable bound to the empty handle makes the instantiation fail. An
/// unbound variable stays, or with `freshForUnbound` becomes a new anonymous
/// variable of its type: one per occurrence, since nothing is known of it.
class XTermInstantiator : public XTermXTermVisitorWithMemoryState {
public:
  typedef std::map<Handle<XVariable const>, Handle<XTerm const>> Bindings;

  /// Copies the (variable, term) pairs of [First, Last), a range of a map.
  template <typename It>
  XTermInstantiator(It First, It Last, Handle<XMemoryState> MemoryState,
                    bool FreshForUnbound)
      : XTermXTermVisitorWithMemoryState(std::move(MemoryState)),
        bindings(&ownBindings), freshForUnbound(FreshForUnbound) {
    for (; First != Last; ++First)
      ownBindings.insert(std::make_pair(Handle<XVariable const>(First->first),
                                        Handle<XTerm const>(First->second)));
  }
  /// Reads the bindings of S where they are: a step's substitution is
  /// instantiated over many times, each time for a few small terms, and a
  /// copy of its bindings would cost more than the terms.
  XTermInstantiator(Handle<XSubstitution const> S,
                    Handle<XMemoryState> MemoryState, bool FreshForUnbound)
      : XTermXTermVisitorWithMemoryState(std::move(MemoryState)),
        substitution(std::move(S)), bindings(&substitution->bindings),
        freshForUnbound(FreshForUnbound) {}
  ~XTermInstantiator() override;
  XTermInstantiator(XTermInstantiator const &) = delete;
  XTermInstantiator &operator=(XTermInstantiator const &) = delete;

  Handle<XTerm const> apply(Handle<XTerm const> T) { return visitXTerm(T); }

  Handle<XTerm const> visitXConstant(Handle<XConstant const> T) override;
  Handle<XTerm const> visitXVariable(Handle<XVariable const> T) override;
  Handle<XTerm const> visitXTerm(Handle<XTerm const> T) override;

  Bindings const &getBindings() const { return *bindings; }

private:
  Bindings ownBindings;
  /// Holds the bindings read in place.
  Handle<XSubstitution const> substitution;
  Bindings const *bindings;
  bool freshForUnbound;
};

/// Instantiates terms over one substitution and memory state, rewriting each
/// term object once: a repeated visit of the same object returns the same
/// result object, so subterms shared in the input stay shared in the output.
///
/// Bound terms are taken as they are, unless `instantiateBoundTerms` is set;
/// then they are instantiated in turn; a variable met again inside its own
/// expansion is kept there as it is instead of being expanded forever.
class XTermInstantiator2 : public XTermXTermVisitorWithMemoryState {
public:
  static Handle<XTermInstantiator2> create(Handle<XSubstitution const> S,
                                           Handle<XMemoryState> MemoryState,
                                           bool InstantiateBoundTerms);
  ~XTermInstantiator2() override;

  Handle<XTerm const> apply(Handle<XTerm const> T) { return visitXTerm(T); }

  Handle<XTerm const> visitXConstant(Handle<XConstant const> T) override;
  Handle<XTerm const> visitXVariable(Handle<XVariable const> T) override;
  /// Memoised by the identity of T; the memo is never cleared.
  Handle<XTerm const> visitXTerm(Handle<XTerm const> T) override;

  Handle<XSubstitution const> const &getSubstitution() const {
    return substitution;
  }

private:
  XTermInstantiator2(Handle<XSubstitution const> S,
                     Handle<XMemoryState> MemoryState,
                     bool InstantiateBoundTerms);

  /// Keyed by identity (creation order), not by structure.
  std::map<Handle<XTerm const>, Handle<XTerm const>> cache;
  Handle<XSubstitution const> substitution;
  bool instantiateBoundTerms;
  /// The variables whose bound terms are being instantiated right now.
  std::set<XTerm const *> expanding;
};

/// One step instantiator per substitution object, over one memory state.
class InstantiatorManager {
public:
  explicit InstantiatorManager(Handle<XMemoryState> MemoryState)
      : memoryState(std::move(MemoryState)) {}
  ~InstantiatorManager();
  InstantiatorManager(InstantiatorManager const &) = delete;
  InstantiatorManager &operator=(InstantiatorManager const &) = delete;

  /// The instantiator made for S at the first request (by identity: an equal
  /// but distinct substitution gets its own); unbound variables stay.
  Handle<XTermInstantiator> getStepInstantiator(Handle<XSubstitution const> S);

private:
  std::map<Handle<XSubstitution const>, Handle<XTermInstantiator>> cache;
  Handle<XMemoryState> memoryState;
};

/// Replaces the variables a substitution binds; loaded terms are kept as
/// the memory objects they are.
class XSubstitutor : public XTermXTermVisitor {
public:
  explicit XSubstitutor(Handle<XSubstitution const> S)
      : substitution(std::move(S)) {}
  ~XSubstitutor() override;

  Handle<XTerm const> apply(Handle<XTerm const> T) { return _visitXTerm(T); }

  Handle<XTerm const> visitXConstant(Handle<XConstant const> T) override;
  Handle<XTerm const> visitXVariable(Handle<XVariable const> T) override;
  Handle<XTerm const> visitXTerm(Handle<XTerm const> T) override;

private:
  Handle<XSubstitution const> substitution;
};

/// Replaces the variables a substitution binds and reads loaded terms again
/// through a memory state.
class XSubstitutorWithMemory : public XTermXTermVisitorWithMemoryState {
public:
  XSubstitutorWithMemory(Handle<XMemoryState> MemoryState,
                         Handle<XSubstitution const> S)
      : XTermXTermVisitorWithMemoryState(std::move(MemoryState)),
        substitution(std::move(S)) {}
  ~XSubstitutorWithMemory() override;

  Handle<XTerm const> apply(Handle<XTerm const> T) { return _visitXTerm(T); }

  Handle<XTerm const> visitXConstant(Handle<XConstant const> T) override;
  Handle<XTerm const> visitXVariable(Handle<XVariable const> T) override;
  Handle<XTerm const> visitXTerm(Handle<XTerm const> T) override;

private:
  Handle<XSubstitution const> substitution;
};

/// Replaces variables by the terms of a map; a variable mapped to the empty
/// handle makes the rewrite fail.
class XTermVariableSubstitutor : public XTermXTermVisitor {
public:
  typedef std::map<Handle<XVariable const>, Handle<XTerm const>> Replacements;

  XTermVariableSubstitutor() = default;
  ~XTermVariableSubstitutor() override;

  /// Rewrites T with a copy of Map (kept for later calls with the same map).
  Handle<XTerm const> apply(Handle<XTerm const> T, Replacements const &Map);

  Handle<XTerm const> visitXConstant(Handle<XConstant const> T) override;
  Handle<XTerm const> visitXVariable(Handle<XVariable const> T) override;

private:
  Replacements replacements;
};

/// Collects the variables of a term that a checker rejects, for example
/// those not defined at a location.
class SymbolicVariableExtractor : public XTermXTermVisitor {
public:
  typedef std::set<Handle<XVariable const>> VariableSet;

  explicit SymbolicVariableExtractor(TermChecker &Checker) : checker(Checker) {}
  ~SymbolicVariableExtractor() override;

  /// The rejected variables of T alone; the set is cleared first.
  VariableSet apply(Handle<XTerm const> T);

  /// What the visits so far collected (visitXTerm adds to it).
  VariableSet const &getVariables() const { return variables; }
  void clear() { variables.clear(); }

  Handle<XTerm const> visitXConstant(Handle<XConstant const> T) override;
  Handle<XTerm const> visitXVariable(Handle<XVariable const> T) override;

private:
  TermChecker &checker;
  VariableSet variables;
};

/// Finds, over all terms it walks, the variable whose defining location is
/// deepest in the dominance chain that its candidates form: the first
/// variable with a defining location is taken, and a later one replaces it
/// only when the current location strictly dominates its own.
class GetNearestDefinedVariable : public XTermVoidVisitor {
public:
  /// With TypeFilter, only variables of that type are candidates.
  explicit GetNearestDefinedVariable(Handle<XProgram const> Program,
                                     XType const *TypeFilter = nullptr)
      : program(std::move(Program)), typeFilter(TypeFilter) {}
  ~GetNearestDefinedVariable() override;

  void visitXConstant(Handle<XConstant const> T) override;
  void visitXVariable(Handle<XVariable const> T) override;
  void visitXTerm(Handle<XTerm const> T) override;

  /// Forgets the variable found so far and sets the type filter (null: any
  /// type), so that one object serves many searches.
  void reset(XType const *TypeFilter) {
    result = Handle<XVariable const>();
    resultLocation = nullptr;
    typeFilter = TypeFilter;
  }
  /// Empty while no variable qualified.
  Handle<XVariable const> const &getResult() const { return result; }
  /// The defining location of the result; null while there is none.
  XControlLocation const *getResultLocation() const { return resultLocation; }

private:
  Handle<XProgram const> program;
  Handle<XVariable const> result;
  XControlLocation const *resultLocation = nullptr;
  XType const *typeFilter;
};

/// Replaces every loaded term by the value it holds in its own memory state,
/// computed anew, and index and basis terms by what they stand for.
class XLoadedResolver2 : public XTermXTermVisitor {
public:
  XLoadedResolver2() = default;
  ~XLoadedResolver2() override;

  Handle<XTerm const> apply(Handle<XTerm const> T) { return _visitXTerm(T); }

  Handle<XTerm const> visitXConstant(Handle<XConstant const> T) override;
  Handle<XTerm const> visitXVariable(Handle<XVariable const> T) override;
  Handle<XTerm const>
  visitXVariableLoaded(Handle<XVariableLoaded const> T) override;
  Handle<XTerm const>
  visitXArrayAccessLoaded(Handle<XArrayAccessLoaded const> T) override;
  Handle<XTerm const>
  visitXTupleAccessLoaded(Handle<XTupleAccessLoaded const> T) override;
  Handle<XTerm const>
  visitXArrayAccessIndex(Handle<XArrayAccessIndex const> T) override;
  Handle<XTerm const> visitXDSAccessDS(Handle<XDSAccessDS const> T) override;
  Handle<XTerm const> visitXTerm(Handle<XTerm const> T) override;

private:
  Handle<XTerm const> resolve(XLoadInfo const &Load);
};

/// Turns a boolean xor with a boolean constant into the other operand or
/// its negation; every other binary expression is rebuilt.
class XOrOptimizer : public XTermXTermVisitor {
public:
  XOrOptimizer() = default;
  ~XOrOptimizer() override;

  Handle<XTerm const> apply(Handle<XTerm const> T) { return _visitXTerm(T); }

  Handle<XTerm const> visitXConstant(Handle<XConstant const> T) override;
  Handle<XTerm const> visitXVariable(Handle<XVariable const> T) override;
  Handle<XTerm const>
  visitXBinaryOpExpr(Handle<XBinaryOpExpr const> T) override;
  Handle<XTerm const> visitXTerm(Handle<XTerm const> T) override;
};

/// Removes a cast of a cast whose inner operand already has the outer
/// type; every other cast is rebuilt.
class XCastOptimizer : public XTermXTermVisitor {
public:
  XCastOptimizer() = default;
  ~XCastOptimizer() override;

  Handle<XTerm const> visitXConstant(Handle<XConstant const> T) override;
  Handle<XTerm const> visitXVariable(Handle<XVariable const> T) override;
  Handle<XTerm const> visitXCastExpr(Handle<XCastExpr const> T) override;
  Handle<XTerm const> visitXTerm(Handle<XTerm const> T) override;
};

} // namespace library
} // namespace mirzel

#endif // MIRZEL_LIBRARY_PROGRAM_XTERMREWRITERS_H
