-- Schema version 4, release 1.3.0.0: the site's database roles: who holds which job, a key counter only advanced, records kept as written
--
-- From schema version 3:
--   MES_ROLE_GRANT      new, empty: the login roles `mes-host grant` gave a job (workstation,
--                       report, console), so that an upgrade gives each its rights again on the
--                       tables it made anew. On SQLite it stays empty: the file's permissions are
--                       the control there.
-- On the server only:
--   MES_NEXT_VALUE(NAME) advances a sequence of MES_SEQUENCE by its INCREMENT and returns the new
--                       value, with the rights of the site's owner: a workstation may call it
--                       (granted), but neither update MES_SEQUENCE nor set a counter back.
--   MES_OWNER_ONLY()    the trigger that keeps the rows of FW_WIP_HISTORY, FW_ATTRIBUTE_HISTORY,
--                       MES_TXN_REASON, MES_ALARM and MES_SCRAP as written (a scrap row may be
--                       cancelled once) for every role but the site's owner and its members.

-- [sqlite]

CREATE TABLE MES_ROLE_GRANT (
  ROLE_NAME    TEXT NOT NULL PRIMARY KEY,
  JOB          TEXT NOT NULL CHECK (JOB IN ('workstation', 'report', 'console')),
  GRANTED_TIME TEXT NOT NULL DEFAULT (strftime('%Y-%m-%d %H:%M:%S', 'now', 'localtime'))
);

-- [postgresql]

CREATE TABLE MES_ROLE_GRANT (
  ROLE_NAME    TEXT NOT NULL PRIMARY KEY,
  JOB          TEXT NOT NULL CHECK (JOB IN ('workstation', 'report', 'console')),
  GRANTED_TIME TEXT NOT NULL DEFAULT to_char(clock_timestamp(), 'YYYY-MM-DD HH24:MI:SS')
);

CREATE FUNCTION MES_NEXT_VALUE(SEQUENCE_NAME TEXT) RETURNS SETOF BIGINT
  LANGUAGE sql SECURITY DEFINER AS $$
  UPDATE MES_SEQUENCE SET LAST_VALUE = LAST_VALUE + INCREMENT WHERE upper(NAME) = upper(SEQUENCE_NAME)
  RETURNING LAST_VALUE
$$;
REVOKE ALL ON FUNCTION MES_NEXT_VALUE(TEXT) FROM PUBLIC;
-- With the owner's rights it finds only the site's own tables: no schema a caller can write to,
-- its temporary tables last.
DO $$
BEGIN
  EXECUTE format('ALTER FUNCTION MES_NEXT_VALUE(TEXT) SET search_path = %I, pg_temp', current_schema());
END
$$;

CREATE FUNCTION MES_OWNER_ONLY() RETURNS trigger LANGUAGE plpgsql AS $$
BEGIN
  IF NOT pg_has_role(current_user, (SELECT relowner FROM pg_class WHERE oid = TG_RELID), 'MEMBER') THEN
    RAISE EXCEPTION 'the rows of % are kept as written: only the site''s owner may change or remove them',
      TG_TABLE_NAME USING ERRCODE = 'insufficient_privilege';
  END IF;
  IF TG_OP = 'DELETE' THEN
    RETURN OLD;
  END IF;
  RETURN NEW;
END
$$;
CREATE TRIGGER FW_WIP_HISTORY_KEPT BEFORE UPDATE OR DELETE ON FW_WIP_HISTORY
  FOR EACH ROW EXECUTE FUNCTION MES_OWNER_ONLY();
CREATE TRIGGER FW_WIP_HISTORY_NOT_TRUNCATED BEFORE TRUNCATE ON FW_WIP_HISTORY
  FOR EACH STATEMENT EXECUTE FUNCTION MES_OWNER_ONLY();
CREATE TRIGGER FW_ATTRIBUTE_HISTORY_KEPT BEFORE UPDATE OR DELETE ON FW_ATTRIBUTE_HISTORY
  FOR EACH ROW EXECUTE FUNCTION MES_OWNER_ONLY();
CREATE TRIGGER FW_ATTRIBUTE_HISTORY_NOT_TRUNCATED BEFORE TRUNCATE ON FW_ATTRIBUTE_HISTORY
  FOR EACH STATEMENT EXECUTE FUNCTION MES_OWNER_ONLY();
CREATE TRIGGER MES_TXN_REASON_KEPT BEFORE UPDATE OR DELETE ON MES_TXN_REASON
  FOR EACH ROW EXECUTE FUNCTION MES_OWNER_ONLY();
CREATE TRIGGER MES_TXN_REASON_NOT_TRUNCATED BEFORE TRUNCATE ON MES_TXN_REASON
  FOR EACH STATEMENT EXECUTE FUNCTION MES_OWNER_ONLY();
CREATE TRIGGER MES_ALARM_KEPT BEFORE UPDATE OR DELETE ON MES_ALARM
  FOR EACH ROW EXECUTE FUNCTION MES_OWNER_ONLY();
CREATE TRIGGER MES_ALARM_NOT_TRUNCATED BEFORE TRUNCATE ON MES_ALARM
  FOR EACH STATEMENT EXECUTE FUNCTION MES_OWNER_ONLY();
-- A scrap row is cancelled once: a row cancelled (DELETEFLAG 'Y') keeps its key, time and user.
CREATE TRIGGER MES_SCRAP_CANCELLED_KEPT BEFORE UPDATE ON MES_SCRAP
  FOR EACH ROW WHEN (OLD.DELETEFLAG = 'Y') EXECUTE FUNCTION MES_OWNER_ONLY();
CREATE TRIGGER MES_SCRAP_KEPT BEFORE DELETE ON MES_SCRAP
  FOR EACH ROW EXECUTE FUNCTION MES_OWNER_ONLY();
CREATE TRIGGER MES_SCRAP_NOT_TRUNCATED BEFORE TRUNCATE ON MES_SCRAP
  FOR EACH STATEMENT EXECUTE FUNCTION MES_OWNER_ONLY();
