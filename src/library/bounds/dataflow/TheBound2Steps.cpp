//===- TheBound2Steps.cpp - Increments and resets of a term ---------------===//
//
// Given a term before a transition and its new value after it, tell whether
// the new value is the old term plus a step that does not contain the term
// (an increment) or a value that no longer depends on it (a reset), and in
// which direction the term moves.
//
//===----------------------------------------------------------------------===//

#include "library/bounds/dataflow/TheBound2.h"

#include "common/MirzelConfig.h"
#include "library/solver/SMTContext.h"

#include "llvm/Support/Casting.h"
#include "llvm/Support/raw_ostream.h"

namespace mirzel {
namespace library {

namespace {

// The level is read from the configuration at each call. Debug output needs a level of at least 2.
bool warning() { return getMirzelConfig()->warningLevel > 0; }
bool debug() { return getMirzelConfig()->debugLevel > 1; }

// Status 2 means that nothing is known about the new value. Callers have to test it before they
// interpret a null step.
StepExtraction failedExtraction() {
  StepExtraction Failed;
  Failed.status = 2;
  return Failed;
}

// With status 0 a non-null step is an increment and a null step a reset. Status 1 comes only from
// extractPointerStep.
StepExtraction extracted(Handle<XTerm const> Step, int Status,
                         bool MixedPolarity) {
  StepExtraction Result;
  Result.step = Step;
  Result.status = Status;
  Result.mixedPolarity = MixedPolarity;
  return Result;
}

} // namespace

// Looks only at the variables of the old term: if one is gone from the new value it is a reset, if
// all remain the difference is the step. Variables that occur only in the new value simply become
// part of the step.
StepExtraction TheBound2::extractStep(Handle<XTerm const> Term,
                                      Handle<XTerm const> NewValue) {
  // A new value that could not be formed tells nothing.
  if (!Term || !NewValue)
    return failedExtraction();
  // Stands before the pointer case, so an unchanged pointer also yields step 0 instead of being
  // taken apart.
  if (Term->compare(NewValue) == 0)
    return extracted(XIntConstant::create(0), 0, false);
  if (dataflowmethod::isPointerType(Term->getType()))
    return extractPointerStep(Term, NewValue);

  dataflowmethod::TermInfo Before(*initialValueChecker, *environment,
                                  modusUpper);
  Before.apply(Term);
  dataflowmethod::TermInfo After(*initialValueChecker, *environment,
                                 modusUpper);
  After.apply(NewValue);
  if (Before.failed || After.failed)
    return failedExtraction();

  // A variable in one of these contexts of the new value cannot be split
  // off as "old value plus step".
  struct Context {
    // Points into After, which must therefore outlive the table.
    dataflowmethod::TermInfo::VariableSet const *Variables;
    char const *Warning;
  };
  Context const Contexts[] = {
      {&After.binaryOpVariables, "TB2:  FAILED EXTRACT VAR FROM DIV\n"},
      {&After.productVariables, "TB2:  FAILED EXTRACT VAR FROM MUL\n"},
      {&After.minMaxVariables, "TB2:  FAILED EXTRACT VAR FROM MINMAX\n"},
      {&After.bitVariables, "TB2:  FAILED EXTRACT VAR FROM BIT\n"},
      {&After.indexVariables, "TB2:  FAILED EXTRACT VAR FROM INDEX\n"},
      {&After.baseVariables, "TB2:  FAILED EXTRACT VAR FROM BASE\n"},
  };

  bool AllPresent = true;
  bool MixedPolarity = false;
  for (auto const &Entry : Before.variables) {
    Handle<XVariable const> const &V = Entry.first;
    auto InNew = After.variables.find(V);
    if (InNew == After.variables.end()) {
      // The loop goes on after a missing variable, because a later one may still sit in a context
      // that makes the extraction fail.
      AllPresent = false;
      continue;
    }
    if (MixedPolarity)
      continue;
    // Compares how the variable enters the old term and the new value. For x becoming n - x the
    // two differ, and getConstantCounterStepTerm then ignores the extracted step.
    MixedPolarity = Entry.second != InNew->second;
    for (Context const &C : Contexts) {
      if (!C.Variables->count(V))
        continue;
      if (warning())
        llvm::outs() << C.Warning;
      if (debug())
        llvm::outs() << "extractStep: " << Term << " <- " << NewValue << "\n";
      return failedExtraction();
    }
  }

  // One missing variable is enough: x - y becoming x counts as a reset, although x is still there.
  if (!AllPresent)
    return extracted(Handle<XTerm const>(), 0, MixedPolarity);

  // For x becoming x + 4 the difference (x + 4) - x simplifies to 4. Without the simplification x
  // would still occur in it and the check below would reject it.
  Handle<XTerm const> Difference = simplifier.apply(
      XBinaryOpExpr::createDiff(Term->getType(), NewValue, Term), 0);
  dataflowmethod::TermInfo Step(*initialValueChecker, *environment, modusUpper);
  Step.apply(Difference);
  if (Step.failed)
    return failedExtraction();
  // A step must be free of the old term's variables. For x becoming x + x the difference is still
  // x, so the extraction fails.
  for (auto const &Entry : Before.variables)
    if (Step.variables.count(Entry.first)) {
      if (warning())
        llvm::outs() << "TB2:  FAILED EXTRACT STEP FROM TERM " << NewValue
                     << "\n";
      return failedExtraction();
    }
  return extracted(Difference, 0, MixedPolarity);
}

// Handles pointers by the shape of the new value instead of by a difference. Term and NewValue
// must not be null, which extractStep has checked.
StepExtraction TheBound2::extractPointerStep(Handle<XTerm const> Term,
                                             Handle<XTerm const> NewValue) {
  auto fail = [&](char const *Warning) {
    if (warning())
      llvm::outs() << Warning;
    if (debug())
      llvm::outs() << Term << " <- " << NewValue << "\n";
    return failedExtraction();
  };

  if (!isSubTerm(Term, NewValue, *initialValueChecker))
    return extracted(Handle<XTerm const>(), 0, false);
  if (!llvm::isa<XVariable>(Term.get()))
    return fail("TB2:  Unsupported pointer increment");

  // Only an address with a plain offset and no indices is accepted. For p becoming p advanced by n
  // the step is n, provided that n does not contain p.
  if (auto *Address = llvm::dyn_cast<XGetElementPtr>(NewValue.get())) {
    if (!Address->getIndices().empty())
      return fail(
          "TB2:  Unsupported pointer increment: Need Address-Calculation\n");
    if (!isSubTerm(Term, Address->getOffset(), *initialValueChecker))
      return extracted(Address->getOffset(), 0, false);
    return fail(
        "TB2:  Unsupported pointer increment: Offset depends on itself\n");
  }
  // The pointer is replaced by something reached through itself, as in p = p->next. That is
  // neither a reset nor a measurable step, so status 1 is returned with a null step.
  if (llvm::isa<XDataStructureAccess>(NewValue.get()) ||
      llvm::isa<XCastExpr>(NewValue.get()))
    return extracted(Handle<XTerm const>(), 1, false);
  return fail("TB2:  Unsupported pointer increment: Unknown recursive reset\n");
}

// Gives the amount by which the counter moves in the given direction. Whenever no usable step was
// extracted, it falls back to 1.
Handle<XTerm const> TheBound2::getConstantCounterStepTerm(
    Handle<XTerm const> Counter, bool Increasing,
    Handle<XTerm const> CounterAfterStep, TransitionHandle, int RF) {
  StepExtraction S = extractStep(Counter, CounterAfterStep);
  if (S.status == 2 || S.mixedPolarity) {
    if (!dataflowmethod::isIntegerType(Counter->getType()) && warning())
      llvm::outs() << "TB2:  STEP IS NULL AND COUNTER IS NOT AN INTEGER\n";
    return XIntConstant::create(1);
  }
  // Covers resets as well as the status 1 of pointers. Only the warning depends on RF: for the
  // artificial ranking function 0 a reset is expected and stays silent.
  if (!S.step) {
    bool Expected = getMirzelConfig()->enableBackwardSubstitution && RF == 0;
    if (!Expected && warning())
      llvm::outs()
          << "TB2:  COUNTER IS RESETED ON TRANSITION THAT COUNTER BOUNDS\n";
    return XIntConstant::create(1);
  }
  if (Increasing)
    return S.step;
  // A decreasing counter has its step negated, so a step of -2 is returned as 2. The sign itself
  // is not checked here.
  return simplifier.apply(XNegate::create(S.step), 0);
}

// Returns 0 if the step increases the term, 1 if it decreases it, 3 if it leaves it unchanged and
// 2 if the direction is unknown. Constants are decided without the solver.
int TheBound2::getSizeChangeBasedOnlyOnStep(Handle<XTerm const> Step,
                                            Handle<SMTContext> Context) const {
  if (auto *Constant = llvm::dyn_cast<XIntConstant>(Step.get())) {
    long Value = dataflowmethod::intValue(Constant);
    if (Value == 0)
      return 3;
    return Value < 0 ? 1 : 0;
  }
  if (auto *Negation = llvm::dyn_cast<XNegate>(Step.get())) {
    // Negation swaps 0 and 1 and keeps 2 and 3, so the negation of the constant 5 yields 1.
    int Operand = getSizeChangeBasedOnlyOnStep(Negation->getOperand(),
                                               Handle<SMTContext>());
    if (Operand == 0)
      return 1;
    if (Operand == 1)
      return 0;
    return Operand;
  }
  if (!Context)
    return 2;
  // Both queries are strict. A context that only implies a step of at least 0 ends in 2.
  if (Context->implies(XCmpExpr::createGT(Step, XIntConstant::create(0))))
    return 0;
  if (Context->implies(XCmpExpr::createLT(Step, XIntConstant::create(0))))
    return 1;
  return 2;
}

} // namespace library
} // namespace mirzel
