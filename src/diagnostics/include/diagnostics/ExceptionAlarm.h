// The exception alarm: one message on the host's message bus, subject "AlarmEvent", for every
// error block that the trace writes, so that a monitoring station hears of the fault. Its format
// is the one the host's alarm console reads, cancelscrap/ExceptionAlarm.h.
#pragma once

#include <string>

namespace diagnostics {

// Sends the alarm. Any failure (no framework objects, no client, no database object, the server
// time or the send failing) ends it silently: nothing is sent, nothing is logged, nothing is raised.
void SendExceptionAlarm(const std::string& title, const std::string& module, const std::string& procedure,
                        const std::string& statementNumber, const std::string& numberAndDescription) noexcept;

}  // namespace diagnostics
