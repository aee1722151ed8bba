#include "web/UTLSVersionCache.h"

#include <string_view>

TTLSVersionCache tlsVersionCache;

namespace {

int codeOfTag(std::string_view entry) {
  if (entry.size() < 4) return -1;
  std::string_view tag = entry.substr(1, 3);
  if (tag == "1.1") return 11;
  if (tag == "1.2") return 12;
  if (tag == "1.3") return 13;
  return -1;
}

}  // namespace

void TTLSVersionCache::append(std::string entry) {
  std::lock_guard lock(mutex_);
  entries_.push_back(std::move(entry));
}

int TTLSVersionCache::find(const std::string& address) const {
  std::lock_guard lock(mutex_);
  for (const std::string& entry : entries_) {
    if (entry.find(address) == std::string::npos) continue;
    int code = codeOfTag(entry);
    if (code != -1) return code;
  }
  return -1;
}

std::vector<std::string> TTLSVersionCache::entries() const {
  std::lock_guard lock(mutex_);
  return entries_;
}
