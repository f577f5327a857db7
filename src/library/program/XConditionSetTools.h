//===- XConditionSetTools.h - Working on chains of condition sets -*- C++
//-*-===//
//
// Adding the non-negativity of unsigned values to a path's conditions,
// instantiating a whole chain of condition sets over one loop step, and
// re-rooting one chain on top of another. The instantiators and the
// concatenator memoise by node identity, so that every node of a chain is
// made once per tool and nodes shared between chains stay shared.
//
//===----------------------------------------------------------------------===//

#ifndef MIRZEL_LIBRARY_PROGRAM_XCONDITIONSETTOOLS_H
#define MIRZEL_LIBRARY_PROGRAM_XCONDITIONSETTOOLS_H

#include "library/program/XConditionSet.h"
#include "library/program/XSubstitution.h"
#include "library/program/XTermRewriters.h"
#include "library/terms/Handle.h"
#include "library/terms/XMemory.h"
#include "library/terms/XTermVisitorBases.h"
#include "library/terms/XTerms.h"

#include <map>

namespace mirzel {
namespace library {

/// Adds "t >= 0" for every unsigned variable, array access and tuple access
/// t in the terms a path substitution binds, so that the solver knows these
/// values cannot be negative. Loaded terms are looked through: their address
/// and the value they read are visited instead.
class AddConditionsOnVariables : public XTermVoidVisitor {
public:
  /// The conditions go into Target (its own and all conditions).
  explicit AddConditionsOnVariables(Handle<XConditionSet> Target);
  ~AddConditionsOnVariables() override;

  /// Visits the bound terms (not the variables) of every location's
  /// substitution in PS.
  void apply(Handle<XPathSubstitution const> PS);

  void visitXConstant(Handle<XConstant const> T) override;
  void visitXVariable(Handle<XVariable const> T) override;
  void visitXArrayAccess(Handle<XArrayAccess const> T) override;
  void visitXTupleAccess(Handle<XTupleAccess const> T) override;
  void visitXArrayAccessLoaded(Handle<XArrayAccessLoaded const> T) override;
  void visitXTupleAccessLoaded(Handle<XTupleAccessLoaded const> T) override;

private:
  /// Records T >= 0 when T is of the unsigned integer type.
  void addNonNegativity(Handle<XTerm const> const &T);

  Handle<XConditionSet> conditionSet;
  Handle<XIntConstant> zero;
};

/// Instantiates chains of condition sets with one term instantiator: the
/// result of a node is a new node with the same shape of chain, whose own
/// conditions are the instantiated own conditions of the original.
class ConditionSetInstantiator2 {
public:
  explicit ConditionSetInstantiator2(Handle<XTermInstantiator2> Instantiator)
      : instantiator(std::move(Instantiator)) {}
  ~ConditionSetInstantiator2();

  /// The same result object for the same node object, every time.
  Handle<XConditionSet const> instantiate(Handle<XConditionSet const> CS);

private:
  /// Keyed by node identity.
  std::map<Handle<XConditionSet const>, Handle<XConditionSet const>> cache;
  Handle<XTermInstantiator2> instantiator;
};

/// Re-roots one chain of condition sets on top of another: the result of
/// (First, Second) is First's chain followed by copies of Second's nodes,
/// root first.
class ConditionSetConcatenator {
public:
  ConditionSetConcatenator() = default;
  ~ConditionSetConcatenator();

  /// The same result object for the same pair of node objects. An empty
  /// Second gives First.
  Handle<XConditionSet const> concatenate(Handle<XConditionSet const> First,
                                          Handle<XConditionSet const> Second);

private:
  /// First node, then second node, by identity.
  std::map<Handle<XConditionSet const>,
           std::map<Handle<XConditionSet const>, Handle<XConditionSet const>>>
      cache;
};

/// The condition-set instantiator of the older termination analysis: the
/// same algorithm over a step instantiator that owns a copy of the bindings.
class ConditionSetInstantiator {
public:
  /// Instantiates over the (variable, term) pairs of [First, Last); unbound
  /// variables stay.
  template <typename It>
  ConditionSetInstantiator(It First, It Last, Handle<XMemoryState> MemoryState)
      : instantiator(First, Last, std::move(MemoryState), false) {}
  ~ConditionSetInstantiator();
  ConditionSetInstantiator(ConditionSetInstantiator const &) = delete;
  ConditionSetInstantiator &
  operator=(ConditionSetInstantiator const &) = delete;

  /// The same result object for the same node object, every time.
  Handle<XConditionSet const> instantiate(Handle<XConditionSet const> CS);

private:
  std::map<Handle<XConditionSet const>, Handle<XConditionSet const>> cache;
  XTermInstantiator instantiator;
};

/// One condition-set instantiator per substitution object, over one memory
/// state.
class ConditionSetInstantiatorManager {
public:
  explicit ConditionSetInstantiatorManager(Handle<XMemoryState> MemoryState)
      : memoryState(std::move(MemoryState)) {}
  ~ConditionSetInstantiatorManager();
  ConditionSetInstantiatorManager(ConditionSetInstantiatorManager const &) =
      delete;
  ConditionSetInstantiatorManager &
  operator=(ConditionSetInstantiatorManager const &) = delete;

  /// The instantiator made for S at the first request (by identity).
  Handle<ConditionSetInstantiator>
  getInstantiator(Handle<XSubstitution const> S);

private:
  std::map<Handle<XSubstitution const>, Handle<ConditionSetInstantiator>> cache;
  Handle<XMemoryState> memoryState;
};

} // namespace library
} // namespace mirzel

#endif // MIRZEL_LIBRARY_PROGRAM_XCONDITIONSETTOOLS_H
