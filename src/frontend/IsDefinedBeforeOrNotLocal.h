//===- IsDefinedBeforeOrNotLocal.h - Terms settled at a start -*- C++ -*-===//
//
// Whether a term keeps its value along the paths from a start location:
// every variable is defined at the start location or at one dominating it,
// or is no value of a single location at all. Only two kinds of variables
// fail: an "unkown" value defined anywhere but at a dominating location,
// and a variable without a defining location that is not defined
// everywhere.
//
//===----------------------------------------------------------------------===//

#ifndef MIRZEL_FRONTEND_ISDEFINEDBEFOREORNOTLOCAL_H
#define MIRZEL_FRONTEND_ISDEFINEDBEFOREORNOTLOCAL_H

#include "library/program/XProgram.h"
#include "library/terms/XTermVisitorBases.h"

namespace mirzel {
namespace library {

class IsDefinedBeforeOrNotLocal : public XTermBooleanVisitor,
                                  public TermChecker {
public:
  /// ShadowEnvironment may be empty; with one, a shadow variable is judged
  /// by the variable it shadows.
  IsDefinedBeforeOrNotLocal(XControlLocation const *Location,
                            Handle<XShadowEnvironment const> ShadowEnvironment)
      : location(Location), shadowEnvironment(ShadowEnvironment) {}
  ~IsDefinedBeforeOrNotLocal() override;

  bool visitXConstant(Handle<XConstant const> T) override;
  bool visitXVariable(Handle<XVariable const> T) override;
  bool visitXTerm(Handle<XTerm const> T) override;
  bool check(Handle<XTerm const> T) override { return visitXTerm(T); }

  XControlLocation const *location;
  Handle<XShadowEnvironment const> shadowEnvironment;
};

} // namespace library
} // namespace mirzel

#endif // MIRZEL_FRONTEND_ISDEFINEDBEFOREORNOTLOCAL_H
