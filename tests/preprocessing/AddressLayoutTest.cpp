//===- AddressLayoutTest.cpp - Addresses placed in their memory's layout --===//

#include "PreprocessingTestSupport.h"

#include "preprocessing/AddressLayout.h"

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
int rows_by_variable(int k) { return ((int (*)[3])rows)[k][2]; }
int elements_by_variable(int k) { return ((struct LongInt *)&pairs[k])->y; }
int argument_element(struct Pair *p) { return ((struct Three *)p)[1].a; }
int flexible_by_cast(struct F *p) { return ((int *)p)[2]; }

int as_written(int k) { return three.c + rows[1][k] + pairs[k].b; }

int field_by_variable(struct Pair *p, int k) { return ((int *)p)[k]; }
int inside_a_field(void) { return *(int *)((char *)&three.b + 2); }
int wider_than_a_field(void) { return (int)*(long *)&three; }
int past_a_global(void) { return ((struct Pair *)&three)[1].b; }
int before_a_global(void) { return ((struct Pair *)&three)[-1].a; }
int bit_field_storage(void) { return bits.b; }
int union_wider_member(void) { return (int)tagged.u.l; }
int argument_by_variable(struct Pair *p, int k) { return ((struct Three *)p)[k].c; }
)C";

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
// at its byte offset in the memory's own type: the global's, or the one
// its initialiser gives it, or the pointee of the argument it starts from.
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
      {"initialiser_bit_fields", "bits", "[0, 3]"},
      {"initialiser_padding", "tagged", "[0, 4]"},
      {"first_field_by_cast", "p", "[0, 0]"},
      // 12 k + 8 bytes: rows of four, so cell 3 k + 2 of the first row, as
      // C reads the rows one after the other.
      {"rows_by_variable", "rows", "[0, 0, 3v+2]"},
      {"elements_by_variable", "pairs", "[0, 1v+1, 0]"},
      {"argument_element", "p", "[1, 1]"},
      // Past the size of a structure with a flexible member: its array.
      {"flexible_by_cast", "p", "[0, 1, 1]"},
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
  // Read in the types they have, addresses keep their own indices.
  for (AddressLayout::Place const &Where : readsOf(Layout, "as_written"))
    EXPECT_EQ(AddressLayout::Place::AsWritten, Where.kind);
}

// Where no cell of the type read starts at the place, or a variable index
// may reach several kinds of cell, the address names no memory.
TEST_F(AddressLayoutTest, AddressesWithoutACellOfTheirTypeHaveNoPlace) {
  AddressLayout Layout(M->getDataLayout());
  for (char const *Function :
       {"field_by_variable", "inside_a_field", "wider_than_a_field",
        "past_a_global", "before_a_global", "bit_field_storage",
        "union_wider_member", "argument_by_variable"}) {
    SCOPED_TRACE(Function);
    std::vector<AddressLayout::Place> Places = readsOf(Layout, Function);
    ASSERT_EQ(1u, Places.size());
    EXPECT_EQ(AddressLayout::Place::Unplaced, Places.front().kind);
  }
}

} // namespace
