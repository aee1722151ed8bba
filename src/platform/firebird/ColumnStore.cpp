/*
 * Converts variants into each column's native cell form, stores them in fixed blocks, and reads
 * them back as variants or text. A caller converting a row runs convert on every column into
 * reusable Cell objects, then store on each, so a value that cannot be converted throws before any
 * column of the row grows. Text cells keep only an end offset into the column's chunked text
 * bytes, counted from the start of their 4096-row block. Every stored row also appends one null
 * bit.
 */
#include "platform/firebird/ColumnStore.h"

#include <locale.h>
#include <stdlib.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <string>

#include "platform/firebird/Bytes.h"
#include "platform/firebird/Error.h"

namespace platform::firebird {
namespace {

// Text and Blob cells hold a 32-bit end offset rather than the text, so they take 4 bytes like
// Integer, Date and Time; BigInt, Float, Decimal and TimeStamp take 8.
size_t strideOf(FieldType type) {
  switch (type) {
    case FieldType::Integer:
    case FieldType::Date:
    case FieldType::Time: return 4;
    case FieldType::Text:
    case FieldType::Blob: return sizeof(uint32_t);
    default: return 8;
  }
}

[[noreturn]] void cannotConvert(const Variant& v, const char* to) {
  throw Error("Could not convert value '" + v.asText() + "' to " + to);
}

// Float and decimal values round to nearest through llround, so 2.5 gives 3. Text must parse to
// its last byte: for "12x" stoll uses 2 of 3 characters and the value is refused. An out-of-range
// text makes stoll throw, and it is refused the same way.
int64_t toInteger(const Variant& v) {
  switch (v.kind()) {
    case Variant::Kind::Integer: return v.integer();
    case Variant::Kind::Float:
    case Variant::Kind::Decimal: return static_cast<int64_t>(std::llround(v.asDouble()));
    case Variant::Kind::Text: {
      try {
        size_t used = 0;
        long long n = std::stoll(v.text(), &used);
        if (used == v.text().size()) return n;
      } catch (...) {
      }
      cannotConvert(v, "an integer");
    }
    default: cannotConvert(v, "an integer");
  }
}

double toDouble(const Variant& v) {
  if (v.kind() == Variant::Kind::Text) {
    // Read with the C locale's rules (a '.' before the fraction) whatever
    // locale the process runs under.
    static const locale_t cNumbers = ::newlocale(LC_NUMERIC_MASK, "C", nullptr);
    const std::string& text = v.text();
    char* end = nullptr;
    errno = 0;
    double d = ::strtod_l(text.c_str(), &end, cNumbers);
    // Empty text, an overflowing value and trailing bytes are all refused: "1.5" gives 1.5, while
    // "1.5 " leaves end one byte short and throws.
    if (!text.empty() && errno != ERANGE && end == text.c_str() + text.size()) return d;
    cannotConvert(v, "a number");
  }
  if (v.kind() == Variant::Kind::Integer || v.kind() == Variant::Kind::Float || v.kind() == Variant::Kind::Decimal)
    return v.asDouble();
  cannotConvert(v, "a number");
}

// A timestamp gives up its date; its time part is dropped.
const Date& dateOf(const Variant& v) {
  if (v.kind() == Variant::Kind::Date) return v.date();
  if (v.kind() == Variant::Kind::TimeStamp) return v.timeStamp().date;
  cannotConvert(v, "a date");
}

const Time& timeOf(const Variant& v) {
  if (v.kind() == Variant::Kind::Time) return v.time();
  if (v.kind() == Variant::Kind::TimeStamp) return v.timeStamp().time;
  cannotConvert(v, "a time");
}

// A timestamp cell: the day number in the high half, the time in the low.
int64_t packTimeStamp(const Date& date, const Time& time) {
  // The day number is shifted into the high 32 bits and the time units fill the low 32.
  // unpackTimeStamp reverses this, and the signed shift keeps a negative day number negative.
  return (static_cast<int64_t>(daysFromDate(date)) << 32) | timeUnits(time);
}

TimeStamp unpackTimeStamp(int64_t v) {
  return TimeStamp{dateFromDays(static_cast<int32_t>(v >> 32)), timeFromUnits(static_cast<uint32_t>(v))};
}

// A decimal's stored value is used as it is only when its scale matches the column's. Otherwise
// the value is scaled up by ten per negative step: at scale -2 the integer 7 gives 700, and the
// text "1.234" gives 123.4, stored as 123.
int64_t toScaled(const Variant& v, int scale) {
  if (v.kind() == Variant::Kind::Decimal && v.decimal().scale == scale) return v.decimal().value;
  if (v.kind() == Variant::Kind::Integer) {
    int64_t n = v.integer();
    for (int s = scale; s < 0; ++s) n *= 10;
    return n;
  }
  double d = toDouble(v);
  for (int s = scale; s < 0; ++s) d *= 10;
  return static_cast<int64_t>(std::llround(d));
}

}  // namespace

// A block is added only when every existing block is full, so the 4097th append allocates the
// second block. Blocks never move, so pointers to earlier elements stay valid.
unsigned char* BlockArray::append() {
  // Left unwritten until used: every element is zeroed as it is appended.
  if (size_ == blocks_.size() * kBlockRows)
    blocks_.push_back(std::make_unique_for_overwrite<unsigned char[]>(kBlockRows * stride_));
  unsigned char* p = at(size_++);
  std::memset(p, 0, stride_);
  return p;
}

// A new zeroed word starts at rows 0, 64, 128 and so on. A null at row 70 sets bit 6 of word 1,
// and rows that are not null leave their bit clear.
void NullFlags::append(bool null) {
  if (size_ % 64 == 0) words_.push_back(0);
  if (null) words_.back() |= uint64_t{1} << (size_ % 64);
  ++size_;
}

// A text that crosses a chunk boundary is split. With 256 KiB chunks, appending 10 bytes when
// 262140 are held puts 4 bytes in the first chunk and 6 in a newly allocated one.
void TextBytes::append(std::string_view text) {
  while (!text.empty()) {
    size_t offset = size_ % kChunk;
    if (offset == 0 && size_ / kChunk == chunks_.size())
      chunks_.push_back(std::make_unique_for_overwrite<char[]>(kChunk));
    size_t n = std::min(text.size(), kChunk - offset);
    std::memcpy(chunks_[size_ / kChunk].get() + offset, text.data(), n);
    size_ += n;
    text.remove_prefix(n);
  }
}

// begin and end are offsets into the whole column, and the text is built from consecutive pieces
// of successive chunks.
std::string TextBytes::read(uint64_t begin, uint64_t end) const {
  std::string text;
  text.reserve(end - begin);
  while (begin < end) {
    size_t offset = begin % kChunk;
    size_t n = std::min<uint64_t>(end - begin, kChunk - offset);
    text.append(chunks_[begin / kChunk].get() + offset, n);
    begin += n;
  }
  return text;
}

Column::Column(const FieldDef& def) : type_(def.type), scale_(def.scale), cells_(strideOf(def.type)) {}

// At a block boundary this gives 0, because the next row opens a new block whose offsets start
// over.
uint64_t Column::textBytesInNextBlock() const {
  return cells_.size() % BlockArray::kBlockRows == 0 ? 0 : texts_.size() - textBlockStarts_.back();
}

// The first row of each block records where that block's texts begin. The 32-bit limit therefore
// applies to the text bytes of one block, not of the whole column.
void Column::storeText(std::string_view text) {
  if (cells_.size() % BlockArray::kBlockRows == 0) textBlockStarts_.push_back(texts_.size());
  texts_.append(text);
  storeAs(cells_.append(), static_cast<uint32_t>(texts_.size() - textBlockStarts_.back()));
}

std::string Column::textAt(size_t row) const {
  uint64_t blockStart = textBlockStarts_[row / BlockArray::kBlockRows];
  // Row 0 of a block starts at the block's start, and any other row starts at the previous row's
  // end. With ends 5 and 12 in rows 0 and 1, row 1 holds relative bytes 5 to 12.
  uint64_t begin = blockStart + (row % BlockArray::kBlockRows == 0 ? 0 : loadAs<uint32_t>(cells_.at(row - 1)));
  return texts_.read(begin, blockStart + loadAs<uint32_t>(cells_.at(row)));
}

// Every field of the reused cell is reset first, so nothing from the previous row leaks into this
// one.
void Column::convert(const Variant& v, Cell& c) const {
  c.source = &v;
  c.null = v.isNull();
  c.integer = 0;
  c.floating = 0;
  c.converted.clear();
  if (c.null) return;
  switch (type_) {
    case FieldType::Integer:
      c.integer = toInteger(v);
      // The value is converted at 64 bits and then range-checked, so 3000000000 is refused here
      // rather than truncated when stored.
      if (c.integer < INT32_MIN || c.integer > INT32_MAX) cannotConvert(v, "a 32-bit integer");
      break;
    case FieldType::BigInt: c.integer = toInteger(v); break;
    case FieldType::Float: c.floating = toDouble(v); break;
    case FieldType::Decimal: c.integer = toScaled(v, scale_); break;
    case FieldType::Date: c.integer = daysFromDate(dateOf(v)); break;
    case FieldType::Time: c.integer = timeUnits(timeOf(v)); break;
    case FieldType::TimeStamp:
      if (v.kind() == Variant::Kind::TimeStamp)
        c.integer = packTimeStamp(v.timeStamp().date, v.timeStamp().time);
      else if (v.kind() == Variant::Kind::Date)
        c.integer = packTimeStamp(v.date(), Time{});
      else
        cannotConvert(v, "a timestamp");
      break;
    case FieldType::Text:
    case FieldType::Blob: {
      if (v.kind() != Variant::Kind::Text) c.converted = v.asText();
      size_t length = v.kind() == Variant::Kind::Text ? v.text().size() : c.converted.size();
      // Checked here, before any column of the row stores its cell.
      if (length > UINT32_MAX - textBytesInNextBlock()) throw Error("Text too long for a dataset cell");
      break;
    }
  }
}

// Each call appends exactly one null flag and one cell, which keeps row indexes aligned across
// nulls_, cells_ and the text offsets. A null number leaves its cell zeroed.
void Column::store(const Cell& c) {
  nulls_.append(c.null);
  if (isText()) {
    // A null text is an empty one whose flag is set.
    storeText(c.null ? std::string_view() : c.source->kind() == Variant::Kind::Text ? std::string_view(c.source->text())
                                                                                    : std::string_view(c.converted));
    return;
  }
  unsigned char* cell = cells_.append();
  if (c.null) return;
  switch (type_) {
    case FieldType::Integer:
    case FieldType::Date:
    case FieldType::Time: storeAs(cell, static_cast<int32_t>(c.integer)); break;
    case FieldType::Float: storeAs(cell, c.floating); break;
    default: storeAs(cell, c.integer); break;
  }
}

// The column's type decides the variant kind; a Decimal gets the column's scale back.
Variant Column::get(size_t row) const {
  if (isNull(row)) return {};
  const unsigned char* p = cells_.at(row);
  switch (type_) {
    case FieldType::Integer: return Variant(loadAs<int32_t>(p));
    case FieldType::BigInt: return Variant(loadAs<int64_t>(p));
    case FieldType::Float: return Variant(loadAs<double>(p));
    case FieldType::Decimal: return Variant(Decimal{loadAs<int64_t>(p), scale_});
    case FieldType::Date: return Variant(dateFromDays(loadAs<int32_t>(p)));
    case FieldType::Time: return Variant(timeFromUnits(loadAs<uint32_t>(p)));
    case FieldType::TimeStamp: return Variant(unpackTimeStamp(loadAs<int64_t>(p)));
    case FieldType::Text:
    case FieldType::Blob: return Variant(textAt(row));
  }
  return {};
}

std::string Column::textOf(size_t row) const {
  if (isNull(row)) return {};
  if (isText()) return textAt(row);
  return get(row).asText();
}

}  // namespace platform::firebird
