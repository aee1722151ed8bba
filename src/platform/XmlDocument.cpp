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

const char* text(const xmlChar* s) { return reinterpret_cast<const char*>(s); }

// Whether a node's name as written in the document, "prefix:local" or
// "local", equals `name`. libxml2 keeps the prefix apart from the local name,
// and "x:Servidor" is another name than "Servidor".
bool hasQualifiedName(const xmlNs* ns, const xmlChar* local, const std::string& name) {
  if (!ns || !ns->prefix) return name == text(local);
  return name == std::string(text(ns->prefix)) + ":" + text(local);
}

// First element with this exact name among a node and its following siblings.
std::optional<XmlElement> firstElementNamed(xmlNode* first, const std::string& name) {
  for (xmlNode* n = first; n; n = n->next)
    if (n->type == XML_ELEMENT_NODE && hasQualifiedName(n->ns, n->name, name)) return XmlElement(n);
  return std::nullopt;
}

// The attribute written with this exact name. An unprefixed name also finds
// a default the document's DTD declares for it.
xmlAttr* attributeNamed(xmlNode* node, const std::string& name) {
  if (name.find(':') == std::string::npos)
    return xmlHasNsProp(node, reinterpret_cast<const xmlChar*>(name.c_str()), nullptr);
  for (xmlAttr* a = node->properties; a; a = a->next)
    if (hasQualifiedName(a->ns, a->name, name)) return a;
  return nullptr;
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

bool XmlElement::hasAttribute(const std::string& name) const { return attributeNamed(node_, name) != nullptr; }

std::string XmlElement::attribute(const std::string& name) const {
  xmlAttr* attr = attributeNamed(node_, name);
  if (!attr) throw XmlError("attribute " + name + " not found");
  xmlChar* value = attr->type == XML_ATTRIBUTE_DECL
                       ? xmlStrdup(reinterpret_cast<xmlAttribute*>(attr)->defaultValue)
                       : xmlNodeListGetString(node_->doc, attr->children, 1);
  std::string result = value ? text(value) : "";
  xmlFree(value);
  return result;
}

}  // namespace platform
