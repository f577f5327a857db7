//===- CountersTestSupport.h - Hand-built nests ------------*- C++ -*-===//
//
// A fixture base with a type manager, a memory, the configuration at a
// fixed print level, and helpers that build variables, substitutions,
// locations and paths of a program by hand.
//
//===----------------------------------------------------------------------===//

#ifndef MIRZEL_TESTS_LIBRARY_COUNTERS_COUNTERSTESTSUPPORT_H
#define MIRZEL_TESTS_LIBRARY_COUNTERS_COUNTERSTESTSUPPORT_H

#include "common/MirzelConfig.h"
#include "library/program/XConditionSet.h"
#include "library/program/XProgram.h"
#include "library/program/XSubstitution.h"
#include "library/terms/XMemory.h"
#include "library/terms/XTerms.h"

#include "llvm/Support/raw_ostream.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace mirzel {
namespace countertest {

using namespace mirzel::library;

typedef Handle<XTerm const> Term;
typedef Handle<XVariable const> Var;
typedef std::vector<std::pair<Var, Term>> BindingList;

class CountersTest : public ::testing::Test {
protected:
  CountersTest() : Saved(*getMirzelConfig()) {
    getMirzelConfig()->prettyPrinted = 2;
    getMirzelConfig()->printPointerDereferences = false;
    getMirzelConfig()->debugLevel = 0;
  }
  ~CountersTest() override { *getMirzelConfig() = Saved; }

  /// A program variable: not defined everywhere.
  Var var(std::string const &Name) {
    return XVariable::create(Int, false, Name);
  }
  /// A variable defined at L.
  Var define(std::string const &Name, XControlLocation const *L) {
    Var V = var(Name);
    Program->addVariable(L, V);
    return V;
  }
  static Term num(long V) { return XIntConstant::create(V); }
  Term sum(Term A, Term B) { return XACExpr::createSum(Int, A, B); }
  Term prod(Term A, Term B) { return XACExpr::createProd(Int, A, B); }

  static Handle<XSubstitution> subst(BindingList const &Bindings) {
    Handle<XSubstitution> S = XSubstitution::create();
    for (auto const &B : Bindings)
      S->insert(B.first, B.second);
    return S;
  }
  /// The bindings as "var -> term" lines in the substitution's order.
  static std::string text(Handle<XSubstitution const> S) {
    std::string Text;
    for (auto const &B : *S)
      Text += flat(B.first) + " -> " + flat(B.second) + "\n";
    return Text;
  }
  static std::string flat(Term const &T) {
    return T ? T->getStrExprFlattened(1, true) : "<empty>";
  }

  XControlLocation *loc(std::string const &Name) {
    return Program->createLocation(Name);
  }
  /// Inner becomes nested inside Outer.
  void nest(XControlLocation const *Outer, XControlLocation const *Inner) {
    Program->dominatedLocations[Outer].insert(Inner);
  }
  /// A path substitution with the given substitution at each location.
  static Handle<XPathSubstitution> pathSubst(
      std::vector<std::pair<XControlLocation const *, Handle<XSubstitution>>>
          Entries) {
    Handle<XPathSubstitution> PS = XPathSubstitution::create();
    for (auto const &E : Entries)
      PS->addSubstitution(E.first, E.second);
    return PS;
  }
  /// Adds a path From -> To with PS and the conditions CS.
  Handle<XPath> path(XControlLocation *From, XControlLocation *To,
                     Handle<XPathSubstitution const> PS,
                     Handle<XConditionSet const> CS = XConditionSet::create()) {
    Handle<XPath> P = XPath::create(
        CS, PS, Handle<XPath::VariableSet>(new XPath::VariableSet()),
        Handle<XPath::LocationVector>(new XPath::LocationVector()));
    To->incomingPaths[From].insert(P);
    return P;
  }
  /// A path from L to itself without bindings: makes L a loop location.
  void makeLoop(XControlLocation *L) {
    path(L, L, pathSubst({{L, XSubstitution::create()}}));
  }

  template <typename F> static std::string captured(F Run) {
    testing::internal::CaptureStdout();
    Run();
    llvm::outs().flush();
    return testing::internal::GetCapturedStdout();
  }

  MirzelConfig Saved;
  XTypeManager Types;
  Handle<XMemoryManager> Memory = XMemoryManager::create();
  Handle<XMemoryState> Root = XMemoryState::create(Memory);
  XType const *Int = Types.getIntegerType();
  Handle<XProgram> Program = XProgram::create();
};

} // namespace countertest
} // namespace mirzel

#endif // MIRZEL_TESTS_LIBRARY_COUNTERS_COUNTERSTESTSUPPORT_H
