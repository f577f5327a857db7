//===- GuardSizeChanges.cpp - Size changes under guards, kept -----------===//

#include "library/solver/GuardSizeChanges.h"

#include "library/solver/SMTContext.h"
#include "library/solver/Z3Support.h"
#include "library/terms/XACExpr.h"
#include "library/terms/XAccessExprs.h"
#include "library/terms/XConstants.h"
#include "library/terms/XTermVisitorBases.h"
#include "library/terms/XTypes.h"
#include "library/terms/XVariable.h"

#include "llvm/Support/Casting.h"

#include <algorithm>
#include <iterator>
#include <limits>

namespace mirzel {
namespace library {

namespace {

/// The solver's names (termKey) of the plain variables of the walked
/// terms. A plain variable is an unknown of its own; a loaded term goes by
/// the name of the value loaded, which the walk enters, and any other term
/// by a name that no variable has.
class VariableNames : public XTermVoidVisitor {
public:
  explicit VariableNames(std::vector<uint64_t> &Names) : names(Names) {}
  void visitXConstant(Handle<XConstant const>) override {}
  void visitXVariable(Handle<XVariable const> T) override {
    names.push_back(termKey(T));
  }
  void visitXInitialValue(Handle<XInitialValue const>) override {}
  void visitXTermDefault(Handle<XTerm const>) override { opaque = true; }

