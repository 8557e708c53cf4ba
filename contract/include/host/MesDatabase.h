// Access to the site database (the Oracle dialect forms the rule writes are understood).
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include <utility>
#include <vector>
#include "com/IUnknown.h"
#include "com/Ref.h"

#include "ado/Recordset.h"
#include "ado/Variant.h"

namespace host {
using Values = std::vector<ado::Variant>;
// Column name and value of one assignment of an update.
using Assignments = std::vector<std::pair<std::string, ado::Variant>>;
// Takes one row of a query read forward only: its values by position, valid during the call only.
using RowReader = std::function<void(const ado::Recordset::Row&)>;

struct MesDatabase : com::IUnknown {
  static constexpr com::Guid iid = com::Guid::of("{0BD9E2F0-13AB-518A-8469-9ADF1A6EBBB9}");

  virtual std::string LogFileName() = 0;
  // The file to which the library appends its diagnostic lines; set before Connect.
  virtual void SetLogFileName(const std::string& path) = 0;
  // Opens the connection named by the MES_DATABASE setting. False when it cannot, with a text for
  // the operator left in message (never a secret).
  virtual bool Connect(std::string& message, bool showErrors) = 0;
  // Runs a query with its ? placeholders bound to values; the recordset stands on its first row.
  virtual com::Ref<ado::Recordset> OpenRecordset(const std::string& query, const Values& values = {}) = 0;
  // Runs a query like OpenRecordset but hands its rows to onRow one at a time, in the engine's
  // order, as they are read: none is kept, so a result of any size takes the memory of one row.
  // onRow must not use this object; a failure it raises ends the query and passes on. Database
  // failures raise as OpenRecordset's, also part way through (after the rows read before).
  virtual void ReadRows(const std::string& query, const Values& values, const RowReader& onRow) = 0;
  // Select fields from table where condition (with ? placeholders bound to values), ordered by the
  // order clause ("Order By ..." or ""); nothing when no recordset could be made.
  virtual com::Ref<ado::Recordset> SelectRecords(const std::string& table, const std::string& fields,
                                                 const std::string& condition, const Values& values,
                                                 const std::string& order) = 0;
  // Update table set the assigned columns where condition; every value bound. option 1: plain update.
  virtual void UpdateRecords(const std::string& table, const Assignments& assignments,
                             const std::string& condition, const Values& values, std::int32_t option) = 0;
  // Executes one statement with bound values. option 0: plain execution. Returns the number of
  // rows the statement inserted, updated or deleted (the records affected; the rule reads none).
  virtual std::int64_t ExecuteSql(const std::string& statement, const Values& values,
                                  std::int32_t option) = 0;
  virtual void BeginTrans() = 0;
  virtual void CommitTrans() = 0;
  // Rolls the open transaction back; does nothing when none is open.
  virtual void RollbackTrans() = 0;
  // The database server's current local time as "YYYY-MM-DD HH:MM:SS", also left in serverTime.
  virtual std::string GetServerTime(std::string& serverTime) = 0;
};

}  // namespace host
