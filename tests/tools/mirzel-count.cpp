//===- mirzel-count.cpp - Counts the loop iterations of native runs ------===//
//
// A test tool, not part of the product: reads a module, runs the preparation
// passes of the command-line run (so that it sees the loops mirzel analyses,
// with the same blocks and names), and writes
//  - the module instrumented for a native build with mirzel-count-runtime.c:
//    every return to a loop header is counted per activation of its function
//    and per entry into its top-level loop; the arguments of an activation,
//    the values of its calls, the memory of the globals (and the memory
//    behind global pointers and pointer arguments, and the memory the
//    function reads at constant addresses) on entry into the function, each
//    at the value its declared type gives, and, on entry into a top-level
//    loop, the values the loop starts from (with the memory of the globals
//    and of the function's own variables there) are recorded, and so are
//    the least and largest values of the watched variables' cells inside the
//    loops (sampled at every arrival at a header and after every write);
//    calls of functions without a body return the runtime's values instead
//    (with -real-calls they are made: a run of the program's own main, a
//    function with loops like any other, reads what that main set up);
//    signed arithmetic that overflows ends the run; and a dispatcher calls
//    any function with loops by number, its pointer arguments pointing to
//    buffers that each run fills; a call that returns twice (setjmp) is
//    made, and on each return the runtime drops the activations that a
//    longjmp left;
//  - with -plain, the same program without the counting: the calls the
//    runtime answers, the overflow checks, the dispatcher and a cap on the
//    returns to loop headers in a run alone, for the check of whether a
//    counted run's crash is the program's own;
//  - an index (JSON) of the functions with loops: their parameters (each
//    argument with the C parameter it carries and the integer cells a run
//    gives values), their loops under the names mirzel gives them, their
//    call sites and the values recorded on entry into each top-level loop,
//    each under the names that mirzel's bounds give it.
//
//===----------------------------------------------------------------------===//

#include "DeclaredTypes.h"
#include "common/MirzelConfig.h"
#include "driver/Preparation.h"
#include "frontend/ValueLabels.h"
#include "library/terms/PrintedNames.h"
#include "preprocessing/AddressLayout.h"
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
#include <set>
#include <string>
#include <vector>

using namespace llvm;
using namespace mirzel;
using namespace mirzel::counting;

namespace {

cl::opt<std::string> InputFile(cl::Positional, cl::desc("<module>"),
                               cl::Required);
cl::opt<std::string> OutputFile("o", cl::desc("instrumented bitcode"),
                                cl::value_desc("file"), cl::Required);
cl::opt<std::string> IndexFile("index", cl::desc("index of the loops (JSON)"),
                               cl::value_desc("file"), cl::Required);
cl::opt<bool> DisableIPSCCP("disable-ipsccp",
                            cl::desc("as the option zDisableIPSCCPPass"));
cl::opt<bool> Plain("plain",
                    cl::desc("answer calls and dispatch, but count nothing"));
cl::opt<bool> RealCalls(
    "real-calls",
    cl::desc("make the calls of functions without a body (the C library's) "
             "rather than answer them, so that a run of the program's own "
             "main reads the input it set up"));
cl::list<std::string>
    Watched("watch", cl::CommaSeparated, cl::value_desc("variables"),
            cl::desc("variables whose cells' largest and least values while "
                     "the loops run are recorded"));

/// How mirzel prints a variable: its name up to the first dot, a piece of a
/// split structure with its number.
std::string printedName(std::string const &Name) {
  return library::printedVariableName(Name);
}

/// A cell of memory that bounds may name: a global's or a local variable's
/// integer, or one integer element or field of it, or an integer behind a
/// pointer, with the names mirzel's bounds give its value.
struct Cell {
  Cell(Value *Base, Type *Whole, std::vector<std::string> Variable = {})
      : Base(Base), Whole(Whole), Variable(std::move(Variable)) {}

  Value *Base;
  /// The type the path leads through: the variable's, or the pointee's.
  Type *Whole;
  /// The indices of a GEP to the cell; empty for the whole variable.
  std::vector<unsigned> Path;
  IntegerType *Integer = nullptr;
  std::vector<std::string> Names;
  /// The printed names of the variable the cell belongs to ("cells"), or
  /// of the pointer it lies behind ("p", "gp").
  std::vector<std::string> Variable;
  /// Recorded at its unsigned value, as debug information declares it.
  bool Unsigned = false;
  /// Memory behind a pointer: Base is the pointer (an argument), or, with
  /// LoadPointer, the pointer is loaded from Base through PointerPath in
  /// Holder first. A null pointer leaves the cell without a value.
  bool Indirect = false;
  bool LoadPointer = false;
  Type *Holder = nullptr;
  std::vector<unsigned> PointerPath;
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
/// Bytes behind a pointer that are read: a pointer may point to one object
/// only, and a read past its end must stay near it.
constexpr uint64_t PointedBytes = 32;
/// Bytes of the zeroed memory that a null pointer is replaced with.
constexpr uint64_t ZeroBytes = 4096;

/// Names without repeats.
std::vector<std::string> distinct(std::vector<std::string> const &Names) {
  std::vector<std::string> Result;
  for (std::string const &Name : Names)
    if (!is_contained(Result, Name))
      Result.push_back(Name);
  return Result;
}

/// One way mirzel prints a place in memory: Flat inside a bracket or a
/// term in prefix form ("*g", "[*a 2]", "(select *s 1)"), Value where the
/// place's value stands alone ("Select(1, s)" for a field, Flat for any
/// other), and Structure as the structure whose field Select names ("s"
/// for the object *s, as Select names it by its pointer; Value for any
/// other place). A cell is named by its Value, which the soundness harness
/// reads every printed form as.
struct Place {
  std::string Flat, Value, Structure;
  /// The object a pointer points to ("*s"), whose first integer element
  /// mirzel may print as the object itself.
  bool Pointee = false;
};

/// A pointer by its own name: a pointer argument p, or the address g of a
/// variable.
Place named(std::string const &Name) { return {Name, Name, Name}; }

/// The object the pointer Pointer points to.
Place pointee(Place const &Pointer) {
  std::string Flat = "*" + Pointer.Flat;
  return {Flat, Flat, Pointer.Value, true};
}

/// Element I of the array at Array (of the memory behind a pointer too,
/// "[*p 1]").
Place element(Place const &Array, unsigned I) {
  std::string Flat = "[" + Array.Flat + " " + std::to_string(I) + "]";
  return {Flat, Flat, Flat};
}

/// Field K of the structure at Structure.
Place field(Place const &Structure, unsigned K) {
  std::string Value =
      "Select(" + std::to_string(K) + ", " + Structure.Structure + ")";
  return {"(select " + Structure.Flat + " " + std::to_string(K) + ")", Value,
          Value};
}

/// Collects the cells of one variable (or of the memory behind one
/// pointer) with their names and declared signedness.
struct CellWalk {
  DataLayout const &DL;
  Cell Pattern;
  /// Whether the variable has debug information: without it every integer
  /// is read signed, as mirzel reads it; with it, an integer whose declared
  /// type cannot be told (a bit-field's storage, an ambiguous union) is
  /// not recorded.
  bool Declared;
  std::vector<Cell> &Cells;
  /// Behind a pointer, the bytes from the object it points to within which
  /// the elements of an array without a length (a flexible array member,
  /// a zero-length array) are read; 0 where none are.
  uint64_t OpenBytes = 0;

