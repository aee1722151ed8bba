/*
 * Pairs libcurl's process-wide initialisation with its cleanup. The constructor throws a Setup
 * HttpError carrying libcurl's code and message when curl_global_init fails.
 */
#include "platform/http/CurlGlobal.h"

#include <curl/curl.h>

#include <string>

#include "platform/http/HttpError.h"

namespace platform::http {

CurlGlobal::CurlGlobal() {
  CURLcode code = curl_global_init(CURL_GLOBAL_DEFAULT);
  if (code != CURLE_OK)
    throw HttpError(HttpError::Kind::Setup, 0, std::string("curl_global_init: ") + curl_easy_strerror(code), code);
}

CurlGlobal::~CurlGlobal() { curl_global_cleanup(); }

}  // namespace platform::http
