//===- IntegerReadings.cpp - When a term is the value a machine op reads --===//
//
// Ranges are the greatest fixpoint over the function: every value starts
// at the most precise range and loses precision until the rules agree. By
// induction over a run, each rule only relies on the ranges of values
// computed before, and on branch conditions that dominate it, so the result
// holds on every run. A branch condition counts only where its comparison is
// exact under the ranges themselves.
//
//===----------------------------------------------------------------------===//

#include "frontend/IntegerReadings.h"

#include "llvm/IR/Constants.h"
#include "llvm/IR/Dominators.h"
#include "llvm/IR/Function.h"
#include "llvm/IR/InstrTypes.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/Operator.h"

#include <algorithm>

namespace mirzel {
namespace LLVMInterface {

// Finds out, for integer operations, whether the terms of the operands equal the numbers the
// machine reads, as signed or as unsigned. The constructor collects the comparisons that guard
// blocks and then runs solve, which applies rule to each wide integer instruction until the ranges
// settle. The rules look up operands through rangeOf, so they work on ranges that are still
// changing, and arithmetic also uses guards that dominate the instruction. The reading queries
// draw on the same ranges, which are final once the constructor returns.
typedef IntegerReadings::Lower Lower;
typedef IntegerReadings::Upper Upper;
typedef IntegerReadings::Range Range;
typedef IntegerReadings::Reading Reading;

namespace {

/// An integer wider than a truth value: the ones whose reading matters.
bool isWideInteger(llvm::Type const *T) {
  return T->isIntegerTy() && T->getIntegerBitWidth() > 1;
}

unsigned widthOf(llvm::Value const *V) {
  return V->getType()->getIntegerBitWidth();
}

/// The value read by no operation: a fresh unknown stands for the signed
/// value of its instruction.
Range const Unknown{Lower::SignedLimit, Upper::SignedLimit};
// The most precise range, from 0 to the largest signed value; solve starts every instruction here.
Range const Top{Lower::NonNegative, Upper::SignedLimit};

// Larger enumerators are the less precise ones, so taking the maximum of each bound keeps only
// what both ranges promise. Top met with Unknown gives Unknown.
Range meet(Range A, Range B) {
  return Range{std::max(A.Low, B.Low), std::max(A.High, B.High)};
}

/// The upper class of a value that is at most Max.
Upper upperOf(__int128 Max, unsigned Width) {
  // From 64 bits on there is no UnsignedLimit class: a maximum of 2^63 or more counts as
  // unbounded.
  if (Width >= 64)
    return Max < (static_cast<__int128>(1) << 63) ? Upper::SignedLimit
                                                  : Upper::None;
  // With 8 bits, 127 gives SignedLimit, 200 gives UnsignedLimit and 256 gives None. The 128-bit
  // type keeps both the shifts and the sums passed in as Max from overflowing.
  if (Max < (static_cast<__int128>(1) << (Width - 1)))
    return Upper::SignedLimit;
  if (Max < (static_cast<__int128>(1) << Width))
    return Upper::UnsignedLimit;
  return Upper::None;
}

// A constant's term is its signed value, so an 8-bit constant with all bits set is -1 here, not
// 255.
Range rangeOfConstant(llvm::ConstantInt const *C) {
  return Range{C->isNegative() ? Lower::SignedLimit : Lower::NonNegative,
               Upper::SignedLimit};
}

// Gives the number a comparison sees: the 8-bit constant above reads as 255 when Unsigned is set
// and as -1 otherwise. C must have at most 64 bits, which asConstant ensures.
__int128 constantRead(llvm::ConstantInt const *C, bool Unsigned) {
  if (Unsigned)
    return static_cast<__int128>(C->getValue().getZExtValue());
  return static_cast<__int128>(C->getSExtValue());
}

// Wider constants give null, since the 64-bit accessors used on the result cannot hold them;
// callers then treat them as values without a known number.
llvm::ConstantInt const *asConstant(llvm::Value const *V) {
  auto const *C = llvm::dyn_cast<llvm::ConstantInt>(V);
  return C && C->getBitWidth() <= 64 ? C : nullptr;
}

} // namespace

IntegerReadings::IntegerReadings(
    llvm::Function const &F,
    std::function<bool(llvm::Value const *)> DeclaredUnsigned)
    : function(F), declaredUnsigned(std::move(DeclaredUnsigned)) {
  // Without a body there are no blocks to guard, and ranges stays empty.
  if (F.isDeclaration())
    return;
  // The cast only satisfies the parameter type; building the tree does not change the function.
  dominators.recalculate(const_cast<llvm::Function &>(F));
  for (llvm::BasicBlock const &B : F) {
    llvm::BasicBlock const *Before = B.getSinglePredecessor();
    // With several ways in, no single branch condition holds on entry to the block.
    if (!Before)
      continue;
    auto const *Branch =
        llvm::dyn_cast<llvm::BranchInst>(Before->getTerminator());
    // If both sides lead to the same block, it is entered whether or not the condition holds.
    if (!Branch || !Branch->isConditional() ||
        Branch->getSuccessor(0) == Branch->getSuccessor(1))
      continue;
    auto const *Compare =
        llvm::dyn_cast<llvm::ICmpInst>(Branch->getCondition());
    if (!Compare)
      continue;
    // On the false side the inverse predicate holds: after if (x < 10), the else block is guarded
    // by x >= 10. The comparison itself is kept so that its reading can be checked against the
    // current ranges.
    guards[&B] =
        Guard{Branch->getSuccessor(0) == &B ? Compare->getPredicate()
                                            : Compare->getInversePredicate(),
              Compare->getOperand(0), Compare->getOperand(1), Compare};
    guardedBlocks[Compare->getOperand(0)].push_back(&B);
    // Comparing a value with itself must not list the block twice.
    if (Compare->getOperand(1) != Compare->getOperand(0))
      guardedBlocks[Compare->getOperand(1)].push_back(&B);
  }
  // Has to come last, because the rules consult the dominators and guards gathered above.
  solve();
}

// Gives the constant's bits as an unsigned number if they fit in 62 bits. A 32-bit -1 gives
// 4294967295; a 64-bit -1 is refused and Value is left untouched.
bool IntegerReadings::unsignedValue(llvm::ConstantInt const *C,
                                    int64_t &Value) {
  llvm::APInt const &Bits = C->getValue();
  if (Bits.getActiveBits() > 62)
    return false;
  Value = static_cast<int64_t>(Bits.getZExtValue());
  return true;
}

void IntegerReadings::solve() {
  // Only wide integer instructions get an entry; rangeOf answers for other values without the map.
  for (llvm::BasicBlock const &B : function)
    for (llvm::Instruction const &I : B)
      if (isWideInteger(I.getType()))
        ranges[&I] = Top;
  bool Changed = true;
  while (Changed) {
    Changed = false;
    for (auto &Entry : ranges) {
      // Meeting with the old range means a range never becomes more precise again, and since there
      // are few classes the loop must end. For i = phi(0, i + 1) without a guard or no-wrap flag,
      // i + 1 loses its upper bound first, and the phi then loses its own.
      Range Next = meet(Entry.second,
                        rule(llvm::cast<llvm::Instruction>(Entry.first)));
      if (!(Next == Entry.second)) {
        Entry.second = Next;
        Changed = true;
      }
    }
  }
}

Range IntegerReadings::rangeOf(llvm::Value const *V) const {
  if (auto const *C = asConstant(V))
    return rangeOfConstant(C);
  // Nothing in the function computes an argument, so its range comes from its declaration alone.
  if (llvm::isa<llvm::Argument>(V))
    return declaredUnsigned(V) ? Range{Lower::NonNegative, Upper::UnsignedLimit}
                               : Unknown;
  auto Found = ranges.find(V);
  if (Found != ranges.end())
    return Found->second;
  // An undefined value and a constant expression (an address) are fresh
  // or cast terms, read as one signed value.
  if (llvm::isa<llvm::Constant>(V))
    return Unknown;
  // Instructions without an entry, such as truth values, get no bounds, which is the answer that
  // proves least.
  return Range{Lower::None, Upper::None};
}

bool IntegerReadings::readsSigned(llvm::Value const *V) const {
  // Constants pass because their term is the signed value by definition.
  if (!isWideInteger(V->getType()) || asConstant(V))
    return true;
  Range R = rangeOf(V);
  // Both ends must fit: a value declared unsigned may exceed the signed maximum, so it fails here
  // on its upper bound.
  return R.Low != Lower::None && R.High == Upper::SignedLimit;
}

bool IntegerReadings::readsUnsigned(llvm::Value const *V) const {
  if (!isWideInteger(V->getType()))
    return true;
  // A constant passes by its bits, not its range: a 32-bit -1 can be read as 4294967295. A user of
  // the Unsigned answer has to read the constant that way too.
  if (auto const *C = asConstant(V)) {
    int64_t Value;
    return unsignedValue(C, Value);
  }
  Range R = rangeOf(V);
  // At least 0 and with some upper limit; whether that is the signed or the unsigned one does not
  // matter.
  return R.Low == Lower::NonNegative && R.High != Upper::None;
}

// Adds to readingWith the conversions that involve floating point, where an integer reading of the
// operands does not give the result.
Reading IntegerReadings::exactReading(llvm::Instruction const *I) const {
  switch (I->getOpcode()) {
  case llvm::Instruction::FCmp:
  case llvm::Instruction::FPToSI:
  case llvm::Instruction::FPToUI:
    return Reading::None;
  case llvm::Instruction::BitCast:
    // Moving floating-point bits into an integer yields a number unrelated to the operand's value;
    // other bit casts keep the value.
    return I->getOperand(0)->getType()->isFPOrFPVectorTy() &&
                   !I->getType()->isFPOrFPVectorTy()
               ? Reading::None
               : Reading::Signed;
  default:
    return readingWith(I);
  }
}

// Signed is tried first, then Unsigned. A 32-bit x declared unsigned, compared with 7, gives
// Unsigned; compared with a y that may be negative, it gives None, because no single reading fits
// both.
Reading IntegerReadings::equalityReading(
    llvm::Value const *Compared,
    llvm::ArrayRef<llvm::Value const *> Others) const {
  if (!isWideInteger(Compared->getType()))
    return Reading::Signed;
  // Takes the test as a member pointer, so that the operands are checked in the same way for
  // either reading.
  auto all = [&](bool (IntegerReadings::*Reads)(llvm::Value const *) const) {
    if (!(this->*Reads)(Compared))
      return false;
    for (llvm::Value const *Other : Others)
      if (!(this->*Reads)(Other))
        return false;
    return true;
  };
  // Equal bits are equal under either reading; it only has to be one
  // that every operand's term gives.
  if (all(&IntegerReadings::readsSigned))
    return Reading::Signed;
  return all(&IntegerReadings::readsUnsigned) ? Reading::Unsigned
                                              : Reading::None;
}

// Chooses the reading from the opcode and checks it on the operands; None means that the terms may
// differ from what the machine reads.
Reading IntegerReadings::readingWith(llvm::Instruction const *I) const {
  auto both = [&](bool (IntegerReadings::*Reads)(llvm::Value const *) const) {
    return (this->*Reads)(I->getOperand(0)) &&
           (this->*Reads)(I->getOperand(1));
  };
  switch (I->getOpcode()) {
  // A switch is a series of equality tests, so all its labels must share one reading with the
  // condition, even if only one case is of interest.
  case llvm::Instruction::Switch: {
    auto const *Switch = llvm::cast<llvm::SwitchInst>(I);
    std::vector<llvm::Value const *> Labels;
    for (auto const &Case : Switch->cases())
      Labels.push_back(Case.getCaseValue());
    return equalityReading(Switch->getCondition(), Labels);
  }
  case llvm::Instruction::ICmp: {
    auto const *Compare = llvm::cast<llvm::ICmpInst>(I);
    // Truth values and pointers have no sign to get wrong.
    if (!isWideInteger(Compare->getOperand(0)->getType()))
      return Reading::Signed;
    if (Compare->isEquality())
      return equalityReading(Compare->getOperand(0), Compare->getOperand(1));
    if (Compare->isUnsigned())
      return both(&IntegerReadings::readsUnsigned) ? Reading::Unsigned
                                                   : Reading::None;
    return both(&IntegerReadings::readsSigned) ? Reading::Signed
                                               : Reading::None;
  }
  // The second operand counts too: a divisor or shift amount with a negative term would be read as
  // a large number.
  case llvm::Instruction::UDiv:
  case llvm::Instruction::URem:
  case llvm::Instruction::LShr:
    return both(&IntegerReadings::readsUnsigned) ? Reading::Unsigned
                                                 : Reading::None;
  case llvm::Instruction::SDiv:
  case llvm::Instruction::SRem:
  case llvm::Instruction::AShr:
    return both(&IntegerReadings::readsSigned) ? Reading::Signed
                                               : Reading::None;
  case llvm::Instruction::ZExt:
    // Zero-extending a truth value gives 0 or 1, the same under either reading.
    if (!isWideInteger(I->getOperand(0)->getType()))
      return Reading::Signed;
    return readsUnsigned(I->getOperand(0)) ? Reading::Unsigned : Reading::None;
  case llvm::Instruction::SExt:
    // Sign-extending a truth value turns true into -1 instead of 1, so the operand's term cannot
    // be kept.
    if (!isWideInteger(I->getOperand(0)->getType()))
      return Reading::None;
    return readsSigned(I->getOperand(0)) ? Reading::Signed : Reading::None;
  case llvm::Instruction::Trunc: {
    if (!isWideInteger(I->getType()))
      return Reading::Signed;
    // The rule keeps the operand's term: right only where the operand
    // already fits the narrower type.
    llvm::Value const *Operand = I->getOperand(0);
    // For a cut to 8 bits, 100 needs 8 signed bits and fits, while 200 needs 9 and does not.
    if (auto const *C = asConstant(Operand))
      return C->getValue().getMinSignedBits() <= widthOf(I) ? Reading::Signed
                                                           : Reading::None;
    auto const *Extension = llvm::dyn_cast<llvm::CastInst>(Operand);
    if (Extension && (llvm::isa<llvm::ZExtInst>(Extension) ||
                      llvm::isa<llvm::SExtInst>(Extension))) {
      llvm::Value const *Inner = Extension->getOperand(0);
      // Cutting back an extension loses nothing if the original value was no wider than the
      // result, as in 8 to 32 to 16 bits. The extension must itself be exact, or its term would
      // already be off.
      if (isWideInteger(Inner->getType()) &&
          widthOf(Inner) <= widthOf(I) &&
          readingWith(Extension) != Reading::None)
        return Reading::Signed;
    }
    return Reading::None;
  }
  default:
    // Operations such as add need no particular reading; a possible wrap shows up in their range,
    // which arithmetic works out.
    return Reading::Signed;
  }
}

// Computes the range of the result from the current ranges of the operands. It changes nothing
// itself; solve stores what it returns.
Range IntegerReadings::rule(llvm::Instruction const *I) const {
  switch (I->getOpcode()) {
  case llvm::Instruction::PHI: {
    // Starting from Top, the phi keeps only what each incoming value promises. Its own value
    // coming round a loop adds no loss.
    Range R = Top;
    for (llvm::Value const *Incoming :
         llvm::cast<llvm::PHINode>(I)->incoming_values())
      R = meet(R, rangeOf(Incoming));
    return R;
  }
  case llvm::Instruction::Select:
    // Operand 0 is the condition, so only the two values that can be chosen are met.
    return meet(rangeOf(I->getOperand(1)), rangeOf(I->getOperand(2)));
  case llvm::Instruction::Freeze:
    return rangeOf(I->getOperand(0));
  case llvm::Instruction::Add:
  case llvm::Instruction::Sub:
  case llvm::Instruction::Mul:
  case llvm::Instruction::Shl:
    return arithmetic(I);
  case llvm::Instruction::Load:
    // Stored values are not followed through memory; a load is known only by its declaration.
    return declaredUnsigned(I) ? Range{Lower::NonNegative, Upper::UnsignedLimit}
                               : Unknown;
  case llvm::Instruction::And:
  case llvm::Instruction::Or:
  case llvm::Instruction::Xor:
    return bitwise(I);
  case llvm::Instruction::PtrToInt:
    // An address gets no bounds as an integer, so neither reading is accepted for it.
    return Range{Lower::None, Upper::None};
  default:
    break;
  }
  // Has to come before the cases below, which take their operands' terms as exact. The truncation
  // case, for one, relies on being left with only a constant or an extension.
  if (exactReading(I) == Reading::None)
    return Unknown;
  llvm::Value const *First =
      I->getNumOperands() > 0 ? I->getOperand(0) : nullptr;
  switch (I->getOpcode()) {
  case llvm::Instruction::UDiv:
  case llvm::Instruction::URem:
  case llvm::Instruction::LShr: {
    // The result of these three never exceeds the first operand, so a first operand within the
    // signed limit keeps the result there too.
    Range R = rangeOf(First);
    bool Small = R.Low == Lower::NonNegative && R.High == Upper::SignedLimit;
    return Range{Lower::NonNegative,
                 Small ? Upper::SignedLimit : Upper::UnsignedLimit};
  }
  case llvm::Instruction::SDiv:
  case llvm::Instruction::SRem: {
    // A remainder takes the sign of the dividend, so the divisor matters only for a division: 7 %
    // -2 is 1, but 7 / -2 is -3.
    bool NonNegative = rangeOf(First).Low == Lower::NonNegative &&
                       (I->getOpcode() == llvm::Instruction::SRem ||
                        rangeOf(I->getOperand(1)).Low == Lower::NonNegative);
    return Range{NonNegative ? Lower::NonNegative : Lower::SignedLimit,
                 Upper::SignedLimit};
  }
  case llvm::Instruction::AShr:
    return Range{rangeOf(First).Low, Upper::SignedLimit};
  case llvm::Instruction::ZExt:
    // The result is wider than its source, so its top bit is 0 and the value lies within the
    // signed limit.
    return Top;
  case llvm::Instruction::SExt:
    return Range{rangeOf(First).Low, Upper::SignedLimit};
  case llvm::Instruction::Trunc: {
    if (auto const *C = asConstant(First))
      return C->getValue().isNegative() ? Unknown : Top;
    llvm::Value const *Inner =
        llvm::cast<llvm::Instruction>(First)->getOperand(0);
    // At equal width the inner value's own range is needed. A 16-bit 40000 extended to 32 bits is
    // within the signed limit there, but no longer once cut back to 16 bits. If the inner value is
    // narrower, the extension's range still holds.
    return widthOf(Inner) < widthOf(I) ? rangeOf(First) : rangeOf(Inner);
  }
  default:
    return Unknown;
  }
}

Range IntegerReadings::bitwise(llvm::Instruction const *I) const {
  // Over two signed readings the bits of the result are a signed value too;
  // its sign bit is set only where the operands' are.
  llvm::Value const *L = I->getOperand(0);
  llvm::Value const *R = I->getOperand(1);
  // An operand without an exact signed term makes the result's bits unrelated to the terms, so no
  // bound can be given.
  if (!readsSigned(L) || !readsSigned(R))
    return Range{Lower::None, Upper::None};
  bool LeftNonNegative = rangeOf(L).Low == Lower::NonNegative;
  bool RightNonNegative = rangeOf(R).Low == Lower::NonNegative;
  // One non-negative operand clears the sign bit of an And but not of an Or: -4 & 7 is 4, while -4
  // | 7 is -1.
  bool NonNegative = I->getOpcode() == llvm::Instruction::And
                         ? LeftNonNegative || RightNonNegative
                         : LeftNonNegative && RightNonNegative;
  return Range{NonNegative ? Lower::NonNegative : Lower::SignedLimit,
               Upper::SignedLimit};
}

// Bounds the exact mathematical result, not the wrapped one. An upper bound of None therefore
// means that the term may leave the machine type.
Range IntegerReadings::arithmetic(llvm::Instruction const *I) const {
  unsigned Opcode = I->getOpcode();
  llvm::Value const *L = I->getOperand(0);
  llvm::Value const *R = I->getOperand(1);
  // Puts a constant on the right, so that 5 + x is handled like x + 5. A subtraction cannot be
  // turned round this way.
  if (Opcode == llvm::Instruction::Add && asConstant(L))
    std::swap(L, R);
  auto const *Overflowing = llvm::cast<llvm::OverflowingBinaryOperator>(I);
  // The no-wrap flag speaks of the operands' signed values, so it counts only if their terms are
  // those values.
  bool SignedExact = Overflowing->hasNoSignedWrap() && readsSigned(L) &&
                     readsSigned(R);
  // A negative constant is a negative term, however it is read.
  auto plainUnsigned = [&](llvm::Value const *V) {
    Range Of = rangeOf(V);
    return Of.Low == Lower::NonNegative && Of.High != Upper::None;
  };
  bool UnsignedExact = Overflowing->hasNoUnsignedWrap() && plainUnsigned(L) &&
                       plainUnsigned(R);
  Range Left = rangeOf(L), Right = rangeOf(R);
  bool BothNonNegative =
      Left.Low == Lower::NonNegative && Right.Low == Lower::NonNegative;

  if (Opcode == llvm::Instruction::Mul || Opcode == llvm::Instruction::Shl) {
    // Shifting left keeps the sign of the shifted value, so the shift amount has no say; a product
    // needs both factors non-negative.
    bool NonNegative = Opcode == llvm::Instruction::Mul
                           ? BothNonNegative
                           : Left.Low == Lower::NonNegative;
    if (SignedExact)
      return Range{NonNegative ? Lower::NonNegative : Lower::SignedLimit,
                   Upper::SignedLimit};
    if (UnsignedExact)
      return Range{Lower::NonNegative, Upper::UnsignedLimit};
    // Without a usable flag the term may grow past any limit, but a product of non-negative terms
    // still cannot be negative.
    return Range{NonNegative ? Lower::NonNegative : Lower::None, Upper::None};
  }

  // Guards are looked up at the instruction's own block, since a bound on an operand may hold
  // there and not where the operand was computed.
  llvm::BasicBlock const *Block = I->getParent();
  llvm::ConstantInt const *C = asConstant(R);
  bool HasStep = C != nullptr;
  // x + Step, with a subtraction of a constant written as an addition.
  __int128 Step = 0;
  if (HasStep) {
    Step = C->getSExtValue();
    // Both x - 1 and x + (-1) end up with Step = -1. In 128 bits, even the smallest 64-bit
    // constant can be negated.
    if (Opcode == llvm::Instruction::Sub)
      Step = -Step;
  }

  // Starts without bounds; the branches below only fill in what they can prove.
  Range Result{Lower::None, Upper::None};
  if (HasStep) {
    // Going up cannot break the lower bound. Going down needs a guard: for x - 3, Step is -3, and
    // x >= 3 must be proved for the result to stay at 0 or above.
    if (Step >= 0)
      Result.Low = Left.Low;
    else if (Left.Low == Lower::NonNegative && provesAtLeast(L, -Step, Block))
      Result.Low = Lower::NonNegative;
    // Only a positive step can pass the upper limit; otherwise the bound of x carries over.
    if (Step > 0)
      Result.High = upperAfterIncrement(L, Step, Block);
    else
      Result.High = Left.High;
  } else if (Opcode == llvm::Instruction::Add) {
    // For two unknown terms only the lower bound can be kept: adding a non-negative one never goes
    // below the other. The upper bound stays None, as no guard is consulted for the sum.
    if (BothNonNegative)
      Result.Low = Lower::NonNegative;
    else if (Right.Low == Lower::NonNegative)
      Result.Low = std::max(Left.Low, Lower::SignedLimit);
    else if (Left.Low == Lower::NonNegative)
      Result.Low = std::max(Right.Low, Lower::SignedLimit);
  } else {
    // x - y is non-negative only if a guard shows x >= y; knowing the sign of each is not enough,
    // as 2 - 5 shows.
    if (BothNonNegative && provesAtLeastValue(L, R, Block))
      Result.Low = Lower::NonNegative;
    if (Right.Low == Lower::NonNegative)
      Result.High = Left.High;
  }
  // An exact signed result fits the type, which fills in bounds not proved above. The minimum
  // keeps a lower bound of 0 if one was found.
  if (SignedExact) {
    Result.Low = std::min(Result.Low, Lower::SignedLimit);
    Result.High = Upper::SignedLimit;
  } else if (UnsignedExact) {
    // The unsigned flag only caps the top; the lower bound stays as derived above.
    Result.High = std::min(Result.High, Upper::UnsignedLimit);
  }
  return Result;
}

std::vector<IntegerReadings::Guard const *>
IntegerReadings::guardsAbout(llvm::Value const *X,
                             llvm::BasicBlock const *B) const {
  // A block's guard holds in the blocks it dominates; an unreachable block
  // has only its own. Indexed by value: a block deep in a function lies
  // below the guards of every branch above it.
  std::vector<Guard const *> Holding;
  auto Blocks = guardedBlocks.find(X);
  if (Blocks == guardedBlocks.end())
    return Holding;
  // LLVM treats an unreachable block as dominated by every block, so without this check all guards
  // about X would seem to hold there.
  bool Reachable = dominators.getNode(B) != nullptr;
  for (llvm::BasicBlock const *Node : Blocks->second)
    if (Node == B || (Reachable && dominators.dominates(Node, B)))
      Holding.push_back(&guards.at(Node));
  return Holding;
}

namespace {

/// The guard as a comparison of X with something, if it is about X.
bool aboutValue(llvm::Value const *X, llvm::CmpInst::Predicate &Predicate,
                llvm::Value const *&Left, llvm::Value const *&Right) {
  if (Left == X)
    return true;
  if (Right != X)
    return false;
  // Turns 10 > x into x < 10. Swapping the sides calls for the swapped predicate, not the inverse
  // one. The arguments are changed in place, so callers pass copies of the guard's fields.
  std::swap(Left, Right);
  Predicate = llvm::CmpInst::getSwappedPredicate(Predicate);
  return true;
}

} // namespace

// Looks for one guard that alone shows X >= C in block B; false only means that none was found.
bool IntegerReadings::provesAtLeast(llvm::Value const *X, __int128 C,
                                    llvm::BasicBlock const *B) const {
  for (Guard const *G : guardsAbout(X, B)) {
    llvm::CmpInst::Predicate P = G->Predicate;
    llvm::Value const *Left = G->Left, *Right = G->Right;
    if (!aboutValue(X, P, Left, Right))
      continue;
    auto const *K = asConstant(Right);
    if (!K)
      continue;
    // The comparison must be exact under the ranges as they stand. As solve widens them, a guard
    // that counted earlier may drop out, and the results built on it are then recomputed.
    Reading Read = readingWith(G->Compare);
    if (Read == Reading::None)
      continue;
    // The constant is read the way the comparison reads it, so that Bound and the term of X are on
    // the same scale.
    __int128 Bound = constantRead(K, Read == Reading::Unsigned);
    switch (P) {
    case llvm::CmpInst::ICMP_SGT:
    case llvm::CmpInst::ICMP_UGT:
      // x > 4 means x >= 5 for integers, so a Bound of 4 proves C = 5.
      if (Bound + 1 >= C)
        return true;
      break;
    case llvm::CmpInst::ICMP_SGE:
    case llvm::CmpInst::ICMP_UGE:
    case llvm::CmpInst::ICMP_EQ:
      if (Bound >= C)
        return true;
      break;
    case llvm::CmpInst::ICMP_NE:
      // A non-negative x that is not 0 is at least 1. This keeps n - 1 non-negative in a loop that
      // runs while n != 0.
      if (C == 1 && Bound == 0 && rangeOf(X).Low == Lower::NonNegative)
        return true;
      break;
    default:
      break;
    }
  }
  return false;
}

// The counterpart of provesAtLeast for two values: it needs a guard that compares exactly X with
// Y, in either order, and does not chain guards through a third value.
bool IntegerReadings::provesAtLeastValue(llvm::Value const *X,
                                         llvm::Value const *Y,
                                         llvm::BasicBlock const *B) const {
  for (Guard const *G : guardsAbout(X, B)) {
    llvm::CmpInst::Predicate P = G->Predicate;
    llvm::Value const *Left = G->Left, *Right = G->Right;
    if (!aboutValue(X, P, Left, Right) || Right != Y ||
        readingWith(G->Compare) == Reading::None)
      continue;
    // Signed and unsigned predicates count alike, because an exact reading makes them compare the
    // terms themselves.
    if (P == llvm::CmpInst::ICMP_SGT || P == llvm::CmpInst::ICMP_SGE ||
        P == llvm::CmpInst::ICMP_UGT || P == llvm::CmpInst::ICMP_UGE ||
        P == llvm::CmpInst::ICMP_EQ)
      return true;
  }
  return false;
}

// Finds the upper class of X + C for a positive C from what the guards say about X. Without a
// suitable guard the sum is unbounded.
Upper IntegerReadings::upperAfterIncrement(llvm::Value const *X, __int128 C,
                                           llvm::BasicBlock const *B) const {
  Upper Best = Upper::None;
  unsigned Width = widthOf(X);
  for (Guard const *G : guardsAbout(X, B)) {
    llvm::CmpInst::Predicate P = G->Predicate;
    llvm::Value const *Left = G->Left, *Right = G->Right;
    if (!aboutValue(X, P, Left, Right))
      continue;
    Reading Read = readingWith(G->Compare);
    if (Read == Reading::None)
      continue;
    Upper Found = Upper::None;
    if (auto const *K = asConstant(Right)) {
      __int128 Bound = constantRead(K, Read == Reading::Unsigned);
      switch (P) {
      case llvm::CmpInst::ICMP_SLT:
      case llvm::CmpInst::ICMP_ULT:
        // With 8 bits and a step of 1, x < 100 gives at most 99 + 1 = 100, which is SignedLimit; x
        // <= 127, handled below, gives 128, which is only UnsignedLimit.
        Found = upperOf(Bound - 1 + C, Width);
        break;
      case llvm::CmpInst::ICMP_SLE:
      case llvm::CmpInst::ICMP_ULE:
      case llvm::CmpInst::ICMP_EQ:
        Found = upperOf(Bound + C, Width);
        break;
      // A lower bound or an inequality leaves the top open, so Found stays None.
      default:
        break;
      }
    } else if (C == 1) {
      // x < y, with y itself within the limit, leaves room for one more.
      Upper Limit = rangeOf(Right).High;
      // Only the strict forms qualify: with x <= y, x + 1 could be y + 1, one past the limit known
      // for y.
      if (P == llvm::CmpInst::ICMP_ULT || P == llvm::CmpInst::ICMP_SLT)
        Found = Limit;
    }
    // Each guard holds on its own, so the most precise class found by any of them may be used.
    Best = std::min(Best, Found);
  }
  return Best;
}

} // namespace LLVMInterface
} // namespace mirzel
