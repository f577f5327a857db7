//===- AbstractionAssumption.h - Size-change query assumptions -*- C++ -*-===//
//
// An assumption under which a size-change query may be answered: while the
// context implies `base` (or `base` is empty), the test of kind k assumes
// `kindTerms[k]`.
//
//===----------------------------------------------------------------------===//

#ifndef MIRZEL_LIBRARY_SOLVER_ABSTRACTIONASSUMPTION_H
#define MIRZEL_LIBRARY_SOLVER_ABSTRACTIONASSUMPTION_H

#include "library/solver/SizeChangeKinds.h"
#include "library/terms/Handle.h"
#include "library/terms/XTerm.h"

#include <map>

namespace mirzel {
namespace library {

/// A value type, default-constructed empty. An empty `base` means that the
/// assumption always applies; a kind without entry assumes nothing.
class AbstractionAssumption {
public:
  Handle<XTerm const> base;
  std::map<SizeChangeKinds::sizeChange, Handle<XTerm const>> kindTerms;
};

} // namespace library
} // namespace mirzel

#endif // MIRZEL_LIBRARY_SOLVER_ABSTRACTIONASSUMPTION_H
