-- Demo site: a small wafer line with one product family, loaded after schema.sql:
--   sqlite3 site.db < data/schema.sql && sqlite3 site.db < data/demo.sql
--
-- Lots (FW_LOT status, Lot_Scrap attribute, MES_SCRAP rows, where the lot stands):
--   LOT-A001  Active, Lot_Scrap 'Y', one scrap row          first of two steps (STEP_SELECTOR 0),
--                                                            current rule OV_SingleMoveIn
--   LOT-A002  Active, Lot_Scrap 'Y', three scrap rows, the  step 2 (STEP_SELECTOR 2),
--             earliest already cancelled (DELETEFLAG 'Y')   current rule OV_SingleMoveOut
--   LOT-A003  Active, Lot_Scrap 'Y', no scrap row            step 1, current rule OV_EDC
--   LOT-A004  Active, Lot_Scrap 'Y', one scrap row           step 3 (STEP_SELECTOR 3),
--                                                            current rule OV_CancelMoveIn
--   LOT-B001  Active, Lot_Scrap 'N' (not scrapped)           step 1, current rule OV_SingleMoveIn
--   LOT-B002  Hold, Lot_Scrap 'Y', one scrap row             step 2, current rule OV_SingleMoveOut
--   LOT-B003  "active" (lower case), Lot_Scrap 'Y', one row  step 1, current rule OV_SingleMoveIn
--   LOT-C001  Finished, Lot_Scrap 'N'                        last step, current rule OV_OutStepCheck
--   LOT-C002  Terminated, Lot_Scrap 'Y', one scrap row       step 1, current rule OV_EDC
--   LOT-C003  Shipped, ShipFlag 'Y', Lot_Scrap 'N'           last step, current rule OV_OutStepCheck
--   LOT-D001  Active, no Lot_Scrap attribute, one scrap row  step 1, current rule OV_SingleMoveIn
-- Only LOT-C003 has a ShipFlag attribute; every other lot shows ShipFlag NULL in LOTBROWSER.
-- Every lot has a MES_LOT_INFO row.
--
-- Every step carries the rules OV_InStepCheck, OV_SingleMoveIn, OV_EDC, OV_SingleMoveOut,
-- OV_OutStepCheck (positions 1 to 5); RULE_INDEX picks the current one (1 MoveIn, 2 EDC, 3 MoveOut,
-- 4 OutStepCheck). LOT-A004's step 3 carries OV_InStepCheck, OV_CancelMoveIn, OV_EDC instead.
--
-- Reason codes, category OV_CancelScrap: CS01, CS02, CS03 (DeleteFlag 'N', CS03 with CustomerFlag
-- 'Y'), CS04 (DeleteFlag 'Y', withdrawn), CS05 (DeleteFlag NULL). Category OV_Scrap: SC01 to SC03.
-- Employees: op01, op02, eng01, qa01 with Chinese names; op03 without one. The user "guest" has no
-- employee row at all.
-- Items: CST-0001, CST-0002 (carriers), EQP-ETCH-01 (equipment).
-- The sequence MesGroupHisKey stands at 120: the next group history key uses 121.

BEGIN;

INSERT INTO ERP_EMPLOYEE (EMP_NO, NAME_IN_CHINESE, NAME_IN_ENGLISH, DEPARTMENT) VALUES
  ('op01',  '王小明', 'Wang Xiaoming', 'ETCH'),
  ('op02',  '李娜',   'Li Na',         'PHOTO'),
  ('op03',  NULL,     'John Miller',   'CLEAN'),
  ('eng01', '陈建国', 'Chen Jianguo',  'PE'),
  ('qa01',  '刘芳',   'Liu Fang',      'QA');

INSERT INTO MES_Reason_Code
  (ReasonCategory, ReasonClass, Station, CustomerFlag, DeleteFlag, ReasonCode, Description_Chi, Description_Eng)
VALUES
  ('OV_CancelScrap', 'QA',   'INSP',  'N', 'N',  'CS01', '误判报废，复判合格',     'Scrapped by misjudgement, passed review'),
  ('OV_CancelScrap', 'QA',   'INSP',  'N', 'N',  'CS02', '复检合格，可继续生产',   'Passed re-inspection, may continue'),
  ('OV_CancelScrap', 'PROD', 'ETCH',  'Y', 'N',  'CS03', '客户同意让步接收',       'Accepted under customer concession'),
  ('OV_CancelScrap', 'PROD', 'ETCH',  'N', 'Y',  'CS04', '系统操作错误（已停用）', 'System operation error (withdrawn)'),
  ('OV_CancelScrap', 'PROD', 'PHOTO', 'N', NULL, 'CS05', '报废数量录入错误',       'Scrap quantity entered incorrectly'),
  ('OV_Scrap',       'PROD', 'ETCH',  'N', 'N',  'SC01', '刻蚀不良',               'Etch defect'),
  ('OV_Scrap',       'PROD', 'CLEAN', 'N', 'N',  'SC02', '颗粒污染',               'Particle contamination'),
  ('OV_Scrap',       'PROD', 'PHOTO', 'N', 'N',  'SC03', '晶圆破片',               'Broken wafer');

