//===- mirzel-count.cpp - Counts the loop iterations of native runs ------===//
//
// A test tool, not part of the product: reads a module, runs the preparation
// passes of the command-line run (so that it sees the loops mirzel analyses,
// with the same blocks and names), and writes
//  - the module instrumented for a native build with mirzel-count-runtime.c:
//    every return to a loop header is counted per activation of its function
//    and per entry into its top-level loop; the arguments of an activation,
//    the values of its calls, the memory of the globals on entry into the
//    function and, on entry into a top-level loop, the values the loop
//    starts from (with the memory of the globals and of the function's own
//    variables there) are recorded, and so are the least and largest values
//    of the watched variables' cells inside the loops (sampled at every
//    arrival at a header and after every write); calls of functions without
//    a body return the runtime's values instead; signed arithmetic that
//    overflows ends the run; and a dispatcher calls any function with loops
//    by number;
//  - an index (JSON) of the functions with loops: their parameters, their
//    loops under the names mirzel gives them, their call sites and the
//    values recorded on entry into each top-level loop, each under the names
//    that mirzel's bounds give it.
//
//===----------------------------------------------------------------------===//

#include "common/MirzelConfig.h"
#include "driver/Preparation.h"
#include "library/terms/PrintedNames.h"
#include "preprocessing/BlockInfo.h"

#include "llvm/ADT/STLExtras.h"
#include "llvm/ADT/SetVector.h"
#include "llvm/Analysis/LoopInfo.h"
#include "llvm/BinaryFormat/Dwarf.h"
#include "llvm/Bitcode/BitcodeWriter.h"
#include "llvm/IR/CFG.h"
#include "llvm/IR/DebugInfo.h"
#include "llvm/IR/DebugInfoMetadata.h"
#include "llvm/IR/Dominators.h"
#include "llvm/IR/IRBuilder.h"
#include "llvm/IR/InstIterator.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/IntrinsicInst.h"
#include "llvm/IR/Intrinsics.h"
#include "llvm/IR/LLVMContext.h"
#include "llvm/IR/Module.h"
#include "llvm/IR/Operator.h"
#include "llvm/IR/Verifier.h"
#include "llvm/Support/CommandLine.h"
#include "llvm/Support/FileSystem.h"
#include "llvm/Support/FormatVariadic.h"
#include "llvm/Support/JSON.h"
#include "llvm/Support/raw_ostream.h"

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

using namespace llvm;
using namespace mirzel;

