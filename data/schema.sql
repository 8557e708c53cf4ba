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

-- The schema version of the site: one row, the version this schema is and the release it came
-- with. `mes-host upgrade` brings the site of an earlier release here one step at a time
-- (data/upgrade/), rewriting the row after each step; the other programs refuse a site of another
-- version.
CREATE TABLE MES_SCHEMA_VERSION (
  VERSION INTEGER NOT NULL,
  RELEASE TEXT    NOT NULL
);
INSERT INTO MES_SCHEMA_VERSION (VERSION, RELEASE) VALUES (4, '1.3.0.0');

-- The login roles of a server site and the job `mes-host grant` gave each (workstation, report,
-- console), which an upgrade grants again; empty on SQLite, where the file's permissions are the
-- control.
CREATE TABLE MES_ROLE_GRANT (
  ROLE_NAME    TEXT NOT NULL PRIMARY KEY,
  JOB          TEXT NOT NULL CHECK (JOB IN ('workstation', 'report', 'console')),
  GRANTED_TIME TEXT NOT NULL DEFAULT (strftime('%Y-%m-%d %H:%M:%S', 'now', 'localtime'))
);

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
  SCRAPQTY            INTEGER,
  REASONCODE          TEXT,
  DELETEFLAG          TEXT NOT NULL DEFAULT 'N',
  GROUPHISTKEY_CANCEL TEXT,
  CANCELDATE          TEXT,
  CANCELUSER          TEXT,
  MODIFYDATE          TEXT,
  MODIFYUSER          TEXT
);
CREATE INDEX IX_MES_SCRAP_LOT ON MES_SCRAP (SCRAPLOTID);
CREATE INDEX IX_MES_SCRAP_CANCEL_KEY ON MES_SCRAP (GROUPHISTKEY_CANCEL);
CREATE INDEX IX_MES_SCRAP_CANCEL_DATE ON MES_SCRAP (CANCELDATE);

-- Messages of the workstations' message buses as the alarm console received them, the fields of
-- an exception alarm taken apart (NULL for a message that is not one). RECEIVED_TIME is the
-- console's local time "YYYY-MM-DD HH:MM:SS.mmm".
CREATE TABLE MES_ALARM (
  ALARM_ID       INTEGER PRIMARY KEY,
  RECEIVED_TIME  TEXT NOT NULL,
  ENDPOINT       TEXT NOT NULL,
  SUBJECT        TEXT NOT NULL,
  MESSAGE        TEXT NOT NULL,
  MODULE_NAME    TEXT,
  PROCEDURE_NAME TEXT,
  STATEMENT_NO   INTEGER,
  RULE_NAME      TEXT,
  CLIENT_ID      TEXT,
  SERVER_TIME    TEXT,
  ERROR_NUMBER   INTEGER,
  DESCRIPTION    TEXT
);
CREATE INDEX IX_MES_ALARM_RECEIVED ON MES_ALARM (RECEIVED_TIME);

-- The site's one-letter lot status.
CREATE TABLE MES_LOT_INFO (
  LotId       TEXT NOT NULL PRIMARY KEY,
  OVLotStatus TEXT,
  ModifyDate  TEXT,
  ModifyUser  TEXT
);

-- Employees as the ERP delivers them; V_ERP_HR is what the site reads.
CREATE TABLE ERP_EMPLOYEE (
  EMP_NO          TEXT NOT NULL PRIMARY KEY,
  NAME_IN_CHINESE TEXT,
  NAME_IN_ENGLISH TEXT,
  DEPARTMENT      TEXT
);
CREATE VIEW V_ERP_HR AS
  SELECT EMP_NO AS NO, NAME_IN_CHINESE AS NAME_IN_CHINESE
  FROM ERP_EMPLOYEE;

-- ---------------------------------------------------------------------------------------------
-- The MES host's lot store
-- ---------------------------------------------------------------------------------------------

-- STEP_SELECTOR 0: the lot stands on its first step; n > 0: on the step at position n.
CREATE TABLE FW_LOT (
  LOTID         TEXT    NOT NULL PRIMARY KEY,
  STATUS        TEXT    NOT NULL,
  STEP_SELECTOR INTEGER NOT NULL DEFAULT 0 CHECK (STEP_SELECTOR >= 0),
  PRODUCT       TEXT,
  QUANTITY      INTEGER NOT NULL DEFAULT 0,
  CREATE_TIME   TEXT    NOT NULL DEFAULT (strftime('%Y-%m-%d %H:%M:%S', 'now', 'localtime'))
);
CREATE INDEX IX_FW_LOT_STATUS ON FW_LOT (STATUS);

-- One row per attribute of a lot (Lot_Scrap, ShipFlag, ...); POSITION, from 1, keeps the order in
-- which the lot's attributes were added.
CREATE TABLE FW_LOT_ATTRIBUTE (
  LOTID    TEXT    NOT NULL REFERENCES FW_LOT (LOTID) ON DELETE CASCADE,
  NAME     TEXT    NOT NULL,
  VALUE    TEXT,
  POSITION INTEGER NOT NULL CHECK (POSITION >= 1),
  PRIMARY KEY (LOTID, NAME)
);

