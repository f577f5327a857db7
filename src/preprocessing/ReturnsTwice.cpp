//===- ReturnsTwice.cpp - Calls that may return more than once ------------===//

#include "preprocessing/ReturnsTwice.h"

#include "llvm/ADT/StringSwitch.h"
#include "llvm/IR/Function.h"
#include "llvm/IR/InstIterator.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/IntrinsicInst.h"

namespace mirzel {
namespace LLVMPreprocessing {

namespace {

bool isReturnsTwiceName(llvm::StringRef Name) {
  // The C library's entry points carry one or two underscores (_setjmp,
  // __sigsetjmp, __vfork).
  return llvm::StringSwitch<bool>(Name.ltrim('_'))
      .Cases("setjmp", "sigsetjmp", "qsetjmp", "setjmp_syscall", true)
      .Cases("savectx", "vfork", "getcontext", true)
      .Default(false);
}

} // namespace

bool mayReturnTwice(llvm::CallBase const &Call) {
  // Asks the call site and the declaration of a direct callee alike.
  if (Call.hasFnAttr(llvm::Attribute::ReturnsTwice))
    return true;
  // __builtin_setjmp, which LLVM 14 does not mark.
  if (auto const *Intrinsic = llvm::dyn_cast<llvm::IntrinsicInst>(&Call))
    return Intrinsic->getIntrinsicID() == llvm::Intrinsic::eh_sjlj_setjmp;
  auto const *Callee = llvm::dyn_cast<llvm::Function>(
      Call.getCalledOperand()->stripPointerCasts());
  return Callee && isReturnsTwiceName(Callee->getName());
}

llvm::CallBase const *findReturnsTwiceCall(llvm::Function const &F) {
  for (llvm::Instruction const &I : llvm::instructions(F))
    if (auto const *Call = llvm::dyn_cast<llvm::CallBase>(&I))
      if (mayReturnTwice(*Call))
        return Call;
  return nullptr;
}

} // namespace LLVMPreprocessing
} // namespace mirzel
