//===- DataFlowBetweenLoops.cpp - Which inner loops feed which outer ones -===//
//
// An inner loop M passes values into a loop L when the new value of some
// variable at the end of one of L's loop paths depends on a variable of M's
// header. Only such inner loops have their summaries added to L's
// transitions.
//
//===----------------------------------------------------------------------===//

#include "library/counters/CounterSystemCreator.h"

#include "common/MirzelResult.h"
#include "library/analysis/ComputationEnvironment.h"
#include "library/analysis/LoopTree.h"
#include "library/terms/XTermVisitorBases.h"

#include <list>
#include <set>
#include <utility>

using namespace mirzel;
using namespace mirzel::library;

namespace {

/// Answers false when a term's value at the end of a path of `from`
/// depends on a variable defined at `to`: variables of other locations on
/// the path are followed back to the values the path gives them there.
class HasDataFlowFrom : public XTermBooleanVisitor {
public:
  HasDataFlowFrom(Handle<XPathSubstitution const> PathSubstitution,
                  XControlLocation const *From, XControlLocation const *To,
                  Handle<XProgram const> Program)
      : pathSubstitution(std::move(PathSubstitution)), from(From), to(To),
        program(std::move(Program)) {}
  ~HasDataFlowFrom() override = default;

  bool visitXConstant(Handle<XConstant const>) override { return true; }
  bool visitXVariable(Handle<XVariable const> V) override;
  bool visitXTerm(Handle<XTerm const> T) override { return _visitXTerm(T); }

private:
  Handle<XPathSubstitution const> pathSubstitution;
  XControlLocation const *from;
  XControlLocation const *to;
  Handle<XProgram const> program;
  /// The variables whose bindings are being examined right now.
  std::set<XVariable const *> following;
};

bool HasDataFlowFrom::visitXVariable(Handle<XVariable const> V) {
  auto Found = program->variableLocations.find(V);
  if (Found == program->variableLocations.end())
    return true;
  XControlLocation const *D = Found->second;
  if (D == to)
    return false;
  if (!D || D == from)
    return true;
  // A variable of a loop around `from` keeps its value over the path.
  auto Nested = program->dominatedLocations.find(D);
  if (Nested != program->dominatedLocations.end() && Nested->second.count(from))
    return true;
  Handle<XSubstitution const> S = pathSubstitution->getSubstitution(D);
  if (!S)
    return true;
  Handle<XTerm const> Bound = S->map(V);
  if (!Bound)
    return true;
  // A chain of bindings back to V: everything V's binding reaches is being
  // examined by the open visit of V already, so the repeat adds nothing.
  if (!following.insert(V.get()).second)
    return true;
  bool Independent = visitXTerm(Bound);
  following.erase(V.get());
  return Independent;
}

} // namespace

void CounterSystemCreator::computeDataFlowBetweenLoops() {
  if (!environment.loopTree)
    return;
  // The locations of the tree belong to the nest's program.
  Handle<XProgram const> Program = environment.program;
  std::list<LoopTree const *> Queue(1, environment.loopTree);
  for (auto Node = Queue.begin(); Node != Queue.end(); ++Node) {
    if (XControlLocation const *L = (*Node)->location) {
      for (auto P = L->path_begin(L), End = L->path_end(L); P != End; ++P) {
        Handle<XPathSubstitution const> PS = (*P)->substitution;
        if (!PS)
          continue;
        Handle<XSubstitution const> S = PS->getSubstitution(L);
        if (!S)
          continue;
        for (auto const &Entry : PS->substitutions) {
          XControlLocation const *M = Entry.first;
          if (!isLoopLocation(M) || M == L)
            continue;
          auto Known = dataFlowInto.find(L);
          if (Known != dataFlowInto.end() && Known->second.count(M))
            continue;
          HasDataFlowFrom Visitor(PS, L, M, Program);
          for (auto const &Binding : *S) {
            if (!Binding.second || Visitor.visitXTerm(Binding.second))
              continue;
            dataFlowInto[L].insert(M);
            MirzelResult::LoopResult *Outer =
                result ? result->getLoopResult(L) : nullptr;
            MirzelResult::LoopResult *Inner =
                result ? result->getLoopResult(M) : nullptr;
            if (Outer && Inner)
              Outer->dataFlowFrom.insert(Inner);
            break;
          }
        }
      }
    }
    for (LoopTree const *Child : (*Node)->subLoops)
      Queue.push_back(Child);
  }
}
