//===- LLVMXProgramCreator2.cpp - The front end of one analysis ----------===//

#include "frontend/LLVMXProgramCreator2.h"
#include "frontend/PositionOrder.h"

#include "common/MirzelConfig.h"
#include "common/MirzelResult.h"
#include "frontend/IntegerReadings.h"
#include "frontend/LLVMToXTermTranslator.h"
#include "frontend/MemoryWrites.h"
#include "frontend/LLVMXConnectionManager.h"
#include "frontend/LLVMXConnector.h"
#include "frontend/LLVMXControlLocationCreator.h"
#include "frontend/SimpleBackwardSubstitutor.h"
#include "frontend/TypeCache.h"
#include "frontend/ValueLabels.h"
#include "preprocessing/AddressLayout.h"
#include "preprocessing/DeclaredMemory.h"

#include "llvm/Analysis/LoopInfo.h"
#include "llvm/IR/Function.h"

#include <algorithm>
#include <limits>

using namespace mirzel::library;

namespace mirzel {
namespace LLVMInterface {

// Turns the loop nests of one function into an XProgram whose control locations are the entry
// block, the loop headers and blocks added on demand. Construction binds the analyses and
// registers the entry block; registerLoop then adds locations for a whole nest, each new one
// linked by dominance to those already present. The compute methods iterate over the connectors
// map, so loops and connections have to be registered before they run. They slice, compute
// connections, make substitutions and compute paths, each phase finishing for all connectors
// before the next begins. computeXProgram also retries the first two phases under changed global
// configuration when too many paths arise.
LLVMXProgramCreator2::LLVMXProgramCreator2(
    DominatorTreeType &DominatorTree,
    MyPostDominanceFrontier &PostDominanceFrontier,
    PostDominatorTreeType &PostDominatorTree, XTypeManager &TypeManager,
    Handle<XMemoryState> InitialMemoryState,
    Handle<XMemoryManager> MemoryManager, SMTContextManager &ContextManager,
    llvm::AliasSetTracker &AliasSetTracker, MirzelResult *Result,
    llvm::Function const *Function,
    LLVMPreprocessing::CollectMetadata *Metadata)
    : dominatorTree(DominatorTree),
      postDominanceFrontier(PostDominanceFrontier),
      postDominatorTree(PostDominatorTree), aliasSetTracker(AliasSetTracker),
      typeManager(TypeManager), initialMemoryState(InitialMemoryState),
      memoryManager(MemoryManager), contextManager(ContextManager),
      result(Result), startTime(static_cast<long>(std::time(nullptr))),
      program(XProgram::create()), metadata(Metadata),
      backwardSubstitutor(new SimpleBackwardSubstitutor(this, true)),
      shadowEnvironment(
          XShadowEnvironment::create(&TypeManager, InitialMemoryState)),
      function(Function) {
  forgetBlockPositions();
  program->shadowEnvironment = shadowEnvironment;
  // The entry block comes first, while creatorsByBlock is still empty, so no dominance is recorded
  // here. Later registrations compare themselves with it and add the missing pairs.
  startLocationCreator =
      registerAndGetXControlLocationCreator(&Function->getEntryBlock());
  program->startLocation = startLocationCreator->location;
  // typeCache is null up to this point, although the substitutor and the entry block's creator
  // have already received this object. Their constructors therefore must not translate types.
  if (getMirzelConfig()->enableUnsignedIntegers)
    typeCache = new UnsignedTypeCache();
  else
    typeCache = new DefaultTypeCache();
}

// The unique_ptr members hold types that the header only declares. Defining the destructor here,
// where their headers are included, lets them be deleted as complete types.
LLVMXProgramCreator2::~LLVMXProgramCreator2() { delete typeCache; }

//===----------------------------------------------------------------------===//
// Registration
//===----------------------------------------------------------------------===//

void LLVMXProgramCreator2::registerLoop(llvm::Loop const *Loop) {
  // Climbing to the outermost loop first means that any loop of a nest registers all of it. A
  // second call for the same nest leaves the maps and sets unchanged but appends the header to
  // outermostHeaders again.
  if (llvm::Loop const *Parent = Loop->getParentLoop()) {
    registerLoop(Parent);
    return;
  }
  llvm::BasicBlock const *Header = Loop->getHeader();
  loopsByHeader.insert(std::make_pair(Header, Loop));
  outermostHeaders.push_back(Header);
  // An LLVM loop's block list includes the blocks of its sub-loops, so registerSubLoops need not
  // add any.
  for (llvm::BasicBlock const *Block : Loop->blocks())
    loopBlocks.insert(Block);
  registerSubLoops(Loop);
}

// The caller has already entered Loop in loopsByHeader; this method does so for the direct
// sub-loops before descending into each.
void LLVMXProgramCreator2::registerSubLoops(llvm::Loop const *Loop) {
  registerAndGetXControlLocationCreator(Loop->getHeader());
  for (llvm::Loop const *Sub : Loop->getSubLoops()) {
    loopsByHeader.insert(std::make_pair(Sub->getHeader(), Sub));
    registerSubLoops(Sub);
  }
}

Handle<LLVMXProgramCreator2::LLVMXControlLocationCreator>
LLVMXProgramCreator2::registerAndGetXControlLocationCreator(
    llvm::BasicBlock const *Block) {
  auto Found = creatorsByBlock.find(Block);
  // An entry with an empty handle counts as unregistered and is filled below.
  if (Found != creatorsByBlock.end() && Found->second)
    return Found->second;

  Handle<LLVMXControlLocationCreator> New(
      new LLVMXControlLocationCreator(this, Block));
  XControlLocation const *N = New->location;
  llvm::BasicBlock *Mutable = const_cast<llvm::BasicBlock *>(Block);
  for (auto const &Entry : creatorsByBlock) {
    if (!Entry.second)
      continue;
    llvm::BasicBlock *Other = const_cast<llvm::BasicBlock *>(Entry.first);
    XControlLocation const *L = Entry.second->location;
    // Dominance is tested both ways because blocks may be registered in any order. If A dominates
    // B, registering B second takes this branch and registering A second takes the other; both put
    // B's location in A's set. Two arms of a branch dominate neither each other and record
    // nothing. The program's own map receives the same pairs.
    if (dominatorTree.dominates(Other, Mutable)) {
      dominatedLocations[L].insert(N);
      program->dominatedLocations[L].insert(N);
    } else if (dominatorTree.dominates(Mutable, Other)) {
      dominatedLocations[N].insert(L);
      program->dominatedLocations[N].insert(L);
    }
  }
  // New is entered only after the loop. Dominance is reflexive, so an earlier entry would list the
  // location as dominated by itself.
  creatorsByBlock[Block] = New;
  creatorsByLocation[N] = New;
  return New;
}

Handle<LLVMXProgramCreator2::LLVMXControlLocationCreator>
LLVMXProgramCreator2::getXControlLocationCreator(
    llvm::BasicBlock const *Block) const {
  auto Found = creatorsByBlock.find(Block);
  if (Found == creatorsByBlock.end())
    return Handle<LLVMXControlLocationCreator>();
  return Found->second;
}

XControlLocation const *
LLVMXProgramCreator2::getXControlLocation(llvm::BasicBlock const *Block) const {
  Handle<LLVMXControlLocationCreator> Creator =
      getXControlLocationCreator(Block);
  return Creator ? Creator->location : nullptr;
}

Handle<LLVMXProgramCreator2::LLVMXControlLocationCreator>
LLVMXProgramCreator2::registerAndConnectOnDemand(
    llvm::BasicBlock const *Block) {
  Handle<LLVMXControlLocationCreator> New =
      registerAndGetXControlLocationCreator(Block);
  // Paths through the block are cut there: every connector whose region
  // holds it reaches the new location without path enumeration.
  for (auto const &Entry : connectors) {
    if (!Entry.second->regionBlocks.count(Block))
      continue;
    Handle<LLVMXConnector::LLVMXConnectionManager> M =
        Entry.second->connect(New, false);
    // The block may already have had a creator whose list holds this manager. The search keeps a
    // repeated request from adding it twice.
    if (std::find(New->incomingManagers.begin(), New->incomingManagers.end(),
                  M.get()) == New->incomingManagers.end())
      New->incomingManagers.push_back(M.get());
  }
  return New;
}

//===----------------------------------------------------------------------===//
// Program computation
//===----------------------------------------------------------------------===//

void LLVMXProgramCreator2::applyRetryStep(int Step) {
  // The configuration is shared and steps accumulate: step 5 sets disableDS while the decision
  // level limit of 1 from step 4 stays in force.
  MirzelConfig *Config = getMirzelConfig();
  switch (Step) {
  case 1:
    if (result)
      result->aggressiveSlicingApplied = true;
    Config->decisionLevelLimit = 5;
    break;
  case 2:
    if (result)
      result->aggressiveSlicingApplied = true;
    Config->decisionLevelLimit = 3;
    break;
  case 3:
    Config->decisionLevelLimit = 2;
    break;
  case 4:
    Config->decisionLevelLimit = 1;
    break;
  case 5:
    Config->disableDS = true;
    break;
  case 6:
    // Zero lifts the path limit, and the early check is switched on for the same attempt.
    Config->maximalNumberOfPaths = 0;
    Config->earlyPathConcistencyCheck = true;
    break;
  default:
    llvm_unreachable("the retry ladder has six steps");
  }
}

void LLVMXProgramCreator2::runWithRetryLadder(AttemptPasses const &FirstAttempt,
                                              AttemptPasses const &Retry,
                                              bool EarlyCheckAtEntry) {
  constexpr int LastStep = 6;
  try {
    FirstAttempt();
    return;
  } catch (LLVMXConnector::TooManyPathsException *E) {
    // The exception is thrown as a pointer, so the handler that catches it must delete it.
    // Exceptions of other types pass through.
    delete E;
  }
  // Steps 1 to 5 each get one retry. If the first attempt and steps 1 and 2 fail but step 3
  // succeeds, the method returns with the decision level limit left at 2.
  for (int Step = 1; Step < LastStep; ++Step) {
    applyRetryStep(Step);
    try {
      Retry();
      return;
    } catch (LLVMXConnector::TooManyPathsException *E) {
      delete E;
    }
  }
  // Without a path limit the last attempt cannot run out of paths. The
  // limit and the check come back only when it ends normally.
  int RememberedLimit = getMirzelConfig()->maximalNumberOfPaths;
  // The limit has to be saved before this call, which overwrites it with zero.
  applyRetryStep(LastStep);
  Retry();
  getMirzelConfig()->maximalNumberOfPaths = RememberedLimit;
  getMirzelConfig()->earlyPathConcistencyCheck = EarlyCheckAtEntry;
}

void LLVMXProgramCreator2::runAttemptPasses(bool Reset) {
  // A retry must discard what the abandoned attempt left in the connectors; the first attempt has
  // nothing to discard.
  if (Reset)
    for (auto const &Entry : connectors)
      Entry.second->reset();
  for (auto const &Entry : connectors)
    Entry.second->performSlicing();
  for (auto const &Entry : connectors)
    Entry.second->computeConnections();
}

void LLVMXProgramCreator2::computeSubstitutionsOfConnectors() {
  for (auto const &Entry : connectors) {
    LLVMXConnector &Connector = *Entry.second;
    // Counting happens after the ladder has finished, so abandoned attempts add nothing to
    // numberOfPaths. The bound passed is the largest int, matching the cast of the sum.
    for (auto const &Target : Connector.managers)
      numberOfPaths = static_cast<int>(LLVMXConnector::addPathCounts(
          static_cast<uint64_t>(numberOfPaths),
          LLVMXConnector::pathCount(
              Connector.translatorsByBlock[Target.first->block]),
          std::numeric_limits<int>::max()));
    Entry.first->registerMemoryLocationVariables();
    Connector.computeSubstitutions();
  }
}

void LLVMXProgramCreator2::computeXProgram() {
  // Read before the ladder starts, because its last step overwrites the setting and needs this
  // value to put back.
  bool EarlyCheckAtEntry = getMirzelConfig()->earlyPathConcistencyCheck;
  runWithRetryLadder([this] { runAttemptPasses(false); },
                     [this] { runAttemptPasses(true); }, EarlyCheckAtEntry);
  computeSubstitutionsOfConnectors();
  for (auto const &Entry : connectors)
    Entry.second->computePaths();
}

void LLVMXProgramCreator2::computeXProgram2() {
  // No handler surrounds these passes, so an exception from a connector reaches the caller at
  // once, and the configuration is not changed here.
  for (auto const &Entry : connectors)
    Entry.second->performSlicing();
  for (auto const &Entry : connectors)
    Entry.second->computeConnections2();
  computeSubstitutionsOfConnectors();
  for (auto const &Entry : connectors)
    Entry.second->computePaths2();
}

} // namespace LLVMInterface
} // namespace mirzel
