// floor_sql STATEMENTS DATABASE: issues a captured run's statements on the database file and shows
// nothing; the floor of a run's database work.
#include <QCoreApplication>

#include <cstdio>

#include "SqlReplay.h"

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const QStringList args = app.arguments();
  if (args.size() != 3) {
    std::fprintf(stderr, "usage: floor_sql STATEMENTS DATABASE\n");
    return 2;
  }
  return bench::replaySql(args[1], args[2]) ? 0 : 1;
}
