//===- TransitionMaps.h - Counter transitions by location and relation -*- C++
//-*-===//
//
// The two maps through which the stages after the counter-system builder find
// counter transitions: the builder files them under their loop location, and
// the termination proof records which transitions each size-change relation
// abstracts. Result kinds and bound methods read both.
//
//===----------------------------------------------------------------------===//

#ifndef MIRZEL_LIBRARY_COUNTERS_TRANSITIONMAPS_H
#define MIRZEL_LIBRARY_COUNTERS_TRANSITIONMAPS_H

#include "library/counters/CounterSystem.h"
#include "library/program/XProgram.h"
#include "library/termination/SizeChangeSystem.h"

#include <list>
#include <map>
#include <set>

namespace mirzel {
namespace library {

/// Per loop location, the counter transitions filed under it.
typedef XControlLocationMap<
    std::set<Handle<CounterSystem::CounterTransition const>>>
    CounterTransitionsOfLocation;

/// Per size-change relation, the counter transitions it abstracts, in the
/// order the proof added them.
typedef std::map<Handle<SizeChangeSystem::SizeChangeRelation const>,
                 std::list<Handle<CounterSystem::CounterTransition const>>>
    RelationTransitions;

} // namespace library
} // namespace mirzel

#endif // MIRZEL_LIBRARY_COUNTERS_TRANSITIONMAPS_H
