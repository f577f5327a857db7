//===- ArtificialXTerms.cpp - Function terms the analyses invent ----------===//

#include "library/program/ArtificialXTerms.h"

#include "library/terms/XAccessExprs.h"

#include "llvm/Support/Casting.h"

#include <vector>

using namespace mirzel::library;

namespace {

/// Whether T is a variable or a loaded variable whose bare name is Name.
bool isVariableNamed(XTerm const *T, char const *Name) {
  // The null test has to come first because llvm::isa must not be given a null pointer. An empty
  // handle therefore just fails to match.
  return T && llvm::isa<XVariable>(T) && T->getName(false, false) == Name;
}

/// The application T if it applies a symbol named Name, else null.
XFunctionApp const *applicationOf(XTerm const *T, char const *Name) {
  // The _or_null form lets the predicates below pass on whatever get() returns, so they answer
  // false for an empty handle.
  auto const *App = llvm::dyn_cast_or_null<XFunctionApp>(T);
  return App && isVariableNamed(App->getFunction().get(), Name) ? App : nullptr;
}

// Takes the result of applicationOf directly: null, meaning another kind of term or another name,
// gives false just as a wrong argument count does.
bool hasArguments(XFunctionApp const *App, std::size_t Count) {
  return App && App->getArguments().size() == Count;
}

} // namespace

ArtificialXTerms::ArtificialXTerms(XTypeManager &TypeManager)
    : typeManager(TypeManager) {}

// Returns the same symbol for repeated requests with one function type. The key is the type alone
// and Name is used only on a miss, so each cache has to serve a single name; sharing one between
// "Range" and "Array" could hand back the wrong symbol.
Handle<XVariable const>
ArtificialXTerms::getFunctionVariable(SymbolCache &Cache, XType const *Type,
                                      std::string const &Name) {
  auto It = Cache.find(Type);
  if (It != Cache.end())
    return It->second;
  Handle<XVariable const> Symbol = XVariable::create(Type, true, Name);
  Cache.emplace(Type, Symbol);
  return Symbol;
}

// T must not be empty, since its type becomes the parameter type. Terms of different types thus
// get different "Depth" symbols, and isDepth recognises them all by name and the single argument.
Handle<XTerm const> ArtificialXTerms::createDepth(Handle<XTerm const> T) {
  XType const *FunType = typeManager.getFunctionType(
      T->getType(), typeManager.getIntegerType(), false);
  Handle<XVariable const> Symbol =
      getFunctionVariable(depthFunctions, FunType, "Depth");
  return XFunctionApp::create(Symbol, T);
}

// Both parameters are declared as integers, but the result has the type of A; the type of B is not
// consulted.
Handle<XTerm const> ArtificialXTerms::createRange(Handle<XTerm const> A,
                                                  Handle<XTerm const> B) {
  XType const *Int = typeManager.getIntegerType();
  std::vector<XType const *> Params{Int, Int};
  XType const *FunType = typeManager.getFunctionType(
      Params.begin(), Params.end(), A->getType(), false);
  Handle<XVariable const> Symbol =
      getFunctionVariable(rangeFunctions, FunType, "Range");
  std::vector<Handle<XTerm const>> Args{A, B};
  return XFunctionApp::create(Symbol, Args.begin(), Args.end(),
                              Handle<XMemoryState>());
}

// The element type is part of the function type, so one array type read with two element types
// gives two symbols. The argument order is array, lower bound, upper bound, and isArray expects
// exactly these three.
Handle<XTerm const> ArtificialXTerms::createArray(Handle<XTerm const> A,
                                                  XType const *ElementType,
                                                  Handle<XTerm const> Lower,
                                                  Handle<XTerm const> Upper) {
  XType const *Int = typeManager.getIntegerType();
  std::vector<XType const *> Params{A->getType(), Int, Int};
  XType const *FunType = typeManager.getFunctionType(
      Params.begin(), Params.end(), ElementType, false);
  Handle<XVariable const> Symbol =
      getFunctionVariable(arrayFunctions, FunType, "Array");
  std::vector<Handle<XTerm const>> Args{A, Lower, Upper};
  return XFunctionApp::create(Symbol, Args.begin(), Args.end(),
                              Handle<XMemoryState>());
}

