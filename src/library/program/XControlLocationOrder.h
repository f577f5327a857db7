//===- XControlLocationOrder.h - Order of control locations -*- C++ -*-===//
//
// Containers keyed by control locations iterate in this order, so printouts
// and the order in which locations are processed are the same on every run.
//
//===----------------------------------------------------------------------===//

#ifndef MIRZEL_LIBRARY_PROGRAM_XCONTROLLOCATIONORDER_H
#define MIRZEL_LIBRARY_PROGRAM_XCONTROLLOCATIONORDER_H

#include <map>
#include <set>

namespace mirzel {
namespace library {

class XControlLocation;

/// Orders locations by their creation numbers (null first). Addresses would
/// change from run to run.
struct cmpXControlLocation {
  bool operator()(XControlLocation const *A, XControlLocation const *B) const;
};

/// A set of locations in creation order.
typedef std::set<XControlLocation const *, cmpXControlLocation>
    XControlLocationSet;

/// A map keyed by locations in creation order.
template <typename V>
using XControlLocationMap =
    std::map<XControlLocation const *, V, cmpXControlLocation>;

} // namespace library
} // namespace mirzel

#endif // MIRZEL_LIBRARY_PROGRAM_XCONTROLLOCATIONORDER_H
