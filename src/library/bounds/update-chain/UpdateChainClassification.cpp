//===- UpdateChainClassification.cpp - How transitions change a term ------===//
//
// The questions the update-chain method asks about a term and the counter
// transitions of the loop nest: its value after a transition, whether a
// transition can make it larger, whether it stays fixed or grows by a fixed
// amount on every transition, and what bound the guard of a transition gives
// it over values fixed on entry. "Every counter transition" is every entry of
// the relation map, relation by relation.
//
//===----------------------------------------------------------------------===//

#include "library/bounds/update-chain/TheBound.h"

#include "common/MirzelConfig.h"
#include "common/MirzelStat.h"
#include "library/analysis/ComputationEnvironment.h"
#include "library/bounds/update-chain/GuardBoundSubstitutor.h"
#include "library/bounds/update-chain/UpdateChainRewriters.h"
#include "library/solver/DivisionNesting.h"
#include "library/solver/PointEvaluation.h"
#include "library/solver/SMTContext.h"
#include "library/solver/Z3Support.h"
#include "library/terms/XTermVisitorBases.h"

#include "llvm/Support/Casting.h"

#include <map>
#include <string>
#include <tuple>

namespace mirzel {
namespace library {

namespace {

Handle<XTerm const> instantiate(Handle<XTerm const> const &T,
                                Handle<XSubstitution const> const &S,
                                Handle<XMemoryState> const &State) {
  if (!T || !S)
    return T;
  return XTermInstantiator(S, State, false).apply(T);
}

/// Differs as a term: another object, and of another kind or structure.
bool differs(Handle<XTerm const> const &A, Handle<XTerm const> const &B) {
  return A != B && (A->getSubClassId() != B->getSubClassId() ||
                    A->_compare(B.get()) != 0);
}

bool isIntegerType(XType const *Type) {
  return Type->getSubClassId() == XType::IntegerTypeId ||
         Type->getSubClassId() == XType::UnsignedIntegerTypeId;
}

/// A sum that simplifies to an integer constant stands for its first
/// operand (the pointer part of a pointer plus offsets).
Handle<XTerm const> dropConstantSum(Handle<XTerm const> T,
                                    XTermSimplifier &Simplifier) {
  if (!T)
    return T;
  auto *Sum = llvm::dyn_cast<XACExpr>(T.get());
  if (!Sum || Sum->getNumOperands() == 0)
    return T;
  if (!llvm::isa<XIntConstant>(Simplifier.apply(T).get()))
    return T;
  return *Sum->begin();
}

/// A step with its plain variables renamed, in the order the walk meets
/// them, to variables of a pool that stand for the first, the second, ...
/// unknown of a type: steps over other variables in the same way (the
/// paths of a function copy the same updates over variables of their own)
/// become one term. The solver reads a plain variable as an unknown of its
/// type and nothing else, so renamed steps that are equal ask the same
/// question. Any other leaf (a loaded value, an element, an application,
/// an initial value) or a term with conditions of its own leaves the step
/// as it is: `plain` says whether the renaming covered everything.
class CanonicalNames : public XTermXTermVisitor {
public:
  explicit CanonicalNames(TheBound::CanonicalVariables &Pool)
      : XTermXTermVisitor(/*Strict=*/true), pool(Pool) {}

  Handle<XTerm const> visitXTerm(Handle<XTerm const> T) override {
    if (!T->getConditions().empty())
      plain = false;
    return XTermXTermVisitor::visitXTerm(T);
  }
  Handle<XTerm const> visitXConstant(Handle<XConstant const> T) override {
    return T;
  }
  Handle<XTerm const> visitXVariable(Handle<XVariable const> T) override {
    if (T->getSubClassId() != XTerm::XVariableId)
      return visitXTermDefault(T);
    uint64_t Key = termKey(T);
    auto Known = renamed.find(Key);
    if (Known != renamed.end())
      return Known->second;
    Handle<XVariable const> &Canonical =
        pool[std::make_tuple(T->getType(), T->isDefinedEverywhere(),
                             static_cast<unsigned>(renamed.size()))];
    if (!Canonical)
      Canonical = XVariable::create(T->getType(), T->isDefinedEverywhere(),
                                    "c" + std::to_string(renamed.size()));
    renamed.emplace(Key, Canonical);
    variables.push_back(Canonical);
    return Canonical;
  }
  Handle<XTerm const> visitXTermDefault(Handle<XTerm const> T) override {
    plain = false;
    return T;
  }
  Handle<XTerm const> visitXArrayAccess(Handle<XArrayAccess const> T) override {
    return visitXTermDefault(T);
  }
  Handle<XTerm const> visitXTupleAccess(Handle<XTupleAccess const> T) override {
    return visitXTermDefault(T);
  }
  Handle<XTerm const>
  visitXGetElementPtr(Handle<XGetElementPtr const> T) override {
    return visitXTermDefault(T);
  }
  Handle<XTerm const> visitXFunctionApp(Handle<XFunctionApp const> T) override {
    return visitXTermDefault(T);
  }
  Handle<XTerm const>
  visitXArrayAccessIndex(Handle<XArrayAccessIndex const> T) override {
    return visitXTermDefault(T);
  }
  Handle<XTerm const> visitXDSAccessDS(Handle<XDSAccessDS const> T) override {
    return visitXTermDefault(T);
  }
  Handle<XTerm const>
  visitXInitialValue(Handle<XInitialValue const> T) override {
    return visitXTermDefault(T);
  }

