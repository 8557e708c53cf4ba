// The two schema files describe one site database: data/schema.sql made on SQLite and
// data/schema-postgresql.sql made on the PostgreSQL server of the test run must show the same
// tables and views, columns (in order, with their NOT NULL), primary keys, indexes and foreign keys.
// Names compare without regard to case (the server folds unquoted names to lower case). A site of
// each earlier release brought forward by the upgrade steps of data/upgrade must show the same as a
// new one, on the engine of the test run.
#include <gtest/gtest.h>

#include <QString>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "ConnectedDatabase.h"
#include "FileText.h"
#include "ReleaseSite.h"
#include "ScopedEnv.h"
#include "TempFolder.h"
#include "meslib/DatabaseSetting.h"
#include "meslib/MesLibrary.h"
#include "sitestore/SiteSchema.h"
#include "sitestore/SiteUpgrade.h"

namespace {

using test_support::SiteDatabaseFile;

// Each byte goes to std::tolower as an unsigned char, since a negative value there is undefined
// behaviour; bytes of UTF-8 text above 0x7F would be negative where char is signed.
std::string lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text;
}

// A database object on setting, MES_DATABASE put back afterwards.
com::Ref<host::MesDatabase> connectSetting(const std::string& setting) {
  const test_support::ScopedEnv database("MES_DATABASE", setting);
  auto db = meslib::createMesDatabase();
  std::string message;
  const bool connected = db->Connect(message, false);
  if (!connected) ADD_FAILURE() << "cannot connect to " << setting << ": " << message;
  return db;
}

// Reads a whole result into lower-case text, one vector per row. The values are lowered along with
// the names, which is why serverCatalogue compares is_nullable with "no" although the server
// answers "NO".
std::vector<std::vector<std::string>> rows(host::MesDatabase& db, const std::string& query,
                                           const host::Values& values = {}) {
  std::vector<std::vector<std::string>> out;
  for (auto rs = db.OpenRecordset(query, values); !rs->Eof(); rs->MoveNext()) {
    std::vector<std::string> row;
    for (int i = 0; i < rs->FieldCount(); ++i) row.push_back(lower(rs->Field(i).toTextOrEmpty()));
    out.push_back(row);
  }
  return out;
}

// One line per fact, sorted: "table t", "column t.c 1 not null", "key t (a, b)", "index t.i unique (a)",
// "reference t (a) -> u (b)".
std::vector<std::string> sqliteCatalogue(host::MesDatabase& db) {
  std::vector<std::string> facts;
  for (const auto& object :
       rows(db,
            "SELECT type, name FROM sqlite_master WHERE type IN ('table', 'view') AND name NOT LIKE "
            "'sqlite_%'")) {
    const std::string& table = object[1];
    facts.push_back(object[0] + " " + table);
    std::vector<std::pair<int, std::string>> key;
    // Counted up from 1 to match ordinal_position on the server; the cid that orders these rows
    // starts at 0.
    int position = 0;
    for (const auto& c :
         rows(db, "SELECT name, \"notnull\", pk FROM pragma_table_info(?) ORDER BY cid", {table})) {
      // pk is 0 outside the primary key, otherwise the column's place in it, counted from 1. Key
      // columns are written as not null even when SQLite reports notnull 0 for them, because
      // PostgreSQL makes every primary key column NOT NULL and the two lists would differ.
      const bool inKey = c[2] != "0";
      facts.push_back("column " + table + "." + c[0] + " " + std::to_string(++position) +
                      (c[1] != "0" || inKey ? " not null" : ""));
      if (inKey) key.emplace_back(std::stoi(c[2]), c[0]);
    }
    // Sorting the pairs puts the columns in key order rather than table order: with a at pk 2 and
    // b at pk 1 the fact reads "key t (b, a)".
    std::sort(key.begin(), key.end());
    std::string keyColumns;
    for (const auto& [n, column] : key) keyColumns += (keyColumns.empty() ? "" : ", ") + column;
    if (!keyColumns.empty()) facts.push_back("key " + table + " (" + keyColumns + ")");
    // Origin 'c' keeps the indexes made by CREATE INDEX. Those SQLite makes for PRIMARY KEY and
    // UNIQUE constraints carry generated names that could not match the server's.
    for (const auto& index :
         rows(db, "SELECT name, \"unique\" FROM pragma_index_list(?) WHERE origin = 'c'", {table})) {
      std::string columns;
      for (const auto& c : rows(db, "SELECT name FROM pragma_index_info(?) ORDER BY seqno", {index[0]}))
        columns += (columns.empty() ? "" : ", ") + c[0];
      facts.push_back("index " + table + "." + index[0] + (index[1] != "0" ? " unique" : "") + " (" +
                      columns + ")");
    }
    std::string reference;
    std::string last;
    for (const auto& f :
         rows(db, "SELECT id, \"table\", \"from\", \"to\" FROM pragma_foreign_key_list(?) ORDER BY id, seq",
              {table})) {
      // The rows of one foreign key share an id and arrive together in seq order. A new id closes
      // the fact built so far; the comma keeps both the push and the clear under the if.
      if (f[0] != last && !reference.empty()) facts.push_back(reference), reference.clear();
      last = f[0];
      // The first row of a key writes the head and each row adds a pair, so a two-column key
      // becomes "reference t -> u: a=x b=y".
      reference +=
          (reference.empty() ? "reference " + table + " -> " + f[1] + ":" : "") + " " + f[2] + "=" + f[3];
    }
    // The last key has no following row to close it, so it is added here; a table without foreign
    // keys leaves the text empty and adds nothing.
    if (!reference.empty()) facts.push_back(reference);
  }
  std::sort(facts.begin(), facts.end());
  return facts;
}

