//===- TheBound3.cpp - Bound terms of the default bound method ------------===//
//
// The constructor's walk over the ranking function, which files one bound
// term per bounded counter transition, and the split of a term into its
// variable part and its constant part.
//
//===----------------------------------------------------------------------===//

#include "library/bounds/default/TheBound3.h"

#include "library/analysis/ComputationEnvironment.h"
#include "library/analysis/LoopTree.h"
#include "library/bounds/default/BoundTermVisitors.h"
#include "library/terms/XTerms.h"

#include "llvm/Support/Casting.h"

#include <map>
#include <tuple>
#include <vector>

namespace mirzel {
namespace library {

using defaultmethod::XSubstitutionInstantiator;

typedef TheBound3::Term Term;
typedef TheBound3::TransitionSet TransitionSet;
typedef TheBound3::Transition Transition;

//===----------------------------------------------------------------------===//
// The walk that makes the bound terms
//===----------------------------------------------------------------------===//

/// Per ranking-function node: the transitions it bounds (with its sub
/// levels), and the transitions outside it that run before it or around
/// it and may change its norm.
class TheBound3::Preprocessor
    : public SizeChangeSystem::RankingFunctionVisitor {
public:
  explicit Preprocessor(TheBound3 *Owner) : owner(Owner) {}

  void visit(SizeChangeSystem::RnkFnctForCommonSys const *Sys) override;
  void visit(SizeChangeSystem::RnkFnctForSCCSys const *Sys) override;
  void visit(SizeChangeSystem::RnkFnctForEdgeFreeSys const *Sys) override;

  TheBound3 *owner;
  // Only looked up, never iterated: the order of the keys does not matter.
  std::map<SizeChangeSystem::RankingFunction const *, TransitionSet> incoming;
  std::map<SizeChangeSystem::RankingFunction const *, TransitionSet> bounded;
  /// The bound term the last SCC level made; edge-free parts below it take
  /// it over.
  Term enclosingBoundTerm;
  /// Every bound term made so far, in the order made: a common system
  /// finds those of each part's subtree by position.
  std::vector<Term> made;
  /// The transitions that stay without bound term, whichever part reaches
  /// them.
  TransitionSet unbounded;
  /// The ranking function of the whole nest.
  SizeChangeSystem::RankingFunction const *top = nullptr;
};

namespace {

/// The transitions that the parts of a ranking function reach through their
/// relations. Equal relations are one, so a part reaches the transitions of
/// every part whose relation equals one of its own.
class TransitionClaims : public SizeChangeSystem::RankingFunctionVisitor {
public:
  explicit TransitionClaims(TheBound3 const *Owner) : owner(Owner) {}

  void visit(SizeChangeSystem::RnkFnctForCommonSys const *Sys) override {
    for (auto const &Level : Sys->levels)
      for (Handle<SizeChangeSystem::RankingFunction> const &Part : Level)
        Part->accept(*this);
  }
  void visit(SizeChangeSystem::RnkFnctForSCCSys const *Sys) override {
    std::vector<Transition> Covered = owner->getCoveredTransitions(Sys);
    (Sys->failed ? failed : levels).insert(Covered.begin(), Covered.end());
    if (Sys->subRankingFunction)
      Sys->subRankingFunction->accept(*this);
  }
  void visit(SizeChangeSystem::RnkFnctForEdgeFreeSys const *Sys) override {
    if (!Sys->relation)
      return;
    auto Found = owner->relationTransitions->find(Sys->relation);
    if (Found != owner->relationTransitions->end())
      edgeFree.insert(Found->second.begin(), Found->second.end());
  }

