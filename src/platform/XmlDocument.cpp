#include "platform/XmlDocument.h"

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xmlerror.h>

#include <climits>
#include <exception>

#include "platform/RegularFile.h"

namespace platform {
namespace {

// No network; no external DTD loaded (no XML_PARSE_DTDLOAD) and no entity
// substituted (no XML_PARSE_NOENT); errors kept off stderr.
constexpr int kParseOptions = XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING;

constexpr const char* kDoctypeRefused = "document type declarations (<!DOCTYPE ...>) are not accepted";

// Called by the parser when it meets <!DOCTYPE, before it reads any
// declaration of the internal subset: parsing ends there, so no entity is
// ever declared. Every entity reference left in the document is then an
// undeclared one, which is a well-formedness error.
void refuseDoctype(void* context, const xmlChar*, const xmlChar*, const xmlChar*) {
  auto* ctxt = static_cast<xmlParserCtxt*>(context);
  ctxt->_private = const_cast<char*>(kDoctypeRefused);
  xmlStopParser(ctxt);
}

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

// The attribute written with this exact name.
xmlAttr* attributeNamed(xmlNode* node, const std::string& name) {
  for (xmlAttr* a = node->properties; a; a = a->next)
    if (hasQualifiedName(a->ns, a->name, name)) return a;
  return nullptr;
}

}  // namespace

void XmlDocument::Free::operator()(_xmlDoc* doc) const { xmlFreeDoc(doc); }

XmlDocument XmlDocument::loadFile(const std::string& path) {
  std::string content;
  try {
    content = readRegularFile(path, kMaxFileBytes);
  } catch (const FileTooLargeError&) {
    throw XmlError(path + " is larger than the " + std::to_string(kMaxFileBytes / 1024) +
                   " KiB an XML file may have here");
  } catch (const std::exception& e) {
    throw XmlError(e.what());
  }
  return parse(content, path);
}

XmlDocument XmlDocument::parse(const std::string& content, const std::string& name) {
  if (content.size() > static_cast<size_t>(INT_MAX)) throw XmlError(name + " is too large to parse");
  xmlInitParser();
  std::unique_ptr<xmlParserCtxt, ContextFree> ctxt(xmlNewParserCtxt());
  if (!ctxt || !ctxt->sax) throw XmlError("XML parser could not be created");
  ctxt->sax->internalSubset = &refuseDoctype;
  // From memory: the parser never opens the file itself, so it never sees
  // a compressed file as the document it would inflate to.
  std::unique_ptr<_xmlDoc, Free> doc(xmlCtxtReadMemory(ctxt.get(), content.data(), static_cast<int>(content.size()),
                                                       name.c_str(), nullptr, kParseOptions));
  if (ctxt->_private) throw XmlError(std::string(static_cast<const char*>(ctxt->_private)) + " (" + name + ")");
  const xmlError* err = xmlCtxtGetLastError(ctxt.get());
  if (!doc || !ctxt->wellFormed || (err && err->level >= XML_ERR_ERROR)) {
    std::string message = err && err->message ? trimmed(err->message) : "XML document could not be parsed";
    if (err && err->line > 0) message += " (" + name + ", line " + std::to_string(err->line) + ")";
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
  xmlChar* value = xmlNodeListGetString(node_->doc, attr->children, 1);
  std::string result = value ? text(value) : "";
  xmlFree(value);
  return result;
}

}  // namespace platform
