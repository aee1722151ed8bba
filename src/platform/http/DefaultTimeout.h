#pragma once
// The overall time limit of one request, for callers that set none: kept
// apart from the client so that the settings record can name it without
// the transport.
#include <chrono>

namespace platform::http {

inline constexpr std::chrono::seconds kDefaultTotalTimeout{120};

}  // namespace platform::http
