#pragma once
// A thin SQLite layer: every value goes in as a bound parameter.
#include <sqlite3.h>

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

namespace korvanto::backend::sql {

using Value = std::variant<std::nullptr_t, long long, double, std::string>;

class Statement {
 public:
  Statement(sqlite3* db, const std::string& text);
  ~Statement();
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  Statement& bind(int index, const Value& value);
  Statement& bindAll(const std::vector<Value>& values);
  bool step();   // true while a row is there
  void reset();  // to run again with new bindings
  void run() {
    while (step()) {
    }
  }
  bool isNull(int col) const;
  long long integer(int col) const;
  double real(int col) const;
  std::string text(int col) const;
  Value value(int col) const;

 private:
  sqlite3* db_;
  sqlite3_stmt* stmt_ = nullptr;
  std::string text_;  // set when the statement goes back to its connection's cache
};

class Connection {
 public:
  explicit Connection(const std::string& path);
  ~Connection();
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;
  void exec(const std::string& text);  // fixed SQL only, never built from input
  sqlite3* handle() const { return db_; }
  long long lastInsertId() const { return sqlite3_last_insert_rowid(db_); }
  int changes() const { return sqlite3_changes(db_); }
  // Transactions and savepoints rolled back so far: what was kept in memory alongside
  // their writes is void once this moves.
  std::uint64_t rollbacks() const { return rollbacks_; }
  void noteRollback() { ++rollbacks_; }

 private:
  sqlite3* db_ = nullptr;
  std::uint64_t rollbacks_ = 0;
};

// Rolls back unless committed. Begun inside another transaction it is a savepoint of
// that one: its commit keeps its changes for the outer commit, its rollback undoes only
// its own.
class Transaction {
 public:
  explicit Transaction(Connection& c);
  ~Transaction();
  void commit();

 private:
  Connection& c_;
  bool nested_;
  bool done_ = false;
};

// Folding used for every case-insensitive comparison (Unicode case folding).
std::string fold(const std::string& text);
// Registers KVNOCASE, kv_fold and kv_instant on the connection.
void registerFunctions(sqlite3* db);

}  // namespace korvanto::backend::sql