  /// The cells of an object of type T, declared D, at Path, under the
  /// names of each of its Places.
  void walk(Type *T, DIType const *D, std::vector<unsigned> const &Path,
            std::vector<Place> const &Places) {
    if (auto *Integer = dyn_cast<IntegerType>(T)) {
      bool IsUnsigned = false;
      if (Declared) {
        std::optional<bool> Integral = declaredInteger(D, Integer->getBitWidth());
        if (!Integral)
          return;
        IsUnsigned = *Integral;
      }
      Cell C = Pattern;
      C.Path = Path;
      C.Integer = Integer;
      for (Place const &P : Places)
        C.Names.push_back(P.Value);
      C.Names = distinct(C.Names);
      C.Unsigned = IsUnsigned;
      Cells.push_back(C);
    } else if (auto *Array = dyn_cast<ArrayType>(T)) {
      // C's arrays of arrays are one array type of debug information with
      // several ranges: its element type is the same for every level.
      uint64_t Count = Array->getNumElements();
      if (Count == 0)
        Count = openElements(Array, Path);
      elements(Array->getElementType(), Count, elementType(D), Path, Places);
    } else if (auto *Vector = dyn_cast<FixedVectorType>(T)) {
      // mirzel names a vector's elements as an array's, where each fills
      // whole bytes (a vector of i1 packs them into bits).
      Type *Element = Vector->getElementType();
      if (DL.getTypeSizeInBits(Element) == DL.getTypeAllocSize(Element) * 8)
        elements(Element, Vector->getNumElements(), elementType(D), Path,
                 Places);
    } else if (auto *Structure = dyn_cast<StructType>(T)) {
      auto const *Composite = dyn_cast_or_null<DICompositeType>(strippedType(D));
      if (Declared && !Composite)
        return;
      for (unsigned K = 0; K < Structure->getNumElements(); ++K) {
        std::vector<Place> Fields;
        for (Place const &P : Places)
          Fields.push_back(field(P, K));
        std::vector<unsigned> Inner = Path;
        Inner.push_back(K);
        walk(Structure->getElementType(K),
             Composite ? fieldType(Composite, Structure, K, DL) : nullptr,
             Inner, Fields);
      }
    }
  }

  /// The first Count elements, of type Element declared D, of an array or
  /// vector at Path.
  void elements(Type *Element, uint64_t Count, DIType const *D,
                std::vector<unsigned> const &Path,
                std::vector<Place> const &Places) {
    for (unsigned I = 0; I < Count && I < MaxElements; ++I) {
      std::vector<Place> Elements;
      for (Place const &P : Places)
        Elements.push_back(element(P, I));
      if (I == 0 && Element->isIntegerTy())
        for (Place const &P : Places)
          if (P.Pointee)
            Elements.push_back(P);
      std::vector<unsigned> Inner = Path;
      Inner.push_back(I);
      walk(Element, D, Inner, Elements);
    }
  }