namespace {

cl::opt<std::string> InputFile(cl::Positional, cl::desc("<module>"),
                               cl::Required);
cl::opt<std::string> OutputFile("o", cl::desc("instrumented bitcode"),
                                cl::value_desc("file"), cl::Required);
cl::opt<std::string> IndexFile("index", cl::desc("index of the loops (JSON)"),
                               cl::value_desc("file"), cl::Required);
cl::opt<bool> DisableIPSCCP("disable-ipsccp",
                            cl::desc("as the option zDisableIPSCCPPass"));
cl::list<std::string>
    Watched("watch", cl::CommaSeparated, cl::value_desc("variables"),
            cl::desc("variables whose cells' largest and least values while "
                     "the loops run are recorded"));

/// How mirzel prints a variable: its name up to the first dot, a piece of a
/// split structure with its number.
std::string printedName(std::string const &Name) {
  return library::printedVariableName(Name);
}

bool isUnsignedType(DIType const *T);
DIType const *elementType(DIType const *T);

/// A cell of memory that bounds may name: a global's or a local variable's
/// integer, or one integer element or field of it, with the names mirzel's
/// bounds give its value.
struct Cell {
  Value *Base;
  Type *Whole;
  /// The indices of a GEP to the cell; empty for the whole variable.
  std::vector<unsigned> Path;
  IntegerType *Integer;
  std::vector<std::string> Names;
  /// The printed names of the variable the cell belongs to ("cells").
  std::vector<std::string> Variable;
  /// Recorded at its unsigned value, as debug information declares it.
  bool Unsigned = false;
};

/// Whether the cell's variable is one whose extremes are recorded.
bool isWatched(Cell const &C) {
  return any_of(C.Variable, [](std::string const &Name) {
    return is_contained(Watched, Name);
  });
}

/// Elements of one array that are recorded, and cells of globals in all: a
/// bound reads few of them, and large arrays would slow every activation.
constexpr unsigned MaxElements = 16;
constexpr unsigned MaxGlobalCells = 256;

/// The cells of variable Base, whose memory is printed under each of
/// Printed: "*x" for an integer, "[*x i]" for an array's element (and "*x"
/// for its first) and "Select(k, x)" for a structure's field.
void addCells(Value *Base, Type *Whole, std::vector<std::string> Printed,
              std::vector<Cell> &Cells) {
  auto NamesOf = [&](auto Text) {
    std::vector<std::string> Names;
    for (std::string const &Name : Printed)
      if (!is_contained(Names, Text(Name)))
        Names.push_back(Text(Name));
    return Names;
  };
  if (auto *Integer = dyn_cast<IntegerType>(Whole)) {
    Cells.push_back({Base, Whole, {}, Integer,
                     NamesOf([](std::string const &N) { return "*" + N; }),
                     Printed});
  } else if (auto *Array = dyn_cast<ArrayType>(Whole)) {
    auto *Element = dyn_cast<IntegerType>(Array->getElementType());
    if (!Element)
      return;
    size_t First = Cells.size();
    for (unsigned I = 0; I < Array->getNumElements() && I < MaxElements; ++I)
      Cells.push_back({Base, Whole, {0, I}, Element,
                       NamesOf([I](std::string const &N) {
                         return "[*" + N + " " + std::to_string(I) + "]";
                       }),
                       Printed});
    if (Cells.size() > First)
      for (std::string const &Name :
           NamesOf([](std::string const &N) { return "*" + N; }))
        Cells[First].Names.push_back(Name);
  } else if (auto *Structure = dyn_cast<StructType>(Whole)) {
    for (unsigned K = 0; K < Structure->getNumElements(); ++K)
      if (auto *Field = dyn_cast<IntegerType>(Structure->getElementType(K)))
        Cells.push_back({Base, Whole, {0, K}, Field,
                         NamesOf([K](std::string const &N) {
                           return "Select(" + std::to_string(K) + ", " + N +
                                  ")";
                         }),
                         Printed});
  }
}

/// The cells of the module's globals. Their printed name is the whole LLVM
/// name ("statics.lo"), or, as older output has it, the name up to its
/// first dot, unless another cell's name is cut to the same: such a name
/// stands for no one cell.
std::vector<Cell> globalCells(Module &M) {
  std::vector<Cell> Cells;
  for (GlobalVariable &G : M.globals()) {
    StringRef Name = G.getName();
    if (G.isDeclaration() || G.isThreadLocal() || Name.empty() ||
        Name.startswith(".") || Name.startswith("llvm.") ||
        Name.startswith("__mirzel"))
      continue;
    size_t First = Cells.size();
    addCells(&G, G.getValueType(), {Name.str(), printedName(Name.str())},
             Cells);
    SmallVector<DIGlobalVariableExpression *, 1> Debug;
    G.getDebugInfo(Debug);
    // An integer, or the elements of an array, declared unsigned.
    if (!Debug.empty() &&
        isUnsignedType(elementType(Debug.front()->getVariable()->getType())))
      for (size_t I = First; I < Cells.size(); ++I)
        Cells[I].Unsigned = true;
    if (Cells.size() > MaxGlobalCells) {
      Cells.resize(MaxGlobalCells);
      break;
    }
  }
  std::map<std::string, unsigned> Uses;
  for (Cell const &C : Cells)
    for (std::string const &Name : C.Names)
      ++Uses[Name];
  for (Cell &C : Cells)
    erase_if(C.Names, [&](std::string const &Name) {
      return Uses[Name] > 1 && Name != C.Names.front();
    });
  return Cells;
}

/// Loads a cell's value where B stands.
Value *loadCell(IRBuilder<> &B, Cell const &C) {
  Value *Address = C.Base;
  if (!C.Path.empty()) {
    std::vector<Value *> Indices;
    for (unsigned I : C.Path)
      Indices.push_back(B.getInt32(I));
    Address = B.CreateInBoundsGEP(C.Whole, C.Base, Indices);
  }
  Address = B.CreatePointerCast(Address, PointerType::getUnqual(C.Integer));
  return B.CreateLoad(C.Integer, Address);
}

/// The source line mirzel gives an instruction's variable: its own line,
/// else its block's.
unsigned lineOfInstruction(Instruction const *I) {
  if (DebugLoc const &Loc = I->getDebugLoc())
    if (Loc.getLine() != 0)
      return Loc.getLine();
  return getLineNumber(I->getParent());
}

/// The names under which mirzel's bounds may show V: a location variable
/// (a phi) by its own name, any other instruction by its name (a call
/// without one by its callee's; a name that prints as nothing counts as
/// none), "_" and its line. A read without a name that a call may have
/// changed is named after its memory and its line.
std::vector<std::string> printedNames(Value const *V) {
  if (isa<Argument>(V))
    return {printedName(V->getName().str())};
  auto const *I = cast<Instruction>(V);
  std::string Name = I->getName().str();
  if (printedName(Name).empty())
    Name.clear();
  if (Name.empty())
    if (auto const *Call = dyn_cast<CallBase>(I)) {
      auto const *Callee = dyn_cast<Function>(Call->getCalledOperand());
      Name = Callee && Callee->hasName() ? Callee->getName().str() : "fcall_";
    }
  std::string Line = "_" + std::to_string(lineOfInstruction(I));
  std::string Local = printedName(Name + Line);
  if (isa<PHINode>(I) && printedName(Name) != Local)
    return {printedName(Name), Local};
  if (auto const *Load = dyn_cast<LoadInst>(I)) {
    std::string Memory = getNameOfMemory(Load->getPointerOperand());
    if (Name.empty() && !Memory.empty())
      return {Memory + Line, Local};
  }
  return {Local};
}

bool isIntegerValue(Value const *V) { return V->getType()->isIntegerTy(); }

/// Whether debug information declares the type unsigned.
bool isUnsignedType(DIType const *T) {
  while (auto const *Derived = dyn_cast_or_null<DIDerivedType>(T)) {
    if (Derived->getTag() != dwarf::DW_TAG_typedef &&
        Derived->getTag() != dwarf::DW_TAG_const_type &&
        Derived->getTag() != dwarf::DW_TAG_volatile_type)
      return false;
    T = Derived->getBaseType();
  }
  auto const *Basic = dyn_cast_or_null<DIBasicType>(T);
  return Basic && (Basic->getEncoding() == dwarf::DW_ATE_unsigned ||
                   Basic->getEncoding() == dwarf::DW_ATE_unsigned_char ||
                   Basic->getEncoding() == dwarf::DW_ATE_boolean);
}

/// The type of an array's elements, or the type itself for any other.
DIType const *elementType(DIType const *T) {
  auto const *Composite = dyn_cast_or_null<DICompositeType>(T);
  if (Composite && Composite->getTag() == dwarf::DW_TAG_array_type)
    return Composite->getBaseType();
  return T;
}

/// Whether the memory Pointer writes is declared unsigned: a global or a
/// local variable, or an element of one that is an array. Nothing is known
/// of any other memory (a field, memory behind a pointer).
std::optional<bool> isUnsignedMemory(Value const *Pointer) {
  Value const *Base = Pointer->stripPointerCasts();
  if (auto const *Address = dyn_cast<GEPOperator>(Base)) {
    if (!Address->getSourceElementType()->isArrayTy())
      return std::nullopt;
    Base = Address->getPointerOperand()->stripPointerCasts();
  }
  DIType const *Declared = nullptr;
  if (auto const *Global = dyn_cast<GlobalVariable>(Base)) {
    SmallVector<DIGlobalVariableExpression *, 1> Debug;
    Global->getDebugInfo(Debug);
    if (!Debug.empty())
      Declared = Debug.front()->getVariable()->getType();
  } else if (isa<AllocaInst>(Base)) {
    for (DbgDeclareInst const *Declare :
         FindDbgDeclareUses(const_cast<Value *>(Base)))
      Declared = Declare->getVariable()->getType();
  }
  DIType const *Element = elementType(Declared);
  if (!Element || isa<DICompositeType>(Element))
    return std::nullopt;
  return isUnsignedType(Element);
}

/// The parameters that debug information declares unsigned; none when the
/// signature no longer matches it (argument promotion).
std::vector<bool> unsignedParameters(Function const &F) {
  std::vector<bool> Result(F.arg_size(), false);
  DISubprogram const *Program = F.getSubprogram();
  if (!Program || !Program->getType())
    return Result;
  DITypeRefArray Types = Program->getType()->getTypeArray();
  // Element 0 is the return type.
  if (Types.size() != F.arg_size() + 1)
    return Result;
  for (unsigned Index = 0; Index < F.arg_size(); ++Index)
    Result[Index] = isUnsignedType(Types[Index + 1]);
  return Result;
}

/// A function without a body whose calls the runtime answers: one that
/// returns an integer (a source of nondeterministic values), or nothing
/// (its call is dropped), unless it never returns.
bool isAnsweredByRuntime(Function const *Callee) {
  if (!Callee || !Callee->isDeclaration() || Callee->isIntrinsic())
    return false;
  Type *Result = Callee->getReturnType();
  if (Result->isIntegerTy())
    return true;
  return Result->isVoidTy() && !Callee->doesNotReturn();
}

/// The runtime's entry points.
struct Runtime {
  explicit Runtime(Module &M) {
    LLVMContext &C = M.getContext();
    Type *Void = Type::getVoidTy(C);
    Type *I1 = Type::getInt1Ty(C);
    Type *I32 = Type::getInt32Ty(C);
    Type *I64 = Type::getInt64Ty(C);
    Enter =
        M.getOrInsertFunction("__mirzel_enter", Void, I32, I32, I32, I32, I32);
    Argument = M.getOrInsertFunction("__mirzel_argument", Void, I32, I64);
    Leave = M.getOrInsertFunction("__mirzel_leave", Void);
    Header = M.getOrInsertFunction("__mirzel_header", Void, I32, I32, I1);
    NestEntry = M.getOrInsertFunction("__mirzel_nest_entry", Void, I32, I32);
    NestValue = M.getOrInsertFunction("__mirzel_nest_value", Void, I32, I64);
    CallValue =
        M.getOrInsertFunction("__mirzel_call_value", Void, I32, I32, I64);
    Extreme = M.getOrInsertFunction("__mirzel_extreme", Void, I32, I32, I64);
    Unknown = M.getOrInsertFunction("__mirzel_unknown", I64, I32);
    Overflow = M.getOrInsertFunction("__mirzel_overflow", Void, I1);
    Buffer =
        M.getOrInsertFunction("__mirzel_buffer", Type::getInt8PtrTy(C), I32);
  }

