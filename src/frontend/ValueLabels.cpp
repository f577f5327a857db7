//===- ValueLabels.cpp - The printed labels of values of their own -------===//

#include "frontend/ValueLabels.h"

#include "library/terms/PrintedNames.h"
#include "preprocessing/BlockInfo.h"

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

void ValueLabels::labelFunction(llvm::Function const *F) {
  labelled.insert(F);
  std::vector<std::pair<llvm::Instruction const *, std::string>> Shared;
  std::set<std::string> Taken;
  long Position = 0;
  for (llvm::Instruction const &I : llvm::instructions(F)) {
    Shared.emplace_back(&I, sharedLabelOf(&I, Position++));
    Taken.insert(Shared.back().second);
  }
  std::set<std::string> Given;
  // Per shared label, the rank its next instruction tries first.
  std::map<std::string, unsigned> NextRank;
  for (auto const &Entry : Shared) {
    std::string Label = Entry.second;
    // A local variable's label prints only as its memory's ("*lim_13"),
    // which no value's label reads like: it takes no rank of its own.
    if (llvm::isa<llvm::AllocaInst>(Entry.first)) {
      labels[Entry.first] = Label;
      continue;
    }
    if (!Given.insert(Label).second) {
      // The first rank that no instruction of the function has as its
      // label, nor was given.
      unsigned &Rank = NextRank.emplace(Entry.second, 2).first->second;
      for (;; ++Rank) {
        std::string Ranked = Entry.second + "_" + std::to_string(Rank);
        if (!Taken.count(Ranked) && Given.insert(Ranked).second) {
          Label = Ranked;
          ++Rank;
          break;
        }
      }
    }
    labels[Entry.first] = Label;
  }
}

std::string const &ValueLabels::labelOf(llvm::Instruction const *I) {
  if (!labelled.count(I->getFunction()))
    labelFunction(I->getFunction());
  return labels[I];
}

} // namespace LLVMInterface
} // namespace mirzel
