-- The cancellation of LOT-A001's scrap as the first release wrote it, loaded after its
-- schema and demo data: what its mes-host run of OV_CancelScrap.RuleInstance on LOT-A001 (user op01,
-- workstation WS-ETCH-01.A, data/demo/cancel-scrap.script) left in the site tables, row for row.
-- That release tied an attribute change to the lot's WIP history by time: FW_ATTRIBUTE_HISTORY has
-- no HISTORY_ID, and FW_LOT_ATTRIBUTE keeps its order in ROWID alone.

BEGIN;

-- (130) LogWipHistory
INSERT INTO FW_WIP_HISTORY (LOTID, RULE_NAME, USER_NAME, GROUPHISTKEY, REASON_CODE, DESCRIPTION, COMMENTS, TXN_TIME) VALUES
  ('LOT-A001', 'OV_CancelScrap', 'op01', '051.0000000000000000000000000121.021.0001.++++++++++WS-ETCH-01.A++++', 'CS01',
   'Scrapped by misjudgement, passed review-误判报废，复判合格', '复判合格，取消报废 / Passed review, scrap cancelled',
   '2027-01-05 02:26:28');

-- (160) the reason row
INSERT INTO MES_TXN_REASON (GROUPHISTKEY, REASONCODE, COMMENTS, CREATE_TIME) VALUES
  ('051.0000000000000000000000000121.021.0001.++++++++++WS-ETCH-01.A++++', 'CS01',
   '复判合格，取消报废 / Passed review, scrap cancelled', '2027-01-05 02:26:28');

-- (190) ModifyAttribute: Lot_Scrap "N", and its change
UPDATE FW_LOT_ATTRIBUTE SET VALUE = 'N' WHERE LOTID = 'LOT-A001' AND NAME = 'Lot_Scrap';
INSERT INTO FW_ATTRIBUTE_HISTORY (LOTID, NAME, OLD_VALUE, NEW_VALUE, USER_NAME, TXN_TIME) VALUES
  ('LOT-A001', 'Lot_Scrap', 'Y', 'N', 'op01', '2027-01-05 02:26:28');

-- (230) the lot's scrap rows
UPDATE MES_SCRAP SET DELETEFLAG = 'Y',
  GROUPHISTKEY_CANCEL = '051.0000000000000000000000000121.021.0001.++++++++++WS-ETCH-01.A++++',
  CANCELDATE = '2027-01-05 02:26:28', CANCELUSER = 'op01', MODIFYDATE = '2027-01-05 02:26:28', MODIFYUSER = 'op01'
  WHERE SCRAPLOTID = 'LOT-A001';

-- (260) the site lot status, and the key's sequence value taken at 120
UPDATE MES_LOT_INFO SET OVLotStatus = 'W', ModifyDate = '2027-01-05 02:26:28', ModifyUser = 'op01' WHERE LotId = 'LOT-A001';
UPDATE MES_SEQUENCE SET LAST_VALUE = 121 WHERE NAME = 'MesGroupHisKey';

COMMIT;