  FunctionCallee Enter, Argument, Leave, Header, NestEntry, NestValue,
      CallValue, Extreme, Unknown, Overflow, Buffer;
};

/// A value as the runtime records it: 64 bits, widened by its signedness.
Value *widened(IRBuilder<> &B, Value *V, bool Unsigned) {
  Type *I64 = B.getInt64Ty();
  if (V->getType()->getIntegerBitWidth() == 1 || Unsigned)
    return B.CreateZExtOrTrunc(V, I64);
  return B.CreateSExtOrTrunc(V, I64);
}

/// A call site, a conversion from a floating-point value, or a read of
/// memory, an integer conversion or a store outside the loops, whose value
/// is recorded: bounds name each as a value of its own.
struct Site {
  Instruction *Call;
  unsigned Number;
  /// Number among the calls the runtime answers in the module, or -1.
  int Unknown;
  /// The top-level loop that holds the call, or -1.
  int Top;
  std::vector<std::string> Names;
  bool Unsigned = false;
};

/// The values recorded on entry into one top-level loop.
struct NestValues {
  /// The value of each slot, with the names mirzel's bounds give it.
  std::vector<std::pair<Value *, std::vector<std::string>>> Slots;
  /// Then the cells of memory, read on entry.
  std::vector<Cell const *> Cells;
};

class FunctionCounter {
public:
  FunctionCounter(Function &F, unsigned Number, int &UnknownSites,
                  std::vector<Cell> const &Globals)
      : F(F), Number(Number), DT(F), LI(DT), Globals(Globals) {
    // The variables whose address is taken, left in memory by the
    // preparation.
    for (Instruction &I : F.getEntryBlock())
      if (auto *Alloca = dyn_cast<AllocaInst>(&I))
        if (Alloca->isStaticAlloca())
          addCells(Alloca, Alloca->getAllocatedType(), printedNames(Alloca),
                   Locals);
    for (Loop *L : LI.getLoopsInPreorder()) {
      LoopNumbers[L] = Loops.size();
      Loops.push_back(L);
    }
    for (Loop *Top : LI)
      TopOrder.push_back(Top);
    for (Instruction &I : instructions(F)) {
      if (isa<FPToSIInst>(I) || isa<FPToUIInst>(I)) {
        Loop *In = LI.getLoopFor(I.getParent());
        Sites.push_back({&I, unsigned(Sites.size()), -1,
                         In ? int(LoopNumbers[topLevel(In)]) : -1,
                         printedNames(&I), isa<FPToUIInst>(I)});
        continue;
      }
      // Reads and integer conversions, which bounds may name as values of
      // their own. Those inside the loops change from one pass to the next;
      // a nest's entry records those before it.
      if ((isa<LoadInst>(I) || isa<CastInst>(I)) && isIntegerValue(&I) &&
          !LI.getLoopFor(I.getParent())) {
        Sites.push_back({&I, unsigned(Sites.size()), -1, -1, printedNames(&I)});
        continue;
      }
      // What a store outside the loops leaves in memory, which bounds name
      // where the stored value is not what a read of the memory gives back;
      // recorded as the memory is read.
      if (auto *Store = dyn_cast<StoreInst>(&I))
        if (isIntegerValue(Store->getValueOperand()) &&
            !LI.getLoopFor(I.getParent()))
          if (std::optional<bool> Unsigned =
                  isUnsignedMemory(Store->getPointerOperand())) {
            Sites.push_back({&I, unsigned(Sites.size()), -1, -1,
                             printedNames(&I), *Unsigned});
            continue;
          }
      auto *Call = dyn_cast<CallInst>(&I);
      if (!Call || isa<IntrinsicInst>(Call))
        continue;
      auto *Callee = dyn_cast<Function>(Call->getCalledOperand());
      bool Answered = isAnsweredByRuntime(Callee);
      if (!Call->getType()->isIntegerTy()) {
        if (Answered)
          Dropped.push_back(Call);
        continue;
      }
      Loop *In = LI.getLoopFor(Call->getParent());
      Sites.push_back(
          {Call, unsigned(Sites.size()), Answered ? UnknownSites++ : -1,
           In ? int(LoopNumbers[topLevel(In)]) : -1, printedNames(Call)});
    }
    for (Loop *Top : LI) {
      Nests[Top] = collectNestValues(Top);
      for (Cell const &C : Globals)
        Nests[Top].Cells.push_back(&C);
      for (Cell const &C : Locals)
        Nests[Top].Cells.push_back(&C);
    }
    for (Cell const &C : Globals)
      if (isWatched(C))
        Extremes.push_back(&C);
    for (Cell const &C : Locals)
      if (isWatched(C))
        Extremes.push_back(&C);
  }

