#pragma once
// An in-memory dataset: rows held in column-typed storage, with the column
// definitions of the statement (or dataset) they came from.
//
// Structure: field definitions are set or copied from a query or another
// dataset; createDataSet() then makes it active and empty, or open(query)
// fills it with every row of a query, whose columns it takes.
// Rows: append() starts a row, setField() fills it, post() stores it (a
// required field left null is an error) and makes it current, cancel()
// drops it. Browsing: first/next/eof, recordCount, locate. Reading a field
// of an empty dataset gives null.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/firebird/ColumnStore.h"
#include "platform/firebird/FieldDef.h"
#include "platform/firebird/Variant.h"

namespace platform::firebird {

class Query;

class MemDataset {
 public:
  MemDataset() = default;
  MemDataset(const MemDataset&) = delete;
  MemDataset& operator=(const MemDataset&) = delete;

  void setFieldDefs(std::vector<FieldDef> defs);  // throws while active
  void copyFieldDefs(const Query& query);
  void copyFieldDefs(const MemDataset& other) { setFieldDefs(other.fieldDefs()); }
  const std::vector<FieldDef>& fieldDefs() const { return defs_; }
  int fieldCount() const { return static_cast<int>(defs_.size()); }
  const std::string& fieldName(int index) const;
  int fieldIndex(std::string_view name) const { return fieldIndexOf(defs_, name); }

  // Active and empty with the current definitions; throws without any.
  void createDataSet();
  // Fetches every row of the query with its columns, opening the query
  // when it is not open (and closing it again at the end); the rows stay
  // when the query is gone. On failure the dataset stays closed and the
  // error goes on.
  void open(Query& query);
  bool active() const { return active_; }
  void close();  // drops the rows; the definitions stay

  void append();
  void setField(int index, Variant value);
  void post();
  void cancel();
  // A whole row at once, as append, setField for each value and post; the
  // values stay the caller's (a reader of many rows refills one vector).
  void appendRecord(const std::vector<Variant>& values);

  void first();
  void next();
  bool eof() const { return eof_; }
  int64_t recordCount() const { return static_cast<int64_t>(rows_); }
  // Finds the first row whose field, read as text, equals the value's text
  // ignoring letter case, and makes it current.
  bool locate(std::string_view fieldName, const Variant& value);

  Variant field(int index) const;
  std::string fieldAsText(int index) const;  // null reads as empty text
  std::string fieldAsText(std::string_view name) const { return fieldAsText(requireIndex(name)); }

  // Bytes held by the row storage.
  size_t memoryBytes() const;

 private:
  int requireIndex(std::string_view name) const;
  void requireActive() const;
  void checkIndex(int index) const;
  void buildColumns();  // of a closed dataset
  void appendRow(const std::vector<Variant>& values);
  // A row whose required fields have values, made the current one.
  void addRecord(const std::vector<Variant>& values);
  bool hasCurrentRow() const { return rows_ > 0; }

  std::vector<FieldDef> defs_;
  std::vector<Column> columns_;
  size_t rows_ = 0;
  size_t current_ = 0;
  bool eof_ = true;
  bool active_ = false;
  bool appending_ = false;
  std::vector<Variant> pending_;
  std::vector<Column::Cell> cells_;  // scratch of appendRow
};

}  // namespace platform::firebird
