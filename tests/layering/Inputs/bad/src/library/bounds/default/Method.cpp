// A method that borrows from the method beside it.
#include "library/terms/Handle.h"
#include "library/bounds/dataflow/Flow.h"
