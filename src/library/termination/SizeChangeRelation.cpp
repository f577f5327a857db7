//===- SizeChangeRelation.cpp - Label of one abstract transition ---------===//

#include "library/termination/SizeChangeSystem.h"

#include "llvm/Support/raw_ostream.h"

#include <algorithm>
#include <iterator>

namespace mirzel {
namespace library {

// Records how terms change over one transition, and composes, compares and prints such records. A
// term goes into the set of its kind and into the unions ltleeq and gtgeeq, from which
// concatenate, subsumes and the ranking search read weak changes. Pairs of different terms go into
// the cross maps in the same way. The merges walk sorted containers side by side, so the order of
// a container and the order its algorithm assumes must stay the same.
typedef SizeChangeSystem::SizeChangeRelation Relation;
typedef SizeChangeSystem::TermSet TermSet;
typedef SizeChangeSystem::CrossMap CrossMap;

namespace {

// Never answers 0, so callers must pass the numbers of two different objects.
int compareNumbers(uint64_t a, uint64_t b) { return a < b ? -1 : 1; }

/// Walks both containers in parallel; at the first pair of different objects
/// the one created first orders first. Sizes are known to be equal.
template <typename Set> int compareMembers(Set const &a, Set const &b) {
  // Only `i` is tested against its end; with fewer members in `b` the walk would run past them.
  // compare checks the sizes beforehand.
  for (auto i = a.begin(), j = b.begin(); i != a.end(); ++i, ++j)
    if (i->get() != j->get())
      return compareNumbers(i->creationNumber(), j->creationNumber());
  return 0;
}

int compareCross(CrossMap const &a, CrossMap const &b) {
  for (auto i = a.begin(), j = b.begin(); i != a.end(); ++i, ++j) {
    if (i->first.get() != j->first.get())
      return compareNumbers(i->first.creationNumber(),
                            j->first.creationNumber());
    if (i->second.get() != j->second.get())
      return compareNumbers(i->second.creationNumber(),
                            j->second.creationNumber());
  }
  return 0;
}

/// Every pair of `a` is a pair of `b`, by identity of term and partner.
bool includesPairs(CrossMap const &a, CrossMap const &b) {
  // A merge over two maps in the same key order. `j` stays on a match, and the next, larger key
  // moves it on. A term that `b` maps to another partner makes the answer false.
  auto j = b.begin();
  for (auto const &pair : a) {
    while (j != b.end() && j->first < pair.first)
      ++j;
    if (j == b.end() || j->first != pair.first || j->second != pair.second)
      return false;
  }
  return true;
}

TermSet intersect(TermSet const &a, TermSet const &b) {
  TermSet result;
  // No comparator is passed, so both sets must be sorted by the operator< of the handles.
  std::set_intersection(a.begin(), a.end(), b.begin(), b.end(),
                        std::inserter(result, result.end()));
  return result;
}

void unite(TermSet &into, TermSet const &from) {
  into.insert(from.begin(), from.end());
}

bool bothIn(TermSet const &set, Handle<XTerm const> const &t,
            Handle<XTerm const> const &u) {
  return set.count(t) && set.count(u);
}

void printTerms(char const *header, TermSet const &terms) {
  llvm::outs() << header;
  for (auto const &t : terms)
    llvm::outs() << t << "\n";
}

void printPairs(char const *header, CrossMap const &pairs) {
  llvm::outs() << header;
  for (auto const &pair : pairs)
    llvm::outs() << pair.first << " " << pair.second << "\n";
}

} // namespace

Handle<Relation> Relation::create() { return Handle<Relation>(new Relation()); }

// Keeps each union equal to its strict, weak and equal sets together. An equal term enters both
// unions, so it never rules out a norm in either direction. A new kind must be added to the unions
// here as well.
void Relation::addSizeChange(Handle<XTerm const> t, sizeChange kind) {
  switch (kind) {
  case SizeChangeSystem::gt:
    gt.insert(t);
    gtgeeq.insert(t);
    break;
  case SizeChangeSystem::ge:
    ge.insert(t);
    gtgeeq.insert(t);
    break;
  case SizeChangeSystem::lt:
    lt.insert(t);
    ltleeq.insert(t);
    break;
  case SizeChangeSystem::le:
    le.insert(t);
    ltleeq.insert(t);
    break;
  case SizeChangeSystem::eq:
    eq.insert(t);
    ltleeq.insert(t);
    gtgeeq.insert(t);
    break;
  }
}

void Relation::addSizeChange(Handle<XTerm const> t, Handle<XTerm const> u,
                             sizeChange kind) {
  // The test is by object: two distinct terms of equal structure are stored as a cross pair.
  if (t.get() == u.get()) {
    addSizeChange(t, kind);
    return;
  }
  addCrossPair(t, u, kind);
}

// As the first partner stays, the order of the calls matters, and separately in each map. Adding
// (t, u) as lt and then (t, v) as le leaves v in lecross but u in ltleeqcross.
void Relation::addCrossPair(Handle<XTerm const> const &t,
                            Handle<XTerm const> const &u, sizeChange kind) {
  // map::insert keeps a term's first partner.
  auto pair = std::make_pair(t, u);
  switch (kind) {
  case SizeChangeSystem::gt:
    gtcross.insert(pair);
    gtgeeqcross.insert(pair);
    break;
  case SizeChangeSystem::ge:
    gecross.insert(pair);
    gtgeeqcross.insert(pair);
    break;
  case SizeChangeSystem::lt:
    ltcross.insert(pair);
    ltleeqcross.insert(pair);
    break;
  case SizeChangeSystem::le:
    lecross.insert(pair);
    ltleeqcross.insert(pair);
    break;
  case SizeChangeSystem::eq:
    eqcross.insert(pair);
    ltleeqcross.insert(pair);
    gtgeeqcross.insert(pair);
    break;
  }
}

void Relation::addSizeChangeAssumption(Handle<XTerm const> t, sizeChange kind,
                                       Handle<XAssumption const> a) {
  // The array is indexed by `kind`, so its order must follow the enumerators. The cast turns a
  // negative value into a large one, so the range test also drops it, and such a call does
  // nothing.
  AssumptionMap *maps[] = {&gtAssumptions, &geAssumptions, &ltAssumptions,
                           &leAssumptions, &eqAssumptions};
  if (static_cast<unsigned>(kind) <= SizeChangeSystem::eq)
    maps[kind]->insert(std::make_pair(t, a));
}

void Relation::addSizeChangeAssumption(Handle<XTerm const> t,
                                       Handle<XTerm const> u, sizeChange kind,
                                       Handle<XAssumption const> a) {
  if (t.get() == u.get()) {
    addSizeChangeAssumption(t, kind, a);
    return;
  }
  CrossAssumptionMap *maps[] = {&gtcrossAssumptions, &gecrossAssumptions,
                                &ltcrossAssumptions, &lecrossAssumptions,
                                &eqcrossAssumptions};
  // The outer map gets an entry for the term on first use. The inner insert keeps the first
  // assumption stored for a pair.
  if (static_cast<unsigned>(kind) <= SizeChangeSystem::eq)
    (*maps[kind])[t].insert(std::make_pair(u, a));
}

// Builds the label of this transition followed by `other`, leaving both operands unchanged. Only
// what holds over both steps together is recorded, so a term that goes down in one step and up in
// the other appears in no kind set.
Handle<Relation> Relation::concatenate(Handle<Relation const> other) const {
  Relation const &a = *this;
  Relation const &b = *other;
  Handle<Relation> result = create();
  Relation &r = *result;

  std::set_intersection(a.guards.begin(), a.guards.end(), b.guards.begin(),
                        b.guards.end(), std::inserter(r.guards, r.guards.end()),
                        XTerm::cmpXTerm());

  // One strict step is enough if the other does not go the opposite way: lt then eq gives lt,
  // while lt then ge gives nothing.
  r.lt = intersect(a.lt, b.ltleeq);
  unite(r.lt, intersect(a.ltleeq, b.lt));
  r.gt = intersect(a.gt, b.gtgeeq);
  unite(r.gt, intersect(a.gtgeeq, b.gt));
  // Weak results come only from two steps that are not both equal; two equal steps are recorded as
  // eq below.
  r.le = intersect(a.le, b.le);
  unite(r.le, intersect(a.le, b.eq));
  unite(r.le, intersect(a.eq, b.le));
  r.ge = intersect(a.ge, b.ge);
  unite(r.ge, intersect(a.ge, b.eq));
  unite(r.ge, intersect(a.eq, b.ge));
  r.eq = intersect(a.eq, b.eq);
  // The sets above were filled without addSizeChange, so the unions have to be built here by hand.
  for (TermSet const *part : {&r.lt, &r.le, &r.eq})
    unite(r.ltleeq, *part);
  for (TermSet const *part : {&r.gt, &r.ge, &r.eq})
    unite(r.gtgeeq, *part);

  // A pair of one step survives when both its terms keep their order over
  // the other step; a strict step on both terms makes it strict.
  struct Test {
    TermSet const Relation::*set;
    sizeChange kind;
  };
  // The first test that holds decides the kind, so in each list the strict tests must come before
  // the weak ones. The unions contain the strict terms too and would otherwise hide them.
  auto combine = [&r](CrossMap const &pairs, Relation const &against,
                      std::initializer_list<Test> tests) {
    for (auto const &pair : pairs)
      for (Test const &test : tests)
        if (bothIn(against.*test.set, pair.first, pair.second)) {
          r.addCrossPair(pair.first, pair.second, test.kind);
          break;
        }
  };
  // addCrossPair keeps the first partner, so for the same term and kind a pair of the first step
  // wins over one of the second. Moving these calls can change which partner survives.
  combine(a.ltcross, b, {{&Relation::ltleeq, SizeChangeSystem::lt}});
  combine(b.ltcross, a, {{&Relation::ltleeq, SizeChangeSystem::lt}});
  combine(a.gtcross, b, {{&Relation::gtgeeq, SizeChangeSystem::gt}});
  combine(b.gtcross, a, {{&Relation::gtgeeq, SizeChangeSystem::gt}});
  combine(a.lecross, b,
          {{&Relation::lt, SizeChangeSystem::lt},
           {&Relation::ltleeq, SizeChangeSystem::le}});
  combine(b.lecross, a,
          {{&Relation::lt, SizeChangeSystem::lt},
           {&Relation::ltleeq, SizeChangeSystem::le}});
  combine(a.gecross, b,
          {{&Relation::gt, SizeChangeSystem::gt},
           {&Relation::gtgeeq, SizeChangeSystem::ge}});
  combine(b.gecross, a,
          {{&Relation::gt, SizeChangeSystem::gt},
           {&Relation::gtgeeq, SizeChangeSystem::ge}});
  // For an equal pair (t, u) with t in gt and u in eq on the other step, the tests for gt, lt and
  // eq fail and gtgeeq holds, so the pair becomes ge. eq must precede the unions, as equal terms
  // are in both.
  std::initializer_list<Test> const eqTests = {
      {&Relation::gt, SizeChangeSystem::gt},
      {&Relation::lt, SizeChangeSystem::lt},
      {&Relation::eq, SizeChangeSystem::eq},
      {&Relation::gtgeeq, SizeChangeSystem::ge},
      {&Relation::ltleeq, SizeChangeSystem::le}};
  combine(a.eqcross, b, eqTests);
  combine(b.eqcross, a, eqTests);
  return result;
}

// True when everything this label states also follows from `other`. A weak statement is met by a
// stronger one: le for t here is covered by lt for t there, since t is then in ltleeq. The reverse
// fails, as lt is looked up only in lt.
bool Relation::subsumes(Handle<Relation const> other) const {
  Relation const &a = *this;
  Relation const &b = *other;
  // Sizes first: most candidates fail here without any merge.
  size_t const left[] = {a.guards.size(),  a.lt.size(),      a.gt.size(),
                         a.le.size(),      a.ge.size(),      a.eq.size(),
                         a.ltcross.size(), a.gtcross.size(), a.lecross.size(),
                         a.gecross.size(), a.eqcross.size()};
  // The rows must pair up with those of `left` and with the inclusions tested below, which is why
  // le faces ltleeq and not le.
  size_t const right[] = {
      b.guards.size(),      b.lt.size(),      b.gt.size(),
      b.ltleeq.size(),      b.gtgeeq.size(),  b.eq.size(),
      b.ltcross.size(),     b.gtcross.size(), b.ltleeqcross.size(),
      b.gtgeeqcross.size(), b.eqcross.size()};
  for (unsigned i = 0; i < 11; ++i)
    if (left[i] > right[i])
      return false;
  return std::includes(b.guards.begin(), b.guards.end(), a.guards.begin(),
                       a.guards.end(), XTerm::cmpXTerm()) &&
         std::includes(b.lt.begin(), b.lt.end(), a.lt.begin(), a.lt.end()) &&
         std::includes(b.gt.begin(), b.gt.end(), a.gt.begin(), a.gt.end()) &&
         std::includes(b.ltleeq.begin(), b.ltleeq.end(), a.le.begin(),
                       a.le.end()) &&
         std::includes(b.gtgeeq.begin(), b.gtgeeq.end(), a.ge.begin(),
                       a.ge.end()) &&
         std::includes(b.eq.begin(), b.eq.end(), a.eq.begin(), a.eq.end()) &&
         includesPairs(a.ltcross, b.ltcross) &&
         includesPairs(a.gtcross, b.gtcross) &&
         includesPairs(a.lecross, b.ltleeqcross) &&
         includesPairs(a.gecross, b.gtgeeqcross) &&
         includesPairs(a.eqcross, b.eqcross);
}

// Orders by sizes first, then by the creation numbers at the first difference. Different objects
// with the same members compare as 0; assumptions play no part in the result.
int Relation::compare(Handle<Relation const> const &other) const {
  Relation const &a = *this;
  Relation const &b = *other;
  if (&a == &b)
    return 0;
  size_t const sizesA[] = {a.gt.size(),      a.ge.size(),      a.lt.size(),
                           a.le.size(),      a.eq.size(),      a.guards.size(),
                           a.gtcross.size(), a.gecross.size(), a.ltcross.size(),
                           a.lecross.size(), a.eqcross.size()};
  size_t const sizesB[] = {b.gt.size(),      b.ge.size(),      b.lt.size(),
                           b.le.size(),      b.eq.size(),      b.guards.size(),
                           b.gtcross.size(), b.gecross.size(), b.ltcross.size(),
                           b.lecross.size(), b.eqcross.size()};
  // Settling the sizes first also makes the parallel walks below valid, since these expect
  // containers of equal length.
  for (unsigned i = 0; i < 11; ++i)
    if (sizesA[i] != sizesB[i])
      return sizesA[i] < sizesB[i] ? -1 : 1;
  for (TermSet const Relation::*set :
       {&Relation::gt, &Relation::ge, &Relation::lt, &Relation::le,
        &Relation::eq})
    if (int c = compareMembers(a.*set, b.*set))
      return c;
  // Structurally equal guards that are different objects differ here.
  if (int c = compareMembers(a.guards, b.guards))
    return c;
  for (CrossMap const Relation::*map :
       {&Relation::gtcross, &Relation::gecross, &Relation::ltcross,
        &Relation::lecross, &Relation::eqcross})
    if (int c = compareCross(a.*map, b.*map))
      return c;
  return 0;
}

// Leaves out the unions and the assumptions.
void Relation::print() const {
  llvm::outs() << "guards: \n";
  for (auto const &g : guards)
    llvm::outs() << g << "\n";
  printTerms("gt: \n", gt);
  printTerms("ge: \n", ge);
  printTerms("lt: \n", lt);
  printTerms("le: \n", le);
  printTerms("eq: \n", eq);
  printPairs("gtcross: \n", gtcross);
  printPairs("gecross: \n", gecross);
  printPairs("ltcross: \n", ltcross);
  printPairs("lecross: \n", lecross);
  printPairs("eqcross: \n", eqcross);
}

} // namespace library
} // namespace mirzel
