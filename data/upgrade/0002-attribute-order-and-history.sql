-- Schema version 2, release 1.2.0.4: the order of a lot's attributes, attribute changes tied to their WIP history records, the alarm table and the report's indexes
--
-- From the first release's schema (version 1) to release 1.2.0.4's:
--   FW_LOT_ATTRIBUTE.POSITION      the order in which the lot's attributes were added. The first
--                                  release listed them in ROWID order, so the positions are that
--                                  order, from 1 for each lot. (On the server, which keeps no row
--                                  order, the order in which the rows lie in the table.)
--   FW_ATTRIBUTE_HISTORY.HISTORY_ID the WIP history record the change was made in, before TXN_TIME.
--                                  The first release tied a change to the lot's last record
--                                  (highest HISTORY_ID) at or before the change's time, and so
--                                  does this step. It stays NULL where the time does not tell:
--                                  when the lot has no record at or before the change, or two or
--                                  more in the change's own second (either may have come after it).
--   MES_ALARM                      new, empty: the alarm console's table.
--   IX_MES_SCRAP_CANCEL_DATE, IX_FW_WIP_HISTORY_RULE_TIME, IX_FW_ATTRIBUTE_HISTORY_TXN: the
--                                  report's indexes.
-- The two tables are made anew (a column cannot be put in place otherwise): rows, ids and the id
-- counter of FW_ATTRIBUTE_HISTORY are copied as they are. Each change is paired with its lot's
-- records in one join (a correlated MAX lets the server walk the whole history backwards for it).

-- [sqlite]

-- The view over FW_LOT_ATTRIBUTE stays as the site has it: with the legacy rename the new table
-- takes the old one's name without the view being rewritten or checked on the way.
PRAGMA legacy_alter_table = ON;

CREATE TABLE FW_LOT_ATTRIBUTE_NEW (
  LOTID    TEXT    NOT NULL REFERENCES FW_LOT (LOTID) ON DELETE CASCADE,
  NAME     TEXT    NOT NULL,
  VALUE    TEXT,
  POSITION INTEGER NOT NULL CHECK (POSITION >= 1),
  PRIMARY KEY (LOTID, NAME)
);
INSERT INTO FW_LOT_ATTRIBUTE_NEW (ROWID, LOTID, NAME, VALUE, POSITION)
  SELECT ROWID, LOTID, NAME, VALUE, ROW_NUMBER() OVER (PARTITION BY LOTID ORDER BY ROWID)
  FROM FW_LOT_ATTRIBUTE;
DROP TABLE FW_LOT_ATTRIBUTE;
ALTER TABLE FW_LOT_ATTRIBUTE_NEW RENAME TO FW_LOT_ATTRIBUTE;

