//===- SizeChangeSystem.h - Size-change graph of a loop nest ----*- C++ -*-===//
//
// The abstract domain of termination: size-change relations over norms, the
// graphs they label, and the lexicographic ranking functions found over such
// graphs. Everything is nested in SizeChangeSystem, which also carries the
// change kinds (SizeChangeSystem::gt ... SizeChangeSystem::eq).
//
// Wherever the order of terms, relations, locations or ranking functions
// decides something, it is the order of creation numbers, so a search takes
// the same road on every run.
//
//===----------------------------------------------------------------------===//

#ifndef MIRZEL_LIBRARY_TERMINATION_SIZECHANGESYSTEM_H
#define MIRZEL_LIBRARY_TERMINATION_SIZECHANGESYSTEM_H

#include "library/program/XAssumption.h"
#include "library/solver/SizeChangeKinds.h"
#include "library/terms/Handle.h"
#include "library/terms/XTerm.h"
#include "library/terms/XVariable.h"

#include "llvm/ADT/GraphTraits.h"

#include <cstdint>
#include <list>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace mirzel {
namespace library {

class SMTContextManager;
class XTypeManager;

/// A directed graph of locations whose edges are labelled with size-change
/// relations. Never made by itself: see StandardSizeChangeSystem and
/// SizeChangeSubSystem.
class SizeChangeSystem : public SizeChangeKinds {
public:
  class SizeChangeRelation;
  class SuperProgramLocation;
  class TemporaryRootProgramLocation;
  class NonTemporaryProgramLocation;
  class ProgramLocation;
  class WrappedProgramLocation;
  class RankingFunction;
  class RankingFunctionVisitor;
  class RnkFnctForCommonSys;
  class RnkFnctForSCCSys;
  class RnkFnctForEdgeFreeSys;

  /// Terms by identity, in creation order.
  typedef std::set<Handle<XTerm const>> TermSet;
  /// Terms by structure.
  typedef std::set<Handle<XTerm const>, XTerm::cmpXTerm> GuardSet;
  typedef std::map<Handle<XTerm const>, Handle<XAssumption const>>
      AssumptionMap;
  /// Term -> its one partner.
  typedef std::map<Handle<XTerm const>, Handle<XTerm const>> CrossMap;
  /// Term -> partner -> assumption.
  typedef std::map<Handle<XTerm const>, AssumptionMap> CrossAssumptionMap;

  /// Orders locations by creation number; addresses differ from run to run.
  struct cmpProgramLocation {
    bool operator()(SuperProgramLocation const *a,
                    SuperProgramLocation const *b) const;
  };
  typedef std::set<NonTemporaryProgramLocation *, cmpProgramLocation>
      LocationSet;

  //===--------------------------------------------------------------------===//
  // Size-change relations
  //===--------------------------------------------------------------------===//

  /// The label of one abstract transition: for each norm, how its value after
  /// one step compares with its value before; which partner terms bound a
  /// norm on the transition; and the transition's guards. Filled right after
  /// `create`, read-only afterwards. Kind sets and cross maps are keyed by
  /// term identity, `guards` alone by structure.
  class SizeChangeRelation {
  public:
    /// Orders relations by `compare`; equal relations are one edge label.
    struct cmpSizeChangeRelation {
      bool operator()(Handle<SizeChangeRelation const> const &a,
                      Handle<SizeChangeRelation const> const &b) const {
        return a->compare(b) < 0;
      }
    };

    static Handle<SizeChangeRelation> create();

    /// Records that `t` changes by `kind`; kinds above 4 are ignored.
    void addSizeChange(Handle<XTerm const> t, sizeChange kind);
    /// Records that `t` stands in relation `kind` to `u`; the first partner
    /// of a term stays. With `t` and `u` the same object, the one-term form.
    void addSizeChange(Handle<XTerm const> t, Handle<XTerm const> u,
                       sizeChange kind);
    void addSizeChangeAssumption(Handle<XTerm const> t, sizeChange kind,
                                 Handle<XAssumption const> a);
    void addSizeChangeAssumption(Handle<XTerm const> t, Handle<XTerm const> u,
                                 sizeChange kind, Handle<XAssumption const> a);

    /// One step of this relation followed by one step of `other`.
    Handle<SizeChangeRelation>
    concatenate(Handle<SizeChangeRelation const> other) const;
    /// Every fact of this relation is a fact of `other`.
    bool subsumes(Handle<SizeChangeRelation const> other) const;
    /// -1, 0 or 1; assumptions and the union containers take no part.
    int compare(Handle<SizeChangeRelation const> const &other) const;
    void print() const;

