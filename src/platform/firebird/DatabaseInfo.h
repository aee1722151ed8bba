#pragma once
// Facts about a connected database, read with the attachment's info call.
#include <string>

namespace fb {

class Database;

class DatabaseInfo {
 public:
  explicit DatabaseInfo(Database* database = nullptr) : database_(database) {}
  void setDatabase(Database* database) { database_ = database; }
  Database* database() const { return database_; }

  // The server's version text, e.g. "LI-V3.0.11.33703 Firebird 3.0".
  std::string serverVersion() const;
  int pageSize() const;

 private:
  Database* database_;
};

}  // namespace fb