  std::vector<uint64_t> &names;
  bool opaque = false;
};

using Coefficients = std::map<Handle<XTerm const>, long, XTerm::cmpXTerm>;

long const Lowest = std::numeric_limits<long>::min();

/// Adds factor * t to the sum; false where t is not linear over signed
/// integer variables, a term in it has conditions of its own (the solver
/// asserts them beside the question), or a number leaves 64 bits.
bool addScaled(Handle<XTerm const> const &t, long factor,
               Coefficients &variables, long &constant) {
  if (!t->getConditions().empty())
    return false;
  long product;
  if (auto const *c = llvm::dyn_cast<XIntConstant>(t.get()))
    return !__builtin_mul_overflow(c->getValue(), factor, &product) &&
           !__builtin_add_overflow(constant, product, &constant);
  if (llvm::isa<XVariable>(t.get())) {
    XType const *type = t->getType();
    if (!type || type->getSubClassId() != XType::IntegerTypeId)
      return false;
    long &coefficient = variables[t];
    return !__builtin_add_overflow(coefficient, factor, &coefficient);
  }
  bool negatable = factor != Lowest;
  if (auto const *n = llvm::dyn_cast<XNegate>(t.get()))
    return negatable &&
           addScaled(n->getOperand(), -factor, variables, constant);
  if (auto const *d = llvm::dyn_cast<XBinaryOpExpr>(t.get()))
    return d->getOpCode() == XBinaryOpExpr::DIFF && negatable &&
           addScaled(d->getLeft(), factor, variables, constant) &&
           addScaled(d->getRight(), -factor, variables, constant);
  auto const *e = llvm::dyn_cast<XACExpr>(t.get());
  if (!e)
    return false;
  if (e->getOpCode() == XACExpr::SUM) {
    for (Handle<XTerm const> const &operand : *e)
      if (!addScaled(operand, factor, variables, constant))
        return false;
    return true;
  }
  // A product of numbers and at most one other factor.
  Handle<XTerm const> other;
  for (Handle<XTerm const> const &operand : *e) {
    if (auto const *c = llvm::dyn_cast<XIntConstant>(operand.get())) {
      if (__builtin_mul_overflow(factor, c->getValue(), &factor))
        return false;
    } else if (other) {
      return false;
    } else {
      other = operand;
    }
  }
  if (other)
    return addScaled(other, factor, variables, constant);
  return !__builtin_add_overflow(constant, factor, &constant);
}

/// a - b as a linear sum, or false.
bool linearDifference(Handle<XTerm const> const &a,
                      Handle<XTerm const> const &b,
                      GuardSizeChanges::Linear &sum) {
  Coefficients variables;
  long constant = 0;
  if (!addScaled(a, 1, variables, constant) ||
      !addScaled(b, -1, variables, constant))
    return false;
  sum.first.clear();
  for (auto const &v : variables)
    if (v.second != 0)
      sum.first.push_back(v);
  sum.second = constant;
  return true;
}

/// Negates the sum in place; false where a number has no negation.
bool negate(GuardSizeChanges::Linear &sum) {
  for (auto &v : sum.first) {
    if (v.second == Lowest)
      return false;
    v.second = -v.second;
  }
  if (sum.second == Lowest)
    return false;
  sum.second = -sum.second;
  return true;
}

/// -t: the operand of a negation or of a product with -1, a constant's
/// negation (exact in 64 bits; empty for the one constant without one),
/// else t negated.
Handle<XTerm const> negated(Handle<XTerm const> const &t) {
  if (auto const *n = llvm::dyn_cast<XNegate>(t.get()))
    return n->getOperand();
  if (auto const *c = llvm::dyn_cast<XIntConstant>(t.get())) {
    if (c->getValue() == Lowest)
      return Handle<XTerm const>();
    return XIntConstant::create(-c->getValue());
  }
  if (auto const *p = llvm::dyn_cast<XACExpr>(t.get()))
    if (p->getOpCode() == XACExpr::PROD && p->getNumOperands() == 2)
      for (auto it = p->begin(); it != p->end(); ++it)
        if (auto const *c = llvm::dyn_cast<XIntConstant>(it->get()))
          if (c->getValue() == -1)
            return it == p->begin() ? *std::next(it) : *p->begin();
  return XNegate::create(t);
}

/// The kind of -v to -v' when v to v' is of kind k.
SizeChangeKinds::sizeChange mirrored(SizeChangeKinds::sizeChange k) {
  switch (k) {
  case SizeChangeKinds::gt:
    return SizeChangeKinds::lt;
  case SizeChangeKinds::ge:
    return SizeChangeKinds::le;
  case SizeChangeKinds::lt:
    return SizeChangeKinds::gt;
  case SizeChangeKinds::le:
    return SizeChangeKinds::ge;
  default:
    return k;
  }
}

int compareLinear(GuardSizeChanges::Linear const &a,
                  GuardSizeChanges::Linear const &b) {
  auto const &x = a.first, &y = b.first;
  for (std::size_t i = 0; i < x.size() && i < y.size(); ++i) {
    if (int c = x[i].first->compare(y[i].first))
      return c;
    if (x[i].second != y[i].second)
      return x[i].second < y[i].second ? -1 : 1;
  }
  if (x.size() != y.size())
    return x.size() < y.size() ? -1 : 1;
  if (a.second != b.second)
    return a.second < b.second ? -1 : 1;
  return 0;
}

} // namespace

bool GuardSizeChanges::cmpLinear::operator()(Linear const &a,
                                             Linear const &b) const {
  return compareLinear(a, b) < 0;
}

bool GuardSizeChanges::cmpReach::operator()(Reach const &a,
                                            Reach const &b) const {
  auto const &x = a.first, &y = b.first;
  for (std::size_t i = 0; i < x.size() && i < y.size(); ++i)
    if (int c = x[i]->compare(y[i]))
      return c < 0;
  if (x.size() != y.size())
    return x.size() < y.size();
  return compareLinear(a.second, b.second) < 0;
}

bool GuardSizeChanges::cmpSlice::operator()(
    std::pair<std::vector<Handle<XTerm const>>, Step> const &a,
    std::pair<std::vector<Handle<XTerm const>>, Step> const &b) const {
  if (XTerm::cmpXTermSequence()(a.first, b.first))
    return true;
  if (XTerm::cmpXTermSequence()(b.first, a.first))
    return false;
  return XTerm::cmpXTermPair()(a.second, b.second);
}

GuardSizeChanges::GuardSizeChanges()
    : sliceContexts(new AssumedGuardContexts()) {}

GuardSizeChanges::~GuardSizeChanges() = default;

GuardSizeChanges::Guard &
GuardSizeChanges::analysed(Handle<XConditionSet const> const &guard) {
  Guard *&known = guardOfSet[guard];
  if (!known) {
    XConditionSet::TermSet const &all = guard->getAllConditions();
    known = &guards[Conditions(all.begin(), all.end())];
  }
  Guard &g = *known;
  if (g.analysed)
    return g;
  g.analysed = true;
  g.linear = true;
  for (Handle<XTerm const> const &term : guard->getAllConditions()) {
    Handle<XTerm const> comparison = term;
    bool negatedComparison = false;
    if (auto const *n = llvm::dyn_cast<XNot>(term.get())) {
      if (!term->getConditions().empty()) {
        g.linear = false;
        break;
      }
      comparison = n->getOperand();
      negatedComparison = true;
    }
    auto const *c = llvm::dyn_cast<XCmpExpr>(comparison.get());
    Condition condition;
    if (!c || !comparison->getConditions().empty() ||
        !linearDifference(c->getLeft(), c->getRight(), condition.sum)) {
      g.linear = false;
      break;
    }
    condition.term = term;
    condition.op = negatedComparison ? XCmpExpr::complement(c->getOpCode())
                                     : c->getOpCode();
    for (auto const &v : condition.sum.first)
      ++g.occurrences[v.first];
    g.conditions.push_back(std::move(condition));
  }
  if (!g.linear) {
    g.conditions.clear();
    g.occurrences.clear();
  }
  return g;
}

std::vector<Handle<XTerm const>>
GuardSizeChanges::reached(Guard const &guard, Linear const &difference) {
  auto inDifference = [&](Handle<XTerm const> const &v) {
    for (auto const &w : difference.first)
      if (w.first->compare(v) == 0)
        return true;
    return false;
  };
  std::vector<Handle<XTerm const>> kept;
  for (Condition const &c : guard.conditions) {
    // A variable of the condition's own, free beside the question: an
    // inequality or disequality holds for some value of it, an equation
    // where its coefficient is 1 or -1 (over the integers).
    bool free = false;
    for (auto const &v : c.sum.first) {
      if (guard.occurrences.at(v.first) != 1 || inDifference(v.first))
        continue;
      if (c.op != XCmpExpr::EQ || v.second == 1 || v.second == -1) {
        free = true;
        break;
      }
    }
    if (!free)
      kept.push_back(c.term);
  }
  return kept;
}

bool GuardSizeChanges::unconstrained(Guard &guard,
                                     Handle<XConditionSet const> const &set,
                                     Linear const &difference) {
  if (!guard.namesGathered) {
    guard.namesGathered = true;
    VariableNames walk(guard.names);
    for (Handle<XTerm const> const &t : set->getAllConditions())
      walk.visitXTerm(t);
    guard.opaque = walk.opaque;
    std::sort(guard.names.begin(), guard.names.end());
    guard.names.erase(std::unique(guard.names.begin(), guard.names.end()),
                      guard.names.end());
    guard.names.shrink_to_fit();
  }
  if (guard.opaque)
    return false;
  // Each variable its own unknown to the solver: a loaded variable stands
  // for the value loaded, and two variables of one identity for one
  // unknown.
  std::vector<uint64_t> own;
  for (auto const &v : difference.first) {
    uint64_t name = termKey(v.first);
    if (v.first->getSubClassId() != XTerm::XVariableId ||
        std::find(own.begin(), own.end(), name) != own.end() ||
        std::binary_search(guard.names.begin(), guard.names.end(), name))
      return false;
    own.push_back(name);
  }
  return true;
}

namespace {

/// The sorted names of the plain variables of `terms`; false where a term
/// is of a kind whose variables the walk does not know.
bool namesOf(std::vector<Handle<XTerm const>> const &terms,
             std::vector<uint64_t> &names) {
  VariableNames walk(names);
  for (Handle<XTerm const> const &t : terms)
    if (t)
      walk.visitXTerm(t);
  std::sort(names.begin(), names.end());
  names.erase(std::unique(names.begin(), names.end()), names.end());
  return !walk.opaque;
}

/// Per condition of `all`, in its order, the sorted names of its
/// variables and whether the walk knew every term of it.
void conditionNames(XConditionSet::TermSet const &all,
                    std::vector<std::vector<uint64_t>> &namesByCondition,
                    std::vector<bool> &complete) {
  for (Handle<XTerm const> const &t : all) {
    std::vector<uint64_t> names;
    complete.push_back(namesOf({t}, names));
    namesByCondition.push_back(std::move(names));
  }
}

/// Which conditions, each by its names and whether they are complete,
/// the names `reached` reach through names shared from condition to
/// condition. A condition whose names are incomplete may say anything of
/// anything: it is reached, and so is what it names.
std::vector<bool>
reachedConditions(std::vector<std::vector<uint64_t>> const &namesByCondition,
                  std::vector<bool> const &complete,
                  std::vector<uint64_t> reached) {
  std::size_t count = namesByCondition.size();
  std::vector<bool> kept(count, false);
  bool grown = true;
  while (grown) {
    grown = false;
    for (std::size_t i = 0; i < count; ++i) {
      if (kept[i])
        continue;
      std::vector<uint64_t> const &names = namesByCondition[i];
      bool touches = !complete[i];
      for (std::size_t j = 0, k = 0;
           !touches && j < names.size() && k < reached.size();) {
        if (names[j] == reached[k])
          touches = true;
        else if (names[j] < reached[k])
          ++j;
        else
          ++k;
      }
      if (!touches)
        continue;
      kept[i] = true;
      grown = true;
      std::vector<uint64_t> joined;
      std::set_union(reached.begin(), reached.end(), names.begin(), names.end(),
                     std::back_inserter(joined));
      reached.swap(joined);
    }
  }
  return kept;
}

/// The conditions of `all` that `kept` marks into `slice`; false where
/// that is every one.
bool keptConditions(XConditionSet::TermSet const &all,
                    std::vector<bool> const &kept,
                    std::vector<Handle<XTerm const>> &slice) {
  slice.clear();
  std::size_t i = 0;
  for (Handle<XTerm const> const &t : all)
    if (kept[i++])
      slice.push_back(t);
  return slice.size() < all.size();
}

} // namespace

bool GuardSizeChanges::sliced(Guard &guard,
                              Handle<XConditionSet const> const &set,
                              Handle<XTerm const> const &before,
                              Handle<XTerm const> const &after,
                              Conditions &slice) {
  XConditionSet::TermSet const &all = set->getAllConditions();
  if (!guard.slicesGathered) {
    guard.slicesGathered = true;
    conditionNames(all, guard.namesByCondition, guard.completeCondition);
  }
  std::vector<uint64_t> reached;
  if (!namesOf({before, after}, reached))
    return false;
  return keptConditions(all,
                        reachedConditions(guard.namesByCondition,
                                          guard.completeCondition,
                                          std::move(reached)),
                        slice);
}

bool GuardSizeChanges::slice(Handle<XConditionSet const> const &set,
                             std::vector<Handle<XTerm const>> const &terms,
                             Conditions &slice) {
  std::vector<uint64_t> reached;
  if (!set || !namesOf(terms, reached))
    return false;
  XConditionSet::TermSet const &all = set->getAllConditions();
  std::vector<std::vector<uint64_t>> namesByCondition;
  std::vector<bool> complete;
  conditionNames(all, namesByCondition, complete);
  return keptConditions(
      all, reachedConditions(namesByCondition, complete, std::move(reached)),
      slice);
}

SizeChangeKinds::sizeChange GuardSizeChanges::ask(
    Handle<XConditionSet const> const &guard, Handle<SMTContext> const &context,
    Handle<XTerm const> const &before, Handle<XTerm const> const &after) {
  Guard &g = analysed(guard);

  // after - before with its first coefficient made positive; `turned` when
  // that took a negation.
  Linear difference;
  bool linear =
      linearDifference(after, before, difference) && !difference.first.empty();
  bool turned = linear && difference.first.front().second < 0;
  if (turned)
    linear = negate(difference);

  SizeChangeKinds::sizeChange *known = nullptr;
  Reach reach;
  if (linear && g.linear) {
    reach = Reach(reached(g, difference), difference);
    auto found = byReach.find(reach);
    if (found != byReach.end())
      known = &found->second;
  } else if (linear) {
    auto found = g.byDifference.find(difference);
    if (found != g.byDifference.end())
      known = &found->second;
  } else {
    auto found = g.byStep.find(Step(before, after));
    if (found != g.byStep.end())
      return found->second;
    Handle<XTerm const> negatedBefore = negated(before);
    Handle<XTerm const> negatedAfter = negated(after);
    if (negatedBefore && negatedAfter) {
      found = g.byStep.find(Step(negatedBefore, negatedAfter));
      if (found != g.byStep.end())
        return mirrored(found->second);
    }
  }
  if (known)
    return turned ? mirrored(*known) : *known;

  if (!(linear && g.linear)) {
    std::pair<Conditions, Step> question;
    if (sliced(g, guard, before, after, question.first)) {
      question.second = Step(before, after);
      auto found = bySlice.find(question);
      if (found != bySlice.end())
        return found->second;
      Handle<SMTContext> const &sliceContext =
          sliceContexts->get(question.first);
      // The caller's bound on its checks holds for the slice's as well.
      SMTSolverInterface &solver = *sliceContext->solver;
      solver.setCheckTimeLimit(context->solver->getCheckTimeLimit());
      unsigned undecided = solver.undecidedChecks;
      SizeChangeKinds::sizeChange k = sliceContext->getSizeChange(
          before, after, Handle<XMemoryState>(), nullptr);
      solver.setCheckTimeLimit(0);
      if (solver.undecidedChecks == undecided)
        bySlice.emplace(std::move(question), k);
      return k;
    }
  }

  // Unsatisfiable conditions would have answered eq; their transition never
  // runs, so nothing proven holds of it as well.
  if (linear && unconstrained(g, guard, difference))
    return static_cast<SizeChangeKinds::sizeChange>(5);

  unsigned undecided = context->solver->undecidedChecks;
  SizeChangeKinds::sizeChange k =
      context->getSizeChange(before, after, Handle<XMemoryState>(), nullptr);
  if (context->solver->undecidedChecks != undecided)
    return k;
  SizeChangeKinds::sizeChange canonical = turned ? mirrored(k) : k;
  if (linear && g.linear)
    byReach[reach] = canonical;
  else if (linear)
    g.byDifference[difference] = canonical;
  else
    g.byStep[Step(before, after)] = k;
  return k;
}

bool GuardSizeChanges::implies(Handle<XConditionSet const> const &guard,
                               Handle<SMTContext> const &context,
                               Handle<XTerm const> const &condition) {
  Guard &g = analysed(guard);
  auto found = g.implied.find(condition);
  if (found != g.implied.end())
    return found->second;
  int answer = context->checkImplication(condition);
  // An undecided check is asked again: without a time limit it may decide.
  if (answer == 2)
    return false;
  bool holds = answer == 1;
  g.implied[condition] = holds;
  return holds;
}

} // namespace library
} // namespace mirzel
