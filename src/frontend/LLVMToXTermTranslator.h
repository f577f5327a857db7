//===- LLVMToXTermTranslator.h - Rules from LLVM values to terms -*- C++
//-*-===//
//
// The translation rules of single LLVM values: arguments and globals,
// constants, and the instructions of a loop body. Subclasses decide how
// operands are found (through `translate`) and in which memory state loads
// and calls are read.
//
//===----------------------------------------------------------------------===//

#ifndef MIRZEL_FRONTEND_LLVMTOXTERMTRANSLATOR_H
#define MIRZEL_FRONTEND_LLVMTOXTERMTRANSLATOR_H

#include "frontend/LLVMXProgramCreator2.h"

namespace llvm {
class LoadInst;
} // namespace llvm

namespace mirzel {
namespace LLVMInterface {

class LLVMXProgramCreator2::LLVMToXTermTranslator {
public:
  virtual ~LLVMToXTermTranslator();

  /// Enters (V, T) unless V has an entry; returns whether it entered.
  virtual bool addToCache(llvm::Value const *V, Handle<library::XTerm const> T);
  /// The state in which the translator reads memory.
  virtual Handle<library::XMemoryState> getMemoryState();
  /// The state in force just before I.
  virtual Handle<library::XMemoryState>
  getMemoryState(llvm::Instruction const *I) const;
  /// Whether the memory manager knows an object for the pointer term.
  virtual bool isInMemory(Handle<library::XTerm const> T);
  /// The entry point for every operand: cached, with φ-nodes resolved by
  /// the subclass.
  virtual Handle<library::XTerm const> translate(llvm::Value const *V) = 0;

  /// One value by the rules; never consults the cache.
  Handle<library::XTerm const> _translate(llvm::Value const *V);
  /// The instruction rules; may give an empty handle.
  Handle<library::XTerm const>
  _translateInstruction(llvm::Instruction const *I);
  /// The variable of an argument, function, global alias or global variable.
  Handle<library::XVariable const> _translateGlobalValue(llvm::Value const *V);

  /// Lookup only; never iterated.
  std::map<llvm::Value const *, Handle<library::XTerm const>> cache;
  /// Not owned.
  LLVMXProgramCreator2 *creator;

protected:
  explicit LLVMToXTermTranslator(LLVMXProgramCreator2 *Creator)
      : creator(Creator) {}

  /// An operand as the instruction reads it: under an unsigned reading a
  /// negative constant stands for its value modulo 2^w.
  Handle<library::XTerm const> translateOperand(llvm::Value const *V,
                                                bool Unsigned);

private:
  /// A fresh variable of the start location; WholeName as for
  /// XVariable::create.
  Handle<library::XVariable const>
  freshVariable(llvm::Value const *V, std::string Name, bool WholeName = false);
  /// Records in the initial state that P points to element 0 of the array
  /// behind it.
  void giveMemoryObject(Handle<library::XVariable const> P);
  Handle<library::XTerm const> translateCast(llvm::Instruction const *I,
                                             library::XType const *T);
  Handle<library::XTerm const> translateCompare(llvm::Instruction const *I,
                                                bool Unsigned);
  Handle<library::XTerm const> translateLoad(llvm::Instruction const *I,
                                             library::XType const *T);
  /// Over whole functions the memory a load reads may have been written
  /// since the entry by stores that no memory state here holds. The value
  /// the last such store must have written, an unknown value where that
  /// cannot be told, or the empty handle when no store comes first (the
  /// memory on entry is what the load reads).
  Handle<library::XTerm const> valueAfterEarlierStores(llvm::LoadInst const *I,
                                                       library::XType const *T);
  /// Per loop nest, a load before the nest: an unknown value where a
  /// write (given in Writes) can come between it and the nest's entry, else
  /// the empty handle (the memory at the nest's entry is what it reads).
  Handle<library::XTerm const>
  valueBeforeNest(llvm::LoadInst const *Load, library::XType const *T,
                  std::set<llvm::Instruction const *> const &Writes);
  Handle<library::XTerm const> translateCall(llvm::Instruction const *I,
                                             library::XType const *T);
  /// The getelementptr rule; a base that is no pointer term gives an empty
  /// handle.
  Handle<library::XTerm const> translateGetElementPtr(llvm::User const *GEP,
                                                      library::XType const *T);
  /// An address (a getelementptr or a pointer cast) that reads its memory
  /// in another type than the memory has, as the getelementptr of the cell
  /// it reaches in the memory's own layout; the empty handle for any other
  /// address, and for one that reaches no such cell.
  Handle<library::XTerm const> translatePlacedAddress(llvm::Value const *Address,
                                                      library::XType const *T);
};

} // namespace LLVMInterface
} // namespace mirzel

#endif // MIRZEL_FRONTEND_LLVMTOXTERMTRANSLATOR_H
