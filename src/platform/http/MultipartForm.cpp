/*
 * Builds the list of form parts in the order they are added; a text value is stored already
 * quoted-printable encoded, a file's bytes are stored unchanged.
 */
#include "platform/http/MultipartForm.h"

#include "platform/http/QuotedPrintable.h"

namespace platform::http {

void MultipartForm::addText(std::string name, std::string_view value) {
  parts_.push_back({std::move(name), {}, "text/plain", "quoted-printable", encodeQuotedPrintable(value)});
}

void MultipartForm::addFile(std::string name, std::string fileName, std::string contentType, std::string content) {
  parts_.push_back({std::move(name), std::move(fileName), std::move(contentType), "binary", std::move(content)});
}

}  // namespace platform::http