CREATE TABLE FW_ATTRIBUTE_HISTORY_NEW (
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
INSERT INTO FW_ATTRIBUTE_HISTORY_NEW (ID, LOTID, NAME, OLD_VALUE, NEW_VALUE, USER_NAME, HISTORY_ID, TXN_TIME)
  SELECT c.ID, c.LOTID, c.NAME, c.OLD_VALUE, c.NEW_VALUE, c.USER_NAME,
         CASE WHEN t.SAME_SECOND < 2 THEN t.LAST_ID END, c.TXN_TIME
  FROM FW_ATTRIBUTE_HISTORY c
  LEFT JOIN (SELECT b.ID, MAX(h.HISTORY_ID) AS LAST_ID,
                    SUM(CASE WHEN h.TXN_TIME = b.TXN_TIME THEN 1 ELSE 0 END) AS SAME_SECOND
             FROM FW_ATTRIBUTE_HISTORY b
             JOIN FW_WIP_HISTORY h ON h.LOTID = b.LOTID AND h.TXN_TIME <= b.TXN_TIME
             GROUP BY b.ID) t ON t.ID = c.ID;
-- New ids go on from the old table's counter, which may stand above its highest row.
DELETE FROM sqlite_sequence WHERE name = 'FW_ATTRIBUTE_HISTORY_NEW';
INSERT INTO sqlite_sequence (name, seq)
  SELECT 'FW_ATTRIBUTE_HISTORY_NEW', seq FROM sqlite_sequence WHERE name = 'FW_ATTRIBUTE_HISTORY';
DROP TABLE FW_ATTRIBUTE_HISTORY;
ALTER TABLE FW_ATTRIBUTE_HISTORY_NEW RENAME TO FW_ATTRIBUTE_HISTORY;
CREATE INDEX IX_FW_ATTRIBUTE_HISTORY_LOT ON FW_ATTRIBUTE_HISTORY (LOTID);
CREATE INDEX IX_FW_ATTRIBUTE_HISTORY_TXN ON FW_ATTRIBUTE_HISTORY (HISTORY_ID);

PRAGMA legacy_alter_table = OFF;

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

CREATE INDEX IX_MES_SCRAP_CANCEL_DATE ON MES_SCRAP (CANCELDATE);
CREATE INDEX IX_FW_WIP_HISTORY_RULE_TIME ON FW_WIP_HISTORY (RULE_NAME, TXN_TIME);

-- [postgresql]

ALTER TABLE FW_LOT_ATTRIBUTE ADD COLUMN POSITION INTEGER;
UPDATE FW_LOT_ATTRIBUTE a SET POSITION = n.POSITION
  FROM (SELECT LOTID, NAME, ROW_NUMBER() OVER (PARTITION BY LOTID ORDER BY ctid) AS POSITION
        FROM FW_LOT_ATTRIBUTE) n
  WHERE a.LOTID = n.LOTID AND a.NAME = n.NAME;
ALTER TABLE FW_LOT_ATTRIBUTE ALTER COLUMN POSITION SET NOT NULL;
ALTER TABLE FW_LOT_ATTRIBUTE ADD CONSTRAINT fw_lot_attribute_position_check CHECK (POSITION >= 1);

CREATE TABLE FW_ATTRIBUTE_HISTORY_NEW (
  ID        BIGINT GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY,
  LOTID     TEXT NOT NULL,
  NAME      TEXT NOT NULL,
  OLD_VALUE TEXT,
  NEW_VALUE TEXT,
  USER_NAME TEXT,
  HISTORY_ID BIGINT REFERENCES FW_WIP_HISTORY (HISTORY_ID),
  TXN_TIME  TEXT NOT NULL DEFAULT to_char(clock_timestamp(), 'YYYY-MM-DD HH24:MI:SS')
);
INSERT INTO FW_ATTRIBUTE_HISTORY_NEW (ID, LOTID, NAME, OLD_VALUE, NEW_VALUE, USER_NAME, HISTORY_ID, TXN_TIME)
  SELECT c.ID, c.LOTID, c.NAME, c.OLD_VALUE, c.NEW_VALUE, c.USER_NAME,
         CASE WHEN t.SAME_SECOND < 2 THEN t.LAST_ID END, c.TXN_TIME
  FROM FW_ATTRIBUTE_HISTORY c
  LEFT JOIN (SELECT b.ID, MAX(h.HISTORY_ID) AS LAST_ID,
                    SUM(CASE WHEN h.TXN_TIME = b.TXN_TIME THEN 1 ELSE 0 END) AS SAME_SECOND
             FROM FW_ATTRIBUTE_HISTORY b
             JOIN FW_WIP_HISTORY h ON h.LOTID = b.LOTID AND h.TXN_TIME <= b.TXN_TIME
             GROUP BY b.ID) t ON t.ID = c.ID;
-- New ids go on from the old table's identity, which may stand above its highest row.
SELECT setval(pg_get_serial_sequence('fw_attribute_history_new', 'id'), s.last_value)
  FROM (SELECT pg_sequence_last_value(pg_get_serial_sequence('fw_attribute_history', 'id')::regclass)
          AS last_value) s
  WHERE s.last_value IS NOT NULL;
DROP TABLE FW_ATTRIBUTE_HISTORY;
ALTER TABLE FW_ATTRIBUTE_HISTORY_NEW RENAME TO FW_ATTRIBUTE_HISTORY;
ALTER TABLE FW_ATTRIBUTE_HISTORY RENAME CONSTRAINT fw_attribute_history_new_pkey TO fw_attribute_history_pkey;
ALTER TABLE FW_ATTRIBUTE_HISTORY RENAME CONSTRAINT fw_attribute_history_new_history_id_fkey
  TO fw_attribute_history_history_id_fkey;
ALTER SEQUENCE fw_attribute_history_new_id_seq RENAME TO fw_attribute_history_id_seq;
CREATE INDEX IX_FW_ATTRIBUTE_HISTORY_LOT ON FW_ATTRIBUTE_HISTORY (LOTID);
CREATE INDEX IX_FW_ATTRIBUTE_HISTORY_TXN ON FW_ATTRIBUTE_HISTORY (HISTORY_ID);

CREATE TABLE MES_ALARM (
  ALARM_ID       BIGINT GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY,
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

CREATE INDEX IX_MES_SCRAP_CANCEL_DATE ON MES_SCRAP (CANCELDATE);
CREATE INDEX IX_FW_WIP_HISTORY_RULE_TIME ON FW_WIP_HISTORY (RULE_NAME, TXN_TIME);
