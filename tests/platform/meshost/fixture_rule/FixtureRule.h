// The identity of the fixture rule plug-in, shared by the module and the tests that run it.
#pragma once

#include "com/Guid.h"

namespace meshost_fixture {

inline constexpr const char* ProgId = "MesHostFixture.Rule";
inline constexpr com::Guid Clsid = com::Guid::of("{6B1D2E64-0F3A-4C55-9E1B-7A2C8D4F6E01}");
// What the send button publishes.
inline constexpr const char* Subject = "FixtureEvent";

}  // namespace meshost_fixture
