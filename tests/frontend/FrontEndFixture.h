//===- FrontEndFixture.h - A front end over a small module ------*- C++ -*-===//
//
// Builds, from IR text, everything a front-end object needs (the analyses of
// the function, type and memory managers, solver contexts) and the object
// itself, with the command-line configuration in force.
//
//===----------------------------------------------------------------------===//

#ifndef MIRZEL_TESTS_FRONTEND_FRONTENDFIXTURE_H
#define MIRZEL_TESTS_FRONTEND_FRONTENDFIXTURE_H

#include "common/MirzelConfig.h"
#include "frontend/LLVMXConnector.h"
#include "frontend/LLVMXControlLocationCreator.h"
#include "frontend/LLVMXProgramCreator2.h"
#include "library/solver/SMTContext.h"
#include "library/terms/XTerms.h"
#include "preprocessing/CollectMetadata.h"
#include "preprocessing/MyPostDominanceFrontier.h"

#include "support/TestSupport.h"

#include "llvm/ADT/Triple.h"
#include "llvm/Analysis/AliasSetTracker.h"
#include "llvm/Analysis/AssumptionCache.h"
#include "llvm/Analysis/BasicAliasAnalysis.h"
#include "llvm/Analysis/LoopInfo.h"
#include "llvm/Analysis/PostDominators.h"
#include "llvm/Analysis/TargetLibraryInfo.h"
#include "llvm/AsmParser/Parser.h"
#include "llvm/IR/DIBuilder.h"
#include "llvm/IR/DebugInfoMetadata.h"
#include "llvm/IR/Dominators.h"
#include "llvm/IR/LLVMContext.h"
#include "llvm/IR/Module.h"
#include "llvm/Support/SourceMgr.h"

#include "gtest/gtest.h"

#include <memory>
#include <string>
#include <vector>

namespace mirzel {
namespace fetest {

/// The analyses of one function, in construction order, and the front-end
/// object over them. Members are destroyed in reverse order, the front-end
/// object first.
class FrontEnd {
public:
  /// Metadata (may be null) is the metadata pass run over M, which the
  /// front end asks for the declarations of values and parameters.
  FrontEnd(llvm::Module &M, char const *FunctionName,
           LLVMPreprocessing::CollectMetadata *Metadata = nullptr)
      : function(*M.getFunction(FunctionName)), dominators(function),
        loops(dominators), postDominators(function),
        libraryImpl(llvm::Triple(M.getTargetTriple())),
        library(libraryImpl, &function), assumptions(function),
        basic(M.getDataLayout(), function, library, assumptions, &dominators),
        alias(library), tracker((alias.addAAResult(basic), alias)),
        memory(library::XMemoryManager::create()),
        initial(library::XMemoryState::create(memory)) {
    frontier.build(postDominators);
    // The alias sets of the whole function, as the driver builds them.
    for (llvm::BasicBlock &Block : function)
      tracker.add(Block);
    creator.reset(new LLVMInterface::LLVMXProgramCreator2(
        dominators, frontier, postDominators, types, initial, memory, contexts,
        tracker, nullptr, &function, Metadata));
    for (llvm::Loop *L : loops)
      creator->registerLoop(L);
  }

  llvm::BasicBlock const *block(llvm::StringRef Name) const {
    for (llvm::BasicBlock const &B : function)
      if (B.getName() == Name)
        return &B;
    return nullptr;
  }

  llvm::Instruction const *instruction(llvm::StringRef Name) const {
    for (llvm::BasicBlock const &B : function)
      for (llvm::Instruction const &I : B)
        if (I.getName() == Name)
          return &I;
    return nullptr;
  }

