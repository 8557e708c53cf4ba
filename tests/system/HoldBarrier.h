// HoldBarrier: lets a test hold several mes-host processes at one database statement and let
// them go together, through the MES_FAULT_HOLD point of the MES library (its FaultPoint): each
// process held writes a byte to the FIFO "arrived" in the barrier's folder and waits to open the
// FIFO "release", which the test opens once every process has arrived.
#pragma once

#include <QTemporaryDir>

#include <chrono>
#include <string>
#include <utility>
#include <vector>

namespace system_test {

class HoldBarrier {
 public:
  HoldBarrier();  // a new folder with the two FIFOs; "arrived" is held open from now on
  ~HoldBarrier();
  HoldBarrier(const HoldBarrier&) = delete;
  HoldBarrier& operator=(const HoldBarrier&) = delete;

  // The environment of a process to hold at point: "before:TEXT", "uncommitted:TEXT" or
  // "after:TEXT" (a statement that starts with TEXT).
  std::vector<std::pair<std::string, std::string>> env(const std::string& point) const;
  // Waits until count processes in all have arrived, or timeout has passed; how many have.
  int waitForArrivals(int count, std::chrono::milliseconds timeout);
  // Lets every process held go, and every one that arrives from now on.
  void release();

 private:
  QTemporaryDir m_dir;
  int m_arrived = -1;
  int m_release = -1;
  int m_count = 0;
};

}  // namespace system_test
