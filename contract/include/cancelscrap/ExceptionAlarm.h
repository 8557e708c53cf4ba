// The exception alarm: the message a rule sends on the host's message bus for every error block
// its trace writes, and that the alarm console reads. Both use this format and nothing else:
//
//   "APP_Exception||" MODULE "|" PROCEDURE "|" STATEMENT "|" TITLE "(" CLIENTID ")|" SERVER TIME "|"
//   NUMBER "-" DESCRIPTION "|"
//
// The fields are joined as they are, with no escaping: a "|" inside the description splits the
// message into more fields, so a reader takes everything between the server time and the final
// "|" as the number and description.
#pragma once

#include <optional>
#include <string>

namespace cancelscrap {

inline constexpr const char* AlarmSubject = "AlarmEvent";
inline constexpr const char* AlarmKind = "APP_Exception";

struct ExceptionAlarm {
  std::string module;
  std::string procedure;
  std::string statement;  // the failed statement's number, as sent
  std::string title;      // the component's title
  std::string clientId;   // the host client's ClientId
  std::string serverTime;
  std::string numberAndDescription;  // NUMBER "-" DESCRIPTION
};

// The message text of an alarm.
std::string alarmMessage(const ExceptionAlarm& alarm);

// The fields of a message that has the alarm's shape; nothing for any other message. A source
// field without "(" ... ")" gives its whole text as the title and an empty ClientId.
std::optional<ExceptionAlarm> parseExceptionAlarm(const std::string& message);

// NUMBER "-" DESCRIPTION split: the number is signed ("-2147217900-text" is -2147217900). Nothing
// as the number when the text does not start with one; the description is then the whole text.
struct AlarmError {
  std::optional<long long> number;
  std::string description;
};
AlarmError splitNumberAndDescription(const std::string& numberAndDescription);

}  // namespace cancelscrap
