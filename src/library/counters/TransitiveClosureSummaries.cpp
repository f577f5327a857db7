//===- TransitiveClosureSummaries.cpp - Closure summaries of inner loops --===//
//
// The alternative to the summaries of Summaries.cpp: an inner loop K is
// summarised by the reflexive transitive closure of the size-change
// relations of its loop paths, a one-location system whose relations each
// describe zero or more iterations of K. Every closure relation becomes one
// set of conditions of the outer transition's guard. Only the configuration
// fields useTCSummary and forceTCSummary select it.
//
//===----------------------------------------------------------------------===//

#include "library/counters/CounterSystemCreator.h"

#include "common/MirzelConfig.h"
#include "library/solver/SMTContext.h"
#include "library/terms/XTerms.h"

#include "llvm/Support/raw_ostream.h"

using namespace mirzel;
using namespace mirzel::library;

namespace {

/// u may be read at K: defined everywhere, or before K.
bool usableAt(Handle<XTerm const> const &U, IsDefined &DefinedAtK) {
  return U && (U->isDefinedEverywhere() || DefinedAtK.check(U));
}

bool isBoolean(XVariable const &V) {
  return V.getType() && V.getType()->getSubClassId() == XType::BooleanTypeId;
}

} // namespace

Handle<SizeChangeSystem const>
CounterSystemCreator::computeSummaryTC(XControlLocation const *K) {
  MirzelConfig const *Config = getMirzelConfig();
  IsDefined DefinedAtK(K, nullptr, true, shadowEnvironment);

  // The norm candidates: K's variables (with their sums and differences when
  // asked), and the values K's own steps may reset a variable to.
  SizeChangeSystem::TermSet Candidates;
  std::vector<Handle<XVariable const>> Numeric;
  for (Handle<XVariable const> const &V : K->variables)
    if (!isBoolean(*V))
      Numeric.push_back(V);
  for (std::size_t I = 0; I < Numeric.size(); ++I) {
    Candidates.insert(Numeric[I]);
    if (!Config->useSumOfIndVarsInTC)
      continue;
    XType const *Integer = typeManager.getIntegerType();
    for (std::size_t J = I; J < Numeric.size(); ++J) {
      Candidates.insert(XACExpr::createSum(Integer, Numeric[I], Numeric[J]));
      Candidates.insert(XBinaryOpExpr::create(Integer, XBinaryOpExpr::DIFF,
                                              Numeric[I], Numeric[J],
                                              XBinaryOpExpr::NONE));
    }
  }
  auto FromK = K->incomingSubstitutions.find(K);
  if (FromK != K->incomingSubstitutions.end())
    for (Handle<XSubstitution const> const &S : FromK->second)
      for (auto const &Binding : *S)
        if (usableAt(Binding.second, DefinedAtK))
          Candidates.insert(Binding.second);

  Handle<StandardSizeChangeSystem> S =
      StandardSizeChangeSystem::create(K->variables.begin(), K->variables.end(),
                                       Candidates.begin(), Candidates.end());
  if (Config->debugLevel > 0)
    llvm::outs() << "going to abstract transition system of loop ?"
                 << " name "
                 << " for tc computation\n";
  SizeChangeSystem::ProgramLocation *P = S->createProgramLocation().first;
  // Contexts of their own: the closure's questions stay out of the builder's
  // cache.
  SMTContextManager Contexts;
  InstantiatorManager Instantiators(memoryState);

  llvm::outs() << "going to compute sc ab\n";
  unsigned N = 0;
  for (Handle<XPath const> const &LP : K->getIncomingPaths(K)) {
    ++N;
    Handle<XSubstitution const> Step =
        LP->substitution ? LP->substitution->getSubstitution(K)
                         : Handle<XSubstitution const>();
    // A path without an update of K leaves every variable as it was.
    if (!Step)
      Step = XSubstitution::create();
    checkTime(" abstracting TS to SCS for tc computation");

    Handle<SizeChangeRelation> R = SizeChangeRelation::create();
    Handle<XTermInstantiator> I = Instantiators.getStepInstantiator(Step);
    Handle<SMTContext> Context = Contexts.getSMTContext(LP->conditions);
    for (Handle<XTerm const> const &T : Candidates) {
      if (Config->debugLevel > 1)
        llvm::outs() << "GETTING SIZECHANGE START\n";
      // A value the step cannot give leaves the candidate without a kind.
      if (Handle<XTerm const> After = I->apply(T))
        R->addSizeChange(
            T, Context->getSizeChange(T, After, memoryState, nullptr));
      if (Config->debugLevel > 1)
        llvm::outs() << "GETTING SIZECHANGE END\n";
    }
    for (auto const &Binding : *Step) {
      if (!usableAt(Binding.second, DefinedAtK))
        continue;
      if (Binding.second == Handle<XTerm const>(Binding.first))
        R->addSizeChange(Binding.first, SizeChangeSystem::eq);
      else
        R->addSizeChange(Binding.first, Binding.second, SizeChangeSystem::eq);
    }
    addGuardsToSCR(LP->conditions, R, Context);
    if (Config->debugLevel > 0) {
      llvm::outs() << "abstracting transition " << N
                   << " for tc computation\nresult:\n";
      R->print();
      llvm::outs() << "--\n";
    }
    S->addTransition(P, P, R);
  }
  llvm::outs() << "finished sc ab\n";

  Handle<StandardSizeChangeSystem> T = S->getReflexiveTransitiveClosure();
  if (Config->debugLevel > 0) {
    llvm::outs() << "computed transitive closure:\n";
    T->print();
  }
  llvm::outs() << "finished computeSummaryTC\n";
  return T;
}

void CounterSystemCreator::addSizeChangeRelationToConditionSet(
    Handle<XConditionSet> C, Handle<SizeChangeRelation const> Relation,
    XPathSubstitutor2 &Substitutor) {
  // A term t stands for its value after the inner loop, P(t) for its value
  // when the outer path enters it.
  auto Compare = [&](SizeChangeSystem::TermSet const &Kind,
                     XCmpExpr::OpCodes Op) {
    for (Handle<XTerm const> const &T : Kind)
      if (Handle<XTerm const> OnEntry = Substitutor.visitXTerm(T))
        C->insert(XCmpExpr::create(Op, T, OnEntry));
  };
  Compare(Relation->gt, XCmpExpr::GT);
  Compare(Relation->ge, XCmpExpr::GE);
  Compare(Relation->lt, XCmpExpr::LT);
  Compare(Relation->le, XCmpExpr::LE);
  Compare(Relation->eq, XCmpExpr::EQ);
  // A cross pair (t, u) of a kind says t k u: a ge partner is a lower bound,
  // an le partner an upper bound. The partners are values the loop does not
  // change, so they are taken as they are.
  auto Cross = [&](SizeChangeSystem::CrossMap const &Pairs,
                   XCmpExpr::OpCodes Op) {
    for (auto const &Pair : Pairs)
      C->insert(XCmpExpr::create(Op, Pair.first, Pair.second));
  };
  Cross(Relation->gtcross, XCmpExpr::GT);
  Cross(Relation->gecross, XCmpExpr::GE);
  Cross(Relation->ltcross, XCmpExpr::LT);
  Cross(Relation->lecross, XCmpExpr::LE);
  Cross(Relation->eqcross, XCmpExpr::EQ);
  for (Handle<XTerm const> const &G : Relation->guards)
    if (Handle<XTerm const> OnEntry = Substitutor.visitXTerm(G))
      C->insert(OnEntry);
}
