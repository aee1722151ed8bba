#include "platform/firebird/DatabaseInfo.h"

#include <ibase.h>

#include <vector>

#include "platform/firebird/Database.h"

namespace fb {
namespace {

// The value of one info item: its bytes after the tag and 2-byte length.
std::vector<unsigned char> infoItem(Database* db, unsigned char item) {
  if (!db) throw Error("The information object has no database");
  unsigned char items[] = {item, isc_info_end};
  std::vector<unsigned char> buffer(1024);
  Status st;
  db->guarded([&] {
    db->attachment()->getInfo(&st, sizeof items, items, static_cast<unsigned>(buffer.size()), buffer.data());
  });
  if (buffer[0] != item) throw Error("The server did not answer the information request");
  size_t length = static_cast<size_t>(buffer[1] | (buffer[2] << 8));
  return std::vector<unsigned char>(buffer.begin() + 3, buffer.begin() + 3 + length);
}

}  // namespace

std::string DatabaseInfo::serverVersion() const {
  // Answer: count of texts, then length-prefixed texts; the last is the
  // server's own.
  std::vector<unsigned char> v = infoItem(database_, isc_info_firebird_version);
  std::string last;
  for (size_t i = 1, n = 0; n < v[0] && i < v.size(); ++n) {
    size_t len = v[i];
    last.assign(reinterpret_cast<const char*>(&v[i + 1]), len);
    i += 1 + len;
  }
  return last;
}

int DatabaseInfo::pageSize() const {
  std::vector<unsigned char> v = infoItem(database_, isc_info_page_size);
  int size = 0;
  for (size_t i = 0; i < v.size(); ++i) size |= v[i] << (8 * i);
  return size;
}

}  // namespace fb
