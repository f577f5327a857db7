//===- ShadowConditions.cpp - Implicit facts of translated terms ----------===//
//
// Facts that hold for the terms of a path but that the terms do not say:
// casts keep values, booleans read as 0 or 1, array indices stay inside
// their arrays, and a stream's remaining input never drops below zero.
//
//===----------------------------------------------------------------------===//

#include "common/MirzelConfig.h"
#include "frontend/InputStreams.h"
#include "frontend/LLVMXPathTranslator.h"
#include "library/program/XTermRewriters.h"
#include "library/terms/XTerms.h"

#include <algorithm>
#include <utility>
#include <vector>

using namespace mirzel;
using namespace mirzel::library;
using namespace mirzel::LLVMInterface;

// Derives side facts from the shape of already translated terms: a loaded array element yields two
// index bounds, a pointer, integer or boolean cast yields a condition tying it to its operand, and
// a call through an input-stream function yields a counter that is at least 0. The registering
// method walks the translator's cache, asks for the facts of each term, resolves the loads in them
// and adds what remains to the caller's set. The function symbols used in the facts live in maps
// of the program creator, so facts about different terms share them.
typedef LLVMXProgramCreator2::LLVMXPathTranslator Translator;

namespace {

// Signed and unsigned integers count alike; a null type counts as neither.
bool isIntegerKind(XType const *T) {
  return T && (T->getSubClassId() == XType::IntegerTypeId ||
               T->getSubClassId() == XType::UnsignedIntegerTypeId);
}

bool isKind(XType const *T, XType::SubClassId Kind) {
  return T && T->getSubClassId() == Kind;
}

/// The symbol of Cache for Array, made on first request.
Handle<XVariable>
getArrayFunction(LLVMXProgramCreator2 &Creator,
                 std::map<XArrayType const *, Handle<XVariable>> &Cache,
                 XArrayType const *Array, char const *Name) {
  // The reference points into the map, so the assignment below fills the cache entry itself. Name
  // matters only on that first request: a later call for the same array type returns the existing
  // symbol whatever name it passes.
  Handle<XVariable> &Function = Cache[Array];
  if (!Function)
    Function = XVariable::create(
        Creator.typeManager.getFunctionType(
            Array, Creator.typeManager.getIntegerType(), false),
        true, Name);
  return Function;
}

} // namespace

Handle<XTerm>
LLVMXProgramCreator2::getInputStreamPointer(Handle<XTerm const> Stream) {
  // There is one symbol per stream type. Streams of different types get different symbols although
  // both are named "inputStream", so the type, not the name, tells them apart.
  Handle<XVariable> &Function = inputStreamFunctions[Stream->getType()];
  if (!Function)
    Function =
        XVariable::create(typeManager.getFunctionType(
                              Stream->getType(),
                              typeManager.getPointerType(
                                  typeManager.getIntegerType(), memoryManager),
                              false),
                          true, "inputStream");
  return XFunctionApp::create(Function, Stream);
}