Handle<XTerm const> ArtificialXTerms::createSet(TermSet const &Elements,
                                                XType const *Type) {
  // A set that already covers the elements is returned unchanged, and then Type plays no part.
  if (Handle<XTerm const> Existing = findCoincidingArgSet(Elements))
    return Existing;
  // Parameter types are collected in the iteration order of Elements, the same order in which the
  // arguments are passed below. Two integers and three integers give different function types and
  // so separate symbols.
  std::vector<XType const *> Params;
  for (Handle<XTerm const> const &E : Elements)
    Params.push_back(E->getType());
  XType const *FunType =
      typeManager.getFunctionType(Params.begin(), Params.end(), Type, false);
  Handle<XVariable const> Symbol =
      getFunctionVariable(setFunctions, FunType, "Set");
  return XFunctionApp::create(Symbol, Elements.begin(), Elements.end(),
                              Handle<XMemoryState>());
}

// Looks for a "Set" term among Elements that can stand for the whole. With the elements _.2 and
// Set(x, _.2), Field becomes 2, the set has an argument with field 2, and that set is the result.
// An element that is neither such a field access nor a set ends the search with an empty handle.
Handle<XTerm const>
ArtificialXTerms::findCoincidingArgSet(TermSet const &Elements) const {
  long Field = -1;
  Handle<XTerm const> SetTerm;
  for (Handle<XTerm const> const &E : Elements) {
    if (isRecursiveDataStructureExploration(E))
      Field = llvm::cast<XTupleAccess>(E.get())->getFieldNumber();
    else if (isSet(E))
      SetTerm = E;
    else
      return Handle<XTerm const>();
  }
  // Both kinds must be present: field accesses alone, sets alone or no elements at all make
  // createSet build a new term.
  if (Field == -1 || !SetTerm)
    return Handle<XTerm const>();
  auto const *App = llvm::cast<XFunctionApp>(SetTerm.get());
  // Arguments are matched by field number only, so the bases may differ: field 2 of "_" matches
  // field 2 of an element of "Deref"("_").
  for (Handle<XTerm const> const &A : App->getArguments())
    if (isRecursiveDataStructureExploration(A) &&
        llvm::cast<XTupleAccess>(A.get())->getFieldNumber() == Field)
      return SetTerm;
  return Handle<XTerm const>();
}

bool ArtificialXTerms::isDeref(Handle<XTerm const> T) const {
  return hasArguments(applicationOf(T.get(), "Deref"), 1);
}

bool ArtificialXTerms::isMinMax(Handle<XTerm const> T) const {
  return hasArguments(applicationOf(T.get(), "Max"), 1) ||
         hasArguments(applicationOf(T.get(), "Min"), 1);
}

bool ArtificialXTerms::isDepth(Handle<XTerm const> T) const {
  return hasArguments(applicationOf(T.get(), "Depth"), 1);
}

// The argument count is left open because createSet applies "Set" to however many elements it is
// given, even none.
bool ArtificialXTerms::isSet(Handle<XTerm const> T) const {
  return applicationOf(T.get(), "Set") != nullptr;
}

// Checks the name only, so a true answer does not promise the two arguments createRange supplies.
bool ArtificialXTerms::isRange(Handle<XTerm const> T) const {
  return applicationOf(T.get(), "Range") != nullptr;
}

bool ArtificialXTerms::isArray(Handle<XTerm const> T) const {
  return hasArguments(applicationOf(T.get(), "Array"), 3);
}

// Goes by the name alone; the variable's type is not looked at.
bool ArtificialXTerms::isPointerSubstitution(Handle<XTerm const> T) const {
  return isVariableNamed(T.get(), "_");
}

bool ArtificialXTerms::isRecursiveDataStructureExploration(
    Handle<XTerm const> T) const {
  auto const *Field = llvm::dyn_cast_or_null<XTupleAccess>(T.get());
  if (!Field)
    return false;
  XTerm const *Base = Field->getBase().get();
  if (isVariableNamed(Base, "_"))
    return true;
  // A field of an element of "Deref"("_") is a field of "_" as well.
  auto const *Element = llvm::dyn_cast_or_null<XArrayAccess>(Base);
  if (!Element || !isDeref(Element->getBase()))
    return false;
  // isDeref has established an application with exactly one argument, so the cast and front() need
  // no further test. The index of the array access is ignored.
  auto const *Deref = llvm::cast<XFunctionApp>(Element->getBase().get());
  return isPointerSubstitution(Deref->getArguments().front());
}
