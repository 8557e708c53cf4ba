#include "cancelscrap/ExceptionAlarm.h"

#include <vector>

#include "com/Strings.h"

namespace cancelscrap {

std::string alarmMessage(const ExceptionAlarm& alarm) {
  return std::string(AlarmKind) + "||" + alarm.module + "|" + alarm.procedure + "|" + alarm.statement + "|" +
         alarm.title + "(" + alarm.clientId + ")|" + alarm.serverTime + "|" + alarm.numberAndDescription +
         "|";
}

std::optional<ExceptionAlarm> parseExceptionAlarm(const std::string& message) {
  const std::vector<std::string> f = com::text::split(message, '|');
  if (f.size() < 9 || f[0] != AlarmKind || !f[1].empty() || !f.back().empty()) return std::nullopt;
  ExceptionAlarm alarm;
  alarm.module = f[2];
  alarm.procedure = f[3];
  alarm.statement = f[4];
  const std::string& source = f[5];  // TITLE(CLIENT)
  const std::size_t open = source.find('(');
  if (open != std::string::npos && source.back() == ')') {
    alarm.title = source.substr(0, open);
    alarm.clientId = source.substr(open + 1, source.size() - open - 2);
  } else {
    alarm.title = source;
  }
  alarm.serverTime = f[6];
  alarm.numberAndDescription = f[7];
  for (std::size_t i = 8; i + 1 < f.size(); ++i) alarm.numberAndDescription += "|" + f[i];
  return alarm;
}

AlarmError splitNumberAndDescription(const std::string& text) {
  const std::size_t dash = text.find('-', text.empty() || text[0] != '-' ? 0 : 1);
  AlarmError error;
  error.number = dash == std::string::npos ? std::nullopt
                                           : com::text::parseWhole(std::string_view(text).substr(0, dash));
  error.description = error.number ? text.substr(dash + 1) : text;
  return error;
}

}  // namespace cancelscrap
