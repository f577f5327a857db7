//===- IrreducibilityCheckTest.cpp - Tests of the irreducibility check ---===//

#include "PreprocessingTestSupport.h"

#include "preprocessing/IrreducibilityCheck.h"

#include "llvm/Analysis/LoopInfo.h"
#include "llvm/IR/Dominators.h"
#include "llvm/IR/LLVMContext.h"

using namespace llvm;
using namespace mirzel;
using namespace mirzel::LLVMPreprocessing;
using namespace mirzel::testing_support;

namespace {

// In irr the cycle of L1 and L2 can be entered at L1 by falling through and at L2 by the goto, so
// neither block dominates the other. The function mixed puts such a cycle after a natural loop,
// and inside puts one, made of A and B, within a loop's body. The labels matter beyond the C code:
// a case below looks up the block named L1.
char const *const GotoSource = R"C(int natural(int n) {
  int s = 0;
  for (int i = 0; i < n; i++)
    for (int j = 0; j < i; j++)
      s++;
  return s;
}
int irr(int n, int c) {
  int i = 0;
  if (c) goto L2;
L1: i++;
L2: i++;
  if (i < n) goto L1;
  return i;
}
int mixed(int n, int c) {
  int s = 0;
  for (int k = 0; k < n; k++)
    s++;
  if (c) goto L2;
L1: s++;
L2: s++;
  if (s < n) goto L1;
  return s;
}
int inside(int n, int c) {
  int s = 0;
  for (int k = 0; k < n; k++) {
    if (c) goto B;
  A: s++;
  B: s--;
    if (s < k) goto A;
  }
  return s;
}
)C";

// PerLoopNest and BoundMethod3Local reach the same restriction to the header's region by different
// options: the first turns backward substitution off, the second leaves it on and sets
// useBoundMethod3Local.
enum class Mode { WholeFunction, PerLoopNest, BoundMethod3Local };

// Both options are written for every mode, so nothing is left over from an earlier call. It has to
// run before isIrreducible, which takes no mode as an argument.
void setMode(Mode M) {
  MirzelConfig *Config = getMirzelConfig();
  Config->enableBackwardSubstitution = M != Mode::PerLoopNest;
  Config->useBoundMethod3Local = M == Mode::BoundMethod3Local;
}

