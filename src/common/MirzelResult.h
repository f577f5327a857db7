//===- MirzelResult.h - Outcome and counters of one analysis -------------===//
//
// Every analysis fills one result record: whether the analysed nest
// terminates and is bounded, counters and flags set by the stages while they
// work, and one loop entry per loop, arranged as a tree that mirrors the loop
// nest. Loop entries are keyed by the address of their header's control
// location; the keys are never dereferenced. The records live until the end
// of the run, when main releases them with deleteStatistics.
//
//===----------------------------------------------------------------------===//

#ifndef MIRZEL_COMMON_MIRZELRESULT_H
#define MIRZEL_COMMON_MIRZELRESULT_H

#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace mirzel {

class MirzelResult {
public:
  class LoopResult;

  /// Orders loop entries by creation, so that walks over the sets of an
  /// entry take the same order in every run.
  struct CompareLoopResult {
    bool operator()(LoopResult const *A, LoopResult const *B) const;
  };
  using LoopSet = std::set<LoopResult *, CompareLoopResult>;
  using ConstLoopSet = std::set<LoopResult const *, CompareLoopResult>;

  /// The outcome of one loop of the analysed nest.
  class LoopResult {
  public:
    LoopResult(void const *Location, MirzelResult *Owner, unsigned Line,
               LoopResult *Parent = nullptr);
    /// Deletes the entries of the nested loops, and so the whole subtree.
    ~LoopResult();
    LoopResult(LoopResult const &) = delete;
    LoopResult &operator=(LoopResult const &) = delete;

    /// Whether Inner lies on a path of Loop or of a loop enclosing it.
    static bool outerLoopDependsOn(LoopResult const *Loop,
                                   LoopResult const *Inner);
    /// Whether a value of Loop or of a loop enclosing it is computed from
    /// values of Inner.
    static bool hasDataFlowToOuterLoop(LoopResult const *Loop,
                                       LoopResult const *Inner);

    /// "<file> -F <function> -L <loop> -LL <backjump>": the command that
    /// analyses this loop again.
    std::string toString() const;
    /// "<Y|N> <Y|N> <loop> <backjump> <function> <file>": terminates,
    /// terminates and bounded, then where the loop is.
    std::string toString2() const;

    std::uint64_t getCreationNumber() const { return creationNumber; }

    void const *location;
    LoopResult *parent = nullptr;
    bool bounded = false;
    bool terminates = false;
    /// Entries of the directly nested loops; owned.
    LoopSet subLoops;
    LoopSet innerLoopsWithPaths;
    ConstLoopSet dependsOn;
    ConstLoopSet dataFlowFrom;
    LoopSet loopsToUnroll;
    bool noLoopToUnroll = false;
    bool stillNeedsUnrolling = false;
    unsigned numberOfPaths = 0;
    unsigned numberOfInconsistentPaths = 0;
    unsigned numberOfTransitions = 0;
    unsigned numberOfInConsTransitions = 0;
    unsigned numberOfStepCases = 0;
    unsigned numberOfPathsAfterSlicing = 0;
    bool amortized = false;
    unsigned lengthOfMaximalUpdateChain = 0;
    unsigned numberOfIdentifications = 0;
    MirzelResult *owner;
    /// Source line of the header (of the entry block for a function's root).
    unsigned loop;
    /// Source line of the latch's back edge; 0 for a function's root.
    unsigned backjump = 0;
    bool boundNotDefinedAtHeader = false;
    bool influencedByOtherSCC = false;
    bool nonConstantUpdateInSCC = false;
    bool boundIsDepthOfDataStructure = false;
    bool boundDependsOnConditions = false;
    bool boundContainsArray = false;
    bool boundContainsSet = false;
    bool boundContainsRange = false;
    bool boundContainsShadowVariables = false;
    unsigned dataflowSCCVariables = 0;
    unsigned dataflowSCCEdges = 0;
    bool updateInStratifiableSCC = false;
    bool updateInNonStratifiableSCC = false;
    bool usedConditionsToEstimateUpdate = false;
    bool incrementedWithinOwnSCC = false;
    bool incrementedByOtherSCC = false;
    bool assumptionType0 = false;
    bool assumptionType2 = false;
    bool assumptionType1 = false;
    bool assumptionType4 = false;
    bool assumptionType3 = false;
    int degree = -1;
    int chainedBoundComputations = -1;
    unsigned invariantComputations = 0;
    /// Why the loop's termination proof failed, as the analysis of failed
    /// proofs classifies it: 0 to 3, or 4 when it was not analysed.
    int failureReason = 4;
    /// The analysis of failed proofs found the loop's local levels reset
    /// only on transitions of loops that enclose it.
    bool onlyOuterLoopsReset = false;