-- The steps of a lot's route, positions from 1; RULE_INDEX is the 0-based index of the current
-- rule in the step's rule list.
CREATE TABLE FW_LOT_STEP (
  LOTID      TEXT    NOT NULL REFERENCES FW_LOT (LOTID) ON DELETE CASCADE,
  POSITION   INTEGER NOT NULL CHECK (POSITION >= 1),
  NAME       TEXT    NOT NULL,
  RULE_INDEX INTEGER NOT NULL DEFAULT 0 CHECK (RULE_INDEX >= 0),
  PRIMARY KEY (LOTID, POSITION)
);

-- The rules of a step, positions from 1.
CREATE TABLE FW_STEP_RULE (
  LOTID         TEXT    NOT NULL,
  STEP_POSITION INTEGER NOT NULL,
  POSITION      INTEGER NOT NULL CHECK (POSITION >= 1),
  NAME          TEXT    NOT NULL,
  PRIMARY KEY (LOTID, STEP_POSITION, POSITION),
  FOREIGN KEY (LOTID, STEP_POSITION) REFERENCES FW_LOT_STEP (LOTID, POSITION) ON DELETE CASCADE
);

-- The host's other selectable items (carriers, equipment, ...).
CREATE TABLE FW_ITEM (
  ITEMID TEXT NOT NULL PRIMARY KEY,
  NAME   TEXT NOT NULL
);
CREATE UNIQUE INDEX IX_FW_ITEM_NAME ON FW_ITEM (NAME);

-- History is kept after a lot is deleted: no foreign key to FW_LOT.
CREATE TABLE FW_WIP_HISTORY (
  HISTORY_ID   INTEGER PRIMARY KEY AUTOINCREMENT,
  LOTID        TEXT NOT NULL,
  RULE_NAME    TEXT,
  USER_NAME    TEXT,
  GROUPHISTKEY TEXT,
  REASON_CODE  TEXT,
  DESCRIPTION  TEXT,
  COMMENTS     TEXT,
  TXN_TIME     TEXT NOT NULL DEFAULT (strftime('%Y-%m-%d %H:%M:%S', 'now', 'localtime'))
);
CREATE INDEX IX_FW_WIP_HISTORY_LOT ON FW_WIP_HISTORY (LOTID);
CREATE INDEX IX_FW_WIP_HISTORY_KEY ON FW_WIP_HISTORY (GROUPHISTKEY);
-- A rule's transactions in time order (the cancellation report).
CREATE INDEX IX_FW_WIP_HISTORY_RULE_TIME ON FW_WIP_HISTORY (RULE_NAME, TXN_TIME);

CREATE TABLE FW_ATTRIBUTE_HISTORY (
  ID        INTEGER PRIMARY KEY AUTOINCREMENT,
  LOTID     TEXT NOT NULL,
  NAME      TEXT NOT NULL,
  OLD_VALUE TEXT,
  NEW_VALUE TEXT,
  USER_NAME TEXT,
  -- The WIP history transaction the change was made in (the one recorded last through the same
  -- lot object); NULL for a change made outside one.
  HISTORY_ID INTEGER REFERENCES FW_WIP_HISTORY (HISTORY_ID),
  TXN_TIME  TEXT NOT NULL DEFAULT (strftime('%Y-%m-%d %H:%M:%S', 'now', 'localtime'))
);
CREATE INDEX IX_FW_ATTRIBUTE_HISTORY_LOT ON FW_ATTRIBUTE_HISTORY (LOTID);
CREATE INDEX IX_FW_ATTRIBUTE_HISTORY_TXN ON FW_ATTRIBUTE_HISTORY (HISTORY_ID);

-- What the site sees of the host's lots: one row per lot, its scrap and ship flags (NULL when the
-- lot has no such attribute) and the display columns, STEPNAME being the step the lot stands on.
CREATE VIEW LOTBROWSER AS
  SELECT l.LOTID AS LOTID,
         (SELECT a.VALUE FROM FW_LOT_ATTRIBUTE a WHERE a.LOTID = l.LOTID AND a.NAME = 'Lot_Scrap') AS LOT_SCRAP,
         (SELECT a.VALUE FROM FW_LOT_ATTRIBUTE a WHERE a.LOTID = l.LOTID AND a.NAME = 'ShipFlag') AS ShipFlag,
         l.PRODUCT AS PRODUCT,
         l.QUANTITY AS QUANTITY,
         l.STATUS AS STATUS,
         (SELECT s.NAME FROM FW_LOT_STEP s
           WHERE s.LOTID = l.LOTID
             AND s.POSITION = CASE WHEN l.STEP_SELECTOR = 0 THEN 1 ELSE l.STEP_SELECTOR END) AS STEPNAME
  FROM FW_LOT l;

COMMIT;
