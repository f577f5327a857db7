//===- TheBound2.cpp - The data-flow bound method object ------------------===//
//
// Construction, the per-location bound and its text, the loop over the
// ranking functions, and the records the later computations fill.
//
//===----------------------------------------------------------------------===//

#include "library/bounds/dataflow/TheBound2.h"

#include "common/MirzelConfig.h"
#include "common/MirzelResult.h"
#include "common/TimeOutException.h"
#include "library/analysis/ComputationEnvironment.h"
#include "library/program/ArtificialXTerms.h"

#include "llvm/Support/Casting.h"
#include "llvm/Support/raw_ostream.h"

namespace mirzel {
namespace library {

namespace {

/// Stands in for a missing location map: no location, no transition.
CounterTransitionsOfLocation const NoLocations;

// An empty handle prints as nothing, so a record whose bound, counter or step is missing can still
// be printed.
std::string textOf(Handle<XTerm const> const &T) {
  return T ? T->getStrExprFlattened(1, true) : std::string();
}

} // namespace

//===----------------------------------------------------------------------===//
// Folds
//===----------------------------------------------------------------------===//

Handle<XTerm const>
foldTermVectorToSum(std::vector<Handle<XTerm const>> const &Terms) {
  // An empty handle stands for "nothing to sum", which getIncrementTerm passes on to its caller.
  // The test also guards the front() calls below.
  if (Terms.empty())
    return Handle<XTerm const>();
  if (Terms.size() == 1)
    return Terms.front();
  // The sum takes its type from the first term and keeps the order of the vector, so the terms
  // should agree in type.
  return XACExpr::create(Terms.front()->getType(), XACExpr::SUM, Terms.begin(),
                         Terms.end());
}

Handle<XTerm const> foldTermSetToMaxMin(
    BoundModus Modus,
    std::set<Handle<XTerm const>, XTerm::cmpXTerm> const &Terms) {
  if (Terms.empty())
    return Handle<XTerm const>();
  if (Terms.size() == 1)
    return *Terms.begin();
  XACIExpr::OpCodes Op = Modus == modusUpper ? XACIExpr::MAX : XACIExpr::MIN;
  std::vector<Handle<XTerm const>> Operands;
  // Nested folds of the same kind are opened by one level: for modus upper, max(a, b) and c become
  // max(a, b, c) rather than max(max(a, b), c). A minimum inside a maximum stays one operand.
  // Operands is a vector, so a term that occurs both directly and inside a nested fold is listed
  // twice.
  for (Handle<XTerm const> const &T : Terms) {
    auto *Same = llvm::dyn_cast<XACIExpr>(T.get());
    if (Same && Same->getOpCode() == Op)
      Operands.insert(Operands.end(), Same->getOperands().begin(),
                      Same->getOperands().end());
    else
      Operands.push_back(T);
  }
  return XACIExpr::create((*Terms.begin())->getType(), Op, Operands.begin(),
                          Operands.end());
}

//===----------------------------------------------------------------------===//
// Records
//===----------------------------------------------------------------------===//

Handle<TheBound2::LocalRankingFunction> TheBound2::LocalRankingFunction::create(
    unsigned RF, Handle<XTerm const> Bound, Handle<XTerm const> Counter,
    Handle<XTerm const> Step, bool Increasing, bool IsShadowBound) {
  return Handle<LocalRankingFunction>(new LocalRankingFunction(
      RF, Bound, Counter, Step, Increasing, IsShadowBound));
}

std::string TheBound2::LocalRankingFunction::toString() const {
  std::string Text = "LocalRankingFunction: [bound: " + textOf(bound) +
                     ", counter: " + textOf(counter) +
                     ", step: " + textOf(step);
  Text += increasing ? ", increasing" : ", decreasing";
  if (isShadowBound)
    Text += ", isShadowBound";
  return Text + "]";
}

TheBound2::UpdatesOverRF::~UpdatesOverRF() = default;

// Only the two update maps decide this. A record whose rf or bound is set but that holds no
// updates is still blank.
bool TheBound2::UpdatesOverRF::isBlank() const {
  return resets.empty() && increments.empty();
}

// Resets found by the r-rule live in a set of their own, so a record that holds only those must
// not pass for blank. The additional increments are not consulted.
bool TheBound2::TBUpdatesOverRF::isBlank() const {
  return UpdatesOverRF::isBlank() && rRuleResets.empty();
}

Handle<XTerm const>
TheBound2::VBUpdatesOverRF::foldIncrements(TransitionHandle Transition) const {
  // No increments at all gives an empty handle, whereas increments that are all left out give the
  // constant 0, because 0 is then the only value in the set. getIncrementTerm treats the two
  // differently.
  if (increments.empty())
    return Handle<XTerm const>();
  TermSet Values;
  for (auto const &Entry : increments) {
    // An increment is dropped only if Transition is its sole source. With 2 made on t1 and 5 made
    // on t1 and t2, leaving out t1 drops the 2 but keeps the 5, so modus upper folds to max(0, 5).
    // An empty Transition drops nothing.
    bool OnlyThere = Transition && Entry.second.size() == 1 &&
                     *Entry.second.begin() == Transition;
    if (!OnlyThere)
      Values.insert(Entry.first);
  }
  // A run of the updating RF need not increment the variable, so 0 is among the possible values.
  // This keeps an upper fold from going below 0 and a lower fold from going above it.
  Values.insert(XIntConstant::create(0));
  return foldTermSetToMaxMin(modus, Values);
}

Handle<XTerm const> TheBound2::MetaVariableBound::getIncrementTerm(
    TransitionHandle Transition) const {
  // Each incrementing RF contributes one product. An RF with bound n and increments 1 and 2 adds n
  // * max(0, 1, 2) for modus upper, and the products are then summed and simplified.
  std::vector<Handle<XTerm const>> Parts;
  for (Handle<VBUpdatesOverRF> const &U : updates) {
    Handle<XTerm const> Folded = U->foldIncrements(Transition);
    // This RF only resets the variable, so it adds no product and its bound is not needed.
    if (!Folded)
      continue;
    // The variable-bound computation sets the bound of every RF that
    // increments; without it the increments cannot be counted.
    if (!U->bound)
      return Handle<XTerm const>();
    Parts.push_back(XACExpr::createProd(Folded->getType(), U->bound, Folded));
  }
  // Parts is empty when no RF increments. The caller gets the same empty handle as for an
  // increment whose RF has no bound.
  Handle<XTerm const> Sum = foldTermVectorToSum(Parts);
  if (!Sum)
    return Sum;
  return simplifyy(Sum);
}

Handle<XTerm const>
TheBound2::MetaVariableBound::simplifyy(Handle<XTerm const> T) const {
  return simplify(T, environment->initialMemoryState,
                  *environment->typeManager);
}

Handle<TheBound2::Dataflow>
TheBound2::Dataflow::create(Handle<XTerm const> Value,
                            TransitionHandle Transition, int RF,
                            bool IsIncrement) {
  return Handle<Dataflow>(new Dataflow(Value, Transition, RF, IsIncrement));
}

Handle<TheBound2::Dataflow> TheBound2::Dataflow::create(Dataflow const *Other) {
  Handle<Dataflow> Copy(new Dataflow(Other->value, Other->transition, Other->rf,
                                     Other->isIncrement));
  // The vector is copied but the flows in it are shared, so appending to the copy's chain leaves
  // the other flow's chain alone, while changing a chained flow shows in both.
  Copy->chainedFlows = Other->chainedFlows;
  Copy->onCycle = Other->onCycle;
  return Copy;
}

// A reset to y or to 7 passes a value on unchanged and answers false; a reset to y + 1 answers
// true, as does every increment. An empty value also answers true, and testing it first keeps the
// casts away from a null pointer.
bool TheBound2::Dataflow::changesCarriedValue() const {
  return isIncrement || !value ||
         !(llvm::isa<XVariable>(value.get()) ||
           llvm::isa<XIntConstant>(value.get()));
}

Handle<TheBound2::DataflowComputation> TheBound2::DataflowComputation::create(
    Handle<XTerm const> Term, BoundModus Modus, ComputationStatus Status) {
  return Handle<DataflowComputation>(
      new DataflowComputation(Term, Modus, Status));
}

//===----------------------------------------------------------------------===//
// ShadowTermInfo
//===----------------------------------------------------------------------===//

TheBound2::ShadowTermInfo::~ShadowTermInfo() = default;

// The visits of subterms below all come back through this method. The flags are only ever set,
// never cleared, so an object reused for a second term still shows what the first one held.
void TheBound2::ShadowTermInfo::visitXTerm(Handle<XTerm const> T) {
  XTermVoidVisitor::visitXTerm(T);
}

void TheBound2::ShadowTermInfo::visitXConstant(Handle<XConstant const>) {}

void TheBound2::ShadowTermInfo::visitXVariable(Handle<XVariable const> T) {
  if (!shadowEnvironment)
    return;
  // A variable counts as a shadow if either map holds it with a non-empty origin. An entry with an
  // empty handle does not count.
  auto Integer = shadowEnvironment->shadowedVariables.find(T);
  auto Depth = shadowEnvironment->heapDepthShadowOrigins.find(T);
  if ((Integer != shadowEnvironment->shadowedVariables.end() &&
       Integer->second) ||
      (Depth != shadowEnvironment->heapDepthShadowOrigins.end() &&
       Depth->second))
    hasShadowVariable = true;
}

void TheBound2::ShadowTermInfo::visitXVariableLoaded(
    Handle<XVariableLoaded const> T) {
  visitXVariable(T);
}

void TheBound2::ShadowTermInfo::visitXTupleAccess(
    Handle<XTupleAccess const> T) {
  // The base of a tuple access is not at the top level, so an array application inside it does not
  // set hasArray. The old value is restored for the terms visited afterwards.
  bool Saved = topLevel;
  topLevel = false;
  visitXTerm(T->getBase());
  topLevel = Saved;
}

void TheBound2::ShadowTermInfo::visitXTupleAccessLoaded(
    Handle<XTupleAccessLoaded const> T) {
  visitXTupleAccess(T);
}

void TheBound2::ShadowTermInfo::visitXFunctionApp(
    Handle<XFunctionApp const> T) {
  // The tests exclude one another and run in this order, so one application sets at most one flag.
  // An array application below the top level skips the first test and is tried as a set and as a
  // range.
  bool Special = true;
  if (topLevel && artificialXTerms->isArray(T))
    hasArray = true;
  else if (artificialXTerms->isSet(T))
    hasSet = true;
  else if (artificialXTerms->isRange(T))
    hasRange = true;
  else
    Special = false;
  // Only a recognised application ends the top level for its arguments. Any other one leaves
  // topLevel as it was, so an array application directly under it is still found.
  bool Saved = topLevel;
  if (Special)
    topLevel = false;
  for (Handle<XTerm const> const &Arg : T->getArguments())
    visitXTerm(Arg);
  topLevel = Saved;
}

//===----------------------------------------------------------------------===//
// The object
//===----------------------------------------------------------------------===//

TheBound2::TheBound2(Handle<SizeChangeSystem::RankingFunction const> RF,
                     RelationTransitions &RelationTransitionMap,
                     ComputationEnvironment &Environment,
                     TermChecker *InitialValueChecker,
                     Handle<XSubstitution const> InitialSubstitution,
                     TermChecker *DefinedChecker, LoopTree const *Tree,
                     CounterTransitionsOfLocation *LocationTransitions,
                     CounterTransitionsOfLocation const *LastPassEntries)
    : TheResult(TheBound2Kind, Environment, RF, RelationTransitionMap,
                LocationTransitions),
      initialValueChecker(InitialValueChecker),
      simplifier(Environment.initialMemoryState, *Environment.typeManager),
      infixWriter(&Environment.artificialXTerms),
      initialSubstitution(InitialSubstitution), definedChecker(DefinedChecker),
      definedAtHeader(Tree ? Tree->location : nullptr, nullptr, false,
                      Environment.shadowEnvironment),
      conditionBoundSubstitution(InitialValueChecker, &Environment,
                                 &simplifier),
      coveredTransitions(RelationTransitionMap, LocationTransitions
                                                    ? *LocationTransitions
                                                    : NoLocations),
      controlFlowInfo(Environment.program, Tree, &coveredTransitions),
      lastPassEntries(LastPassEntries),
      loopEntries(Tree, LocationTransitions) {
  controlFlowInfo.mapLocationToParentAndTree(Tree);
  // A proof that failed as a whole or in part marks the result from the start. getBound still
  // decides per location whether the failure matters there.
  computationFailed = RF->failed || RF->_computationFailedOverAll();
}

TheBound2::~TheBound2() = default;

// The order of the phases matters. The bound of one level may need the bound of another level that
// updates its counter, so coverage is computed for every level, and the last-pass entries are
// filed, before the first bound is computed.
void TheBound2::compute() {
  // A copy: nothing below may change the registered list, but the walk
  // over it must not depend on that.
  std::vector<SizeChangeSystem::RnkFnctForSCCSys const *> Levels =
      rankingFunctions;
  // Levels are numbered from 0, so the number passed here is one past the last level and belongs
  // to none.
  coveredTransitions.markUncovered(static_cast<unsigned>(Levels.size()));
  for (unsigned I = 0; I < Levels.size(); ++I)
    coveredTransitions.computeCoveredTransitions(Levels[I], I);
  fileLastPassEntries();
  for (unsigned J = 0; J < Levels.size(); ++J) {
    checkTimeLimit(environment->startTime, " computing bounds");
    // The returned term is not needed here. A level that fails leaves no entry in rfBounds, and
    // getBound reports that only when a query needs the level.
    computeRFBound(static_cast<int>(J));
  }
  computed = true;
}

unsigned
TheBound2::uncoveredTransitionsAt(XControlLocation const *Location) const {
  // The set makes a transition covered by several levels count once. All levels are considered,
  // not only those covering Location.
  std::set<CoveredTransitions::CounterTransitionHandle> Covered;
  for (SizeChangeSystem::RnkFnctForSCCSys const *RF : rankingFunctions) {
    std::vector<CounterTransitionHandle> Of = getCoveredTransitions(RF);
    Covered.insert(Of.begin(), Of.end());
  }
  unsigned Count = 0;
  for (auto const &Entry : coveredTransitions.transitionLocations)
    if ((!Location || Entry.second == Location) && !Covered.count(Entry.first))
      ++Count;
  return Count;
}

Handle<XTerm const> TheBound2::getBound(XControlLocation const *Location) {
  MirzelConfig const &Config = *getMirzelConfig();
  int Count = Location ? levelCount[Location]
                       : static_cast<int>(rankingFunctions.size());
  // A transition that no level bounds lies on no cycle of the transitions
  // left unbounded (the proof cuts every cycle), so between two of its runs
  // a bounded transition runs: it runs at most once more than all the
  // levels together. Only a proof without failed parts cuts every cycle.
  unsigned Uncovered = uncoveredTransitionsAt(Location);
  // The argument above rests on the whole proof, so a failed part anywhere is fatal here. When
  // levels cover the location and no transition is left over, only the failures of the levels
  // visited below count.
  if (Count == 0 || Uncovered) {
    if (rfFailed)
      throw new ComputationFailedException(
          ComputationFailedException::RFComputationFailed);
    if (Count == 0 && !Uncovered)
      return XIntConstant::create(1);
  }

  MirzelResult *Record = environment->result;
  MirzelResult::LoopResult *Loop =
      Location && Record ? Record->getLoopResult(Location) : nullptr;

  std::vector<Handle<XTerm const>> Bounds;
  // Every level's bound, for the transitions no level covers.
  std::vector<Handle<XTerm const>> AllLevels;
  // Levels are visited from the last to the first, which fixes the order of the summands in the
  // printed bound.
  for (int I = static_cast<int>(rankingFunctions.size()) - 1; I >= 0; --I) {
    bool Covering = !Location || coveredLocations[I].count(Location);
    // With uncovered transitions the other levels are visited too, since their bounds enter
    // AllLevels. Their assumptions and failures then count for this location as well.
    if (!Covering && !Uncovered)
      continue;
    SizeChangeSystem::RnkFnctForSCCSys const *RF = rankingFunctions[I];
    for (Handle<XAssumption const> const &A : RF->assumptions) {
      // Printing and recording are separate: a heap assumption hidden by the configuration is
      // still recorded by kind in the results of the loop and of the program. A query for the
      // whole nest records no kinds.
      bool Printed = !A->isHeapAssumption() || Config.printHeapAssumptions;
      if (!Location) {
        if (Printed)
          assumptions.insert(A);
        continue;
      }
      if (Printed)
        locationAssumptions[Location].insert(A);
      if (Loop)
        setAssumptionKindUsed(*Loop, A->getAssType());
      if (Record)
        setAssumptionKindUsed(*Record, A->getAssType());
    }
    if (RF->failed)
      throw new ComputationFailedException(
          ComputationFailedException::RFComputationFailed);
    if (Config.debugLevel > 1)
      llvm::outs() << "relevantRF: " << I << "\n";
    // Using find rather than operator[] keeps a failed level from gaining an empty entry that
    // would later pass for a bound.
    auto Found = rfBounds.find(static_cast<unsigned>(I));
    if (Found == rfBounds.end()) {
      computationFailed = true;
      throw new ComputationFailedException(
          ComputationFailedException::UpdateNotClassifiable);
    }
    if (Covering)
      Bounds.push_back(Found->second);
    AllLevels.push_back(Found->second);
  }
  // Suppose levels 0, 1 and 2 have the bounds n, m and 2, and only 0 and 1 cover the location.
  // Bounds is then m, n and AllLevels is 2, m, n. One uncovered transition adds 1 + 2 + m + n to m
  // + n; two uncovered transitions add 2 * (1 + 2 + m + n).
  if (Uncovered) {
    AllLevels.insert(AllLevels.begin(), XIntConstant::create(1));
    Handle<XTerm const> Once = foldTermVectorToSum(AllLevels);
    if (Uncovered > 1)
      Once = XACExpr::createProd(Once->getType(),
                                 XIntConstant::create(Uncovered), Once);
    Bounds.push_back(Once);
  }
  // A positive count means some level covers the location; should none be
  // found after all, the location is treated as uncovered.
  if (Bounds.empty())
    return XIntConstant::create(1);
  Handle<XTerm const> Bound = foldTermVectorToSum(Bounds);
  // A variable without a bound of its own stays in the substitution; one
  // not defined where the nest is entered (a counter of an outer loop) has
  // no value a reader could take for it. Without a loop tree there is no
  // place to judge that at.
  if (controlFlowInfo.loopTree && !definedAtHeader.check(Bound))
    throw new ComputationFailedException(
        ComputationFailedException::UnboundLocalVariable);
  return Bound;
}

std::string TheBound2::toString(XControlLocation const *Location, int) {
  MirzelConfig const &Config = *getMirzelConfig();
  // This call must come first: it files the assumptions printed below, and it throws before any
  // text is built if there is no bound.
  Handle<XTerm const> Bound = getBound(Location);
  if (Config.prettyPrintLevelBound > 1)
    Bound = simplifier.apply(Bound, 0);

  std::string Text;
  // Level 0 prints the flattened term, level 1 the infix form, and higher levels the infix form of
  // the simplified bound.
  if (Config.prettyPrintLevelBound != 0)
    Text = infixWriter.apply(Bound, true);
  else
    Text = Bound->getStrExprFlattened(Config.prettyPrinted,
                                      !Config.printPointerDereferences);

  // For a location the member is replaced by the set getBound filed under it. For the whole nest
  // getBound has inserted into the member directly.
  if (Location)
    assumptions = locationAssumptions[Location];
  // Text without assumptions ends without a line break, while text with them ends in one.
  if (assumptions.empty())
    return Text;
  Text += " assuming { ";
  for (Handle<XAssumption const> const &A : assumptions) {
    if (A->getTerm())
      Text += A->getTerm()->getStrExprFlattened(3, true);
    Text += " ";
  }
  return Text + "}\n";
}

LoopTree const *
TheBound2::outermostLoopHolding(XControlLocation const *Location) const {
  LoopTree const *Root = controlFlowInfo.loopTree;
  if (!Root || !Location)
    return nullptr;
  // Only the children of the root are tried, so the result is never the root itself. A location
  // that lies in the root but in none of its inner loops gives null.
  for (LoopTree const *Child : Root->subLoops)
    if (Child->isSubLoop(Location))
      return Child;
  return nullptr;
}

} // namespace library
} // namespace mirzel
