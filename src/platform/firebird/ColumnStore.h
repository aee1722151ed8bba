#pragma once
// Column-typed storage of an in-memory dataset: every column keeps its cells
// in its own native form (4 or 8 bytes per number or date, 4 per text, whose
// bytes lie back to back in large chunks) and its null flags a bit per row.
// Cells and text bytes sit in fixed blocks that never move, so growing a
// dataset never copies what it already holds.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/firebird/FieldDef.h"
#include "platform/firebird/Variant.h"

namespace platform::firebird {

// Fixed-size elements in blocks of kBlockRows.
class BlockArray {
 public:
  explicit BlockArray(size_t stride) : stride_(stride) {}
  unsigned char* append();  // a new zeroed element
  unsigned char* at(size_t i) { return blocks_[i / kBlockRows].get() + (i % kBlockRows) * stride_; }
  const unsigned char* at(size_t i) const { return blocks_[i / kBlockRows].get() + (i % kBlockRows) * stride_; }
  size_t size() const { return size_; }
  size_t bytes() const { return blocks_.size() * kBlockRows * stride_; }
  static constexpr size_t kBlockRows = 4096;

 private:
  size_t stride_;
  size_t size_ = 0;
  std::vector<std::unique_ptr<unsigned char[]>> blocks_;
};

// A bit per row; set when the row's cell is null.
class NullFlags {
 public:
  void append(bool null);
  bool at(size_t row) const { return (words_[row / 64] >> (row % 64)) & 1u; }
  size_t bytes() const { return words_.capacity() * sizeof(uint64_t); }

 private:
  std::vector<uint64_t> words_;
  size_t size_ = 0;
};

// The text bytes of a column back to back in fixed chunks; a text may run
// on from one chunk into the next.
class TextBytes {
 public:
  void append(std::string_view text);
  std::string read(uint64_t begin, uint64_t end) const;
  uint64_t size() const { return size_; }
  size_t bytes() const { return chunks_.size() * kChunk; }

 private:
  static constexpr size_t kChunk = 256 * 1024;
  std::vector<std::unique_ptr<char[]>> chunks_;
  uint64_t size_ = 0;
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
  // The value converted into `cell`, which a caller converting row after
  // row reuses; throws platform::firebird::Error when the value cannot be
  // converted.
  void convert(const Variant& value, Cell& cell) const;
  void store(const Cell& cell);
  Variant get(size_t row) const;
  bool isNull(size_t row) const { return nulls_.at(row); }
  // The cell as text without building a variant for text columns.
  std::string textOf(size_t row) const;
  size_t bytes() const {
    return cells_.bytes() + nulls_.bytes() + texts_.bytes() + textBlockStarts_.capacity() * sizeof(uint64_t);
  }

 private:
  bool isText() const { return type_ == FieldType::Text || type_ == FieldType::Blob; }
  // Text bytes already in the block of rows the next row goes into.
  uint64_t textBytesInNextBlock() const;
  void storeText(std::string_view text);
  std::string textAt(size_t row) const;

  FieldType type_;
  int scale_;
  BlockArray cells_;
  NullFlags nulls_;
  // A text cell holds where its text ends, counted from where the texts of
  // its block of rows begin (4 bytes, whatever the column's total); it
  // begins where the row before it in the block ends.
  TextBytes texts_;
  std::vector<uint64_t> textBlockStarts_;
};

}  // namespace platform::firebird
