//===- TheBound2Cycles.cpp - Terms that flow into each other --------------===//
//
// When i is reset to j + 1 on one transition and j to i on another, the
// flows of each need those of the other. The search meets such terms as a
// strongly connected part; the flows whose values lead back into it become
// cyclic edges, each remembered by its step. When the root of the part
// finishes, every member gets the flows of the others carried along the
// edges and, where a round through the part gains, each edge's step as a
// further flow.
//
// The r-rule belongs here too: a counter reset from a variable on a
// transition that also resets that variable is reset, in effect, to what
// the variable was reset to before, plus what it gained since.
//
//===----------------------------------------------------------------------===//

#include "library/bounds/dataflow/TheBound2.h"

#include "common/MirzelConfig.h"
#include "common/TimeOutException.h"
#include "library/analysis/ComputationEnvironment.h"
#include "library/bounds/dataflow/CarriedFlowKeys.h"
#include "library/program/ArtificialXTerms.h"
#include "library/program/MonotoneTermBounds.h"
#include "library/program/XTermRewriters.h"

#include "llvm/Support/Casting.h"
#include "llvm/Support/raw_ostream.h"

#include <algorithm>
#include <map>
#include <set>
#include <utility>
#include <vector>

namespace mirzel {
namespace library {

namespace {

bool warning() { return getMirzelConfig()->warningLevel > 0; }
bool debug() { return getMirzelConfig()->debugLevel > 1; }
bool someDebug() { return getMirzelConfig()->debugLevel > 0; }

bool sameTerm(Handle<XTerm const> const &A, Handle<XTerm const> const &B) {
  return A.get() == B.get() || (A && B && A->compare(B) == 0);
}

typedef std::set<Handle<TheBound2::DataflowComputation>> Members;

/// One cyclic edge: the value of Source flows into Member, moved by Step.
struct Hop {
  unsigned member, source;
  Handle<XTerm const> step;
};

/// Whether the hops, over all transitions of a part, close a round whose
/// steps add up to more than 0 (Raising; less than 0 otherwise): only
/// round trips move a value further than the paths carried along the
/// edges. A step that is no constant may close one either way.
bool closesRound(std::vector<Hop> const &Hops, unsigned Size, bool Raising) {
  // The largest sum of a path between two members (by Floyd and Warshall);
  // a round gains where a member reaches itself with more than 0. A step of
  // 2^40 or more either way may close one: sums are kept within 2^60,
  // where a sum clamped from below can only read as a gain, never hide one.
  long const Large = 1L << 40, Cap = 1L << 60;
  std::vector<std::vector<long>> Best(Size, std::vector<long>(Size, -Cap));
  std::vector<std::vector<bool>> Reached(Size, std::vector<bool>(Size, false));
  for (Hop const &H : Hops) {
    auto *Constant = llvm::dyn_cast<XIntConstant>(H.step.get());
    if (!Constant)
      return true;
    long Step = dataflowmethod::intValue(Constant);
    if (Step >= Large || Step <= -Large)
      return true;
    long &Into = Best[H.source][H.member];
    Into = std::max(Into, Raising ? Step : -Step);
    Reached[H.source][H.member] = true;
  }
  for (unsigned K = 0; K < Size; ++K)
    for (unsigned From = 0; From < Size; ++From)
      for (unsigned To = 0; To < Size; ++To)
        if (Reached[From][K] && Reached[K][To]) {
          long Sum = std::max(-Cap, std::min(Cap, Best[From][K] + Best[K][To]));
          Best[From][To] = Reached[From][To] ? std::max(Best[From][To], Sum) : Sum;
          Reached[From][To] = true;
        }
  for (unsigned M = 0; M < Size; ++M)
    if (Reached[M][M] && Best[M][M] > 0)
      return true;
  return false;
}

} // namespace

Handle<TheBound2::DataflowComputation>
TheBound2::getCyclicDFComputation(Handle<XTerm const> Term, BoundModus Modus) {
  auto unsupported = [&]() {
    if (debug())
      llvm::outs() << "TB2: Not implemented the case, where starting "
                      "computation in Upper- and Lower-Mode results  in "
                      "cyclic computation in Upper- or Lower-Mode or vice "
                      "versa \n";
    return DataflowComputation::create(Term, Modus, FAILED);
  };
  for (Handle<DataflowComputation> const &C : dataflowStack) {
    if (!sameTerm(C->term, Term))
      continue;
    if (Modus == modusUpperLower || C->modus == modusUpperLower) {
      if (C->modus != Modus)
        return unsupported();
    } else if (C->modus != Modus) {
      continue;
    }
    if (C->status == NORMAL)
      C->status = CYCLIC;
    return C;
  }
  return Handle<DataflowComputation>();
}

void TheBound2::addCyclicDataflowToComputation(Handle<DataflowComputation> M,
                                               Handle<Dataflow> F) {
  Handle<DataflowComputation> P = M->cyclicPartner;
  if (F->isIncrement) {
    if (warning())
      llvm::outs() << "TB2:  EXPONENTIAL! INCREMENT OF CYCLIC VAR\n";
    M->status = FAILED;
    return;
  }
  if (!P) {
    M->status = FAILED;
    return;
  }
  Handle<XTerm const> Y = P->term;
  Handle<Dataflow> Edge = Dataflow::create(F.get());

  auto fail = [&]() {
    if (warning())
      llvm::outs() << "TB2: a cyclic edge must be incrementing as otherwise, "
                      "we can not compute the effect of the cycle\n";
    if (someDebug())
      llvm::outs() << Y << " -> " << Edge->value << "\n";
    M->status = FAILED;
  };

  StepExtraction S = extractStep(Y, Edge->value);
  Handle<XTerm const> Step;
  if (S.status == 1) {
    if (!llvm::isa<XVariable>(Y.get())) {
      if (warning())
        llvm::outs() << "TB2: NO SUPPORT FOR CYCLIC RECURSIVE POINTER "
                        "EXPLORATION\n";
      return fail();
    }
    ArtificialXTerms &Artificial = environment->artificialXTerms;
    XVariableSubstitutor Substitutor;
    Substitutor.replacements[Handle<XVariable const>(Y)] =
        Artificial.getFunctionVariable(
            Artificial.getPointerSubstitutionVariables(), Y->getType(), "_");
    Step = Substitutor.visitXTerm(Edge->value);
  } else if (S.status == 2 || S.mixedPolarity) {
    return fail();
  } else {
    Step = S.step;
  }
  if (!Step)
    return fail();

  Edge->value = Step;
  Edge->isIncrement = false;
  M->cyclicFlows[P].push_back(Edge);
  M->cyclicPartner = Handle<DataflowComputation>();
  M->status = CYCLIC;
}

void TheBound2::collectCyclicComputations(Handle<DataflowComputation> C,
                                          Members &Collected,
                                          XControlLocationSet &Locations) {
  if (!Collected.insert(C).second)
    return;
  Handle<XProgram const> const &Program = environment->program;
  XControlLocation const *Location = nullptr;
  if (llvm::isa<XVariable>(C->term.get())) {
    auto Defined =
        Program->variableLocations.find(Handle<XVariable const>(C->term));
    if (Defined != Program->variableLocations.end())
      Location = Defined->second;
  } else {
    GetNearestDefinedVariable Nearest(Program);
    Nearest.visitXTerm(C->term);
    Location = Nearest.getResultLocation();
    if (warning())
      llvm::outs() << "TB2: Non-trivial DF-SCC with at least one non-variable "
                      "term as node\n";
  }
  Locations.insert(Location);
  for (auto const &Partner : C->cyclicFlows)
    collectCyclicComputations(Partner.first, Collected, Locations);
}

void TheBound2::resolveDataflowCycles(Handle<DataflowComputation> Root) {
  MirzelConfig const &Config = *getMirzelConfig();
  Members Collected;
  XControlLocationSet Locations;
  collectCyclicComputations(Root, Collected, Locations);

  std::vector<Handle<Dataflow>> Increasing, Decreasing;
  bool Stratifiable =
      computeCyclicDataflowsOfScc(Root, Collected, Increasing, Decreasing);
  if (!Stratifiable || Collected.size() != Locations.size()) {
    if (warning())
      llvm::outs() << "TB2: NOT STRATIFIABLE\n";
    Stratifiable = false;
  } else if (someDebug()) {
    llvm::outs() << "TB2: STRATIFIABLE\n";
  }

  size_t Edges = std::max(Increasing.size(), Decreasing.size());
  if (!Config.noStats)
    for (unsigned RF : rfStack) {
      unsigned &Variables = dataflowSCCVariableCounts[RF];
      Variables = std::max(Variables, static_cast<unsigned>(Collected.size()));
      (Stratifiable ? stratifiableSCCRFs : nonStratifiableSCCRFs).insert(RF);
      unsigned &EdgeCount = dataflowSCCEdgeCounts[RF];
      EdgeCount = std::max(EdgeCount, static_cast<unsigned>(Edges));
    }
  if (debug())
    llvm::outs() << "Number of In-/Decrements within SCC: " << Edges << "\n"
                 << "SCC-size: " << Collected.size() << "\n";

  if (Root->status == FAILED) {
    // The part cannot be resolved: its members leave the stack with the
    // root, failed, so that no later request meets them there.
    finishDataflowComputation(Root);
    return;
  }

  bool RootUp = Root->modus != modusLower;
  bool RootDown = Root->modus != modusUpper;
  if (RootUp)
    mergeDataflows(true, Root);
  if (RootDown)
    mergeDataflows(false, Root);
  for (Handle<DataflowComputation> const &M : Collected)
    mergeCyclicDataflows(M);
  if (RootUp)
    propagateDataflowIntoSccToEveryNode(true, Root, Collected);
  if (RootDown)
    propagateDataflowIntoSccToEveryNode(false, Root, Collected);

  for (Handle<DataflowComputation> const &M : Collected) {
    checkTimeLimit(environment->startTime,
                   timeLimitStage("Compute Dataflow-SCC").c_str());
    if (M->modus != modusLower)
      M->addDataflows(true, Increasing);
    if (M->modus != modusUpper)
      M->addDataflows(false, Decreasing);
    M->cyclicFlows.clear();
    M->status = NORMAL;
    finishDataflowComputation(M);
  }
}

bool TheBound2::computeCyclicDataflowsOfScc(
    Handle<DataflowComputation> Root, Members const &,
    std::vector<Handle<Dataflow>> &Increasing,
    std::vector<Handle<Dataflow>> &Decreasing) {
  std::map<TransitionHandle, EdgeMap> ByTransition;
  for (auto It = dataflowStack.rbegin(); It != dataflowStack.rend(); ++It) {
    Handle<DataflowComputation> const &M = *It;
    for (auto const &Partner : M->cyclicFlows)
      for (Handle<Dataflow> const &E : Partner.second) {
        EdgeMap &Edges = ByTransition[E->transition];
        auto Found = Edges.find(M);
        if (Found == Edges.end()) {
          Edges[M] = DataflowWithSource{E, Partner.first};
        } else if (!sameTerm(Found->second.dataflow->value, E->value)) {
          // Two steps of one member on one transition: no single cycle.
          Root->status = FAILED;
          return true;
        }
      }
    if (M == Root)
      break;
  }
  std::map<Handle<DataflowComputation>, unsigned> Number;
  std::vector<Hop> Hops;
  for (auto const &Entry : ByTransition)
    for (auto const &Edge : Entry.second) {
      unsigned Into = Number.emplace(Edge.first, Number.size()).first->second;
      unsigned From =
          Number.emplace(Edge.second.source, Number.size()).first->second;
      Hops.push_back(Hop{Into, From,
                         simplifier.apply(Edge.second.dataflow->value, 0)});
    }
  bool Result = true;
  for (auto &Entry : ByTransition)
    Result = computeCycles(Entry.second, Increasing, Decreasing) && Result;
  // Without a round that gains, a value moves no further than along a path
  // of the part, which the carried flows bound already.
  auto Size = static_cast<unsigned>(Number.size());
  if (!closesRound(Hops, Size, true))
    Increasing.clear();
  if (!closesRound(Hops, Size, false))
    Decreasing.clear();
  return Result;
}

bool TheBound2::computeCycles(EdgeMap &Edges,
                              std::vector<Handle<Dataflow>> &Increasing,
                              std::vector<Handle<Dataflow>> &Decreasing) {
  bool Result = true;
  // The steps of this transition filed so far: an equal step of another
  // edge moves no value further on one pass.
  std::vector<Handle<Dataflow>> Steps;
  while (!Edges.empty()) {
    // A walk against the edges: each member's value comes from the next.
    auto First = Edges.begin();
    std::vector<Handle<DataflowComputation>> Walked{First->first};
    std::vector<Handle<Dataflow>> Path{First->second.dataflow};
    Handle<DataflowComputation> Next = First->second.source;
    Edges.erase(First);
    for (auto Found = Edges.find(Next); Found != Edges.end();
         Found = Edges.find(Next)) {
      Walked.push_back(Found->first);
      Path.push_back(Found->second.dataflow);
      Next = Found->second.source;
      Edges.erase(Found);
    }

    // The walk closes on a member it passed: from there on it is a cycle,
    // before that a tail into it. A tail into a cycle walked earlier, or a
    // path out of the part, ends at a member the transition resets.
    auto Closing = std::find(Walked.begin(), Walked.end(), Next);
    bool Fine = true;
    if (Closing != Walked.end()) {
      for (size_t K = Closing - Walked.begin(); K < Path.size(); ++K)
        Path[K]->onCycle = true;
    }
    if (Closing != Walked.begin()) {
      if (someDebug())
        llvm::outs() << "TB2: FOUND NOT CYCLIC PATH WITHIN SUB-SCC\n";
      // Fine when the transition resets the term the path stops at.
      Handle<XTerm const> Post = dataflowmethod::performTransition(
          Next->term, Path.front()->transition, *environment, nullptr);
      Fine = Post && !isSubTerm(Next->term, Post, *initialValueChecker);
      if (!Fine && someDebug())
        llvm::outs() << "TB2: NOT STRATIFIABLE (uncyclic SCC-path without "
                        "external reset)\n";
    }

    // One pass of the transition moves each value along one edge only, and
    // a value can come round again through the other transitions of the
    // part: every edge's step counts on its own, an increase on a tail or
    // on a cycle whose other edges lower or swap it back as well.
    for (Handle<Dataflow> const &E : Path) {
      Handle<XTerm const> Step = simplifier.apply(E->value, 0);
      bool Filed =
          std::any_of(Steps.begin(), Steps.end(), [&](Handle<Dataflow> const &S) {
            return sameTerm(S->value, Step);
          });
      if (Filed)
        continue;
      Handle<Dataflow> Moved =
          Dataflow::create(Step, E->transition, E->rf,
                           !llvm::isa<XTupleAccess>(Step.get()));
      Steps.push_back(Moved);
      int Kind = getSizeChangeBasedOnlyOnStep(Step, Handle<SMTContext>());
      if (Kind == 0 || Kind == 2)
        Increasing.push_back(Moved);
      if (Kind == 1 || Kind == 2)
        Decreasing.push_back(Moved);
    }
    Result = Result && Fine;
  }
  return Result;
}

void TheBound2::propagateDataflowIntoSccToEveryNode(bool Increasing,
                                                    Handle<DataflowComputation>,
                                                    Members const &Collected) {
  typedef std::pair<Handle<Dataflow>, CarriedFlowKeys::Key> Carried;
  typedef std::map<Handle<DataflowComputation>, std::vector<Carried>> Frontier;
  auto append = [&](Frontier const &Flows) {
    for (auto const &Entry : Flows) {
      std::vector<Handle<Dataflow>> Into;
      Into.reserve(Entry.second.size());
      for (Carried const &G : Entry.second)
        Into.push_back(G.first);
      Entry.first->addDataflows(Increasing, Into);
    }
  };

  CarriedFlowKeys Keys(static_cast<unsigned>(Collected.size()));
  std::map<Handle<DataflowComputation>, unsigned> Position;
  std::map<Dataflow const *, unsigned> EdgeNumbers;
  unsigned Origins = 0;
  Frontier Current;
  for (Handle<DataflowComputation> const &M : Collected) {
    unsigned Member = static_cast<unsigned>(Position.size());
    Position.emplace(M, Member);
    for (auto const &Partner : M->cyclicFlows)
      for (Handle<Dataflow> const &E : Partner.second)
        EdgeNumbers[E.get()] =
            Keys.addEdge(E->value, E->rf, E->onCycle, E->changesCarriedValue());
    std::vector<Carried> &Own = Current[M];
    for (Handle<Dataflow> const &F :
         Increasing ? M->increasingFlows : M->decreasingFlows)
      Own.emplace_back(F, Keys.start(Origins++, Member));
  }

  size_t Passes = Collected.empty() ? 0 : Collected.size() - 1;
  bool Ended = false;
  for (size_t Pass = 1; Pass <= Passes && !Ended; ++Pass) {
    Frontier Next;
    for (Handle<DataflowComputation> const &M : Collected) {
      unsigned Into = Position[M];
      // A copy that its readers cannot tell from an earlier one stands for
      // nothing new, nor do the copies carried on from it.
      std::set<CarriedFlowKeys::Key> Seen;
      for (auto const &Partner : M->cyclicFlows) {
        auto From = Current.find(Partner.first);
        if (From == Current.end())
          continue;
        checkTimeLimit(environment->startTime,
                       timeLimitStage("Compute DataFlow-SCC").c_str());
        for (Carried const &G : From->second) {
          if (Keys.hasVisited(G.second, Into))
            continue;
          for (Handle<Dataflow> const &E : Partner.second) {
            CarriedFlowKeys::Key Key =
                Keys.carry(G.second, EdgeNumbers.at(E.get()), Into);
            if (!Seen.insert(Key).second)
              continue;
            Handle<Dataflow> Copy = Dataflow::create(G.first.get());
            Copy->chainedFlows.push_back(E);
            Copy->onCycle = E->onCycle;
            Next[M].emplace_back(Copy, Key);
          }
        }
      }
    }
    if (Pass > 1)
      append(Current);
    if (Next.empty())
      Ended = true;
    else
      Current.swap(Next);
  }
  if (!Ended && Passes > 0)
    append(Current);
}

void TheBound2::mergeCyclicDataflows(Handle<DataflowComputation> C) {
  for (auto &Partner : C->cyclicFlows) {
    std::vector<Handle<Dataflow>> Merged;
    mergeDataflows(Partner.second, Merged);
    Partner.second.swap(Merged);
  }
}

std::pair<TheBound2::Update, TheBound2::Update> TheBound2::applyRrule(
    BoundModus Modus, Handle<Dataflow const> F,
    std::map<Handle<XVariable const>, bool, XTerm::cmpXTerm> &Reset) {
  std::pair<Update, Update> None;
  if (!F->transition)
    return None;
  dataflowmethod::TermInfo Info(*initialValueChecker, *environment, Modus);
  Info.apply(F->value);
  // The rule rewrites one variable; the others of a value would stay
  // unbounded in the reset it makes.
  if (Info.failed || Info.variables.size() != 1)
    return None;
  Handle<XVariable const> V = Info.variables.begin()->first;
  BoundModus Direction = Info.variables.begin()->second;
  for (dataflowmethod::TermInfo::VariableSet const *Context :
       {&Info.productVariables, &Info.bitVariables, &Info.minMaxVariables,
        &Info.indexVariables, &Info.baseVariables,
        &Info.functionArgumentVariables})
    if (Context->count(V))
      return None;
  if (Direction == modusUpperLower)
    return None;

  // Asked per transition: where the variable is only raised (a limit grown
  // on one path, reset on another), the counter takes all it has gathered,
  // which its resets alone do not bound.
  bool Resets =
      isResetOrIncrementOnTransition(V, Direction, F->transition).first;
  Reset[V] = Reset[V] || Resets;
  if (!Resets)
    return None;
  if (debug())
    llvm::outs() << "TB2: Transition initiating loop also resets initiating "
                    "value (r-Rule) "
                 << Handle<XTerm const>(V) << "\n";

  auto &Metas = Direction == modusUpper ? upperMetaVariableBounds
                                        : lowerMetaVariableBounds;
  auto Meta = Metas.find(V);
  // Without the variable's unfolded bound the rule has nothing to say.
  if (Meta == Metas.end() || !Meta->second)
    return None;
  Handle<XTerm const> ResetTerm = Meta->second->getResetTerm();
  if (!ResetTerm)
    return None;
  Handle<XTerm const> Inherited = Meta->second->getIncrementTerm(F->transition);
  if (Inherited && Direction != modusUpper)
    Inherited = XNegate::create(Inherited);

  std::pair<Update, Update> Result;
  // Under a quotient, a remainder or a shift the value is no sum of V and
  // fixed terms: what V gained since its reset is not what the value
  // gains, and the remainder of V's largest value is not the largest
  // remainder (6 % 3 is 0, 5 % 3 is 2). The value is then bounded by the
  // operation's own rule over the largest (least) value of V.
  if (Info.binaryOpVariables.count(V)) {
    if (Modus == modusUpperLower)
      return None;
    Handle<XTerm const> Extreme =
        Inherited ? Handle<XTerm const>(XACExpr::createSum(
                        ResetTerm->getType(), ResetTerm, Inherited))
                  : ResetTerm;
    MonotoneTermBounds Bounds(
        [this](Handle<XTerm const> const &X) {
          return !initialValueChecker->check(X);
        },
        [&](Handle<XTerm const> const &X, bool Upper) {
          bool OfV = X->compare(V) == 0 && Upper == (Direction == modusUpper);
          return OfV ? Extreme : Handle<XTerm const>();
        });
    Result.first.value = Bounds.bound(F->value, Modus == modusUpper);
    if (!Result.first.value)
      return None;
    return Result;
  }
  XVariableSubstitutor Substitutor;
  Substitutor.replacements[V] = ResetTerm;
  Result.first.value = Substitutor.visitXTerm(F->value);
  if (Inherited) {
    if (debug())
      llvm::outs() << std::string(4 * boundComputationsInProgress.size(), ' ')
                   << " with inherited increment " << Inherited;
    if (warning())
      llvm::outs() << "TB2: Transition initiating loop also resets initiating "
                      "value (r-Rule) (inherit increment from "
                   << Handle<XTerm const>(V) << ")\n";
    Result.second.value = Inherited;
  }
  return Result;
}

} // namespace library
} // namespace mirzel
