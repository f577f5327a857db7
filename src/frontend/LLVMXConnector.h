//===- LLVMXConnector.h - Connections from one source location --*- C++ -*-===//
//
// The connector of a source location joins it to its target locations: one
// connection manager per target, the slice of the control-flow graph
// between them, and the path prefixes enumerated over that slice as a tree
// of path translators, one per block and prefix. The path limit
// (maximalNumberOfPaths) is enforced while the prefixes grow, so that the
// program computation can retry with a harsher slice.
//
//===----------------------------------------------------------------------===//

#ifndef MIRZEL_FRONTEND_LLVMXCONNECTOR_H
#define MIRZEL_FRONTEND_LLVMXCONNECTOR_H

#include "frontend/IsDefinedBeforeOrNotLocal.h"
#include "frontend/LLVMXProgramCreator2.h"
#include "frontend/PositionOrder.h"
#include "frontend/RelevantPathInstructions.h"

#include "library/program/XProgram.h"
#include "library/program/XSubstitution.h"

#include <cstdint>
#include <limits>
#include <list>
#include <map>
#include <memory>
#include <set>
#include <unordered_map>
#include <vector>

namespace mirzel {
namespace LLVMInterface {

class LLVMXProgramCreator2::LLVMXConnector {
public:
  class LLVMXConnectionManager;
  class LLVMXPathConnectionManager;
  class Pointers2Integers;
  class Pointers2HeapDepth;
  class CollectMemoryConstraints1;
  class CollectMemoryConstraints2;

  typedef mirzel::LLVMInterface::RelevantPathInstructions
      RelevantPathInstructions;
  typedef std::set<Handle<LLVMXPathTranslator>> TranslatorSet;

  /// Thrown (as a pointer; the catcher deletes it) when the enumeration
  /// exceeds maximalNumberOfPaths.
  class TooManyPathsException {
  public:
    explicit TooManyPathsException(int NumberOfPaths)
        : numberOfPaths(NumberOfPaths) {}
    /// The path count that exceeded the limit.
    int numberOfPaths;
  };

  /// A node of the sliced graph. A block node stands for a relevant block;
  /// a decision node for a relevant decision taken towards `successor`, so
  /// that a path through it carries that edge's condition. Irrelevant
  /// blocks have no node: their predecessors' nodes stand for them.
  class LLVMSlicedBlock {
  public:
    LLVMSlicedBlock(llvm::BasicBlock const *Block,
                    std::set<Handle<LLVMSlicedBlock>> Predecessors,
                    llvm::BasicBlock const *Successor)
        : block(Block), predecessors(std::move(Predecessors)),
          successor(Successor) {}

    llvm::BasicBlock const *block;
    /// The nodes through which this one is entered.
    std::set<Handle<LLVMSlicedBlock>> predecessors;
    /// Null for a block node.
    llvm::BasicBlock const *successor;
  };
  typedef std::set<Handle<LLVMSlicedBlock>> SlicedBlockSet;

  typedef std::set<library::XControlLocation const *> LocationSet;
  /// What a path prefix carries into path creation. Prefixes that pass no
  /// new target location share their predecessor's handles.
  class PathData {
  public:
    /// Substitutions and memory states at the target locations passed.
    Handle<library::XPathSubstitution> substitution;
    /// The local variables of the locations the prefix left.
    Handle<std::set<Handle<library::XVariable const>>> localVariables;
    /// The target locations passed, newest first.
    Handle<std::vector<library::XControlLocation const *>> locations;
    /// The locations that the first join of more ways than a prefix
    /// carries, along the joins this way comes from, saw bound apart (null
    /// if no such join made it): later joins beyond the cap disregard
    /// them, and regroup no further.
    Handle<LocationSet const> apartBeyondCap;
  };

  /// What the states from a memory state up to its root bind, the nearest
  /// binding of each object winning, and that root: the memory a prefix
  /// leaves is the two merged. Root states gain fresh variables as the
  /// enumeration goes on, so their bindings are read anew.
  struct FlatMemory {
    Handle<library::XMemoryState> state;
    library::XMemoryState const *root = nullptr;
    library::XMemoryState::Bindings bindings;
  };

  /// How many prefixes of the enumeration Prefixes stand for: joined
  /// prefixes count every prefix they join, so the count is the number of
  /// prefixes the enumeration without joining makes. The path limit (and
  /// so the retry ladder), the path merging threshold, the sliced-path
  /// statistics and the creator's running count read this number, so that
  /// joining changes none of them. Only under the early consistency check
  /// can it lie above that number: without joining, the check drops the
  /// infeasible ways after the join one by one, with joining only all of
  /// a joined prefix's ways at once.
  static uint64_t pathCount(TranslatorSet const &Prefixes);
  /// A + B, or Largest where the sum would pass it (A is at most Largest):
  /// a count past the largest number is past every limit.
  static uint64_t
  addPathCounts(uint64_t A, uint64_t B,
                uint64_t Largest = std::numeric_limits<uint64_t>::max());

