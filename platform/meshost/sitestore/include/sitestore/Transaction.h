// Transaction: one database transaction of the host's own writes, held by a guard. It begins
// when the guard is made and is rolled back when the guard goes out of scope before commit() -
// a failure on the way out, say - so every path out of a block of writes either commits them all
// or none:
//
//   Transaction transaction(db);
//   ... writes ...
//   transaction.commit();
//
// A rollback that fails on the way out is not raised again: the failure that left the block is
// the one the caller gets (the database object has written its own line about the rollback).
#pragma once

#include "host/MesDatabase.h"

namespace meshost {

class Transaction {
 public:
  explicit Transaction(host::MesDatabase& database) : m_database(database) { m_database.BeginTrans(); }
  ~Transaction() {
    if (m_open) {
      try {
        m_database.RollbackTrans();
      } catch (...) {
      }
    }
  }
  Transaction(const Transaction&) = delete;
  Transaction& operator=(const Transaction&) = delete;

  void commit() {
    m_database.CommitTrans();
    m_open = false;
  }

 private:
  host::MesDatabase& m_database;
  bool m_open = true;
};

}  // namespace meshost
