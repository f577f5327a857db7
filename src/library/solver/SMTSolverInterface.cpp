//===- SMTSolverInterface.cpp - Cached translation and assertion levels ---===//

#include "library/solver/SMTSolverInterface.h"

#include "common/MirzelConfig.h"

#include "llvm/Support/raw_ostream.h"

#include <cassert>

namespace mirzel {
namespace library {

namespace {

std::string flattened(Handle<XTerm const> const &t) {
  MirzelConfig *config = getMirzelConfig();
  return t->getStrExprFlattened(config->prettyPrinted,
                                !config->printPointerDereferences);
}

} // namespace

SMTSolverInterface::SMTSolverInterface() : assertedTerms(2) {}

SMTSolverInterface::~SMTSolverInterface() = default;

// Sub-terms come back through here from inside _visitXTerm, so they enter the cache before the
// term that contains them. A null entry does not count as a hit, so a term that failed to
// translate is tried again on each request.
void *SMTSolverInterface::visitXTerm(Handle<XTerm const> t) {
  assert(t && "translating an empty handle");
  auto found = termCache.find(t);
  if (found != termCache.end() && found->second)
    return found->second;

  if (getMirzelConfig()->debugLevel > 2) {
    llvm::outs() << "computing z3ast for '" << flattened(t) << "'\n";
    std::string text = t->toString(true, true);
    llvm::outs() << "computing z3ast for '" << text << "'\n";
    llvm::outs() << "computing z3ast for '" << text << "'\n";
  }

  void *result = _visitXTerm(t);

  if (!result) {
    llvm::outs() << "xterm: " << flattened(t) << "\n";
    llvm::outs() << "subclassid: " << t->getSubClassStringID() << "\n";
    llvm::outs() << "type: "
                 << (t->getType() ? t->getType()->toString() : "<none>")
                 << "\n";
  }

  // Entered before the conditions are asserted, so a condition that mentions this term finds a
  // non-null translation in the cache instead of starting it over.
  addToCache(t, result);

  // The conditions go with the first translation only; a cached translation
  // still stands on a level that holds them.
  for (Handle<XTerm const> const &condition : t->getConditions()) {
    llvm::outs() << "asserting to context: " << flattened(condition) << "\n";
    assertToContext(condition);
  }
  return result;
}

void *SMTSolverInterface::getSMTSort(XType const *type) {
  assert(type && "translating a null type");
  auto found = sortCache.find(type);
  if (found != sortCache.end() && found->second)
    return found->second;
  void *sort = visitXType(type);
  // The insert looks the type up afresh, since visitXType may have changed the map after the find
  // above.
  auto inserted = sortCache.insert(std::make_pair(type, sort));
  if (!inserted.second && !inserted.first->second) {
    // A null entry never counts as a hit; let the new sort take its place.
    inserted.first->second = sort;
  }
  // Sorts entered at level 0 are not recorded, so no pop removes them.
  if (level > 0)
    sortUndo.push_back(type);
  return sort;
}

void SMTSolverInterface::assertToContext(Handle<XTerm const> t) {
  if (assertionsOnly) {
    // Translating the term first defers its own conditions, so they stand ahead of it in the list.
    deferredAssertions.push_back(visitXTerm(t));
    return;
  }
  if (getMirzelConfig()->debugSMTContext) {
    if (assertedTerms.size() <= level)
      assertedTerms.resize(level + 1);
    assertedTerms[level].insert(t);
  }
  _assert_cnstr(visitXTerm(t));
}

void SMTSolverInterface::addToContext(Handle<XTerm const> t) { visitXTerm(t); }

void SMTSolverInterface::addToCache(Handle<XTerm const> t, void *e) {
  auto inserted = termCache.insert(std::make_pair(t, e));
  if (!inserted.second && !inserted.first->second && e) {
    // A failed translation cached earlier never counts as a hit, so a later
    // successful one replaces it; otherwise the term would be translated
    // anew on every request.
    releaseExpression(inserted.first->second);
    inserted.first->second = e;
  } else if (!inserted.second) {
    // The entry keeps its value; the new expression is not kept.
    releaseExpression(e);
  }
  // Recorded even when an entry was already there: if a null entry from a lower level was replaced
  // here, the replacement must still go when this level is popped.
  if (level > 0)
    termUndo.push_back(t);
}

void SMTSolverInterface::pushAssertionsOnlyStart() {
  if (getMirzelConfig()->debugLevel > 3)
    llvm::outs() << "assertions only push start\n";
  deferredAssertions.clear();
  assertionsOnly = true;
}

void SMTSolverInterface::push() {
  if (getMirzelConfig()->debugLevel > 3)
    llvm::outs() << "push\n";
  _push();
  if (termUndoMarks.size() <= level)
    termUndoMarks.resize(level + 1);
  // The mark is stored under the old level, before the increment. With 3 recorded terms at level
  // 1, push sets termUndoMarks[1] to 3, and popping back to level 1 drops the records from index 3
  // on.
  termUndoMarks[level] = termUndo.size();
  if (sortUndoMarks.size() <= level)
    sortUndoMarks.resize(level + 1);
  sortUndoMarks[level] = sortUndo.size();
  if (getMirzelConfig()->debugSMTContext) {
    if (assertedTerms.size() < level + 2)
      assertedTerms.resize(level + 2);
    // pop leaves the sets of closed levels filled, so they are emptied before the level is reused.
    for (std::size_t l = level + 1; l < assertedTerms.size(); ++l)
      assertedTerms[l].clear();
  }
  ++level;
  if (openings.size() <= level)
    openings.resize(level + 1);
  // pop never lowers this count, so push, pop, push from level 0 leaves openings[1] at 2 and shows
  // that the level was replaced.
  ++openings[level];
}

void SMTSolverInterface::assume(void *literal) {
  assumed.push_back(std::make_pair(literal, level));
}

void SMTSolverInterface::pop(unsigned n) {
  if (getMirzelConfig()->debugLevel > 3)
    llvm::outs() << "pop " << n << "\n";
  if (n == 0)
    return;
  // Both values are unsigned, so a larger n would wrap the target level around.
  assert(n <= level && "popping levels that were never pushed");
  _pop(n);
  unsigned target = level - n;

  // The mark of the target level covers all n levels at once, as later marks are never smaller.
  std::size_t termMark = termUndoMarks[target];
  for (std::size_t i = termMark; i < termUndo.size(); ++i) {
    auto found = termCache.find(termUndo[i]);
    // A term recorded twice is gone the second time.
    if (found == termCache.end())
      continue;
    releaseExpression(found->second);
    termCache.erase(found);
  }
  termUndo.resize(termMark);

  std::size_t sortMark = sortUndoMarks[target];
  for (std::size_t i = sortMark; i < sortUndo.size(); ++i) {
    auto found = sortCache.find(sortUndo[i]);
    if (found == sortCache.end())
      continue;
    releaseSort(found->second);
    sortCache.erase(found);
  }
  sortUndo.resize(sortMark);

  // Levels in this list never decrease from front to back, so trimming the end is enough: with
  // levels 1, 2, 3 and target 1, only the first literal stays. Literals assumed at level 0 are
  // never removed.
  while (!assumed.empty() && assumed.back().second > target)
    assumed.pop_back();
  level = target;
}

} // namespace library
} // namespace mirzel
