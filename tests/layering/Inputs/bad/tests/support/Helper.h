#include "library/terms/Term.h"
