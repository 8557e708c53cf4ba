#include "sitestore/LotStore.h"

#include "ado/Recordset.h"
#include "com/Failure.h"
#include "sitestore/HostFailures.h"
#include "sitestore/Transaction.h"

namespace meshost {

namespace {

std::string text(const ado::Recordset& rs, const char* field) {
  return rs.Field(field).toTextOrEmpty();
}

std::int64_t whole(const ado::Recordset& rs, const char* field) {
  const ado::Variant& v = rs.Field(field);
  return v.isNull() || v.isEmpty() ? 0 : v.toInteger();
}

std::int32_t whole32(const ado::Recordset& rs, const char* field) {
  return static_cast<std::int32_t>(whole(rs, field));
}

}  // namespace

LotStore::LotStore(com::Ref<host::MesDatabase> database) : m_database(std::move(database)) {
  if (!m_database) com::raise(com::failures::ObjectNotSet, "host store: no database connection");
}

template <class Body>
void LotStore::inTransaction(Body&& body) {
  Transaction transaction(*m_database);
  body();
  transaction.commit();
}

std::optional<LotRecord> LotStore::findLot(const std::string& lotId) const {
  auto rs = m_database->OpenRecordset(
      "SELECT LOTID, STATUS, STEP_SELECTOR, PRODUCT, QUANTITY FROM FW_LOT WHERE LOTID = ?", {lotId});
  if (rs->Eof()) return std::nullopt;
  return LotRecord{text(*rs, "LOTID"), text(*rs, "STATUS"), whole32(*rs, "STEP_SELECTOR"),
                   text(*rs, "PRODUCT"), whole(*rs, "QUANTITY")};
}

LotStore::Attributes LotStore::attributes(const std::string& lotId) const {
  auto rs = m_database->OpenRecordset(
      "SELECT NAME, VALUE FROM FW_LOT_ATTRIBUTE WHERE LOTID = ? ORDER BY POSITION", {lotId});
  Attributes result;
  for (; !rs->Eof(); rs->MoveNext()) result.emplace_back(text(*rs, "NAME"), text(*rs, "VALUE"));
  return result;
}

std::optional<std::string> LotStore::attribute(const std::string& lotId, const std::string& name) const {
  auto rs = m_database->OpenRecordset("SELECT VALUE FROM FW_LOT_ATTRIBUTE WHERE LOTID = ? AND NAME = ?",
                                      {lotId, name});
  if (rs->Eof()) return std::nullopt;
  return text(*rs, "VALUE");
}

std::vector<StepRecord> LotStore::steps(const std::string& lotId) const {
  std::vector<StepRecord> result;
  std::vector<std::int64_t> positions;
  auto rs = m_database->OpenRecordset(
      "SELECT POSITION, NAME, RULE_INDEX FROM FW_LOT_STEP WHERE LOTID = ? ORDER BY POSITION", {lotId});
  for (; !rs->Eof(); rs->MoveNext()) {
    result.push_back({text(*rs, "NAME"), whole32(*rs, "RULE_INDEX"), {}});
    positions.push_back(whole(*rs, "POSITION"));
  }
  auto rules = m_database->OpenRecordset(
      "SELECT STEP_POSITION, NAME FROM FW_STEP_RULE WHERE LOTID = ? ORDER BY STEP_POSITION, POSITION",
      {lotId});
  for (; !rules->Eof(); rules->MoveNext()) {
    const std::int64_t step = whole(*rules, "STEP_POSITION");
    for (std::size_t i = 0; i < positions.size(); ++i)
      if (positions[i] == step) result[i].rules.push_back(text(*rules, "NAME"));
  }
  return result;
}

std::optional<ItemRecord> LotStore::findItemByName(const std::string& itemName) const {
  auto rs = m_database->OpenRecordset("SELECT ITEMID, NAME FROM FW_ITEM WHERE NAME = ?", {itemName});
  if (rs->Eof()) return std::nullopt;
  return ItemRecord{text(*rs, "ITEMID"), text(*rs, "NAME")};
}

std::vector<WipHistoryRecord> LotStore::wipHistory(const std::string& lotId) const {
  auto rs = m_database->OpenRecordset(
      "SELECT HISTORY_ID, LOTID, RULE_NAME, USER_NAME, GROUPHISTKEY, REASON_CODE, DESCRIPTION, COMMENTS, "
      "TXN_TIME "
      "FROM FW_WIP_HISTORY WHERE LOTID = ? ORDER BY HISTORY_ID",
      {lotId});
  std::vector<WipHistoryRecord> result;
  for (; !rs->Eof(); rs->MoveNext())
    result.push_back({whole(*rs, "HISTORY_ID"), text(*rs, "LOTID"), text(*rs, "RULE_NAME"),
                      text(*rs, "USER_NAME"), text(*rs, "GROUPHISTKEY"), text(*rs, "REASON_CODE"),
                      text(*rs, "DESCRIPTION"), text(*rs, "COMMENTS"), text(*rs, "TXN_TIME")});
  return result;
}

std::vector<AttributeChangeRecord> LotStore::attributeChanges(const std::string& lotId) const {
  auto rs = m_database->OpenRecordset(
      "SELECT ID, LOTID, NAME, OLD_VALUE, NEW_VALUE, USER_NAME, HISTORY_ID, TXN_TIME "
      "FROM FW_ATTRIBUTE_HISTORY WHERE LOTID = ? ORDER BY ID",
      {lotId});
  std::vector<AttributeChangeRecord> result;
  for (; !rs->Eof(); rs->MoveNext()) {
    const ado::Variant& historyId = rs->Field("HISTORY_ID");
    result.push_back(
        {whole(*rs, "ID"), text(*rs, "LOTID"), text(*rs, "NAME"), text(*rs, "OLD_VALUE"),
         text(*rs, "NEW_VALUE"), text(*rs, "USER_NAME"), text(*rs, "TXN_TIME"),
         historyId.isNull() || historyId.isEmpty() ? std::nullopt : std::optional(historyId.toInteger())});
  }
  return result;
}

void LotStore::requireLot(const std::string& lotId) const {
  if (!findLot(lotId)) com::raise(failures::LotNotFound, "lot " + lotId + " is not in the host");
}

std::int64_t LotStore::logWipHistory(const WipHistoryRecord& record) {
  std::int64_t id = 0;
  inTransaction([&] {
    requireLot(record.lotId);
    // The lot's row is written first so that the transaction holds it: no other connection records
    // history for the lot until this one commits, and the newest record of the lot read back below
    // is the one inserted here.
    m_database->ExecuteSql("UPDATE FW_LOT SET STATUS = STATUS WHERE LOTID = ?", {record.lotId}, 0);
    m_database->ExecuteSql(
        "INSERT INTO FW_WIP_HISTORY (LOTID, RULE_NAME, USER_NAME, GROUPHISTKEY, REASON_CODE, DESCRIPTION, "
        "COMMENTS) "
        "VALUES (?, ?, ?, ?, ?, ?, ?)",
        {record.lotId, record.ruleName, record.userName, record.groupHisKey, record.reasonCode,
         record.description, record.comments},
        0);
    auto rs = m_database->OpenRecordset("SELECT MAX(HISTORY_ID) AS ID FROM FW_WIP_HISTORY WHERE LOTID = ?",
                                        {record.lotId});
    id = whole(*rs, "ID");
  });
  return id;
}

void LotStore::modifyAttribute(const std::string& lotId, const std::string& name, const std::string& value,
                               const std::string& userName, std::optional<std::int64_t> historyId,
                               const std::optional<std::string>& expected) {
  inTransaction([&] {
    requireLot(lotId);
    // The lot's row first: a change of another connection to the lot commits before this one reads.
    m_database->ExecuteSql("UPDATE FW_LOT SET STATUS = STATUS WHERE LOTID = ?", {lotId}, 0);
    const std::optional<std::string> old = attribute(lotId, name);
    if (expected && old.value_or("") != *expected)
      com::raise(failures::ChangedByAnotherUser,
                 name + " of lot " + lotId + " has been changed by another user since it was read (it is " +
                     old.value_or("") + " now)");
    setAttribute(lotId, name, value);
    m_database->ExecuteSql(
        "INSERT INTO FW_ATTRIBUTE_HISTORY (LOTID, NAME, OLD_VALUE, NEW_VALUE, USER_NAME, HISTORY_ID) VALUES "
        "(?, ?, ?, ?, ?, ?)",
        {lotId, name, old ? ado::Variant(*old) : ado::Variant::null(), value, userName,
         historyId ? ado::Variant(*historyId) : ado::Variant::null()},
        0);
  });
}

void LotStore::addLot(const std::string& lotId, const std::string& status, std::int32_t stepSelector,
                      const std::string& product, std::int64_t quantity) {
  m_database->ExecuteSql(
      "INSERT INTO FW_LOT (LOTID, STATUS, STEP_SELECTOR, PRODUCT, QUANTITY) VALUES (?, ?, ?, ?, ?)",
      {lotId, status, stepSelector, product.empty() ? ado::Variant::null() : ado::Variant(product), quantity},
      0);
}

void LotStore::setLotStatus(const std::string& lotId, const std::string& status) {
  m_database->ExecuteSql("UPDATE FW_LOT SET STATUS = ? WHERE LOTID = ?", {status, lotId}, 0);
}

void LotStore::setStepSelector(const std::string& lotId, std::int32_t stepSelector) {
  m_database->ExecuteSql("UPDATE FW_LOT SET STEP_SELECTOR = ? WHERE LOTID = ?", {stepSelector, lotId}, 0);
}

void LotStore::setAttribute(const std::string& lotId, const std::string& name, const std::string& value) {
  if (attribute(lotId, name))
    m_database->ExecuteSql("UPDATE FW_LOT_ATTRIBUTE SET VALUE = ? WHERE LOTID = ? AND NAME = ?",
                           {value, lotId, name}, 0);
  else
    m_database->ExecuteSql(
        "INSERT INTO FW_LOT_ATTRIBUTE (LOTID, NAME, VALUE, POSITION) "
        "SELECT ?, ?, ?, COALESCE(MAX(POSITION), 0) + 1 FROM FW_LOT_ATTRIBUTE WHERE LOTID = ?",
        {lotId, name, value, lotId}, 0);
}

void LotStore::addStep(const std::string& lotId, const std::string& stepName, std::int32_t ruleIndex,
                       const std::vector<std::string>& rules) {
  inTransaction([&] {
    auto rs = m_database->OpenRecordset(
        "SELECT COALESCE(MAX(POSITION), 0) + 1 AS NEXT_POSITION FROM FW_LOT_STEP WHERE LOTID = ?", {lotId});
    const std::int64_t position = whole(*rs, "NEXT_POSITION");
    m_database->ExecuteSql("INSERT INTO FW_LOT_STEP (LOTID, POSITION, NAME, RULE_INDEX) VALUES (?, ?, ?, ?)",
                           {lotId, position, stepName, ruleIndex}, 0);
    std::int32_t rulePosition = 0;
    for (const auto& rule : rules)
      m_database->ExecuteSql(
          "INSERT INTO FW_STEP_RULE (LOTID, STEP_POSITION, POSITION, NAME) VALUES (?, ?, ?, ?)",
          {lotId, position, ++rulePosition, rule}, 0);
  });
}

void LotStore::addItem(const std::string& itemId, const std::string& itemName) {
  m_database->ExecuteSql("INSERT INTO FW_ITEM (ITEMID, NAME) VALUES (?, ?)",
                         {itemId, itemName.empty() ? itemId : itemName}, 0);
}

void LotStore::deleteLot(const std::string& lotId) {
  // Children first: the connection need not enforce the cascades of the schema.
  inTransaction([&] {
    m_database->ExecuteSql("DELETE FROM FW_STEP_RULE WHERE LOTID = ?", {lotId}, 0);
    m_database->ExecuteSql("DELETE FROM FW_LOT_STEP WHERE LOTID = ?", {lotId}, 0);
    m_database->ExecuteSql("DELETE FROM FW_LOT_ATTRIBUTE WHERE LOTID = ?", {lotId}, 0);
    m_database->ExecuteSql("DELETE FROM FW_LOT WHERE LOTID = ?", {lotId}, 0);
  });
}

}  // namespace meshost
