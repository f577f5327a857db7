//===- ValueLabels.cpp - The printed labels of values of their own -------===//

#include "frontend/ValueLabels.h"

#include "library/terms/PrintedNames.h"
#include "preprocessing/BlockInfo.h"

#include "llvm/IR/Constants.h"
#include "llvm/IR/DebugLoc.h"
#include "llvm/IR/Function.h"
#include "llvm/IR/InstIterator.h"
#include "llvm/IR/InstrTypes.h"
#include "llvm/IR/Instructions.h"

#include <map>
#include <set>
#include <vector>

namespace mirzel {
namespace LLVMInterface {

unsigned ValueLabels::lineOf(llvm::Instruction const *I) {
  if (llvm::DebugLoc const &Loc = I->getDebugLoc())
    if (Loc.getLine() != 0)
      return Loc.getLine();
  return getLineNumber(I->getParent());
}

std::string ValueLabels::sharedLabelOf(llvm::Instruction const *I,
                                       long Position) const {
  // Printed names end at their first dot: a value LLVM named ".promoted"
  // would print as nothing, so such a name counts as none.
  std::string Name = I->getName().str();
  if (library::printedVariableName(Name).empty())
    Name.clear();
  if (Name.empty())
    if (auto const *Call = llvm::dyn_cast<llvm::CallBase>(I)) {
      auto const *Callee =
          llvm::dyn_cast<llvm::Function>(Call->getCalledOperand());
      Name = Callee && Callee->hasName() ? Callee->getName().str()
                                         : std::string("fcall_");
    }
  // A read is named after the memory it reads, so that a reader knows what
  // was read.
  if (Name.empty())
    if (auto const *Load = llvm::dyn_cast<llvm::LoadInst>(I))
      Name = getNameOfMemory(Load->getPointerOperand());
  if (Name.empty() && numberUnnamed)
    Name = std::to_string(Position);
  // The line goes after the part of the name that prints: "bf.lshr" on
  // line 7 is "bf_7", not "bf", which names another value.
  return library::printedVariableName(Name) + "_" + std::to_string(lineOf(I));
}

bool ValueLabels::isWideConstant(llvm::Value const *V) {
  auto const *C = llvm::dyn_cast<llvm::ConstantInt>(V);
  return C && C->getValue().getMinSignedBits() > 64;
}

namespace {

/// The wide constants among V's operands and theirs, in order, each once.
void collectWideConstants(llvm::User const *V,
                          std::vector<llvm::ConstantInt const *> &Found,
                          std::set<llvm::Value const *> &Seen) {
  for (llvm::Value const *Operand : V->operands()) {
    if (!llvm::isa<llvm::Constant>(Operand) || llvm::isa<llvm::GlobalValue>(Operand) ||
        !Seen.insert(Operand).second)
      continue;
    if (ValueLabels::isWideConstant(Operand))
      Found.push_back(llvm::cast<llvm::ConstantInt>(Operand));
    else
      collectWideConstants(llvm::cast<llvm::User>(Operand), Found, Seen);
  }
}

} // namespace

std::string ValueLabels::nextLabel(llvm::Function const *F,
                                   std::string const &Label) {
  FunctionLabels &Of = functions[F];
  if (Of.given.insert(Label).second)
    return Label;
  unsigned &Rank = Of.ranks.emplace(Label, 2).first->second;
  for (;; ++Rank) {
    std::string Ranked = Label + "_" + std::to_string(Rank);
    if (!Of.shared.count(Ranked) && Of.given.insert(Ranked).second) {
      ++Rank;
      return Ranked;
    }
  }
}

void ValueLabels::labelFunction(llvm::Function const *F) {
  labelled.insert(F);
  std::vector<std::pair<llvm::Instruction const *, std::string>> Shared;
  FunctionLabels &Of = functions[F];
  // Parameters print under their own names: a label that reads like one
  // ("call_33", "ConstantInt") takes a rank, so that one name is one value.
  for (llvm::Argument const &Parameter : F->args()) {
    std::string Name = library::printedVariableName(Parameter.getName().str());
    if (!Name.empty()) {
      Of.shared.insert(Name);
      Of.given.insert(Name);
    }
  }
  long Position = 0;
  for (llvm::Instruction const &I : llvm::instructions(F)) {
    Shared.emplace_back(&I, sharedLabelOf(&I, Position++));
    Of.shared.insert(Shared.back().second);
  }
  for (auto const &Entry : Shared)
    // A local variable's label prints only as its memory's ("*lim_13"),
    // which no value's label reads like: it takes no rank of its own.
    labels[Entry.first] = llvm::isa<llvm::AllocaInst>(Entry.first)
                              ? Entry.second
                              : nextLabel(F, Entry.second);
  std::vector<llvm::ConstantInt const *> Constants;
  std::set<llvm::Value const *> Seen;
  for (llvm::Instruction const &I : llvm::instructions(F))
    collectWideConstants(&I, Constants, Seen);
  for (llvm::ConstantInt const *C : Constants)
    labelConstant(F, C);
}

void ValueLabels::labelConstant(llvm::Function const *F,
                                llvm::ConstantInt const *C) {
  std::string &Label = constantLabels[std::make_pair(F, C)];
  if (Label.empty())
    Label = nextLabel(F, "ConstantInt");
}

std::string ValueLabels::nameOfOwnValue(llvm::Function const *F,
                                        std::string const &Label) {
  if (!labelled.count(F))
    labelFunction(F);
  return nextLabel(F, Label);
}

std::string const &ValueLabels::labelOf(llvm::Instruction const *I) {
  if (!labelled.count(I->getFunction()))
    labelFunction(I->getFunction());
  return labels[I];
}

std::string const &ValueLabels::labelOf(llvm::ConstantInt const *C,
                                        llvm::Function const *F) {
  if (!labelled.count(F))
    labelFunction(F);
  labelConstant(F, C);
  return constantLabels[std::make_pair(F, C)];
}

} // namespace LLVMInterface
} // namespace mirzel
