#pragma once

// The atomic file replacement lives with the other file code, in base/atomicfile.h.
#include "base/atomicfile.h"
