//===- TheBound3Updates.cpp - How a counter transition changes a norm -----===//
//
// Each program variable gets, per counter transition, its update: unchanged,
// an increment, or a reset to a value plus a constant. The update of a norm
// is composed from the updates of its variables. Increments of a variable
// that stands inside an array index, a division or a function argument
// cannot be summed up; the norm is then bounded through Range terms.
//
//===----------------------------------------------------------------------===//

#include "library/bounds/default/TheBound3.h"

#include "common/MirzelConfig.h"
#include "common/MirzelResult.h"
#include "library/analysis/ComputationEnvironment.h"
#include "library/bounds/default/BoundTermVisitors.h"
#include "library/program/MonotoneTermBounds.h"
#include "library/program/XTermRewriters.h"
#include "library/terms/XTerms.h"

#include "llvm/Support/Casting.h"
#include "llvm/Support/raw_ostream.h"

#include <tuple>
#include <vector>

namespace mirzel {
namespace library {

using defaultmethod::changeOf;
using defaultmethod::instantiate;
using defaultmethod::VarInExpr;

// Works out how one step along a transition changes a norm. For each variable, computeUpdate
// instantiates the transition's substitution and compares the new value with the old; the result
// is memoized per variable and transition. The norm's getUpdate sorts these results into one
// substitution for resets and one for increments and applies both to the norm. Where the amounts
// cannot be summed, it falls back on boundChangingTerm, Range terms or integer shadows of
// pointers. A case none of these settles ends in a thrown Failure pointer.
typedef TheBound3::Term Term;
typedef TheBound3::XUpdates::AnUpdate AnUpdate;
typedef TheResult::ComputationFailedException Failure;

namespace {

bool debugging() { return getMirzelConfig()->debugBoundMethod3; }

bool isIntegerKind(XType const *T) {
  return T->getSubClassId() == XType::IntegerTypeId ||
         T->getSubClassId() == XType::UnsignedIntegerTypeId;
}

/// check(T): a variable of `variables` stands inside an array or tuple
/// access, an index or basis term, a getelementptr, a function argument or
/// a division. Its visit answers the opposite.
class VariableAppearsInNonIntExpr : public XTermBooleanVisitor,
                                    public TermChecker {
public:
  template <typename It>
  VariableAppearsInNonIntExpr(It First, It Last) : variables(First, Last) {}

  // Resets depth, so one checker can be asked about several terms, as getUpdate does with the norm
  // and its ranged form. A direct call of visitXTerm skips the reset and has to start at depth 0.
  bool check(Term T) override {
    depth = 0;
    return !visitXTerm(T);
  }

  bool visitXConstant(Handle<XConstant const>) override { return true; }
  // False means found. In a[i] + i only the first i answers false; the second stands at depth 0.
  bool visitXVariable(Handle<XVariable const> T) override {
    return !(depth > 0 && variables.count(T));
  }
  bool visitXArrayAccess(Handle<XArrayAccess const> T) override {
    return deeper([&] { return XTermBooleanVisitor::visitXArrayAccess(T); });
  }
  bool visitXTupleAccess(Handle<XTupleAccess const> T) override {
    return deeper([&] { return XTermBooleanVisitor::visitXTupleAccess(T); });
  }
  bool visitXArrayAccessIndex(Handle<XArrayAccessIndex const> T) override {
    return deeper(
        [&] { return XTermBooleanVisitor::visitXArrayAccessIndex(T); });
  }
  bool visitXDSAccessDS(Handle<XDSAccessDS const> T) override {
    return deeper([&] { return XTermBooleanVisitor::visitXDSAccessDS(T); });
  }
  bool visitXGetElementPtr(Handle<XGetElementPtr const> T) override {
    return deeper([&] { return XTermBooleanVisitor::visitXGetElementPtr(T); });
  }
  bool visitXFunctionApp(Handle<XFunctionApp const> T) override {
    return deeper([&] { return XTermBooleanVisitor::visitXFunctionApp(T); });
  }
  // In integers (i + 1) / 2 is not i / 2 plus a fixed amount, while (i + 1) - n is (i - n) + 1. So
  // division raises the depth and the other operators do not.
  bool visitXBinaryOpExpr(Handle<XBinaryOpExpr const> T) override {
    if (T->getOpCode() != XBinaryOpExpr::DIV)
      return XTermBooleanVisitor::visitXBinaryOpExpr(T);
    return deeper([&] { return XTermBooleanVisitor::visitXBinaryOpExpr(T); });
  }

  std::set<Handle<XVariable const>> variables;
  // A counter rather than a flag, because the places nest: in a[b[i] + j], leaving b[i] must still
  // leave j inside the index of a.
  int depth = 0;

private:
  template <typename F> bool deeper(F VisitChildren) {
    ++depth;
    bool Answer = VisitChildren();
    --depth;
    return Answer;
  }
};

/// Replaces the variables of `variables` that stand inside an array or
/// tuple access or a function argument by their Range terms.
class RangeBoundVariablesInNonIntExpr : public XTermXTermVisitor {
public:
  template <typename It>
  RangeBoundVariablesInNonIntExpr(TheBound3 *BoundMethod, It First, It Last)
      : boundMethod(BoundMethod), variables(First, Last) {}