    GuardSet guards;
    TermSet gt;
    AssumptionMap gtAssumptions;
    TermSet ge;
    AssumptionMap geAssumptions;
    TermSet lt;
    AssumptionMap ltAssumptions;
    TermSet le;
    AssumptionMap leAssumptions;
    TermSet eq;
    AssumptionMap eqAssumptions;
    /// lt, le and eq: the terms that do not increase.
    TermSet ltleeq;
    /// gt, ge and eq: the terms that do not decrease.
    TermSet gtgeeq;
    CrossMap gtcross;
    CrossAssumptionMap gtcrossAssumptions;
    /// A partner here is a lower bound of its term.
    CrossMap gecross;
    CrossAssumptionMap gecrossAssumptions;
    CrossMap ltcross;
    CrossAssumptionMap ltcrossAssumptions;
    /// A partner here is an upper bound of its term.
    CrossMap lecross;
    CrossAssumptionMap lecrossAssumptions;
    CrossMap eqcross;
    CrossAssumptionMap eqcrossAssumptions;
    CrossMap ltleeqcross;
    CrossMap gtgeeqcross;

  private:
    SizeChangeRelation() = default;
    /// Stores a pair of different terms into the kind's map and its union
    /// map(s), keeping first partners.
    void addCrossPair(Handle<XTerm const> const &t,
                      Handle<XTerm const> const &u, sizeChange kind);
  };

  typedef std::set<Handle<SizeChangeRelation const>,
                   SizeChangeRelation::cmpSizeChangeRelation>
      RelationSet;
  typedef std::list<Handle<SizeChangeRelation const>> RelationList;

  //===--------------------------------------------------------------------===//
  // Locations
  //===--------------------------------------------------------------------===//

  /// A node of the graph walk: a real location, or a temporary root whose
  /// children are all locations of one system.
  class SuperProgramLocation {
  public:
    enum LocationKind { temporaryRoot = 0, program = 1, wrapped = 2 };

    virtual LocationSet::const_iterator begin() const = 0;
    virtual LocationSet::const_iterator end() const = 0;
    virtual ~SuperProgramLocation();

    int locationKind;
    uint64_t creationNumber;

  protected:
    explicit SuperProgramLocation(int kind);
    SuperProgramLocation(SuperProgramLocation const &) = delete;
    SuperProgramLocation &operator=(SuperProgramLocation const &) = delete;
  };

  /// Exists only while a ranking function of a system with several
  /// locations is built; its children are all locations of `ownerSystem`.
  class TemporaryRootProgramLocation : public SuperProgramLocation {
  public:
    explicit TemporaryRootProgramLocation(Handle<SizeChangeSystem> owner);
    LocationSet::const_iterator begin() const override;
    LocationSet::const_iterator end() const override;
    ~TemporaryRootProgramLocation() override;

    Handle<SizeChangeSystem> ownerSystem;
  };

  class NonTemporaryProgramLocation : public SuperProgramLocation {
  public:
    LocationSet::const_iterator begin() const override {
      return childLocations.begin();
    }
    LocationSet::const_iterator end() const override {
      return childLocations.end();
    }
    ~NonTemporaryProgramLocation() override;
    /// The location of the standard system that this node stands for.
    virtual ProgramLocation *getProgramLocation() = 0;

    /// The successors.
    LocationSet childLocations;

  protected:
    using SuperProgramLocation::SuperProgramLocation;
  };

  /// A node of a standard system, owned by it.
  class ProgramLocation : public NonTemporaryProgramLocation {
  public:
    ProgramLocation();
    ~ProgramLocation() override;
    ProgramLocation *getProgramLocation() override { return this; }

    /// Labels of all edges leaving the location.
    RelationSet outgoingRelations;
    /// For each outgoing label, the locations its edges lead to.
    std::map<Handle<SizeChangeRelation const>,
             std::set<ProgramLocation *, cmpProgramLocation>>
        targetsOfRelation;
    /// For each successor, the labels of the edges to it.
    std::map<ProgramLocation *, RelationSet, cmpProgramLocation>
        relationsToTarget;
  };

  /// A node of a subsystem standing for a location of the standard system;
  /// its children are wrappers of the same subsystem.
  class WrappedProgramLocation : public NonTemporaryProgramLocation {
  public:
    explicit WrappedProgramLocation(ProgramLocation *location);
    ~WrappedProgramLocation() override;
    ProgramLocation *getProgramLocation() override { return wrappedLocation; }

