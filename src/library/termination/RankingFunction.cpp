//===- RankingFunction.cpp - Lexicographic ranking functions -------------===//
//
// The search is purely syntactic: it reads the kind sets, cross maps and
// assumption maps of the relations and asks the solver nothing.
//
//===----------------------------------------------------------------------===//

#include "library/termination/SizeChangeSystem.h"

#include "common/MirzelConfig.h"
#include "common/MirzelStat.h"
#include "library/terms/XACExpr.h"
#include "library/terms/XConstants.h"
#include "library/terms/XOperatorExprs.h"
#include "library/terms/XTermVisitorBases.h"
#include "library/terms/XTypes.h"

#include "llvm/ADT/SCCIterator.h"
#include "llvm/Support/raw_ostream.h"

#include <algorithm>
#include <iterator>
#include <vector>

namespace mirzel {
namespace library {

// Proves that a size-change system terminates by choosing norms, and turns the choice into integer
// terms or text. RankingFunction::create picks a class by the shape of the system. A system with
// several locations is split into strongly connected parts; a part with relations spends one norm
// on the relations it bounds and hands the remaining ones to a nested ranking function.
// ComputeBoundedRelations makes the choice for one such step. The search runs in the constructors,
// so the later calls only read its result. Callers must look at `failed` first, and with partialRF
// also at _computationFailedOverAll, because a nested failure then leaves `failed` unset.
typedef SizeChangeSystem::SizeChangeRelation Relation;
typedef SizeChangeSystem::RankingFunction RankingFunction;
typedef SizeChangeSystem::RnkFnctForCommonSys RnkFnctForCommonSys;
typedef SizeChangeSystem::RnkFnctForSCCSys RnkFnctForSCCSys;
typedef SizeChangeSystem::RnkFnctForEdgeFreeSys RnkFnctForEdgeFreeSys;

namespace {

std::string termText(Handle<XTerm const> const &t) {
  return t->getStrExprFlattened(getMirzelConfig()->prettyPrinted, true);
}

Handle<XTerm const> minusOne() { return XIntConstant::create(-1); }

/// Builds the ranking function of a system with several locations from a
/// temporary root whose children are all the system's locations; the root
/// is detached again before this returns.
Handle<RnkFnctForCommonSys>
overTemporaryRoot(Handle<SizeChangeSystem> system, SMTContextManager &manager,
                  RankingFunction::NormChoice choice) {
  // The root has to be attached before create runs, because the constructor called there walks the
  // graph of the system at once. That constructor skips the root's own part, so no level of the
  // result stands for it.
  auto *root = new SizeChangeSystem::TemporaryRootProgramLocation(system);
  system->root = root;
  Handle<RnkFnctForCommonSys> result =
      RnkFnctForCommonSys::create(system, manager, choice);
  // The result keeps a handle on the system, so the pointer is cleared before the node is freed.
  // If it stayed set, a later create on this system would also take the branch for systems with a
  // root.
  system->root = nullptr;
  delete root;
  return result;
}

/// True exactly when the term holds no function application.
class TermContainsFunctionApplication : public XTermBooleanVisitor {
public:
  bool visitXFunctionApp(Handle<XFunctionApp const>) override { return false; }
  bool visitXConstant(Handle<XConstant const>) override { return true; }
  bool visitXVariable(Handle<XVariable const>) override { return true; }
};

/// The norm choice of one level: the candidate that never increases (or
/// never decreases) on any relation and is bounded on most relations, or,
/// not greedy, on fewest but at least one.
class ComputeBoundedRelations {
public:
  // The candidates start as a copy of the system's norm terms, and nothing is chosen until
  // _compute runs.
  ComputeBoundedRelations(SMTContextManager &manager,
                          Handle<SizeChangeSystem> system,
                          RankingFunction::NormChoice choice)
      : manager(manager),
        candidates(system->normTerms.begin(), system->normTerms.end()),
        system(system), choice(choice), normUsedAsIs(false) {}

  /// One pass: decreasing (norm used as is) or increasing (norm negated);
  /// with `noFunctions`, candidates holding a function application are
  /// skipped.
  void _compute(bool noFunctions, bool decreasing);

