// The exit statuses of mes-host and mes-alarms: one name for each code, defined with the meaning the
// list at the end of mes-host's --help gives it. A command or program whose --help says more or
// other about a code lists it with its own meaning: {ExitFailed, "a database error"}.
#pragma once

#include <string_view>

namespace meshost::app {

// One exit status and what it means, for the lists in --help. It converts to its code: a command
// returns ExitUsage, and its --help lists ExitUsage.
struct ExitStatus {
  int code;
  std::string_view meaning;

  constexpr operator int() const { return code; }
};

inline constexpr ExitStatus ExitOk{0, "done"};
// Also a failure that the command let escape (CommandLine::run reports it).
inline constexpr ExitStatus ExitFailed{1, "the command failed (database error, module not registrable, ...)"};
// Also every usage error CommandLine::run reports.
inline constexpr ExitStatus ExitUsage{2, "bad usage, or the host could not be set up"};
// mes-host run only.
inline constexpr ExitStatus ExitOperator{
    3, "the scripted operator failed, the script left a window open, or the rule ended before the script"};
inline constexpr ExitStatus ExitNotCreated{4, "the rule could not be created"};
inline constexpr ExitStatus ExitRuleFailed{5, "a call into the rule returned a failure"};

}  // namespace meshost::app
