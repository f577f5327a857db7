//===- GuardSizeChanges.h - Size changes under guards, kept --*- C++ -*-===//
//
// The termination proof and the bound methods ask the guard of each
// transition how a term changes over the step: often the same question
// twice, the bound methods of the negated norm, and over whole functions the
// entry into every loop asks about the counters of all loops before it.
// The answers are remembered here.
//
// A question whose difference after - before is linear over signed integer
// variables is the question whether that difference is zero, negative or
// positive; its sign made canonical, it meets the question of the negated
// terms, whose answer is the same with the kind turned around. Where every
// condition of the guard is a linear comparison, only the conditions that
// the difference reaches matter: a condition with a variable of its own,
// found in no other condition and not in the difference, can always be
// met, whatever the other variables are. Such questions are remembered by
// the conditions they reach and their difference, so that the guards of
// the entries into later loops, which add the exit conditions of the loops
// before, share one answer. Other questions are remembered per guard as
// they are written. Guards are told apart by their conditions, not by the
// objects that hold them: over whole functions, every path through a loop
// has a condition set of its own, and many of them hold the same
// conditions.
//
// The size-change abstraction also asks whether a guard implies a bound on
// a candidate; those answers are remembered per guard in the same way.
//
// Other questions go to the conditions that their terms reach, through
// variables shared from condition to condition: the rest of the guard
// says nothing of the terms (where it can be met at all), and an answer
// under fewer conditions holds under more. Over whole functions a guard
// carries every branch taken on the way to the loop, most of them over
// other variables, and the slices of many guards are the same. Such
// questions are remembered by the slice and the step, and asked of a
// context that holds the slice alone.
//
// A linear difference over variables that the guard never mentions takes
// every value wherever the guard holds: nothing is proven, and the solver
// is not asked. Over whole functions most questions of the bound methods
// are such.
//
//===----------------------------------------------------------------------===//

#ifndef MIRZEL_LIBRARY_SOLVER_GUARDSIZECHANGES_H
#define MIRZEL_LIBRARY_SOLVER_GUARDSIZECHANGES_H

#include "library/program/XConditionSet.h"
#include "library/solver/SizeChangeKinds.h"
#include "library/terms/Handle.h"
#include "library/terms/XOperatorExprs.h"
#include "library/terms/XTerm.h"

#include <cstdint>
#include <map>
#include <memory>
#include <utility>
#include <vector>

namespace mirzel {
namespace library {

class AssumedGuardContexts;
class SMTContext;

class GuardSizeChanges {
public:
  GuardSizeChanges();
  ~GuardSizeChanges();

  /// `context`->getSizeChange(before, after) without an assumption, where
  /// `context` holds the conditions of `guard`. Answers after an undecided
  /// check are not remembered: a check without a time limit may decide
  /// them.
  SizeChangeKinds::sizeChange ask(Handle<XConditionSet const> const &guard,
                                  Handle<SMTContext> const &context,
                                  Handle<XTerm const> const &before,
                                  Handle<XTerm const> const &after);

  /// `context`->implies(condition), where `context` holds the conditions
  /// of `guard`; decided answers are remembered.
  bool implies(Handle<XConditionSet const> const &guard,
               Handle<SMTContext> const &context,
               Handle<XTerm const> const &condition);

  /// The conditions of `set` that `terms` (empty handles left out) reach
  /// through variables shared from condition to condition, in the order of
  /// the set, into `slice`; false where that is every condition or a term
  /// is of a kind whose variables are not known. Whether the conditions
  /// with a term admit a value is the same over the slice where the rest
  /// of the set can be met; where it cannot, the slice admits more.
  static bool slice(Handle<XConditionSet const> const &set,
                    std::vector<Handle<XTerm const>> const &terms,
                    std::vector<Handle<XTerm const>> &slice);

