//===- ReturnsTwice.h - Calls that may return more than once ----*- C++ -*-===//
//
// A call to setjmp and the like returns once when it is made and again each
// time control jumps back to it (longjmp, a second process after vfork,
// setcontext). The control-flow graph has no edge for that return, so the
// loops of a function that makes such a call may be entered, and left,
// along paths the analysis never sees.
//
//===----------------------------------------------------------------------===//

#ifndef MIRZEL_PREPROCESSING_RETURNSTWICE_H
#define MIRZEL_PREPROCESSING_RETURNSTWICE_H

namespace llvm {
class CallBase;
class Function;
} // namespace llvm

namespace mirzel {
namespace LLVMPreprocessing {

/// Whether Call may return twice: it or its callee's declaration is marked
/// returns_twice, it is the setjmp intrinsic, or its callee is of the setjmp
/// family by name, whatever leading underscores it has: setjmp, sigsetjmp,
/// qsetjmp, setjmp_syscall, savectx, vfork and getcontext.
bool mayReturnTwice(llvm::CallBase const &Call);

/// The first call of F, in the order of its blocks, that may return twice;
/// null where there is none.
llvm::CallBase const *findReturnsTwiceCall(llvm::Function const &F);

} // namespace LLVMPreprocessing
} // namespace mirzel

#endif // MIRZEL_PREPROCESSING_RETURNSTWICE_H