// Builds the same facts in the same spelling from the server's catalogues, limited to the current
// schema. Any change to the wording of a fact here must be made in sqliteCatalogue too, since the
// test compares the strings whole.
std::vector<std::string> serverCatalogue(host::MesDatabase& db) {
  std::vector<std::string> facts;
  for (const auto& object :
       rows(db,
            "SELECT CASE table_type WHEN 'VIEW' THEN 'view' ELSE 'table' END, table_name "
            "FROM information_schema.tables WHERE table_schema = current_schema()"))
    facts.push_back(object[0] + " " + object[1]);
  for (const auto& c : rows(db,
                            "SELECT table_name, column_name, ordinal_position, is_nullable "
                            "FROM information_schema.columns WHERE table_schema = current_schema()"))
    facts.push_back("column " + c[0] + "." + c[1] + " " + c[2] + (c[3] == "no" ? " not null" : ""));
  // Indexes with their columns in index order: the primary key's, and those made by CREATE INDEX.
  std::string current;
  std::string line;
  // One row per index column: unnest WITH ORDINALITY numbers the columns as the index holds them,
  // and ordering by table, index and that number keeps the rows of one index together, as the loop
  // needs.
  for (const auto& i :
       rows(db,
            "SELECT t.relname, i.relname, CASE WHEN x.indisprimary THEN 'key' ELSE 'index' END, "
            "CASE WHEN x.indisunique THEN 'unique' ELSE '' END, a.attname "
            "FROM pg_index x JOIN pg_class t ON t.oid = x.indrelid JOIN pg_class i ON i.oid = x.indexrelid "
            "CROSS JOIN LATERAL unnest(x.indkey) WITH ORDINALITY AS k(attnum, n) "
            "JOIN pg_attribute a ON a.attrelid = t.oid AND a.attnum = k.attnum "
            "WHERE t.relnamespace = current_schema()::regnamespace "
            "AND (x.indisprimary OR NOT EXISTS (SELECT 1 FROM pg_constraint c WHERE c.conindid = "
            "x.indexrelid)) "
            "ORDER BY t.relname, i.relname, k.n")) {
    // The head doubles as the mark of which index a row belongs to. A primary key's head leaves
    // out its index name, because sqliteCatalogue has none to give.
    const std::string head = i[2] == "key"
                                 ? "key " + i[0] + " ("
                                 : "index " + i[0] + "." + i[1] + (i[3].empty() ? "" : " unique") + " (";
    if (head != current) {
      // On the first row line is still empty, so nothing is closed. For an index i on a and b, the
      // first row gives "index t.i (a" and the second adds ", b"; the bracket comes when the next
      // head appears or after the loop.
      if (!line.empty()) facts.push_back(line + ")");
      current = head;
      line = head + i[4];
    } else {
      line += ", " + i[4];
    }
  }
  if (!line.empty()) facts.push_back(line + ")");
  std::string reference;
  std::string last;
  for (const auto& f :
       rows(db,
            "SELECT c.conname, t.relname, u.relname, a.attname, b.attname "
            "FROM pg_constraint c JOIN pg_class t ON t.oid = c.conrelid "
            "JOIN pg_class u ON u.oid = c.confrelid "
            "CROSS JOIN LATERAL unnest(c.conkey, c.confkey) WITH ORDINALITY AS k(col, fcol, n) "
            "JOIN pg_attribute a ON a.attrelid = c.conrelid AND a.attnum = k.col "
            "JOIN pg_attribute b ON b.attrelid = c.confrelid AND b.attnum = k.fcol "
            "WHERE c.contype = 'f' AND c.connamespace = current_schema()::regnamespace "
            "ORDER BY t.relname, c.conname, k.n")) {
    // The constraint name plays the part of SQLite's id: it separates one foreign key from the
    // next but stays out of the fact, as SQLite reports no such name.
    if (f[0] != last && !reference.empty()) facts.push_back(reference), reference.clear();
    last = f[0];
    reference +=
        (reference.empty() ? "reference " + f[1] + " -> " + f[2] + ":" : "") + " " + f[3] + "=" + f[4];
  }
  if (!reference.empty()) facts.push_back(reference);
  std::sort(facts.begin(), facts.end());
  return facts;
}

