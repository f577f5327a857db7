//===- CollectMetadataTest.cpp - Tests of the unsigned-variable pass -----===//

#include "PreprocessingTestSupport.h"

#include "preprocessing/CollectMetadata.h"

#include "llvm/BinaryFormat/Dwarf.h"
#include "llvm/IR/DebugInfoMetadata.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/IntrinsicInst.h"
#include "llvm/IR/LLVMContext.h"

#include <functional>
#include <vector>

using namespace llvm;
using namespace mirzel;
using namespace mirzel::LLVMPreprocessing;
using namespace mirzel::testing_support;

namespace {

char const *const VariablesSource = R"C(typedef unsigned long ulong_t;
struct S { int x; unsigned y; };
typedef struct { unsigned a; int b; } T;
struct Node { struct Node *next; unsigned v; };
struct { unsigned z; } anonymous;
unsigned gu; int gi; const unsigned gcu = 3;
unsigned garr[4]; unsigned *gp; int cnt;
struct S gs;
int f(int a, unsigned b, struct S s, T *t, struct Node *n) {
  static unsigned cnt;
  unsigned i = 0; int j = 0; const unsigned ci = 1;
  unsigned *pi = &i; unsigned arr[3]; ulong_t ul = 0;
  unsigned char uc = 0; char c = 0; _Bool bo = 0;
  enum E { A, B } e = A; volatile unsigned vu = 0; void *pv = 0;
  for (unsigned k = 0; k < b; k++) {
    cnt += k;
    j--;
  }
  return a + s.x + t->b + n->v + j + (int)i + arr[0] + *pi;
}
)C";

/// The stack slot that the debug information declares for Variable in F.
AllocaInst *slotOf(Function &F, StringRef Variable) {
  // Works only while the dbg.declare calls exist, that is, before promotion to registers replaces
  // them. If two scopes declare the same name, the first in block order is returned.
  for (BasicBlock &B : F)
    for (Instruction &I : B)
      if (auto *D = dyn_cast<DbgDeclareInst>(&I))
        if (D->getVariable()->getName() == Variable)
          return dyn_cast_or_null<AllocaInst>(D->getAddress());
  // Null stands for a variable without a declaration in F, such as a static local, which is a
  // global in LLVM. A declared address that is no stack slot also gives null.
  return nullptr;
}

class CollectMetadataTest : public ConfiguredTest {
protected:
  // The option is set after the base class has done its setup, so it is on when a test body
  // starts. A test that wants it off must clear it before calling prepare.
  void SetUp() override {
    ConfiguredTest::SetUp();
    getMirzelConfig()->enableUnsignedIntegers = true;
  }
};

