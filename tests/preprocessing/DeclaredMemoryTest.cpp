//===- DeclaredMemoryTest.cpp - How reads find their memory's declaration -===//

#include "PreprocessingTestSupport.h"

#include "preprocessing/CollectMetadata.h"
#include "preprocessing/DeclaredMemory.h"

#include "llvm/IR/Instructions.h"
#include "llvm/IR/LLVMContext.h"

using namespace llvm;
using namespace mirzel;
using namespace mirzel::LLVMPreprocessing;
using namespace mirzel::testing_support;

namespace {

// One function per way of reaching memory; each reads integers of one
// declared sign, or of none that can be told.
char const *const ReadsSource = R"C(
unsigned garr[4]; int iarr[4];
struct { int a; unsigned x; } anon;
struct In { int b; unsigned x; };
struct Out { int a; struct In in; } outer;
struct S { int a; unsigned x; } cells[4];
struct B { unsigned a : 4, b : 4; int d; unsigned x; } bits;
struct P { int a; unsigned *p; } holder;
unsigned *gp; int *igp;
_Atomic unsigned atomic_u;
union U { unsigned u; int i; } un;
union V { unsigned u; unsigned w; } same;
unsigned g2[2][3];
typedef const unsigned cu_t; struct { cu_t c; } cq;
enum E { EA, EB } ge;
char ch; unsigned char uch;
struct Node { struct Node *next; unsigned v; int w; };
int *make(void);

int cell_by_arithmetic(int k) { return *(garr + 1 + (k & 1)); }
int signed_cell(int k) { return iarr[k & 3]; }
int anonymous_field(void) { return anon.x; }
int signed_field(void) { return anon.a; }
int nested_field(void) { return outer.in.x; }
int field_of_cell(int k) { return cells[k & 3].x; }
int field_after_bits(void) { return bits.x; }
int bit_field(void) { return bits.b; }
int through_field_pointer(void) { return *holder.p; }
int through_global_pointer(void) { return *gp; }
int signed_through_pointer(void) { return igp[3]; }
int restrict_argument(unsigned *restrict p) { return *p; }
int signed_argument(int *p, int k) { return p[k]; }
int atomic_global(void) { return atomic_u; }
int union_member(void) { return un.u; }
int union_agreeing(void) { return same.w; }
int pointer_into_rows(int k) { unsigned *p = &g2[0][0] + (k & 3); return *p; }
int row_pointer_argument(unsigned (*rows)[3]) { return rows[1][2]; }
int qualified_typedef(void) { return cq.c; }
int enumeration(void) { return ge; }
int plain_char(void) { return ch; }
int unsigned_char(void) { return uch; }
int from_call(void) { return *make(); }
int cast_pointer(void) { return *(int *)&garr[1]; }
int list_walk(struct Node *n) { int s = 0; for (; n; n = n->next) s += n->w; return s; }
int list_walk_unsigned(struct Node *n) { int s = 0; for (; n; n = n->next) s += n->v; return s; }
int local_array(int k) { unsigned a[4] = {0}; unsigned *q = a; return q[k & 3]; }
int wide_read(void) { return (int)*(long *)&cells[0]; }
int stride_across_fields(int k) { return *((int *)&anon + (k & 1)); }

struct Flex { int n; unsigned d[]; } flex = { 0, { 1, 2 } };
struct Flex *flexp = &flex;
struct Zero { int n; unsigned d[0]; };
struct Elem { int a; unsigned b; };
struct Flexes { int n; int m; struct Elem e[]; };
struct SameSign { unsigned n; unsigned d[]; };
struct Middle { int n; unsigned z[0]; int m; } middle;
struct Flex flex_cells[2];
struct Pair { int x; unsigned y; } pairs[4];
int flexible_element(void) { return flex.d[1]; }
int flexible_argument(struct Flex *p) { return p->d[1]; }
int flexible_global_pointer(void) { return flexp->d[1]; }
int flexible_header(struct Flex *p) { return p->n; }
int zero_length_element(struct Zero *z) { return z->d[1]; }
int flexible_structure_field(struct Flexes *s) { return s->e[1].b; }
int flexible_structure_signed_field(struct Flexes *s) { return s->e[1].a; }
int flexible_index(struct Flex *p, int k) { return p->d[k]; }
int flexible_index_same_sign(struct SameSign *p, int k) { return p->d[k]; }
int flexible_structure_index(struct Flexes *s, int k) { return s->e[k].b; }
int flexible_structure_step(struct Flex *p, int k) { return p[k].n; }
int flexible_before_start(struct Flex *p) { return p[-1].n; }
int zero_length_in_middle(void) { return middle.m; }
int cell_of_flexible_structures(void) { return flex_cells[1].n; }
int structures_by_arithmetic(int k) { struct Pair *p = pairs; return p[k & 3].x; }
struct UnsignedFirst { unsigned n; int d[]; };
struct NoColumns { int n; unsigned d[2][0]; };
struct ThenEmpty { int n; unsigned z[0]; struct {} e; };
int flexible_neighbour(struct UnsignedFirst *p) { return p[1].n; }
int rows_of_no_elements(struct NoColumns *p) { return p->d[1][1]; }
int zero_length_then_empty(struct ThenEmpty *p) { return p->z[1]; }
)C";