  /// The transitions that no part may bound: those a failed level reaches,
  /// and those that an edge-free part reaches together with a level, as
  /// the part cannot tell its own transitions from the level's.
  TransitionSet unclaimable() const {
    TransitionSet Result = failed;
    for (Transition const &T : edgeFree)
      if (levels.count(T))
        Result.insert(T);
    return Result;
  }

private:
  TheBound3 const *owner;
  TransitionSet levels, failed, edgeFree;
};

} // namespace

void TheBound3::Preprocessor::visit(
    SizeChangeSystem::RnkFnctForSCCSys const *Sys) {
  if (Sys->failed)
    return;

  Term Component = owner->simplifier.apply(
      Sys->getComponent(*owner->typeManager,
                        SizeChangeSystem::RankingFunction::distanceToBound),
      0);
  Term ConstantPart;
  if (Component)
    std::tie(Component, ConstantPart) = owner->pullOutConstants(Component);

  std::vector<Transition> Covered = owner->getCoveredTransitions(Sys);
  TransitionSet const &Incoming = incoming[Sys];
  for (Transition const &T : Covered) {
    if (unbounded.count(T))
      continue;
    // A level without a component has nothing to instantiate: its
    // transitions stay without bound term, like those of a failed level.
    Term Bound;
    XSubstitutionInstantiator Instantiator(T->inverseVariableElimination);
    if (Component)
      Bound = Instantiator.apply(Component);
    owner->transitionBounds[T] = Bound;
    if (!Bound)
      continue;
    owner->addConstantPart(Bound, ConstantPart);
    for (Handle<XAssumption const> const &A : Sys->assumptions) {
      Term Assumed = A->getTerm();
      if (Assumed)
        Assumed = Instantiator.visitXTerm(Assumed);
      owner->boundTermAssumptions[Bound].insert(
          XAssumption::create(Assumed, A->getAssType()));
    }
    owner->boundTerms.insert(Bound);
    owner->incomingTransitions[Bound].insert(Incoming.begin(), Incoming.end());
    made.push_back(Bound);
    enclosingBoundTerm = Bound;
  }
  bounded[Sys].insert(Covered.begin(), Covered.end());

  if (SizeChangeSystem::RankingFunction const *Sub =
          Sys->subRankingFunction.get()) {
    TransitionSet &SubIncoming = incoming[Sub];
    SubIncoming.insert(Incoming.begin(), Incoming.end());
    SubIncoming.insert(Covered.begin(), Covered.end());
    Sub->accept(*this);
    TransitionSet const &SubBounded = bounded[Sub];
    bounded[Sys].insert(SubBounded.begin(), SubBounded.end());
  }
}

void TheBound3::Preprocessor::visit(
    SizeChangeSystem::RnkFnctForCommonSys const *Sys) {
  if (Sys->failed)
    owner->rfFailed = true;
  // Per part, the positions in `made` of the bound terms of its subtree.
  std::vector<
      std::tuple<SizeChangeSystem::RankingFunction const *, size_t, size_t>>
      Made;
  unsigned Walked = 0;
  for (auto Level = Sys->levels.rbegin(); Level != Sys->levels.rend();
       ++Level, ++Walked) {
    for (Handle<SizeChangeSystem::RankingFunction> const &Part : *Level) {
      TransitionSet &PartIncoming = incoming[Part.get()];
      TransitionSet const &SysIncoming = incoming[Sys];
      PartIncoming.insert(SysIncoming.begin(), SysIncoming.end());
      // The parts with an edge into this one run before it.
      if (Walked > 0)
        for (auto const &Before : Sys->getPredecessors(Part)) {
          TransitionSet const &B = bounded[Before.get()];
          TransitionSet const &I = incoming[Before.get()];
          PartIncoming.insert(B.begin(), B.end());
          PartIncoming.insert(I.begin(), I.end());
        }
      Term Saved = enclosingBoundTerm;
      size_t First = made.size();
      Part->accept(*this);
      Made.emplace_back(Part.get(), First, made.size());
      TransitionSet const &PartBounded = bounded[Part.get()];
      bounded[Sys].insert(PartBounded.begin(), PartBounded.end());
      enclosingBoundTerm = Saved;
    }
  }

  // A part that runs after this one (or beside it) leaves its changes of
  // this part's norms behind, and an enclosing loop takes them back into
  // this part: all other parts' transitions count as incoming.
  TransitionSet const &All = bounded[Sys];
  for (auto const &[Part, First, Last] : Made) {
    TransitionSet const &Own = bounded[Part];
    for (size_t Index = First; Index != Last; ++Index) {
      TransitionSet &Incoming = owner->incomingTransitions[made[Index]];
      for (Transition const &T : All)
        if (!Own.count(T))
          Incoming.insert(T);
    }
  }
}

void TheBound3::Preprocessor::visit(
    SizeChangeSystem::RnkFnctForEdgeFreeSys const *Sys) {
  if (Sys->relation) {
    auto Found = owner->relationTransitions->find(Sys->relation);
    if (Found != owner->relationTransitions->end())
      for (Transition const &T : Found->second) {
        bounded[Sys].insert(T);
        if (unbounded.count(T))
          continue;
        // Under a loop's level the part runs about as often as that level's
        // own transitions, but every sum counts a bound term once: sharing
        // the level's term would count the part for nothing, so it stays
        // without one. The entry counter's level bounds no loop step: the
        // part runs at most once per entry. Outside every level it runs at
        // most once.
        bool Counted =
            !enclosingBoundTerm ||
            !defaultmethod::HasVariableNameChecker(
                 CounterSystem::artificialCounterName)
                 .visitXTerm(enclosingBoundTerm);
        auto Known = owner->transitionBounds.find(T);
        // Another part that claims T through an equal relation may not
        // bound it: one that cannot keeps it unbounded.
        if (!Counted) {
          owner->transitionBounds[T] = Term();
          continue;
        }
        if (Known != owner->transitionBounds.end())
          continue;
        // A term of its own: the runs of two such transitions, or of the
        // entry and one of them, add up, which a shared term (counted once
        // in every sum) would hide.
        Term Bound = owner->makeRunOnceTerm(enclosingBoundTerm);
        owner->transitionBounds[T] = Bound;
        owner->boundTerms.insert(Bound);
      }
  } else if (Sys == top && Sys->system && Sys->system->relations.empty() &&
             !Sys->system->locations.empty()) {
    // A proof over locations without any edge between them: no transition
    // can follow another, so one of them runs at most once, and the
    // nest's total counts that one run.
    Term Once = XIntConstant::create(1);
    for (auto const &Entry : *owner->relationTransitions)
      for (Transition const &T : Entry.second) {
        bounded[Sys].insert(T);
        owner->transitionBounds[T] = Once;
      }
    owner->boundTerms.insert(Once);
  }
  if (Sys->failed)
    owner->rfFailed = true;
}

TheBound3::TheBound3(Handle<SizeChangeSystem::RankingFunction const> RF,
                     RelationTransitions &RelationTransitionMap,
                     ComputationEnvironment &Environment,
                     TermChecker *InitialValueChecker,
                     TermChecker *ConstantChecker, TermChecker *EntryChecker,
                     Handle<XSubstitution const> EntryValues,
                     LoopTree const *Tree,
                     CounterTransitionsOfLocation *LocationTransitions,
                     Handle<XProgram const> Program,
                     CounterTransitionsOfLocation const *LastPassEntries)
    : TheResult(TheBound3Kind, Environment, RF, RelationTransitionMap,
                LocationTransitions),
      initialValueChecker(InitialValueChecker),
      simplifier(Environment.initialMemoryState, *Environment.typeManager),
      infixWriter(&Environment.artificialXTerms),
      constantChecker(ConstantChecker), entryChecker(EntryChecker),
      entryValues(std::move(EntryValues)),
      entryCounter(XVariable::create(Environment.typeManager->getIntegerType(),
                                     false,
                                     CounterSystem::artificialCounterName)),
      enteredLocation(nullptr), program(std::move(Program)),
      allAssumptionsComputed(false), loopTree(Tree),
      lastPassEntries(LastPassEntries),
      loopEntries(Tree, LocationTransitions) {
  if (RF->failed || RF->_computationFailedOverAll())
    computationFailed = true;

  TransitionClaims Claims(this);
  RF->accept(Claims);
  Preprocessor Walk(this);
  Walk.unbounded = Claims.unclaimable();
  Walk.top = RF.get();
  RF->accept(Walk);

  if (!locationTransitions)
    return;
  // In whole-function mode the root is the function's entry, and counter
  // transitions lead from it into the loops.
  if (Tree && locationTransitions->count(Tree->location))
    enteredLocation = Tree->location;
  for (auto const &Entry : *locationTransitions)
    for (Transition const &T : Entry.second) {
      Term const &Bound = transitionBounds[T];
      if (!Bound)
        unboundedLocations.insert(Entry.first);
      else
        locationBoundTerms[Entry.first].insert(Bound);
    }
}

TheBound3::~TheBound3() = default;

Term TheBound3::makeRunOnceTerm(Term const &Entries) {
  Term Key = XVariable::create(
      typeManager->getIntegerType(), true,
      std::string(".once") + std::to_string(runOnceTerms.size()));
  runOnceTerms.insert(std::make_pair(Key, Entries));
  return Key;
}

void TheBound3::addConstantPart(Term const &Bound, Term const &Constant) {
  auto Known = constantParts.find(Bound);
  if (Known == constantParts.end()) {
    constantParts.insert(std::make_pair(Bound, Constant));
    return;
  }
  if (Known->second->compare(Constant.get()) == 0)
    return;
  // Every transition filed under the term lowers it, and each runs only
  // while the term plus its own level's constant part is positive: their
  // runs together end once the largest of these parts is spent.
  Known->second =
      simplifier.apply(XACIExpr::createMax(typeManager->getIntegerType(),
                                           Known->second, Constant),
                       0);
}

//===----------------------------------------------------------------------===//
// Splitting a term into variable part and constant part
//===----------------------------------------------------------------------===//

namespace {

/// Walks the summands of a sum or difference (through negations) and
/// sorts each into constant and other summands, with the sign it has in
/// the whole term. Every visit answers true: the whole term is split.
class SplitTerm : public XTermVisitor<bool> {
public:
  explicit SplitTerm(TermChecker *Checker) : checker(Checker) {}

