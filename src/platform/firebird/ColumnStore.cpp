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

namespace fb {
namespace {

size_t strideOf(FieldType type) {
  switch (type) {
    case FieldType::Integer:
    case FieldType::Date:
    case FieldType::Time: return 4;
    case FieldType::Text:
    case FieldType::Blob: return sizeof(TextArena::Ref);
    default: return 8;
  }
}

[[noreturn]] void cannotConvert(const Variant& v, const char* to) {
  throw Error("Could not convert value '" + v.asText() + "' to " + to);
}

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
    if (!text.empty() && errno != ERANGE && end == text.c_str() + text.size()) return d;
    cannotConvert(v, "a number");
  }
  if (v.kind() == Variant::Kind::Integer || v.kind() == Variant::Kind::Float || v.kind() == Variant::Kind::Decimal)
    return v.asDouble();
  cannotConvert(v, "a number");
}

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
  return (static_cast<int64_t>(daysFromDate(date)) << 32) | timeUnits(time);
}

TimeStamp unpackTimeStamp(int64_t v) {
  return TimeStamp{dateFromDays(static_cast<int32_t>(v >> 32)), timeFromUnits(static_cast<uint32_t>(v))};
}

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

unsigned char* BlockArray::append() {
  if (size_ == blocks_.size() * kBlockRows) blocks_.push_back(std::make_unique<unsigned char[]>(kBlockRows * stride_));
  unsigned char* p = at(size_++);
  std::memset(p, 0, stride_);
  return p;
}

TextArena::Ref TextArena::add(std::string_view text) {
  if (text.size() > UINT32_MAX) throw Error("Text too long for a dataset cell");
  if (chunks_.empty() || chunks_.back().capacity - chunks_.back().used < text.size()) {
    if (chunks_.size() >= UINT32_MAX) throw Error("Dataset text storage is full");
    size_t capacity = std::max(kChunk, text.size());
    chunks_.push_back(Chunk{std::make_unique<char[]>(capacity), capacity, 0});
  }
  Chunk& c = chunks_.back();
  Ref ref{static_cast<uint32_t>(chunks_.size() - 1), static_cast<uint32_t>(c.used), static_cast<uint32_t>(text.size())};
  if (!text.empty()) std::memcpy(c.data.get() + c.used, text.data(), text.size());
  c.used += text.size();
  return ref;
}

size_t TextArena::bytes() const {
  size_t n = 0;
  for (const Chunk& c : chunks_) n += c.capacity;
  return n;
}

Column::Column(const FieldDef& def) : type_(def.type), scale_(def.scale), cells_(strideOf(def.type)), nulls_(1) {}

Column::Cell Column::convert(const Variant& v) const {
  Cell c;
  c.source = &v;
  c.null = v.isNull();
  if (c.null) return c;
  switch (type_) {
    case FieldType::Integer:
      c.integer = toInteger(v);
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
    case FieldType::Blob:
      if (v.kind() != Variant::Kind::Text) c.converted = v.asText();
      break;
  }
  return c;
}

void Column::store(const Cell& c) {
  unsigned char* cell = cells_.append();
  *nulls_.append() = c.null ? 1 : 0;
  if (c.null) return;
  switch (type_) {
    case FieldType::Integer:
    case FieldType::Date:
    case FieldType::Time: storeAs(cell, static_cast<int32_t>(c.integer)); break;
    case FieldType::Float: storeAs(cell, c.floating); break;
    case FieldType::Text:
    case FieldType::Blob:
      storeAs(cell, arena_.add(c.source->kind() == Variant::Kind::Text ? std::string_view(c.source->text())
                                                                    : std::string_view(c.converted)));
      break;
    default: storeAs(cell, c.integer); break;
  }
}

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
    case FieldType::Blob: return Variant(std::string(arena_.get(loadAs<TextArena::Ref>(p))));
  }
  return {};
}

std::string Column::textOf(size_t row) const {
  if (isNull(row)) return {};
  if (isText()) return std::string(arena_.get(loadAs<TextArena::Ref>(cells_.at(row))));
  return get(row).asText();
}

}  // namespace fb
