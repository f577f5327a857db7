// ProgramTest.cpp - Control locations, programs, the shadow environment and the
// definedness checker.

#include "library/program/XProgram.h"

#include "common/MirzelConfig.h"
#include "library/program/XConditionSet.h"
#include "library/program/XSubstitution.h"
#include "library/terms/XACExpr.h"
#include "library/terms/XConstants.h"
#include "library/terms/XMemory.h"
#include "library/terms/XOperatorExprs.h"
#include "library/terms/XTypes.h"
#include "library/terms/XVariable.h"

#include "support/TermBuilders.h"

#include "llvm/Support/raw_ostream.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace mirzel;
using namespace mirzel::library;

namespace {

/// A program of four locations: Entry dominates Header, Inner and Side;
/// Header dominates Inner; Side is beside the loop. One variable is defined
/// at each, and one nowhere.
class ProgramTest : public test::TermTest {
protected:
  // Dominance is entered by hand and in full: Inner is listed under Entry as well as under Header.
  // The locations must exist before define can file a variable at them, and their creation order
  // is what the iteration and printing tests rely on.
  void SetUp() override {
    Manager = XMemoryManager::create();
    Shadows = XShadowEnvironment::create(&Types, XMemoryState::create(Manager));
    Program = XProgram::create(Shadows);
    Entry = Program->createLocation("entry");
    Header = Program->createLocation("line 5 / 9");
    Inner = Program->createLocation("line 6 / 8");
    Side = Program->createLocation("line 12");
    Program->startLocation = Entry;
    Program->dominatedLocations[Entry] = {Header, Inner, Side};
    Program->dominatedLocations[Header] = {Inner};
    AtEntry = define("n", Entry);
    AtHeader = define("i", Header);
    AtInner = define("j", Inner);
    AtSide = define("s", Side);
    // No addVariable call follows, so the program knows no location for this variable.
    Nowhere = var("u");
  }
  /// Variables defined where the program says.
  Handle<XVariable const> var(std::string const &Name) {
    // Hides the builder's own var, so that tests in this fixture get variables whose definedness
    // depends on addVariable.
    return TermBuilder::var(Name, nullptr, false);
  }
  // Creates a variable and files it at L in one step. Since the first filing wins, a later
  // addVariable for the same variable does not move it.
  Handle<XVariable const> define(std::string const &Name, XControlLocation *L) {
    Handle<XVariable const> V = var(Name);
    Program->addVariable(L, V);
    return V;
  }
  Handle<XMemoryManager> Manager;
  Handle<XShadowEnvironment> Shadows;
  Handle<XProgram> Program;
  // Plain pointers that hold no reference: the program keeps the locations, so these are usable
  // only while a handle to Program lives.
  XControlLocation *Entry, *Header, *Inner, *Side;
  Handle<XVariable const> AtEntry, AtHeader, AtInner, AtSide, Nowhere;
};

// Checks which variables count as defined at a location, optionally moving on to a second one.
// With a second location L2 the variables of L2's dominators count but L2's own do not, as the
// Inner row for AtInner shows. Strict removes L's own variables even where L dominates L2:
// AtHeader fails from Header to Inner, but passes from Side to Inner, where Side is the location
// left out.
TEST_F(ProgramTest, IsDefinedTruthTable) {
  // L2 is null where the question concerns L alone.
  struct Case {
    bool Strict;
    XControlLocation const *L, *L2;
    Handle<XVariable const> V;
    bool Expected;
  } Cases[] = {
      // Not strict, no second location: defined at L or at a dominator.
      {false, Header, nullptr, AtHeader, true},
      {false, Header, nullptr, AtEntry, true},
      {false, Header, nullptr, AtInner, false},
      {false, Header, nullptr, AtSide, false},
      {false, Header, nullptr, Nowhere, false},
      {false, Inner, nullptr, AtHeader, true},
      {false, Inner, nullptr, AtEntry, true},
      {false, Entry, nullptr, AtHeader, false},
      // Strict: L's own variables do not count.
      {true, Header, nullptr, AtHeader, false},
      {true, Header, nullptr, AtEntry, true},
      {true, Header, nullptr, AtInner, false},
      {true, Header, nullptr, Nowhere, false},
      // A second location: asked there, L's own variables counting.
      {false, Header, Inner, AtHeader, true},
      {false, Header, Inner, AtInner, false},
      {false, Header, Inner, AtEntry, true},
      {false, Header, Inner, AtSide, false},
      {false, Header, Side, AtEntry, true},
      {false, Side, Inner, AtHeader, true},
      {true, Header, Inner, AtHeader, false},
      {true, Header, Inner, AtInner, false},
      {true, Header, Inner, AtEntry, true},
      {true, Side, Inner, AtHeader, true},
      // The same location twice (the initial-value checker's form).
      {true, Entry, Entry, AtEntry, false},
      {true, Entry, Entry, AtHeader, false},
      {false, Entry, Entry, AtEntry, true},
  };
  for (Case const &K : Cases) {
    SCOPED_TRACE(K.V->getVarName() + std::string(" at ") + K.L->name +
                 (K.L2 ? " then " + K.L2->name : std::string()) +
                 (K.Strict ? ", strict" : ""));
    // Used and deleted through the checker base, as the pipeline does.
    std::unique_ptr<TermChecker> Checker(
        new IsDefined(K.L, K.L2, K.Strict, Handle<XShadowEnvironment const>()));
    EXPECT_EQ(Checker->check(K.V), K.Expected);
  }
}

// A composite term is defined when each of its variables is. A shadow variable has no location of
// its own, so the checker needs the environment to trace it back to the variable it shadows.
TEST_F(ProgramTest, IsDefinedOnCompositeShadowAndEverywhereTerms) {
  // The flag true makes this variable defined everywhere; it is not filed with the program, and
  // the checker must still accept it.
  Handle<XVariable const> Global =
      XVariable::create(Types.getIntegerType(), true, "g");
  Handle<XVariable const> IntShadow = var("p_int"), DeadShadow = var("q_int"),
                          DepthShadow = var("p_heap");
  // Each entry leads from the shadow to its origin. At Header, p_int leads to AtEntry and is
  // defined, while q_int leads to Nowhere and is not.
  Shadows->shadowedVariables[IntShadow] = AtEntry;
  Shadows->shadowedVariables[DeadShadow] = Nowhere;
  // Depth shadows live in a map of their own, which unmap does not consult, so p_heap stays
  // undefined although its origin is defined at Entry.
  Shadows->heapDepthShadowOrigins[DepthShadow] = AtEntry;

  struct Case {
    char const *Name;
    Handle<XTerm const> T;
    bool WithShadows, Expected;
  } Cases[] = {
      {"constant", num(3), false, true},
      {"defined everywhere, no location", Global, false, true},
      {"sum of defined", sum(AtEntry, AtHeader), false, true},
      {"sum with one undefined", sum(AtEntry, AtInner), false, false},
      {"comparison with undefined", XCmpExpr::createLT(num(0), Nowhere), false,
       false},
      {"sum of everywhere-defined parts", sum(Global, num(1)), false, true},
      {"integer shadow of a defined pointer", IntShadow, true, true},
      {"integer shadow without the environment", IntShadow, false, false},
      {"shadow of an undefined pointer", DeadShadow, true, false},
      {"heap-depth shadows are not mapped back", DepthShadow, true, false},
      {"shadow inside a sum", sum(IntShadow, AtHeader), true, true},
  };
  for (Case const &K : Cases) {
    SCOPED_TRACE(K.Name);
    // All rows ask at Header without strictness, so variables of Entry and Header count and those
    // of Inner do not. An empty handle switches the mapping of shadows off.
    IsDefined Checker(Header, nullptr, false,
                      K.WithShadows ? Handle<XShadowEnvironment const>(Shadows)
                                    : Handle<XShadowEnvironment const>());
    EXPECT_EQ(Checker.check(K.T), K.Expected);
  }
  // A null result covers both a variable that is no shadow and a heap-depth shadow, so callers
  // cannot tell the two apart by it.
  EXPECT_EQ(Shadows->unmap(IntShadow), AtEntry);
  EXPECT_TRUE(Shadows->unmap(DepthShadow).isNull());
  EXPECT_TRUE(Shadows->unmap(AtEntry).isNull());
}

TEST_F(ProgramTest, VariablesKeepTheirFirstLocation) {
  // SetUp has already filed this variable at Header, so the second call must leave the entry
  // alone.
  Program->addVariable(Inner, AtHeader);
  EXPECT_EQ(Program->variableLocations.at(AtHeader), Header);
  // The order of the calls decides, not dominance: Side stays, although Entry dominates it and is
  // offered next.
  Program->addVariable(Side, Nowhere);
  Program->addVariable(Entry, Nowhere);
  EXPECT_EQ(Program->variableLocations.at(Nowhere), Side);
  EXPECT_EQ(Entry->getProgram(), Program.get());
  EXPECT_EQ(Header->program, Program.get());
}

TEST_F(ProgramTest, LocationsIterateInCreationOrder) {
  // With this many locations, an order by address is unlikely to match creation order by chance.
  std::vector<XControlLocation *> Made;
  for (int I = 0; I < 40; ++I)
    Made.push_back(Program->createLocation("l" + std::to_string(I)));
  // The four locations of SetUp were created earlier and therefore come first.
  std::vector<XControlLocation const *> Expected{Entry, Header, Inner, Side};
  Expected.insert(Expected.end(), Made.begin(), Made.end());
  EXPECT_EQ(std::vector<XControlLocation const *>(Program->locations.begin(),
                                                  Program->locations.end()),
            Expected);

  XControlLocationMap<int> ByLocation;
  // The map is filled backwards, so keeping insertion order would not pass for creation order.
  for (auto It = Made.rbegin(); It != Made.rend(); ++It)
    ByLocation[*It] = 0;
  // Null is a legal key and sorts before every location.
  ByLocation[nullptr] = 0;
  auto It = ByLocation.begin();
  EXPECT_EQ(It->first, nullptr);
  // The iterator still stands on the null entry, so it is advanced before each read.
  for (XControlLocation *L : Made)
    EXPECT_EQ((++It)->first, L);
}

TEST_F(ProgramTest, IncomingPathsAndSubstitutions) {
  Handle<XSubstitution> S = XSubstitution::create();
  // The repeated S is kept once, but the other substitution is kept too, although both are empty.
  // The set here tells objects apart, unlike the orders in XSubstitution that treat equal bindings
  // as equivalent.
  Header->addIncomingSubstitution(Entry, S);
  Header->addIncomingSubstitution(Entry, S);
  Header->addIncomingSubstitution(Entry, XSubstitution::create());
  EXPECT_EQ(Header->incomingSubstitutions.at(Entry).size(), 2u);

  // With no path recorded from Entry, the iterators still form a valid empty range, so callers
  // need not look up the source first.
  EXPECT_TRUE(Header->path_begin(Entry) == Header->path_end(Entry));
  Handle<XPath const> P = XPath::create(
      XConditionSet::create(), XPathSubstitution::create(),
      Handle<XPath::VariableSet>(new XPath::VariableSet),
      Handle<XPath::LocationVector>(new XPath::LocationVector{Header, Entry}));
  Header->incomingPaths[Entry].insert(P);
  std::vector<Handle<XPath const>> Seen(Header->path_begin(Entry),
                                        Header->path_end(Entry));
  EXPECT_EQ(Seen, std::vector<Handle<XPath const>>{P});
  // The path filed under Entry must not show up under another source. Header appears among that
  // path's own locations, but that does not make it a source.
  EXPECT_TRUE(Header->path_begin(Header) == Header->path_end(Header));
  EXPECT_TRUE(Header->getIncomingPaths(Side).empty());
}

// Pins the exact printed form of a location and of a whole program, including section order and
// blank lines. Any change to the printers has to be matched here character by character.
TEST_F(ProgramTest, PrintTexts) {
  XTypeManager &T = Types;
  Handle<XVariable const> Limit = var("limit"), Tmp = var("t.0");
  Header->variables.insert(AtHeader);
  Header->localVariables.insert(Tmp);
  // The expected text has no line for limit: these variables are kept at the location but not
  // printed.
  Header->memoryLocationVariables.insert(Limit);

  Handle<XConditionSet> Conditions = XConditionSet::create();
  Conditions->insert(XCmpExpr::createLT(AtHeader, AtEntry));
  Handle<XSubstitution> Step = XSubstitution::create();
  Step->insert(AtHeader, XACExpr::createSum(T.getIntegerType(), AtHeader,
                                            XIntConstant::create(1)));
  Handle<XSubstitution> Init = XSubstitution::create();
  Init->insert(AtHeader, XIntConstant::create(0));
  Handle<XPathSubstitution> Back = XPathSubstitution::create();
  Back->addSubstitution(Header, Step);
  Handle<XPathSubstitution> Enter = XPathSubstitution::create();
  Enter->addSubstitution(Header, Init);
  // Wraps conditions and a substitution into a path with no variables and no locations, since the
  // printed text shows neither.
  auto path = [&](Handle<XConditionSet const> C,
                  Handle<XPathSubstitution const> S) {
    return Handle<XPath const>(XPath::create(
        C, S, Handle<XPath::VariableSet>(new XPath::VariableSet),
        Handle<XPath::LocationVector>(new XPath::LocationVector)));
  };
  // The loop's own path goes in before the one from Entry, yet the text lists Entry first, because
  // sources are ordered by the creation of their locations.
  Header->incomingPaths[Header].insert(path(Conditions, Back));
  Header->incomingPaths[Entry].insert(path(XConditionSet::create(), Enter));
  // A path whose condition is false belongs to the inconsistent ones, which print in a section of
  // their own. The condition appears as the line "false", whereas the empty condition set of the
  // entering path prints no line at all.
  Handle<XConditionSet> Never = XConditionSet::create();
  Never->insert(XBoolConstant::create(false));
  Header->inconsistentIncomingPaths[Entry].insert(path(Never, Enter));
  Header->addIncomingSubstitution(Header, Step);
  Header->addIncomingSubstitution(Entry, Init);

  std::string HeaderText = "control location: line 5 / 9\n"
                           "incoming paths from entry\n"
                           "# paths: 1\n"
                           "--------\n"
                           "init for line 5 / 9:\n"
                           "i -> 0\n"
                           "--------\n"
                           "incoming paths from line 5 / 9\n"
                           "# paths: 1\n"
                           "--------\n"
                           "(< i n)\n"
                           "init for line 5 / 9:\n"
                           "i -> (+ i 1 )\n"
                           "--------\n"
                           "inconsistent incoming paths from entry\n"
                           "# inconsistent paths: 1\n"
                           "--------\n"
                           "false\n"
                           "init for line 5 / 9:\n"
                           "i -> 0\n"
                           "--------\n"
                           "Vars:\n"
                           "  i\n"
                           "LVars:\n"
                           "  t.0\n"
                           "Incoming Substs:\n"
                           "from entry: \n"
                           "i -> 0\n"
                           "from line 5 / 9: \n"
                           "i -> (+ i 1 )\n";
  EXPECT_EQ(test::captureOutput([&] { Header->print(); }), HeaderText);

  // A location without variables or substitutions still prints these three headings, but no path
  // sections.
  std::string Empty = "Vars:\nLVars:\nIncoming Substs:\n";
  EXPECT_EQ(test::captureOutput([&] { Program->print(); }),
            "\n\nPROGRAM:\n\n"
            "control location: entry\n" +
                Empty + "\n\n" + HeaderText + "\n\n" +
                "control location: line 6 / 8\n" + Empty + "\n\n" +
                "control location: line 12\n" + Empty + "\n\n");

  // An empty program, made here without a shadow environment, prints just its heading.
  EXPECT_EQ(test::captureOutput([&] { XProgram::create()->print(); }),
            "\n\nPROGRAM:\n\n");
}

TEST_F(ProgramTest, IncomingSubstitutionsPrintInCreationOrder) {
  // Two substitutions from one source, each printed under its own line, in
  // creation order rather than insertion order.
  Handle<XSubstitution> A = XSubstitution::create(),
                        B = XSubstitution::create();
  // Both bind the same variable, so the printed value tells which substitution came out first.
  A->insert(AtSide, num(1));
  B->insert(AtSide, num(2));
  // B goes in first and A twice. The output starts with A's 1, because A was created first, and
  // shows it once.
  Side->addIncomingSubstitution(Entry, B);
  Side->addIncomingSubstitution(Entry, A);
  Side->addIncomingSubstitution(Entry, A);
  EXPECT_EQ(test::captureOutput([&] { Side->print(); }),
            "control location: line 12\nVars:\nLVars:\nIncoming Substs:\n"
            "from entry: \ns -> 1\nfrom entry: \ns -> 2\n");
}

// Follows reference counts to show that a program, its locations and their paths do not keep each
// other alive through cycles. It uses no fixture, because handles held by fixture members would
// add to the counts.
TEST(ProgramLifetimeTest, ReleasingTheLastHandleFreesTheWholeModel) {
  // Declared first and so destroyed last: the shadow environment is given a plain pointer to it.
  XTypeManager Types;
  Handle<XMemoryManager> Manager = XMemoryManager::create();
  Handle<XShadowEnvironment> Shadows =
      XShadowEnvironment::create(&Types, XMemoryState::create(Manager));
  Handle<XVariable const> V =
      XVariable::create(Types.getIntegerType(), false, "v");
  Handle<XSubstitution> S = XSubstitution::create();
  S->insert(V, XIntConstant::create(0));
  Handle<XPathSubstitution> PS = XPathSubstitution::create();
  Handle<XConditionSet const> C = XConditionSet::create();

  // Lives outside the block, so it can take over the program when the inner handles go.
  Handle<XProgram const> Outside;
  {
    Handle<XProgram> Program = XProgram::create(Shadows);
    XControlLocation *Entry = Program->createLocation("entry");
    XControlLocation *Loop = Program->createLocation("loop");
    Program->startLocation = Entry;
    Program->addVariable(Loop, V);
    Program->dominatedLocations[Entry].insert(Loop);
    // Has to come before PS->addSubstitution below: a location with variables gets its
    // substitution filed in both maps of PS, and the final count for S depends on that.
    Loop->variables.insert(V);
    Loop->addIncomingSubstitution(Entry, S);
    // Loop is its own source here, and the path below is filed at Loop while naming Loop among its
    // locations. If these links counted as references, the model could not be freed.
    Loop->addIncomingSubstitution(Loop, S);
    PS->addSubstitution(Loop, S);
    Handle<XPath> P = XPath::create(
        C, PS, Handle<XPath::VariableSet>(new XPath::VariableSet{V}),
        Handle<XPath::LocationVector>(new XPath::LocationVector{Loop, Entry}));
    P->setLoopsOnPath(
        Handle<XControlLocationSet>(new XControlLocationSet{Loop}));
    // One path object is filed under two sources. It holds PS once, which is why PS is later
    // counted twice and not three times.
    Loop->incomingPaths[Entry].insert(P);
    Loop->incomingPaths[Loop].insert(P);
    Outside = Program;
  }
  // Only the outside handle keeps the program, and with it the model.
  EXPECT_EQ(Outside.useCount(), 1);
  // One reference is the local handle, the other belongs to the program.
  EXPECT_EQ(Shadows.useCount(), 2);
  EXPECT_EQ(PS.useCount(), 2);
  {
    // The last location in creation order is Loop, where V is filed, so V is defined there without
    // strictness. The block ends the checker before Shadows is counted again.
    IsDefined Checker(*Outside->locations.rbegin(), nullptr, false, Shadows);
    EXPECT_TRUE(Checker.check(V));
  }

  // Assigning an empty handle drops the last reference and frees the program with its locations
  // and paths.
  Outside = Handle<XProgram const>();
  EXPECT_EQ(Shadows.useCount(), 1);
  EXPECT_EQ(PS.useCount(), 1);
  EXPECT_EQ(S.useCount(), 3); // here and in PS's two maps
  // The path held the other reference to the conditions, so a count of 1 shows that it is gone
  // too.
  EXPECT_EQ(C.useCount(), 1);
  EXPECT_EQ(V.useCount(), 2); // here and in S's binding
}

} // namespace
