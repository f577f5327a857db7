//===- MirzelStat.cpp - Run-wide statistics records ----------------------===//

#include "common/MirzelStat.h"

#include "common/MirzelConfig.h"

#include <cassert>

namespace mirzel {

// Holds the run's statistics records and hands out the one configIndex selects, so statistics
// follow the configuration in force.
MirzelStat stat[NumStatisticsRecords];

MirzelStat *getMirzelStat() {
  assert(configIndex >= 0 && configIndex < NumStatisticsRecords &&
         "configuration index without statistics record");
  return &stat[configIndex];
}

} // namespace mirzel
