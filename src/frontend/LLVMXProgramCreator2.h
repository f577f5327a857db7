//===- LLVMXProgramCreator2.h - The front end of one analysis ---*- C++ -*-===//
//
// The front-end object turns the loop nests of one LLVM function into an
// XProgram: it registers the loops, makes a control location for every
// block where paths start or end, translates LLVM types and values into
// terms, and computes the program with a retry ladder that slices harder
// while the enumeration yields too many paths.
//
//===----------------------------------------------------------------------===//

#ifndef MIRZEL_FRONTEND_LLVMXPROGRAMCREATOR2_H
#define MIRZEL_FRONTEND_LLVMXPROGRAMCREATOR2_H

#include "frontend/InputStreams.h"
#include "library/program/XControlLocationOrder.h"
#include "library/program/XProgram.h"
#include "library/terms/Handle.h"
#include "library/terms/XMemory.h"
#include "library/terms/XTerm.h"
#include "library/terms/XTypes.h"
#include "library/terms/XVariable.h"

#include "llvm/Support/GenericDomTree.h"

#include <ctime>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace llvm {
class AliasSetTracker;
class BasicBlock;
class CallBase;
class Function;
class Instruction;
class LoadInst;
class Loop;
class MemoryLocation;
class StoreInst;
class StructType;
class Type;
class User;
class Value;
} // namespace llvm

namespace mirzel {
class MirzelResult;
class MyPostDominanceFrontier;
namespace LLVMPreprocessing {
class AddressLayout;
class CollectMetadata;
class DeclaredMemory;
} // namespace LLVMPreprocessing
namespace library {
class SMTContextManager;
} // namespace library

namespace LLVMInterface {
class ValueLabels;

/// The name of the structure type that V's printed form names ("node" for
/// a value printed with the type %struct.node*), or the empty string.
std::string getStructureName(llvm::Value const *V);

/// One analysis' front end. It owns the control-location creators (the
/// locations themselves belong to the program) and the translation caches,
/// and refers to the analyses of the function it was built for.
class IntegerReadings;
class MemoryWrites;

class LLVMXProgramCreator2 {
public:
  class LLVMXControlLocationCreator;
  class LLVMXConnector;
  class LLVMXPathTranslator;
  class XModRefInfo;
  class LLVMToXTermTranslator;
  class SimpleBackwardSubstitutor;
  class TypeCache;
  class DefaultTypeCache;
  class UnsignedTypeCache;

  /// Orders creators so that a location whose block another's block
  /// dominates comes first: inner loop headers before the headers around
  /// them, the function entry last.
  class cmpXControlLocationCreator {
  public:
    bool operator()(Handle<LLVMXControlLocationCreator const> Left,
                    Handle<LLVMXControlLocationCreator const> Right) const;
  };

  typedef llvm::DominatorTreeBase<llvm::BasicBlock, false> DominatorTreeType;
  typedef llvm::DominatorTreeBase<llvm::BasicBlock, true> PostDominatorTreeType;

  LLVMXProgramCreator2(DominatorTreeType &DominatorTree,
                       MyPostDominanceFrontier &PostDominanceFrontier,
                       PostDominatorTreeType &PostDominatorTree,
                       library::XTypeManager &TypeManager,
                       Handle<library::XMemoryState> InitialMemoryState,
                       Handle<library::XMemoryManager> MemoryManager,
                       library::SMTContextManager &ContextManager,
                       llvm::AliasSetTracker &AliasSetTracker,
                       MirzelResult *Result, llvm::Function const *Function,
                       LLVMPreprocessing::CollectMetadata *Metadata);
  ~LLVMXProgramCreator2();
  LLVMXProgramCreator2(LLVMXProgramCreator2 const &) = delete;
  LLVMXProgramCreator2 &operator=(LLVMXProgramCreator2 const &) = delete;

  //===--------------------------------------------------------------------===//
  // Registration
  //===--------------------------------------------------------------------===//