  SMTContextManager &manager;
  std::list<Handle<XTerm const>> candidates;
  Handle<SizeChangeSystem> system;
  RankingFunction::NormChoice choice;
  // The relations bounded by the best candidate so far. They outlive a call of _compute, so a
  // later pass has to beat the result of the earlier ones. Empty means that no candidate has
  // helped yet and `norm` is still null.
  SizeChangeSystem::RelationSet boundedRelations;
  Handle<XTerm const> norm;
  // The direction of the pass that found `norm`: true when the norm itself goes down, false when
  // its negation does.
  bool normUsedAsIs;
  /// Every assumption met while testing any candidate.
  std::set<Handle<XAssumption const>> assumptions;

private:
  /// Whether `t` is bounded on `r` by a partner from `cross`, given that it
  /// moves towards that partner; collects the pair's assumptions.
  bool boundedBy(Handle<XTerm const> const &t,
                 SizeChangeSystem::CrossMap const &cross,
                 SizeChangeSystem::CrossAssumptionMap const &crossAssumptions,
                 SizeChangeSystem::AssumptionMap const &kindAssumptions);
};

bool ComputeBoundedRelations::boundedBy(
    Handle<XTerm const> const &t, SizeChangeSystem::CrossMap const &cross,
    SizeChangeSystem::CrossAssumptionMap const &crossAssumptions,
    SizeChangeSystem::AssumptionMap const &kindAssumptions) {
  // A term without a partner is unbounded here, and the early return leaves no assumption behind
  // for it.
  auto bound = cross.find(t);
  if (bound == cross.end())
    return false;
  // Cross assumptions are keyed by term and then by partner, so the lookup uses the very partner
  // found above. Either assumption may be absent; the pair counts as bounded all the same.
  auto partners = crossAssumptions.find(t);
  if (partners != crossAssumptions.end()) {
    auto pairAssumption = partners->second.find(bound->second);
    if (pairAssumption != partners->second.end())
      assumptions.insert(pairAssumption->second);
  }
  auto kindAssumption = kindAssumptions.find(t);
  if (kindAssumption != kindAssumptions.end())
    assumptions.insert(kindAssumption->second);
  return true;
}

// Filters the candidates by direction, counts for each survivor the relations that it bounds, and
// keeps the best one in the fields. Passes add up: a call starts from what earlier calls left in
// boundedRelations, so the order of the calls decides ties.
void ComputeBoundedRelations::_compute(bool noFunctions, bool decreasing) {
  // Only candidates that never move the wrong way on any relation.
  // A lookup per remaining candidate rather than a walk over each relation's
  // set, the relations that keep fewest candidates first: over a whole
  // function the entry into a late loop resets the counters of all loops
  // before it, and few candidates pass it. The candidates that pass every
  // relation do not depend on the order.
  std::vector<SizeChangeSystem::TermSet const *> keeps;
  // The union sets also admit terms that merely stay equal, so a candidate need not move on every
  // relation. It only must not move the wrong way on one.
  for (auto const &r : system->relations)
    keeps.push_back(decreasing ? &r->ltleeq : &r->gtgeeq);
  std::stable_sort(
      keeps.begin(), keeps.end(),
      [](SizeChangeSystem::TermSet const *a,
         SizeChangeSystem::TermSet const *b) { return a->size() < b->size(); });
  // The filter works on a copy, because the next pass has to start again from the full list.
  std::list<Handle<XTerm const>> remaining(candidates);
  for (SizeChangeSystem::TermSet const *keep : keeps) {
    remaining.remove_if(
        [&](Handle<XTerm const> const &t) { return !keep->count(t); });
    if (remaining.empty())
      return;
  }

  for (auto const &t : remaining) {
    // The visitor answers true for a term free of applications, so the negation skips the terms
    // that hold one.
    if (noFunctions && !TermContainsFunctionApplication().visitXTerm(t))
      continue;
    SizeChangeSystem::RelationSet bounded;
    // Passing the filter is not enough for a relation to count. The candidate must move strictly
    // on it and also have a partner that bounds it; relations where it only stays or moves weakly
    // are left for a later level.
    for (auto const &r : system->relations) {
      bool bounds;
      // A falling term needs something below it, hence the partners from gecross. A rising term
      // needs something above it, hence lecross.
      if (decreasing && r->lt.count(t))
        bounds =
            boundedBy(t, r->gecross, r->gecrossAssumptions, r->ltAssumptions);
      else if (r->gt.count(t))
        bounds =
            boundedBy(t, r->lecross, r->lecrossAssumptions, r->gtAssumptions);
      else
        bounds = false;
      if (bounds)
        bounded.insert(r);
    }
    size_t k = bounded.size();
    // Without this test a non-greedy choice would settle on a candidate that bounds nothing, as
    // zero is the fewest. The levels below would then get the same relations again.
    if (k == 0)
      continue;
    size_t b = boundedRelations.size();
    // A second useful candidate: a non-greedy retry might choose otherwise.
    if (b != 0)
      getMirzelStat()->nonGreedyRetry = true;
    // For candidates bounding 2, 3 and 1 relations, met in that order, greedy ends with the 3 and
    // non-greedy with the 1. Both comparisons are strict, so on a tie the candidate met first
    // stays.
    bool replace =
        choice == RankingFunction::notGreedyChoice ? (b == 0 || k < b) : k > b;
    if (replace) {
      boundedRelations = bounded;
      norm = t;
      normUsedAsIs = decreasing;
    }
  }
}

} // namespace

//===----------------------------------------------------------------------===//
// RankingFunction
//===----------------------------------------------------------------------===//

RankingFunction::RankingFunction(Handle<SizeChangeSystem> system, int kind)
    : failed(false), system(std::move(system)), kind(kind) {}

RankingFunction::~RankingFunction() = default;

RankingFunction::NormChoice RankingFunction::configuredNormChoice() {
  return getMirzelConfig()->terminationNotGreedy ? notGreedyChoice
                                                 : greedyChoice;
}

Handle<RankingFunction> RankingFunction::create(Handle<SizeChangeSystem> system,
                                                SMTContextManager &manager) {
  return create(std::move(system), manager, configuredNormChoice());
}

// The order of the tests matters. A system without relations has nothing to bound, whatever its
// locations. A system with its own root must be caught before the last line, since
// overTemporaryRoot overwrites `root` and leaves it null.
Handle<RankingFunction> RankingFunction::create(Handle<SizeChangeSystem> system,
                                                SMTContextManager &manager,
                                                NormChoice choice) {
  if (system->relations.empty())
    return RnkFnctForEdgeFreeSys::create(system);
  if (system->root)
    return RnkFnctForCommonSys::create(system, manager, choice);
  if (system->locations.size() == 1)
    return RnkFnctForSCCSys::create(system, manager, choice);
  return overTemporaryRoot(system, manager, choice);
}

Handle<XTerm const> RankingFunction::getComponent(XTypeManager &tm) const {
  // Either of the two bound methods asks for the distance between norm and bound; with both
  // switched off the signed norm alone is the component.
  MirzelConfig const *config = getMirzelConfig();
  return getComponent(tm, config->useOldBoundMethod || config->useBoundMethod3
                              ? distanceToBound
                              : normAsIs);
}

//===----------------------------------------------------------------------===//
// RnkFnctForEdgeFreeSys
//===----------------------------------------------------------------------===//

RnkFnctForEdgeFreeSys::RnkFnctForEdgeFreeSys(Handle<SizeChangeSystem> system,
                                             Handle<Relation const> relation)
    : RankingFunction(std::move(system), edgeFree),
      relation(std::move(relation)) {}

// Attaches no relation, so `relation` is a null handle and its readers have to allow for that.
Handle<RnkFnctForEdgeFreeSys>
RnkFnctForEdgeFreeSys::create(Handle<SizeChangeSystem> system) {
  return create(std::move(system), Handle<Relation const>());
}

Handle<RnkFnctForEdgeFreeSys>
RnkFnctForEdgeFreeSys::create(Handle<SizeChangeSystem> system,
                              Handle<Relation const> relation) {
  return Handle<RnkFnctForEdgeFreeSys>(
      new RnkFnctForEdgeFreeSys(std::move(system), std::move(relation)));
}

std::string RnkFnctForEdgeFreeSys::toString(unsigned indent, bool) const {
  if (failed)
    return "FAILED";
  return std::string(indent, ' ') + "1";
}

// No relation stays inside such a part, so nothing has to decrease and a constant is enough.
// getComponent and toString give the same 1.
Handle<XTerm const> RnkFnctForEdgeFreeSys::toExpression(XTypeManager &) const {
  return XIntConstant::create(1);
}

Handle<XTerm const> RnkFnctForEdgeFreeSys::getComponent(XTypeManager &,
                                                        ComponentForm) const {
  return XIntConstant::create(1);
}

void RnkFnctForEdgeFreeSys::printDebug() const { llvm::outs() << "1"; }

//===----------------------------------------------------------------------===//
// RnkFnctForSCCSys
//===----------------------------------------------------------------------===//

Handle<RnkFnctForSCCSys>
RnkFnctForSCCSys::create(Handle<SizeChangeSystem> system,
                         SMTContextManager &manager) {
  return create(std::move(system), manager, configuredNormChoice());
}

Handle<RnkFnctForSCCSys>
RnkFnctForSCCSys::create(Handle<SizeChangeSystem> system,
                         SMTContextManager &manager, NormChoice choice) {
  return Handle<RnkFnctForSCCSys>(
      new RnkFnctForSCCSys(system, manager, choice));
}

// Builds one level of a lexicographic order. The chosen norm settles the relations it bounds and
// never moves the wrong way on the others, so those can be left to the level below. With three
// relations of which x bounds two, the nested function gets the third one and every norm term
// except x. The recursion ends because each successful level takes away at least one relation.
RnkFnctForSCCSys::RnkFnctForSCCSys(Handle<SizeChangeSystem> s,
                                   SMTContextManager &manager,
                                   NormChoice choice)
    : RankingFunction(s, scc), combination(maxCombination) {
  ComputeBoundedRelations chooser(manager, s, choice);
  // Both directions share one chooser, so the increasing pass replaces a decreasing norm only when
  // it is strictly better under `choice`.
  chooser._compute(true, true);
  chooser._compute(true, false);
  // Candidates with function applications only when no other one helps.
  if (chooser.boundedRelations.empty()) {
    chooser._compute(false, true);
    chooser._compute(false, false);
  }
  if (chooser.boundedRelations.empty()) {
    // A failed level keeps all relations of the system but has no norm. getComponent answers -1
    // for it.
    failed = true;
    boundedRelations = s->relations;
    return;
  }

  Handle<XTerm const> n = chooser.norm;
  // Just one of the two norm sets receives the term, and always without a sign; getComponent reads
  // the direction from which set is filled. `components` holds the term with its sign already
  // applied.
  if (chooser.normUsedAsIs) {
    norms.insert(n);
    components.insert(n);
  } else {
    negatedNorms.insert(n);
    components.insert(XACExpr::createProd(n->getType(), n, minusOne()));
  }
  boundedRelations.insert(chooser.boundedRelations.begin(),
                          chooser.boundedRelations.end());
  // This can be more than the chosen norm needs, because the chooser also records the assumptions
  // of candidates that it then passed over.
  assumptions.insert(chooser.assumptions.begin(), chooser.assumptions.end());

  RelationList remaining;
  // Both inputs have to be sorted by the comparator given here. If the order of the relation sets
  // changes, this call must change with it.
  std::set_difference(s->relations.begin(), s->relations.end(),
                      boundedRelations.begin(), boundedRelations.end(),
                      std::back_inserter(remaining),
                      Relation::cmpSizeChangeRelation());
  if (remaining.empty())
    return;

  // The chosen norm is spent: the levels below never see it again.
  std::list<Handle<XTerm const>> remainingNorms;
  for (auto const &t : s->normTerms)
    if (t.get() != n.get())
      remainingNorms.push_back(t);
  Handle<SizeChangeSystem> rest = SizeChangeSubSystem::create(
      s, remaining, remainingNorms.begin(), remainingNorms.end());
  // Taking relations away can break a strongly connected part into several, so with more than one
  // location the rest is split anew under a temporary root. A single location cannot fall apart
  // and goes straight to the next level.
  if (s->locations.size() > 1)
    subRankingFunction = overTemporaryRoot(rest, manager, choice);
  else
    subRankingFunction = RnkFnctForSCCSys::create(rest, manager, choice);

  // With partialRF a failure below does not spoil this level: its norm stays usable, and the gap
  // shows only through _computationFailedOverAll.
  if (subRankingFunction->failed && !getMirzelConfig()->partialRF)
    failed = true;
}

// Wraps a ready term. The system is a null handle and the norm sets stay empty, so getComponent
// and toExpression must test givenComponent before anything else.
RnkFnctForSCCSys::RnkFnctForSCCSys(Handle<XTerm const> c)
    : RankingFunction(Handle<SizeChangeSystem>(), scc),
      combination(maxCombination), givenComponent(c) {
  components.insert(c);
}

// Looks only at the levels below. This object's own `failed` is left to the caller, as
// RnkFnctForCommonSys tests it separately.
bool RnkFnctForSCCSys::_computationFailedOverAll() const {
  return subRankingFunction &&
         (subRankingFunction->failed ||
          subRankingFunction->_computationFailedOverAll());
}

// Puts the plain norms first and then the negated ones, each multiplied by -1. When there is a
// single norm, front() therefore gives it with the right sign.
std::vector<Handle<XTerm const>>
RnkFnctForSCCSys::normTermsInOrder(XTypeManager &tm) const {
  std::vector<Handle<XTerm const>> terms(norms.begin(), norms.end());
  for (auto const &n : negatedNorms)
    terms.push_back(XACExpr::createProd(tm.getIntegerType(), n, minusOne()));
  return terms;
}

Handle<XTerm const> RnkFnctForSCCSys::combine(XTypeManager &tm) const {
  std::vector<Handle<XTerm const>> terms = normTermsInOrder(tm);
  XType const *type = tm.getIntegerType();
  switch (combination) {
  case sumCombination:
    return XACExpr::create(type, XACExpr::SUM, terms.begin(), terms.end());
  case maxCombination:
    return XACIExpr::create(type, XACIExpr::MAX, terms.begin(), terms.end());
  case minCombination:
    return XACIExpr::create(type, XACIExpr::MIN, terms.begin(), terms.end());
  default:
    // An unknown combination gives a null handle, which toExpression passes on to its caller.
    return Handle<XTerm const>();
  }
}

// Gives the term of this level alone; the nested ranking function is not consulted, unlike in
// toExpression. The result can be null when a distance is wanted and no bound is found.
Handle<XTerm const> RnkFnctForSCCSys::getComponent(XTypeManager &tm,
                                                   ComponentForm form) const {
  if (givenComponent)
    return givenComponent;
  if (failed)
    return XIntConstant::create(-1);
  size_t count = norms.size() + negatedNorms.size();
  if (count == 0)
    return XIntConstant::create(0);
  // Several norms are combined with their signs but without bounds, so `form` has no effect on
  // them.
  if (count > 1)
    return combine(tm);

  bool asIs = !norms.empty();
  Handle<XTerm const> n = asIs ? *norms.begin() : *negatedNorms.begin();
  Handle<XTerm const> c = asIs ? n
                               : Handle<XTerm const>(XACExpr::createProd(
                                     tm.getIntegerType(), n, minusOne()));
  if (form == normAsIs)
    return c;

  // Structurally equal bounds count once. A relation without a partner for
  // the norm on this side adds no bound.
  std::set<Handle<XTerm const>, XTerm::cmpXTerm> bounds;
  // The lookup uses `n` and not `c`, because the cross maps are keyed by the norm itself and not
  // by its product with -1. The side must match the one that boundedBy used for this direction.
  for (auto const &r : boundedRelations) {
    SizeChangeSystem::CrossMap const &cross = asIs ? r->gecross : r->lecross;
    auto partner = cross.find(n);
    if (partner != cross.end())
      bounds.insert(partner->second);
  }
  // Without any bound there is no component to give.
  if (bounds.empty())
    return Handle<XTerm const>();
  // Each bound holds only on its own relation, and runs may take any of
  // them: a decreasing norm can go down to the smallest lower bound, an
  // increasing one up to the largest upper bound.
  Handle<XTerm const> bound =
      bounds.size() == 1
          ? *bounds.begin()
          : Handle<XTerm const>(XACIExpr::create(
                c->getType(), asIs ? XACIExpr::MIN : XACIExpr::MAX,
                bounds.begin(), bounds.end()));
  // A norm x with the lower bounds 0 and 3 gives x - MIN(0, 3). A negated norm y with the upper
  // bounds n and m gives MAX(n, m) + y * -1, which is the distance from y up to its bound.
  if (asIs)
    return XBinaryOpExpr::createDiff(c->getType(), c, bound);
  return XACExpr::createSum(c->getType(), bound, c);
}

// Multiplies the term of this level by that of the nested function, the shape that toString prints
// as MultSCC. A null on either side makes the whole result null.
Handle<XTerm const> RnkFnctForSCCSys::toExpression(XTypeManager &tm) const {
  Handle<XTerm const> e;
  if (givenComponent)
    e = givenComponent;
  else if (norms.size() + negatedNorms.size() == 1)
    e = normTermsInOrder(tm).front();
  else
    e = combine(tm);
  if (!subRankingFunction || !e)
    return e;
  Handle<XTerm const> below = subRankingFunction->toExpression(tm);
  if (!below)
    return Handle<XTerm const>();
  return XACExpr::createProd(tm.getIntegerType(), e, below);
}

// A norm x above a norm y prints as "MultSCC:", then " x" and " y" on lines of their own. The
// nested call gets printHeader as false, so a chain of levels shares one heading instead of
// repeating it.
std::string RnkFnctForSCCSys::toString(unsigned indent,
                                       bool printHeader) const {
  if (failed)
    return "FAILED (SCCSys)";
  std::string ind(indent, ' ');
  std::string result;
  if (subRankingFunction && printHeader) {
    result += ind + "MultSCC:\n";
    ind += " ";
    ++indent;
  }
  if (norms.size() + negatedNorms.size() > 1) {
    switch (combination) {
    case sumCombination:
      result += ind + "SumSCC:\n";
      break;
    case maxCombination:
      result += ind + "MaxSCC:\n";
      break;
    case minCombination:
      result += ind + "MinSCC:\n";
      break;
    }
    ind += " ";
  }
  bool first = true;
  for (auto const &n : norms) {
    if (!first)
      result += "\n";
    result += ind + termText(n);
    first = false;
  }
  for (auto const &n : negatedNorms) {
    if (!first)
      result += "\n";
    result += ind + termText(n) + " * -1";
    first = false;
  }
  if (subRankingFunction)
    result += "\n" + subRankingFunction->toString(indent, false);
  return result;
}

void RnkFnctForSCCSys::printDebug() const {
  if (subRankingFunction)
    subRankingFunction->printDebug();
}

//===----------------------------------------------------------------------===//
// RnkFnctForCommonSys
//===----------------------------------------------------------------------===//

Handle<RnkFnctForCommonSys>
RnkFnctForCommonSys::create(Handle<SizeChangeSystem> system,
                            SMTContextManager &manager) {
  return create(std::move(system), manager, configuredNormChoice());
}

Handle<RnkFnctForCommonSys>
RnkFnctForCommonSys::create(Handle<SizeChangeSystem> system,
                            SMTContextManager &manager, NormChoice choice) {
  return Handle<RnkFnctForCommonSys>(
      new RnkFnctForCommonSys(system, manager, choice));
}

// Gives each strongly connected part its own ranking function and sorts these into levels. No part
// leads directly into another of its own level; such an edge goes to a lower one. For a chain of
// parts A to B to C, C comes first and takes level 0, B opens level 1 and A opens level 2. A part
// that leads nowhere joins whatever level is on top when its turn comes.
RnkFnctForCommonSys::RnkFnctForCommonSys(Handle<SizeChangeSystem> s,
                                         SMTContextManager &manager,
                                         NormChoice choice)
    : RankingFunction(s, common) {
  // One empty level exists from the start, so that `levels[top]` is valid for the first part.
  levels.resize(1);
  size_t top = 0;
  std::map<Handle<RankingFunction>,
           std::vector<SizeChangeSystem::NonTemporaryProgramLocation *>>
      partNodes;

  // Parts come in Tarjan's order: a part only after every part it reaches.
  for (auto part = llvm::scc_begin(s); !part.isAtEnd(); ++part) {
    std::vector<SizeChangeSystem::SuperProgramLocation *> const &nodes = *part;
    // The cast further down relies on this test, because only non-temporary nodes may reach it.
    if (nodes.front()->locationKind ==
        SizeChangeSystem::SuperProgramLocation::temporaryRoot)
      continue;

    RankingFunctionSet leadsInto;
    bool leadsIntoTop = false;
    SizeChangeSubSystem::ProgramLocationList partLocations;
    std::vector<SizeChangeSystem::NonTemporaryProgramLocation *> ownNodes;
    for (SizeChangeSystem::SuperProgramLocation *node : nodes) {
      auto *n =
          static_cast<SizeChangeSystem::NonTemporaryProgramLocation *>(node);
      partLocations.push_back(n->getProgramLocation());
      ownNodes.push_back(n);
      // Only direct edges are looked for, from this node to the nodes of parts already placed.
      // Since reachable parts come earlier, no target can be missed by searching the levels built
      // so far.
      for (size_t k = 0; k <= top; ++k)
        for (auto const &r : levels[k]) {
          if (leadsInto.count(r))
            continue;
          auto const &targets = partNodes[r];
          bool reaches = std::any_of(
              targets.begin(), targets.end(),
              [n](SizeChangeSystem::NonTemporaryProgramLocation *q) {
                return n->childLocations.count(q) != 0;
              });
          if (reaches) {
            leadsInto.insert(r);
            // An edge into the top level is what forces a new level; edges into lower ones are
            // already in order.
            if (k == top)
              leadsIntoTop = true;
          }
        }
    }

    // Each part starts with all norm terms of the system; a norm spent in one part is still free
    // in another.
    Handle<SizeChangeSystem> partSystem(new SizeChangeSubSystem(
        s, partLocations, s->normTerms.begin(), s->normTerms.end()));
    Handle<RankingFunction> p;
    if (!partSystem->relations.empty()) {
      p = RnkFnctForSCCSys::create(partSystem, manager, choice);
    } else {
      // A single location without a self-loop: its first outgoing relation,
      // when this system holds it, is the transition the bound method
      // bounds by this part.
      SizeChangeSystem::ProgramLocation *q = partLocations.front();
      Handle<Relation const> first;
      if (!q->outgoingRelations.empty()) {
        // find goes by the order of the set, which may treat different objects as equal. The
        // identity test makes sure that the relation found is the location's own.
        auto found = s->relations.find(*q->outgoingRelations.begin());
        if (found != s->relations.end() &&
            found->get() == q->outgoingRelations.begin()->get())
          first = *found;
      }
      p = RnkFnctForEdgeFreeSys::create(partSystem, first);
    }

    // After this return the maps and levels hold only the parts placed so far, so they are no full
    // answer.
    if (p->failed && !getMirzelConfig()->partialRF) {
      failed = true;
      return;
    }
    successors[p] = leadsInto;
    for (auto const &r : leadsInto)
      predecessors[r].insert(p);
    // `top` still has its old value in the resize: with top 0 there are two levels afterwards, and
    // the new part goes to index 1.
    if (leadsIntoTop) {
      levels.resize(top + 2);
      ++top;
    }
    levels[top].push_back(p);
    // Written together with the entry in `levels`, so the search above finds the nodes of every
    // ranking function it meets.
    partNodes[p] = ownNodes;
  }
}

// Needed beside `failed`, because with partialRF failed members stay in the levels while `failed`
// remains false.
bool RnkFnctForCommonSys::_computationFailedOverAll() const {
  for (auto level = levels.rbegin(); level != levels.rend(); ++level)
    for (auto const &r : *level)
      if (r->failed || r->_computationFailedOverAll())
        return true;
  return false;
}

// The reference points into this object, also when nothing leads into `rf` and the shared empty
// set is returned. It must not outlive the object.
RnkFnctForCommonSys::RankingFunctionSet const &
RnkFnctForCommonSys::getPredecessors(Handle<RankingFunction> const &rf) const {
  auto found = predecessors.find(rf);
  return found == predecessors.end() ? emptySet : found->second;
}

// Takes the maximum within a level and the sum over the levels. With c0 on level 0 and c1 and c2
// on level 1 the result is c0 + MAX(c1, c2). A level with a single term adds it without a MAX
// around it.
template <typename MemberTerm>
Handle<XTerm const>
RnkFnctForCommonSys::combineLevels(XTypeManager &tm,
                                   MemberTerm memberTerm) const {
  XType const *type = tm.getIntegerType();
  std::vector<Handle<XTerm const>> contributions;
  for (auto const &level : levels) {
    std::vector<Handle<XTerm const>> terms;
    // A member without a term (one whose own levels are all empty) adds
    // nothing, like an empty level.
    for (auto const &r : level)
      if (Handle<XTerm const> t = memberTerm(*r))
        terms.push_back(t);
    if (terms.size() == 1)
      contributions.push_back(terms.front());
    else if (terms.size() > 1)
      contributions.push_back(
          XACIExpr::create(type, XACIExpr::MAX, terms.begin(), terms.end()));
  }
  // No level holds a ranking function: there is no term to give.
  if (contributions.empty())
    return Handle<XTerm const>();
  if (contributions.size() == 1)
    return contributions.front();
  return XACExpr::create(type, XACExpr::SUM, contributions.begin(),
                         contributions.end());
}

// Under partialRF a failed part still takes part here, with the -1 from its own getComponent.
Handle<XTerm const>
RnkFnctForCommonSys::getComponent(XTypeManager &tm, ComponentForm form) const {
  return combineLevels(tm, [&tm, form](RankingFunction const &r) {
    return r.getComponent(tm, form);
  });
}

Handle<XTerm const> RnkFnctForCommonSys::toExpression(XTypeManager &tm) const {
  return combineLevels(
      tm, [&tm](RankingFunction const &r) { return r.toExpression(tm); });
}

std::string RnkFnctForCommonSys::toString(unsigned indent,
                                          bool printHeader) const {
  if (failed)
    return "FAILED CommonSys!";
  std::string ind(indent, ' ');
  std::string result;
  // With two levels holding x and y the text is "sumcommon:", then " x" and " y". The header flag
  // is switched on because each level then starts a chain of its own, which needs its own heading.
  if (levels.size() >= 2) {
    result = ind + "sumcommon:\n";
    ind += " ";
    ++indent;
    printHeader = true;
  }
  for (size_t k = 0; k < levels.size(); ++k) {
    auto const &level = levels[k];
    if (level.size() == 1) {
      result += level.front()->toString(indent, printHeader);
    } else if (level.size() > 1) {
      result += ind + "maxcommon:\n";
      bool first = true;
      for (auto const &r : level) {
        if (!first)
          result += "\n";
        result += r->toString(indent + 2, true);
        first = false;
      }
    }
    if (k + 1 < levels.size())
      result += "\n";
  }
  return result;
}

void RnkFnctForCommonSys::printDebug() const {
  if (!successors.empty()) {
    llvm::outs() << "Edges:\n";
    for (auto const &entry : successors)
      for (auto const &target : entry.second)
        llvm::outs() << "(" << entry.first->toString(0, true) << " , "
                     << target->toString(0, true) << ")\n";
    return;
  }
  if (levels.empty()) {
    llvm::outs() << "empty common sys\n";
    return;
  }
  unsigned k = 0;
  // Counts from the back, so the number 0 printed here is the level opened last and not index 0 of
  // `levels`.
  for (auto level = levels.rbegin(); level != levels.rend(); ++level, ++k) {
    llvm::outs() << "level " << k << "\n";
    unsigned i = 0;
    for (auto const &r : *level) {
      llvm::outs() << "on level: " << i++ << "\n";
      r->printDebug();
    }
  }
}

} // namespace library
} // namespace mirzel
