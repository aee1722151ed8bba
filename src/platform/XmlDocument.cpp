#include "platform/XmlDocument.h"

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xmlerror.h>

#include <functional>

namespace platform {
namespace {

// No network; external DTDs and entities stay unloaded because neither
// XML_PARSE_DTDLOAD nor XML_PARSE_NOENT is given; errors kept off stderr.
constexpr int kParseOptions = XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING;

struct ContextFree {
  void operator()(xmlParserCtxt* ctxt) const { xmlFreeParserCtxt(ctxt); }
};

std::string trimmed(std::string s) {
  while (!s.empty() && (s.back() == '\n' || s.back() == '\r' || s.back() == ' ')) s.pop_back();
  return s;
}

_xmlDoc* parse(const std::function<xmlDocPtr(xmlParserCtxt*)>& read, const std::string& what) {
  xmlInitParser();
  std::unique_ptr<xmlParserCtxt, ContextFree> ctxt(xmlNewParserCtxt());
  if (!ctxt) throw XmlError("XML parser could not be created");
  xmlDocPtr doc = read(ctxt.get());
  const xmlError* err = xmlCtxtGetLastError(ctxt.get());
  if (!doc || !ctxt->wellFormed || (err && err->level >= XML_ERR_ERROR)) {
    std::string message = err && err->message ? trimmed(err->message) : "XML document could not be parsed";
    if (err && err->line > 0) message += " (" + what + ", line " + std::to_string(err->line) + ")";
    if (doc) xmlFreeDoc(doc);
    throw XmlError(message);
  }
  return doc;
}

}  // namespace

void XmlDocument::Free::operator()(_xmlDoc* doc) const { xmlFreeDoc(doc); }

XmlDocument XmlDocument::loadFile(const std::string& path) {
  return XmlDocument(parse(
      [&](xmlParserCtxt* ctxt) { return xmlCtxtReadFile(ctxt, path.c_str(), nullptr, kParseOptions); }, path));
}

XmlDocument XmlDocument::loadMemory(const std::string& bytes) {
  return XmlDocument(parse(
      [&](xmlParserCtxt* ctxt) {
        return xmlCtxtReadMemory(ctxt, bytes.data(), static_cast<int>(bytes.size()), "memory.xml", nullptr,
                                 kParseOptions);
      },
      "memory.xml"));
}

std::optional<XmlElement> XmlDocument::firstTopLevel(const std::string& name) const {
  for (xmlNode* n = doc_->children; n; n = n->next)
    if (n->type == XML_ELEMENT_NODE && name == reinterpret_cast<const char*>(n->name)) return XmlElement(n);
  return std::nullopt;
}

std::optional<XmlElement> XmlElement::firstChild(const std::string& name) const {
  for (xmlNode* n = node_->children; n; n = n->next)
    if (n->type == XML_ELEMENT_NODE && name == reinterpret_cast<const char*>(n->name)) return XmlElement(n);
  return std::nullopt;
}

bool XmlElement::hasAttribute(const std::string& name) const {
  return xmlHasProp(node_, reinterpret_cast<const xmlChar*>(name.c_str())) != nullptr;
}

std::string XmlElement::attribute(const std::string& name) const {
  xmlChar* value = xmlGetProp(node_, reinterpret_cast<const xmlChar*>(name.c_str()));
  if (!value) throw XmlError("attribute " + name + " not found");
  std::string text(reinterpret_cast<const char*>(value));
  xmlFree(value);
  return text;
}

}  // namespace platform
