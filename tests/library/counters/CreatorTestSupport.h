//===- CreatorTestSupport.h - A builder over a hand-built nest -*- C++ -*-===//
//
// The fixture of the builder's steps: a program of the function entry R
// around the loops L, M and M2, nested in this order, with the locations N
// and N2 beside them, a loop tree with result entries, and a builder over
// all of it.
//
//===----------------------------------------------------------------------===//

#ifndef MIRZEL_TESTS_LIBRARY_COUNTERS_CREATORTESTSUPPORT_H
#define MIRZEL_TESTS_LIBRARY_COUNTERS_CREATORTESTSUPPORT_H

#include "CountersTestSupport.h"

#include "FrontEndFixture.h"

#include "common/MirzelResult.h"
#include "library/analysis/ComputationEnvironment.h"
#include "library/analysis/LoopTree.h"
#include "library/counters/CounterSystemCreator.h"
#include "library/solver/SMTContext.h"

#include <memory>
#include <string>

namespace mirzel {
namespace countertest {

/// A builder over a hand-built program. The front-end object is one of a
/// function without loops: the steps tested here take nothing from it.
class CreatorTest : public CountersTest {
protected:
  CreatorTest() {
    Program->shadowEnvironment = Shadows;
    nest(R, L);
    nest(R, M);
    nest(R, M2);
    nest(L, M);
    nest(L, M2);
    nest(M, M2);
    makeLoop(M2);
  }

  /// A new builder whose environment holds Tree.
  CounterSystemCreator &creator(LoopTree const *Tree) {
    Environment.reset(new ComputationEnvironment(0, Types, Root, Contexts,
                                                 "prog.bc -F f", Result.get(),
                                                 Shadows, Tree, Program, 0));
    Creator.reset(new CounterSystemCreator(
        R, Types, Root, Contexts, 0, "prog.bc -F f", Output, *Front.creator,
        Result.get(), Shadows, *Environment, R));
    return *Creator;
  }

  /// The tree R -> L -> M -> M2, with a result entry for each in a new
  /// result record.
  std::unique_ptr<LoopTree> tree() {
    Result.reset(new MirzelResult("prog.bc", "f"));
    Result->setTopLevelLoop(R, 1);
    MirzelResult::LoopResult *EL =
        Result->addSubLoop(Result->topLevelLoop, L, 2, 9);
    MirzelResult::LoopResult *EM = Result->addSubLoop(EL, M, 3, 8);
    Result->addSubLoop(EM, M2, 4, 7);
    std::unique_ptr<LoopTree> Tree(new LoopTree(R));
    auto *TL = new LoopTree(L), *TM = new LoopTree(M);
    TM->addSubLoop(new LoopTree(M2));
    TL->addSubLoop(TM);
    Tree->addSubLoop(TL);
    return Tree;
  }

  llvm::LLVMContext Context;
  std::unique_ptr<llvm::Module> Module =
      fetest::parseModule(Context, "define void @f() {\n"
                                   "entry:\n"
                                   "  ret void\n"
                                   "}\n");
  fetest::FrontEnd Front{*Module, "f"};
  SMTContextManager Contexts;
  std::unique_ptr<MirzelResult> Result{new MirzelResult("prog.bc", "f")};
  Handle<XShadowEnvironment> Shadows = XShadowEnvironment::create(&Types, Root);
  CounterTransitionsOfLocation Output;
  std::unique_ptr<ComputationEnvironment> Environment;
  std::unique_ptr<CounterSystemCreator> Creator;

  // The function entry R around the loop L, which holds the loop M, which
  // holds the loop M2; N and N2 are further locations on L's paths.
  XControlLocation *R = loc("entry"), *L = loc("L"), *M = loc("M"),
                   *M2 = loc("M2"), *N = loc("N"), *N2 = loc("N2");
  Var n = define("n", R), i = define("i", L), j = define("j", M),
      j2 = define("j2", M2), t = define("t", N), s = define("s", N2);
};

} // namespace countertest
} // namespace mirzel

#endif // MIRZEL_TESTS_LIBRARY_COUNTERS_CREATORTESTSUPPORT_H
