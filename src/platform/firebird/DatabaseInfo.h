#pragma once
// The information object of a database: bound to it for its whole life.
// The connection keeps one as part of its documented make-up; nothing reads
// it, so it offers nothing to read.
namespace platform::firebird {

class Database;

class DatabaseInfo {
 public:
  explicit DatabaseInfo(Database& database) : database_(database) {}
  Database& database() const { return database_; }

 private:
  Database& database_;
};

}  // namespace platform::firebird
