//===- SizeChangeSystemTest.cpp - Graphs, subsystems and closures ---------===//

#include "TerminationFixture.h"

#include "llvm/ADT/SCCIterator.h"
#include "llvm/Support/Format.h"

#include <vector>

using namespace mirzel;
using namespace mirzel::library;

namespace {

// Checks the graph side: locations joined by edges that carry size change relations, the
// subsystems cut out of such a graph, and its reflexive transitive closure. A test builds a
// system, creates locations, adds transitions and then reads the index maps kept on the system and
// its locations. Relations are shared between edges, so many checks compare handles by address.
// The closure tests mostly work on one location with self-loops, where the number of surviving
// relations, the identity included, shows what was composed and what was removed.
typedef SCS::ProgramLocation Loc;

class SizeChangeSystemTest : public TerminationTest {
protected:
  /// The underlying locations of a subsystem's wrappers that are children of
  /// the wrapper of `l`.
  static std::set<Loc *> childrenIn(SizeChangeSubSystem const &sub, Loc *l) {
    // Children of a wrapper are wrappers themselves. Mapping them back to the locations they stand
    // for lets a test compare against the pointers it got from the parent system.
    std::set<Loc *> result;
    for (SCS::NonTemporaryProgramLocation *child :
         sub.wrappers.at(l)->childLocations)
      result.insert(child->getProgramLocation());
    return result;
  }
};

TEST_F(SizeChangeSystemTest, EqualRelationIsStoredOnce) {
  Handle<StandardSizeChangeSystem> s = system({x, y});
  Loc *a = s->createProgramLocation().first;
  Loc *b = s->createProgramLocation().first;
  // The returned handle is the one the system stores, which need not be the one passed in. Later
  // lookups by relation should use the returned handle.
  Rel stored = s->addTransition(a, b, R().down(x, y));

  // Same term objects, same facts; only the assumptions differ.
  R equal;
  equal.down(x, y);
  equal.r->addSizeChangeAssumption(
      x, SCS::lt, XAssumption::create(x, XAssumption::StepSign));
  Rel returned = s->addTransition(b, a, equal);
  // The edge from b to a reuses the relation already stored for a to b, because the two compare
  // equal.
  EXPECT_EQ(stored.get(), returned.get());
  ASSERT_EQ(1u, s->relations.size());
  // The first relation stays as it was: the assumption attached to the later, equal one is not
  // merged into it.
  EXPECT_TRUE((*s->relations.begin())->ltAssumptions.empty());
  // The indexes on b must refer to the stored object too, not to the handle that was passed for
  // this edge.
  EXPECT_EQ(stored.get(), b->outgoingRelations.begin()->get());
  EXPECT_EQ(stored.get(), b->relationsToTarget.at(a).begin()->get());
  EXPECT_EQ(1u, b->targetsOfRelation.at(stored).count(a));

  // The same edge twice changes nothing.
  s->addTransition(a, b, stored);
  EXPECT_EQ(1u, a->childLocations.size());
  EXPECT_EQ(1u, a->outgoingRelations.size());
  EXPECT_EQ(1u, a->relationsToTarget.at(b).size());
}

TEST_F(SizeChangeSystemTest, SelfLoopMakesALocationItsOwnChild) {
  Handle<StandardSizeChangeSystem> s = loop({x}, {R().down(x, y)});
  Loc *l = static_cast<Loc *>(*s->locations.begin());
  EXPECT_EQ(SCS::SuperProgramLocation::program, l->locationKind);
  EXPECT_EQ(1u, l->childLocations.count(l));
  // A program location answers with itself, whereas a wrapper answers with the location it wraps.
  EXPECT_EQ(l, l->getProgramLocation());
  // The root stays null outside a graph walk; a walk sets it for its own duration.
  EXPECT_EQ(nullptr, s->root);
}

TEST_F(SizeChangeSystemTest, SubsystemByLocationsKeepsTheEdgesBetweenThem) {
  Handle<StandardSizeChangeSystem> s = system({x});
  Loc *a = s->createProgramLocation().first;
  Loc *b = s->createProgramLocation().first;
  Loc *c = s->createProgramLocation().first;
  Rel aa = s->addTransition(a, a, R().down(x, y));
  Rel ab = s->addTransition(a, b, R().change(x, SCS::eq));
  s->addTransition(b, c, R().change(x, SCS::le));

  // c is left out, so the edge from b to c disappears together with its le relation. What remains
  // is a to a and a to b, hence two relations and no children for b.
  SizeChangeSubSystem::ProgramLocationList ab_list{a, b};
  SizeChangeSubSystem sub(s, ab_list, s->normTerms.begin(), s->normTerms.end());
  EXPECT_EQ(SCS::subSystem, sub.systemKind);
  EXPECT_EQ(2u, sub.locations.size());
  EXPECT_EQ((std::set<Loc *>{a, b}), childrenIn(sub, a));
  EXPECT_TRUE(childrenIn(sub, b).empty()); // c is outside
  EXPECT_EQ(SCS::SuperProgramLocation::wrapped,
            sub.wrappers.at(a)->locationKind);
  EXPECT_EQ(a, sub.wrappers.at(a)->wrappedLocation);
  ASSERT_EQ(2u, sub.relations.size());
  EXPECT_EQ(1u, sub.relations.count(aa));
  EXPECT_EQ(1u, sub.relations.count(ab));
  EXPECT_EQ(s->normTerms, sub.normTerms);

  // Locations without edges between them: no relations, no children.
  SizeChangeSubSystem::ProgramLocationList bc_list{c};
  // The list holds c alone, and c has no outgoing edge in the parent either.
  SizeChangeSubSystem lone(s, bc_list, s->normTerms.begin(),
                           s->normTerms.end());
  EXPECT_TRUE(lone.relations.empty());
  EXPECT_TRUE(childrenIn(lone, c).empty());
}

TEST_F(SizeChangeSystemTest, SubsystemByRelationsWrapsEveryLocation) {
  Handle<StandardSizeChangeSystem> s = system({x, y});
  Loc *a = s->createProgramLocation().first;
  Loc *b = s->createProgramLocation().first;
  Rel aa = s->addTransition(a, a, R().down(x, y));
  s->addTransition(a, b, R().change(x, SCS::eq));
  Rel bb = s->addTransition(b, b, R().down(y, x));

  // Selecting by relations filters edges only. With an empty list both locations still get a
  // wrapper, but no children.
  SCS::RelationList none;
  // The norms come from the range passed in and are not inherited: the parent has x and y, the
  // subsystem just y.
  std::list<Term> norms{y};
  Handle<SizeChangeSystem> empty =
      SizeChangeSubSystem::create(s, none, norms.begin(), norms.end());
  auto &emptySub = static_cast<SizeChangeSubSystem &>(*empty);
  EXPECT_EQ(2u, emptySub.wrappers.size());
  EXPECT_TRUE(childrenIn(emptySub, a).empty());
  EXPECT_TRUE(childrenIn(emptySub, b).empty());
  EXPECT_EQ(std::set<Term>{y}, empty->normTerms);

  // The relation on the edge from a to b is not listed, so that edge goes and each location keeps
  // only its self-loop.
  SCS::RelationList kept{aa, bb};
  Handle<SizeChangeSystem> loops =
      SizeChangeSubSystem::create(s, kept, norms.begin(), norms.end());
  auto &loopsSub = static_cast<SizeChangeSubSystem &>(*loops);
  EXPECT_EQ(std::set<Loc *>{a}, childrenIn(loopsSub, a));
  EXPECT_EQ(std::set<Loc *>{b}, childrenIn(loopsSub, b));
  EXPECT_EQ(2u, loops->relations.size());
  EXPECT_EQ(s.get(), loopsSub.parentSystem.get());
}

TEST_F(SizeChangeSystemTest, ClosureOfNoRelationIsTheIdentity) {
  Handle<StandardSizeChangeSystem> s = system({x, y});
  s->createProgramLocation();
  Handle<StandardSizeChangeSystem> closure = s->getReflexiveTransitiveClosure();
  ASSERT_EQ(1u, closure->locations.size());
  ASSERT_EQ(1u, closure->relations.size());
  // The reflexive part of the closure: each norm is equal to itself, with no strict change, even
  // though the system has no edge.
  Rel identity = *closure->relations.begin();
  EXPECT_EQ((SCS::TermSet{x, y}), identity->eq);
  EXPECT_TRUE(identity->lt.empty() && identity->gt.empty());
  EXPECT_EQ(s->normTerms, closure->normTerms);
}

TEST_F(SizeChangeSystemTest, ClosureOfOneRelationDoesNotComposeItWithItself) {
  // e∘e drops the pair (y, x), and would then replace e.
  Rel e = R().change(x, SCS::lt).change(y, SCS::eq).cross(y, x, SCS::gt);
  Handle<StandardSizeChangeSystem> closure =
      loop({x, y}, {e})->getReflexiveTransitiveClosure();
  // These are e and the identity. Had e been composed with itself, the weaker result without the
  // pair would have subsumed e and taken its place, and the count by handle below would fail.
  ASSERT_EQ(2u, closure->relations.size());
  EXPECT_EQ(1u, closure->relations.count(e));
  Loc *l = static_cast<Loc *>(*closure->locations.begin());
  EXPECT_EQ(2u, l->outgoingRelations.size());
  EXPECT_EQ(1u, l->childLocations.count(l));
}

TEST_F(SizeChangeSystemTest, ClosureKeepsOnlyUnsubsumedCompositions) {
  // The composition of x le after x lt is x lt, which x le subsumes; x lt
  // itself is subsumed by x le as well.
  Handle<StandardSizeChangeSystem> weaker =
      loop({x}, {R().change(x, SCS::lt), R().change(x, SCS::le)})
          ->getReflexiveTransitiveClosure();
  // The survivors are {x le} and the identity, and neither holds a strict decrease.
  ASSERT_EQ(2u, weaker->relations.size());
  for (Rel const &r : weaker->relations)
    EXPECT_TRUE(r->lt.empty());

  // {x lt, y lt} goes first; its composition with {x lt, y gt} is {x lt},
  // which removes it, and then subsumes {x lt, y gt} too.
  Rel both = R().change(x, SCS::lt).change(y, SCS::lt);
  // Composed with both, x keeps lt, while y lt against y gt leaves nothing. The result {x lt} is
  // weaker than either input.
  Rel mixed = R().change(x, SCS::lt).change(y, SCS::gt);
  Handle<StandardSizeChangeSystem> closure =
      loop({x, y}, {both, mixed})->getReflexiveTransitiveClosure();
  // That leaves {x lt} and the identity.
  ASSERT_EQ(2u, closure->relations.size());
  Rel onlyX = R().change(x, SCS::lt);
  bool foundOnlyX = false;
  for (Rel const &r : closure->relations) {
    EXPECT_NE(both.get(), r.get());
    EXPECT_NE(mixed.get(), r.get());
    // The composition is a new object, so it cannot be found by address. Subsumption in both
    // directions identifies it by its facts instead.
    foundOnlyX |= onlyX->subsumes(r) && r->subsumes(onlyX);
  }
  EXPECT_TRUE(foundOnlyX);

  // Independent decreases: both stay and their composition joins them.
  Rel first = R().change(x, SCS::lt).change(y, SCS::eq);
  // Composed with first this gives {x lt, y lt}. Neither input subsumes that, since y lt does not
  // imply y eq, nor x lt x eq. With the identity that makes four.
  Rel second = R().change(x, SCS::eq).change(y, SCS::lt);
  EXPECT_EQ(4u, loop({x, y}, {first, second})
                    ->getReflexiveTransitiveClosure()
                    ->relations.size());
}

TEST_F(SizeChangeSystemTest, ClosureOverNoNormsHasOneEmptyRelation) {
  // Without norms the identity has no facts, so it equals the given empty relation and the two are
  // stored as one.
  Handle<StandardSizeChangeSystem> closure =
      loop({}, {R()})->getReflexiveTransitiveClosure();
  EXPECT_EQ(1u, closure->relations.size());
}

TEST_F(SizeChangeSystemTest, GraphWalkYieldsPartsBeforeThePartsLeadingThere) {
  // a -> a, a -> b, b -> b: from a root over both, {b} comes first.
  Handle<StandardSizeChangeSystem> s = system({x});
  Loc *a = s->createProgramLocation().first;
  Loc *b = s->createProgramLocation().first;
  s->addTransition(a, a, R().down(x, y));
  s->addTransition(a, b, R().change(x, SCS::eq));
  s->addTransition(b, b, R().down(x, z));

  // scc_begin chooses its graph traits by the static type of its argument, so the handle is first
  // converted to the base system type.
  Handle<SizeChangeSystem> graph = s;
  SCS::TemporaryRootProgramLocation root(graph);
  // The walk starts at this root, which lives on the stack. The pointer is therefore set back to
  // null once the walk is over, before the root goes out of scope.
  graph->root = &root;
  std::vector<std::vector<SCS::SuperProgramLocation *>> parts;
  // Each part is copied, because the iterator reuses its own vector when it advances.
  for (auto part = llvm::scc_begin(graph); !part.isAtEnd(); ++part)
    parts.push_back(*part);
  graph->root = nullptr;

  // The parts are {b}, {a} and the root alone. The iterator yields a component after all those
  // reachable from it, so the root comes last.
  ASSERT_EQ(3u, parts.size());
  EXPECT_EQ(std::vector<SCS::SuperProgramLocation *>{b}, parts[0]);
  EXPECT_EQ(std::vector<SCS::SuperProgramLocation *>{a}, parts[1]);
  EXPECT_EQ(SCS::SuperProgramLocation::temporaryRoot,
            parts[2].front()->locationKind);
}

TEST_F(SizeChangeSystemTest, PrintOfAnEmptySystem) {
  // With no locations and no relations, just the two frame lines and the blank lines between them
  // are left.
  EXPECT_EQ("########################\n\n\n########################\n",
            captured([&] { system({})->print(); }));
}

TEST_F(SizeChangeSystemTest, PrintListsLocationsChildrenAndRelations) {
  Handle<StandardSizeChangeSystem> s = loop({x}, {R().change(x, SCS::lt)});
  SCS::NonTemporaryProgramLocation *l = *s->locations.begin();
  std::string id;
  // The creation number depends on what was created earlier, so the expected text is built from
  // it. The temporary stream has written everything to id by the end of the statement.
  llvm::raw_string_ostream(id) << llvm::format_hex(l->creationNumber, 0);
  // The id appears twice because of the self-loop: once for the location and once in its list of
  // children.
  EXPECT_EQ("########################\n"
            "p: " +
                id + "\nchilds: \n" + id +
                "\n--\n\n\n"
                "guards: \ngt: \nge: \nlt: \nx\nle: \neq: \n"
                "gtcross: \ngecross: \nltcross: \nlecross: \neqcross: \n\n\n"
                "########################\n",
            captured([&] { s->print(); }));
}

} // namespace
