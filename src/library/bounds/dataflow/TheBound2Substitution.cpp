//===- TheBound2Substitution.cpp - Bounds of terms ------------------------===//
//
// A term is bounded by replacing each of its variables with the bound that
// fits its position: an upper bound where the term grows with the variable,
// a lower bound where it shrinks, a range where it can move either way. The
// bounds come from the cached variable bounds of the data-flow method or
// from the guards of one transition.
//
//===----------------------------------------------------------------------===//

#include "library/bounds/dataflow/TheBound2.h"

#include "common/MirzelConfig.h"
#include "library/analysis/ComputationEnvironment.h"
#include "library/program/ArtificialXTerms.h"
#include "library/program/MonotoneTermBounds.h"
#include "library/solver/EquationNormalizer.h"
#include "library/terms/UnsupportedComputationException.h"

#include "llvm/Support/Casting.h"
#include "llvm/Support/raw_ostream.h"

#include <list>
#include <vector>

namespace mirzel {
namespace library {

namespace {

// Rewrites a term into a bound of itself by walking it with a current direction, which flips under
// a subtraction or negation and becomes both directions where growth is unknown. getBound feeds
// the visitor the cached variable bounds, while the condition substitution feeds it bounds read
// off guards that were first normalized to left <= right and cached per transition. An empty
// handle means no bound and travels up to the caller; an unsupported kind of term throws, which
// both entry points turn into an empty result. Nested visits share the direction and the array
// flag, so a visit that changes them restores them before returning.
typedef std::map<Handle<XVariable const>, Handle<TheBound2::MetaVariableBound>>
    MetaBoundMap;

/// Replaces the variables of a term by their bounds, tracking the direction
/// (polarity) through the term. A strict rewrite: a part without a bound
/// makes the whole term unbounded (every summand and factor is needed); kinds
/// that cannot be bounded throw UnsupportedComputationException.
class VariableBoundSubstitutor : public XTermXTermVisitor {
public:
  using XTermXTermVisitor::_visitXTerm;

  // Keeps plain pointers to the checker, the environment, the simplifier and the four maps, so all
  // of them must outlive the visitor. The callers use it as a local object for a single term.
  VariableBoundSubstitutor(BoundModus Modus, TermChecker *Checker,
                           ComputationEnvironment *Environment,
                           XTermSimplifier *Simplifier,
                           TheBound2::VariableBoundMap *Upper,
                           TheBound2::VariableBoundMap *Lower,
                           MetaBoundMap *UpperMeta, MetaBoundMap *LowerMeta,
                           bool BoundsRequired)
      : XTermXTermVisitor(/*Strict=*/true), modus(Modus), checker(Checker),
        environment(Environment), simplifier(Simplifier), upperBounds(Upper),
        lowerBounds(Lower), upperMetaBounds(UpperMeta),
        lowerMetaBounds(LowerMeta), boundsRequired(BoundsRequired) {}

  Handle<XTerm const> visitXTerm(Handle<XTerm const> T) override {
    return XTermXTermVisitor::visitXTerm(T);
  }

  Handle<XTerm const> visitXConstant(Handle<XConstant const> T) override {
    return T;
  }
  Handle<XTerm const> visitXVariable(Handle<XVariable const> T) override;
  Handle<XTerm const> visitXArrayAccess(Handle<XArrayAccess const> T) override;
  Handle<XTerm const> visitXTupleAccess(Handle<XTupleAccess const> T) override;
  Handle<XTerm const> visitXACIExpr(Handle<XACIExpr const> T) override;
  Handle<XTerm const>
  visitXBinaryOpExpr(Handle<XBinaryOpExpr const> T) override;
  Handle<XTerm const> visitXCmpExpr(Handle<XCmpExpr const> T) override {
    throw UnsupportedComputationException("not implemented visitXCmpExpr", T);
  }
  Handle<XTerm const>
  visitXGetElementPtr(Handle<XGetElementPtr const> T) override;
  Handle<XTerm const> visitXITEExpr(Handle<XITEExpr const> T) override;
  Handle<XTerm const> visitXNot(Handle<XNot const> T) override {
    throw UnsupportedComputationException("not implemented visitXNot", T);
  }
  Handle<XTerm const> visitXFunctionApp(Handle<XFunctionApp const> T) override;
  Handle<XTerm const>
  visitXArrayAccessIndex(Handle<XArrayAccessIndex const> T) override {
    // A term the checker accepts is its own bound in either direction, so it stays as it is; only
    // a rejected one is beyond this visitor.
    if (checker->check(T))
      return T;
    throw UnsupportedComputationException(
        "not implemented visitXArrayAccessIndex", T);
  }
  Handle<XTerm const> visitXDSAccessDS(Handle<XDSAccessDS const> T) override {
    if (checker->check(T))
      return T;
    throw UnsupportedComputationException("not implemented visitXDSAccessDS",
                                          T);
  }
  Handle<XTerm const> visitXNegate(Handle<XNegate const> T) override;
  Handle<XTerm const> visitXAssocExpr(Handle<XACExpr const> T) override;

