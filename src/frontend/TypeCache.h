//===- TypeCache.h - Memo of translated LLVM types --------------*- C++ -*-===//
//
// The front end keeps the first type computed for an LLVM type. With
// unsigned integers enabled an integer type has two translations, so the
// cache is keyed by the type and the unsigned flag, and it also keeps the
// tuple types of structures whose unsigned fields the debug information
// lists.
//
//===----------------------------------------------------------------------===//

#ifndef MIRZEL_FRONTEND_TYPECACHE_H
#define MIRZEL_FRONTEND_TYPECACHE_H

#include "frontend/LLVMXProgramCreator2.h"

#include <utility>

namespace mirzel {
namespace LLVMInterface {

class LLVMXProgramCreator2::TypeCache {
public:
  virtual ~TypeCache();
  /// Enters the translation unless the key has one.
  virtual void insert(llvm::Type const *T, library::XType const *X,
                      bool UnsignedInteger) = 0;
  virtual library::XType const *getType(llvm::Type const *T,
                                        bool UnsignedInteger) const = 0;
  virtual void insertStructureType(std::string Name, library::XType const *X);
  virtual library::XType const *getStructureType(std::string Name) const;
};

/// Ignores the unsigned flag and keeps no structure types.
class LLVMXProgramCreator2::DefaultTypeCache
    : public LLVMXProgramCreator2::TypeCache {
public:
  void insert(llvm::Type const *T, library::XType const *X,
              bool UnsignedInteger) override;
  library::XType const *getType(llvm::Type const *T,
                                bool UnsignedInteger) const override;

private:
  std::map<llvm::Type const *, library::XType const *> types;
};

class LLVMXProgramCreator2::UnsignedTypeCache
    : public LLVMXProgramCreator2::TypeCache {
public:
  void insert(llvm::Type const *T, library::XType const *X,
              bool UnsignedInteger) override;
  library::XType const *getType(llvm::Type const *T,
                                bool UnsignedInteger) const override;
  void insertStructureType(std::string Name, library::XType const *X) override;
  library::XType const *getStructureType(std::string Name) const override;

private:
  std::map<std::pair<llvm::Type const *, bool>, library::XType const *> types;
  std::map<std::string, library::XType const *> structureTypes;
};

} // namespace LLVMInterface
} // namespace mirzel

#endif // MIRZEL_FRONTEND_TYPECACHE_H