  /// A linear sum: coefficients, none 0, of variables in the order of
  /// terms, and a constant.
  using Linear =
      std::pair<std::vector<std::pair<Handle<XTerm const>, long>>, long>;

private:
  using Step = std::pair<Handle<XTerm const>, Handle<XTerm const>>;
  struct cmpLinear {
    bool operator()(Linear const &a, Linear const &b) const;
  };
  /// The conditions a question reaches and its canonical difference.
  using Reach = std::pair<std::vector<Handle<XTerm const>>, Linear>;
  struct cmpReach {
    bool operator()(Reach const &a, Reach const &b) const;
  };
  struct cmpSlice {
    bool operator()(
        std::pair<std::vector<Handle<XTerm const>>, Step> const &a,
        std::pair<std::vector<Handle<XTerm const>>, Step> const &b) const;
  };

  /// A condition of a guard as `sum op 0`.
  struct Condition {
    Handle<XTerm const> term;
    XCmpExpr::OpCodes op;
    Linear sum;
  };
  struct Guard {
    bool analysed = false;
    /// Every condition is a linear comparison.
    bool linear = false;
    std::vector<Condition> conditions;
    /// Per variable, the number of conditions it occurs in.
    std::map<Handle<XTerm const>, unsigned, XTerm::cmpXTerm> occurrences;
    /// Answers of linear questions while the guard is not linear.
    std::map<Linear, SizeChangeKinds::sizeChange, cmpLinear> byDifference;
    std::map<Step, SizeChangeKinds::sizeChange, XTerm::cmpXTermPair> byStep;
    /// Decided answers of implies, by condition.
    std::map<Handle<XTerm const>, bool, XTerm::cmpXTerm> implied;
    /// The solver's names (termKey) of the variables in the conditions,
    /// sorted, once gathered; `opaque` when a term of a kind the walk does
    /// not know leaves them incomplete.
    bool namesGathered = false;
    bool opaque = false;
    std::vector<uint64_t> names;
    /// Per condition, in the order of the guard's set, the sorted names of
    /// its variables, and whether the walk knew every term of it; gathered
    /// on the first question that may be sliced.
    bool slicesGathered = false;
    std::vector<std::vector<uint64_t>> namesByCondition;
    std::vector<bool> completeCondition;
  };

  /// The conditions of a guard, in the order of its set.
  using Conditions = std::vector<Handle<XTerm const>>;

  Guard &analysed(Handle<XConditionSet const> const &guard);
  /// The conditions of `guard` that a question with difference `difference`
  /// reaches, in the order of the guard's set.
  static std::vector<Handle<XTerm const>> reached(Guard const &guard,
                                                  Linear const &difference);
  /// Whether no variable of `difference` occurs in the guard's conditions.
  static bool unconstrained(Guard &guard,
                            Handle<XConditionSet const> const &set,
                            Linear const &difference);

  /// The conditions of `set` that `before` and `after` reach through
  /// shared variables, in the order of the set, into `slice`; false where
  /// they reach every condition or a term of the question is of a kind
  /// whose variables the walk does not know.
  static bool sliced(Guard &guard, Handle<XConditionSet const> const &set,
                     Handle<XTerm const> const &before,
                     Handle<XTerm const> const &after, Conditions &slice);

  /// Guards by their conditions: the paths of a function hold many
  /// condition sets, made apart, with the same conditions, and each asks
  /// what the others asked.
  std::map<Conditions, Guard, XTerm::cmpXTermSequence> guards;
  /// The entry of `guards` of each set met, found without comparing terms.
  std::map<Handle<XConditionSet const>, Guard *> guardOfSet;
  std::map<Reach, SizeChangeKinds::sizeChange, cmpReach> byReach;
  /// Answers of questions asked of a slice: the slice, then the step.
  std::map<std::pair<Conditions, Step>, SizeChangeKinds::sizeChange, cmpSlice>
      bySlice;
  /// The contexts of the slices.
  std::unique_ptr<AssumedGuardContexts> sliceContexts;
};

} // namespace library
} // namespace mirzel

#endif // MIRZEL_LIBRARY_SOLVER_GUARDSIZECHANGES_H
