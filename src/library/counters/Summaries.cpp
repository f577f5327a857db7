//===- Summaries.cpp - How inner loops change their variables -------------===//
//
// A loop path that passes an inner loop does not follow its iterations: its
// transition's guard learns only how each variable of the inner loop
// compares, after the loop, with its value on entry. The comparison over
// all loop paths of the inner loop (and recursively of the loops inside it)
// is the inner loop's summary, a size-change relation over its variables.
//
//===----------------------------------------------------------------------===//

#include "library/counters/CounterSystemCreator.h"

#include "library/solver/SMTContext.h"
#include "library/terms/XTerms.h"

#include <utility>

using namespace mirzel;
using namespace mirzel::library;

namespace {

/// The result code of SMTSolverInterface::check for a refutation.
constexpr int Unsatisfiable = 1;

/// Variables of these kinds take part in summaries: integers, reals,
/// booleans, opaque values and pointers, not aggregates or functions.
bool isSummarised(XVariable const &V) {
  return V.getType() && V.getType()->getSubClassId() <= XType::PointerTypeId;
}

} // namespace

Handle<CounterSystemCreator::SizeChangeRelation const>
CounterSystemCreator::getSummary(XControlLocation const *K) {
  auto Known = summaries.find(K);
  if (Known != summaries.end())
    return Known->second;

  std::set<Handle<SizeChangeRelation const>> Relations;
  for (Handle<XPath const> const &LP : K->getIncomingPaths(K)) {
    Handle<XSubstitution const> SK;
    TermSet Terms;
    if (LP->substitution) {
      SK = LP->substitution->getSubstitution(K);
      for (auto const &Entry : LP->substitution->substitutions)
        if (Entry.first != K && Entry.second)
          addSummaryToSet(getSummary(Entry.first), Terms, Entry.second);
    }
    // The loops inside K as this path passes them: a path they contradict
    // cannot be taken.
    Handle<XConditionSet const> C =
        XConditionSet::create(LP->conditions, Terms.begin(), Terms.end());
    Handle<SMTContext> Context = contextManager.getSMTContextDontCache(C);
    Context->_prepareContext();
    if (Context->solver->check() == Unsatisfiable)
      continue;

    Handle<SizeChangeRelation> R = SizeChangeRelation::create();
    for (Handle<XVariable const> const &V : K->variables) {
      if (!isSummarised(*V))
        continue;
      Handle<XTerm const> After = SK ? SK->map(V) : Handle<XTerm const>();
      if (!After) {
        R->addSizeChange(V, SizeChangeSystem::eq);
        continue;
      }
      SizeChangeSystem::sizeChange Kind =
          Context->getSizeChange(V, After, memoryState, nullptr);
      if (Kind <= SizeChangeSystem::eq)
        R->addSizeChange(V, Kind);
    }
    Relations.insert(R);
  }

  Handle<SizeChangeRelation const> Summary;
  for (Handle<SizeChangeRelation const> const &R : Relations)
    Summary =
        Summary ? Handle<SizeChangeRelation const>(Summary->concatenate(R)) : R;
  if (!Summary)
    Summary = SizeChangeRelation::create();
  summaries.insert(std::make_pair(K, Summary));
  return Summary;
}

void CounterSystemCreator::addSummaryToSet(
    Handle<SizeChangeRelation const> Relation, TermSet &Terms,
    Handle<XSubstitution const> Entry) {
  // I(t) is t's value when the path enters the inner loop; t itself stands
  // for its value when the path leaves it. The loop may run zero times, so
  // strict changes give non-strict comparisons.
  Handle<XTermInstantiator2> I =
      XTermInstantiator2::create(Entry, memoryState, false);
  auto Add = [&](SizeChangeSystem::TermSet const &Kind, XCmpExpr::OpCodes Op) {
    for (Handle<XTerm const> const &T : Kind)
      if (Handle<XTerm const> OnEntry = I->apply(T))
        Terms.insert(XCmpExpr::create(Op, T, OnEntry));
  };
  Add(Relation->gt, XCmpExpr::GE);
  Add(Relation->ge, XCmpExpr::GE);
  Add(Relation->lt, XCmpExpr::LE);
  Add(Relation->le, XCmpExpr::LE);
  Add(Relation->eq, XCmpExpr::EQ);
}

void CounterSystemCreator::addGuardsToSCR(Handle<XConditionSet const> CS,
                                          Handle<SizeChangeRelation> Relation,
                                          Handle<SMTContext> Context) {
  for (; CS; CS = CS->getParent()) {
    Relation->guards.insert(CS->getGuards().begin(), CS->getGuards().end());
    for (Handle<XTerm const> const &P : CS->getImpliedGuards())
      if (Context->implies(P))
        Relation->guards.insert(P);
  }
}
