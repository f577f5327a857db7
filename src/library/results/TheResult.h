//===- TheResult.h - Base of the result kinds of one loop nest --*- C++ -*-===//
//
// Every result the printer builds for one loop nest (the bound methods and
// the ranking-function printout) starts from the termination proof: its
// one-location levels numbered in the order of one walk, the locations each
// level covers, and per location how many levels count for it. The base makes
// that walk once, in its constructor, and holds the failure through which all
// result kinds report what they cannot compute.
//
//===----------------------------------------------------------------------===//

#ifndef MIRZEL_LIBRARY_RESULTS_THERESULT_H
#define MIRZEL_LIBRARY_RESULTS_THERESULT_H

#include "library/counters/CounterSystem.h"
#include "library/counters/TransitionMaps.h"
#include "library/program/XControlLocationOrder.h"
#include "library/termination/SizeChangeSystem.h"
#include "library/terms/Handle.h"
#include "library/terms/XMemory.h"
#include "library/terms/XTerm.h"

#include <string>
#include <vector>

namespace mirzel {
namespace library {

class ComputationEnvironment;
class SMTContextManager;
class XTypeManager;

/// Abstract; results travel as Handle<TheResult>, and callers test
/// `subClass` before they convert such a handle to a derived kind.
class TheResult : public SizeChangeSystem::RankingFunctionVisitor {
public:
  /// The result kinds; the numbers are the ones the printer tests.
  enum SubClasses : int {
    TheBoundKind = 0,
    TheRankingFunctionKind = 1,
    TheBound2Kind = 2,
    TheBound3Kind = 3
  };

  /// Why a ranking function or a bound cannot be given. Made with `new`,
  /// thrown and caught as a pointer.
  class ComputationFailedException {
  public:
    /// The codes in use; their texts (misspellings included) are what the
    /// failure lines print.
    enum Codes : int {
      None = 0,
      RFComputationFailed = 1,
      RfNotLexicographic = 2,
      UpdateNotClassifiable = 3,
      UpdateNotOverLoopVariables = 4,
      PotentialBoundLoops = 5,
      ExpressionUpperBoundLoops = 6,
      UnboundLocalVariable = 7,
      BoundDependsOnUnboundTransition = 8,
      UnkownFailureDuringBoundComputation = 9,
      AbstractionFailed1 = 10,
      AbstractionFailed2 = 11,
      AbstractionFailed3 = 12,
      AbstractionFailed4 = 13,
      AbstractionFailed5 = 14,
      /// The function calls a function that returns twice (setjmp and the
      /// like): control may come back into its loops along no edge of the
      /// control-flow graph, so no proof or bound of it holds.
      CallReturnsTwice = 15
    };

    explicit ComputationFailedException(int Code) : code(Code) {}

    /// The text of the code; "unkown" for any value outside 0 to 15.
    std::string getMessage() const;

    int code;
  };

  typedef Handle<CounterSystem::CounterTransition const>
      CounterTransitionHandle;

  /// Walks `RF` (which is not kept). Both maps belong to the termination
  /// proof and must outlive the result; `LocationTransitions` may be null.
  TheResult(SubClasses Kind, ComputationEnvironment &Environment,
            Handle<SizeChangeSystem::RankingFunction const> RF,
            RelationTransitions &RelationTransitionMap,
            CounterTransitionsOfLocation *LocationTransitions);
  TheResult(TheResult const &) = delete;
  TheResult &operator=(TheResult const &) = delete;

  /// Called back by the ranking functions during the constructor's walk.
  void visit(SizeChangeSystem::RnkFnctForCommonSys const *RF) override;
  void visit(SizeChangeSystem::RnkFnctForSCCSys const *RF) override;
  void visit(SizeChangeSystem::RnkFnctForEdgeFreeSys const *RF) override;

  virtual ~TheResult();

  /// The text of one loop's bound (or ranking function); of the whole loop
  /// nest when Location is null.
  virtual std::string toString(XControlLocation const *Location,
                               int Indent) = 0;
  /// The empty handle unless a kind has bounds.
  virtual Handle<XTerm const> getBound(XControlLocation const *Location);
  virtual void compute() {}
  virtual void collectStatistics() {}

  /// The counter transitions of every bounded relation of Level, relation
  /// by relation; a transition that two relations abstract comes twice.
  std::vector<CounterTransitionHandle>
  getCoveredTransitions(SizeChangeSystem::RnkFnctForSCCSys const *Level) const;

  SubClasses subClass;
  /// Not owned.
  ComputationEnvironment *environment;
  Handle<XMemoryState> initialMemoryState;
  /// Not owned.
  SMTContextManager *contextManager;
  std::string name;
  /// The one-location levels in the order the walk met them; an index here
  /// is the level's ranking-function number. Not owned: the proof outlives
  /// the result.
  std::vector<SizeChangeSystem::RnkFnctForSCCSys const *> rankingFunctions;
  /// Per location: 0 until a counted level covers it, then one more for that
  /// level and every level counted after it.
  XControlLocationMap<int> levelCount;
  /// Parallel to rankingFunctions: the locations each level covers.
  std::vector<XControlLocationSet> coveredLocations;
  /// Never null; not owned.
  RelationTransitions *relationTransitions;
  /// Not owned.
  XTypeManager *typeManager;
  /// May be null; not owned.
  CounterTransitionsOfLocation *locationTransitions;
  /// A failed part of the termination proof was met.
  bool rfFailed;
  /// The result as a whole cannot be given.
  bool computationFailed;
  /// A derived compute() has run.
  bool computed;
};

} // namespace library
} // namespace mirzel

#endif // MIRZEL_LIBRARY_RESULTS_THERESULT_H
