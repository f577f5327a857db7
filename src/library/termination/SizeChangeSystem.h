//===- SizeChangeSystem.h - Size-change graph of a loop nest ----*- C++ -*-===//
//
// How a norm changes over one step of a transition.
//
//===----------------------------------------------------------------------===//

#ifndef MIRZEL_LIBRARY_TERMINATION_SIZECHANGESYSTEM_H
#define MIRZEL_LIBRARY_TERMINATION_SIZECHANGESYSTEM_H

#include "library/solver/SizeChangeKinds.h"

namespace mirzel {
namespace library {

// Only the change kinds so far; the rest comes with the termination analysis.
class SizeChangeSystem : public SizeChangeKinds {};

} // namespace library
} // namespace mirzel

#endif // MIRZEL_LIBRARY_TERMINATION_SIZECHANGESYSTEM_H
