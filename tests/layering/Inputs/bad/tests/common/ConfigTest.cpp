// A common test whose helper brings in a term header.
#include "common/Config.h"
#include "../support/Helper.h"
#include "gtest/gtest.h"
