//===- AddressLayoutTest.cpp - Addresses placed in their memory's layout --===//

#include "PreprocessingTestSupport.h"

#include "preprocessing/AddressLayout.h"

#include "llvm/IR/InstIterator.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/LLVMContext.h"

#include <string>

using namespace llvm;
using namespace mirzel;
using namespace mirzel::LLVMPreprocessing;
using namespace mirzel::testing_support;

namespace {

// One function per address; each returns one integer read.
char const *const AddressesSource = R"C(
struct Three { int a; int b; int c; };
struct LongInt { long x; int y; };
struct Pair { int a; int b; };
struct Three three;
int rows[3][4];
struct Pair pairs[4];
struct Bits { int a : 4; int b : 4; int x : 4; int c; int d; } bits = { 1, 2, 3, 5, 9 };
union CharOrLong { char c; long l; };
struct Tagged { int a; union CharOrLong u; int b; int z; } tagged = { 1, { .c = 2 }, 3, 8 };
struct F { unsigned n; int d[]; };

int other_structure(void) { return ((struct LongInt *)&three)->y; }
int row_of_other_width(void) { return ((int (*)[3])rows)[1][1]; }
int element_of_other_size(void) { return ((struct Three *)pairs)[2].a; }
int initialiser_bit_fields(void) { return bits.d; }
int initialiser_padding(void) { return tagged.z; }
int first_field_by_cast(struct Three *p) { return *(int *)p; }
int elements_by_variable(int k) { return ((struct LongInt *)&pairs[k])->y; }
int argument_element(struct Pair *p) { return ((struct Three *)p)[1].a; }
int flexible_by_cast(struct F *p) { return ((int *)p)[2]; }

int through_declared_type(void) { return ((struct LongInt *)&bits)->y; }

typedef int v4 __attribute__((vector_size(16)));
struct Ve { v4 v; int x; int y; } gw;
union VectorInts { v4 v; int i[4]; } vu;
v4 gv, vrows[2];
int past_a_vector(void) { return ((int *)&gw)[5]; }
int union_of_a_vector(void) { return vu.i[1]; }
int element_of_a_vector_row(void) { return ((int *)&vrows[1])[2]; }
int vector_by_variable(int k) { return ((int *)&vrows[1])[k]; }
int vector_element(void) { return ((int *)&gv)[1] + vrows[1][3]; }

int big[100] = { 1, 2, 3 };
struct Tagged tarr[2] = { { 1, { .c = 2 }, 3, 8 }, { 1, { .l = 2 }, 3, 8 } };
int as_written(int k) { return three.c + rows[1][k] + pairs[k].b; }
int as_declared(int k) { return bits.d + tagged.z + big[k] + big[50] + tarr[k].z; }

struct Three other;
int chosen(int n) {
  struct LongInt *q = n > 0 ? (struct LongInt *)&three : (struct LongInt *)&other;
  return q->y;
}
int chosen_as_declared(int n) {
  struct Three *q = n > 0 ? &three : &other;
  return q->c;
}
struct LongInt *gp;
int kept(void) {
  gp = (struct LongInt *)&three;
  return gp->y;
}

int field_by_variable(struct Pair *p, int k) { return ((int *)p)[k]; }
int inside_a_field(void) { return *(int *)((char *)&three.b + 2); }
int wider_than_a_field(void) { return (int)*(long *)&three; }
int past_a_global(void) { return ((struct Pair *)&three)[1].b; }
int before_a_global(void) { return ((struct Pair *)&three)[-1].a; }
int argument_by_variable(struct Pair *p, int k) { return ((struct Three *)p)[k].c; }
int rows_by_variable(int k) { return ((int (*)[3])rows)[k][2]; }
int pairs_as_ints(int n, int k) { return ((int *)&pairs[n])[k]; }

struct Padded { int a; long l; int b; };
struct Prefixed { int n; int d[8]; };
int ints_up_to(int *a, int n) { int c = 0; for (int *q = a; q < a + n; q++) c++; return c; }
int pairs_up_to(struct Pair *a, int n) { int c = 0; for (struct Pair *q = a; q < a + n; q++) c += q->b; return c; }
int member_array(struct Prefixed *s) { int c = 0; for (int *q = s->d; q < s->d + 8; q++) c++; return c; }
int ints_over_pairs(void) { int c = 0; for (int *q = (int *)pairs; q < (int *)(pairs + 4); q++) c++; return c; }
int bytes_over_three(void) { int c = 0; for (char *q = (char *)&three; q < (char *)(&three + 1); q++) c++; return c; }
int ints_over_rows(void) { int c = 0; for (int *q = (int *)rows; q < (int *)rows + 5; q++) c++; return c; }
int cells_over_rows(void) { int c = 0; for (int *q = &rows[0][0]; q < &rows[2][0]; q++) c++; return c; }
int over_padding(struct Padded *s) { int c = 0; for (int *q = &s->a; q < &s->b; q++) c++; return c; }
int *kept_end;
int ints_to_kept_pairs(void) { int c = 0; kept_end = (int *)(pairs + 2); for (int *q = (int *)pairs; q < kept_end; q++) c++; return c; }
int ints_to_kept_ints(void) { int c = 0; kept_end = (int *)pairs + 4; for (int *q = (int *)pairs; q < kept_end; q++) c++; return c; }

struct Held { int n; int m; int arr[40]; } held = { 0, 0, { 7 } };
struct HeldView { long x; int y; int rest[39]; };
int held_through_view(void) { return ((struct HeldView *)&held)->y; }
struct Hundred { int a; int b[99]; };
int big_through_other(void) { return ((struct Hundred *)big)->b[1]; }
)C";

