//===- ControlFlowInfo.cpp - Shape of a loop nest -------------------------===//

#include "library/bounds/dataflow/ControlFlowInfo.h"

#include "library/terms/XTermVisitorBases.h"

namespace mirzel {
namespace library {

namespace {

/// The defining locations of the variables of a term, and the one at which
/// all of them are defined as far as dominance tells.
class CollectLocationsOfVariables : public XTermVoidVisitor {
public:
  explicit CollectLocationsOfVariables(Handle<XProgram const> Program)
      : program(std::move(Program)) {}

  void visitXConstant(Handle<XConstant const>) override {}

  void visitXVariable(Handle<XVariable const> V) override {
    auto Defined = program->variableLocations.find(V);
    if (Defined == program->variableLocations.end() || !Defined->second)
      return;
    XControlLocation const *L = Defined->second;
    locations.insert(L);
    if (!definedAt) {
      definedAt = L;
      return;
    }
    if (definedAt == L)
      return;
    auto Dominated = program->dominatedLocations.find(definedAt);
    if (Dominated == program->dominatedLocations.end())
      return;
    // Only downwards: a later location replaces the current one when the
    // current one dominates it.
    if (Dominated->second.count(L))
      definedAt = L;
  }

  void visitXVariableLoaded(Handle<XVariableLoaded const> V) override {
    visitXVariable(V);
  }

  void visitXTerm(Handle<XTerm const> T) override {
    XTermVoidVisitor::visitXTerm(T);
  }

  Handle<XProgram const> program;
  XControlLocationSet locations;
  XControlLocation const *definedAt = nullptr;
};

} // namespace

void ControlFlowInfo::mapLocationToParentAndTree(LoopTree const *Node) {
  if (!Node)
    return;
  for (LoopTree const *Child : Node->subLoops) {
    parentOf[Child->location] = Node->location;
    mapLocationToParentAndTree(Child);
  }
}

void ControlFlowInfo::getAllParents(XControlLocation const *Location,
                                    XControlLocationSet &Parents) const {
  // The tree is finite and every key sits below the root, so the walk up
  // ends at the root, which is no key.
  for (auto Found = parentOf.find(Location);
       Found != parentOf.end() && Found->second;
       Found = parentOf.find(Found->second))
    Parents.insert(Found->second);
}

XControlLocation const *
ControlFlowInfo::computeDefinedAt(Handle<XTerm const> T) const {
  CollectLocationsOfVariables Collector(program);
  Collector.visitXTerm(T);
  return Collector.definedAt;
}

XControlLocation const *ControlFlowInfo::computeDefiningTransitions(
    Handle<XTerm const> T, TransitionsByRankingFunction &Result) const {
  CollectLocationsOfVariables Collector(program);
  Collector.visitXTerm(T);
  XControlLocation const *D = Collector.definedAt;
  if (!D)
    return nullptr;

  XControlLocationSet AroundD;
  getAllParents(D, AroundD);

  for (XControlLocation const *L : Collector.locations) {
    XControlLocationSet Listed;
    getAllParents(L, Listed);
    // A location outside the loop tree: the transitions that enter it are
    // listed at their sources.
    if (Listed.empty() && (!loopTree || L != loopTree->location))
      for (auto const &Incoming : L->incomingSubstitutions)
        Listed.insert(Incoming.first);
    Listed.insert(L);

    for (XControlLocation const *K : Listed) {
      auto AtK = coveredTransitions->locationTransitions.find(K);
      if (AtK == coveredTransitions->locationTransitions.end())
        continue;
      CoveredTransitions::TransitionSet Transitions = AtK->second;
      for (CoveredTransitions::TransitionHandle const &Transition :
           Transitions) {
        auto const &Recorded = Transition->substitutions;
        if (Recorded.find(L) == Recorded.end())
          continue;
        if (!AroundD.empty() && AroundD.count(K) &&
            Recorded.find(D) == Recorded.end())
          continue;
        Result[Transition->coveringRankingFunction].insert(Transition);
      }
    }
  }
  return D;
}

} // namespace library
} // namespace mirzel