// The class of T selects one of three cases. A null term, or one that fits no case, gives the
// empty set, so callers can pass any cached term.
Translator::ShadowConditions
Translator::getShadowConditions(Handle<XTerm const> T) {
  ShadowConditions Result;
  if (!T)
    return Result;
  MirzelConfig const *Config = getMirzelConfig();

  if (auto const *Loaded = llvm::dyn_cast<XArrayAccessLoaded>(T.get())) {
    // Plain array accesses carry no memory state to read the bounds in, so
    // they get none.
    if (Config->disableSVA || !Config->shadowLimitsForPointers ||
        !llvm::isa<XGetElementPtr>(Loaded->getAddress().get()))
      return Result;
    Handle<XArrayAccess const> Access(T);
    Handle<XTerm const> Index = XArrayAccessIndex::create(Access);
    Handle<XTerm const> Structure = XDSAccessDS::create(Access);
    // The length and start symbols are kept per array type, so a structure of another type has no
    // symbol to state bounds with.
    auto const *Array =
        llvm::dyn_cast_or_null<XArrayType>(Structure->getType());
    if (!Array)
      return Result;
    // Length and start are applied to the memory state of the load itself, so the bounds describe
    // the array as it is at this access.
    Handle<XMemoryState> State = Loaded->getMemoryState();
    Handle<XTerm const> Length = XFunctionApp::create(
        getArrayFunction(*creator, creator->arrayLengthFunctions, Array,
                         "array_length"),
        Structure, State);
    Handle<XTerm const> Start = XFunctionApp::create(
        getArrayFunction(*creator, creator->arrayStartFunctions, Array,
                         "array_start"),
        Structure, State);
    // Length is an exclusive bound on the index itself and is not added to the start: start 0 and
    // length 10 leave the indices 0 to 9.
    Result.insert(XCmpExpr::createLT(Index, Length));
    Result.insert(XCmpExpr::createLE(Start, Index));
    return Result;
  }

  if (auto const *Cast = llvm::dyn_cast<XCastExpr>(T.get())) {
    XType const *To = Cast->getType();
    Handle<XTerm const> Operand = Cast->getOperand();
    XType const *From = Operand->getType();
    // Any cast to a pointer keeps its value, whatever it comes from. A cast from one integer kind
    // to the other matches no branch and gets no condition.
    if (isKind(To, XType::PointerTypeId) ||
        (isIntegerKind(To) && isKind(From, XType::PointerTypeId))) {
      Result.insert(XCmpExpr::createEQ(T, Operand));
    } else if (isIntegerKind(To) && isKind(From, XType::BooleanTypeId)) {
      Result.insert(
          XITEExpr::create(creator->typeManager.getBooleanType(), Operand,
                           XCmpExpr::createEQ(T, XIntConstant::create(1)),
                           XCmpExpr::createEQ(T, XIntConstant::create(0))));
    } else if (isKind(To, XType::BooleanTypeId) && isIntegerKind(From)) {
      XType const *Boolean = creator->typeManager.getBooleanType();
      // The truth value follows the operand: 5 makes the condition T, 0 makes it the negation of
      // T.
      Result.insert(XITEExpr::create(
          Boolean, XCmpExpr::createNEQ(Operand, XIntConstant::create(0)), T,
          XNot::create(Boolean, T)));
    }
    return Result;
  }

  if (auto const *Application = llvm::dyn_cast<XFunctionApp>(T.get())) {
    // The shape sought is a call whose callee is itself read from memory: an array access based on
    // an application of "Deref". The name of the first argument of that application then
    // identifies the function called.
    auto const *Function =
        llvm::dyn_cast<XArrayAccess>(Application->getFunction().get());
    if (!Function)
      return Result;
    auto const *Dereference =
        llvm::dyn_cast_or_null<XFunctionApp>(Function->getBase().get());
    if (!Dereference || Dereference->getNumArguments() < 1)
      return Result;
    auto const *Symbol =
        llvm::dyn_cast<XVariable>(Dereference->getFunction().get());
    if (!Symbol || Symbol->getName(false, false) != "Deref")
      return Result;
    int Position = inputStreamArgument(
        Dereference->getArguments()[0]->getName(false, false));
    // A negative position means no stream argument. It must be tested before the conversion to
    // unsigned; position 1 with a single argument is rejected by the second test.
    if (Position < 0 || Application->getNumArguments() <= unsigned(Position))
      return Result;
    Handle<XTerm const> Pointer =
        creator->getInputStreamPointer(Application->getArguments()[Position]);
    Result.insert(XCmpExpr::createGE(
        XArrayAccessLoaded::create(creator->typeManager.getIntegerType(),
                                   Pointer, Application->getMemoryState()),
        XIntConstant::create(0)));
    return Result;
  }
  return Result;
}

// Only terms cached at the time of the call contribute, so the values of the path have to be
// translated before this runs.
void Translator::registerShadowConditionSet(Handle<XConditionSet> Conditions) {
  // The cache is keyed by address; visit its terms in creation order so
  // that which of two equal conditions stays does not vary between runs.
  std::vector<Handle<XTerm const>> Terms;
  for (auto const &Entry : cache)
    if (Entry.second)
      Terms.push_back(Entry.second);
  std::sort(Terms.begin(), Terms.end());
  XLoadedResolver2 Resolver;
  for (Handle<XTerm const> const &Term : Terms)
    for (Handle<XTerm const> const &Condition : getShadowConditions(Term))
      // A load whose state is gone resolves to nothing; drop the condition.
      if (Handle<XTerm const> Resolved = Resolver.apply(Condition))
        Conditions->insert(Resolved);
}
