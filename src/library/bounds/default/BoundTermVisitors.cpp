//===- BoundTermVisitors.cpp - Term walks of the default bound method -----===//

#include "library/bounds/default/BoundTermVisitors.h"

#include "library/program/MonotoneTermBounds.h"

#include "llvm/Support/Casting.h"

#include <vector>

namespace mirzel {
namespace library {
namespace defaultmethod {

namespace {

Term zero() { return XIntConstant::create(0); }

} // namespace

//===----------------------------------------------------------------------===//
// XSubstitutionInstantiator
//===----------------------------------------------------------------------===//

Term XSubstitutionInstantiator::visitXConstant(Handle<XConstant const> T) {
  return T;
}

Term XSubstitutionInstantiator::visitXVariable(Handle<XVariable const> T) {
  auto Found = substitution->bindings.find(T);
  // The replacement is returned as it stands and not walked again, so with i mapped to i + 1 the
  // term i becomes i + 1 and the rewrite ends there.
  if (Found != substitution->bindings.end())
    return Found->second;
  return T;
}

//===----------------------------------------------------------------------===//
// Change of a term
//===----------------------------------------------------------------------===//

namespace {

/// Answers false when the term holds a variable that `substitution` maps
/// (looked up by handle, as the instantiator does).
class NoMappedVariable : public XTermBooleanVisitor {
public:
  explicit NoMappedVariable(XSubstitution const &Substitution)
      : substitution(Substitution) {}
  bool visitXConstant(Handle<XConstant const>) override { return true; }
  // Being a key is what counts: a variable mapped to 0 or to the empty handle is still reported as
  // mapped.
  bool visitXVariable(Handle<XVariable const> T) override {
    return !substitution.bindings.count(T);
  }
  // The loaded variable may itself be a key, so it is looked up before the base class's walk.
  bool visitXVariableLoaded(Handle<XVariableLoaded const> T) override {
    return visitXVariable(T) && XTermBooleanVisitor::visitXVariableLoaded(T);
  }

  // Held by reference, so the substitution must outlive the visitor; `changes` builds one per
  // call.
  XSubstitution const &substitution;
};

/// The walk of changeOf.
class ChangeBound {
public:
  explicit ChangeBound(Handle<XSubstitution const> Increments)
      : increments(std::move(Increments)) {}

  // Recurses with `Upper` telling which end of the range of possible changes is wanted; an empty
  // result from an operand that is needed empties the whole. For n - i with i mapped to 1 the left
  // side gives 0 and the right side 1, so the answer is 0 - 1.
  Term change(Term const &T, bool Upper) {
    // A value on entry keeps still whatever the variable inside it does.
    if (llvm::isa<XInitialValue>(T.get()) || !changes(T))
      return zero();
    XType const *Type = T->getType();

    if (llvm::isa<XVariable>(T.get()))
      return increments->map(Handle<XVariable const>(T));

    if (auto *E = llvm::dyn_cast<XACExpr>(T.get())) {
      if (E->getOpCode() == XACExpr::PROD)
        return productChange(E, Upper);
      std::vector<Term> Parts;
      if (!changesOf(E->getOperands(), Upper, Parts))
        return Term();
      return XACExpr::create(Type, XACExpr::SUM, Parts.begin(), Parts.end());
    }
    if (auto *E = llvm::dyn_cast<XBinaryOpExpr>(T.get())) {
      // Other operations have no change that follows from those of their operands alone: i / 2
      // moves by 0 or by 1 when i grows by 1, depending on i.
      if (E->getOpCode() != XBinaryOpExpr::DIFF)
        return Term();
      // The right side is read in the opposite direction, because a difference grows most when
      // what is subtracted grows least.
      Term L = change(E->getLeft(), Upper), R = change(E->getRight(), !Upper);
      if (!L || !R)
        return Term();
      return XBinaryOpExpr::createDiff(Type, L, R);
    }
    if (auto *E = llvm::dyn_cast<XNegate>(T.get())) {
      Term C = change(E->getOperand(), !Upper);
      return C ? Term(XNegate::create(Type, C)) : C;
    }
    // max(x, y) and min(x, y) both move by an amount between the least and
    // the largest of the changes of x and y; so does a choice between x
    // and y whose condition keeps still.
    std::vector<Term> Choices;
    if (auto *E = llvm::dyn_cast<XACIExpr>(T.get())) {
      if (E->getOpCode() != XACIExpr::MAX && E->getOpCode() != XACIExpr::MIN)
        return Term();
      if (!changesOf(E->getOperands(), Upper, Choices))
        return Term();
    } else if (auto *E = llvm::dyn_cast<XITEExpr>(T.get())) {
      // A changing condition can switch branches, and the term then jumps by the distance between
      // them: from 0 to 100, say, though neither branch changes.
      if (changes(E->getCondition()))
        return Term();
      Term Branches[] = {E->getThen(), E->getElse()};
      if (!changesOf(Branches, Upper, Choices))
        return Term();
    }
    // The direction picks the operator, whether T is a maximum, a minimum or a choice. For max(i,
    // 10) with i mapped to 1 the changes are 1 and 0, so the largest is max(1, 0) and the least
    // min(1, 0).
    if (!Choices.empty())
      return XACIExpr::create(Type, Upper ? XACIExpr::MAX : XACIExpr::MIN,
                              Choices.begin(), Choices.end());
    if (auto *E = llvm::dyn_cast<XCastExpr>(T.get())) {
      // A truth value does not grow by an amount, so no change is carried through its cast.
      if (llvm::isa<XBooleanType>(E->getOperand()->getType()))
        return Term();
      Term C = change(E->getOperand(), Upper);
      return C ? Term(XCastExpr::create(Type, C)) : C;
    }
    return Term();
  }

private:
  bool changes(Term const &T) {
    return !NoMappedVariable(*increments).visitXTerm(T);
  }

