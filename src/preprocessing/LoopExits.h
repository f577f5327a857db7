//===- LoopExits.h - Where a loop is left ------------------------*- C++
//-*-===//
//
// Whether a loop is left only at its own test, or also from its body: the
// last pass of a do-while, a break or a return. A pass of the second kind
// runs the body without coming back along a back edge.
//
//===----------------------------------------------------------------------===//

#ifndef MIRZEL_PREPROCESSING_LOOPEXITS_H
#define MIRZEL_PREPROCESSING_LOOPEXITS_H

namespace llvm {
class Loop;
} // namespace llvm

namespace mirzel {

/// Whether a pass through L may leave it from its body rather than at its
/// own test: a branch out of L that is not the test of the loop statement
/// (whose source location clang records in the loop's metadata); without
/// that location, a way out elsewhere than at the header, or after the
/// header did more than test. Such a pass runs the body once more than L's
/// back edges count, and enters the loops inside L on its way.
bool isLeftInBody(llvm::Loop const *L);

} // namespace mirzel

#endif // MIRZEL_PREPROCESSING_LOOPEXITS_H
