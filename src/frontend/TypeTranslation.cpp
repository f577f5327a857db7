//===- TypeTranslation.cpp - LLVM types to the analyser's types ----------===//
//
// Integer values are unsigned where the debug information declares their
// variable, parameter, global or structure field unsigned; the flag reaches
// only an integer itself and a function's result, never elements, pointees
// or parameters.
//
//===----------------------------------------------------------------------===//

#include "frontend/LLVMXProgramCreator2.h"

#include "common/MirzelConfig.h"
#include "frontend/IntegerReadings.h"
#include "frontend/MemoryWrites.h"
#include "frontend/TypeCache.h"
#include "frontend/ValueLabels.h"
#include "preprocessing/AddressLayout.h"
#include "preprocessing/CollectMetadata.h"
#include "preprocessing/DeclaredMemory.h"

#include "llvm/IR/Constants.h"
#include "llvm/IR/DerivedTypes.h"
#include "llvm/IR/GlobalVariable.h"
#include "llvm/IR/Operator.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/Module.h"
#include "llvm/Support/raw_ostream.h"

#include <cassert>

using namespace mirzel::library;

namespace mirzel {
namespace LLVMInterface {

//===----------------------------------------------------------------------===//
// Caches
//===----------------------------------------------------------------------===//

LLVMXProgramCreator2::TypeCache::~TypeCache() = default;

// A cache that does not override the structure methods drops what it is given and finds nothing.
// translateType then falls back to the type computed from the LLVM type, unless the metadata lists
// unsigned fields for the structure.
void LLVMXProgramCreator2::TypeCache::insertStructureType(std::string,
                                                          XType const *) {}

XType const *
LLVMXProgramCreator2::TypeCache::getStructureType(std::string) const {
  return nullptr;
}

void LLVMXProgramCreator2::DefaultTypeCache::insert(llvm::Type const *T,
                                                    XType const *X, bool) {
  // Inserting leaves an existing entry alone, so the first translation stays even if a later call
  // brings the other sign.
  types.insert(std::make_pair(T, X));
}

XType const *
LLVMXProgramCreator2::DefaultTypeCache::getType(llvm::Type const *T,
                                                bool) const {
  // Null means either no entry or an entry whose translation was null; translateType computes the
  // type again in both cases.
  auto Found = types.find(T);
  return Found == types.end() ? nullptr : Found->second;
}

void LLVMXProgramCreator2::UnsignedTypeCache::insert(llvm::Type const *T,
                                                     XType const *X,
                                                     bool UnsignedInteger) {
  // The type i32 can have two entries, the signed integers under false and the unsigned ones under
  // true.
  types.insert(std::make_pair(std::make_pair(T, UnsignedInteger), X));
}

XType const *
LLVMXProgramCreator2::UnsignedTypeCache::getType(llvm::Type const *T,
                                                 bool UnsignedInteger) const {
  auto Found = types.find(std::make_pair(T, UnsignedInteger));
  return Found == types.end() ? nullptr : Found->second;
}

void LLVMXProgramCreator2::UnsignedTypeCache::insertStructureType(
    std::string Name, XType const *X) {
  structureTypes.insert(std::make_pair(std::move(Name), X));
}

XType const *LLVMXProgramCreator2::UnsignedTypeCache::getStructureType(
    std::string Name) const {
  auto Found = structureTypes.find(Name);
  return Found == structureTypes.end() ? nullptr : Found->second;
}

//===----------------------------------------------------------------------===//
// Translation
//===----------------------------------------------------------------------===//

std::string getStructureName(llvm::Value const *V) {
  // The name is cut out of the printed form of V, between the first "%struct." and the next star.
  // A value printed as "%1 = load %struct.node*, %struct.node** %p" gives "node". The result is
  // empty if either mark is missing, which callers must test before asking the metadata.
  std::string Printed;
  llvm::raw_string_ostream Stream(Printed);
  V->print(Stream);
  // The stream may buffer, so it is flushed before Printed is searched.
  Stream.flush();
  static std::string const Prefix = "%struct.";
  std::size_t Start = Printed.find(Prefix);
  if (Start == std::string::npos)
    return std::string();
  Start += Prefix.size();
  std::size_t End = Printed.find('*', Start);
  if (End == std::string::npos)
    return std::string();
  return Printed.substr(Start, End - Start);
}

namespace {

/// A pointer to a structure (typed pointers; an opaque pointer is none).
bool isPointerToStructure(llvm::Type const *T) {
  auto const *P = llvm::dyn_cast<llvm::PointerType>(T);
  // The opaque test has to come first, since an opaque pointer has no element type to ask for.
  return P && !P->isOpaque() &&
         llvm::isa<llvm::StructType>(P->getNonOpaquePointerElementType());
}

} // namespace

// The default branch of determineType asserts this predicate, so a kind of type needs either a
// case there or an entry here.
bool LLVMXProgramCreator2::hasNoCounterpart(llvm::Type const *T) {
  // The kinds that the rules of instructions build no term for; a fixed
  // vector has a type (an array of its elements), but no rule.
  return T->isVectorTy() || T->isLabelTy() || T->isMetadataTy() ||
         T->isTokenTy() || T->isX86_MMXTy() || T->isX86_AMXTy();
}

// Nested types recurse through this method: determineType calls it for each part, and it hands the
// same Visiting map back, so types still open further out are recognised.
XType const *LLVMXProgramCreator2::determinePartType(
    llvm::Type const *T, std::map<llvm::Type const *, XType const *> &Visiting,
    bool Unsigned, bool Signature) {
  // A part without a type (a scalable vector, say) becomes the opaque type:
  // compound types compare their parts, and the values read from it are
  // unknown values anyway.
  if (XType const *Part = determineType(T, Visiting, Unsigned, Signature))
    return Part;
  return typeManager.getOpaqueType();
}

IntegerReadings const &LLVMXProgramCreator2::integerReadings() {
  // Built on first use for the current function. The callback can lead back here, because
  // translateType consults these readings for a φ-node of that function.
  if (!readings) {
    // Captured by value, so the configuration and the presence of metadata count as they are at
    // the first call.
    bool Tracked = getMirzelConfig()->enableUnsignedIntegers && metadata;
    readings.reset(new IntegerReadings(*function, [this, Tracked](
                                                      llvm::Value const *V) {
      if (!Tracked)
        return false;
      // An argument is answered from its metadata flag directly; other values go through
      // translateType and so also get their entry in valueTypes.
      if (auto const *Arg = llvm::dyn_cast<llvm::Argument>(V))
        return metadata->isUnsigned(Arg->getParent(), Arg->getArgNo());
      XType const *T = translateType(V);
      return T && llvm::isa<XUnsignedIntegerType>(T);
    }));
  }
  return *readings;
}

LLVMPreprocessing::DeclaredMemory &LLVMXProgramCreator2::declaredMemory() {
  // Whether declared arguments are available is decided at the first call; without metadata a null
  // pointer is passed in their place.
  if (!declarations)
    declarations.reset(new LLVMPreprocessing::DeclaredMemory(
        function->getParent()->getDataLayout(),
        metadata ? &metadata->declaredArguments : nullptr));
  return *declarations;
}

LLVMPreprocessing::AddressLayout &LLVMXProgramCreator2::addressLayout() {
  if (!layouts)
    layouts.reset(new LLVMPreprocessing::AddressLayout(
        function->getParent()->getDataLayout(),
        [this](llvm::LoadInst const *Load,
               llvm::SmallVectorImpl<llvm::Value const *> &Out) {
          // Over whole functions a read before the loops takes the value a
          // store before it left (valueAfterEarlierStores): the pointer
          // read may be any pointer such a store writes.
          MirzelConfig const *Config = getMirzelConfig();
          if (!Config->enableBackwardSubstitution || Config->disableMemoryUpdate)
            return;
          // Only stores of pointer values contribute. Other instructions that may write the loaded
          // cell are passed over, so Out lists pointers seen in stores, not every possible content
          // of the cell.
          for (llvm::Instruction const *Write : memoryWrites().writesTo(Load))
            if (auto const *Store = llvm::dyn_cast<llvm::StoreInst>(Write))
              if (Store->getValueOperand()->getType()->isPointerTy())
                Out.push_back(Store->getValueOperand());
        }));
  return *layouts;
}

bool LLVMXProgramCreator2::namesCellItReaches(llvm::Value const *Pointer) {
  return addressLayout().namesCell(Pointer);
}

ValueLabels &LLVMXProgramCreator2::valueLabels() {
  // The printing level is read once, when the labels are created; a later change of the setting
  // does not reach them.
  if (!labels)
    labels.reset(new ValueLabels(getMirzelConfig()->prettyPrinted <= 1));
  return *labels;
}

// True when unsigned integers are switched off or the module has no compile unit, and with it no
// debug information that could declare a sign. The callers use it to skip asking the declared
// memory.
bool LLVMXProgramCreator2::declaresNothingUnsigned() const {
  return !getMirzelConfig()->enableUnsignedIntegers ||
         function->getParent()->debug_compile_units().empty();
}

// Compares the sign declared for the memory with the sign of the type given to the load. Reads
// that carry no sign to compare, such as pointers, floating-point values and i1, count as
// agreeing, as does everything when nothing is declared unsigned.
bool LLVMXProgramCreator2::readsMemoryAsDeclared(llvm::LoadInst const *Load) {
  llvm::Type const *Read = Load->getType();
  if (!Read->isIntegerTy() || Read->getIntegerBitWidth() == 1 ||
      declaresNothingUnsigned())
    return true;
  LLVMPreprocessing::DeclaredSign Sign =
      declaredMemory().signOf(Load->getPointerOperand(), Read);
  bool ReadUnsigned = llvm::isa<XUnsignedIntegerType>(translateType(Load));
  return Sign == (ReadUnsigned ? LLVMPreprocessing::DeclaredSign::Unsigned
                               : LLVMPreprocessing::DeclaredSign::Signed);
}

// Takes the address and the type read instead of the load, because translateType calls it while
// the type of the load is still being determined. Where no sign is declared the answer is false,
// whereas readsMemoryAsDeclared answers true.
bool LLVMXProgramCreator2::isUnsignedMemory(llvm::Value const *Pointer,
                                            llvm::Type const *Read) {
  return !declaresNothingUnsigned() && Read->isIntegerTy() &&
         Read->getIntegerBitWidth() > 1 &&
         declaredMemory().signOf(Pointer, Read) ==
             LLVMPreprocessing::DeclaredSign::Unsigned;
}

// Works in three stages: look the value up in valueTypes, let the metadata decide the unsigned
// flag by the kind of value, then get the type for the LLVM type and that flag from the type cache
// or determineType. The result is never null. A load of a structure pointer can skip the last
// stage, since its type may be built from the field list directly.
XType const *LLVMXProgramCreator2::translateType(llvm::Value const *V) {
  auto Found = valueTypes.find(V);
  if (Found != valueTypes.end())
    return Found->second;

  bool Unsigned = false;
  XType const *Result = nullptr;
  if (getMirzelConfig()->enableUnsignedIntegers && metadata) {
    if (auto const *Arg = llvm::dyn_cast<llvm::Argument>(V)) {
      Unsigned = metadata->isUnsigned(Arg->getParent(), Arg->getArgNo());
    } else if (auto const *Global = llvm::dyn_cast<llvm::GlobalVariable>(V)) {
      // Globals are looked up by name alone, while locals and arguments are looked up together
      // with their function.
      Unsigned = metadata->isUnsigned(Global->getName().str());
    } else if (llvm::isa<llvm::AllocaInst>(V)) {
      Unsigned = metadata->isUnsigned(
          V, llvm::cast<llvm::Instruction>(V)->getFunction());
    } else if (auto const *Phi = llvm::dyn_cast<llvm::PHINode>(V)) {
      // Paths assume every unsigned value non-negative; a variable declared
      // unsigned that may receive a negative term (a signed value converted,
      // a subtraction) is left signed.
      Unsigned = metadata->isUnsigned(V, Phi->getFunction()) &&
                 (Phi->getFunction() != function ||
                  integerReadings().rangeOf(Phi).Low ==
                      IntegerReadings::Lower::NonNegative);
    } else if (auto const *GEP = llvm::dyn_cast<llvm::GetElementPtrInst>(V)) {
      llvm::Value const *Base = GEP->getOperand(0);
      if (isPointerToStructure(Base->getType())) {
        std::string Name = getStructureName(Base);
        // Three operands are the base, the first index and the field number: indices 0 and 1 on a
        // pointer to "node" ask about field 1 of "node". Longer index paths and variable indices
        // leave the flag false.
        if (!Name.empty() && GEP->getNumOperands() == 3)
          if (auto const *Field =
                  llvm::dyn_cast<llvm::ConstantInt>(GEP->getOperand(2)))
            Unsigned = metadata->isUnsigned(
                Name, static_cast<unsigned>(Field->getSExtValue()));
      } else if (Base->getType()->isArrayTy()) {
        XType const *BaseType = translateType(Base);
        Unsigned = BaseType && llvm::isa<XUnsignedIntegerType>(BaseType);
      }
    } else if (auto const *Load = llvm::dyn_cast<llvm::LoadInst>(V)) {
      if (isPointerToStructure(Load->getType())) {
        std::string Name = getStructureName(Load);
        if (!Name.empty()) {
          // If no unsigned fields are listed, a type stored under this name is used; when there is
          // none, Result stays null and the general stage below computes it.
          Result = typeCache->getStructureType(Name);
          if (std::set<unsigned> const *Fields =
                  metadata->getUnsignedInfoForStructure(Name)) {
            auto const *Structure = llvm::cast<llvm::StructType>(
                Load->getType()->getNonOpaquePointerElementType());
            // The structure is built field by field here because determineType passes no unsigned
            // flag on to elements. The tuple is wrapped in a pointer since the load yields the
            // address of the structure.
            Result = typeManager.getPointerType(
                determineStructureType(Structure, Fields), memoryManager);
            typeCache->insertStructureType(Name, Result);
          }
        }
      } else if (auto const *Address = llvm::dyn_cast<llvm::GetElementPtrInst>(
                     Load->getPointerOperand())) {
        auto const *AddressType =
            llvm::dyn_cast_or_null<XPointerType>(translateType(Address));
        // The address's type follows the structure's name; the memory
        // must also be declared so where the read reaches.
        Unsigned = AddressType && AddressType->getPointee() &&
                   llvm::isa<XUnsignedIntegerType>(AddressType->getPointee()) &&
                   isUnsignedMemory(Address, Load->getType());
      }
    }
  }

  if (!Result) {
    llvm::Type const *T = V->getType();
    Result = typeCache->getType(T, Unsigned);
    if (!Result) {
      // Each outermost request starts with no open types; the map only serves the recursion below
      // it.
      std::map<llvm::Type const *, XType const *> Visiting;
      Result = determineType(T, Visiting, Unsigned, false);
      // determineType reads the type cache but does not write it. Only the finished outermost type
      // is entered here, so parts translated while an enclosing structure was still open do not
      // get entries. A null result is entered as null, before the opaque type replaces it below.
      typeCache->insert(T, Result, Unsigned);
    }
  }
  // Every term needs a type: the stages after the front end read it without
  // a test. A value without a type (a scalable vector, say) is opaque.
  if (!Result)
    Result = typeManager.getOpaqueType();
  // The opaque replacement is stored as well, so later requests for this value return it at once.
  valueTypes.insert(std::make_pair(V, Result));
  return Result;
}

// Visiting holds the types open on the current recursion path: a structure maps to its unfinished
// tuple, a function type to null. Unsigned affects an integer or a function's result, and
// Signature makes pointers opaque. Null is returned for kinds without a counterpart, which
// determinePartType and translateType turn into the opaque type.
XType const *LLVMXProgramCreator2::determineType(
    llvm::Type const *T, std::map<llvm::Type const *, XType const *> &Visiting,
    bool Unsigned, bool Signature) {
  auto Open = Visiting.find(T);
  if (Open != Visiting.end()) {
    // Reaching an open structure again closes the cycle: in a structure "node" of an i32 and a
    // pointer to "node", the pointer gets the tuple being filled as its pointee. An open function
    // type has no object to refer to yet and becomes opaque, for instance when its result is a
    // structure holding a pointer to that same function type.
    if (Open->second)
      return Open->second;
    llvm::outs() << "returning opaque!\n";
    return typeManager.getOpaqueType();
  }
  if (XType const *Cached = typeCache->getType(T, Unsigned))
    return Cached;

  switch (T->getTypeID()) {
  case llvm::Type::VoidTyID:
    return typeManager.getVoidType();
  // All floating-point formats share one real type, so width and precision are not kept.
  case llvm::Type::HalfTyID:
  case llvm::Type::BFloatTyID:
  case llvm::Type::FloatTyID:
  case llvm::Type::DoubleTyID:
  case llvm::Type::X86_FP80TyID:
  case llvm::Type::FP128TyID:
  case llvm::Type::PPC_FP128TyID:
    return typeManager.getRealType();
  case llvm::Type::IntegerTyID:
    // The i1 test comes before the flag, so a boolean stays a boolean even if declared unsigned.
    // Other widths are not kept: i8 and i64 translate alike.
    if (T->getIntegerBitWidth() == 1)
      return typeManager.getBooleanType();
    if (Unsigned)
      return typeManager.getUnsignedIntegerType();
    return typeManager.getIntegerType();
  case llvm::Type::FunctionTyID: {
    if (getMirzelConfig()->disableFunctions)
      return typeManager.getOpaqueType();
    auto const *F = llvm::cast<llvm::FunctionType>(T);
    // Marks the type as open without a translation; the function type can only be requested once
    // its result and parameters are known.
    Visiting[T] = nullptr;
    XType const *ResultType =
        determinePartType(F->getReturnType(), Visiting, Unsigned, true);
    std::list<XType const *> Parameters;
    for (llvm::Type const *P : F->params())
      Parameters.push_back(determinePartType(P, Visiting, false, true));
    // Closing the type lets a later sibling of the same type be translated in full instead of
    // being taken for a recursion.
    Visiting.erase(T);
    return typeManager.getFunctionType(Parameters.begin(), Parameters.end(),
                                       ResultType, F->isVarArg());
  }
  case llvm::Type::StructTyID: {
    auto const *S = llvm::cast<llvm::StructType>(T);
    // A structure nested by value begins and ends its own tuple between this call and
    // endGetTupleType, which takes no argument. The calls must therefore stay paired, with no
    // early return between them.
    XTupleType *Tuple = typeManager.beginGetTupleType();
    // Entered before the elements are translated, since one of them may lead back to this
    // structure.
    Visiting[T] = Tuple;
    for (llvm::Type const *Element : S->elements())
      typeManager.addSubType(
          Tuple, determinePartType(Element, Visiting, false, false));
    Visiting.erase(T);
    return typeManager.endGetTupleType();
  }
  case llvm::Type::ArrayTyID:
    // The number of elements is dropped: arrays of 10 and of 20 i32 get the same type.
    return typeManager.getArrayType(
        determinePartType(llvm::cast<llvm::ArrayType>(T)->getElementType(),
                          Visiting, false, false));
  case llvm::Type::FixedVectorTyID:
    // Memory holding a vector is an array of its elements: an address that
    // steps into it names one element's cell. Its values have no rule and
    // are unknown.
    return typeManager.getArrayType(determinePartType(
        llvm::cast<llvm::FixedVectorType>(T)->getElementType(), Visiting,
        false, false));
  case llvm::Type::PointerTyID: {
    auto const *P = llvm::cast<llvm::PointerType>(T);
    // Pointers in a signature are not followed, so a function taking a pointer to a structure does
    // not pull that structure into its type.
    if (Signature)
      return typeManager.getPointerType(typeManager.getOpaqueType(),
                                        memoryManager);
    // An opaque pointer names no pointee.
    if (P->isOpaque())
      return typeManager.getPointerType(typeManager.getOpaqueType(),
                                        memoryManager);
    llvm::Type const *Pointee = P->getNonOpaquePointerElementType();
    if (Pointee == T)
      return typeManager.getPointerType(nullptr, memoryManager);
    // Pointers are not entered in Visiting. A recursive type has to pass through a structure, and
    // that is where the recursion stops.
    return typeManager.getPointerType(
        determinePartType(Pointee, Visiting, false, false), memoryManager);
  }
  default:
    // With assertions disabled an unexpected kind also yields null and ends up opaque in the
    // callers.
    assert(hasNoCounterpart(T) && "a kind of LLVM type without a rule");
    return nullptr;
  }
}

// Does what the structure case of determineType does, but with a flag for each field. S itself is
// not entered in Visiting, so a link back to S is translated by determineType as an ordinary
// structure, without the field list.
XType const *LLVMXProgramCreator2::determineStructureType(
    llvm::StructType const *S, std::set<unsigned> const *UnsignedFields) {
  XTupleType *Tuple = typeManager.beginGetTupleType();
  unsigned Index = 0;
  for (llvm::Type const *Element : S->elements()) {
    std::map<llvm::Type const *, XType const *> Visiting;
    // A null set marks no field. The index is the position in the LLVM structure: with the set
    // {1}, an i32 at position 1 becomes unsigned and one at position 0 stays signed.
    bool Unsigned = UnsignedFields && UnsignedFields->count(Index);
    typeManager.addSubType(
        Tuple, determinePartType(Element, Visiting, Unsigned, false));
    ++Index;
  }
  return typeManager.endGetTupleType();
}

} // namespace LLVMInterface
} // namespace mirzel