  /// The changes of Operands, in Parts; false when one has none.
  template <typename Range>
  bool changesOf(Range const &Operands, bool Upper, std::vector<Term> &Parts) {
    for (Term const &Operand : Operands) {
      Parts.push_back(change(Operand, Upper));
      // On failure Parts ends with an empty handle, so callers must drop it and not build a term
      // from it.
      if (!Parts.back())
        return false;
    }
    return true;
  }

  /// A product changes through its one changing factor, times the others.
  Term productChange(XACExpr const *E, bool Upper) {
    Term Changing;
    std::vector<Term> Others;
    for (Term const &Operand : E->getOperands()) {
      if (!changes(Operand)) {
        Others.push_back(Operand);
        continue;
      }
      // Two changing factors leave no simple rule: i * j with both growing by 1 changes by i + j +
      // 1, which depends on their values.
      if (Changing)
        return Term();
      Changing = Operand;
    }
    if (Others.empty())
      return change(Changing, Upper);
    Term Factor = Others.size() == 1
                      ? Others.front()
                      : Term(XACExpr::create(E->getType(), XACExpr::PROD,
                                             Others.begin(), Others.end()));
    // Read the change in the direction the others' sign keeps; where that
    // sign is unknown only an exact change (largest equal to least) will
    // do.
    Term C;
    if (MonotoneTermBounds::isNonNegative(Factor)) {
      C = change(Changing, Upper);
    } else if (isNegativeConstant(Factor)) {
      // A negative factor swaps the ends. For -2 * max(i, 10) with i mapped to 1, the largest
      // change uses the least change of the maximum, min(1, 0), and so comes to 0.
      C = change(Changing, !Upper);
    } else {
      C = change(Changing, true);
      Term Least = change(Changing, false);
      // With n of unknown sign, n * i passes when i is mapped to 1, as both readings are 1; n *
      // max(i, 10) fails, as max(1, 0) and min(1, 0) differ. An empty C falls through and is
      // returned as the empty result.
      if (!Least || (C && C->compare(Least.get()) != 0))
        return Term();
    }
    return C ? Term(XACExpr::createProd(E->getType(), Factor, C)) : C;
  }

  // Recognizes a negative literal and the negation of a positive one. Zero and symbolic terms
  // answer false.
  static bool isNegativeConstant(Term const &T) {
    if (auto *C = llvm::dyn_cast<XIntConstant>(T.get()))
      return C->getValue() < 0;
    if (auto *N = llvm::dyn_cast<XNegate>(T.get()))
      if (auto *C = llvm::dyn_cast<XIntConstant>(N->getOperand().get()))
        return C->getValue() > 0;
    return false;
  }

  Handle<XSubstitution const> increments;
};

} // namespace

Term changeOf(Term const &T, Handle<XSubstitution const> const &Increments,
              bool Upper) {
  return ChangeBound(Increments).change(T, Upper);
}

//===----------------------------------------------------------------------===//
// Checks
//===----------------------------------------------------------------------===//

namespace {

/// Answers true when the term does not hold `variable`.
class VariableOccurrenceChecker : public XTermBooleanVisitor {
public:
  explicit VariableOccurrenceChecker(Handle<XVariable const> Variable)
      : variable(std::move(Variable)) {}
  bool visitXConstant(Handle<XConstant const>) override { return true; }
  bool visitXVariable(Handle<XVariable const> T) override {
    // Matches by comparing the variables, not by a lookup of handles as `NoMappedVariable` does.
    return T->compare(variable.get()) != 0;
  }

