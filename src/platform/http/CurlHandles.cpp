#include "platform/http/CurlHandles.h"

#include "platform/http/HttpError.h"

namespace platform::http {

EasyHandle makeEasyHandle() {
  EasyHandle easy(curl_easy_init());
  if (!easy) throw HttpError(HttpError::Kind::Setup, 0, "curl_easy_init failed");
  return easy;
}

MimeHandle makeMime(CURL* easy) {
  MimeHandle mime(curl_mime_init(easy));
  if (!mime) throw HttpError(HttpError::Kind::Setup, 0, "curl_mime_init failed");
  return mime;
}

void appendLine(SListHandle& list, const char* line) {
  curl_slist* grown = curl_slist_append(list.get(), line);
  if (!grown) throw HttpError(HttpError::Kind::Setup, 0, "curl_slist_append failed");
  // On success the list grew in place (or was created); take ownership of
  // the head, which changes only when the list was empty.
  static_cast<void>(list.release());
  list.reset(grown);
}

}  // namespace platform::http