    /// Not owned.
    ProgramLocation *wrappedLocation;
  };

  //===--------------------------------------------------------------------===//
  // Ranking functions
  //===--------------------------------------------------------------------===//

  /// The termination proof of one system: a lexicographic combination of
  /// norms under which every relation is bounded. Immutable once built.
  class RankingFunction {
  public:
    enum RankingFunctionKind { common = 0, scc = 1, edgeFree = 2 };

    /// How a level picks its norm among the candidates that never move the
    /// wrong way: greedily the one bounded on most relations, or not
    /// greedily the one bounded on fewest (but at least one).
    enum NormChoice { greedyChoice = 0, notGreedyChoice = 1 };

    /// The term a level gives the bound methods: its norm as it is (the
    /// data-flow method), or the norm's distance to its bound on the
    /// relations it bounds (the default and the update-chain methods).
    enum ComponentForm { normAsIs = 0, distanceToBound = 1 };

    /// The ranking function of `system`, of the class its shape asks for,
    /// with the norm choice the configuration sets. The manager is only
    /// handed on to the level searches.
    static Handle<RankingFunction> create(Handle<SizeChangeSystem> system,
                                          SMTContextManager &manager);
    static Handle<RankingFunction> create(Handle<SizeChangeSystem> system,
                                          SMTContextManager &manager,
                                          NormChoice choice);
    /// The norm choice the configuration sets.
    static NormChoice configuredNormChoice();

    /// Some ranking function nested inside this one failed; this one's own
    /// `failed` is not part of the answer.
    virtual bool _computationFailedOverAll() const = 0;
    virtual std::string toString(unsigned indent, bool printHeader) const = 0;
    /// The whole lexicographic function as one term.
    virtual Handle<XTerm const> toExpression(XTypeManager &tm) const = 0;
    /// The term the bound methods bound for this level, in the form the
    /// configured bound method reads.
    Handle<XTerm const> getComponent(XTypeManager &tm) const;
    virtual Handle<XTerm const> getComponent(XTypeManager &tm,
                                             ComponentForm form) const = 0;
    virtual void printDebug() const = 0;
    virtual void accept(RankingFunctionVisitor &visitor) const = 0;
    virtual ~RankingFunction();

    /// No ranking function was found for this system.
    bool failed;
    /// Empty only for a level built from a term.
    Handle<SizeChangeSystem> system;
    int kind;

  protected:
    RankingFunction(Handle<SizeChangeSystem> system, int kind);
    RankingFunction(RankingFunction const &) = delete;
    RankingFunction &operator=(RankingFunction const &) = delete;
  };

  /// Double dispatch over the three classes of ranking functions.
  class RankingFunctionVisitor {
  public:
    virtual void visit(RnkFnctForCommonSys const *rf) = 0;
    virtual void visit(RnkFnctForSCCSys const *rf) = 0;
    virtual void visit(RnkFnctForEdgeFreeSys const *rf) = 0;

  protected:
    ~RankingFunctionVisitor() = default;
  };

  /// The ranking function of a system or strongly connected part without
  /// relations: the constant 1. Never failed.
  class RnkFnctForEdgeFreeSys : public RankingFunction {
  public:
    static Handle<RnkFnctForEdgeFreeSys>
    create(Handle<SizeChangeSystem> system);
    /// With the first outgoing relation of the part's single location, which
    /// the bound method bounds by this function.
    static Handle<RnkFnctForEdgeFreeSys>
    create(Handle<SizeChangeSystem> system,
           Handle<SizeChangeRelation const> relation);

    bool _computationFailedOverAll() const override { return false; }
    std::string toString(unsigned indent, bool printHeader) const override;
    Handle<XTerm const> toExpression(XTypeManager &tm) const override;
    using RankingFunction::getComponent;
    Handle<XTerm const> getComponent(XTypeManager &tm,
                                     ComponentForm form) const override;
    void printDebug() const override;
    void accept(RankingFunctionVisitor &visitor) const override {
      visitor.visit(this);
    }

    Handle<SizeChangeRelation const> relation;

  private:
    RnkFnctForEdgeFreeSys(Handle<SizeChangeSystem> system,
                          Handle<SizeChangeRelation const> relation);
  };

  /// One lexicographic level: one norm that never increases (or never
  /// decreases) on any relation of the system and is bounded on as many as
  /// possible; the rest get a sub ranking function.
  class RnkFnctForSCCSys : public RankingFunction {
  public:
    enum Combination {
      sumCombination = 0,
      maxCombination = 1,
      minCombination = 2
    };

