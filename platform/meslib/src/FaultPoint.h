// FaultPoint: kills the process at one chosen database statement, for the tests and the bench
// that show what a host killed in the middle of a transaction leaves behind and how it is
// recovered. A SIGKILL from outside lands at a random moment; these precise points (just before or
// just after one write) cannot be hit that way, so the connection offers them itself. Nothing
// happens unless MES_FAULT_KILL is set:
//
//   MES_FAULT_KILL=before:TEXT       killed before the first statement that starts with TEXT runs
//   MES_FAULT_KILL=uncommitted:TEXT  killed right after it ran, its transaction (if any) still open
//   MES_FAULT_KILL=after:TEXT        killed once it is durable: right after it ran outside a
//                                    transaction, else right after its transaction's COMMIT
//
// The process ends with SIGKILL, as `kill -9` would end it: no handler, no flush, no rollback.
#pragma once

#include <string>

namespace meslib::faults {

// Before a statement is executed on the connection.
void beforeStatement(const std::string& statement);
// After it ran without error; inTransaction: the connection holds an open transaction.
void afterStatement(const std::string& connection, const std::string& statement, bool inTransaction);
// The connection's transaction was rolled back: a statement waiting for its COMMIT is forgotten.
void transactionRolledBack(const std::string& connection);

}  // namespace meslib::faults
