//===- ArtificialTermSimplifier.cpp - Normal form of "Set" terms ----------===//

#include "library/solver/ArtificialTermSimplifier.h"

#include "library/terms/XACExpr.h"
#include "library/terms/XAccessExprs.h"
#include "library/terms/XOperatorExprs.h"
#include "library/terms/XVariable.h"

#include "llvm/Support/Casting.h"
#include "llvm/Support/raw_ostream.h"

namespace mirzel {
namespace library {

namespace {

/// Whether a term contains a "Set" application (the applied symbols are not
/// asked: they are variables).
class ContainsSet : public XTermBooleanOrVisitor {
public:
  explicit ContainsSet(ArtificialXTerms *artificialTerms)
      : artificialTerms(artificialTerms) {}
  ~ContainsSet() override = default;

  bool visitXConstant(Handle<XConstant const>) override { return false; }
  bool visitXVariable(Handle<XVariable const>) override { return false; }
  // A "Set" answers for itself; its arguments are searched only when the application is of another
  // symbol, and the search ends at the first hit.
  bool visitXFunctionApp(Handle<XFunctionApp const> T) override {
    if (artificialTerms->isSet(T))
      return true;
    for (Handle<XTerm const> const &Arg : T->getArguments())
      if (visitXTerm(Arg))
        return true;
    return false;
  }
  bool visitXTerm(Handle<XTerm const> T) override { return _visitXTerm(T); }

private:
  ArtificialXTerms *artificialTerms;
};

// T must not be null, as dyn_cast requires. Terms that are not variables give false, even if they
// wrap a null pointer.
bool isNullPointerVariable(XTerm const *T) {
  auto const *V = llvm::dyn_cast<XVariable>(T);
  return V && V->isNullPointer();
}

} // namespace

//===----------------------------------------------------------------------===//
// Placeholder variables
//===----------------------------------------------------------------------===//

Handle<XVariable const> createPointerSubstitution(ArtificialXTerms &artificial,
                                                  XType const *type) {
  // The variable `_` stands for whichever pointer is being followed. Steps are written over it, so
  // one step such as `_.f` can be shared by all bases.
  return artificial.getFunctionVariable(
      artificial.getPointerSubstitutionVariables(), type, "_");
}

//===----------------------------------------------------------------------===//
// Rewriter
//===----------------------------------------------------------------------===//

ArtificialXTermSimplifier::~ArtificialXTermSimplifier() = default;

Handle<XTerm const>
ArtificialXTermSimplifier::visitXTerm(Handle<XTerm const> T) {
  return _visitXTerm(T);
}

Handle<XTerm const>
ArtificialXTermSimplifier::visitXConstant(Handle<XConstant const> T) {
  return T;
}

Handle<XTerm const>
ArtificialXTermSimplifier::visitXVariable(Handle<XVariable const> T) {
  return T;
}

// Splits the arguments of a "Set" into bases, where a traversal starts, and steps, which lead from
// one element to the next, and merges both into pointerSteps. The result is then rebuilt from that
// map, not from the arguments. Starting with an empty map, Set(Set(p, _.f), _.g) first records p
// with {_.f}; the outer call adds _.g, and the result is one flat set of p, _.f and _.g.
Handle<XTerm const>
ArtificialXTermSimplifier::visitXFunctionApp(Handle<XFunctionApp const> T) {
  if (!artificialTerms->isSet(T))
    return XTermXTermVisitor::visitXFunctionApp(T);

  TermSet steps, bases;
  for (Handle<XTerm const> const &A : T->getArguments()) {
    // A null pointer is neither a base nor a step, so Set(null, p) is treated like Set(p).
    if (isNullPointerVariable(A.get()))
      continue;
    Handle<XTerm const> R;
    // Two shapes count as field steps and are kept unrewritten: a field directly on the
    // placeholder, and a field of an array element whose array is a "Deref" of the placeholder.
    // The index of that element is not restricted.
    auto const *Field = llvm::dyn_cast<XTupleAccess>(A.get());
    auto const *Element =
        Field ? llvm::dyn_cast<XArrayAccess>(Field->getBase().get()) : nullptr;
    auto const *Sum = llvm::dyn_cast<XACExpr>(A.get());
    if (Field && artificialTerms->isPointerSubstitution(Field->getBase())) {
      // A field of the pointer being followed.
      steps.insert(A);
      continue;
    }
    if (Element && artificialTerms->isDeref(Element->getBase()) &&
        artificialTerms->isPointerSubstitution(
            llvm::cast<XFunctionApp>(Element->getBase().get())
                ->getArguments()
                .front())) {
      llvm::outs() << A << " is pointer op\n";
      steps.insert(A);
      continue;
    }
    if (Sum && Sum->getNumOperands() >= 2) {
      // Pointer arithmetic: the base, and the step `_ * s`. Further operands
      // are not read.
      auto It = Sum->begin();
      // With the operands p and 8 in this order, p becomes a base and `_ * 8` a step. Only the
      // first operand is rewritten, and the placeholder takes the type of its rewritten form. If
      // that rewriting yields nothing, no step is recorded either.
      Handle<XTerm const> F = *It++;
      Handle<XTerm const> S = *It;
      R = visitXTerm(F);
      if (R)
        steps.insert(XACExpr::create(
            A->getType(), XACExpr::PROD,
            createPointerSubstitution(*artificialTerms, R->getType()), S));
    } else {
      R = visitXTerm(A);
    }
    // A part that cannot be rewritten has no base to record. A nested set
    // has brought its own bases into pointerSteps already.
    if (R && !artificialTerms->isSet(R))
      bases.insert(R);
  }

  // This loop creates the entry of each new base, even when there are no steps, and so comes
  // before the one that extends all entries. That second loop also reaches the bases that nested
  // sets recorded, which are not in `bases`.
  for (Handle<XTerm const> const &B : bases)
    pointerSteps[B].insert(steps.begin(), steps.end());
  for (auto &Entry : pointerSteps)
    Entry.second.insert(steps.begin(), steps.end());

  // The set takes the result type of the applied symbol when that has a function type, and
  // otherwise the type of the term.
  XType const *ResultType = T->getType();
  if (auto const *FunType =
          llvm::dyn_cast<XFunctionType>(T->getFunction()->getType()))
    ResultType = FunType->getResultType();
  Handle<XTerm const> Result = getSet(ResultType);
  llvm::outs() << " visitXFunctionApp " << Handle<XTerm const>(T) << " ->  "
               << Result << "\n";
  return Result;
}

Handle<XTerm const>
ArtificialXTermSimplifier::visitXTupleAccess(Handle<XTupleAccess const> T) {
  // A field access over a "Set" becomes one more step of that set: Set(p, _.f).g ends as the set
  // of p, _.f and _.g. Without a "Set" in the base the access is rewritten like any other term.
  ContainsSet Checker(artificialTerms);
  if (!Checker.visitXTerm(T->getBase()))
    return XTermXTermVisitor::visitXTupleAccess(T);

  // Rewriting the base records its sets; the rewritten term itself is not
  // needed.
  if (Handle<XTerm const> NewBase = visitXTerm(T->getBase()))
    llvm::outs() << "visited " << NewBase << "\n";

  // The placeholder has the type of the base as it was before rewriting. The step is added after
  // the base was visited, because only then do its entries exist; with no entries the step is
  // recorded nowhere.
  Handle<XTerm const> Placeholder =
      createPointerSubstitution(*artificialTerms, T->getBase()->getType());
  Handle<XTerm const> Step =
      XTupleAccess::create(T->getType(), Placeholder, T->getFieldNumber());
  for (auto &Entry : pointerSteps)
    Entry.second.insert(Step);

  Handle<XTerm const> Result = getSet(T->getType());
  llvm::outs() << " visitXTupleAccess " << Handle<XTerm const>(T) << " ->  "
               << Result << "\n";
  return Result;
}

// Builds one set per entry of pointerSteps, holding the base together with its steps. It reads all
// entries recorded so far, so callers must finish updating the map first.
Handle<XTerm const> ArtificialXTermSimplifier::getSet(XType const *type) const {
  TermSet Sets;
  for (auto const &Entry : pointerSteps) {
    TermSet Members(Entry.second);
    Members.insert(Entry.first);
    Sets.insert(artificialTerms->createSet(Members, type));
  }
  // A single set is returned as it is, which keeps the result flat instead of Set(Set(p, _.f)).
  // Different sets, say for the bases p and q, become the members of an outer one, and an empty
  // map gives a set without members.
  if (!pointerSteps.empty() && Sets.size() == 1)
    return *Sets.begin();
  return artificialTerms->createSet(Sets, type);
}

} // namespace library
} // namespace mirzel
