//===- BlockInfo.cpp - Source lines, names and drawings of IR blocks ------===//

#include "preprocessing/BlockInfo.h"

#include "preprocessing/AddressLayout.h"

#include "common/GlobalFunctions.h"

#include "llvm/ADT/SmallString.h"
#include "llvm/Analysis/LoopInfo.h"
#include "llvm/Analysis/ValueTracking.h"
// CFGPrinter.h pulls in formatting code on which GCC gives a false
// maybe-uninitialized warning; clang has no such warning.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#include "llvm/Analysis/CFGPrinter.h"
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif
#include "llvm/IR/BasicBlock.h"
#include "llvm/IR/CFG.h"
#include "llvm/IR/Constants.h"
#include "llvm/IR/DebugInfoMetadata.h"
#include "llvm/IR/DebugLoc.h"
#include "llvm/IR/Function.h"
#include "llvm/IR/Instruction.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/Module.h"
#include "llvm/IR/IntrinsicInst.h"
#include "llvm/IR/Type.h"
#include "llvm/Support/FileSystem.h"
#include "llvm/Support/GraphWriter.h"
#include "llvm/Support/Path.h"
#include "llvm/Support/raw_ostream.h"

#include <cassert>

namespace mirzel {

namespace {

/// The source line an instruction contributes, or 0. The preparation passes
/// give PHIs and dbg calls line 0, and a dbg call's location is that of the
/// variable's declaration, not of the block; both would misname a block.
unsigned lineOf(llvm::Instruction const &I) {
  // PHIs made by promoting memory to registers carry the variable's
  // declaration line, not the line of the block they start.
  if (llvm::isa<llvm::DbgInfoIntrinsic>(I) || llvm::isa<llvm::PHINode>(I))
    return 0;
  llvm::DebugLoc const &Loc = I.getDebugLoc();
  return Loc ? Loc.getLine() : 0;
}

/// Number of blocks the line searches examine at most.
constexpr int MaxBlocksSearched = 3;

/// The line of the start location in L's loop metadata (the first location
/// among its operands); 0 without one.
unsigned startLineOf(llvm::Loop const *L) {
  llvm::MDNode const *ID = L->getLoopID();
  if (!ID)
    return 0;
  for (unsigned I = 1, E = ID->getNumOperands(); I < E; ++I)
    if (auto const *Loc = llvm::dyn_cast<llvm::DILocation>(ID->getOperand(I)))
      return Loc->getLine();
  return 0;
}

} // namespace

unsigned getLineNumber(llvm::BasicBlock const *B) {
  for (int Examined = 0; B && Examined < MaxBlocksSearched; ++Examined) {
    for (llvm::Instruction const &I : *B)
      if (unsigned Line = lineOf(I))
        return Line;
    // A block that is still being built has no terminator.
    llvm::Instruction const *Term = B->getTerminator();
    if (!Term || Term->getNumSuccessors() != 1)
      return 0;
    B = Term->getSuccessor(0);
  }
  return 0;
}

unsigned getLineNumberPred(llvm::BasicBlock const *B) {
  for (int Examined = 0; B && Examined < MaxBlocksSearched; ++Examined) {
    for (llvm::Instruction const &I : llvm::reverse(*B))
      if (unsigned Line = lineOf(I))
        return Line;
    auto Pred = llvm::pred_begin(B);
    if (Pred == llvm::pred_end(B))
      return 0;
    B = *Pred;
  }
  return 0;
}

std::string getNameOfBB(llvm::BasicBlock const *B) {
  return "line " + int2string(getLineNumber(B));
}

namespace {

llvm::Module const *moduleOf(llvm::Value const *V) {
  if (auto const *Global = llvm::dyn_cast<llvm::GlobalValue>(V))
    return Global->getParent();
  if (auto const *I = llvm::dyn_cast<llvm::Instruction>(V))
    return I->getModule();
  if (auto const *Argument = llvm::dyn_cast<llvm::Argument>(V))
    return Argument->getParent()->getParent();
  return nullptr;
}

/// The name of an address that reads the memory at Start in another type
/// than its own: Start's name with the constant indices of the cell it
/// reaches in the memory's own layout (vu_0_1 for the int array of a union
/// read at 1, as the cell is named where it is read in its own type), or
/// Start's name alone where the cell has no constant indices there.
std::string nameOfPlacedAddress(llvm::Value const *Pointer,
                                llvm::Value const *Start) {
  std::string Name = getNameOfMemory(Start);
  llvm::Module const *Module = moduleOf(Start);
  if (!Module)
    return Name;
  LLVMPreprocessing::AddressLayout Layout(Module->getDataLayout());
  LLVMPreprocessing::AddressLayout::Place const &Where =
      Layout.placeOf(Pointer);
  if (Where.kind != LLVMPreprocessing::AddressLayout::Place::Placed ||
      Where.start != Start || Where.indices.empty() ||
      !llvm::all_of(Where.indices, [](auto const &Index) {
        return Index.terms.empty();
      }))
    return Name;
  auto Index = Where.indices.begin();
  // The first index steps over whole objects; 0 stays in the object.
  if (Index->constant == 0)
    ++Index;
  for (; Index != Where.indices.end(); ++Index)
    Name += "_" + std::to_string(Index->constant);
  return Name;
}

} // namespace

std::string getNameOfMemory(llvm::Value const *Pointer) {
  // A cell or field at constant indices adds them (cells_1 for cells[1],
  // span_1 for span's second field): reads of two cells of one object on
  // one line would otherwise print alike. An address computed otherwise is
  // named after the object it starts from (cells for cells[i]), not after
  // LLVM's name of the computation. An address that reads its memory in
  // another type than the memory's own is named by the indices of the cell
  // it reaches in the memory's own layout, not by those written for that
  // type.
  llvm::Value const *Start =
      LLVMPreprocessing::AddressLayout::readsAnotherType(Pointer);
  if (Start && Start != Pointer)
    return nameOfPlacedAddress(Pointer, Start);
  auto const *Address = llvm::dyn_cast<llvm::GEPOperator>(Pointer);
  if (Address && !llvm::all_of(Address->indices(), [](llvm::Use const &Index) {
        return llvm::isa<llvm::ConstantInt>(Index);
      }))
    return getNameOfMemory(Address->getPointerOperand());
  if (Address) {
    std::string Name = getNameOfMemory(Address->getPointerOperand());
    auto Index = Address->idx_begin();
    // The first index steps over whole objects; 0 stays in the object.
    if (Index != Address->idx_end() &&
        llvm::cast<llvm::ConstantInt>(*Index)->isZero())
      ++Index;
    for (; Index != Address->idx_end(); ++Index)
      Name += "_" + std::to_string(
                        llvm::cast<llvm::ConstantInt>(*Index)->getSExtValue());
    return Name;
  }
  llvm::Value const *Memory =
      Pointer->hasName() ? Pointer : llvm::getUnderlyingObject(Pointer);
  return Memory->getName().split('.').first.str();
}

unsigned getLoopLineNumber(llvm::Loop const *L) {
  unsigned Line = getLineNumber(L->getHeader());
  unsigned Start = startLineOf(L);
  if (Start == 0 || Start == Line)
    return Line;
  for (llvm::Loop const *Inner : L->getLoopsInPreorder())
    if (Inner != L && (getLineNumber(Inner->getHeader()) == Line ||
                       startLineOf(Inner) == Line))
      return Start;
  return Line;
}

bool isMarkerIntrinsic(llvm::Instruction const *I) {
  if (llvm::isa<llvm::DbgInfoIntrinsic>(I))
    return true;
  auto const *Intrinsic = llvm::dyn_cast<llvm::IntrinsicInst>(I);
  return Intrinsic && Intrinsic->isLifetimeStartOrEnd();
}

llvm::Constant *getDefaultValue(llvm::Type const *T, llvm::LLVMContext &Ctx) {
  // Each zero has the type asked for; a double zero for a half or an 80-bit
  // type would not fit where the value is used.
  llvm::Type *Ty = const_cast<llvm::Type *>(T);
  switch (Ty->getTypeID()) {
  case llvm::Type::HalfTyID:
  case llvm::Type::FloatTyID:
  case llvm::Type::DoubleTyID:
  case llvm::Type::X86_FP80TyID:
  case llvm::Type::FP128TyID:
  case llvm::Type::PPC_FP128TyID:
    return llvm::ConstantFP::get(Ty, 0.0);
  case llvm::Type::IntegerTyID:
    return llvm::ConstantInt::get(Ty, 0);
  case llvm::Type::PointerTyID:
    return llvm::ConstantPointerNull::get(llvm::cast<llvm::PointerType>(Ty));
  default:
    return nullptr;
  }
}

void showGraph(llvm::Function const *F, std::string Title) {
  assert(F && "no function to draw");
  std::string Name = F->getName().str();
  if (Title.empty())
    Title = "CFG for '" + Name + "' function";

  llvm::SmallString<256> Path;
  if (llvm::sys::fs::current_path(Path))
    Path.clear(); // Fall back to a name relative to the working directory.
  llvm::sys::path::append(Path, "cfg" + Name + ".dot");

  llvm::errs() << "Writing '" << Path << "'... ";
  std::error_code EC;
  llvm::raw_fd_ostream File(Path, EC, llvm::sys::fs::OF_Text);
  if (EC) {
    llvm::errs() << "error opening file '" << Path << "' for writing!\n";
    return;
  }
  llvm::DOTFuncInfo Info(F);
  llvm::WriteGraph(File, &Info, /*ShortNames=*/false, Title);
  File.close();
  if (File.has_error()) {
    // A full disk shows only here; say so instead of claiming success.
    File.clear_error();
    llvm::errs() << "error writing file '" << Path << "'!\n";
    return;
  }
  llvm::errs() << " done. \n";
}

} // namespace mirzel