// Both tests run with unsigned integers enabled, although only the first compiles C and runs the
// preparation.
class DeclaredMemoryTest : public ConfiguredTest {
protected:
  void SetUp() override {
    // The base set-up runs first, so the option is written to the configuration as that set-up
    // leaves it and this assignment has the last word.
    ConfiguredTest::SetUp();
    // The metadata pass ties arguments to parameters only then, as in a run.
    getMirzelConfig()->enableUnsignedIntegers = true;
  }
};

// Each function of the source stands for one way of reaching memory. The module is compiled and
// prepared once, then every integer load in a listed function is put to signOf and must get the
// one sign its row names. The sign belongs to the memory and not to the expression: cast_pointer
// reads garr[1] through an int pointer and still expects Unsigned.
TEST_F(DeclaredMemoryTest, ReadsFindTheDeclarationOfTheMemoryTheyReach) {
  // The context has to outlive the module made in it, so it is declared first and destroyed last.
  LLVMContext Context;
  std::unique_ptr<Module> M = compileC(Context, ReadsSource);
  ASSERT_TRUE(M);
  // Preparation comes before the queries because it yields the argument declarations handed over
  // below. Prepared is declared before Declared, so those declarations are still alive for as long
  // as Declared is used.
  std::unique_ptr<PreparedModule> Prepared = prepare(*M);
  DeclaredMemory Declared(M->getDataLayout(),
                          &Prepared->Metadata->declaredArguments);

  // A row has room for one sign only, so all integer loads of its function must agree. A scalar
  // local still kept in memory would count too: a load of the int s in list_walk_unsigned would
  // contradict its Unsigned row.
  struct Case {
    char const *Function;
    DeclaredSign Sign;
  };
  // Undeclared is also the expected answer where several declarations are possible and disagree.
  // In union_member the bytes belong to an unsigned and an int, while union_agreeing has two
  // unsigned members and so stays Unsigned. In stride_across_fields the index is 0 or 1, which
  // reaches the int a or the unsigned x.
  DeclaredSign const S = DeclaredSign::Signed, U = DeclaredSign::Unsigned,
                     X = DeclaredSign::Undeclared;
  // With four-byte integers struct Flex has size 4, n at byte 0 and d at byte 4, so p->d[1] lies
  // at byte 8. Taking that offset modulo the size would lead back to byte 0 and the signed n; the
  // flexible_argument row demands Unsigned instead. With a variable index n and d are both
  // candidates: they differ in Flex, giving Undeclared, and agree in SameSign, giving Unsigned.
  // The plain_char row holds only where plain char is signed.
  Case const Cases[] = {
      {"cell_by_arithmetic", U},   {"signed_cell", S},
      {"anonymous_field", U},      {"signed_field", S},
      {"nested_field", U},         {"field_of_cell", U},
      {"field_after_bits", U},     {"bit_field", X},
      {"through_field_pointer", U}, {"through_global_pointer", U},
      {"signed_through_pointer", S}, {"restrict_argument", U},
      {"signed_argument", S},      {"atomic_global", U},
      {"union_member", X},         {"union_agreeing", U},
      {"pointer_into_rows", U},    {"row_pointer_argument", U},
      {"qualified_typedef", U},    {"enumeration", U},
      {"plain_char", S},           {"unsigned_char", U},
      {"from_call", X},            {"cast_pointer", U},
      {"list_walk", S},            {"list_walk_unsigned", U},
      {"local_array", U},          {"wide_read", X},
      {"stride_across_fields", X},
      // Past the end of a structure whose last member is an array of no
      // declared extent: that array, never the structure's first members
      // again (no array of such structures exists in C).
      {"flexible_element", U},     {"flexible_argument", U},
      {"flexible_global_pointer", U}, {"flexible_header", S},
      {"zero_length_element", U},  {"flexible_structure_field", U},
      {"flexible_structure_signed_field", S},
      // A variable index reaches the structure's first members as well.
      {"flexible_index", X},       {"flexible_index_same_sign", U},
      {"flexible_structure_index", X},
      // Beyond the first structure only the array lies; before it nothing.
      {"flexible_structure_step", X}, {"flexible_before_start", X},
      {"zero_length_in_middle", S}, {"cell_of_flexible_structures", X},
      {"structures_by_arithmetic", S},
      // A step over a whole such structure leaves it (p[1].n has the bytes
      // of p->d[0]); rows of no elements and a zero-length array that only
      // members of no size follow run on past the structure's size too.
      {"flexible_neighbour", X},   {"rows_of_no_elements", U},
      {"zero_length_then_empty", U},
  };
  for (Case const &C : Cases) {
    // All rows share the same expectations, so a failure message needs the function's name to show
    // which row it comes from.
    SCOPED_TRACE(C.Function);
    Function *F = M->getFunction(C.Function);
    // A name in the table that the source does not define gives null here and ends the whole test,
    // so later rows are not run. A wrong sign is only recorded and the loop goes on.
    ASSERT_TRUE(F);
    // The count keeps a row from passing without checking anything, as would happen if the read
    // had been folded away and no integer load were left.
    unsigned Reads = 0;
    // Loads of pointers are passed over, since only integers have a sign to find. In
    // through_field_pointer the load of holder.p is skipped and the load through it is the one
    // checked.
    for (BasicBlock &B : *F)
      for (Instruction &I : B)
        if (auto *Load = dyn_cast<LoadInst>(&I))
          if (Load->getType()->isIntegerTy()) {
            ++Reads;
            // The address alone does not settle the answer, so the type read goes with it. The
            // read in wide_read starts at the int a of cells[0], but an eight-byte long takes in
            // the unsigned x as well, hence Undeclared.
            EXPECT_EQ(C.Sign, Declared.signOf(Load->getPointerOperand(),
                                              Load->getType()));
          }
    EXPECT_GT(Reads, 0u);
  }
}

