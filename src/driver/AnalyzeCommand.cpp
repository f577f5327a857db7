//===- AnalyzeCommand.cpp - One input entry of the command line ----------===//

#include "driver/AnalyzeCommand.h"

#include <cctype>

namespace mirzel {

namespace {

// Splits one input entry into file, function and line, with the blanks around each part removed.
// The cast is needed because std::isspace is undefined for negative character values.
bool isSpace(char C) { return std::isspace(static_cast<unsigned char>(C)); }

std::string &rtrim(std::string &Text) {
  std::size_t End = Text.size();
  while (End > 0 && isSpace(Text[End - 1]))
    --End;
  Text.erase(End);
  return Text;
}

std::string &ltrim(std::string &Text) {
  std::size_t Begin = 0;
  while (Begin < Text.size() && isSpace(Text[Begin]))
    ++Begin;
  Text.erase(0, Begin);
  return Text;
}

std::string &trim(std::string &Text) { return ltrim(rtrim(Text)); }

} // namespace

AnalyzeCommand parse(std::string &Entry) {
  trim(Entry);
  AnalyzeCommand Command;
  std::size_t First = Entry.find(':');
  if (First == std::string::npos) {
    Command.file = Entry;
  } else {
    // "a.c:f:12" gives a.c, f and 12, while a single colon is rejected. Further colons stay in the
    // line part.
    std::size_t Second = Entry.find(':', First + 1);
    if (Second == std::string::npos)
      throw WrongInputFormat();
    Command.file = Entry.substr(0, First);
    Command.function = Entry.substr(First + 1, Second - First - 1);
    Command.line = Entry.substr(Second + 1);
  }
  // Trimming the whole entry leaves blanks beside the colons, as in "a.c : f : 12", so each part
  // is trimmed again.
  trim(Command.file);
  trim(Command.function);
  trim(Command.line);
  return Command;
}

} // namespace mirzel
