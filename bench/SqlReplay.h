// Runs a captured list of SQL statements (NUL-separated, values written in) on a SQLite file
// through Qt SQL, reading every row of every result, as one connection in one go.
#pragma once

#include <QString>

namespace bench {

// Returns false after a message on stderr when the file or a statement fails.
bool replaySql(const QString& statementsFile, const QString& databaseFile);

}  // namespace bench