  /// The elements of Array, which has no length, at Path that lie within
  /// OpenBytes.
  uint64_t openElements(ArrayType *Array,
                        std::vector<unsigned> const &Path) const {
    uint64_t Size = DL.getTypeAllocSize(Array->getElementType());
    if (OpenBytes == 0 || Size == 0)
      return 0;
    std::vector<Value *> Indices;
    for (unsigned I : Path)
      Indices.push_back(
          ConstantInt::get(Type::getInt32Ty(Array->getContext()), I));
    int64_t Start = DL.getIndexedOffsetInType(Pattern.Whole, Indices);
    if (Start < 0 || uint64_t(Start) >= OpenBytes)
      return 0;
    return (OpenBytes - uint64_t(Start)) / Size;
  }
};

/// The cells of variable Base, whose memory is printed under each of
/// Printed: "*x" for an integer, "[*x i]" for an array's element (and "*x"
/// for its first) and "Select(k, x)" for a structure's field, nested ones
/// too ("Select(1, [*cells 2])", "[[*rows 1] 2]", "[(select *x 1) 2]"),
/// each read as Debug, its declared type (null where the variable has
/// none), declares it.
void addCells(Value *Base, Type *Whole, DIType const *Debug,
              std::vector<std::string> Printed, DataLayout const &DL,
              std::vector<Cell> &Cells) {
  Printed = distinct(Printed);
  Cell Pattern(Base, Whole, Printed);
  CellWalk Walk{DL, Pattern, Debug != nullptr, Cells};
  std::vector<Place> Places;
  for (std::string const &Name : Printed)
    Places.push_back(pointee(named(Name)));
  if (Whole->isIntegerTy())
    Walk.walk(Whole, Debug, {}, Places);
  else
    Walk.walk(Whole, Debug, {0}, Places);
}

/// The cells behind a pointer Pattern describes, printed as Pointer, of the
/// pointee type Pointee, declared Debug: the object it points to ("*p",
/// "Select(1, p)", and as element 0, "[*p 0]", "Select(1, [*p 0])", the
/// names of an index that evaluates to 0), with the elements of a flexible
/// array member that PointedBytes hold; with Following, the elements after
/// it too, as many as PointedBytes hold ("[*p 3]", "[[*rows 1] 2]").
void addPointedCells(Cell Pattern, Type *Pointee, DIType const *Debug,
                     Place const &Pointer, bool Following,
                     DataLayout const &DL, std::vector<Cell> &Cells) {
  if (!Pointee->isSized() || !(Pointee->isIntegerTy() ||
                               Pointee->isArrayTy() || Pointee->isStructTy()))
    return;
  uint64_t Size = DL.getTypeAllocSize(Pointee);
  if (Size == 0 || Size > ZeroBytes / 2)
    return;
  Pattern.Indirect = true;
  Pattern.Whole = Pointee;
  Place Object = pointee(Pointer);
  for (uint64_t K = 0; K == 0 || (Following && (K + 1) * Size <= PointedBytes);
       ++K) {
    CellWalk Walk{DL, Pattern, Debug != nullptr, Cells,
                  K == 0 ? PointedBytes : 0};
    std::vector<Place> Places;
    if (K == 0)
      Places.push_back(Object);
    Places.push_back(element(Object, unsigned(K)));
    Walk.walk(Pointee, Debug, {unsigned(K)}, Places);
  }
}

/// The type of G's memory as the source declares it, which names its
/// cells: its C type also where the initialiser lays it out otherwise.
Type *declaredTypeOf(GlobalVariable &G) {
  return const_cast<Type *>(
      LLVMPreprocessing::AddressLayout::declaredTypeOf(&G));
}

/// The cells behind a global's pointers, the object each points to and the
/// elements after it that PointedBytes hold: "**gp", "[**gp 2]",
/// "Select(1, *gs)", "Select(1, [**gs 1])", "[(select **gs 1) 2]" behind a
/// pointer global, "*(select *holder 1)" behind a pointer field of a
/// global structure.
void addGlobalPointerCells(GlobalVariable &G, DIType const *Debug,
                           std::string const &Name, DataLayout const &DL,
                           std::vector<Cell> &Cells) {
  auto Add = [&](Type *PointerType, std::vector<unsigned> Path,
                 DIType const *Declared, Place const &Pointer) {
    if (PointerType->isOpaquePointerTy() || (Debug && !pointeeType(Declared)))
      return;
    Cell Pattern(&G, nullptr, distinct({Name, printedName(Name)}));
    Pattern.LoadPointer = true;
    Pattern.Holder = declaredTypeOf(G);
    Pattern.PointerPath = std::move(Path);
    addPointedCells(Pattern, PointerType->getNonOpaquePointerElementType(),
                    pointeeType(Declared), Pointer, true, DL, Cells);
  };
  Type *T = declaredTypeOf(G);
  Place Variable = pointee(named(Name));
  if (T->isPointerTy())
    Add(T, {}, Debug, Variable);
  auto *Structure = dyn_cast<StructType>(T);
  auto const *Composite = dyn_cast_or_null<DICompositeType>(strippedType(Debug));
  if (!Structure || (Debug && !Composite))
    return;
  for (unsigned K = 0; K < Structure->getNumElements(); ++K)
    if (Structure->getElementType(K)->isPointerTy())
      Add(Structure->getElementType(K), {0, K},
          Composite ? fieldType(Composite, Structure, K, DL) : nullptr,
          field(Variable, K));
}

/// The text mirzel prints for an address that is an argument, a global or
/// an address computation with constant indices over one, through casts,
/// which it passes over: "s3", "(getElementPtr s3 8)"; nothing for any
/// other.
std::optional<std::string> addressText(Value const *Address) {
  Address = Address->stripPointerCasts();
  if (isa<Argument>(Address))
    return printedName(Address->getName().str());
  if (isa<GlobalVariable>(Address))
    return Address->getName().str();
  auto const *Computed = dyn_cast<GEPOperator>(Address);
  if (!Computed || !Computed->hasAllConstantIndices())
    return std::nullopt;
  std::optional<std::string> Text = addressText(Computed->getPointerOperand());
  if (!Text)
    return std::nullopt;
  *Text = "(getElementPtr " + *Text;
  for (Use const &Index : Computed->indices()) {
    auto const *Constant = dyn_cast<ConstantInt>(Index);
    if (!Constant || Constant->getBitWidth() > 64)
      return std::nullopt;
    *Text += " " + std::to_string(Constant->getSExtValue());
  }
  return *Text + ")";
}

/// The declared type of a global, or null.
DIType const *declaredType(GlobalVariable const &G) {
  SmallVector<DIGlobalVariableExpression *, 1> Debug;
  G.getDebugInfo(Debug);
  return Debug.empty() ? nullptr : Debug.front()->getVariable()->getType();
}

/// The declared type of a local variable in memory, or null.
DIType const *declaredType(AllocaInst const *Alloca) {
  DIType const *Declared = nullptr;
  for (DbgDeclareInst const *Declare :
       FindDbgDeclareUses(const_cast<AllocaInst *>(Alloca)))
    Declared = Declare->getVariable()->getType();
  return Declared;
}

/// The cells of the module's globals. Their printed name is the whole LLVM
/// name ("statics.lo"), or, as older output has it, the name up to its
/// first dot, unless another cell's name is cut to the same: such a name
/// stands for no one cell.
std::vector<Cell> globalCells(Module &M) {
  std::vector<Cell> Cells;
  DataLayout const &DL = M.getDataLayout();
  for (GlobalVariable &G : M.globals()) {
    StringRef Name = G.getName();
    if (G.isDeclaration() || G.isThreadLocal() || Name.empty() ||
        Name.startswith(".") || Name.startswith("llvm.") ||
        Name.startswith("__mirzel"))
      continue;
    addCells(&G, declaredTypeOf(G), declaredType(G),
             {Name.str(), printedName(Name.str())}, DL, Cells);
    addGlobalPointerCells(G, declaredType(G), Name.str(), DL, Cells);
    if (Cells.size() > MaxGlobalCells) {
      Cells.erase(Cells.begin() + MaxGlobalCells, Cells.end());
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

/// Zeroed memory that a null pointer's cells are read from instead.
Constant *zeroMemory(Module &M) {
  Type *Bytes = ArrayType::get(Type::getInt8Ty(M.getContext()), ZeroBytes);
  if (GlobalVariable *Zero = M.getGlobalVariable("__mirzel_zero", true))
    return Zero;
  auto *Zero = new GlobalVariable(M, Bytes, true, GlobalValue::InternalLinkage,
                                  ConstantAggregateZero::get(Bytes),
                                  "__mirzel_zero");
  Zero->setAlignment(Align(16));
  return Zero;
}

/// Loads a cell's value where B stands. Known is set to whether the value
/// exists (a pointer the cell lies behind is not null), or to null where
/// it always does.
Value *loadCell(IRBuilder<> &B, Cell const &C, Value **Known = nullptr) {
  Value *Address = C.Base;
  if (Known)
    *Known = nullptr;
  auto Indices = [&](std::vector<unsigned> const &Path) {
    std::vector<Value *> Result;
    for (unsigned I : Path)
      Result.push_back(B.getInt32(I));
    return Result;
  };
  if (C.Indirect) {
    PointerType *ToWhole = PointerType::getUnqual(C.Whole);
    Value *Pointer = C.Base;
    if (C.LoadPointer) {
      Value *Holder = C.Base;
      if (!C.PointerPath.empty())
        Holder = B.CreateInBoundsGEP(
            C.Holder,
            B.CreatePointerCast(C.Base, PointerType::getUnqual(C.Holder)),
            Indices(C.PointerPath));
      Pointer = B.CreateLoad(
          ToWhole, B.CreatePointerCast(Holder, PointerType::getUnqual(ToWhole)));
    }
    Pointer = B.CreatePointerCast(Pointer, ToWhole);
    Value *NotNull = B.CreateIsNotNull(Pointer);
    if (Known)
      *Known = NotNull;
    Address = B.CreateSelect(
        NotNull, Pointer,
        B.CreatePointerCast(zeroMemory(*B.GetInsertBlock()->getModule()),
                            ToWhole));
  }
  // A global whose initialiser lays it out otherwise is walked in its
  // declared type.
  if (!C.Path.empty())
    Address = B.CreateGEP(
        C.Whole, B.CreatePointerCast(Address, PointerType::getUnqual(C.Whole)),
        Indices(C.Path));
  Address = B.CreatePointerCast(Address, PointerType::getUnqual(C.Integer));
  return B.CreateLoad(C.Integer, Address);
}

/// The labels mirzel gives the instructions that stand for values of their
/// own, fixed before any function is instrumented.
LLVMInterface::ValueLabels &valueLabels() {
  static LLVMInterface::ValueLabels Labels(getMirzelConfig()->prettyPrinted <=
                                           1);
  return Labels;
}

/// The names under which mirzel's bounds may show V: an argument by its
/// name, a location variable (a phi) by its own name (one that prints as
/// nothing: "_" and its line), and any instruction by its label (see
/// ValueLabels: a read without a name after its memory, a call without one
/// after its callee, "_" and its line, ranked where another instruction of
/// the function shares it).
std::vector<std::string> printedNames(Value const *V) {
  if (isa<Argument>(V))
    return {printedName(V->getName().str())};
  auto const *I = cast<Instruction>(V);
  std::string const &Label = valueLabels().labelOf(I);
  if (isa<PHINode>(I)) {
    std::string Own = printedName(I->getName().str());
    if (Own.empty())
      Own = "_" + std::to_string(LLVMInterface::ValueLabels::lineOf(I));
    return distinct({Own, Label});
  }
  return {Label};
}

bool isIntegerValue(Value const *V) { return V->getType()->isIntegerTy(); }

/// A vector of at most 64 bits, in which a structure of two floats
/// travels: the dispatcher makes it from the bits of an integer.
bool isSmallVector(Type *T, DataLayout const &DL) {
  return isa<FixedVectorType>(T) && DL.getTypeSizeInBits(T) <= 64;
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
  if (auto const *Global = dyn_cast<GlobalVariable>(Base))
    Declared = declaredType(*Global);
  else if (auto const *Alloca = dyn_cast<AllocaInst>(Base))
    Declared = declaredType(Alloca);
  DIType const *Element = elementType(Declared);
  if (!Element || isa<DICompositeType>(Element))
    return std::nullopt;
  return isUnsignedType(Element);
}

/// Whether debug information declares the value of argument A unsigned: A
/// carries a parameter, or a field of one, declared so.
bool isUnsignedArgument(Argument const &A, ArgumentDeclaration const &Declared) {
  DataLayout const &DL = A.getParent()->getParent()->getDataLayout();
  if (!A.getType()->isIntegerTy())
    return false;
  std::optional<bool> Integral = declaredInteger(
      Declared.valueType(DL, A.getType()), A.getType()->getIntegerBitWidth());
  return Integral && *Integral;
}

/// Whether a call of Callee may return twice: LLVM marks it so, or it is
/// one of the C library's functions that do, by name.
bool returnsTwice(Function const *Callee) {
  if (!Callee)
    return false;
  if (Callee->hasFnAttribute(Attribute::ReturnsTwice))
    return true;
  static StringRef const Names[] = {"setjmp",      "_setjmp", "sigsetjmp",
                                    "__sigsetjmp", "savectx", "vfork",
                                    "getcontext"};
  return is_contained(Names, Callee->getName());
}

/// A function without a body whose calls the runtime answers: one that
/// returns an integer (a source of nondeterministic values), or nothing
/// (its call is dropped), unless it never returns. A call that returns
/// twice is made: it saves what a longjmp comes back to. With -real-calls
/// every call is made.
bool isAnsweredByRuntime(Function const *Callee) {
  if (RealCalls || !Callee || !Callee->isDeclaration() ||
      Callee->isIntrinsic() || returnsTwice(Callee))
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
    ArgumentIf =
        M.getOrInsertFunction("__mirzel_argument_if", Void, I32, I64, I1);
    NestValueIf =
        M.getOrInsertFunction("__mirzel_nest_value_if", Void, I32, I64, I1);
    CallValue =
        M.getOrInsertFunction("__mirzel_call_value", Void, I32, I32, I64);
    Extreme = M.getOrInsertFunction("__mirzel_extreme", Void, I32, I32, I64);
    ExtremeIf =
        M.getOrInsertFunction("__mirzel_extreme_if", Void, I32, I32, I64, I1);
    Unknown = M.getOrInsertFunction("__mirzel_unknown", I64, I32);
    Overflow = M.getOrInsertFunction("__mirzel_overflow", Void, I1);
    Buffer =
        M.getOrInsertFunction("__mirzel_buffer", Type::getInt8PtrTy(C), I32);
    Level = M.getOrInsertFunction("__mirzel_level", I32);
    Resume = M.getOrInsertFunction("__mirzel_resume", Void, I32);
    Pass = M.getOrInsertFunction("__mirzel_pass", Void, I1);
  }

  FunctionCallee Enter, Argument, ArgumentIf, Leave, Header, NestEntry,
      NestValue, NestValueIf, CallValue, Extreme, ExtremeIf, Unknown,
      Overflow, Buffer, Level, Resume, Pass;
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
                  std::vector<Cell> const &Globals,
                  std::vector<ArgumentDeclaration> Declarations)
      : F(F), Number(Number), DT(F), LI(DT), Globals(Globals),
        Declarations(std::move(Declarations)) {
    DataLayout const &DL = F.getParent()->getDataLayout();
    for (Argument &A : F.args())
      Unsigned.push_back(isUnsignedArgument(A, this->Declarations[A.getArgNo()]));
    // The variables whose address is taken, left in memory by the
    // preparation.
    for (Instruction &I : F.getEntryBlock())
      if (auto *Alloca = dyn_cast<AllocaInst>(&I))
        if (Alloca->isStaticAlloca())
          addCells(Alloca, Alloca->getAllocatedType(), declaredType(Alloca),
                   printedNames(Alloca), DL, Locals);
    // The memory behind pointer arguments, on the function's entry: of a
    // structure passed in memory, that structure alone. With debug
    // information, memory whose declaration it does not give is not read:
    // its sign is not known.
    for (Argument &A : F.args()) {
      Type *T = A.getType();
      if (!T->isPointerTy() || T->isOpaquePointerTy() || A.hasStructRetAttr())
        continue;
      DIType const *Declared =
          this->Declarations[A.getArgNo()].pointedType(DL, T);
      if (F.getSubprogram() && !Declared)
        continue;
      std::string Name = printedName(A.getName().str());
      addPointedCells(Cell(&A, nullptr, {Name}),
                      A.hasByValAttr() ? A.getParamByValType()
                                       : T->getNonOpaquePointerElementType(),
                      Declared, named(Name), !A.hasByValAttr(), DL, Pointed);
    }
    addReadCells(DL);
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
      for (Cell const &C : Pointed)
        Nests[Top].Cells.push_back(&C);
    }
    for (Cell const &C : Globals)
      if (isWatched(C))
        Extremes.push_back(&C);
    for (std::vector<Cell> const *Cells : {&Locals, &Pointed})
      for (Cell const &C : *Cells)
        if (isWatched(C))
          Extremes.push_back(&C);
  }

  bool hasLoops() const { return !Loops.empty(); }

  json::Object index() const {
    json::Array Parameters;
    for (Argument &A : F.args())
      Parameters.push_back(argumentEntry(A));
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
                                      {"top", S.Top},
                                      {"unsigned", S.Unsigned}});
    // Beside each list of recorded values, whether each is recorded at its
    // unsigned value: one of 64 bits from 2^63 on arrives negative.
    json::Object NestList, NestUnsigned;
    for (auto const &Entry : Nests) {
      json::Array Slots, SlotsUnsigned;
      for (auto const &Slot : Entry.second.Slots) {
        Slots.push_back(json::Array(Slot.second));
        SlotsUnsigned.push_back(isUnsignedSlot(Slot.first));
      }
      for (Cell const *C : Entry.second.Cells) {
        Slots.push_back(json::Array(C->Names));
        SlotsUnsigned.push_back(C->Unsigned);
      }
      std::string Top = std::to_string(LoopNumbers.lookup(Entry.first));
      NestList[Top] = std::move(Slots);
      NestUnsigned[Top] = std::move(SlotsUnsigned);
    }
    // The globals' cells follow the arguments; the memory of a local
    // variable has no value on entry.
    json::Array Memory, MemoryUnsigned, Undefined, ExtremeList,
        ExtremesUnsigned;
    for (std::vector<Cell> const *Cells :
         {&Globals, const_cast<std::vector<Cell> const *>(&Pointed)})
      for (Cell const &C : *Cells) {
        Memory.push_back(json::Array(C.Names));
        MemoryUnsigned.push_back(C.Unsigned);
      }
    for (Cell const *C : Extremes) {
      ExtremeList.push_back(json::Array(C->Names));
      ExtremesUnsigned.push_back(C->Unsigned);
    }
    for (Cell const &C : Locals)
      for (std::string const &Name : C.Names)
        Undefined.push_back(Name);
    return json::Object{
        {"name", F.getName()},
        {"number", Number},
        {"memory", std::move(Memory)},
        {"memory_unsigned", std::move(MemoryUnsigned)},
        {"extremes", std::move(ExtremeList)},
        {"extremes_unsigned", std::move(ExtremesUnsigned)},
        {"undefined_on_entry", std::move(Undefined)},
        {"callable", isCallable()},     {"parameters", std::move(Parameters)},
        {"loops", std::move(LoopList)}, {"top_order", std::move(TopList)},
        {"sites", std::move(SiteList)}, {"nests", std::move(NestList)},
        {"nest_unsigned", std::move(NestUnsigned)}};
  }