  Term visitXConstant(Handle<XConstant const> T) override { return T; }
  Term visitXVariable(Handle<XVariable const> T) override {
    if (depth > 0 && variables.count(T))
      return boundMethod->getRange(T->getType(), T);
    return T;
  }
  Term visitXArrayAccess(Handle<XArrayAccess const> T) override {
    // The base is walked at the raised depth too. Depth is lowered before any return, or terms
    // visited later would wrongly count as inside.
    ++depth;
    Term Base = visitXTerm(T->getBase());
    Term Index = Base ? visitXTerm(T->getIndex()) : Term();
    --depth;
    if (!Base || !Index)
      return Term();
    // An unchanged access comes back as the same object, because enclosing visits compare handles
    // to decide whether they must rebuild.
    if (Base == T->getBase() && Index == T->getIndex())
      return T;
    return XArrayAccess::create(T->getType(), Base, Index);
  }
  Term visitXTupleAccess(Handle<XTupleAccess const> T) override {
    ++depth;
    Term Base = visitXTerm(T->getBase());
    --depth;
    if (!Base || Base == T->getBase())
      return Base ? Term(T) : Base;
    return XTupleAccess::create(T->getType(), Base, T->getFieldNumber());
  }
  Term visitXFunctionApp(Handle<XFunctionApp const> T) override {
    ++depth;
    // Function doubles as the failure mark: once it is empty, through its own visit or an
    // argument's, the loop ends and the empty handle is returned after depth is lowered.
    Term Function = visitXTerm(T->getFunction());
    bool Changed = Function != T->getFunction();
    std::vector<Term> Arguments;
    for (Term const &Argument : T->getArguments()) {
      if (!Function)
        break;
      Term New = visitXTerm(Argument);
      if (!New) {
        Function = Term();
        break;
      }
      Changed |= New != Argument;
      Arguments.push_back(New);
    }
    --depth;
    if (!Function)
      return Function;
    if (!Changed)
      return T;
    return XFunctionApp::create(Function, Arguments.begin(), Arguments.end(),
                                T->getMemoryState());
  }

  TheBound3 *boundMethod;
  std::set<Handle<XVariable const>> variables;
  int depth = 0;
};

/// Pointer arithmetic in integer form: pointers become their integer
/// shadows (made and registered for pointers the program model does not
/// place), getelementptr terms the sums of their parts. A pointer the model
/// places but that has no shadow has no integer form: the result is empty.
class PointersToIntegerShadows : public XTermXTermVisitor {
public:
  PointersToIntegerShadows(ComputationEnvironment *Environment,
                           Handle<XProgram const> Program)
      : environment(Environment), program(std::move(Program)) {}

