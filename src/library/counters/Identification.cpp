//===- Identification.cpp - Inner-loop variables identified with outer ----===//
//
// A loop path of L that passes the header of an inner loop X gives X's
// variables their entry values. A variable v of X that starts from the
// value of a variable w of L, and whose final value w takes at the end of
// the path, carries w through the inner loop: v is identified with w. The
// transitions of X are then repeated under these identifications, so that
// termination and bounds of X can speak of L's variables.
//
//===----------------------------------------------------------------------===//

#include "library/counters/CounterSystemCreator.h"

#include "common/MirzelConfig.h"
#include "library/counters/PathSubstitutors.h"
#include "library/program/HasSubTermChecker.h"
#include "library/terms/XTerms.h"

#include "llvm/Support/Casting.h"
#include "llvm/Support/raw_ostream.h"

#include <map>
#include <utility>

using namespace mirzel;
using namespace mirzel::library;

namespace {

bool isIntegerKind(XType const *T) {
  return T->getSubClassId() == XType::IntegerTypeId ||
         T->getSubClassId() == XType::UnsignedIntegerTypeId;
}

/// Only integers and pointers are identified.
bool mayBeIdentified(XType const *T) {
  return T && (isIntegerKind(T) || T->getSubClassId() == XType::PointerTypeId);
}

bool isVariable(Handle<XTerm const> const &T,
                Handle<XVariable const> const &V) {
  return T.get() == V.get() || T->compare(V) == 0;
}

/// Whether T is V moved by amounts without V: V, V + a, V - a, nested.
bool translates(Handle<XTerm const> const &T,
                Handle<XVariable const> const &V) {
  if (isVariable(T, V))
    return true;
  HasSubTermChecker WithoutV(V);
  if (auto const *Sum = llvm::dyn_cast<XACExpr>(T.get())) {
    if (Sum->getOpCode() != XACExpr::SUM)
      return false;
    int Moved = 0;
    for (Handle<XTerm const> const &Operand : Sum->getOperands())
      if (!WithoutV.check(Operand)) {
        if (!translates(Operand, V))
          return false;
        ++Moved;
      }
    return Moved == 1;
  }
  if (auto const *Diff = llvm::dyn_cast<XBinaryOpExpr>(T.get()))
    return Diff->getOpCode() == XBinaryOpExpr::DIFF &&
           translates(Diff->getLeft(), V) && WithoutV.check(Diff->getRight());
  return false;
}

} // namespace

bool CounterSystemCreator::identifies(
    Handle<XVariable const> V, Handle<XTerm const> T, XControlLocation const *X,
    XControlLocation const *L, Handle<XPathSubstitution const> const &PS,
    Handle<XSubstitution const> const &AtL, XPathSubstitutor &ToStart,
    bool WithholdIdentification, Handle<XVariable const> &Outer,
    Handle<XTerm const> &EntryValue) {
  XType const *Type = V->getType();
  if (!mayBeIdentified(Type) || WithholdIdentification ||
      getMirzelConfig()->neverIdentify || !T)
    return false;

  // The entry value over the values at the start of the path, and the outer
  // variable it comes from.
  Handle<XTerm const> Entry = ToStart.apply(T);
  if (!Entry)
    return false;
  nearestDefinedVariable->reset(Type);
  nearestDefinedVariable->visitXTerm(Entry);
  Handle<XVariable const> W = nearestDefinedVariable->getResult();
  if (!W)
    return false;
  if (W->getType()->compare(Type) != 0 &&
      !(isIntegerKind(W->getType()) && isIntegerKind(Type)))
    return false;
  Handle<XProgram const> Program = program();
  auto Defined = Program->variableLocations.find(W);
  if (Defined == Program->variableLocations.end() || Defined->second != L)
    return false;

  // W's new value, read back at X: it must come from V.
  Handle<XTerm const> NewValue = AtL->map(W);
  if (!NewValue)
    NewValue = W;
  XPathSubstitutor AtX(PS, X, Program, memoryState, true);
  Handle<XTerm const> AtXValue = AtX.apply(NewValue);
  if (!AtXValue)
    return false;
  nearestDefinedVariable->reset(Type);
  nearestDefinedVariable->visitXTerm(AtXValue);
  if (nearestDefinedVariable->getResult() != V)
    return false;
  // X's identified transitions step W after the path's own update, which
  // reads V at X's entry value: W's new value must move with V, else the
  // steps V takes in X reach W otherwise (halved, negated) than they do.
  if (!translates(AtXValue, V))
    return false;
  // Only a copy of W carries it: with v entered at W + 1 (w++ before the
  // inner loop), X's first run starts from another value than the
  // identified loop's, and its transitions over W would miss that change.
  if (Entry->compare(W) != 0)
    return false;
  Outer = W;
  EntryValue = Entry;
  return true;
}