  bool hasLoops() const { return !Loops.empty(); }

  json::Object index() const {
    json::Array Parameters;
    std::vector<bool> Unsigned = unsignedParameters(F);
    for (Argument &A : F.args())
      Parameters.push_back(
          json::Object{{"name", printedName(A.getName().str())},
                       {"type", A.getType()->isIntegerTy()         ? "int"
                                : A.getType()->isPointerTy()       ? "pointer"
                                : A.getType()->isFloatingPointTy() ? "float"
                                                                   : "other"},
                       {"unsigned", bool(Unsigned[A.getArgNo()])}});
    json::Array LoopList;
    for (Loop *L : Loops) {
      BasicBlock *Latch = L->getLoopLatch();
      LoopList.push_back(json::Object{
          {"line", getLineNumber(L->getHeader())},
          {"latch", Latch ? getLineNumberPred(Latch) : 0},
          {"start", L->getStartLoc() ? L->getStartLoc().getLine() : 0},
          {"parent", L->getParentLoop()
                         ? json::Value(LoopNumbers.lookup(L->getParentLoop()))
                         : json::Value(nullptr)},
          {"top", LoopNumbers.lookup(topLevel(L))},
          {"depth", L->getLoopDepth()}});
    }
    json::Array TopList;
    for (Loop *Top : TopOrder)
      TopList.push_back(LoopNumbers.lookup(Top));
    json::Array SiteList;
    for (Site const &S : Sites)
      SiteList.push_back(json::Object{{"names", json::Array(S.Names)},
                                      {"unknown", S.Unknown},
                                      {"top", S.Top}});
    json::Object NestList;
    for (auto const &Entry : Nests) {
      json::Array Slots;
      for (auto const &Slot : Entry.second.Slots)
        Slots.push_back(json::Array(Slot.second));
      for (Cell const *C : Entry.second.Cells)
        Slots.push_back(json::Array(C->Names));
      NestList[std::to_string(LoopNumbers.lookup(Entry.first))] =
          std::move(Slots);
    }
    // The globals' cells follow the arguments; the memory of a local
    // variable has no value on entry.
    json::Array Memory, Undefined, ExtremeList;
    for (Cell const &C : Globals)
      Memory.push_back(json::Array(C.Names));
    for (Cell const *C : Extremes)
      ExtremeList.push_back(json::Array(C->Names));
    for (Cell const &C : Locals)
      for (std::string const &Name : C.Names)
        Undefined.push_back(Name);
    return json::Object{
        {"name", F.getName()},
        {"number", Number},
        {"memory", std::move(Memory)},
        {"extremes", std::move(ExtremeList)},
        {"undefined_on_entry", std::move(Undefined)},
        {"callable", isCallable()},     {"parameters", std::move(Parameters)},
        {"loops", std::move(LoopList)}, {"top_order", std::move(TopList)},
        {"sites", std::move(SiteList)}, {"nests", std::move(NestList)}};
  }