    /// With the norm choice the configuration sets.
    static Handle<RnkFnctForSCCSys> create(Handle<SizeChangeSystem> system,
                                           SMTContextManager &manager);
    static Handle<RnkFnctForSCCSys> create(Handle<SizeChangeSystem> system,
                                           SMTContextManager &manager,
                                           NormChoice choice);
    /// The level constructor: chooses the norm, and so do the levels below.
    RnkFnctForSCCSys(Handle<SizeChangeSystem> system,
                     SMTContextManager &manager, NormChoice choice);
    /// A level without system whose component is `c`.
    explicit RnkFnctForSCCSys(Handle<XTerm const> c);

    bool _computationFailedOverAll() const override;
    std::string toString(unsigned indent, bool printHeader) const override;
    Handle<XTerm const> toExpression(XTypeManager &tm) const override;
    using RankingFunction::getComponent;
    Handle<XTerm const> getComponent(XTypeManager &tm,
                                     ComponentForm form) const override;
    void printDebug() const override;
    void accept(RankingFunctionVisitor &visitor) const override {
      visitor.visit(this);
    }

    int combination;
    std::set<Handle<XAssumption const>> assumptions;
    /// Norms used as they are (they never increase).
    TermSet norms;
    /// Norms used negated (they never decrease).
    TermSet negatedNorms;
    TermSet components;
    Handle<XTerm const> givenComponent;
    Handle<RankingFunction const> subRankingFunction;
    /// The relations this level bounds; all relations when it failed.
    RelationSet boundedRelations;

  private:
    /// The norms in set order, the negated ones as products with -1.
    std::vector<Handle<XTerm const>> normTermsInOrder(XTypeManager &tm) const;
    /// The combination of several norms; empty for an unknown combination.
    Handle<XTerm const> combine(XTypeManager &tm) const;
  };

  /// The ranking function of a system with several locations: one ranking
  /// function per strongly connected part, on lexicographic levels. A part
  /// that leads into the current top level opens a new level above it.
  class RnkFnctForCommonSys : public RankingFunction {
  public:
    typedef std::set<Handle<RankingFunction>> RankingFunctionSet;

    /// The system's root must be set. With the norm choice the
    /// configuration sets.
    static Handle<RnkFnctForCommonSys> create(Handle<SizeChangeSystem> system,
                                              SMTContextManager &manager);
    static Handle<RnkFnctForCommonSys> create(Handle<SizeChangeSystem> system,
                                              SMTContextManager &manager,
                                              NormChoice choice);
    RnkFnctForCommonSys(Handle<SizeChangeSystem> system,
                        SMTContextManager &manager, NormChoice choice);

    bool _computationFailedOverAll() const override;
    std::string toString(unsigned indent, bool printHeader) const override;
    /// Sum over the levels of the maximum within each level; empty when no
    /// level holds a ranking function.
    Handle<XTerm const> toExpression(XTypeManager &tm) const override;
    using RankingFunction::getComponent;
    Handle<XTerm const> getComponent(XTypeManager &tm,
                                     ComponentForm form) const override;
    void printDebug() const override;
    void accept(RankingFunctionVisitor &visitor) const override {
      visitor.visit(this);
    }

    /// The predecessors of `rf`, or `emptySet` when it has none.
    RankingFunctionSet const &
    getPredecessors(Handle<RankingFunction> const &rf) const;

    /// Index 0 is the first level filled (the part the walk yields first).
    std::vector<std::list<Handle<RankingFunction>>> levels;
    /// For each part's ranking function, those of the parts it leads into.
    std::map<Handle<RankingFunction>, RankingFunctionSet> successors;
    /// The inverse of `successors`; no entry without incoming edges.
    std::map<Handle<RankingFunction>, RankingFunctionSet> predecessors;
    RankingFunctionSet emptySet;

  private:
    template <typename MemberTerm>
    Handle<XTerm const> combineLevels(XTypeManager &tm,
                                      MemberTerm memberTerm) const;
  };

  //===--------------------------------------------------------------------===//
  // The system
  //===--------------------------------------------------------------------===//

  enum SystemKind { standard = 0, subSystem = 1 };

  virtual ~SizeChangeSystem();

  void print() const;