  /// Registers the whole loop nest that contains Loop.
  void registerLoop(llvm::Loop const *Loop);
  /// Gives Loop's header a location and registers its sub-loops.
  void registerSubLoops(llvm::Loop const *Loop);
  /// The block's creator, made (with its location) on first request.
  Handle<LLVMXControlLocationCreator>
  registerAndGetXControlLocationCreator(llvm::BasicBlock const *Block);
  /// The block's creator or an empty handle; never creates one.
  Handle<LLVMXControlLocationCreator>
  getXControlLocationCreator(llvm::BasicBlock const *Block) const;
  /// The block's location or null; never creates one.
  library::XControlLocation const *
  getXControlLocation(llvm::BasicBlock const *Block) const;
  /// The connection from Source's location to Target's, made on first
  /// request (with path enumeration when WithPaths is set) and announced at
  /// the target. A template only so that the manager type nested in the
  /// connector, incomplete here, can be named; the one instance is made
  /// with the connector.
  template <class Connector = LLVMXConnector>
  Handle<typename Connector::LLVMXConnectionManager>
  _connect(llvm::BasicBlock const *Source, llvm::BasicBlock const *Target,
           bool WithPaths);
  /// A connection whose paths are enumerated; repeating it changes nothing.
  void addPaths(llvm::BasicBlock const *Source, llvm::BasicBlock const *Target);

  //===--------------------------------------------------------------------===//
  // Program computation
  //===--------------------------------------------------------------------===//

  /// Computes the program from the registered connections, retrying with
  /// harsher slicing while too many paths arise.
  void computeXProgram();
  /// The variant without loop-path enumeration: no retry ladder.
  void computeXProgram2();

  /// One pass over every connector of an attempt of the enumeration.
  typedef std::function<void()> AttemptPasses;
  /// Runs FirstAttempt; while an attempt throws
  /// LLVMXConnector::TooManyPathsException, changes the configuration by
  /// the next step of the ladder and runs Retry. An exception leaving the
  /// last step, and every other exception, propagates.
  /// EarlyCheckAtEntry is the value earlyPathConcistencyCheck had when the
  /// computation began; the last step puts it back.
  void runWithRetryLadder(AttemptPasses const &FirstAttempt,
                          AttemptPasses const &Retry, bool EarlyCheckAtEntry);

  //===--------------------------------------------------------------------===//
  // Types
  //===--------------------------------------------------------------------===//

