// What a call raised, for tests that check a failure's number or text: the com::Failure it threw,
// or nothing when it returned. Other exceptions pass through to the test.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>

#include "com/Failure.h"

namespace test_support {

inline std::optional<com::Failure> failureOf(const std::function<void()>& call) {
  try {
    call();
  } catch (const com::Failure& failure) {
    return failure;
  }
  return std::nullopt;
}

// The number of the failure the call raised, 0 when it raised none.
inline std::int32_t failureNumber(const std::function<void()>& call) {
  const std::optional<com::Failure> failure = failureOf(call);
  return failure ? failure->number() : 0;
}

}  // namespace test_support