TEST_F(CollectMetadataTest, RecordsUnsignedVariablesOfEveryKind) {
  LLVMContext Context;
  std::unique_ptr<Module> M = compileC(Context, VariablesSource);
  ASSERT_TRUE(M);
  std::unique_ptr<PreparedModule> Prepared =
      prepare(*M, Preparation::MetadataOnly);
  // This preparation leaves stack slots and their declarations in place, which slotOf relies on
  // further down.
  CollectMetadata const &Metadata = *Prepared->Metadata;
  Function *F = M->getFunction("f");
  ASSERT_TRUE(F);

  // Parameters by 0-based index: only b; a structure, a pointer to a typedef
  // of a structure and a pointer to a structure are never unsigned.
  std::vector<bool> Arguments = {false, true, false, false, false};
  for (unsigned ArgNo = 0; ArgNo < Arguments.size(); ++ArgNo)
    EXPECT_EQ(Metadata.isUnsigned(F, ArgNo), Arguments[ArgNo]) << ArgNo;
  // f has five parameters, so 5 is one past the last index. It is answered with false rather than
  // treated as an error.
  EXPECT_FALSE(Metadata.isUnsigned(F, 5));

  // Globals by LLVM name; the static local cnt of f is the global f.cnt,
  // distinct from the signed global cnt.
  struct {
    char const *Name;
    bool Unsigned;
  } const Globals[] = {{"gu", true},         {"gi", false},
                       {"gcu", true},        {"garr", true},
                       {"gp", true},         {"cnt", false},
                       {"f.cnt", true},      {"gs", false},
                       {"anonymous", false}, {"undeclared", false}};
  for (auto const &G : Globals) {
    // A name expected to be unsigned must exist in the module. A name expected not to be may be
    // missing, which allows "undeclared" to show that unknown names answer false.
    ASSERT_TRUE(M->getNamedGlobal(G.Name) || !G.Unsigned) << G.Name;
    EXPECT_EQ(Metadata.isUnsigned(std::string(G.Name)), G.Unsigned) << G.Name;
  }

  // Locals through their stack slots: const, pointer, array and typedef
  // layers are looked through; char, bool, enum, volatile and void* are not
  // unsigned.
  struct {
    char const *Variable;
    bool Unsigned;
  } const Locals[] = {{"i", true},   {"j", false}, {"ci", true},  {"pi", true},
                      {"arr", true}, {"ul", true}, {"uc", true},  {"c", false},
                      {"bo", false}, {"e", false}, {"vu", false}, {"pv", false},
                      {"k", true},   {"b", true},  {"a", false},  {"s", false},
                      {"t", false}};
  for (auto const &L : Locals) {
    AllocaInst *Slot = slotOf(*F, L.Variable);
    // Asserted first, because a misspelt variable would otherwise be looked up with a null slot
    // instead of being noticed.
    ASSERT_TRUE(Slot) << L.Variable;
    EXPECT_EQ(Metadata.isUnsigned(Slot, F), L.Unsigned) << L.Variable;
  }

  // Locals by declaring block: the function's own scope is 0/0, k lives in
  // the block of its for statement (line 15, column 3).
  EXPECT_TRUE(Metadata.isUnsigned(F, {0, 0}, "i"));
  // j is declared in the same scope as i, so this false comes from its signed type and not from a
  // wrong position.
  EXPECT_FALSE(Metadata.isUnsigned(F, {0, 0}, "j"));
  EXPECT_TRUE(Metadata.isUnsigned(F, {15, 3}, "k"));
  EXPECT_FALSE(Metadata.isUnsigned(F, {0, 0}, "k"));

  // Structure fields: a typedef of an unnamed structure is recorded under
  // the typedef's name; a self-referencing structure is examined once and
  // its pointer member adds nothing; an unnamed structure is not recorded.
  auto Fields = [&](char const *Name) -> std::string {
    // Writes the recorded field indices as text. The set is ordered, so they appear in ascending
    // order, and a structure without a record gives "none" instead of empty braces.
    std::set<unsigned> const *Set = Metadata.getUnsignedInfoForStructure(Name);
    if (!Set)
      return "none";
    std::string Text = "{";
    for (unsigned Index : *Set)
      Text += std::to_string(Index) + ";";
    return Text + "}";
  };
  // Fields are counted from 0: in S, x is 0 and signed, y is 1 and unsigned, which gives "{1;}".
  EXPECT_EQ(Fields("S"), "{1;}");
  EXPECT_EQ(Fields("T"), "{0;}");
  EXPECT_EQ(Fields("Node"), "{1;}");
  EXPECT_EQ(Fields(""), "none");
  EXPECT_EQ(Fields("E"), "none");
  // Exactly S, T and Node are recorded. The count catches an additional entry under a name that
  // the checks above do not ask for.
  EXPECT_EQ(Metadata.unsignedStructureFields.size(), 3u);
  EXPECT_TRUE(Metadata.isUnsigned(std::string("S"), 1));
  EXPECT_FALSE(Metadata.isUnsigned(std::string("S"), 0));
  // A structure that was never recorded answers false, just like a signed field.
  EXPECT_FALSE(Metadata.isUnsigned(std::string("Missing"), 0));
}

TEST_F(CollectMetadataTest, ParameterSlotsTakeTheParameterName) {
  LLVMContext Context;
  std::unique_ptr<Module> M = compileC(Context, VariablesSource);
  ASSERT_TRUE(M);
  Function *F = M->getFunction("f");
  // Checks the starting point: clang names the slot of a parameter with the suffix ".addr", so the
  // new name seen below is the work of the preparation.
  ASSERT_EQ(slotOf(*F, "b")->getName(), "b.addr");
  std::unique_ptr<PreparedModule> Prepared =
      prepare(*M, Preparation::MetadataOnly);
  // The argument itself holds the name b, so LLVM makes the slot's name
  // unique by a suffix; it no longer carries ".addr".
  for (char const *Parameter : {"a", "b", "s", "t", "n"}) {
    // The number that LLVM appends is not fixed by the test. A name such as "b1" passes, while
    // "b.addr" fails because of its dot.
    StringRef Name = slotOf(*F, Parameter)->getName();
    EXPECT_TRUE(Name.startswith(Parameter) && !Name.contains('.'))
        << Name.str();
  }
  // Locals keep their names.
  EXPECT_EQ(slotOf(*F, "i")->getName(), "i");
}

