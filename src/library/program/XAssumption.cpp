//===- XAssumption.cpp - Assumptions a bound rests on and their order -----===//

#include "library/program/XAssumption.h"

#include <cstring>
#include <string>

namespace mirzel {
namespace library {

Handle<XAssumption> XAssumption::create(Handle<XTerm const> Term,
                                        assType Kind) {
  return Handle<XAssumption>(new XAssumption(std::move(Term), Kind));
}

namespace {

/// The text assumptions are ordered and printed by.
std::string assumptionText(XAssumption const &A) {
  return A.getTerm() ? A.getTerm()->getStrExprFlattened(3, true)
                     : std::string();
}

} // namespace

bool XAssumption::CmpXAssumption::operator()(
    Handle<XAssumption const> const &A,
    Handle<XAssumption const> const &B) const {
  int KindA = A->getAssType(), KindB = B->getAssType();
  if (KindA != KindB)
    return KindA < KindB;
  // Byte-wise like strcmp: stops at an embedded NUL as the C strings would.
  return std::strcmp(assumptionText(*A).c_str(), assumptionText(*B).c_str()) <
         0;
}

} // namespace library
} // namespace mirzel
