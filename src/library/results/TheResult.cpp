//===- TheResult.cpp - Base of the result kinds of one loop nest ----------===//

#include "library/results/TheResult.h"

#include "common/MirzelStat.h"
#include "common/TimeOutException.h"
#include "library/analysis/ComputationEnvironment.h"

#include <algorithm>
#include <set>

namespace mirzel {
namespace library {

// Holds what the result kinds of a loop nest share: the messages for failure codes and the walk
// that numbers the levels of a ranking function. The constructor sends the object itself as
// visitor through the ranking function, and the visits of common and SCC systems recurse into each
// other. The walk fills rankingFunctions and coveredLocations, which share one index, as well as
// levelCount and rfFailed; subclasses read these afterwards. Relations are led back to counter
// transitions through the map of the termination proof.
std::string TheResult::ComputationFailedException::getMessage() const {
  // The position of a text is its code, so the order must match the numbering: code 1 gives
  // "RFComputationFailed".
  static char const *const Texts[] = {
      "None",
      "RFComputationFailed",
      "RfNotLexicographic",
      "UpdateNotClassifiable",
      "UpdateNotOverLoopVariables",
      "PotentialBoundLoops",
      "ExpressionUpperBoundLoops",
      "UnboundLocalVariable",
      "BoundDependsOnUnboundTransition",
      "UnkownFailureDuringBoundComputation",
      "AbstractionFailed (code 1)",
      "AbstractionFailed (code 2)",
      "AbstractionFailed (code 3)",
      "AbstractionFailed (code 4)",
      "AbstractionFailed (code 5)",
      "CallReturnsTwice: control may come back through setjmp or the like",
  };
  // Compared as unsigned, so negative codes fall outside the table too.
  unsigned Index = static_cast<unsigned>(code);
  if (Index < sizeof(Texts) / sizeof(Texts[0]))
    return Texts[Index];
  return "unkown";
}

TheResult::TheResult(SubClasses Kind, ComputationEnvironment &Environment,
                     Handle<SizeChangeSystem::RankingFunction const> RF,
                     RelationTransitions &RelationTransitionMap,
                     CounterTransitionsOfLocation *LocationTransitions)
    : subClass(Kind), environment(&Environment),
      initialMemoryState(Environment.initialMemoryState),
      contextManager(Environment.contextManager), name(Environment.name),
      relationTransitions(&RelationTransitionMap),
      typeManager(Environment.typeManager),
      locationTransitions(LocationTransitions), rfFailed(false),
      computationFailed(false), computed(false) {
  // Every location gets its count, also one that no level covers.
  if (locationTransitions)
    for (auto const &Entry : *locationTransitions)
      levelCount[Entry.first] = 0;
  // Comes last because the visits use the members set above. During this call the subclass part
  // does not exist yet, so an override of visit in a subclass would not be reached.
  RF->accept(*this);
}

TheResult::~TheResult() = default;

// The default is an empty handle, meaning no bound; a kind that computes bounds has to override
// it.
Handle<XTerm const> TheResult::getBound(XControlLocation const *) {
  return Handle<XTerm const>();
}

void TheResult::visit(SizeChangeSystem::RnkFnctForCommonSys const *RF) {
  if (RF->failed)
    rfFailed = true;
  // Goes from the last level to the first, so parts at the back of the list get the lower numbers.
  // A failed system is still walked.
  for (auto Level = RF->levels.rbegin(); Level != RF->levels.rend(); ++Level)
    for (auto const &Part : *Level)
      Part->accept(*this);
}

// Such a part adds no level of its own; only its failure matters.
void TheResult::visit(SizeChangeSystem::RnkFnctForEdgeFreeSys const *RF) {
  if (RF->failed)
    rfFailed = true;
}

void TheResult::visit(SizeChangeSystem::RnkFnctForSCCSys const *RF) {
  checkTimeLimit(environment->startTime, " Initializing Bound-Computation");

  rankingFunctions.push_back(RF);
  // Taken before the recursion, which appends to the same vectors. If this level is 0 and its
  // sub-level 1, Number is still 0 when the locations are filed below.
  size_t Number = rankingFunctions.size() - 1;
  coveredLocations.push_back(XControlLocationSet());

  // Deeper levels get higher numbers and are counted before this one.
  if (RF->subRankingFunction)
    RF->subRankingFunction->accept(*this);

  // Without the location map the levels are still numbered, but their location sets stay empty and
  // nothing is counted.
  if (!locationTransitions)
    return;

  // A set, since several bounded relations may lead to the same transition.
  std::set<CounterTransitionHandle> Covered;
  for (auto const &Relation : RF->boundedRelations) {
    auto Found = relationTransitions->find(Relation);
    if (Found != relationTransitions->end())
      Covered.insert(Found->second.begin(), Found->second.end());
  }

  XControlLocationSet CoveredHere;
  for (auto const &Entry : *locationTransitions) {
    XControlLocation const *Location = Entry.first;
    bool Meets = std::any_of(Entry.second.begin(), Entry.second.end(),
                             [&Covered](CounterTransitionHandle const &T) {
                               return Covered.count(T) != 0;
                             });
    if (Meets) {
      CoveredHere.insert(Location);
      ++levelCount[Location];
      coveredLocations[Number].insert(Location);
    } else if (levelCount[Location] > 0) {
      // A location already counted by a level finished earlier also counts this one. If sub-level
      // 1 covers only B and level 0 only A, B gets 1 first, then A gets 1 and B 2. A count of 0
      // therefore means that no level covers the location.
      ++levelCount[Location];
    }
  }

  // One level that bounds transitions at several locations: an amortised
  // ranking function, which the statistics list.
  if (CoveredHere.size() > 1) {
    std::string Entry = name;
    for (XControlLocation const *Location : CoveredHere)
      Entry += " -L " + Location->getName();
    getMirzelStat()->amortizedRFLoops.push_back(Entry);
  }
}

std::vector<TheResult::CounterTransitionHandle>
TheResult::getCoveredTransitions(
    SizeChangeSystem::RnkFnctForSCCSys const *Level) const {
  std::vector<CounterTransitionHandle> Transitions;
  // Transitions follow the order of the bounded relations, and one filed under two of them appears
  // twice. Relations that are not filed add nothing.
  for (auto const &Relation : Level->boundedRelations) {
    auto Found = relationTransitions->find(Relation);
    if (Found != relationTransitions->end())
      Transitions.insert(Transitions.end(), Found->second.begin(),
                         Found->second.end());
  }
  return Transitions;
}

} // namespace library
} // namespace mirzel