TEST_F(CollectMetadataTest, PromotedValuesAnswerLikeTheirSlot) {
  LLVMContext Context;
  std::unique_ptr<Module> M = compileC(Context, VariablesSource);
  ASSERT_TRUE(M);
  // The full preparation promotes slots to registers, so k and j are now PHIs of the loop and
  // slotOf would no longer find them.
  std::unique_ptr<PreparedModule> Prepared = prepare(*M, Preparation::Full);
  Function *F = M->getFunction("f");
  unsigned Seen = 0;
  for (BasicBlock &B : *F)
    for (PHINode &Phi : B.phis()) {
      // Promotion names a PHI after its slot with a dot and a number, so the part before the first
      // dot is the variable: "k.0" gives "k".
      StringRef Variable = Phi.getName().split('.').first;
      if (Variable == "k" || Variable == "j") {
        ++Seen;
        // k is unsigned and j is signed, so the expected answer is simply whether the variable is
        // k.
        EXPECT_EQ(Prepared->Metadata->isUnsigned(&Phi, F), Variable == "k")
            << Phi.getName().str();
      }
    }
  // The loop changes both k and j, so each has a PHI. Without this count the test would pass even
  // if no PHI matched a name.
  EXPECT_GE(Seen, 2u);
}

TEST_F(CollectMetadataTest, RecordsNothingWhenUnsignedIntegersAreOff) {
  // Undoes what the fixture's SetUp switched on. It has to come before prepare, which runs the
  // pass.
  getMirzelConfig()->enableUnsignedIntegers = false;
  LLVMContext Context;
  std::unique_ptr<Module> M = compileC(Context, VariablesSource);
  ASSERT_TRUE(M);
  std::unique_ptr<PreparedModule> Prepared =
      prepare(*M, Preparation::MetadataOnly);
  CollectMetadata const &Metadata = *Prepared->Metadata;
  Function *F = M->getFunction("f");
  // With the option off the slots also keep their names, so the renaming of parameter slots
  // depends on the same option.
  EXPECT_EQ(slotOf(*F, "b")->getName(), "b.addr");
  // Index 1 is b, which answers true when the option is on. The global gu, the local i and the
  // structure S asked for below are likewise ones that are recorded then.
  EXPECT_FALSE(Metadata.isUnsigned(F, 1));
  EXPECT_FALSE(Metadata.isUnsigned(std::string("gu")));
  EXPECT_FALSE(Metadata.isUnsigned(slotOf(*F, "i"), F));
  EXPECT_EQ(Metadata.getUnsignedInfoForStructure("S"), nullptr);
  // The containers are checked directly as well, since a query answering false does not prove that
  // nothing was stored.
  EXPECT_TRUE(Metadata.unsignedLocals.empty());
  EXPECT_TRUE(Metadata.unsignedBodyVariables.empty());
}

TEST_F(CollectMetadataTest, OnlyTheSelectedFunctionIsExamined) {
  LLVMContext Context;
  std::unique_ptr<Module> M =
      compileC(Context, "int g(unsigned x) { return x; }\n"
                        "int h(unsigned y) { unsigned z = y; return z; }\n");
  ASSERT_TRUE(M);
  // The third argument limits the preparation to h. The parameter of g is just as unsigned as that
  // of h, so the different answers below come from the selection alone.
  std::unique_ptr<PreparedModule> Prepared =
      prepare(*M, Preparation::MetadataOnly, M->getFunction("h"));
  EXPECT_FALSE(Prepared->Metadata->isUnsigned(M->getFunction("g"), 0));
  EXPECT_TRUE(Prepared->Metadata->isUnsigned(M->getFunction("h"), 0));
  EXPECT_TRUE(Prepared->Metadata->isUnsigned(slotOf(*M->getFunction("h"), "z"),
                                             M->getFunction("h")));
}

TEST_F(CollectMetadataTest, ModuleWithoutDebugInformationRecordsNothing) {
  LLVMContext Context;
  // The function has the shape of clang's output, with a slot named x.addr, but neither a
  // subprogram nor any dbg.declare that would link the slot to x.
  std::unique_ptr<Module> M = parseIR(Context, "@g = global i32 0\n"
                                               "define i32 @f(i32 %x) {\n"
                                               "entry:\n"
                                               "  %x.addr = alloca i32\n"
                                               "  store i32 %x, i32* %x.addr\n"
                                               "  ret i32 %x\n"
                                               "}\n");
  ASSERT_TRUE(M);
  std::unique_ptr<PreparedModule> Prepared =
      prepare(*M, Preparation::MetadataOnly);
  CollectMetadata const &Metadata = *Prepared->Metadata;
  EXPECT_TRUE(Metadata.unsignedGlobals.empty());
  EXPECT_TRUE(Metadata.unsignedArguments.empty());
  // The slot is the first instruction of the entry block, and it keeps its suffix although the
  // option is on.
  EXPECT_EQ(M->getFunction("f")->getEntryBlock().front().getName(), "x.addr");
}

