//===- ConfigurationSettings.cpp - Configuration fields by name -----------===//

#include "ConfigurationSettings.h"

#include <variant>

namespace mirzel {
namespace testtools {

namespace {

/// A field of the configuration record; its kind is the kind of the member.
struct SettableField {
  char const *name;
  // The alternative held tells setField how to parse the value. A configuration field of a type
  // outside these four does not compile into the table.
  std::variant<bool MirzelConfig::*, int MirzelConfig::*,
               unsigned MirzelConfig::*, std::string MirzelConfig::*>
      member;
};

// One entry for each field the included list names, with the name spelled exactly as the member,
// so lookups are case-sensitive.
SettableField const Fields[] = {
#define MIRZEL_CONFIG_FIELD(Type, Name, Initial, Fixed)                        \
  SettableField{#Name, &MirzelConfig::Name},
#define MIRZEL_CONFIG_OPTION(Type, Name, Initial)                              \
  SettableField{#Name, &MirzelConfig::Name},
#include "common/MirzelConfigFields.def"
    // Derived from the result-file names, so not in the list of fields.
    SettableField{"saveResultsInJSON", &MirzelConfig::saveResultsInJSON},
};

SettableField const *findField(llvm::StringRef Name) {
  for (SettableField const &Field : Fields)
    if (Name == Field.name)
      return &Field;
  return nullptr;
}

std::string badValue(llvm::StringRef Name, llvm::StringRef Value,
                     char const *Expected) {
  return "--set: configuration field '" + Name.str() + "' takes " + Expected +
         ", not '" + Value.str() + "'";
}

} // namespace

bool isSettableField(llvm::StringRef Name) { return findField(Name); }

std::string setField(MirzelConfig &Config, llvm::StringRef Name,
                     llvm::StringRef Value) {
  SettableField const *Field = findField(Name);
  if (!Field)
    return "--set: unknown configuration field '" + Name.str() + "'";
  // Member points at the pointer to member inside the variant, hence the two stars: one to reach
  // it, one to apply it to Config.
  if (auto *Member = std::get_if<bool MirzelConfig::*>(&Field->member)) {
    if (Value == "true" || Value == "1")
      Config.**Member = true;
    else if (Value == "false" || Value == "0")
      Config.**Member = false;
    else
      return badValue(Name, Value, "true, false, 1 or 0");
  } else if (auto *Member = std::get_if<int MirzelConfig::*>(&Field->member)) {
    // getAsInteger answers true when the text is no number of that type.
    if (Value.getAsInteger(10, Config.**Member))
      return badValue(Name, Value, "an integer");
  } else if (auto *Member =
                 std::get_if<unsigned MirzelConfig::*>(&Field->member)) {
    // The unsigned overload refuses "-1" as well as numbers too large for the type; on a refusal
    // the field keeps its former value.
    if (Value.getAsInteger(10, Config.**Member))
      return badValue(Name, Value, "a non-negative integer");
  } else {
    // Text fields accept any value, the empty one included.
    Config.*std::get<std::string MirzelConfig::*>(Field->member) = Value.str();
  }
  return std::string();
}

// Stops at the first error; settings before it have already been stored in Config.
std::string applySettings(MirzelConfig &Config,
                          std::vector<std::string> const &Settings) {
  for (std::string const &Setting : Settings) {
    // Splits at the first '=' only: "a=b=c" sets field a to "b=c".
    auto [Name, Value] = llvm::StringRef(Setting).split('=');
    // With no '=' the name is the whole setting. "NAME=" passes, as its name is one character
    // shorter, and gives an empty value.
    if (Name.size() == Setting.size())
      return "--set: '" + Setting + "' is not of the form NAME=VALUE";
    if (std::string Error = setField(Config, Name, Value); !Error.empty())
      return Error;
  }
  return std::string();
}

} // namespace testtools
} // namespace mirzel
