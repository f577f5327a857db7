// Reaches down only, and up through a relative path.
#include "library/solver/Solver.h"
#include "common/Config.h"
#include "../driver/Record.h"
