/*
 * Implements the in-memory dataset. Column definitions are kept apart from the row storage:
 * buildColumns creates the storage from the definitions and close drops it, so the definitions
 * survive a close. Rows enter through appendRow, either while open copies a query or through
 * addRecord, which first checks required fields. append and setField collect a pending row that
 * post hands to addRecord. A cursor index and an eof flag drive browsing, and reads made while a
 * row is pending return the pending values.
 */
#include "platform/firebird/MemDataset.h"

#include "platform/firebird/Error.h"
#include "platform/firebird/Query.h"
#include "platform/TextCase.h"

namespace platform::firebird {

void MemDataset::setFieldDefs(std::vector<FieldDef> defs) {
  // Definitions can only change while no column storage exists, since the columns are built from
  // them.
  if (active_) throw Error("Cannot change the field definitions of an open dataset");
  defs_ = std::move(defs);
}

void MemDataset::copyFieldDefs(const Query& query) { setFieldDefs(query.fieldDefs()); }

const std::string& MemDataset::fieldName(int index) const {
  checkIndex(index);
  return defs_[index].name;
}

int MemDataset::requireIndex(std::string_view name) const {
  int i = fieldIndex(name);
  if (i < 0) throw Error("Field '" + std::string(name) + "' not found");
  return i;
}

void MemDataset::requireActive() const {
  if (!active_) throw Error("The dataset is not open");
}

void MemDataset::checkIndex(int index) const {
  if (index < 0 || index >= fieldCount()) throw Error("Field index " + std::to_string(index) + " out of range");
}

void MemDataset::buildColumns() {
  // An empty definition list throws here, and the dataset stays closed because active_ is never
  // set.
  if (defs_.empty()) throw Error("The dataset has no field definitions");
  columns_.reserve(defs_.size());
  for (const FieldDef& d : defs_) columns_.emplace_back(d);
}

void MemDataset::createDataSet() {
  // Closing first empties columns_, which buildColumns appends to, so reopening never doubles the
  // columns.
  close();
  buildColumns();
  active_ = true;
}

void MemDataset::open(Query& query) {
  close();
  // A query that is already open is read from its current position and left open. One opened here
  // is closed by the guard on every exit, an error included.
  bool openedHere = !query.active();
  struct CloseAfter {
    Query& q;
    bool on;
    ~CloseAfter() {
      if (on) q.close();
    }
  } closeAfter{query, openedHere};
  if (openedHere) query.open();
  defs_ = query.fieldDefs();
  try {
    buildColumns();
    // One row vector is refilled for each fetched row, so fieldInto can reuse its storage.
    std::vector<Variant> row(defs_.size());
    for (; !query.eof(); query.next()) {
      for (size_t i = 0; i < row.size(); ++i) query.fieldInto(static_cast<int>(i), row[i]);
      appendRow(row);
    }
  } catch (...) {
    // On failure the partly filled storage is dropped before the error goes on, leaving the
    // dataset closed.
    close();
    throw;
  }
  active_ = true;
  first();
}

void MemDataset::close() {
  columns_.clear();
  rows_ = 0;
  current_ = 0;
  eof_ = true;
  active_ = false;
  appending_ = false;
  pending_.clear();
}

void MemDataset::appendRow(const std::vector<Variant>& values) {
  // Every value is converted before any is stored, so a value that does not
  // fit its column leaves the columns even.
  cells_.resize(columns_.size());
  for (size_t i = 0; i < columns_.size(); ++i) columns_[i].convert(values[i], cells_[i]);
  for (size_t i = 0; i < columns_.size(); ++i) columns_[i].store(cells_[i]);
  ++rows_;
}

void MemDataset::append() {
  requireActive();
  // A row still pending is stored first. If it fails the required check, the error leaves it
  // pending and no new row is started.
  if (appending_) post();
  pending_.assign(defs_.size(), Variant());
  appending_ = true;
}

void MemDataset::setField(int index, Variant value) {
  requireActive();
  checkIndex(index);
  if (!appending_) throw Error("The dataset is not in insert mode");
  pending_[index] = std::move(value);
}

void MemDataset::addRecord(const std::vector<Variant>& values) {
  for (size_t i = 0; i < defs_.size(); ++i)
    if (defs_[i].required && values[i].isNull()) throw Error("Field '" + defs_[i].name + "' must have a value");
  appendRow(values);
  // The new row is the last one: the third row stored becomes current index 2.
  current_ = rows_ - 1;
  eof_ = false;
}

void MemDataset::post() {
  requireActive();
  // Posting with no row pending does nothing.
  if (!appending_) return;
  addRecord(pending_);
  appending_ = false;
  pending_.clear();
}

void MemDataset::appendRecord(const std::vector<Variant>& values) {
  requireActive();
  if (appending_) post();
  if (values.size() != defs_.size())
    throw Error("The row has " + std::to_string(values.size()) + " values for " + std::to_string(defs_.size()) +
                " fields");
  addRecord(values);
}

// Works whether or not the dataset is active; the rows already stored stay.
void MemDataset::cancel() {
  appending_ = false;
  pending_.clear();
}

void MemDataset::first() {
  current_ = 0;
  eof_ = rows_ == 0;
}

void MemDataset::next() {
  // On the last row, or with no rows, the cursor stays where it is and only eof is set.
  if (current_ + 1 < rows_)
    ++current_;
  else
    eof_ = true;
}

bool MemDataset::locate(std::string_view fieldName, const Variant& value) {
  requireActive();
  int index = requireIndex(fieldName);
  std::string wanted = value.asText();
  // Each stored cell's text is compared with the value's text, so the integer 5 finds the text
  // "5". A miss leaves the cursor and eof as they were.
  for (size_t r = 0; r < rows_; ++r) {
    if (platform::equalsIgnoringCase(columns_[index].textOf(r), wanted)) {
      current_ = r;
      eof_ = false;
      return true;
    }
  }
  return false;
}

Variant MemDataset::field(int index) const {
  checkIndex(index);
  // While appending, the pending row is read, before it is stored.
  if (appending_) return pending_[index];
  if (!active_ || !hasCurrentRow()) return {};
  return columns_[index].get(current_);
}

std::string MemDataset::fieldAsText(int index) const {
  checkIndex(index);
  if (appending_) return pending_[index].asText();
  if (!active_ || !hasCurrentRow()) return {};
  return columns_[index].textOf(current_);
}

size_t MemDataset::memoryBytes() const {
  size_t n = 0;
  for (const Column& c : columns_) n += c.bytes();
  return n;
}

}  // namespace platform::firebird
