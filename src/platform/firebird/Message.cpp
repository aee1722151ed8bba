/*
 * Moves values between Firebird message buffers and variants. For output, layoutOf reads each
 * column's type, offsets and character set from the metadata once, fieldDefsOf derives column
 * definitions from that layout, and decodeField turns one field of a fetched buffer into a
 * variant. For input, InputEncoder picks a message slot for each value from its kind. It rebuilds
 * the metadata and buffer only when those slots change, then writes the null indicators and values
 * at the offsets the metadata gives.
 */
#include "platform/firebird/Message.h"

#include <ibase.h>

#include <algorithm>
#include <cstring>
#include <utility>

#include "platform/Windows1252.h"
#include "platform/firebird/Bytes.h"

namespace platform::firebird {
namespace {

// Upper bound, in bytes, on a text parameter and on the slot reserved for a text column.
constexpr size_t kMaxVarchar = 32765;

// Worst-case bytes per character: 4 for UTF8, 3 for UNICODE_FSS and 1 for every other set. It
// turns a column's byte length into characters.
unsigned bytesPerChar(unsigned charSet) {
  return charSet == kCharsetUtf8 ? 4 : charSet == kCharsetUnicodeFss ? 3 : 1;
}

// A CHAR column in a multi-byte character set arrives padded to its byte
// length; its value is the first length/bytesPerChar characters.
std::string_view fixedText(const unsigned char* p, unsigned length, unsigned charSet) {
  // Counts lead bytes and skips UTF-8 continuation bytes (10xxxxxx) until length/perChar
  // characters are taken. For example, a UTF8 CHAR(2) arrives as 8 bytes; with "é" (2 bytes) then
  // "a", the first character ends at byte 2 and the second at byte 3, and the padding after them
  // is dropped.
  unsigned perChar = bytesPerChar(charSet);
  if (perChar == 1) return std::string_view(reinterpret_cast<const char*>(p), length);
  unsigned chars = length / perChar;
  unsigned i = 0;
  for (unsigned n = 0; n < chars && i < length; ++n) {
    ++i;
    while (i < length && (p[i] & 0xC0) == 0x80) ++i;
  }
  return std::string_view(reinterpret_cast<const char*>(p), i);
}

// A negative scale marks a fixed-point value: 12345 with scale -2 becomes Decimal{12345, -2}; any
// other scale gives the plain integer.
Variant scaled(int64_t v, int scale) { return scale < 0 ? Variant(Decimal{v, scale}) : Variant(v); }

bool isTextType(unsigned type) { return type == SQL_TEXT || type == SQL_VARYING; }

bool holdsText(const FieldLayout& f) {
  return isTextType(f.type) || (f.type == SQL_BLOB && f.subType == isc_blob_text);
}

}  // namespace

std::vector<FieldLayout> layoutOf(Firebird::IMessageMetadata* meta, const Charset& charset) {
  Status st;
  unsigned count = meta->getCount(&st);
  std::vector<FieldLayout> out(count);
  for (unsigned i = 0; i < count; ++i) {
    FieldLayout& f = out[i];
    // Clearing the low bit drops the nullable flag, so a nullable VARYING compares equal to
    // SQL_VARYING.
    f.type = meta->getType(&st, i) & ~1u;
    f.subType = meta->getSubType(&st, i);
    f.length = meta->getLength(&st, i);
    f.scale = meta->getScale(&st, i);
    f.charSet = meta->getCharSet(&st, i);
    f.offset = meta->getOffset(&st, i);
    f.nullOffset = meta->getNullOffset(&st, i);
    // Only columns that hold text, in a set the connection converts, are marked for conversion on
    // every read.
    f.convertText = holdsText(f) && charset.convertsColumn(f.charSet);
  }
  return out;
}

std::vector<FieldDef> fieldDefsOf(Firebird::IMessageMetadata* meta, const std::vector<FieldLayout>& layout,
                                  const Charset& charset) {
  Status st;
  std::vector<FieldDef> defs;
  for (unsigned i = 0; i < layout.size(); ++i) {
    const FieldLayout& f = layout[i];
    FieldDef d;
    // Names arrive in the connection's code page like any other text.
    d.name = charset.toUtf8(meta->getAlias(&st, i));
    // Without an alias, the column's own field name is used.
    if (d.name.empty()) d.name = charset.toUtf8(meta->getField(&st, i));
    d.required = !meta->isNullable(&st, i);
    switch (f.type) {
      case SQL_SHORT:
      case SQL_LONG:
      case SQL_INT64:
        // A negative scale makes any integer type Decimal; otherwise INT64 is BigInt and the
        // smaller types are Integer.
        d.type = f.scale < 0 ? FieldType::Decimal : f.type == SQL_INT64 ? FieldType::BigInt : FieldType::Integer;
        d.scale = f.scale < 0 ? f.scale : 0;
        break;
      case SQL_BOOLEAN: d.type = FieldType::Integer; break;
      case SQL_FLOAT:
      case SQL_DOUBLE:
      case SQL_D_FLOAT: d.type = FieldType::Float; break;
      case SQL_TEXT:
      case SQL_VARYING:
        d.type = FieldType::Text;
        // Size counts characters: a UTF8 VARCHAR(10) has a byte length of 40, which gives 10.
        d.size = static_cast<int>(f.length / bytesPerChar(f.charSet));
        break;
      case SQL_TYPE_DATE: d.type = FieldType::Date; break;
      case SQL_TYPE_TIME: d.type = FieldType::Time; break;
      case SQL_TIMESTAMP: d.type = FieldType::TimeStamp; break;
      case SQL_BLOB:
      case SQL_ARRAY: d.type = FieldType::Blob; break;
      default: d.type = FieldType::Text; break;
    }
    // Repeated column names are told apart the way datasets usually do.
    std::string base = d.name;
    // Suffixes are tried until none clashes, comparing names exactly. A third "ID" after "ID" and
    // "ID_1" tries "ID_1" first, then takes "ID_2".
    for (int n = 1;; ++n) {
      bool clash = false;
      for (const FieldDef& other : defs) clash = clash || other.name == d.name;
      if (!clash) break;
      d.name = base + "_" + std::to_string(n);
    }
    defs.push_back(std::move(d));
  }
  return defs;
}

void decodeField(Variant& out, const unsigned char* msg, const FieldLayout& f, const Charset& charset,
                 const BlobReader& readBlob, std::string& scratch) {
  // A nonzero null indicator means NULL, whatever the data bytes hold.
  if (loadAs<int16_t>(msg + f.nullOffset) != 0) {
    out = Variant();
    return;
  }
  const unsigned char* p = msg + f.offset;
  // Text is written into the string the variant already holds, converted when the layout says so,
  // so repeated reads reuse its storage.
  auto text = [&](std::string_view bytes) {
    if (f.convertText)
      charset.toUtf8(bytes, out.textToFill());
    else
      out.textToFill().assign(bytes);
  };
  switch (f.type) {
    case SQL_SHORT: out = scaled(loadAs<int16_t>(p), f.scale); return;
    case SQL_LONG: out = scaled(loadAs<int32_t>(p), f.scale); return;
    case SQL_INT64: out = scaled(loadAs<int64_t>(p), f.scale); return;
    case SQL_BOOLEAN: out = Variant(static_cast<int64_t>(*p != 0)); return;
    case SQL_FLOAT: out = Variant(static_cast<double>(loadAs<float>(p))); return;
    case SQL_DOUBLE:
    case SQL_D_FLOAT: out = Variant(loadAs<double>(p)); return;
    case SQL_TEXT: text(fixedText(p, f.length, f.charSet)); return;
    // A VARYING value is a 2-byte length followed by that many bytes.
    case SQL_VARYING: text(std::string_view(reinterpret_cast<const char*>(p) + 2, loadAs<uint16_t>(p))); return;
    case SQL_TYPE_DATE: out = Variant(dateFromDays(loadAs<ISC_DATE>(p))); return;
    case SQL_TYPE_TIME: out = Variant(timeFromUnits(loadAs<ISC_TIME>(p))); return;
    case SQL_TIMESTAMP: {
      auto ts = loadAs<ISC_TIMESTAMP>(p);
      out = Variant(TimeStamp{dateFromDays(ts.timestamp_date), timeFromUnits(ts.timestamp_time)});
      return;
    }
    case SQL_BLOB:
      // Text blobs are read whole into scratch and then converted into out; other blobs land in
      // out directly as bytes.
      if (f.convertText) {
        readBlob(loadAs<ISC_QUAD>(p), scratch);
        charset.toUtf8(scratch, out.textToFill());
      } else {
        readBlob(loadAs<ISC_QUAD>(p), out.textToFill());
      }
      return;
    case SQL_NULL: out = Variant(); return;
    default: throw Error("Unsupported field type " + std::to_string(f.type));
  }
}

InputEncoder::InputEncoder(MetadataHandle declared, const Charset& charset)
    : declared_(std::move(declared)), params_(layoutOf(declared_.get(), charset)) {}

void InputEncoder::rebuild(const std::vector<Slot>& shape) {
  Status st;
  MetadataBuilderHandle builder(declared_->getBuilder(&st));
  for (unsigned i = 0; i < shape.size(); ++i) {
    const Slot& s = shape[i];
    // Setting the low bit makes every slot nullable, so each slot has a null indicator for encode
    // to write.
    builder->setType(&st, i, s.type | 1);
    // A null slot keeps the declared length, scale and character set that the builder starts from.
    if (s.null) continue;
    builder->setLength(&st, i, s.length);
    builder->setScale(&st, i, s.scale);
    if (s.type == SQL_VARYING) builder->setCharSet(&st, i, s.charSet);
  }
  message_.meta = MetadataHandle(builder->getMetadata(&st));
  // The buffer is sized from the new metadata and zeroed, and each field's offsets are cached for
  // encode to write through.
  message_.buffer.assign(message_.meta->getMessageLength(&st), 0);
  offsets_.resize(shape.size());
  nullOffsets_.resize(shape.size());
  for (unsigned i = 0; i < shape.size(); ++i) {
    offsets_[i] = message_.meta->getOffset(&st, i);
    nullOffsets_[i] = message_.meta->getNullOffset(&st, i);
  }
  shape_ = shape;
}

InputMessage& InputEncoder::encode(const std::vector<const Variant*>& values,
                                         const std::vector<const std::string*>& names, const Charset& charset,
                                         const BlobWriter& writeBlob) {
  size_t count = params_.size();
  if (count != values.size())
    throw Error("The statement has " + std::to_string(count) + " parameters, " + std::to_string(values.size()) +
                " given");
  if (names.size() != values.size()) throw Error("Every parameter value needs its name");
  // The bytes each text travels as: the value's own UTF-8, or its conversion.
  // Scratch of every call, kept so that a hot loop allocates nothing here.
  std::vector<std::string_view>& texts = texts_;
  std::vector<std::string>& converted = converted_;
  // Each entry of texts views either a value's own text or converted[i], so the message must be
  // built before the values or this scratch change.
  texts.assign(count, {});
  converted.resize(count);
  auto parameter = [&](size_t i) { return "parameter \"" + *names[i] + "\""; };
  // A text of a character set travels converted, or (in a Unicode set) as
  // it is once checked; OCTETS and binary blobs are bytes.
  auto travelAs = [&](size_t i, std::string_view utf8, bool isText, unsigned charSet) {
    texts[i] = utf8;
    // Non-text targets and OCTETS take the bytes unchanged, and an ASCII text needs no conversion.
    if (!isText || charSet == kCharsetOctets) return;
    if (platform::isAscii(utf8)) return;  // the same bytes in every set the connection speaks
    // For a set the connection does not convert, the text is only checked; otherwise it is
    // converted. In both cases the parameter's name labels it in the check.
    if (!charset.convertsColumn(charSet)) {
      charset.checkText(utf8, parameter(i));
      return;
    }
    converted[i] = charset.fromUtf8(utf8, parameter(i));
    texts[i] = converted[i];
  };
  std::vector<Slot>& shape = nextShape_;
  shape.assign(count, Slot{});
  for (size_t i = 0; i < count; ++i) {
    const Variant& v = *values[i];
    const FieldLayout& d = params_[i];
    Slot& slot = shape[i];
    auto set = [&](unsigned type, unsigned length, int scale) {
      slot.type = type;
      slot.length = length;
      slot.scale = scale;
    };
    // A null keeps the declared type and sets no length or scale.
    if (v.isNull()) {
      slot.type = d.type;
      slot.null = true;
      continue;
    }
    if (d.type == SQL_BLOB) {
      set(SQL_BLOB, sizeof(ISC_QUAD), 0);
      bool isText = d.subType == isc_blob_text;
      if (v.kind() == Variant::Kind::Text) {
        travelAs(i, v.text(), isText, d.charSet);
      } else {
        // A value that is not text becomes its text form before it goes into a blob.
        converted[i] = v.asText();  // a number or date as the program shows it
        travelAs(i, converted[i], isText, d.charSet);
      }
      continue;
    }
    switch (v.kind()) {
      case Variant::Kind::Integer:
        // Integers travel as 64-bit, except into a boolean column, which takes one byte.
        if (d.type == SQL_BOOLEAN)
          set(SQL_BOOLEAN, 1, 0);
        else
          set(SQL_INT64, 8, 0);
        break;
      case Variant::Kind::Float: set(SQL_DOUBLE, 8, 0); break;
      // A decimal keeps its own scale: Decimal{12345, -2} travels as INT64 12345 with scale -2.
      case Variant::Kind::Decimal: set(SQL_INT64, 8, v.decimal().scale); break;
      case Variant::Kind::Date: set(SQL_TYPE_DATE, 4, 0); break;
      case Variant::Kind::Time: set(SQL_TYPE_TIME, 4, 0); break;
      case Variant::Kind::TimeStamp: set(SQL_TIMESTAMP, 8, 0); break;
      case Variant::Kind::Text: {
        // A text for a column of another type travels in the connection's
        // own set, and the server reads it from there.
        bool forText = isTextType(d.type);
        // Text for a column that is not text travels in the connection's own set, and the server
        // converts it.
        unsigned charSet = forText ? d.charSet : charset.id();
        travelAs(i, v.text(), true, charSet);
        size_t size = texts[i].size();
        if (size > kMaxVarchar) throw Error("Text parameter of " + std::to_string(size) + " bytes is too long");
        // The slot is at least one byte, and for a text column at least its declared byte length,
        // capped at kMaxVarchar. A UTF8 VARCHAR(10) gets 40 for "abc" or for any text up to 40
        // bytes, so the shape stays the same; a longer text widens the slot and forces a rebuild.
        size_t room = std::max<size_t>(size, 1);
        if (forText) room = std::max<size_t>(room, std::min<size_t>(d.length, kMaxVarchar));
        set(SQL_VARYING, static_cast<unsigned>(room), 0);
        slot.charSet = charSet;
        break;
      }
      case Variant::Kind::Null: break;
    }
  }
  // Metadata is built on the first call, and again only when a slot's type, length, scale, set or
  // nullness changes.
  if (!message_.meta || shape != shape_) rebuild(shape);
  unsigned char* buffer = message_.buffer.data();
  for (size_t i = 0; i < count; ++i) {
    const Variant& v = *values[i];
    // The buffer is reused, so every indicator is written on every call: -1 for null, 0 otherwise.
    storeAs<int16_t>(buffer + nullOffsets_[i], v.isNull() ? -1 : 0);
    if (v.isNull()) continue;
    unsigned char* p = buffer + offsets_[i];
    switch (shape_[i].type) {
      // A blob parameter becomes a new blob holding the text, and that blob's id is stored.
      case SQL_BLOB: storeAs(p, writeBlob(texts[i])); break;
      case SQL_BOOLEAN: *p = v.integer() != 0; break;
      case SQL_INT64:
        storeAs<int64_t>(p, v.kind() == Variant::Kind::Decimal ? v.decimal().value : v.integer());
        break;
      case SQL_DOUBLE: storeAs(p, v.floating()); break;
      case SQL_TYPE_DATE: storeAs<ISC_DATE>(p, daysFromDate(v.date())); break;
      case SQL_TYPE_TIME: storeAs(p, timeUnits(v.time())); break;
      case SQL_TIMESTAMP: {
        ISC_TIMESTAMP ts{daysFromDate(v.timeStamp().date), timeUnits(v.timeStamp().time)};
        storeAs(p, ts);
        break;
      }
      case SQL_VARYING: {
        std::string_view s = texts[i];
        // The text always fits, since the slot's length was set to at least texts[i].size().
        storeAs<uint16_t>(p, static_cast<uint16_t>(s.size()));
        std::memcpy(p + 2, s.data(), s.size());
        break;
      }
      default: break;
    }
  }
  return message_;
}

}  // namespace platform::firebird
