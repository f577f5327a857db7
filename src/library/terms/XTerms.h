//===- XTerms.h - All term classes ------------------------------*- C++ -*-===//
//
// Umbrella header: include this to see every kind of term.
//
//===----------------------------------------------------------------------===//

#ifndef MIRZEL_LIBRARY_TERMS_XTERMS_H
#define MIRZEL_LIBRARY_TERMS_XTERMS_H

#include "library/terms/Handle.h"
#include "library/terms/XACExpr.h"
#include "library/terms/XAccessExprs.h"
#include "library/terms/XConstants.h"
#include "library/terms/XMemory.h"
#include "library/terms/XOperatorExprs.h"
#include "library/terms/XTerm.h"
#include "library/terms/XTypes.h"
#include "library/terms/XVariable.h"

#endif // MIRZEL_LIBRARY_TERMS_XTERMS_H
