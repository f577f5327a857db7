//===- EnvironmentTest.cpp - The analysis environment and the loop tree ---===//

#include "library/analysis/ComputationEnvironment.h"
#include "library/analysis/LoopTree.h"
#include "library/solver/SMTContext.h"
#include "library/terms/XTypes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace mirzel;
using namespace mirzel::library;

namespace {

// Checks how a loop tree orders, accepts and finds its children, and that a computation
// environment hands back what its constructor was given. The loop tests make locations from a
// program, wrap them in trees and read the order back through subLoops: by name with childNames,
// or by location pointer where names repeat. Each test makes its own program, so no locations are
// shared between tests.
std::vector<std::string> childNames(LoopTree const &Tree) {
  std::vector<std::string> Names;
  for (LoopTree const *Child : Tree.subLoops)
    Names.push_back(Child->location->getName());
  return Names;
}

TEST(LoopTree, SiblingsFollowTheByteOrderOfTheirNames) {
  Handle<XProgram> Program = XProgram::create();
  XControlLocation *Root = Program->createLocation("line 1");
  LoopTree Tree(Root);
  Tree.addSubLoop(new LoopTree(Program->createLocation("line 9")));
  Tree.addSubLoop(new LoopTree(Program->createLocation("line 10")));
  Tree.addSubLoop(new LoopTree(Program->createLocation("line 2")));
  EXPECT_EQ((std::vector<std::string>{"line 10", "line 2", "line 9"}),
            childNames(Tree));
}

// Two loops whose headers share a source line have equal names; both stay,
// in the order their locations were made, and the tree refuses only a
// second tree of the very same location.
TEST(LoopTree, SiblingsOfTheSameNameAreAllKept) {
  Handle<XProgram> Program = XProgram::create();
  LoopTree Tree(Program->createLocation("line 1"));
  XControlLocation *First = Program->createLocation("line 5 / 5");
  XControlLocation *Second = Program->createLocation("line 5 / 5");
  XControlLocation *Before = Program->createLocation("line 4 / 4");
  // Second was made after First but is added before it, so insertion order cannot produce the
  // sequence expected below.
  EXPECT_TRUE(Tree.addSubLoop(new LoopTree(Second)));
  EXPECT_TRUE(Tree.addSubLoop(new LoopTree(First)));
  EXPECT_TRUE(Tree.addSubLoop(new LoopTree(Before)));
  // This is a new tree object around a known location, so the refusal rests on the location and
  // not on the tree's address.
  EXPECT_FALSE(Tree.addSubLoop(new LoopTree(First)));
  std::vector<XControlLocation const *> Order;
  for (LoopTree const *Child : Tree.subLoops)
    Order.push_back(Child->location);
  // Before was made last yet comes first: the name decides, and creation order only settles ties.
  EXPECT_EQ((std::vector<XControlLocation const *>{Before, First, Second}),
            Order);
  EXPECT_TRUE(Tree.isSubLoop(First));
  EXPECT_TRUE(Tree.isSubLoop(Second));
}

TEST(LoopTree, SubLoopSearchGoesDepthFirstThroughTheWholeTree) {
  Handle<XProgram> Program = XProgram::create();
  XControlLocation *Root = Program->createLocation("entry");
  XControlLocation *Outer = Program->createLocation("line 3");
  XControlLocation *Inner = Program->createLocation("line 4");
  XControlLocation *Elsewhere = Program->createLocation("line 8");
  LoopTree Tree(Root);
  auto *OuterTree = new LoopTree(Outer);
  OuterTree->addSubLoop(new LoopTree(Inner));
  Tree.addSubLoop(OuterTree);
  // A tree finds its own location too, not just those below it.
  EXPECT_TRUE(Tree.isSubLoop(Root));
  EXPECT_TRUE(Tree.isSubLoop(Inner));
  EXPECT_TRUE(OuterTree->isSubLoop(Inner));
  // The search goes downwards only, so a child does not find its parent.
  EXPECT_FALSE(OuterTree->isSubLoop(Root));
  EXPECT_FALSE(Tree.isSubLoop(Elsewhere));
}

TEST(ComputationEnvironment, KeepsWhatThePipelineHandsIt) {
  XTypeManager Types;
  SMTContextManager Contexts;
  Handle<XMemoryManager> Memory = XMemoryManager::create();
  Handle<XProgram> Program = XProgram::create();
  LoopTree Tree(Program->createLocation("entry"));
  ComputationEnvironment Env(100, Types, Handle<XMemoryState>(), Contexts,
                             "prog.bc -F f", nullptr,
                             Handle<XShadowEnvironment>(), &Tree, Program, 7);
  EXPECT_EQ(100, Env.startTime);
  EXPECT_EQ(7, Env.startClock);
  // The environment points to the caller's managers and tree instead of copying them, so they are
  // declared before it and outlive it.
  EXPECT_EQ(&Types, Env.typeManager);
  EXPECT_EQ(&Contexts, Env.contextManager);
  EXPECT_EQ("prog.bc -F f", Env.name);
  EXPECT_EQ(&Tree, Env.loopTree);
  EXPECT_EQ(Program.get(), Env.program.get());
  EXPECT_EQ(&Types, &Env.artificialXTerms.getTypeManager());
}

} // namespace