  llvm::Function &function;
  llvm::DominatorTree dominators;
  llvm::LoopInfo loops;
  llvm::PostDominatorTree postDominators;
  MyPostDominanceFrontier frontier;
  llvm::TargetLibraryInfoImpl libraryImpl;
  llvm::TargetLibraryInfo library;
  llvm::AssumptionCache assumptions;
  llvm::BasicAAResult basic;
  llvm::AAResults alias;
  llvm::AliasSetTracker tracker;
  library::XTypeManager types;
  Handle<library::XMemoryManager> memory;
  Handle<library::XMemoryState> initial;
  library::SMTContextManager contexts;
  std::unique_ptr<LLVMInterface::LLVMXProgramCreator2> creator;
};

/// Parses IR text; fails the test on a syntax error.
inline std::unique_ptr<llvm::Module> parseModule(llvm::LLVMContext &Context,
                                                 char const *Text) {
  llvm::SMDiagnostic Error;
  std::unique_ptr<llvm::Module> M =
      llvm::parseAssemblyString(Text, Error, Context);
  EXPECT_TRUE(M) << Error.getMessage().str();
  return M;
}

/// Puts the command-line configuration in force for one test; the guard
/// restores the previous one afterwards.
class ConfigScope {
public:
  ConfigScope() { initialiseConfigurations(CommandLineValues()); }

private:
  test::ConfigGuard guard;
};

/// The command-line configuration in force, a context and one module parsed
/// from IR text: where every front-end test starts. Changes to the
/// configuration meant for a front end go between this and the FrontEnd.
/// Gives the module's integer globals, and the integers its pointer
/// parameters point to, debug information that declares them signed, as a
/// C source with int memory would: the front end takes a read of memory for
/// the memory's term only where the memory's declaration is known, and IR
/// text has none.
inline void declareSignedMemory(llvm::Module &M) {
  llvm::DIBuilder Builder(M);
  llvm::DIFile *File = Builder.createFile("fixture.c", "/");
  llvm::DICompileUnit *Unit = Builder.createCompileUnit(
      llvm::dwarf::DW_LANG_C99, File, "fixture", false, "", 0);
  auto Signed = [&](unsigned Bits) {
    return Builder.createBasicType("int" + std::to_string(Bits), Bits,
                                   llvm::dwarf::DW_ATE_signed);
  };
  for (llvm::GlobalVariable &G : M.globals())
    if (auto *T = llvm::dyn_cast<llvm::IntegerType>(G.getValueType()))
      G.addDebugInfo(Builder.createGlobalVariableExpression(
          Unit, G.getName(), G.getName(), File, 1, Signed(T->getBitWidth()),
          false));
  for (llvm::Function &F : M) {
    if (F.isDeclaration())
      continue;
    // The signature lists the parameters' types after the result's (none
    // here), where a parameter's variable must find its own.
    std::vector<llvm::Metadata *> Signature{nullptr};
    for (llvm::Argument &A : F.args()) {
      auto *P = llvm::dyn_cast<llvm::PointerType>(A.getType());
      auto *T = P && !P->isOpaque() ? llvm::dyn_cast<llvm::IntegerType>(
                                          P->getNonOpaquePointerElementType())
                                    : nullptr;
      Signature.push_back(
          T ? Builder.createPointerType(Signed(T->getBitWidth()), 64) : nullptr);
    }
    llvm::DISubprogram *Scope = Builder.createFunction(
        File, F.getName(), F.getName(), File, 1,
        Builder.createSubroutineType(Builder.getOrCreateTypeArray(Signature)),
        1, llvm::DINode::FlagZero, llvm::DISubprogram::SPFlagDefinition);
    F.setSubprogram(Scope);
    for (llvm::Argument &A : F.args()) {
      auto *Type = llvm::cast_or_null<llvm::DIType>(Signature[A.getArgNo() + 1]);
      if (!Type)
        continue;
      llvm::DILocalVariable *V = Builder.createParameterVariable(
          Scope, A.getName(), A.getArgNo() + 1, File, 1, Type);
      Builder.insertDbgValueIntrinsic(
          &A, V, Builder.createExpression(),
          llvm::DILocation::get(M.getContext(), 1, 0, Scope),
          &*F.getEntryBlock().getFirstInsertionPt());
    }
  }
  Builder.finalize();
  M.addModuleFlag(llvm::Module::Warning, "Debug Info Version",
                  llvm::DEBUG_METADATA_VERSION);
}

/// The metadata pass run over M as the driver runs it, before the
/// preparation: over declareSignedMemory's debug information it ties each
/// pointer argument to its parameter.
inline std::unique_ptr<LLVMPreprocessing::CollectMetadata>
collectMetadata(llvm::Module &M) {
  auto Metadata = std::make_unique<LLVMPreprocessing::CollectMetadata>();
  Metadata->doInitialization(M);
  for (llvm::Function &F : M)
    Metadata->runOnFunction(F);
  return Metadata;
}

class ParsedModule {
public:
  explicit ParsedModule(char const *Text)
      : module(parseModule(context, Text)) {}

  ConfigScope config;
  llvm::LLVMContext context;
  std::unique_ptr<llvm::Module> module;
};

/// A test fixture over one parsed module; a text that does not parse stops
/// the test before its body.
class ModuleTest : public ::testing::Test, public ParsedModule {
protected:
  explicit ModuleTest(char const *Text) : ParsedModule(Text) {}
  void SetUp() override { ASSERT_TRUE(module); }
};

/// A fixture over function @f of a module, with the connector of its block
/// "header" built by hand (not registered with the front-end object).
class HeaderConnectorTest : public ModuleTest {
protected:
  typedef LLVMInterface::LLVMXProgramCreator2 Creator;

  explicit HeaderConnectorTest(char const *Text)
      : ModuleTest(Text), frontEnd(*module, "f"), creator(*frontEnd.creator),
        headerBlock(frontEnd.block("header")),
        header(creator.registerAndGetXControlLocationCreator(headerBlock)),
        connector(new Creator::LLVMXConnector(&creator, header)) {}

  FrontEnd frontEnd;
  Creator &creator;
  llvm::BasicBlock const *headerBlock;
  Handle<Creator::LLVMXControlLocationCreator> header;
  std::unique_ptr<Creator::LLVMXConnector> connector;
};

} // namespace fetest
} // namespace mirzel

#endif // MIRZEL_TESTS_FRONTEND_FRONTENDFIXTURE_H
