//===- StatisticsReports.h - Reports over statistics and results ---------===//
//
// Reports the driver offers for runs with several configurations: one over
// the run-wide statistics records, a summary of one result list, and a loop
// by loop comparison of two result lists. The command-line run calls none of
// them. Rates are single-precision quotients printed in C's "%e" form.
//
//===----------------------------------------------------------------------===//

#ifndef MIRZEL_DRIVER_STATISTICSREPORTS_H
#define MIRZEL_DRIVER_STATISTICSREPORTS_H

#include "common/MirzelResult.h"
#include "common/MirzelStat.h"

#include "llvm/ADT/ArrayRef.h"

namespace llvm {
class raw_ostream;
} // namespace llvm

namespace mirzel {

/// For each index of Configurations, in order, the report over Stats[index]
/// (Stats has NumStatisticsRecords elements). Nothing is printed while the
/// configuration in force has noStats set, nor for a record that counts at
/// most one analysis. Writes to standard output.
void writeStatistics(llvm::ArrayRef<int> Configurations,
                     MirzelStat const *Stats);
void writeStatistics(llvm::ArrayRef<int> Configurations,
                     MirzelStat const *Stats, llvm::raw_ostream &OS);

namespace LLVMInterface {

/// The summary over the result records of one configuration, followed by
/// the configuration in force. When the configuration names
/// fileToSaveResults, two entry lists are also saved beside it with the
/// suffixes "_dependent2" and "_dataFlowToOuter". Writes to standard output.
void writeStatistics2(ResultList const &Results);
void writeStatistics2(ResultList const &Results, llvm::raw_ostream &OS);

/// Compares the result lists of two configurations record by record and
/// loop by loop: loops proven to terminate by one configuration only, and
/// analyses that timed out under one of them only. Records and loop entries
/// beyond the shorter side of a pair are passed over.
void writeStatisticsDiff(ResultList const &First, ResultList const &Second);
void writeStatisticsDiff(ResultList const &First, ResultList const &Second,
                         llvm::raw_ostream &OS);

} // namespace LLVMInterface
} // namespace mirzel

#endif // MIRZEL_DRIVER_STATISTICSREPORTS_H
