/*
 * Implements the process-wide cache of TLS versions per address. record builds each entry's tag
 * from the version table and appends it, and find reads the tag back from the first matching
 * entry. Every member takes the same mutex.
 */
#include "web/UTLSVersionCache.h"

#include <stdexcept>
#include <string_view>

#include "platform/http/TlsVersion.h"

TTLSVersionCache tlsVersionCache;

namespace {

// The code of the version named by characters 2 to 4 of an entry.
int codeOfTag(std::string_view entry) {
  // Shorter entries cannot hold a three-character tag after the opening bracket.
  if (entry.size() < 4) return kTLSVersionNone;
  const auto* row = platform::http::findTlsVersionByName(entry.substr(1, 3));
  return row ? row->code : kTLSVersionNone;
}

}  // namespace

void TTLSVersionCache::append(std::string entry) {
  std::lock_guard lock(mutex_);
  entries_.push_back(std::move(entry));
}

void TTLSVersionCache::record(int code, const std::string& address) {
  if (const auto* row = platform::http::findTlsVersionByCode(code))
    return append("[" + std::string(row->name) + "], " + address);
  throw std::invalid_argument("no TLS version has the code " + std::to_string(code));
}

int TTLSVersionCache::find(const std::string& address) const {
  std::lock_guard lock(mutex_);
  for (const std::string& entry : entries_) {
    if (entry.find(address) == std::string::npos) continue;
    int code = codeOfTag(entry);
    if (code != kTLSVersionNone) return code;
  }
  return kTLSVersionNone;
}

std::vector<std::string> TTLSVersionCache::entries() const {
  std::lock_guard lock(mutex_);
  return entries_;
}

void TTLSVersionCache::clear() {
  std::lock_guard lock(mutex_);
  entries_.clear();
}