  private:
    std::uint64_t creationNumber;
  };

  MirzelResult(std::string FileName, std::string Function);
  /// Deletes the entry tree.
  ~MirzelResult();
  MirzelResult(MirzelResult const &) = delete;
  MirzelResult &operator=(MirzelResult const &) = delete;

  /// Makes the root entry for Key at source line Line. An existing mapping
  /// of Key stays; the entry becomes topLevelLoop and ends loopList.
  void setTopLevelLoop(void const *Key, unsigned Line);
  /// Registers a loop nested directly in Parent: a new entry for Key (which
  /// replaces an existing mapping), appended to loopList and to Parent's
  /// subLoops. Returns the new entry.
  LoopResult *addSubLoop(LoopResult *Parent, void const *Key, unsigned Line,
                         unsigned Backjump);
  /// The entry of Key, or null when Key was never registered.
  LoopResult *getLoopResult(void const *Key) const;

  /// The setters below ignore a key that was never registered.
  void setNumberOfPathsAfterSlicing(void const *Key, unsigned N);
  void incrementNumberOfTransitions(void const *Key);
  void incrementNumberOfInConsTransitions(void const *Key);
  void setLoopToUnroll(void const *Key, void const *InnerKey);

  bool terminates = false;
  bool bounded = false;
  bool timeout = false;
  /// Entries by key; not owning.
  std::map<void const *, LoopResult *> loopResults;
  /// Every registered entry in registration order; not owning.
  std::vector<LoopResult const *> loopList;
  bool isDependent = false;
  /// The root of the entry tree; owned.
  LoopResult *topLevelLoop = nullptr;
  unsigned numberOfPaths = 0;
  unsigned numberOfInconsistentPaths = 0;
  unsigned numberOfTransitions = 0;
  unsigned numberOfInConsTransitions = 0;
  unsigned maxNumberOfStepCases = 0;
  unsigned totalNumberOfPathsAfterSlicing = 0;
  unsigned numberOfPathsAfterSlicing = 0;
  bool amortized = false;
  std::list<std::string> oldTerminationTexts;
  std::string fileName;
  std::string function;
  bool oldTerminationFlag = false;
  unsigned numberOfNormCandidates = 0;
  bool optimisticAliasAssumption = false;
  bool aggressiveSlicingApplied = false;
  bool pathMergingApplied = false;
  bool recursiveBoundComputation = false;
  bool substitutedInitialValues = false;
  bool substitutedSymbolicVariables = false;
  bool cyclicBoundDependencies = false;
  bool recursivelySubstitutedInitialValues = false;
  bool boundDependsOnItself = false;
  int degree = -1;
  bool assumptionType0 = false;
  bool assumptionType2 = false;
  bool assumptionType1 = false;
  bool assumptionType3 = false;
  bool assumptionType4 = false;
  unsigned nrOfInvariants = 0;

private:
  /// Roots replaced by a later setTopLevelLoop: loopResults and loopList may
  /// still refer to them, so they live as long as the record.
  std::vector<std::unique_ptr<LoopResult>> formerTopLevelLoops;
};

/// The result lists of the configuration records, one per record, side by
/// side; main owns them.
using ResultList = std::vector<MirzelResult *>;

/// Sets the flag of assumption kind Kind (0 to 4) in a loop result or in the
/// result record; both carry the same five flags.
template <typename Record> void setAssumptionKindUsed(Record &R, int Kind) {
  switch (Kind) {
  case 0:
    R.assumptionType0 = true;
    break;
  case 1:
    R.assumptionType1 = true;
    break;
  case 2:
    R.assumptionType2 = true;
    break;
  case 3:
    R.assumptionType3 = true;
    break;
  case 4:
    R.assumptionType4 = true;
    break;
  default:
    break;
  }
}

namespace LLVMInterface {

/// Deletes every record (with its entry tree) of the NumConfigurations result
/// lists that start at Results; null elements are skipped, and each deleted
/// element is set to null so that a second call deletes nothing twice.
void deleteStatistics(ResultList *Results);

} // namespace LLVMInterface
} // namespace mirzel

#endif // MIRZEL_COMMON_MIRZELRESULT_H
