//===- ArgumentDeclarationsTest.cpp - Arguments tied to their parameters --===//

#include "PreprocessingTestSupport.h"

#include "preprocessing/ArgumentDeclarations.h"
#include "preprocessing/CollectMetadata.h"

#include "llvm/IR/DebugInfoMetadata.h"
#include "llvm/IR/Function.h"
#include "llvm/IR/LLVMContext.h"
#include "llvm/IR/LegacyPassManager.h"
#include "llvm/Transforms/Utils.h"

#include <algorithm>
#include <string>
#include <vector>

using namespace llvm;
using namespace mirzel;
using namespace mirzel::LLVMPreprocessing;
using namespace mirzel::testing_support;

namespace {

// One function per way the x86-64 calling convention lowers a signature.
char const *const SignaturesSource = R"C(
struct Span { long lo, hi; };
struct Doubles { double x, y; };
struct Triple { long a, b, c; };
struct Empty { };
struct Wrapped { unsigned *p; };
typedef const unsigned count_t;
int plain(int k, unsigned *p) { return k + *p; }
int split(struct Span s, int k, unsigned n) { return k + n + s.lo; }
int doubles(struct Doubles d, unsigned *p) { return *p + (int)d.x; }
struct Triple returned(unsigned *p, int k) { struct Triple r = {*p, k, 0}; return r; }
int complex_double(_Complex double z, unsigned n) { return n + (int)__real__ z; }
int complex_float(_Complex float z, unsigned n) { return n + (int)__real__ z; }
int empty(struct Empty e, int k, unsigned n) { return k + n; }
int by_copy(struct Triple t, unsigned n) { return n + t.a; }
int wrapped(struct Wrapped w, count_t n) { return n + *w.p; }
)C";

/// How an argument is tied: "" to nothing, "name" to the parameter's
/// value, "&name" to the address of its memory.
std::string tieText(ArgumentDeclaration const &Tie) {
  if (!Tie.variable)
    return "";
  return (Tie.byAddress ? "&" : "") + Tie.variable->getName().str();
}

struct Signature {
  char const *Function;
  std::vector<char const *> Ties;
  /// The arguments that stand for unsigned parameters.
  std::vector<unsigned> Unsigned;
};

// A hidden result pointer, the pieces of a split or coerced structure and
// of a _Complex double stand for no parameter; the parameters after them
// are tied by what the IR stores, not by their numbers.
std::vector<Signature> const Signatures = {
    {"plain", {"k", "p"}, {1}},
    {"split", {"", "", "k", "n"}, {3}},
    {"doubles", {"", "", "p"}, {2}},
    {"returned", {"", "p", "k"}, {1}},
    {"complex_double", {"", "", "n"}, {2}},
    {"complex_float", {"z", "n"}, {1}},
    {"empty", {"k", "n"}, {1}},
    {"by_copy", {"&t", "n"}, {1}},
    {"wrapped", {"w", "n"}, {1}},
};

class ArgumentDeclarationsTest : public ConfiguredTest {
protected:
  void SetUp() override {
    ConfiguredTest::SetUp();
    getMirzelConfig()->enableUnsignedIntegers = true;
  }
};

TEST_F(ArgumentDeclarationsTest, ArgumentsFollowTheLoweringOfTheSignature) {
  LLVMContext Context;
  std::unique_ptr<Module> M = compileC(Context, SignaturesSource);
  ASSERT_TRUE(M);
  for (Signature const &S : Signatures) {
    SCOPED_TRACE(S.Function);
    Function *F = M->getFunction(S.Function);
    ASSERT_TRUE(F);
    std::vector<ArgumentDeclaration> Ties = argumentDeclarations(*F);
    ASSERT_EQ(Ties.size(), S.Ties.size());
    for (unsigned ArgNo = 0; ArgNo < Ties.size(); ++ArgNo)
      EXPECT_EQ(tieText(Ties[ArgNo]), S.Ties[ArgNo]) << ArgNo;
  }
}

// The preparation promotes the parameters' slots, after which the IR no
// longer shows the ties; the metadata pass keeps those it took before.
TEST_F(ArgumentDeclarationsTest, TiesOutliveThePreparation) {
  LLVMContext Context;
  std::unique_ptr<Module> M = compileC(Context, SignaturesSource);
  ASSERT_TRUE(M);
  std::unique_ptr<PreparedModule> Prepared = prepare(*M, Preparation::Full);
  CollectMetadata const &Metadata = *Prepared->Metadata;
  for (Signature const &S : Signatures) {
    SCOPED_TRACE(S.Function);
    Function *F = M->getFunction(S.Function);
    ASSERT_TRUE(F);
    ASSERT_EQ(F->arg_size(), S.Ties.size());
    for (unsigned ArgNo = 0; ArgNo < F->arg_size(); ++ArgNo) {
      EXPECT_EQ(tieText(Metadata.declaredArguments.of(F->getArg(ArgNo))),
                S.Ties[ArgNo])
          << ArgNo;
      bool Unsigned = std::count(S.Unsigned.begin(), S.Unsigned.end(), ArgNo);
      EXPECT_EQ(Metadata.isUnsigned(F, ArgNo), Unsigned) << ArgNo;
    }
  }
}

