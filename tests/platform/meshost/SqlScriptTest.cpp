#include <gtest/gtest.h>

#include "sitestore/SqlScript.h"

namespace {

TEST(SqlScript, SplitsAtSemicolonsOutsideTextsCommentsAndBodies) {
  struct Case {
    const char* name;
    const char* script;
    std::vector<std::string> statements;
  };
  const Case cases[] = {
      {"plain",
       "CREATE TABLE a (x TEXT);\nINSERT INTO a VALUES ('1');",
       {"CREATE TABLE a (x TEXT)", "INSERT INTO a VALUES ('1')"}},
      {"semicolon in a text",
       "INSERT INTO a VALUES ('x;y', 'it''s;');",
       {"INSERT INTO a VALUES ('x;y', 'it''s;')"}},
      {"comments",
       "-- head; comment\nSELECT 1; /* a ; b */ SELECT 2;\n-- tail;",
       {"-- head; comment\nSELECT 1", "/* a ; b */ SELECT 2"}},
      {"trigger body",
       "CREATE TRIGGER t BEFORE INSERT ON a\nBEGIN\n  SELECT RAISE(ABORT, 'no');\n  SELECT CASE WHEN 1 THEN "
       "2 END;\nEND;\nSELECT 3;",
       {"CREATE TRIGGER t BEFORE INSERT ON a\nBEGIN\n  SELECT RAISE(ABORT, 'no');\n  SELECT CASE WHEN 1 THEN "
        "2 END;\nEND",
        "SELECT 3"}},
      {"transaction words are statements",
       "BEGIN;\nCREATE TABLE b (y);\nCOMMIT;",
       {"BEGIN", "CREATE TABLE b (y)", "COMMIT"}},
      {"empty statements left out", ";;\n  ;SELECT 1", {"SELECT 1"}},
      {"dollar-quoted function body",
       "CREATE FUNCTION f() RETURNS trigger LANGUAGE plpgsql AS $$\nBEGIN\n  RAISE EXCEPTION "
       "'no';\nEND\n$$;\n"
       "SELECT 1;",
       {"CREATE FUNCTION f() RETURNS trigger LANGUAGE plpgsql AS $$\nBEGIN\n  RAISE EXCEPTION 'no';\nEND\n$$",
        "SELECT 1"}},
      {"named dollar tag holding $$",
       "SELECT $body$ a; $$ b; $body$;SELECT 2;",
       {"SELECT $body$ a; $$ b; $body$", "SELECT 2"}},
      {"parameters and names with $ are no quotes",
       "SELECT $1, a$b$c FROM t;SELECT 2;",
       {"SELECT $1, a$b$c FROM t", "SELECT 2"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(meshost::splitSqlScript(c.script), c.statements);
  }
}

}  // namespace
