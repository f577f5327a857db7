//===- StatisticsText.h - What the statistics reports print alike -*- C++
//-*-===//
//
// The separators, rates and record lines that the three statistics reports
// share. Private to the reports' files.
//
//===----------------------------------------------------------------------===//

#ifndef MIRZEL_DRIVER_STATISTICSTEXT_H
#define MIRZEL_DRIVER_STATISTICSTEXT_H

#include "common/MirzelResult.h"

#include <string>

namespace llvm {
class raw_ostream;
} // namespace llvm

namespace mirzel {
namespace statistics {

extern char const *const Dashes20;
extern char const *const ListSeparator;
extern char const *const Separator;
extern char const *const Dashes54;
extern char const *const Spaced;

/// Rates are single-precision quotients, printed in C's "%e" form; the
/// precision shows in the last digit (6/11 prints 5.454546e-01).
void writeRate(llvm::raw_ostream &OS, float Quotient);

/// The line of a record: its root entry's, or the analysis' name when the
/// record has no entries.
std::string recordLine(MirzelResult const *Record);

} // namespace statistics
} // namespace mirzel

#endif // MIRZEL_DRIVER_STATISTICSTEXT_H
