//===- TheBound2LocalRF.cpp - Local ranking functions ---------------------===//
//
// Before the data-flow method can collect what flows into a level of the
// ranking function it turns the level into a counter, the value the counter
// moves towards, the amount it moves by per covered transition and the
// direction of the movement.
//
//===----------------------------------------------------------------------===//

#include "library/bounds/dataflow/TheBound2.h"

#include "common/MirzelConfig.h"
#include "library/analysis/ComputationEnvironment.h"
#include "library/program/HasSubTermChecker.h"
#include "library/program/XTermRewriters.h"
#include "library/solver/EquationNormalizer.h"
#include "library/solver/SMTContext.h"

#include "llvm/Support/Casting.h"
#include "llvm/Support/raw_ostream.h"

#include <memory>

namespace mirzel {
namespace library {

namespace {

bool warning() { return getMirzelConfig()->warningLevel > 0; }
bool debug() { return getMirzelConfig()->debugLevel > 1; }

/// The bound of a level over its bounded relations: the Min of the lower
/// bounds (ge partners) of a decreasing norm, the Max of the upper bounds
/// (le partners) of an increasing one. The norm can get as far as the
/// farthest bound of any relation it runs on: the Min of upper bounds would
/// stop counting where the relation with the lowest one stops, and miss the
/// runs of the others. A relation without a partner makes the bound unknown.
template <typename CrossOf>
Handle<XTerm const>
boundOverRelations(SizeChangeSystem::RnkFnctForSCCSys const *Level,
                   Handle<XTerm const> const &Norm, bool UpperBounds,
                   CrossOf Cross) {
  Handle<XTerm const> Bound;
  for (auto const &Relation : Level->boundedRelations) {
    SizeChangeSystem::CrossMap const &Map = Cross(*Relation);
    auto Found = Map.find(Norm);
    if (Found == Map.end() || !Found->second)
      return Handle<XTerm const>();
    if (!Bound)
      Bound = Found->second;
    else if (UpperBounds)
      Bound = XACIExpr::createMax(Bound->getType(), Bound, Found->second);
    else
      Bound = XACIExpr::createMin(Bound->getType(), Bound, Found->second);
  }
  return Bound;
}

/// The working record of the old way of building a local ranking function.
struct CounterBoundComputation {
  CounterBoundComputation(TheBound2::ConditionBoundSubstitution *Conditions,
                          ComputationEnvironment *Environment,
                          XTermSimplifier *Simplifier)
      : conditionBoundSubstitution(Conditions), environment(Environment),
        simplifier(Simplifier) {}

