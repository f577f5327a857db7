//===- IsDefinedBeforeOrNotLocal.cpp - Terms settled at a start location --===//

#include "frontend/IsDefinedBeforeOrNotLocal.h"

#include "library/terms/XTerms.h"

namespace mirzel {
namespace library {

namespace {
/// The name the value translation gives to values it cannot express.
bool isUnkown(XVariable const &V) { return V.getVarName() == "unkown"; }
} // namespace

IsDefinedBeforeOrNotLocal::~IsDefinedBeforeOrNotLocal() = default;

bool IsDefinedBeforeOrNotLocal::visitXTerm(Handle<XTerm const> T) {
  return _visitXTerm(T);
}

bool IsDefinedBeforeOrNotLocal::visitXConstant(Handle<XConstant const>) {
  return true;
}

bool IsDefinedBeforeOrNotLocal::visitXVariable(Handle<XVariable const> T) {
  // A missing or null shadow entry leaves V as T itself; from here on only V is judged, so a
  // shadow variable takes the verdict of the one it shadows.
  Handle<XVariable const> V = T;
  if (shadowEnvironment) {
    auto Shadowed = shadowEnvironment->shadowedVariables.find(T);
    if (Shadowed != shadowEnvironment->shadowedVariables.end() &&
        Shadowed->second)
      V = Shadowed->second;
  }

  // D stays null without a location, without a program, or when V has no entry. The return for a
  // null D therefore also guards the dereference of location->program further down.
  XControlLocation const *D = nullptr;
  if (location && location->program) {
    auto const &Defining = location->program->variableLocations;
    auto Found = Defining.find(V);
    if (Found != Defining.end())
      D = Found->second;
  }
  if (!D)
    return V->isDefinedEverywhere() && !isUnkown(*V);
  // Tested ahead of dominance, so an "unkown" value of the start location fails even if that
  // location is listed among those it dominates.
  if (D == location)
    return !isUnkown(*V);
  auto const &Dominance = location->program->dominatedLocations;
  auto Dominated = Dominance.find(D);
  if (Dominated != Dominance.end() && Dominated->second.count(location))
    return true;
  return !isUnkown(*V);
}

} // namespace library
} // namespace mirzel
