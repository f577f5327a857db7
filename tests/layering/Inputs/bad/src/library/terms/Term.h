// A term header that reaches up for the driver's record.
#include "library/terms/Handle.h"
#include "driver/Record.h"