  /// The connector of Start: its checkers, pointer abstractions, empty
  /// slicing state, the start translator, the slice root and the region.
  /// The caller enters it into the front-end object's `connectors`.
  LLVMXConnector(LLVMXProgramCreator2 *Creator,
                 Handle<LLVMXControlLocationCreator> Start);
  ~LLVMXConnector();
  LLVMXConnector(LLVMXConnector const &) = delete;
  LLVMXConnector &operator=(LLVMXConnector const &) = delete;

  //===--------------------------------------------------------------------===//
  // Connections and path prefixes
  //===--------------------------------------------------------------------===//

  /// The manager of the connection to Target, made on first request (a path
  /// connection manager when WithPaths is set).
  Handle<LLVMXConnectionManager>
  connect(Handle<LLVMXControlLocationCreator> Target, bool WithPaths);
  /// Enumerates the path prefixes to every target into `translatorsByBlock`.
  void computeConnections();
  /// The prefixes that end at N's block, made from those of N's
  /// predecessor nodes; owned by the connector.
  TranslatorSet *_computeConnections(Handle<LLVMSlicedBlock> N,
                                     Handle<LLVMXConnectionManager> Manager,
                                     bool First);
  /// createPaths of every path connection manager.
  void computePaths();
  /// The variant for enumerateLoopPaths off: prefixes are cut at every
  /// loop header, without path limit, early check or time limit.
  void computeConnections2();
  TranslatorSet *_computeConnections2(Handle<LLVMSlicedBlock> N,
                                      Handle<LLVMXConnectionManager> Manager,
                                      bool First);
  void computePaths2();

  /// Substitutions of every connection (made after the last enumeration).
  void computeSubstitutions();

  /// The path data of T's first way (see getPathDataWays).
  PathData _getPathData(Handle<LLVMXPathTranslator> T);
  /// The path data of T, one per way of binding the locations with
  /// variables that it passed: a prefix that joins prefixes which pass a
  /// location with different values carries each (path merging keeps them
  /// on paths of their own), up to MaximalWaysOfAPrefix; any other prefix
  /// carries its predecessor's ways on.
  std::vector<PathData> const &getPathDataWays(Handle<LLVMXPathTranslator> T);
  /// How many ways a prefix carries at most: beyond, a joined prefix
  /// groups its ways by fewer locations (the newest are disregarded first)
  /// and each group's way forgets the values its ways bind apart there.
  static constexpr std::size_t MaximalWaysOfAPrefix = 16;
  Handle<std::set<Handle<library::XVariable const>>>
  getLocalVariables(Handle<LLVMXPathTranslator> T);
  Handle<library::XPathSubstitution>
  getPathSubstitution(Handle<LLVMXPathTranslator> T);
  /// Whether every variable of the term is defined at the start location
  /// or at one dominating it.
  bool isDefinedBeforeStartLocation(Handle<library::XTerm const> T);

  /// The term with pointers replaced by their integer shadows.
  Handle<library::XTerm const>
  replacePointersByIntegers(Handle<library::XTerm const> T);
  /// The term with pointers replaced by their heap-depth shadows.
  Handle<library::XTerm const>
  replacePointersByHeapDepth(Handle<library::XTerm const> T);

  //===--------------------------------------------------------------------===//
  // Slicing
  //===--------------------------------------------------------------------===//

  /// Seeds and propagates the slicing state of every path connection and
  /// merges them into `relevant`.
  void performSlicing();
  /// The nodes that stand for B in the sliced graph; First is set for a
  /// target block.
  SlicedBlockSet _computeSlicedBlocks(llvm::BasicBlock const *B, bool First);
  /// Empties slicing and enumeration state before another attempt.
  void reset();

  //===--------------------------------------------------------------------===//
  // Fields
  //===--------------------------------------------------------------------===//

