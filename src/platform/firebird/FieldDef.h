#pragma once
// Definition of one column of a query or an in-memory dataset.
#include <string>
#include <string_view>
#include <vector>

#include "platform/TextCase.h"

namespace platform::firebird {

enum class FieldType {
  Integer,    // SMALLINT, INTEGER, BOOLEAN (0/1)
  BigInt,     // BIGINT
  Float,      // FLOAT, DOUBLE PRECISION
  Decimal,    // NUMERIC/DECIMAL with a scale below 0
  Text,       // CHAR, VARCHAR (size in characters)
  Blob,       // BLOB of any sub-type, held as text/bytes
  Date,
  Time,
  TimeStamp,
};

struct FieldDef {
  std::string name;
  FieldType type = FieldType::Text;
  int size = 0;   // characters of a text column
  int scale = 0;  // of a Decimal column
  bool required = false;  // NOT NULL in the statement's description
  bool operator==(const FieldDef&) const = default;
};

// Index of the column of that name ignoring ASCII case; -1 if none.
inline int fieldIndexOf(const std::vector<FieldDef>& defs, std::string_view name) {
  for (size_t i = 0; i < defs.size(); ++i)
    if (platform::equalsIgnoringAsciiCase(defs[i].name, name)) return static_cast<int>(i);
  return -1;
}

}  // namespace platform::firebird
