//===- ConfigurationSettings.h - Configuration fields by name ---*- C++ -*-===//
//
// "--set NAME=VALUE" of the test tools: any field of the configuration
// record, reached by its field name, with a value of the field's kind. The
// table of fields is made from the record's own list of fields, so a new
// field can be set without a change here.
//
//===----------------------------------------------------------------------===//

#ifndef MIRZEL_TESTS_TOOLS_CONFIGURATIONSETTINGS_H
#define MIRZEL_TESTS_TOOLS_CONFIGURATIONSETTINGS_H

#include "common/MirzelConfig.h"

#include "llvm/ADT/StringRef.h"

#include <string>
#include <vector>

namespace mirzel {
namespace testtools {

/// Whether Name is a field of the configuration record that --set reaches.
bool isSettableField(llvm::StringRef Name);

/// Stores Value into Config's field Name; returns the error, or an empty
/// text. Flags take true, false, 1 or 0; numbers must fit the field.
std::string setField(MirzelConfig &Config, llvm::StringRef Name,
                     llvm::StringRef Value);

/// Applies "NAME=VALUE" settings in their order, a later one for the same
/// field winning; returns the first error, or an empty text.
std::string applySettings(MirzelConfig &Config,
                          std::vector<std::string> const &Settings);

} // namespace testtools
} // namespace mirzel

#endif // MIRZEL_TESTS_TOOLS_CONFIGURATIONSETTINGS_H
