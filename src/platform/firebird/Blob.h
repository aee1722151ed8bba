#pragma once
// Whole-blob reads and writes. Segments are at most 32 KiB: the client takes
// a read buffer of 64 KiB or more as zero and would never end the loop.
#include <string>
#include <string_view>

#include "platform/firebird/Client.h"

namespace platform::firebird {

// `st` is the caller's status object, reused so that a row of many blobs
// does not allocate one per blob. The content replaces what `out` held and
// keeps its room.
void readBlob(Status& st, Firebird::IAttachment* attachment, Firebird::ITransaction* transaction, ISC_QUAD id,
              std::string& out);
ISC_QUAD writeBlob(Status& st, Firebird::IAttachment* attachment, Firebird::ITransaction* transaction,
                   std::string_view content);

}  // namespace platform::firebird