  /// Memory that bounds name by the address a read goes through, each cell
  /// at the read's type: "*p" where the first bytes of a structure behind p
  /// are read through a cast, "*(getElementPtr s3 8)" where bytes at a
  /// constant place behind s3 are (mirzel names the memory of an address it
  /// does not take apart so). Only memory that records of its own cover:
  /// behind an argument within PointedBytes (or a structure passed in
  /// memory), in a global; with debug information, only an integer it
  /// declares at that place.
  void addReadCells(DataLayout const &DL) {
    std::set<std::pair<std::string, Type *>> Seen;
    for (Instruction &I : instructions(F)) {
      auto *Load = dyn_cast<LoadInst>(&I);
      if (!Load || !Load->getType()->isIntegerTy() ||
          Load->getType()->getIntegerBitWidth() % 8)
        continue;
      Value const *Pointer = Load->getPointerOperand();
      Value const *Address = Pointer->stripPointerCasts();
      std::optional<std::string> Text = addressText(Address);
      if ((Address == Pointer && !isa<GEPOperator>(Address)) || !Text ||
          !Seen.insert({*Text, Load->getType()}).second)
        continue;
      APInt Offset(DL.getIndexTypeSizeInBits(Address->getType()), 0);
      Value const *Base = Address->stripAndAccumulateConstantOffsets(
          DL, Offset, /*AllowNonInbounds=*/true);
      if (Offset.isNegative())
        continue;
      addReadCell(const_cast<Value *>(Base), Offset.getZExtValue(),
                  cast<IntegerType>(Load->getType()), "*" + *Text, DL);
    }
  }

