// DatabaseSetting: the site database that MES_DATABASE names, taken apart.
//
//   sqlite:PATH        an existing SQLite file on this station
//   postgresql://[user[:password]@][host][:port][,host[:port]...]/dbname[?key=value&...]
//                      a PostgreSQL server database, in the URI form of the server's own client
//                      library ("postgres://" also works), handed to that library as written;
//                      parts are percent-decoded; host=SOCKETDIR names a Unix socket folder;
//                      hosts and ports may be lists; the other keys are the library's keywords
//                      (target_session_attrs, sslmode, sslrootcert, connect_timeout, passfile,
//                      service, ...)
//
// A "/", "?" or "#" in the user name or password must be percent-encoded: such a setting is
// refused without repeating any of it. shown() is the form to put in messages and logs: it never
// holds the password.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace meslib {

struct DatabaseSetting {
  enum class Engine { Sqlite, Postgresql };
  // One server of a server setting; either part empty where the client library's default applies.
  struct Server {
    std::string host;  // a name, an address, or a socket folder (starting with "/")
    std::string port;
    friend bool operator==(const Server&, const Server&) = default;
  };

  Engine engine = Engine::Sqlite;
  std::string path;  // Sqlite: the database file

  // Postgresql: the setting as given, which goes to the client library whole.
  std::string text;
  // Postgresql: each part empty when the setting leaves it to the client library's default.
  std::vector<Server> servers;  // in the order they are tried
  std::string user;
  std::string password;
  std::string database;
  std::vector<std::pair<std::string, std::string>> options;  // further keywords, in order

  // The value of a further keyword, or nothing when the setting does not give it.
  std::optional<std::string> option(std::string_view key) const;
  // The setting as written, without the password: safe for messages and logs.
  std::string shown() const;
};

// The setting named by text, or nothing with a one-line reason in error (the reason never repeats
// a password). An unknown or missing scheme lists both accepted forms.
std::optional<DatabaseSetting> parseDatabaseSetting(std::string_view text, std::string& error);

}  // namespace meslib
