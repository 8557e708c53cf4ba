// Runs a captured list of SQL statements (NUL-separated, values written in) on a SQLite file
// through Qt SQL, reading every row of every result, as one connection in one go.
#pragma once

#include <QSqlDatabase>
#include <QString>

namespace bench {

// Returns false after a message on stderr when the file or a statement fails.
bool replaySql(const QString& statementsFile, const QString& databaseFile);
// The same on a connection already open. With `ownSetUp` false the statements a connection of the
// capturing program ran to set itself up (its probe of the schema, its PRAGMAs) are left out: the
// connection given has been set up by its own program.
bool replaySql(const QString& statementsFile, QSqlDatabase& db, bool ownSetUp = true);

}  // namespace bench
