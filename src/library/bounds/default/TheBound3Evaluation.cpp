//===- TheBound3Evaluation.cpp - Bounds from resets and increments --------===//
//
// The potential of a bound term (how often the transitions it bounds can
// run) adds up its resets, each times how often it happens and the largest
// value it resets to, and its increments, each times how often it happens
// and the largest amount. The upper bound of an expression is the largest
// value it is reset to plus its increments. A location's bound sums the
// potentials of its bound terms, the loop nest's those of all of them.
// Every result is kept; a term met again while its own computation is under
// way marks a cyclic dependency and fails.
//
//===----------------------------------------------------------------------===//

#include "library/bounds/default/TheBound3.h"

#include "common/MirzelConfig.h"
#include "library/analysis/ComputationEnvironment.h"
#include "library/bounds/default/BoundTermVisitors.h"
#include "library/program/MonotoneTermBounds.h"
#include "library/terms/XTerms.h"

#include "llvm/Support/Casting.h"
#include "llvm/Support/raw_ostream.h"

#include <exception>
#include <optional>
#include <vector>

namespace mirzel {
namespace library {

using defaultmethod::HasLocalVariable;
using defaultmethod::HasLocalVariableChecker;
using defaultmethod::HasVariableNameChecker;

typedef TheBound3::Term Term;
typedef TheBound3::TermSet TermSet;
typedef TheBound3::TransitionSet TransitionSet;
typedef TheResult::ComputationFailedException Failure;

namespace {

bool debugging() { return getMirzelConfig()->debugBoundMethod3; }

/// The value of a memo entry whose computation is under way.
int const InProgress = -666;

Term inProgressMarker() { return XIntConstant::create(InProgress); }

bool isInProgressMarker(Term const &T) {
  auto *C = llvm::dyn_cast_or_null<XIntConstant>(T.get());
  return C && C->getValue() == InProgress;
}

bool isOne(Term const &T) {
  return T->compare(XIntConstant::create(1).get()) == 0;
}

/// The element of a list of one, else the sum over the list.
template <typename Container>
Term sumOf(XType const *Type, Container const &Terms) {
  if (Terms.size() == 1)
    return *Terms.begin();
  return XACExpr::create(Type, XACExpr::SUM, Terms.begin(), Terms.end());
}

Term atLeastZero(XType const *Type, Term const &T) {
  if (getMirzelConfig()->aggressiveTermSimplification)
    return T;
  return XACIExpr::createMax(Type, T, XIntConstant::create(0));
}

} // namespace

template <typename It>
Term TheBound3::computeMax(It First, It Last, bool UseUpperBounds) {
  std::vector<Term> Terms;
  bool CameRound = false;
  for (; First != Last; ++First) {
    if (!UseUpperBounds) {
      Terms.push_back(*First);
      continue;
    }
    Term Bound = ExpressionUpperBound(*First, Reach::ResetValue);
    if (Bound)
      Terms.push_back(Bound);
    else
      CameRound = true;
  }
  if (Terms.empty())
    return CameRound ? Term() : Term(XIntConstant::create(0));
  if (Terms.size() == 1)
    return Terms.front();
  return XACIExpr::create(typeManager->getIntegerType(), XACIExpr::MAX,
                          Terms.begin(), Terms.end());
}

//===----------------------------------------------------------------------===//
// A term without resets
//===----------------------------------------------------------------------===//

void TheBound3::boundUnresetTerm(Term const &T, Term const &Increments,
                                 bool Report) {
  TransitionSet Growing = mayIncreaseTransitions[T];
  auto Incoming = incomingTransitions.find(T);
  if (Incoming != incomingTransitions.end()) {
    TransitionSet Outside;
    for (Transition const &Tr : Growing)
      if (Incoming->second.count(Tr))
        Outside.insert(Tr);
    Growing.swap(Outside);
  }
  if (Growing.empty()) {
    // Only a value known on entry keeps still without resets; a value made
    // inside the nest (a call's result, a fresh local) may be anything. The
    // entry counter is no value of the program.
    bool KnownOnEntry =
        (initialValueChecker && initialValueChecker->check(T)) ||
        (constantChecker && constantChecker->check(T)) ||
        !HasVariableNameChecker(CounterSystem::artificialCounterName)
             .visitXTerm(T);
    if (HasLocalVariableChecker().check(T) || !KnownOnEntry)
      throw new Failure(Failure::UnboundLocalVariable);
    return;
  }
  if (Report) {
    llvm::outs() << "potential: " << T << "\n";
    if (Increments)
      llvm::outs() << "incr: " << Increments << "\n";
    if (constantChecker && constantChecker->check(T))
      llvm::outs() << "defined at entry!\n";
  }
  // T grows from outside its level and no reset gives the value it starts
  // from: its increments alone would leave that value out and give a bound
  // that runs can exceed.
  throw new Failure(Failure::UnboundLocalVariable);
}

//===----------------------------------------------------------------------===//
// Potential bounds
//===----------------------------------------------------------------------===//

Term TheBound3::PotentialBound(Term const &T, TermSet const *Stop) {
  bool Memoise = !Stop || Stop->empty();
  if (!Memoise && Stop->count(T))
    return XIntConstant::create(1);
  if (isOne(T))
    return XIntConstant::create(1);
  auto Once = runOnceTerms.find(T);
  if (Once != runOnceTerms.end())
    return Once->second ? PotentialBound(Once->second, Stop)
                        : Term(XIntConstant::create(1));

  auto Known = potentialBounds.find(T);
  if (Known != potentialBounds.end()) {
    if (isInProgressMarker(Known->second))
      throw new Failure(Failure::PotentialBoundLoops);
    if (Memoise)
      return Known->second;
  }
  bool Marked =
      potentialBounds.insert(std::make_pair(T, inProgressMarker())).second;
  // How often T's transitions run: the values it is reset to start a path
  // of their own.
  PathStretch Stretch(*this);
  if (debugging())
    llvm::outs() << "potentialbound: " << T << "\n";

  XType const *Int = typeManager->getIntegerType();
  Handle<XResets> Resets = getResets(T);
  // A snapshot: bounding the keys may classify other norms.
  std::vector<std::pair<Term, Handle<XResets::AReset>>> Groups(Resets->begin(),
                                                               Resets->end());
  TermSet ResetKeys;
  for (auto const &Group : Groups)
    ResetKeys.insert(Group.first);
  Term Increments = IncrementBound(
      T, getMirzelConfig()->useIncrementRule ? &ResetKeys : nullptr);
  auto Constant = constantParts.find(T);

  std::vector<Term> Parts;
  for (auto const &Group : Groups) {
    Term Times = PotentialBound(Group.first, Stop);
    XResets::AReset const &A = *Group.second;
    Term Value = computeMax(A.resetValues.begin(), A.resetValues.end(), true);
    // A round closes below the bound term's own stretch, never above it.
    if (!Value)
      throw new Failure(Failure::ExpressionUpperBoundLoops);
    Term Largest = XACExpr::createSum(
        Int, Value,
        computeMax(A.addedTerms.begin(), A.addedTerms.end(), false));
    if (Constant != constantParts.end() && Constant->second)
      Largest = XACExpr::createSum(Int, Largest, Constant->second);
    Largest = atLeastZero(Value->getType(), Largest);
    Parts.push_back(XACExpr::createProd(Int, Times, Largest));
  }

  if (Parts.empty()) {
    if (!HasVariableNameChecker(CounterSystem::artificialCounterName)
             .visitXTerm(T)) {
      // The artificial counter of the loop nest's entry: it runs once.
      Parts.push_back(XIntConstant::create(1));
    } else {
      boundUnresetTerm(T, Increments, true);
      Parts.push_back(XIntConstant::create(0));
    }
  }

  Term Result = sumOf(Int, Parts);
  if (Increments)
    Result = XACExpr::createSum(Int, Increments, Result);

  if (Memoise) {
    potentialBounds.erase(T);
    potentialBounds.insert(std::make_pair(T, Result));
    if (!classifying.empty())
      unsettledPotentials.push_back(T);
  } else if (Marked) {
    potentialBounds.erase(T);
  }
  return Result;
}

Term TheBound3::IncrementBound(Term const &T, TermSet const *Stop) {
  XType const *Int = typeManager->getIntegerType();
  Handle<XIncrements> Increments = getIncrements(T);
  XIncrements::AmountMap const Amounts = Increments->amounts;
  std::vector<Term> Parts;
  for (auto const &Entry : Amounts) {
    // The largest amount of each origin; the origins add up.
    std::vector<Term> Origins;
    for (auto const &Flow : Entry.second)
      Origins.push_back(atLeastZero(
          Int, computeMax(Flow.second.begin(), Flow.second.end(), false)));
    Term Times = PotentialBound(Entry.first, Stop);
    Parts.push_back(XACExpr::createProd(Int, simplifier.apply(Times, 0),
                                        sumOf(Int, Origins)));
  }
  if (Parts.empty())
    return Term();
  return sumOf(Int, Parts);
}

//===----------------------------------------------------------------------===//
// Upper bounds of expressions
//===----------------------------------------------------------------------===//

Term TheBound3::ExpressionUpperBound(Term E, Reach How) {
  if ((initialValueChecker && initialValueChecker->check(E)) ||
      (constantChecker && constantChecker->check(E)))
    return E;
  auto Known = expressionUpperBounds.find(E);
  if (Known != expressionUpperBounds.end()) {
    if (!isInProgressMarker(Known->second))
      return Known->second;
    // Reset to a value whose bound is under way: the round may close.
    if (How == Reach::ResetValue && openRound(valueUnderWay(E), true))
      return Term();
    throw new Failure(Failure::ExpressionUpperBoundLoops);
  }
  ValueUnderWay Entry = valueUnderWay(E, How, true);
  if (How == Reach::ResetValue && comesRound(Entry) && openRound(Entry, false))
    return Term();
  // Before the mark: a value that came round on this path may well have a
  // bound when reached on another.
  OnValuePath Entered(*this, std::move(Entry),
                      Failure::ExpressionUpperBoundLoops);
  std::size_t const Own = valuePath.size() - 1;
  std::size_t const RoundsBefore = openRounds.size();
  // The rounds opened below a bound that fails go with it.
  struct DropRoundsOnFailure {
    std::vector<OpenRound> &Rounds;
    std::size_t Size;
    int Failing = std::uncaught_exceptions();
    ~DropRoundsOnFailure() {
      if (std::uncaught_exceptions() > Failing)
        Rounds.resize(Size);
    }
  } Drop{openRounds, RoundsBefore};
  expressionUpperBounds.insert(std::make_pair(E, inProgressMarker()));
  if (debugging())
    llvm::outs() << "exprupperbound: " << E << "\n";
  // Not linear in what the nest changes: bounded through the bounds of its
  // parts, where it is monotone in them; else no bound.
  if (MonotoneTermBounds::hasNonLinearChange(E, changesInNest())) {
    Term Bound = boundChangingTerm(E);
    if (!Bound)
      throw new Failure(Failure::UpdateNotClassifiable);
    expressionUpperBounds[E] = Bound;
    if (!classifying.empty())
      unsettledExpressions.push_back(E);
    return Bound;
  }

  XType const *Int = typeManager->getIntegerType();
  Handle<XResets> Resets = getResets(E);
  std::vector<std::pair<Term, Handle<XResets::AReset>>> Groups(Resets->begin(),
                                                               Resets->end());
  TermSet ResetKeys;
  for (auto const &Group : Groups)
    ResetKeys.insert(Group.first);
  Term Increments = IncrementBound(
      E, getMirzelConfig()->useIncrementRule ? &ResetKeys : nullptr);

  std::vector<Term> Values;
  for (auto const &Group : Groups) {
    XResets::AReset const &A = *Group.second;
    std::vector<Term> Bounds;
    for (Term const &V : A.resetValues) {
      std::size_t const Opened = openRounds.size();
      if (Term Bound = ExpressionUpperBound(V, Reach::ResetValue))
        Bounds.push_back(Bound);
      if (openRounds.size() == Opened)
        continue;
      // The rounds through V come back with what is added on top of it.
      Term Added = addedToValue(A, V);
      // Kept: the constant lives only as long as a handle holds it.
      Term Simplified = Added ? simplifier.apply(Added, 0) : Term();
      auto *Constant = llvm::dyn_cast_or_null<XIntConstant>(Simplified.get());
      if (Added && !Constant)
        throw new Failure(Failure::ExpressionUpperBoundLoops);
      for (auto R = openRounds.begin() + Opened; R != openRounds.end(); ++R)
        R->offset.add(Constant ? Constant->getValue() : 0);
    }
    // Every value of the group came round: nothing of its own.
    if (Bounds.empty())
      continue;
    Term Value = Bounds.size() == 1
                     ? Bounds.front()
                     : Term(XACIExpr::create(Int, XACIExpr::MAX, Bounds.begin(),
                                             Bounds.end()));
    Values.push_back(XACExpr::createSum(
        Int, Value,
        computeMax(A.addedTerms.begin(), A.addedTerms.end(), false)));
  }
  // Close the rounds back to E; those to values below stay open, and with
  // them E's bound rests on theirs.
  bool Conditional = false;
  for (auto R = openRounds.begin() + RoundsBefore; R != openRounds.end();) {
    if (R->root != Own) {
      // Increments of a value on the way would come round every time.
      if (Increments)
        throw new Failure(Failure::ExpressionUpperBoundLoops);
      Conditional = true;
      ++R;
      continue;
    }
    std::optional<long> Offset = R->offset.get();
    if (!Offset || *Offset > 0)
      throw new Failure(Failure::ExpressionUpperBoundLoops);
    R = openRounds.erase(R);
  }
  if (Conditional)
    ++roundBoundsComputed;
  if (Values.empty() && !Groups.empty()) {
    if (!Conditional)
      throw new Failure(Failure::ExpressionUpperBoundLoops);
    expressionUpperBounds.erase(E);
    return Term();
  }
  if (Values.empty())
    boundUnresetTerm(E, Increments, false);

  Term Result;
  if (Values.empty())
    Result = XIntConstant::create(0);
  else if (Values.size() == 1)
    Result = Values.front();
  else
    Result = XACIExpr::create(Int, XACIExpr::MAX, Values.begin(), Values.end());
  if (Increments)
    Result = XACExpr::createSum(Int, Increments, Result);

  expressionUpperBounds.erase(E);
  // A bound that rests on one under way is this path's alone.
  if (Conditional)
    return Result;
  expressionUpperBounds.insert(std::make_pair(E, Result));
  if (!classifying.empty())
    unsettledExpressions.push_back(E);
  return Result;
}

//===----------------------------------------------------------------------===//
// Bounds of locations and of the loop nest
//===----------------------------------------------------------------------===//

Term TheBound3::ReachabilityBound(XControlLocation const *Location) {
  if (unboundedLocations.count(Location))
    throw new Failure(Failure::RFComputationFailed);
  if (debugging())
    llvm::outs() << "ReachabilityBound: " << Location->getName() << "\n";
  // A copy: bounding the terms does not touch this set, but the map may
  // grow.
  TermSet const Terms = locationBoundTerms[Location];
  // One summand per bound term: two terms may well have equal bounds.
  std::vector<Term> Bounds;
  for (Term const &B : Terms)
    Bounds.push_back(PotentialBound(B, nullptr));
  XType const *Int = typeManager->getIntegerType();
  if (Location == enteredLocation && !Bounds.empty())
    Bounds.push_back(XIntConstant::create(1));
  Term Bound =
      Bounds.empty() ? Term(XIntConstant::create(1)) : sumOf(Int, Bounds);
  if (Term LastPasses = LastPassBound(Location))
    Bound = XACExpr::createSum(Int, Bound, LastPasses);
  return Bound;
}

Term TheBound3::OverAllBound() {
  if (overAllBoundCache)
    return overAllBoundCache;
  if (computationFailed || !unboundedLocations.empty())
    throw new Failure(Failure::RFComputationFailed);
  std::vector<Term> Bounds;
  for (Term const &B : boundTerms)
    Bounds.push_back(PotentialBound(B, nullptr));
  if (enteredLocation)
    Bounds.push_back(XIntConstant::create(1));
  XType const *Int = typeManager->getIntegerType();
  Term Bound = sumOf(Int, Bounds);
  // Each loop's passes that leave it count apart from every other sum.
  if (locationTransitions)
    for (auto const &Entry : *locationTransitions)
      if (Term LastPasses = LastPassBound(Entry.first))
        Bound = XACExpr::createSum(Int, Bound, LastPasses);
  if (getMirzelConfig()->competitionMode && !Bound->isDefinedEverywhere() &&
      !HasLocalVariable(program, environment->shadowEnvironment).check(Bound))
    throw new Failure(Failure::UpdateNotClassifiable);
  overAllBoundCache = Bound;
  return Bound;
}

} // namespace library
} // namespace mirzel