  bool plain = true;
  /// The variables of the renamed step, the k-th unknown at index k.
  std::vector<Handle<XVariable const>> variables;

private:
  TheBound::CanonicalVariables &pool;
  std::map<uint64_t, Handle<XVariable const>> renamed;
};

} // namespace

Handle<XTerm const>
TheBound::performCounterTransition(Handle<XTerm const> T,
                                   CounterTransitionHandle CT) {
  // An unchanged term comes back as the caller's own object (an empty
  // entry), as the callers compare by identity.
  auto &Known = postTerms[CT];
  auto Found = Known.find(T);
  if (Found != Known.end())
    return Found->second ? Found->second : T;
  Handle<XTerm const> After =
      instantiate(T, CT->substitution, initialMemoryState);
  Known.emplace(T, After.get() == T.get() ? Handle<XTerm const>() : After);
  return After;
}

Handle<XTerm const> TheBound::performTransition(Handle<XTerm const> T,
                                                CounterTransitionHandle CT) {
  return instantiate(T, CT->associatedTransition->update, initialMemoryState);
}

Handle<XTerm const> TheBound::localize(Handle<XTerm const> T,
                                       CounterTransitionHandle CT) {
  return instantiate(T, CT->inverseVariableElimination, initialMemoryState);
}

Handle<XTerm const> TheBound::overOuterVariables(Handle<XTerm const> T,
                                                 CounterTransitionHandle CT) {
  if (!CT->variableElimination || CT->variableElimination->empty())
    return T;
  return instantiate(T, CT->variableElimination, initialMemoryState);
}

bool TheBound::rootImplies(Handle<XTerm const> const &T) {
  auto Known = rootImplications.find(T);
  if (Known != rootImplications.end())
    return Known->second;
  bool Holds =
      !refutedAtSamplePoint(T) && contextManager->getRoot()->implies(T);
  rootImplications.emplace(T, Holds);
  return Holds;
}

bool TheBound::refutedAtSamplePoint(Handle<XTerm const> const &T) {
  // Linear questions are decided by the solver at once.
  if (divisionNesting(T) == 0)
    return false;
  CanonicalNames Renaming(canonicalVariables);
  Handle<XTerm const> Renamed = Renaming.visitXTerm(T);
  if (!Renaming.plain || !Renamed)
    return false;
  return holdsAtSamplePoint(
      XNot::create(typeManager->getBooleanType(), Renamed), Renaming.variables);
}

bool TheBound::isConstantReset(Handle<XTerm const> T) {
  if (definednessChecker->check(T))
    return true;
  auto Known = constantResets.find(T);
  if (Known != constantResets.end())
    return Known->second;
  bool Constant = true;
  for (CounterTransitionHandle const &CT : allCounterTransitions()) {
    Handle<XTerm const> After = performCounterTransition(T, CT);
    if (!rootImplies(XCmpExpr::create(XCmpExpr::EQ, T, After))) {
      Constant = false;
      break;
    }
  }
  constantResets.emplace(T, Constant);
  return Constant;
}

bool TheBound::isConstantIncrement(Handle<XTerm const> T,
                                   Handle<XTerm const> TAfter) {
  auto Known = constantIncrements.find(std::make_pair(T, TAfter));
  if (Known != constantIncrements.end())
    return Known->second;
  Handle<XTerm const> Step =
      XBinaryOpExpr::createDiff(TAfter->getType(), TAfter, T);
  bool Constant = true;
  for (CounterTransitionHandle const &CT : allCounterTransitions()) {
    Handle<XTerm const> Before = performCounterTransition(T, CT);
    Handle<XTerm const> After = performCounterTransition(TAfter, CT);
    Handle<XTerm const> StepThen =
        XBinaryOpExpr::createDiff(After->getType(), After, Before);
    if (!rootImplies(XCmpExpr::create(XCmpExpr::EQ, Step, StepThen))) {
      Constant = false;
      break;
    }
  }
  constantIncrements.emplace(std::make_pair(T, TAfter), Constant);
  return Constant;
}

bool TheBound::isReset(Handle<XTerm const> T, CounterTransitionHandle CT) {
  SymbolicVariableExtractor::VariableSet Symbolic =
      symbolicVariableExtractor.apply(T);
  if (Symbolic.empty())
    return true;
  for (Handle<XVariable const> const &V : Symbolic) {
    Handle<XTerm const> U = CT->substitution->map(V);
    if (!U || U.get() == V.get())
      continue;
    symbolicVariableExtractor.clear();
    symbolicVariableExtractor.visitXTerm(U);
    SymbolicVariableExtractor::VariableSet const &InU =
        symbolicVariableExtractor.getVariables();
    if (InU.empty() || !InU.count(V))
      return true;
  }
  return false;
}

bool TheBound::rfIsUpdated(Handle<XTerm const> T, CounterTransitionHandle CT,
                           Handle<XTerm const> TAfter) {
  auto &Known = updatedTerms[CT];
  auto Found = Known.find(std::make_pair(T, TAfter));
  if (Found != Known.end())
    return Found->second;
  bool Updated = askRfIsUpdated(T, CT, TAfter);
  Known.emplace(std::make_pair(T, TAfter), Updated);
  return Updated;
}

bool TheBound::askRfIsUpdated(Handle<XTerm const> T,
                              CounterTransitionHandle CT,
                              Handle<XTerm const> TAfter) {
  // Only a positive value counts as a change of a ranking function.
  Handle<XTerm const> Positive;
  switch (TAfter->getType()->getSubClassId()) {
  case XType::IntegerTypeId:
  case XType::UnsignedIntegerTypeId:
  case XType::PointerTypeId:
    Positive = XCmpExpr::create(XCmpExpr::GT, TAfter, XIntConstant::create(0));
    break;
  case XType::RealTypeId:
    Positive =
        XCmpExpr::create(XCmpExpr::GT, TAfter, XRealConstant::create(0.0));
    break;
  default:
    break;
  }

  auto Step = std::make_pair(T, TAfter);
  std::vector<Handle<XVariable const>> Unknowns;
  bool Plain = false;
  {
    CanonicalNames Renaming(canonicalVariables);
    auto Renamed =
        std::make_pair(Renaming.visitXTerm(T), Renaming.visitXTerm(TAfter));
    if (Renaming.plain && Renamed.first && Renamed.second) {
      Step = Renamed;
      Unknowns = std::move(Renaming.variables);
      Plain = true;
    }
  }
  auto NotAbove = stepsNotAbove.find(Step);
  if (NotAbove == stepsNotAbove.end()) {
    bool Holds = false;
    if (!Plain || !risesAtSamplePoint(Step.first, Step.second, Unknowns)) {
      // The positivity alone goes one level above the manager's root, which
      // has no conditions, and leaves with this call: a root context of its
      // own would cost a solver per call.
      std::vector<Handle<XTerm const>> Conditions;
      if (Positive)
        Conditions.push_back(Positive);
      Handle<BasicContext> Own =
          BasicContext::create(contextManager->getRoot(), Conditions.begin(),
                               Conditions.end(), false);
      Holds = Own->implies(XCmpExpr::create(XCmpExpr::GE, T, TAfter));
    }
    NotAbove = stepsNotAbove.emplace(Step, Holds).first;
  }
  if (NotAbove->second)
    return false;

  Handle<XTerm const> Local = localize(T, CT);
  Handle<XTerm const> LocalAfter = localize(TAfter, CT);
  Handle<XConditionSet const> Guard = CT->associatedTransition->guard;
  XConditionSet::TermSet const &All = Guard->getAllConditions();
  std::vector<Handle<XTerm const>> Asked(All.begin(), All.end());
  Asked.push_back(Local);
  Asked.push_back(LocalAfter);
  Asked.push_back(TAfter);
  auto Known = increasesUnderGuards.find(Asked);
  if (Known != increasesUnderGuards.end())
    return Known->second;
  bool Increases = admitsIncrease(Guard, Positive, Local, LocalAfter);
  increasesUnderGuards.emplace(std::move(Asked), Increases);
  return Increases;
}

bool TheBound::risesAtSamplePoint(
    Handle<XTerm const> const &T, Handle<XTerm const> const &TAfter,
    std::vector<Handle<XVariable const>> const &Unknowns) {
  // Linear steps are decided by the solver at once.
  if (divisionNesting(T) == 0 && divisionNesting(TAfter) == 0)
    return false;
  Handle<XTerm const> Above = XCmpExpr::create(XCmpExpr::LT, T, TAfter);
  // A sum that a rewrite gave no numeric type has no positivity to meet;
  // only its computed values can show it rises.
  if (TAfter->getType()->getSubClassId() == XType::OpaqueTypeId)
    return holdsAtSamplePoint(Above, Unknowns, /*AskSolver=*/false);
  if (!llvm::isa<XIntegerType>(TAfter->getType()))
    return false;
  Handle<XTerm const> Positive =
      XCmpExpr::create(XCmpExpr::GT, TAfter, XIntConstant::create(0));
  return holdsAtSamplePoint(XACIExpr::create(typeManager->getBooleanType(),
                                             XACIExpr::AND, Positive, Above),
                            Unknowns);
}

bool TheBound::holdsAtSamplePoint(
    Handle<XTerm const> const &Question,
    std::vector<Handle<XVariable const>> const &Unknowns, bool AskSolver) {
  for (Handle<XVariable const> const &V : Unknowns)
    if (!llvm::isa<XIntegerType>(V->getType()))
      return false;
  // The same points on every run: a fixed sequence of draws. The first
  // points are small values; the later ones, whose values are only
  // computed, reach further, past what nested shifts and divisions bring
  // down to the same few values.
  static constexpr long Scales[] = {20, 100, 1000};
  uint64_t Draw = 0x2545F4914F6CDD1DULL;
  std::map<XVariable const *, std::vector<long>> Values;
  for (unsigned Point = 0; Point < EvaluatedSamplePoints; ++Point) {
    long Scale = Point < StepSamplePoints ? Scales[0] : Scales[Point % 3];
    for (Handle<XVariable const> const &V : Unknowns) {
      Draw = Draw * 6364136223846793005ULL + 1442695040888963407ULL;
      long Value = static_cast<long>((Draw >> 33) % (2 * Scale + 1)) - Scale;
      if (llvm::isa<XUnsignedIntegerType>(V->getType()) && Value < 0)
        Value = -Value;
      Values[V.get()].push_back(Value);
    }
  }
  PointEvaluation Evaluation(Values, EvaluatedSamplePoints);
  PointEvaluation::Values const &Computed =
      Evaluation.valuesOf(Question.get());
  Handle<SMTContext> Root = contextManager->getRoot();
  for (unsigned Point = 0; Point < EvaluatedSamplePoints; ++Point) {
    if (!Computed.empty() && Computed[Point] != PointEvaluation::None) {
      if (Computed[Point])
        return true;
      continue;
    }
    // Asking the solver costs a walk of the written-out term: only the
    // first points are tried so.
    if (!AskSolver || Point >= StepSamplePoints)
      continue;
    XTermInstantiator::Bindings At;
    for (Handle<XVariable const> const &V : Unknowns)
      At.emplace(V, XIntConstant::create(Values[V.get()][Point]));
    Handle<XTerm const> There =
        XTermInstantiator(At.begin(), At.end(), initialMemoryState, false)
            .apply(Question);
    if (!There)
      return false;
    // Over constants alone the solver only computes.
    if (Root->satisfies(There))
      return true;
  }
  return false;
}

bool TheBound::admitsIncrease(Handle<XConditionSet const> const &Guard,
                              Handle<XTerm const> const &Positive,
                              Handle<XTerm const> const &Local,
                              Handle<XTerm const> const &LocalAfter) {
  // The conditions of the guard over other variables than the question's
  // are left out: without them an increase is admitted wherever it is
  // with them, and nonlinear ones among them can keep the solver busy.
  std::vector<Handle<XTerm const>> Reached;
  bool Sliced =
      GuardSizeChanges::slice(Guard, {Positive, Local, LocalAfter}, Reached);
  Handle<XTerm const> Increase =
      XCmpExpr::create(XCmpExpr::GT, LocalAfter, Local);
  if (!Sliced)
    Reached.assign(Guard->getAllConditions().begin(),
                   Guard->getAllConditions().end());
  // Guards of many paths slice down to the same few conditions: the
  // question is asked once per conditions and increase.
  std::vector<Handle<XTerm const>> Asked = Reached;
  Asked.push_back(Increase);
  if (Positive)
    Asked.push_back(Positive);
  auto &Known = slicedIncreases[Positive ? 1 : 0];
  auto Found = Known.find(Asked);
  if (Found != Known.end())
    return Found->second;
  bool Admitted = askIncrease(Guard, Sliced, Reached, Positive, Increase,
                              Local, LocalAfter);
  Known.emplace(std::move(Asked), Admitted);
  return Admitted;
}

bool TheBound::askIncrease(Handle<XConditionSet const> const &Guard,
                           bool Sliced,
                           std::vector<Handle<XTerm const>> const &Reached,
                           Handle<XTerm const> const &Positive,
                           Handle<XTerm const> const &Increase,
                           Handle<XTerm const> const &Local,
                           Handle<XTerm const> const &LocalAfter) {
  // A point of small values that meets the guard, the positivity and the
  // increase is a model the solver would have to find.
  if (divisionNesting(Local) > 0 || divisionNesting(LocalAfter) > 0) {
    std::vector<Handle<XTerm const>> Question = Reached;
    if (Positive)
      Question.push_back(Positive);
    Question.push_back(Increase);
    CanonicalNames Renaming(canonicalVariables);
    Handle<XTerm const> Renamed = Renaming.visitXTerm(
        XACIExpr::create(typeManager->getBooleanType(), XACIExpr::AND,
                         Question.begin(), Question.end()));
    if (Renaming.plain && Renamed &&
        holdsAtSamplePoint(Renamed, Renaming.variables))
      return true;
  }
  Handle<SMTContext> Chosen =
      Sliced ? guardContexts.get(Reached) : guardContexts.get(Guard);
  if (Positive) {
    std::vector<Handle<XTerm const>> Own{Positive};
    Handle<SMTContext> Context =
        BasicContext::create(Chosen, Own.begin(), Own.end(), false);
    Context->_prepareContext();
    // An inconsistent positivity leaves the guard alone to decide.
    if (Context->solver->check() != 1)
      Chosen = Context;
  }
  // Only a refuted increase leaves the function unchanged.
  return Chosen->admits(Increase);
}

bool TheBound::rfIsUpdatedGlobally(Handle<XTerm const> T) {
  for (CounterTransitionHandle const &CT : allCounterTransitions())
    if (rfIsUpdated(T, CT, performCounterTransition(T, CT)))
      return true;
  return false;
}

std::pair<Handle<XTerm const>, bool>
TheBound::handleUpdatesAlaArray(int RFIndex, CounterTransitionHandle CT,
                                Handle<XTerm const> T,
                                Handle<XTerm const> TAfter, bool RaiseMaximum) {
  typedef std::pair<Handle<XTerm const>, bool> Answer;
  auto constantIncrement = [&]() {
    getMirzelStat()->amortizedComplexityLoops.insert(name);
    if (RaiseMaximum && maxConstantIncrementRF < RFIndex)
      maxConstantIncrementRF = RFIndex;
  };

  // An element at a position that moves with the loop read as one at a
  // fixed position.
  Handle<XTerm const> Fixed = ReplaceNonFixedArrayAccessIndecesByUndefined(
                                  definednessChecker, initialMemoryState)
                                  .visitXTerm(TAfter);
  if (Fixed && differs(Fixed, TAfter)) {
    if (isConstantReset(Fixed))
      return Answer(Fixed, true);
    if (isConstantIncrement(T, Fixed)) {
      constantIncrement();
      return Answer(XBinaryOpExpr::createDiff(T->getType(), Fixed, T), true);
    }
    return Answer(Handle<XTerm const>(), true);
  }

  // Pointers read through their integer shadows.
  Handle<XShadowEnvironment> Shadows = environment->shadowEnvironment;
  if (!Shadows)
    return Answer(Handle<XTerm const>(), true);
  auto shadowed = [&Shadows](Handle<XTerm const> const &X) {
    return ReplacePointersByTheirShadow(Shadows).visitXTerm(X);
  };
  Handle<XTerm const> S = shadowed(T);
  if (!S || S->compare(T) == 0) {
    Handle<XTerm const> SAfter = shadowed(TAfter);
    if (!SAfter || SAfter->compare(TAfter) == 0)
      return Answer(Handle<XTerm const>(), true);
    TAfter = SAfter;
  } else {
    T = dropConstantSum(S, simplifier);
    TAfter =
        dropConstantSum(shadowed(performCounterTransition(T, CT)), simplifier);
    if (!TAfter)
      return Answer(Handle<XTerm const>(), true);
  }

  if (isConstantReset(TAfter))
    return Answer(TAfter, true);
  if (isConstantIncrement(T, TAfter)) {
    constantIncrement();
    return Answer(XBinaryOpExpr::createDiff(T->getType(), TAfter, T), false);
  }
  return Answer(Handle<XTerm const>(), true);
}

Handle<XTerm const>
TheBound::substituteSymbolicVariables(Handle<XTerm const> T,
                                      CounterTransitionHandle CT) {
  Handle<XTerm const> Bound;
  Handle<XConditionSet const> Guard = CT->associatedTransition->guard;
  XConditionSet::TermSet const &Conditions = Guard->getAllConditions();
  GuardBoundSubstitutor Substitutor(definednessChecker, Conditions.begin(),
                                    Conditions.end(), true);
  Handle<XTerm const> R = Substitutor.visitXTerm(T);
  if (R && differs(R, T) && definednessChecker->check(R)) {
    Handle<SMTContext> Context = guardContexts.get(Guard);
    if (Context->implies(XCmpExpr::create(XCmpExpr::GT, R, T))) {
      // Strictly above: one less still bounds an integer.
      if (isIntegerType(R->getType()))
        Bound = XBinaryOpExpr::createDiff(R->getType(), R,
                                          XIntConstant::create(1));
    } else if (Context->implies(XCmpExpr::create(XCmpExpr::GE, R, T))) {
      Bound = R;
    }
  }
  return Bound;
}

void TheBound::addToLocationsWithNonConstUpdate(int RFIndex,
                                                CounterTransitionHandle CT,
                                                bool Compare) {
  if (RFIndex < 0 || static_cast<size_t>(RFIndex) >= rankingFunctions.size())
    return;
  std::vector<CounterTransitionHandle> Covered =
      getCoveredTransitions(rankingFunctions[RFIndex]);
  auto markAll = [&](bool MirzelResult::LoopResult::*Flag) {
    for (CounterTransitionHandle const &T : Covered)
      if (MirzelResult::LoopResult *Loop = loopResultOf(getXControlLocation(T)))
        Loop->*Flag = true;
  };

  if (!getMirzelConfig()->enableBackwardSubstitution) {
    markAll(&MirzelResult::LoopResult::nonConstantUpdateInSCC);
    return;
  }
  XControlLocation const *Loop = getTopLevelParent(getXControlLocation(CT));
  if (!Compare) {
    if (Covered.empty())
      return;
    recordedRFLoop = getTopLevelParent(getXControlLocation(Covered.front()));
    recordedUpdateLoop = Loop;
    return;
  }
  if (!Loop)
    return;
  if (Loop != recordedRFLoop)
    markAll(&MirzelResult::LoopResult::influencedByOtherSCC);
  else if (recordedUpdateLoop)
    markAll(&MirzelResult::LoopResult::nonConstantUpdateInSCC);
}

Handle<XTerm const> TheBound::undoIncrements(Handle<XTerm const> T,
                                             CounterTransitionHandle CT) {
  XTermVariableSubstitutor::Replacements Undo;
  for (Handle<XVariable const> const &V : symbolicVariableExtractor.apply(T)) {
    auto *Sum = llvm::dyn_cast_or_null<XACExpr>(CT->substitution->map(V).get());
    if (!Sum || Sum->getOpCode() != XACExpr::SUM || Sum->getNumOperands() < 2)
      continue;
    bool HoldsItself = false;
    for (Handle<XTerm const> const &Op : Sum->getOperands())
      HoldsItself = HoldsItself || Op.get() == V.get();
    if (!HoldsItself)
      continue;
    std::vector<Handle<XTerm const>> Operands{V};
    bool Skipped = false;
    for (Handle<XTerm const> const &Op : Sum->getOperands()) {
      if (!Skipped && Op.get() == V.get()) {
        Skipped = true;
        continue;
      }
      Operands.push_back(XNegate::create(Op));
    }
    Undo[V] = XACExpr::create(T->getType(), XACExpr::SUM, Operands.begin(),
                              Operands.end());
  }
  if (Undo.empty())
    return T;
  return variableSubstitutor.apply(T, Undo);
}

} // namespace library
} // namespace mirzel
