//===- damage-debug-info.cpp - Debug information of the wrong kind -------===//
//
// A test tool, not part of the product: writes a copy of a module in which
// one operand of a variable's debug information is replaced by an empty
// tuple, a node of the wrong kind that textual IR cannot express but a
// damaged bitcode file can hold. It does not verify what it writes.
//
//===----------------------------------------------------------------------===//

#include "llvm/Bitcode/BitcodeWriter.h"
#include "llvm/IR/DebugInfoMetadata.h"
#include "llvm/IR/InstIterator.h"
#include "llvm/IR/IntrinsicInst.h"
#include "llvm/IR/LLVMContext.h"
#include "llvm/IR/Module.h"
#include "llvm/IRReader/IRReader.h"
#include "llvm/Support/CommandLine.h"
#include "llvm/Support/FileSystem.h"
#include "llvm/Support/SourceMgr.h"
#include "llvm/Support/ToolOutputFile.h"
#include "llvm/Support/raw_ostream.h"

using namespace llvm;

namespace {

cl::opt<std::string> InputFile(cl::Positional, cl::desc("<module>"),
                               cl::Required);
cl::opt<std::string> OutputFile("o", cl::desc("bitcode file to write"),
                                cl::value_desc("file"), cl::Required);
cl::opt<std::string> VariableName("variable",
                                  cl::desc("the local variable to damage"),
                                  cl::Required);

enum class Field { Name, Type, Scope, Member };
cl::opt<Field> Damaged(
    "field", cl::desc("the operand to replace"), cl::Required,
    cl::values(clEnumValN(Field::Name, "name", "the variable's name"),
               clEnumValN(Field::Type, "type", "the variable's type"),
               clEnumValN(Field::Scope, "scope", "the variable's scope"),
               clEnumValN(Field::Member, "member",
                          "the first member of the variable's structure "
                          "type")));

/// The first variable of a llvm.dbg.declare call with this name.
DILocalVariable *findVariable(Module &M, StringRef Name) {
  for (Function &F : M)
    for (Instruction &I : instructions(F))
      if (auto *D = dyn_cast<DbgDeclareInst>(&I))
        if (auto *V = dyn_cast<DILocalVariable>(D->getRawVariable()))
          if (V->getName() == Name)
            return V;
  return nullptr;
}

/// Replaces the operand Damaged of V (or the first member of V's structure)
/// by Empty; false when V has no such operand.
bool damage(DILocalVariable *V, MDNode *Empty) {
  switch (Damaged) {
  case Field::Scope:
    V->replaceOperandWith(0, Empty);
    return true;
  case Field::Name:
    V->replaceOperandWith(1, Empty);
    return true;
  case Field::Type:
    V->replaceOperandWith(3, Empty);
    return true;
  case Field::Member: {
    auto *Structure = dyn_cast_or_null<DICompositeType>(V->getType());
    MDTuple *Members =
        Structure ? dyn_cast_or_null<MDTuple>(Structure->getRawElements())
                  : nullptr;
    if (!Members || Members->getNumOperands() == 0)
      return false;
    Members->replaceOperandWith(0, Empty);
    return true;
  }
  }
  return false;
}

} // namespace

int main(int argc, char **argv) {
  cl::ParseCommandLineOptions(argc, argv,
                              "damage-debug-info: puts an empty tuple in "
                              "place of a debug-information operand\n");
  LLVMContext Context;
  SMDiagnostic Error;
  std::unique_ptr<Module> M = parseIRFile(InputFile, Error, Context);
  if (!M) {
    Error.print(argv[0], errs());
    return 1;
  }
  DILocalVariable *V = findVariable(*M, VariableName);
  if (!V || !damage(V, MDTuple::get(Context, {}))) {
    errs() << argv[0] << ": no such operand of " << VariableName << "\n";
    return 1;
  }
  std::error_code Code;
  ToolOutputFile Out(OutputFile, Code, sys::fs::OF_None);
  if (Code) {
    errs() << argv[0] << ": " << OutputFile << ": " << Code.message() << "\n";
    return 1;
  }
  WriteBitcodeToFile(*M, Out.os());
  Out.keep();
  return 0;
}
