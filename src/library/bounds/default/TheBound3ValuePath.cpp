//===- TheBound3ValuePath.cpp - Values whose bounds are under way ---------===//
//
// The upper bound of a value, its classification and its resetting paths
// follow the value to what it was set from, and that value to what it was
// set from in turn. Where the values flow round in a cycle (v3 from v2 - o,
// v2 from v3), every round names a new value (v3 - o, v2 - 2 * o, ...), so
// neither the memo tables nor the in-progress marks ever meet one twice.
// The path of the values under way ends such a recursion: a value reached
// as a source whose changing parts are those of another value on the path
// has come round.
//
//===----------------------------------------------------------------------===//

#include "library/bounds/default/TheBound3.h"

#include "common/MirzelConfig.h"
#include "library/program/MonotoneTermBounds.h"
#include "library/terms/XTermVisitorBases.h"
#include "library/terms/XTerms.h"

#include "llvm/Support/Casting.h"
#include "llvm/Support/raw_ostream.h"

#include <algorithm>
#include <functional>
#include <utility>

namespace mirzel {
namespace library {

typedef TheBound3::Term Term;
typedef TheBound3::TermSet TermSet;
typedef TheResult::ComputationFailedException Failure;

namespace {

/// The most values the path may hold: every value of a reset chain of the
/// longest length (100) and its upper bound, twice over. Far below what
/// the stack holds.
constexpr std::size_t MaxPathValues = 400;

/// The most upper bounds that may end resting on one under way, each a few
/// dozen microseconds: values handed round by a dozen lines need a few
/// dozen.
constexpr std::size_t MaxRoundBounds = 2000;

/// The parts of a term that change in the nest and that the bound methods
/// follow as a whole: variables, memory cells, calls.
class ChangingParts : public XTermVoidVisitor {
public:
  explicit ChangingParts(std::function<bool(Term const &)> Changes)
      : changes(std::move(Changes)) {}

  void visitXTerm(Handle<XTerm const> T) override {
    if (!changes(T))
      return;
    if (MonotoneTermBounds::isTrackedWhole(T.get())) {
      parts.insert(T);
      return;
    }
    XTermVoidVisitor::visitXTerm(T);
  }
  void visitXConstant(Handle<XConstant const>) override {}
  void visitXVariable(Handle<XVariable const> T) override { parts.insert(T); }

  TermSet parts;

private:
  std::function<bool(Term const &)> changes;
};

/// Whether two sets hold structurally equal terms.
bool sameTerms(TermSet const &A, TermSet const &B) {
  return A.size() == B.size() &&
         std::equal(A.begin(), A.end(), B.begin(),
                    [](Term const &X, Term const &Y) {
                      return X->compare(Y) == 0;
                    });
}

} // namespace

TheBound3::ValueUnderWay TheBound3::valueUnderWay(Term const &Value,
                                                  Reach How, bool Bounded) {
  ValueUnderWay Entry;
  Entry.value = simplifier.apply(Value, 0);
  if (!Entry.value)
    Entry.value = Value;
  ChangingParts Parts(changesInNest());
  Parts.visitXTerm(Entry.value);
  Entry.changingParts = std::move(Parts.parts);
  Entry.bounded = Bounded;
  Entry.how = How;
  return Entry;
}

bool TheBound3::comesRound(ValueUnderWay const &Entry) const {
  // A value without changing parts never changes: nothing flows into it.
  if (Entry.changingParts.empty())
    return false;
  return std::any_of(valuePath.begin() + pathStart, valuePath.end(),
                     [&Entry](ValueUnderWay const &Earlier) {
                       return Earlier.value->compare(Entry.value.get()) != 0 &&
                              sameTerms(Earlier.changingParts,
                                        Entry.changingParts);
                     });
}

bool TheBound3::pathFull() const { return valuePath.size() >= MaxPathValues; }

bool TheBound3::openRound(ValueUnderWay const &Entry, bool SameValue) {
  if (Entry.changingParts.empty() || roundBoundsComputed >= MaxRoundBounds)
    return false;
  // Within the bound of another round's difference no round opens: that
  // bound starts a stretch of its own, which does not see the root, so the
  // value the root came back as (negated, say) would come back again
  // transformed (-2 * x, 4 * x, ...) and open a new round every time.
  if (roundDifferenceUnderWay)
    return false;
  // The nearest value it comes back to.
  std::size_t Root = valuePath.size();
  for (std::size_t K = valuePath.size(); K-- > pathStart;) {
    ValueUnderWay const &Earlier = valuePath[K];
    bool Equal = Earlier.value->compare(Entry.value.get()) == 0;
    if (SameValue ? Equal
                  : !Equal && sameTerms(Earlier.changingParts,
                                        Entry.changingParts)) {
      Root = K;
      break;
    }
  }
  if (Root == valuePath.size() || !valuePath[Root].bounded)
    return false;
  // Only upper bounds of reset values take the root's bound round: an
  // increment, a part bounded apart or a classification on the way adds
  // what the round cannot count.
  for (std::size_t K = Root + 1; K < valuePath.size(); ++K)
    if (!valuePath[K].bounded || valuePath[K].how != Reach::ResetValue)
      return false;
  OpenRound Round;
  Round.root = Root;
  if (!SameValue) {
    // By how much the value come round can exceed the root's, bounded on a
    // path of its own: its rounds must close within.
    Term Difference = simplifier.apply(
        XBinaryOpExpr::create(Entry.value->getType(), XBinaryOpExpr::DIFF,
                              Entry.value, valuePath[Root].value,
                              XBinaryOpExpr::NONE),
        0);
    Term Larger;
    try {
      PathStretch Apart(*this);
      struct DifferenceUnderWay {
        bool &Flag;
        explicit DifferenceUnderWay(bool &F) : Flag(F) { Flag = true; }
        ~DifferenceUnderWay() { Flag = false; }
      } Marked(roundDifferenceUnderWay);
      Larger = ExpressionUpperBound(Difference);
    } catch (Failure *E) {
      // Without that bound the round cannot be shown to add nothing.
      delete E;
      return false;
    }
    // Kept: the constant lives only as long as a handle holds it.
    Term Simplified = Larger ? simplifier.apply(Larger, 0) : Term();
    auto *Constant = llvm::dyn_cast_or_null<XIntConstant>(Simplified.get());
    if (!Constant)
      return false;
    Round.offset.add(Constant->getValue());
  }
  if (getMirzelConfig()->debugBoundMethod3)
    llvm::outs() << "round back to: " << valuePath[Root].value << "\n";
  openRounds.push_back(Round);
  return true;
}

TheBound3::OnValuePath::OnValuePath(TheBound3 &Owner, Term const &Value,
                                    Reach How, int Code)
    : OnValuePath(Owner, Owner.valueUnderWay(Value, How), Code) {}

TheBound3::OnValuePath::OnValuePath(TheBound3 &Owner, ValueUnderWay Entry,
                                    int Code)
    : owner(Owner) {
  if (Owner.pathFull() ||
      (Entry.how != Reach::Part && Owner.comesRound(Entry))) {
    if (getMirzelConfig()->debugBoundMethod3)
      llvm::outs() << "comes round: " << Entry.value << "\n";
    throw new Failure(Code);
  }
  Owner.valuePath.push_back(std::move(Entry));
}

TheBound3::OnValuePath::OnValuePath(TheBound3 &Owner, ValueUnderWay Entry)
    : owner(Owner) {
  Owner.valuePath.push_back(std::move(Entry));
}

} // namespace library
} // namespace mirzel
