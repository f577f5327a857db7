//===- CreatePathsTest.cpp - Choice of merge roots for merged paths -------===//

#include "frontend/LLVMXPathConnectionManager.h"

#include "library/terms/XTerms.h"

#include "gtest/gtest.h"

#include <string>
#include <vector>

using namespace mirzel;
using namespace mirzel::library;
using mirzel::LLVMInterface::LLVMXProgramCreator2;

namespace {

typedef LLVMXProgramCreator2::LLVMXConnector::LLVMXPathConnectionManager
    PathManager;
typedef PathManager::CreatePaths CreatePaths;

/// A chain root -> level 1 -> level 2 -> level 3, each level with one own
/// condition named after its depth ("c1" .. "c3"), and a second child of
/// level 1 ("d2") to tell siblings apart.
class Chain {
public:
  Chain() : boolean(types.getBooleanType()) {
    sets.push_back(XConditionSet::create());
    for (int Depth = 1; Depth <= 3; ++Depth)
      sets.push_back(XConditionSet::create(
          sets.back(), condition("c" + std::to_string(Depth))));
    sibling = XConditionSet::create(sets[1], condition("d2"));
  }

  Handle<XTerm const> condition(std::string Name) {
    Handle<XTerm const> T = XVariable::create(boolean, true, Name);
    names[T] = Name;
    return T;
  }

  /// The names of a term set, sorted, joined by commas.
  std::string text(CreatePaths::TermSet const &S) {
    std::set<std::string> Sorted;
    for (Handle<XTerm const> const &T : S)
      Sorted.insert(names[T]);
    std::string Text;
    for (std::string const &Name : Sorted)
      Text += (Text.empty() ? "" : ",") + Name;
    return Text;
  }

  /// Every merge root as "depth:{term set}{term set}..".
  std::string roots(CreatePaths const &Merger) {
    std::string Text;
    for (auto const &Root : Merger.termSets) {
      Text += Text.empty() ? "" : " ";
      Text += Root.first.get() == sibling.get()
                  ? "d"
                  : std::to_string(depthOf(Root.first));
      Text += ":";
      for (CreatePaths::TermSet const &S : Root.second)
        Text += "{" + text(S) + "}";
    }
    return Text;
  }

  int depthOf(Handle<XConditionSet const> CS) {
    for (size_t I = 0; I < sets.size(); ++I)
      if (sets[I].get() == CS.get())
        return static_cast<int>(I);
    return -1;
  }

