//===- SizeChangeSystem.cpp - Size-change graphs and their locations -----===//

#include "library/termination/SizeChangeSystem.h"

#include "llvm/Support/Format.h"
#include "llvm/Support/raw_ostream.h"

#include <algorithm>
#include <iterator>

namespace mirzel {
namespace library {

// Builds the graph of locations and labelled edges, and derives smaller or composed graphs from
// it. Each edge added to a standard system is stored once in the system's label set and again in
// several indexes on its source location. Subsystems wrap those locations and read the indexes
// back to decide which edges survive a restriction, so the wrapped standard locations must outlive
// them. The closure folds all labels onto a single location, dropping relations that others
// subsume. Sets throughout are ordered by creation number or by relation content, never by
// address.
typedef SizeChangeSystem::SizeChangeRelation Relation;

namespace {
// One counter serves the locations of all systems, wrappers and temporary roots included, so two
// distinct locations never compare equal, even across systems.
uint64_t NextLocationNumber = 1;
} // namespace

bool SizeChangeSystem::cmpProgramLocation::operator()(
    SuperProgramLocation const *a, SuperProgramLocation const *b) const {
  return a->creationNumber < b->creationNumber;
}

//===----------------------------------------------------------------------===//
// Locations
//===----------------------------------------------------------------------===//

SizeChangeSystem::SuperProgramLocation::SuperProgramLocation(int kind)
    : locationKind(kind), creationNumber(NextLocationNumber++) {}

SizeChangeSystem::SuperProgramLocation::~SuperProgramLocation() = default;

SizeChangeSystem::TemporaryRootProgramLocation::TemporaryRootProgramLocation(
    Handle<SizeChangeSystem> owner)
    : SuperProgramLocation(temporaryRoot), ownerSystem(std::move(owner)) {}

SizeChangeSystem::LocationSet::const_iterator
SizeChangeSystem::TemporaryRootProgramLocation::begin() const {
  // Every location of the owner is a child, so a walk from this root also reaches locations
  // without incoming edges.
  return ownerSystem->locations.begin();
}

SizeChangeSystem::LocationSet::const_iterator
SizeChangeSystem::TemporaryRootProgramLocation::end() const {
  return ownerSystem->locations.end();
}

SizeChangeSystem::TemporaryRootProgramLocation::
    ~TemporaryRootProgramLocation() = default;

SizeChangeSystem::NonTemporaryProgramLocation::~NonTemporaryProgramLocation() =
    default;

SizeChangeSystem::ProgramLocation::ProgramLocation()
    : NonTemporaryProgramLocation(program) {}

SizeChangeSystem::ProgramLocation::~ProgramLocation() = default;

SizeChangeSystem::WrappedProgramLocation::WrappedProgramLocation(
    ProgramLocation *location)
    : NonTemporaryProgramLocation(wrapped), wrappedLocation(location) {}

SizeChangeSystem::WrappedProgramLocation::~WrappedProgramLocation() = default;

//===----------------------------------------------------------------------===//
// Systems
//===----------------------------------------------------------------------===//

SizeChangeSystem::SizeChangeSystem(int kind)
    : systemKind(kind), root(nullptr) {}

SizeChangeSystem::~SizeChangeSystem() {
  // In a subsystem this frees the wrappers only; the standard locations behind them belong to the
  // standard system.
  for (NonTemporaryProgramLocation *location : locations)
    delete location;
}

void SizeChangeSystem::print() const {
  auto writeLocation = [](SuperProgramLocation const *l) {
    // The creation number stands in for the address, as in term names.
    llvm::outs() << llvm::format_hex(l->creationNumber, 0);
  };
  llvm::outs() << "########################\n";
  for (NonTemporaryProgramLocation const *p : locations) {
    llvm::outs() << "p: ";
    writeLocation(p);
    llvm::outs() << "\n";
    llvm::outs() << "childs: "
                 << "\n";
    for (NonTemporaryProgramLocation const *child : p->childLocations) {
      writeLocation(child);
      llvm::outs() << "\n";
    }
    llvm::outs() << "--\n";
  }
  llvm::outs() << "\n\n";
  // Labels are listed apart from the edges, so the output does not tell which label belongs to
  // which edge.
  for (auto const &relation : relations) {
    relation->print();
    llvm::outs() << "\n\n";
  }
  llvm::outs() << "########################\n";
}

StandardSizeChangeSystem::StandardSizeChangeSystem()
    : SizeChangeSystem(standard) {}

StandardSizeChangeSystem::~StandardSizeChangeSystem() = default;

std::pair<SizeChangeSystem::ProgramLocation *, bool>
StandardSizeChangeSystem::createProgramLocation() {
  auto *location = new ProgramLocation();
  // The fresh creation number cannot match one already in the set, so the insertion succeeds.
  bool inserted = locations.insert(location).second;
  return std::make_pair(location, inserted);
}

Handle<Relation const>
StandardSizeChangeSystem::addTransition(ProgramLocation *from,
                                        ProgramLocation *to,
                                        Handle<Relation const> relation) {
  // An equal relation already stored stands for the argument from here on.
  relation = *relations.insert(relation).first;
  // These four updates must stay together: buildFromLocations looks edges up through
  // relationsToTarget, buildFromRelations through outgoingRelations and targetsOfRelation, and
  // both walk childLocations.
  from->childLocations.insert(to);
  from->outgoingRelations.insert(relation);
  from->targetsOfRelation[relation].insert(to);
  from->relationsToTarget[to].insert(relation);
  return relation;
}

namespace {

/// Tests `c` against `list`: false when an element subsumes it (before any
/// element was removed); otherwise every element that `c` subsumes is
/// removed, and `removing` is told of each one just before it goes.
template <typename OnRemove>
bool survivesAgainst(Handle<Relation const> const &c,
                     std::list<Handle<Relation const>> &list,
                     OnRemove removing) {
  bool removedAny = false;
  for (auto y = list.begin(); y != list.end();) {
    // Testing this direction first means that of two relations subsuming each other the one
    // already listed stays. After the first removal the test is off, so c is sure to survive and
    // take the place of what it removed.
    if (!removedAny && (*y)->subsumes(c))
      return false;
    if (c->subsumes(*y)) {
      // The callback runs before the erase because it may still need to step on from y.
      removing(y);
      y = list.erase(y);
      removedAny = true;
    } else {
      ++y;
    }
  }
  return true;
}

} // namespace

Handle<StandardSizeChangeSystem>
StandardSizeChangeSystem::getReflexiveTransitiveClosure() const {
  Handle<StandardSizeChangeSystem> closure = create(
      variables.begin(), variables.end(), normTerms.begin(), normTerms.end());
  ProgramLocation *l = closure->createProgramLocation().first;

  typedef std::list<Handle<Relation const>> List;
  List k;
  // The list k is both result and worklist. With k = [a] and e = b, the walk forms b followed by
  // a; if that survives it is appended, and b is then put in front of it in turn.
  for (auto const &e : relations) {
    if (k.empty()) {
      k.push_back(e);
      continue;
    }
    // Elements appended during the walk are visited too.
    for (List::iterator x = k.begin(); x != k.end();) {
      Handle<Relation const> c = e->concatenate(*x);
      bool xRemoved = false;
      List::iterator afterX;
      // c may remove x itself, so the callback tracks where to resume. With k = [x, y, z] and c
      // subsuming x and y, afterX moves from y to z; c is then appended and the walk goes on at z.
      bool kept = survivesAgainst(c, k, [&](List::iterator y) {
        if (y == x) {
          xRemoved = true;
          afterX = std::next(y);
        } else if (xRemoved && y == afterX) {
          afterX = std::next(y);
        }
      });
      // The end iterator stays the end after an append: when x was the last
      // element and went, the walk ends.
      bool walkEnds = xRemoved && afterX == k.end();
      if (kept)
        k.push_back(c);
      if (walkEnds)
        break;
      // The step comes after the append: if x stayed and was the last element, it lands on the c
      // just added.
      x = xRemoved ? afterX : std::next(x);
    }
    // e joins only after its walk, and only if no listed relation already subsumes it. No walk is
    // under way here, so removals need no tracking.
    if (survivesAgainst(e, k, [](List::iterator) {}))
      k.push_back(e);
  }
  for (auto const &relation : k)
    closure->addTransition(l, l, relation);

  // The identity stands for taking no step: each norm equals itself. It is filled before being
  // added because the relation sets order by content. It skips the subsumption test, so it is
  // present whatever k holds.
  Handle<Relation> identity = Relation::create();
  for (auto const &t : normTerms)
    identity->addSizeChange(t, eq);
  closure->addTransition(l, l, identity);
  return closure;
}

SizeChangeSubSystem::~SizeChangeSubSystem() = default;

void SizeChangeSubSystem::buildFromLocations(
    ProgramLocationList const &givenLocations) {
  // All wrappers must exist before edges are drawn, since an edge needs its target's wrapper. They
  // are numbered in list order: for locations 5 and 3, given in that order, the wrapper of 5 sorts
  // first in locations, while the wrappers map still visits 3 first.
  for (ProgramLocation *l : givenLocations) {
    auto *w = new WrappedProgramLocation(l->getProgramLocation());
    locations.insert(w);
    wrappers.insert(std::make_pair(l, w));
  }
  RelationSet const &parentRelations = parentSystem->relations;
  for (auto const &entry : wrappers) {
    ProgramLocation *l = entry.first;
    for (auto s = l->begin(); s != l->end(); ++s) {
      auto target = wrappers.find((*s)->getProgramLocation());
      if (target == wrappers.end())
        continue;
      auto labels = l->relationsToTarget.find(target->first);
      if (labels == l->relationsToTarget.end())
        continue;
      // The standard location knows all its labels, but the parent may itself be restricted. With
      // labels {r1, r2} to the target and parent relations {r2, r3}, only r2 is taken over; with
      // none in common the edge is dropped. Both ranges are sorted by the comparator passed here,
      // as the intersection requires.
      RelationSet common;
      std::set_intersection(labels->second.begin(), labels->second.end(),
                            parentRelations.begin(), parentRelations.end(),
                            std::inserter(common, common.end()),
                            Relation::cmpSizeChangeRelation());
      if (common.empty())
        continue;
      relations.insert(common.begin(), common.end());
      entry.second->childLocations.insert(target->second);
    }
  }
}

void SizeChangeSubSystem::buildFromRelations(RelationList const &given) {
  relations.insert(given.begin(), given.end());
  // Every parent location gets a wrapper, even one left without edges. Going through
  // getProgramLocation keeps wrappers from nesting when the parent is a subsystem too.
  for (NonTemporaryProgramLocation *location : parentSystem->locations) {
    ProgramLocation *p = location->getProgramLocation();
    auto *w = new WrappedProgramLocation(p);
    locations.insert(w);
    wrappers.insert(std::make_pair(p, w));
  }
  for (auto const &entry : wrappers) {
    ProgramLocation *p = entry.first;
    RelationSet kept;
    std::set_intersection(
        relations.begin(), relations.end(), p->outgoingRelations.begin(),
        p->outgoingRelations.end(), std::inserter(kept, kept.end()),
        Relation::cmpSizeChangeRelation());
    for (auto s = p->begin(); s != p->end(); ++s) {
      auto target = wrappers.find((*s)->getProgramLocation());
      if (target == wrappers.end())
        continue;
      // One kept label leading to the target is enough, because childLocations records only that
      // an edge exists. If r1 and r2 are kept and r1 leads elsewhere, r2 can still draw the edge.
      for (auto const &r : kept) {
        auto targets = p->targetsOfRelation.find(r);
        if (targets != p->targetsOfRelation.end() &&
            targets->second.count(target->first)) {
          entry.second->childLocations.insert(target->second);
          break;
        }
      }
    }
  }
}

} // namespace library
} // namespace mirzel
