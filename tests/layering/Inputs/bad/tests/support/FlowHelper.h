#include "library/bounds/dataflow/Flow.h"
