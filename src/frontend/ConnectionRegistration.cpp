//===- ConnectionRegistration.cpp - Requesting connections between locations
//-===//
//
// A connection is requested by the pipeline (and by the value translation,
// when it makes a location on demand) before the program is computed. Its
// target location learns of it, so that a φ-node that later becomes a
// variable of the target reaches the substitutions and slices of every
// connection ending there.
//
//===----------------------------------------------------------------------===//

#include "frontend/LLVMXConnectionManager.h"
#include "frontend/LLVMXConnector.h"
#include "frontend/LLVMXControlLocationCreator.h"
#include "frontend/LLVMXPathConnectionManager.h"

#include "llvm/IR/Instructions.h"

#include <algorithm>

namespace mirzel {
namespace LLVMInterface {

namespace {
/// Appends Element unless it is there already; the order of first requests
/// is kept so that announcements run the same way on every run.
template <class T> void appendOnce(std::vector<T> &List, T Element) {
  if (std::find(List.begin(), List.end(), Element) == List.end())
    List.push_back(Element);
}
} // namespace

template <class Connector>
Handle<typename Connector::LLVMXConnectionManager>
LLVMXProgramCreator2::_connect(llvm::BasicBlock const *Source,
                               llvm::BasicBlock const *Target, bool WithPaths) {
  Handle<LLVMXControlLocationCreator> S =
      registerAndGetXControlLocationCreator(Source);
  Handle<LLVMXControlLocationCreator> T =
      registerAndGetXControlLocationCreator(Target);
  // The connector enters the map only once made: making it translates the
  // start block, which may make a location on demand, and that connects
  // every connector in the map whose region holds the location's block.
  // The start block's values come from the block itself or from blocks
  // outside its own region, so the new connector misses no connection.
  auto Found = connectors.find(S);
  Handle<Connector> K =
      Found != connectors.end()
          ? Found->second
          : connectors.emplace(S, Handle<Connector>(new Connector(this, S)))
                .first->second;
  Handle<typename Connector::LLVMXConnectionManager> M =
      K->connect(T, WithPaths);
  appendOnce(T->incomingManagers, M.get());
  return M;
}

template Handle<LLVMXProgramCreator2::LLVMXConnector::LLVMXConnectionManager>
LLVMXProgramCreator2::_connect<LLVMXProgramCreator2::LLVMXConnector>(
    llvm::BasicBlock const *, llvm::BasicBlock const *, bool);

void LLVMXProgramCreator2::addPaths(llvm::BasicBlock const *Source,
                                    llvm::BasicBlock const *Target) {
  Handle<LLVMXConnector::LLVMXConnectionManager> M =
      _connect(Source, Target, true);
  // A connection first made without paths stays a plain one.
  if (M->kind != 1)
    return;
  appendOnce(
      registerAndGetXControlLocationCreator(Target)->incomingPathManagers,
      static_cast<LLVMXConnector::LLVMXPathConnectionManager *>(M.get()));
}

void LLVMXProgramCreator2::LLVMXControlLocationCreator::registerVariable(
    llvm::PHINode const *Phi) {
  auto Announce = [Phi](LLVMXConnector::LLVMXConnectionManager &M) {
    M.phiNodes.insert(Phi);
    M.connector->relevant.preprocessInstruction(Phi, true);
    M.connector->relevant.addInstruction(Phi);
  };
  // Indexes, not iterators: announcing may request further connections.
  for (size_t I = 0; I < incomingManagers.size(); ++I)
    Announce(*incomingManagers[I]);
  for (size_t I = 0; I < incomingPathManagers.size(); ++I)
    Announce(*incomingPathManagers[I]);
}

} // namespace LLVMInterface
} // namespace mirzel