  /// Whether the dispatcher can call the function with made-up arguments.
  bool isCallable() const {
    if (F.isVarArg())
      return false;
    for (Argument const &A : F.args()) {
      Type *T = A.getType();
      if (A.hasStructRetAttr() || A.hasByValAttr() ||
          !(T->isIntegerTy() || T->isPointerTy() || T->isFloatingPointTy()))
        return false;
    }
    return true;
  }

  /// Instruments the function; the analyses above stay valid, since no
  /// block is added or removed.
  void instrument(Runtime &R) {
    LLVMContext &C = F.getContext();
    IRBuilder<> B(C);
    std::vector<Instruction *> Writes = writesInLoops();

    BasicBlock &Entry = F.getEntryBlock();
    auto Position = Entry.getFirstInsertionPt();
    while (isa<AllocaInst>(*Position))
      ++Position;
    B.SetInsertPoint(&Entry, Position);
    B.CreateCall(R.Enter,
                 {B.getInt32(Number), B.getInt32(F.arg_size() + Globals.size()),
                  B.getInt32(Loops.size()), B.getInt32(Sites.size()),
                  B.getInt32(Extremes.size())});
    std::vector<bool> Unsigned = unsignedParameters(F);
    for (Argument &A : F.args())
      if (A.getType()->isIntegerTy())
        B.CreateCall(R.Argument, {B.getInt32(A.getArgNo()),
                                  widened(B, &A, Unsigned[A.getArgNo()])});
    unsigned MemorySlot = F.arg_size();
    for (Cell const &C : Globals)
      B.CreateCall(R.Argument, {B.getInt32(MemorySlot++),
                                widened(B, loadCell(B, C), C.Unsigned)});

    for (Loop *L : Loops) {
      BasicBlock *Header = L->getHeader();
      PHINode *Returned = PHINode::Create(Type::getInt1Ty(C), 2,
                                          "mirzel.returned", &Header->front());
      for (BasicBlock *Pred : predecessors(Header))
        Returned->addIncoming(ConstantInt::getBool(C, L->contains(Pred)), Pred);
      B.SetInsertPoint(Header, Header->getFirstInsertionPt());
      B.CreateCall(R.Header, {B.getInt32(LoopNumbers[L]),
                              B.getInt32(LoopNumbers[topLevel(L)]), Returned});
      sampleExtremes(B, R, L);
    }
    // Memory changes inside the loops only by their writes (a call's, an
    // atomic operation's or a store's): each is followed by a sample. A
    // callee's values between its writes are not seen.
    for (Instruction *Write : Writes) {
      B.SetInsertPoint(Write->getNextNode());
      sampleExtremes(B, R, LI.getLoopFor(Write->getParent()));
    }

    for (auto const &Entry : Nests) {
      BasicBlock *Preheader = Entry.first->getLoopPreheader();
      if (!Preheader)
        continue;
      B.SetInsertPoint(Preheader->getTerminator());
      B.CreateCall(R.NestEntry,
                   {B.getInt32(LoopNumbers[Entry.first]),
                    B.getInt32(Entry.second.Slots.size() +
                               Entry.second.Cells.size())});
      unsigned Slot = 0;
      for (auto const &Value : Entry.second.Slots) {
        // An unsigned parameter is recorded at its unsigned value, as on
        // the function's entry.
        auto *Parameter = dyn_cast<Argument>(Value.first);
        bool IsUnsigned = Parameter && Unsigned[Parameter->getArgNo()];
        B.CreateCall(R.NestValue,
                     {B.getInt32(Slot++), widened(B, Value.first, IsUnsigned)});
      }
      for (Cell const *C : Entry.second.Cells)
        B.CreateCall(R.NestValue,
                     {B.getInt32(Slot++),
                      widened(B, loadCell(B, *C), C->Unsigned)});
    }

    for (Site &S : Sites) {
      Instruction *Result = S.Call;
      if (S.Unknown >= 0) {
        B.SetInsertPoint(S.Call);
        Value *Answer = B.CreateCall(R.Unknown, {B.getInt32(S.Unknown)});
        Result = cast<Instruction>(
            B.CreateTrunc(Answer, S.Call->getType(), S.Call->getName()));
        S.Call->replaceAllUsesWith(Result);
        S.Call->eraseFromParent();
        S.Call = nullptr;
      }
      Value *Recorded = Result;
      if (auto *Store = dyn_cast<StoreInst>(Result))
        Recorded = Store->getValueOperand();
      B.SetInsertPoint(Result->getNextNode());
      B.CreateCall(R.CallValue, {B.getInt32(S.Number), B.getInt32(S.Top),
                                 widened(B, Recorded, S.Unsigned)});
    }
    for (CallInst *Call : Dropped)
      Call->eraseFromParent();

    for (BasicBlock &Block : F)
      if (isa<ReturnInst>(Block.getTerminator())) {
        B.SetInsertPoint(Block.getTerminator());
        B.CreateCall(R.Leave, {});
      }
  }

private:
  /// The instructions inside the loops that may write memory, but for the
  /// calls the runtime answers or drops.
  std::vector<Instruction *> writesInLoops() const {
    std::vector<Instruction *> Writes;
    if (Extremes.empty())
      return Writes;
    for (Instruction &I : instructions(F)) {
      if (!I.mayWriteToMemory() || I.isTerminator() ||
          !LI.getLoopFor(I.getParent()) || isa<DbgInfoIntrinsic>(I))
        continue;
      if (auto *Call = dyn_cast<CallBase>(&I))
        if (Call->isLifetimeStartOrEnd() ||
            isAnsweredByRuntime(dyn_cast<Function>(Call->getCalledOperand())))
          continue;
      Writes.push_back(&I);
    }
    return Writes;
  }

