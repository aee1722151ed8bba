/*
 * Moves a whole blob between the database and a std::string in segments of at most kSegment bytes,
 * reporting through the caller's Status.
 */
#include "platform/firebird/Blob.h"

#include <algorithm>

namespace platform::firebird {
namespace {
constexpr unsigned kSegment = 32768;
}

void readBlob(Status& st, Firebird::IAttachment* att, Firebird::ITransaction* tra, ISC_QUAD id, std::string& out) {
  BlobHandle blob(att->openBlob(&st, tra, &id, 0, nullptr));
  out.clear();
  char buffer[kSegment];
  for (;;) {
    unsigned got = 0;
    int r = blob->getSegment(&st, kSegment, buffer, &got);
    // Only RESULT_NO_DATA ends the loop. A full or partial segment appends the `got` bytes it
    // delivered.
    if (r == Firebird::IStatus::RESULT_NO_DATA) break;
    out.append(buffer, got);
  }
  // The blob is closed explicitly so that a close failure is reported through `st`.
  blob.finish([&](Firebird::IBlob* b) { b->close(&st); });
}

ISC_QUAD writeBlob(Status& st, Firebird::IAttachment* att, Firebird::ITransaction* tra, std::string_view content) {
  ISC_QUAD id{};
  BlobHandle blob(att->createBlob(&st, tra, &id, 0, nullptr));
  for (size_t pos = 0; pos < content.size(); pos += kSegment) {
    // The last segment takes the remainder. For example, 70000 bytes go out as 32768, 32768 and
    // 4464.
    size_t n = std::min<size_t>(kSegment, content.size() - pos);
    blob->putSegment(&st, static_cast<unsigned>(n), content.data() + pos);
  }
  blob.finish([&](Firebird::IBlob* b) { b->close(&st); });
  return id;
}

}  // namespace platform::firebird
