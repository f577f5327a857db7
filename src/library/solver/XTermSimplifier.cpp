//===- XTermSimplifier.cpp - Algebraic term simplifier --------------------===//
//
// Sums, differences and negations share one list of signed summands, which
// `flatten` turns back into a term; every other composite term has its parts
// simplified on their own.
//
//===----------------------------------------------------------------------===//

#include "library/solver/XTermSimplifier.h"

#include "common/MirzelConfig.h"
#include "library/terms/XACExpr.h"
#include "library/terms/XAccessExprs.h"
#include "library/terms/XConstants.h"
#include "library/terms/XOperatorExprs.h"
#include "library/terms/XVariable.h"

#include "llvm/Support/Casting.h"
#include "llvm/Support/raw_ostream.h"

#include <cassert>
#include <cmath>
#include <limits>
#include <list>
#include <map>
#include <optional>
#include <set>
#include <vector>

namespace mirzel {
namespace library {

namespace {

// Simplifies symbolic terms in three stages. XTermSimplifier::apply first has the loads in a term
// replaced by what the memory state holds at their addresses, then visits the term, which appends
// signed leaves to `summands` while `negationCount` tells how many negations enclose the current
// spot, and at last lets `flatten` cancel, fold and rebuild. Since `apply` resets both the list
// and the count, a visitor that needs a finished subterm runs it through a second simplifier and
// stores the result as one leaf. A visitor that changes `negationCount` has to restore it before
// it returns, or the summands after it get the wrong sign.
typedef std::set<Handle<XTerm const>, XTerm::cmpXTerm> TermSet;

// The cast does not test the kind in a way callers can react to, so they check with
// isa<XIntConstant> first.
long valueOf(XTerm const *t) { return llvm::cast<XIntConstant>(t)->getValue(); }

Handle<XTerm const> realConstant(double value) {
  return XRealConstant::create(value, nullptr);
}

/// Whether a rounded real quotient can become an integer constant: 2^63 is
/// the first double beyond the range.
bool fitsLong(double value) {
  return std::isfinite(value) && value >= -9223372036854775808.0 &&
         value < 9223372036854775808.0;
}

// Text for the division warning, in the style the configuration asks for. The dereference setting
// is passed negated: the term printer takes the opposite flag.
std::string configuredText(Handle<XTerm const> const &t) {
  MirzelConfig const *config = getMirzelConfig();
  return t->getStrExprFlattened(config->prettyPrinted,
                                !config->printPointerDereferences);
}

/// Removes each positive term together with the first equal negative term.
void cancel(std::list<Handle<XTerm const>> &positives,
            std::list<Handle<XTerm const>> &negatives) {
  // Equality is compare() == 0, not handle identity, so separately built copies cancel too. Copies
  // cancel one for one: positives x, x, y against negatives x, z leave x, y and z.
  for (auto p = positives.begin(); p != positives.end();) {
    auto n = negatives.begin();
    while (n != negatives.end() && (*p)->compare(n->get()) != 0)
      ++n;
    if (n == negatives.end()) {
      ++p;
      continue;
    }
    negatives.erase(n);
    // erase returns the next element, so this path must not advance p as the other one does.
    p = positives.erase(p);
  }
}

// Decides whether handleMultiplyTerm spreads a constant over a factor. Negations need no case
// here, because that method has already stripped them from the factors it tests.
bool isSumOrDifference(Handle<XTerm const> const &t) {
  if (auto const *sum = llvm::dyn_cast<XACExpr>(t.get()))
    return sum->getOpCode() == XACExpr::SUM;
  if (auto const *difference = llvm::dyn_cast<XBinaryOpExpr>(t.get()))
    return difference->getOpCode() == XBinaryOpExpr::DIFF;
  return false;
}

/// t × factor with the factor moved onto every summand of t (through sums,
/// differences and negations).
Handle<XTerm const> spreadFactor(Handle<XTerm const> const &t,
                                 Handle<XTerm const> const &factor) {
  // Recurses through nested sums: (a - (b + 1)) with factor 2 becomes a × 2 - (b × 2 + 1 × 2). The
  // products are left unevaluated; the caller visits the result again, which folds 1 × 2 to 2.
  if (auto const *sum = llvm::dyn_cast<XACExpr>(t.get())) {
    if (sum->getOpCode() == XACExpr::SUM) {
      std::vector<Handle<XTerm const>> parts;
      for (Handle<XTerm const> const &u : *sum)
        parts.push_back(spreadFactor(u, factor));
      return XACExpr::create(t->getType(), XACExpr::SUM, parts.begin(),
                             parts.end());
    }
  }
  if (auto const *d = llvm::dyn_cast<XBinaryOpExpr>(t.get()))
    if (d->getOpCode() == XBinaryOpExpr::DIFF)
      return XBinaryOpExpr::create(t->getType(), XBinaryOpExpr::DIFF,
                                   spreadFactor(d->getLeft(), factor),
                                   spreadFactor(d->getRight(), factor),
                                   XBinaryOpExpr::NONE);
  if (auto const *n = llvm::dyn_cast<XNegate>(t.get()))
    return XNegate::create(t->getType(), spreadFactor(n->getOperand(), factor));
  // Anything else, such as a variable, a product or a maximum, takes the factor as a whole.
  return XACExpr::createProd(t->getType(), t, factor);
}

/// A summand read as coefficient × base: a product with an integer constant
/// factor splits into that constant and the product of its other factors;
/// every other term is its own base, once.
struct ScaledSummand {
  Handle<XTerm const> base;
  long coefficient;
};

// Gives foldRepeated its grouping key: n × 2 yields base n with coefficient 2, and plain n yields
// base n with coefficient 1, so both land in one group.
ScaledSummand scaledSummand(Handle<XTerm const> const &t) {
  auto const *product = llvm::dyn_cast<XACExpr>(t.get());
  if (!product || product->getOpCode() != XACExpr::PROD)
    return {t, 1};
  std::optional<long> factor;
  std::vector<Handle<XTerm const>> rest;
  for (Handle<XTerm const> const &u : *product) {
    // One integer constant is split off; a further one stays in the base, so a product n × 2 × 3
    // reads as 2 times (n × 3).
    auto const *c = llvm::dyn_cast<XIntConstant>(u.get());
    if (c && !factor)
      factor = c->getValue();
    else
      rest.push_back(u);
  }
  // A product of nothing but one constant has no base left, so it stands for itself.
  if (!factor || rest.empty())
    return {t, 1};
  // A lone remaining factor is returned bare, not wrapped in a product, so that it compares equal
  // to the same term standing alone.
  if (rest.size() == 1)
    return {rest.front(), *factor};
  return {XACExpr::create(t->getType(), XACExpr::PROD, rest.begin(),
                          rest.end()),
          *factor};
}

/// Adds up summands over equal bases, so that every copy counts once in a
/// coefficient: n + n gives n × 2, n × 2 + n gives n × 3 and n × 2 - n gives
/// n. A base met once keeps its summand as it was; a group whose coefficient
/// does not fit 64 bits stays unfolded.
void foldRepeated(std::list<Handle<XTerm const>> &positiveVars,
                  std::list<Handle<XTerm const>> &negativeVars,
                  std::list<Handle<XTerm const>> &positiveOthers,
                  std::list<Handle<XTerm const>> &negativeOthers) {
  // A summand as it came, together with its sign and its coefficient reading. The original term is
  // kept so that an unfolded group can be put back unchanged.
  struct Entry {
    Handle<XTerm const> term;
    bool negative;
    ScaledSummand scaled;
  };
  std::vector<Entry> entries;
  auto collect = [&](std::list<Handle<XTerm const>> const &from,
                     bool negative) {
    for (Handle<XTerm const> const &t : from)
      entries.push_back({t, negative, scaledSummand(t)});
  };
  // The entries hold their own handles, which lets the four lists be cleared and refilled later.
  // The order matches the one in which flatten joins the lists.
  collect(positiveOthers, false);
  collect(positiveVars, false);
  collect(negativeVars, true);
  collect(negativeOthers, true);

  // Maps each base to the indices of its entries, in ascending order, so front() is the first
  // place where the base occurs.
  std::map<Handle<XTerm const>, std::vector<size_t>, XTerm::cmpXTerm> groups;
  for (size_t i = 0; i < entries.size(); ++i)
    groups[entries[i].scaled.base].push_back(i);
  bool anyRepeated = false;
  for (auto const &group : groups)
    anyRepeated = anyRepeated || group.second.size() > 1;
  // Leaves before the lists are cleared, so without a repeated base they keep their contents and
  // order.
  if (!anyRepeated)
    return;

  positiveVars.clear();
  negativeVars.clear();
  positiveOthers.clear();
  negativeOthers.clear();
  // Sorts a term back into the list that fits its kind and sign. The kind is tested afresh because
  // folding can turn a product into a variable: n × 2 - n ends as the variable n.
  auto keep = [&](Handle<XTerm const> const &t, bool negative) {
    bool variable = llvm::isa<XVariable>(t.get());
    if (negative)
      (variable ? negativeVars : negativeOthers).push_back(t);
    else
      (variable ? positiveVars : positiveOthers).push_back(t);
  };
  for (size_t i = 0; i < entries.size(); ++i) {
    Entry const &e = entries[i];
    std::vector<size_t> const &members = groups[e.scaled.base];
    if (members.size() == 1) {
      keep(e.term, e.negative);
      continue;
    }
    // The group is written out where its first member was.
    if (members.front() != i)
      continue;
    // Coefficients are added with their signs under overflow checks: n × 2 + n gives 2 + 1 = 3.
    // The running total is what must fit, so the group also stays unfolded when just an
    // intermediate value overflows.
    long total = 0;
    bool fits = true;
    for (size_t m : members) {
      long c = entries[m].scaled.coefficient;
      // Negating the smallest long overflows as well, so the sign change is checked like the
      // addition.
      if (entries[m].negative)
        fits = fits && !__builtin_mul_overflow(c, -1L, &c);
      fits = fits && !__builtin_add_overflow(total, c, &total);
    }
    if (!fits) {
      for (size_t m : members)
        keep(entries[m].term, entries[m].negative);
      continue;
    }
    Handle<XTerm const> const &base = e.scaled.base;
    // A coefficient of 1 or -1 goes back as the bare base with that sign, and 0 drops the group,
    // as for n × 2 - n - n. Other totals become one product among the positive terms, with a
    // negative total inside it: -n - n gives n × -2.
    if (total == 1 || total == -1)
      keep(base, total < 0);
    else if (total != 0)
      positiveOthers.push_back(
          XACExpr::createProd(base->getType(), base, XIntConstant::create(total)));
  }
}

} // namespace

//===----------------------------------------------------------------------===//
// XLoadedResolver
//===----------------------------------------------------------------------===//

XLoadedResolver::~XLoadedResolver() = default;

// Entry to the rewriting. It can return an empty handle when a part could not be rewritten, and
// callers have to check for that.
Handle<XTerm const> XLoadedResolver::visitXTerm(Handle<XTerm const> T) {
  return _visitXTerm(T);
}

// Constants and variables contain no address to follow, so they are returned as they are and end
// the recursion.
Handle<XTerm const> XLoadedResolver::visitXConstant(Handle<XConstant const> T) {
  return T;
}

Handle<XTerm const> XLoadedResolver::visitXVariable(Handle<XVariable const> T) {
  return T;
}

// Resolves a load from the inside out: the address is rewritten first, because it may itself
// contain loads, and the result is then looked up in the memory state.
Handle<XTerm const>
XLoadedResolver::resolve(Handle<XTerm const> const &Address) {
  Handle<XTerm const> Resolved = visitXTerm(Address);
  // A failed address passes its empty handle upward instead of being dereferenced; apply then
  // falls back to the unresolved term.
  if (!Resolved)
    return Resolved;
  // The state is needed just when a load turns up, so a simplifier without one can still handle
  // terms that contain no loads.
  assert(memoryState && "resolving a load without a memory state");
  return memoryState->dereference(Resolved);
}

Handle<XTerm const>
XLoadedResolver::visitXVariableLoaded(Handle<XVariableLoaded const> T) {
  return resolve(T->getAddress());
}

Handle<XTerm const>
XLoadedResolver::visitXArrayAccessLoaded(Handle<XArrayAccessLoaded const> T) {
  return resolve(T->getAddress());
}

Handle<XTerm const>
XLoadedResolver::visitXTupleAccessLoaded(Handle<XTupleAccessLoaded const> T) {
  return resolve(T->getAddress());
}

//===----------------------------------------------------------------------===//
// XTermSimplifier: entry, signs and leaves
//===----------------------------------------------------------------------===//

XTermSimplifier::XTermSimplifier(Handle<XMemoryState> memoryState,
                                 XTypeManager &typeManager)
    : memoryState(std::move(memoryState)), typeManager(&typeManager) {}

XTermSimplifier::~XTermSimplifier() = default;

// Simplifies one term and returns the rebuilt result. An empty handle comes back empty, which
// visitXGetElementPtr relies on for its base. `mode` is the starting negation count, so 1
// simplifies the negation of t.
Handle<XTerm const> XTermSimplifier::apply(Handle<XTerm const> t, int mode) {
  if (!t)
    return t;
  // State from an earlier call is dropped here, which is why one simplifier can be used for
  // several terms in a row but not re-entered from its own visitors.
  negationCount = mode;
  summands.clear();
  XLoadedResolver resolver(memoryState);
  // A rewrite that fails (an index term whose access no longer is an array
  // access) leaves the term as it was rather than losing it.
  if (Handle<XTerm const> resolved = resolver.visitXTerm(t))
    t = resolved;
  _visitXTerm(t);
  return flatten();
}

// Recognises literal zeros, integer or real, and nothing else: a sum that would simplify to 0 is
// not noticed before it has been simplified.
bool XTermSimplifier::isNumericZero(Handle<XTerm const> const &t) {
  if (auto const *c = llvm::dyn_cast<XIntConstant>(t.get()))
    return c->getValue() == 0;
  if (auto const *c = llvm::dyn_cast<XRealConstant>(t.get()))
    return c->getValue() == 0.0;
  return false;
}

// Appends one finished term with the current sign applied. Constants take the sign into their
// value, so under a negation 3 is stored as -3, while other terms are wrapped in a negation that
// flatten unwraps again.
void XTermSimplifier::storeLeafTerm(Handle<XTerm const> t) {
  if (!isNegative()) {
    summands.push_back(t);
    return;
  }
  if (auto const *c = llvm::dyn_cast<XIntConstant>(t.get())) {
    // -LONG_MIN has no constant; its negation stays, and the sum reads it.
    if (c->getValue() != std::numeric_limits<long>::min()) {
      summands.push_back(XIntConstant::create(-c->getValue()));
      return;
    }
  } else if (auto const *c = llvm::dyn_cast<XRealConstant>(t.get())) {
    summands.push_back(realConstant(-c->getValue()));
    return;
  }
  summands.push_back(XNegate::create(t));
}

// Bypasses storeLeafTerm because zero needs no sign; negating the real constant would produce
// -0.0.
void XTermSimplifier::storeZeroOfType(XType const *type) {
  if (type == typeManager->getRealType())
    summands.push_back(realConstant(0.0));
  else
    summands.push_back(XIntConstant::create(0));
}

// Stands for a product whose constants multiplied to 1. Unlike zero it goes through storeLeafTerm,
// so that it turns into -1 under a negation.
void XTermSimplifier::storeOneOfType(Handle<XTerm const> const &t) {
  if (t->getType() == typeManager->getRealType())
    storeLeafTerm(realConstant(1.0));
  else
    storeLeafTerm(XIntConstant::create(1));
}

void XTermSimplifier::visitXTermDefault(Handle<XTerm const> T) {
  storeLeafTerm(T);
}

// Strips a whole chain of negations in one go, and only its parity counts: ---x is visited like
// -x, and --x like x.
void XTermSimplifier::visitXNegate(Handle<XNegate const> T) {
  unsigned depth = 0;
  Handle<XTerm const> inner = T;
  while (auto const *n = llvm::dyn_cast<XNegate>(inner.get())) {
    ++depth;
    inner = n->getOperand();
  }
  if (depth % 2 == 0) {
    _visitXTerm(inner);
    return;
  }
  // The sign is not attached here but pushed down to the leaves, so -(a + b) stores -a and -b,
  // which can then cancel against other summands.
  ++negationCount;
  _visitXTerm(inner);
  --negationCount;
}

//===----------------------------------------------------------------------===//
// Sums, differences and products
//===----------------------------------------------------------------------===//

void XTermSimplifier::visitXAssocExpr(Handle<XACExpr const> T) {
  switch (T->getOpCode()) {
  case XACExpr::SUM:
    handleAdditionTerm(T);
    return;
  case XACExpr::PROD:
    handleMultiplyTerm(T);
    return;
  }
  // Operators other than sum and product cannot be split into summands, so the term is rebuilt
  // from simplified operands and stored as a single leaf.
  std::vector<Handle<XTerm const>> operands =
      simplifyArguments(T->begin(), T->end(), false);
  storeLeafTerm(XACExpr::create(T->getType(), T->getOpCode(), operands.begin(),
                                operands.end()));
}

// Visits the operands in place, so the summands of nested sums all end up in the same list and can
// meet there.
void XTermSimplifier::handleAdditionTerm(Handle<XACExpr const> t) {
  bool visited = false;
  for (Handle<XTerm const> const &op : t->getOperands()) {
    if (isNumericZero(op))
      continue;
    _visitXTerm(op);
    visited = true;
  }
  // If all operands were zeros, a zero has to be stored explicitly. It takes the first operand's
  // type, so 0.0 + 0.0 remains real; a sum without operands falls back on its own type.
  if (!visited)
    storeZeroOfType(t->getNumOperands() ? (*t->begin())->getType()
                                        : t->getType());
}

// Treats left - right as left plus the negated right. In a - (b - c), a is visited with no added
// negation, b with one and c with two, so the summands are a, -b and c.
void XTermSimplifier::handleSubtractionTerm(Handle<XBinaryOpExpr const> t) {
  Handle<XTerm const> left = t->getLeft();
  Handle<XTerm const> right = t->getRight();
  bool leftZero = isNumericZero(left);
  bool rightZero = isNumericZero(right);
  if (!leftZero)
    _visitXTerm(left);
  if (!rightZero) {
    ++negationCount;
    _visitXTerm(right);
    --negationCount;
  }
  if (leftZero && rightZero)
    storeZeroOfType(left->getType());
}

// Folds the constants of a product into one integer and one real factor, collects all minus signs
// into a single one, and stores what remains. The factors are simplified beforehand, so constants
// and negations hidden in them show up here.
void XTermSimplifier::handleMultiplyTerm(Handle<XACExpr const> t) {
  std::vector<Handle<XTerm const>> factors =
      simplifyArguments(t->begin(), t->end(), false);
  Handle<XTerm const> first =
      t->getNumOperands() ? *t->begin() : Handle<XTerm const>();

  // Integers are multiplied exactly and apart from the reals, so an integer product is not rounded
  // through a double.
  ExactInteger exactProduct(1);
  double realProduct = 1.0;
  bool sawInt = false, sawReal = false, odd = false;
  std::vector<Handle<XTerm const>> negated, others;
  for (Handle<XTerm const> const &f : factors) {
    if (auto const *c = llvm::dyn_cast<XIntConstant>(f.get())) {
      exactProduct.multiply(c->getValue());
      sawInt = true;
    } else if (auto const *c = llvm::dyn_cast<XRealConstant>(f.get())) {
      realProduct *= c->getValue();
      sawReal = true;
    } else if (auto const *n = llvm::dyn_cast<XNegate>(f.get())) {
      // The negation is taken off and just its parity remembered: (-x) × (-y) becomes x × y.
      negated.push_back(n->getOperand());
      odd = !odd;
    } else {
      others.push_back(f);
    }
  }

  std::optional<long> folded = exactProduct.get();
  // A zero constant wins over all other factors, so x × 0 is 0. An integer product that does not
  // fit compares unequal to 0 here, being an empty optional, and is handled below.
  if (realProduct == 0.0 || folded == 0L) {
    storeZeroOfType(first ? first->getType() : t->getType());
    return;
  }
  // Constants whose product (or its negation, below) no 64-bit constant
  // holds stay factors of their own.
  auto keepUnfolded = [&] {
    storeLeafTerm(XACExpr::create(t->getType(), XACExpr::PROD, factors.begin(),
                                  factors.end()));
  };
  if (!folded) {
    keepUnfolded();
    return;
  }
  long intProduct = *folded;
  // A product of -1 is turned into a sign change, which lets it merge with the other signs: -1 ×
  // (-x) gives x.
  if (intProduct == -1) {
    odd = !odd;
    intProduct = 1;
  }
  if (realProduct == -1.0) {
    odd = !odd;
    realProduct = 1.0;
  }
  // The sign goes to exactly one place, constants first.
  if (odd) {
    if (intProduct != 1) {
      // The negated smallest long is 2^63, which no long holds, so the factors stay as they were.
      if (intProduct == std::numeric_limits<long>::min()) {
        keepUnfolded();
        return;
      }
      intProduct = -intProduct;
    } else if (realProduct != 1.0) {
      realProduct = -realProduct;
    } else if (!negated.empty()) {
      negated.back() = XNegate::create(negated.back());
    } else if (!others.empty()) {
      XTermSimplifier sub(memoryState, *typeManager);
      // Simplifying the negation moves the sign inward where possible: for a factor a - b it gives
      // b - a instead of a wrapped negation.
      others.back() = sub.apply(XNegate::create(others.back()));
    } else if (sawInt) {
      intProduct = -1;
    } else if (sawReal) {
      realProduct = -1.0;
    }
  }

  // An integer constant times a sum or difference is spread over its
  // summands, so that they meet the other summands: 2 × (i + 1) - i × 2 is
  // 2, and i + i, folded to i × 2, changes as 2 × i does.
  if (others.size() == 1 && negated.empty() && intProduct != 1 &&
      realProduct == 1.0 && isSumOrDifference(others.front())) {
    // Goes back through the visitor instead of storing a leaf, so the current sign reaches each
    // summand: under a negation, 2 × (i + 1) stores -(i × 2) and -2.
    _visitXTerm(
        spreadFactor(others.front(), XIntConstant::create(intProduct)));
    return;
  }

  std::vector<Handle<XTerm const>> list(others);
  list.insert(list.end(), negated.begin(), negated.end());
  // Factors of 1 are left out, so 1 × x yields x by way of the single-element case below.
  if (intProduct != 1)
    list.push_back(XIntConstant::create(intProduct));
  if (realProduct != 1.0)
    list.push_back(realConstant(realProduct));

  // Nothing is left when the constants multiplied to 1 and there were no other factors. The first
  // factor supplies the type, and a product without factors is the integer 1.
  if (list.empty()) {
    if (first)
      storeOneOfType(first);
    else
      storeLeafTerm(XIntConstant::create(1));
  } else if (list.size() == 1) {
    storeLeafTerm(list.front());
  } else {
    storeLeafTerm(
        XACExpr::create(t->getType(), XACExpr::PROD, list.begin(), list.end()));
  }
}

//===----------------------------------------------------------------------===//
// Binary operators, divisions and shifts
//===----------------------------------------------------------------------===//

void XTermSimplifier::visitXBinaryOpExpr(Handle<XBinaryOpExpr const> T) {
  switch (T->getOpCode()) {
  case XBinaryOpExpr::DIFF:
    handleSubtractionTerm(T);
    return;
  case XBinaryOpExpr::DIV:
  case XBinaryOpExpr::SHR:
    handleDivisionTerm(T);
    return;
  default:
    break;
  }
  // The operands need a simplifier of their own: they are not summands of the enclosing sum, and
  // its sign applies to the whole operator term, not to its parts.
  XTermSimplifier sub(memoryState, *typeManager);
  Handle<XTerm const> left = sub.apply(T->getLeft());
  Handle<XTerm const> right = sub.apply(T->getRight());
  storeLeafTerm(XBinaryOpExpr::create(T->getType(), T->getOpCode(), left, right,
                                      XBinaryOpExpr::NONE));
}

// Evaluates divisions and right shifts of constants, and rebuilds the others with simplified
// operands and their rounding intact.
void XTermSimplifier::handleDivisionTerm(Handle<XBinaryOpExpr const> e) {
  XTermSimplifier sub(memoryState, *typeManager);
  Handle<XTerm const> r = sub.apply(e->getRight());
  Handle<XTerm const> l = sub.apply(e->getLeft());

  // The dividend is tested first, so 0 divided by 0 already leaves here, without the warning.
  if (isNumericZero(l)) {
    storeZeroOfType(e->getType());
    return;
  }
  if (isNumericZero(r)) {
    if (getMirzelConfig()->warningLevel > 0)
      llvm::outs() << "Division by 0 " << configuredText(r) << " / "
                   << configuredText(l) << "\n";
    storeLeafTerm(l);
    return;
  }

  bool const isShift = e->getOpCode() == XBinaryOpExpr::SHR;
  bool const ceiling = e->getRounding() == XBinaryOpExpr::CEIL;
  if (llvm::isa<XIntConstant>(l.get()) && llvm::isa<XIntConstant>(r.get())) {
    long a = valueOf(l.get());
    long b = valueOf(r.get());
    bool evaluable = true;
    if (isShift) {
      // The divisor 2^b must be a positive 64-bit number.
      if (b < 0 || b >= 63)
        evaluable = false;
      else
        b = 1L << b;
    }
    // This quotient would be 2^63, and C++ leaves such an overflowing division undefined, so the
    // term stays symbolic.
    if (evaluable && a == std::numeric_limits<long>::min() && b == -1)
      evaluable = false;
    if (evaluable) {
      // C's `/` rounds toward zero; a shift and a floor bracket round down.
      long q = a / b;
      long rem = a % b;
      // The true quotient lies above the truncated one when it is inexact
      // and positive, below it when inexact and negative.
      bool above = rem != 0 && ((rem > 0) == (b > 0));
      bool below = rem != 0 && !above;
      if (ceiling && above)
        ++q;
      else if ((isShift || e->getRounding() == XBinaryOpExpr::FLOOR) && below)
        --q;
      storeLeafTerm(XIntConstant::create(q));
      return;
    }
  } else if (!isShift && llvm::isa<XRealConstant>(l.get()) &&
             llvm::isa<XRealConstant>(r.get())) {
    double quotient = llvm::cast<XRealConstant>(l.get())->getValue() /
                      llvm::cast<XRealConstant>(r.get())->getValue();
    // An unrounded real quotient remains a real constant, whereas a floor or ceiling produces an
    // integer constant.
    if (e->getRounding() == XBinaryOpExpr::NONE) {
      storeLeafTerm(realConstant(quotient));
      return;
    }
    double rounded = ceiling ? std::ceil(quotient) : std::floor(quotient);
    // Converting a NaN, an infinity or a value out of range to long is undefined, so such a
    // quotient falls through and the division is rebuilt.
    if (fitsLong(rounded)) {
      storeLeafTerm(XIntConstant::create(static_cast<long>(rounded)));
      return;
    }
  }
  storeLeafTerm(XBinaryOpExpr::create(e->getType(), e->getOpCode(), l, r,
                                      e->getRounding()));
}

//===----------------------------------------------------------------------===//
// Maxima, minima and the other composite kinds
//===----------------------------------------------------------------------===//

void XTermSimplifier::visitXACIExpr(Handle<XACIExpr const> T) {
  switch (T->getOpCode()) {
  case XACIExpr::MAX:
    handleMaxMinTerm(T, true);
    return;
  case XACIExpr::MIN:
    handleMaxMinTerm(T, false);
    return;
  default:
    break;
  }
  std::vector<Handle<XTerm const>> operands =
      simplifyArguments(T->begin(), T->end(), false);
  storeLeafTerm(XACIExpr::create(T->getType(), T->getOpCode(), operands.begin(),
                                 operands.end()));
}

// Merges constants, duplicates and nested terms of the same operator: max(a, max(b, c)) becomes
// max(a, b, c), and max(x, x) becomes x.
void XTermSimplifier::handleMaxMinTerm(Handle<XACIExpr const> t, bool isMax) {
  std::vector<Handle<XTerm const>> operands =
      simplifyArguments(t->begin(), t->end(), true);
  // The negation of a maximum is the minimum of the negations; the operands
  // carry the sign now.
  bool const lowered = isNegative();
  if (lowered) {
    // Swaps the operator and takes back one negation, so that storeLeafTerm does not apply the
    // sign a second time: -max(x, 3) is stored as min(-x, -3). The count is restored at the end.
    isMax = !isMax;
    --negationCount;
  }
  XACIExpr::OpCodes const op = isMax ? XACIExpr::MAX : XACIExpr::MIN;

  TermSet kept;
  // Each accumulator starts at the value that loses against every other of its type. The saw flags
  // tell a real operand from this starting value, so no bound is added when there was no constant.
  long intAcc = isMax ? std::numeric_limits<long>::min()
                      : std::numeric_limits<long>::max();
  double realAcc = isMax ? std::numeric_limits<double>::lowest()
                         : std::numeric_limits<double>::max();
  bool sawInt = false, sawReal = false;
  for (Handle<XTerm const> const &o : operands) {
    if (llvm::isa<XIntConstant>(o.get())) {
      long v = valueOf(o.get());
      if (isMax ? v > intAcc : v < intAcc)
        intAcc = v;
      sawInt = true;
    } else if (auto const *c = llvm::dyn_cast<XRealConstant>(o.get())) {
      double v = c->getValue();
      if (isMax ? v > realAcc : v < realAcc)
        realAcc = v;
      sawReal = true;
    } else if (auto const *inner = llvm::dyn_cast<XACIExpr>(o.get())) {
      // Compared with the operator after the swap, since the operands were simplified under the
      // sign and a nested maximum has turned into a minimum as well.
      if (inner->getOpCode() == op)
        kept.insert(inner->begin(), inner->end());
      else
        kept.insert(o);
    } else {
      kept.insert(o);
    }
  }
  // Integer and real constants are kept apart rather than converted, so max(3, 2.5, x) retains
  // both.
  if (sawInt)
    kept.insert(XIntConstant::create(intAcc));
  if (sawReal)
    kept.insert(realConstant(realAcc));

  // The set has removed equal operands, and a single survivor needs no maximum or minimum around
  // it.
  if (kept.size() == 1)
    storeLeafTerm(*kept.begin());
  else
    storeLeafTerm(XACIExpr::create(t->getType(), op, kept.begin(), kept.end()));
  if (lowered)
    ++negationCount;
}

void XTermSimplifier::visitXCmpExpr(Handle<XCmpExpr const> T) {
  XTermSimplifier sub(memoryState, *typeManager);
  Handle<XTerm const> left = sub.apply(T->getLeft());
  Handle<XTerm const> right = sub.apply(T->getRight());
  storeLeafTerm(XCmpExpr::create(T->getOpCode(), left, right));
}

void XTermSimplifier::visitXNot(Handle<XNot const> T) {
  XTermSimplifier sub(memoryState, *typeManager);
  Handle<XTerm const> operand = sub.apply(T->getOperand());
  storeLeafTerm(XNot::create(operand->getType(), operand));
}

void XTermSimplifier::visitXInitialValue(Handle<XInitialValue const> T) {
  XTermSimplifier sub(memoryState, *typeManager);
  storeLeafTerm(XInitialValue::create(sub.apply(T->getOperand())));
}

void XTermSimplifier::visitXCastExpr(Handle<XCastExpr const> T) {
  XTermSimplifier sub(memoryState, *typeManager);
  Handle<XTerm const> operand = sub.apply(T->getOperand());
  // The operand's type is read before simplification, because flatten may give a rebuilt sum
  // another type. A cast to the type the operand already had is dropped.
  if (T->getOperand()->getType() == T->getType())
    storeLeafTerm(operand);
  else
    storeLeafTerm(XCastExpr::create(T->getType(), operand));
}

void XTermSimplifier::visitXTupleAccess(Handle<XTupleAccess const> T) {
  XTermSimplifier sub(memoryState, *typeManager);
  storeLeafTerm(XTupleAccess::create(T->getType(), sub.apply(T->getBase()),
                                     T->getFieldNumber()));
}

void XTermSimplifier::visitXGetElementPtr(Handle<XGetElementPtr const> T) {
  XTermSimplifier sub(memoryState, *typeManager);
  // An empty base (the null pointer) stays empty.
  Handle<XTerm const> base = sub.apply(T->getBase());
  Handle<XTerm const> offset = sub.apply(T->getOffset());
  std::list<Handle<XTerm const>> indices;
  for (Handle<XTerm const> const &index : T->getIndices())
    indices.push_back(sub.apply(index));
  storeLeafTerm(XGetElementPtr::create(T->getType(), base, offset, indices));
}

// Arguments are simplified in the memory state recorded in the application, and the simplifier's
// own state serves just when there is none. The rebuilt application carries the state that was
// used.
void XTermSimplifier::visitXFunctionApp(Handle<XFunctionApp const> T) {
  Handle<XMemoryState> state =
      T->getMemoryState() ? T->getMemoryState() : memoryState;
  XTermSimplifier sub(state, *typeManager);
  std::vector<Handle<XTerm const>> arguments;
  for (Handle<XTerm const> const &argument : T->getArguments())
    arguments.push_back(sub.apply(argument));
  storeLeafTerm(XFunctionApp::create(T->getFunction(), arguments.begin(),
                                     arguments.end(), state));
}

void XTermSimplifier::visitXITEExpr(Handle<XITEExpr const> T) {
  XTermSimplifier sub(memoryState, *typeManager);
  Handle<XTerm const> condition = sub.apply(T->getCondition());
  auto const *cmp = llvm::dyn_cast<XCmpExpr>(condition.get());
  // The condition is decided after simplification, so i + 1 > i, if it folds to constants on both
  // sides, selects a branch too. Comparisons of real constants are not evaluated.
  if (cmp && llvm::isa<XIntConstant>(cmp->getLeft().get()) &&
      llvm::isa<XIntConstant>(cmp->getRight().get())) {
    long a = valueOf(cmp->getLeft().get());
    long b = valueOf(cmp->getRight().get());
    bool holds = false;
    switch (cmp->getOpCode()) {
    case XCmpExpr::GT:
      holds = a > b;
      break;
    case XCmpExpr::GE:
      holds = a >= b;
      break;
    case XCmpExpr::LT:
      holds = a < b;
      break;
    case XCmpExpr::LE:
      holds = a <= b;
      break;
    case XCmpExpr::EQ:
      holds = a == b;
      break;
    case XCmpExpr::NEQ:
      holds = a != b;
      break;
    }
    // Just the selected branch is simplified. It enters the list as one leaf, with the enclosing
    // sign around it as a whole.
    storeLeafTerm(sub.apply(holds ? T->getThen() : T->getElse()));
    return;
  }
  Handle<XTerm const> elseTerm = sub.apply(T->getElse());
  Handle<XTerm const> thenTerm = sub.apply(T->getThen());
  storeLeafTerm(XITEExpr::create(T->getType(), condition, thenTerm, elseTerm));
}

//===----------------------------------------------------------------------===//
// Building the result
//===----------------------------------------------------------------------===//

Handle<XTerm const> XTermSimplifier::flatten() {
  ExactInteger intSum(0);
  // The integer summands as they came, for a sum beyond 64 bits.
  std::vector<Handle<XTerm const>> intSummands;
  std::vector<double> reals;
  std::list<Handle<XTerm const>> positiveVars, negativeVars, positiveOthers,
      negativeOthers;
  for (Handle<XTerm const> const &s : summands) {
    if (auto const *n = llvm::dyn_cast<XNegate>(s.get())) {
      Handle<XTerm const> const &o = n->getOperand();
      if (auto const *c = llvm::dyn_cast<XIntConstant>(o.get())) {
        // The constant is subtracted rather than negated first, since -LONG_MIN, which
        // storeLeafTerm leaves wrapped, has no long value.
        intSum.subtract(c->getValue());
        intSummands.push_back(s);
      } else if (auto const *c = llvm::dyn_cast<XRealConstant>(o.get()))
        reals.push_back(-c->getValue());
      else if (llvm::isa<XVariable>(o.get()))
        negativeVars.push_back(o);
      else
        negativeOthers.push_back(o);
      continue;
    }
    if (auto const *c = llvm::dyn_cast<XIntConstant>(s.get())) {
      intSum.add(c->getValue());
      intSummands.push_back(s);
    } else if (auto const *c = llvm::dyn_cast<XRealConstant>(s.get()))
      reals.push_back(c->getValue());
    else if (llvm::isa<XVariable>(s.get()))
      positiveVars.push_back(s);
    else
      positiveOthers.push_back(s);
  }
  double realSum = 0.0;
  for (double r : reals)
    realSum += r;

  // Equal pairs go first; foldRepeated then handles copies with different coefficients, such as n
  // × 2 against n.
  cancel(positiveVars, negativeVars);
  cancel(positiveOthers, negativeOthers);
  foldRepeated(positiveVars, negativeVars, positiveOthers, negativeOthers);

  std::vector<Handle<XTerm const>> list(positiveOthers.begin(),
                                        positiveOthers.end());
  list.insert(list.end(), positiveVars.begin(), positiveVars.end());
  for (Handle<XTerm const> const &v : negativeVars)
    list.push_back(XNegate::create(v));
  for (Handle<XTerm const> const &o : negativeOthers)
    list.push_back(XNegate::create(o));

  // A NaN sum is kept: it is not 0.0.
  bool const keepReal = !(realSum == 0.0);
  std::vector<Handle<XTerm const>> ints;
  // A zero total adds nothing and is dropped. If the total does not fit a long, the original
  // integer summands are kept side by side, so no value is lost.
  if (std::optional<long> folded = intSum.get()) {
    if (*folded != 0)
      ints.push_back(XIntConstant::create(*folded));
  } else {
    ints = intSummands;
  }
  Handle<XTerm const> result;
  if (!ints.empty()) {
    list.insert(list.end(), ints.begin(), ints.end());
    // Real constants beside integer ones are kept, and make the sum real.
    if (keepReal)
      list.push_back(realConstant(realSum));
    if (list.size() == 1)
      result = list.front();
    else
      result = XACExpr::create(
          keepReal ? static_cast<XType const *>(typeManager->getRealType())
                   : typeManager->getIntegerType(),
          XACExpr::SUM, list.begin(), list.end());
  } else if (keepReal) {
    list.push_back(realConstant(realSum));
    if (list.size() == 1)
      result = list.front();
    else
      result = XACExpr::create(typeManager->getRealType(), XACExpr::SUM,
                               list.begin(), list.end());
  } else if (list.empty()) {
    // Everything cancelled. The first summand decides which zero is returned, so 1.5 - 1.5 is the
    // real 0.0.
    if (!summands.empty() &&
        summands.front()->getType() == typeManager->getRealType())
      result = realConstant(0.0);
    else
      result = XIntConstant::create(0);
  } else if (list.size() == 1) {
    result = list.front();
  } else {
    // Without a constant to tell integer from real, the sum gets the opaque type.
    result = XACExpr::create(typeManager->getOpaqueType(), XACExpr::SUM,
                             list.begin(), list.end());
  }
  return removeNegations(result);
}

// Rewrites negated summands as differences, so -a + b becomes b - a. A term that is not a sum,
// including a lone -a, is returned as it is.
Handle<XTerm const> XTermSimplifier::removeNegations(Handle<XTerm const> t) {
  // Each round turns two operands into one difference, so it ends.
  while (true) {
    auto const *sum = llvm::dyn_cast<XACExpr>(t.get());
    if (!sum || sum->getOpCode() != XACExpr::SUM || sum->getNumOperands() < 2)
      return t;
    auto it = sum->begin();
    Handle<XTerm const> first = *it++;
    Handle<XTerm const> second = *it++;
    Handle<XTerm const> difference;
    // If both operands are negated, the first is the one subtracted: -a + -b becomes (-b) - a.
    if (auto const *n = llvm::dyn_cast<XNegate>(first.get()))
      difference =
          XBinaryOpExpr::create(second->getType(), XBinaryOpExpr::DIFF, second,
                                n->getOperand(), XBinaryOpExpr::NONE);
    else if (auto const *n = llvm::dyn_cast<XNegate>(second.get()))
      difference =
          XBinaryOpExpr::create(first->getType(), XBinaryOpExpr::DIFF, first,
                                n->getOperand(), XBinaryOpExpr::NONE);
    else
      return t;
    if (it == sum->end()) {
      t = difference;
      continue;
    }
    // The remaining operands are copied before t is replaced, because `sum` and `it` point into
    // the old term. The difference goes last: -a + b + c becomes the sum of c and (b - a).
    std::vector<Handle<XTerm const>> rest(it, sum->end());
    rest.push_back(difference);
    t = XACExpr::create(difference->getType(), XACExpr::SUM, rest.begin(),
                        rest.end());
  }
}

} // namespace library
} // namespace mirzel