  /// The cell of Integer at byte Offset of the memory Base is or points to,
  /// named Name (see addReadCells).
  void addReadCell(Value *Base, uint64_t Offset, IntegerType *Integer,
                   std::string const &Name, DataLayout const &DL) {
    uint64_t Bytes = DL.getTypeStoreSize(Integer);
    Type *Memory = nullptr;
    DIType const *Declared = nullptr;
    bool WithDebug = false;
    Cell C(Base, Type::getInt8Ty(F.getContext()));
    if (auto *A = dyn_cast<Argument>(Base)) {
      Type *T = A->getType();
      if (!T->isPointerTy() || T->isOpaquePointerTy() || A->hasStructRetAttr())
        return;
      Memory = A->hasByValAttr() ? A->getParamByValType()
                                 : T->getNonOpaquePointerElementType();
      if (!Memory->isSized() || !DL.getTypeAllocSize(Memory))
        return;
      if (!A->hasByValAttr())
        Memory = ArrayType::get(Memory, std::max<uint64_t>(
                                            1, PointedBytes / DL.getTypeAllocSize(Memory)));
      Declared = Declarations[A->getArgNo()].pointedType(DL, T);
      WithDebug = F.getSubprogram() != nullptr;
      C.Indirect = true;
      C.Variable = {printedName(A->getName().str())};
    } else if (auto *G = dyn_cast<GlobalVariable>(Base)) {
      if (G->isDeclaration() || G->isThreadLocal())
        return;
      Memory = G->getValueType();
      Declared = declaredType(*G);
      WithDebug = Declared != nullptr;
      C.Variable = distinct({G->getName().str(), printedName(G->getName().str())});
    } else {
      return;
    }
    if (Offset + Bytes > DL.getTypeAllocSize(Memory))
      return;
    std::vector<IntegerCell> Cells =
        integerCells(Memory, Declared, WithDebug, DL, Offset, Offset + Bytes);
    if (WithDebug && (Cells.size() != 1 || Cells[0].Bytes != Bytes))
      return;
    C.Path = {unsigned(Offset)};
    C.Integer = Integer;
    C.Names = {Name};
    C.Unsigned = WithDebug && Cells[0].Unsigned;
    Pointed.push_back(C);
  }