CounterSystemCreator::PathStep CounterSystemCreator::identifyInnerLoopVariables(
    XControlLocation const *L, Handle<XPath const> P, bool StillNeedsUnrolling,
    bool WithholdIdentification, UnrolledIteration const &Unrolled) {
  MirzelConfig const *Config = getMirzelConfig();
  Handle<XProgram const> Program = program();
  Handle<XPathSubstitution const> PS = P->substitution;
  if (!PS)
    PS = XPathSubstitution::create();
  XPathSubstitutor ToStart(PS, L, Program, memoryState, false);
  Handle<XSubstitution const> AtL = PS->getSubstitution(L);
  if (!AtL)
    AtL = XSubstitution::create();

  PathStep Step;
  Step.unrolled = Unrolled;
  Step.update = XSubstitution::create();
  for (auto const &Binding : *AtL)
    Step.update->insert(Binding.first, Binding.second);
  // Outer variable -> its identified inner variables with their entry values.
  std::map<Handle<XVariable const>, Handle<XSubstitution>> IdentifiedValues;
  MirzelResult::LoopResult *Entry = loopResult(L);

  for (auto const &Location : PS->substitutions) {
    checkTime(" iterating over path substitutions");
    XControlLocation const *X = Location.first;
    if (X == L || !isLoopLocation(X))
      continue;
    if (Entry)
      if (MirzelResult::LoopResult *Inner = loopResult(X))
        Entry->innerLoopsWithPaths.insert(Inner);

    bool CarriesIteration = X == Unrolled.loop && Unrolled.entryValues;
    Handle<XSubstitution> Identification = XSubstitution::create();
    // Whether this path starts a variable of X from a value it identifies
    // with no variable of L (w + 1, a parameter), where another path may
    // identify the variable with one.
    bool LeavesUnidentified = false;
    if (Handle<XSubstitution const> SX = Location.second)
      for (auto const &Binding : *SX) {
        Handle<XVariable const> V = Binding.first;
        Handle<XTerm const> T = Binding.second;
        Handle<XVariable const> W;
        Handle<XTerm const> EntryValue;
        if (identifies(V, T, X, L, PS, AtL, ToStart, WithholdIdentification, W,
                       EntryValue)) {
          Identification->insert(V, W);
          Handle<XSubstitution> &Values = IdentifiedValues[W];
          if (!Values)
            Values = XSubstitution::create();
          Values->insert(V, EntryValue);
        } else {
          if (!WithholdIdentification) {
            if (!CarriesIteration)
              LeavesUnidentified = true;
            else if (Handle<XTerm const> Start = Unrolled.entryValues->map(V))
              otherStarts[X].emplace_back(V, Start);
          }
          if (Config->debugLevel > 1)
            llvm::outs() << " not identifying " << Handle<XTerm const>(V)
                         << "with >>" << T << "<<\n";
        }
        variables.insert(V);
        if (!CarriesIteration)
          Step.update->insert(V, T);
      }
    // The carried iteration is one of X's own: X's variables start over from
    // their values before it, so that X's norms count it.
    if (CarriesIteration)
      for (auto const &Binding : *Unrolled.entryValues) {
        variables.insert(Binding.first);
        Step.update->insert(Binding.first, Binding.second);
      }

    // Identifications of X: those of L carried on through X. The
    // whole-function root has no transitions of its own to repeat.
    if (!(Config->enableBackwardSubstitution && L == location)) {
      auto OfL = identificationsOfLocation.find(L);
      if (OfL != identificationsOfLocation.end() && !OfL->second.empty()) {
        IdentificationSet &OfX = identificationsOfLocation[X];
        for (Handle<XSubstitution const> const &Sigma : OfL->second) {
          if (Identification->empty()) {
            OfX.insert(Sigma);
            continue;
          }
          SubstitutionJoin Join(
              Sigma, XTermInstantiator2::create(Sigma, memoryState, false));
          OfX.insert(Join.apply(Identification));
        }
      } else if (!Identification->empty() || LeavesUnidentified) {
        // Entered here with none of its variables identified, X runs over
        // its own variables as well: its transitions over the others' would
        // miss where this path starts them.
        identificationsOfLocation[X].insert(Identification);
      }
    }

    // The summary of X, when X's results reach L.
    if (Config->disalbeSummary || !P->loopsOnPath || !P->loopsOnPath->count(X))
      continue;
    auto Flows = dataFlowInto.find(L);
    if (Flows == dataFlowInto.end() || !Flows->second.count(X))
      continue;
    if (Config->forceTCSummary ||
        (Config->useTCSummary && StillNeedsUnrolling)) {
      auto Known = summariesTC.find(X);
      if (Known == summariesTC.end())
        Known =
            summariesTC.insert(std::make_pair(X, computeSummaryTC(X))).first;
      Step.transitiveClosureSummaries.push_back(Known->second);
    } else if (Location.second) {
      addSummaryToSet(getSummary(X), Step.summaryTerms, Location.second);
    }
  }

  Step.stepSubstitution = XSubstitution::create();
  for (auto const &Binding : *Step.update) {
    auto Identified = IdentifiedValues.find(Binding.first);
    if (Identified == IdentifiedValues.end() || !Binding.second) {
      Step.stepSubstitution->insert(Binding.first, Binding.second);
      continue;
    }
    Handle<XTermInstantiator2> Instantiate =
        XTermInstantiator2::create(Identified->second, memoryState, true);
    Step.stepSubstitution->insert(Binding.first,
                                  Instantiate->apply(Binding.second));
  }
  return Step;
}
