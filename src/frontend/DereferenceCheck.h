//===- DereferenceCheck.h - Recognising reads through a pointer -*- C++ -*-===//
//
// The memory model reads the memory behind a pointer p as Deref(p)[i]. The
// pointer rewriters and the memory-constraint visitors must tell such a read
// from any other application, and they do it by the identity of the memory
// manager's dereference function, not by its name.
//
//===----------------------------------------------------------------------===//

#ifndef MIRZEL_FRONTEND_DEREFERENCECHECK_H
#define MIRZEL_FRONTEND_DEREFERENCECHECK_H

#include "frontend/LLVMXProgramCreator2.h"
#include "library/terms/XTerms.h"

namespace mirzel {
namespace LLVMInterface {

inline bool isPointerType(library::XType const *T) {
  return T && T->getSubClassId() == library::XType::PointerTypeId;
}

inline bool isIntegerType(library::XType const *T) {
  return T && (T->getSubClassId() == library::XType::IntegerTypeId ||
               T->getSubClassId() == library::XType::UnsignedIntegerTypeId);
}

/// The pointer that App reads through when App applies the memory manager's
/// dereference function of its first argument's type to that argument; else
/// the empty handle.
inline Handle<library::XTerm const>
getDereferencedPointer(LLVMXProgramCreator2 &Creator,
                       library::XFunctionApp const &App) {
  if (App.getArguments().empty())
    return Handle<library::XTerm const>();
  Handle<library::XTerm const> const &Argument = App.getArguments().front();
  auto const *Pointer =
      llvm::dyn_cast_or_null<library::XPointerType>(Argument->getType());
  if (!Pointer)
    return Handle<library::XTerm const>();
  Handle<library::XVariable> Deref =
      Creator.memoryManager->getDerefFunction(Pointer);
  if (App.getFunction().get() !=
      static_cast<library::XTerm const *>(Deref.get()))
    return Handle<library::XTerm const>();
  return Argument;
}

} // namespace LLVMInterface
} // namespace mirzel

#endif // MIRZEL_FRONTEND_DEREFERENCECHECK_H
