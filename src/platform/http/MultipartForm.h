#pragma once
// Description of a multipart/form-data body: its parts in order, each with
// the bytes that go on the wire. The HTTP client turns it into the request
// body; every part's size is known, so the request carries a Content-Length.
#include <string>
#include <string_view>
#include <vector>

namespace platform::http {

struct FormPart {
  std::string name;              // form field name, sent as given
  std::string fileName;          // empty for a text field
  std::string contentType;       // "text/plain", "text/xml; charset=us-ascii", ...
  std::string transferEncoding;  // value of the part's Content-Transfer-Encoding
  std::string content;           // the bytes on the wire, already encoded
};

class MultipartForm {
 public:
  // A text field: Content-Type "text/plain", the value's bytes sent
  // quoted-printable encoded.
  void addText(std::string name, std::string_view value);
  // A file part: name and filename as given, the content bytes unchanged
  // ("binary" transfer encoding).
  void addFile(std::string name, std::string fileName, std::string contentType, std::string content);

  const std::vector<FormPart>& parts() const { return parts_; }

 private:
  std::vector<FormPart> parts_;
};

}  // namespace platform::http