  /// Records the watched cells' values inside loop L.
  void sampleExtremes(IRBuilder<> &B, Runtime &R, Loop *L) {
    unsigned Index = 0;
    for (Cell const *C : Extremes)
      B.CreateCall(R.Extreme, {B.getInt32(Index++),
                               B.getInt32(LoopNumbers.lookup(topLevel(L))),
                               widened(B, loadCell(B, *C), C->Unsigned)});
  }

  static Loop *topLevel(Loop *L) {
    while (L->getParentLoop())
      L = L->getParentLoop();
    return L;
  }

  /// The values the nest of Top starts from: its header's phis with their
  /// values from the preheader (a constant too: a bound may name the phi
  /// rather than the constant it starts from), and every value from outside
  /// the nest that it reads, followed back through the arithmetic that makes
  /// it (not through phis, calls or loads, whose values mirzel's bounds
  /// name).
  NestValues collectNestValues(Loop *Top) {
    NestValues Result;
    BasicBlock *Preheader = Top->getLoopPreheader();
    if (!Preheader)
      return Result;
    SetVector<Value *> Pending;
    auto Consider = [&](Value *V) {
      if (isa<Argument>(V) ||
          (isa<Instruction>(V) && !Top->contains(cast<Instruction>(V))))
        Pending.insert(V);
    };
    for (PHINode &Phi : Top->getHeader()->phis()) {
      Value *Incoming = Phi.getIncomingValueForBlock(Preheader);
      if (isIntegerValue(&Phi) &&
          (isa<ConstantInt>(Incoming) || !isa<Constant>(Incoming)))
        Result.Slots.push_back({Incoming, printedNames(&Phi)});
      Consider(Incoming);
    }
    for (BasicBlock *Block : Top->blocks())
      for (Instruction &I : *Block)
        for (Value *Operand : I.operands())
          Consider(Operand);
    for (unsigned Next = 0; Next < Pending.size(); ++Next) {
      Value *V = Pending[Next];
      if (isIntegerValue(V))
        Result.Slots.push_back({V, printedNames(V)});
      auto *I = dyn_cast<Instruction>(V);
      if (I && !isa<PHINode>(I) && !isa<CallBase>(I) && !isa<LoadInst>(I))
        for (Value *Operand : I->operands())
          Consider(Operand);
    }
    return Result;
  }

