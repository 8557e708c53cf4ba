#include "meslib/DatabaseSetting.h"

#include <algorithm>
#include <vector>

#include "PostgresEngine.h"
#include "com/Strings.h"

namespace meslib {
namespace {

constexpr const char* kForms =
    "expected sqlite:PATH or postgresql://[user[:password]@][host][:port][,...]/dbname[?key=value&...]";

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
      // An escape needs two characters after the "%": in "%41" the last index is 2 and the size 3,
      // so it passes, while "%4" is refused.
      if (i + 2 >= part.size()) return false;
      const int high = hexValue(part[i + 1]);
      const int low = hexValue(part[i + 2]);
      if (high < 0 || low < 0) return false;
      // "%2F" gives 2 * 16 + 15 = 47, the "/" character.
      c = static_cast<char>(high * 16 + low);
      i += 2;
    }
    // Tested after decoding, so an escaped control character such as "%0A" is refused like a raw
    // one. Bytes from 0x80 up pass, which keeps UTF-8 text intact.
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) return false;
    out += c;
  }
  return true;
}

// At most five digits, so a later conversion to int cannot overflow or meet a non-digit. An empty
// text is no port.
bool isPort(std::string_view text) {
  return !text.empty() && text.size() <= 5 &&
         std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::vector<std::string_view> splitList(std::string_view list) {
  std::vector<std::string_view> parts;
  for (;;) {
    const auto comma = list.find(',');
    parts.push_back(list.substr(0, comma));
    if (comma == std::string_view::npos) return parts;
    list = list.substr(comma + 1);
  }
}

bool isPortList(std::string_view text) {
  for (const std::string_view port : splitList(text))
    if (!port.empty() && !isPort(port)) return false;
  return true;
}

std::optional<DatabaseSetting> parsePostgresql(std::string_view whole, std::string_view rest,
                                               std::string& error) {
  // rest follows "scheme://".
  DatabaseSetting setting;
  setting.engine = DatabaseSetting::Engine::Postgresql;
  setting.text = std::string(whole);
  auto fail = [&](const std::string& why) -> std::optional<DatabaseSetting> {
    error = "MES_DATABASE is not a usable PostgreSQL URI: " + why + " (" + kForms + ").";
    return std::nullopt;
  };

  // The user part is all that stands before the last "@". The client library ends it at the
  // first "/" instead, and would take a password holding one for a host and a database name,
  // which every message would then show: refused, without a word of what stands before the "@".
  if (const auto at = rest.rfind('@'); at != std::string_view::npos) {
    const std::string_view userInfo = rest.substr(0, at);
    if (userInfo.find_first_of("/?#") != std::string_view::npos)
      return fail(
          "a \"/\", \"?\" or \"#\" in the user name or password must be percent-encoded "
          "(%2F, %3F, %23)");
    rest = rest.substr(at + 1);
    const auto colon = userInfo.find(':');
    if (!decode(userInfo.substr(0, colon), setting.user)) return fail("the user name is malformed");
    if (colon != std::string_view::npos && !decode(userInfo.substr(colon + 1), setting.password))
      return fail("the password is malformed");
  }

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

  // Hosts, each with a port of its own, separated by ",".
  if (!authority.empty()) {
    for (const std::string_view entry : splitList(authority)) {
      std::string_view hostPart = entry;
      std::string_view portPart;
      if (!entry.empty() && entry.front() == '[') {
        const auto close = entry.find(']');
        if (close == std::string_view::npos) return fail("a host address is missing its \"]\"");
        hostPart = entry.substr(1, close - 1);
        const std::string_view after = entry.substr(close + 1);
        if (!after.empty()) {
          if (after.front() != ':') return fail("unexpected text after a host address");
          portPart = after.substr(1);
        }
      } else if (const auto colon = entry.find(':'); colon != std::string_view::npos) {
        hostPart = entry.substr(0, colon);
        portPart = entry.substr(colon + 1);
      }
      DatabaseSetting::Server server;
      if (!decode(hostPart, server.host)) return fail("a host is malformed");
      if (!portPart.empty() && !isPort(portPart)) return fail("a port is not a number");
      server.port = std::string(portPart);
      setting.servers.push_back(std::move(server));
    }
  }
  if (!decode(path, setting.database)) return fail("the database name is malformed");

  std::optional<std::vector<std::string>> hosts, ports;
  const PostgresEngine* engine = nullptr;  // the client library's keywords, asked for when needed
  std::string problem;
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
      hosts.emplace();
      for (const std::string_view host : splitList(value)) hosts->emplace_back(host);
    } else if (key == "port") {
      if (!isPortList(value)) return fail("a port is not a number");
      ports.emplace();
      for (const std::string_view port : splitList(value)) ports->emplace_back(port);
    } else if (key == "user") {
      setting.user = value;
    } else if (key == "password") {
      setting.password = value;
    } else if (key == "dbname") {
      setting.database = value;
    } else if (!engine && !(engine = postgresEngine(problem))) {
      error = "MES_DATABASE names a PostgreSQL database, but the server engine is not available: " + problem;
      return std::nullopt;
    } else if (engine->isLibraryKeyword(key)) {
      setting.options.emplace_back(key, value);
    } else {
      return fail("unknown parameter \"" + key + "\"");
    }
  }
  // The query's lists stand in for the authority's; one port serves every host, as in the library.
  if (hosts) {
    std::vector<DatabaseSetting::Server> servers;
    for (const std::string& host : *hosts) servers.push_back({host, {}});
    const std::size_t given = setting.servers.size();
    for (std::size_t i = 0; i < servers.size() && given == servers.size(); ++i)
      servers[i].port = setting.servers[i].port;
    if (given == 1 && servers.size() > 1)
      for (auto& server : servers) server.port = setting.servers[0].port;
    setting.servers = std::move(servers);
  }
  if (ports) {
    if (setting.servers.empty()) setting.servers.resize(ports->size());
    if (ports->size() != 1 && ports->size() != setting.servers.size())
      return fail("the ports do not match the hosts one for one");
    for (std::size_t i = 0; i < setting.servers.size(); ++i)
      setting.servers[i].port = (*ports)[ports->size() == 1 ? 0 : i];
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

std::optional<std::string> DatabaseSetting::option(std::string_view key) const {
  for (const auto& [name, value] : options)
    if (name == key) return value;
  return std::nullopt;
}

std::string DatabaseSetting::shown() const {
  if (engine == Engine::Sqlite) return "sqlite:" + path;
  std::string text = "postgresql://";
  if (!user.empty()) text += percentEncoded(user, "") + "@";
  const bool socket = std::any_of(servers.begin(), servers.end(),
                                  [](const Server& s) { return !s.host.empty() && s.host.front() == '/'; });
  std::string query;
  auto add = [&query](const std::string& key, const std::string& value) {
    query += (query.empty() ? "" : "&") + key + "=" + value;
  };
  if (!socket) {
    for (std::size_t i = 0; i < servers.size(); ++i) {
      const Server& s = servers[i];
      if (i) text += ",";
      text += s.host.find(':') != std::string::npos ? "[" + s.host + "]" : percentEncoded(s.host, "");
      if (!s.port.empty()) text += ":" + s.port;
    }
  } else if (servers.size() == 1) {
    // A socket folder goes into the query; its port stays in the authority.
    if (!servers[0].port.empty()) text += ":" + servers[0].port;
    add("host", percentEncoded(servers[0].host, "/"));
  } else {
    std::string hosts, ports;
    bool anyPort = false;
    for (std::size_t i = 0; i < servers.size(); ++i) {
      hosts += (i ? "," : "") + percentEncoded(servers[i].host, "/");
      ports += (i ? "," : "") + servers[i].port;
      anyPort = anyPort || !servers[i].port.empty();
    }
    add("host", hosts);
    if (anyPort) add("port", ports);
  }
  text += "/" + percentEncoded(database, "");
  for (const auto& [key, value] : options) {
    if (key == "sslpassword") continue;
    add(key, percentEncoded(value, "/"));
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
      return parsePostgresql(text, text.substr(scheme.size()), error);
  error = "MES_DATABASE names a database engine this station does not support (" + std::string(kForms) + ").";
  return std::nullopt;
}

}  // namespace meslib
