// A test of one method whose helper brings in another method's header.
#include "library/bounds/default/Method.h"
#include "../../../support/FlowHelper.h"