/// The stores of Load's function that write the pointer it reads.
void storesTo(LoadInst const *Load, SmallVectorImpl<Value const *> &Out) {
  for (Instruction const &I : instructions(*Load->getFunction()))
    if (auto const *Store = dyn_cast<StoreInst>(&I))
      if (Store->getPointerOperand() == Load->getPointerOperand())
        Out.push_back(Store->getValueOperand());
}

/// The indices of a place, "[0, 2]", a value's factor before "v": "3v+2".
std::string describe(AddressLayout::Place const &Where) {
  std::string Text = "[";
  for (AddressLayout::Index const &Index : Where.indices) {
    if (Text.size() > 1)
      Text += ", ";
    std::string Part;
    for (auto const &Term : Index.terms)
      Part += (Part.empty() ? "" : "+") + std::to_string(Term.second) + "v";
    if (Index.constant != 0 || Part.empty())
      Part += (Part.empty() || Index.constant < 0 ? "" : "+") +
              std::to_string(Index.constant);
    Text += Part;
  }
  return Text + "]";
}

class AddressLayoutTest : public ConfiguredTest {
protected:
  void SetUp() override {
    M = compileC(Context, AddressesSource);
    ASSERT_TRUE(M);
    Prepared = prepare(*M);
  }

  /// The places of the addresses F reads integers through.
  std::vector<AddressLayout::Place> readsOf(AddressLayout &Layout,
                                            char const *Name) {
    std::vector<AddressLayout::Place> Places;
    Function *F = M->getFunction(Name);
    EXPECT_TRUE(F);
    if (!F)
      return Places;
    for (BasicBlock &B : *F)
      for (Instruction &I : B)
        if (auto *Load = dyn_cast<LoadInst>(&I))
          if (Load->getType()->isIntegerTy())
            Places.push_back(Layout.placeOf(Load->getPointerOperand()));
    return Places;
  }

  LLVMContext Context;
  std::unique_ptr<Module> M;
  std::unique_ptr<PreparedModule> Prepared;
};

