-- Site database: the site tables the cancel-scrap rule reads and writes, the MES host's own lot
-- store, and the views over them. Run once on an empty SQLite database:
--   sqlite3 site.db < data/schema.sql
-- Texts compare case-sensitively (BINARY), as on the site's server. Times are local-time texts
-- "YYYY-MM-DD HH:MM:SS". Site tables carry no foreign keys into the host store: a lot can be
-- deleted from FW_LOT while its site rows remain.

PRAGMA journal_mode = WAL;
PRAGMA foreign_keys = ON;

BEGIN;

-- The one-row table that server-dialect queries select from.
CREATE TABLE dual (
  DUMMY TEXT NOT NULL DEFAULT 'X'
);
INSERT INTO dual (DUMMY) VALUES ('X');
CREATE TRIGGER dual_one_row_insert BEFORE INSERT ON dual
BEGIN
  SELECT RAISE(ABORT, 'dual holds exactly one row');
END;
CREATE TRIGGER dual_one_row_delete BEFORE DELETE ON dual
BEGIN
  SELECT RAISE(ABORT, 'dual holds exactly one row');
END;

-- Sequences: NextVal adds INCREMENT to LAST_VALUE and returns the new LAST_VALUE.
CREATE TABLE MES_SEQUENCE (
  NAME       TEXT    NOT NULL PRIMARY KEY COLLATE NOCASE,
  LAST_VALUE INTEGER NOT NULL DEFAULT 0,
  INCREMENT  INTEGER NOT NULL DEFAULT 1 CHECK (INCREMENT <> 0)
);
INSERT INTO MES_SEQUENCE (NAME, LAST_VALUE, INCREMENT) VALUES ('MesGroupHisKey', 0, 1);

-- ---------------------------------------------------------------------------------------------
-- Site tables
-- ---------------------------------------------------------------------------------------------

-- Reason codes by category; DeleteFlag 'N' marks a code in use. A code may appear in several
-- categories, so ReasonCode alone is not unique.
CREATE TABLE MES_Reason_Code (
  REASON_ID       INTEGER PRIMARY KEY,
  ReasonCategory  TEXT NOT NULL,
  ReasonClass     TEXT,
  Station         TEXT,
  CustomerFlag    TEXT,
  DeleteFlag      TEXT,
  ReasonCode      TEXT NOT NULL,
  Description_Chi TEXT,
  Description_Eng TEXT,
  CREATE_TIME     TEXT NOT NULL DEFAULT (strftime('%Y-%m-%d %H:%M:%S', 'now', 'localtime'))
);
CREATE INDEX IX_MES_Reason_Code_Category ON MES_Reason_Code (ReasonCategory, DeleteFlag, ReasonCode);
CREATE INDEX IX_MES_Reason_Code_Class ON MES_Reason_Code (ReasonClass);
CREATE INDEX IX_MES_Reason_Code_Station ON MES_Reason_Code (Station);
CREATE INDEX IX_MES_Reason_Code_Code ON MES_Reason_Code (ReasonCode);

-- Reason and comment of a transaction, tied to it by its group history key.
CREATE TABLE MES_TXN_REASON (
  TXN_REASON_ID INTEGER PRIMARY KEY,
  GROUPHISTKEY  TEXT,
  REASONCODE    TEXT,
  COMMENTS      TEXT,
  CREATE_TIME   TEXT NOT NULL DEFAULT (strftime('%Y-%m-%d %H:%M:%S', 'now', 'localtime'))
);
CREATE INDEX IX_MES_TXN_REASON_KEY ON MES_TXN_REASON (GROUPHISTKEY);

-- Scraps of lots; a cancelled scrap has DELETEFLAG 'Y' and the cancel columns filled.
CREATE TABLE MES_SCRAP (
  SCRAP_ID            INTEGER PRIMARY KEY,
  SCRAPLOTID          TEXT NOT NULL,
  GROUPHISTKEY        TEXT,
  SCRAPDATE           TEXT,
  SCRAPUSER           TEXT,
  SCRAPQTY            INTEGE