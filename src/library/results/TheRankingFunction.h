//===- TheRankingFunction.h - Ranking functions instead of bounds -*- C++
//-*-===//
//
// With -zPrintRankingFunction the printer shows, per loop, the lexicographic
// ranking function that proves its termination instead of a bound. A loop's
// function is made of the levels that bound its transitions, plus those on
// which one of its levels may grow (they have to be counted down first).
// The analysis of failed proofs builds further objects of this kind.
//
//===----------------------------------------------------------------------===//

#ifndef MIRZEL_LIBRARY_RESULTS_THERANKINGFUNCTION_H
#define MIRZEL_LIBRARY_RESULTS_THERANKINGFUNCTION_H

#include "library/results/TheResult.h"

#include <list>
#include <vector>

namespace mirzel {
namespace library {

class TheRankingFunction : public TheResult {
public:
  typedef std::list<SizeChangeSystem::RnkFnctForSCCSys const *> LevelList;

  /// Walks RF as the result base does; both maps belong to the termination
  /// proof and must outlive the object.
  TheRankingFunction(Handle<SizeChangeSystem::RankingFunction const> RF,
                     ComputationEnvironment &Environment,
                     RelationTransitions &RelationTransitionMap,
                     CounterTransitionsOfLocation *LocationTransitions);
  ~TheRankingFunction() override;

  /// The ranking-function text of Location (of the whole nest for null),
  /// one line per printed level; Indent is not used. Throws code 1 when the
  /// location has no usable ranking function.
  std::string toString(XControlLocation const *Location, int Indent) override;

  /// Fills the level list of Location (null: the whole nest).
  void computeLexRF(XControlLocation const *Location);

  /// Whether Expression may grow on Transition: its guard does not imply
  /// that the expression's value after the step is at most its value before.
  bool resetsExpression(CounterTransitionHandle Transition,
                        Handle<XTerm const> Expression);

  /// Per location (null for the whole nest): the levels of its ranking
  /// function in printing order. The levels belong to the termination proof,
  /// except the constant ones this object makes.
  XControlLocationMap<LevelList> lexRF;

private:
  /// The text of one level's component.
  std::string componentText(SizeChangeSystem::RnkFnctForSCCSys const *Level);
  /// Adds the assumptions of Level to Shown (heap ones only on request) and
  /// marks their kinds in the result record and Location's entry.
  void collectAssumptions(
      SizeChangeSystem::RnkFnctForSCCSys const *Level,
      XControlLocation const *Location,
      std::set<Handle<XAssumption const>, XAssumption::CmpXAssumption> &Shown);

  /// The constant-1 levels of locations that no level covers.
  std::vector<Handle<SizeChangeSystem::RnkFnctForSCCSys const>> constantLevels;
};

} // namespace library
} // namespace mirzel

#endif // MIRZEL_LIBRARY_RESULTS_THERANKINGFUNCTION_H
