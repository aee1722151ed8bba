#pragma once
// Placeholder until the settings table lands.
class TConfigDB {
 public:
  ~TConfigDB() = default;
};
