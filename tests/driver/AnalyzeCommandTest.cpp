//===- AnalyzeCommandTest.cpp - Splitting input entries ------------------===//

#include "driver/AnalyzeCommand.h"

#include <gtest/gtest.h>

namespace mirzel {
namespace {

// Checks how parse splits an entry of the form file:function:line and trims blanks, and that an
// entry with a single colon throws WrongInputFormat. Each EntryCase row runs as a test of its own,
// pairing one input with the parts parse returns and the text it leaves in the caller's string.
struct EntryCase {
  char const *Name;
  char const *Entry;
  char const *Trimmed;
  char const *File;
  char const *Function;
  char const *Line;
};

class ParseTest : public ::testing::TestWithParam<EntryCase> {};

TEST_P(ParseTest, SplitsAndTrims) {
  EntryCase const &Case = GetParam();
  // parse rewrites the string it is given, so it needs a modifiable copy of the literal.
  std::string Entry = Case.Entry;
  AnalyzeCommand Command = parse(Entry);
  // Outer blanks are removed from the entry itself, while those around inner colons stay: " a.bc :
  // g : 12 " becomes "a.bc : g : 12", although the returned parts are trimmed.
  EXPECT_EQ(Case.Trimmed, Entry);
  EXPECT_EQ(Case.File, Command.file);
  EXPECT_EQ(Case.Function, Command.function);
  EXPECT_EQ(Case.Line, Command.line);
}

INSTANTIATE_TEST_SUITE_P(
    Entries, ParseTest,
    ::testing::Values(
        EntryCase{"FileOnly", "a.bc", "a.bc", "a.bc", "", ""},
        EntryCase{"SurroundingBlanks", " \ta.bc \n", "a.bc", "a.bc", "", ""},
        EntryCase{"EmptyLine", "a.bc:g:", "a.bc:g:", "a.bc", "g", ""},
        EntryCase{"FunctionAndLine", "a.bc:g:12", "a.bc:g:12", "a.bc", "g",
                  "12"},
        // Everything after the second colon is the line text.
        EntryCase{"ColonsInLine", "a.bc:g:12:3", "a.bc:g:12:3", "a.bc", "g",
                  "12:3"},
        EntryCase{"NoFunction", "a.bc::12", "a.bc::12", "a.bc", "", "12"},
        EntryCase{"BlanksAroundParts", " a.bc : g : 12 ", "a.bc : g : 12",
                  "a.bc", "g", "12"},
        EntryCase{"OnlyColons", "::", "::", "", "", ""},
        EntryCase{"Empty", "", "", "", "", ""},
        EntryCase{"PathAndMain", "dir/prog.o:main:7", "dir/prog.o:main:7",
                  "dir/prog.o", "main", "7"}),
    [](::testing::TestParamInfo<EntryCase> const &Info) {
      // gtest accepts only unique names of letters, digits and underscores here, so the entry text
      // could not serve as the name.
      return std::string(Info.param.Name);
    });

TEST(ParseWrongFormat, OneColonIsRejected) {
  for (char const *Text : {"a.bc:g", " a.bc : g ", ":", "a.bc:"}) {
    std::string Entry = Text;
    EXPECT_THROW(parse(Entry), WrongInputFormat) << Text;
  }
  std::string Entry = "a.bc:g";
  // The loop above already demands the throw for this text, so this block just compares the
  // message.
  try {
    parse(Entry);
  } catch (WrongInputFormat const &Error) {
    EXPECT_STREQ("Warning: Wrong input format. No method name found",
                 Error.what());
  }
}

} // namespace
} // namespace mirzel
