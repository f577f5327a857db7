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
/// own test. The control flow decides which exits may be the test: one
/// from a block that is no latch, reached from the header outside L's
/// inner loops through blocks that only test (or, in a loop with clang's
/// location of its statement, through the header, where the condition
/// starts, and through the later operands of a compound condition, which
/// go on only to the block that branches at that location). Among those, that location tells the test from a break; without
/// it the exiting block must only test too. A pass of the other kind runs
/// the body once more than L's back edges count, and enters the loops
/// inside L on its way.
bool isLeftInBody(llvm::Loop const *L);

} // namespace mirzel

#endif // MIRZEL_PREPROCESSING_LOOPEXITS_H