  Handle<XVariable const> variable;
};

} // namespace

bool VarInExpr(Term const &T, Handle<XVariable const> const &V) {
  // The visitor answers true for absence, hence the negation.
  return !VariableOccurrenceChecker(V).visitXTerm(T);
}

namespace {

/// Counts the nodes of a term's tree until the count passes a limit.
class NodeCounter : public XTermVoidVisitor {
public:
  explicit NodeCounter(std::size_t Limit) : limit(Limit) {}
  void visitXTerm(Handle<XTerm const> T) override {
    // Past the limit a node is still counted but not entered, so `count` may end above limit + 1
    // and is good only for the test against the limit. With limit 2, a + b + c stops descending at
    // b.
    if (++count <= limit)
      XTermVoidVisitor::visitXTerm(T);
  }
  // Constants and variables have no operands.
  void visitXTermDefault(Handle<XTerm const>) override {}

  std::size_t const limit;
  std::size_t count = 0;
};

} // namespace

bool isLargerThan(Term const &T, std::size_t Nodes) {
  if (!T)
    return false;
  NodeCounter Counter(Nodes);
  Counter.visitXTerm(T);
  return Counter.count > Nodes;
}

bool HasLocalVariableChecker::visitXConstant(Handle<XConstant const>) {
  return true;
}

bool HasLocalVariableChecker::visitXVariable(Handle<XVariable const> T) {
  std::string const &Name = T->getVarName();
  // The length test comes first because size() - 4 would wrap around for a shorter name. False
  // means the suffix was found, which `check` negates.
  return Name.size() < 4 || Name.compare(Name.size() - 4, 4, ".loc") != 0;
}

bool HasLocalVariable::visitXConstant(Handle<XConstant const>) { return true; }

// Answers false for a local variable, so `check` is true when none is local, the opposite sense to
// `HasLocalVariableChecker`.
bool HasLocalVariable::visitXVariable(Handle<XVariable const> T) {
  Handle<XVariable const> V = T;
  // Only an origin that is itself a variable replaces the shadow; otherwise the shadow's own entry
  // decides.
  if (shadows)
    if (Term Origin = shadows->unmap(T))
      if (llvm::isa<XVariable>(Origin.get()))
        V = Handle<XVariable const>(Origin);
  auto Defined = program->variableLocations.find(V);
  if (Defined == program->variableLocations.end() || !Defined->second)
    return false;
  return !Defined->second->localVariables.count(V);
}

bool HasVariableNameChecker::visitXConstant(Handle<XConstant const>) {
  return true;
}

bool HasVariableNameChecker::visitXVariable(Handle<XVariable const> T) {
  // False on a match, so a caller asking whether the name occurs must negate the visit, as
  // TheBound3 does for the entry counter.
  return T->getVarName() != name;
}

//===----------------------------------------------------------------------===//
// Nearest defined variables
//===----------------------------------------------------------------------===//

void GetNearestDefinedVariables::visitXConstant(Handle<XConstant const>) {}

// The empty body keeps the walk from reaching the variable inside.
void GetNearestDefinedVariables::visitXInitialValue(
    Handle<XInitialValue const>) {}

void GetNearestDefinedVariables::visitXVariable(Handle<XVariable const> T) {
  // The kinds are compared first, so `compare` only sees types of the same kind. Without a filter
  // every type passes.
  if (typeFilter &&
      (T->getType()->getSubClassId() != typeFilter->getSubClassId() ||
       T->getType()->compare(typeFilter) != 0))
    return;
  auto Found = program->variableLocations.find(T);
  if (Found == program->variableLocations.end() || !Found->second)
    return;
  XControlLocation const *L = Found->second;
  if (nearestLocation) {
    if (L == nearestLocation) {
      variables.insert(T);
      return;
    }
    // With B nested in A, i defined at A and j at B, meeting i first moves the result from A to B,
    // and meeting j first leaves i ignored. Of two locations where neither is nested in the other,
    // the one met first stays.
    auto Nested = program->dominatedLocations.find(nearestLocation);
    if (Nested == program->dominatedLocations.end() || !Nested->second.count(L))
      return;
  }
  // Returning here keeps the start location from ever becoming `nearestLocation`, which would
  // otherwise hold variables that must not count.
  if (L == program->startLocation)
    return;
  nearestLocation = L;
  // Variables collected so far belong to the outer location and are dropped with it.
  variables.clear();
  variables.insert(T);
}

std::pair<XControlLocation const *, VariableSet>
getVarsIn(Term const &T, Handle<XProgram const> const &Program) {
  GetNearestDefinedVariables Walk(Program);
  if (T)
    Walk.visitXTerm(T);
  return std::make_pair(Walk.nearestLocation, Walk.variables);
}

VariableSet getVariablesIn(Term const &T,
                           Handle<XProgram const> const &Program) {
  return getVarsIn(T, Program).second;
}

} // namespace defaultmethod
} // namespace library
} // namespace mirzel