  Function &F;
  unsigned Number;
  DominatorTree DT;
  LoopInfo LI;
  /// Loops in preorder, numbered by their position.
  std::vector<Loop *> Loops;
  DenseMap<Loop *, unsigned> LoopNumbers;
  /// Top-level loops in LoopInfo's order, which is mirzel's order of nests.
  std::vector<Loop *> TopOrder;
  std::vector<Site> Sites;
  /// Calls of bodiless functions without a value: dropped.
  std::vector<CallInst *> Dropped;
  std::map<Loop *, NestValues> Nests;
  std::vector<Cell> const &Globals;
  std::vector<Cell> Locals;
  /// The watched cells, globals' and then locals'.
  std::vector<Cell const *> Extremes;
};

/// Signed arithmetic marked "no signed wrap" that wraps is undefined, and
/// mirzel may assume it does not happen: the runtime ends such a run.
void instrumentOverflow(Function &F, Runtime &R) {
  std::vector<BinaryOperator *> Checked;
  for (Instruction &I : instructions(F))
    if (auto *Op = dyn_cast<BinaryOperator>(&I))
      if (Op->getType()->isIntegerTy() && Op->hasNoSignedWrap() &&
          (Op->getOpcode() == Instruction::Add ||
           Op->getOpcode() == Instruction::Sub ||
           Op->getOpcode() == Instruction::Mul))
        Checked.push_back(Op);
  for (BinaryOperator *Op : Checked) {
    Intrinsic::ID Id =
        Op->getOpcode() == Instruction::Add   ? Intrinsic::sadd_with_overflow
        : Op->getOpcode() == Instruction::Sub ? Intrinsic::ssub_with_overflow
                                              : Intrinsic::smul_with_overflow;
    IRBuilder<> B(Op);
    Value *Pair =
        B.CreateBinaryIntrinsic(Id, Op->getOperand(0), Op->getOperand(1));
    B.CreateCall(R.Overflow, {B.CreateExtractValue(Pair, 1)});
    Value *Result = B.CreateExtractValue(Pair, 0, Op->getName());
    Op->replaceAllUsesWith(Result);
    Op->eraseFromParent();
  }
}

/// __mirzel_dispatch(function number, arguments): calls that function with
/// the 64-bit arguments converted to its parameters; a pointer parameter
/// gets a buffer of the runtime.
void addDispatcher(Module &M, Runtime &R,
                   std::vector<std::unique_ptr<FunctionCounter>> const &Counted,
                   std::vector<Function *> const &Functions) {
  LLVMContext &C = M.getContext();
  Type *I64 = Type::getInt64Ty(C);
  Function *Dispatch = Function::Create(
      FunctionType::get(Type::getVoidTy(C),
                        {Type::getInt32Ty(C), PointerType::getUnqual(I64)},
                        false),
      GlobalValue::ExternalLinkage, "__mirzel_dispatch", M);
  BasicBlock *Done = BasicBlock::Create(C, "done", Dispatch);
  ReturnInst::Create(C, Done);
  BasicBlock *Start = BasicBlock::Create(C, "start", Dispatch, Done);
  IRBuilder<> B(Start);
  SwitchInst *Switch = B.CreateSwitch(Dispatch->getArg(0), Done);
  for (unsigned Index = 0; Index < Counted.size(); ++Index) {
    if (!Counted[Index]->isCallable())
      continue;
    Function *F = Functions[Index];
    BasicBlock *Case = BasicBlock::Create(C, "call", Dispatch, Done);
    Switch->addCase(B.getInt32(Index), Case);
    B.SetInsertPoint(Case);
    std::vector<Value *> Arguments;
    for (Argument &A : F->args()) {
      Value *Raw = B.CreateLoad(
          I64, B.CreateConstGEP1_32(I64, Dispatch->getArg(1), A.getArgNo()));
      Type *T = A.getType();
      if (T->isIntegerTy())
        Arguments.push_back(B.CreateTrunc(Raw, T));
      else if (T->isPointerTy())
        Arguments.push_back(B.CreateBitCast(
            B.CreateCall(R.Buffer, {B.getInt32(A.getArgNo())}), T));
      else
        Arguments.push_back(B.CreateSIToFP(Raw, T));
    }
    B.CreateCall(F, Arguments);
    B.CreateBr(Done);
  }
}

} // namespace