  Term visitXConstant(Handle<XConstant const> T) override { return T; }
  // Calls stay whole, so pointers among their arguments, those of Range terms included, are not
  // replaced.
  Term visitXFunctionApp(Handle<XFunctionApp const> T) override { return T; }

  Term visitXVariable(Handle<XVariable const> T) override {
    if (T->getType()->getSubClassId() != XType::PointerTypeId)
      return T;
    Handle<XShadowEnvironment> &Shadows = environment->shadowEnvironment;
    if (!Shadows)
      Shadows = XShadowEnvironment::create(environment->typeManager,
                                           environment->initialMemoryState);
    auto Known = Shadows->integerShadows.find(T);
    if (Known != Shadows->integerShadows.end() && Known->second)
      return Known->second;

    Term Shadow;
    // Null is tested before the location lookup, so it becomes 0 whether or not the program model
    // places it.
    if (T->isNullPointer()) {
      Shadow = XIntConstant::create(0);
    } else {
      auto Defined = program->variableLocations.find(T);
      if (Defined != program->variableLocations.end() && Defined->second)
        return Term();
      std::string Name = T->getName(false, true);
      if (getMirzelConfig()->prettyPrinted < 2)
        Name += "_intAtUnkownLocation";
      Shadow = XVariable::create(environment->typeManager->getIntegerType(),
                                 T->isDefinedEverywhere(), Name);
    }
    // The map to the shadow, the map back and the substitution must agree. A later visit finds
    // this entry, so two occurrences of one pointer become the same integer term.
    Shadows->integerShadows[T] = Shadow;
    Shadows->shadowedVariables[Shadow] = T;
    if (!Shadows->shadowSubstitution)
      Shadows->shadowSubstitution = XSubstitution::create();
    Shadows->shadowSubstitution->insert(T, Shadow);
    return Shadow;
  }

  Term visitXGetElementPtr(Handle<XGetElementPtr const> T) override {
    // With an offset or index that is no integer, the term stays a getelementptr. These tests come
    // before any visit because visiting a pointer may register a shadow for it.
    if (!isIntegerKind(T->getOffset()->getType()))
      return T;
    for (Term const &Index : T->getIndices())
      if (!isIntegerKind(Index->getType()))
        return T;
    // Offset and indices are added as they stand, with no scaling here: base p, offset 4 and index
    // i give shadow(p) + 4 + i.
    std::vector<Term> Parts;
    // The null pointer has no base term; its integer form is 0.
    Parts.push_back(T->getBase() ? visitXTerm(T->getBase())
                                 : Term(XIntConstant::create(0)));
    Parts.push_back(visitXTerm(T->getOffset()));
    for (Term const &Index : T->getIndices())
      Parts.push_back(visitXTerm(Index));
    for (Term const &Part : Parts)
      if (!Part)
        return Term();
    return XACExpr::create(environment->typeManager->getIntegerType(),
                           XACExpr::SUM, Parts.begin(), Parts.end());
  }

  Term visitXCmpExpr(Handle<XCmpExpr const> T) override {
    Term Left = visitXTerm(T->getLeft());
    if (!Left)
      return Left;
    Term Right = visitXTerm(T->getRight());
    if (!Right)
      return Right;
    // Replacing pointers can leave a comparison mixed: in p < f(x) between pointers, p becomes an
    // integer while the call keeps its pointer type. Then just the non-integer side is cast.
    XType const *Int = environment->typeManager->getIntegerType();
    bool LeftInt = isIntegerKind(Left->getType());
    bool RightInt = isIntegerKind(Right->getType());
    if (LeftInt && !RightInt)
      Right = XCastExpr::create(Int, Right);
    else if (RightInt && !LeftInt)
      Left = XCastExpr::create(Int, Left);
    return XCmpExpr::create(T->getOpCode(), Left, Right);
  }