  /// The type of V's term; the opaque type for an LLVM type without
  /// counterpart.
  library::XType const *translateType(llvm::Value const *V);
  /// Where the function's integer terms are the values its operations
  /// read; computed on the first request.
  IntegerReadings const &integerReadings();
  /// Whether the memory's term is the value Load reads. The term names the
  /// memory's value as its declaration gives it, unsigned memory at its
  /// unsigned value: so only where the source declares the memory, and
  /// declares it as Load's own type reads it (signed memory into a signed
  /// value, unsigned into an unsigned one). Elsewhere the read is a value
  /// of its own. Reads of other than integers always are the term.
  bool readsMemoryAsDeclared(llvm::LoadInst const *Load);
  /// Whether every integer, in memory too, is read signed: without unsigned
  /// integers, or in a module without debug information, which declares
  /// nothing (parameters are read so there as well).
  bool declaresNothingUnsigned() const;
  /// Whether Pointer points to memory declared unsigned, read as Read.
  bool isUnsignedMemory(llvm::Value const *Pointer, llvm::Type const *Read);
  /// The declarations of the memory that reads reach, made on demand.
  LLVMPreprocessing::DeclaredMemory &declaredMemory();
  /// Where addresses lie in the layouts of their memory, made on demand.
  LLVMPreprocessing::AddressLayout &addressLayout();
  /// Whether Pointer names a cell of the memory it reaches: it reads the
  /// memory in its own type, or another type's indices place it on a cell
  /// of the type it points to, and so does every pointer a choice or a
  /// store before the read may have put where it starts. A read through
  /// any other address is a value of its own.
  bool namesCellItReaches(llvm::Value const *Pointer);
  /// The labels of the instructions that stand for values of their own,
  /// made on demand.
  ValueLabels &valueLabels();
  /// The term Store leaves in its memory, Value being its value operand's:
  /// the loads read that memory signed, or unsigned where it is declared so,
  /// so where Value is not what such a read gives back (an unsigned value
  /// past the signed range, a sum that may wrap), the memory holds a value
  /// of its own, named after the store and its line.
  Handle<library::XTerm const>
  storedTerm(llvm::StoreInst const *Store,
             Handle<library::XTerm const> const &Value);
  /// Whether the rules of instructions build no term of type T (vectors,
  /// labels, metadata, tokens, the x86 special types): such a value is
  /// unknown. Of these only a fixed vector has a type, an array of its
  /// elements, so that memory holding one has a cell per element.
  static bool hasNoCounterpart(llvm::Type const *T);
  /// The type for an LLVM type, null where it has no counterpart. Visiting
  /// holds the compound types being expanded; Unsigned asks for the unsigned
  /// integer kind; Signature is set while a function type's parameters and
  /// result are expanded.
  library::XType const *
  determineType(llvm::Type const *T,
                std::map<llvm::Type const *, library::XType const *> &Visiting,
                bool Unsigned, bool Signature);
  /// determineType of a pointee, element, field, parameter or result: the
  /// opaque type where that gives none.
  library::XType const *determinePartType(
      llvm::Type const *T,
      std::map<llvm::Type const *, library::XType const *> &Visiting,
      bool Unsigned, bool Signature);
  /// The tuple type of S whose fields listed in UnsignedFields are
  /// unsigned integers.
  library::XType const *
  determineStructureType(llvm::StructType const *S,
                         std::set<unsigned> const *UnsignedFields);

  //===--------------------------------------------------------------------===//
  // Values
  //===--------------------------------------------------------------------===//

  /// The term for a value the translation cannot express.
  Handle<library::XVariable const> getUnkownValue(library::XType const *T,
                                                  llvm::Instruction const *I);
  /// I's local variable at the location of its own block, made on demand.
  Handle<library::XVariable const> getLocalVariable(llvm::Instruction const *I);
  /// The variable standing for the memory behind pointer V after the call I.
  Handle<library::XTerm const> getNewValue(llvm::Instruction const *I,
                                           llvm::Value const *V);
  /// The "AdditionalArgument" symbol folding an extra call argument of type
  /// Second into a result of type First; one per pair of types.
  Handle<library::XVariable const>
  getAdditionalArgumentFunction(library::XType const *First,
                                library::XType const *Second);
  /// The "LVarUpdate" symbol of a type; one per type.
  Handle<library::XVariable const>
  getLVarUpdateFunction(library::XType const *T);
  /// The heap-depth shadow of a pointer variable, made on first request.
  Handle<library::XTerm const>
  getPointer2HeapDepthProjection(Handle<library::XVariable const> Pointer);

