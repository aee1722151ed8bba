#pragma once
// A read-only XML DOM over libxml2: whole file loaded, elements and
// attributes by name. The file is read into memory (never decompressed) up
// to a size limit, and a document with a document type declaration is
// refused: no DTD is processed and no entity is declared or expanded, so
// time and memory stay bounded whatever the input. Character references
// and the five predefined entities (&amp; etc.) are resolved as usual.
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

struct _xmlDoc;
struct _xmlNode;

namespace platform {

class XmlError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A view of one element; valid while its document lives.
class XmlElement {
 public:
  explicit XmlElement(_xmlNode* node) : node_(node) {}
  // First child element with this exact name, if any.
  std::optional<XmlElement> firstChild(const std::string& name) const;
  bool hasAttribute(const std::string& name) const;
  // Value with entities resolved; throws XmlError when there is none.
  std::string attribute(const std::string& name) const;

 private:
  _xmlNode* node_;
};

class XmlDocument {
 public:
  // Largest file loadFile accepts. A configuration file is well under a
  // kilobyte; the bound keeps the parse short whatever the content: the
  // parser checks an element's attributes for duplicates pairwise, so one
  // element with all the attributes a file can hold costs time with the
  // square of the file's size (64 KiB: a tenth of a second; 1 MiB: minutes).
  static constexpr size_t kMaxFileBytes = 64 * 1024;

  // Loads and parses the whole file; throws XmlError with the parser's text,
  // or when the file cannot be read, is not a regular file or is larger
  // than kMaxFileBytes.
  static XmlDocument loadFile(const std::string& path);

  // First element among the document's top-level nodes with this name.
  std::optional<XmlElement> firstTopLevel(const std::string& name) const;

 private:
  struct Free {
    void operator()(_xmlDoc* doc) const;
  };
  explicit XmlDocument(_xmlDoc* doc) : doc_(doc) {}
  // Parses a document held in memory; `name` appears in error texts.
  static XmlDocument parse(const std::string& content, const std::string& name);
  std::unique_ptr<_xmlDoc, Free> doc_;
};

}  // namespace platform