  /// Whether the dispatcher can call the function with made-up arguments:
  /// integers, floating-point values, pointers (to a structure passed in
  /// memory, and to the place of a structure returned, too) and vectors
  /// that a structure of two floats travels in.
  bool isCallable() const {
    if (F.isVarArg())
      return false;
    return all_of(F.args(), [](Argument const &A) {
      Type *T = A.getType();
      return T->isIntegerTy() || T->isPointerTy() || T->isFloatingPointTy() ||
             isSmallVector(T, A.getParent()->getParent()->getDataLayout());
    });
  }

  /// An argument in the index: its printed name, its kind and sign, the C
  /// parameter it carries (and from which byte of it), and the integer
  /// cells a run gives values, each as [byte, width in bytes, unsigned]:
  /// of the argument's own bytes, or of the memory it points to (as many
  /// as PointedBytes hold).
  json::Object argumentEntry(Argument &A) const {
    DataLayout const &DL = F.getParent()->getDataLayout();
    ArgumentDeclaration const &Declared = Declarations[A.getArgNo()];
    Type *T = A.getType();
    bool WithDebug = F.getSubprogram() != nullptr;
    std::vector<IntegerCell> Cells;
    if (T->isIntegerTy()) {
      uint64_t Bytes = (T->getIntegerBitWidth() + 7) / 8;
      if (Declared.Parameter && !Declared.InMemory)
        Cells = integerCells(Declared.Stored, Declared.Parameter->getType(), true,
                             DL, Declared.Offset, Declared.Offset + Bytes);
      else
        Cells = {{0, unsigned(Bytes), false}};
    } else if (T->isPointerTy() && !T->isOpaquePointerTy() &&
               !A.hasStructRetAttr()) {
      DIType const *Pointed = Declared.pointedType(DL, T);
      Type *Memory = A.hasByValAttr() ? A.getParamByValType()
                                      : T->getNonOpaquePointerElementType();
      if (!A.hasByValAttr() && Memory->isSized() && DL.getTypeAllocSize(Memory))
        Memory = ArrayType::get(Memory, std::max<uint64_t>(
                                            1, PointedBytes / DL.getTypeAllocSize(Memory)));
      if (!WithDebug || Pointed)
        Cells = integerCells(Memory, Pointed, WithDebug, DL, 0, PointedBytes);
    }
    json::Array CellList;
    for (IntegerCell const &C : Cells)
      CellList.push_back(json::Array{C.Offset, C.Bytes, C.Unsigned});
    json::Value Parameter = nullptr;
    if (Declared.Parameter)
      Parameter = Declared.Parameter->getName();
    return json::Object{
        {"name", printedName(A.getName().str())},
        {"type", T->isIntegerTy()         ? "int"
                 : T->isPointerTy()       ? "pointer"
                 : T->isFloatingPointTy() ? "float"
                                          : "other"},
        {"unsigned", bool(Unsigned[A.getArgNo()])},
        {"parameter", std::move(Parameter)},
        {"offset", Declared.Offset},
        {"in_memory", A.hasByValAttr()},
        {"result", A.hasStructRetAttr()},
        {"cells", std::move(CellList)}};
  }

