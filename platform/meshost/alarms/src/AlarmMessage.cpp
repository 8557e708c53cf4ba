#include "alarms/AlarmMessage.h"

#include <nlohmann/json.hpp>

#include "cancelscrap/ExceptionAlarm.h"
#include "com/Strings.h"

namespace meshost {

AlarmMessage parseAlarm(const std::string& receivedAt, const std::string& endpoint,
                        const std::string& subject, const std::string& message) {
  AlarmMessage alarm;
  alarm.receivedAt = receivedAt;
  alarm.endpoint = endpoint;
  alarm.subject = subject;
  alarm.message = message;
  const std::optional<cancelscrap::ExceptionAlarm> fields = cancelscrap::parseExceptionAlarm(message);
  if (!fields) return alarm;
  alarm.isAlarm = true;
  alarm.module = fields->module;
  alarm.procedure = fields->procedure;
  alarm.statement = com::text::parseWhole(fields->statement);
  alarm.rule = fields->title;
  alarm.clientId = fields->clientId;
  alarm.serverTime = fields->serverTime;
  cancelscrap::AlarmError error = cancelscrap::splitNumberAndDescription(fields->numberAndDescription);
  alarm.errorNumber = error.number;
  alarm.description = std::move(error.description);
  return alarm;
}

std::string alarmText(const AlarmMessage& alarm) {
  using com::text::terminalSafe;
  auto line = [](const char* name, const std::string& value) {
    std::string label = name;
    label.resize(13, ' ');
    return "  " + label + terminalSafe(value) + "\n";
  };
  // The heading's fields come from the workstation (or from the table) as much as the others.
  const std::string when = terminalSafe(alarm.receivedAt);
  const std::string where = terminalSafe(alarm.endpoint);
  if (!alarm.isAlarm)
    return when + "  message on " + where + ", subject " + terminalSafe(alarm.subject) + "\n" +
           line("text", alarm.message) + "\n";
  std::string out = when + "  alarm from " + (alarm.clientId.empty() ? "?" : terminalSafe(alarm.clientId)) +
                    "  rule " + terminalSafe(alarm.rule) + "  on " + where + "\n";
  out += line("procedure", alarm.module + "." + alarm.procedure);
  out += line("statement", alarm.statement ? std::to_string(*alarm.statement) : "?");
  out += line("error", alarm.errorNumber ? std::to_string(*alarm.errorNumber) : "?");
  out += line("description", alarm.description);
  out += line("server time", alarm.serverTime);
  return out + "\n";
}

std::string alarmJson(const AlarmMessage& alarm) {
  using nlohmann::ordered_json;
  auto text = [&](const std::string& s) { return alarm.isAlarm ? ordered_json(s) : ordered_json(nullptr); };
  auto number = [](const std::optional<long long>& n) {
    return n ? ordered_json(*n) : ordered_json(nullptr);
  };
  const ordered_json object = {{"received", alarm.receivedAt},
                               {"endpoint", alarm.endpoint},
                               {"subject", alarm.subject},
                               {"alarm", alarm.isAlarm},
                               {"module", text(alarm.module)},
                               {"procedure", text(alarm.procedure)},
                               {"statement", number(alarm.statement)},
                               {"rule", text(alarm.rule)},
                               {"client", text(alarm.clientId)},
                               {"server_time", text(alarm.serverTime)},
                               {"error_number", number(alarm.errorNumber)},
                               {"description", text(alarm.description)},
                               {"message", alarm.message}};
  // Compact form: line breaks inside texts are escaped, so the object stays on one line.
  return object.dump(-1, ' ', false, ordered_json::error_handler_t::replace);
}

}  // namespace meshost
