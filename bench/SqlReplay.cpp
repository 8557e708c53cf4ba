/*
 * Loads the whole capture into memory, then runs its statements in file order on one named
 * connection, stopping the work at the first failure.
 */
#include "SqlReplay.h"

#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QVariant>

#include <cstdio>

namespace bench {

bool replaySql(const QString& statementsFile, const QString& databaseFile) {
  QFile file(statementsFile);
  if (!file.open(QIODevice::ReadOnly)) {
    std::fprintf(stderr, "cannot read %s\n", qPrintable(statementsFile));
    return false;
  }
  // Each statement ends in NUL, so the split leaves an empty last piece: "A\0B\0" gives "A", "B"
  // and "", which the loop skips.
  const QList<QByteArray> statements = file.readAll().split('\0');
  bool ok = true;
  {
    // This block destroys db and its queries before removeDatabase, which warns if the connection
    // is still in use.
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("replay"));
    db.setDatabaseName(databaseFile);
    if (!db.open()) {
      std::fprintf(stderr, "cannot open %s: %s\n", qPrintable(databaseFile),
                   qPrintable(db.lastError().text()));
      ok = false;
    }
    for (const QByteArray& statement : statements) {
      if (!ok || statement.trimmed().isEmpty()) continue;
      QSqlQuery query(db);
      if (!query.exec(QString::fromUtf8(statement))) {
        std::fprintf(stderr, "statement failed: %s: %s\n", statement.constData(),
                     qPrintable(query.lastError().text()));
        ok = false;
        continue;
      }
      // Statements without a result set give 0 columns, and next() is then false at once.
      const int columns = query.record().count();
      while (query.next())
        for (int c = 0; c < columns; ++c) (void)query.value(c);
    }
  }
  QSqlDatabase::removeDatabase(QStringLiteral("replay"));
  return ok;
}

}  // namespace bench
