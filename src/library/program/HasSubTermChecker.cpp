//===- HasSubTermChecker.cpp - Does a term avoid a given subterm? ---------===//

#include "library/program/HasSubTermChecker.h"

namespace mirzel {
namespace library {

HasSubTermChecker::~HasSubTermChecker() = default;

bool HasSubTermChecker::visitXConstant(Handle<XConstant const>) { return true; }

bool HasSubTermChecker::visitXVariable(Handle<XVariable const>) {
  // Reached only for variables other than subTerm: visitXTerm tests first.
  return true;
}

bool HasSubTermChecker::visitXTerm(Handle<XTerm const> T) {
  if (T.get() == subTerm.get())
    return false;
  return XTermBooleanVisitor::visitXTerm(T);
}

} // namespace library
} // namespace mirzel
