// Compiled for a 32-bit target only: the public header's records must then
// have the sizes and offsets other programs of that platform expect, which
// the header asserts itself.
#include "exec6280/exec6280.h"

static_assert(sizeof(void*) == 4, "build this file for a 32-bit target");
