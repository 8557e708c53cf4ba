// AlarmStore: the site table MES_ALARM, where the alarm console keeps every message it receives,
// so that what came while nobody watched can be listed later.
//
// One row per message, written by one INSERT: a row is there whole or not at all. Columns hold
// the receive time, endpoint, subject and the message as received, and the alarm's fields
// (NULL for a message that is not an exception alarm).
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "alarms/AlarmMessage.h"
#include "com/Failure.h"
#include "com/Ref.h"
#include "host/MesDatabase.h"

namespace meshost {

class AlarmStore {
 public:
  // database: connected. Raises a failure saying so when the site has no MES_ALARM table.
  explicit AlarmStore(com::Ref<host::MesDatabase> database);

  void store(const AlarmMessage& alarm);
  // Whether a failure of store() is the database refusing the row for what it holds (a NUL
  // character, a text the engine cannot take, a constraint of the site's), which writing it again
  // cannot change; otherwise (a lock, a lost connection, a missing table) a later write may work.
  static bool refusedForContent(const com::Failure& failure);
  // The stored messages received at or after from ("YYYY-MM-DD HH:MM:SS"; all when nothing), in
  // the order they were received.
  std::vector<AlarmMessage> list(const std::optional<std::string>& from = std::nullopt) const;

 private:
  com::Ref<host::MesDatabase> m_database;
};

}  // namespace meshost
