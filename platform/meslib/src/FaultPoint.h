// FaultPoint: stops the process at one chosen database statement, for the tests and the benches
// that show what a host killed in the middle of a transaction leaves behind and how it is
// recovered, and how presses of several workstations held at the same point come out. A SIGKILL
// from outside lands at a random moment, and processes started together reach a statement at
// different moments; these precise points (just before or just after one statement) cannot be hit
// that way, so the connection offers them itself. Nothing happens unless MES_FAULT_KILL or
// MES_FAULT_HOLD is set:
//
//   MES_FAULT_KILL=before:TEXT       killed before the first statement that starts with TEXT runs
//   MES_FAULT_KILL=uncommitted:TEXT  killed right after it ran, its transaction (if any) still open
//   MES_FAULT_KILL=after:TEXT        killed once it is durable: right after it ran outside a
//                                    transaction, else right after its transaction's COMMIT
//
// The process ends with SIGKILL, as `kill -9` would end it: no handler, no flush, no rollback.
//
//   MES_FAULT_HOLD=before|uncommitted|after:TEXT, MES_FAULT_HOLD_DIR=DIR
//                                    held at the same points, once, until the test lets it go: it
//                                    writes one byte to the FIFO DIR/arrived, then opens the FIFO
//                                    DIR/release for reading, which returns once the test has it open
//                                    for writing. A hold whose FIFOs cannot be opened is passed over.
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