char const *const DamagedSource = R"C(struct P { unsigned a; int b; };
unsigned g;
int f(unsigned n, struct P *p) {
  unsigned i = 0; struct P s = {0, 0};
  for (; i < n; i++) s.a++;
  return s.a + p->b + g;
}
)C";

/// The variable that a llvm.dbg.declare call of F declares under Name.
DILocalVariable *variableOf(Function &F, StringRef Name) {
  // Reads the names of the variables, so it has to run before an operand of one of them is
  // replaced.
  for (BasicBlock &B : F)
    for (Instruction &I : B)
      if (auto *D = dyn_cast<DbgDeclareInst>(&I))
        if (D->getVariable()->getName() == Name)
          return D->getVariable();
  // A null returned here through Local is caught by the assertion on the node in the loop below.
  return nullptr;
}

// Every operand the pass reads, replaced by metadata of the wrong kind (an
// empty tuple, or a string where a tuple belongs): the pass names the first
// one and never asserts. The first entry leaves the module as it is.
TEST_F(CollectMetadataTest, OperandsOfTheWrongKindAreReported) {
  // One case of damage: where to put the wrong metadata and which message the pass must give for
  // it.
  struct Damage {
    char const *Case;
    /// The node and the operand to replace.
    std::function<std::pair<MDNode *, unsigned>(Module &)> At;
    // The exact text expected in the pass's malformed field; empty when nothing is wrong.
    char const *Malformed;
    // Set where the operand is a list. An empty tuple would be a valid list there and go
    // unnoticed, so a string takes its place.
    bool StringInstead = false;
  };
  // Gives a function instead of a node, because the module it searches is compiled only when the
  // case runs. The captures are copies, since the function outlives this call.
  auto Local = [](char const *Name, unsigned Operand) {
    return [=](Module &M) -> std::pair<MDNode *, unsigned> {
      return {variableOf(*M.getFunction("f"), Name), Operand};
    };
  };
  // Goes one step further than Local, to the type of the variable: for s that is the structure P
  // itself, for p the pointer type whose base is P.
  auto TypeOf = [](char const *Name, unsigned Operand) {
    return [=](Module &M) -> std::pair<MDNode *, unsigned> {
      return {variableOf(*M.getFunction("f"), Name)->getType(), Operand};
    };
  };
  std::vector<Damage> const Cases = {
      {"none", nullptr, ""},
      {"parameter name", Local("n", 1),
       "the name of parameter 1 of f is not a string"},
      {"local name", Local("i", 1),
       "the name of a local variable of f on line 4 is not a string"},
      {"local scope", Local("i", 0),
       "the scope of a local variable of f on line 4 is not a local scope"},
      {"local type", Local("i", 3),
       "the type of a local variable of f on line 4 is not a type"},
      {"structure name", TypeOf("s", 2),
       "the name of a structure type is not a string"},
      {"structure elements", TypeOf("s", 4),
       "the elements of structure P are not a list", true},
      {"pointer base", TypeOf("p", 3),
       "the base type of a type is not a type"},
      {"member",
       [](Module &M) -> std::pair<MDNode *, unsigned> {
         auto *S = cast<DICompositeType>(
             variableOf(*M.getFunction("f"), "s")->getType());
         // The elements are a node of their own, and the damage goes into that list: operand 0 is
         // the member a of P.
         return {cast<MDTuple>(S->getRawElements()), 0};
       },
       "an element of structure P is not debug information"},
      {"global type",
       [](Module &M) -> std::pair<MDNode *, unsigned> {
         SmallVector<DIGlobalVariableExpression *, 1> Expressions;
         M.getGlobalVariable("g")->getDebugInfo(Expressions);
         // Replaces the type inside the variable, while the next case replaces the variable inside
         // the expression that the global refers to.
         return {Expressions.front()->getVariable(), 3};
       },
       "the type of global g is not a type"},
      {"global variable",
       [](Module &M) -> std::pair<MDNode *, unsigned> {
         SmallVector<DIGlobalVariableExpression *, 1> Expressions;
         M.getGlobalVariable("g")->getDebugInfo(Expressions);
         return {Expressions.front(), 0};
       },
       "the debug information of global g is not a global variable"},
  };
  for (Damage const &D : Cases) {
    SCOPED_TRACE(D.Case);
    // Each case gets a new context and compiles the source again. Metadata belongs to the context,
    // so a damaged node could otherwise reach the following cases.
    LLVMContext Context;
    std::unique_ptr<Module> M = compileC(Context, DamagedSource);
    ASSERT_TRUE(M);
    // The first case has no function, which leaves the module intact and shows that valid debug
    // information produces no message.
    if (D.At) {
      std::pair<MDNode *, unsigned> At = D.At(*M);
      ASSERT_TRUE(At.first);
      Metadata *Wrong = D.StringInstead
                            ? static_cast<Metadata *>(MDString::get(Context, "x"))
                            : MDTuple::get(Context, {});
      // Changes the node itself, so whatever refers to it now sees the wrong operand. For
      // "parameter name" this puts an empty tuple where the variable n had its name.
      At.first->replaceOperandWith(At.second, Wrong);
    }
    std::unique_ptr<PreparedModule> Prepared =
        prepare(*M, Preparation::MetadataOnly);
    // The comparison is with the whole text, so it also fixes the function, line or structure
    // named in the message.
    EXPECT_EQ(Prepared->Metadata->malformed, D.Malformed);
  }
}

