#pragma once
// A data provider: a query made known under a name, so that an in-memory
// dataset can fetch its rows by that name. Names are unique among the live
// providers of the process; a provider is registered while it lives.
#include <string>

namespace fb {

class Query;

class Provider {
 public:
  // Throws fb::Error when a live provider already has this name.
  Provider(std::string name, Query& query);
  ~Provider();
  Provider(const Provider&) = delete;
  Provider& operator=(const Provider&) = delete;

  const std::string& name() const { return name_; }
  Query& query() const { return query_; }

  // The live provider of that name, or none.
  static Provider* find(const std::string& name);

 private:
  std::string name_;
  Query& query_;
};

}  // namespace fb