// Argument promotion replaces a static function whose pointer parameter is
// only read by one that takes the value read. It finds such parameters only
// once their slots are gone, as in optimised input: there debug values tie
// the arguments, and the new function's arguments stand for no parameter.
TEST_F(ArgumentDeclarationsTest, NoTiesSurviveAChangedSignature) {
  LLVMContext Context;
  std::unique_ptr<Module> M = compileC(Context, R"C(
static int promoted(unsigned *p, unsigned k) { return *p + k; }
int calls_promoted(unsigned u) { return promoted(&u, 1); }
)C");
  ASSERT_TRUE(M);
  legacy::FunctionPassManager Promotion(M.get());
  Promotion.add(createPromoteMemoryToRegisterPass());
  for (Function &F : *M)
    Promotion.run(F);
  std::vector<ArgumentDeclaration> Before =
      argumentDeclarations(*M->getFunction("promoted"));
  ASSERT_EQ(Before.size(), 2u);
  EXPECT_EQ(tieText(Before[0]), "p");
  EXPECT_EQ(tieText(Before[1]), "k");

  std::unique_ptr<PreparedModule> Prepared = prepare(*M, Preparation::Full);
  Function *Promoted = M->getFunction("promoted");
  ASSERT_TRUE(Promoted);
  ASSERT_FALSE(Promoted->getArg(0)->getType()->isPointerTy());
  for (Argument &A : Promoted->args()) {
    EXPECT_EQ(tieText(Prepared->Metadata->declaredArguments.of(&A)), "");
    EXPECT_FALSE(Prepared->Metadata->isUnsigned(Promoted, A.getArgNo()));
  }
}

// Optimised IR has no slots: a debug value that names an argument ties it,
// unless another parameter took the same value (q = p), the variable is not
// the function's own parameter or not of the type the signature lists, or
// the ties do not follow the parameters' order.
TEST_F(ArgumentDeclarationsTest, DebugValuesTieOnlyUnambiguously) {
  auto Value = [](std::string Argument, std::string Variable,
                  std::string Location = "!20") {
    return "  call void @llvm.dbg.value(metadata i32* %" + Argument +
           ", metadata " + Variable + ", metadata !DIExpression()), !dbg " +
           Location + "\n";
  };
  std::string const Own = Value("p", "!11") + Value("q", "!12");
  std::vector<std::pair<std::string, std::vector<char const *>>> const Cases = {
      {Own, {"p", "q"}},
      // q = p: the argument p is named by two parameters.
      {Own + Value("p", "!12"), {"", "q"}},
      // The parameters swapped: out of order.
      {Value("p", "!12") + Value("q", "!11"), {"", ""}},
      // A parameter of another function, inlined here.
      {Value("p", "!13", "!21") + Value("q", "!12"), {"", "q"}},
      // A parameter whose type is not the one the signature lists.
      {Value("p", "!14") + Value("q", "!12"), {"", "q"}},
  };
  for (auto const &C : Cases) {
    SCOPED_TRACE(C.first);
    LLVMContext Context;
    std::unique_ptr<Module> M = parseIR(Context, R"(
define i32 @f(i32* %p, i32* %q) !dbg !10 {
)" + C.first + R"(  %v = load i32, i32* %p
  ret i32 %v
}
declare void @llvm.dbg.value(metadata, metadata, metadata)

!llvm.dbg.cu = !{!0}
!llvm.module.flags = !{!2}
!0 = distinct !DICompileUnit(language: DW_LANG_C99, file: !1, producer: "t", isOptimized: true, runtimeVersion: 0, emissionKind: FullDebug)
!1 = !DIFile(filename: "t.c", directory: "/")
!2 = !{i32 2, !"Debug Info Version", i32 3}
!3 = !DIBasicType(name: "int", size: 32, encoding: DW_ATE_signed)
!4 = !DIBasicType(name: "unsigned int", size: 32, encoding: DW_ATE_unsigned)
!5 = !DIDerivedType(tag: DW_TAG_pointer_type, baseType: !4, size: 64)
!6 = !DIDerivedType(tag: DW_TAG_pointer_type, baseType: !3, size: 64)
!7 = !DISubroutineType(types: !{!3, !5, !6})
!10 = distinct !DISubprogram(name: "f", scope: !1, file: !1, line: 1, type: !7, spFlags: DISPFlagDefinition, unit: !0)
!11 = !DILocalVariable(name: "p", arg: 1, scope: !10, file: !1, line: 1, type: !5)
!12 = !DILocalVariable(name: "q", arg: 2, scope: !10, file: !1, line: 1, type: !6)
!13 = !DILocalVariable(name: "p", arg: 1, scope: !15, file: !1, line: 1, type: !5)
!14 = !DILocalVariable(name: "p", arg: 1, scope: !10, file: !1, line: 1, type: !6)
!15 = distinct !DISubprogram(name: "g", scope: !1, file: !1, line: 1, type: !7, spFlags: DISPFlagDefinition, unit: !0)
!20 = !DILocation(line: 1, scope: !10)
!21 = !DILocation(line: 1, scope: !15, inlinedAt: !20)
)");
    ASSERT_TRUE(M);
    std::vector<ArgumentDeclaration> Ties =
        argumentDeclarations(*M->getFunction("f"));
    ASSERT_EQ(Ties.size(), C.second.size());
    for (unsigned ArgNo = 0; ArgNo < Ties.size(); ++ArgNo)
      EXPECT_EQ(tieText(Ties[ArgNo]), C.second[ArgNo]) << ArgNo;
  }
}

} // namespace
