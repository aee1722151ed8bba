#pragma once
// The process-wide list of TLS versions found per address. Entries are
// "[1.1], ", "[1.2], " or "[1.3], " followed by the probed address; the list
// grows for the whole life of the process (tests empty it with clear()). A
// lock keeps it whole when posts run on several threads. The versions and
// their codes are those of platform/http/TlsVersion.h.
#include <mutex>
#include <string>
#include <vector>

// The code for "no version found": the client's default range. The codes of
// the versions (11, 12, 13) come from the TLS version table.
inline constexpr int kTLSVersionNone = -1;

class TTLSVersionCache {
 public:
  void append(std::string entry);
  // Appends the entry of a found version: its tag, then the address.
  // Throws std::invalid_argument for a code other than 11, 12 and 13.
  void record(int code, const std::string& address);
  // Walks the entries in order; an entry that contains `address` (case-
  // sensitive substring) and whose characters 2 to 4 are "1.1", "1.2" or
  // "1.3" gives 11, 12 or 13. -1 when no entry gives a code.
  int find(const std::string& address) const;
  std::vector<std::string> entries() const;
  // Forgets every entry, so that each test starts from an empty list.
  void clear();

 private:
  mutable std::mutex mutex_;
  std::vector<std::string> entries_;
};

extern TTLSVersionCache tlsVersionCache;