  TheBound2::ConditionBoundSubstitution *conditionBoundSubstitution;
  ComputationEnvironment *environment;
  XTermSimplifier *simplifier;
  bool increasing = false;
  bool isShadowBound = false;
  bool resetToZero = false;
  Handle<XTerm const> bound;
  Handle<XTerm const> counter;
  Handle<XTerm const> counterAfterStep;
};

} // namespace

Handle<TheBound2::LocalRankingFunction> TheBound2::initLocalRankingFunction(
    SizeChangeSystem::RnkFnctForSCCSys const *Level, unsigned RF) {
  bool Old = getMirzelConfig()->oldTermination;
  Handle<LocalRankingFunction> Result;
  // Every norm overwrites the result: the last one wins.
  for (Handle<XTerm const> const &Norm : Level->norms) {
    Handle<XTerm const> Simplified = simplifier.apply(Norm, 0);
    if (Old) {
      Result = initLocalRankingFunctionOldTermination(Simplified, RF);
      continue;
    }
    Handle<XTerm const> Bound = boundOverRelations(
        Level, Norm, false,
        [](SizeChangeSystem::SizeChangeRelation const &R)
            -> SizeChangeSystem::CrossMap const & { return R.gecross; });
    Result =
        initLocalRankingFunctionNewTermination(RF, Simplified, Bound, false);
  }
  if (Result)
    return Result;
  for (Handle<XTerm const> const &Norm : Level->negatedNorms) {
    if (Old) {
      Result = initLocalRankingFunctionOldTermination(
          simplifier.apply(XNegate::create(Norm->getType(), Norm), 0), RF);
      continue;
    }
    Handle<XTerm const> Bound = boundOverRelations(
        Level, Norm, true,
        [](SizeChangeSystem::SizeChangeRelation const &R)
            -> SizeChangeSystem::CrossMap const & { return R.lecross; });
    Result = initLocalRankingFunctionNewTermination(RF, Norm, Bound, true);
  }
  return Result;
}

Handle<TheBound2::LocalRankingFunction>
TheBound2::initLocalRankingFunctionNewTermination(unsigned RF,
                                                  Handle<XTerm const> N,
                                                  Handle<XTerm const> B,
                                                  bool I) {
  MirzelConfig const &Config = *getMirzelConfig();
  if (B)
    B = simplifier.apply(B, 0);
  Handle<XTerm const> One = XIntConstant::create(1);

  UnmapShadowVariables Unmap(environment->shadowEnvironment);
  Handle<XTerm const> Unmapped = Unmap.visitXTerm(N);
  if (Unmap.foundHeapDepthShadow)
    return LocalRankingFunction::create(RF, B, Unmapped, One, I, true);

  // Which variables stay fixed while the loop runs.
  std::unique_ptr<dataflowmethod::IsConstantOverTransitions> Fixed;
  if (!Config.enableBackwardSubstitution) {
    Fixed.reset(new dataflowmethod::IsConstantOverTransitions(
        new dataflowmethod::IsFixedIsVariableFixed(initialValueChecker)));
  } else if (XControlLocation const *D = controlFlowInfo.computeDefinedAt(N)) {
    XControlLocation const *L = nullptr;
    LoopTree const *Holder = outermostLoopHolding(D);
    if (Holder && Holder->location) {
      L = Holder->location;
    } else {
      auto Covered = coveredTransitions.rfTransitions.find(RF);
      if (Covered != coveredTransitions.rfTransitions.end() &&
          !Covered->second.empty()) {
        auto Where = coveredTransitions.transitionLocations.find(
            Covered->second.front());
        XControlLocation const *At =
            Where == coveredTransitions.transitionLocations.end()
                ? nullptr
                : Where->second;
        if (LoopTree const *Outer = outermostLoopHolding(At))
          L = Outer->location;
      }
    }
    if (L)
      Fixed.reset(new dataflowmethod::IsConstantOverTransitions(
          new dataflowmethod::DominationIsVariableFixed(L,
                                                        environment->program)));
  }

  // N = V - C: comparing N with B is comparing V with B + C.
  if (Fixed) {
    EquationNormalizer Normalizer(Fixed.get());
    Normalizer.apply(N, false);
    if (!Normalizer.failed && Normalizer.variablePart) {
      N = Normalizer.variablePart;
      // An unknown bound stays unknown: C alone would take it for 0.
      if (Handle<XTerm const> C = Normalizer.constantPart)
        if (B)
          B = simplifier.apply(XACExpr::createSum(B->getType(), B, C), 0);
    }
  }

  bool Increasing = I;
  if (auto *Negation = llvm::dyn_cast<XNegate>(N.get())) {
    N = Negation->getOperand();
    if (B)
      B = simplifier.apply(B, 1);
    Increasing = !I;
  } else if (I && llvm::isa<XBinaryOpExpr>(N.get()) &&
             llvm::cast<XBinaryOpExpr>(N.get())->getOpCode() ==
                 XBinaryOpExpr::DIFF) {
    N = simplifier.apply(N, 1);
    if (B)
      B = simplifier.apply(B, 1);
    Increasing = false;
  }

  if (!Config.neverIdentify) {
    // With no covered transition there is no identification to undo.
    if (Handle<XTerm const> Withdrawn =
            withdrawVariableElimination(N, RF).first)
      N = Withdrawn;
    if (B)
      if (Handle<XTerm const> Withdrawn =
              withdrawVariableElimination(B, RF).first)
        B = Withdrawn;
  }
  return LocalRankingFunction::create(RF, B, N, One, Increasing, false);
}

Handle<TheBound2::LocalRankingFunction>
TheBound2::initLocalRankingFunctionOldTermination(Handle<XTerm const> N,
                                                  unsigned RF) {
  MirzelConfig const &Config = *getMirzelConfig();
  if (debug())
    llvm::outs() << "get bounded norm of " << N << "\n";
  if (auto *Negation = llvm::dyn_cast<XNegate>(N.get()))
    N = Negation->getOperand();

  CoveredTransitions::CounterTransitionHandle T;
  if (!Config.neverIdentify) {
    auto Withdrawn = withdrawVariableElimination(N, RF);
    N = Withdrawn.first;
    T = Withdrawn.second;
  } else {
    auto Covered = coveredTransitions.rfTransitions.find(RF);
    if (Covered != coveredTransitions.rfTransitions.end() &&
        !Covered->second.empty())
      T = Covered->second.front();
  }
  // A level without covered transitions has nothing to count.
  if (!T || !N)
    return Handle<LocalRankingFunction>();
  TransitionHandle Transition = T->associatedTransition;
  Handle<SMTContext> Context =
      environment->contextManager->getSMTContext(Transition->guard);

  CounterBoundComputation C(&conditionBoundSubstitution, environment,
                            &simplifier);

  IsConstantOverTransition Constant(Transition);
  EquationNormalizer Normalizer(&Constant);
  Normalizer.apply(N, true);
  if (Normalizer.failed)
    return Handle<LocalRankingFunction>();
  C.counter = Normalizer.variablePart;
  if (!C.counter) {
    if (warning())
      llvm::outs() << "TB2:  COULD NOT DETERMINE COUNTER\n";
    return Handle<LocalRankingFunction>();
  }

  C.bound = Normalizer.constantPart;
  if (!C.bound) {
    Handle<XTerm const> Upper =
        conditionBoundSubstitution.apply(modusUpper, C.counter, Transition);
    Handle<XTerm const> Lower;
    if (Upper && IsConstantOverTransition(Transition).check(Upper)) {
      C.bound = Upper;
    } else {
      Lower =
          conditionBoundSubstitution.apply(modusLower, C.counter, Transition);
      if (Lower && IsConstantOverTransition(Transition).check(Lower)) {
        C.bound = Lower;
      } else {
        C.bound = XIntConstant::create(0);
        if (!Upper && !Lower) {
          if (warning() && C.counter->getStrExprFlattened(1, true).find(
                               "_int") != std::string::npos)
            llvm::outs() << "TB2: No bound found (depends on conditions on "
                            "variables)!\n";
        } else {
          if (warning())
            llvm::outs() << "TB2: bound for " << C.counter
                         << " found but not constant: ";
          if (debug() && Upper)
            llvm::outs() << Upper << " is upper bound\n";
          if (debug() && Lower)
            llvm::outs() << Lower << " is lower bound\n";
        }
      }
    }
  }

  // Fewer negations read better: -(a - b) becomes b - a.
  NegationCounter Negations;
  Negations.visitXTerm(C.counter);
  if (Negations.count > 0) {
    Handle<XTerm const> Negated =
        simplifier.apply(XNegate::create(C.counter), 0);
    NegationCounter NegatedCount;
    NegatedCount.visitXTerm(Negated);
    if (NegatedCount.count < Negations.count) {
      C.counter = Negated;
      C.bound = simplifier.apply(XNegate::create(C.bound), 0);
    }
  }

  C.counter = simplifier.apply(C.counter, 0);
  C.counterAfterStep =
      simplifier.apply(dataflowmethod::performTransition(C.counter, Transition,
                                                         *environment, nullptr),
                       0);

  bool Below = Context->admits(XCmpExpr::createLT(C.counter, C.bound));
  bool Above = Context->admits(XCmpExpr::createGT(C.counter, C.bound));
  if (Below != Above) {
    C.increasing = Below;
  } else {
    int Change = dataflowmethod::getSizeChange(modusUpperLower, C.counter,
                                               C.counterAfterStep, Context);
    if (Change == 2) {
      if (warning())
        llvm::outs() << "TB2:  COUNTER CAN CHANGE SIZE IN ANY DIRECTION\n";
      return Handle<LocalRankingFunction>();
    }
    if (Change == 3) {
      if (warning())
        llvm::outs() << "TB2:  COUNTER STAYS EQUAL\n";
      return Handle<LocalRankingFunction>();
    }
    C.increasing = Change == 0;
    if (dataflowmethod::isIntConstant(C.bound, 0) ||
        dataflowmethod::isIntConstant(C.bound, -1)) {
      UnmapShadowVariables Unmap(environment->shadowEnvironment);
      Handle<XTerm const> Unmapped = Unmap.visitXTerm(C.counter);
      bool Shadow = Unmap.foundIntegerShadow || Unmap.foundHeapDepthShadow;
      if (Shadow && Unmap.foundOtherVariable) {
        if (warning())
          llvm::outs() << "TB2: Not supported counter containing shadow and "
                          "non-shadow variables: \n";
        return Handle<LocalRankingFunction>();
      }
      if (Unmap.foundHeapDepthShadow) {
        C.counter = Unmapped;
        C.isShadowBound = true;
      } else if (Unmap.foundIntegerShadow) {
        C.bound = XIntConstant::create(0);
        C.increasing = true;
        C.resetToZero = true;
      }
    }
  }

  // A counter that may reach its bound moves one further: the strict bound.
  if (dataflowmethod::isIntegerType(C.counter->getType()) &&
      Context->admits(XCmpExpr::createEQ(C.counter, C.bound)))
    C.bound = XACExpr::createSum(C.bound->getType(), C.bound,
                                 XIntConstant::create(C.increasing ? 1 : -1));
  C.bound = simplifier.apply(C.bound, 0);
  if (debug())
    llvm::outs() << C.counter
                 << (C.increasing ? " increases towards "
                                  : " decreases towards ")
                 << C.bound << "\n";

  if (C.resetToZero && !Config.noStats)
    conditionBoundRFs.insert(RF);

  Handle<XTerm const> Step = XIntConstant::create(1);
  if (!C.isShadowBound) {
    auto Covered = coveredTransitions.rfTransitions.find(RF);
    if (Covered != coveredTransitions.rfTransitions.end() &&
        Covered->second.size() == 1) {
      Step = getConstantCounterStepTerm(C.counter, C.increasing,
                                        C.counterAfterStep, Transition,
                                        static_cast<int>(RF));
      if (!Step)
        return Handle<LocalRankingFunction>();
    }
  }
  return LocalRankingFunction::create(RF, C.bound, C.counter, Step,
                                      C.increasing, C.isShadowBound);
}

std::pair<Handle<XTerm const>, CoveredTransitions::CounterTransitionHandle>
TheBound2::withdrawVariableElimination(Handle<XTerm const> Term, unsigned RF) {
  std::pair<Handle<XTerm const>, CoveredTransitions::CounterTransitionHandle>
      Result;
  auto Covered = coveredTransitions.rfTransitions.find(RF);
  if (!Term || Covered == coveredTransitions.rfTransitions.end())
    return Result;

  XControlLocation const *Current = nullptr;
  TermSet Candidates;
  for (CoveredTransitions::CounterTransitionHandle const &T : Covered->second) {
    Handle<XSubstitution const> Inverse = T->inverseVariableElimination;
    Handle<XTerm const> Candidate = Term;
    if (Inverse) {
      XTermInstantiator Instantiator(Inverse, environment->initialMemoryState,
                                     false);
      Candidate = Instantiator.apply(Term);
    }
    if (!Candidate || !Candidates.insert(Candidate).second)
      continue;
    GetNearestDefinedVariable Nearest(environment->program);
    Nearest.visitXTerm(Candidate);
    XControlLocation const *L = Nearest.getResultLocation();
    bool Dominates = false;
    if (L) {
      auto Dominated = environment->program->dominatedLocations.find(L);
      Dominates = Dominated != environment->program->dominatedLocations.end() &&
                  Dominated->second.count(Current) != 0;
    }
    if (!Current || Current == L || Dominates) {
      Result = std::make_pair(Candidate, T);
      Current = L;
    }
  }
  return Result;
}

bool TheBound2::identificationMissesEntry(unsigned RF,
                                          Handle<XTerm const> Counter) const {
  auto Covered = coveredTransitions.rfTransitions.find(RF);
  if (!Counter || Covered == coveredTransitions.rfTransitions.end())
    return false;
  // Inner variable -> the outer variable it stands for, where the counter
  // reads the outer one. A counter over the inner variable follows the
  // values entering it itself.
  std::map<Handle<XVariable const>, Handle<XTerm const>> Identified;
  for (CoveredTransitions::CounterTransitionHandle const &T : Covered->second) {
    if (!T->variableElimination)
      continue;
    for (auto const &Binding : *T->variableElimination)
      if (Binding.second && !HasSubTermChecker(Binding.second).check(Counter))
        Identified.emplace(Binding.first, Binding.second);
  }
  if (Identified.empty())
    return false;
  // A transition that identifies the variable is the inner loop's own,
  // repeated; any other one that sets it enters the inner loop, and must
  // enter it at the outer value (w++ before the inner loop would start its
  // run one higher than the counter's flows know).
  for (auto const &Entry : coveredTransitions.transitionLocations) {
    CoveredTransitions::CounterTransitionHandle const &T = Entry.first;
    TransitionHandle const &Associated = T->associatedTransition;
    if (!Associated || !Associated->update)
      continue;
    for (auto const &Pair : Identified) {
      if (T->variableElimination && T->variableElimination->map(Pair.first))
        continue;
      Handle<XTerm const> Value = Associated->update->map(Pair.first);
      // The entry value over the variables that this transition identifies
      // in turn (a middle loop's copy of the outer variable).
      if (Value && T->variableElimination && !T->variableElimination->empty())
        if (Handle<XTerm const> Outer =
                XTermInstantiator(T->variableElimination,
                                  environment->initialMemoryState, false)
                    .apply(Value))
          Value = Outer;
      if (Value && Value->compare(Pair.second) != 0) {
        if (debug())
          llvm::outs() << "TB2: transition " << Associated->id << " enters "
                       << Handle<XTerm const>(Pair.first) << " at " << Value
                       << ", not at the identified " << Pair.second << "\n";
        return true;
      }
    }
  }
  return false;
}

} // namespace library
} // namespace mirzel
