// The trace lines every traced procedure writes to the host's log, through gLogFile.
//
// Entry:            "{module.procedure} Executing..."                   level 1
// Completion:       "{module.procedure} Completed..."                   level 1
// Error block:      "{module.procedure} Completed with Error..."        level 3
//                   indent + "AP/Version=" title "/" major.minor.revision
//                   indent + "Error Line=" statement
//                   indent + "Error Number=" number
//                   indent + "Error Description=" description
// where indent is as many spaces as module and procedure have characters, plus one. After an
// error block the exception alarm is sent (ExceptionAlarm.h).
//
// Neither function handles failures: a missing or failing log writer is a failure of the caller's
// statement.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace diagnostics {

inline constexpr std::int32_t LevelTrace = 1;
inline constexpr std::int32_t LevelError = 3;

void LogProcStart(std::string_view module, std::string_view procedure);

// Writes the completion line when number is 0, otherwise the error block for the failure of
// statement line, then sends the alarm. The caller's record is left as it was.
void LogProcEnd(std::string_view module, std::string_view procedure, std::int32_t number,
                std::string_view description, std::int32_t line);

// The indent of an error block's detail lines for a module and procedure.
std::string ErrorIndent(std::string_view module, std::string_view procedure);

}  // namespace diagnostics
