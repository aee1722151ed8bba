#pragma once
// A file fetched over plain http and kept only when its SHA-256 is the one
// expected.
#include <chrono>
#include <string>

#include "platform/http/DefaultTimeout.h"

// GETs the URL over plain http into a file created (or truncated) at the path.
// True when the transfer completed and the file's SHA-256 equals
// expectedSha256 (hex); otherwise the file is deleted and the answer is
// false, so no partial or unverified download remains. Throws
// std::system_error when the file cannot be created.
bool downloadFile(const std::string& url, const std::string& path, const std::string& expectedSha256,
                  std::chrono::seconds timeout = platform::http::kDefaultTotalTimeout);
