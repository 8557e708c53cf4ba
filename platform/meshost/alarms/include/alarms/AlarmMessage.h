// AlarmMessage: one message received from a workstation's message bus, with the fields of an
// exception alarm when it is one (cancelscrap/ExceptionAlarm.h gives the format), and the two ways
// the alarm console shows it.
#pragma once

#include <optional>
#include <string>

namespace meshost {

struct AlarmMessage {
  std::string receivedAt;  // the console's local time, "YYYY-MM-DD HH:MM:SS.mmm"
  std::string endpoint;    // the bus it came from
  std::string subject;
  std::string message;  // as received

  bool isAlarm = false;  // the fields below are set only for an exception alarm
  std::string module;
  std::string procedure;
  std::optional<long long> statement;  // nothing when the field is not a number
  std::string rule;                    // the component title before "("
  std::string clientId;                // the ClientId between "(" and ")"
  std::string serverTime;
  std::optional<long long> errorNumber;  // nothing when the field does not start with a number
  std::string description;
};

// The message with its alarm fields filled when it is an exception alarm.
AlarmMessage parseAlarm(const std::string& receivedAt, const std::string& endpoint,
                        const std::string& subject, const std::string& message);

// For people: a heading line (receive time, client, rule, endpoint), then one indented line per
// field. Every field, those of the heading too, is shown escaped (terminalSafe). Ends with a blank
// line.
std::string alarmText(const AlarmMessage& alarm);
// One JSON object on one line (no line break inside): received, endpoint, subject, alarm (true or
// false), module, procedure, statement, rule, client, server_time, error_number, description,
// message. Fields an alarm lacks are null.
std::string alarmJson(const AlarmMessage& alarm);

}  // namespace meshost