struct IrreducibilityCase {
  char const *Function;
  Mode RunMode;
  /// "" for no header, "loop" for the header of the outermost loop LLVM
  /// finds, else the name of a block.
  char const *Header;
  bool Irreducible;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of the type
// it prints.
void PrintTo(IrreducibilityCase const &Case, std::ostream *OS) {
  *OS << Case.Function;
}

// Test names must be unique within the suite, and the same function appears under several modes
// and headers, so all three go into the name. The function mixed with PerLoopNest and header L1
// becomes mixed_PerLoop_L1; an empty header adds nothing, as in natural_Whole.
std::string caseName(::testing::TestParamInfo<IrreducibilityCase> const &Info) {
  // Indexed by the value of Mode, so the order must follow the enumerators.
  static char const *const Modes[] = {"Whole", "PerLoop", "Local3"};
  std::string Header = Info.param.Header;
  return std::string(Info.param.Function) + "_" +
         Modes[static_cast<int>(Info.param.RunMode)] +
         (Header.empty() ? "" : "_" + Header);
}

// ConfiguredTest already brings the GoogleTest base class, so only the parameter interface is
// added; TestWithParam would bring that base in a second time.
class IrreducibilityCheckTest
    : public ConfiguredTest,
      public ::testing::WithParamInterface<IrreducibilityCase> {};

TEST_P(IrreducibilityCheckTest, FindsCyclesWithTwoEntries) {
  IrreducibilityCase const &Case = GetParam();
  LLVMContext Context;
  std::unique_ptr<Module> M = compileC(Context, GotoSource);
  ASSERT_TRUE(M);
  // The header is looked up only after preparation, so that it is a block of the function as the
  // check will see it.
  std::unique_ptr<PreparedModule> Prepared = prepare(*M);
  Function *F = M->getFunction(Case.Function);
  ASSERT_TRUE(F);

  BasicBlock const *Header = nullptr;
  std::string Wanted = Case.Header;
  if (Wanted == "loop") {
    DominatorTree DT(*F);
    LoopInfo LI(DT);
    // LoopInfo iterates over the outermost loops only, so the nested loops of natural count as
    // one. In mixed the cycle of L1 and L2 is not a loop to LLVM, as no block of it dominates the
    // other, which leaves the for loop as the single candidate.
    ASSERT_EQ(LI.end() - LI.begin(), 1);
    Header = (*LI.begin())->getHeader();
  } else if (!Wanted.empty()) {
    Header = findBlock(*F, Wanted);
    // A null header is a valid argument meaning no header, so a misspelt block name would
    // otherwise quietly test a different case.
    ASSERT_TRUE(Header) << Wanted;
  }
  setMode(Case.RunMode);
  EXPECT_EQ(isIrreducible(F, Header), Case.Irreducible);
  // The check works on a copy: the function is unchanged and a second call
  // answers alike.
  EXPECT_EQ(isIrreducible(F, Header), Case.Irreducible);
}

// The function mixed shows what the header selects: per loop nest, the for loop's header leaves
// the later cycle out of the region and the answer is false, while L1 lies on that cycle and gives
// true. In inside the cycle is part of the loop's own body, so the loop's header is enough.
INSTANTIATE_TEST_SUITE_P(
    Functions, IrreducibilityCheckTest,
    ::testing::Values(
        IrreducibilityCase{"natural", Mode::WholeFunction, "", false},
        IrreducibilityCase{"irr", Mode::WholeFunction, "", true},
        IrreducibilityCase{"mixed", Mode::WholeFunction, "", true},
        // Found after the natural loop's header is cut off.
        IrreducibilityCase{"inside", Mode::WholeFunction, "", true},
        // In whole-function mode a header changes nothing.
        IrreducibilityCase{"mixed", Mode::WholeFunction, "loop", true},
        IrreducibilityCase{"natural", Mode::WholeFunction, "loop", false},
        // Per loop nest only the header's region counts.
        IrreducibilityCase{"mixed", Mode::PerLoopNest, "loop", false},
        IrreducibilityCase{"mixed", Mode::PerLoopNest, "L1", true},
        IrreducibilityCase{"mixed", Mode::BoundMethod3Local, "loop", false},
        IrreducibilityCase{"inside", Mode::PerLoopNest, "loop", true},
        IrreducibilityCase{"natural", Mode::PerLoopNest, "loop", false},
        // Per loop nest without a header every edge is cut.
        IrreducibilityCase{"irr", Mode::PerLoopNest, "", false}),
    caseName);

// Shapes that C does not produce reliably, written as IR.
struct ShapeCase {
  char const *Name;
  // Holds the labelled blocks only; the test adds the function's head, with the conditions %c and
  // %d, and the closing brace.
  char const *Body;
  bool Irreducible;
};

void PrintTo(ShapeCase const &Case, std::ostream *OS) { *OS << Case.Name; }

class IrreducibleShapeTest : public ConfiguredTest,
                             public ::testing::WithParamInterface<ShapeCase> {};

// The IR is checked as parsed, without preparation, so the blocks are those written in the case.
TEST_P(IrreducibleShapeTest, WholeFunction) {
  LLVMContext Context;
  std::unique_ptr<Module> M =
      parseIR(Context, std::string("define void @f(i1 %c, i1 %d) {\n") +
                           GetParam().Body + "}\n");
  ASSERT_TRUE(M);
  setMode(Mode::WholeFunction);
  EXPECT_EQ(isIrreducible(M->getFunction("f"), nullptr),
            GetParam().Irreducible);
}

// What counts is how many blocks of a cycle are entered from outside it. SelfLoop is entered at a
// alone, whereas in InsideNaturalLoop h branches to both x and y, which also branch to each other.
INSTANTIATE_TEST_SUITE_P(
    Shapes, IrreducibleShapeTest,
    ::testing::Values(
        ShapeCase{"SelfLoop",
                  "entry:\n  br label %a\n"
                  "a:\n  br i1 %c, label %a, label %exit\n"
                  "exit:\n  ret void\n",
                  false},
        ShapeCase{"TwoBlocksEnteredFromEntry",
                  "entry:\n  br i1 %c, label %a, label %b\n"
                  "a:\n  br i1 %d, label %b, label %exit\n"
                  "b:\n  br label %a\n"
                  "exit:\n  ret void\n",
                  true},
        // Nothing outside reaches the cycle: it has no entry at all.
        ShapeCase{"UnreachedCycle",
                  "entry:\n  ret void\n"
                  "x:\n  br label %y\n"
                  "y:\n  br label %x\n",
                  false},
        // Blocks the entry does not reach are examined too.
        ShapeCase{"UnreachableButEnteredTwice",
                  "entry:\n  ret void\n"
                  "u:\n  br i1 %c, label %x, label %y\n"
                  "x:\n  br label %y\n"
                  "y:\n  br label %x\n",
                  true},
        // A natural loop whose body holds an irreducible cycle.
        ShapeCase{"InsideNaturalLoop",
                  "entry:\n  br label %h\n"
                  "h:\n  br i1 %c, label %x, label %y\n"
                  "x:\n  br i1 %d, label %y, label %latch\n"
                  "y:\n  br i1 %d, label %x, label %latch\n"
                  "latch:\n  br i1 %c, label %h, label %exit\n"
                  "exit:\n  ret void\n",
                  true}),
    [](::testing::TestParamInfo<ShapeCase> const &Info) {
      // The name becomes part of the test's name, so each must be distinct and made of letters and
      // digits.
      return std::string(Info.param.Name);
    });

} // namespace
