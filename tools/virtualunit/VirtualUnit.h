#pragma once

// The unit's numbers for the benchmark that looks for them here; the unit
// itself is src/virtualunit's.
#include "../../src/virtualunit/VirtualUnit.h"
