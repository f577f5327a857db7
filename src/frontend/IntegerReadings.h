//===- IntegerReadings.h - When a term is the value a machine op reads ----===//
//
// The front end writes integer values as mathematical integers: i + 1 is
// never reduced modulo 2^w. That is the value a signed operation reads as
// long as no signed operation overflows (undefined behaviour), but an
// unsigned comparison, division, remainder or shift, a zero extension and a
// narrowing read the value modulo 2^w. IntegerReadings tells, per value of
// one function, in which range the mathematical value stays on every run, so
// that the translation keeps a rule only where the reading it needs is the
// mathematical value, and makes the value unknown elsewhere.
//
//===----------------------------------------------------------------------===//

#ifndef MIRZEL_FRONTEND_INTEGERREADINGS_H
#define MIRZEL_FRONTEND_INTEGERREADINGS_H

#include "llvm/ADT/ArrayRef.h"
#include "llvm/IR/Dominators.h"
#include "llvm/IR/InstrTypes.h"

#include <cstdint>
#include <functional>
#include <map>
#include <vector>

namespace llvm {
class ICmpInst;
} // namespace llvm

namespace mirzel {
namespace LLVMInterface {

class IntegerReadings {
public:
  /// Lower end of a value's range, from the most to the least precise.
  enum class Lower { NonNegative, SignedLimit, None };
  /// Upper end: below 2^(w-1), below 2^w, unknown.
  enum class Upper { SignedLimit, UnsignedLimit, None };
  struct Range {
    Lower Low;
    Upper High;
    bool operator==(Range const &Other) const {
      return Low == Other.Low && High == Other.High;
    }
  };
  /// How an operation reads its integer operands.
  enum class Reading { Signed, Unsigned, None };

  /// DeclaredUnsigned tells whether an argument or a loaded value is
  /// declared unsigned in the source, so that its value on entry (or in
  /// memory) lies in [0, 2^w).
  IntegerReadings(llvm::Function const &F,
                  std::function<bool(llvm::Value const *)> DeclaredUnsigned);

  /// The range of V's mathematical value on every run.
  Range rangeOf(llvm::Value const *V) const;
  /// Whether V's term equals the value a signed operation reads.
  bool readsSigned(llvm::Value const *V) const;
  /// Whether V's term (with a negative constant taken modulo 2^w) equals
  /// the value an unsigned operation reads.
  bool readsUnsigned(llvm::Value const *V) const;
  /// The reading under which I's rule is exact, or None when I must become
  /// an unknown value. Only instructions whose rule depends on a reading
  /// (integer comparisons, divisions, remainders, right shifts, integer
  /// casts, and every conversion or comparison of a floating-point value)
  /// can give None; any other instruction gives Signed. For a switch it is
  /// the reading of the equalities of its condition with its case values,
  /// and None leaves its edges without conditions.
  Reading exactReading(llvm::Instruction const *I) const;
  /// The unsigned value of a constant, if a term can hold it.
  static bool unsignedValue(llvm::ConstantInt const *C, int64_t &Value);

private:
  /// A comparison that holds wherever a block is reached.
  struct Guard {
    llvm::CmpInst::Predicate Predicate;
    llvm::Value const *Left;
    llvm::Value const *Right;
    llvm::ICmpInst const *Compare;
  };

  void solve();
  Range rule(llvm::Instruction const *I) const;
  Range arithmetic(llvm::Instruction const *I) const;
  Range bitwise(llvm::Instruction const *I) const;
  Reading readingWith(llvm::Instruction const *I) const;
  /// The reading of Compared == Other for every one of Others.
  Reading equalityReading(llvm::Value const *Compared,
                          llvm::ArrayRef<llvm::Value const *> Others) const;
  /// The guards about X (as either operand) that hold in block B.
  std::vector<Guard const *> guardsAbout(llvm::Value const *X,
                                         llvm::BasicBlock const *B) const;
  bool provesAtLeast(llvm::Value const *X, __int128 C,
                     llvm::BasicBlock const *B) const;
  bool provesAtLeastValue(llvm::Value const *X, llvm::Value const *Y,
                          llvm::BasicBlock const *B) const;
  Upper upperAfterIncrement(llvm::Value const *X, __int128 C,
                            llvm::BasicBlock const *B) const;

  llvm::Function const &function;
  std::function<bool(llvm::Value const *)> declaredUnsigned;
  std::map<llvm::Value const *, Range> ranges;
  llvm::DominatorTree dominators;
  /// Per block whose single predecessor branches on a comparison, the
  /// comparison as it holds in the block (and in every block it dominates).
  std::map<llvm::BasicBlock const *, Guard> guards;
  /// Per value, the blocks whose guard compares it.
  std::map<llvm::Value const *, std::vector<llvm::BasicBlock const *>>
      guardedBlocks;
};

} // namespace LLVMInterface
} // namespace mirzel

#endif // MIRZEL_FRONTEND_INTEGERREADINGS_H
