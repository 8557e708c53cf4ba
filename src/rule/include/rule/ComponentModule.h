// The component module's own bookkeeping: its live objects and server locks, which
// DllCanUnloadNow answers from.
#pragma once

#include "com/ClassFactory.h"

com::ModuleState& ComponentModule() noexcept;
