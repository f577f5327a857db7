//===- SimpleBackwardSubstitutor.h - Values outside every path --*- C++ -*-===//
//
// Translates values that belong to no path: constants, globals, arguments,
// and the φ-nodes of control locations, which stand for the location's
// variables.
//
//===----------------------------------------------------------------------===//

#ifndef MIRZEL_FRONTEND_SIMPLEBACKWARDSUBSTITUTOR_H
#define MIRZEL_FRONTEND_SIMPLEBACKWARDSUBSTITUTOR_H

#include "frontend/LLVMToXTermTranslator.h"

namespace mirzel {
namespace LLVMInterface {

class LLVMXProgramCreator2::SimpleBackwardSubstitutor
    : public LLVMXProgramCreator2::LLVMToXTermTranslator {
public:
  /// Thrown (as a pointer; the catcher deletes it) for a φ-node outside
  /// every location when no location may be created.
  class UndefinedTermException {};

  SimpleBackwardSubstitutor(LLVMXProgramCreator2 *Creator,
                            bool MayCreateLocations)
      : LLVMToXTermTranslator(Creator), mayCreateLocations(MayCreateLocations) {
  }

  Handle<library::XTerm const> translate(llvm::Value const *V) override;

  bool mayCreateLocations;
};

} // namespace LLVMInterface
} // namespace mirzel

#endif // MIRZEL_FRONTEND_SIMPLEBACKWARDSUBSTITUTOR_H
