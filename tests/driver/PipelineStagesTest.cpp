//===- PipelineStagesTest.cpp - Failure handlers and saved settings -------===//
//
// The result computation is replaced by test doubles that print, time out or
// fail; the handlers must report each case with its line, mark the record
// as the case demands, and leave the result files accordingly.
//
//===----------------------------------------------------------------------===//

#include "driver/LLVMInterface.h"

#include "ResultDirectoryTest.h"

#include "common/MirzelConfig.h"
#include "common/MirzelResult.h"
#include "common/TimeOutException.h"
#include "driver/ResultFiles.h"
#include "driver/mirzel.h"
#include "library/results/TheResult.h"
#include "library/terms/XAccessExprs.h"
#include "library/terms/XConstants.h"
#include "library/terms/XTypes.h"
#include "library/terms/XVariable.h"

#include "support/TestSupport.h"

#include "llvm/Support/FileSystem.h"
#include "llvm/Support/MemoryBuffer.h"
#include "llvm/Support/raw_ostream.h"

#include <gtest/gtest.h>

#include <ctime>
#include <functional>
#include <new>
#include <stdexcept>

using namespace llvm;
using namespace mirzel::library;

namespace mirzel {
namespace LLVMInterface {
namespace {

/// Fresh result files in a directory of their own and the configuration
/// restored after each test.
class PipelineStagesTest : public testing_support::ResultDirectoryTest {
protected:
  PipelineStagesTest() : ResultDirectoryTest("mirzel-pipeline") {}

  void SetUp() override {
    // A fatal assertion in the base class returns from that SetUp alone, so the failure has to be
    // asked for before path is used.
    ResultDirectoryTest::SetUp();
    if (HasFatalFailure())
      return;
    // The stages read their file names from this shared configuration, so pointing it at the
    // test's directory redirects their output.
    MirzelConfig *Config = getMirzelConfig();
    Config->fileToSaveFunctionResults = path("functions.json");
    Config->fileToSaveLoopResults = path("loops.json");
    Config->fileToSaveResults = path("results.txt");
    Config->fileToSaveAmortizedResults = path("amortized.txt");
  }

