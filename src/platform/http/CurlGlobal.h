#pragma once
// libcurl's process-wide set-up. The program entry creates one CurlGlobal
// before any thread starts and keeps it until the end of main; every HTTP
// client of the process runs inside its lifetime.
namespace platform::http {

class CurlGlobal {
 public:
  // Initialises libcurl (and through it OpenSSL); throws HttpError
  // when libcurl cannot be initialised.
  CurlGlobal();
  ~CurlGlobal();
  CurlGlobal(const CurlGlobal&) = delete;
  CurlGlobal& operator=(const CurlGlobal&) = delete;
};

}  // namespace platform::http
