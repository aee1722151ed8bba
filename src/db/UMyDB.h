#pragma once
// Placeholder until the database connection lands.
class TMyDB {
 public:
  ~TMyDB() = default;
};
