// DatabaseSetting: the site database that MES_DATABASE names, taken apart.
//
//   sqlite:PATH                         an existing SQLite file on this station
//   postgresql://[user[:password]@][host][:port]/dbname[?key=value&...]
//                                       a PostgreSQL server database, in the URI form of the
//                                       server's own client library ("postgres://" also works);
//                                       parts are percent-decoded; host=SOCKETDIR names a Unix
//                                       socket folder; other keys are connection keywords
//
// shown() is the form to put in messages and logs: it never holds the password.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace meslib {

struct DatabaseSetting {
  enum class Engine { Sqlite, Postgresql };

  Engine engine = Engine::Sqlite;
  std::string path;  // Sqlite: the database file

  // Postgresql: each part empty when the setting leaves it to the client library's default.
  std::string host;
  std::string port;
  std::string user;
  std::string password;
  std::string database;
  std::vector<std::pair<std::string, std::string>> options;  // further keywords, in order

  // The setting as written, without the password: safe for messages and logs.
  std::string shown() const;
};

// The setting named by text, or nothing with a one-line reason in error (the reason never repeats
// a password). An unknown or missing scheme lists both accepted forms.
std::optional<DatabaseSetting> parseDatabaseSetting(std::string_view text, std::string& error);

}  // namespace meslib
