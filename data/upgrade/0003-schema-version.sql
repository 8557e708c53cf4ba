-- Schema version 3, release 1.3.0.0: the site database records its schema version
--
-- From release 1.2.0.4's schema (version 2): MES_SCHEMA_VERSION, the one row that tells the
-- programs which schema the site holds. The upgrade writes the row itself at the end of this step
-- and of every later one.

-- [sqlite]

CREATE TABLE MES_SCHEMA_VERSION (
  VERSION INTEGER NOT NULL,
  RELEASE TEXT    NOT NULL
);

-- [postgresql]

CREATE TABLE MES_SCHEMA_VERSION (
  VERSION INTEGER NOT NULL,
  RELEASE TEXT    NOT NULL
);