  /// A visit in direction D that reports an empty term or result.
  Handle<XTerm const> _visitXTerm(Handle<XTerm const> T, BoundModus D);

  // The direction wanted at the position being visited. An exception skips the restoring in
  // visitIn, so a visitor that has thrown must not be used for another term.
  BoundModus modus;
  TermChecker *checker;
  ComputationEnvironment *environment;
  XTermSimplifier *simplifier;
  TheBound2::VariableBoundMap *upperBounds;
  TheBound2::VariableBoundMap *lowerBounds;
  MetaBoundMap *upperMetaBounds;
  MetaBoundMap *lowerMetaBounds;
  /// A pointer variable could not be bounded.
  bool failed = false;
  /// Every variable the checker rejects is expected to have a bound.
  bool boundsRequired;
  // True while the base of an array access is visited. A Deref met then yields just its bounded
  // argument, because the access around it adds its own Deref, Max or Min.
  bool insideArrayAccess = false;

private:
  /// A visit in direction D.
  Handle<XTerm const> visitIn(Handle<XTerm const> const &T, BoundModus D) {
    // The old direction is put back after the visit, so siblings visited later by the same parent
    // still see the parent's direction.
    BoundModus Saved = modus;
    modus = D;
    Handle<XTerm const> Result = visitXTerm(T);
    modus = Saved;
    return Result;
  }
  /// T, which is not linear in its variables, bounded through the bounds of
  /// its parts where it is monotone in them; empty otherwise.
  Handle<XTerm const> monotoneBound(Handle<XTerm const> const &T);
  /// "Max"(T) in an upper-bound position, "Min"(T) otherwise.
  Handle<XTerm const> getMinMax(Handle<XTerm const> T);
  /// The bound of a non-pointer variable in one direction; the variable
  /// itself when none is stored.
  Handle<XTerm const> storedBound(Handle<XVariable const> const &X,
                                  TheBound2::VariableBoundMap *Bounds);
  Handle<XTerm const> pointerBound(Handle<XVariable const> const &X);
  void getPointerResets(Handle<XVariable const> const &X, TheBound2::TermSet &R,
                        MetaBoundMap const &Metas) const;
  Handle<XTerm const> getPointerBound(Handle<XVariable const> const &X,
                                      Handle<XTerm const> Offset,
                                      MetaBoundMap const &Metas);
};

Handle<XTerm const> VariableBoundSubstitutor::_visitXTerm(Handle<XTerm const> T,
                                                          BoundModus D) {
  if (!T) {
    llvm::outs() << "TERM IS NULL\n";
    return T;
  }
  Handle<XTerm const> Result = visitIn(T, D);
  if (!Result)
    llvm::outs() << "BOUNDED iS NOULL FOR " << T << "\n";
  return Result;
}

Handle<XTerm const> VariableBoundSubstitutor::getMinMax(Handle<XTerm const> T) {
  ArtificialXTerms &Artificial = environment->artificialXTerms;
  // An extreme over the loops is one value while they run: its own extreme
  // is itself (Min(Min(x)) would name nothing a reader could evaluate).
  if (Artificial.isMinMax(T))
    return T;
  XTypeManager &Types = *environment->typeManager;
  // The symbol is typed by its argument, as a function from the type of T to integer, and is
  // looked up among the Max or Min functions of the environment.
  XType const *FunType =
      Types.getFunctionType(T->getType(), Types.getIntegerType(), false);
  Handle<XVariable const> Symbol =
      modus == modusUpper
          ? Artificial.getFunctionVariable(Artificial.getMaxFunctions(),
                                           FunType, "Max")
          : Artificial.getFunctionVariable(Artificial.getMinFunctions(),
                                           FunType, "Min");
  return XFunctionApp::create(Symbol, T);
}

Handle<XTerm const>
VariableBoundSubstitutor::storedBound(Handle<XVariable const> const &X,
                                      TheBound2::VariableBoundMap *Bounds) {
  // A missing entry and an empty one differ. An entry may hold an empty handle when a computation
  // ended without a bound; that handle is returned and makes the whole term unbounded, while a
  // missing entry gives back X itself.
  auto Found = Bounds->find(X);
  if (Found != Bounds->end())
    return Found->second;
  if (boundsRequired)
    llvm::outs() << "bound not already computed for " << Handle<XTerm const>(X)
                 << "\n";
  return X;
}

// The checker is asked first, so an accepted variable is kept even if it is a pointer. Other
// pointers are bounded by base and offset from the meta bounds, and the rest by the stored bound
// of the current direction.
Handle<XTerm const>
VariableBoundSubstitutor::visitXVariable(Handle<XVariable const> T) {
  if (checker->check(T))
    return T;
  if (dataflowmethod::isPointerType(T->getType()))
    return pointerBound(T);
  if (modus == modusUpper)
    return storedBound(T, upperBounds);
  if (modus == modusLower)
    return storedBound(T, lowerBounds);
  // Both directions are wanted here, so the variable becomes a range: a lower bound 0 and an upper
  // bound n give the range from 0 to n. One empty side makes the result empty.
  Handle<XTerm const> Lower = storedBound(T, lowerBounds);
  Handle<XTerm const> Upper = storedBound(T, upperBounds);
  if (!Lower || !Upper)
    return Handle<XTerm const>();
  return environment->artificialXTerms.createRange(Lower, Upper);
}

// Adds the reset values of X under all its ranking functions to R, without the transitions they
// happen on. R is left unchanged when Metas has no record for X, which the caller uses to try the
// other direction.
void VariableBoundSubstitutor::getPointerResets(
    Handle<XVariable const> const &X, TheBound2::TermSet &R,
    MetaBoundMap const &Metas) const {
  auto Found = Metas.find(X);
  if (Found == Metas.end() || !Found->second)
    return;
  for (Handle<TheBound2::VBUpdatesOverRF> const &U : Found->second->updates)
    for (auto const &Reset : U->resets)
      R.insert(Reset.first);
}

// Adds what the increments in Metas contribute to the offset already gathered from the resets: an
// increment term n and an offset 4 give n + 4. Without a record for X the offset is returned
// alone, which is empty if no reset had one.
Handle<XTerm const>
VariableBoundSubstitutor::getPointerBound(Handle<XVariable const> const &X,
                                          Handle<XTerm const> Offset,
                                          MetaBoundMap const &Metas) {
  Handle<XTerm const> Increment;
  auto Found = Metas.find(X);
  if (Found != Metas.end() && Found->second) {
    Increment = Found->second->getIncrementTerm(TheBound2::TransitionHandle());
    // A record without increments moves the pointer by nothing. The explicit 0 keeps the result
    // from being empty, which the caller would take for a missing bound.
    if (!Increment)
      Increment = XIntConstant::create(0);
    if (!boundsRequired && Increment->compare(X) == 0) {
      failed = true;
      return Handle<XTerm const>();
    }
  }
  if (!Increment)
    return Offset;
  if (!Offset)
    return Increment;
  return XACExpr::createSum(Increment->getType(), Increment, Offset);
}

// Describes a pointer by the objects it may have been reset to and the range of offsets from them.
// The bases come from the resets, and the ends of the range from the offsets of the resets plus
// the increments in each direction.
Handle<XTerm const>
VariableBoundSubstitutor::pointerBound(Handle<XVariable const> const &X) {
  ArtificialXTerms &Artificial = environment->artificialXTerms;
  Handle<XTerm const> Result;

  TheBound2::TermSet Resets;
  getPointerResets(X, Resets, *upperMetaBounds);
  // The resets of the lower record are a fallback, not an addition: they are read only when the
  // upper record supplies none.
  if (Resets.empty())
    getPointerResets(X, Resets, *lowerMetaBounds);

  if (Resets.empty() && !boundsRequired) {
    failed = true;
  } else {
    Handle<XTerm const> LowOffset, HighOffset;
    ArtificialXTerms::TermSet Bases;
    for (Handle<XTerm const> const &Reset : Resets) {
      // A reset that is no Array term is a base of its own and adds no offset. Since the bases
      // form a set, several resets to the same object count as one.
      if (!Artificial.isArray(Reset)) {
        Bases.insert(Reset);
        continue;
      }
      // An Array term carries its base, its low offset and its high offset in this order, so it is
      // taken apart and only its base goes into the set.
      std::vector<Handle<XTerm const>> const &Args =
          llvm::cast<XFunctionApp>(Reset.get())->getArguments();
      Bases.insert(Args[0]);
      LowOffset = LowOffset ? Handle<XTerm const>(XACExpr::createSum(
                                  LowOffset->getType(), LowOffset, Args[1]))
                            : Args[1];
      HighOffset = HighOffset ? Handle<XTerm const>(XACExpr::createSum(
                                    HighOffset->getType(), HighOffset, Args[2]))
                              : Args[2];
    }
    // One base is used directly; otherwise the bases are joined in an artificial set term that has
    // the pointer's type.
    Handle<XTerm const> Base = Bases.size() == 1
                                   ? *Bases.begin()
                                   : Artificial.createSet(Bases, X->getType());

    Handle<XTerm const> High = getPointerBound(X, HighOffset, *upperMetaBounds);
    Handle<XTerm const> Low =
        High ? getPointerBound(X, LowOffset, *lowerMetaBounds)
             : Handle<XTerm const>();
    if (High && Low) {
      // Simplifying first lets ends such as 2 - 2 be recognized as the constant 0 in the test that
      // follows.
      High = simplifier->apply(High, 0);
      Low = simplifier->apply(Low, 0);
      // A pointer that never leaves its base is the base itself. With ends 0 and n the result is
      // instead an Array term over the base from 0 to n.
      if (High->compare(Low) == 0 && dataflowmethod::isIntConstant(High, 0))
        Result = Base;
      else
        Result = Artificial.createArray(
            Base, static_cast<XPointerType const *>(X->getType())->getPointee(),
            Low, High);
    }
  }

  if (Result)
    return Result;
  // With optional bounds a pointer may stay in the term as it is; with required bounds the empty
  // result below makes the whole term unbounded.
  if (!boundsRequired)
    return X;
  llvm::outs() << Handle<XTerm const>(X) << " is null\n";
  return Result;
}

// Treats and, or, maximum and minimum, each in its own way: numeric and/or by monotoneBound,
// Boolean and/or with both directions for the operands, and maximum and minimum with the current
// direction, since they grow with each operand.
Handle<XTerm const>
VariableBoundSubstitutor::visitXACIExpr(Handle<XACIExpr const> T) {
  XACIExpr::OpCodes Op = T->getOpCode();
  // A bitwise and/or of numbers is no monotone function of its operands:
  // only their signs bound it.
  if ((Op == XACIExpr::AND || Op == XACIExpr::OR) &&
      !llvm::isa<XBooleanType>(T->getType()))
    return monotoneBound(T);
  if (Op == XACIExpr::AND || Op == XACIExpr::OR) {
    std::vector<Handle<XTerm const>> Operands;
    for (Handle<XTerm const> const &Operand : T->getOperands()) {
      // A Boolean value has no direction of growth, so each operand is bounded from both sides.
      // One operand without a bound ends the visit, because the combination of the others is a
      // different condition.
      Handle<XTerm const> New = _visitXTerm(Operand, modusUpperLower);
      if (!New)
        return New;
      Operands.push_back(New);
    }
    return XACIExpr::create(T->getType(), Op, Operands.begin(), Operands.end());
  }
  // A maximum is at least each operand and a minimum at most each, so an
  // operand without a bound may be left out only of a lower bound of a
  // maximum and of an upper bound of a minimum.
  bool MayDrop = (Op == XACIExpr::MAX && modus == modusLower) ||
                 (Op == XACIExpr::MIN && modus == modusUpper);
  // Operands that still count. For a lower bound of max(x, y) with x >= 3 and no bound for y, only
  // 3 is kept, and max(x, y) >= 3 holds whatever y is.
  std::vector<Handle<XTerm const>> Kept;
  bool Changed = false;
  for (Handle<XTerm const> const &Operand : T->getOperands()) {
    Handle<XTerm const> New = visitXTerm(Operand);
    if (!New) {
      if (!MayDrop)
        return New;
      Changed = true;
      continue;
    }
    if (New != Operand)
      Changed = true;
    Kept.push_back(New);
  }
  // Returning T itself when nothing changed lets parents detect this by comparing handles, and
  // saves building an equal term.
  if (!Changed)
    return T;
  // Each operand was dropped, so nothing is known about the result; a maximum or minimum of no
  // operands must not be built.
  if (Kept.empty())
    return Handle<XTerm const>();
  if (Kept.size() == 1)
    return Kept.front();
  return XACIExpr::create(T->getType(), Op, Kept.begin(), Kept.end());
}

// Used for products, numeric and/or and the binary operations other than a difference, where the
// direction for an operand depends on the signs of the others and cannot be fixed in advance.
Handle<XTerm const>
VariableBoundSubstitutor::monotoneBound(Handle<XTerm const> const &T) {
  if (checker->check(T))
    return T;
  // A range is built from two visits of the same term, one per direction. They come back to this
  // method with a single direction and so take the other path. The upper visit is skipped when the
  // lower one fails.
  if (modus == modusUpperLower) {
    Handle<XTerm const> Lower = visitIn(T, modusLower);
    Handle<XTerm const> Upper = Lower ? visitIn(T, modusUpper) : Lower;
    if (!Upper)
      return Upper;
    return environment->artificialXTerms.createRange(Lower, Upper);
  }
  // The first callback says which parts need a bound, namely those the checker rejects. The second
  // supplies the bound of a part in the direction asked for, simplified, or an empty handle when
  // there is none.
  MonotoneTermBounds Bounds(
      [this](Handle<XTerm const> const &X) { return !checker->check(X); },
      [this](Handle<XTerm const> const &X, bool Upper) {
        Handle<XTerm const> B = visitIn(X, Upper ? modusUpper : modusLower);
        return B ? simplifier->apply(B, 0) : B;
      });
  return Bounds.bound(T, modus == modusUpper);
}

// A product is not monotone without regard to signs: with x in -3..2 and y in -5..1 the largest x
// * y is 15, reached from the two lower bounds. The remaining operators go to the base visitor,
// which visits the operands in the current direction.
Handle<XTerm const>
VariableBoundSubstitutor::visitXAssocExpr(Handle<XACExpr const> T) {
  if (T->getOpCode() == XACExpr::PROD)
    return monotoneBound(T);
  return XTermXTermVisitor::visitXAssocExpr(T);
}

Handle<XTerm const>
VariableBoundSubstitutor::visitXBinaryOpExpr(Handle<XBinaryOpExpr const> T) {
  XBinaryOpExpr::OpCodes Op = T->getOpCode();
  // Only a difference is monotone in both operands whatever their signs.
  if (Op != XBinaryOpExpr::DIFF)
    return monotoneBound(T);
  // The right side is subtracted, so it is bounded the other way: with x <= 10 and y >= 3 the
  // upper bound of x - y is 10 - 3 = 7.
  Handle<XTerm const> Left = visitIn(T->getLeft(), modus);
  Handle<XTerm const> Right = visitIn(T->getRight(), oppositeModus(modus));
  if (Left == T->getLeft() && Right == T->getRight())
    return T;
  // Without a bound for one side the other side alone is no bound of the
  // whole: the upper bound of x - y is not the lower bound of y.
  if (!Left || !Right)
    return Handle<XTerm const>();
  return XBinaryOpExpr::create(T->getType(), Op, Left, Right,
                               XBinaryOpExpr::NONE);
}

// Bounds the operand in the opposite direction: from x >= 2 follows -x <= -2. An unchanged operand
// gives back T, and an operand without a bound gives an empty result.
Handle<XTerm const>
VariableBoundSubstitutor::visitXNegate(Handle<XNegate const> T) {
  Handle<XTerm const> Operand = visitIn(T->getOperand(), oppositeModus(modus));
  if (!Operand || Operand == T->getOperand())
    return Operand ? Handle<XTerm const>(T) : Operand;
  return XNegate::create(T->getType(), Operand);
}

Handle<XTerm const>
VariableBoundSubstitutor::visitXITEExpr(Handle<XITEExpr const> T) {
  Handle<XTerm const> Then = visitIn(T->getThen(), modus);
  Handle<XTerm const> Else = visitIn(T->getElse(), modus);
  // An accepted condition has the same value in the bound as in the term, so it still selects the
  // matching branch and may be kept around the bounded branches.
  if (checker->check(T->getCondition())) {
    if (!Then || !Else)
      return Handle<XTerm const>();
    return XITEExpr::create(T->getType(), T->getCondition(), Then, Else);
  }
  // When the condition is not accepted, either branch may be taken. A single direction is covered
  // by a maximum or a minimum below, but no term is built here for both at once.
  if (modus == modusUpperLower)
    throw UnsupportedComputationException("not implemented visitXITEExpr", T);
  if (!Then || !Else)
    return Handle<XTerm const>();
  // With branches bounded above by 3 and 8 the result is max(3, 8), which holds whichever branch
  // runs. For a lower bound the minimum plays this part, and both branches need a bound in either
  // case.
  if (modus == modusUpper)
    return XACIExpr::createMax(Then->getType(), Then, Else);
  return XACIExpr::createMin(Then->getType(), Then, Else);
}

// Bounds the tuple first and then takes the same field from the bound. An integer field is wrapped
// in Max or Min, since a bounded tuple may stand for several values.
Handle<XTerm const>
VariableBoundSubstitutor::visitXTupleAccess(Handle<XTupleAccess const> T) {
  if (checker->check(T))
    return T;
  Handle<XTerm const> Tuple = visitIn(T->getBase(), modus);
  if (!Tuple)
    return Tuple;
  // The bound of a tuple need not be a tuple any more, and a field can be taken only from a term
  // of tuple type.
  if (Tuple->getType()->getSubClassId() != XType::TupleTypeId)
    throw UnsupportedComputationException("not implemented visitXTupleAccess",
                                          T);
  Handle<XTerm const> Access =
      XTupleAccess::create(T->getType(), Tuple, T->getFieldNumber());
  if (dataflowmethod::isIntegerType(T->getType()))
    return getMinMax(Access);
  return Access;
}

// Bounds the array and the index separately and joins them: the upper bound of a[i] with i from 0
// to n is Max of the Array term over a from 0 to n.
Handle<XTerm const>
VariableBoundSubstitutor::visitXArrayAccess(Handle<XArrayAccess const> T) {
  // The earlier value is restored rather than false, because this access may itself lie in the
  // base of another one.
  bool Saved = insideArrayAccess;
  insideArrayAccess = true;
  Handle<XTerm const> Array = visitIn(T->getBase(), modus);
  insideArrayAccess = Saved;
  if (!Array)
    return Array;

  Handle<XTerm const> Bounded;
  // At index 0 the bounded base already names the element, so no Array term with the offsets 0 and
  // 0 is put around it.
  if (dataflowmethod::isIntConstant(T->getIndex(), 0)) {
    Bounded = Array;
  } else {
    // The contents do not grow with the index, so both ends of the index are needed whatever
    // direction the access itself is bounded in.
    Handle<XTerm const> Low = _visitXTerm(T->getIndex(), modusLower);
    Handle<XTerm const> High = _visitXTerm(T->getIndex(), modusUpper);
    if (!Low || !High)
      return Handle<XTerm const>();
    Bounded = environment->artificialXTerms.createArray(Array, T->getType(),
                                                        Low, High);
  }

  // Integers can be ordered, so the elements in reach are summed up by Max or Min. For other types
  // the bounded place is wrapped in a Deref function typed from the place to the element.
  if (dataflowmethod::isIntegerType(T->getType()))
    return getMinMax(Bounded);
  ArtificialXTerms &Artificial = environment->artificialXTerms;
  XType const *FunType = environment->typeManager->getFunctionType(
      Bounded->getType(), T->getType(), false);
  Handle<XVariable const> Deref = Artificial.getFunctionVariable(
      Artificial.getDerefFunctions(), FunType, "Deref");
  return XFunctionApp::create(Deref, Bounded);
}

// Bounds the base, if there is one, in the current direction and replaces the offset and each
// index by one term or a range. If any part has no bound, the address has none.
Handle<XTerm const>
VariableBoundSubstitutor::visitXGetElementPtr(Handle<XGetElementPtr const> T) {
  Handle<XTerm const> Base;
  if (T->getBase()) {
    Base = visitIn(T->getBase(), modus);
    if (!Base)
      return Base;
  }
  bool First = true;
  // Gives the accepted index itself, one term if both ends agree, or a range. While First is set,
  // an empty term or result is also reported; it is captured by reference, so clearing it after
  // the offset silences the later indices.
  auto boundIndex = [&](Handle<XTerm const> const &Index) {
    if (checker->check(Index))
      return Index;
    Handle<XTerm const> Low =
        First ? _visitXTerm(Index, modusLower) : visitIn(Index, modusLower);
    Handle<XTerm const> High =
        First ? _visitXTerm(Index, modusUpper) : visitIn(Index, modusUpper);
    if (!Low || !High)
      return Handle<XTerm const>();
    // An index with the bounds 4 and 4 stays the plain term 4. The handles are compared first,
    // which spares the structural comparison.
    if (Low == High || Low->compare(High) == 0)
      return Low;
    return environment->artificialXTerms.createRange(Low, High);
  };
  Handle<XTerm const> Offset = boundIndex(T->getOffset());
  if (!Offset)
    return Offset;
  First = false;
  std::list<Handle<XTerm const>> Indices;
  for (Handle<XTerm const> const &Index : T->getIndices()) {
    Handle<XTerm const> New = boundIndex(Index);
    if (!New)
      return New;
    Indices.push_back(New);
  }
  return XGetElementPtr::create(T->getType(), Base, Offset, Indices);
}

// Tells the artificial functions apart before it treats an application as an unknown function. The
// Deref test must precede the checker, or an accepted Deref in the base of an array access would
// keep its symbol.
Handle<XTerm const>
VariableBoundSubstitutor::visitXFunctionApp(Handle<XFunctionApp const> T) {
  ArtificialXTerms &Artificial = environment->artificialXTerms;
  std::vector<Handle<XTerm const>> const &Args = T->getArguments();

  if (Artificial.isDeref(T)) {
    Handle<XTerm const> Argument = visitIn(Args[0], modus);
    if (!Argument || insideArrayAccess)
      return Argument;
    return XFunctionApp::create(T->getFunction(), Argument);
  }
  if (checker->check(T))
    return T;

  // The range may only widen: the low end is bounded from below and the high end from above,
  // whatever the current direction. With i >= 0 and j <= n the offsets i and j become 0 and n.
  if (Artificial.isArray(T)) {
    bool Saved = insideArrayAccess;
    // The parts of an Array term are terms of their own, so a Deref within them must keep its
    // symbol even if the Array term lies in the base of an access.
    insideArrayAccess = false;
    Handle<XTerm const> Base = visitIn(Args[0], modus);
    Handle<XTerm const> Low = _visitXTerm(Args[1], modusLower);
    Handle<XTerm const> High = _visitXTerm(Args[2], modusUpper);
    insideArrayAccess = Saved;
    if (!Base || !Low || !High)
      return Handle<XTerm const>();
    std::vector<Handle<XTerm const>> NewArgs{Base, Low, High};
    return XFunctionApp::create(T->getFunction(), NewArgs.begin(),
                                NewArgs.end(), T->getMemoryState());
  }

  if (Artificial.isMinMax(T)) {
    bool Saved = insideArrayAccess;
    insideArrayAccess = false;
    Handle<XTerm const> Argument = visitIn(Args[0], modus);
    insideArrayAccess = Saved;
    if (!Argument)
      return Argument;
    // The new symbol follows the current direction and not the old symbol. A Max in a lower-bound
    // position thus becomes Min of the bounded argument, unless that argument is already a Max or
    // Min.
    return getMinMax(Argument);
  }

  // Only the arguments are replaced below, so the function symbol itself must already be a term
  // the checker accepts.
  if (!checker->check(T->getFunction()))
    throw UnsupportedComputationException("not implemented visitXFunctionApp",
                                          T);
  std::vector<Handle<XTerm const>> NewArgs;
  bool Changed = false;
  for (Handle<XTerm const> const &Arg : Args) {
    // Nothing is known about how the function grows with an argument, so each argument is bounded
    // from both sides.
    Handle<XTerm const> New = _visitXTerm(Arg, modusUpperLower);
    // The application to fewer arguments is another value altogether.
    if (!New)
      return New;
    if (New->compare(Arg) != 0)
      Changed = true;
    NewArgs.push_back(New);
  }
  Handle<XTerm const> Application = XFunctionApp::create(
      T->getFunction(), NewArgs.begin(), NewArgs.end(), T->getMemoryState());
  // With replaced arguments the application stands for the values over whole ranges, and Max or
  // Min picks the extreme one. With equal arguments it is still one value.
  if (Changed)
    return getMinMax(Application);
  return Application;
}

void warnSubstitutionFailed(UnsupportedComputationException const &E) {
  if (getMirzelConfig()->warningLevel > 0)
    llvm::outs() << "TB2:  VariableBoundSubstitutor: " << E.what() << "\n";
}

} // namespace

// Only reads the cached bounds and computes none. computeVariableBound calls it last, after
// bounding each variable of the term in the directions it needs; a variable without an entry would
// remain in the result.
Handle<XTerm const> TheBound2::getBound(BoundModus Modus,
                                        Handle<XTerm const> Term) {
  if (!Term)
    return Term;
  VariableBoundSubstitutor Substitutor(
      Modus, initialValueChecker, environment, &simplifier,
      &upperVariableBounds, &lowerVariableBounds, &upperMetaVariableBounds,
      &lowerMetaVariableBounds, true);
  Handle<XTerm const> Result;
  try {
    Result = Substitutor.visitXTerm(Term);
  } catch (UnsupportedComputationException &E) {
    warnSubstitutionFailed(E);
    return Handle<XTerm const>();
  }
  if (Substitutor.failed)
    return Handle<XTerm const>();
  return Result;
}

//===----------------------------------------------------------------------===//
// Condition bounds
//===----------------------------------------------------------------------===//

Handle<XTerm const>
TheBound2::ConditionBoundSubstitution::normalize(Handle<XTerm const> T) {
  // Brings a comparison to the form l <= r, with the terms the checker rejects on the left and the
  // accepted ones on the right. The result is empty if the guard cannot be split or has no such
  // form.
  EquationNormalizer Normalizer(checker);
  Normalizer.apply(T, true);
  if (Normalizer.failed)
    return Handle<XTerm const>();
  Handle<XTerm const> Left = Normalizer.variablePart;
  Handle<XTerm const> Right = Normalizer.constantPart;
  // The normalizer leaves a side empty when nothing belongs there, and that side then counts as 0.
  if (!Left)
    Left = XIntConstant::create(0);
  if (!Right)
    Right = XIntConstant::create(0);

  Handle<XTerm const> Normalized;
  switch (Normalizer.op) {
  case XCmpExpr::LE:
    Normalized = XCmpExpr::createLE(Left, Right);
    break;
  case XCmpExpr::GE:
    Normalized =
        XCmpExpr::createLE(XNegate::create(Left), XNegate::create(Right));
    break;
  // Negating both sides turns l > r into -l < -r, which the next case finishes: x > 5 becomes -x <
  // -5 and then -x <= -6, that is x >= 6.
  case XCmpExpr::GT:
    Left = XNegate::create(Left);
    Right = XNegate::create(Right);
    [[fallthrough]];
  case XCmpExpr::LT:
    // l < r is l <= r - 1 only over the integers.
    if (!dataflowmethod::isIntegerType(Right->getType()))
      return Handle<XTerm const>();
    Normalized = XCmpExpr::createLE(
        Left,
        XBinaryOpExpr::create(Right->getType(), XBinaryOpExpr::DIFF, Right,
                              XIntConstant::create(1), XBinaryOpExpr::NONE));
    break;
  case XCmpExpr::EQ:
  case XCmpExpr::NEQ:
    return Handle<XTerm const>();
  }
  return simplifier->apply(Normalized, 0);
}

// Computes the usable guards of a transition once and returns a reference into the cache. A
// transition without usable guards is cached as well, with an empty set.
TheBound2::ConditionBoundSubstitution::ConditionSet const &
TheBound2::ConditionBoundSubstitution::getNormalizedConditions(
    TransitionHandle Transition) {
  auto Cached = normalizedConditions.find(Transition);
  if (Cached != normalizedConditions.end())
    return Cached->second;

  ConditionSet &Conditions = normalizedConditions[Transition];
  auto add = [&](Handle<XTerm const> const &Guard) {
    Handle<XTerm const> Normalized = normalize(Guard);
    // Simplifying may turn a comparison into some other term, for instance a constant truth value;
    // only what is still a comparison is kept.
    if (Normalized && llvm::isa<XCmpExpr>(Normalized.get()))
      Conditions.insert(Handle<XCmpExpr const>(Normalized));
  };
  for (Handle<XTerm const> const &Guard : Transition->guardTerms) {
    if (auto *Combined = llvm::dyn_cast<XACIExpr>(Guard.get())) {
      // Every part of a conjunction holds on the transition and can serve alone. Of the other
      // combinations, such as a disjunction, no single part is known to hold, so they are skipped.
      if (Combined->getOpCode() == XACIExpr::AND)
        for (Handle<XTerm const> const &Conjunct : Combined->getOperands())
          add(Conjunct);
      continue;
    }
    add(Guard);
  }
  return Conditions;
}

Handle<XTerm const> TheBound2::ConditionBoundSubstitution::findBound(
    Handle<XVariable const> X, BoundModus Modus,
    ConditionSet const &Conditions) {
  Handle<XTerm const> Result;
  // Accepts the terms free of X. Used as the checker of the normalizer, it makes X the only
  // variable part and treats other program variables as constant.
  VariableChecker WithoutX(X);
  for (Handle<XCmpExpr const> const &Condition : Conditions) {
    EquationNormalizer Normalizer(&WithoutX);
    Normalizer.apply(Condition->getLeft(), true);
    if (Normalizer.failed || !Normalizer.variablePart)
      continue;
    Handle<XTerm const> V = Normalizer.variablePart;
    Handle<XTerm const> K = Normalizer.constantPart;
    bool Negated = false;
    // The sign decides what the condition can give: x <= r bounds x from above, -x <= r bounds it
    // from below. The sign is stripped here so that the bare variable can be compared.
    if (auto *Negation = llvm::dyn_cast<XNegate>(V.get())) {
      V = Negation->getOperand();
      Negated = true;
    }
    bool Matches =
        V.get() == X.get() ||
        (V->getSubClassId() == X->getSubClassId() && V->_compare(X.get()) == 0);
    if (!Matches)
      if (auto *Cast = llvm::dyn_cast<XCastExpr>(V.get()))
        Matches = Cast->getOperand()->compare(X) == 0;
    // A condition whose sign does not fit the wanted direction is passed over. A request for both
    // directions matches nothing, so callers ask for each one separately.
    if (!Matches || Negated != (Modus == modusLower) ||
        Modus == modusUpperLower)
      continue;
    // x must be a summand of its own: what the split leaves of the left
    // side must be free of x (in x - 3x <= r the side is -2x).
    Handle<XTerm const> Split =
        Negated ? Handle<XTerm const>(XNegate::create(V)) : V;
    if (K)
      Split = XACExpr::createSum(Split->getType(), Split, K);
    Handle<XTerm const> Rest = simplifier->apply(
        XBinaryOpExpr::create(Split->getType(), XBinaryOpExpr::DIFF,
                              Condition->getLeft(), Split, XBinaryOpExpr::NONE),
        0);
    if (!Rest || !WithoutX.check(Rest))
      continue;

    Handle<XTerm const> Right = Condition->getRight();
    // The remaining summands join the right side: with x on the left, K = y and Right = 5, the
    // upper bound is y + 5.
    Handle<XTerm const> Bound =
        K ? Handle<XTerm const>(XACExpr::createSum(Right->getType(), K, Right))
          : Right;
    // From -x <= r + k follows x >= -(r + k).
    if (Modus == modusLower)
      Bound = XNegate::create(Bound);
    Result = simplifier->apply(Bound, 0);
    // A bound made only of accepted terms ends the search. Otherwise the search goes on, and the
    // last bound found is returned even if it still contains other variables.
    if (checker->check(Result))
      break;
  }
  if (Result && getMirzelConfig()->debugLevel > 1)
    llvm::outs() << " found conditional bound for " << Handle<XTerm const>(X)
                 << ": " << Result << "\n";
  return Result;
}

// Bounds a term by the guards of one transition. The result is empty when no variable of the term
// gains a bound, so a caller can tell that the guards did not help.
Handle<XTerm const> TheBound2::ConditionBoundSubstitution::apply(
    BoundModus Modus, Handle<XTerm const> Term, TransitionHandle Transition) {
  dataflowmethod::TermInfo Info(*checker, *environment, Modus);
  Info.apply(Term);
  if (Info.failed || !Info.hasVariable)
    return Handle<XTerm const>();
  ConditionSet const &Conditions = getNormalizedConditions(Transition);
  if (Conditions.empty())
    return Handle<XTerm const>();

  VariableBoundMap Upper, Lower;
  for (auto const &Entry : Info.variables) {
    Handle<XVariable const> const &X = Entry.first;
    // Inside a Boolean combination or an uninterpreted function a guard
    // bound says nothing about the term.
    if (Info.bitVariables.count(X) || Info.functionArgumentVariables.count(X))
      continue;
    // A variable that occurs in both directions takes part in both searches, and each bound found
    // is stored on its own; one missing side does not discard the other.
    if (Entry.second == modusUpper || Entry.second == modusUpperLower)
      if (Handle<XTerm const> B = findBound(X, modusUpper, Conditions))
        Upper[X] = B;
    if (Entry.second == modusLower || Entry.second == modusUpperLower)
      if (Handle<XTerm const> B = findBound(X, modusLower, Conditions))
        Lower[X] = B;
  }
  if (Upper.empty() && Lower.empty())
    return Handle<XTerm const>();

  // Guards give no resets or increments, so the meta maps are empty. With bounds marked as
  // optional, a variable without a guard bound stays in place: under x <= n the term x + y becomes
  // n + y.
  MetaBoundMap NoUpperMetas, NoLowerMetas;
  VariableBoundSubstitutor Substitutor(Modus, checker, environment, simplifier,
                                       &Upper, &Lower, &NoUpperMetas,
                                       &NoLowerMetas, false);
  try {
    return Substitutor.visitXTerm(Term);
  } catch (UnsupportedComputationException &E) {
    warnSubstitutionFailed(E);
    return Handle<XTerm const>();
  }
}

} // namespace library
} // namespace mirzel