// What only the server's schema holds: the site's functions (with the rights they run with, their
// settings and who may call them) and its triggers. An upgraded site must hold them as a new one.
std::vector<std::string> serverOnlyObjects(host::MesDatabase& db) {
  std::vector<std::string> facts;
  for (const auto& f : rows(db,
                            "SELECT p.proname, CASE WHEN p.prosecdef THEN 'definer' ELSE 'invoker' END, "
                            "COALESCE(array_to_string(p.proconfig, ' '), ''), COALESCE(p.proacl::text, '') "
                            "FROM pg_proc p WHERE p.pronamespace = current_schema()::regnamespace"))
    facts.push_back("function " + f[0] + " " + f[1] + " [" + f[2] + "] " + f[3]);
  for (const auto& t : rows(db,
                            "SELECT c.relname, t.tgname, t.tgtype::text, p.proname, "
                            "COALESCE(pg_get_expr(t.tgqual, t.tgrelid), '') FROM pg_trigger t "
                            "JOIN pg_class c ON c.oid = t.tgrelid JOIN pg_proc p ON p.oid = t.tgfoid "
                            "WHERE NOT t.tgisinternal AND c.relnamespace = current_schema()::regnamespace"))
    facts.push_back("trigger " + t[0] + "." + t[1] + " " + t[2] + " " + t[3] + " " + t[4]);
  std::sort(facts.begin(), facts.end());
  return facts;
}

std::vector<std::string> catalogue(host::MesDatabase& db) {
  if (!SiteDatabaseFile::onPostgresql()) return sqliteCatalogue(db);
  std::vector<std::string> facts = serverCatalogue(db);
  for (std::string& fact : serverOnlyObjects(db)) facts.push_back(std::move(fact));
  return facts;
}

std::vector<meshost::UpgradeStep> upgradeSteps() {
  std::vector<meshost::UpgradeStep> steps;
  for (const auto& [name, text] : test_support::upgradeStepFiles())
    steps.push_back(meshost::parseUpgradeStep(name, text));
  return steps;
}

TEST(SchemaCatalogue, SitesBroughtForwardFromEachEarlierReleaseHoldTheSchemaOfANewSite) {
  const std::vector<meshost::UpgradeStep> steps = upgradeSteps();
  ASSERT_FALSE(steps.empty());
  SiteDatabaseFile made;
  auto newSite = connectSetting(made.setting());
  const std::vector<std::string> expected = catalogue(*newSite);
  // A new site is at the last step's version, which the programs take for theirs.
  auto stamp = newSite->OpenRecordset("SELECT VERSION, RELEASE FROM MES_SCHEMA_VERSION");
  ASSERT_EQ(stamp->RecordCount(), 1);
  EXPECT_EQ(stamp->Field(0).toInteger(), steps.back().reaches.number);
  EXPECT_EQ(stamp->Field(1).toText(), steps.back().reaches.release);
  EXPECT_EQ(meshost::currentSchemaVersion(), steps.back().reaches.number);

  for (const test_support::EarlierRelease& release : test_support::earlierReleases()) {
    SCOPED_TRACE(release.folder);
    SiteDatabaseFile site(SiteDatabaseFile::Content::Empty);
    test_support::loadReleaseSite(site, release);
    auto db = connectSetting(site.setting());
    std::string error;
    const auto setting = meslib::parseDatabaseSetting(site.setting(), error);
    ASSERT_TRUE(setting) << error;
    std::ostringstream out;
    const meshost::UpgradeResult result = meshost::upgradeSite(*db, *setting, steps, out);
    EXPECT_EQ(result.from.number, release.schemaVersion) << out.str();
    EXPECT_EQ(result.reached.number, steps.back().reaches.number) << out.str();
    EXPECT_EQ(catalogue(*db), expected);
  }
}

TEST(SchemaCatalogue, BothEnginesHoldTheSameTablesColumnsKeysAndIndexes) {
  if (!SiteDatabaseFile::onPostgresql()) GTEST_SKIP() << "needs the PostgreSQL server of the test run";
  SiteDatabaseFile server;
  const test_support::TempFolder dir;
  const std::string file = (dir / "site.db").string();
  SiteDatabaseFile::runSqliteScript(file, test_support::readFile(std::string(MES_DATA_DIR) + "/schema.sql"));

  auto embedded = connectSetting("sqlite:" + file);
  auto onServer = connectSetting(server.setting());
  const std::vector<std::string> expected = sqliteCatalogue(*embedded);
  EXPECT_GT(expected.size(), 50u);  // the catalogue queries found the schema at all
  EXPECT_EQ(serverCatalogue(*onServer), expected);
}

}  // namespace