  ComputationEnvironment *environment;
  Handle<XProgram const> program;
};

/// The empty handle is no term to go on with.
Term required(Term const &T, int Code) {
  // Failures are thrown as pointers to new objects, so a handler must catch Failure * and delete
  // it, as boundChangingTerm does.
  if (!T)
    throw new Failure(Code);
  return T;
}

} // namespace

//===----------------------------------------------------------------------===//
// Update of one variable
//===----------------------------------------------------------------------===//

void TheBound3::XUpdates::setReset(AnUpdate &U, Term const &NewValue) {
  if (debugging())
    llvm::outs() << "reset of " << Term(variable) << "\n";
  // The constant is split off so that the norm's update can count it as an added amount: n + 2 is
  // stored as reset part n and increment part 2.
  U.kind = AnUpdate::reset;
  std::tie(U.resetPart, U.incrementPart) =
      boundMethod->pullOutConstants(NewValue);
  if (debugging()) {
    llvm::outs() << "reset part: " << U.resetPart << "\n";
    llvm::outs() << "increment part: " << U.incrementPart << "\n";
  }
}

// Difference must be an integer constant, which computeUpdate tests before each call. A difference
// of 3 gives an increment by 3; 0 gives unchanged with both parts empty, so readers must look at
// kind first.
void TheBound3::XUpdates::setDifference(AnUpdate &U, Term const &Difference) {
  auto *Constant = llvm::cast<XIntConstant>(Difference.get());
  U.resetPart = Term();
  if (Constant->getValue() != 0) {
    U.kind = AnUpdate::increment;
    U.incrementPart = Difference;
  } else {
    U.kind = AnUpdate::unchanged;
    U.incrementPart = Term();
  }
}

// Tests the new value in a fixed order. Without the old variable in it, it is a reset. Otherwise
// the difference decides: i set to i + 3 gives the constant 3, i set to i + n gives the symbolic
// increment n, and i set to 2 * i gives i, which still holds the variable. In that last case the
// same tests are repeated on the heap-depth shadow, if there is one.
Handle<AnUpdate> TheBound3::XUpdates::computeUpdate(Transition const &T) {
  if (debugging())
    llvm::outs() << "computeUpdate\n";
  XTermSimplifier &Simplifier = boundMethod->simplifier;
  Handle<XSubstitution const> const &Update = T->associatedTransition->update;
  Handle<XShadowEnvironment> const &Shadows =
      boundMethod->environment->shadowEnvironment;
  auto shadowOf = [&](XShadowEnvironment::VariableToTerm const &Map) {
    auto Found = Map.find(variable);
    return Found == Map.end() ? Term() : Found->second;
  };
  // Simplification is what makes the old value cancel: (i + 3) - i still names i, while 3 does
  // not.
  auto difference = [&](Term const &NewValue) {
    return Simplifier.apply(
        XBinaryOpExpr::create(variable->getType(), XBinaryOpExpr::DIFF,
                              NewValue, variable, XBinaryOpExpr::NONE),
        0);
  };

  Term Base = Shadows ? shadowOf(Shadows->integerShadows) : Term();
  if (!Base)
    Base = variable;
  Term NewValue = required(Simplifier.apply(instantiate(Base, Update), 0),
                           Failure::AbstractionFailed4);

  Handle<AnUpdate> U(new AnUpdate());
  if (!VarInExpr(NewValue, variable)) {
    setReset(*U, NewValue);
    return U;
  }
  Term D = difference(NewValue);
  if (llvm::isa<XIntConstant>(D.get())) {
    setDifference(*U, D);
    return U;
  }
  U->kind = AnUpdate::increment;
  U->incrementPart = D;
  if (!VarInExpr(D, variable))
    return U;

  // Not additive (a doubling, say): the heap-depth shadow may still change
  // additively or be reset.
  Term Depth = Shadows ? shadowOf(Shadows->heapDepthShadows) : Term();
  if (!Depth)
    throw new Failure(Failure::AbstractionFailed4);
  Term NewDepth = required(Simplifier.apply(instantiate(Depth, Update), 0),
                           Failure::AbstractionFailed4);
  if (!VarInExpr(NewDepth, variable)) {
    setReset(*U, NewDepth);
    return U;
  }
  Term D2 = difference(NewDepth);
  if (llvm::isa<XIntConstant>(D2.get())) {
    setDifference(*U, D2);
    return U;
  }
  U->kind = AnUpdate::increment;
  U->incrementPart = D2;
  // This was the last form tried. A difference that still depends on the variable is no fixed
  // amount per step.
  if (VarInExpr(D2, variable))
    throw new Failure(Failure::AbstractionFailed4);
  return U;
}

Handle<AnUpdate const> TheBound3::getUpdate(Transition const &T,
                                            Handle<XVariable const> const &V) {
  Handle<XUpdates> &Updates = updates[V];
  if (!Updates)
    Updates = Handle<XUpdates>(new XUpdates(this, V));
  auto Found = Updates->transitionUpdates.find(T);
  if (Found != Updates->transitionUpdates.end())
    return Found->second;
  // Stored only after computeUpdate returns, so a Failure leaves no entry and the next request
  // computes again.
  Handle<AnUpdate const> U = Updates->computeUpdate(T);
  Updates->transitionUpdates[T] = U;
  return U;
}

//===----------------------------------------------------------------------===//
// Update of a norm
//===----------------------------------------------------------------------===//

template <typename It>
AnUpdate TheBound3::getUpdate(Transition const &T, Term const &Norm, It First,
                              It Last) {
  AnUpdate Result;

  // A choice between two constants is reset to the larger on every step.
  if (auto *Choice = llvm::dyn_cast<XITEExpr>(Norm.get()))
    if (llvm::isa<XIntConstant>(Choice->getElse().get()) &&
        llvm::isa<XIntConstant>(Choice->getThen().get())) {
      // Either constant may hold after the step, so the larger covers both: a choice between 3 and
      // 7 becomes 7 plus 0. The variables of the condition need not be looked at.
      Result.kind = AnUpdate::reset;
      Result.resetPart = XACIExpr::createMax(
          Choice->getElse()->getType(), Choice->getElse(), Choice->getThen());
      Result.incrementPart = XIntConstant::create(0);
      return Result;
    }

  // Keeps what a step sets apart from what it adds. Take the norm x - y, with x set to n + 2 and y
  // raised by 1. ResetSubst maps x to n, which gives n - y; IncrementSubst maps x to 2 and y to 1,
  // which adds 2 - 1 = 1. Together that is n - y + 1, the same as (n + 2) - (y + 1).
  Handle<XSubstitution> ResetSubst = XSubstitution::create();
  Handle<XSubstitution> IncrementSubst = XSubstitution::create();
  // Every changed variable to its new value.
  Handle<XSubstitution> FullSubst = XSubstitution::create();
  // Variables that are raised but not reset. Only they need the later test for a place inside an
  // index, since a reset variable found there gets its whole new value through ResetSubst.
  VariableSet IncrementOnly;
  bool Changed = false;
  bool HasReset = false;
  for (; First != Last; ++First) {
    Handle<XVariable const> const &V = *First;
    if (debugging())
      llvm::outs() << "v: " << Term(V) << "\n";
    Handle<AnUpdate const> U = getUpdate(T, V);
    if (U->kind == AnUpdate::unchanged)
      continue;
    Changed = true;
    FullSubst->insert(
        V, XACExpr::createSum(V->getType(),
                              U->kind == AnUpdate::increment ? Term(V)
                                                             : U->resetPart,
                              U->incrementPart));
    if (U->kind == AnUpdate::increment) {
      IncrementOnly.insert(V);
      IncrementSubst->insert(V, U->incrementPart);
      continue;
    }
    Handle<XVariable const> Single[] = {V};
    VariableAppearsInNonIntExpr Inside(Single, Single + 1);
    // True means V stands in no such place; the fresh checker starts at depth 0, so the direct
    // visit is valid. For a[i] with i set to n + 1 the answer is false, and i is replaced by the
    // whole sum.
    if (Inside.visitXTerm(Norm)) {
      ResetSubst->insert(V, U->resetPart);
      IncrementSubst->insert(V, U->incrementPart);
    } else {
      // Inside an index the added amount cannot be split off.
      ResetSubst->insert(V, XACExpr::createSum(U->resetPart->getType(),
                                               U->resetPart, U->incrementPart));
    }
    HasReset = true;
  }
  if (!Changed)
    return Result;

  // Resets and increments sum up only where the changed variables stand
  // linearly; elsewhere (i % 5, i × i, i << 2) the new value is bounded as a
  // whole.
  auto ChangedHere = [&](Term const &X) {
    for (auto const &Binding : FullSubst->bindings)
      if (VarInExpr(X, Binding.first))
        return true;
    return false;
  };
  // If i is raised by 1, i * i grows by 2 * i + 1, which differs from step to step. So the new
  // value (i + 1) * (i + 1) is bounded and the norm counts as reset to that bound plus 0.
  if (MonotoneTermBounds::hasNonLinearChange(Norm, ChangedHere)) {
    Term NewValue =
        required(simplifier.apply(instantiate(Norm, FullSubst), 0),
                 Failure::AbstractionFailed4);
    Result.kind = AnUpdate::reset;
    Result.resetPart = required(boundChangingTerm(NewValue),
                                Failure::UpdateNotClassifiable);
    Result.incrementPart = XIntConstant::create(0);
    return Result;
  }

  VariableAppearsInNonIntExpr IncrementInside(IncrementOnly.begin(),
                                              IncrementOnly.end());
  // An increment that is not known on entry is replaced by its upper bound.
  auto boundedIncrement = [&](Term Increment) {
    // One accepting checker is enough, and an unset checker accepts nothing. With neither set,
    // even a constant increment goes through ExpressionUpperBound.
    bool Known =
        (initialValueChecker && initialValueChecker->check(Increment)) ||
        (constantChecker && constantChecker->check(Increment));
    if (!Known) {
      // What the norm grows by comes from elsewhere: a source.
      Increment = ExpressionUpperBound(Increment, Reach::Source);
      if (environment->result)
        ++environment->result->nrOfInvariants;
    }
    return Increment;
  };
  // What the increments add to the norm, on top of its reset value.
  auto increment = [&] {
    Term Change =
        required(changeOf(Norm, IncrementSubst), Failure::AbstractionFailed4);
    return required(simplifier.apply(Change, 0), Failure::AbstractionFailed4);
  };

  if (HasReset) {
    Term ResetValue =
        required(simplifier.apply(instantiate(Norm, ResetSubst), 0),
                 Failure::AbstractionFailed4);
    // A norm that is also reset does not fall back on Range terms, so an incremented variable
    // inside an index ends the computation here.
    if (IncrementInside.check(Norm))
      throw new Failure(Failure::AbstractionFailed2);
    Term Increment = increment();
    if (debugging()) {
      llvm::outs() << "expr: " << Norm << "\n";
      llvm::outs() << "reset: " << ResetValue << "\n";
      llvm::outs() << "increment: " << Increment << "\n";
    }
    Result.kind = AnUpdate::reset;
    Result.resetPart = ResetValue;
    Result.incrementPart = boundedIncrement(Increment);
    return Result;
  }

  // Without a reset the old norm carries over, and only the added amount is recorded.
  if (!IncrementInside.check(Norm)) {
    Result.kind = AnUpdate::increment;
    Result.incrementPart = boundedIncrement(increment());
    return Result;
  }

  // An incremented variable inside an index: the norm is over-approximated
  // by Range terms in place of that variable.
  RangeBoundVariablesInNonIntExpr Ranges(this, IncrementOnly.begin(),
                                         IncrementOnly.end());
  // With i between 0 and 9, a[i] becomes a[Range(0, 9)].
  Term Ranged = required(Ranges.visitXTerm(Norm), Failure::AbstractionFailed3);
  // The Range visitor does not raise its depth for getelementptr terms or divisions, so a variable
  // may still stand inside one. The integer form turns a getelementptr over p and i into a sum
  // with i as a plain operand, which passes the second check; i / 2 still fails it.
  if (IncrementInside.check(Ranged)) {
    PointersToIntegerShadows IntegerForm(environment, program);
    Term Integers = IntegerForm.visitXTerm(Ranged);
    if (Integers)
      Integers = XCastOptimizer().visitXTerm(Integers);
    // A pointer without integer form leaves no term to go on with.
    Ranged = required(Integers, Failure::AbstractionFailed3);
    if (IncrementInside.check(Ranged))
      throw new Failure(Failure::AbstractionFailed3);
  }
  Result.kind = AnUpdate::reset;
  Result.resetPart = Ranged;
  Result.incrementPart = XIntConstant::create(0);
  return Result;
}

// The template's body is in this source file, so callers elsewhere link against this
// instantiation. Another iterator type needs a line of its own here.
template AnUpdate TheBound3::getUpdate<TheBound3::VariableSet::const_iterator>(
    Transition const &, Term const &, TheBound3::VariableSet::const_iterator,
    TheBound3::VariableSet::const_iterator);

std::function<bool(Term const &)> TheBound3::changesInNest() {
  // The checkers are read at each call, not when the function is made, so this object must outlive
  // the function. With neither checker set, every term counts as changing.
  return [this](Term const &X) {
    return !(initialValueChecker && initialValueChecker->check(X)) &&
           !(constantChecker && constantChecker->check(X));
  };
}

Term TheBound3::boundChangingTerm(Term const &T) {
  MonotoneTermBounds Bounds(
      changesInNest(),
      [this](Term const &X, bool Upper) -> Term {
        // A Failure thrown while bounding from above is not caught here and passes on to the
        // caller, unlike one from a lower bound.
        if (Upper)
          return simplifier.apply(ExpressionUpperBound(X), 0);
        // A lower bound is asked only to learn a sign: without one the
        // term has no bound, which the caller reports.
        try {
          // A lower bound is the negated upper bound of the negation: for X in 3..9, -X is at most
          // -3, and negating that gives 3.
          return simplifier.apply(
              XNegate::create(X->getType(), ExpressionUpperBound(XNegate::create(
                                                X->getType(), X))),
              0);
        } catch (Failure *E) {
          delete E;
          return Term();
        }
      });
  Term Bound = Bounds.upper(T);
  return Bound ? simplifier.apply(Bound, 0) : Bound;
}

// The first argument is the upper bound of -V, that is, the negated lower end: V in 3..9 gives
// Range(-3, 9).
Term TheBound3::getRange(XType const *Type, Handle<XVariable const> const &V) {
  // One function variable is kept per type, because the call must have the type of the variable it
  // replaces. Later requests for that type reuse it.
  Handle<XVariable const> &Range = rangeVariables[Type];
  if (!Range) {
    XType const *Int = typeManager->getIntegerType();
    XType const *Arguments[] = {Int, Int};
    XFunctionType const *FunctionType =
        typeManager->getFunctionType(Arguments, Arguments + 2, Type, false);
    Range = XVariable::create(FunctionType, true, "Range");
  }
  Term Bounds[] = {ExpressionUpperBound(XNegate::create(V->getType(), V)),
                   ExpressionUpperBound(V)};
  return XFunctionApp::create(Range, Bounds, Bounds + 2,
                              Handle<XMemoryState>());
}

} // namespace library
} // namespace mirzel