// An address whose indices were written for another type names the cell
// at its byte offset in the memory's own type: the global's (its C type
// where the initialiser lays it out otherwise), or the pointee of the
// argument it starts from.
TEST_F(AddressLayoutTest, AddressesThroughOtherTypesNameTheCellTheyReach) {
  AddressLayout Layout(M->getDataLayout());
  struct Case {
    char const *Function;
    char const *Start;
    char const *Indices;
  };
  Case const Cases[] = {
      {"other_structure", "three", "[0, 2]"},
      {"row_of_other_width", "rows", "[0, 1, 0]"},
      {"element_of_other_size", "pairs", "[0, 3, 0]"},
      {"through_declared_type", "bits", "[0, 2]"},
      {"first_field_by_cast", "p", "[0, 0]"},
      // 8 k + 8 bytes: k steps over the pairs as the written index does.
      {"elements_by_variable", "pairs", "[0, 1v+1, 0]"},
      {"argument_element", "p", "[1, 1]"},
      // Past the size of a structure with a flexible member: its array.
      {"flexible_by_cast", "p", "[0, 1, 1]"},
      // A vector's elements are cells as an array's; an index past them
      // (clang folds the cast into the vector's own index) is placed by
      // its bytes: the field after the vector.
      {"past_a_vector", "gw", "[0, 2]"},
      {"union_of_a_vector", "vu", "[0, 0, 1]"},
  };
  for (Case const &C : Cases) {
    SCOPED_TRACE(C.Function);
    std::vector<AddressLayout::Place> Places = readsOf(Layout, C.Function);
    ASSERT_EQ(1u, Places.size());
    AddressLayout::Place const &Where = Places.front();
    ASSERT_EQ(AddressLayout::Place::Placed, Where.kind);
    EXPECT_EQ(C.Start, Where.start->getName());
    EXPECT_EQ(C.Indices, describe(Where));
  }
  // Read in the types they have, addresses keep their own indices; so do
  // those of globals that their initialisers lay out otherwise, read in
  // their C types.
  // The preparation folds an int pointer into a vector of ints into the
  // vector's own indices.
  for (char const *Function : {"as_written", "as_declared", "vector_element",
                               "element_of_a_vector_row", "vector_by_variable"}) {
    SCOPED_TRACE(Function);
    std::vector<AddressLayout::Place> Places = readsOf(Layout, Function);
    EXPECT_FALSE(Places.empty());
    for (AddressLayout::Place const &Where : Places)
      EXPECT_EQ(AddressLayout::Place::AsWritten, Where.kind);
  }
}

// The C type of a global that its initialiser lays out otherwise is the
// type of its size the program casts it to that its debug record declares.
TEST_F(AddressLayoutTest, InitialisersKeepTheDeclaredTypes) {
  struct Case {
    char const *Global;
    char const *Declared;
  };
  Case const Cases[] = {
      {"big", "[100 x i32]"},
      {"bits", "%struct.Bits = type { i16, i32, i32 }"},
      {"tarr", "[2 x %struct.Tagged]"},
      {"three", "%struct.Three = type { i32, i32, i32 }"},
      // Read only through another type of its size: the initialiser's
      // layout (big is read through another one besides its own).
      {"held", "{ i32, i32, <{ i32, [39 x i32] }> }"},
  };
  for (Case const &C : Cases) {
    SCOPED_TRACE(C.Global);
    GlobalVariable *G = M->getGlobalVariable(C.Global);
    ASSERT_TRUE(G);
    std::string Printed;
    raw_string_ostream Stream(Printed);
    AddressLayout::declaredTypeOf(G)->print(Stream);
    EXPECT_EQ(C.Declared, Stream.str());
  }
}