  int systemKind;
  /// Entry of the graph walk; set only around the construction of a ranking
  /// function for several locations. Not owned.
  SuperProgramLocation *root;
  /// Every edge label, equal relations once.
  RelationSet relations;
  /// The nodes; owned.
  LocationSet locations;
  TermSet normTerms;

protected:
  explicit SizeChangeSystem(int kind);
  SizeChangeSystem(SizeChangeSystem const &) = delete;
  SizeChangeSystem &operator=(SizeChangeSystem const &) = delete;
};

/// The size-change system of a loop nest: locations and labelled edges.
class StandardSizeChangeSystem : public SizeChangeSystem {
public:
  template <typename VariableIt, typename TermIt>
  static Handle<StandardSizeChangeSystem>
  create(VariableIt firstVariable, VariableIt lastVariable, TermIt firstNorm,
         TermIt lastNorm) {
    Handle<StandardSizeChangeSystem> s(new StandardSizeChangeSystem());
    s->variables.insert(firstVariable, lastVariable);
    s->normTerms.insert(firstNorm, lastNorm);
    return s;
  }

  /// A new location owned by the system; the flag is always true.
  std::pair<ProgramLocation *, bool> createProgramLocation();
  /// Adds the edge and returns the label actually stored: an equal relation
  /// already in the system stands for the argument.
  Handle<SizeChangeRelation const>
  addTransition(ProgramLocation *from, ProgramLocation *to,
                Handle<SizeChangeRelation const> relation);
  /// A one-location system whose self-loops are the compositions of the
  /// relations that no other composition subsumes, plus the identity.
  Handle<StandardSizeChangeSystem> getReflexiveTransitiveClosure() const;

  ~StandardSizeChangeSystem() override;

  std::set<Handle<XVariable const>> variables;

private:
  StandardSizeChangeSystem();
};

/// A view of a parent system restricted to some of its locations or some of
/// its relations. Its locations are wrappers of the parent's.
class SizeChangeSubSystem : public SizeChangeSystem {
public:
  typedef std::list<ProgramLocation *> ProgramLocationList;

  /// The part of `parent` over `locations`, with the edges between them.
  template <typename TermIt>
  SizeChangeSubSystem(Handle<SizeChangeSystem> parent,
                      ProgramLocationList &locations, TermIt firstNorm,
                      TermIt lastNorm)
      : SizeChangeSystem(subSystem), parentSystem(parent) {
    normTerms.insert(firstNorm, lastNorm);
    buildFromLocations(locations);
  }

  /// All locations of `parent`, with only the given relations.
  template <typename TermIt>
  static Handle<SizeChangeSystem> create(Handle<SizeChangeSystem> parent,
                                         RelationList &relations,
                                         TermIt firstNorm, TermIt lastNorm) {
    return Handle<SizeChangeSystem>(
        new SizeChangeSubSystem(parent, relations, firstNorm, lastNorm));
  }
  template <typename TermIt>
  static Handle<SizeChangeSystem> create(Handle<SizeChangeSystem> parent,
                                         ProgramLocationList &locations,
                                         TermIt firstNorm, TermIt lastNorm) {
    return Handle<SizeChangeSystem>(
        new SizeChangeSubSystem(parent, locations, firstNorm, lastNorm));
  }

  ~SizeChangeSubSystem() override;

  /// Location of the standard system -> the wrapper that stands for it.
  std::map<ProgramLocation *, WrappedProgramLocation *, cmpProgramLocation>
      wrappers;
  Handle<SizeChangeSystem> parentSystem;

private:
  template <typename TermIt>
  SizeChangeSubSystem(Handle<SizeChangeSystem> parent, RelationList &relations,
                      TermIt firstNorm, TermIt lastNorm)
      : SizeChangeSystem(subSystem), parentSystem(parent) {
    normTerms.insert(firstNorm, lastNorm);
    buildFromRelations(relations);
  }

  void buildFromLocations(ProgramLocationList const &locations);
  void buildFromRelations(RelationList const &relations);
};

} // namespace library
} // namespace mirzel

namespace llvm {
/// A system is a graph for the strongly-connected-part walk: its entry node
/// is the system's root, and a node's children are its `begin` to `end`.
template <> struct GraphTraits<::Handle<mirzel::library::SizeChangeSystem>> {
  using NodeRef = mirzel::library::SizeChangeSystem::SuperProgramLocation *;
  using ChildIteratorType =
      mirzel::library::SizeChangeSystem::LocationSet::const_iterator;

  static NodeRef
  getEntryNode(::Handle<mirzel::library::SizeChangeSystem> const &system) {
    return system->root;
  }
  static ChildIteratorType child_begin(NodeRef node) { return node->begin(); }
  static ChildIteratorType child_end(NodeRef node) { return node->end(); }
};
} // namespace llvm

#endif // MIRZEL_LIBRARY_TERMINATION_SIZECHANGESYSTEM_H
