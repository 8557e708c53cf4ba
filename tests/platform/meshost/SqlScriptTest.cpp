#include <gtest/gtest.h>

#include "meshost/SqlScript.h"

namespace {

TEST(SqlScript, SplitsAtSemicolonsOutsideTextsCommentsAndTriggerBodies) {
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
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(meshost::splitSqlScript(c.script), c.statements);
  }
}

}  // namespace
