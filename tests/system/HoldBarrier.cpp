#include "HoldBarrier.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <stdexcept>

namespace system_test {

HoldBarrier::HoldBarrier() {
  const std::string dir = m_dir.path().toStdString();
  if (::mkfifo((dir + "/arrived").c_str(), 0600) != 0 || ::mkfifo((dir + "/release").c_str(), 0600) != 0)
    throw std::runtime_error("HoldBarrier: cannot make its FIFOs in " + dir);
  // Open for reading and writing: the reads never see an end while held processes come and go.
  m_arrived = ::open((dir + "/arrived").c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
  if (m_arrived < 0) throw std::runtime_error("HoldBarrier: cannot open " + dir + "/arrived");
}

HoldBarrier::~HoldBarrier() {
  release();
  ::close(m_release);
  ::close(m_arrived);
}

std::vector<std::pair<std::string, std::string>> HoldBarrier::env(const std::string& point) const {
  return {{"MES_FAULT_HOLD", point}, {"MES_FAULT_HOLD_DIR", m_dir.path().toStdString()}};
}

int HoldBarrier::waitForArrivals(int count, std::chrono::milliseconds timeout) {
  const auto until = std::chrono::steady_clock::now() + timeout;
  while (m_count < count) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
    if (left.count() <= 0) break;
    pollfd fd{m_arrived, POLLIN, 0};
    if (::poll(&fd, 1, static_cast<int>(left.count())) <= 0) continue;
    char bytes[64];
    const ssize_t got = ::read(m_arrived, bytes, sizeof bytes);
    if (got > 0) m_count += static_cast<int>(got);
  }
  return m_count;
}

void HoldBarrier::release() {
  // Held open until the barrier goes, so that a process that arrives late passes at once.
  if (m_release < 0)
    m_release = ::open((m_dir.path().toStdString() + "/release").c_str(), O_RDWR | O_CLOEXEC);
}

}  // namespace system_test
