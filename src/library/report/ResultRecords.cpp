//===- ResultRecords.cpp - JSON records of the result files --------------===//

#include "library/report/ResultRecords.h"

#include "common/GlobalFunctions.h"
#include "common/MirzelResult.h"

#include "llvm/ADT/STLExtras.h"
#include "llvm/Support/FileSystem.h"
#include "llvm/Support/JSON.h"
#include "llvm/Support/raw_ostream.h"

#include <cctype>
#include <ctime>
#include <system_error>

using namespace llvm;

namespace mirzel {

// Builds the JSON text of the result files by joining strings, and appends text to those files.
// jsonString quotes and escapes free text, repairing invalid UTF-8 first because json::Value
// expects valid input. jsonRecordHead opens a record, which functionResultRecord completes with
// the function's outcome and loopResultRecord with the entries that loopResultEntry made. Each
// piece brings its own commas and brackets, so a change to one must keep the joined text well
// formed.
std::string jsonString(StringRef Text) {
  std::string Valid = json::isUTF8(Text) ? Text.str() : json::fixUTF8(Text);
  std::string Quoted;
  raw_string_ostream OS(Quoted);
  OS << json::Value(std::move(Valid));
  return OS.str();
}

std::string jsonRecordHead(std::string const &FileName,
                           std::string const &Function) {
  // The leading newline puts each appended record on its own line. The object stays open, and the
  // caller has to add the closing brace.
  return "\n{\"sourcefile\": " + jsonString(getSourceFileStr(FileName)) +
         ", \"function\": " + jsonString(Function);
}

void appendToResultFile(std::string const &Path, StringRef Text) {
  std::error_code EC;
  // Append mode keeps the records already in the file; the default would truncate it.
  raw_fd_ostream File(Path, EC, sys::fs::OF_Append);
  if (!EC) {
    File << Text;
    // Closing flushes the buffer, so write errors such as a full disk show up in has_error only
    // after this.
    File.close();
    if (!File.has_error())
      return;
    EC = File.error();
    // The stream's destructor ends the program on an error that is still pending. Clearing it,
    // once EC holds the reason, turns the loss into a warning.
    File.clear_error();
  }
  errs() << "warning: cannot write the result file '" << Path
         << "': " << EC.message() << "; a record is lost\n";
}

std::uint32_t analysisTime(long StartClock) {
  long Elapsed = static_cast<long>(std::clock()) - StartClock;
  // The divisor is the number of ticks in a millisecond. With 1000000 ticks per second, 2500000
  // elapsed ticks give 2500000 / 1000 = 2500. StartClock must itself be a std::clock value.
  return static_cast<std::uint32_t>(Elapsed / (CLOCKS_PER_SEC / 1000));
}

namespace {

std::string boundMembers(JSONBound const &Bound) {
  // Starts with a comma so that it can follow another member directly.
  return ", \"bound\": " + jsonString(Bound.text) +
         ", \"degree\": " + int2string(Bound.degree) +
         ", \"variableCount\": " + int2string(Bound.variableCount);
}

bool isNumber(StringRef Text) {
  return !Text.empty() && llvm::all_of(Text, [](char C) {
    return std::isdigit(static_cast<unsigned char>(C));
  });
}

} // namespace

std::string functionResultRecord(std::string const &FileName,
                                 std::string const &Function,
                                 FunctionOutcome Outcome,
                                 JSONBound const &Bound, std::uint32_t Time,
                                 MirzelResult const *Result) {
  std::string Text = jsonRecordHead(FileName, Function) + ", ";
  switch (Outcome) {
  case FunctionOutcome::SomeLoopWithoutRankingFunction:
    Text += "\"nobound\": true, \"norf\": true";
    break;
  // Both outcomes give the same text, so a reader of the record cannot tell them apart.
  case FunctionOutcome::SomeLoopWithoutBound:
  case FunctionOutcome::NoFunctionBound:
    Text += "\"nobound\": true";
    break;
  case FunctionOutcome::Bounded:
    // The text already ends in a comma and a blank, so the two leading characters of boundMembers
    // are dropped.
    Text += boundMembers(Bound).substr(2);
    break;
  }
  Text += ", \"time\": " + int2string(Time) + ", \"statistics\": {";
  // Without a result the statistics object stays empty but present; the final braces close it and
  // then the record.
  if (Result)
    Text += "\"isDependent\": " + int2string(Result->isDependent) +
            ", \"nrOfInvariants\": " + int2string(Result->nrOfInvariants) +
            ", \"numberOfPathsAfterSlicing\": " +
            int2string(Result->numberOfPathsAfterSlicing);
  return Text + "}}";
}

std::string loopIdText(MirzelResult const *Result, void const *Location,
                       std::string const &LocationName) {
  // The returned text follows "loop": directly, so it can carry a second member after the loop's
  // number.
  if (MirzelResult::LoopResult const *Entry =
          Result ? Result->getLoopResult(Location) : nullptr)
    return int2string(Entry->loop) +
           ", \"backjump\": " + int2string(Entry->backjump);
  StringRef Name = LocationName;
  std::size_t Line = Name.find("line ");
  if (Line != StringRef::npos)
    Name = Name.drop_front(Line + 5);
  Name = Name.split('-').first;
  Name = Name.split(" / ").first;
  // A name of another form must not break the record.
  return isNumber(Name) ? Name.str() : jsonString(Name);
}

std::string loopResultEntry(MirzelResult const *Result, void const *Location,
                            std::string const &LocationName,
                            LoopOutcome Outcome, JSONBound const *Bound,
                            std::uint32_t Time, bool Amortized) {
  std::string Text = "{\"loop\": " + loopIdText(Result, Location, LocationName);
  switch (Outcome) {
  case LoopOutcome::Bounded:
    // A bounded loop may come without a bound text, so a null Bound is written as nobound.
    Text += Bound ? boundMembers(*Bound) : ", \"nobound\": true";
    break;
  case LoopOutcome::WithoutBound:
    Text += ", \"nobound\": true";
    break;
  case LoopOutcome::WithoutRankingFunction:
    Text += ", \"nobound\": true, \"norf\": true";
    break;
  }
  Text += ", \"time\": " + int2string(Time);
  if (MirzelResult::LoopResult const *Entry =
          Result ? Result->getLoopResult(Location) : nullptr) {
    Text += ", \"statistics\": {\"numberOfPathsAfterSlicing\": " +
            int2string(Entry->numberOfPathsAfterSlicing);
    // The flag appears only when it holds; its absence covers both a loop that is not amortized
    // and one without a bound.
    if (Outcome == LoopOutcome::Bounded && Amortized)
      Text += ", \"isAmortized\": true";
    // Only loops that the analysis of failed proofs classified; code 4
    // stands for "not analysed" and leaves the entry as it was.
    if (Entry->failureReason != 4)
      Text += ", \"failureReason\": " + int2string(Entry->failureReason) +
              ", \"onlyOuterLoopsReset\": " +
              (Entry->onlyOuterLoopsReset ? "true" : "false");
    Text += "}";
  }
  return Text + "}";
}

std::string loopResultRecord(std::string const &FileName,
                             std::string const &Function,
                             std::vector<std::string> const &Entries) {
  std::string Text = jsonRecordHead(FileName, Function) + ", \"loopresults\":[";
  // The separator goes before each entry but the first, so an empty list gives a valid empty
  // array.
  for (std::size_t I = 0; I < Entries.size(); ++I)
    Text += (I ? ", " : "") + Entries[I];
  return Text + "]}";
}

} // namespace mirzel