  /// What the blocks of the registered loops may read and write; built on
  /// the first request, after every loop is registered.
  Handle<XModRefInfo const> getModRefInfo();
  /// What F's body may read and write; built once per function.
  Handle<XModRefInfo const> getModRefInfo(llvm::Function const *F);
  /// Whether Call may write memory at Location: LLVM's alias analysis and
  /// the callee's summary must both allow it.
  bool callMayWrite(llvm::CallBase const *Call,
                    llvm::MemoryLocation const &Location);
  /// Whether Call may return another result for the same arguments each
  /// time it runs in the function: its callee, or code it calls, may read
  /// memory that changes without a step of the function (see
  /// reachesChangingMemory), or memory that a write of the function (the
  /// call itself among them) may change.
  bool callResultMayChange(llvm::CallBase const *Call);
  /// Whether F, or any function it calls at any depth, may read memory that
  /// changes without a step of the program: it reads volatile or atomic
  /// memory (an atomic operation reads too) or calls code that is not known
  /// (a declaration, a body the linker may replace, a pointer), which may.
  /// Built once per function.
  bool reachesChangingMemory(llvm::Function const *F);
  /// The writes of the function that may reach each load; built on the
  /// first request.
  MemoryWrites &memoryWrites();
  /// Whether Load reads a value no memory state holds: it is volatile or
  /// atomic, or a call or another write of an unknown value to its memory
  /// can run before it.
  bool readsUnknownValue(llvm::LoadInst const *Load);
  /// Whether a write of Load's own loop nest other than a call may change
  /// what it reads while the paths do not see that write.
  bool isWrittenInOwnNest(llvm::LoadInst const *Load);
  /// The pointer to the remaining input of the stream Stream.
  Handle<library::XTerm>
  getInputStreamPointer(Handle<library::XTerm const> Stream);
  /// Whether the read Read lowers the input left in its stream: it takes
  /// input whenever it runs, and its stream operand names one stream on
  /// every pass of the loops around it (it is computed outside them).
  bool readLowersStream(llvm::CallBase const *Read);
  /// The stream operands of the reads of the registered loops that lower
  /// their streams, in the order of the function's blocks; made once.
  std::vector<llvm::Value const *> const &streamsLoweredInLoops();
  /// Whether a call of Block may put input back into a stream or move a
  /// stream's position (see StreamMoves).
  bool blockMovesStreams(llvm::BasicBlock const *Block);
  /// Whether some path leads from Block into a registered loop (a block of
  /// one does); made once, after every loop is registered.
  bool mayReachLoops(llvm::BasicBlock const *Block);
  /// The variable standing for the input left in Stream after the call I,
  /// which may have put input back or moved the position.
  Handle<library::XTerm const> getInputLeftAfter(llvm::Instruction const *I,
                                                 llvm::Value const *Stream);

  //===--------------------------------------------------------------------===//
  // Fields
  //===--------------------------------------------------------------------===//

