#pragma once
// Column-typed storage of an in-memory dataset: every column keeps its cells
// in its own native form (4 or 8 bytes per number or date, text bytes in
// large shared chunks), in fixed blocks that never move, so growing a
// dataset never copies what it already holds.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/firebird/FieldDef.h"
#include "platform/firebird/Variant.h"

namespace fb {

// Fixed-size elements in blocks of kBlockRows.
class BlockArray {
 public:
  explicit BlockArray(size_t stride) : stride_(stride) {}
  unsigned char* append();  // a new zeroed element
  unsigned char* at(size_t i) { return blocks_[i / kBlockRows].get() + (i % kBlockRows) * stride_; }
  const unsigned char* at(size_t i) const { return blocks_[i / kBlockRows].get() + (i % kBlockRows) * stride_; }
  size_t size() const { return size_; }
  size_t bytes() const { return blocks_.size() * kBlockRows * stride_; }

 private:
  static constexpr size_t kBlockRows = 4096;
  size_t stride_;
  size_t size_ = 0;
  std::vector<std::unique_ptr<unsigned char[]>> blocks_;
};

// Text bytes packed into chunks; a text never spans two chunks.
class TextArena {
 public:
  struct Ref {
    uint32_t chunk = 0, offset = 0, length = 0;
  };
  Ref add(std::string_view text);
  std::string_view get(const Ref& ref) const {
    return std::string_view(chunks_[ref.chunk].data.get() + ref.offset, ref.length);
  }
  size_t bytes() const;

 private:
  static constexpr size_t kChunk = 256 * 1024;
  struct Chunk {
    std::unique_ptr<char[]> data;
    size_t capacity = 0, used = 0;
  };
  std::vector<Chunk> chunks_;
};

class Column {
 public:
  explicit Column(const FieldDef& def);

  // A value converted to the column's type, ready to store.
  struct Cell {
    bool null = true;
    int64_t integer = 0;
    double floating = 0;
    std::string converted;    // text of a non-text value in a text column
    const Variant* source = nullptr;
  };
  // Throws fb::Error when the value cannot be converted.
  Cell convert(const Variant& value) const;
  void store(const Cell& cell);
  Variant get(size_t row) const;
  bool isNull(size_t row) const { return *nulls_.at(row) != 0; }
  // The cell as text without building a variant for text columns.
  std::string textOf(size_t row) const;
  size_t bytes() const { return cells_.bytes() + nulls_.bytes() + arena_.bytes(); }

 private:
  bool isText() const { return type_ == FieldType::Text || type_ == FieldType::Blob; }
  FieldType type_;
  int scale_;
  BlockArray cells_;
  BlockArray nulls_;
  TextArena arena_;
};

}  // namespace fb