  XTypeManager types;
  XType const *boolean;
  std::vector<Handle<XConditionSet const>> sets;
  Handle<XConditionSet const> sibling;
  std::map<Handle<XTerm const>, std::string> names;
};

struct MergeCase {
  char const *Name;
  int Factor;
  /// Condition sets of the paths in the order they are added: a depth
  /// 0..3, or -1 for the sibling of depth 2.
  std::vector<int> Paths;
  /// The merge roots with their term sets, as Chain::roots writes them.
  char const *Roots;
};

class MergeRootTest : public ::testing::TestWithParam<MergeCase> {};

TEST_P(MergeRootTest, RecordsEveryPathUnderOneRoot) {
  MergeCase const &Case = GetParam();
  Chain C;
  CreatePaths Merger(Case.Factor, nullptr);
  for (int Path : Case.Paths)
    Merger.add(PathManager::TranslatorHandle(),
               Path < 0 ? C.sibling : C.sets[Path]);
  EXPECT_EQ(Case.Roots, C.roots(Merger));
}

INSTANTIATE_TEST_SUITE_P(
    Factors, MergeRootTest,
    ::testing::Values(
        // Factor 1: a deep path goes under its ancestor at depth 1 with the
        // conditions below it; later paths find that root.
        MergeCase{"DeepPathUnderDepthOne", 1, {3}, "1:{c2,c3}"},
        MergeCase{"SiblingsShareRoot", 1, {3, -1, 2}, "1:{c2}{c2,c3}{d2}"},
        // A path whose set is the root itself adds the empty term set.
        MergeCase{"PathAtRoot", 1, {2, 1}, "1:{}{c2}"},
        // Factor 0 behaves like 1.
        MergeCase{"FactorZero", 0, {3}, "1:{c2,c3}"},
        MergeCase{"FactorTwo", 2, {3, 2}, "2:{}{c3}"},
        // Above the factor's depth the path's own set becomes a root, which
        // deeper paths then use.
        MergeCase{"ShallowFirst", 3, {1, 3}, "1:{}{c2,c3}"},
        MergeCase{"RootSetItself", 1, {0, 2}, "0:{}{c1,c2}"},
        // A negative factor never makes an ancestor a root.
        MergeCase{"NegativeFactor", -1, {3, 2}, "2:{} 3:{}"},
        MergeCase{"NegativeFactorFindsRoot", -1, {2, 3}, "2:{}{c3}"}),
    [](::testing::TestParamInfo<MergeCase> const &Info) {
      return std::string(Info.param.Name);
    });

TEST(MergeRootTest, DepthWhileNothingIsRecorded) {
  Chain C;
  CreatePaths Merger(5, nullptr);
  // Levels from the root down, the root counting 1; nothing recorded.
  EXPECT_EQ(4, Merger._add(C.sets[3], CreatePaths::TermSet(),
                           PathManager::TranslatorHandle()));
  EXPECT_TRUE(Merger.termSets.empty());
  // Once recorded under an existing root: -1.
  Merger.termSets[C.sets[1]];
  EXPECT_EQ(-1, Merger._add(C.sets[3], CreatePaths::TermSet(),
                            PathManager::TranslatorHandle()));
  EXPECT_EQ("1:{c2,c3}", C.roots(Merger));
}

struct GuardCase {
  char const *Name;
  /// The term sets of the merged paths, each a list of names; each name
  /// stands for a negated variable, a new term on every path, as paths
  /// translate their branches apart.
  std::vector<std::vector<char const *>> Sets;
  /// The merged guard as its text, empty for none.
  char const *Guard;
};

class MergedGuardTest : public ::testing::TestWithParam<GuardCase> {};

TEST_P(MergedGuardTest, SharedConditionsStandOnce) {
  GuardCase const &Case = GetParam();
  Chain C;
  std::map<std::string, Handle<XTerm const>> Variables;
  std::set<CreatePaths::TermSet> Sets;
  for (auto const &Names : Case.Sets) {
    CreatePaths::TermSet S;
    for (char const *Name : Names) {
      Handle<XTerm const> &V = Variables[Name];
      if (!V)
        V = C.condition(Name);
      S.insert(XNot::create(C.boolean, V));
    }
    Sets.insert(S);
  }
  Handle<XTerm const> Guard = CreatePaths::mergedGuard(C.boolean, Sets);
  EXPECT_EQ(Case.Guard, Guard ? Guard->getStrExprFlattened(1, true) : "");
}

INSTANTIATE_TEST_SUITE_P(
    Sets, MergedGuardTest,
    ::testing::Values(
        GuardCase{"OnePath", {{"a", "b"}}, "(and not a not b )"},
        GuardCase{"SharedTakenOut",
                  {{"a", "b", "x"}, {"a", "b", "y"}},
                  "(and (or not x not y ) not a not b )"},
        GuardCase{"RestStaysConjoined",
                  {{"a", "x", "y"}, {"a", "z"}},
                  "(and (or (and not x not y ) not z ) not a )"},
        GuardCase{"NothingShared",
                  {{"x"}, {"y", "z"}},
                  "(or (and not y not z ) not x )"},
        // A path with the shared conditions alone admits every other one.
        GuardCase{"SharedAloneCovers", {{"a"}, {"a", "x"}}, "not a"},
        GuardCase{"EmptySetIsTrue", {{}, {"x"}}, ""},
        // Two checks in sequence, each passed one of two ways: every
        // combination is a path, and the guard is one disjunction per
        // check.
        GuardCase{"ChecksInSequenceFactor",
                  {{"x1", "x2"},
                   {"x1", "y2", "z2"},
                   {"y1", "z1", "x2"},
                   {"y1", "z1", "y2", "z2"}},
                  "(and (or (and not y2 not z2 ) not x2 ) (or (and not y1 not z1 ) not x1 ) )"},
        // Pairwise the ways of the three checks occur together as often as
        // chance would have them, but only the even combinations are
        // paths: no product.
        GuardCase{"EvenCombinationsStayWhole",
                  {{"x", "y", "z"},
                   {"x", "v", "w"},
                   {"u", "y", "w"},
                   {"u", "v", "z"}},
                  "(or (and not x not y not z ) (and not x not v not w ) (and not y not w not u ) (and not z not v not u ) )"}),
    [](::testing::TestParamInfo<GuardCase> const &Info) {
      return std::string(Info.param.Name);
    });

} // namespace
