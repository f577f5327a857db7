//===- ValueTranslation.cpp - LLVM values and instructions to terms -------===//
//
// Values the rules cannot express never fail the translation: they become
// variables, by default the instruction's local variable at a location of
// its own block, so that paths are cut there.
//
//===----------------------------------------------------------------------===//

#include "frontend/LLVMToXTermTranslator.h"

#include "common/MirzelConfig.h"
#include "frontend/InputStreams.h"
#include "frontend/IntegerReadings.h"
#include "frontend/LLVMXControlLocationCreator.h"
#include "frontend/LLVMXPathTranslator.h"
#include "frontend/MemoryWrites.h"
#include "frontend/SimpleBackwardSubstitutor.h"
#include "frontend/ValueLabels.h"
#include "library/terms/PrintedNames.h"
#include "library/terms/XTerms.h"

#include "preprocessing/AddressLayout.h"
#include "preprocessing/BlockInfo.h"
#include "llvm/ADT/APFloat.h"
#include "llvm/Analysis/LoopInfo.h"
#include "llvm/IR/Constants.h"
#include "llvm/IR/DataLayout.h"
#include "llvm/IR/GlobalAlias.h"
#include "llvm/IR/GlobalVariable.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/LLVMContext.h"
#include "llvm/IR/Module.h"
#include "llvm/IR/Operator.h"
#include "llvm/Support/raw_ostream.h"

#include <list>
#include <set>
#include <vector>

using namespace mirzel::library;

