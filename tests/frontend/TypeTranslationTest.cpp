//===- TypeTranslationTest.cpp - LLVM types to the analyser's types -------===//

#include "FrontEndFixture.h"

#include "frontend/TypeCache.h"

#include "llvm/IR/Function.h"

using namespace mirzel;
using namespace mirzel::library;

namespace {

// Checks how LLVM types become the analyser's types, comparing printed texts, type ids or object
// identity. The module's function f exists only for its parameter list: a test looks up an
// argument by name and passes it, or its LLVM type, on for translation. A table covers the plain
// cases with function types disabled and enabled. Further tests cover a recursive structure, the
// reach of the unsigned flag and structure names, while the cache test builds its own types and
// needs no module.
char const *const Module = R"(
%struct.node = type { i32, %struct.node* }
%struct.pair = type { i8, [4 x i16] }

define void @f(i32 %int, i64 %long, i1 %flag, i8 %char, float %float,
               double %double, half %half, x86_fp80 %ext, fp128 %quad,
               i32* %intptr, i8** %ptrptr, [4 x i32] %array,
               %struct.pair %pair, %struct.node* %node, <2 x i32> %vector,
               void (i32)* %fnptr, i32 (i32, ...)* %varfn) {
entry:
  ret void
}
)";

struct TypeCase {
  char const *Argument;
  /// The type text by default (functions disabled).
  char const *Default;
  /// With functions enabled, where it differs; else null.
  char const *WithFunctions;
};

// Integer widths and array lengths do not show in the texts: i8, i32 and i64 all give "integer",
// and only i1 gives "bool". The space before the last brace of the pair's text is part of the
// expected output.
TypeCase const Cases[] = {
    {"int", "integer", nullptr},
    {"long", "integer", nullptr},
    {"flag", "bool", nullptr},
    {"char", "integer", nullptr},
    {"float", "real", nullptr},
    {"double", "real", nullptr},
    {"half", "real", nullptr},
    {"ext", "real", nullptr},
    {"quad", "real", nullptr},
    {"intptr", "[-> integer]", nullptr},
    {"ptrptr", "[-> [-> integer]]", nullptr},
    {"array", "{int -> integer}", nullptr},
    {"pair", "{integer {int -> integer} }", nullptr},
    // A vector is an array of its elements, so that memory holding one
    // has a cell per element; its values have no rule and are unknown.
    {"vector", "{int -> integer}", nullptr},
    // A function type is opaque unless functions are enabled; its
    // parameters are pointers to the opaque type there.
    {"fnptr", "[-> any]", "[-> (integer -> void)]"},
    {"varfn", "[-> any]", "[-> (integer -> integer)]"},
};

// A null type becomes a text of its own, so a missing translation fails as a mismatch instead of a
// null dereference.
std::string text(XType const *T) { return T ? T->toString() : "<none>"; }

// Returns null for an unknown name. Callers that use the result unchecked rely on the name being
// in the module above.
llvm::Argument const *argument(llvm::Function &F, llvm::StringRef Name) {
  for (llvm::Argument const &A : F.args())
    if (A.getName() == Name)
      return &A;
  return nullptr;
}

// The parameter says whether function types are enabled.
class TypeTranslationTest : public ::testing::TestWithParam<bool> {};

TEST_P(TypeTranslationTest, ArgumentTypes) {
  // Declared before the front end, so it is destroyed after it; the front end refers to the
  // module's function.
  fetest::ParsedModule Parsed(Module);
  bool Functions = GetParam();
  // Written for both parameter values, so neither run depends on what the shared configuration
  // held before.
  getMirzelConfig()->disableFunctions = !Functions;
  fetest::FrontEnd FE(*Parsed.module, "f");
  for (TypeCase const &Case : Cases) {
    llvm::Argument const *A = argument(FE.function, Case.Argument);
    ASSERT_TRUE(A) << Case.Argument;
    // For "fnptr" this picks "[-> any]" when disabled and "[-> (integer -> void)]" when enabled;
    // "int" has no second text and expects "integer" both times.
    char const *Expected =
        Functions && Case.WithFunctions ? Case.WithFunctions : Case.Default;
    EXPECT_EQ(Expected, text(FE.creator->translateType(A))) << Case.Argument;
    // Memoised per value: the same object again.
    EXPECT_EQ(FE.creator->translateType(A), FE.creator->translateType(A));
  }
}

INSTANTIATE_TEST_SUITE_P(Functions, TypeTranslationTest,
                         ::testing::Values(false, true));

