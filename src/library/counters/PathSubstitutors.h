//===- PathSubstitutors.h - Terms carried along paths -------*- C++ -*-===//
//
// The path substitutors rewrite a term over the variables of a path's inner
// locations into a term over the variables of the path's start location: a
// variable of an inner location is replaced by the value the path gives it
// there, and that value is rewritten in turn. SubstitutionJoin composes two
// substitutions; SubstitutionInstantiator2 instantiates every binding of a
// substitution. The builder makes each for one use.
//
//===----------------------------------------------------------------------===//

#ifndef MIRZEL_LIBRARY_COUNTERS_PATHSUBSTITUTORS_H
#define MIRZEL_LIBRARY_COUNTERS_PATHSUBSTITUTORS_H

#include "library/program/XProgram.h"
#include "library/program/XSubstitution.h"
#include "library/program/XTermRewriters.h"
#include "library/terms/Handle.h"
#include "library/terms/XMemory.h"
#include "library/terms/XTermVisitorBases.h"
#include "library/terms/XTerms.h"

#include <cstddef>
#include <vector>

namespace mirzel {
namespace library {

/// The variables whose bindings a path substitutor is following, outermost
/// first. A binding that leads back to a variable on the chain would be
/// followed without end; instead every variable from that one inward is left
/// unreplaced, its value along the path counting as unknown.
class BindingChain {
public:
  /// Starts following V; false when V is on the chain already.
  bool enter(XVariable const *V);
  /// Ends following the variable entered last; true when a binding below it
  /// led back to it or to a variable further out.
  bool leave();

private:
  std::vector<XVariable const *> chain;
  /// Position of the outermost variable a binding led back to.
  std::size_t cycleStart = NoCycle;
  static constexpr std::size_t NoCycle = static_cast<std::size_t>(-1);
};

/// Rewrites a term of a path into the values of the variables at the
/// path's start location.
class XPathSubstitutor : public XTermXTermVisitorWithMemoryState {
public:
  XPathSubstitutor(Handle<XPathSubstitution const> PathSubstitution,
                   XControlLocation const *Location,
                   Handle<XProgram const> Program,
                   Handle<XMemoryState> MemoryState, bool KeepOuterVariables);
  ~XPathSubstitutor() override;

  Handle<XTerm const> apply(Handle<XTerm const> T) { return visitXTerm(T); }

  Handle<XTerm const> visitXConstant(Handle<XConstant const> T) override;
  Handle<XTerm const> visitXVariable(Handle<XVariable const> V) override;
  Handle<XTerm const> visitXTerm(Handle<XTerm const> T) override;

  Handle<XPathSubstitution const> pathSubstitution;
  /// The location whose variables stay: the start of the path.
  XControlLocation const *location;
  Handle<XProgram const> program;
  /// Keeps the variables of locations that enclose `location`.
  bool keepOuterVariables;

private:
  BindingChain following;
};

/// As XPathSubstitutor, but it follows the bindings of loop locations (those
/// with a path from themselves) only when asked, and only so many inside one
/// another.
class XPathSubstitutor2 : public XTermXTermVisitorWithMemoryState {
public:
  XPathSubstitutor2(Handle<XPathSubstitution const> PathSubstitution,
                    XControlLocation const *Location,
                    Handle<XProgram const> Program,
                    Handle<XMemoryState> MemoryState,
                    bool SubstituteThroughLoops, int LoopLimit,
                    bool KeepOuterVariables);
  ~XPathSubstitutor2() override;

  Handle<XTerm const> visitXConstant(Handle<XConstant const> T) override;
  Handle<XTerm const> visitXVariable(Handle<XVariable const> V) override;
  Handle<XTerm const> visitXTerm(Handle<XTerm const> T) override;

  Handle<XPathSubstitution const> pathSubstitution;
  XControlLocation const *location;
  Handle<XProgram const> program;
  /// Unset: variables of loop locations are never replaced.
  bool substituteThroughLoops;
  /// How many loop-location bindings may be followed inside one another;
  /// 0 means no limit, a negative value lets none be followed.
  int loopLimit;
  /// The loop-location bindings being followed now; 0 between uses.
  int loopDepth = 0;
  bool keepOuterVariables;

private:
  BindingChain following;
};

/// Composes `first` with a second substitution: the second's right-hand
/// sides are read in the state that `first` produces.
class SubstitutionJoin {
public:
  /// Instantiator is an instantiator over First and the memory state.
  SubstitutionJoin(Handle<XSubstitution const> First,
                   Handle<XTermInstantiator2> Instantiator)
      : first(std::move(First)), instantiator(std::move(Instantiator)) {}

  /// A new substitution: `first` followed by Second.
  Handle<XSubstitution const> apply(Handle<XSubstitution const> Second);

  Handle<XSubstitution const> first;
  Handle<XTermInstantiator2> instantiator;
};

/// Instantiates every binding of a substitution.
class SubstitutionInstantiator2 {
public:
  SubstitutionInstantiator2(bool InstantiateVariables,
                            Handle<XTermInstantiator2> Instantiator)
      : instantiateVariables(InstantiateVariables),
        instantiator(std::move(Instantiator)) {}

  /// A new substitution with every bound term instantiated. With
  /// `instantiateVariables` the bound variables are instantiated too and
  /// the first binding of a resulting variable stays; a variable that does
  /// not become a variable keeps its binding under its own name.
  Handle<XSubstitution const> instantiate(Handle<XSubstitution const> S);

  bool instantiateVariables;
  Handle<XTermInstantiator2> instantiator;
};

} // namespace library
} // namespace mirzel

#endif // MIRZEL_LIBRARY_COUNTERS_PATHSUBSTITUTORS_H
