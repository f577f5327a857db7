//===- InputStreams.cpp - What calls do to the input left in streams ------===//

#include "frontend/InputStreams.h"

#include "frontend/LLVMXProgramCreator2.h"

#include "llvm/ADT/StringSet.h"
#include "llvm/Analysis/LoopInfo.h"
#include "llvm/Analysis/ValueTracking.h"
#include "llvm/IR/CFG.h"
#include "llvm/IR/ConstantRange.h"
#include "llvm/IR/Constants.h"
#include "llvm/IR/Dominators.h"
#include "llvm/IR/Function.h"
#include "llvm/IR/InstIterator.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/Module.h"

#include <algorithm>

using namespace mirzel::LLVMInterface;

namespace {

// Judges calls to C input functions by the callee's name and by what LLVM can prove about their
// arguments and results. The free functions find a read's stream operand, prove that a read asks
// for input, and tell from a branch condition that it got some. StreamMoves searches callee bodies
// for calls that could put input back. The LLVMXProgramCreator2 methods apply these rules to the
// blocks of one function and compute their loop facts on first use, then keep them.
typedef llvm::DominatorTreeBase<llvm::BasicBlock, false> Dominators;

/// Whether `V Predicate Limit` holds wherever Read runs: by LLVM's range of
/// V, or by the condition of a branch whose edge every path to Read takes.
bool holdsAt(llvm::CallBase const *Read, llvm::Value const *V,
             llvm::CmpInst::Predicate Predicate, llvm::APInt const &Limit,
             Dominators const &Tree) {
  // The range is asked for in the signedness of the predicate. The test succeeds only if every
  // value in the range satisfies it, so a constant 80 passes "at least 2" here without a look at
  // any branch.
  llvm::ConstantRange Range = llvm::computeConstantRange(
      V, llvm::CmpInst::isSigned(Predicate), true, nullptr, Read);
  if (Range.icmp(Predicate, llvm::ConstantRange(Limit)))
    return true;
  llvm::DataLayout const &Layout = Read->getModule()->getDataLayout();
  llvm::Constant *Bound = llvm::ConstantInt::get(V->getType(), Limit);
  llvm::BasicBlock const *Block = Read->getParent();
  // Climbs the dominator tree from the read's block to the entry. An unreachable block has no
  // node, so the loop does not run and nothing is proved.
  for (auto const *Node = Tree.getNode(Block); Node && Node->getIDom();
       Node = Node->getIDom()) {
    llvm::BasicBlock const *Above = Node->getIDom()->getBlock();
    auto const *Branch =
        llvm::dyn_cast<llvm::BranchInst>(Above->getTerminator());
    // With both successors equal, the block below is entered whatever the condition was, so the
    // branch tells nothing.
    if (!Branch || Branch->isUnconditional() ||
        Branch->getSuccessor(0) == Branch->getSuccessor(1))
      continue;
    for (unsigned K = 0; K != 2; ++K) {
      llvm::BasicBlock const *Side = Branch->getSuccessor(K);
      // The edge is on every path to the read.
      if (Side->getSinglePredecessor() != Above ||
          !Tree.dominates(Side, Block))
        continue;
      // Successor 0 is the true side, hence K == 0 as the condition's known truth. For fgets(s, n,
      // f) below the true side of n > 1, this asks whether n > 1 implies n >= 2.
      llvm::Optional<bool> Implied = llvm::isImpliedCondition(
          Branch->getCondition(), Predicate, V, Bound, Layout, K == 0);
      // An empty result means undecided and a false one means the opposite is implied; neither is
      // a proof.
      if (Implied && *Implied)
        return true;
    }
  }
  return false;
}

} // namespace

// Positions count from 0, as getArgOperand does. The other functions here use -1 as the test for
// "not an input function".
int mirzel::LLVMInterface::inputStreamArgument(llvm::StringRef Callee) {
  if (Callee == "fread")
    return 3;
  if (Callee == "fgetc" || Callee == "_IO_getc")
    return 0;
  if (Callee == "fgets")
    return 2;
  return -1;
}

llvm::Value const *
mirzel::LLVMInterface::inputStreamOperand(llvm::CallBase const *Call) {
  // Casts are stripped so that a library function called through a cast of its type is still found
  // by name.
  int Position = inputStreamArgument(
      Call->getCalledOperand()->stripPointerCasts()->getName());
  // The sign is tested before the conversion to unsigned. The size test covers a call that passes
  // fewer arguments than the library function has.
  if (Position < 0 || unsigned(Position) >= Call->arg_size())
    return nullptr;
  return Call->getArgOperand(Position);
}

