#include "platform/XmlDocument.h"

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xmlerror.h>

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

// First element with this exact name among a node and its following siblings.
std::optional<XmlElement> firstElementNamed(xmlNode* first, const std::string& name) {
  for (xmlNode* n = first; n; n = n->next)
    if (n->type == XML_ELEMENT_NODE && name == reinterpret_cast<const char*>(n->name)) return XmlElement(n);
  return std::nullopt;
}

}  // namespace

void XmlDocument::Free::operator()(_xmlDoc* doc) const { xmlFreeDoc(doc); }

XmlDocument XmlDocument::loadFile(const std::string& path) {
  xmlInitParser();
  std::unique_ptr<xmlParserCtxt, ContextFree> ctxt(xmlNewParserCtxt());
  if (!ctxt) throw XmlError("XML parser could not be created");
  std::unique_ptr<_xmlDoc, Free> doc(xmlCtxtReadFile(ctxt.get(), path.c_str(), nullptr, kParseOptions));
  const xmlError* err = xmlCtxtGetLastError(ctxt.get());
  if (!doc || !ctxt->wellFormed || (err && err->level >= XML_ERR_ERROR)) {
    std::string message = err && err->message ? trimmed(err->message) : "XML document could not be parsed";
    if (err && err->line > 0) message += " (" + path + ", line " + std::to_string(err->line) + ")";
    throw XmlError(message);
  }
  return XmlDocument(doc.release());
}

std::optional<XmlElement> XmlDocument::firstTopLevel(const std::string& name) const {
  return firstElementNamed(doc_->children, name);
}

std::optional<XmlElement> XmlElement::firstChild(const std::string& name) const {
  return firstElementNamed(node_->children, name);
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
