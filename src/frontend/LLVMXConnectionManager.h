//===- LLVMXConnectionManager.h - One connection ----------------*- C++ -*-===//
//
// The record of one connection from a connector's source location to a
// target location. Once the paths of the connection are enumerated, it
// turns each path into the substitution of the target's variables by terms
// over the values at the source, and registers it at the target.
//
//===----------------------------------------------------------------------===//

#ifndef MIRZEL_FRONTEND_LLVMXCONNECTIONMANAGER_H
#define MIRZEL_FRONTEND_LLVMXCONNECTIONMANAGER_H

#include "frontend/LLVMXConnector.h"
#include "frontend/PositionOrder.h"

#include "library/program/XSubstitution.h"

#include <map>
#include <set>

namespace llvm {
class PHINode;
} // namespace llvm

namespace mirzel {
namespace LLVMInterface {

class LLVMXProgramCreator2::LLVMXConnector::LLVMXConnectionManager {
public:
  /// φ-nodes in their order in the target block, so that the bindings are
  /// made in the same order in every run.
  typedef std::set<llvm::PHINode const *, cmpInstructionPosition> PhiNodeSet;
  typedef std::set<Handle<LLVMXPathTranslator>> TranslatorSet;
  typedef std::map<Handle<LLVMXPathTranslator>, Handle<library::XSubstitution>>
      SubstitutionMap;

  LLVMXConnectionManager(LLVMXProgramCreator2 *Creator,
                         LLVMXConnector *Connector,
                         Handle<LLVMXControlLocationCreator> Target)
      : creator(Creator), connector(Connector), target(Target) {}
  LLVMXConnectionManager(LLVMXConnectionManager const &) = delete;
  LLVMXConnectionManager &operator=(LLVMXConnectionManager const &) = delete;

  /// Forgets the φ-nodes before slicing runs again and registers them anew.
  virtual void reset();
  virtual ~LLVMXConnectionManager();

  /// Makes and registers at the target one substitution per translator in
  /// `translators`.
  void createSubstitutions();
  /// T's substitution. Without one, a target without variables gets (once,
  /// registered like the others) a substitution of its local variables by
  /// fresh variables of the same names; otherwise the result is the empty
  /// handle.
  Handle<library::XSubstitution> getSubstitution(Handle<LLVMXPathTranslator> T);

  /// 0 for a plain manager, 1 for a path connection manager.
  int kind = 0;
  /// Not owned.
  LLVMXProgramCreator2 *creator;
  /// The connector of the source location; not owned.
  LLVMXConnector *connector;
  Handle<LLVMXControlLocationCreator> target;
  /// The φ-nodes of the target block that are variables of the target.
  PhiNodeSet phiNodes;
  /// The last translator of every path from the source to the target block.
  TranslatorSet translators;
  /// One substitution per translator.
  SubstitutionMap substitutions;

private:
  /// The substitution of the path ending at T, before registration.
  Handle<library::XSubstitution> createSubstitution(LLVMXPathTranslator &T);
  /// Stores S for T (an existing entry stays) and registers it at the
  /// target as a substitution from the source.
  void registerSubstitution(Handle<LLVMXPathTranslator> T,
                            Handle<library::XSubstitution> S);
};

} // namespace LLVMInterface
} // namespace mirzel

#endif // MIRZEL_FRONTEND_LLVMXCONNECTIONMANAGER_H