bool mirzel::LLVMInterface::readTakesInput(llvm::CallBase const *Read,
                                           Dominators const &Tree) {
  llvm::StringRef Name =
      Read->getCalledOperand()->stripPointerCasts()->getName();
  // Proves that the argument at Position is at least Least wherever the read runs. A missing or
  // non-integer argument counts as not proved.
  auto AtLeast = [&](unsigned Position, int64_t Least) {
    if (Position >= Read->arg_size())
      return false;
    llvm::Value const *V = Read->getArgOperand(Position);
    auto const *Type = llvm::dyn_cast<llvm::IntegerType>(V->getType());
    if (!Type)
      return false;
    // fgets takes an int, fread a size_t.
    bool Signed = Name == "fgets";
    // The limit takes the argument's own width, because holdsAt compares it with a range and a
    // constant of that type.
    llvm::APInt Limit(Type->getBitWidth(), Least, Signed);
    // A signed size must be compared as signed: -1 read as an unsigned 32-bit number is 4294967295
    // and would pass as at least 2.
    return holdsAt(Read, V,
                   Signed ? llvm::CmpInst::ICMP_SGE : llvm::CmpInst::ICMP_UGE,
                   Limit, Tree);
  };
  if (Name == "fgets")
    return AtLeast(1, 2);
  // Size and count are proved separately, since a zero in either one makes the request empty.
  if (Name == "fread")
    return AtLeast(1, 1) && AtLeast(2, 1);
  // Only fgetc and _IO_getc can still succeed here; they have no size that could be too small.
  return inputStreamArgument(Name) >= 0;
}

// Picks the result that stands for "nothing taken" and asks whether Condition, with the truth
// value Holds, rules it out.
bool mirzel::LLVMInterface::showsReadTookInput(llvm::Value const *Condition,
                                               bool Holds,
                                               llvm::CallBase const *Read) {
  llvm::StringRef Name =
      Read->getCalledOperand()->stripPointerCasts()->getName();
  llvm::Type *Result = Read->getType();
  // Stays null for any other name, or where the declared result type does not fit the function;
  // the answer is then false.
  llvm::Constant *Failure = nullptr;
  if ((Name == "fgetc" || Name == "_IO_getc") && Result->isIntegerTy())
    Failure = llvm::ConstantInt::get(Result, -1, true);
  else if (Name == "fgets" && Result->isPointerTy())
    Failure = llvm::ConstantPointerNull::get(
        llvm::cast<llvm::PointerType>(Result));
  else if (Name == "fread" && Result->isIntegerTy())
    Failure = llvm::ConstantInt::get(Result, 0);
  if (!Failure || !Condition->getType()->isIntegerTy(1))
    return false;
  // For c = fgetc(f) and the condition c == -1, Holds = false implies c != -1 and gives true,
  // while Holds = true gives false.
  llvm::Optional<bool> Implied = llvm::isImpliedCondition(
      Condition, llvm::CmpInst::ICMP_NE, Read, Failure,
      Read->getModule()->getDataLayout(), Holds);
  return Implied && *Implied;
}

namespace {

/// Library functions that never put input back nor move a position back:
/// reads take input, writes move a position forward only (so the input
/// left cannot grow), and the others touch no stream.
bool leavesPositions(llvm::StringRef Name) {
  // Built once, on the first call, and matched by exact name. Leaving a name out only makes
  // answers more cautious: a function that is merely declared then counts as one that may move a
  // stream.
  static llvm::StringSet<> const Names = {
      // Reads and queries.
      "fgetc", "getc", "_IO_getc", "getchar", "fgets", "fread", "fscanf",
      "scanf", "sscanf", "feof", "ferror", "ftell", "ftello", "fileno",
      // Writes.
      "fputc", "putc", "_IO_putc", "putchar", "fputs", "puts", "fwrite",
      "printf", "fprintf", "vprintf", "vfprintf", "sprintf", "snprintf",
      "perror",
      // Strings, memory, characters, numbers.
      "strlen", "strcmp", "strncmp", "strcpy", "strncpy", "strcat", "strncat",
      "strchr", "strrchr", "strstr", "strdup", "memcpy", "memmove", "memset",
      "memcmp", "memchr", "atoi", "atol", "atoll", "strtol", "strtoul",
      "strtoll", "strtoull", "strtod", "isalpha", "isdigit", "isspace",
      "isalnum", "isupper", "islower", "ispunct", "isxdigit", "isprint",
      "toupper", "tolower", "__ctype_b_loc", "__ctype_tolower_loc",
      "__ctype_toupper_loc", "malloc", "calloc", "realloc", "free", "abs",
      "labs",
      // They do not come back.
      "exit", "abort", "__assert_fail"};
  return Names.count(Name) != 0;
}

} // namespace

bool StreamMoves::mayMove(llvm::CallBase const *Call) {
  // A call that writes no memory cannot change a stream's state, even if it reads it.
  if (Call->onlyReadsMemory())
    return false;
  // Null for a call through a function pointer, whose target is not known here.
  auto const *Callee = llvm::dyn_cast<llvm::Function>(
      Call->getCalledOperand()->stripPointerCasts());
  if (!Callee)
    return true;
  // Must come before the test for a declaration, since library functions usually have no body in
  // the module and would otherwise all count as moving.
  if (Callee->isIntrinsic() || leavesPositions(Callee->getName()))
    return false;
  // A body the linker may replace may be any code.
  if (Callee->isDeclaration() || Callee->isInterposable())
    return true;
  auto Known = this->known.find(Callee);
  if (Known != this->known.end())
    return Known->second;
  std::set<llvm::Function const *> Visiting;
  bool Result = bodyMayMove(Callee, Visiting);
  // Only the outermost result is kept. Say f calls g and then fseek, and g calls f: searching from
  // f, g comes out false because f is already being visited, yet g does reach fseek. Storing that
  // inner answer would be wrong.
  this->known.emplace(Callee, Result);
  return Result;
}

