#include "PostgresDialect.h"
#include "com/Strings.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QString>

#include <cctype>

namespace meslib {
namespace {

constexpr const char* kConnectTimeoutSeconds = "10";
constexpr const char* kLockTimeout = "SET lock_timeout = '10s'";

// Quotes a value for a libpq connection string, where blanks would otherwise end it; quotes and
// backslashes get a backslash in front.
QString quotedOption(const std::string& value) {
  QString out = QStringLiteral("'");
  for (const QChar c : QString::fromStdString(value)) {
    if (c == u'\'' || c == u'\\') out += u'\\';
    out += c;
  }
  return out + u'\'';
}

// The server's message without its severity prefix, its detail lines and the driver's code suffix.
std::string primaryMessage(QString text) {
  text = text.trimmed();
  // A server error can carry detail and position lines after the first, so only the first is kept.
  const qsizetype newline = text.indexOf(u'\n');
  if (newline >= 0) text = text.left(newline).trimmed();
  for (const char* severity : {"ERROR:", "FATAL:", "PANIC:"}) {
    if (text.startsWith(QLatin1String(severity))) {
      text = text.mid(qsizetype(std::char_traits<char>::length(severity))).trimmed();
      break;
    }
  }
  // A message ending in the code in parentheses: the code is added again in a fixed form.
  if (text.endsWith(u')') && text.size() > 7 && text[text.size() - 7] == u'(') text.chop(7);
  return text.trimmed().toStdString();
}

}  // namespace

// On failure message holds the text to show, built on the setting without its passwords, and
// diagnostic the error's own text. A setting without a database name is refused before any
// connection is tried, and leaves diagnostic untouched.
bool PostgresDialect::open(QSqlDatabase& db, const DatabaseSetting& setting, std::string& message,
                           std::string& diagnostic) const {
  const std::string shown = setting.shown();
  if (setting.database.empty()) {
    message = "MES_DATABASE names no database on the server (" + shown + ").";
    return false;
  }
  db.setDatabaseName(QString::fromStdString(setting.database));
  // Empty parts are left unset, so the driver's defaults apply to them.
  if (!setting.host.empty()) db.setHostName(QString::fromStdString(setting.host));
  // std::stoi does not throw here, because the parser lets through at most five digits.
  if (!setting.port.empty()) db.setPort(std::stoi(setting.port));
  if (!setting.user.empty()) db.setUserName(QString::fromStdString(setting.user));
  if (!setting.password.empty()) db.setPassword(QString::fromStdString(setting.password));
  QStringList options;
  bool timeoutGiven = false;
  for (const auto& [key, value] : setting.options) {
    options << QString::fromStdString(key) + u'=' + quotedOption(value);
    timeoutGiven = timeoutGiven || key == "connect_timeout";
  }
  if (!timeoutGiven) options << QStringLiteral("connect_timeout=") + QLatin1String(kConnectTimeoutSeconds);
  // Qt splits this string at ";", which is why the parser refuses option values that contain one.
  db.setConnectOptions(options.join(u';'));

  if (!db.open()) {
    const QSqlError error = db.lastError();
    message = "The site database " + shown + " cannot be opened: " + primaryMessage(error.databaseText());
    diagnostic = error.databaseText().simplified().toStdString();
    return false;
  }
  // A lock_timeout of the URI's own (options=-c lock_timeout=...) stands.
  bool lockTimeoutGiven = false;
  for (const auto& [key, value] : setting.options)
    lockTimeoutGiven =
        lockTimeoutGiven || (key == "options" && value.find("lock_timeout") != std::string::npos);
  QSqlQuery setup(db);
  if (!lockTimeoutGiven && !setup.exec(QLatin1String(kLockTimeout))) {
    message = "The site database " + shown + " cannot be configured.";
    diagnostic = errorText(setup.lastError());
    // The query must let go of the connection before it is closed; Qt expects no query to be in
    // use on it then.
    setup = QSqlQuery();
    db.close();
    return false;
  }
  return true;
}

bool PostgresDialect::sendsUnprepared(const std::string& statement) const {
  std::size_t i = 0;
  while (i < statement.size() &&
         (std::isspace(static_cast<unsigned char>(statement[i])) || statement[i] == '('))
    ++i;
  std::string word;
  while (i < statement.size() && std::isalpha(static_cast<unsigned char>(statement[i])))
    word += com::text::upperAscii(statement[i++]);
  for (const char* preparable : {"SELECT", "INSERT", "UPDATE", "DELETE", "WITH", "VALUES", "MERGE"})
    if (word == preparable) return false;
  return true;
}

// Accepts "SELECT 1; " and refuses "SELECT 1; SELECT 2". Quoted stretches and comments are skipped
// whole, so a ";" within them does not count. After the closing ";" even a comment counts as
// further text and is refused.
bool PostgresDialect::isOneStatement(const std::string& statement) const {
  // A ";" outside texts, quoted names and comments with anything but blanks after it.
  bool ended = false;
  for (std::size_t i = 0; i < statement.size(); ++i) {
    const char c = statement[i];
    if (std::isspace(static_cast<unsigned char>(c))) continue;
    if (ended) return false;
    if (c == '\'' || c == '"') {
      // A doubled quote needs no special case: 'it''s' is skipped as two quoted texts side by
      // side.
      const std::size_t close = statement.find(c, i + 1);
      if (close == std::string::npos) return true;  // the server refuses the open quote itself
      i = close;
    } else if (statement.compare(i, 2, "--") == 0) {
      const std::size_t end = statement.find('\n', i);
      i = end == std::string::npos ? statement.size() : end;
    } else if (statement.compare(i, 2, "/*") == 0) {
      const std::size_t end = statement.find("*/", i + 2);
      i = end == std::string::npos ? statement.size() : end + 1;
    } else if (c == '$') {
      // A dollar-quoted body: text up to the same tag.
      std::size_t j = i + 1;
      while (j < statement.size() &&
             (std::isalnum(static_cast<unsigned char>(statement[j])) || statement[j] == '_'))
        ++j;
      // A tag may be empty, as in "$$", but must not start with a digit, so parameters such as
      // "$1" are not taken for the start of a body.
      if (j < statement.size() && statement[j] == '$' &&
          !(j > i + 1 && std::isdigit(static_cast<unsigned char>(statement[i + 1])))) {
        const std::string tag = statement.substr(i, j - i + 1);
        const std::size_t close = statement.find(tag, j + 1);
        if (close == std::string::npos) return true;
        i = close + tag.size() - 1;
      }
    } else if (c == ';') {
      ended = true;
    }
  }
  return true;
}

// PostgreSQL answers a COMMIT outside a transaction with a mere warning, so the number and text of
// the error are supplied here.
bool PostgresDialect::commitWithoutTransaction(std::int32_t& number, std::string& text) const {
  number = sqlStateNumber("25P01");
  text = "there is no transaction in progress (SQLSTATE 25P01)";
  return true;
}

// Reads the five characters as a base 36 number, so different codes give different numbers:
// "25P01" is 2, 5, 25, 0, 1 and yields 3624913. The largest, "ZZZZZ", is 60466175 and fits.
// Another length or a lower-case letter gives -1.
std::int32_t PostgresDialect::sqlStateNumber(const std::string& sqlState) {
  if (sqlState.size() != 5) return -1;
  std::int32_t number = 0;
  for (const char c : sqlState) {
    int digit = 0;
    if (c >= '0' && c <= '9')
      digit = c - '0';
    else if (c >= 'A' && c <= 'Z')
      digit = c - 'A' + 10;
    else
      return -1;
    number = number * 36 + digit;
  }
  return number;
}

std::int32_t PostgresDialect::errorNumber(const QSqlError& error) const {
  return sqlStateNumber(error.nativeErrorCode().toStdString());
}

// Falls back from the server's message to the driver's text and then to a fixed one, so the result
// is not empty. The code is appended only when it is a well-formed SQLSTATE.
std::string PostgresDialect::errorText(const QSqlError& error) const {
  std::string text = primaryMessage(error.databaseText());
  if (text.empty()) text = error.driverText().toStdString();
  if (text.empty()) text = "unknown database error";
  const std::string code = error.nativeErrorCode().toStdString();
  if (sqlStateNumber(code) >= 0) text += " (SQLSTATE " + code + ")";
  return text;
}

// 40001 is a serialization failure and 40P01 a detected deadlock; in both the server has given up
// the transaction in favour of another.
bool PostgresDialect::isConflict(const QSqlError& error) const {
  const QString code = error.nativeErrorCode();
  return code == QLatin1String("40001") || code == QLatin1String("40P01");
}

// An error without a code counts as a lost connection, since libpq has no SQLSTATE to give when
// the server did not answer. Class 08 covers connection errors, and 57P01 to 57P03 a server that
// is shutting down, has crashed or is not accepting connections yet.
bool PostgresDialect::isConnectionLost(const QSqlError& error) const {
  const QString code = error.nativeErrorCode();
  return code.isEmpty() || code.startsWith(QLatin1String("08")) || code == QLatin1String("57P01") ||
         code == QLatin1String("57P02") || code == QLatin1String("57P03");
}

bool PostgresDialect::isNoTransaction(const QSqlError& error) const {
  // Without a connection there is no transaction either: the server rolls back the transaction of
  // a connection that ends.
  return isConnectionLost(error);
}

}  // namespace meslib