// Debug information whose operands are of the wrong kind, or missing,
// leaves a read undeclared and never stops the analysis.
TEST_F(DeclaredMemoryTest, ReadsOfMemoryWithoutUsableDeclarationsAreUndeclared) {
  LLVMContext Context;
  // Each load lacks a declaration in its own way: bare has no debug information at all, odd is
  // described as a structure whose only element is a file and not a member, and p is an argument
  // of a function without debug information.
  std::unique_ptr<Module> M = parseIR(Context, R"(
@bare = global i32 0
@odd = global i32 0, !dbg !0

define i32 @f(i32* %p) {
  %a = load i32, i32* @bare
  %b = load i32, i32* @odd
  %c = load i32, i32* %p
  %s = add i32 %a, %b
  %t = add i32 %s, %c
  ret i32 %t
}

!llvm.dbg.cu = !{!2}
!llvm.module.flags = !{!6}
!0 = !DIGlobalVariableExpression(var: !1, expr: !DIExpression())
!1 = distinct !DIGlobalVariable(name: "odd", scope: !2, file: !3, line: 1, type: !4, isLocal: false, isDefinition: true)
!2 = distinct !DICompileUnit(language: DW_LANG_C99, file: !3, producer: "t", isOptimized: false, runtimeVersion: 0, emissionKind: FullDebug, globals: !5)
!3 = !DIFile(filename: "t.c", directory: "/")
!4 = !DICompositeType(tag: DW_TAG_structure_type, name: "empty", file: !3, line: 1, size: 32, elements: !{!3})
!5 = !{!0}
!6 = !{i32 2, !"Debug Info Version", i32 3}
)");
  ASSERT_TRUE(M);
  // The module is not prepared here, so there are no argument declarations to pass and null takes
  // their place.
  DeclaredMemory Declared(M->getDataLayout(), nullptr);
  // The function f is a single block, so its entry block holds all the loads.
  for (Instruction &I : M->getFunction("f")->getEntryBlock())
    if (auto *Load = dyn_cast<LoadInst>(&I)) {
      // The loads are named in the IR, so the trace shows a, b or c for the one that failed.
      SCOPED_TRACE(Load->getName().str());
      EXPECT_EQ(DeclaredSign::Undeclared,
                Declared.signOf(Load->getPointerOperand(), Load->getType()));
    }
}

} // namespace
