#include "alarms/AlarmMessage.h"

#include <charconv>
#include <nlohmann/json.hpp>
#include <vector>

#include "com/Strings.h"

namespace meshost {

namespace {

std::vector<std::string> split(const std::string& s, char separator) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  for (std::size_t at = s.find(separator); at != std::string::npos; at = s.find(separator, start)) {
    parts.push_back(s.substr(start, at - start));
    start = at + 1;
  }
  parts.push_back(s.substr(start));
  return parts;
}

std::optional<long long> wholeNumber(const std::string& s) {
  long long value = 0;
  const auto [end, error] = std::from_chars(s.data(), s.data() + s.size(), value);
  if (error != std::errc() || end != s.data() + s.size() || s.empty()) return std::nullopt;
  return value;
}

}  // namespace

AlarmMessage parseAlarm(const std::string& receivedAt, const std::string& endpoint,
                        const std::string& subject, const std::string& message) {
  AlarmMessage alarm;
  alarm.receivedAt = receivedAt;
  alarm.endpoint = endpoint;
  alarm.subject = subject;
  alarm.message = message;
  const std::vector<std::string> f = split(message, '|');
  if (f.size() < 9 || f[0] != "APP_Exception" || !f[1].empty() || !f.back().empty()) return alarm;
  alarm.isAlarm = true;
  alarm.module = f[2];
  alarm.procedure = f[3];
  alarm.statement = wholeNumber(f[4]);
  const std::string& source = f[5];  // TITLE(CLIENT)
  const std::size_t open = source.find('(');
  if (open != std::string::npos && source.back() == ')') {
    alarm.rule = source.substr(0, open);
    alarm.clientId = source.substr(open + 1, source.size() - open - 2);
  } else {
    alarm.rule = source;
  }
  alarm.serverTime = f[6];
  std::string error = f[7];
  for (std::size_t i = 8; i + 1 < f.size(); ++i) error += "|" + f[i];
  // NUMBER-DESCRIPTION, the number signed: "-2147217900-text" is number -2147217900.
  const std::size_t dash = error.find('-', error.empty() || error[0] != '-' ? 0 : 1);
  alarm.errorNumber = dash == std::string::npos ? std::nullopt : wholeNumber(error.substr(0, dash));
  alarm.description = alarm.errorNumber ? error.substr(dash + 1) : error;
  return alarm;
}

std::string alarmText(const AlarmMessage& alarm) {
  auto line = [](const char* name, const std::string& value) {
    std::string label = name;
    label.resize(13, ' ');
    return "  " + label + com::text::terminalSafe(value) + "\n";
  };
  if (!alarm.isAlarm)
    return alarm.receivedAt + "  message on " + alarm.endpoint + ", subject " +
           com::text::terminalSafe(alarm.subject) + "\n" + line("text", alarm.message) + "\n";
  std::string out = alarm.receivedAt + "  alarm from " + (alarm.clientId.empty() ? "?" : alarm.clientId) +
                    "  rule " + alarm.rule + "  on " + alarm.endpoint + "\n";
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