  bool visit(Term const &T) { return _visitXTerm(T); }

  bool visitXAssocExpr(Handle<XACExpr const> T) override {
    if (T->getOpCode() != XACExpr::SUM)
      return insertPart(T);
    for (Term const &Operand : T->getOperands())
      if (!visit(Operand))
        return false;
    return true;
  }
  bool visitXBinaryOpExpr(Handle<XBinaryOpExpr const> T) override {
    if (T->getOpCode() != XBinaryOpExpr::DIFF)
      return insertPart(T);
    bool Answer = visit(T->getLeft());
    ++negationDepth;
    if (Answer)
      Answer = visit(T->getRight());
    --negationDepth;
    return Answer;
  }
  bool visitXNegate(Handle<XNegate const> T) override {
    ++negationDepth;
    bool Answer = visit(T->getOperand());
    --negationDepth;
    return Answer;
  }

  bool visitXConstant(Handle<XConstant const> T) override {
    return insertPart(T);
  }
  bool visitXVariable(Handle<XVariable const> T) override {
    return insertPart(T);
  }
  bool visitXVariableLoaded(Handle<XVariableLoaded const> T) override {
    return insertPart(T);
  }
  bool visitXArrayAccess(Handle<XArrayAccess const> T) override {
    return insertPart(T);
  }
  bool visitXArrayAccessLoaded(Handle<XArrayAccessLoaded const> T) override {
    return insertPart(T);
  }
  bool visitXTupleAccess(Handle<XTupleAccess const> T) override {
    return insertPart(T);
  }
  bool visitXTupleAccessLoaded(Handle<XTupleAccessLoaded const> T) override {
    return insertPart(T);
  }
  bool visitXACIExpr(Handle<XACIExpr const> T) override {
    return insertPart(T);
  }
  bool visitXCmpExpr(Handle<XCmpExpr const> T) override {
    return insertPart(T);
  }
  bool visitXGetElementPtr(Handle<XGetElementPtr const> T) override {
    return insertPart(T);
  }
  bool visitXCastExpr(Handle<XCastExpr const> T) override {
    return insertPart(T);
  }
  bool visitXITEExpr(Handle<XITEExpr const> T) override {
    return insertPart(T);
  }
  bool visitXNot(Handle<XNot const> T) override { return insertPart(T); }
  bool visitXFunctionApp(Handle<XFunctionApp const> T) override {
    return insertPart(T);
  }
  bool visitXArrayAccessIndex(Handle<XArrayAccessIndex const> T) override {
    return insertPart(T);
  }
  bool visitXDSAccessDS(Handle<XDSAccessDS const> T) override {
    return insertPart(T);
  }
  bool visitXInitialValue(Handle<XInitialValue const> T) override {
    return insertPart(T);
  }
  /// A kind without a visit of its own stays in the rest: dropping it would
  /// lose a summand of the bound.
  bool visitXTermDefault(Term T) override {
    otherSummands.push_back(withSign(T));
    return true;
  }

