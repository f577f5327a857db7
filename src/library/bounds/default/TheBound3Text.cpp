//===- TheBound3Text.cpp - Bound texts, assumptions, invariant proofs -----===//
//
// What the result printer asks of the default bound method: the text of a
// location's bound (or of the whole loop nest's) followed by the
// assumptions of the termination proof that it rests on, and, on request,
// whether the solver can show such an assumption to hold.
//
//===----------------------------------------------------------------------===//

#include "library/bounds/default/TheBound3.h"

#include "common/MirzelConfig.h"
#include "common/MirzelResult.h"
#include "library/analysis/ComputationEnvironment.h"
#include "library/bounds/default/BoundTermVisitors.h"
#include "library/program/XTermRewriters.h"
#include "library/terms/XTerms.h"

#include "llvm/Support/Casting.h"
#include "llvm/Support/raw_ostream.h"

namespace mirzel {
namespace library {

typedef TheBound3::Term Term;
typedef TheResult::ComputationFailedException Failure;

namespace {

bool debugging() { return getMirzelConfig()->debugBoundMethod3; }

/// Kinds 3 and 4 are assumptions on the heap, shown only on request.
bool isHeapAssumption(XAssumption const &A) {
  return A.getAssType() == XAssumption::MemoryBound ||
         A.getAssType() == XAssumption::HeapBound;
}

} // namespace

//===----------------------------------------------------------------------===//
// Bound text
//===----------------------------------------------------------------------===//

Term TheBound3::getBound(XControlLocation const *Location) {
  return ReachabilityBound(Location);
}

std::string TheBound3::toString(XControlLocation const *Location, int) {
  MirzelConfig const *Config = getMirzelConfig();
  Term Bound = Location ? ReachabilityBound(Location) : OverAllBound();
  if (!Bound)
    throw new Failure(Failure::UnkownFailureDuringBoundComputation);
  if (Config->competitionMode && !Bound->isDefinedEverywhere() &&
      !defaultmethod::HasLocalVariable(program, environment->shadowEnvironment)
           .check(Bound))
    throw new Failure(Failure::UpdateNotClassifiable);
  if (Config->prettyPrintLevelBound > 1)
    Bound = simplifier.apply(Bound, 0);

  std::string Text =
      Config->prettyPrintLevelBound != 0
          ? infixWriter.apply(Bound, true)
          : Bound->getStrExprFlattened(Config->prettyPrinted,
                                       !Config->printPointerDereferences);

  AssumptionSet const &Assumptions = getAssumptions(Location);
  if (Assumptions.empty())
    return Text;
  Text += " assuming { ";
  for (Handle<XAssumption const> const &A : Assumptions)
    if (Config->printHeapAssumptions || !isHeapAssumption(*A))
      Text += A->getTerm()->getStrExprFlattened(3, true) + " ";
  return Text + "}\n";
}

//===----------------------------------------------------------------------===//
// Assumptions
//===----------------------------------------------------------------------===//

TheBound3::AssumptionSet &
TheBound3::getAssumptions(XControlLocation const *Location) {
  if (Location) {
    auto Known = assumptionsAtLocation.find(Location);
    if (Known != assumptionsAtLocation.end())
      return Known->second;
  } else if (allAssumptionsComputed) {
    return assumptions;
  }

  bool ShowHeap = getMirzelConfig()->printHeapAssumptions;
  MirzelResult *Record = environment->result;
  MirzelResult::LoopResult *Loop =
      Record && Location ? Record->getLoopResult(Location) : nullptr;
  AssumptionSet &Collected =
      Location ? assumptionsAtLocation[Location] : assumptions;
  // The levels in the reverse order of their numbers, deepest first.
  for (size_t K = rankingFunctions.size(); K-- > 0;) {
    if (Location && !coveredLocations[K].count(Location))
      continue;
    for (Handle<XAssumption const> const &A :
         rankingFunctions[K]->assumptions) {
      if (ShowHeap || !isHeapAssumption(*A))
        Collected.insert(A);
      if (!Location)
        continue;
      // The kind counts even where its assumption is not shown.
      if (Loop)
        setAssumptionKindUsed(*Loop, A->getAssType());
      if (Record)
        setAssumptionKindUsed(*Record, A->getAssType());
    }
  }
  if (!Location)
    allAssumptionsComputed = true;
  return Collected;
}

//===----------------------------------------------------------------------===//
// Invariant proofs
//===----------------------------------------------------------------------===//

bool TheBound3::proveInvariant(Term const &Invariant) {
  auto *Comparison = llvm::dyn_cast_or_null<XCmpExpr>(Invariant.get());
  // An upper bound of one side shows neither an equation nor that the sides
  // differ.
  if (!Comparison || Comparison->getOpCode() == XCmpExpr::EQ ||
      Comparison->getOpCode() == XCmpExpr::NEQ)
    return false;
  XCmpExpr::OpCodes Op = Comparison->getOpCode();
  Term Left = Comparison->getLeft(), Right = Comparison->getRight();
  bool FixedLeft;
  if (constantChecker && constantChecker->check(Left))
    FixedLeft = true;
  else if (constantChecker && constantChecker->check(Right))
    FixedLeft = false;
  else
    return false;

  // The side to bound from above: the loop side, negated where the fixed
  // side must stay below it.
  Term Bounded = FixedLeft ? Right : Left;
  bool Negated = FixedLeft ? (Op == XCmpExpr::LT || Op == XCmpExpr::LE)
                           : (Op == XCmpExpr::GT || Op == XCmpExpr::GE);
  if (Negated)
    Bounded = XNegate::create(Bounded);

  Term Upper;
  try {
    Upper = ExpressionUpperBound(Bounded);
  } catch (Failure *E) {
    delete E;
    return false;
  }
  if (!Upper)
    return false;
  if (debugging())
    llvm::outs() << "bounded " << Bounded << " by " << Upper << "\n";
  Upper = simplifier.apply(Upper, 0);
  // A negated side is at least the negation of its upper bound: that is
  // what must stay on the right side of the fixed one.
  if (Negated)
    Upper = XNegate::create(Upper);
  Term Claim = FixedLeft ? Term(XCmpExpr::create(Op, Left, Upper))
                         : Term(XCmpExpr::create(Op, Upper, Right));
  if (debugging())
    llvm::outs() << "going to check: " << Claim << "\n";
  if (!contextManager->getRoot()->implies(Claim))
    return false;

  // The invariant must also hold where the loop is entered.
  GetNearestDefinedVariable Nearest(program);
  Nearest.visitXTerm(Invariant);
  XControlLocation const *Defined = Nearest.getResultLocation();
  if (!Defined || !program->startLocation)
    return true;
  for (Handle<XPath const> const &Path :
       Defined->getIncomingPaths(program->startLocation)) {
    XSubstitution::BindingMap Bindings;
    if (Path->substitution)
      for (auto const &AtLocation : Path->substitution->substitutions)
        if (AtLocation.second)
          Bindings.insert(AtLocation.second->begin(), AtLocation.second->end());
    XTermInstantiator Instantiator(Bindings.begin(), Bindings.end(),
                                   initialMemoryState, false);
    Term OnEntry = Instantiator.apply(Invariant);
    if (!OnEntry || !Path->conditions ||
        !contextManager->getSMTContext(Path->conditions)->implies(OnEntry))
      return false;
  }
  return true;
}

} // namespace library
} // namespace mirzel
