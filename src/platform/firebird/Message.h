#pragma once
// Conversion between the client's message buffers and variants: the layout
// and column definitions of an output message, the value of one output
// field, and the input message for a list of parameter values.
#include <functional>
#include <string>
#include <vector>

#include "platform/firebird/Charset.h"
#include "platform/firebird/Client.h"
#include "platform/firebird/FieldDef.h"
#include "platform/firebird/Variant.h"

namespace platform::firebird {

struct FieldLayout {
  unsigned type = 0;  // SQL_* without the nullable bit
  int subType = 0;
  unsigned length = 0;
  int scale = 0;
  unsigned charSet = 0;
  unsigned offset = 0;
  unsigned nullOffset = 0;
  bool convertText = false;  // text in the connection's code page, read as UTF-8
};

// Layout of the fields of an output message on a connection of `charset`.
std::vector<FieldLayout> layoutOf(Firebird::IMessageMetadata* meta, const Charset& charset);
// Column definitions, names in UTF-8; repeated names get "_1", "_2", ...
// appended.
std::vector<FieldDef> fieldDefsOf(Firebird::IMessageMetadata* meta, const std::vector<FieldLayout>& layout,
                                  const Charset& charset);

// Reads a blob's whole content into the string given.
using BlobReader = std::function<void(ISC_QUAD, std::string&)>;
// The field's value into `out`; a text fills the string `out` held (see
// Variant::textToFill). `scratch` holds a blob's bytes before conversion.
void decodeField(Variant& out, const unsigned char* message, const FieldLayout& field, const Charset& charset,
                 const BlobReader& readBlob, std::string& scratch);

using BlobWriter = std::function<ISC_QUAD(std::string_view)>;
struct InputMessage {
  MetadataHandle meta;
  std::vector<unsigned char> buffer;
};

// Builds the input messages of one prepared statement. Every value gets the
// message type of its own kind and the server converts it to the declared
// type. Text (or any value) for a blob parameter becomes a new blob. Texts
// are converted to the connection's code page as their declared character
// set asks (`names` name the parameters in the error of a character the
// code page cannot hold).
//
// The message's metadata is kept while the values keep their kinds: a text
// for a text column travels in a slot of the column's own length, so rows
// of the same kinds reuse one metadata and one buffer, and the engine sees
// the same message format on every execute.
class InputEncoder {
 public:
  // The statement's declared input (IStatement::getInputMetadata) on a
  // connection of `charset`.
  InputEncoder(MetadataHandle declared, const Charset& charset);
  // The message for these values; valid until the next call.
  InputMessage& encode(const std::vector<const Variant*>& values, const std::vector<const std::string*>& names,
                             const Charset& charset, const BlobWriter& writeBlob);

 private:
  // One parameter's message type; null keeps the declared type.
  struct Slot {
    unsigned type = 0;
    unsigned length = 0;
    int scale = 0;
    unsigned charSet = 0;
    bool null = false;
    bool operator==(const Slot&) const = default;
  };

  void rebuild(const std::vector<Slot>& shape);

  MetadataHandle declared_;
  std::vector<FieldLayout> params_;  // as declared
  std::vector<Slot> shape_;  // of message_.meta
  // Scratch of encode: the values' slots, and the bytes each text travels as.
  std::vector<Slot> nextShape_;
  std::vector<std::string_view> texts_;
  std::vector<std::string> converted_;
  std::vector<unsigned> offsets_, nullOffsets_;
  InputMessage message_;
};

}  // namespace platform::firebird