  /// Replaces the calls the runtime answers with its answers, and drops
  /// those without a value; a site then records the answer.
  void answerCalls(Runtime &R) {
    IRBuilder<> B(F.getContext());
    for (Site &S : Sites) {
      if (S.Unknown < 0)
        continue;
      B.SetInsertPoint(S.Call);
      Value *Answer = B.CreateCall(R.Unknown, {B.getInt32(S.Unknown)});
      auto *Result = cast<Instruction>(
          B.CreateTrunc(Answer, S.Call->getType(), S.Call->getName()));
      S.Call->replaceAllUsesWith(Result);
      // A nest may start from the call's value.
      for (auto &Entry : Nests)
        for (auto &Slot : Entry.second.Slots)
          if (Slot.first == S.Call)
            Slot.first = Result;
      S.Call->eraseFromParent();
      S.Call = Result;
    }
    for (CallInst *Call : Dropped)
      Call->eraseFromParent();
    Dropped.clear();
  }

  /// In a plain build, the returns to the loop headers count only towards
  /// the cap of a run, so that a plain run ends where a counted one would
  /// be capped.
  void capPasses(Runtime &R) {
    for (Loop *L : Loops) {
      BasicBlock *Header = L->getHeader();
      PHINode *Returned =
          PHINode::Create(Type::getInt1Ty(F.getContext()), 2,
                          "mirzel.returned", &Header->front());
      for (BasicBlock *Pred : predecessors(Header))
        Returned->addIncoming(
            ConstantInt::getBool(F.getContext(), L->contains(Pred)), Pred);
      IRBuilder<> B(Header, Header->getFirstInsertionPt());
      B.CreateCall(R.Pass, {Returned});
    }
  }