TEST(IsUnsignedTypeTest, ClassifiesBaseTypesAndIdentifierReferences) {
  LLVMContext Context;
  // Builds a base type in which only the encoding varies, so a different answer can come from
  // nothing else.
  auto Basic = [&](unsigned Encoding) {
    return DIBasicType::get(Context, dwarf::DW_TAG_base_type, "t", 32, 32,
                            Encoding, DINode::FlagZero);
  };
  // Wraps a type in one layer with the given tag. Base is plain metadata rather than a type, which
  // lets the last loop pass a string in its place.
  auto Derived = [&](unsigned Tag, Metadata *Base) {
    return DIDerivedType::get(Context, Tag, MDString::get(Context, "d"),
                              nullptr, 0, nullptr, Base, 64, 0, 0, None,
                              DINode::FlagZero);
  };
  struct {
    unsigned Encoding;
    bool Unsigned;
  } const Encodings[] = {
      {dwarf::DW_ATE_address, true},       {dwarf::DW_ATE_unsigned, true},
      {dwarf::DW_ATE_unsigned_char, true}, {dwarf::DW_ATE_signed, false},
      {dwarf::DW_ATE_signed_char, false},  {dwarf::DW_ATE_boolean, false},
      {dwarf::DW_ATE_float, false}};
  // The first part of the result says whether the type is unsigned, the second is the structure
  // type, if one was found.
  for (auto const &E : Encodings) {
    EXPECT_EQ(isUnsignedType(Basic(E.Encoding)).first, E.Unsigned)
        << E.Encoding;
    // A pointer and a const layer are looked through, volatile is not.
    EXPECT_EQ(
        isUnsignedType(Derived(dwarf::DW_TAG_pointer_type, Basic(E.Encoding)))
            .first,
        E.Unsigned);
    EXPECT_EQ(
        isUnsignedType(Derived(dwarf::DW_TAG_const_type, Basic(E.Encoding)))
            .first,
        E.Unsigned);
    // A volatile layer ends the search, so even an unsigned base answers false. This matches the
    // local vu in the test of variable kinds.
    EXPECT_FALSE(
        isUnsignedType(Derived(dwarf::DW_TAG_volatile_type, Basic(E.Encoding)))
            .first);
  }
  // A type given by an identifier string instead of a node is neither
  // unsigned nor a structure.
  MDString *Identifier = MDString::get(Context, "_ZTS1S");
  for (unsigned Tag : {dwarf::DW_TAG_pointer_type, dwarf::DW_TAG_typedef,
                       dwarf::DW_TAG_const_type}) {
    // Follows the layer to a base that is a string, so the classification must not assume that
    // every base is a type node.
    std::pair<bool, DIType const *> R =
        isUnsignedType(Derived(Tag, Identifier));
    EXPECT_FALSE(R.first) << Tag;
    EXPECT_EQ(R.second, nullptr) << Tag;
  }
  // A null type is how debug information expresses void. The cast gives make_pair the pointer type
  // of the result, since a bare nullptr would deduce a different pair.
  EXPECT_EQ(isUnsignedType(nullptr),
            std::make_pair(false, (DIType const *)nullptr));
}

} // namespace
