#include "web/UTLSVersionCache.h"

#include <stdexcept>
#include <string_view>

TTLSVersionCache tlsVersionCache;

namespace {

struct VersionTag {
  int code;
  std::string_view version;  // characters 2 to 4 of an entry
};
constexpr VersionTag kTags[] = {{kTLSVersion11, "1.1"}, {kTLSVersion12, "1.2"}, {kTLSVersion13, "1.3"}};

int codeOfTag(std::string_view entry) {
  if (entry.size() < 4) return kTLSVersionNone;
  for (const VersionTag& tag : kTags)
    if (entry.substr(1, 3) == tag.version) return tag.code;
  return kTLSVersionNone;
}

}  // namespace

void TTLSVersionCache::append(std::string entry) {
  std::lock_guard lock(mutex_);
  entries_.push_back(std::move(entry));
}

void TTLSVersionCache::record(int code, const std::string& address) {
  for (const VersionTag& tag : kTags)
    if (tag.code == code) return append("[" + std::string(tag.version) + "], " + address);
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