int main(int argc, char **argv) {
  cl::ParseCommandLineOptions(
      argc, argv,
      "mirzel-count: instruments a module to count its loops' iterations\n");
  initialiseConfigurations(CommandLineValues());

  LLVMContext Context;
  std::unique_ptr<Module> M = readVerifiedModule(InputFile, Context, argv[0]);
  if (!M)
    return 1;
  {
    ModulePreparation Prepared(*M, "", !DisableIPSCCP);
    if (Prepared.reportMalformedDebugInfo(InputFile, argv[0]))
      return 1;
  }
  // The runtime has the program's main.
  if (Function *Main = M->getFunction("main"))
    Main->setName("__mirzel_program_main");

  Runtime R(*M);
  std::vector<Function *> Functions;
  std::vector<std::unique_ptr<FunctionCounter>> Counted;
  int UnknownSites = 0;
  std::vector<Cell> const Globals = globalCells(*M);
  std::vector<Function *> Defined;
  for (Function &F : *M)
    if (!F.isDeclaration())
      Defined.push_back(&F);
  for (Function *F : Defined) {
    int Before = UnknownSites;
    auto Counter =
        std::make_unique<FunctionCounter>(*F, Counted.size(), UnknownSites,
                                          Globals);
    if (!Counter->hasLoops()) {
      UnknownSites = Before;
      continue;
    }
    Functions.push_back(F);
    Counted.push_back(std::move(Counter));
  }

  json::Array Index;
  for (auto const &Counter : Counted)
    Index.push_back(Counter->index());
  // Calls of bodiless functions outside the functions with loops are
  // answered too, so that the program links without them.
  for (Function *F : Defined) {
    std::vector<CallInst *> Answered;
    for (Instruction &I : instructions(*F))
      if (auto *Call = dyn_cast<CallInst>(&I))
        if (isAnsweredByRuntime(dyn_cast<Function>(Call->getCalledOperand())) &&
            !is_contained(Functions, F))
          Answered.push_back(Call);
    for (CallInst *Call : Answered) {
      if (Call->getType()->isIntegerTy()) {
        IRBuilder<> B(Call);
        Call->replaceAllUsesWith(
            B.CreateTrunc(B.CreateCall(R.Unknown, {B.getInt32(UnknownSites++)}),
                          Call->getType()));
      }
      Call->eraseFromParent();
    }
  }
  for (auto const &Counter : Counted)
    Counter->instrument(R);
  for (Function *F : Defined)
    instrumentOverflow(*F, R);
  addDispatcher(*M, R, Counted, Functions);

  std::string Problems;
  raw_string_ostream ProblemStream(Problems);
  if (verifyModule(*M, &ProblemStream)) {
    errs() << argv[0] << ": the instrumented module is not valid:\n"
           << ProblemStream.str();
    return 1;
  }
  std::error_code Error;
  raw_fd_ostream Output(OutputFile, Error, sys::fs::OF_None);
  if (Error) {
    errs() << argv[0] << ": " << OutputFile << ": " << Error.message() << "\n";
    return 1;
  }
  WriteBitcodeToFile(*M, Output);
  raw_fd_ostream IndexOutput(IndexFile, Error, sys::fs::OF_Text);
  if (Error) {
    errs() << argv[0] << ": " << IndexFile << ": " << Error.message() << "\n";
    return 1;
  }
  IndexOutput << formatv("{0:2}", json::Value(json::Object{
                                      {"functions", std::move(Index)},
                                      {"unknown_sites", UnknownSites}}))
              << "\n";
  return 0;
}
