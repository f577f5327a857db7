//===- UpdateChainEntries.cpp - Passes that leave a loop ------------------===//
//
// A pass through a loop's body that leaves the loop (the last pass of a
// do-while, one that breaks or returns) comes back along no back edge, so no
// transition of the loop runs for it, yet it enters the loops inside on its
// way. The counter system records these entries apart from its transitions;
// each row of the update matrix has one more column per such loop, and its
// update counts once per entry into the loop.
//
//===----------------------------------------------------------------------===//

#include "library/bounds/update-chain/TheBound.h"

#include "common/MirzelConfig.h"

#include "llvm/Support/raw_ostream.h"

#include <set>
#include <vector>

namespace mirzel {
namespace library {

typedef TheResult::ComputationFailedException Failure;

bool TheBound::setLastPassUpdates(unsigned I, Level const *RF) {
  size_t N = rankingFunctions.size();
  unsigned const Rebasings = rebasedRows;
  for (size_t K = 0; K < lastPasses.size(); ++K) {
    int Column = static_cast<int>(N + K);
    if (getMirzelConfig()->debugLevel > 1)
      llvm::outs() << "checking passes leaving "
                   << lastPasses[K].first->getName() << "\n";
    TermSet Seen, Results;
    try {
      for (CounterTransitionHandle const &T : lastPasses[K].second) {
        checkTime(" Computing Updates for all Covered Transitions");
        Handle<XTerm const> U = getUpdateTerm(I, RF, Column, T, &Seen);
        // Filled from a post-term: the row is complete.
        if (Rebasings != rebasedRows)
          return true;
        if (U)
          Results.insert(U);
      }
    } catch (Failure *E) {
      int Code = E->code;
      delete E;
      updates[I][Column] = Update{XIntConstant::create(-1), Code, true};
      propagateFailureToUpdatesDependingOnGivenRF(static_cast<int>(I));
      return false;
    }
    if (Results.size() == 1)
      updates[I][Column] = Update{*Results.begin(), 0, true};
    else if (Results.size() > 1)
      updates[I][Column] =
          Update{XACIExpr::create((*Results.begin())->getType(), XACIExpr::MAX,
                                  Results.begin(), Results.end()),
                 0, true};
  }
  return true;
}

void TheBound::addLastPassSummands(int I,
                                   std::vector<Handle<XTerm const>> &Summands) {
  size_t N = rankingFunctions.size();
  XType const *Int = typeManager->getIntegerType();
  for (size_t K = 0; K < lastPasses.size(); ++K) {
    Update const &Entry = updates[I][N + K];
    if (!Entry.set)
      continue;
    if (Entry.errorCode != 0)
      throw new Failure(Entry.errorCode);
    Handle<XTerm const> Entries = getEntryCount(lastPasses[K].first, I);
    Summands.push_back(
        XACExpr::create(Int, XACExpr::PROD, Entries, atLeastZero(Entry.term)));
  }
}

Handle<XTerm const> TheBound::getEntryCount(XControlLocation const *Loop,
                                            int I) {
  LoopEntries::Count const &Entries = loopEntries.of(Loop);
  if (!Entries.known())
    throw new Failure(Failure::BoundDependsOnUnboundTransition);
  // The rows whose transitions enter Loop; their chain terms count how
  // often those run.
  std::set<unsigned> Rows;
  for (LoopEntries::Transition const &T : Entries.transitions)
    Rows.insert(getRankingFunction(T));
  std::vector<Handle<XTerm const>> Parts;
  if (Entries.once)
    Parts.push_back(XIntConstant::create(1));
  for (unsigned Row : Rows) {
    // Only the chain terms of earlier rows exist without a cycle.
    if (Row >= static_cast<unsigned>(I))
      throw new Failure(Failure::BoundDependsOnUnboundTransition);
    Parts.push_back(atLeastZero(getChainTerm2(static_cast<int>(Row))));
  }
  if (Parts.size() == 1)
    return Parts.front();
  return XACExpr::create(typeManager->getIntegerType(), XACExpr::SUM,
                         Parts.begin(), Parts.end());
}

} // namespace library
} // namespace mirzel
