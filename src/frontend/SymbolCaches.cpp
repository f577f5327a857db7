//===- SymbolCaches.cpp - Function symbols made once per analysis ---------===//

#include "frontend/LLVMXProgramCreator2.h"

#include <vector>

using namespace mirzel::library;

namespace mirzel {
namespace LLVMInterface {

// Creates function symbols on first request and keeps them in maps of the program creator, so that
// repeated requests for the same types return the same symbol.
Handle<XVariable const>
LLVMXProgramCreator2::getAdditionalArgumentFunction(XType const *First,
                                                    XType const *Second) {
  // The order of the types counts: (A, B) and (B, A) have separate entries, and First is also the
  // result type.
  Handle<XVariable const> &Symbol = additionalArgumentFunctions[First][Second];
  if (!Symbol) {
    std::vector<XType const *> Parameters{First, Second};
    Symbol = XVariable::create(typeManager.getFunctionType(Parameters.begin(),
                                                           Parameters.end(),
                                                           First, false),
                               true, "AdditionalArgument");
  }
  return Symbol;
}

Handle<XVariable const>
LLVMXProgramCreator2::getLVarUpdateFunction(XType const *T) {
  // A missing key leaves an empty handle in the map, which the assignment below fills through the
  // reference.
  Handle<XVariable const> &Symbol = lVarUpdateFunctions[T];
  if (!Symbol)
    Symbol = XVariable::create(typeManager.getFunctionType(T, T, false), true,
                               "LVarUpdate");
  return Symbol;
}

} // namespace LLVMInterface
} // namespace mirzel
