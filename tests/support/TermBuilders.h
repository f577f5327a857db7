//===- TermBuilders.h - Terms for the unit tests ----------------*- C++ -*-===//
//
// Short makers of the terms the tests build over and over, over one type
// manager, and a fixture base that adds the configuration guard.
//
//===----------------------------------------------------------------------===//

#ifndef MIRZEL_TESTS_SUPPORT_TERMBUILDERS_H
#define MIRZEL_TESTS_SUPPORT_TERMBUILDERS_H

#include "support/TestSupport.h"

#include "library/terms/XTerms.h"
#include "library/terms/XTypes.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

namespace mirzel {
namespace test {

using Term = Handle<library::XTerm const>;
using Var = Handle<library::XVariable const>;

/// Makes terms over its own type manager. Integer is the default type.
class TermBuilder {
public:
  /// Declared first, so that it goes after everything a fixture derived
  /// from the builder holds: types refer to it.
  library::XTypeManager Types;

  library::XType const *intType() { return Types.getIntegerType(); }
  library::XType const *boolType() { return Types.getBooleanType(); }
  library::XType const *realType() { return Types.getRealType(); }

  Var var(std::string const &Name, library::XType const *Type = nullptr,
          bool DefinedEverywhere = true) {
    return library::XVariable::create(Type ? Type : intType(),
                                      DefinedEverywhere, Name);
  }
  static Term num(long V) { return library::XIntConstant::create(V); }
  static Term real(double V) { return library::XRealConstant::create(V); }

  Term sum(Term A, Term B) {
    return library::XACExpr::createSum(intType(), A, B);
  }
  Term prod(Term A, Term B) {
    return library::XACExpr::createProd(intType(), A, B);
  }
  Term sum(std::initializer_list<Term> Ops) {
    return library::XACExpr::create(intType(), library::XACExpr::SUM,
                                    Ops.begin(), Ops.end());
  }
  Term prod(std::initializer_list<Term> Ops) {
    return library::XACExpr::create(intType(), library::XACExpr::PROD,
                                    Ops.begin(), Ops.end());
  }
  /// A - B, without rounding.
  Term diff(Term A, Term B) {
    return library::XBinaryOpExpr::createDiff(intType(), A, B);
  }
  static Term cmp(library::XCmpExpr::OpCodes Op, Term A, Term B) {
    return library::XCmpExpr::create(Op, A, B);
  }
  /// Whether `A Op B` holds between two numbers.
  static bool holds(library::XCmpExpr::OpCodes Op, long A, long B) {
    switch (Op) {
    case library::XCmpExpr::GT:
      return A > B;
    case library::XCmpExpr::GE:
      return A >= B;
    case library::XCmpExpr::LT:
      return A < B;
    case library::XCmpExpr::LE:
      return A <= B;
    case library::XCmpExpr::EQ:
      return A == B;
    case library::XCmpExpr::NEQ:
      return A != B;
    }
    return false;
  }

  /// The flattened text of a term at pretty-print level `Level`; "<empty>"
  /// for the empty handle.
  static std::string text(Term const &T, int Level = 2) {
    return T ? T->getStrExprFlattened(Level, true) : "<empty>";
  }
};

/// A fixture that builds terms and may change the configuration: the record
/// is put back after the test, and terms print as in a run meanwhile.
class TermTest : public ::testing::Test, public TermBuilder {
protected:
  TermTest() { ConfigGuard::printLikeARun(); }

private:
  ConfigGuard Guard;
};

} // namespace test
} // namespace mirzel

#endif // MIRZEL_TESTS_SUPPORT_TERMBUILDERS_H
