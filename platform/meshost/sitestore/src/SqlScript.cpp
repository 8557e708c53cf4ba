#include "sitestore/SqlScript.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QString>

#include <atomic>
#include <cctype>

#include "com/Failure.h"
#include "com/Strings.h"

#include <optional>

namespace meshost {

namespace {

std::string upperWord(std::string_view text, std::size_t at) {
  std::string word;
  while (at < text.size() && (std::isalnum(static_cast<unsigned char>(text[at])) || text[at] == '_'))
    word += com::text::upperAscii(text[at++]);
  return word;
}

bool isWordChar(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
}

// The length of the dollar-quote tag ("$$", "$body$") that starts at, or 0 when none does there.
std::size_t dollarTag(std::string_view text, std::size_t at) {
  if (text[at] != '$' || (at > 0 && isWordChar(text[at - 1]))) return 0;
  std::size_t i = at + 1;
  if (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) return 0;  // $1: a parameter
  while (i < text.size() && isWordChar(text[i])) ++i;
  return i < text.size() && text[i] == '$' ? i - at + 1 : 0;
}

}  // namespace

std::string_view withoutLeadingComments(std::string_view statement) {
  std::size_t i = 0;
  for (;;) {
    while (i < statement.size() && std::isspace(static_cast<unsigned char>(statement[i]))) ++i;
    if (statement.substr(i, 2) == "--") {
      const std::size_t end = statement.find('\n', i);
      i = end == std::string_view::npos ? statement.size() : end + 1;
    } else if (statement.substr(i, 2) == "/*") {
      const std::size_t end = statement.find("*/", i + 2);
      i = end == std::string_view::npos ? statement.size() : end + 2;
    } else {
      return statement.substr(i);
    }
  }
}

std::vector<std::string> splitSqlScript(std::string_view script) {
  std::vector<std::string> statements;
  std::size_t start = 0;
  std::vector<std::string> words;  // the statement's leading words, to tell a trigger
  int blockDepth = 0;              // BEGIN ... END nesting inside a trigger body
  auto isTrigger = [&] {
    return words.size() >= 2 && words[0] == "CREATE" &&
           (words[1] == "TRIGGER" ||
            (words.size() >= 3 && (words[1] == "TEMP" || words[1] == "TEMPORARY") && words[2] == "TRIGGER"));
  };
  auto finish = [&](std::size_t end) {
    std::string_view statement = script.substr(start, end - start);
    if (!withoutLeadingComments(statement).empty())
      statements.push_back(com::text::trim(statement, com::text::WhiteSpace));
    start = end + 1;
    words.clear();
    blockDepth = 0;
  };

  std::size_t i = 0;
  while (i < script.size()) {
    const char c = script[i];
    if (c == '\'' || c == '"' || c == '`' || c == '[') {
      const char close = c == '[' ? ']' : c;
      ++i;
      while (i < script.size()) {
        if (script[i] == close) {
          // A doubled quote stands for itself inside the text.
          if (close != ']' && i + 1 < script.size() && script[i + 1] == close) {
            i += 2;
            continue;
          }
          break;
        }
        ++i;
      }
      ++i;
    } else if (const std::size_t tag = dollarTag(script, i); tag > 0) {
      // A dollar-quoted body ($$ ... $$ or $name$ ... $name$) runs to the same tag.
      const std::size_t end = script.find(script.substr(i, tag), i + tag);
      i = end == std::string_view::npos ? script.size() : end + tag;
    } else if (script.substr(i, 2) == "--") {
      const std::size_t end = script.find('\n', i);
      i = end == std::string_view::npos ? script.size() : end + 1;
    } else if (script.substr(i, 2) == "/*") {
      const std::size_t end = script.find("*/", i + 2);
      i = end == std::string_view::npos ? script.size() : end + 2;
    } else if (std::isalpha(static_cast<unsigned char>(c)) || c == '_') {
      const std::string word = upperWord(script, i);
      if (words.size() < 3) {
        words.push_back(word);
      } else if (isTrigger()) {
        if (word == "BEGIN" || word == "CASE") ++blockDepth;
        if (word == "END" && blockDepth > 0) --blockDepth;
      }
      i += word.size();
    } else if (c == ';') {
      if (!(isTrigger() && blockDepth > 0)) finish(i);
      ++i;
    } else {
      ++i;
    }
  }
  if (start < script.size()) finish(script.size());
  return statements;
}

namespace {

[[noreturn]] void raiseStatementFailure(std::size_t n, const std::string& statement, std::int32_t number,
                                        const std::string& description) {
  com::raise(number, "statement " + std::to_string(n + 1) + " (" + statement.substr(0, statement.find('\n')) +
                         "): " + description);
}

}  // namespace

void runSqlScriptOnFile(const std::filesystem::path& sqliteFile, std::string_view script) {
  static std::atomic<unsigned> counter{0};
  const QString name = QString("meshost-script-%1").arg(++counter);
  {
    QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", name);
    db.setDatabaseName(QString::fromStdString(sqliteFile.string()));
    if (!db.open()) {
      const std::string text = db.lastError().text().toStdString();
      db = QSqlDatabase();
      QSqlDatabase::removeDatabase(name);
      com::raise(75, "database file cannot be opened: " + sqliteFile.string() + ": " + text);
    }
    const std::vector<std::string> statements = splitSqlScript(script);
    std::optional<com::Failure> failure;
    for (std::size_t n = 0; n < statements.size() && !failure; ++n) {
      QSqlQuery query(db);
      if (!query.exec(QString::fromStdString(statements[n]))) {
        bool ok = false;
        const int number = query.lastError().nativeErrorCode().toInt(&ok);
        try {
          raiseStatementFailure(n, statements[n], ok ? number : -1,
                                query.lastError().databaseText().toStdString());
        } catch (const com::Failure& f) {
          failure = f;
        }
      }
    }
    db.close();
    db = QSqlDatabase();
    QSqlDatabase::removeDatabase(name);
    if (failure) throw *failure;
  }
}

void runSqlScript(host::MesDatabase& database, std::string_view script) {
  const std::vector<std::string> statements = splitSqlScript(script);
  for (std::size_t n = 0; n < statements.size(); ++n) {
    try {
      database.ExecuteSql(statements[n], {}, 0);
    } catch (const com::Failure& failure) {
      raiseStatementFailure(n, statements[n], failure.number(), failure.description());
    }
  }
}

}  // namespace meshost