// Searches depth first and stops at the first call that may move a stream. Visiting keeps its
// entries for the whole search, so each body is scanned at most once.
bool StreamMoves::bodyMayMove(llvm::Function const *F,
                              std::set<llvm::Function const *> &Visiting) {
  // A cycle of calls adds no call of its own.
  if (!Visiting.insert(F).second)
    return false;
  for (llvm::Instruction const &I : llvm::instructions(F)) {
    auto const *Call = llvm::dyn_cast<llvm::CallBase>(&I);
    // Repeats the tests of mayMove instead of calling it: mayMove starts with an empty Visiting
    // set, so mutually recursive functions would never end.
    if (!Call || Call->onlyReadsMemory())
      continue;
    auto const *Callee = llvm::dyn_cast<llvm::Function>(
        Call->getCalledOperand()->stripPointerCasts());
    if (!Callee)
      return true;
    if (Callee->isIntrinsic() || leavesPositions(Callee->getName()))
      continue;
    if (Callee->isDeclaration() || Callee->isInterposable())
      return true;
    auto Known = known.find(Callee);
    if (Known != known.end() ? Known->second : bodyMayMove(Callee, Visiting))
      return true;
  }
  return false;
}

//===----------------------------------------------------------------------===//
// The front-end object's streams
//===----------------------------------------------------------------------===//

bool LLVMXProgramCreator2::readLowersStream(llvm::CallBase const *Read) {
  llvm::Value const *Operand = inputStreamOperand(Read);
  // Tests the operand first; a call of any other function has none and stops here.
  if (!Operand || !readTakesInput(Read, dominatorTree))
    return false;
  // A stream computed inside the outermost loop around the read may be
  // another stream on a later pass: its reads say nothing about one count.
  auto const *Stream = llvm::dyn_cast<llvm::Instruction>(Operand);
  // Arguments, globals and constants keep one value for the whole run of the function, so each
  // pass reads the same stream.
  if (!Stream)
    return true;
  for (llvm::BasicBlock const *Header : outermostHeaders) {
    llvm::Loop const *Loop = loopsByHeader.at(Header);
    // For fgetc(f) in a loop, f loaded before the loop is accepted, but f loaded inside it is not,
    // even if each load gives the same pointer.
    if (Loop->contains(Read->getParent()) &&
        Loop->contains(Stream->getParent()))
      return false;
  }
  return true;
}

std::vector<llvm::Value const *> const &
LLVMXProgramCreator2::streamsLoweredInLoops() {
  // The list is computed once; changes made to the function afterwards do not show up in it.
  if (streamsKnown)
    return streamsLowered;
  streamsKnown = true;
  for (llvm::BasicBlock const &Block : *function) {
    if (!loopBlocks.count(&Block))
      continue;
    for (llvm::Instruction const &I : Block) {
      auto const *Read = llvm::dyn_cast<llvm::CallBase>(&I);
      if (!Read || !readLowersStream(Read))
        continue;
      llvm::Value const *Stream = inputStreamOperand(Read);
      // Streams are compared as LLVM values and listed in the order of their first read, so the
      // order does not depend on pointer values.
      if (std::find(streamsLowered.begin(), streamsLowered.end(), Stream) ==
          streamsLowered.end())
        streamsLowered.push_back(Stream);
    }
  }
  return streamsLowered;
}

// One moving call is enough. The shared streamMoves keeps its results, so a callee met in several
// blocks is not searched again.
bool LLVMXProgramCreator2::blockMovesStreams(llvm::BasicBlock const *Block) {
  for (llvm::Instruction const &I : *Block) {
    auto const *Call = llvm::dyn_cast<llvm::CallBase>(&I);
    if (Call && streamMoves.mayMove(Call))
      return true;
  }
  return false;
}

bool LLVMXProgramCreator2::mayReachLoops(llvm::BasicBlock const *Block) {
  // On first use, floods backwards from the loop blocks along predecessor edges. For entry -> loop
  // -> exit, the set holds entry and loop but not exit.
  if (!loopsReachedKnown) {
    loopsReachedKnown = true;
    std::vector<llvm::BasicBlock const *> Pending(loopBlocks.begin(),
                                                  loopBlocks.end());
    // Seeding the set makes the loop blocks themselves count, and keeps the flood from queuing
    // them again.
    blocksReachingLoops.insert(Pending.begin(), Pending.end());
    while (!Pending.empty()) {
      llvm::BasicBlock const *Next = Pending.back();
      Pending.pop_back();
      // A block is queued only when newly inserted, so the flood ends even though the graph has
      // cycles.
      for (llvm::BasicBlock const *Before : llvm::predecessors(Next))
        if (blocksReachingLoops.insert(Before).second)
          Pending.push_back(Before);
    }
  }
  return blocksReachingLoops.count(Block) != 0;
}
