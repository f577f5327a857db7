//===- TheBound2Dataflow.cpp - Values flowing into terms ------------------===//
//
// A data flow into a term is one update of it on one transition of the loop
// nest (a reset to a value or an increment by one) or its value on entry.
// The flows of a term are wanted for bounding it from above (the flows that
// can raise it) or from below (those that can lower it). The flowing values
// need bounds in turn, so the search goes on into their terms, depth first;
// terms that flow into each other form strongly connected parts, found with
// Tarjan's index and lowlink numbers and resolved when their root finishes.
//
//===----------------------------------------------------------------------===//

#include "library/bounds/dataflow/TheBound2.h"

#include "common/MirzelConfig.h"
#include "common/TimeOutException.h"
#include "library/analysis/ComputationEnvironment.h"
#include "library/program/ArtificialXTerms.h"
#include "library/program/HasSubTermChecker.h"
#include "library/program/XTermRewriters.h"
#include "library/solver/SMTContext.h"

#include "llvm/Support/Casting.h"
#include "llvm/Support/raw_ostream.h"

#include <algorithm>

namespace mirzel {
namespace library {

namespace {

bool warning() { return getMirzelConfig()->warningLevel > 0; }
// Tracing of the search needs a debug level of at least 2; level 1 prints none of the messages
// guarded here.
bool debug() { return getMirzelConfig()->debugLevel > 1; }

// Identical handles, two null ones included, compare equal without a structural comparison. A null
// handle never equals a term, so compare is only called when both sides exist.
bool sameTerm(Handle<XTerm const> const &A, Handle<XTerm const> const &B) {
  return A.get() == B.get() || (A && B && A->compare(B) == 0);
}

/// Records Term as done (or failed) in Modus; another direction already
/// there widens the entry to both.
void record(TheBound2::TermModusMap &Map, Handle<XTerm const> const &Term,
            BoundModus Modus) {
  // insert leaves an existing entry alone, so the old direction has to be compared afterwards. An
  // entry for modusUpper that is recorded again with modusLower becomes modusUpperLower, and an
  // entry that already covers both stays as it is.
  auto Inserted = Map.insert(std::make_pair(Term, Modus));
  if (!Inserted.second && Inserted.first->second != Modus)
    Inserted.first->second = modusUpperLower;
}

// The kinds are the codes by which computeNumericDataflow filters directions: 0 keeps only the
// increasing side, 1 only the decreasing side, 2 keeps both and 3 drops both.
char const *sizeChangeName(int Kind) {
  switch (Kind) {
  case 0:
    return "increasing";
  case 1:
    return "decreasing";
  case 2:
    return "in- or decreasing";
  case 3:
    return "constant";
  default:
    return "";
  }
}

} // namespace

//===----------------------------------------------------------------------===//
// Records
//===----------------------------------------------------------------------===//

void TheBound2::DataflowComputation::addDataflows(
    bool Increasing, std::vector<Handle<Dataflow>> const &Flows) {
  // Plain append: duplicates stay in the list until mergeDataflows is run over it.
  std::vector<Handle<Dataflow>> &Into =
      Increasing ? increasingFlows : decreasingFlows;
  Into.insert(Into.end(), Flows.begin(), Flows.end());
}

// Indents by four blanks per computation on the stack, less A levels. A computation that is
// finishing is still on the stack, so it passes 1 to line up with the message printed before it
// was pushed: with three entries and A = 1 that gives 8 blanks. A negative depth is clamped to
// zero before the conversion to size_t.
std::string TheBound2::strintendDF(int A) const {
  int N = static_cast<int>(dataflowStack.size()) - A;
  return std::string(4 * static_cast<size_t>(N > 0 ? N : 0), ' ');
}

std::string TheBound2::timeLimitStage(char const *Stage) const {
  return std::string(" ") + Stage + " " +
         std::to_string(relationTransitions->size()) + " transitions";
}

Handle<SMTContext> TheBound2::guardTermContext(TransitionHandle Transition) {
  // The reference into the map lets the context created below land in the slot that was just
  // looked up, so later requests for this transition get the same context.
  Handle<SMTContext> &Context = guardTermContexts[Transition];
  // Below the shared root: a context of its own would cost a solver of its
  // own, and every edge of the transition asks again.
  if (!Context)
    Context = BasicContext::create(environment->contextManager->getRoot(),
                                   Transition->guardTerms.begin(),
                                   Transition->guardTerms.end(), false);
  return Context;
}

//===----------------------------------------------------------------------===//
// The search
//===----------------------------------------------------------------------===//

int TheBound2::computeDataflow(TermModusMap &Terms,
                               Handle<DataflowComputation> Parent,
                               int RFIndex) {
  // The result is 0 when no term is cyclic, 1 when exactly one is, and 2 on failure.
  // propagateAndStoreDataflow relies on these codes to choose between storing the flow, keeping it
  // as cyclic and failing the computation.
  int Result = 0;
  for (auto const &Entry : Terms) {
    auto Started = startDataflowComputation(Entry.first, Entry.second);
    Handle<DataflowComputation> C = Started.second;
    if (Started.first) {
      doDataflowComputation(C, RFIndex, Parent && Parent->startedForRF);
      finishDataflowComputation(C);
      // Tarjan's step for a child that was entered from here: what the child can reach lower on
      // the stack, the parent can reach too. A child that was not started here is handled at the
      // end of the loop through its index instead.
      if (C->status == CYCLIC && Parent)
        Parent->lowlink = std::min(Parent->lowlink, C->lowlink);
    }
    // The remaining terms are not visited after a failure, since one unbounded part already spoils
    // the whole value.
    if (C->status == FAILED)
      return 2;
    if (C->status != CYCLIC)
      continue;
    if (debug())
      llvm::outs() << strintendDF(0) << "cyclic " << Entry.first << " "
                   << getModusName(Entry.second) << "\n";
    // A computation has a single cyclicPartner, so a second cyclic term within the same value
    // cannot be represented and the search gives up on it.
    if (Result == 1) {
      if (warning())
        llvm::outs() << "TB2:  MORE THAN 1 CYCLIC VAR WITHIN ONE TERM\n";
      return 2;
    }
    Result = 1;
    // Without a parent the first computation roots its part, so a cyclic
    // answer needs a computation left on the stack; there is none to tie
    // it to.
    if (!Parent)
      return 2;
    Parent->cyclicPartner = C;
    // The partner was already on the stack, so this is a back edge and its index counts, not its
    // lowlink. If the parent has index 3 and the partner index 1, the parent's lowlink drops to 1
    // and it can no longer be the root of its part.
    if (!Started.first)
      Parent->lowlink = std::min(Parent->lowlink, C->index);
  }
  return Result;
}

// Gives back true with a new computation pushed on the stack, which the caller must then run and
// finish. False comes with an answer that needs no work: a fresh FAILED or NORMAL record that
// never enters the stack, or the computation for the term that is already under way.
std::pair<bool, Handle<TheBound2::DataflowComputation>>
TheBound2::startDataflowComputation(Handle<XTerm const> Term,
                                    BoundModus Modus) {
  // A failure answers a request only if it was recorded for both directions or for exactly the one
  // asked. A failure for modusUpper alone does not stop a request for modusUpperLower.
  auto Failed = failedDataflowComputations.find(Term);
  if (Failed != failedDataflowComputations.end() &&
      (Failed->second == modusUpperLower || Failed->second == Modus))
    return std::make_pair(false,
                          DataflowComputation::create(Term, Modus, FAILED));

  auto Computed = computedDataflowTerms.find(Term);
  bool Known = Computed != computedDataflowTerms.end();
  if (Modus == modusUpper || Modus == modusUpperLower) {
    if (Known && Computed->second != modusLower) {
      if (Modus == modusUpper)
        return std::make_pair(
            false, DataflowComputation::create(Term, modusUpper, NORMAL));
      // The increasing flows are already stored, so only the decreasing side is left to do. With
      // an entry modusUpper and a request for modusUpperLower, the block below sees modusLower,
      // does not find it covered, and the new computation is created for modusLower alone.
      Modus = modusLower;
    } else if (debug()) {
      llvm::outs() << strintendDF(0) << "compute increasing data flows of "
                   << Term << "\n";
    }
  }
  if (Modus == modusLower || Modus == modusUpperLower) {
    if (Known && Computed->second != modusUpper) {
      if (Modus == modusLower)
        return std::make_pair(
            false, DataflowComputation::create(Term, modusLower, NORMAL));
    } else if (debug()) {
      llvm::outs() << strintendDF(0) << "compute decreasing data flows of "
                   << Term << "\n";
    }
  }

  // This lookup has to come after the direction was narrowed, because the stack is searched with
  // the direction that really remains.
  if (Handle<DataflowComputation> OnStack = getCyclicDFComputation(Term, Modus))
    return std::make_pair(false, OnStack);

  Handle<DataflowComputation> C =
      DataflowComputation::create(Term, Modus, NORMAL);
  // The index is the position the computation is about to take on the stack, so it must be read
  // before the push. Lowlink starts equal to it, which means the computation is its own root until
  // a cyclic term lowers it.
  C->index = C->lowlink = static_cast<int>(dataflowStack.size());
  dataflowStack.push_back(C);
  return std::make_pair(true, C);
}

void TheBound2::doDataflowComputation(Handle<DataflowComputation> C,
                                      int RFIndex, bool ParentStartedForRF) {
  // splitTermAndComputeDataflow passes -1 for the terms it follows, so the flag marks a
  // computation asked for directly on behalf of a ranking function. Its direct children see it as
  // ParentStartedForRF.
  C->startedForRF = RFIndex != -1;
  Handle<XTerm const> Term = C->term;

  Handle<XTerm const> Initial;
  if (definedChecker->check(Term)) {
    XSubstitutorWithMemory Substitutor(environment->initialMemoryState,
                                       initialSubstitution);
    Initial = Substitutor.apply(Term);
    // An entry value that is a choice counts only if the root context admits its condition;
    // otherwise the term gets no entry flow from here.
    if (auto *Choice = llvm::dyn_cast_or_null<XITEExpr>(Initial.get()))
      if (!environment->contextManager->getRoot()->admits(
              Choice->getCondition()))
        Initial = Handle<XTerm const>();
    if (Initial && debug())
      llvm::outs() << strintendDF(0) << "Initial RESET FLOW for " << Term
                   << " to " << Initial << "\n";
  }
  // A variable with ".init" in its name that got no value from the entry state stands for its own
  // value on entry.
  if (!Initial && llvm::isa<XVariable>(Term.get()) &&
      Term->getName(false, true).find(".init") != std::string::npos) {
    Initial = Term;
    if (debug())
      llvm::outs() << strintendDF(0) << "Initiate Local " << Term << "\n";
  }
  if (Initial) {
    if (!initialValueChecker->check(Initial))
      Initial = XInitialValue::create(Initial);
    // An entry flow belongs to no transition, hence the empty handle and ranking function -1. It
    // is always a reset, and it goes to every requested direction since no earlier value exists to
    // compare it with.
    Handle<Dataflow> Flow =
        Dataflow::create(Initial, TransitionHandle(), -1, false);
    if (C->modus != modusLower)
      C->increasingFlows.push_back(Flow);
    if (C->modus != modusUpper)
      C->decreasingFlows.push_back(Flow);
  }

  ControlFlowInfo::TransitionsByRankingFunction Defining;
  XControlLocation const *DefinedAt =
      controlFlowInfo.computeDefiningTransitions(Term, Defining);
  // Each transition yields at most one edge, and the edge's value is followed right away, so the
  // depth-first search descends from inside this loop. One failed edge or one failed value ends
  // the computation, as a bound that left out a flow would not hold.
  for (auto const &Entry : Defining) {
    for (TransitionHandle const &T : Entry.second) {
      checkTimeLimit(environment->startTime,
                     timeLimitStage("Compute DataFlow").c_str());
      IncDecDataflow Edge =
          computeDataflowEdge(C->modus, Term, DefinedAt, T, Entry.first,
                              RFIndex, ParentStartedForRF);
      if (Edge.status == 2) {
        C->status = FAILED;
        return;
      }
      if (!Edge.increasing && !Edge.decreasing)
        continue;
      propagateAndStoreDataflow(C->modus, C, Edge);
      if (C->status == FAILED)
        return;
    }
  }
}

TheBound2::IncDecDataflow
TheBound2::computeDataflowEdge(BoundModus Modus, Handle<XTerm const> Term,
                               XControlLocation const *DefinedAt,
                               TransitionHandle Transition, unsigned RF,
                               int RFIndex, bool ParentStartedForRF) {
  IncDecDataflow None;
  // The term is rewritten to its value after the transition and simplified, so that an update
  // which changes nothing compares equal to the term and produces no flow.
  Handle<XTerm const> Post =
      simplifier.apply(dataflowmethod::performTransition(
                           Term, Transition, *environment, DefinedAt),
                       0);
  if (sameTerm(Post, Term))
    return None;

  bool Increasing = Modus != modusLower;
  bool Decreasing = Modus != modusUpper;
  IncDecDataflow Edge;
  // The pointer test comes first, so a choice of pointer type is handled as a pointer and not as a
  // condition.
  if (dataflowmethod::isPointerType(Term->getType()))
    Edge = computePointerDataflow(Term, Post, Transition, RF, Increasing,
                                  Decreasing);
  else if (llvm::isa<XITEExpr>(Term.get()))
    Edge = computeBooleanDataflow(Term, Post, Transition, RF, Increasing,
                                  Decreasing);
  else
    Edge = computeNumericDataflow(Modus, Term, Post, Transition, RF, RFIndex,
                                  ParentStartedForRF, Increasing, Decreasing);

  if (Edge.status == 2) {
    Edge.dataflow = Handle<Dataflow>();
    Edge.increasing = Edge.decreasing = false;
    return Edge;
  }
  // An edge without a dataflow must not claim a direction: the trace below and
  // propagateAndStoreDataflow both read the dataflow once a direction is set.
  if (!Edge.dataflow)
    Edge.increasing = Edge.decreasing = false;
  if ((Edge.increasing || Edge.decreasing) && debug())
    llvm::outs() << strintendDF(0) << "found"
                 << (Edge.increasing ? " increasing" : "")
                 << (Edge.decreasing ? " decreasing" : "")
                 << (Edge.dataflow->isIncrement ? " INCREMENT" : " RESET")
                 << " FLOW for " << Term << " by " << Edge.dataflow->value
                 << " on RF " << RF << " on TS " << Transition->id << "\n";
  return Edge;
}

TheBound2::IncDecDataflow TheBound2::computeNumericDataflow(
    BoundModus Modus, Handle<XTerm const> Term, Handle<XTerm const> Post,
    TransitionHandle Transition, unsigned RF, int RFIndex,
    bool ParentStartedForRF, bool Increasing, bool Decreasing) {
  MirzelConfig const &Config = *getMirzelConfig();
  IncDecDataflow Result;
  StepExtraction Step = extractStep(Term, Post);
  // An update counts as incremental even if its step could not be extracted or has mixed polarity.
  // This matters for the ranking function's own counter below, where such updates are skipped
  // instead of failing.
  bool Incremental = Step.step || Step.status == 2 || Step.mixedPolarity;

  // The counter of the ranking function under way moves towards its bound
  // on the transitions of that ranking function.
  if (RFIndex != -1 && static_cast<int>(RF) == RFIndex && Incremental) {
    if (debug())
      llvm::outs() << strintendDF(0) << "skipped incremental RF update " << Term
                   << " <- " << Post << "\n";
    return Result;
  }

  bool IsIncrement = static_cast<bool>(Step.step);
  Handle<XTerm const> Value = IsIncrement ? Step.step : Post;
  bool IsVariable = llvm::isa<XVariable>(Term.get());

  // For a plain variable reset to something other than an initial value, the size comparison is
  // left out and all requested directions are kept.
  bool SkipDirection = IsVariable && !IsIncrement && Step.status != 2 &&
                       !Step.mixedPolarity &&
                       !initialValueChecker->check(Value);
  if (!SkipDirection) {
    Handle<SMTContext> Context = guardTermContext(Transition);
    int Kind = 2;
    if (IsIncrement) {
      // The step alone is tried first; only when it leaves the direction open (kind 2) is the term
      // compared with its full new value under the transition's guards.
      Kind = getSizeChangeBasedOnlyOnStep(Step.step, Context);
      if (Kind == 2)
        Kind = dataflowmethod::getSizeChange(Modus, Term, Post, Context);
    } else {
      Kind = dataflowmethod::getSizeChange(Modus, Term, Post, Context);
    }
    // For a request in both directions, kind 0 leaves only Increasing set. Kind 3, a constant
    // update, clears both, and the empty result returned below means no flow, not a failure.
    Increasing = Increasing && (Kind == 0 || Kind == 2);
    Decreasing = Decreasing && (Kind == 1 || Kind == 2);
    if (!Increasing && !Decreasing) {
      if (debug())
        llvm::outs() << strintendDF(0)
                     << "computeDataflowEdge: No Relevant Update on RF " << RF
                     << " for " << Term << " <- " << Post << " "
                     << sizeChangeName(Kind) << "\n";
      return Result;
    }
  }

  bool Compensated = false;
  // A condition can stand in for the update in one direction only, so this is not tried while both
  // are wanted. A failed step extraction forces the attempt whatever the configuration says,
  // because it is the last chance to get a usable value.
  bool TryConditions =
      (Config.usePathConditionsToEstimateUpdate || Step.status == 2) &&
      !(Increasing && Decreasing) && !initialValueChecker->check(Post) &&
      (!IsIncrement || (IsVariable && !ParentStartedForRF));
  if (TryConditions) {
    BoundModus Direction = Increasing ? modusUpper : modusLower;
    bool AsReset = !IsIncrement;
    if (IsIncrement) {
      if (Handle<XTerm const> B = conditionBoundSubstitution.apply(
              Direction, Step.step, Transition)) {
        Handle<XTerm const> S =
            simplifier.apply(XACExpr::createSum(Term->getType(), Term, B), 0);
        if (S.get() != Term.get() && HasSubTermChecker(Term).check(S)) {
          IsIncrement = false;
          Value = S;
          Compensated = true;
        } else {
          AsReset = true;
        }
      } else {
        AsReset = true;
      }
    }
    if (AsReset) {
      if (Handle<XTerm const> B =
              conditionBoundSubstitution.apply(Direction, Post, Transition)) {
        // The bound may itself be an increment of the term. If the new value y is bounded by x + 1
        // for the term x, and the step 1 is extracted from it, the flow becomes an increment by 1
        // in place of a reset to y.
        StepExtraction Bounded = extractStep(Term, B);
        // Value and IsIncrement are left untouched here, so an update whose first extraction
        // worked keeps its original form, while one whose extraction had failed is rejected below.
        if (Bounded.status == 2 || Bounded.mixedPolarity) {
          if (debug())
            llvm::outs() << "cannot extract step from conditional bounded term "
                         << B << "\n"
                         << Term << "\n"
                         << Post << "\n";
        } else {
          IsIncrement = static_cast<bool>(Bounded.step);
          Value = IsIncrement ? Bounded.step : B;
          Compensated = true;
        }
      }
    }
    if (Compensated && !Config.noStats && !rfStack.empty())
      conditionEstimatedUpdateRFs.insert(rfStack.back());
  }

  if (Step.status == 2 && !Compensated) {
    if (warning())
      llvm::outs() << "TB2: initial step extraction failed and was not "
                      "compensated by condition substitution\n";
    Result.status = 2;
    return Result;
  }
  Result.dataflow =
      Dataflow::create(Value, Transition, static_cast<int>(RF), IsIncrement);
  Result.increasing = Increasing;
  Result.decreasing = Decreasing;
  return Result;
}

TheBound2::IncDecDataflow
TheBound2::computePointerDataflow(Handle<XTerm const> Term,
                                  Handle<XTerm const> Post,
                                  TransitionHandle Transition, unsigned RF,
                                  bool Increasing, bool Decreasing) {
  IncDecDataflow Result;
  StepExtraction Step = extractPointerStep(Term, Post);
  if (Step.status == 2) {
    Result.status = 2;
    return Result;
  }
  Handle<XTerm const> Value = Post;
  if (Step.step) {
    Value = Step.step;
    // A constant step decides the direction by its sign: +8 can only raise the pointer, -8 only
    // lower it, and 0 clears both directions so the edge is dropped by the caller. A step that is
    // not constant keeps all requested directions.
    if (auto *Constant = llvm::dyn_cast<XIntConstant>(Step.step.get())) {
      long Sign = dataflowmethod::intValue(Constant);
      Increasing = Increasing && Sign > 0;
      Decreasing = Decreasing && Sign < 0;
    }
  } else if (Step.status == 1 && llvm::isa<XVariable>(Term.get())) {
    // A reset through memory reads the pointer's previous value: "_".
    ArtificialXTerms &Artificial = environment->artificialXTerms;
    XVariableSubstitutor Substitutor;
    Substitutor.replacements[Handle<XVariable const>(Term)] =
        Artificial.getFunctionVariable(
            Artificial.getPointerSubstitutionVariables(), Term->getType(), "_");
    Value = Substitutor.visitXTerm(Post);
  }
  if (!Value) {
    Result.status = 2;
    return Result;
  }
  Result.dataflow = Dataflow::create(Value, Transition, static_cast<int>(RF),
                                     static_cast<bool>(Step.step));
  Result.increasing = Increasing;
  Result.decreasing = Decreasing;
  return Result;
}

// The term is a choice, and its flow is the amount gained when the condition comes out true. A new
// value that is a choice contributes its then branch if the guard admits the condition, and the
// constant 1 contributes itself. Other values give no flow, which is not a failure. Flows found
// here are always marked as increments.
TheBound2::IncDecDataflow
TheBound2::computeBooleanDataflow(Handle<XTerm const>, Handle<XTerm const> Post,
                                  TransitionHandle Transition, unsigned RF,
                                  bool Increasing, bool Decreasing) {
  IncDecDataflow Result;
  Handle<XTerm const> Value;
  if (auto *Choice = llvm::dyn_cast<XITEExpr>(Post.get())) {
    Handle<SMTContext> Context =
        environment->contextManager->getSMTContext(Transition->guard);
    if (Context->admits(Choice->getCondition()))
      Value = Choice->getThen();
  } else if (dataflowmethod::isIntConstant(Post, 1)) {
    Value = Post;
  }
  if (!Value)
    return Result;
  Result.dataflow =
      Dataflow::create(Value, Transition, static_cast<int>(RF), true);
  Result.increasing = Increasing;
  Result.decreasing = Decreasing;
  return Result;
}

void TheBound2::propagateAndStoreDataflow(BoundModus Modus,
                                          Handle<DataflowComputation> C,
                                          IncDecDataflow &Edge) {
  // The value is searched with the direction of the whole computation, while the flow is stored
  // only under the directions of its edge. The flow enters the lists after its value was resolved,
  // so a failure leaves it out.
  switch (splitTermAndComputeDataflow(Modus, Edge.dataflow->value, C)) {
  case 0:
    if (Edge.increasing)
      C->increasingFlows.push_back(Edge.dataflow);
    if (Edge.decreasing)
      C->decreasingFlows.push_back(Edge.dataflow);
    break;
  case 1:
    addCyclicDataflowToComputation(C, Edge.dataflow);
    break;
  default:
    C->status = FAILED;
    break;
  }
}

int TheBound2::splitTermAndComputeDataflow(BoundModus Modus,
                                           Handle<XTerm const> Value,
                                           Handle<DataflowComputation> C) {
  dataflowmethod::TermInfo Info(*initialValueChecker, *environment, Modus);
  Info.apply(Value);
  if (Info.failed)
    return 2;
  // A value without variables needs no further bounds, so the search ends here with success.
  if (!Info.hasVariable)
    return 0;

  TermModusMap Wanted;
  // A value is followed as one term only if none of the special variable groups occur in it and it
  // shares no variable with the term it flows into. For y - z one computation then covers the
  // difference, where splitting would bound y and z separately and lose their relation.
  bool Whole = !getMirzelConfig()->splitAlwaysUpdateTerms &&
               Info.binaryOpVariables.empty() && Info.bitVariables.empty() &&
               Info.minMaxVariables.empty() && Info.indexVariables.empty() &&
               Info.baseVariables.empty() &&
               Info.functionArgumentVariables.empty() &&
               Info.pointerVariables.empty() &&
               !hasVariableInCommon(Value, C->term, *initialValueChecker);
  if (Whole) {
    Handle<XTerm const> T =
        eliminateConstantsFromAddSub(Value, *initialValueChecker);
    if (T)
      T = simplifier.apply(T, 0);
    if (!T || !reshapesTermOnStack(T, Modus)) {
      // If nothing is left once the constants are removed, Wanted stays empty and computeDataflow
      // returns 0.
      if (T)
        Wanted[T] = Modus;
      return computeDataflow(Wanted, C, -1);
    }
    if (debug())
      llvm::outs() << strintendDF(0) << "split reshaped term " << T << "\n";
  }
  // Each variable is searched in the direction TermInfo assigned to it, which need not be the
  // direction of the whole value.
  for (auto const &Entry : Info.variables)
    Wanted[Entry.first] = Entry.second;
  return computeDataflow(Wanted, C, -1);
}

// Tells whether following the term as a whole would reopen a term already under way in another
// shape, which could go on with new shapes without end. The caller then splits it into its
// variables.
bool TheBound2::reshapesTermOnStack(Handle<XTerm const> Term,
                                    BoundModus Modus) const {
  bool Reshaped = false;
  for (Handle<DataflowComputation> const &On : dataflowStack) {
    if (On->modus != Modus)
      continue;
    // The very same term on the stack is a real cycle, which startDataflowComputation can
    // recognise, so it must not be split. This overrules a reshaped term seen earlier in the loop,
    // which is why the loop does not stop at the first match there.
    if (sameTerm(On->term, Term))
      return false;
    if (hasSameVariables(On->term, Term, *initialValueChecker))
      Reshaped = true;
  }
  return Reshaped;
}

void TheBound2::finishDataflowComputation(Handle<DataflowComputation> C) {
  if (C->status == FAILED) {
    if (debug())
      llvm::outs() << "computation of data flow for " << C->term << " failed\n";
    // The computations above it are unresolved members of a part that can
    // no longer be resolved: they go with it, failed.
    auto Own = std::find(dataflowStack.begin(), dataflowStack.end(), C);
    // Statuses are changed as well as recorded, since handles to these computations may still be
    // held elsewhere. Computations below C stay on the stack and learn of the failure through the
    // result of computeDataflow.
    for (auto It = Own; It != dataflowStack.end(); ++It) {
      record(failedDataflowComputations, (*It)->term, (*It)->modus);
      (*It)->cyclicPartner = Handle<DataflowComputation>();
      (*It)->cyclicFlows.clear();
      (*It)->increasingFlows.clear();
      (*It)->decreasingFlows.clear();
      if (*It != C)
        (*It)->status = FAILED;
    }
    if (Own == dataflowStack.end())
      record(failedDataflowComputations, C->term, C->modus);
    dataflowStack.erase(Own, dataflowStack.end());
    return;
  }

  if (C->status == CYCLIC) {
    // A member that reaches lower on the stack waits there for its root. With a at index 0 and b
    // at index 1, a back edge from b to a gives b lowlink 0, so b stays; a takes over that 0,
    // which equals its own index, and a resolves the part.
    if (C->index != C->lowlink)
      return;
    if (debug())
      llvm::outs() << "computation of data flow for " << C->term
                   << " is cyclic and the resolver\n";
    resolveDataflowCycles(C);
    return;
  }

  if (C->modus != modusLower) {
    if (debug())
      llvm::outs() << strintendDF(1) << "computed increasing data flows for "
                   << C->term << "\n";
    addDataflows(true, C);
  }
  if (C->modus != modusUpper) {
    if (debug())
      llvm::outs() << strintendDF(1) << "computed decreasing data flows for "
                   << C->term << "\n";
    addDataflows(false, C);
  }
  // The search runs from the top, where a finishing computation is expected. A reverse iterator's
  // base points one element further on, so it is advanced once to make base() name C itself.
  auto Own = std::find(dataflowStack.rbegin(), dataflowStack.rend(), C);
  if (Own != dataflowStack.rend())
    dataflowStack.erase(std::next(Own).base());
  // Recorded even when no flows were found. Together with the missing store entry this
  // distinguishes a term known to have no flows from one not yet computed.
  record(computedDataflowTerms, C->term, C->modus);
  C->cyclicPartner = Handle<DataflowComputation>();
  C->cyclicFlows.clear();
  C->increasingFlows.clear();
  C->decreasingFlows.clear();
}

void TheBound2::addDataflows(bool Increasing, Handle<DataflowComputation> C) {
  DataflowStore &Store = Increasing ? increasingDataflows : decreasingDataflows;
  std::vector<Handle<Dataflow>> const &Flows =
      Increasing ? C->increasingFlows : C->decreasingFlows;
  // A term without flows gets no entry: "no flows" is told by its absence.
  if (Flows.empty())
    return;
  auto &ByRF = Store[C->term];
  for (Handle<Dataflow> const &F : Flows) {
    // A flow built from a chain is filed under the ranking function of the chain's last flow,
    // unless it lies on a cycle. With rf 2 and a chain ending in rf 5 the key is 5, or 2 if
    // onCycle is set. Entry flows without a chain end up under -1.
    int Key = !F->chainedFlows.empty() && !F->onCycle
                  ? F->chainedFlows.back()->rf
                  : F->rf;
    ByRF[Key].push_back(F);
  }
}

void TheBound2::mergeDataflows(std::vector<Handle<Dataflow>> const &From,
                               std::vector<Handle<Dataflow>> &Into) const {
  for (Handle<Dataflow> const &F : From) {
    // The transition is not compared, so resets to n on two transitions of the same ranking
    // function collapse into the first one met. Flows that differ in ranking function, kind or
    // cycle membership stay apart.
    bool Present =
        std::any_of(Into.begin(), Into.end(), [&](Handle<Dataflow> const &G) {
          return G->rf == F->rf && G->isIncrement == F->isIncrement &&
                 G->onCycle == F->onCycle && sameTerm(G->value, F->value);
        });
    if (!Present)
      Into.push_back(F);
  }
}

void TheBound2::mergeDataflows(bool Increasing,
                               Handle<DataflowComputation> C) const {
  std::vector<Handle<Dataflow>> &Flows =
      Increasing ? C->increasingFlows : C->decreasingFlows;
  // Merging into an empty list removes duplicates within the computation's own flows and keeps the
  // order of first occurrence; the swap then replaces the old list.
  std::vector<Handle<Dataflow>> Merged;
  mergeDataflows(Flows, Merged);
  Flows.swap(Merged);
}

} // namespace library
} // namespace mirzel
