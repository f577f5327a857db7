//===- ResultsFixture.h - One analysis' worth of terms for result tests ---===//

#ifndef MIRZEL_TESTS_LIBRARY_RESULTS_RESULTSFIXTURE_H
#define MIRZEL_TESTS_LIBRARY_RESULTS_RESULTSFIXTURE_H

#include "common/MirzelConfig.h"
#include "library/analysis/ComputationEnvironment.h"
#include "library/analysis/LoopTree.h"
#include "library/solver/SMTContext.h"
#include "library/terms/XTerms.h"

#include "llvm/Support/Casting.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <list>
#include <memory>
#include <string>
#include <vector>

namespace mirzel {
namespace library {
namespace testing_results {

// Gives the result tests a ready analysis environment and short builders for the terms they feed
// into it. SetUp saves the global configuration, sets the printing and warning fields and then
// builds the environment over the fixture's own members; TearDown takes this back in reverse.
// Types for variables, operations and structures come from the one type manager Types, with
// integer as the default.
typedef Handle<XTerm const> Term;

inline Term num(long V) { return XIntConstant::create(V); }

/// Types, memory and an environment as the loop-nest pipeline makes them,
/// printing as a run does (level 2, loads shown plain).
class ResultsTest : public ::testing::Test {
protected:
  void SetUp() override {
    Saved = *getMirzelConfig();
    getMirzelConfig()->prettyPrinted = 2;
    getMirzelConfig()->printPointerDereferences = false;
    getMirzelConfig()->warningLevel = 0;
    // Made after the configuration is set, so that its constructor already runs under the test's
    // values.
    Env.reset(new ComputationEnvironment(0, Types, Root, Contexts, "t -F f",
                                         nullptr, Handle<XShadowEnvironment>(),
                                         &Tree, Program, 0));
  }
  void TearDown() override {
    // The environment goes first, so its destructor still runs under the test's configuration.
    Env.reset();
    *getMirzelConfig() = Saved;
  }

  XType const *intType() { return Types.getIntegerType(); }
  XPointerType const *ptrTo(XType const *T) {
    return Types.getPointerType(T, Memory);
  }
  // A null Type means integer; pass ptrTo(T) to get a variable that deref() accepts.
  Handle<XVariable> var(std::string const &Name, XType const *Type = nullptr) {
    return XVariable::create(Type ? Type : intType(), true, Name);
  }
  Term sum(std::initializer_list<Term> Ops) {
    return XACExpr::create(intType(), XACExpr::SUM, Ops.begin(), Ops.end());
  }
  Term prod(std::initializer_list<Term> Ops) {
    return XACExpr::create(intType(), XACExpr::PROD, Ops.begin(), Ops.end());
  }
  Term aci(XACIExpr::OpCodes Op, std::initializer_list<Term> Ops,
           XType const *Type = nullptr) {
    return XACIExpr::create(Type ? Type : intType(), Op, Ops.begin(),
                            Ops.end());
  }
  Term binary(XBinaryOpExpr::OpCodes Op, Term L, Term R,
              XBinaryOpExpr::Rounding Rounding = XBinaryOpExpr::NONE) {
    return XBinaryOpExpr::create(intType(), Op, L, R, Rounding);
  }
  Term diff(Term L, Term R) { return binary(XBinaryOpExpr::DIFF, L, R); }
  Term div(Term L, Term R, XBinaryOpExpr::Rounding Rounding) {
    return binary(XBinaryOpExpr::DIV, L, R, Rounding);
  }
  /// Name(Args...) over a fresh integer function symbol.
  Term app(std::string const &Name, std::vector<Term> const &Args) {
    // One integer parameter for each argument, so the arity follows Args: two arguments give a
    // function of two integers, none a function without parameters.
    std::vector<XType const *> Params(Args.size(), intType());
    XType const *FunType =
        Types.getFunctionType(Params.begin(), Params.end(), intType(), false);
    return XFunctionApp::create(var(Name, FunType), Args.begin(), Args.end(),
                                Handle<XMemoryState>());
  }
  /// Deref(P), the memory behind a pointer variable.
  Term deref(Handle<XVariable> const &P) {
    // The cast needs P to be of pointer type; a plain var(Name) is an integer and does not
    // qualify.
    return XFunctionApp::create(
        Memory->getDerefFunction(llvm::cast<XPointerType>(P->getType())), P);
  }
  /// A structure of three integers.
  XTupleType const *tripleType() {
    XTupleType *T = Types.beginGetTupleType();
    for (int I = 0; I < 3; ++I)
      Types.addSubType(T, intType());
    return Types.endGetTupleType();
  }

  // A copy of the whole record, so a test may change further fields and TearDown still restores
  // them.
  MirzelConfig Saved;
  XTypeManager Types;
  SMTContextManager Contexts;
  // Members are initialised in the order declared: Root needs Memory, and Tree needs Program. Keep
  // that order. Env stands last because it is built from the members above and holds the address
  // of Tree.
  Handle<XMemoryManager> Memory = XMemoryManager::create();
  Handle<XMemoryState> Root = XMemoryState::create(Memory);
  Handle<XProgram> Program = XProgram::create();
  LoopTree Tree{Program->createLocation("entry")};
  std::unique_ptr<ComputationEnvironment> Env;
};

} // namespace testing_results
} // namespace library
} // namespace mirzel

#endif // MIRZEL_TESTS_LIBRARY_RESULTS_RESULTSFIXTURE_H