namespace mirzel {
namespace LLVMInterface {

typedef LLVMXProgramCreator2::LLVMToXTermTranslator Translator;

namespace {

/// Kinds of the cast table's rows and columns.
enum class CastKind { Integer, Real, Boolean, Pointer, Other };

CastKind castKindOf(XType const *T) {
  if (!T)
    return CastKind::Other;
  switch (T->getSubClassId()) {
  case XType::IntegerTypeId:
  case XType::UnsignedIntegerTypeId:
    return CastKind::Integer;
  case XType::RealTypeId:
    return CastKind::Real;
  case XType::BooleanTypeId:
    return CastKind::Boolean;
  case XType::PointerTypeId:
    return CastKind::Pointer;
  default:
    return CastKind::Other;
  }
}

/// Whether a cast to Result of an operand of kind Operand stays a cast term;
/// otherwise the operand's term is the result.
bool keepsCast(CastKind Result, CastKind Operand) {
  switch (Result) {
  case CastKind::Pointer:
    return Operand == CastKind::Integer || Operand == CastKind::Pointer;
  case CastKind::Integer:
    return Operand == CastKind::Real || Operand == CastKind::Boolean ||
           Operand == CastKind::Pointer;
  case CastKind::Real:
  case CastKind::Boolean:
    return Operand == CastKind::Integer;
  case CastKind::Other:
    return false;
  }
  return false;
}

} // namespace

Translator::~LLVMToXTermTranslator() = default;

bool Translator::addToCache(llvm::Value const *V, Handle<XTerm const> T) {
  return cache.insert(std::make_pair(V, T)).second;
}

Handle<XMemoryState> Translator::getMemoryState() {
  return creator->initialMemoryState;
}

Handle<XMemoryState>
Translator::getMemoryState(llvm::Instruction const *) const {
  return creator->initialMemoryState;
}

bool Translator::isInMemory(Handle<XTerm const> T) {
  return getMemoryState()->isInMemory(T);
}

Handle<XVariable const> Translator::freshVariable(llvm::Value const *V,
                                                  std::string Name,
                                                  bool WholeName) {
  return creator->startLocationCreator->getFreshVariable(
      creator->translateType(V), std::move(Name), WholeName);
}

void Translator::giveMemoryObject(Handle<XVariable const> P) {
  auto const *Type = llvm::cast<XPointerType>(P->getType());
  Handle<XTerm const> Array =
      XFunctionApp::create(creator->memoryManager->getDerefFunction(Type), P);
  Handle<XArrayAccess const> Element =
      XArrayAccess::create(Type->getPointee(), Array, XIntConstant::create(0));
  creator->initialMemoryState->insert(P, Element);
}

Handle<XTerm const> Translator::_translate(llvm::Value const *V) {
  if (auto const *I = llvm::dyn_cast<llvm::Instruction>(V))
    return _translateInstruction(I);
  if (llvm::isa<llvm::Argument>(V) || llvm::isa<llvm::Function>(V) ||
      llvm::isa<llvm::GlobalAlias>(V) || llvm::isa<llvm::GlobalVariable>(V))
    return _translateGlobalValue(V);
  // Poison is an undefined value too.
  if (llvm::isa<llvm::UndefValue>(V))
    return freshVariable(V, "UndefValue");
  if (llvm::isa<llvm::ConstantPointerNull>(V))
    return creator->startLocationCreator->getNullPointerVariable(
        creator->translateType(V));
  if (auto const *C = llvm::dyn_cast<llvm::ConstantInt>(V)) {
    if (C->getBitWidth() == 1)
      return XBoolConstant::create(!C->isZero());
    if (ValueLabels::isWideConstant(C))
      return freshVariable(
          V, creator->valueLabels().labelOf(C, creator->function));
    return XIntConstant::create(C->getSExtValue());
  }
  if (auto const *C = llvm::dyn_cast<llvm::ConstantFP>(V)) {
    llvm::APFloat Value = C->getValueAPF();
    if (&Value.getSemantics() != &llvm::APFloat::IEEEdouble()) {
      bool LosesInfo = false;
      Value.convert(llvm::APFloat::IEEEdouble(),
                    llvm::APFloat::rmNearestTiesToEven, &LosesInfo);
    }
    return XRealConstant::create(Value.convertToDouble(), V);
  }
  if (auto const *E = llvm::dyn_cast<llvm::ConstantExpr>(V)) {
    if (Handle<XTerm const> Placed =
            translatePlacedAddress(E, creator->translateType(E)))
      return Placed;
    if (E->getOpcode() == llvm::Instruction::GetElementPtr)
      return translateGetElementPtr(E, creator->translateType(E));
    if (E->isCast())
      return XCastExpr::create(creator->translateType(E),
                               translate(E->getOperand(0)));
    llvm::errs() << "unknown llvm operator: " << *V << "\n";
    llvm::errs() << "opcode: " << E->getOpcodeName() << "\n";
  }
  llvm::errs() << "unknown llvm value: " << *V << "\n";
  Handle<XVariable const> Unknown = freshVariable(V, "UnkownValue");
  if (Unknown->getType() && llvm::isa<XPointerType>(Unknown->getType()))
    giveMemoryObject(Unknown);
  return Unknown;
}

Handle<XVariable const>
Translator::_translateGlobalValue(llvm::Value const *V) {
  XType const *T = creator->translateType(V);
  if (!T || !llvm::isa<XPointerType>(T))
    return freshVariable(V, V->hasName()
                                ? V->getName().str()
                                : std::string("_fnctargumentOrGlbValue_"));
  std::string Name = V->getName().str();
  // A global keeps its whole LLVM name: the statics of a function are
  // "f.lo" and "f.hi", which must not both print as "f".
  bool Global = llvm::isa<llvm::GlobalValue>(V);
  if (!Global)
    Name = Name.substr(0, Name.find('.'));
  Handle<XVariable const> P = freshVariable(V, Name, Global);
  giveMemoryObject(P);
  return P;
}

Handle<XTerm const> Translator::translateGetElementPtr(llvm::User const *GEP,
                                                       XType const *T) {
  Handle<XTerm const> Base = translate(GEP->getOperand(0));
  if (!Base || !Base->getType() || !llvm::isa<XPointerType>(Base->getType()))
    return Handle<XTerm const>();
  std::list<Handle<XTerm const>> Further;
  for (unsigned Index = 2; Index < GEP->getNumOperands(); ++Index)
    Further.push_back(translate(GEP->getOperand(Index)));
  Handle<XTerm const> First = translate(GEP->getOperand(1));
  for (Handle<XTerm const> const &Term : Further)
    if (!Term)
      return Handle<XTerm const>();
  if (!First)
    return Handle<XTerm const>();
  return XGetElementPtr::create(T, Base, First, Further);
}

Handle<XTerm const>
Translator::translatePlacedAddress(llvm::Value const *Address, XType const *T) {
  using Place = LLVMPreprocessing::AddressLayout::Place;
  Place const &Where = creator->addressLayout().placeOf(Address);
  if (Where.kind != Place::Placed)
    return Handle<XTerm const>();
  XType const *Integer = creator->typeManager.getIntegerType();
  // A global that its initialiser lays out otherwise than its C type has
  // its cells named through the cast to that type, as the program reads it.
  llvm::Value const *From = Where.start;
  if (auto const *G = llvm::dyn_cast<llvm::GlobalVariable>(From))
    From = LLVMPreprocessing::AddressLayout::declaredViewOf(G);
  Handle<XTerm const> Start = translate(From);
  bool Translated = Start && Start->getType() &&
                    llvm::isa<XPointerType>(Start->getType());
  // Each index as the sum of its constant and its values times factors.
  std::vector<Handle<XTerm const>> Indices;
  for (auto const &Index : Where.indices) {
    std::vector<Handle<XTerm const>> Parts;
    for (auto const &Term : Index.terms) {
      Handle<XTerm const> Value = translate(Term.first);
      Translated = Translated && Value;
      if (Value && Term.second != 1)
        Value = XACExpr::createProd(Integer, XIntConstant::create(Term.second),
                                    Value);
      Parts.push_back(Value);
    }
    if (Index.constant != 0 || Parts.empty())
      Parts.push_back(XIntConstant::create(Index.constant));
    if (!Translated)
      break;
    Indices.push_back(Parts.size() == 1
                          ? Parts.front()
                          : XACExpr::create(Integer, XACExpr::SUM,
                                            Parts.begin(), Parts.end()));
  }
  // The address is not the cell its indices were written for: without a
  // term for its place it names memory of its own.
  if (!Translated) {
    Handle<XVariable const> Own = freshVariable(Address, "UnkownValue");
    if (Own->getType() && llvm::isa<XPointerType>(Own->getType()))
      giveMemoryObject(Own);
    return Own;
  }
  std::list<Handle<XTerm const>> Further(Indices.begin() + 1, Indices.end());
  return XGetElementPtr::create(T, Start, Indices.front(), Further);
}

Handle<XTerm const> Translator::translateCast(llvm::Instruction const *I,
                                              XType const *T) {
  // For an operand without a counterpart type (a vector bit-cast to an
  // integer), or without a term, the table has no cell to choose.
  if (LLVMXProgramCreator2::hasNoCounterpart(I->getOperand(0)->getType()))
    return creator->getUnkownValue(T, I);
  Handle<XTerm const> Operand = translate(I->getOperand(0));
  if (!Operand)
    return creator->getUnkownValue(T, I);
  if (Handle<XTerm const> Placed = translatePlacedAddress(I, T))
    return Placed;
  if (keepsCast(castKindOf(T), castKindOf(Operand->getType())))
    return XCastExpr::create(T, Operand);
  return Operand;
}

Handle<XTerm const> Translator::translateOperand(llvm::Value const *V,
                                                 bool Unsigned) {
  int64_t Value;
  auto const *C = llvm::dyn_cast<llvm::ConstantInt>(V);
  if (Unsigned && C && C->getBitWidth() > 1 && C->isNegative() &&
      IntegerReadings::unsignedValue(C, Value))
    return XIntConstant::create(Value);
  return translate(V);
}

Handle<XTerm const> Translator::translateCompare(llvm::Instruction const *I,
                                                 bool Unsigned) {
  auto const *Compare = llvm::cast<llvm::CmpInst>(I);
  XCmpExpr::OpCodes Op;
  switch (Compare->getPredicate()) {
  case llvm::CmpInst::ICMP_ULT:
  case llvm::CmpInst::ICMP_SLT:
  case llvm::CmpInst::FCMP_OLT:
  case llvm::CmpInst::FCMP_ULT:
    Op = XCmpExpr::LT;
    break;
  case llvm::CmpInst::ICMP_UGT:
  case llvm::CmpInst::ICMP_SGT:
  case llvm::CmpInst::FCMP_OGT:
  case llvm::CmpInst::FCMP_UGT:
    Op = XCmpExpr::GT;
    break;
  case llvm::CmpInst::ICMP_UGE:
  case llvm::CmpInst::ICMP_SGE:
  case llvm::CmpInst::FCMP_OGE:
  case llvm::CmpInst::FCMP_UGE:
    Op = XCmpExpr::GE;
    break;
  case llvm::CmpInst::ICMP_ULE:
  case llvm::CmpInst::ICMP_SLE:
  case llvm::CmpInst::FCMP_OLE:
  case llvm::CmpInst::FCMP_ULE:
    Op = XCmpExpr::LE;
    break;
  case llvm::CmpInst::ICMP_EQ:
  case llvm::CmpInst::FCMP_OEQ:
  case llvm::CmpInst::FCMP_UEQ:
    Op = XCmpExpr::EQ;
    break;
  case llvm::CmpInst::ICMP_NE:
  case llvm::CmpInst::FCMP_ONE:
  case llvm::CmpInst::FCMP_UNE:
    Op = XCmpExpr::NEQ;
    break;
  default:
    llvm::errs() << "unkown compare operator " << I->getOpcode() << "\n";
    return creator->getUnkownValue(creator->translateType(I), I);
  }
  // Rounding makes the integer reading of floats wrong.
  if (llvm::isa<llvm::FCmpInst>(Compare))
    return creator->getUnkownValue(creator->translateType(I), I);
  // Addresses read as integers add their indices as they are; where those
  // step over elements of other sizes, the difference is not the distance.
  if (I->getOperand(0)->getType()->isPointerTy() &&
      !creator->addressLayout().countInOneUnit(I->getOperand(0),
                                               I->getOperand(1)))
    return creator->getUnkownValue(creator->translateType(I), I);
  Handle<XTerm const> Right = translateOperand(I->getOperand(1), Unsigned);
  Handle<XTerm const> Left = translateOperand(I->getOperand(0), Unsigned);
  if (!Left || !Right)
    return Handle<XTerm const>();
  return XCmpExpr::create(Op, Left, Right);
}

Handle<XTerm const>
Translator::valueAfterEarlierStores(llvm::LoadInst const *Load,
                                    XType const *T) {
  MirzelConfig const *Config = getMirzelConfig();
  if (Config->disableMemoryUpdate)
    return Handle<XTerm const>();
  // Per loop nest the memory on entry to the nest is an input.
  bool PerNest = !Config->enableBackwardSubstitution;
  llvm::Value const *Pointer = Load->getPointerOperand();
  MemoryWrites &Memory = creator->memoryWrites();
  MemoryWrites::WriteSet const &Writes = Memory.writesTo(Load);

  if (PerNest)
    return valueBeforeNest(Load, T, Writes);

  // The registered loop nest around the load, if any: its own writes are
  // the slice's concern, those before it (or in an earlier nest) are not.
  llvm::Loop const *Nest = nullptr;
  for (llvm::BasicBlock const *Header : creator->outermostHeaders) {
    llvm::Loop const *L = creator->loopsByHeader[Header];
    if (L && L->contains(Load->getParent()))
      Nest = L;
  }
  bool InLoops = Nest != nullptr;
  bool Reached = false;
  for (llvm::Instruction const *Store : Writes) {
    if (Nest && Nest->contains(Store->getParent()))
      continue;
    if (Memory.canReach(Store, Load)) {
      Reached = true;
      break;
    }
  }
  // Memory read before the loops is its value on entry. The data-flow
  // method, though, reads memory as what it holds while the loops run: for
  // it a read that a write may follow before the loops start is unknown.
  bool DataFlowMayRun =
      !Config->useBoundMethod3 &&
      (!Config->useOldBoundMethod || Config->dataFlowFallback);
  if (!Reached)
    return InLoops || !DataFlowMayRun ? Handle<XTerm const>()
                                       : valueBeforeNest(Load, T, Writes);
  // No variable of a loop header holds what a store before the loops
  // wrote, and the read here would take the memory on entry.
  if (InLoops)
    return creator->getUnkownValue(T, Load);

  // Back from the load along blocks of a single predecessor: the first
  // store met is the last one run before the load on every way to it.
  llvm::BasicBlock const *Block = Load->getParent();
  llvm::Instruction const *Before = Load;
  std::set<llvm::BasicBlock const *> Visited{Block};
  while (true) {
    for (llvm::Instruction const *I = Before->getPrevNode(); I;
         I = I->getPrevNode()) {
      if (!Writes.count(I))
        continue;
      auto const *Store = llvm::dyn_cast<llvm::StoreInst>(I);
      if (Store && Store->getPointerOperand() == Pointer &&
          Store->getValueOperand()->getType() == Load->getType())
        if (Handle<XTerm const> Value = creator->storedTerm(
                Store, translate(Store->getValueOperand())))
          return Value;
      return creator->getUnkownValue(T, Load);
    }
    llvm::BasicBlock const *Predecessor = Block->getSinglePredecessor();
    if (!Predecessor) {
      // At the entry no store came first: a reachable store was only a
      // conservative guess.
      if (Block == &Block->getParent()->getEntryBlock())
        return Handle<XTerm const>();
      return creator->getUnkownValue(T, Load);
    }
    if (!Visited.insert(Predecessor).second)
      return creator->getUnkownValue(T, Load);
    Block = Predecessor;
    Before = nullptr;
    if (!Block->empty())
      Before = &Block->back();
    if (!Before)
      return creator->getUnkownValue(T, Load);
  }
}

Handle<XTerm const>
Translator::valueBeforeNest(llvm::LoadInst const *Load, XType const *T,
                            std::set<llvm::Instruction const *> const &Writes) {
  // A read inside the nest is the nest's own concern.
  if (creator->loopBlocks.count(Load->getParent()))
    return Handle<XTerm const>();
  // A read before the nest takes the memory at the nest's entry, unless a
  // write can come between the two (k = g; g = 5; loop over k).
  MemoryWrites &Memory = creator->memoryWrites();
  for (llvm::Instruction const *Write : Writes) {
    if (creator->loopBlocks.count(Write->getParent()) ||
        !Memory.canReach(Load, Write))
      continue;
    for (llvm::BasicBlock const *Header : creator->outermostHeaders)
      if (Memory.canReach(Write, &Header->front()))
        return creator->getUnkownValue(T, Load);
  }
  return Handle<XTerm const>();
}

Handle<XTerm const> Translator::translateLoad(llvm::Instruction const *I,
                                              XType const *T) {
  auto const *Load = llvm::cast<llvm::LoadInst>(I);
  // A call or an atomic operation may have given the memory a new value
  // that no memory state holds, as a call does to its own result; a
  // volatile or atomic object may change by itself; so may a write of the
  // load's own loop nest that its paths do not see.
  if (creator->readsUnknownValue(Load) || creator->isWrittenInOwnNest(Load))
    return creator->getUnkownValue(T, I);
  // Memory declared unsigned may hold a value beyond the signed range, which
  // a signed read turns negative, while the memory's term (and a value
  // stored there) names the unsigned value; memory whose declaration is not
  // known may be either. Such a read is a value of its own, the one the
  // program goes on with.
  if (!creator->readsMemoryAsDeclared(Load))
    return creator->getUnkownValue(T, I);
  // So is a read through a pointer of another type that reaches no cell of
  // the type it reads in the memory's own layout.
  if (!creator->namesCellItReaches(Load->getPointerOperand()))
    return creator->getUnkownValue(T, I);
  if (Handle<XTerm const> Stored = valueAfterEarlierStores(Load, T))
    return Stored;
  llvm::Value const *Pointer = Load->getPointerOperand();
  if (getMirzelConfig()->disableDS) {
    // Only memory whose address is known on entry is read; anything else is
    // an unknown value.
    LLVMXProgramCreator2::SimpleBackwardSubstitutor Screen(creator, false);
    Handle<XTerm const> Address;
    try {
      Address = Screen.translate(Pointer);
    } catch (
        LLVMXProgramCreator2::SimpleBackwardSubstitutor::UndefinedTermException
            *E) {
      delete E;
      return creator->getUnkownValue(T, I);
    }
    IsDefined Defined(creator->startLocationCreator->location, nullptr, false,
                      creator->shadowEnvironment);
    if (!Address || !Defined.check(Address))
      return creator->getUnkownValue(T, I);
  }
  Handle<XTerm const> Address = translate(Pointer);
  Handle<XMemoryState> State = getMemoryState(I);
  if (!Address || !Address->getType() ||
      !llvm::isa<XPointerType>(Address->getType()))
    return Handle<XTerm const>();
  Handle<XMemoryObject const> Object = State->dereference(Address);
  if (!Object)
    return Handle<XTerm const>();
  if (llvm::isa<XVariable>(Object.get()))
    return XVariableLoaded::create(T, Address, State);
  if (llvm::isa<XArrayAccess>(Object.get()))
    return XArrayAccessLoaded::create(T, Address, State);
  if (llvm::isa<XTupleAccess>(Object.get()))
    return XTupleAccessLoaded::create(T, Address, State);
  return Handle<XTerm const>();
}

Handle<XTerm const> Translator::translateCall(llvm::Instruction const *I,
                                              XType const *T) {
  if (getMirzelConfig()->disableFunctions)
    return creator->getUnkownValue(T, I);
  auto const *Call = llvm::cast<llvm::CallBase>(I);
  // An application is one value for the same arguments wherever the call
  // runs, so a call whose result may depend on memory the function changes
  // is a value of its own. An input function is modelled by the input left
  // in its stream instead.
  llvm::StringRef Name =
      Call->getCalledOperand()->stripPointerCasts()->getName();
  if (inputStreamArgument(Name) < 0 && creator->callResultMayChange(Call))
    return creator->getUnkownValue(T, I);
  Handle<XTerm const> Callee = translate(Call->getCalledOperand());
  Handle<XMemoryState> State = getMemoryState(I);
  auto const *CalleeType =
      Callee ? llvm::dyn_cast_or_null<XPointerType>(Callee->getType())
             : nullptr;
  auto const *FunctionType =
      CalleeType
          ? llvm::dyn_cast_or_null<XFunctionType>(CalleeType->getPointee())
          : nullptr;
  // A callee that is no pointer to a function has nothing to apply.
  if (!FunctionType)
    return creator->getUnkownValue(T, I);
  Handle<XTerm const> Function =
      XArrayAccessLoaded::create(FunctionType, Callee, State);
  unsigned Declared = FunctionType->getArgumentTypes().size();
  unsigned Actual = Call->arg_size();
  std::vector<Handle<XTerm const>> Arguments;
  for (unsigned Index = 0; Index < Actual && Index < Declared; ++Index) {
    Handle<XTerm const> Argument = translate(Call->getArgOperand(Index));
    if (!Argument)
      return Handle<XTerm const>();
    Arguments.push_back(Argument);
  }
  Handle<XTerm const> Result = XFunctionApp::create(
      Function, Arguments.begin(), Arguments.end(), getMemoryState(I));
  for (unsigned Index = Declared; Index < Actual; ++Index) {
    Handle<XTerm const> Argument = translate(Call->getArgOperand(Index));
    if (!Argument)
      return Handle<XTerm const>();
    Handle<XVariable const> Fold = creator->getAdditionalArgumentFunction(
        FunctionType->getResultType(), Argument->getType());
    std::vector<Handle<XTerm const>> Pair{Result, Argument};
    Result =
        XFunctionApp::create(Fold, Pair.begin(), Pair.end(), getMemoryState(I));
  }
  return Result;
}

Handle<XTerm const>
Translator::_translateInstruction(llvm::Instruction const *I) {
  // No value to translate: markers are not calls.
  if (isMarkerIntrinsic(I))
    return Handle<XTerm const>();
  MirzelConfig const *Config = getMirzelConfig();
  if (Config->debugLevel > 2)
    llvm::outs() << "adding instruction:\n" << *I << "\n";
  XType const *T = creator->translateType(I);
  // The rules build scalar terms; a value without a counterpart type (a
  // vector, a token) takes the fallback of unknown instructions instead. 0 is
  // no opcode.
  bool NoRule = LLVMXProgramCreator2::hasNoCounterpart(I->getType());

  // The rules of operations that read their operands modulo 2^w, and of
  // floating-point comparisons and conversions to integers, hold only where
  // the terms are the values read; elsewhere the value is unknown.
  IntegerReadings::Reading Reading =
      NoRule ? IntegerReadings::Reading::Signed
             : creator->integerReadings().exactReading(I);
  // A floating-point comparison goes on to its predicate's message.
  if (Reading == IntegerReadings::Reading::None &&
      !llvm::isa<llvm::FCmpInst>(I))
    return creator->getUnkownValue(T, I);
  bool Unsigned = Reading == IntegerReadings::Reading::Unsigned;

  auto binaryOperands = [&](Handle<XTerm const> &Left,
                            Handle<XTerm const> &Right) {
    Left = translateOperand(I->getOperand(0), Unsigned);
    Right = translateOperand(I->getOperand(1), Unsigned);
    return Left && Right;
  };
  auto binary = [&](XBinaryOpExpr::OpCodes Op) -> Handle<XTerm const> {
    Handle<XTerm const> Left, Right;
    if (!binaryOperands(Left, Right))
      return Handle<XTerm const>();
    return XBinaryOpExpr::create(T, Op, Left, Right, XBinaryOpExpr::NONE);
  };
  auto associative = [&](XACExpr::OpCodes Op) -> Handle<XTerm const> {
    Handle<XTerm const> Left, Right;
    if (!binaryOperands(Left, Right))
      return Handle<XTerm const>();
    std::vector<Handle<XTerm const>> Operands{Left, Right};
    return XACExpr::create(T, Op, Operands.begin(), Operands.end());
  };
  auto logical = [&](XACIExpr::OpCodes Op) -> Handle<XTerm const> {
    Handle<XTerm const> Left, Right;
    if (!binaryOperands(Left, Right))
      return Handle<XTerm const>();
    std::vector<Handle<XTerm const>> Operands{Left, Right};
    return XACIExpr::create(T, Op, Operands.begin(), Operands.end());
  };

  Handle<XTerm const> Result;
  switch (NoRule ? 0u : I->getOpcode()) {
  case llvm::Instruction::Add:
  case llvm::Instruction::FAdd:
    Result = associative(XACExpr::SUM);
    break;
  case llvm::Instruction::Mul:
  case llvm::Instruction::FMul:
    Result = associative(XACExpr::PROD);
    break;
  case llvm::Instruction::Sub:
  case llvm::Instruction::FSub:
    Result = binary(XBinaryOpExpr::DIFF);
    break;
  case llvm::Instruction::And:
    Result = logical(XACIExpr::AND);
    break;
  case llvm::Instruction::Or:
    Result = logical(XACIExpr::OR);
    break;
  case llvm::Instruction::UDiv:
  case llvm::Instruction::SDiv:
  case llvm::Instruction::FDiv:
    Result = binary(XBinaryOpExpr::DIV);
    break;
  case llvm::Instruction::URem:
  case llvm::Instruction::SRem:
  case llvm::Instruction::FRem:
    Result = binary(XBinaryOpExpr::REM);
    break;
  case llvm::Instruction::Xor:
    Result = binary(XBinaryOpExpr::XOR);
    break;
  case llvm::Instruction::Shl:
    Result = binary(XBinaryOpExpr::SHL);
    break;
  case llvm::Instruction::LShr:
  case llvm::Instruction::AShr:
    Result = binary(XBinaryOpExpr::SHR);
    break;
  case llvm::Instruction::FNeg:
    if (Handle<XTerm const> Operand = translate(I->getOperand(0)))
      Result = XNegate::create(T, Operand);
    break;
  case llvm::Instruction::Freeze:
    Result = translate(I->getOperand(0));
    break;
  case llvm::Instruction::ICmp:
  case llvm::Instruction::FCmp:
    Result = translateCompare(I, Unsigned);
    break;
  case llvm::Instruction::Trunc:
  case llvm::Instruction::ZExt:
  case llvm::Instruction::SExt:
  case llvm::Instruction::FPToUI:
  case llvm::Instruction::FPToSI:
  case llvm::Instruction::UIToFP:
  case llvm::Instruction::SIToFP:
  case llvm::Instruction::FPTrunc:
  case llvm::Instruction::FPExt:
  case llvm::Instruction::PtrToInt:
  case llvm::Instruction::IntToPtr:
  case llvm::Instruction::BitCast:
  case llvm::Instruction::AddrSpaceCast:
    Result = translateCast(I, T);
    break;
  case llvm::Instruction::Select: {
    Handle<XTerm const> Otherwise = translate(I->getOperand(2));
    Handle<XTerm const> Then = translate(I->getOperand(1));
    Handle<XTerm const> Condition = translate(I->getOperand(0));
    if (Condition && Then && Otherwise)
      Result = XITEExpr::create(T, Condition, Then, Otherwise);
    break;
  }
  case llvm::Instruction::GetElementPtr: {
    Handle<XTerm const> Base = translate(I->getOperand(0));
    if (!Base || !Base->getType() || !llvm::isa<XPointerType>(Base->getType()))
      Result = creator->getUnkownValue(T, I);
    else if (!(Result = translatePlacedAddress(I, T)))
      Result = translateGetElementPtr(I, T);
    break;
  }
  case llvm::Instruction::Load:
    Result = translateLoad(I, T);
    break;
  case llvm::Instruction::Call:
  case llvm::Instruction::Invoke:
    Result = translateCall(I, T);
    break;
  case llvm::Instruction::Alloca:
  case llvm::Instruction::Store:
  case llvm::Instruction::ExtractValue:
  case llvm::Instruction::InsertValue:
    Result = creator->getUnkownValue(T, I);
    break;
  default:
    // Also callbr and the funclet instructions.
    Result = creator->getUnkownValue(T, I);
    llvm::errs() << "unkown instruction2:\n" << *I << "\n";
    break;
  }

  if (!Result) {
    llvm::outs() << "NULL: " << *I << "\n";
    return Result;
  }
  if (Config->debugLevel > 2)
    llvm::outs() << "finished instruction value \n" << *I << "\n";
  return Result;
}

//===----------------------------------------------------------------------===//
// Backward substitution
//===----------------------------------------------------------------------===//

Handle<XTerm const> LLVMXProgramCreator2::SimpleBackwardSubstitutor::translate(
    llvm::Value const *V) {
  auto Found = cache.find(V);
  if (Found != cache.end())
    return Found->second;
  if (auto const *Phi = llvm::dyn_cast<llvm::PHINode>(V)) {
    Handle<LLVMXControlLocationCreator> Location =
        creator->getXControlLocationCreator(Phi->getParent());
    if (!Location) {
      if (!mayCreateLocations)
        throw new UndefinedTermException();
      Location = creator->registerAndConnectOnDemand(Phi->getParent());
    }
    Location->registerVariable(Phi);
    return Location->registerAndGetVariable(Phi, false);
  }
  Handle<XTerm const> Result = _translate(V);
  addToCache(V, Result);
  return Result;
}

//===----------------------------------------------------------------------===//
// Variables for values without a rule
//===----------------------------------------------------------------------===//

Handle<XVariable const>
LLVMXProgramCreator2::getUnkownValue(XType const *T,
                                     llvm::Instruction const *I) {
  if (getMirzelConfig()->soundHandlingOfUnkownValues)
    return getLocalVariable(I);
  return XVariable::create(T, true, "unkown");
}

Handle<XTerm const>
LLVMXProgramCreator2::storedTerm(llvm::StoreInst const *Store,
                                 Handle<XTerm const> const &Value) {
  llvm::Value const *Stored = Store->getValueOperand();
  llvm::Type const *T = Stored->getType();
  // The readings are those of the function being translated.
  if (!Value || !T->isIntegerTy() || T->getIntegerBitWidth() == 1 ||
      Store->getFunction() != function)
    return Value;
  IntegerReadings const &Readings = integerReadings();
  bool Unsigned = isUnsignedMemory(Store->getPointerOperand(), T);
  if (!Unsigned && Readings.readsSigned(Stored))
    return Value;
  if (!Unsigned || !Readings.readsUnsigned(Stored))
    return getUnkownValue(translateType(Stored), Store);
  // A negative constant is read back at its unsigned value.
  int64_t Read;
  auto const *C = llvm::dyn_cast<llvm::ConstantInt>(Stored);
  if (C && C->isNegative() && IntegerReadings::unsignedValue(C, Read))
    return XIntConstant::create(Read);
  return Value;
}

Handle<XVariable const>
LLVMXProgramCreator2::getLocalVariable(llvm::Instruction const *I) {
  Handle<LLVMXControlLocationCreator> Location =
      getXControlLocationCreator(I->getParent());
  if (!Location)
    Location = registerAndConnectOnDemand(I->getParent());
  return Location->registerAndGetVariable(I, true);
}

Handle<XTerm const>
LLVMXProgramCreator2::getNewValue(llvm::Instruction const *I,
                                  llvm::Value const *V) {
  auto &ForCall = newValues[I];
  auto Found = ForCall.find(V);
  if (Found != ForCall.end() && Found->second)
    return Found->second;
  Handle<LLVMXControlLocationCreator> Location =
      getXControlLocationCreator(I->getParent());
  if (!Location)
    Location = registerAndConnectOnDemand(I->getParent());
  auto const *Pointer = llvm::dyn_cast_or_null<XPointerType>(translateType(V));
  Handle<XVariable const> Value = XVariable::create(
      Pointer ? Pointer->getPointee() : nullptr, false, std::string());
  Location->location->localVariables.insert(Value);
  program->addVariable(Location->location, Value);
  ForCall[V] = Value;
  return Value;
}

Handle<XTerm const>
LLVMXProgramCreator2::getInputLeftAfter(llvm::Instruction const *I,
                                        llvm::Value const *Stream) {
  Handle<XTerm const> &Value = inputLeftAfterCalls[std::make_pair(I, Stream)];
  if (Value)
    return Value;
  Handle<LLVMXControlLocationCreator> Location =
      getXControlLocationCreator(I->getParent());
  if (!Location)
    Location = registerAndConnectOnDemand(I->getParent());
  // Named after the stream and the call: "inputStream_f_rewind_11". Two
  // pairs can join to one name ("a_b" and "rewind_10", "a" and
  // "b_rewind_10"), and a parameter can have it: such a name is ranked.
  std::string StreamName;
  if (auto const *Instruction = llvm::dyn_cast<llvm::Instruction>(Stream))
    StreamName = valueLabels().labelOf(Instruction);
  else
    StreamName = printedVariableName(Stream->getName().str());
  Handle<XVariable const> Left = XVariable::create(
      typeManager.getIntegerType(), false,
      valueLabels().nameOfOwnValue(I->getFunction(),
                                   "inputStream_" + StreamName + "_" +
                                       valueLabels().labelOf(I)));
  Location->location->localVariables.insert(Left);
  program->addVariable(Location->location, Left);
  Value = Left;
  return Value;
}

} // namespace LLVMInterface
} // namespace mirzel