// Expanding the fields without remembering the structure in progress would never end, so the
// result has to be a cyclic type.
TEST(TypeTranslation, SelfReferentialStructureEnds) {
  fetest::ParsedModule Parsed(Module);
  fetest::FrontEnd FE(*Parsed.module, "f");
  XType const *T = FE.creator->translateType(argument(FE.function, "node"));
  auto const *Pointer = llvm::dyn_cast_or_null<XPointerType>(T);
  ASSERT_TRUE(Pointer);
  auto const *Tuple = llvm::dyn_cast_or_null<XTupleType>(Pointer->getPointee());
  ASSERT_TRUE(Tuple);
  ASSERT_EQ(2u, Tuple->getNumComponents());
  EXPECT_EQ(XType::IntegerTypeId, Tuple->getComponent(0)->getSubClassId());
  // The field points back to the tuple itself.
  auto const *Next = llvm::dyn_cast<XPointerType>(Tuple->getComponent(1));
  ASSERT_TRUE(Next);
  // Compares addresses: an equal but separate tuple would fail.
  EXPECT_EQ(Tuple, Next->getPointee());
}

TEST(TypeTranslation, UnsignedFlagReachesIntegersAndResultsOnly) {
  fetest::ParsedModule Parsed(Module);
  // Needed for the signature expected below; a disabled function type would print as opaque.
  getMirzelConfig()->disableFunctions = false;
  fetest::FrontEnd FE(*Parsed.module, "f");
  std::map<llvm::Type const *, XType const *> Visiting;
  auto determine = [&](llvm::Type const *T, bool Unsigned) {
    return text(FE.creator->determineType(T, Visiting, Unsigned, false));
  };
  llvm::Function &F = FE.function;
  EXPECT_EQ("unsigned integer", determine(argument(F, "int")->getType(), true));
  EXPECT_EQ("bool", determine(argument(F, "flag")->getType(), true));
  EXPECT_EQ("[-> integer]", determine(argument(F, "intptr")->getType(), true));
  EXPECT_EQ("{int -> integer}",
            determine(argument(F, "array")->getType(), true));
  // The argument is a pointer, and the flag is not expected to pass through pointers, so the
  // function type itself is taken out. The flag then marks the result but not the i32 parameter.
  llvm::Type const *Function =
      argument(F, "varfn")->getType()->getNonOpaquePointerElementType();
  EXPECT_EQ("(integer -> unsigned integer)", determine(Function, true));
  // All calls above share this map, so entries for types in progress must not outlive their call.
  EXPECT_TRUE(Visiting.empty());

  // A structure whose field 0 the debug information calls unsigned.
  auto *Node = llvm::StructType::getTypeByName(Parsed.context, "struct.node");
  // Holds field indices; 0 is the i32 in front of the link.
  std::set<unsigned> Fields{0};
  XType const *Tuple = FE.creator->determineStructureType(Node, &Fields);
  EXPECT_EQ(XType::UnsignedIntegerTypeId,
            llvm::cast<XTupleType>(Tuple)->getComponent(0)->getSubClassId());
}

TEST(TypeCache, UnsignedCacheKeysByFlagDefaultCacheIgnoresIt) {
  XTypeManager Types;
  llvm::LLVMContext Context;
  llvm::Type const *I32 = llvm::Type::getInt32Ty(Context);
  LLVMInterface::LLVMXProgramCreator2::UnsignedTypeCache Unsigned;
  Unsigned.insert(I32, Types.getIntegerType(), false);
  // Only the signed entry exists yet, so asking with the flag set must miss.
  EXPECT_EQ(nullptr, Unsigned.getType(I32, true));
  Unsigned.insert(I32, Types.getUnsignedIntegerType(), true);
  Unsigned.insert(I32, Types.getRealType(), true); // never replaced
  EXPECT_EQ(Types.getUnsignedIntegerType(), Unsigned.getType(I32, true));
  EXPECT_EQ(Types.getIntegerType(), Unsigned.getType(I32, false));
  // The boolean type is just a recognisable marker here.
  Unsigned.insertStructureType("node", Types.getBooleanType());
  EXPECT_EQ(Types.getBooleanType(), Unsigned.getStructureType("node"));
  EXPECT_EQ(nullptr, Unsigned.getStructureType("other"));

  LLVMInterface::LLVMXProgramCreator2::DefaultTypeCache Default;
  Default.insert(I32, Types.getIntegerType(), false);
  // Stored with the flag false, yet found with it true.
  EXPECT_EQ(Types.getIntegerType(), Default.getType(I32, true));
  Default.insertStructureType("node", Types.getBooleanType());
  // This cache does not give back structures by name, even after an insert.
  EXPECT_EQ(nullptr, Default.getStructureType("node"));
}

TEST(TypeTranslation, StructureNameFromPrintedForm) {
  llvm::LLVMContext Context;
  auto M = fetest::parseModule(Context, Module);
  llvm::Function &F = *M->getFunction("f");
  // The name comes without its "struct." prefix, and only for the pointer to a structure; the
  // structure passed by value gives an empty name, as the integer does.
  EXPECT_EQ("node", LLVMInterface::getStructureName(argument(F, "node")));
  EXPECT_EQ("", LLVMInterface::getStructureName(argument(F, "pair")));
  EXPECT_EQ("", LLVMInterface::getStructureName(argument(F, "int")));
}

} // namespace
