#include "SqlReplay.h"

#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QVariant>

#include <cstdio>

namespace bench {
namespace {

// A statement with which the capturing program set up a connection of its own.
bool isConnectionSetUp(const QByteArray& statement) {
  return statement.startsWith("PRAGMA ") ||
         statement.startsWith("SELECT count(*) FROM sqlite_master WHERE type IN ('table', 'view')");
}

}  // namespace

bool replaySql(const QString& statementsFile, QSqlDatabase& db, bool ownSetUp) {
  QFile file(statementsFile);
  if (!file.open(QIODevice::ReadOnly)) {
    std::fprintf(stderr, "cannot read %s\n", qPrintable(statementsFile));
    return false;
  }
  const QList<QByteArray> statements = file.readAll().split('\0');
  for (const QByteArray& statement : statements) {
    if (statement.trimmed().isEmpty() || (!ownSetUp && isConnectionSetUp(statement))) continue;
    QSqlQuery query(db);
    if (!query.exec(QString::fromUtf8(statement))) {
      std::fprintf(stderr, "statement failed: %s: %s\n", statement.constData(),
                   qPrintable(query.lastError().text()));
      return false;
    }
    const int columns = query.record().count();
    while (query.next())
      for (int c = 0; c < columns; ++c) (void)query.value(c);
  }
  return true;
}

bool replaySql(const QString& statementsFile, const QString& databaseFile) {
  bool ok = true;
  {
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("replay"));
    db.setDatabaseName(databaseFile);
    if (!db.open()) {
      std::fprintf(stderr, "cannot open %s: %s\n", qPrintable(databaseFile),
                   qPrintable(db.lastError().text()));
      ok = false;
    }
    ok = ok && replaySql(statementsFile, db);
  }
  QSqlDatabase::removeDatabase(QStringLiteral("replay"));
  return ok;
}

}  // namespace bench
