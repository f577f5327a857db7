//===- ControlFlowInfo.h - Shape of a loop nest -----------------*- C++ -*-===//
//
// While the data-flow bound method follows values backwards it asks which
// loop encloses a loop header, at which location a term becomes defined, and
// which transitions of the loop nest can define the variables of a term,
// grouped by the ranking function that covers them.
//
//===----------------------------------------------------------------------===//

#ifndef MIRZEL_LIBRARY_BOUNDS_CONTROLFLOWINFO_H
#define MIRZEL_LIBRARY_BOUNDS_CONTROLFLOWINFO_H

#include "library/analysis/LoopTree.h"
#include "library/bounds/dataflow/CoveredTransitions.h"
#include "library/program/XControlLocationOrder.h"
#include "library/program/XProgram.h"
#include "library/terms/Handle.h"
#include "library/terms/XTerm.h"

#include <map>
#include <set>

namespace mirzel {
namespace library {

class ControlFlowInfo {
public:
  typedef std::map<unsigned, CoveredTransitions::TransitionSet>
      TransitionsByRankingFunction;

  /// Neither Tree nor Covered is owned; parentOf starts empty.
  ControlFlowInfo(Handle<XProgram const> Program, LoopTree const *Tree,
                  CoveredTransitions *Covered)
      : program(std::move(Program)), loopTree(Tree),
        coveredTransitions(Covered) {}

  /// Records for every loop below Node the header of the loop directly
  /// around it, depth first.
  void mapLocationToParentAndTree(LoopTree const *Node);

  /// Adds the headers of the loops around Location, nearest first, up to
  /// and including the root's location.
  void getAllParents(XControlLocation const *Location,
                     XControlLocationSet &Parents) const;

  /// The location at which all variables of T are defined: the first
  /// defining location met, moved down along dominance; null when no
  /// variable of T has one.
  XControlLocation const *computeDefinedAt(Handle<XTerm const> T) const;

  /// Adds to Result, under the ranking function covering each, the
  /// transitions that can define the variables of T; returns what
  /// computeDefinedAt(T) returns.
  XControlLocation const *
  computeDefiningTransitions(Handle<XTerm const> T,
                             TransitionsByRankingFunction &Result) const;

  Handle<XProgram const> program;
  /// Not owned.
  LoopTree const *loopTree;
  /// Not owned.
  CoveredTransitions *coveredTransitions;
  /// Header of a loop below the root -> header of the loop directly around.
  XControlLocationMap<XControlLocation const *> parentOf;
};

} // namespace library
} // namespace mirzel

#endif // MIRZEL_LIBRARY_BOUNDS_CONTROLFLOWINFO_H