INSERT INTO FW_ITEM (ITEMID, NAME) VALUES
  ('CST-0001', 'Carrier CST-0001'),
  ('CST-0002', 'Carrier CST-0002'),
  ('EQP-ETCH-01', 'Etcher ETCH-01');

INSERT INTO FW_LOT (LOTID, STATUS, STEP_SELECTOR, PRODUCT, QUANTITY) VALUES
  ('LOT-A001', 'Active',     0, 'IMG-1200A', 25),
  ('LOT-A002', 'Active',     2, 'IMG-1200A', 24),
  ('LOT-A003', 'Active',     1, 'IMG-2400B', 25),
  ('LOT-A004', 'Active',     3, 'IMG-2400B', 13),
  ('LOT-B001', 'Active',     1, 'IMG-1200A', 25),
  ('LOT-B002', 'Hold',       2, 'IMG-3600C', 22),
  ('LOT-B003', 'active',     1, 'IMG-3600C', 25),
  ('LOT-C001', 'Finished',   3, 'IMG-1200A', 25),
  ('LOT-C002', 'Terminated', 1, 'IMG-2400B', 0),
  ('LOT-C003', 'Shipped',    3, 'IMG-3600C', 25),
  ('LOT-D001', 'Active',     1, 'IMG-1200A', 20);

INSERT INTO FW_LOT_ATTRIBUTE (LOTID, NAME, VALUE, POSITION) VALUES
  ('LOT-A001', 'Lot_Scrap', 'Y', 1),
  ('LOT-A002', 'Lot_Scrap', 'Y', 1),
  ('LOT-A003', 'Lot_Scrap', 'Y', 1),
  ('LOT-A004', 'Lot_Scrap', 'Y', 1),
  ('LOT-B001', 'Lot_Scrap', 'N', 1),
  ('LOT-B002', 'Lot_Scrap', 'Y', 1),
  ('LOT-B003', 'Lot_Scrap', 'Y', 1),
  ('LOT-C001', 'Lot_Scrap', 'N', 1),
  ('LOT-C002', 'Lot_Scrap', 'Y', 1),
  ('LOT-C003', 'Lot_Scrap', 'N', 1),
  ('LOT-C003', 'ShipFlag',  'Y', 2),
  ('LOT-A001', 'Priority',  '2', 2),
  ('LOT-D001', 'Priority',  '3', 1);

-- Route: PHOTO-010, ETCH-020, INSP-030 (C001 and C003 stand on their last step).
INSERT INTO FW_LOT_STEP (LOTID, POSITION, NAME, RULE_INDEX) VALUES
  ('LOT-A001', 1, 'PHOTO-010', 1), ('LOT-A001', 2, 'ETCH-020', 0),
  ('LOT-A002', 1, 'PHOTO-010', 4), ('LOT-A002', 2, 'ETCH-020', 3),
  ('LOT-A003', 1, 'PHOTO-010', 2),
  ('LOT-A004', 1, 'PHOTO-010', 4), ('LOT-A004', 2, 'ETCH-020', 4), ('LOT-A004', 3, 'INSP-030', 1),
  ('LOT-B001', 1, 'PHOTO-010', 1),
  ('LOT-B002', 1, 'PHOTO-010', 4), ('LOT-B002', 2, 'ETCH-020', 3),
  ('LOT-B003', 1, 'PHOTO-010', 1),
  ('LOT-C001', 1, 'PHOTO-010', 4), ('LOT-C001', 2, 'ETCH-020', 4), ('LOT-C001', 3, 'INSP-030', 4),
  ('LOT-C002', 1, 'PHOTO-010', 2),
  ('LOT-C003', 1, 'PHOTO-010', 4), ('LOT-C003', 2, 'ETCH-020', 4), ('LOT-C003', 3, 'INSP-030', 4),
  ('LOT-D001', 1, 'PHOTO-010', 1);

-- The standard rule list on every step but LOT-A004's third.
INSERT INTO FW_STEP_RULE (LOTID, STEP_POSITION, POSITION, NAME)
  SELECT s.LOTID, s.POSITION, r.POSITION, r.NAME
  FROM FW_LOT_STEP s
  CROSS JOIN (SELECT 1 AS POSITION, 'OV_InStepCheck' AS NAME
              UNION ALL SELECT 2, 'OV_SingleMoveIn'
              UNION ALL SELECT 3, 'OV_EDC'
              UNION ALL SELECT 4, 'OV_SingleMoveOut'
              UNION ALL SELECT 5, 'OV_OutStepCheck') r
  WHERE NOT (s.LOTID = 'LOT-A004' AND s.POSITION = 3);
INSERT INTO FW_STEP_RULE (LOTID, STEP_POSITION, POSITION, NAME) VALUES
  ('LOT-A004', 3, 1, 'OV_InStepCheck'),
  ('LOT-A004', 3, 2, 'OV_CancelMoveIn'),
  ('LOT-A004', 3, 3, 'OV_EDC');

