//===- LLVMXControlLocationCreator.h - One control location -----*- C++ -*-===//
//
// The front end's record of one control location: it makes the location
// (owned by the program) and names it, holds the location's own memory
// state, and makes and registers the location's variables.
//
//===----------------------------------------------------------------------===//

#ifndef MIRZEL_FRONTEND_LLVMXCONTROLLOCATIONCREATOR_H
#define MIRZEL_FRONTEND_LLVMXCONTROLLOCATIONCREATOR_H

#include "frontend/LLVMXConnector.h"
#include "frontend/LLVMXProgramCreator2.h"

#include <vector>

namespace llvm {
class PHINode;
} // namespace llvm

namespace mirzel {
namespace LLVMInterface {

class LLVMXProgramCreator2::LLVMXControlLocationCreator {
public:
  typedef LLVMXProgramCreator2::cmpXControlLocationCreator
      cmpXControlLocationCreator;

  /// Only registerAndGetXControlLocationCreator makes creators.
  LLVMXControlLocationCreator(LLVMXProgramCreator2 *Creator,
                              llvm::BasicBlock const *Block);
  LLVMXControlLocationCreator(LLVMXControlLocationCreator const &) = delete;
  LLVMXControlLocationCreator &
  operator=(LLVMXControlLocationCreator const &) = delete;

  /// The location's variable for I, made on first request. Only a φ-node
  /// asked for with Local clear becomes a location variable (Vars); every
  /// other instruction becomes a local variable named after it and its line.
  Handle<library::XVariable const>
  registerAndGetVariable(llvm::Instruction const *I, bool Local);
  /// A new variable of the location; each call makes a distinct one.
  /// WholeName as for XVariable::create.
  Handle<library::XVariable const> getFreshVariable(library::XType const *T,
                                                    std::string Name,
                                                    bool WholeName = false);
  /// A new variable of the location for a null pointer constant of type T.
  Handle<library::XVariable const>
  getNullPointerVariable(library::XType const *T);
  /// Makes the variables that the location's memory state holds for memory
  /// objects variables of the location.
  void registerMemoryLocationVariables();
  /// Announces that Phi is a variable of the location to every connection
  /// ending here, so that their substitutions bind it and their slices
  /// keep what it depends on.
  void registerVariable(llvm::PHINode const *Phi);

  /// Not owned.
  LLVMXProgramCreator2 *creator;
  llvm::BasicBlock const *block;
  /// Owned by the program.
  library::XControlLocation *location;
  /// The location's own root state.
  Handle<library::XMemoryState> memoryState;
  /// Lookup only; never iterated.
  std::map<llvm::Instruction const *, Handle<library::XVariable const>>
      variables;
  std::map<Handle<library::XMemoryObject const>,
           Handle<library::XVariable const>, library::XTerm::cmpXTerm>
      memoryLocationVariables;
  /// The connections ending here, with or without paths, in the order they
  /// were made; not owned.
  std::vector<LLVMXConnector::LLVMXConnectionManager *> incomingManagers;
  /// The connections with path enumeration ending here; not owned.
  std::vector<LLVMXConnector::LLVMXPathConnectionManager *>
      incomingPathManagers;

private:
  /// Makes V, just made, a variable of the location.
  Handle<library::XVariable const>
  addFreshVariable(Handle<library::XVariable const> V);
};

} // namespace LLVMInterface
} // namespace mirzel

#endif // MIRZEL_FRONTEND_LLVMXCONTROLLOCATIONCREATOR_H