  /// A record of function f in prog.o with two top-level loops under the
  /// entry at line 1: loop 3 (back edge at 5) and loop 9 (back edge at 12).
  static std::unique_ptr<MirzelResult> twoLoopRecord() {
    auto Record = std::make_unique<MirzelResult>("prog.o", "f");
    // The record stores these addresses and outlives this function, so the array must be static.
    // The values are never used; three elements give three distinct keys.
    static int const Keys[3] = {};
    Record->setTopLevelLoop(&Keys[0], 1);
    Record->addSubLoop(Record->topLevelLoop, &Keys[1], 3, 5);
    Record->addSubLoop(Record->topLevelLoop, &Keys[2], 9, 12);
    return Record;
  }
};

// The outcomes of a result computation, each with its printed lines and
// what the files get afterwards.
struct ResultStageCase {
  char const *Name;
  // Stands in for the result computation. It ends normally, or throws a TimeOutException by
  // pointer, or throws some other value.
  std::function<void()> Double;
  // What runResultStage must return: true if the double ran to its end, false after a time-out or
  // a failure.
  bool Completes;
  char const *Printed;
  bool TimedOut;
  // Expected content of functions.json; "<missing>" is what read gives for a file that does not
  // exist.
  char const *FunctionFile;
};

TEST_F(PipelineStagesTest, ResultStageReportsTimeOutsAndFailures) {
  getMirzelConfig()->enableBackwardSubstitution = true;
  ResultStageCase const Cases[] = {
      {"completes", [] { outs() << "  line 3: 1 + n\n"; }, true,
       "  line 3: 1 + n\n", false, "<missing>"},
      {"time-out after a printed loop",
       [] {
         outs() << "  line 3: 1 + n\n";
         throw new TimeOutException(7, " bound computation");
       },
       false, "  line 3: 1 + n\n\033[37;36mTIMEOUT \033[0m\n", true,
       "\n{\"sourcefile\": \"prog.c\", \"function\": \"f\", "
       "\"timeout\": true}"},
      {"failure of the result computation",
       [] {
         throw new library::TheResult::ComputationFailedException(
             library::TheResult::ComputationFailedException::
                 UnkownFailureDuringBoundComputation);
       },
       false, "computation failed exception \n", false, "<missing>"},
      {"failure of another kind",
       [] { throw std::runtime_error("no ranking function"); }, false,
       "computation failed exception \n", false, "<missing>"},
      {"failure thrown as a plain value", [] { throw 3; }, false,
       "computation failed exception \n", false, "<missing>"},
  };
  for (ResultStageCase const &Case : Cases) {
    SCOPED_TRACE(Case.Name);
    // storeResult appends to its files, so the output of the previous case must go before the next
    // one is compared.
    sys::fs::remove(path("functions.json"));
    sys::fs::remove(path("loops.json"));
    sys::fs::remove(path("results.txt"));
    std::unique_ptr<MirzelResult> Record = twoLoopRecord();
    bool Completed = false;
    std::string Out = test::captureOutput([&] {
      // storeResult runs even when the stage has failed, because the timeout mark the handler
      // leaves on the record decides what is written.
      Completed = runResultStage(Record.get(), Case.Double);
      storeResult(Record.get());
    });
    EXPECT_EQ(Case.Completes, Completed);
    // storeResult runs inside the capture too, so this comparison also shows that it prints
    // nothing. Lines printed before a time-out are kept ahead of the notice.
    EXPECT_EQ(Case.Printed, Out);
    // Other failures end the stage as well but leave this mark unset, so they produce no JSON
    // entry.
    EXPECT_EQ(Case.TimedOut, Record->timeout);
    EXPECT_EQ(Case.FunctionFile, read(path("functions.json")));
    if (Case.TimedOut)
      EXPECT_EQ("\n{\"sourcefile\": \"prog.c\", \"function\": \"f\", "
                "\"loopresults\":[{\"loop\": 3, \"backjump\": 5, "
                "\"timeout\": true}, {\"loop\": 9, \"backjump\": 12, "
                "\"timeout\": true}]}",
                read(path("loops.json")));
    else
      EXPECT_EQ("<missing>", read(path("loops.json")));
    // The result list gets every entry, the root included, in any case.
    EXPECT_EQ("N N 1 0 f prog.o\nN N 3 5 f prog.o\nN N 9 12 f prog.o\n",
              read(path("results.txt")));
  }
}

TEST_F(PipelineStagesTest, TimedStageStopsTheAnalysisOnlyOnATimeOut) {
  std::unique_ptr<MirzelResult> Record = twoLoopRecord();
  bool Completed = true;
  std::string Out = test::captureOutput([&] {
    // The exception is thrown as a pointer, so a handler for a TimeOutException reference would
    // not see it.
    Completed = runStageWithTimeLimit(
        Record.get(), [] { throw new TimeOutException(2, " creating paths"); });
  });
  EXPECT_FALSE(Completed);
  EXPECT_EQ("\033[37;36mTIMEOUT \033[0m\n", Out);
  EXPECT_TRUE(Record->timeout);

  std::unique_ptr<MirzelResult> Other = twoLoopRecord();
  // A stage that ends normally returns true and leaves the record unmarked, so the caller may go
  // on.
  EXPECT_TRUE(runStageWithTimeLimit(Other.get(), [] {}));
  EXPECT_FALSE(Other->timeout);
  // Other failures are not this stage's to handle.
  EXPECT_THROW(runStageWithTimeLimit(Other.get(),
                                     [] { throw std::logic_error("broken"); }),
               std::logic_error);
  // An exception passed on to the caller must not mark the record, or it would later be stored as
  // a time-out.
  EXPECT_FALSE(Other->timeout);
  // Running out of memory is reported first and then passed on, so both the message and the
  // exception are expected.
  Out = test::captureOutput([&] {
    EXPECT_THROW(
        runStageWithTimeLimit(Other.get(), [] { throw std::bad_alloc(); }),
        std::bad_alloc);
  });
  EXPECT_EQ("OUT OF MEMORY\n", Out);
}

TEST_F(PipelineStagesTest, PerLoopNestTimeOutRecordKeepsTheRoot) {
  getMirzelConfig()->enableBackwardSubstitution = false;
  // An empty file name turns this output off, which is why functions.json is expected to be
  // missing although the record timed out.
  getMirzelConfig()->fileToSaveFunctionResults.clear();
  auto Record = std::make_unique<MirzelResult>("dir/prog.o", "f");
  static int const Keys[2] = {};
  Record->setTopLevelLoop(&Keys[0], 7);
  // setTopLevelLoop leaves the back edge line at 0, so the nest's root gets its own here; it shows
  // up as 10 in each file written below.
  Record->topLevelLoop->backjump = 10;
  Record->addSubLoop(Record->topLevelLoop, &Keys[1], 8, 9);
  Record->timeout = true;
  // The root is marked as terminating although the record timed out. The JSON entry still says
  // timeout, whereas the plain result list prints the Y.
  Record->topLevelLoop->terminates = true;
  Record->topLevelLoop->amortized = true;
  storeResult(Record.get());
  EXPECT_EQ("<missing>", read(path("functions.json")));
  // The JSON name is derived from the record's: the slash becomes an underscore and .o becomes .c.
  // The plain lists keep dir/prog.o unchanged.
  EXPECT_EQ("\n{\"sourcefile\": \"dir_prog.c\", \"function\": \"f\", "
            "\"loopresults\":[{\"loop\": 7, \"backjump\": 10, \"timeout\": "
            "true}, {\"loop\": 8, \"backjump\": 9, \"timeout\": true}]}",
            read(path("loops.json")));
  EXPECT_EQ("Y N 7 10 f dir/prog.o\nN N 8 9 f dir/prog.o\n",
            read(path("results.txt")));
  // Just the root was marked amortized, so loop 8 does not appear here.
  EXPECT_EQ("Y N 7 10 f dir/prog.o\n", read(path("amortized.txt")));
  // A second analysis appends.
  storeResult(Record.get());
  // Each call writes one line per loop, so two calls on a record with two loops give 2 * 2 = 4
  // lines.
  EXPECT_EQ(4u, StringRef(read(path("results.txt"))).count('\n'));
}

// Every field that the program computation may change comes back, however
// the computation ends.
TEST_F(PipelineStagesTest, ComputationSettingsAreRestored) {
  MirzelConfig *Config = getMirzelConfig();
  Config->disableDS = true;
  Config->decisionLevelLimit = 8;
  Config->disableFunctions = true;
  Config->maximalNumberOfPaths = 8000;
  Config->disableSVA = false;
  Config->earlyPathConcistencyCheck = false;
  // Each field gets a value different from the one set above, so Check would notice a single field
  // that is not restored.
  auto Change = [Config] {
    Config->disableDS = false;
    Config->decisionLevelLimit = 1;
    Config->disableFunctions = false;
    Config->maximalNumberOfPaths = 0;
    Config->disableSVA = true;
    Config->earlyPathConcistencyCheck = true;
  };
  auto Check = [Config] {
    EXPECT_TRUE(Config->disableDS);
    EXPECT_EQ(8, Config->decisionLevelLimit);
    EXPECT_TRUE(Config->disableFunctions);
    EXPECT_EQ(8000, Config->maximalNumberOfPaths);
    EXPECT_FALSE(Config->disableSVA);
    EXPECT_FALSE(Config->earlyPathConcistencyCheck);
  };
  {
    // The object saves the fields when it is built and puts them back when it is destroyed, so it
    // must exist before Change runs and its scope must close before Check.
    SavedComputationSettings Settings;
    Change();
  }
  Check();
  // A time-out in the last retry step, the case in which the computation
  // itself puts nothing back.
  std::unique_ptr<MirzelResult> Record = twoLoopRecord();
  test::captureOutput([&] {
    // Declared outside the stage, since runStageWithTimeLimit catches the time-out and returns
    // normally; the settings come back when this lambda ends.
    SavedComputationSettings Settings;
    runStageWithTimeLimit(Record.get(), [&] {
      Change();
      throw new TimeOutException(1, " creating paths");
    });
  });
  Check();
  // Here nothing catches the exception inside the scope of Settings, so the restoring has to
  // happen while the stack unwinds.
  try {
    SavedComputationSettings Settings;
    Change();
    throw std::runtime_error("untranslatable");
  } catch (std::runtime_error &) {
  }
  Check();
}

TEST_F(PipelineStagesTest, OnlyQsortxIsAnalysedWithoutPushAndPop) {
  // The name must match exactly: a longer name, another case or an empty name leaves the setting
  // alone.
  struct {
    char const *Name;
    bool DisablePushAndPop;
  } const Cases[] = {{"qsortx", true},
                     {"qsort", false},
                     {"qsortx2", false},
                     {"Qsortx", false},
                     {"", false}};
  MirzelConfig *Config = getMirzelConfig();
  for (auto const &Case : Cases) {
    SCOPED_TRACE(Case.Name);
    // Both fields are reset for each row, so a value left by the previous row cannot hide a
    // missing restore.
    Config->disablePushAndPop = false;
    Config->useOldBoundMethod = false;
    {
      // The constructor changes the setting and the destructor undoes it, so the effect lasts for
      // this block alone.
      FunctionSettings Settings(Case.Name);
      EXPECT_EQ(Case.DisablePushAndPop, Config->disablePushAndPop);
      // A stage below may change the other saved field for the function.
      Config->useOldBoundMethod = true;
    }
    // For qsortx this checks that the setting is undone, for the other names that it was never
    // touched.
    EXPECT_FALSE(Config->disablePushAndPop);
    EXPECT_FALSE(Config->useOldBoundMethod);
  }
  // A configured value survives the function, too.
  Config->disablePushAndPop = true;
  { FunctionSettings Settings("qsortx"); }
  // The saved value is put back, not a fixed false; otherwise a user's own choice would be lost
  // after the first qsortx.
  EXPECT_TRUE(Config->disablePushAndPop);
}

TEST_F(PipelineStagesTest, TimeLimitCountsWholeSecondsFromTheStart) {
  long Now = static_cast<long>(std::time(nullptr));
  MirzelConfig *Config = getMirzelConfig();
  // A limit of zero or below means no limit, so even 100000 elapsed seconds do not throw.
  Config->timeOut = 0;
  EXPECT_NO_THROW(checkTimeLimit(Now - 100000, " slicing"));
  Config->timeOut = -1;
  EXPECT_NO_THROW(checkTimeLimit(Now - 100000, " slicing"));
  Config->timeOut = 1;
  EXPECT_NO_THROW(checkTimeLimit(Now, " slicing"));
  try {
    checkTimeLimit(Now - 3, " creating paths");
    ADD_FAILURE() << "no time-out after three seconds with a limit of one";
  } catch (TimeOutException *E) {
    EXPECT_EQ(" creating paths", E->message);
    // The clock may tick between reading Now and the check, so the elapsed time can be more than 3
    // but not less.
    EXPECT_GE(E->seconds, 3);
    // The exception was allocated with new, so whoever catches it has to delete it.
    delete E;
  }
  // Exactly the limit is not more than the limit.
  Config->timeOut = 100000;
  // 99999 seconds have passed. Should the clock tick before the check it is 100000, equal to the
  // limit and still not exceeded.
  EXPECT_FALSE(isTimeLimitExceeded(Now - 99999));
}

TEST(InitialValuesTest, BindingsOfANestEntry) {
  XTypeManager Types;
  Handle<XVariable const> I =
      XVariable::create(Types.getIntegerType(), true, "i");
  Handle<XVariable const> P = XVariable::create(
      Types.getPointerType(Types.getIntegerType(), XMemoryManager::create()),
      true, "p");
  Handle<XVariable const> PShadow =
      XVariable::create(Types.getIntegerType(), true, "p_int");
  Handle<XVariable const> QShadow =
      XVariable::create(Types.getIntegerType(), true, "q_int");
  Handle<XVariable const> Q = XVariable::create(P->getType(), true, "q");

  std::set<Handle<XVariable const>> Variables = {I, P};
  Handle<XSubstitution const> Fresh =
      bindToInitialValues(Variables.begin(), Variables.end());
  ASSERT_EQ(2u, Fresh->size());
  for (Handle<XVariable const> const &V : Variables) {
    // A variable is bound to a term that wraps the variable itself, meaning its value at the entry
    // of the nest, not to a constant.
    auto const *Value = dyn_cast<XInitialValue>(Fresh->map(V).get());
    ASSERT_TRUE(Value);
    EXPECT_EQ(Handle<XTerm const>(V), Value->getOperand());
  }

  // Shadows of bound pointers take the pointer's value; an existing binding
  // and the shadow of an unbound pointer are left alone.
  Handle<XShadowEnvironment> Shadows =
      XShadowEnvironment::create(&Types, Handle<XMemoryState>());
  Shadows->integerShadows[P] = PShadow;
  Shadows->integerShadows[Q] = QShadow;
  Handle<XSubstitution> Initial = XSubstitution::create();
  Handle<XTerm const> Five = XIntConstant::create(5);
  Initial->insert(P, Five);
  Initial->insert(I, Five);
  Handle<XSubstitution const> Extended =
      addShadowInitialValues(Initial, *Shadows);
  // The two given bindings plus the one for PShadow make three; QShadow adds none because Q has no
  // value to pass on.
  EXPECT_EQ(3u, Extended->size());
  EXPECT_EQ(Five, Extended->map(PShadow));
  // map returns a null handle for a variable without a binding, so callers must test the result
  // before using it.
  EXPECT_TRUE(Extended->map(QShadow).isNull());
  EXPECT_EQ(2u, Initial->size()) << "the given substitution is not changed";

  Handle<XSubstitution> Bound = XSubstitution::create();
  // PShadow already has the value 1 while its pointer has 5, so an overwritten binding would show
  // up as Five.
  Bound->insert(PShadow, XIntConstant::create(1));
  Bound->insert(P, Five);
  EXPECT_NE(Five, addShadowInitialValues(Bound, *Shadows)->map(PShadow));
  // A null substitution is accepted and treated like an empty one: no pointer is bound, so no
  // shadow is added and the result is empty, not null.
  EXPECT_TRUE(
      addShadowInitialValues(Handle<XSubstitution const>(), *Shadows)->empty());
}

TEST(InitialValuesTest, PreheaderValuesAreTheFirstSubstitution) {
  Handle<XProgram> Program = XProgram::create();
  XControlLocation *Header = Program->createLocation("line 4 / 4");
  XControlLocation *Preheader = Program->createLocation("line 3");
  // No step from the preheader yet: the empty substitution.
  Handle<XSubstitution const> None = getPreheaderValues(Header, Preheader);
  // The handle must not be null, so callers can use the result without a check of their own.
  ASSERT_FALSE(None.isNull());
  EXPECT_TRUE(None->empty());
  // A missing header location is handled in the same way as a header without steps.
  EXPECT_TRUE(getPreheaderValues(nullptr, Preheader)->empty());

  XTypeManager Types;
  Handle<XSubstitution> First = XSubstitution::create();
  Handle<XSubstitution> Second = XSubstitution::create();
  // First gets a binding while Second stays empty, so the two differ in content as well as in
  // identity.
  First->insert(XVariable::create(Types.getIntegerType(), true, "n"),
                XIntConstant::create(1));
  Header->addIncomingSubstitution(Header, Second);
  Header->addIncomingSubstitution(Preheader, Second);
  Header->addIncomingSubstitution(Preheader, First);
  EXPECT_EQ(Handle<XSubstitution const>(First),
            getPreheaderValues(Header, Preheader));
}

} // namespace
} // namespace LLVMInterface
} // namespace mirzel
