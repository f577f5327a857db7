//===- MyPostDominanceFrontierTest.cpp - Tests of the frontier -----------===//

#include "PreprocessingTestSupport.h"

#include "preprocessing/MyPostDominanceFrontier.h"

#include "llvm/Analysis/PostDominators.h"
#include "llvm/IR/LLVMContext.h"

using namespace llvm;
using namespace mirzel;
using namespace mirzel::testing_support;

namespace {

// Parses small IR functions, builds a post-dominator tree for each, lets the frontier be computed
// from it and checks the block sets that come out. The sets are flattened to one line of text, in
// which a null block prints as "<root>", so one comparison covers the keys, their order and the
// order inside each set. The table cases share one parameterized test that goes through build; the
// separate tests cover calculate without build, the state after releaseMemory, and a very deep
// tree. In each test the context is declared before the module, because it must outlive it.
std::string nameOf(BasicBlock const *B) {
  return B ? B->getName().str() : "<root>";
}

/// Every frontier set in the frontier's own order, as "block:{a,b}".
std::string describe(MyPostDominanceFrontier const &Frontier) {
  std::string Text;
  for (auto const &Entry : Frontier.frontiers) {
    if (!Text.empty())
      Text += " ";
    // A block with an empty set still prints as "name:{}", so a missing entry and an empty one
    // give different texts.
    Text += nameOf(Entry.first) + ":{";
    bool First = true;
    for (BasicBlock const *B : Entry.second) {
      Text += (First ? "" : ",") + nameOf(B);
      First = false;
    }
    Text += "}";
  }
  return Text;
}

struct FrontierCase {
  char const *Name;
  char const *Function;
  char const *Frontiers;
  // Expected size of Frontier.roots, which is the number of exit blocks in these functions:
  // TwoExits has 2, although its text shows a single null key.
  unsigned Roots;
};

// GoogleTest finds this by argument-dependent lookup and prints the case by name in messages;
// without it the struct would be dumped as raw bytes.
void PrintTo(FrontierCase const &Case, std::ostream *OS) { *OS << Case.Name; }

class MyPostDominanceFrontierTest
    : public ::testing::TestWithParam<FrontierCase> {};

TEST_P(MyPostDominanceFrontierTest, ComputesReverseDominanceFrontier) {
  LLVMContext Context;
  std::unique_ptr<Module> M = parseIR(Context, GetParam().Function);
  // parseIR has already reported the parse error; stopping here keeps the next line from
  // dereferencing a null module.
  ASSERT_TRUE(M);
  Function &F = *M->begin();
  PostDominatorTree Tree(F);
  MyPostDominanceFrontier Frontier;
  Frontier.build(Tree);
  EXPECT_EQ(describe(Frontier), GetParam().Frontiers);
  EXPECT_EQ(Frontier.roots.size(), GetParam().Roots);
  EXPECT_TRUE(Frontier.isPostDominators);
}

// "x:{q}" means that q has an edge to x or to a block x post-dominates, while x does not strictly
// post-dominate q. In the last case q can leave to x or straight to y, so q is in x's set; y lies
// on every path to the exit, so its own set is empty.
INSTANTIATE_TEST_SUITE_P(
    Functions, MyPostDominanceFrontierTest,
    ::testing::Values(
        // If-then without else: T depends on A, the join on nothing.
        FrontierCase{"IfThen",
                     "define void @f(i1 %c) {\n"
                     "a:\n  br i1 %c, label %t, label %j\n"
                     "t:\n  br label %j\n"
                     "j:\n  ret void\n}\n",
                     "<root>:{} a:{} t:{a} j:{}", 1},
        // Diamond: both arms depend on the branch, the join on nothing.
        FrontierCase{"Diamond",
                     "define void @f(i1 %c) {\n"
                     "a:\n  br i1 %c, label %t, label %e\n"
                     "t:\n  br label %j\n"
                     "e:\n  br label %j\n"
                     "j:\n  ret void\n}\n",
                     "<root>:{} a:{} t:{a} e:{a} j:{}", 1},
        // A loop header decides about itself and its body.
        FrontierCase{"Loop",
                     "define void @f(i1 %c) {\n"
                     "e:\n  br label %h\n"
                     "h:\n  br i1 %c, label %b, label %x\n"
                     "b:\n  br label %h\n"
                     "x:\n  ret void\n}\n",
                     "<root>:{} e:{} h:{h} b:{h} x:{}", 1},
        // Two exits below a virtual root (the null key).
        FrontierCase{"TwoExits",
                     "define i32 @f(i1 %c) {\n"
                     "a:\n  br i1 %c, label %r1, label %r2\n"
                     "r1:\n  ret i32 1\n"
                     "r2:\n  ret i32 2\n}\n",
                     "<root>:{} a:{} r1:{a} r2:{a}", 2},
        // Sets list blocks in function order (q before p); q's two edges to
        // x enter it once.
        FrontierCase{"FunctionOrderAndDoubleEdge",
                     "define void @f(i1 %c, i1 %d, i32 %v) {\n"
                     "e:\n  br i1 %c, label %q, label %p\n"
                     "q:\n  switch i32 %v, label %y [ i32 0, label %x\n"
                     "                               i32 1, label %x ]\n"
                     "p:\n  br i1 %d, label %x, label %y\n"
                     "x:\n  br label %y\n"
                     "y:\n  ret void\n}\n",
                     "<root>:{} e:{} q:{e} p:{e} x:{q,p} y:{}", 1}),
    [](::testing::TestParamInfo<FrontierCase> const &Info) {
      // The name becomes part of the test's full name, so it must be unique in the table and hold
      // only letters, digits or underscores.
      return std::string(Info.param.Name);
    });

TEST(MyPostDominanceFrontierEdgeTest, WithoutRootsOnlyTheRootSetIsMade) {
  LLVMContext Context;
  std::unique_ptr<Module> M =
      parseIR(Context, "define void @f(i1 %c) {\n"
                       "a:\n  br i1 %c, label %t, label %j\n"
                       "t:\n  br label %j\n"
                       "j:\n  ret void\n}\n");
  ASSERT_TRUE(M);
  PostDominatorTree Tree(*M->begin());
  // calculate is called directly here, whereas build also fills the roots.
  MyPostDominanceFrontier Frontier;
  // The roots were not copied: nothing below the root is computed.
  EXPECT_TRUE(Frontier.calculate(Tree, Tree.getRootNode()).empty());
  EXPECT_EQ(describe(Frontier), "<root>:{}");
  // The second block is t, whose set is {a} after a full build; null shows that no entry was made
  // for it at all.
  EXPECT_EQ(Frontier.find(&*std::next(M->begin()->begin())), nullptr);
}

TEST(MyPostDominanceFrontierEdgeTest, ReleaseMemoryKeepsRoots) {
  LLVMContext Context;
  std::unique_ptr<Module> M =
      parseIR(Context, "define void @f(i1 %c) {\n"
                       "a:\n  br i1 %c, label %t, label %j\n"
                       "t:\n  br label %j\n"
                       "j:\n  ret void\n}\n");
  ASSERT_TRUE(M);
  Function &F = *M->begin();
  PostDominatorTree Tree(F);
  MyPostDominanceFrontier Frontier;
  Frontier.build(Tree);
  // The block belongs to the module, so this pointer stays usable as a key after the frontier
  // drops its sets.
  BasicBlock const *T = findBlock(F, "t");
  ASSERT_TRUE(Frontier.find(T));
  EXPECT_EQ(Frontier.find(T)->size(), 1u);
  Frontier.releaseMemory();
  EXPECT_TRUE(Frontier.frontiers.empty());
  // After the release a lookup answers null, not an empty set.
  EXPECT_EQ(Frontier.find(T), nullptr);
  EXPECT_EQ(Frontier.roots.size(), 1u);
}

TEST(MyPostDominanceFrontierEdgeTest, LongChainDoesNotExhaustTheStack) {
  // A chain this long would overflow the stack if the tree were walked
  // recursively.
  constexpr int Length = 100000;
  // b0 either enters the chain or skips to end, so end is the only block that post-dominates b0,
  // and b1 to b100000 hang below end as one path of the tree, 100000 levels deep.
  std::string Text = "define void @f(i1 %c) {\nb0:\n  br i1 %c, label %b1, "
                     "label %end\n";
  // Writes b1 to b99999, each jumping to its successor; the last pass names b100000 as a target,
  // which the text after the loop defines.
  for (int I = 1; I < Length; ++I)
    Text += "b" + std::to_string(I) + ":\n  br label %b" +
            std::to_string(I + 1) + "\n";
  Text += "b" + std::to_string(Length) +
          ":\n  br label %end\nend:\n  ret void\n}\n";
  LLVMContext Context;
  std::unique_ptr<Module> M = parseIR(Context, Text);
  ASSERT_TRUE(M);
  Function &F = *M->begin();
  PostDominatorTree Tree(F);
  MyPostDominanceFrontier Frontier;
  Frontier.build(Tree);
  // Every block of the chain depends on b0's branch alone.
  for (char const *Name : {"b1", "b50000", "b100000"}) {
    // The three names sample the deepest block of the chain, its middle and the one next to end.
    auto const *Set = Frontier.find(findBlock(F, Name));
    ASSERT_TRUE(Set) << Name;
    // Must stop the test on failure, since the next line dereferences the first element.
    ASSERT_EQ(Set->size(), 1u) << Name;
    EXPECT_EQ((*Set->begin())->getName(), "b0") << Name;
  }
}

} // namespace
