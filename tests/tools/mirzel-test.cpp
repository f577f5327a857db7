//===- mirzel-test.cpp - mirzel with configuration overrides -------------===//
//
// The analyser exactly as mirzel runs it (command line, options, entries,
// output and exit status), plus "--set NAME=VALUE" for any field of the
// configuration record, so that tests reach the alternatives no option
// selects. Built with the tests, never installed.
//
//===----------------------------------------------------------------------===//

#include "ConfigurationSettings.h"
#include "common/MirzelConfig.h"
#include "driver/MirzelMain.h"

#include "llvm/Support/CommandLine.h"

#include <string>
#include <vector>

namespace {

llvm::cl::list<std::string>
    Settings("set",
             llvm::cl::desc("set a field of the configuration record once "
                            "the options have filled it (repeatable)"),
             llvm::cl::value_desc("NAME=VALUE"), llvm::cl::ZeroOrMore);

} // namespace

int main(int argc, char **argv) {
  return mirzel::mirzelMain(argc, argv, [](mirzel::MirzelConfig &Config) {
    return mirzel::testtools::applySettings(
        Config, std::vector<std::string>(Settings.begin(), Settings.end()));
  });
}
