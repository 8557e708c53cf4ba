#include "meslib/DatabaseSetting.h"
#include "com/Strings.h"

#include <algorithm>
#include <array>

namespace meslib {
namespace {

constexpr const char* kForms =
    "expected sqlite:PATH or postgresql://[user[:password]@][host][:port]/dbname[?host=SOCKETDIR&...]";

// Connection keywords a URI may carry in its query besides the ones of its authority and path.
constexpr std::array<std::string_view, 17> kKeywords = {
    "connect_timeout", "sslmode",         "sslrootcert",         "sslcert",          "sslkey",
    "sslcrl",          "sslpassword",     "application_name",    "options",          "target_session_attrs",
    "keepalives",      "keepalives_idle", "keepalives_interval", "keepalives_count", "gssencmode",
    "channel_binding", "hostaddr"};

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Percent-decodes part; false on a broken escape or a control character in the result.
bool decode(std::string_view part, std::string& out) {
  out.clear();
  for (std::size_t i = 0; i < part.size(); ++i) {
    char c = part[i];
    if (c == '%') {
      if (i + 2 >= part.size()) return false;
      const int high = hexValue(part[i + 1]);
      const int low = hexValue(part[i + 2]);
      if (high < 0 || low < 0) return false;
      c = static_cast<char>(high * 16 + low);
      i += 2;
    }
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) return false;
    out += c;
  }
  return true;
}

bool isPort(std::string_view text) {
  return !text.empty() && text.size() <= 5 &&
         std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::optional<DatabaseSetting> parsePostgresql(std::string_view rest, std::string& error) {
  // rest follows "scheme://".
  DatabaseSetting setting;
  setting.engine = DatabaseSetting::Engine::Postgresql;
  auto fail = [&](const std::string& why) -> std::optional<DatabaseSetting> {
    error = "MES_DATABASE is not a usable PostgreSQL URI: " + why + " (" + kForms + ").";
    return std::nullopt;
  };

  std::string_view query;
  if (const auto mark = rest.find('?'); mark != std::string_view::npos) {
    query = rest.substr(mark + 1);
    rest = rest.substr(0, mark);
  }
  std::string_view authority = rest;
  std::string_view path;
  if (const auto slash = rest.find('/'); slash != std::string_view::npos) {
    authority = rest.substr(0, slash);
    path = rest.substr(slash + 1);
  }

  if (const auto at = authority.rfind('@'); at != std::string_view::npos) {
    const std::string_view userInfo = authority.substr(0, at);
    authority = authority.substr(at + 1);
    const auto colon = userInfo.find(':');
    if (!decode(userInfo.substr(0, colon), setting.user)) return fail("the user name is malformed");
    if (colon != std::string_view::npos && !decode(userInfo.substr(colon + 1), setting.password))
      return fail("the password is malformed");
  }

  std::string_view hostPart = authority;
  std::string_view portPart;
  if (!authority.empty() && authority.front() == '[') {
    const auto close = authority.find(']');
    if (close == std::string_view::npos) return fail("the host address is missing its \"]\"");
    hostPart = authority.substr(1, close - 1);
    const std::string_view after = authority.substr(close + 1);
    if (!after.empty()) {
      if (after.front() != ':') return fail("unexpected text after the host address");
      portPart = after.substr(1);
    }
  } else if (const auto colon = authority.rfind(':'); colon != std::string_view::npos) {
    hostPart = authority.substr(0, colon);
    portPart = authority.substr(colon + 1);
  }
  if (!decode(hostPart, setting.host)) return fail("the host is malformed");
  if (!portPart.empty() && !isPort(portPart)) return fail("the port is not a number");
  setting.port = std::string(portPart);
  if (!decode(path, setting.database)) return fail("the database name is malformed");

  while (!query.empty()) {
    const auto amp = query.find('&');
    const std::string_view pair = query.substr(0, amp);
    query = amp == std::string_view::npos ? std::string_view() : query.substr(amp + 1);
    if (pair.empty()) continue;
    const auto equals = pair.find('=');
    if (equals == std::string_view::npos) return fail("a parameter has no value");
    std::string key, value;
    if (!decode(pair.substr(0, equals), key) || !decode(pair.substr(equals + 1), value))
      return fail("a parameter is malformed");
    if (key == "host") {
      setting.host = value;
    } else if (key == "port") {
      if (!isPort(value)) return fail("the port is not a number");
      setting.port = value;
    } else if (key == "user") {
      setting.user = value;
    } else if (key == "password") {
      setting.password = value;
    } else if (key == "dbname") {
      setting.database = value;
    } else if (std::find(kKeywords.begin(), kKeywords.end(), key) != kKeywords.end()) {
      // The driver separates its options with ";": a value holding one cannot be passed on whole.
      if (value.find(';') != std::string::npos) return fail("the parameter " + key + " holds a \";\"");
      setting.options.emplace_back(key, value);
    } else {
      return fail("unknown parameter \"" + key + "\"");
    }
  }
  return setting;
}

std::string percentEncoded(std::string_view text, std::string_view keep) {
  std::string out;
  for (const char c : text) {
    const auto u = static_cast<unsigned char>(c);
    const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                       c == '-' || c == '.' || c == '_' || c == '~' || u >= 0x80 ||
                       keep.find(c) != std::string_view::npos;
    if (plain) {
      out += c;
    } else {
      out += '%';
      com::text::appendHex(out, u);
    }
  }
  return out;
}

}  // namespace

std::string DatabaseSetting::shown() const {
  if (engine == Engine::Sqlite) return "sqlite:" + path;
  std::string text = "postgresql://";
  if (!user.empty()) text += percentEncoded(user, "") + "@";
  const bool socket = !host.empty() && host.front() == '/';
  if (!host.empty() && !socket)
    text += host.find(':') != std::string::npos ? "[" + host + "]" : percentEncoded(host, ",");
  if (!port.empty()) text += ":" + port;
  text += "/" + percentEncoded(database, "");
  std::string query;
  if (socket) query += "host=" + percentEncoded(host, "/");
  for (const auto& [key, value] : options) {
    if (key == "sslpassword") continue;
    query += (query.empty() ? "" : "&") + key + "=" + percentEncoded(value, "/");
  }
  if (!query.empty()) text += "?" + query;
  return text;
}

std::optional<DatabaseSetting> parseDatabaseSetting(std::string_view text, std::string& error) {
  error.clear();
  if (com::text::startsWithIgnoringCase(text, "sqlite:")) {
    DatabaseSetting setting;
    setting.path = std::string(text.substr(7));
    return setting;
  }
  for (const std::string_view scheme : {"postgresql://", "postgres://"})
    if (com::text::startsWithIgnoringCase(text, scheme))
      return parsePostgresql(text.substr(scheme.size()), error);
  error = "MES_DATABASE names a database engine this station does not support (" + std::string(kForms) + ").";
  return std::nullopt;
}

}  // namespace meslib
