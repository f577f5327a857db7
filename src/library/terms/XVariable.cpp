//===- XVariable.cpp - Program variables ----------------------------------===//

#include "library/terms/XVariable.h"
#include "library/terms/PrintedNames.h"

#include "common/GlobalFunctions.h"

#include <cctype>

using namespace mirzel;
using namespace mirzel::library;

XVariable::XVariable(SubClassId kind, XType const *type, bool definedEverywhere,
                     unsigned hashContribution, std::string name)
    : XMemoryObject(kind, type, definedEverywhere, hashContribution),
      name(std::move(name)) {}

XVariable::XVariable(XType const *type, bool definedEverywhere,
                     std::string name, bool wholeName)
    : XMemoryObject(XVariableId, type, definedEverywhere, 0),
      name(std::move(name)), wholeName(wholeName) {
  // The identity (the creation number) stands in for the address, both in
  // the hash and in a missing name.
  addToHashValue(static_cast<unsigned>(getCreationNumber()));
  if (this->name.empty())
    this->name = numberedName();
}

Handle<XVariable> XVariable::create(XType const *type, bool definedEverywhere,
                                    std::string name, bool wholeName) {
  return Handle<XVariable>(
      new XVariable(type, definedEverywhere, std::move(name), wholeName));
}

Handle<XVariable> XVariable::createNullPointer(XType const *type) {
  Handle<XVariable> V = create(type, false, "ConstantNullPointer");
  V->nullPointer = true;
  return V;
}

namespace {

std::string printedPart(std::string const &Name) {
  std::size_t Dot = Name.find('.');
  if (Dot == std::string::npos)
    return Name;
  // The pieces of a structure or array that LLVM split into scalars
  // ("r.sroa.0", "r.sroa.4") are values of their own: each keeps its number.
  static std::string const Piece = ".sroa.";
  if (Name.compare(Dot, Piece.size(), Piece) == 0)
    return Name.substr(0, Name.find('.', Dot + Piece.size()));
  return Name.substr(0, Dot);
}

} // namespace

std::string mirzel::library::printedVariableName(std::string const &Name) {
  std::string Printed = printedPart(Name);
  // LLVM's names may hold any character ("atomic-load"); in a bound one
  // such as "-" would read as an operator, a blank would end the name.
  static std::string const Breaking = "+-*/%()[],;:<>=!&|^~\"'";
  for (char &C : Printed)
    if (Breaking.find(C) != std::string::npos ||
        !std::isgraph(static_cast<unsigned char>(C)))
      C = '_';
  return Printed;
}

int XVariable::_compare(XTerm const *other) const {
  uint64_t a = getCreationNumber(), b = other->getCreationNumber();
  return a < b ? -1 : (a > b ? 1 : 0);
}

std::string XVariable::getStrExpr(bool, bool) const { return ""; }

std::string XVariable::getStrExprFlattened(int level, bool) const {
  if (level <= 0)
    return numberedName();
  if (level == 1)
    return name;
  if (nullPointer)
    return "0";
  if (wholeName)
    return name;
  return printedVariableName(name);
}

std::string XVariable::getName(bool withType, bool) const {
  if (withType)
    return name + "::" + getType()->toString();
  return name;
}

std::string XVariable::toString(bool, bool) const {
  return "(define " + name + ")::" + getType()->toString();
}
