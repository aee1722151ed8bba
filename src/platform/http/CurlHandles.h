#pragma once
// Owning handles for the libcurl objects the HTTP client uses.
#include <curl/curl.h>

#include <memory>

namespace platform::http {

struct EasyDeleter {
  void operator()(CURL* easy) const { curl_easy_cleanup(easy); }
};
struct MimeDeleter {
  void operator()(curl_mime* mime) const { curl_mime_free(mime); }
};
struct SListDeleter {
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

using EasyHandle = std::unique_ptr<CURL, EasyDeleter>;
using MimeHandle = std::unique_ptr<curl_mime, MimeDeleter>;
using SListHandle = std::unique_ptr<curl_slist, SListDeleter>;

// A new easy handle; throws HttpError when libcurl cannot make one.
EasyHandle makeEasyHandle();
// A new, empty mime body for the handle; throws HttpError.
MimeHandle makeMime(CURL* easy);
// Appends one line to a header list; throws HttpError.
void appendLine(SListHandle& list, const char* line);

}  // namespace platform::http