// Where no cell of the type read starts at the place, or a variable index
// may reach several kinds of cell, the address names no memory.
TEST_F(AddressLayoutTest, AddressesWithoutACellOfTheirTypeHaveNoPlace) {
  AddressLayout Layout(M->getDataLayout());
  for (char const *Function :
       {"field_by_variable", "inside_a_field", "wider_than_a_field",
        "past_a_global", "before_a_global", "argument_by_variable",
        // 12 k + 8 bytes over rows of four: k steps over three cells of
        // a row, so the cell it reaches leaves the row.
        "rows_by_variable",
        // Ints over pairs: k may reach either field.
        "pairs_as_ints"}) {
    SCOPED_TRACE(Function);
    std::vector<AddressLayout::Place> Places = readsOf(Layout, Function);
    ASSERT_EQ(1u, Places.size());
    EXPECT_EQ(AddressLayout::Place::Unplaced, Places.front().kind);
  }
}

// A read names a cell only where every pointer it may start from does:
// a choice between casts that have no place, or a pointer stored before
// the read that has none, is read as a value of its own.
TEST_F(AddressLayoutTest, ReadsThroughChoicesAndMemoryNameCellsOnlyIfAllDo) {
  auto NamesCell = [&](AddressLayout &Layout, char const *Name) {
    Function *F = M->getFunction(Name);
    EXPECT_TRUE(F);
    if (F)
      for (Instruction &I : instructions(*F))
        if (auto *Load = dyn_cast<LoadInst>(&I))
          if (Load->getType()->isIntegerTy())
            return Layout.namesCell(Load->getPointerOperand());
    ADD_FAILURE() << "no read in " << Name;
    return true;
  };
  AddressLayout Plain(M->getDataLayout());
  AddressLayout Forwarding(M->getDataLayout(), storesTo);
  EXPECT_FALSE(NamesCell(Plain, "chosen"));
  EXPECT_TRUE(NamesCell(Plain, "chosen_as_declared"));
  // Read from memory as it is there on entry, the pointer is declared so.
  EXPECT_TRUE(NamesCell(Plain, "kept"));
  EXPECT_FALSE(NamesCell(Forwarding, "kept"));
  EXPECT_TRUE(NamesCell(Forwarding, "other_structure"));
}

// Read as integers, two addresses compare as their bytes do only where
// every index they add steps over elements of one size and each field
// they pass lies at its index times that size. A pointer read from memory
// counts as the stored pointers the analysis may take for it; where it
// takes none, nothing tells its unit.
TEST_F(AddressLayoutTest, ComparedAddressesCountInOneUnitOrNot) {
  struct Case {
    char const *Function;
    bool Forwarded;
    bool OneUnit;
  };
  Case const Cases[] = {
      {"ints_up_to", false, true},        {"pairs_up_to", false, true},
      {"member_array", false, true},      {"ints_over_pairs", false, false},
      {"bytes_over_three", false, false}, {"ints_over_rows", false, false},
      {"cells_over_rows", false, false},  {"over_padding", false, false},
      {"ints_to_kept_pairs", true, false}, {"ints_to_kept_ints", true, true},
      {"ints_to_kept_pairs", false, false},
  };
  AddressLayout Plain(M->getDataLayout());
  AddressLayout Forwarding(M->getDataLayout(), storesTo);
  for (Case const &C : Cases) {
    SCOPED_TRACE(std::string(C.Function) +
                 (C.Forwarded ? ", forwarded" : ""));
    AddressLayout &Layout = C.Forwarded ? Forwarding : Plain;
    Function *F = M->getFunction(C.Function);
    ASSERT_TRUE(F);
    ICmpInst const *Compare = nullptr;
    for (Instruction &I : instructions(*F))
      if (auto *Cmp = dyn_cast<ICmpInst>(&I))
        if (Cmp->getOperand(0)->getType()->isPointerTy())
          Compare = Cmp;
    ASSERT_TRUE(Compare);
    EXPECT_EQ(C.OneUnit, Layout.countInOneUnit(Compare->getOperand(0),
                                               Compare->getOperand(1)));
  }
}

} // namespace