INSERT INTO MES_SCRAP
  (SCRAPLOTID, GROUPHISTKEY, SCRAPDATE, SCRAPUSER, SCRAPQTY, REASONCODE, DELETEFLAG,
   GROUPHISTKEY_CANCEL, CANCELDATE, CANCELUSER, MODIFYDATE, MODIFYUSER)
VALUES
  ('LOT-A001', '033.0000000000000000000000000101.031.0001.++++++++++WS-ETCH-01.A++++', '2026-12-14 09:12:40', 'op01', 25, 'SC01', 'N',
   NULL, NULL, NULL, '2026-12-14 09:12:40', 'op01'),
  ('LOT-A002', '033.0000000000000000000000000103.031.0001.++++++++++WS-ETCH-01.A++++', '2026-12-10 14:03:11', 'op01', 2, 'SC02', 'Y',
   '051.0000000000000000000000000104.021.0001.++++++++++WS-ETCH-01.A++++', '2026-12-10 15:20:05', 'eng01', '2026-12-10 15:20:05', 'eng01'),
  ('LOT-A002', '033.0000000000000000000000000105.031.0001.++++++++++WS-ETCH-01.A++++', '2026-12-15 08:47:52', 'op02', 24, 'SC01', 'N',
   NULL, NULL, NULL, '2026-12-15 08:47:52', 'op02'),
  ('LOT-A002', '033.0000000000000000000000000105.031.0002.++++++++++WS-ETCH-01.A++++', '2026-12-15 08:47:53', 'op02', 24, 'SC02', 'N',
   NULL, NULL, NULL, '2026-12-15 08:47:53', 'op02'),
  ('LOT-A004', '033.0000000000000000000000000108.031.0001.++++++++++WS-INSP-02.B++++', '2026-12-16 11:30:00', 'qa01', 13, 'SC03', 'N',
   NULL, NULL, NULL, '2026-12-16 11:30:00', 'qa01'),
  ('LOT-B002', '033.0000000000000000000000000110.031.0001.++++++++++WS-ETCH-01.A++++', '2026-12-17 16:05:19', 'op01', 22, 'SC01', 'N',
   NULL, NULL, NULL, '2026-12-17 16:05:19', 'op01'),
  ('LOT-B003', '033.0000000000000000000000000112.031.0001.+++++++++WS-PHOTO-03.A++++', '2026-12-18 10:41:27', 'op02', 25, 'SC03', 'N',
   NULL, NULL, NULL, '2026-12-18 10:41:27', 'op02'),
  ('LOT-C002', '033.0000000000000000000000000115.031.0001.++++++++++WS-ETCH-01.A++++', '2026-12-18 13:22:08', 'op01', 25, 'SC01', 'N',
   NULL, NULL, NULL, '2026-12-18 13:22:08', 'op01'),
  ('LOT-D001', '033.0000000000000000000000000118.031.0001.++++++++++WS-ETCH-01.A++++', '2026-12-19 07:58:44', 'op03', 5, 'SC02', 'N',
   NULL, NULL, NULL, '2026-12-19 07:58:44', 'op03');

INSERT INTO MES_TXN_REASON (GROUPHISTKEY, REASONCODE, COMMENTS) VALUES
  ('051.0000000000000000000000000104.021.0001.++++++++++WS-ETCH-01.A++++', 'CS01', '复判为光刻胶残留，可返工');

INSERT INTO MES_LOT_INFO (LotId, OVLotStatus, ModifyDate, ModifyUser) VALUES
  ('LOT-A001', 'P', '2026-12-14 09:12:40', 'op01'),
  ('LOT-A002', 'P', '2026-12-15 08:47:53', 'op02'),
  ('LOT-A003', 'P', '2026-12-16 09:00:00', 'op02'),
  ('LOT-A004', 'P', '2026-12-16 11:30:00', 'qa01'),
  ('LOT-B001', 'W', '2026-12-17 08:15:00', 'op01'),
  ('LOT-B002', 'r', '2026-12-17 16:10:00', 'eng01'),
  ('LOT-B003', 'P', '2026-12-18 10:41:27', 'op02'),
  ('LOT-C001', 'Z', '2026-12-18 18:30:00', 'op03'),
  ('LOT-C002', 'C', '2026-12-18 13:30:00', 'eng01'),
  ('LOT-C003', 'F', '2026-12-19 09:45:00', 'op01'),
  ('LOT-D001', 'Q', '2026-12-19 07:58:44', 'op03');

INSERT INTO FW_WIP_HISTORY (LOTID, RULE_NAME, USER_NAME, GROUPHISTKEY, REASON_CODE, DESCRIPTION, COMMENTS, TXN_TIME) VALUES
  ('LOT-A002', 'OV_CancelScrap', 'eng01', '051.0000000000000000000000000104.021.0001.++++++++++WS-ETCH-01.A++++', 'CS01',
   'Scrapped by misjudgement, passed review-误判报废，复判合格', '复判为光刻胶残留，可返工', '2026-12-10 15:20:05');

UPDATE MES_SEQUENCE SET LAST_VALUE = 120 WHERE NAME = 'MesGroupHisKey';

COMMIT;
