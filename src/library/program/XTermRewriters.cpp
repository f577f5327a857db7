//===- XTermRewriters.cpp - Instantiators, substitutors, optimisers -------===//

#include "library/program/XTermRewriters.h"

#include "llvm/Support/Casting.h"

namespace mirzel {
namespace library {

//===----------------------------------------------------------------------===//
// XTermInstantiator
//===----------------------------------------------------------------------===//

XTermInstantiator::~XTermInstantiator() = default;

Handle<XTerm const> XTermInstantiator::visitXTerm(Handle<XTerm const> T) {
  return XTermXTermVisitorWithMemoryState::visitXTerm(T);
}

Handle<XTerm const>
XTermInstantiator::visitXConstant(Handle<XConstant const> T) {
  return T;
}

Handle<XTerm const>
XTermInstantiator::visitXVariable(Handle<XVariable const> T) {
  // A bound term is returned as it stands and is not visited, so variables inside it stay: with x
  // bound to y and y to z, x becomes y. The pointer bindings must be set before the first visit.
  Bindings::const_iterator It = bindings->find(T);
  if (It != bindings->end())
    return It->second;
  // The new variable takes over only the type of T. This method does not record it in bindings, so
  // a later lookup of T there still finds nothing.
  if (freshForUnbound)
    return XVariable::create(T->getType(), false, "");
  return T;
}

//===----------------------------------------------------------------------===//
// XTermInstantiator2
//===----------------------------------------------------------------------===//

XTermInstantiator2::XTermInstantiator2(Handle<XSubstitution const> S,
                                       Handle<XMemoryState> MemoryState,
                                       bool InstantiateBoundTerms)
    : XTermXTermVisitorWithMemoryState(std::move(MemoryState)),
      substitution(std::move(S)), instantiateBoundTerms(InstantiateBoundTerms) {
}

XTermInstantiator2::~XTermInstantiator2() = default;

Handle<XTermInstantiator2>
XTermInstantiator2::create(Handle<XSubstitution const> S,
                           Handle<XMemoryState> MemoryState,
                           bool InstantiateBoundTerms) {
  return Handle<XTermInstantiator2>(new XTermInstantiator2(
      std::move(S), std::move(MemoryState), InstantiateBoundTerms));
}

Handle<XTerm const> XTermInstantiator2::visitXTerm(Handle<XTerm const> T) {
  // Results are remembered per term for the life of this object, so they hold only as long as the
  // substitution's bindings stay the same. The iterator is not used after the nested visit below,
  // which may add entries.
  auto It = cache.find(T);
  if (It != cache.end())
    return It->second;
  Handle<XTerm const> Result = _visitXTerm(T);
  // Assigned, not inserted: a visit of T nested in T's own expansion may
  // have left an entry behind.
  cache[T] = Result;
  return Result;
}

Handle<XTerm const>
XTermInstantiator2::visitXConstant(Handle<XConstant const> T) {
  return T;
}

Handle<XTerm const>
XTermInstantiator2::visitXVariable(Handle<XVariable const> T) {
  // An absent substitution acts like an empty one: each variable is then returned unchanged.
  Handle<XTerm const> Bound =
      substitution ? substitution->map(T) : Handle<XTerm const>();
  if (!Bound)
    return T;
  // Without this flag the replacement is a single step. With x bound to y and y to z, x gives y
  // here, while the expansion below goes on to z.
  if (!instantiateBoundTerms)
    return Bound;
  // A bound term that leads back to its own variable would be expanded
  // without end; the expansion stops there and keeps the variable.
  if (!expanding.insert(T.get()).second)
    return T;
  Handle<XTerm const> Result = visitXTerm(Bound);
  // The mark covers only the variables being expanded right now. Left in place, it would make a
  // later expansion of T outside this chain look like a cycle.
  expanding.erase(T.get());
  return Result;
}

//===----------------------------------------------------------------------===//
// InstantiatorManager
//===----------------------------------------------------------------------===//

InstantiatorManager::~InstantiatorManager() = default;

Handle<XTermInstantiator>
InstantiatorManager::getStepInstantiator(Handle<XSubstitution const> S) {
  // The instantiator made for a substitution is handed out again on later requests, so callers
  // share it along with any state it holds. All instantiators made here receive the manager's own
  // memoryState.
  auto It = cache.find(S);
  if (It != cache.end())
    return It->second;
  Handle<XTermInstantiator> Instantiator(
      new XTermInstantiator(S, memoryState, false));
  cache.insert(std::make_pair(S, Instantiator));
  return Instantiator;
}

//===----------------------------------------------------------------------===//
// XSubstitutor and XSubstitutorWithMemory
//===----------------------------------------------------------------------===//

namespace {

/// The bound term of V, or V itself when it has none.
Handle<XTerm const> substitute(Handle<XSubstitution const> const &S,
                               Handle<XVariable const> const &V) {
  // The bound term is not searched for further variables, so all replacements act at once: with x
  // bound to y and y to x, the two are swapped instead of chasing each other. Without a
  // substitution, V is kept.
  Handle<XTerm const> Bound = S ? S->map(V) : Handle<XTerm const>();
  if (Bound)
    return Bound;
  return V;
}

} // namespace

XSubstitutor::~XSubstitutor() = default;

Handle<XTerm const> XSubstitutor::visitXTerm(Handle<XTerm const> T) {
  // The base class does the walk; this class changes terms only through visitXVariable.
  return XTermXTermVisitor::visitXTerm(T);
}

Handle<XTerm const> XSubstitutor::visitXConstant(Handle<XConstant const> T) {
  return T;
}

Handle<XTerm const> XSubstitutor::visitXVariable(Handle<XVariable const> T) {
  return substitute(substitution, T);
}

XSubstitutorWithMemory::~XSubstitutorWithMemory() = default;

Handle<XTerm const> XSubstitutorWithMemory::visitXTerm(Handle<XTerm const> T) {
  return XTermXTermVisitorWithMemoryState::visitXTerm(T);
}

Handle<XTerm const>
XSubstitutorWithMemory::visitXConstant(Handle<XConstant const> T) {
  return T;
}

Handle<XTerm const>
XSubstitutorWithMemory::visitXVariable(Handle<XVariable const> T) {
  // The rule for variables is the same as in XSubstitutor; the two classes differ in the base
  // visitor that walks the term.
  return substitute(substitution, T);
}

//===----------------------------------------------------------------------===//
// XTermVariableSubstitutor
//===----------------------------------------------------------------------===//

XTermVariableSubstitutor::~XTermVariableSubstitutor() = default;

Handle<XTerm const> XTermVariableSubstitutor::apply(Handle<XTerm const> T,
                                                    Replacements const &Map) {
  // The map is copied into the member that visitXVariable reads and stays there after the call. A
  // caller passing that member itself needs no copy.
  if (&Map != &replacements)
    replacements = Map;
  return visitXTerm(T);
}

Handle<XTerm const>
XTermVariableSubstitutor::visitXConstant(Handle<XConstant const> T) {
  return T;
}

Handle<XTerm const>
XTermVariableSubstitutor::visitXVariable(Handle<XVariable const> T) {
  // The replacement is returned without being visited, so a map from x to x + 1 is applied once
  // and does not grow the term again.
  Replacements::const_iterator It = replacements.find(T);
  if (It != replacements.end())
    return It->second;
  return T;
}

//===----------------------------------------------------------------------===//
// SymbolicVariableExtractor
//===----------------------------------------------------------------------===//

SymbolicVariableExtractor::~SymbolicVariableExtractor() = default;

SymbolicVariableExtractor::VariableSet
SymbolicVariableExtractor::apply(Handle<XTerm const> T) {
  // Clearing first keeps variables of an earlier term out of this result. The rewritten term is
  // dropped, since the walk is run only for what visitXVariable collects, and the set is returned
  // by value, so the next call cannot change it.
  variables.clear();
  visitXTerm(T);
  return variables;
}

Handle<XTerm const>
SymbolicVariableExtractor::visitXConstant(Handle<XConstant const> T) {
  return T;
}

Handle<XTerm const>
SymbolicVariableExtractor::visitXVariable(Handle<XVariable const> T) {
  // Variables that the checker accepts are left out; only those it turns down are collected. The
  // term itself is returned unchanged.
  if (!checker.check(T))
    variables.insert(T);
  return T;
}

//===----------------------------------------------------------------------===//
// GetNearestDefinedVariable
//===----------------------------------------------------------------------===//

GetNearestDefinedVariable::~GetNearestDefinedVariable() = default;

void GetNearestDefinedVariable::visitXTerm(Handle<XTerm const> T) {
  XTermVoidVisitor::visitXTerm(T);
}

void GetNearestDefinedVariable::visitXConstant(Handle<XConstant const>) {}

void GetNearestDefinedVariable::visitXVariable(Handle<XVariable const> T) {
  // An empty filter admits variables of every type. Otherwise only a type that compares as 0 with
  // the filter is considered.
  if (typeFilter && T->getType()->compare(typeFilter) != 0)
    return;
  auto const &Defined = program->variableLocations;
  auto DefIt = Defined.find(T);
  // A variable with no recorded location, or with a null one, cannot be ranked and never becomes
  // the result.
  if (DefIt == Defined.end() || !DefIt->second)
    return;
  XControlLocation const *Location = DefIt->second;
  if (resultLocation) {
    // The first variable found at a location stays; a candidate off the
    // dominance chain of the current result is ignored.
    if (Location == resultLocation)
      return;
    // The result moves only to a location listed as dominated by the current one. If L0 dominates
    // L1 and L1 dominates L2, variables met at L0, L2 and L1 in turn give L0, then L2, and L1 is
    // ignored. A result location without an entry in the map is never replaced.
    auto const &Dominated = program->dominatedLocations;
    auto DomIt = Dominated.find(resultLocation);
    if (DomIt == Dominated.end() || !DomIt->second.count(Location))
      return;
  }
  // Both members change together, because the next candidate is judged by resultLocation alone.
  // This method does not reset them, so further visits continue from the result found so far.
  resultLocation = Location;
  result = T;
}

//===----------------------------------------------------------------------===//
// XLoadedResolver2
//===----------------------------------------------------------------------===//

XLoadedResolver2::~XLoadedResolver2() = default;

Handle<XTerm const> XLoadedResolver2::visitXTerm(Handle<XTerm const> T) {
  return XTermXTermVisitor::visitXTerm(T);
}

Handle<XTerm const>
XLoadedResolver2::visitXConstant(Handle<XConstant const> T) {
  return T;
}

Handle<XTerm const>
XLoadedResolver2::visitXVariable(Handle<XVariable const> T) {
  return T;
}

Handle<XTerm const> XLoadedResolver2::resolve(XLoadInfo const &Load) {
  Handle<XMemoryState> const &State = Load.getMemoryState();
  // A load without an address or a memory state cannot be read; the empty handle tells the caller
  // that it was not resolved.
  if (!Load.getAddress() || !State)
    return Handle<XTerm const>();
  // Read anew: the state may have been given a fresh variable for the
  // object since the term was made.
  Handle<XTerm const> Value =
      State->load(State->dereference(Load.getAddress()));
  if (!Value)
    return Value;
  // The value read may contain loads of its own, so it goes through the resolver again. If a cell
  // holds a load of a second cell, the result is what the second one holds.
  return visitXTerm(Value);
}

Handle<XTerm const>
XLoadedResolver2::visitXVariableLoaded(Handle<XVariableLoaded const> T) {
  return resolve(*T);
}

Handle<XTerm const>
XLoadedResolver2::visitXArrayAccessLoaded(Handle<XArrayAccessLoaded const> T) {
  return resolve(*T);
}

Handle<XTerm const>
XLoadedResolver2::visitXTupleAccessLoaded(Handle<XTupleAccessLoaded const> T) {
  return resolve(*T);
}

Handle<XTerm const>
XLoadedResolver2::visitXArrayAccessIndex(Handle<XArrayAccessIndex const> T) {
  // The index term of the access takes the place of the whole expression, after any loads inside
  // it have been resolved.
  return visitXTerm(T->getAccess()->getIndex());
}

Handle<XTerm const>
XLoadedResolver2::visitXDSAccessDS(Handle<XDSAccessDS const> T) {
  // In the same way, the expression gives way to the base of its access, itself resolved first.
  return visitXTerm(T->getAccess()->getBase());
}

//===----------------------------------------------------------------------===//
// XOrOptimizer
//===----------------------------------------------------------------------===//

XOrOptimizer::~XOrOptimizer() = default;

Handle<XTerm const> XOrOptimizer::visitXTerm(Handle<XTerm const> T) {
  return XTermXTermVisitor::visitXTerm(T);
}

Handle<XTerm const> XOrOptimizer::visitXConstant(Handle<XConstant const> T) {
  return T;
}

Handle<XTerm const> XOrOptimizer::visitXVariable(Handle<XVariable const> T) {
  return T;
}

namespace {

bool isBooleanTyped(Handle<XTerm const> const &T) {
  return T->getType()->getSubClassId() == XType::BooleanTypeId;
}

} // namespace

Handle<XTerm const>
XOrOptimizer::visitXBinaryOpExpr(Handle<XBinaryOpExpr const> T) {
  Handle<XTerm const> Left = T->getLeft(), Right = T->getRight();
  // The type test limits the shortcuts to boolean terms; an exclusive or of another type goes
  // straight to the general rebuild. Both operands must be present, as llvm::dyn_cast does not
  // accept a null pointer.
  if (T->getOpCode() == XBinaryOpExpr::XOR && isBooleanTyped(T)) {
    // b xor true is not b; b xor false is b. The kept operand is not
    // rewritten further.
    if (auto *C = llvm::dyn_cast<XBoolConstant>(Left.get())) {
      // The negation is built with the type of T, so the operand's own type needs no test. For
      // true xor b this gives not b.
      if (C->getValue())
        return XNot::create(T->getType(), Right);
      // Here the operand itself replaces T, so it has to be boolean too, or the surrounding term
      // would get an operand of another type. If it is not, control goes on to the checks and the
      // rebuild below.
      if (isBooleanTyped(Right))
        return Right;
    }
    if (auto *C = llvm::dyn_cast<XBoolConstant>(Right.get())) {
      if (C->getValue())
        return XNot::create(T->getType(), Left);
      if (isBooleanTyped(Left))
        return Left;
    }
  }
  // The operands are rewritten from the originals, so an exclusive or nested inside another
  // operator is still reached. The shortcuts above are not tried again on the rewritten operands.
  Handle<XTerm const> NewRight = visitXTerm(Right);
  Handle<XTerm const> NewLeft = visitXTerm(Left);
  // A failed side falls back to the other one, as in every rewriter.
  if (!NewLeft)
    return NewRight;
  if (!NewRight)
    return NewLeft;
  return XBinaryOpExpr::create(T->getType(), T->getOpCode(), NewLeft, NewRight,
                               XBinaryOpExpr::NONE);
}

//===----------------------------------------------------------------------===//
// XCastOptimizer
//===----------------------------------------------------------------------===//

XCastOptimizer::~XCastOptimizer() = default;

Handle<XTerm const> XCastOptimizer::visitXTerm(Handle<XTerm const> T) {
  return XTermXTermVisitor::visitXTerm(T);
}

Handle<XTerm const> XCastOptimizer::visitXConstant(Handle<XConstant const> T) {
  return T;
}

Handle<XTerm const> XCastOptimizer::visitXVariable(Handle<XVariable const> T) {
  return T;
}

Handle<XTerm const> XCastOptimizer::visitXCastExpr(Handle<XCastExpr const> T) {
  if (auto *Inner = llvm::dyn_cast<XCastExpr>(T->getOperand().get())) {
    Handle<XTerm const> const &Original = Inner->getOperand();
    if (Original->getType()->compare(T->getType()) == 0)
      return Original;
  }
  // Any other cast is kept, and the visit carries on into its operand to reach casts further down.
  Handle<XTerm const> Operand = visitXTerm(T->getOperand());
  // A cast has no second operand to fall back on, so a failed operand makes the whole cast fail
  // with an empty handle.
  if (!Operand)
    return Operand;
  return XCastExpr::create(T->getType(), Operand);
}

} // namespace library
} // namespace mirzel
