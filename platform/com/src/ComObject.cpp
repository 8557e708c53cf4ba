/*
 * Counts live objects in one shared atomic; relaxed order keeps the sum exact across threads but
 * orders no other memory access.
 */
#include "com/ComObject.h"

#include <atomic>

namespace com {

namespace {
std::atomic<std::int64_t> g_liveObjects{0};
}

std::int64_t liveObjects() noexcept {
  return g_liveObjects.load(std::memory_order_relaxed);
}

namespace detail {
void objectCreated() noexcept {
  g_liveObjects.fetch_add(1, std::memory_order_relaxed);
}
void objectDestroyed() noexcept {
  g_liveObjects.fetch_sub(1, std::memory_order_relaxed);
}
}  // namespace detail

}  // namespace com