  /// Not owned.
  LLVMXProgramCreator2 *creator;
  Handle<LLVMXControlLocationCreator> start;
  /// The one translator of the start block.
  TranslatorSet startTranslators;
  /// One manager per target location.
  std::map<Handle<LLVMXControlLocationCreator>, Handle<LLVMXConnectionManager>>
      managers;
  /// The path prefixes that end at a block; memo of _computeConnections.
  std::map<llvm::BasicBlock const *, TranslatorSet, cmpBlockPosition>
      translatorsByBlock;
  /// The blocks of the loop headed by the start block; every block of the
  /// function for the entry location; else none.
  std::set<llvm::BasicBlock const *, cmpBlockPosition> regionBlocks;
  /// Memo of getPathDataWays.
  std::map<Handle<LLVMXPathTranslator>, std::vector<PathData>> pathDataWays;
  /// The ways of a joined prefix.
  std::vector<PathData> joinPathData(LLVMXPathTranslator const &T);
  /// One way for all of Ways, as path merging would make it.
  PathData mergePathData(std::vector<PathData const *> const &Ways);
  /// Before, carried on to T.
  PathData extendPathData(Handle<LLVMXPathTranslator> const &T,
                          PathData const &Before);
  /// At the start location, mode flag on, no shadow environment.
  library::IsDefined isDefined;
  library::IsDefinedBeforeOrNotLocal isDefinedBeforeOrNotLocal;
  std::unique_ptr<Pointers2Integers> pointers2Integers;
  std::unique_ptr<Pointers2HeapDepth> pointers2HeapDepth;
  /// The block node of the start block, without predecessors.
  Handle<LLVMSlicedBlock> sliceRoot;
  /// Memo of _computeSlicedBlocks.
  std::map<llvm::BasicBlock const *, SlicedBlockSet, cmpBlockPosition>
      slicedBlocks;
  /// The union of the path connections' slicing states.
  RelevantPathInstructions relevant;
  /// The start sets that _computeConnections2 makes at loop headers; they
  /// are memoised nowhere, and the returned pointers must stay valid.
  std::list<TranslatorSet> loopHeaderStartSets;

private:
  /// _computeConnections or _computeConnections2.
  typedef TranslatorSet *(LLVMXConnector::*Enumeration)(
      Handle<LLVMSlicedBlock>, Handle<LLVMXConnectionManager>, bool);
  /// Runs Enumerate from every target's sliced node, after restarting the
  /// start translator.
  void computeConnectionsWith(Enumeration Enumerate);
  /// A new translator for Block extending Predecessor (memory states
  /// computed).
  Handle<LLVMXPathTranslator> extend(llvm::BasicBlock const *Block,
                                     Handle<LLVMXPathTranslator> Predecessor,
                                     llvm::BasicBlock const *DecisionSuccessor);
  /// The optimized slicing of _computeConnections: when N's predecessor
  /// nodes are one dominating node and side blocks that change nothing the
  /// paths see, only the dominating node is followed. False when it does
  /// not apply.
  bool extendOptimized(Handle<LLVMSlicedBlock> N,
                       Handle<LLVMXConnectionManager> Manager,
                       TranslatorSet &Entry);
  /// The early path consistency check: drops the prefixes of Entry whose
  /// condition set the solver refutes, and those marked infeasible.
  void pruneInconsistentPrefixes(LLVMXPathConnectionManager &Manager,
                                 TranslatorSet &Entry);
  bool headsRegisteredLoop(llvm::BasicBlock const *B) const;

  //===--------------------------------------------------------------------===//
  // Joining prefixes with the same effect (PrefixJoining.cpp)
  //===--------------------------------------------------------------------===//

  /// Once the prefixes at B are as many as path merging takes, replaces
  /// every group of them that left the same effect so far (the values the
  /// rest of the way may read, memory, streams, the prefixes at the targets
  /// passed, and the first decision taken) by one translator that joins
  /// them. The rest of each way is then enumerated once for the group.
  void joinEquivalentPrefixes(llvm::BasicBlock const *B, TranslatorSet &Entry);
  /// The values defined at or before B (in blocks dominating it) that the
  /// way after B may still read, with B's φ-nodes; memo in
  /// valuesReadAfterBlock.
  std::vector<llvm::Value const *> const &
  valuesReadAfter(llvm::BasicBlock const *B);
  std::map<llvm::BasicBlock const *, std::vector<llvm::Value const *>,
           cmpBlockPosition>
      valuesReadAfterBlock;
  /// The flat memory of S, made from the nearest ancestor's that is known:
  /// the prefixes at a block share their chains of states, and those at
  /// the next joining block extend them.
  FlatMemory const &flatMemory(Handle<library::XMemoryState> const &S);
  /// Memo of flatMemory, by state; lookup only, never iterated. The entries
  /// hold their states, so an address is never reused while it is here.
  std::unordered_map<library::XMemoryState const *, FlatMemory> flatMemories;

public:
  /// Where a variable that a store gave a possible alias of its pointer
  /// comes from: the store, and the object the variable was made for.
  struct AliasOrigin {
    Handle<library::XTerm const> variable;
    llvm::StoreInst const *store;
    Handle<library::XMemoryObject const> object;
  };
  /// Records that Store gave Object the new variable Variable as a possible
  /// alias. Every prefix that runs a store makes its own such variables,
  /// each as unconstrained as the next, so a memory that holds one prefix's
  /// where another holds the other's leaves the same effect: joining
  /// compares them by origin.
  void noteAliasValue(Handle<library::XTerm const> Variable,
                      llvm::StoreInst const *Store,
                      Handle<library::XMemoryObject const> Object);
  /// The origin of T when a store made it for an alias, else null.
  AliasOrigin const *aliasOrigin(library::XTerm const *T) const;

private:
  /// By variable; lookup only, never iterated. The entries hold their
  /// variables, so an address is never reused while it is here.
  std::unordered_map<library::XTerm const *, AliasOrigin> aliasOrigins;
};

} // namespace LLVMInterface
} // namespace mirzel

#endif // MIRZEL_FRONTEND_LLVMXCONNECTOR_H
