#pragma once
// Whole-blob reads and writes. Segments are at most 32 KiB: the client takes
// a read buffer of 64 KiB or more as zero and would never end the loop.
#include <string>
#include <string_view>

#include "platform/firebird/Client.h"

namespace fb {

std::string readBlob(Firebird::IAttachment* attachment, Firebird::ITransaction* transaction, ISC_QUAD id);
ISC_QUAD writeBlob(Firebird::IAttachment* attachment, Firebird::ITransaction* transaction, std::string_view content);

}  // namespace fb