  /// Instruments the function, after answerCalls; the analyses above stay
  /// valid, since no block is added or removed.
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
                 {B.getInt32(Number),
                  B.getInt32(F.arg_size() + Globals.size() + Pointed.size()),
                  B.getInt32(Loops.size()), B.getInt32(Sites.size()),
                  B.getInt32(Extremes.size())});
    for (Argument &A : F.args())
      if (A.getType()->isIntegerTy())
        B.CreateCall(R.Argument, {B.getInt32(A.getArgNo()),
                                  widened(B, &A, Unsigned[A.getArgNo()])});
    unsigned MemorySlot = F.arg_size();
    for (std::vector<Cell> const *Cells :
         {&Globals, const_cast<std::vector<Cell> const *>(&Pointed)})
      for (Cell const &C : *Cells) {
        Value *Known;
        Value *Loaded = widened(B, loadCell(B, C, &Known), C.Unsigned);
        if (Known)
          B.CreateCall(R.ArgumentIf,
                       {B.getInt32(MemorySlot++), Loaded, Known});
        else
          B.CreateCall(R.Argument, {B.getInt32(MemorySlot++), Loaded});
      }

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
      for (auto const &Value : Entry.second.Slots)
        B.CreateCall(R.NestValue,
                     {B.getInt32(Slot++),
                      widened(B, Value.first, isUnsignedSlot(Value.first))});
      for (Cell const *C : Entry.second.Cells) {
        Value *Known;
        Value *Loaded = widened(B, loadCell(B, *C, &Known), C->Unsigned);
        if (Known)
          B.CreateCall(R.NestValueIf, {B.getInt32(Slot++), Loaded, Known});
        else
          B.CreateCall(R.NestValue, {B.getInt32(Slot++), Loaded});
      }
    }

    for (Site &S : Sites) {
      Value *Recorded = S.Call;
      if (auto *Store = dyn_cast<StoreInst>(S.Call))
        Recorded = Store->getValueOperand();
      B.SetInsertPoint(S.Call->getNextNode());
      B.CreateCall(R.CallValue, {B.getInt32(S.Number), B.getInt32(S.Top),
                                 widened(B, Recorded, S.Unsigned)});
    }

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

  /// Records the watched cells' values inside loop L; a cell behind a null
  /// pointer has none.
  void sampleExtremes(IRBuilder<> &B, Runtime &R, Loop *L) {
    unsigned Index = 0;
    for (Cell const *C : Extremes) {
      Value *Known;
      Value *Loaded = widened(B, loadCell(B, *C, &Known), C->Unsigned);
      Value *Cell = B.getInt32(Index++);
      Value *Top = B.getInt32(LoopNumbers.lookup(topLevel(L)));
      if (Known)
        B.CreateCall(R.ExtremeIf, {Cell, Top, Loaded, Known});
      else
        B.CreateCall(R.Extreme, {Cell, Top, Loaded});
    }
  }

  /// Whether a nest's entry records the value V at its unsigned value: an
  /// unsigned parameter is, as on the function's entry.
  bool isUnsignedSlot(Value const *V) const {
    auto const *Parameter = dyn_cast<Argument>(V);
    return Parameter && Unsigned[Parameter->getArgNo()];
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
    // Every parameter too: a bound may name one that only the index of a
    // cell read before the nest depends on ([*garr (+ 1 (and k 1 ) )]).
    for (Argument &A : F.args())
      Consider(&A);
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
  /// The C parameter each argument carries, and whether its value is
  /// declared unsigned.
  std::vector<ArgumentDeclaration> Declarations;
  std::vector<bool> Unsigned;
  std::vector<Cell> Locals;
  /// The memory behind the pointer arguments.
  std::vector<Cell> Pointed;
  /// The watched cells, globals' and then locals'.
  std::vector<Cell const *> Extremes;
};

/// A longjmp leaves the activations between it and its setjmp without
/// their returns: each call that returns twice keeps the runtime's level of
/// activations from before it (in memory that the jump does not undo), and
/// on each return the runtime ends the activations above that level.
void instrumentReturnsTwice(Function &F, Runtime &R) {
  std::vector<CallInst *> Calls;
  for (Instruction &I : instructions(F))
    if (auto *Call = dyn_cast<CallInst>(&I))
      if (Call->hasFnAttr(Attribute::ReturnsTwice) ||
          returnsTwice(Call->getCalledFunction()))
        Calls.push_back(Call);
  if (Calls.empty())
    return;
  IRBuilder<> B(&*F.getEntryBlock().getFirstInsertionPt());
  AllocaInst *Kept = B.CreateAlloca(B.getInt32Ty(), nullptr, "mirzel.level");
  for (CallInst *Call : Calls) {
    B.SetInsertPoint(Call);
    B.CreateStore(B.CreateCall(R.Level), Kept, /*isVolatile=*/true);
    B.SetInsertPoint(Call->getNextNode());
    B.CreateCall(R.Resume, {B.CreateLoad(B.getInt32Ty(), Kept, true)});
  }
}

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
/// the 64-bit arguments converted to its parameters (a vector from their
/// bits); a pointer parameter gets a buffer of the runtime, which the run
/// fills or makes null.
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
      else if (T->isFloatingPointTy())
        Arguments.push_back(B.CreateSIToFP(Raw, T));
      else
        Arguments.push_back(B.CreateBitCast(
            B.CreateTrunc(Raw, B.getIntNTy(M.getDataLayout().getTypeSizeInBits(T))),
            T));
    }
    // The callee's attributes, so that a structure passed in memory is
    // copied and one returned has its place.
    B.CreateCall(F, Arguments)->setAttributes(F->getAttributes());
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
  // Read before the preparation, which moves the parameters out of the
  // storage that debug information declares.
  ArgumentDeclarations Declarations(*M);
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
                                          Globals, Declarations.of(*F));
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
  for (auto const &Counter : Counted) {
    Counter->answerCalls(R);
    if (Plain)
      Counter->capPasses(R);
    else
      Counter->instrument(R);
  }
  for (Function *F : Defined) {
    if (!Plain)
      instrumentReturnsTwice(*F, R);
    instrumentOverflow(*F, R);
  }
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
