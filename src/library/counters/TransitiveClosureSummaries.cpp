//===- TransitiveClosureSummaries.cpp - Closure summaries of inner loops --===//
//
// The alternative to the summaries of Summaries.cpp: an inner loop
// summarised by the reflexive transitive closure of the size-change
// relations of its loop paths, one guard combination per closure relation.
// Only the configuration fields useTCSummary and forceTCSummary select it,
// and no option sets them; the closure is not built yet, so a run that asks
// for it stops with a message instead of going on with a made-up summary.
//
//===----------------------------------------------------------------------===//

#include "library/counters/CounterSystemCreator.h"

#include "llvm/Support/ErrorHandling.h"

using namespace mirzel;
using namespace mirzel::library;

Handle<SizeChangeSystem const>
CounterSystemCreator::computeSummaryTC(XControlLocation const *) {
  llvm::report_fatal_error(
      "transitive-closure summaries of inner loops are not available",
      /*GenCrashDiag=*/false);
}

void CounterSystemCreator::addSizeChangeRelationToConditionSet(
    Handle<XConditionSet>, Handle<SizeChangeRelation const>,
    XPathSubstitutor2 &) {
  llvm::report_fatal_error(
      "transitive-closure summaries of inner loops are not available",
      /*GenCrashDiag=*/false);
}