  DominatorTreeType &dominatorTree;
  MyPostDominanceFrontier &postDominanceFrontier;
  PostDominatorTreeType &postDominatorTree;
  llvm::AliasSetTracker &aliasSetTracker;
  library::XTypeManager &typeManager;
  Handle<library::XMemoryState> initialMemoryState;
  Handle<library::XMemoryManager> memoryManager;
  library::SMTContextManager &contextManager;
  /// Not owned.
  MirzelResult *result;
  /// Owned.
  TypeCache *typeCache = nullptr;
  /// Memo of translateType; an entry is never replaced.
  std::map<llvm::Value const *, library::XType const *> valueTypes;
  /// Wall-clock seconds at construction; every time limit measures from it.
  long startTime;
  Handle<library::XProgram> program;
  /// The creator of the function's entry block.
  Handle<LLVMXControlLocationCreator> startLocationCreator;
  std::map<llvm::BasicBlock const *, Handle<LLVMXControlLocationCreator>>
      creatorsByBlock;
  library::XControlLocationMap<Handle<LLVMXControlLocationCreator>>
      creatorsByLocation;
  std::map<llvm::BasicBlock const *, llvm::Loop const *> loopsByHeader;
  /// The outermost header of every registerLoop call, in call order.
  std::list<llvm::BasicBlock const *> outermostHeaders;
  /// The blocks of every registered outermost loop.
  std::set<llvm::BasicBlock const *> loopBlocks;
  /// For a location, the locations whose blocks its block dominates.
  library::XControlLocationMap<library::XControlLocationSet> dominatedLocations;
  /// Not owned.
  LLVMPreprocessing::CollectMetadata *metadata;
  /// Memo of getNewValue: per call, per pointer value.
  std::map<llvm::Instruction const *,
           std::map<llvm::Value const *, Handle<library::XTerm const>>>
      newValues;
  std::map<library::XType const *,
           std::map<library::XType const *, Handle<library::XVariable const>>>
      additionalArgumentFunctions;
  std::map<library::XType const *, Handle<library::XVariable const>>
      lVarUpdateFunctions;
  /// The "inputStream", "array_length" and "array_start" symbols, one per
  /// stream type or array type, shared by every path.
  std::map<library::XType const *, Handle<library::XVariable>>
      inputStreamFunctions;
  /// Memo of streamsLoweredInLoops, valid once streamsKnown is set.
  std::vector<llvm::Value const *> streamsLowered;
  bool streamsKnown = false;
  /// Memo of mayReachLoops, valid once loopsReachedKnown is set. Lookup
  /// only; never iterated.
  std::set<llvm::BasicBlock const *> blocksReachingLoops;
  bool loopsReachedKnown = false;
  /// Memo of getInputLeftAfter: per call, per stream operand.
  std::map<std::pair<llvm::Instruction const *, llvm::Value const *>,
           Handle<library::XTerm const>>
      inputLeftAfterCalls;
  /// Which calls may put input back or move a stream's position.
  StreamMoves streamMoves;
  std::map<library::XArrayType const *, Handle<library::XVariable>>
      arrayLengthFunctions;
  std::map<library::XArrayType const *, Handle<library::XVariable>>
      arrayStartFunctions;
  std::map<llvm::Function const *, Handle<XModRefInfo const>>
      modRefInfoByFunction;
  Handle<XModRefInfo const> modRefInfoOfLoops;
  /// The functions whose summaries are being built: a call back into one
  /// is recursion.
  std::set<llvm::Function const *> modRefInfoInProgress;
  /// Memo of reachesChangingMemory.
  std::map<llvm::Function const *, bool> changingMemoryReached;
  /// Owned; made by memoryWrites().
  std::unique_ptr<MemoryWrites> writes;
  /// Memo of isWrittenInOwnNest.
  std::map<llvm::Instruction const *, bool> loadsWrittenInNest;
  /// Translates values outside every path; may create locations.
  std::unique_ptr<SimpleBackwardSubstitutor> backwardSubstitutor;
  /// Set when slicing makes an optimistic alias assumption.
  bool optimisticAliasAssumption = false;
  /// One connector per source location, dominated sources first.
  std::map<Handle<LLVMXControlLocationCreator>, Handle<LLVMXConnector>,
           cmpXControlLocationCreator>
      connectors;
  Handle<library::XShadowEnvironment> shadowEnvironment;
  /// Running count of enumerated path prefixes.
  int numberOfPaths = 0;
  /// The latest condition sets of paths that the solver found satisfiable,
  /// newest last. Over whole functions the path to a loop runs through the
  /// loops before it, so its conditions include those of the paths to
  /// them: a set within a satisfiable one is satisfiable without asking.
  std::list<Handle<library::XConditionSet const>> satisfiableConditionSets;
  llvm::Function const *function;

private:
  std::unique_ptr<IntegerReadings> readings;
  std::unique_ptr<LLVMPreprocessing::DeclaredMemory> declarations;
  std::unique_ptr<LLVMPreprocessing::AddressLayout> layouts;
  std::unique_ptr<ValueLabels> labels;
  /// The creator of a block that gets a location only now because a value
  /// of it cannot be expressed.
  Handle<LLVMXControlLocationCreator>
  registerAndConnectOnDemand(llvm::BasicBlock const *Block);
  /// Step k (1 to 6) of the retry ladder's configuration changes.
  void applyRetryStep(int Step);
  /// The slicing and connection passes of one attempt over every connector.
  void runAttemptPasses(bool Reset);
  /// Counts the enumerated prefixes, then makes the substitutions of each
  /// connector once its source's memory-location variables are registered.
  void computeSubstitutionsOfConnectors();
};

} // namespace LLVMInterface
} // namespace mirzel

#endif // MIRZEL_FRONTEND_LLVMXPROGRAMCREATOR2_H