  TermChecker *checker;
  // In the order met; a summand that occurs twice (n + n) is kept twice.
  std::vector<Term> otherSummands;
  std::vector<Term> constantSummands;
  int negationDepth = 0;

private:
  Term withSign(Term const &P) const {
    if (negationDepth % 2 == 0)
      return P;
    return XNegate::create(P->getType(), P);
  }
  bool insertPart(Term const &P) {
    bool Constant =
        llvm::isa<XConstant>(P.get()) || (checker && checker->check(P));
    (Constant ? constantSummands : otherSummands).push_back(withSign(P));
    return true;
  }
};

/// 0 for no summand, the summand for one, else their sum typed as the first.
Term sumOf(std::vector<Term> const &Summands) {
  if (Summands.empty())
    return XIntConstant::create(0);
  if (Summands.size() == 1)
    return *Summands.begin();
  return XACExpr::create((*Summands.begin())->getType(), XACExpr::SUM,
                         Summands.begin(), Summands.end());
}

} // namespace

std::pair<Term, Term> TheBound3::pullOutConstants(Term T) {
  T = simplifier.apply(T, 0);
  if (!T)
    return std::make_pair(Term(), Term());
  SplitTerm Split(constantChecker);
  Split.visit(T);
  return std::make_pair(sumOf(Split.otherSummands),
                        sumOf(Split.constantSummands));
}

//===----------------------------------------------------------------------===//
// Resets and increments
//===----------------------------------------------------------------------===//

void TheBound3::XResets::insert(Term const &Key, Term const &Value,
                                Term const &Added) {
  Handle<AReset> &Group = groups[Key];
  if (!Group)
    Group = Handle<AReset>(new AReset());
  Group->resetValues.insert(Value);
  Group->valueIncrements[Value].insert(Added);
  Group->addedTerms.insert(Added);
}

void TheBound3::XResets::insert(Term const &Key,
                                Handle<AReset const> const &Given) {
  Handle<AReset> &Group = groups[Key];
  if (!Group)
    Group = Handle<AReset>(new AReset());
  if (Group.get() == Given.get())
    return;
  Group->resetValues.insert(Given->resetValues.begin(),
                            Given->resetValues.end());
  Group->addedTerms.insert(Given->addedTerms.begin(), Given->addedTerms.end());
  for (Term const &Value : Given->resetValues) {
    auto Found = Given->valueIncrements.find(Value);
    if (Found != Given->valueIncrements.end())
      Group->valueIncrements[Value].insert(Found->second.begin(),
                                           Found->second.end());
  }
}

} // namespace library
} // namespace mirzel
