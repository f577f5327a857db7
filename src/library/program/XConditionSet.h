//===- XConditionSet.h - Path conditions and memory-constrained variables -===//
//
// A condition set is a node in a tree of path conditions: it keeps its own
// conditions, a link to its parent, and all conditions of the chain, gathered
// at the first request, so that one solver context can be built per node and
// shared by its children. XConstrainedVariables collects, per variable read
// from memory, the terms that limit it.
//
//===----------------------------------------------------------------------===//

#ifndef MIRZEL_LIBRARY_PROGRAM_XCONDITIONSET_H
#define MIRZEL_LIBRARY_PROGRAM_XCONDITIONSET_H

#include "library/terms/Handle.h"
#include "library/terms/XTerm.h"
#include "library/terms/XVariable.h"

#include <cstdint>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <type_traits>

namespace mirzel {
namespace library {

/// One node of the tree of path conditions.
///
/// allConditions joins the parent's conditions and the own ones when they are
/// first asked for; most nodes of a prefix tree never are, and a copy per
/// node would grow with the square of the path's length. Nodes are filled
/// right after creation and only read afterwards.
class XConditionSet {
  /// Enables the range factories only for iterators over term handles, so that
  /// create(parent, term) never resolves to them.
  template <typename It>
  using EnableIfTermIterator = std::enable_if_t<
      std::is_convertible<typename std::iterator_traits<It>::value_type,
                          Handle<XTerm const>>::value>;

public:
  typedef std::set<Handle<XTerm const>, XTerm::cmpXTerm> TermSet;
  typedef TermSet::const_iterator const_iterator;

  /// A root without conditions.
  static Handle<XConditionSet> create();
  /// A child of Parent without own conditions; an empty Parent makes a root.
  static Handle<XConditionSet> create(Handle<XConditionSet const> Parent);
  /// A child of Parent with the single own condition T.
  static Handle<XConditionSet> create(Handle<XConditionSet const> Parent,
                                      Handle<XTerm const> T);
  /// A child of Parent whose own conditions are the range [First, Last).
  template <typename It, typename = EnableIfTermIterator<It>>
  static Handle<XConditionSet> create(Handle<XConditionSet const> Parent,
                                      It First, It Last) {
    Handle<XConditionSet> Node = create(Parent);
    for (; First != Last; ++First)
      Node->insert(Handle<XTerm const>(*First));
    return Node;
  }
  /// A root whose conditions are the range [First, Last).
  template <typename It, typename = EnableIfTermIterator<It>>
  static Handle<XConditionSet> create(It First, It Last) {
    return create(Handle<XConditionSet const>(), First, Last);
  }

  /// Adds T to this node; true when it was not among the own conditions yet
  /// (by structural comparison).
  bool insert(Handle<XTerm const> T);
  /// Adds every term of [First, Last) to this node.
  template <typename It, typename = EnableIfTermIterator<It>>
  void insert(It First, It Last) {
    if (allConditionsGathered)
      allConditions.insert(First, Last);
    ownConditions.insert(First, Last);
  }

  Handle<XConditionSet const> getParent() const { return parent; }
  TermSet const &getOwnConditions() const { return ownConditions; }
  TermSet const &getAllConditions() const;
  /// Never filled by any stage; readers along the parent chain find them empty.
  TermSet const &getGuards() const { return guards; }
  TermSet const &getImpliedGuards() const { return impliedGuards; }

  const_iterator begin() const { return ownConditions.begin(); }
  const_iterator end() const { return ownConditions.end(); }

  /// Process-wide increasing number given at creation; it stands in for the
  /// node's address wherever nodes are ordered by identity, so that orders do
  /// not change from run to run.
  uint64_t getCreationNumber() const { return creationNumber; }

  /// Total order on nodes for map keys: 0 only for the same node. Nodes are
  /// ordered by their chains of ancestors first (a node whose chain extends
  /// the other's comes first), then by creation.
  int compare2(Handle<XConditionSet const> Other) const;

  /// Orders by compare2.
  struct cmpXConditionSet2 {
    bool operator()(Handle<XConditionSet const> A,
                    Handle<XConditionSet const> B) const {
      return A->compare2(B) < 0;
    }
  };

  /// Orders by the identities of the terms in allConditions, taken in term
  /// order, lexicographically: nodes holding the same condition objects are
  /// equivalent whatever their parents, which lets paths share one node.
  struct cmpXConditionSet {
    bool operator()(Handle<XConditionSet const> A,
                    Handle<XConditionSet const> B) const;
  };

  /// Writes the own conditions, one per line, then the parent's (root last).
  void print() const;
  /// The text of print(), always with loaded values shown plain.
  std::string toString() const;

private:
  XConditionSet();
  explicit XConditionSet(Handle<XConditionSet const> Parent);

  uint64_t creationNumber;
  Handle<XConditionSet const> parent;
  TermSet ownConditions;
  mutable TermSet allConditions;
  mutable bool allConditionsGathered = false;
  TermSet guards;
  TermSet impliedGuards;
};

/// The memory-constrained variables of a path, each with the terms that
/// limit it. The map and the inner sets order by creation, not structure:
/// equal limit terms made separately are all kept.
class XConstrainedVariables {
public:
  typedef std::set<Handle<XTerm const>> LimitSet;
  typedef std::map<Handle<XVariable const>, LimitSet> LimitMap;
  typedef LimitMap::const_iterator const_iterator;

  XConstrainedVariables() = default;

  static Handle<XConstrainedVariables> create();

  /// Adds every limit of Other to the limits of the same variable here.
  void add(XConstrainedVariables const &Other);
  /// Records Limit as a limit of V; returns true when it was new.
  bool addLimit(Handle<XVariable const> V, Handle<XTerm const> Limit);

  /// The limit of V: empty without limits, the limit itself when there is
  /// one, else the maximum of all of them (typed as V).
  Handle<XTerm const> getLimitTerm(Handle<XVariable const> V) const;

  /// The limits of V; an empty set when V has no entry.
  LimitSet const &getLimits(Handle<XVariable const> V) const;
  LimitMap const &getLimitMap() const { return limits; }
  LimitMap &getLimitMap() { return limits; }
  bool empty() const { return limits.empty(); }
  const_iterator begin() const { return limits.begin(); }
  const_iterator end() const { return limits.end(); }

  /// Writes "Constraints on Variables:" and one line per variable.
  void print() const;

private:
  LimitMap limits;
};

} // namespace library
} // namespace mirzel

#endif // MIRZEL_LIBRARY_PROGRAM_XCONDITIONSET_H
